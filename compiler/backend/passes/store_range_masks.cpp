// Compares the position of each narrow buffer store with the record count of its descriptor.
#include "compiler/backend/passes/store_range_masks.h"

#include "compiler/machine/cfg/cfg.h"
#include "compiler/machine/ir/builder.h"
#include "compiler/machine/ir/source_positions.h"

namespace qor::sc {
namespace {

using enum MachineOp;

constexpr u32 kDescriptorSrc = 3;
constexpr u32 kRecordCountDword = 2;

}  // namespace

bool NeedsBufferStoreRangeMask(const SCMachineInst* inst) {
  using enum OperandKind;
  const auto* const store = inst->As<SCMachineInstBuffer>();
  if (!store || !store->IsStore() || store->GetSrcSize(memory_src::kData) > 4) return false;
  const OperandKind space = store->GetDstKind();
  if (space == RingToken || space == GlobalToken || space == ScratchToken || space == TessFactorToken) return false;
  // An offset or an index gives each lane a position of its own; without either there is nothing
  // per lane to compare.
  return !store->addr64 && !store->tfe && (store->offen || store->idxen);
}

void AddBufferStoreRangeMasks(SCCfg& cfg) {
  for (const SCMachineBlock* block : cfg.Blocks()) {
    for (SCMachineInst* inst : block->Insts()) {
      if (!NeedsBufferStoreRangeMask(inst)) continue;
      MachineBuilder b = MachineBuilder::Before(inst);
      const MachineSrc position =
          Lo(Src(inst, memory_src::kAddress));  // The index if the store has one, else its offset.
      const MachineSrc recordCount = Dword(Src(inst, kDescriptorSrc), kRecordCountDword);
      // The compare is unsigned and strict: with 10 records, position 9 keeps its lane and
      // position 10 loses it. Nothing here looks for a mask added earlier, so a second run would
      // append another.
      inst->AppendSrc(b.Compare(VCmpU32, SCCompareCond::Gt, recordCount, position)->GetDst());
    }
  }
}

i32 FindRangeMaskSrc(const SCMachineInst* inst) {
  if (!inst->IsBuffer() || !inst->IsStore()) return -1;
  const u32 last = inst->GetNumSrcSlots() - 1;
  // A store without a mask has no source past the descriptor in slot 3, or ends in one of another
  // kind; both give -1. The mask is found only while it stays last, so no source may be appended
  // after it.
  return last > kDescriptorSrc && inst->GetSrcKind(last) == OperandKind::LaneMask ? i32(last) : -1;
}

}  // namespace qor::sc
