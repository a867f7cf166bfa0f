// Makes calls explicit. Until here a subroutine reads its callers' values, and they read its, as if it were inline.
//
// A call's sources are the callee, its interface, the arguments and then the states of memories; its destinations are
// the return address, the return values and then the states.
#include "compiler/machine/cfg/block_order.h"
#include "compiler/machine/cfg/function_interface.h"
#include "compiler/select/finish.h"
#include "compiler/select/phi_values.h"

namespace qor::sc {
namespace {

using Op = MachineOp;

constexpr u32 kSubroutineInterface = 3;
constexpr u32 kFirstArgumentSrc = 2;
constexpr u32 kFirstResultDst = 1;
constexpr u32 kReturnAddressSize = 8;

// What crosses a call without taking a register.
bool IsState(const SCMachineOperand* operand) {
  return operand->IsMemoryToken() || operand->kind == OperandKind::LiveMask ||
         operand->kind == OperandKind::FlatScratch;
}

bool IsValue(const SCMachineOperand* operand) { return operand->IsVgpr() || operand->IsSgpr() || operand->IsVirtual(); }

SCFunctionRegion* FunctionOf(const SCMachineBlock* block) { return block->region->Enclosing<SCFunctionRegion>(); }

class SubroutineLinker {
 public:
  SubroutineLinker(SCSelector& s, SCFunctionRegion& function, PhiValues& phiValues)
      : s_(s),
        function_(function),
        interface_(*function.interface),
        phiValues_(phiValues),
        calls_(s.arena),
        returnIndices_(s.arena),
        replacements_(s.arena),
        outsideStates_(s.arena),
        localUndefined_(s.arena) {}

  void Link() {
    for (SCMachineBlock* const site : function_.callSites) AddCall(site);
    AddPrologueAndReturn();
    for (const SCMachineInst* call : calls_) CollectReturnValues(call);
    for (SCMachineInst* const call : calls_) ReceiveReturnValues(call);
    LinkValuePhis();
    LinkImplicitArguments();
    LinkStatePhis();
    if (interface_.arguments.empty()) initArgs_->SetDst(0, OperandKind::None, 0, 4);
  }

 private:
  SCArgLocation* NewLocation(u32 size) const {
    return s_.cfg.Arena().New<SCArgLocation>(
        SCArgLocation{.tag = 1, .kind = ArgLocationKind::Unassigned, .size = size});
  }

  // The linkage stays whatever reads it, and the graph registers it among its kept inputs.
  SCMachineInst* Keep(SCMachineInst* mi) const {
    mi->SetKept();
    return s_.cfg.AddOperand(mi);
  }

  void AddCall(SCMachineBlock* site) {
    SCMachineInst* const call =
        MachineBuilder::AtEnd(site).EmitTo(MachineReg::NewSgpr(kReturnAddressSize), Op::Call, function_.header);
    call->SetSrcFunction(1, &interface_);
    calls_.push_back(Keep(call));
    if (!function_.placedAccesses.empty()) {
      call->flags.Set(MachineInstFlag::AsksPlacement);
      FunctionOf(site)->placedAccesses.push_back(call);
    }
  }

  void AddPrologueAndReturn() {
    interface_.returnAddress = NewLocation(kReturnAddressSize);
    MachineBuilder b = MachineBuilder::AfterPhis(function_.header);
    initArgs_ = Keep(b.EmitVoid(Op::InitArgs));
    Keep(b.EmitTo(MachineReg::NewSgpr(kReturnAddressSize), Op::InitRetAddr));
    retValues_ = Keep(MachineBuilder::AtEnd(function_.exit).EmitTo(kPlaceholderReg, Op::RetValues));
  }

  // ---- Results. A callrtn behind the call reads the subroutine's value and defines the caller's.

  void CollectReturnValues(const SCMachineInst* call) {
    for (SCMachineInst* const result : call->Block()->GetSucc(0)->Insts()) {
      SCMachineOperand* const value = result->Is(Op::Callrtn) ? result->GetSrc(0) : nullptr;
      if (!value || returnIndices_.Contains(value)) continue;
      if (value->IsVirtual()) {
        returnIndices_[value] = interface_.returnValues.size();
        interface_.returnValues.push_back(NewLocation(value->size));
        retValues_->AppendSrc(value);
      } else if (IsState(value)) {
        returnIndices_[value] = 0;
        Keep(MachineBuilder::AtEnd(function_.exit).EmitTo(kPlaceholderReg, Op::TermOpnd, value));
      }
    }
  }

  void ReceiveReturnValues(SCMachineInst* call) {
    for (SCMachineInst* const result : call->Block()->GetSucc(0)->Insts()) {
      if (!result->Is(Op::Callrtn)) continue;
      const SCMachineOperand* const value = result->GetSrc(0);
      if (!value || IsState(value)) {
        const u32 index = std::max(kFirstResultDst + interface_.returnValues.size(), call->GetNumDsts());
        call->SetDstOperand(index, result->GetDst());
      } else if (value->IsVirtual()) {
        ReceiveValue(call, result);
      } else {
        MachineBuilder::Before(result).EmitTo(result->GetDst(), Op::Merge, result->GetSrcSlot(0));
      }
      result->Unlink();
    }
  }

  void ReceiveValue(SCMachineInst* call, SCMachineInst* result) {
    const auto [value, size, offset] = result->GetSrcSlot(0);
    const u32 index = kFirstResultDst + returnIndices_.Get(value);
    if (!call->GetDst(index)) {
      if (result->GetDst()->size == value->size && offset == 0) return call->SetDstOperand(index, result->GetDst());
      call->SetNewDst(index, value->kind, value->size);
    }
    MachineBuilder::Before(result).EmitTo(result->GetDst(), Op::Merge, Part(call->GetDst(index), offset, size));
  }

  // ---- Arguments

  // Its index among the destinations of init_args.
  u32 AddArgument(u32 size) {
    interface_.arguments.push_back(NewLocation(size));
    return interface_.arguments.size() - 1;
  }

  void LinkValuePhis() {
    for (SCMachineInst* const phi : function_.header->Insts()) {
      if (!phi->IsPhi()) break;
      SCMachineOperand* const dst = phi->GetDst();
      if (!dst->IsVirtual()) continue;
      if (const SCMachineSrcSlot value = phiValues_.Lookup(phi); value.operand != dst) {
        MachineBuilder::AfterEntryPseudos(function_.header).EmitTo(dst, Op::Merge, value);
      } else {
        const u32 index = AddArgument(dst->size);
        for (u32 i = 0; i < calls_.size(); ++i) calls_[i]->CopySrcFrom(kFirstArgumentSrc + index, i, phi);
        initArgs_->SetDstOperand(index, dst);
      }
      phi->Unlink();
    }
  }

  void LinkStatePhis() {
    for (SCMachineInst* const phi : function_.header->Insts()) {
      if (!phi->IsPhi()) break;
      for (u32 i = 0; i < calls_.size(); ++i) calls_[i]->CopySrcFrom(calls_[i]->GetNumSrcSlots(), i, phi);
      MachineBuilder::After(initArgs_).EmitTo(phi->GetDst(), Op::InitOpnd);
      phi->Unlink();
    }
  }

  // Whatever else the subroutine reads from outside, numbered as a depth-first walk finishes its blocks.
  void LinkImplicitArguments() {
    SCMachineBlock::BlockVector blocks(s_.arena);
    CollectRegionPostOrder(EdgeSet::Ordinary, function_.header, function_.exit, blocks);
    for (const SCMachineBlock* const block : blocks) {
      for (SCMachineInst* const mi : block->Insts()) {
        if (mi->IsPhi() && block == function_.header) continue;
        for (SCMachineSrcSlot& slot : mi->Srcs()) {
          if (ComesFromOutside(slot.operand)) slot.operand = ReplacementOf(slot.operand);
        }
      }
    }
    for (SCMachineInst* const call : calls_) {
      for (SCMachineOperand* const state : outsideStates_) call->AppendSrc(state);
    }
  }

  // Blocks that selection splits off are numbered after all others, so only the regions tell where a block belongs.
  bool ComesFromOutside(const SCMachineOperand* operand) const {
    if (!operand || !operand->def || !(IsValue(operand) || IsState(operand))) return false;
    return FunctionOf(operand->def->Block()) != &function_;
  }

  SCMachineOperand* ReplacementOf(SCMachineOperand* outside) {
    SCMachineOperand*& replacement = replacements_[outside];
    if (!replacement) replacement = IsState(outside) ? PassState(outside) : PassValue(outside);
    return replacement;
  }

  // Inside, the state is a register of its own kind. A scratch token keeps its number, which names the segment that
  // its accesses reach.
  SCMachineOperand* PassState(SCMachineOperand* state) {
    outsideStates_.push_back(state);
    const i32 reg =
        state->kind == OperandKind::ScratchToken ? state->reg : NewVirtualRegister(s_.compiler, state->kind);
    return MachineBuilder::After(initArgs_).EmitTo({state->kind, reg, state->size}, Op::InitOpnd)->GetDst();
  }

  // What is cheaper to make again is not passed.
  SCMachineOperand* PassValue(SCMachineOperand* value) {
    const SCMachineInst* const def = value->def;
    if (value->IsVgpr() && def->Is(Op::Undefined)) return LocalUndefined(value->size);
    if (value->IsVgpr() && def->Is(Op::VMovB32) && def->IsSrcImmediate(0)) {
      // A copy into the caller's hardware register would be a second definition of it.
      SCMachineInst* const copy = def->CloneWithNewRegs();
      if (!copy->GetDst()->IsVirtual()) copy->SetNewDst(0, OperandKind::VirtualVgpr, value->size);
      return MachineBuilder::AfterEntryPseudos(function_.header).Insert(copy)->GetDst();
    }
    const OperandKind kind = value->IsVirtual() ? value->kind
                             : value->IsVgpr()  ? OperandKind::VirtualVgpr
                                                : OperandKind::VirtualSgpr;
    const u32 index = AddArgument(value->size);
    for (SCMachineInst* const call : calls_) call->SetSrc(kFirstArgumentSrc + index, value);
    return initArgs_->SetNewDst(index, kind, value->size);
  }

  // Every undefined value from outside is the subroutine's own.
  SCMachineOperand* LocalUndefined(u32 size) {
    SCMachineOperand*& local = localUndefined_[size];
    if (!local) {
      local = MachineBuilder::AfterEntryPseudos(function_.header)
                  .EmitTo(MachineReg::NewVgpr(size), Op::Undefined)
                  ->GetDst();
    }
    return local;
  }

  SCSelector& s_;
  SCFunctionRegion& function_;
  SCFunctionInterface& interface_;
  PhiValues& phiValues_;
  SCArenaVector<SCMachineInst*> calls_;  // By call site.
  SCHashMap<const SCMachineOperand*, u32> returnIndices_;
  SCHashMap<const SCMachineOperand*, SCMachineOperand*> replacements_;
  SCArenaVector<SCMachineOperand*> outsideStates_;
  SCHashMap<u32, SCMachineOperand*> localUndefined_;  // By size.
  SCMachineInst* initArgs_ = nullptr;
  SCMachineInst* retValues_ = nullptr;
};

// Callees come first: what they read from outside becomes sources of the calls, which the caller must be passed too.
void LinkFunction(SCSelector& s, SCFunctionRegion& function, PhiValues& phiValues,
                  SCHashSet<const SCFunctionRegion*>& linked) {
  if (!linked.Insert(&function)) return;
  for (const SCMachineBlock* block = function.header; block != function.exit; block = block->Next()) {
    if (block->callee) LinkFunction(s, *block->callee, phiValues, linked);
  }
  if (!function.isMain) SubroutineLinker(s, function, phiValues).Link();
}

}  // namespace

void LinkSubroutines(SCSelector& s) {
  for (SCFunctionRegion* const function : s.cfg.functions) {
    function->interface = s.cfg.NewAnalysisRecord();
    function->interface->kind = kSubroutineInterface;
  }
  PhiValues phiValues(s.arena);
  SCHashSet<const SCFunctionRegion*> linked(s.arena);
  for (SCFunctionRegion* const function : s.cfg.functions) LinkFunction(s, *function, phiValues, linked);
}

}  // namespace qor::sc
