// An operation on a select between two immediates, whose other sources are immediates, becomes a select between the
// operation's results for each of them. The results are what the GPU gives for the matched instruction, with its
// own float mode, so the fold is exact for every operation of the table. A float mode that asks nothing of denormals
// lets the program read them either way, and the fold keeps them.
#include "compiler/core/compiler.h"
#include "compiler/machine/isa/evaluate/evaluator.h"
#include "compiler/peephole/patterns/tables.h"

namespace qor::sc {
namespace {

// The select's result stands for one of its constants.
class SelectedConstant final : public SCConstantReader {
 public:
  SelectedConstant(const SCMachineOperand* select, u64 value) : select_(select), value_(value) {}

  std::optional<SCConstantBits> ConstantOf(const SCMachineOperand& operand) const override {
    if (&operand != select_) return std::nullopt;
    return SCConstantBits::Of(value_);
  }

 private:
  const SCMachineOperand* select_;
  u64 value_;
};

// The root's result with the select's result read as `constant`.
std::optional<u32> FoldRootWith(const Match& m, SCOpcodeEvaluator& evaluator, std::string_view constant) {
  const SelectedConstant reader(m.Inst("t")->GetDst(), m.U32(constant));
  evaluator.FoldUnsetDenormModeAs(DenormMode::Keep);
  if (!evaluator.FoldConstantInstruction(*m.Inst("r"), &reader)) return std::nullopt;
  return u32(evaluator.Result().value);
}

bool PatCanFoldIntoSelectConstants(Match& m) {
  SCOpcodeEvaluator evaluator(m.Compiler().Isa());
  return FoldRootWith(m, evaluator, "k1") && FoldRootWith(m, evaluator, "k2");
}

void PatFoldIntoSelectConstants(Match& m) {
  SCOpcodeEvaluator evaluator(m.Compiler().Isa());
  m.Set("r1", *FoldRootWith(m, evaluator, "k1"));
  m.Set("r2", *FoldRootWith(m, evaluator, "k2"));
}

#define QOR_SELECT_FOLD(root) "t = v_cndmask_b32(c, #k1, #k2); " root " => r = v_cndmask_b32(c, #r1, #r2)"

// clang-format off
constexpr SCPatternRule kRules[] = {
    {106, "SCPatternAndOfSelectConstants", QOR_SELECT_FOLD("r = v_and_b32!(t, #k3)"),
     PatCanFoldIntoSelectConstants, PatFoldIntoSelectConstants},
    {107, "SCPatternOrOfSelectConstants", QOR_SELECT_FOLD("r = v_or_b32!(t, #k3)"),
     PatCanFoldIntoSelectConstants, PatFoldIntoSelectConstants},
    {108, "SCPatternXorOfSelectConstants", QOR_SELECT_FOLD("r = v_xor_b32!(t, #k3)"),
     PatCanFoldIntoSelectConstants, PatFoldIntoSelectConstants},
    {109, "SCPatternNotOfSelectConstants", QOR_SELECT_FOLD("r = v_not_b32!(t)"),
     PatCanFoldIntoSelectConstants, PatFoldIntoSelectConstants},
    {110, "SCPatternAddOfSelectConstants", QOR_SELECT_FOLD("r = v_add_u32!(t, #k3)"),
     PatCanFoldIntoSelectConstants, PatFoldIntoSelectConstants},
    {111, "SCPatternSubOfSelectConstants", QOR_SELECT_FOLD("r = v_sub_u32!(t, #k3)"),
     PatCanFoldIntoSelectConstants, PatFoldIntoSelectConstants},
    {112, "SCPatternSubFromConstantOfSelectConstants", QOR_SELECT_FOLD("r = v_sub_u32!(#k3, t)"),
     PatCanFoldIntoSelectConstants, PatFoldIntoSelectConstants},
    {113, "SCPatternFloatAddMulOfSelectConstants", QOR_SELECT_FOLD("r = v_add_f32|v_mul_f32!(t, #k3) {any denorm}"),
     PatCanFoldIntoSelectConstants, PatFoldIntoSelectConstants},
    {114, "SCPatternCvtF32I32OfSelectConstants", QOR_SELECT_FOLD("r = v_cvt_f32_i32!(t)"),
     PatCanFoldIntoSelectConstants, PatFoldIntoSelectConstants},
    {115, "SCPatternCvtF32U32OfSelectConstants", QOR_SELECT_FOLD("r = v_cvt_f32_u32!(t)"),
     PatCanFoldIntoSelectConstants, PatFoldIntoSelectConstants},
    {125, "SCPatternShlOfSelectConstants", QOR_SELECT_FOLD("r = v_lshl_b32!(t, #k3)"),
     PatCanFoldIntoSelectConstants, PatFoldIntoSelectConstants},
    {126, "SCPatternLshrOfSelectConstants", QOR_SELECT_FOLD("r = v_lshr_b32!(t, #k3)"),
     PatCanFoldIntoSelectConstants, PatFoldIntoSelectConstants},
    {127, "SCPatternAshrOfSelectConstants", QOR_SELECT_FOLD("r = v_ashr_i32!(t, #k3)"),
     PatCanFoldIntoSelectConstants, PatFoldIntoSelectConstants},
    {128, "SCPatternBfeI32OfSelectConstants", QOR_SELECT_FOLD("r = v_bfe_i32!(t, #k3, #k4)"),
     PatCanFoldIntoSelectConstants, PatFoldIntoSelectConstants},
    {129, "SCPatternBfeU32OfSelectConstants", QOR_SELECT_FOLD("r = v_bfe_u32!(t, #k3, #k4)"),
     PatCanFoldIntoSelectConstants, PatFoldIntoSelectConstants},
};
// clang-format on

#undef QOR_SELECT_FOLD

}  // namespace

std::span<const SCPatternRule> SelectConstantFoldRules() { return kRules; }

}  // namespace qor::sc
