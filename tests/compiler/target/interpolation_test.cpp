// The reads of a pixel shader's inputs become interpolations of the declared attributes.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "compiler/ir/printer.h"
#include "compiler/ir/target_base.h"
#include "compiler/ir/unit/block.h"
#include "compiler/ir/unit/shader_unit.h"
#include "compiler/target/lowering/steps.h"
#include "compiler/target/target.h"
#include "tests/compiler/grouped/earlier_programs.h"
#include "tests/support/il_builder.h"
#include "tests/support/test_compiler.h"

namespace qor::sc {
namespace {

using test::TestCompiler;
using namespace earlier;

// The program that `declarations` begin, writing o0 from v0 and o1 from v1.
IlWords CopiesTwoInputs(test::IlBuilder& declarations) {
  return declarations.Add(Opcode::DclOutput, {Output(0)}, u32(il::Usage::Generic))
      .Add(Opcode::DclOutput, {Output(1)}, u32(il::Usage::Generic))
      .Add(Opcode::Mov, {Output(0), Input(0)})
      .Add(Opcode::Mov, {Output(1), Input(1)})
      .Finish();
}

// Three inputs summed by a loop through its counter, and input 1 read directly before the loop, o2 = v1.zzzz, and after
// it, o1 = v1.yxwz. The sum goes to o0 where `writesSum` asks for it.
// With `constantHalves` inputs 0 and 1 are constant 16-bit values, which share a parameter.
std::vector<u32> LoopAndDirectReads(bool writesSum = true, bool constantHalves = false) {
  const IlWords byCounter = {il::OperandToken(il::RegType::Input, 0).Word() | il::OperandToken::kHasModifier(true) |
                                 il::OperandToken::kIndexMode(u32(il::IndexMode::AddressRelative)),
                             il::SrcModifier().Word(), il::address::kByLoopCounter(true)};
  test::IlBuilder builder(SCStage::Pixel);
  for (u32 k = 0; k < 3; ++k) {
    const bool isHalf = constantHalves && k < 2;
    const u32 control =
        InputControl(il::Usage::Generic, isHalf ? il::Interpolation::Constant : il::Interpolation::Linear);
    builder.Add(Opcode::DclInput, {IlOperand(il::RegType::Input, k, IlDst(0)[1])},
                control | il::io::kHalf(isHalf) >> il::InstToken::kOpcode.count);
  }
  builder.Add(Opcode::DclOutput, {Output(0)}, u32(il::Usage::Generic))
      .Add(Opcode::DclOutput, {Output(1)}, u32(il::Usage::Generic))
      .Add(Opcode::DclOutput, {Output(2)}, u32(il::Usage::Generic))
      .Add(Opcode::DclLiteral, {IlWords{il::OperandToken(il::RegType::Literal, 0).Word()}, Splat(0)})
      .Add(Opcode::Mov, {IlDst(0), Literal(0)})
      .Add(Opcode::Mov, {Output(2), Input(1, kZzzz)})
      .Add(Opcode::CountedLoop, {IlWords{il::OperandToken(il::RegType::IntConst, 0).Word()}})
      .Add(Opcode::Add, {IlDst(0), Temp(0), byCounter})
      .Add(Opcode::EndLoop)
      .Add(Opcode::Mov, {Output(0), writesSum ? Temp(0) : Literal(0)});
  return builder.Add(Opcode::Mov, {Output(1), Input(1, kYxwz)}).Finish();
}

// Runs the loop and the direct reads up to the rebase of indexed registers, and answers input 1, which the loop
// reads from its register.
SCIlSymbol* InputInItsRegister(TestCompiler& compiler) {
  compiler.Disable(Option::UnrollLoops);
  EXPECT_EQ(compiler.RunThrough(LoopAndDirectReads(), "RebaseIndexedRegisters"), SCError::None)
      << compiler->LastFailure();
  return compiler->Unit().symbols.Find(RegType::StageIo, 1);
}

// Where a loop reads the inputs from their registers, each waits there interpolated once, at the end of the entry; the
// program's other reads of it that come later take that value, in their own swizzle, rather than interpolate it again.
// A read placed in the entry before it interpolates its own.
TEST(Interpolation, LaterReadsOfInputsInRegistersTakeTheirInterpolatedValue) {
  TestCompiler compiler(14, SCStage::Pixel);
  SCIlSymbol* const input = InputInItsRegister(compiler);
  ASSERT_TRUE(input && input->input.interpolated);
  SCShaderUnit& unit = compiler->Unit();
  const SCIlSymbol* const interpolated = input->input.interpolated;
  SCInst* const early = SCCreateInst(unit, IrOp::Mov, {unit.NewTempSymbol(), kAllChannels}, {input});
  unit.Entry()->InsertAfter(unit.Entry()->BeginMarker(), early);
  ASSERT_EQ(compiler->Try([&] { compiler->StageTarget().InterpolateInputs(); }), SCError::None)
      << compiler->LastFailure();

  u32 interpolations = 0;
  std::vector<Swizzle> reads;
  for (const SCBlock* const block : unit.Blocks()) {
    for (const SCInst* const inst : block->Insts()) {
      if (!inst->IsLive()) continue;
      interpolations += inst->Is(IrOp::InterpXY, IrOp::InterpZW);
      for (const u32 k : inst->Srcs()) {
        if (inst->GetOperandSymbol(k) == interpolated && !inst->Is(IrOp::InputList)) {
          reads.push_back(inst->GetSwizzle(k));
        }
      }
    }
  }
  // Each input once in all its channels, and the early read's own.
  EXPECT_EQ(interpolations, 4 * kNumChannels);
  EXPECT_NE(early->GetOperandSymbol(1), interpolated);
  EXPECT_EQ(reads, (std::vector<Swizzle>{{kZ, kZ, kZ, kZ}, {kY, kX, kW, kZ}}));
}

// An input interpolated into its register is taken from there only while it is of the kind that the program indexes and
// inside the indexed range; otherwise each read interpolates its own.
TEST(Interpolation, OnlyAnIndexedInputInItsRangeIsTakenFromItsRegister) {
  enum class Case { Indexed, OutsideRange, OtherKind };
  for (const Case which : {Case::Indexed, Case::OutsideRange, Case::OtherKind}) {
    SCOPED_TRACE(int(which));
    TestCompiler compiler(14, SCStage::Pixel);
    SCIlSymbol* const input = InputInItsRegister(compiler);
    ASSERT_TRUE(input && input->input.interpolated);
    SCShaderUnit& unit = compiler->Unit();
    const SCIlSymbol* const interpolated = input->input.interpolated;
    ASSERT_TRUE(unit.io.indexedParams.Contains(1));
    if (which == Case::OutsideRange) unit.io.indexedParams.low = 2;
    if (which == Case::OtherKind) unit.io.indexedType = RegType::Temp;
    ASSERT_EQ(compiler->Try([&] { compiler->StageTarget().InterpolateInputs(); }), SCError::None)
        << compiler->LastFailure();
    u32 reads = 0;
    for (const SCBlock* const block : unit.Blocks()) {
      for (const SCInst* const inst : block->Insts()) {
        if (!inst->IsLive() || inst->Is(IrOp::InputList)) continue;
        for (const u32 k : inst->Srcs()) reads += inst->GetOperandSymbol(k) == interpolated;
      }
    }
    EXPECT_EQ(reads, which == Case::Indexed ? 2u : 0u) << PrintUnit(unit);
  }
}

// An input that a loop reads waits in its register interpolated: the interpolations stay whether or not anything reads
// them, and each after the first reads the value that the one before left, so that they keep their order. Where the
// last one reads the high half of a parameter that two inputs share, the declaration need not stay for it; an input
// that is not interpolated is listed as it stands.
TEST(Interpolation, AnInputInItsRegisterKeepsItsInterpolationsInOrder) {
  TestCompiler compiler(14, SCStage::Pixel);
  compiler.Disable(Option::UnrollLoops);
  ASSERT_EQ(compiler.RunThrough(LoopAndDirectReads(), "BindLaterPartialWrites"), SCError::None)
      << compiler->LastFailure();
  SCShaderUnit& unit = compiler->Unit();
  const auto isKept = [&](const SCInst* inst) {
    return inst->Has(InstFlag::Root) && std::count(unit.Roots().begin(), unit.Roots().end(), inst) == 1;
  };
  for (const i32 number : {0, 1, 2}) {
    SCIlSymbol* const input = unit.symbols.Find(RegType::StageIo, number);
    ASSERT_NE(input, nullptr);
    const SCIlSymbol* const interpolated = input->input.interpolated;
    ASSERT_NE(interpolated, nullptr);
    ASSERT_EQ(interpolated->Defs().size(), kNumChannels) << PrintUnit(unit);
    for (u32 k = 0; k < kNumChannels; ++k) {
      const SCInst* const def = interpolated->Defs()[k];
      SCOPED_TRACE(testing::Message() << "input " << number << ", channel " << k);
      EXPECT_TRUE(def->Is(IrOp::InterpXY, IrOp::InterpZW));
      EXPECT_TRUE(isKept(def)) << PrintUnit(unit);
      if (k == 0) continue;
      ASSERT_TRUE(def->HasExtraSrc()) << PrintUnit(unit);
      EXPECT_EQ(def->GetOperandSymbol(def->numSrcs), interpolated);
    }
    EXPECT_TRUE(isKept(input->GetInputDecl()));
  }

  SCInst* const highHalf = unit.symbols.Find(RegType::StageIo, 2)->GetInputDecl();
  highHalf->Io().isPaired = true;
  highHalf->Io().pairedIndex = 1;
  SCInst* const plain = unit.symbols.Find(RegType::StageIo, 0)->GetInputDecl();
  plain->Io().declaredType = RegType::StageIo;
  plain->Io().channels = {};
  SCIlSymbol* value = nullptr;
  SCIlSymbol* listed = nullptr;
  ASSERT_EQ(compiler->Try([&] {
    value = compiler->StageTarget().MapDeclaration(highHalf);
    listed = compiler->StageTarget().MapDeclaration(plain);
  }),
            SCError::None)
      << compiler->LastFailure();
  ASSERT_NE(value, nullptr);
  EXPECT_TRUE(value->Defs().back()->Interp().readsHighHalf);
  EXPECT_FALSE(isKept(highHalf)) << PrintUnit(unit);
  EXPECT_EQ(listed, nullptr);
  EXPECT_TRUE(isKept(plain));
}

// While the loop reads the inputs through its counter, their interpolations keep the registers that it reaches them in.
// Once nothing reads them so, they give the registers up: they are kept only while something reads them.
TEST(Interpolation, InputsGiveUpTheirRegistersWhenNoIndexReachesThem) {
  for (const bool writesSum : {true, false}) {
    SCOPED_TRACE(testing::Message() << (writesSum ? "the sum is written" : "the sum is not written"));
    TestCompiler compiler(14, SCStage::Pixel);
    compiler.Disable(Option::UnrollLoops);
    ASSERT_EQ(compiler.RunThrough(LoopAndDirectReads(writesSum), "ReleaseEntryDeclarations"), SCError::None)
        << compiler->LastFailure();
    const SCShaderUnit& unit = compiler->Unit();
    std::array<u32, 3> interpolations{};
    for (const SCInst* const inst : unit.Entry()->Insts()) {
      if (!inst->IsLive() || !inst->Is(IrOp::InterpXY, IrOp::InterpZW)) continue;
      const SCInst* const declaration = inst->GetSrcDef(1);
      ASSERT_TRUE(declaration && declaration->Has(OpTrait::InputDeclaration)) << PrintUnit(unit);
      ASSERT_LT(declaration->Io().index, 3u) << PrintUnit(unit);
      ++interpolations[declaration->Io().index];
      EXPECT_EQ(inst->Has(InstFlag::TargetDstReg), writesSum) << PrintUnit(unit);
      EXPECT_EQ(inst->Has(InstFlag::Root), writesSum) << PrintUnit(unit);
      if (!writesSum) {
        EXPECT_EQ(inst->DstType(), RegType::Temp);
      }
    }
    const u32 pinned = writesSum ? kNumChannels : 0;
    EXPECT_EQ(interpolations, (std::array{pinned, kNumChannels, pinned})) << PrintUnit(unit);
    const i32 first = compiler->StageTarget().GetFirstPixelInputRegister();
    for (const i32 reg : {first, first + 1, first + 2}) {
      EXPECT_EQ(unit.freeRegisters.Test(u32(reg)), !writesSum) << reg;
      EXPECT_EQ(unit.availableRegisters.Test(u32(reg)), !writesSum) << reg;
    }
  }
}

// The high half of a constant parameter that two inputs share is shifted down where it waits for the loop; the shift
// gives its register up with the interpolations.
TEST(Interpolation, TheHighHalfOfAConstantParameterGivesUpItsRegisterToo) {
  TestCompiler compiler(14, SCStage::Pixel);
  compiler.Disable(Option::UnrollLoops);
  ASSERT_EQ(compiler.RunThrough(LoopAndDirectReads(false, true), "ReleaseEntryDeclarations"), SCError::None)
      << compiler->LastFailure();
  const SCShaderUnit& unit = compiler->Unit();
  u32 shifts = 0;
  for (const SCInst* const inst : unit.Entry()->Insts()) {
    if (!inst->IsLive()) continue;
    shifts += inst->Is(IrOp::UShr);
    if (inst->Is(IrOp::UShr, IrOp::InterpXY, IrOp::InterpZW, IrOp::InterpConstant)) {
      EXPECT_FALSE(inst->Has(InstFlag::TargetDstReg)) << PrintUnit(unit);
      EXPECT_FALSE(inst->Has(InstFlag::Root)) << PrintUnit(unit);
    }
  }
  // Input 1 is read directly, in the high half of input 0's parameter.
  EXPECT_GT(shifts, 0u) << PrintUnit(unit);
}

// Two constant inputs that share a parameter each wait in their register with a value of their own, and the program's
// direct reads of the high half take the high half's value, not the low half's that the same parameter gives.
TEST(Interpolation, TheHalvesOfASharedParameterEachKeepTheirOwnValue) {
  TestCompiler compiler(14, SCStage::Pixel);
  compiler.Disable(Option::UnrollLoops);
  ASSERT_EQ(compiler.RunThrough(LoopAndDirectReads(true, true), "InterpolateInputs"), SCError::None)
      << compiler->LastFailure();
  const SCShaderUnit& unit = compiler->Unit();
  const SCIlSymbol* const low = unit.symbols.Find(RegType::StageIo, 0)->input.interpolated;
  const SCIlSymbol* const high = unit.symbols.Find(RegType::StageIo, 1)->input.interpolated;
  ASSERT_TRUE(low && high && low != high) << PrintUnit(unit);
  EXPECT_TRUE(std::any_of(high->Defs().begin(), high->Defs().end(), [](const SCInst* def) {
    return def->Is(IrOp::UShr);
  })) << PrintUnit(unit);
  EXPECT_TRUE(std::none_of(low->Defs().begin(), low->Defs().end(), [](const SCInst* def) {
    return def->Is(IrOp::UShr);
  })) << PrintUnit(unit);
  u32 highReads = 0, lowReads = 0;
  for (const SCBlock* const block : unit.Blocks()) {
    for (const SCInst* const inst : block->Insts()) {
      if (!inst->IsLive() || inst->Is(IrOp::InputList) || inst->GetDstSymbol() == high) continue;
      for (const u32 k : inst->Srcs()) {
        highReads += inst->GetOperandSymbol(k) == high;
        lowReads += inst->GetOperandSymbol(k) == low;
      }
    }
  }
  EXPECT_EQ(highReads, 2u) << PrintUnit(unit);
  EXPECT_EQ(lowReads, 0u) << PrintUnit(unit);
}

// Input 0 tells a pixel's section, and the tests that choose the sections read it before any section runs. A section
// that declares it again does not make it a value of that section: it is interpolated where it is read.
TEST(Interpolation, TheInputThatChoosesTheSectionIsNoValueOfOne) {
  TestCompiler compiler(14, SCStage::Pixel);
  const IlWords program = CopiesTwoInputs(test::IlBuilder(SCStage::Pixel)
                                              .Add(Opcode::DclStream, {}, 0)
                                              .Add(Opcode::DclInput, {IlOperand(il::RegType::Input, 0, IlDst(0)[1])},
                                                   InputControl(il::Usage::Generic, il::Interpolation::Linear))
                                              .Add(Opcode::DclInput, {IlOperand(il::RegType::Input, 1, IlDst(0)[1])},
                                                   InputControl(il::Usage::Generic, il::Interpolation::Linear))
                                              .Add(Opcode::DclStream, {}, 1)
                                              .Add(Opcode::DclInput, {IlOperand(il::RegType::Input, 1, IlDst(0)[1])},
                                                   InputControl(il::Usage::Generic, il::Interpolation::Constant)));
  ASSERT_EQ(compiler.RunThrough(program, "InterpolateInputs"), SCError::None) << compiler->LastFailure();
  const SCShaderUnit& unit = compiler->Unit();
  const SCIlSymbol* const chooser = unit.symbols.Find(RegType::StageIo, 0);
  const SCIlSymbol* const other = unit.symbols.Find(RegType::StageIo, 1);
  ASSERT_NE(chooser, nullptr);
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(chooser->Defs().size(), 1u);

  u32 tests = 0, constantReads = 0, interpolatedReads = 0;
  for (const SCBlock* const block : unit.Blocks()) {
    for (const SCInst* const inst : block->Insts()) {
      if (!inst->IsLive()) continue;
      // Each value that a test of a section reads is computed before it, in its block.
      if (inst->Is(IrOp::IEq)) {
        ++tests;
        for (const SCInst* const def : inst->GetOperandSymbol(1)->Defs()) {
          EXPECT_TRUE(def->Block() == block && def->Dominates(inst)) << PrintUnit(unit);
        }
      }
      if (inst->GetOperandSymbol(1) != other) continue;
      constantReads += inst->Is(IrOp::InterpConstant) && block->IsSimple();
      interpolatedReads += inst->Is(IrOp::InterpXY, IrOp::InterpZW) && block->IsSimple();
    }
  }
  EXPECT_EQ(tests, 2u);
  // Input 1 is still interpolated in each section in that section's way.
  EXPECT_EQ(constantReads, kNumChannels);
  EXPECT_EQ(interpolatedReads, kNumChannels);
}

// Input 1 shares the parameter of input 0, which tells the section, as its high half. What a section declares of it
// again is no parameter of its own: it is read where it is used, from the high half of parameter 0.
TEST(Interpolation, TheHalfThatSharesTheSectionsParameterIsReadWhereItIsUsed) {
  TestCompiler compiler(14, SCStage::Pixel);
  const u32 half = InputControl(il::Usage::Generic, il::Interpolation::Constant) |
                   il::io::kHalf(true) >> il::InstToken::kOpcode.count;
  const IlWords program = test::IlBuilder(SCStage::Pixel)
                              .Add(Opcode::DclInput, {IlOperand(il::RegType::Input, 0, IlDst(0)[1])}, half)
                              .Add(Opcode::DclInput, {IlOperand(il::RegType::Input, 1, IlDst(0)[1])}, half)
                              .Add(Opcode::DclStream, {}, 0)
                              .Add(Opcode::DclInput, {IlOperand(il::RegType::Input, 1, IlDst(0)[1])}, half)
                              .Add(Opcode::DclStream, {}, 1)
                              .Add(Opcode::DclInput, {IlOperand(il::RegType::Input, 1, IlDst(0)[1])}, half)
                              .Add(Opcode::DclOutput, {Output(0)}, u32(il::Usage::Generic))
                              .Add(Opcode::Mov, {Output(0), Input(1)})
                              .Finish();
  ASSERT_EQ(compiler.RunThrough(program, "InterpolateInputs"), SCError::None) << compiler->LastFailure();
  const SCShaderUnit& unit = compiler->Unit();
  const SCIlSymbol* const sharing = unit.symbols.Find(RegType::StageIo, 1);
  ASSERT_NE(sharing, nullptr);
  ASSERT_TRUE(sharing->GetInputDecl()->Io().isPaired) << PrintUnit(unit);
  EXPECT_EQ(sharing->Defs().size(), 1u) << PrintUnit(unit);

  u32 fromParameter0 = 0, shifts = 0, fromItsOwn = 0;
  for (const SCBlock* const block : unit.Blocks()) {
    for (const SCInst* const inst : block->Insts()) {
      if (!inst->IsLive()) continue;
      shifts += inst->Is(IrOp::UShr);
      if (!inst->Is(IrOp::InterpConstant)) continue;
      fromParameter0 += inst->GetOperandSymbol(1) == unit.symbols.Find(RegType::StageIo, 0);
      fromItsOwn += inst->GetOperandSymbol(1) == sharing;
    }
  }
  // Two reads of input 0 for the tests of the sections, and each channel of the high half.
  EXPECT_EQ(fromParameter0, 2 + kNumChannels) << PrintUnit(unit);
  EXPECT_EQ(shifts, kNumChannels) << PrintUnit(unit);
  EXPECT_EQ(fromItsOwn, 0u) << PrintUnit(unit);
}

// An evaluation at an offset moves the barycentrics of the pixel's centre along their gradients; at a literal offset of
// zero, plus or minus, it reads the input at the centre, also where the input is declared at the centroid.
TEST(Interpolation, AnEvaluationAtNoOffsetReadsTheInputAtThePixelsCentre) {
  constexpr u32 kMinusZero = 1u << 31;
  const struct {
    il::Interpolation interpolation;
    u32 x, y;
    bool atCentre;
    InterpolationMode centre;
  } cases[] = {
      {il::Interpolation::Linear, 0, kMinusZero, true, InterpolationMode::PerspectiveCenter},
      {il::Interpolation::LinearCentroid, 0, 0, true, InterpolationMode::PerspectiveCenter},
      {il::Interpolation::NoPerspective, kMinusZero, 0, true, InterpolationMode::LinearCenter},
      {il::Interpolation::Linear, 0, FloatBits(0.5f), false, InterpolationMode::PerspectiveCenter},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(testing::Message() << "case " << &test - cases);
    TestCompiler compiler(14, SCStage::Pixel);
    const IlWords program = test::IlBuilder(SCStage::Pixel)
                                .Add(Opcode::DclInput, {IlOperand(il::RegType::Input, 0, IlDst(0)[1])},
                                     InputControl(il::Usage::Generic, test.interpolation))
                                .Add(Opcode::DclOutput, {Output(0)}, u32(il::Usage::Generic))
                                .Add(Opcode::DclLiteral, {DeclaredLiteral(0), {test.x, test.y, 0, 0}})
                                .Add(Opcode::EvalSnapped, {IlDst(0), Input(0), Literal(0)})
                                .Add(Opcode::Mov, {Output(0), Temp(0)})
                                .Finish();
    ASSERT_EQ(compiler.RunThrough(program, "InterpolateInputs"), SCError::None) << compiler->LastFailure();
    const SCShaderUnit& unit = compiler->Unit();
    u32 gradients = 0, atCentre = 0;
    for (const SCBlock* const block : unit.Blocks()) {
      for (const SCInst* const inst : block->Insts()) {
        if (!inst->IsLive()) continue;
        EXPECT_FALSE(inst->Is(IrOp::EvalAtOffset)) << PrintUnit(unit);
        gradients += inst->Is(IrOp::DerivX, IrOp::DerivY);
        if (!inst->Is(IrOp::InterpXY, IrOp::InterpZW) || inst->Block()->IsEntry()) continue;
        const SCIlSymbol* const barycentrics = inst->GetOperandSymbol(2);
        atCentre +=
            barycentrics->Type() == RegType::Barycentric && barycentrics->GetRegNum() == i32(ToUnderlying(test.centre));
      }
    }
    EXPECT_EQ(gradients, test.atCentre ? 0u : 2u) << PrintUnit(unit);
    EXPECT_EQ(atCentre, test.atCentre ? kNumChannels : 0u) << PrintUnit(unit);
  }
}

// A constant input is read from a vertex, in each channel alone, and needs no barycentrics. An input whose channels are
// declared with modes of their own takes each channel's barycentrics.
TEST(Interpolation, EachChannelIsInterpolatedInItsDeclaredMode) {
  TestCompiler compiler(14, SCStage::Pixel);
  const IlWords program = CopiesTwoInputs(
      test::IlBuilder(SCStage::Pixel)
          .Add(Opcode::DclInput, {IlOperand(il::RegType::Input, 0, IlDst(0, il::kMaskX | il::kMaskY)[1])},
               InputControl(il::Usage::Generic, il::Interpolation::Linear))
          .Add(Opcode::DclInput, {IlOperand(il::RegType::Input, 0, IlDst(0, il::kMaskZ | il::kMaskW)[1])},
               InputControl(il::Usage::Generic, il::Interpolation::NoPerspectiveCentroid))
          .Add(Opcode::DclInput, {IlOperand(il::RegType::Input, 1, IlDst(0)[1])},
               InputControl(il::Usage::Generic, il::Interpolation::Constant)));
  ASSERT_EQ(compiler.RunThrough(program, "InterpolateInputs"), SCError::None) << compiler->LastFailure();
  const SCShaderUnit& unit = compiler->Unit();
  const SCIlSymbol* const mixed = unit.symbols.Find(RegType::StageIo, 0);
  const SCIlSymbol* const constant = unit.symbols.Find(RegType::StageIo, 1);
  ASSERT_TRUE(mixed && constant);

  std::array<i32, kNumChannels> modes;
  modes.fill(-1);
  u32 constantReads = 0;
  for (const SCBlock* const block : unit.Blocks()) {
    for (const SCInst* const inst : block->Insts()) {
      if (!inst->IsLive() || !inst->Is(IrOp::InterpXY, IrOp::InterpZW, IrOp::InterpConstant)) continue;
      const SCIlSymbol* const attribute = inst->GetOperandSymbol(1);
      EXPECT_EQ(inst->WrittenChannels().Count(), 1u) << PrintUnit(unit);
      if (attribute == constant) {
        EXPECT_TRUE(inst->Is(IrOp::InterpConstant)) << PrintUnit(unit);
        constantReads += inst->numSrcs == 1;
        continue;
      }
      ASSERT_EQ(attribute, mixed) << PrintUnit(unit);
      const SCIlSymbol* const barycentrics = inst->GetOperandSymbol(2);
      ASSERT_EQ(barycentrics->Type(), RegType::Barycentric);
      modes[inst->WrittenChannels().First()] = barycentrics->GetRegNum();
    }
  }
  EXPECT_EQ(constantReads, kNumChannels);
  const i32 centre = i32(ToUnderlying(InterpolationMode::PerspectiveCenter));
  const i32 linearCentroid = i32(ToUnderlying(InterpolationMode::LinearCentroid));
  EXPECT_EQ(modes, (std::array{centre, centre, linearCentroid, linearCentroid})) << PrintUnit(unit);
}

// An evaluation of an input whose channels are declared with modes of their own keeps each channel's perspective: at
// the centroid each channel reads the centroid barycentrics of its mode, and at an offset each mode is moved along
// its own gradients.
TEST(Interpolation, AnEvaluationKeepsEachChannelsPerspective) {
  const i32 perspective = i32(ToUnderlying(InterpolationMode::PerspectiveCentroid));
  const i32 linear = i32(ToUnderlying(InterpolationMode::LinearCentroid));
  for (const bool atOffset : {false, true}) {
    SCOPED_TRACE(atOffset ? "at an offset" : "at the centroid");
    TestCompiler compiler(14, SCStage::Pixel);
    test::IlBuilder builder(SCStage::Pixel);
    builder
        .Add(Opcode::DclInput, {IlOperand(il::RegType::Input, 0, IlDst(0, il::kMaskX | il::kMaskY)[1])},
             InputControl(il::Usage::Generic, il::Interpolation::Linear))
        .Add(Opcode::DclInput, {IlOperand(il::RegType::Input, 0, IlDst(0, il::kMaskZ | il::kMaskW)[1])},
             InputControl(il::Usage::Generic, il::Interpolation::NoPerspective))
        .Add(Opcode::DclOutput, {Output(0)}, u32(il::Usage::Generic))
        .Add(Opcode::DclLiteral, {DeclaredLiteral(0), {FloatBits(0.25f), FloatBits(-0.25f), 0, 0}});
    if (atOffset) {
      builder.Add(Opcode::EvalSnapped, {IlDst(0), Input(0), Literal(0)});
    } else {
      builder.Add(Opcode::EvalCentroid, {IlDst(0), Input(0)});
    }
    const IlWords program = builder.Add(Opcode::Mov, {Output(0), Temp(0)}).Finish();
    ASSERT_EQ(compiler.RunThrough(program, "InterpolateInputs"), SCError::None) << compiler->LastFailure();
    const SCShaderUnit& unit = compiler->Unit();

    std::array<const SCIlSymbol*, kNumChannels> barycentrics{};
    std::set<const SCIlSymbol*> gradientsOf;
    for (const SCBlock* const block : unit.Blocks()) {
      for (const SCInst* const inst : block->Insts()) {
        if (!inst->IsLive()) continue;
        if (inst->Is(IrOp::DerivX)) gradientsOf.insert(inst->GetOperandSymbol(1));
        if (!inst->Is(IrOp::InterpXY, IrOp::InterpZW) || inst->Block()->IsEntry()) continue;
        barycentrics[inst->WrittenChannels().First()] = inst->GetOperandSymbol(2);
      }
    }
    ASSERT_TRUE(std::all_of(barycentrics.begin(), barycentrics.end(), std::identity())) << PrintUnit(unit);
    EXPECT_EQ(barycentrics[kX], barycentrics[kY]);
    EXPECT_EQ(barycentrics[kZ], barycentrics[kW]);
    EXPECT_NE(barycentrics[kX], barycentrics[kZ]) << PrintUnit(unit);
    if (atOffset) {
      EXPECT_EQ(gradientsOf.size(), 2u) << PrintUnit(unit);
    } else {
      EXPECT_TRUE(gradientsOf.empty());
      EXPECT_EQ(barycentrics[kX]->GetRegNum(), perspective);
      EXPECT_EQ(barycentrics[kZ]->GetRegNum(), linear);
    }
  }
}

// Only a pixel program interpolates its inputs: an evaluation in another stage, or of a register that is no input, is
// a program that no stage can run.
TEST(Interpolation, OnlyAPixelInputIsEvaluated) {
  for (const auto& [stage, value] : {std::pair(SCStage::Vertex, Input(0)), std::pair(SCStage::Pixel, Temp(1))}) {
    for (const Opcode opcode : {Opcode::EvalSnapped, Opcode::EvalSampleIndex, Opcode::EvalCentroid}) {
      SCOPED_TRACE(testing::Message() << il::GetInfo(opcode).name
                                      << (stage == SCStage::Pixel ? " of a temporary" : ""));
      test::IlBuilder builder(stage);
      builder.Add(Opcode::DclOutput, {Output(0)}, u32(il::Usage::Generic));
      if (opcode == Opcode::EvalCentroid) {
        builder.Add(opcode, {IlDst(0), value});
      } else {
        builder.Add(opcode, {IlDst(0), value, Temp(2)});
      }
      TestCompiler compiler(14, stage);
      EXPECT_EQ(compiler.RunThrough(builder.Add(Opcode::Mov, {Output(0), Temp(0)}).Finish(), "TranslateProgram"),
                SCError::InvalidShader);
      EXPECT_EQ(compiler->LastFailure(), "InvalidShader: only a pixel input can be evaluated");
    }
  }
}

// An input that stands for the barycentrics is read from them in a move, and they are marked as it is; other
// barycentrics are not.
TEST(Interpolation, AnInputThatIsTheBarycentricsMarksThem) {
  TestCompiler compiler(14, SCStage::Pixel);
  const IlWords program =
      CopiesTwoInputs(test::IlBuilder(SCStage::Pixel)
                          .Add(Opcode::DclBaryLinearCentroid, {IlOperand(il::RegType::Input, 0, IlDst(0)[1])})
                          .Add(Opcode::DclInput, {IlOperand(il::RegType::Input, 1, IlDst(0)[1])},
                               InputControl(il::Usage::Generic, il::Interpolation::Linear)));
  ASSERT_EQ(compiler.RunThrough(program, "InterpolateInputs"), SCError::None) << compiler->LastFailure();
  const SCShaderUnit& unit = compiler->Unit();
  u32 moves = 0, interpolations = 0;
  for (const SCBlock* const block : unit.Blocks()) {
    for (const SCInst* const inst : block->Insts()) {
      if (!inst->IsLive() || !inst->Is(IrOp::Mov, IrOp::InterpXY, IrOp::InterpZW)) continue;
      const SCIlSymbol* const barycentrics = inst->GetOperandSymbol(inst->Is(IrOp::Mov) ? 1 : 2);
      if (barycentrics->Type() != RegType::Barycentric) continue;
      if (inst->Is(IrOp::Mov)) {
        ++moves;
        EXPECT_EQ(barycentrics->GetRegNum(), i32(ToUnderlying(InterpolationMode::LinearCentroid)));
        EXPECT_TRUE(barycentrics->input.isPassThrough) << PrintUnit(unit);
      } else {
        ++interpolations;
        EXPECT_FALSE(barycentrics->input.isPassThrough) << PrintUnit(unit);
      }
    }
  }
  EXPECT_GE(moves, 1u) << PrintUnit(unit);
  EXPECT_EQ(interpolations, kNumChannels) << PrintUnit(unit);
}

// The high half of a parameter whose number the position register has, or the point size register, is read from the
// symbol that those registers have, not from a pixel input of that number.
TEST(Interpolation, AHighHalfInAReservedRegisterReadsItsSymbol) {
  for (const bool isPosition : {true, false}) {
    SCOPED_TRACE(isPosition ? "position" : "point size");
    TestCompiler compiler(14, SCStage::Pixel);
    ASSERT_EQ(compiler.RunThrough(LoopAndDirectReads(false), "InterpolateInputs"), SCError::None)
        << compiler->LastFailure();
    SCShaderUnit& unit = compiler->Unit();
    (isPosition ? unit.symbols.positionRegister : unit.symbols.pointSizeRegister) = 7;
    SCInst* const declaration = unit.symbols.Find(RegType::StageIo, 2)->GetInputDecl();
    declaration->Io().isPaired = true;
    declaration->Io().pairedIndex = 7;
    SCIlSymbol* const value = unit.NewTempSymbol();
    ASSERT_EQ(compiler->Try([&] { EmitInterpolation(SCSymbolBuilder::AtEnd(unit.Entry()), value, declaration); }),
              SCError::None)
        << compiler->LastFailure();
    const SCIlSymbol* const reserved = unit.symbols.Find(isPosition ? RegType::Position : RegType::PointSize, 0);
    ASSERT_NE(reserved, nullptr) << PrintUnit(unit);
    EXPECT_EQ(unit.symbols.Find(RegType::StageIo, 7), reserved);
    ASSERT_EQ(value->Defs().size(), kNumChannels) << PrintUnit(unit);
    for (const SCInst* const def : value->Defs()) {
      EXPECT_NE(def->GetSrcType(1), RegType::StageIo) << PrintUnit(unit);
      EXPECT_TRUE(def->Interp().readsHighHalf);
    }
  }
}

}  // namespace
}  // namespace qor::sc
