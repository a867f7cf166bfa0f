// Two properties of middle-IR values that decide which registers hold them.
#include "compiler/select/operands.h"
#include "compiler/select/setup/setup.h"

namespace qor::sc {
namespace {

// A dead phi is selected to nothing, so it neither pairs nor passes a half-precision value on.
bool IsPairCandidate(const SCInst* inst) {
  return inst->IsLive() && inst->IsPhi() && !inst->Block()->IsSubrEntry() &&
         (inst->mask == kChannelsXY || inst->mask == kChannelsZW);
}

// For each block id, the place in the layout where the innermost loop around the block has ended; 0 outside loops.
std::span<u32> FindLoopEnds(const SCSelector& s) {
  const std::span<u32> ends = s.arena.NewSpan<u32>(s.unit.NumBlockIds());
  SCArenaVector<u32> open(s.arena);
  for (const SCBlock* block : s.unit.Blocks()) {
    if (block->IsLoopHeader()) open.push_back(s.BlockOf(block)->region->exit->Id());
    if (block->IsPostLoopFooter()) open.pop_back();
    if (!open.empty()) ends[block->Id()] = open.back();
  }
  return ends;
}

}  // namespace

void MarkPairedPhis(SCShaderUnit& unit) {
  SCArena& arena = unit.Compiler().PassArena();
  SCHashMultimap<const SCInst*, SCInst*> readers(arena);
  SCArenaVector<SCInst*> reached(arena);
  for (const SCBlock* block : unit.Blocks()) {
    for (SCInst* const phi : block->Insts()) {
      if (!IsPairCandidate(phi)) continue;
      for (const u32 k : phi->Srcs()) {
        const SCInst* const def = phi->GetSrcDef(k);
        if (def && def->IsPhi()) readers.Insert(def, phi);
        if (def && def->GetEffectiveCategory() == OpCategory::Half) reached.push_back(phi);
      }
    }
  }
  while (!reached.empty()) {
    SCInst* const phi = reached.pop_back();
    if (std::exchange(phi->Phi().isPaired, true)) continue;
    for (SCInst* const reader : readers.Find(phi)) reached.push_back(reader);
  }
}

SCBitVector FindValuesOutlivingLoops(const SCSelector& s) {
  SCBitVector values(s.arena, s.unit.NumInstIds());
  const std::span<const u32> loopEnds = FindLoopEnds(s);
  if (std::ranges::all_of(loopEnds, [](u32 end) { return end == 0; })) return values;

  for (const SCBlock* block : s.unit.Blocks()) {
    for (const SCInst* inst : block->Insts()) {
      for (const u32 k : OperandIndices{1, inst->GetNumSrcsBeforeExtra()}) {
        const SCBlock* const reader = inst->IsPhi() && block->GetPred(k - 1) ? block->GetPred(k - 1) : block;
        for (const u32 component : inst->GetSwizzle(k).ChannelsRead()) {
          const SCInst* const def = FindWriter(inst->GetSrcDef(k), component).def;
          const u32 loopEnd = def && def->Block() ? loopEnds[def->Block()->Id()] : 0;
          if (loopEnd != 0 && s.BlockOf(reader)->Id() >= loopEnd) values.Set(def->Id());
        }
      }
    }
  }
  return values;
}

}  // namespace qor::sc
