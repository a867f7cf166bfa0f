// The target's answers about registers, instructions, literals and the declarations of a stage.
#include <gtest/gtest.h>

#include "compiler/grouped/target/classic_target.h"
#include "compiler/ir/unit/shader_unit.h"
#include "compiler/pipeline/hand_over.h"
#include "compiler/target/io_declaration.h"
#include "compiler/target/target.h"
#include "tests/support/test_compiler.h"

namespace qor::sc {
namespace {

using test::TestCompiler;

// One code can name different registers in different stages, so a code must be mapped together
// with its stage. Code 34, for example, is an input or output of the stage in a vertex shader, a
// colour in a pixel shader and a geometry output in a geometry shader. A code that the stage
// lacks, or that lies beyond the table, such as 68 or 255, gives no type rather than an error.
TEST(Target, RegisterTypesDependOnTheStage) {
  struct Row {
    SCStage stage;
    u32 code;
    std::optional<RegType> type;
  };
  const Row rows[] = {
      {SCStage::Vertex, 33, RegType::VertexInput},
      {SCStage::Pixel, 33, RegType::StageIo},
      {SCStage::Vertex, 34, RegType::StageIo},
      {SCStage::Pixel, 34, RegType::Color},
      {SCStage::Geometry, 34, RegType::GsOutput},
      {SCStage::Hull, 53, RegType::PhaseInstanceId},
      {SCStage::Pixel, 53, std::nullopt},
      {SCStage::Geometry, 53, RegType::GsInstanceId},
      {SCStage::Compute, 7, RegType::Av},
      {SCStage::Pixel, 7, RegType::Ap},
      {SCStage::Vertex, 23, std::nullopt},
      {SCStage::Pixel, 23, RegType::PrimitiveCoord},
      {SCStage::Pixel, 58, RegType::Coverage},
      {SCStage::Domain, 58, std::nullopt},
      {SCStage::Compute, 67, RegType::BufferUavDescriptor},
      {SCStage::Compute, 68, std::nullopt},
      {SCStage::Pixel, 255, std::nullopt},
  };
  TestCompiler compiler(14, SCStage::Vertex);
  for (const Row& row : rows) {
    // The map is looked up by the compiler's current stage, so the restart has to come before the
    // lookup. The generation stays the same throughout.
    compiler.Restart(row.stage);
    EXPECT_EQ(QorilStageRegTypeMap::Of(compiler->Stage()).Map(il::RegType(row.code)), row.type)
        << "code " << row.code << " in stage " << ToUnderlying(row.stage);
  }
}

// Every code of the three maps, as the numbers of the register types; -1 where the stage lacks the code.
TEST(Target, EachStageMapsEveryQorilCodeToItsRegisterType) {
  using Map = std::array<i32, QorilStageRegTypeMap::kNumCodes>;
  // The table is indexed by code, seventeen to a line, so its lines start at codes 0, 17, 34 and
  // 51. Code 53 is thus the third entry of the last line, 106 here, which the hull row of the test
  // above names PhaseInstanceId.
  const Map common{3,  2,   4,   42,  0,   29,  34, 21, 16,  17, 18, 41, 41,  7,   6,   23,  27,
                   24, 25,  26,  31,  30,  38,  -1, -1, 10,  8,  9,  -1, -1,  63,  65,  13,  29,
                   41, 72,  78,  79,  80,  127, 81, 82, 83,  84, 85, 86, 87,  -1,  -1,  -1,  104,
                   -1, 105, 106, 108, 110, -1,  -1, -1, 117, -1, -1, -1, 122, 123, 124, 125, 126};
  // Differs from the common map at codes 7, 23, 24, 33, 34, 53, 56 to 58 and 60. It lacks code 53,
  // which the other two maps have, and has 23, 24, 56 to 58 and 60, which they lack.
  const Map pixel{3,  2,   4,  42,  0,   29,  34,  20,  16,  17,  18, 41, 41,  7,   6,   23,  27,
                  24, 25,  26, 31,  30,  38,  39,  40,  10,  8,   9,  -1, -1,  63,  65,  13,  41,
                  10, 72,  78, 79,  80,  127, 81,  82,  83,  84,  85, 86, 87,  -1,  -1,  -1,  104,
                  -1, 105, -1, 108, 110, 111, 112, 113, 117, 118, -1, -1, 122, 123, 124, 125, 126};
  // Differs from the common map in two places only: code 34 gives 71 instead of 41, and code 53
  // gives 107 instead of 106.
  const Map geometry{3,  2,   4,   42,  0,   29,  34, 21, 16,  17, 18, 41, 41,  7,   6,   23,  27,
                     24, 25,  26,  31,  30,  38,  -1, -1, 10,  8,  9,  -1, -1,  63,  65,  13,  29,
                     71, 72,  78,  79,  80,  127, 81, 82, 83,  84, 85, 86, 87,  -1,  -1,  -1,  104,
                     -1, 105, 107, 108, 110, -1,  -1, -1, 117, -1, -1, -1, 122, 123, 124, 125, 126};
  const std::pair<SCStage, const Map*> stages[] = {
      {SCStage::Vertex, &common},  {SCStage::Hull, &common}, {SCStage::Domain, &common},
      {SCStage::Compute, &common}, {SCStage::Pixel, &pixel}, {SCStage::Geometry, &geometry},
  };
  TestCompiler compiler(14, SCStage::Vertex);
  for (const auto& [stage, map] : stages) {
    compiler.Restart(stage);
    const QorilStageRegTypeMap& stageMap = QorilStageRegTypeMap::Of(compiler->Stage());
    for (u32 code = 0; code < QorilStageRegTypeMap::kNumCodes; ++code) {
      const std::optional<RegType> type = stageMap.Map(il::RegType(code));
      // The type is widened to a signed number so that an absent one can be compared as -1, which
      // no register type in the tables uses.
      EXPECT_EQ(type ? i32(ToUnderlying(*type)) : -1, (*map)[code])
          << "code " << code << " in stage " << ToUnderlying(stage);
    }
  }
}

// The compiler holds one target, of its generation's family. Asking for the other family's class, or asking an earlier
// chip's target what only the scalar/vector chips answer, fails the compile; those chips answer that they have none
// of the earlier chips' buffers of address limits and coordinate bounds.
TEST(Target, CompilerHoldsTheTargetOfItsGenerationsFamily) {
  for (const u32 generation : {1u, 6u, 13u, 16u}) {
    SCOPED_TRACE(testing::Message() << "generation " << generation);
    TestCompiler compiler(generation);
    const bool scalarVector = generation >= SCCompiler::kFirstScalarVectorGeneration;
    ASSERT_TRUE(compiler->HasTarget());
    // Assigned inside Try, so that an accessor that refuses shows up as an error code there. It
    // stays null if that happens, and the assertion ends the test before it is used.
    const SCTargetBase* own = nullptr;
    ASSERT_EQ(compiler->Try([&] {
      // The two accessors return different classes, so one side is cast to the base to give the
      // conditional expression a single pointer type.
      own = scalarVector ? static_cast<SCTargetBase*>(&compiler->Target()) : &compiler->ClassicTarget();
    }),
              SCError::None);
    EXPECT_EQ(&compiler->StageTarget(), own);
    EXPECT_EQ(compiler->Try([&] {
      // Only the other family's accessor is called. Its result is dropped, since the error it
      // raises is what is tested.
      if (scalarVector) compiler->ClassicTarget();
      if (!scalarVector) compiler->Target();
    }),
              SCError::UnsupportedGeneration);
    if (scalarVector) {
      EXPECT_EQ(compiler->StageTarget().GetAddressLimitConstBuffer(), SCTargetBase::kNoDriverBuffer);
      EXPECT_EQ(compiler->StageTarget().GetClampConstBuffer(), SCTargetBase::kNoDriverBuffer);
    } else {
      // The base class declares this query, so the call compiles for either family. The refusal
      // comes at run time, which is why a caller that holds only the base must know the family
      // first.
      EXPECT_EQ(compiler->Try([&] { compiler->StageTarget().GetFloatConstBuffer(); }), SCError::UnsupportedGeneration);
    }
  }
}

// Only the scalar/vector chips' views take a structured address as it is, and add the start that the driver keeps for
// a view of a buffer.
TEST(Target, OnlyTheScalarVectorChipsTakeStructuredAddressesAndAddBaseOffsets) {
  for (const u32 generation : {1u, 6u, 13u, 16u}) {
    TestCompiler compiler(generation);
    const bool scalarVector = generation >= SCCompiler::kFirstScalarVectorGeneration;
    EXPECT_EQ(compiler->StageTarget().TakesStructuredAddress(), scalarVector) << generation;
    EXPECT_EQ(compiler->StageTarget().AddsResourceBaseOffset(), scalarVector) << generation;
    // The earlier family answers 0, so the number has a meaning only together with
    // AddsResourceBaseOffset.
    EXPECT_EQ(compiler->StageTarget().GetResourceBaseOffsetBuffer(), scalarVector ? 150u : 0u) << generation;
  }
}

// The scalar/vector chips copy a hull shader's patches through temporaries and address the ring by the LDS byte
// offset; the earlier ones have no ring to copy to, and the base form addresses it by dwords.
TEST(Target, OnlyTheScalarVectorChipsCopyPatchesToTheRing) {
  for (const u32 generation : {1u, 6u, 13u, 16u}) {
    TestCompiler compiler(generation, SCStage::Hull);
    CreateShaderUnit(compiler);
    const bool scalarVector = generation >= SCCompiler::kFirstScalarVectorGeneration;
    const SCTargetBase& target = compiler->StageTarget();
    // No type at all means that the family does not copy patches, so a caller has to test the
    // optional before using it.
    EXPECT_EQ(target.GetHsCopyRegisterType(), scalarVector ? std::optional(RegType::Temp) : std::nullopt) << generation;
    SCShaderUnit& unit = compiler->Unit();
    SCIlSymbol* const offset = unit.NewTempSymbol();
    SCIlSymbol* const address = unit.NewTempSymbol();
    const SCInst* const conversion = target.ConvertHsAddress(unit, offset, address);
    // Both forms take the same byte offset. The move passes it on unchanged, while the shift turns
    // it into dwords, so that 64 bytes become address 16.
    EXPECT_EQ(conversion->Opcode(), scalarVector ? IrOp::Mov : IrOp::UShr) << generation;
    EXPECT_EQ(conversion->GetDstSymbol(), address);
    EXPECT_EQ(conversion->mask, ChannelSet::Of(kX));
    EXPECT_EQ(conversion->GetOperandSymbol(1), offset);
  }
}

// The semantic under which each channel usage links to the stage before or after; what no row names is generic.
TEST(Target, ChannelUsagesLinkByTheirSemantic) {
  using enum il::Usage;
  // clang-format off
  constexpr il::Usage kSemantics[] = {
      /*  0 */ Position, PointSize, Color, BackColor, Fog, Coverage, Generic, Color,
      /*  8 */ Color, Generic, Generic, Position, RenderTargetIndex, ViewportIndex, ClipDistance, CullDistance,
      /* 16 */ PrimitiveId, IsFrontFace, SampleIndex, Generic, Generic, Generic, Generic, Section,
      /* 24 */ Generic, Generic, Generic, Generic, Generic, Generic, Generic, EdgeTessFactor,
      /* 32 */ Generic, Generic, Generic, Generic, Generic, PointSize, Position, Generic,
      /* 40 */ Fog, Generic, ClipDistance, CullDistance, VertexId, PrimitiveId, VertexId, Usage19,
      /* 48 */ SampleIndex, Generic, Generic, Generic, Generic, Generic, Generic, Generic,
      /* 56 */ Generic, Generic, Generic, Generic, Generic, Generic, Generic, Generic,
      /* 64 */ Generic, Generic, Generic, Generic, Generic, Generic, Generic, Generic,
      /* 72 */ Generic, Generic, Generic, Generic, Generic, Generic, Generic, Generic,
      /* 80 */ Generic, Generic, Generic, InsideTessFactor, Generic, Generic, Generic, Generic,
      /* 88 */ Generic, Generic, Generic,
  };
  // clang-format on
  static_assert(std::size(kSemantics) == 91);
  // The loop runs past the table to the end of the 256 numbers, so a usage such as 200 is checked
  // to fall back to generic. The table is read by position: a usage inserted in the middle moves
  // all the rows after it.
  for (u32 usage = 0; usage < 256; ++usage) {
    EXPECT_EQ(SemanticOf(ChannelUsage(usage)), usage < std::size(kSemantics) ? kSemantics[usage] : Generic) << usage;
  }
}

// The cursor hands out registers 2, 3 and so on in order, and kEnd is one past the last, so there
// are 126 of them. An allocation does not reuse a number until the target is reset for a new
// compile.
TEST(Target, LiteralRegistersAreTwoTo127) {
  TestCompiler compiler;
  SCTarget& target = compiler->Target();
  EXPECT_EQ(target.TryAllocateConstRegister(), 2);
  for (i32 number = 3; number < SCConstRegisterCursor::kEnd; ++number) {
    // An assertion rather than an expectation, since after one wrong number all the later ones
    // would fail too.
    ASSERT_EQ(target.TryAllocateConstRegister(), number);
  }
  // The two forms differ in how they report that the registers have run out: the first returns an
  // empty optional that the caller can act on, the second fails the compile.
  EXPECT_EQ(target.TryAllocateConstRegister(), std::nullopt);
  EXPECT_EQ(compiler->Try([&] { target.AllocateConstRegister(); }), SCError::OutOfLiteralRegisters);

  target.ResetForCompile();
  EXPECT_EQ(target.TryAllocateConstRegister(), 2);
}

// The flags may be set together, and the rows fix which one wins. The sample goes before the
// centre, the centre before the pull model, and no flag means the centroid. Without perspective
// the pull model is ignored, so noPerspective with pullModel still gives LinearCentroid.
TEST(Target, InterpolationFlagsChooseTheBarycentrics) {
  using enum InterpolationMode;
  struct Row {
    InterpolationFlags flags;
    InterpolationMode mode;
  };
  const Row rows[] = {
      {{}, PerspectiveCentroid},
      {{.atCenter = true}, PerspectiveCenter},
      {{.atCenter = true, .atSample = true}, PerspectiveSample},
      {{.pullModel = true}, PullModel},
      {{.atCenter = true, .pullModel = true}, PerspectiveCenter},
      {{.noPerspective = true}, LinearCentroid},
      {{.atCenter = true, .noPerspective = true}, LinearCenter},
      {{.atSample = true, .noPerspective = true}, LinearSample},
      {{.noPerspective = true, .pullModel = true}, LinearCentroid},
  };
  // The choice is a static function of the flags alone, so no compiler is needed here.
  for (const Row& row : rows) {
    EXPECT_EQ(SCTarget::SelectInterpolationMode(row.flags), row.mode) << ToUnderlying(row.mode);
  }
}

TEST(Target, ComparesThatTheMachineLacksSwapTheirSources) {
  struct Row {
    Relation relation;
    IrOp floatOp, integerOp;
    bool swaps;
  };
  // Less and less-or-equal are had by exchanging the sources: 2 <= 3 is computed as 3 >= 2.
  // Negating the opposite comparison would not do for floats, because NaN <= 1 is false, as is 1
  // >= NaN, whereas the negation of NaN > 1 is true.
  const Row rows[] = {
      {Relation::Ne, IrOp::FNe, IrOp::INe, false}, {Relation::Eq, IrOp::FEq, IrOp::IEq, false},
      {Relation::Ge, IrOp::FGe, IrOp::IGe, false}, {Relation::Gt, IrOp::FGt, IrOp::IGt, false},
      {Relation::Le, IrOp::FGe, IrOp::IGe, true},  {Relation::Lt, IrOp::FGt, IrOp::IGt, true},
  };
  for (const Row& row : rows) {
    // The second argument chooses the integer opcodes. The need to swap depends on the relation
    // alone, so both forms must agree on it.
    const CompareOpcode asFloat = SCTarget::GetCompareOpcode(row.relation, false);
    const CompareOpcode asInteger = SCTarget::GetCompareOpcode(row.relation, true);
    EXPECT_EQ(asFloat.op, row.floatOp) << ToUnderlying(row.relation);
    EXPECT_EQ(asInteger.op, row.integerOp) << ToUnderlying(row.relation);
    EXPECT_EQ(asFloat.swapsSources, row.swaps);
    EXPECT_EQ(asInteger.swapsSources, row.swaps);
  }
}

// A float clamp on an integer result would change its bits. Only some integer adders saturate instead.
TEST(Target, ClampsFoldOnlyIntoWhatCanSaturate) {
  struct Row {
    IrOp op;
    bool onGeneration13, onGeneration15;
  };
  // The rows come in three kinds: results that take the clamp in both generations, those that take
  // it only in the later one, such as IMul8 and UAdd16, and those that take it in neither.
  const Row rows[] = {
      {IrOp::FAdd, true, true},       {IrOp::IAdd, true, true},    {IrOp::UMad24, true, true},
      {IrOp::IMul8, false, true},     {IrOp::UAdd16, false, true}, {IrOp::And, false, false},
      {IrOp::InterpXY, false, false}, {IrOp::Op358, false, false},
  };
  // Two compilers live side by side, and each answers for its own generation, so the answer must
  // not rest on anything shared between them.
  TestCompiler generation13(13), generation15(15);
  for (const Row& row : rows) {
    EXPECT_EQ(generation13->Target().IsResultClampLegal(row.op), row.onGeneration13) << InfoOf(row.op).name;
    EXPECT_EQ(generation15->Target().IsResultClampLegal(row.op), row.onGeneration15) << InfoOf(row.op).name;
  }
}

// The generations differ in a few answers only: the geometry rings lie in shared memory from generation 14 on when the
// chip says so, which packs a ring offset by 4 bytes instead of 256; shared memory is twice as large after generation
// 13; only generation 14 finds the stream-output index from the stride.
TEST(Target, TheGenerationsDifferInTheirRingsSharedMemoryAndStreamOutput) {
  struct Row {
    u32 generation;
    bool ringFlag;
    bool ringsInLds;
    u32 offsetShift, ldsDwords;
    bool indexFromStride;
  };
  // The chip's flag alone does not move the rings: generation 13 keeps them out of shared memory
  // with or without it. With a shift of 8 a ring offset of 1024 bytes is packed as 4, with a shift
  // of 2 as 256. The limits of 8192 and 16384 dwords are 32 and 64 KiB.
  const Row rows[] = {
      {13, false, false, 8, 8192, false}, {13, true, false, 8, 8192, false},   {14, false, false, 8, 16384, true},
      {14, true, true, 2, 16384, true},   {15, false, false, 8, 16384, false}, {15, true, true, 2, 16384, false},
      {16, true, true, 2, 16384, false},
  };
  for (const Row& row : rows) {
    Flags<SCChipFlag> flags;
    if (row.ringFlag) flags.Set(SCChipFlag::GeometryRingInLds);
    // The flags are passed to the constructor, so the target has them from the start and no
    // restart is needed.
    TestCompiler compiler(row.generation, SCStage::Geometry, flags);
    const SCTarget& target = compiler->Target();
    EXPECT_EQ(target.GeometryRingsInLds(), row.ringsInLds) << row.generation << " " << row.ringFlag;
    EXPECT_EQ(target.GetVertexOffsetShift(), row.offsetShift) << row.generation << " " << row.ringFlag;
    EXPECT_EQ(target.GetLdsLimitDwords(), row.ldsDwords) << row.generation;
    EXPECT_EQ(target.StreamOutIndexFromStride(), row.indexFromStride) << row.generation;
  }
}

// The scalar/vector target makes the same fixed constants as the earlier generations' target: each value once, the
// floats in their order, the two conditions among them marked; a new compile starts again.
TEST(Target, FixedConstantsAreMadeOnceInACompile) {
  TestCompiler compiler(14);
  SCTarget& target = compiler->Target();
  // The two conditions, 0.0 and 1.0, are made first and so take the first two places. The float
  // literals then add only the five values that are still lacking, and the second call adds
  // nothing.
  target.CreateFlagLiterals();
  target.CreateFloatLiterals();
  target.CreateFloatLiterals();
  const float expected[] = {0.0f, 1.0f, -1.0f, -0.5f, 0.5f, 2.0f, 4.0f};
  ASSERT_EQ(target.FixedConstants().size(), std::size(expected));
  for (u32 k = 0; k < std::size(expected); ++k) {
    const SCFixedConstant& constant = target.FixedConstants()[k];
    EXPECT_EQ(constant.value, FloatBits(expected[k])) << k;
    // The ids run downwards from -1, so the seven constants have the ids -1 to -7 in the order in
    // which they were made.
    EXPECT_EQ(constant.id, -1 - i32(k));
    EXPECT_EQ(constant.isFlag, k < 2) << k;
  }
  target.ResetForCompile();
  // This time the conditions are not made first. The count is still seven, since the float
  // literals include 0.0 and 1.0 themselves, but the order now starts at -1.0. The place of a
  // constant thus depends on which of the two calls came first.
  target.CreateFloatLiterals();
  ASSERT_EQ(target.FixedConstants().size(), 7u);
  EXPECT_EQ(target.FixedConstants()[0].value, FloatBits(-1.0f));
  EXPECT_FALSE(target.FixedConstants()[3].isFlag);
}

// What a family answers unless it redefines the operation, and where the scalar/vector family does.
TEST(Target, BaseAnswersAndTheirScalarVectorForms) {
  // The base accepts the whole numbers from -1 to 2; the next line tries the nearest one on either
  // side of that range.
  for (const i32 value : {-1, 0, 1, 2}) EXPECT_TRUE(SCTargetBase::IsInlineValueAllowed(value)) << value;
  for (const i32 value : {-2, 3}) EXPECT_FALSE(SCTargetBase::IsInlineValueAllowed(value)) << value;
  TestCompiler compiler(13);
  SCTarget& target = compiler->Target();
  for (const i32 scale : {-1, 1, 2}) EXPECT_TRUE(target.SupportsOutputScale(scale, IrOp::FMul)) << scale;
  for (const i32 scale : {-2, 3}) EXPECT_FALSE(target.SupportsOutputScale(scale, IrOp::FMul)) << scale;

  // Which precision's denormal option refuses the scale, and the opcodes that never take one.
  struct ScaleRow {
    IrOp op;
    Option option;
    bool enabled;
    bool allowed;
  };
  // The precision of the result decides which option matters. DToF reads a double but produces a
  // single, so it is refused under KeepDenormals32 and allowed under KeepDenormals64. FMad is
  // refused when it is to be replaced by Fma, which takes no scale even with the option off.
  const ScaleRow scaleRows[] = {
      {IrOp::FMul, Option::KeepDenormals32, true, false},
      {IrOp::FMul, Option::KeepDenormals32, false, true},
      {IrOp::DMul, Option::KeepDenormals64, true, false},
      {IrOp::DMul, Option::KeepDenormals64, false, true},
      {IrOp::DToF, Option::KeepDenormals32, true, false},
      {IrOp::DToF, Option::KeepDenormals64, true, true},
      {IrOp::FMad, Option::FmaForMad, true, false},
      {IrOp::FMad, Option::FmaForMad, false, true},
      {IrOp::Fma, Option::KeepDenormals32, false, false},
      {IrOp::Op358, Option::KeepDenormals64, false, false},
      // The conversions to half precision answer to the half-precision option; a result computed in half precision
      // keeps to the single-precision one.
      {IrOp::FToHNearest, Option::KeepDenormals16, true, false},
      {IrOp::FToHUp, Option::KeepDenormals16, false, true},
      {IrOp::FToHTowardZero, Option::KeepDenormals32, true, false},
      {IrOp::HMul, Option::KeepDenormals16, true, true},
      {IrOp::HMul, Option::KeepDenormals32, true, false},
  };
  for (const ScaleRow& row : scaleRows) {
    // The option is set one way or the other in each row, so the outcome does not hang on its
    // default, and the restart comes before the target is asked.
    TestCompiler withOption(13);
    if (row.enabled) {
      withOption.Enable(row.option);
    } else {
      withOption.Disable(row.option);
    }
    withOption.Restart(SCStage::Compute);
    EXPECT_EQ(withOption->Target().SupportsOutputScale(1, row.op), row.allowed)
        << InfoOf(row.op).name << " " << NameOf(row.option) << " " << row.enabled;
  }
  // No scale, not even none, on a result that takes none, or while the denormals are kept.
  EXPECT_TRUE(target.SupportsOutputScale(0, IrOp::FMul));
  // A scale of 0 is therefore not a free pass: code that asks about it must be ready for a
  // refusal, just as with the other scales.
  EXPECT_FALSE(target.SupportsOutputScale(0, IrOp::IAdd));
  EXPECT_FALSE(target.SupportsOutputScale(0, IrOp::Fma));
  TestCompiler keepsDenormals(13);
  keepsDenormals.Enable(Option::KeepDenormals32);
  keepsDenormals.Restart(SCStage::Compute);
  EXPECT_FALSE(keepsDenormals->Target().SupportsOutputScale(0, IrOp::FMul));

  // The base leaves the angle as it is, while the scalar/vector form multiplies it by two pi, so
  // 0.5 becomes 3.14159274. Each form is called by its class name, which is how the base's own
  // answer is reached here.
  EXPECT_EQ(SCTargetBase::ScaleAngle(0.5f), 0.5f);
  EXPECT_EQ(SCTarget::ScaleAngle(0.5f), 3.14159274f);
  EXPECT_EQ(SCTarget::ScaleAngle(1.0f), 6.2831855f);

  struct Place {
    InputLocation location;
    Swizzle swizzle;
  };
  // The patch index depends on the stage: y of register 0 in a hull shader, z in the two other
  // stages tried. The vertex row shows that z is the answer for a stage other than the hull and
  // domain ones too.
  for (const Place& place : {Place{SCTargetBase::LocateLocalVertexIndex(), kYYYY},
                             {SCTargetBase::LocatePatchIndex(SCStage::Hull), kYYYY},
                             {SCTargetBase::LocatePatchIndex(SCStage::Domain), kZZZZ},
                             {SCTargetBase::LocatePatchIndex(SCStage::Vertex), kZZZZ}}) {
    EXPECT_EQ(place.location.reg, 0);
    EXPECT_EQ(place.location.swizzle, place.swizzle);
  }

  // The place in the table is the kind that is asked for. The two groups of three differ in their
  // flag, and also in their last entry, 3 in the first group and 2 in the second.
  const ComponentDefaults defaults[] = {{0, {0, 0, 0, 0}}, {0, {1, 1, 1, 1}}, {0, {3, 3, 3, 3}},
                                        {1, {0, 0, 0, 0}}, {1, {1, 1, 1, 1}}, {1, {2, 2, 2, 2}}};
  for (u32 kind = 0; kind < SCTargetBase::kNumComponentDefaultKinds; ++kind) {
    const ComponentDefaults answer = SCTargetBase::GetComponentDefaults(kind);
    EXPECT_EQ(answer.flag, defaults[kind].flag) << kind;
    EXPECT_EQ(answer.components, defaults[kind].components) << kind;
  }

  CreateShaderUnit(compiler);
  SCShaderUnit& unit = compiler->Unit();
  SCInst* const input = SCTargetBase::CreateRegisterInst(unit, 7);
  EXPECT_TRUE(input->Is(IrOp::RegisterInput));
  EXPECT_EQ(input->RegisterInput().number, 7u);
  // The instruction comes back outside any block, so it is up to the caller to put it in its
  // place.
  EXPECT_EQ(input->Block(), nullptr);
  EXPECT_FALSE(input->Has(InstFlag::Slotless));
  const SCInst* const first = SCTargetBase::ForwardWithZero(unit);
  EXPECT_TRUE(first->Is(IrOp::RegisterInput));
  EXPECT_EQ(first->RegisterInput().number, 0u);
  // Starts at a value other than zero, so that the check can tell whether the function wrote to
  // its argument.
  u32 zero = 5;
  SCTargetBase::GetZero(zero);
  EXPECT_EQ(zero, 0u);
  EXPECT_TRUE(SCTargetBase::CreateOp402(unit)->Is(IrOp::LdsAtomic402));
  EXPECT_TRUE(SCTargetBase::CreateOp408(unit)->Is(IrOp::LdsAtomic408));
  SCIlSymbol* const bytes = unit.NewTempSymbol();
  SCIlSymbol* const quarter = unit.NewTempSymbol();
  // The shift count is a literal of 2, so a byte count is divided by four: 20 bytes become 5.
  const SCInst* const shift = SCTargetBase::CreateOp246(unit, bytes, quarter);
  EXPECT_TRUE(shift->Is(IrOp::UShr));
  EXPECT_EQ(shift->GetDstSymbol(), quarter);
  EXPECT_EQ(shift->mask, ChannelSet::Of(kX));
  EXPECT_EQ(shift->GetOperandSymbol(1), bytes);
  EXPECT_EQ(shift->numSrcs, 2u);
  const SCInst* const two = shift->GetOperandSymbol(2)->GetFirstDef();
  const Swizzle read = shift->GetSwizzle(2);
  // Checked first because the loop below would pass without testing anything if the swizzle read
  // no channel.
  EXPECT_FALSE(read.ChannelsRead().Empty());
  for (const u32 channel : read.ChannelsRead()) EXPECT_EQ(two->Literal().components[channel].value, 2u) << channel;
  const SCInst* const copy = SCTargetBase::CreateRelativeMove(unit, bytes, quarter);
  EXPECT_TRUE(copy->Is(IrOp::Mov));
  EXPECT_EQ(copy->Block(), nullptr);
  EXPECT_EQ(copy->GetDstSymbol(), quarter);
  EXPECT_EQ(copy->mask, ChannelSet::Of(kX));
  EXPECT_EQ(copy->GetOperandSymbol(1), bytes);
  EXPECT_EQ(copy->GetSwizzle(1), kXXXX);
  // A destination of an indexed type keeps its type, and with it the type's class of indexing.
  SCIlSymbol* const indexed = unit.symbols.GetOrCreate(RegType::InputIndexed, 0);
  const SCInst* const indexedCopy = SCTargetBase::CreateRelativeMove(unit, bytes, indexed);
  EXPECT_EQ(indexedCopy->GetDstSymbol(), indexed);
  EXPECT_EQ(InfoOf(indexedCopy->DstType()).indexing, RegIndexing::InputByRegister);

  // The base counts every instruction of the list; the family, memory accesses and four written ALU channels apiece.
  SCBlock* const block = unit.Entry();
  // Counted before anything is added, so that the test does not depend on what the entry block of
  // a new unit already holds.
  const u32 before = block->CountInsts();
  for (const ChannelSet channels : {kAllChannels, kChannelsXYZ, ChannelSet::Of(kX)}) {
    SCInst* const multiply = SCCreateInst(unit, IrOp::FMul);
    multiply->mask = channels;
    block->AppendInst(multiply);
  }
  block->AppendInst(SCCreateInst(unit, IrOp::Sample));
  EXPECT_EQ(SCTargetBase::GetBlockCost(block), before + 4);
  // The three multiplies write 4 + 3 + 1 = 8 channels, which make two full groups of four, and the
  // sample adds one, for a cost of 3. The instructions that were in the block before add nothing
  // here, whereas the base counts them.
  EXPECT_EQ(SCTarget::GetBlockCost(block), 1u + 8 / kNumChannels);
}

// A declaration of z and w alone is read there by both halves of the source that takes it; any other definition, or a
// declaration of other channels, keeps the swizzle. A barycentric move takes it as its first source, the rest as their
// second.
TEST(Target, TheUpperPairOfADeclarationIsReadInBothHalves) {
  const Swizzle upper(kZ, kW, kZ, kW);
  struct Row {
    IrOp user;
    IrOp def;
    ChannelSet written;
    u32 k;
    bool reswizzled;
  };
  // The first two rows meet all the conditions. Each of the others breaks one: the wrong source of
  // the user, the lower pair of channels, w without z, or a definition that is not a declaration.
  const Row rows[] = {
      {IrOp::MovBarycentric, IrOp::PixelInput, kChannelsZW, 1, true},
      {IrOp::FAdd, IrOp::PixelInput, kChannelsZW, 2, true},
      {IrOp::FAdd, IrOp::PixelInput, kChannelsZW, 1, false},
      {IrOp::MovBarycentric, IrOp::PixelInput, kChannelsXY, 1, false},
      {IrOp::MovBarycentric, IrOp::PixelInput, ChannelSet::Of(kW), 1, false},
      {IrOp::MovBarycentric, IrOp::FMul, kChannelsZW, 1, false},
      {IrOp::MovBarycentric, IrOp::Literal, kChannelsZW, 1, false},
  };
  TestCompiler compiler(13);
  CreateShaderUnit(compiler);
  SCShaderUnit& unit = compiler->Unit();
  unit.flags.Set(UnitFlag::SsaForm | UnitFlag::KeepsUses);
  // A neutral definition for the sources that are not under test. It is not a declaration, so it
  // cannot lead to a new swizzle by itself.
  SCInst* const other = SCCreateInst(unit, IrOp::Undefined);
  other->SetDstToOwnTemp();
  unit.Entry()->AppendInst(other);
  for (const Row& row : rows) {
    SCInst* const def = SCCreateInst(unit, row.def);
    def->SetDstToOwnTemp();
    def->mask = row.written;
    unit.Entry()->AppendInst(def);
    SCInst* const user = SCCreateInst(unit, row.user);
    user->SetDstToOwnTemp();
    // Sources are numbered from 1, and each one is given a definition, so the user is complete
    // whatever its opcode takes.
    for (u32 k = 1; k <= InfoOf(row.user).numSrcs; ++k) user->SetSrcDef(k, k == row.k ? def : other);
    unit.Entry()->AppendInst(user);
    // Read before the call, so that the rows that must stay as they are need no assumption about
    // the swizzle an instruction starts with.
    const Swizzle before = user->GetSwizzle(row.k);
    SCTarget::SelectUpperChannelSwizzle(*user);
    EXPECT_EQ(user->GetSwizzle(row.k), row.reswizzled ? upper : before)
        << InfoOf(row.user).name << " " << InfoOf(row.def).name << " source " << row.k;
  }
}

// Two barycentric pairs share a register, the second in z and w, where the one before has x and y of its own; the pull
// model's three values take a register of their own. Readers of a pair in z and w take it from there, and the
// declarations of the modes that pair up lie side by side.
TEST(Target, BarycentricPairsShareRegisters) {
  struct Place {
    u32 mode;
    i32 reg;
    ChannelSet channels;
  };
  // Registers go by the number of the mode, not by the order of declaration. The second case
  // declares 6, 5, 4, 2, 1, yet mode 1 gets x and y of register 0, mode 2 its z and w, modes 4 and
  // 5 share register 1, and mode 6 has register 2 to itself. In the last case mode 5 has no
  // partner and therefore lies in x and y.
  const std::vector<std::vector<Place>> cases = {
      {{0, 0, kChannelsXY}, {1, 0, kChannelsZW}, {3, 1, kChannelsXY}},
      {{6, 2, kChannelsXYZ}, {5, 1, kChannelsZW}, {4, 1, kChannelsXY}, {2, 0, kChannelsZW}, {1, 0, kChannelsXY}},
      {{0, 0, kChannelsXY}, {2, 0, kChannelsZW}},
      {{5, 0, kChannelsXY}, {6, 1, kChannelsXYZ}},
  };
  // The two readers start from different swizzles. Both must end as z, w, z, w when their pair
  // lies in the upper half, and keep their own when it lies in the lower one.
  const Swizzle pair(kX, kY, kY, kY), copied(kX, kY, kX, kY);
  for (const std::vector<Place>& places : cases) {
    TestCompiler compiler(15, SCStage::Pixel);
    CreateShaderUnit(compiler);
    SCShaderUnit& unit = compiler->Unit();
    unit.flags.Set(UnitFlag::SsaForm);
    SCInst* const other = SCCreateInst(unit, IrOp::Undefined);
    other->SetDstToOwnTemp();
    unit.Entry()->AppendInst(other);
    // Indexed by mode and cleared at the start, so a mode that the case does not declare stays
    // null and is skipped by the loops below.
    std::array<SCInst*, kNumInterpolationModes> declarations{}, readers{}, copies{};
    for (const Place& place : places) {
      SCInst* const declaration = declarations[place.mode] = SCCreateInst(unit, IrOp::PixelInput);
      declaration->SetDstToOwnTemp();
      declaration->Io().declaredType = RegType::Barycentric;
      declaration->Io().index = place.mode;
      unit.Entry()->AppendInst(declaration);
      // The interpolation takes the pair as its second source and the move as its first, so both
      // places in which a reader can hold a declaration are covered.
      SCInst* const reader = readers[place.mode] = SCCreateInst(unit, IrOp::InterpXY);
      reader->SetDstToOwnTemp();
      reader->SetSrcDef(1, other);
      reader->SetSrcDef(2, declaration);
      reader->SetSwizzle(2, pair);
      SCInst* const copy = copies[place.mode] = SCCreateInst(unit, IrOp::Mov);
      copy->SetDstToOwnTemp();
      copy->SetSrcDef(1, declaration);
      copy->SetSwizzle(1, copied);
    }
    // The readers and copies go to the exit block, away from the declarations. If they stood
    // between the declarations, the check at the end that two of them are direct neighbours would
    // mean nothing.
    for (SCInst* const inst : readers) {
      if (inst) unit.Exit()->AppendInst(inst);
    }
    for (SCInst* const inst : copies) {
      if (inst) unit.Exit()->AppendInst(inst);
    }
    ASSERT_EQ(compiler->Try([&] { unit.Target().AssignDeclarationRegisters(); }), SCError::None)
        << compiler->LastFailure();

    for (const Place& place : places) {
      const SCInst* const declaration = declarations[place.mode];
      const bool isUpper = place.channels == kChannelsZW;
      EXPECT_EQ(declaration->Dst().regNum, place.reg) << "mode " << place.mode;
      EXPECT_EQ(declaration->Dst().regType, RegType::Temp);
      EXPECT_TRUE(declaration->Has(InstFlag::TargetDstReg));
      // The mask has to move along with the pair: a declaration placed in the upper half now
      // writes z and w instead of x and y.
      EXPECT_EQ(declaration->mask.Written(), place.channels) << "mode " << place.mode;
      EXPECT_EQ(readers[place.mode]->GetSwizzle(2), isUpper ? Swizzle(kZ, kW, kZ, kW) : pair) << "mode " << place.mode;
      EXPECT_EQ(copies[place.mode]->GetSwizzle(1), isUpper ? Swizzle(kZ, kW, kZ, kW) : copied) << "mode " << place.mode;
    }
    // In the second case both pairs are declared in reverse, 5 before 4 and 2 before 1, so the
    // assignment has to reorder them for this to hold.
    for (const auto& [first, second] : {std::pair{1u, 2u}, std::pair{4u, 5u}}) {
      if (declarations[first] && declarations[second]) {
        EXPECT_EQ(declarations[first]->Next(), declarations[second]);
      }
    }
  }
}

// The colour writes are numbered densely in the order of their targets, as target, register and channel index, the
// usage kept; the first becomes the unit's colour output. A client that keeps the targets' numbers keeps them all.
TEST(Target, ColourWritesAreNumberedInTheOrderOfTheirTargets) {
  for (const bool keepsNumbers : {false, true}) {
    TestCompiler compiler(15, SCStage::Pixel);
    if (keepsNumbers) {
      compiler.Enable(Option::NoRemapColourTargets);
      compiler.Restart(SCStage::Pixel);
    }
    CreateShaderUnit(compiler);
    SCShaderUnit& unit = compiler->Unit();
    std::array<SCIlSymbol*, 2> colours{};
    std::array<SCInst*, 2> writes{};
    // Targets 1 and 3 are written and 0 and 2 are not, so the dense numbers 0 and 1 differ from
    // the targets' own, and each wrong choice can be seen.
    for (u32 i = 0; i < 2; ++i) {
      colours[i] = unit.symbols.GetOrCreate(RegType::Color, i32(2 * i + 1));
      writes[i] = colours[i]->GetFirstDef();
      ASSERT_EQ(unit.Target().ColorWrites()[2 * i + 1], writes[i]);
      // A mark to show whether the channel data was rewritten: after renumbering the mode is 0
      // again, while a write that keeps its number keeps the 3.
      writes[i]->Io().channels[kX].mode = 3;
    }
    // Taken before the assignment, to compare with what remains after it.
    const ChannelUsage usage = writes[0]->Io().channels[kW].usage;
    unit.Target().AssignParamIndices();
    for (u32 i = 0; i < 2; ++i) {
      const u32 number = keepsNumbers ? 2 * i + 1 : i;
      SCOPED_TRACE(testing::Message() << "colour " << 2 * i + 1 << (keepsNumbers ? ", numbers kept" : ""));
      // The number is held in several places: the declaration's index, the register of the
      // destination, the symbol's register and the channel's index. All must change together, or
      // later code would find the write under one number and its symbol under another.
      EXPECT_EQ(writes[i]->Io().index, number);
      EXPECT_EQ(writes[i]->Dst().regNum, i32(number));
      EXPECT_EQ(colours[i]->regNum, i32(number));
      EXPECT_EQ(writes[i]->Io().channels[kW].index, number);
      EXPECT_EQ(writes[i]->Io().channels[kW].usage, usage);
      EXPECT_EQ(writes[i]->Io().channels[kX].mode, keepsNumbers ? 3 : 0);
    }
    // When the numbers are kept, the unit's colour output is not set at all.
    EXPECT_EQ(unit.outputs.color, keepsNumbers ? nullptr : writes[0]);
  }
}

// The buffer of the program's float constants is defined once in a compile, at the end of the entry block.
TEST(Target, TheConstantTableIsDefinedOnce) {
  TestCompiler compiler(15, SCStage::Pixel);
  CreateShaderUnit(compiler);
  SCShaderUnit& unit = compiler->Unit();
  SCTarget& target = unit.Target();
  // The first request creates the definition, and a later one in the same compile returns that
  // very instruction, as the comparison of pointers further down shows.
  SCInst* const table = target.GetConstantTableInst();
  EXPECT_TRUE(table->Is(IrOp::SymbolDef));
  EXPECT_EQ(table->DstType(), RegType::ConstBuffer);
  EXPECT_EQ(table->Dst().regNum, i32(target.GetFloatConstBuffer()));
  EXPECT_EQ(table->SymbolDef().number, target.GetFloatConstBuffer());
  EXPECT_EQ(table->GetDstSymbol(), unit.symbols.Find(RegType::ConstBuffer, i32(target.GetFloatConstBuffer())));
  EXPECT_EQ(table->GetDstSymbol()->GetFirstDef(), table);
  EXPECT_EQ(table->Block(), unit.Entry());
  // It stands last, right before the block's end marker.
  EXPECT_EQ(table->Next(), unit.Entry()->EndMarker());
  EXPECT_EQ(target.GetConstantTableInst(), table);
  // The reset makes the target forget the definition, so the next request builds a new one instead
  // of handing out an instruction from the compile before.
  target.ResetForCompile();
  EXPECT_NE(target.GetConstantTableInst(), table);
}

// A ring write takes its value unswizzled and its offset from x; an array store its value exactly as it stands and its
// index from x; an array load reads its index from x, or from any one channel of a literal.
TEST(Target, MemoryOperandsTakeOnlyTheSwizzlesTheHardwareReads) {
  constexpr u32 kUnused = Swizzle::kUnused;
  // The first leaves z and w unused and so is an identity only as far as it goes: a ring write
  // takes it, an array store does not. The other two differ in their first position, the one that
  // counts for a store's index.
  const Swizzle identityOnXy(kX, kY, kUnused, kUnused), xFirst(kX, kY, kY, kY), yFirst(kY, kX, kX, kX);
  struct Row {
    IrOp op;
    u32 k;
    RegType type;
    Swizzle swizzle;
    bool legal;
  };
  // A literal index is treated differently by the two array operations. The store takes y, x, x,
  // x, although it reads two channels, but the load wants a single channel repeated, so it takes y
  // four times and refuses the identity.
  const Row rows[] = {
      {IrOp::RingWrite, 1, RegType::Temp, Swizzle::Identity(), true},
      {IrOp::RingWrite, 1, RegType::Temp, identityOnXy, true},
      {IrOp::RingWrite, 1, RegType::Temp, kXXXX, false},
      {IrOp::RingWrite, 2, RegType::Temp, kXXXX, true},
      {IrOp::RingWrite, 2, RegType::Temp, kYYYY, false},
      {IrOp::StoreArray, 1, RegType::Temp, Swizzle::Identity(), true},
      {IrOp::StoreArray, 1, RegType::Temp, identityOnXy, false},
      {IrOp::StoreArray, 2, RegType::Temp, xFirst, true},
      {IrOp::StoreArray, 2, RegType::Temp, yFirst, false},
      {IrOp::StoreArray, 2, RegType::Literal, yFirst, true},
      {IrOp::LoadArray, 2, RegType::Temp, kXXXX, true},
      {IrOp::LoadArray, 2, RegType::Temp, kYYYY, false},
      {IrOp::LoadArray, 2, RegType::Literal, kYYYY, true},
      {IrOp::LoadArray, 2, RegType::Literal, Swizzle::Identity(), false},
      {IrOp::FMul, 1, RegType::Temp, kYYYY, true},
  };
  TestCompiler compiler(14);
  CreateShaderUnit(compiler);
  for (const Row& row : rows) {
    SCInst* const inst = SCCreateInst(compiler->Unit(), row.op);
    // Only the type of the operand is set on the instruction. The swizzle is passed to the check
    // as a proposal, so a caller can ask before it changes anything.
    inst->SetOperandReg(row.k, row.type, 1);
    EXPECT_EQ(SCTarget::IsSrcSwizzleLegal(inst, row.k, row.swizzle), row.legal) << InfoOf(row.op).name << " " << row.k;
  }
}

// The class comes from the channels that are asked for, and the call also writes to the vector: it
// fills the remaining positions, with the common value if the asked ones agree and with 0 if they
// differ. With 1.0 in x and 2.5 in y, z and w become 0; with 1.0 in both they become 1.0.
TEST(Target, FloatLiteralsAreClassedByWhatTheirPositionsHold) {
  constexpr u32 kOne = FloatBits(1.0f), kOddValue = FloatBits(2.5f);
  struct Row {
    std::array<u32, 2> values;
    FloatLiteralClass floatClass;
    u32 filling;  // Of the positions that are not asked for.
  };
  const Row rows[] = {
      {{kOne, kOne}, FloatLiteralClass::One, kOne},
      {{0, 0}, FloatLiteralClass::Zero, 0},
      {{FloatBits(1.5f), FloatBits(1.5f)}, FloatLiteralClass::OneAndAHalf, FloatBits(1.5f)},
      {{kOddValue, kOddValue}, FloatLiteralClass::General, kOddValue},
      {{kOne, kOddValue}, FloatLiteralClass::General, 0},
      {{FloatBits(-0.0f), FloatBits(-0.0f)}, FloatLiteralClass::General, FloatBits(-0.0f)},
  };
  for (const Row& row : rows) {
    // Only x and y are given values. What z and w hold after the call is therefore the work of the
    // classification.
    ConstantVector values;
    values.Set(kX, row.values[0]);
    values.Set(kY, row.values[1]);
    EXPECT_EQ(SCTarget::ClassifyFloatLiteral(values, kChannelsXY), row.floatClass) << row.values[1];
    EXPECT_EQ(values.values[kZ], row.filling);
    EXPECT_EQ(values.values[kW], row.filling);
  }

  // A channel that is asked for but has no known value gives no class, and neither does an empty
  // set of channels. The caller must handle the empty optional in both cases.
  ConstantVector unknown;
  unknown.Set(kX, kOne);
  EXPECT_EQ(SCTarget::ClassifyFloatLiteral(unknown, kChannelsXY), std::nullopt);
  EXPECT_EQ(SCTarget::ClassifyFloatLiteral(unknown, ChannelSet()), std::nullopt);
}

// In a pixel shader an output declaration goes into the table of inputs. The call returns the
// highest register so far, not the one just added, and the number of outputs is that register plus
// one, so registers 2 and 1 give 3.
TEST(Target, OutputDeclarationsGoWhereTheStageKeepsThem) {
  TestCompiler compiler(14, SCStage::Pixel);
  SCTarget& target = compiler->Target();
  EXPECT_EQ(target.AddOutputDeclaration({.reg = 2}), 2);
  EXPECT_EQ(target.AddOutputDeclaration({.reg = 1}), 2) << "the highest register stays";
  EXPECT_EQ(target.state.inputs.count, 2u);
  EXPECT_EQ(target.state.outputs.count, 0u);
  EXPECT_EQ(target.GetNumOutputs(), 3u);

  // Only what feeds the ring counts towards the vertex's size.
  for (const SCHardwareStage stage : {SCHardwareStage::Vertex, SCHardwareStage::Export}) {
    // The hardware stage is changed on the chip first, and the restart and the reset follow, so
    // that the new compile starts with it and with empty tables.
    compiler.chip.hardwareStage = stage;
    compiler.Restart(SCStage::Vertex);
    target.ResetForCompile();
    // One declaration at register 5 makes six outputs in the export stage, since the count follows
    // the highest register and not the number of entries. In the vertex stage the highest register
    // stays 0, although the declaration is still entered.
    EXPECT_EQ(target.AddOutputDeclaration({.reg = 5}), stage == SCHardwareStage::Export ? 5 : 0);
    EXPECT_EQ(target.state.outputs.count, 1u);
    EXPECT_EQ(target.GetNumOutputs(), stage == SCHardwareStage::Export ? 6u : 1u);
  }
}

// With indexed parameters every attribute that the next stage reads takes its slot; the position and the point size
// keep their exports.
TEST(Target, IndexedParametersTakeTheirSlotsAtTheExit) {
  constexpr RegType kTypes[] = {RegType::Position,   RegType::PointSize, RegType::InColor0, RegType::InFog,
                                RegType::InTexCoord, RegType::Param,     RegType::Ap,       RegType::Ins};
  for (const bool indexed : {false, true}) {
    TestCompiler compiler(14, SCStage::Vertex);
    CreateShaderUnit(compiler);
    SCShaderUnit& unit = compiler->Unit();
    if (indexed) unit.io.flags.Set(IoRangeFlag::ParamsIndexed);
    std::vector<SCInst*> writes;
    for (const RegType type : kTypes) {
      SCInst* const write = SCCreateInst(unit, IrOp::Export);
      // All the writes start at register 9, so a slot's number cannot be a leftover of the old
      // register.
      write->SetDstReg(type, 9);
      write->mask = kChannelsX;
      // The index equals the place in the list. InFog, the fourth type, has index 3 and ends as
      // slot 3.
      write->Io().index = u32(writes.size());
      unit.Exit()->AppendInst(write);
      writes.push_back(write);
    }
    compiler->Target().ScanExitExports();
    for (u32 k = 0; k < writes.size(); ++k) {
      // The first two types in the list are the position and the point size, so taking slots
      // begins at place 2. The order of the list matters to this test.
      const bool takesSlot = indexed && k >= 2;
      EXPECT_EQ(writes[k]->DstType(), takesSlot ? RegType::Slot : kTypes[k]) << u32(kTypes[k]);
      EXPECT_EQ(writes[k]->Dst().regNum, takesSlot ? i32(k) : 9) << u32(kTypes[k]);
    }
  }
}

// The distances and the edge flag go out with the position, whose collector counts them, so they take no slot; and an
// output write that is gone counts for nothing.
TEST(Target, ExitExportsThatGoWithThePositionOrAreGoneTakeNoSlot) {
  TestCompiler compiler(14, SCStage::Vertex);
  CreateShaderUnit(compiler);
  SCShaderUnit& unit = compiler->Unit();
  unit.io.flags.Set(IoRangeFlag::ParamsIndexed);
  // Appends a write to the exit block, where the scan looks for exports, and leaves it live unless
  // the test clears the flag.
  const auto add = [&](RegType type) {
    SCInst* const write = SCCreateInst(unit, IrOp::Export);
    write->SetDstReg(type, 9);
    write->mask = kChannelsX;
    unit.Exit()->AppendInst(write);
    return write;
  };
  constexpr RegType kPositionKinds[] = {RegType::ClipDistance, RegType::CullDistance, RegType::EdgeFlag};
  std::vector<SCInst*> positionKinds;
  for (const RegType type : kPositionKinds) positionKinds.push_back(add(type));
  SCInst* const gone = add(RegType::InTexCoord);
  // The usage is one that would have to be reported if the write counted, which makes the two
  // flags checked at the end meaningful.
  gone->Io().channels[kX].usage = ChannelUsage::ViewportIndex;
  // The write is only marked as no longer live and stays linked in the block, so the scan meets it
  // and has to pass over it by its flag.
  gone->Clear(InstFlag::Live);

  compiler->Target().ScanExitExports();
  for (u32 k = 0; k < positionKinds.size(); ++k) EXPECT_EQ(positionKinds[k]->DstType(), kPositionKinds[k]);
  EXPECT_EQ(gone->DstType(), RegType::InTexCoord);
  EXPECT_FALSE(compiler->Target().state.exportsViewportIndex);
  EXPECT_FALSE(compiler->Target().state.exportsMiscVector);
}

// The tables have a fixed size, 64 inputs and 48 outputs, and one entry more is an error of the
// shader rather than a silent loss.
TEST(Target, FullDeclarationTablesFailTheCompile) {
  TestCompiler compiler(14, SCStage::Vertex);
  SCTarget& target = compiler->Target();
  // The callback is a generic parameter because the two lambdas have different types. The table is
  // not reset between calls, so a second call goes on where the first one stopped.
  const auto fill = [&](auto add, u32 count) {
    return compiler->Try([&] {
      // The registers start again at 0 in each call, so the one entry that fails has a small
      // register number and is refused because the table is full.
      for (u32 i = 0; i < count; ++i) add(SCIoDeclaration{.reg = i});
    });
  };
  const auto addInput = [&](const SCIoDeclaration& declaration) { target.AddInputDeclaration(declaration); };
  const auto addOutput = [&](const SCIoDeclaration& declaration) { target.AddOutputDeclaration(declaration); };
  EXPECT_EQ(fill(addInput, 64), SCError::None);
  EXPECT_EQ(fill(addInput, 1), SCError::InvalidShader);
  EXPECT_EQ(fill(addOutput, 48), SCError::None);
  EXPECT_EQ(fill(addOutput, 1), SCError::InvalidShader);
  // A stream's registers end at 63, so 64 is the first that is refused. The error is that of an
  // invalid stream and not of an invalid shader.
  EXPECT_EQ(compiler->Try([&] { target.DeclareStreamIo(0, il::Usage::Generic, 64, kAllChannels, false); }),
            SCError::InvalidStream);

  CreateShaderUnit(compiler);
  SCInst* const write = SCCreateInst(compiler->Unit(), IrOp::Export);
  write->Io().index = kMaxColorTargets;
  EXPECT_EQ(compiler->Try([&] { target.SetParamInst(write); }), SCError::InvalidShader);
  // The limit itself is refused above and the number just below it is accepted, which places the
  // bound exactly. The index is returned on success.
  write->Io().index = kMaxColorTargets - 1;
  EXPECT_EQ(target.SetParamInst(write), kMaxColorTargets - 1);
}

// A geometry compile with stream output, in which the client rasterizes stream 0, streams out
// register 3 of stream 1 and has only a gap for stream 2. The tests change this setup through the
// chip and the target's state.
class Streams : public testing::Test {
 protected:
  Streams() {
    SCStreamOutInfo& streamOut = compiler.chip.streamOut;
    compiler.chip.flags.Set(SCChipFlag::StreamOutput);
    streamOut.rasterizedStreamMode = SCRasterizedStreamMode::One;
    streamOut.rasterizedStream = 0;
    streamOut.declarationCount = 2;
    streamOut.declarations[0] = {.outputRegister = 3, .stream = 1};
    // A gap belongs to a stream but names no register, so it must not make any register of stream
    // 2 count as used.
    streamOut.declarations[1] = {.outputRegister = SCStreamOutDeclaration::kGap, .stream = 2};
    CreateShaderUnit(compiler);
    compiler->Unit().flags.Set(UnitFlag::UsesStreams);
  }

  TestCompiler compiler{14, SCStage::Geometry};
  // Refers to the target inside the compiler, so it must be declared after the compiler, because
  // members are initialised in the order of their declaration.
  SCTarget& target = compiler->Target();
};

// Stream 0 is rasterized and keeps what is declared. Stream 1 keeps register 3, which the client's
// table names, and drops register 4; stream 2 keeps nothing.
TEST_F(Streams, AStreamThatIsNotRasterizedKeepsOnlyWhatIsStreamedOut) {
  EXPECT_TRUE(target.IsStreamRegisterUsed(1, 3));

  target.DeclareStreamIo(0, il::Usage::Generic, 7, kChannelsXY, false);
  // The same register again with the other two channels: it is merged into the existing entry,
  // whose channels become all four, instead of taking a second one.
  target.DeclareStreamIo(0, il::Usage::Generic, 7, kChannelsZW, false);
  target.DeclareStreamIo(1, il::Usage::Generic, 3, kChannelsX, false);
  target.DeclareStreamIo(1, il::Usage::Generic, 4, kChannelsX, false);
  target.DeclareStreamIo(2, il::Usage::Generic, 0, kChannelsX, false);

  ASSERT_EQ(target.state.streams[0].declarations.count, 1u);
  EXPECT_EQ(target.state.streams[0].declarations.entries[0].channels, kAllChannels);
  EXPECT_EQ(target.state.streams[0].highestRegister, 7);
  ASSERT_EQ(target.state.streams[1].declarations.count, 1u);
  EXPECT_EQ(target.state.streams[1].declarations.entries[0].reg, 3u);
  EXPECT_FALSE(target.IsStreamRegisterUsed(1, 4));
  EXPECT_EQ(target.state.streams[2].declarations.count, 0u);
}

// The client asks for stream 0. If the shader emits only to stream 1, nothing is rasterized, and
// the active stream is -1.
TEST_F(Streams, OnlyAStreamThatIsEmittedToIsRasterized) {
  target.state.streams[1].isDeclared = true;
  EXPECT_EQ(target.GetSingleDeclaredStream(), 1);
  target.SelectOutputStream();
  EXPECT_EQ(target.state.activeStream, -1);

  target.ResetForCompile();
  target.state.streams[0].isDeclared = target.state.streams[2].isDeclared = true;
  // The answer is -1 also when more than one stream is declared, so it does not by itself mean
  // that there is none.
  EXPECT_EQ(target.GetSingleDeclaredStream(), -1);
  target.SelectOutputStream();
  EXPECT_EQ(target.state.activeStream, 0);
}

// What was chosen at the start of the compile does not decide: the client's stream, or mask of streams, is read again.
TEST_F(Streams, TheRasterizedStreamIsTheClientsOnceTheEmitsAreKnown) {
  SCStreamOutInfo& streamOut = compiler.chip.streamOut;
  struct Case {
    SCRasterizedStreamMode mode;
    u32 stream;
    i32 selected;
  };
  // A single stream counts only if the shader emits to it, so stream 1 gives -1 here, where only
  // stream 0 is declared. A mask is passed on whole: 0b1010 stays 0b1010, although neither stream
  // 1 nor stream 3 is declared.
  for (const Case c : {Case{SCRasterizedStreamMode::One, 0, 0}, Case{SCRasterizedStreamMode::One, 1, -1},
                       Case{SCRasterizedStreamMode::None, 0, -1}, Case{SCRasterizedStreamMode::Mask, 0b1010, 0b1010}}) {
    SCOPED_TRACE(c.stream);
    streamOut.rasterizedStreamMode = c.mode;
    streamOut.rasterizedStream = c.stream;
    target.ResetForCompile();
    target.state.streams[0].isDeclared = true;
    // An old choice that matches none of the expected results, so a selection that left it alone
    // would be noticed.
    target.state.activeStream = 3;
    target.SelectOutputStream();
    EXPECT_EQ(target.state.activeStream, c.selected);
  }
}

// The client's table is checked when the target is reset for a compile, so bad rows are reported
// before any of them is used.
TEST_F(Streams, BadStreamOutRowsFailTheCompile) {
  // Each row has one value just past its range, the register in the first and the stream in the
  // second, with the other value valid.
  for (const SCStreamOutDeclaration row : {SCStreamOutDeclaration{.outputRegister = 64, .stream = 0},
                                           SCStreamOutDeclaration{.outputRegister = 0, .stream = kMaxStreams}}) {
    compiler.chip.streamOut.declarations[0] = row;
    EXPECT_EQ(compiler->Try([&] { target.ResetForCompile(); }), SCError::InvalidStream);
  }
  compiler.chip.streamOut.declarationCount = kMaxStreamOutDeclarations + 1;
  // The first row is made valid again, so that only the count of rows, one above the limit, can
  // cause the failure.
  compiler.chip.streamOut.declarations[0] = {.outputRegister = 0, .stream = 0};
  EXPECT_EQ(compiler->Try([&] { target.ResetForCompile(); }), SCError::InvalidStream);
}

}  // namespace
}  // namespace qor::sc
