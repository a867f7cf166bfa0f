// Arguments and return values that found no registers cross the call through stack slots: the side that has the
// value stores it, the other loads it, and the call, init_args and ret_values name the slot in its place. The slot's
// address is only known once the frames are laid out, so each access goes through an addr_of of the slot.
//
// The accesses of a function are ordered by a scratch token of its own, which init_opnd defines at its entry; stores
// and calls write it, loads and calls read it. Afterwards every reader is linked to the definition that reaches it.
#include "compiler/backend/calls/call_lowering.h"
#include "compiler/backend/regalloc/spill/ssa_builder.h"
#include "compiler/core/compiler.h"
#include "compiler/machine/cfg/cfg.h"
#include "compiler/machine/cfg/function_interface.h"
#include "compiler/machine/ir/builder.h"
#include "compiler/machine/result/result_builder.h"

namespace qor::sc {
namespace {

using Op = MachineOp;

constexpr u32 kSlotAlignment = 4;
// A stored stack address counts the wave offset in lanes' dwords: bytes of the whole wave over 64 lanes.
constexpr u32 kWaveOffsetToLaneShift = 6;

bool IsPending(const SCArgLocation& location) { return location.kind == ArgLocationKind::Unassigned; }

class StackValuePasser {
 public:
  explicit StackValuePasser(SCCfg& cfg)
      : cfg_(cfg), compiler_(cfg.Compiler()), tokens_(compiler_.PassArena()), tokenDefs_(compiler_.PassArena()) {}

  void Run() {
    RaiseTokenCounter();
    FindTokenDefinitions();
    for (SCFunctionRegion* function : cfg_.functions) {
      if (!function->isMain) PassOwnValues(*function);
    }
    for (SCMachineBlock* block : cfg_.Blocks()) {
      for (SCMachineInst* inst : block->Insts()) {
        if (inst->Is(Op::Call)) PassCallValues(inst);
        if (inst->Is(Op::AddrOf) && NamesAddressHolder(*inst)) LoadPointerObject(inst, *FunctionOf(block));
      }
    }
    if (changed_) LinkTokenReaders();
  }

 private:
  // New token numbers name no scratch segment that exists.
  void RaiseTokenCounter() {
    u32& next = compiler_.counters.machineRegister[ToUnderlying(OperandKind::ScratchToken)];
    next = std::max(next, compiler_.Builder().scratchSegments.size());
  }

  void FindTokenDefinitions() {
    for (SCFunctionRegion* function : cfg_.functions) {
      for (SCMachineInst* inst : function->header->Insts()) {
        if (inst->Is(Op::InitOpnd) && inst->GetDstKind() == OperandKind::ScratchToken) {
          tokens_.Insert(function, u32(inst->GetDstRegister()));
          tokenDefs_.Insert(function, inst);
          break;
        }
      }
    }
  }

  u32 TokenOf(const SCFunctionRegion* function) {
    if (const u32* token = tokens_.Find(function)) return *token;
    const u32 token = compiler_.counters.machineRegister[ToUnderlying(OperandKind::ScratchToken)]++;
    tokens_.Insert(function, token);
    return token;
  }

  MachineReg TokenReg(const SCFunctionRegion* function) {
    return MachineReg::Of(OperandKind::ScratchToken, i32(TokenOf(function)));
  }

  // The function's first access makes it.
  SCMachineInst* TokenDefinition(SCFunctionRegion* function) {
    if (SCMachineInst* const* def = tokenDefs_.Find(function)) return *def;
    SCMachineInst* const def =
        MachineBuilder::Before(function->header->GetFirstInst()).EmitTo(TokenReg(function), Op::InitOpnd);
    tokenDefs_.Insert(function, def);
    return def;
  }

  SCStackObject* NewSlot(StackObjectKind kind, u32 size) {
    SCStackObject* const slot = cfg_.NewStackObject();
    slot->kind = kind;
    slot->size = size;
    slot->align = kSlotAlignment;
    return slot;
  }

  static MachineReg SlotReg(const SCStackObject* slot) {
    return {OperandKind::StackObject, i32(slot->index), u32(slot->size)};
  }

  // Descriptor, wave offset and lane offset of the slot.
  SCMachineInst* EmitAddrOf(MachineBuilder& b) {
    SCMachineInst* const addrOf = b.EmitVoid(Op::AddrOf);
    addrOf->SetNewDst(0, OperandKind::VirtualSgpr, cfg_.scratchDescriptorInput->GetDst()->size);
    addrOf->SetNewDst(1, OperandKind::VirtualSgpr, 4);
    addrOf->SetNewDst(2, OperandKind::VirtualVgpr, 4);
    return addrOf;
  }

  static SCMachineInst* AsStackAccess(SCMachineInst* access, u32 offset) {
    auto& buffer = access->Cast<SCMachineInstBuffer>();
    buffer.offen = true;
    buffer.idxen = false;
    buffer.scratchAccess = true;
    buffer.offset = offset;
    access->SetKept();
    return access;
  }

  // Stores source `index` of `inst`, a call's argument or a value that ret_values returns, into a new slot.
  void StoreValue(SCMachineInst* inst, u32 index, SCFunctionRegion& function) {
    SCMachineInst* const token = TokenDefinition(&function);
    const SCMachineSrcSlot value = inst->GetSrcSlot(index);
    const StackObjectKind kind = inst->Is(Op::Call) ? StackObjectKind::OutgoingCall : StackObjectKind::OwnArguments;
    SCStackObject* const slot = NewSlot(kind, value.size);

    SCMachineInst* const reference = MachineBuilder::AfterPhis(inst->Block()).EmitTo(SlotReg(slot), Op::InitOpnd);
    MachineBuilder b = MachineBuilder::Before(inst);
    SCMachineInst* const addrOf = EmitAddrOf(b);
    addrOf->SetSrc(0, reference->GetDst());
    for (u32 offset = 0; offset < value.size; offset += 4) {
      const SCMachineSrcSlot dword{value.operand, 4, u16(value.offset + offset)};
      AsStackAccess(
          b.EmitTo(TokenReg(&function), Op::BufferStoreDword, MachineSrc(addrOf->GetDst(2)),
                   MachineSrc(addrOf->GetDst(1)), MachineSrc(dword), MachineSrc(addrOf->GetDst(0)), MachineSrc(token)),
          offset);
    }
    inst->SetSrc(index, reference->GetDst());
    changed_ = true;
  }

  // Loads destination `index` of `inst`, an argument of init_args or a value that a call returns, from a new slot.
  void LoadValue(SCMachineInst* inst, u32 index, SCFunctionRegion& function) {
    SCMachineInst* const token = TokenDefinition(&function);
    SCMachineBlock* const block = inst->Is(Op::Call) ? inst->Block()->GetSucc(0) : inst->Block();
    SCMachineOperand* const value = inst->GetDst(index);
    const StackObjectKind kind = inst->Is(Op::Call) ? StackObjectKind::OutgoingCall : StackObjectKind::OwnArguments;
    SCStackObject* const slot = NewSlot(kind, value->size);

    MachineBuilder b =
        inst->Is(Op::InitArgs) ? MachineBuilder::AfterEntryPseudos(block) : MachineBuilder::AfterPhis(block);
    SCMachineInst* const addrOf = EmitAddrOf(b);
    const bool isWide = value->size > 4;
    SCArenaVector<SCMachineInst*> loads(compiler_.PassArena());
    for (u32 offset = 0; offset < value->size; offset += 4) {
      const MachineReg dword = isWide ? MachineReg::NewVgpr(4) : MachineReg{value->kind, value->reg, 4};
      loads.push_back(
          AsStackAccess(b.EmitTo(dword, Op::BufferLoadDword, MachineSrc(addrOf->GetDst(2)),
                                 MachineSrc(addrOf->GetDst(1)), MachineSrc(addrOf->GetDst(0)), MachineSrc(token)),
                        offset));
    }
    if (isWide) {
      SCMachineInst* const merge = b.EmitVoid(Op::Merge);
      for (u32 i = 0; i < loads.size(); ++i) merge->SetSrc(i, loads[i]->GetDst());
      merge->SetDstOperand(0, value);
    } else {
      loads.front()->SetDstOperand(0, value);
    }
    SCMachineOperand* const reference = inst->SetDst(index, SlotReg(slot).kind, SlotReg(slot).reg, SlotReg(slot).size);
    addrOf->SetSrc(0, reference);
    changed_ = true;
  }

  static bool NamesAddressHolder(const SCMachineInst& addrOf) {
    return addrOf.GetSrcKind(0) == OperandKind::StackObject &&
           addrOf.GetSrcStackObject(0)->kind == StackObjectKind::AddressHolder;
  }

  // The object holds a stack address, so what reads the addr_of reads that address instead: no wave offset, and the
  // stored value as the lane offset.
  void LoadPointerObject(SCMachineInst* addrOf, SCFunctionRegion& function) {
    SCMachineInst* const token = TokenDefinition(&function);
    SCMachineOperand* const waveOffset = addrOf->GetDst(1);
    SCMachineOperand* const laneOffset = addrOf->GetDst(2);
    MachineBuilder b = MachineBuilder::After(addrOf);
    b.EmitTo(waveOffset, Op::SMovB32, 0u);
    SCMachineInst* const load = AsStackAccess(b.EmitTo(laneOffset, Op::BufferLoadDword), 0);
    SCMachineOperand* const address[] = {addrOf->SetNewDst(2, OperandKind::VirtualVgpr, 4),
                                         addrOf->SetNewDst(1, OperandKind::VirtualSgpr, 4), addrOf->GetDst(0),
                                         token->GetDst()};
    for (u32 i = 0; i < std::size(address); ++i) load->SetSrc(i, address[i]);
    changed_ = true;
  }

  // Argument `index` of the call names an object whose last address slot receives the object's own address, in the
  // block before the call.
  void StorePointerArg(SCMachineInst* call, u32 index, SCFunctionRegion& function) {
    SCMachineInst* const token = TokenDefinition(&function);
    SCStackObject* const outer = call->GetSrcStackObject(index);
    const auto last = std::find_if(outer->children.rbegin(), outer->children.rend(), [](const SCStackObject* child) {
      return child->kind == StackObjectKind::AddressSlot;
    });
    SCMachineBlock* const block = call->Block()->GetPred(0);
    if (last == outer->children.rend() || !block) {
      compiler_.Fail(SCError::Internal, "a call passes the address of a stack object without a slot to hold it");
    }
    SCStackObject* const inner = *last;

    MachineBuilder head = MachineBuilder::AfterPhis(block);
    SCMachineInst* const innerReference = head.EmitTo(SlotReg(inner), Op::InitOpnd);
    SCMachineInst* const outerReference = head.EmitTo(SlotReg(outer), Op::InitOpnd);
    MachineBuilder b = MachineBuilder::BeforeTerminators(block);
    SCMachineInst* const outerAddress = EmitAddrOf(b);
    outerAddress->SetSrc(0, outerReference->GetDst());
    SCMachineInst* const innerAddress = EmitAddrOf(b);
    innerAddress->SetSrc(0, innerReference->GetDst());
    SCMachineInst* const lanes = b.Emit(Op::SLshrB32, outerAddress->GetDst(1), kWaveOffsetToLaneShift);
    SCMachineInst* const address = b.Emit(Op::VAddU32, lanes, outerAddress->GetDst(2));
    AsStackAccess(b.EmitTo(TokenReg(&function), Op::BufferStoreDword, MachineSrc(innerAddress->GetDst(2)),
                           MachineSrc(innerAddress->GetDst(1)), MachineSrc(address),
                           MachineSrc(innerAddress->GetDst(0)), MachineSrc(token)),
                  0);
    changed_ = true;
  }

  void PassOwnValues(SCFunctionRegion& function) {
    SCFunctionInterface& interface = *function.interface;
    if (SCMachineInst* const results = FindRetValues(function)) {
      bool stored = false;
      for (u32 i = 0; i < interface.returnValues.size(); ++i) {
        SCArgLocation& location = *interface.returnValues[i];
        if (!IsPending(location) || results->GetSrcKind(i) != OperandKind::VirtualVgpr) continue;
        StoreValue(results, i, function);
        location.kind = ArgLocationKind::Stack;
        location.object = results->GetSrcStackObject(i);
        stored = true;
      }
      if (stored) {
        SCMachineInst* const end =
            MachineBuilder::AtEnd(function.exit).EmitTo(kPlaceholderReg, Op::TermOpnd, TokenDefinition(&function));
        end->SetKept();
      }
    }
    if (SCMachineInst* const arguments = FindInitArgs(function)) {
      for (u32 i = 0; i < interface.arguments.size(); ++i) {
        SCArgLocation& location = *interface.arguments[i];
        if (!IsPending(location) || arguments->GetDstKind(i) != OperandKind::VirtualVgpr) continue;
        LoadValue(arguments, i, function);
        location.kind = ArgLocationKind::Stack;
        location.object = arguments->GetDstStackObject(i);
      }
    }
  }

  void PassCallValues(SCMachineInst* call) {
    SCFunctionRegion& caller = *FunctionOf(call->Block());
    const SCFunctionInterface& callee = *call->GetSrc(kCalleeInterfaceSrc)->function;
    bool stored = false;
    for (u32 i = 0; i < callee.arguments.size(); ++i) {
      const u32 j = kFirstCallArgumentSrc + i;
      const SCArgLocation& location = *callee.arguments[i];
      if (location.kind != ArgLocationKind::Stack) continue;
      if (call->GetSrcKind(j) == OperandKind::VirtualVgpr) {
        StoreValue(call, j, caller);
        stored = true;
      } else if (location.object->kind == StackObjectKind::AddressHolder &&
                 call->GetSrcKind(j) == OperandKind::StackObject) {
        StorePointerArg(call, j, caller);
        stored = true;
      }
    }
    bool loaded = false;
    for (u32 i = 0; i < callee.returnValues.size(); ++i) {
      const u32 j = kFirstCallResultDst + i;
      if (callee.returnValues[i]->kind != ArgLocationKind::Stack || call->GetDstKind(j) != OperandKind::VirtualVgpr) {
        continue;
      }
      LoadValue(call, j, caller);
      loaded = true;
    }
    if (stored || loaded) call->AppendSrc(TokenDefinition(&caller)->GetDst());
    if (loaded) {
      const MachineReg token = TokenReg(&caller);
      call->SetDst(call->GetNumDsts(), token.kind, token.reg, token.size);
    }
  }

  // Each function's token is written more than once now. The tokens of arrays are left as they are.
  void LinkTokenReaders() {
    SCHashSet<i32> functionTokens(compiler_.PassArena());
    for (const auto& [function, token] : tokens_) functionTokens.Insert(i32(token));
    const auto isFunctionToken = [&](const SCMachineOperand* operand) {
      return operand && operand->kind == OperandKind::ScratchToken && functionTokens.Contains(operand->reg);
    };
    SCMachineValueTable table(cfg_);
    for (SCMachineBlock* block : cfg_.Blocks()) {
      for (SCMachineInst* inst : block->Insts()) {
        for (const SCMachineSrcSlot& src : inst->Srcs()) {
          if (isFunctionToken(src.operand)) table.Link(src.operand);
        }
        for (SCMachineOperand* dst : inst->Dsts()) {
          if (isFunctionToken(dst)) table.Link(dst);
        }
      }
    }
    table.BuildSsa();
  }

  SCCfg& cfg_;
  SCCompiler& compiler_;
  SCHashMap<const SCFunctionRegion*, u32> tokens_;
  SCHashMap<const SCFunctionRegion*, SCMachineInst*> tokenDefs_;
  bool changed_ = false;
};

}  // namespace

void PassValuesThroughStack(SCCfg& cfg) { StackValuePasser(cfg).Run(); }

}  // namespace qor::sc
