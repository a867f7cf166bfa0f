// (a + b) * 2^e = a * 2^e + b * 2^e, (a * b) * 2^e = (a * 2^e) * b and (a * b + c) * 2^e = (a * 2^e) * b + c * 2^e:
// an output scale moves down a tree of such instructions to where the target encodes it.
#include "compiler/ir/unit/shader_unit.h"
#include "compiler/middle/simplify/move_rewrites.h"
#include "compiler/target/target.h"

namespace qor::sc {
namespace {

// A single-use identity move passes its source on unchanged.
SCInst* SkipIdentityMoves(SCInst* x) {
  while (x && x->IsForwardableIdentityMove() && x->GetUseCount() == 1) x = x->GetSrcDef(1);
  return x;
}

bool CanRaiseScale(const SCInst* x, i32 scale, const SCShaderUnit& unit) {
  return IsChannelWise(x) && x->GetUseCount() == 1 && !x->Has(InstFlag::Clamp) &&
         unit.StageTarget().SupportsOutputScale(x->outputScale + scale, x->Opcode());
}

// Calls `visit` on each instruction of x's previous-value chain that writes channels of `read`, each after skipping
// identity moves; false as soon as a visit is.
template <typename Visit>
bool ForEachScaledMember(SCInst* x, ChannelSet read, Visit visit) {
  for (;;) {
    x = SkipIdentityMoves(x);
    if (!x || !visit(x)) return false;
    SCInst* member = x;
    do {
      if (!member->HasExtraSrc()) return true;
      member = member->GetLastSrcDef();
      if (!member) return true;
    } while ((member->WrittenChannels() & read).Empty());
    x = member;
  }
}

ChannelSet ReadThrough(const SCInst* inst, u32 k) { return inst->GetSwizzle(k).ChannelsRead(); }

bool CanTakeSource(const SCInst* inst, u32 k, i32 scale, const SCShaderUnit& unit) {
  return CanTakeOutputScale(inst->GetSrcDef(k), scale, ReadThrough(inst, k), unit);
}

SCInst* ApplyToSource(SCInst* inst, u32 k, i32 scale, const SCShaderUnit& unit) {
  ApplyOutputScale(inst->GetSrcDef(k), scale, ReadThrough(inst, k), unit);
  return inst->GetSrcDef(k);
}

bool AreUnneededSingleUses(const SCInst* a, const SCInst* b) {
  const auto isFree = [](const SCInst* def) { return def && !def->Has(InstFlag::Needed) && def->GetUseCount() == 1; };
  return isFree(a) && isFree(b);
}

// Reads the move's source directly. The unit counts it as a propagation.
void BypassIdentityMove(SCInst* inst, u32 k, SCShaderUnit& unit) {
  SCInst* const move = inst->GetSrcDef(k);
  ++unit.movePropagations;
  inst->SetSrcDefCounted(k, move->GetSrcDef(1));
  move->UncountUse();
  move->DeleteIfUnused();
}

}  // namespace

bool IsChannelWise(const SCInst* inst) {
  return inst->Has(OpTrait::AluClass) && !inst->IsPhi() && !inst->IsDeclarationLike() &&
         inst->GetEffectiveCategory() == OpCategory::PerChannel;
}

bool CanTakeOutputScale(SCInst* x, i32 scale, ChannelSet read, const SCShaderUnit& unit) {
  return ForEachScaledMember(x, read, [&](const SCInst* member) { return CanRaiseScale(member, scale, unit); });
}

void ApplyOutputScale(SCInst* x, i32 scale, ChannelSet read, const SCShaderUnit&) {
  ForEachScaledMember(x, read, [&](SCInst* member) {
    member->outputScale = i8(member->outputScale + scale);
    return true;
  });
}

void MoveScaleAcrossProduct(SCInst* inst, u32 k, u32 j, const SCShaderUnit& unit) {
  SCInst* const move = inst->GetSrcDef(k);
  if (!move || !move->Has(OpTrait::MoveLike) || move->Has(InstFlag::Clamp) || move->HasExtraSrc()) return;
  const i32 scale = move->outputScale;
  if (scale == 0 || !CanTakeSource(inst, j, scale, unit)) return;
  ApplyToSource(inst, j, scale, unit);
  move->outputScale = 0;
}

bool DistributeOutputScale(SCInst* root, SCShaderUnit& unit) {
  bool rootGaveScale = false;
  SCArenaVector<SCInst*> work(unit.Compiler().PassArena(), {root});
  while (!work.empty()) {
    SCInst* const inst = work.pop_back();
    if (!inst->Is(IrOp::FAdd, IrOp::FMulLegacy, IrOp::FMadLegacy)) continue;
    const i32 scale = inst->outputScale;
    SCInst* const a = inst->GetSrcDef(1);
    SCInst* const b = inst->GetSrcDef(2);

    if (inst->Is(IrOp::FAdd)) {
      if (scale == 0 || !CanTakeSource(inst, 1, scale, unit) || !CanTakeSource(inst, 2, scale, unit)) continue;
      inst->outputScale = 0;
      rootGaveScale |= inst == root;
      work.push_back(ApplyToSource(inst, 1, scale, unit));
      if (b != a) work.push_back(ApplyToSource(inst, 2, scale, unit));
      continue;
    }

    // A product may take the scale on either factor.
    std::array<bool, 2> mayTake{true, true};
    if (AreUnneededSingleUses(a, b)) {
      MoveScaleAcrossProduct(inst, 1, 2, unit);
      MoveScaleAcrossProduct(inst, 2, 1, unit);
      if (inst->Is(IrOp::FMadLegacy)) {
        for (const u32 k : {1u, 2u}) {
          if (!inst->GetSrcDef(k)->IsForwardableIdentityMove()) continue;
          BypassIdentityMove(inst, k, unit);
          mayTake[k - 1] = false;
        }
      }
    }
    const bool isMad = inst->Is(IrOp::FMadLegacy);
    if (scale == 0 || (isMad && !CanTakeSource(inst, 3, scale, unit))) continue;
    const u32 factor = mayTake[0] && CanTakeSource(inst, 1, scale, unit)   ? 1
                       : mayTake[1] && CanTakeSource(inst, 2, scale, unit) ? 2
                                                                           : 0;
    if (factor == 0) {
      if (isMad) break;  // The whole walk ends here.
      continue;
    }
    work.push_back(ApplyToSource(inst, factor, scale, unit));
    inst->outputScale = 0;
    if (isMad) work.push_back(ApplyToSource(inst, 3, scale, unit));
  }
  return rootGaveScale;
}

}  // namespace qor::sc
