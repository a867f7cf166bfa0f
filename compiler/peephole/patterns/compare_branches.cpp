// Decisions that every lane of the wave makes alike leave the lane masks: an if on a uniform compare or mask becomes a
// branch of the whole wave, and a vector select on a compare of scalar values a scalar compare-select.
#include "compiler/machine/cfg/cfg.h"
#include "compiler/peephole/patterns/tables.h"
#include "compiler/peephole/predicates.h"

namespace qor::sc {
namespace {

// The shader may ask an if to keep its lane-mask form; then selection never makes a wave branch of it either.
bool MayBranchAsWave(const SCMachineInst& branch) {
  const SCIfRegion* const region = branch.Block()->region ? branch.Block()->region->As<SCIfRegion>() : nullptr;
  return region && !region->flatten;
}
bool IsUniformLaneIf(Match& m) {
  const SCMachineInst& branch = *m.Inst("r");
  return MayBranchAsWave(branch) && !m.IsDivergent(&branch);
}

// A wave branch on a mask tests the whole mask, where the lane-mask if sees only the lanes that are on. The two agree
// on a uniform mask unless it has bits set in lanes that are off and none in lanes that are on: a mask whose bits of
// the lanes that are off are all clear, as a vector compare leaves them, and an all-ones one are safe.
bool LeavesLanesOffClear(const SCMachineSrcSlot& slot, u32 depth) {
  constexpr u32 kMaxDepth = 8;
  const SCMachineOperand* const mask = slot.operand;
  if (!mask || depth > kMaxDepth) return false;
  if (mask->IsImmediate()) return mask->value == 0;
  if (mask->kind == OperandKind::Exec) return true;
  const SCMachineInst* const definer = mask->def;
  if (!definer) return false;
  const auto clear = [&](u32 index) { return LeavesLanesOffClear(definer->GetSrcSlot(index), depth + 1); };
  switch (definer->Opcode()) {
    case MachineOp::SAndB64: return clear(0) || clear(1);
    case MachineOp::SAndn2B64:
    case MachineOp::SMovB64: return clear(0);
    case MachineOp::SOrB64:
    case MachineOp::SXorB64: return clear(0) && clear(1);
    default: return definer->Class() == MachineClass::Vopc;
  }
}

bool IsUniformMaskIf(Match& m) {
  const SCMachineSrcSlot mask = m.Slot("m");
  const bool isAllOnes = mask.operand->IsImmediate() && mask.operand->value == ~u64{0};
  return (isAllOnes || LeavesLanesOffClear(mask, 0)) && IsUniformLaneIf(m);
}

void SetWaveCompare(Match& m, SCCompareCond condition) {
  SCMachineInst& branch = PatReplacement(m, 0);
  branch.SetCondition(condition);
  branch.AsControl()->denormMode = m.Inst("t")->AsValu()->denormMode;
}
void TakeCompare(Match& m) { SetWaveCompare(m, m.Inst("t")->GetCondition()); }
// The then-part of if_th_bit0 runs where the compare fails.
void TakeInvertedCompare(Match& m) { SetWaveCompare(m, PatGetInvertedCompareCondition(*m.Inst("t"))); }

bool HaveOnlyScalarSources(Match& m) {
  return PatHasOnlyScalarSources(*m.Inst("t")) && PatHasOnlyScalarSources(*m.Inst("r"));
}
// A not-equal compare-select is left to the rule that makes it an equal one.
bool IsScalarCompareSelect(Match& m) {
  return m.Inst("t")->GetCondition() != SCCompareCond::Ne && HaveOnlyScalarSources(m);
}
void TakeCompareCondition(Match& m) { PatReplacement(m, 0).SetCondition(m.Inst("t")->GetCondition()); }

// clang-format off
constexpr SCPatternRule kRules[] = {
    {497, "SCPattern497",
     "t = v_cmp_i32|v_cmp_i64|v_cmp_u32|v_cmp_u64|v_cmp_f32|v_cmp_f64(a, b) {any cond denorm}; r? = if_th_bit1!(t) => "
     "r = if_wv_i32|if_wv_i64|if_wv_u32|if_wv_u64|if_wv_f32|if_wv_f64(a, b)",
     IsUniformLaneIf, TakeCompare, {}, MayBranchAsWave},
    {498, "SCPattern498",
     "t = v_cmp_i32|v_cmp_i64|v_cmp_u32|v_cmp_u64|v_cmp_f32|v_cmp_f64(a, b) {any cond denorm}; r? = if_th_bit0!(t) => "
     "r = if_wv_i32|if_wv_i64|if_wv_u32|if_wv_u64|if_wv_f32|if_wv_f64(a, b)",
     IsUniformLaneIf, TakeInvertedCompare, {}, MayBranchAsWave},
    {499, "SCPattern499", "r? = if_th_bit0|if_th_bit1!(m) => r = if_wv_vccz|if_wv_vccnz(m)", IsUniformMaskIf,
     nullptr, {}, MayBranchAsWave},
    // The select takes its second value where the mask is set, the compare-select its first where the compare holds.
    {500, "SCPattern500",
     "t = v_cmp_i32|v_cmp_u32(a, b) {any cond}; r = v_cndmask_b32!(t, x, y) => "
     "u:sgpr = s_cmpsel_i32|s_cmpsel_u32(a, b, y, x); r = v_mov_b32(u) with iteration=1",
     IsScalarCompareSelect, TakeCompareCondition, {}, PatHasOnlyScalarSources},
    {501, "SCPattern501",
     "t = v_cmp_i32|v_cmp_u32(a, b) {cond=ne}; r = v_cndmask_b32!(t, x, y) => "
     "u:sgpr = s_cmpsel_i32|s_cmpsel_u32(a, b, x, y) {cond=eq}; r = v_mov_b32(u) with iteration=1",
     HaveOnlyScalarSources, nullptr, {}, PatHasOnlyScalarSources},
};
// clang-format on

}  // namespace

std::span<const SCPatternRule> CompareBranchRules() { return kRules; }

}  // namespace qor::sc
