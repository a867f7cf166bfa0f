// A vector built one channel group at a time, r.x = a.x + b.x and then r.y = a.y + b.y over it, is computed by the
// last write alone when both compute the same operation of the same values.
#include "compiler/grouped/rewrites/rewrite_support.h"
#include "compiler/grouped/rewrites/value_rewrites.h"
#include "compiler/ir/unit/shader_unit.h"
#include "compiler/middle/simplify/move_rewrites.h"

namespace qor::sc {
namespace {

// Source k of `inst` pairs with source Paired(k) of `previous`.
struct SrcPairing {
  bool crosswise;
  u32 Paired(u32 k) const { return crosswise && k <= 2 ? 3 - k : k; }
};

bool WritesOnlyW(const SCInst* inst) { return inst->WrittenChannels() == ChannelSet::Of(kW); }

std::optional<SrcPairing> PairSrcs(const SCInst* inst, const SCInst* previous) {
  const u32 numSrcs = inst->GetNumSrcsBeforeExtra();
  if (numSrcs != previous->GetNumSrcsBeforeExtra()) return std::nullopt;
  const bool crosswise = inst->IsCommutative() && numSrcs >= 2 && inst->GetSrcDef(1) == previous->GetSrcDef(2) &&
                         inst->GetSrcDef(2) == previous->GetSrcDef(1);
  const SrcPairing pairing{crosswise};
  for (const u32 k : OperandIndices{1, numSrcs}) {
    const u32 j = pairing.Paired(k);
    if (inst->GetSrcDef(k) != previous->GetSrcDef(j) || inst->GetSrcNeg(k) != previous->GetSrcNeg(j) ||
        inst->GetSrcAbs(k) != previous->GetSrcAbs(j)) {
      return std::nullopt;
    }
  }
  return pairing;
}

bool AbsorbPreviousPartialWrite(SCInst* inst, SCShaderUnit& unit) {
  const TargetOpInfo& info = TargetInfoOf(inst->Opcode());
  if (!info.Has(TargetOpFlag::Pure) || info.Has(TargetOpFlag::Reduction) || info.Has(TargetOpFlag::ScalarLayout))
    return false;
  if (!IsChannelWise(inst)) return false;
  SCInst* const previous = inst->GetExtraSrcDef();
  if (!previous || !previous->Is(inst->Opcode())) return false;
  if (!(inst->WrittenChannels() & previous->WrittenChannels()).Empty()) return false;
  if (inst->Has(InstFlag::Clamp) != previous->Has(InstFlag::Clamp) || inst->outputScale != previous->outputScale ||
      inst->modes != previous->modes) {
    return false;
  }
  if (unit.Compiler().IsOptionEnabled(Option::SplitOffW) && (WritesOnlyW(inst) || WritesOnlyW(previous))) return false;
  const std::optional<SrcPairing> pairing = PairSrcs(inst, previous);
  if (!pairing) return false;

  for (const u32 channel : previous->WrittenChannels()) {
    inst->mask.Set(channel, previous->mask[channel]);
    for (const u32 k : OperandIndices{1, inst->GetNumSrcsBeforeExtra()}) {
      Swizzle swizzle = inst->GetSwizzle(k);
      swizzle.Set(channel, previous->GetSwizzle(pairing->Paired(k))[channel]);
      inst->SetSwizzle(k, swizzle);
    }
  }
  // The previous value's own previous value supplies what neither writes.
  SCInst* const before = previous->GetExtraSrcDef();
  if (!before) {
    inst->RemoveExtraSrc();
  } else {
    inst->SetSrcDefCounted(inst->numSrcs, before);
    inst->SetSwizzle(inst->numSrcs, previous->GetSwizzle(previous->numSrcs).RestrictedTo(~inst->WrittenChannels()));
  }
  // Without use lists the released operand took nothing away.
  if (!unit.KeepsUses()) previous->UncountUse();
  return true;
}

}  // namespace

bool MergePartialWrites(SCInst* inst, SCShaderUnit& unit) {
  SCInst* const previous = inst->GetExtraSrcDef();
  if (!AbsorbPreviousPartialWrite(inst, unit)) return false;
  previous->DeleteIfUnused();
  return true;
}

}  // namespace qor::sc
