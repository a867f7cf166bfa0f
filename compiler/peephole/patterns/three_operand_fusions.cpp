// Two dependent integer operations become one of the three-operand forms. A fusion pays only where the result differs
// between lanes, for a uniform pair belongs on the scalar unit, and only while each immediate that the fused form
// reads is an inline constant: the fused encoding has no room for a literal.
#include "compiler/core/compiler.h"
#include "compiler/machine/isa/isa_generation.h"
#include "compiler/peephole/patterns/tables.h"
#include "compiler/peephole/predicates.h"

namespace qor::sc {
namespace {

bool IsInlineOrRegister(const Match& m, std::string_view name) {
  const SCMachineOperand* const operand = m.Value(name);
  return !operand->IsImmediate() || m.Compiler().Isa().IsInlineConstant32(operand->Imm32());
}

bool CanFuseIntoThreeOperands(Match& m) {
  if (!m.IsDivergent(m.Inst("r")) || m.Uses().HasMoreUses(m.Value("t"), 1)) return false;
  return IsInlineOrRegister(m, "a") && IsInlineOrRegister(m, "b") && IsInlineOrRegister(m, "c");
}

// The scalar forms shift by 1 to 4.
constexpr u32 kMinScalarShift = 1;
constexpr MachineOp kScalarShiftAdds[] = {MachineOp::SLshl1AddU32, MachineOp::SLshl2AddU32, MachineOp::SLshl3AddU32,
                                          MachineOp::SLshl4AddU32};
bool IsScalarShiftAddAmount(Match& m) { return m.U32("s") - kMinScalarShift < std::size(kScalarShiftAdds); }
void SelectScalarShiftAdd(Match& m) { PatReplacement(m, 0).SetOpcode(kScalarShiftAdds[m.U32("s") - kMinScalarShift]); }

// clang-format off
constexpr SCPatternRule kRules[] = {
    {515, "SCPatThreeOpFusion", "t = v_xor_b32(a, b); r = v_add_u32!(t, c) => r = v_xad_u32(a, b, c)",
     CanFuseIntoThreeOperands},
    {516, "SCPatThreeOpFusion", "t = v_add_u32(a, b); r = v_add_u32!(t, c) => r = v_add3_u32(a, b, c)",
     CanFuseIntoThreeOperands},
    {517, "SCPatThreeOpFusion", "t = v_or_b32(a, b); r = v_or_b32!(t, c) => r = v_or3_b32(a, b, c)",
     CanFuseIntoThreeOperands},
    {518, "SCPatThreeOpFusion", "t = v_and_b32(a, b); r = v_or_b32!(t, c) => r = v_and_or_b32(a, b, c)",
     CanFuseIntoThreeOperands},
    {519, "SCPatShiftThreeOpFusion", "t = v_lshl_b32(a, b); r = v_or_b32!(t, c) => r = v_lshl_or_b32(a, b, c)",
     CanFuseIntoThreeOperands},
    {520, "SCPatShiftThreeOpFusion", "t = v_lshl_b32(a, b); r = v_add_u32!(t, c) => r = v_lshl_add_u32(a, b, c)",
     CanFuseIntoThreeOperands},
    {521, "SCPatAddShiftFusion", "t = v_add_u32(a, b); r = v_lshl_b32!(t, c) => r = v_add_lshl_u32(a, b, c)",
     CanFuseIntoThreeOperands},
    {522, "SCPatScalarShiftAdd",
     "t = s_lshl_b32!(a, #s); r = s_add_i32|s_add_u32!(t, b) => r = s_lshl1_add_u32(a, b)",
     IsScalarShiftAddAmount, SelectScalarShiftAdd},
};
// clang-format on

}  // namespace

std::span<const SCPatternRule> ThreeOperandFusionRules() { return kRules; }

}  // namespace qor::sc
