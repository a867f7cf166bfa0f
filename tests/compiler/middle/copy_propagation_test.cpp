// Copy propagation visits what the roots need after its sources, and a compare of a 0.0-or-1.0 value with 0.0 becomes
// the compare that makes the value, where that gives the same result.
#include "compiler/middle/copy_propagation.h"
#include "compiler/middle/optimizer_passes.h"
#include "tests/compiler/middle/random_program.h"

namespace qor::sc {
namespace {

// Records each use that RunCopyPropagation offers and declines to rewrite it, so a test sees the
// visits without any change made by the hook itself. The remaining hooks do nothing.
class UseRecorder : public SCOptimizerHooks {
 public:
  void AfterComputeNumbering(SCShaderUnit& /*unit*/) override {}
  void AfterOptimization(SCShaderUnit& /*unit*/) override {}
  void BeforePixelIfConversion(SCCompiler& /*compiler*/) override {}
  bool SupportsIndexedResources() const override { return true; }
  void VisitInst(SCInst* /*inst*/, SCShaderUnit& /*unit*/) override {}
  bool RewriteUse(SCInst* user, u32 k, SCInst* def, SCShaderUnit& /*unit*/) override {
    uses.push_back({user, k, def});
    // Since the operand is left alone, it still reads `def` afterwards, which the test of the
    // offers checks.
    return false;
  }

  struct Use {
    SCInst* user;
    // The source number, as GetSrcDef takes it.
    u32 k;
    SCInst* def;
  };
  // In the order offered. The pointers refer to instructions of the unit, so read them while its
  // Program is alive.
  std::vector<Use> uses;
};

// Fills the literal's place in operands that read e; Src does not look at it there.
constexpr float kNoLiteral = -1.0f;

struct Operand {
  bool isE;  // Reads e, else a literal.
  float literal;
  // Applies to e only; Src ignores it for a literal.
  bool abs = false;
};

// out = compare(d, 0.0) in the compare's own order, d = op(operands) over e = r0, all four channels.
struct CompareCase {
  const char* name;
  IrOp compare;
  // Whether d is the compare's first operand and 0.0 its second, or the other way round.
  bool dFirst;
  IrOp def;
  std::vector<Operand> operands;
  // The opcode that the compare has once folded.
  IrOp result;
  // Whether the fold is expected even where floats must be exact.
  bool keepsNaN;
};

// Take e = NaN. In the first row e >= 0 fails, so d = 1 and d != 0 holds, while the folded 0 > e
// does not: no fold with exact floats. In the second, e == 0 fails, so d = 1 and 0 >= 1 fails,
// just as the folded e == 0 does: the fold may happen.
const CompareCase kCases[] = {
    {"(e >= 0 ? 0 : 1) != 0",
     IrOp::FSetNe,
     true,
     IrOp::FSelectGe,
     {{true, kNoLiteral}, {false, 0}, {false, 1}},
     IrOp::FSetGt,
     false},
    {"0 >= (e == 0 ? 0 : 1)",
     IrOp::FSetGe,
     false,
     IrOp::FSelectEq,
     {{true, kNoLiteral}, {false, 0}, {false, 1}},
     IrOp::FSetEq,
     true},
    {"0 >= (e == 0 ? 1 : 0)",
     IrOp::FSetGe,
     false,
     IrOp::FSelectEq,
     {{true, kNoLiteral}, {false, 1}, {false, 0}},
     IrOp::FSetNe,
     false},
    {"0 >= (|e| > 0)", IrOp::FSetGe, false, IrOp::FSetGt, {{true, kNoLiteral, true}, {false, 0}}, IrOp::FSetEq, false},
    {"0 >= (0 > e)", IrOp::FSetGe, false, IrOp::FSetGt, {{false, 0}, {true, kNoLiteral}}, IrOp::FSetGe, false},
    {"0 >= (e >= 0 ? 0 : 1)",
     IrOp::FSetGe,
     false,
     IrOp::FSelectGe,
     {{true, kNoLiteral}, {false, 0}, {false, 1}},
     IrOp::FSetGe,
     true},
    {"0 >= (e > 0)", IrOp::FSetGe, false, IrOp::FSetGt, {{true, kNoLiteral}, {false, 0}}, IrOp::FSetGe, false},
    {"0 >= (e > 0 ? 1 : 0)",
     IrOp::FSetGe,
     false,
     IrOp::FSelectGt,
     {{true, kNoLiteral}, {false, 1}, {false, 0}},
     IrOp::FSetGe,
     false},
};

SCIlSource Src(Program& program, const Operand& operand) {
  if (!operand.isE) return FloatLiteral(operand.literal);
  SCIlSource source = program.R(0);
  source.abs = operand.abs;
  return source;
}

// Leaves e in r0, d in r1 and the compare in r2, which is the only output, so TheCompare can find
// it from there.
void BuildCompare(Program& program, const CompareCase& each) {
  program.Input(0);
  const auto& operands = each.operands;
  // Two operands make d with a set, three with a select.
  if (operands.size() == 2) {
    program.Emit(each.def, {program.R(1)}, {Src(program, operands[0]), Src(program, operands[1])});
  } else {
    program.Emit(each.def, {program.R(1)},
                 {Src(program, operands[0]), Src(program, operands[1]), Src(program, operands[2])});
  }
  // The order matters: with d = 1, 0 >= d fails but d >= 0 holds.
  if (each.dFirst) {
    program.Emit(each.compare, {program.R(2)}, {program.R(1), FloatLiteral(0.0f)});
  } else {
    program.Emit(each.compare, {program.R(2)}, {FloatLiteral(0.0f), program.R(1)});
  }
  program.Output(program.R(2));
}

// What the output reads.
SCInst* TheCompare(const SCShaderUnit& unit) {
  // Follows the first Export to its source, or gives null if there is none. The source may be some
  // other operation, so callers check the opcode before relying on it.
  for (const SCBlock* const block : unit.Blocks()) {
    for (SCInst* const inst : block->Insts()) {
      if (inst->Is(IrOp::Export)) return inst->GetSrcDef(1);
    }
  }
  return nullptr;
}

// Where floats must be exact, a fold happens only if a NaN e compares as before; the special values among the random
// inputs include NaNs, infinities and both zeros.
TEST(FoldCompareSelect, FoldsWhereTheResultStaysTheSame) {
  for (const CompareCase& each : kCases) {
    for (const bool relaxed : {false, true}) {
      Program program(SCStage::Compute, 14);
      if (relaxed) program.compiler->Options().Set(Option::NonIeeeMath);
      BuildCompare(program, each);
      ASSERT_TRUE(program.RunMiddleEnd());
      SCInst* const compare = TheCompare(program.unit);
      // The middle end must have left the compare standing, or there would be nothing for the fold
      // to work on.
      ASSERT_TRUE(compare && compare->Is(each.compare)) << each.name << "\n" << PrintUnit(program.unit);
      // The return value is not checked here, because some rows expect no fold; the opcode and the
      // count below tell the outcome.
      const auto fold = [&] {
        FoldCompareSelect(compare, program.unit);
        ASSERT_EQ(VerifyUnit(program.unit), "");
      };
      // Results are not compared in relaxed mode, where a NaN e may change them, as in the first
      // row.
      if (relaxed) {
        fold();
      } else {
        ASSERT_TRUE(KeepsResults(program.unit, fold, 128)) << each.name;
      }
      const bool folds = relaxed || each.keepsNaN;
      EXPECT_TRUE(compare->Is(folds ? each.result : each.compare)) << each.name << " relaxed " << relaxed;
      // In some rows the opcode is FSetGe both before and after, so only the disappearance of d's
      // operation shows that the fold took place.
      EXPECT_EQ(program.Count(each.def), folds ? 0u : 1u) << each.name << "\n" << PrintUnit(program.unit);
    }
  }
}

// 0 >= (a - b >= 0 ? 0 : 1): a compare of a - b with zero, and with refactoring allowed, of a with b.
TEST(FoldCompareSelect, ACompareOfADifferenceWithZeroComparesItsTerms) {
  for (const bool relaxed : {false, true}) {
    Program program(SCStage::Compute, 14);
    if (relaxed) program.compiler->Options().Set(Option::NonIeeeMath);
    program.Input(0);
    program.Input(3);
    SCIlSource subtrahend = program.R(3);
    // The difference is written as a + (-b). With a = 5 and b = 3 it is 2, the select gives 0 and
    // 0 >= 0 holds, as does 5 >= 3.
    subtrahend.neg = true;
    program.Emit(IrOp::FAdd, {program.R(4)}, {program.R(0), subtrahend});
    program.Emit(IrOp::FSelectGe, {program.R(1)}, {program.R(4), FloatLiteral(0.0f), FloatLiteral(1.0f)});
    program.Emit(IrOp::FSetGe, {program.R(2)}, {FloatLiteral(0.0f), program.R(1)});
    program.Output(program.R(2));
    ASSERT_TRUE(program.RunMiddleEnd());
    SCInst* const compare = TheCompare(program.unit);
    ASSERT_TRUE(compare);
    const auto fold = [&] {
      // Expected in both modes: a NaN difference makes the select give 1, so 0 >= 1 fails just as
      // NaN >= 0 does.
      EXPECT_TRUE(FoldCompareSelect(compare, program.unit));
      ASSERT_EQ(VerifyUnit(program.unit), "");
    };
    if (relaxed) {
      fold();
    } else {
      ASSERT_TRUE(KeepsResults(program.unit, fold, 128));
    }
    EXPECT_TRUE(compare->Is(IrOp::FSetGe));
    // With exact floats the subtraction has to stay: for two equal infinities a - b is NaN, which
    // is not >= 0, although a >= b holds.
    EXPECT_EQ(program.Count(IrOp::FAdd), relaxed ? 0u : 1u) << PrintUnit(program.unit);
    EXPECT_EQ(program.Count(IrOp::FSelectGe), 0u);
  }
}

// 0 >= 1 - (a > b) is a > b.
TEST(FoldCompareSelect, TheComplementOfASetIsTheSet) {
  Program program(SCStage::Compute, 14);
  program.Input(0);
  program.Input(3);
  program.Emit(IrOp::FSetGt, {program.R(4), kChannelsX}, {program.R(0), program.R(3)});
  // The set writes x alone, so each channel of the complement reads that one.
  const SCIlSource complement = SCIlSource(program.R(4), kXXXX).Negated();
  program.Emit(IrOp::FAdd, {program.R(1)}, {FloatLiteral(1.0f), complement});
  program.Emit(IrOp::FSetGe, {program.R(2)}, {FloatLiteral(0.0f), program.R(1)});
  program.Output(program.R(2));
  ASSERT_TRUE(program.RunMiddleEnd());
  SCInst* const compare = TheCompare(program.unit);
  ASSERT_TRUE(compare && compare->Is(IrOp::FSetGe)) << PrintUnit(program.unit);
  // Holds with exact floats too: if a or b is NaN the set gives 0, its complement 1, and 0 >= 1
  // fails like a > b itself.
  ASSERT_TRUE(KeepsResults(
      program.unit,
      [&] {
        EXPECT_TRUE(FoldCompareSelect(compare, program.unit));
        ASSERT_EQ(VerifyUnit(program.unit), "");
      },
      128));
  EXPECT_TRUE(compare->Is(IrOp::FSetGt));
  EXPECT_EQ(program.Count(IrOp::FAdd), 0u) << PrintUnit(program.unit);
}

// m = -(r0 + 7); out = (m + 1) ^ (m * 3): the move is offered at each of its two uses, what it reads once.
TEST(RunCopyPropagation, OffersAMoveAtEveryUseAndTheRestOnce) {
  Program program(SCStage::Compute, 14);
  program.Input(0);
  program.Emit(IrOp::IAdd, {program.R(5)}, {program.R(0), IntLiteral(7)});
  program.Emit(IrOp::Mov, {program.R(1)}, {SCIlSource(program.R(5)).Negated()});
  program.Emit(IrOp::IAdd, {program.R(2)}, {program.R(1), IntLiteral(1)});
  program.Emit(IrOp::IMul, {program.R(3)}, {program.R(1), IntLiteral(3)});
  program.Emit(IrOp::Xor, {program.R(4)}, {program.R(2), program.R(3)});
  program.Output(program.R(4));
  ASSERT_TRUE(program.RunMiddleEnd());
  // Declared outside the lambda because the recorded uses are examined after the pass.
  UseRecorder hooks;
  ASSERT_TRUE(KeepsResults(program.unit, [&] {
    RunCopyPropagation(program.unit, hooks);
    ASSERT_EQ(VerifyUnit(program.unit), "");
  }));
  // Counts offers by the opcode of the value that is read; an opcode never offered counts as zero.
  std::map<IrOp, u32> offered;
  for (const UseRecorder::Use& use : hooks.uses) {
    ++offered[use.def->Opcode()];
    EXPECT_EQ(use.user->GetSrcDef(use.k), use.def);
  }
  // Once for m + 1 and once for m * 3.
  EXPECT_EQ(offered[IrOp::Mov], 2u);
  EXPECT_EQ(offered[IrOp::Xor], 1u);
  // One offer each for r0 + 7, read by the move, and for m + 1 and m * 3, read by the xor.
  EXPECT_EQ(offered[IrOp::IMul] + offered[IrOp::IAdd], 3u);
}

TEST(RunCopyPropagation, KeepsTheResultsOfRandomPrograms) {
  ExpectChangeKeepsRandomPrograms(200, [](SCShaderUnit& unit) {
    UseRecorder hooks;
    RunCopyPropagation(unit, hooks);
    // Without this, a pass that visited nothing would also keep every result and go unnoticed.
    ASSERT_FALSE(hooks.uses.empty());
  });
}

}  // namespace
}  // namespace qor::sc
