// Rewrites of the register tuples that memory and image instructions read.
#include "compiler/select/merges.h"

namespace qor::sc {
namespace {

constexpr u32 kMaxCoalescedParts = 8;

SCMachineInst* AsMerge(SCMachineInst* inst) { return inst && inst->Is(MachineOp::Merge) ? inst : nullptr; }

// A merge that the slot reads in full gives its parts. It stays for its other readers, if it has any.
void AppendParts(SCMachineInst* merge, const SCMachineInst* reader, u32 index) {
  const SCMachineSrcSlot slot = reader->GetSrcSlot(index);
  const SCMachineInst* const def = AsMerge(reader->GetSrcDef(index));
  if (!def || slot.size != slot.operand->size) return merge->CopySrcFrom(merge->GetNumSrcSlots(), index, reader);
  for (u32 i = 0; i < def->GetNumSrcSlots(); ++i) merge->CopySrcFrom(merge->GetNumSrcSlots(), i, def);
}

SCMachineInst* FindPreviousMerge(const SCMachineInst* merge) {
  SCMachineInst* inst = merge->Prev();
  while (inst && !AsMerge(inst)) inst = inst->Prev();
  return inst;
}

SCMachineSrcSlot FindVgprPart(const SCMachineInst* merge, u32 position, u32 size) {
  u32 start = 0;
  for (const SCMachineSrcSlot& slot : merge->Srcs()) {
    if (start == position && slot.size == size && slot.operand && slot.operand->IsVgpr()) return slot;
    start += slot.size;
  }
  return {};
}

// Whether the tuple holds the part at the position, be it through earlier tuples that it has reused in turn. Each
// step goes to a merge that precedes the last one, so the walk ends.
bool HoldsPart(const SCMachineInst* merge, u32 position, SCMachineSrcSlot part) {
  for (;;) {
    const SCMachineSrcSlot held = FindVgprPart(merge, position, part.size);
    if (!held.operand) return false;
    if (held == part) return true;
    const SCMachineInst* const earlier = AsMerge(held.operand->def);
    if (!earlier || earlier->Block() != merge->Block() || held.offset != position) return false;
    merge = earlier;
  }
}

bool IsInsideTwoArmedIf(const SCRegion* region) {
  while (region && (region->IsIfThen() || region->IsLoop())) region = region->parent;
  return region && region->IsIfThenElse();
}

bool IsOnDominatorChain(const SCMachineBlock* dominator, const SCMachineBlock* block) {
  for (; block; block = block->Idom()) {
    if (block == dominator) return true;
  }
  return false;
}

// The block that has all sources of the instruction: one that runs in whole quads, or else one outside all constructs.
SCMachineBlock* FindOperandBlock(const SCMachineInst* mi) {
  SCMachineBlock* deepest = nullptr;
  for (const SCMachineSrcSlot& slot : mi->Srcs()) {
    // A symbol reference names components; it is no value that has to be made first.
    if (!slot.operand || !slot.operand->def || slot.operand->kind == OperandKind::SymbolRef) continue;
    SCMachineBlock* const block = slot.operand->def->Block();
    if (!block->flags.Has(MachineBlockFlag::WholeQuad) && block->region->parent) return nullptr;
    // They all dominate the instruction, so they lie on one chain of the dominator tree. Split-off blocks are numbered
    // after all others, so the numbers do not tell the order.
    if (!deepest || IsOnDominatorChain(deepest, block)) deepest = block;
  }
  return deepest;
}

}  // namespace

void MergeSrcPair(SCSelector& s, SCMachineInst* mi, u32 first, u32 second) {
  SCMachineInst* const merge = s.Create(MachineOp::Merge);
  AppendParts(merge, mi, first);
  AppendParts(merge, mi, second);

  // The joined tuple is of the kind of the first source's tuple, or else of the second's: a scalar one stays so while
  // every part is a scalar. Joining plain registers gives a vector tuple.
  const u32 kindFrom = AsMerge(mi->GetSrcDef(first)) ? first : second;
  const auto isVgpr = [](const SCMachineSrcSlot& slot) { return slot.operand && slot.operand->IsVgpr(); };
  const bool isScalar =
      AsMerge(mi->GetSrcDef(kindFrom)) && mi->IsSrcSgpr(kindFrom) && std::ranges::none_of(merge->Srcs(), isVgpr);
  merge->SetNewDst(0, isScalar ? OperandKind::VirtualSgpr : OperandKind::VirtualVgpr,
                   mi->GetSrcSlot(first).size + mi->GetSrcSlot(second).size);
  (mi->IsLinked() ? MachineBuilder::Before(mi) : s.AtEnd()).Insert(merge);

  mi->SetSrc(std::min(first, second), merge->GetDst());
  mi->RemoveSrc(std::max(first, second));
}

void CoalesceMergeParts(SCMachineInst* mi) {
  SCMachineInst* const merge = AsMerge(mi->GetSrcDef(0));
  if (!merge || mi->GetSrcSlot(0).size <= 4 || merge->GetNumSrcSlots() > kMaxCoalescedParts) return;
  const SCMachineInst* const previous = FindPreviousMerge(merge);
  if (!previous) return;

  const u32 count = merge->GetNumSrcSlots();
  std::array<u32, kMaxCoalescedParts + 1> positions{};
  u32 matched = 0;
  for (u32 i = 0; i < count; ++i) {
    const SCMachineSrcSlot part = merge->GetSrcSlot(i);
    if (HoldsPart(previous, positions[i], part)) matched |= 1u << i;
    positions[i + 1] = positions[i] + part.size;
  }

  if (matched == LowMask(count)) {
    merge->SetSrcPart(0, previous->GetDst(), 0, merge->GetDst()->size);
    while (merge->GetNumSrcSlots() > 1) merge->RemoveSrc(merge->GetNumSrcSlots() - 1);
  } else if (u32(std::popcount(matched)) + 1 == count) {
    for (const u32 i : SetBits(matched)) {
      merge->SetSrcPart(i, previous->GetDst(), positions[i], merge->GetSrcSlot(i).size);
    }
  }
}

void HoistToOperandBlock(SCSelector& s, SCMachineInst* mi) {
  SCMachineBlock* const target = IsInsideTwoArmedIf(s.curBlock->region) ? FindOperandBlock(mi) : nullptr;
  if (!target || target == mi->Block()) return;
  mi->Unlink();
  target->InsertBeforeBranch(mi);
}

}  // namespace qor::sc
