// How long a value is kept for reuse.
#include "compiler/select/recent_values.h"

#include "compiler/machine/cfg/dominators.h"

namespace qor::sc {
namespace {

// Less than half of what a wave has, and few enough VGPRs not to cost a wave.
constexpr u32 kMaxScalarDwords = 40;
constexpr u32 kMaxVectorDwords = 8;

bool ReadsSame(const SCMachineInst* mi, u32 index, const MachineSrc& src) {
  if (!src.Operand().IsImmediate()) return mi->GetSrcSlot(index) == src.slot;
  return mi->IsSrcImmediate(index) && mi->GetSrc(index)->value == src.Operand().value;
}

}  // namespace

bool RecentValues::StartsWith(const SCMachineInst* mi, MachineBuilder::Srcs srcs) {
  u32 index = 0;
  return std::ranges::all_of(srcs, [&](const MachineSrc& src) { return ReadsSame(mi, index++, src); });
}

// A vector instruction computes only the lanes that are active in its own block.
void RecentValues::EnterBlock(const SCMachineBlock* block, const SCDomTreeQuery& dominators) {
  block_ = block;
  values_.RemoveIf([&](const Value& value) {
    return value.mi->IsVector() || !value.block || !dominators.Dominates(value.block, block);
  });
}

SCMachineInst* RecentValues::Add(SCMachineInst* mi) {
  values_.push_back({mi, block_});
  const bool isVgpr = mi->GetDst()->IsVgpr();
  u32 dwords = 0;
  for (u32 i = values_.size(); i-- > 0;) {
    const SCMachineOperand* const result = values_[i].mi->GetDst();
    if (result->IsVgpr() != isVgpr) continue;
    dwords += result->Dwords();
    if (dwords > (isVgpr ? kMaxVectorDwords : kMaxScalarDwords)) values_.EraseAt(i);
  }
  return mi;
}

}  // namespace qor::sc
