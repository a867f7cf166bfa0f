// Numbers register values for a data flow, and finds the phis and the ifs that such a data flow has to know about.
#include "compiler/backend/structure/live_registers.h"

#include "compiler/core/compiler.h"
#include "compiler/machine/cfg/block_order.h"

namespace qor::sc {
namespace {

// Gives each dword of a tracked register value a dense index, so that liveness can be kept as bit
// sets per block. Compute must run first: it gathers the block orders, marks the values that cross
// blocks, then hands out the numbers, and AddBlock sizes its sets from those totals. The phi
// cursor and the search for the controlling if stand apart from this state and read only the
// graph.
bool IsFixed(const SCMachineOperand* operand) {
  return operand->kind == OperandKind::Vgpr || operand->kind == OperandKind::Sgpr;
}

}  // namespace

SCLiveRegisters::SCLiveRegisters(const SCCfg& cfg, Mode mode, const SCFunctionRegion* function)
    : function_(function ? *function : *cfg.MainFunction()),
      arena_(cfg.Compiler().PassArena()),
      mode_(mode),
      blocks_(arena_),
      values_(arena_),
      postOrder_(arena_),
      plainPostOrder_(arena_) {}

bool SCLiveRegisters::IsTracked(const SCMachineOperand* operand) const {
  return operand && (mode_ == Mode::Vector ? operand->IsVgpr() : operand->IsSgpr() || operand->IsM0());
}

u32 SCLiveRegisters::NumberOf(const SCMachineOperand* operand) const {
  return IsFixed(operand) ? u32(operand->reg) : values_.Get(operand).number;
}

// Empty for an untracked operand and for a value read only in its own block, whose number lies at
// or past LiveUniverse() and would not fit the blocks' sets.
std::optional<u32> SCLiveRegisters::LiveNumberOf(const SCMachineOperand* operand) const {
  if (!IsTracked(operand)) return std::nullopt;
  if (IsFixed(operand)) return u32(operand->reg);
  const Value* const value = values_.Find(operand);
  return value && value->isGlobal ? std::optional(value->number) : std::nullopt;
}

void SCLiveRegisters::Compute() {
  blocks_.Clear();
  values_.Clear();
  postOrder_.clear();
  plainPostOrder_.clear();
  wholeWaveValues_ = nullptr;
  maxFixed_ = globalDwords_ = 0;
  hasFixed_ = false;

  CollectRegionPostOrder(EdgeSet::WithSecondary, function_.header, function_.exit, postOrder_);
  CollectRegionPostOrder(EdgeSet::Ordinary, function_.header, function_.exit, plainPostOrder_);
  bool writesInactiveLanes = false;
  for (const SCMachineBlock* block : postOrder_) {
    writesInactiveLanes |= block->flags.Has(MachineBlockFlag::WholeQuad);
    for (const SCMachineInst* inst : block->Insts()) {
      writesInactiveLanes |= inst->Has(MachineInstFlag::WritesInactiveLanes);
      CountValues(inst);
    }
  }
  // Counting has to be over for all blocks first: a later read can still make a value global, and
  // a higher hardware register moves the base of the other numbers.
  NumberValues();
  if (writesInactiveLanes && mode_ == Mode::Vector) wholeWaveValues_ = arena_.New<SCRegSet>(arena_, LiveUniverse());
}

void SCLiveRegisters::CountValues(const SCMachineInst* inst) {
  const auto noteFixed = [&](const SCMachineOperand* operand) {
    // A two-dword operand at register 6 raises the maximum to 7.
    maxFixed_ = std::max(maxFixed_, u32(operand->reg) + operand->Dwords() - 1);
    hasFixed_ = true;
  };
  for (const SCMachineSrcSlot& slot : inst->Srcs()) {
    const SCMachineOperand* const src = slot.operand;
    if (!IsTracked(src)) continue;
    if (IsFixed(src)) {
      noteFixed(src);
    } else if (src->def && (inst->IsPhi() || src->def->Block() != inst->Block())) {
      // A phi reads its source on the incoming edge, so the source counts as leaving its block
      // even if the phi is in the same one. The exchange adds the dwords at the first such read
      // only.
      if (!std::exchange(values_[src].isGlobal, true)) globalDwords_ += src->Dwords();
    }
  }
  for (const SCMachineOperand* dst : inst->Dsts()) {
    if (IsTracked(dst) && IsFixed(dst)) noteFixed(dst);
  }
}

// With maxFixed_ 3 and global values of two and one dwords, the globals start at 4 and 6,
// LiveUniverse() is 7, and the first local value gets 7.
void SCLiveRegisters::NumberValues() {
  u32 nextGlobal = maxFixed_ + 1;
  universe_ = LiveUniverse();
  for (const SCMachineBlock* block : postOrder_) {
    for (const SCMachineInst* inst : block->Insts()) {
      for (const SCMachineOperand* dst : inst->Dsts()) {
        if (!IsTracked(dst) || IsFixed(dst)) continue;
        Value& value = values_[dst];
        u32& next = value.isGlobal ? nextGlobal : universe_;
        value.number = std::exchange(next, next + dst->Dwords());
      }
    }
  }
}

SCBlockLiveRecord& SCLiveRegisters::AddBlock(const SCMachineBlock* block) {
  const auto newSet = [&] { return SCRegSet(arena_, LiveUniverse()); };
  SCBlockLiveRecord& record = *(blocks_[block->Id()] = arena_.New<SCBlockLiveRecord>(newSet(), newSet(), newSet()));
  if (wholeWaveValues_) {
    record.waveLiveIn = arena_.New<SCRegSet>(newSet());
    record.waveLiveOut = arena_.New<SCRegSet>(newSet());
  }
  // hasFixed_ tells a named register 0 from no named register, since maxFixed_ is 0 in both cases.
  if (block->IsMainEntry() && hasFixed_) record.liveIn.InsertRange(0, maxFixed_ + 1);
  return record;
}

void SCPhiCursor::Seek(SCMachineBlock* block, u32 index) {
  // Another block or a smaller index restarts at the first phi; otherwise the walk resumes where
  // it stood.
  if (block != block_ || index < index_) {
    *this = {};
    if (block->succs.size() != 1) return;
    const SCMachineBlock* const succ = block->succs[0];
    block_ = block;
    column_ = u32(succ->FindPredIndex(block));
    for (const SCMachineInst* inst = succ->GetFirstInst(); inst && inst->IsPhi(); inst = inst->Next()) ++phiCount_;
    phi_ = phiCount_ != 0 ? succ->GetFirstInst() : nullptr;
  }
  // The bound keeps the step after the last phi from landing on an ordinary instruction. With two
  // phis, index 2 gives null.
  for (; index_ < index; ++index_) phi_ = index_ + 1 < phiCount_ ? phi_->Next() : nullptr;
}

ControllingIf FindControllingIf(const SCMachineBlock* block) {
  // An if does not control its own header or join, so for these the search starts one region
  // further out.
  SCRegion* const inner = block->IsIfHeader() || block->IsIfJoin() ? block->region->parent : block->region;
  const SCIfRegion* const region = inner ? inner->Enclosing<SCIfRegion>() : nullptr;
  if (!region) return {};

  const SCMachineBlock* armStart = nullptr;
  while (block && block != region->header) {
    armStart = block;
    // A nested region is crossed in one step to its header, so armStart ends as the block entered
    // straight from the if's header.
    const bool isInNestedRegion = block->region != region && block->region->header != block;
    block = isInNestedRegion ? block->region->header : block->GetPred(0);
  }
  return {region->header, armStart == region->header->GetSucc(1)};
}

}  // namespace qor::sc
