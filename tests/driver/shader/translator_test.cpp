#include <gmock/gmock.h>

#include <functional>
#include <set>

#include "common/il/instruction.h"
#include "common/il/printer.h"
#include "driver/shader/translator_a/translator.h"
#include "platform/posix/testing.h"
#include "tests/support/dxbc_builder.h"
#include "tests/support/dxbc_samples.h"
#include "tests/support/il_check.h"
#include "tests/support/test_files.h"
#include "tools/qorc/invented_bindings.h"

namespace qor::test {
namespace {

using enum dxbc::Opcode;
using dxbc::OperandType;
using dxbc::ProgramType;
using qorc::InventedBindings;
using testing::HasSubstr;
namespace token = dxbc::opcode_token;

const DxbcArg kNull(OperandType::Null);
const DxbcBuilder::Extras kFloatTexture{token::kDimension(dxbc::Dimension::Texture2D), {0x5555}};

// The declaration of a group of one thread, which every compute program makes.
constexpr u32 kGroupOfOne[] = {0x300D4, 1, 1, 1};

DxbcArg Dst(u32 temp, std::string_view mask = "xyzw") { return TempArg(temp).Mask(mask); }
DxbcArg Src(u32 temp, std::string_view swizzle = "xyzw") { return TempArg(temp).Swizzle(swizzle); }

TranslateResult ResultOf(const TranslatorInput& input) {
  TranslatedIl il;
  return TranslateDxbcToIl(input, il);
}

std::string Listing(const TranslatorInput& input) {
  TranslatedIl il;
  const TranslateResult result = TranslateDxbcToIl(input, il);
  EXPECT_EQ(result, TranslateResult::Ok) << Describe(result, il);
  EXPECT_EQ(FindIlFault(il.tokens), "");
  return il::PrintProgram(il.tokens);
}

std::string Listing(const DxbcBuilder& program, std::vector<VertexElement> layout = {}) {
  InventedBindings bindings(program.Words());
  bindings.inputLayout = std::move(layout);
  TranslatorInput input = bindings.InputFor(program.Words());
  input.options.Set(TranslatorOption::MinPrecision);
  return Listing(input);
}

// The input of a program with the bindings invented for it, in the extended shader model or the one before. The input
// points into the bindings, which stay put.
struct ModelInput {
  ModelInput(const DxbcBuilder& program, bool extendedModel)
      : bindings(program.Words()), input(bindings.InputFor(program.Words())) {
    input.options.Set(TranslatorOption::ExtendedShaderModel, extendedModel);
  }
  ModelInput(const ModelInput&) = delete;
  ModelInput& operator=(const ModelInput&) = delete;

  InventedBindings bindings;
  TranslatorInput input;
};

// The bound form of a size query names the resource's dimension; a resource of no known dimension is named by its
// number alone, without the bound bit, a dimension word or the resource sources.
TEST(Translator, ASizeQueryNamesTheDimensionOfItsResourceWhenItHasOne) {
  const struct {
    dxbc::Dimension dimension;
    const char* query;
  } kCases[] = {
      {dxbc::Dimension::Texture2D, "ResInfo(0x1003){0x2} r4096, l0, l1, l1"},
      {dxbc::Dimension::Undefined, "ResInfo(0x3) r4096, l0"},
  };
  for (const auto& each : kCases) {
    DxbcBuilder program = DeclaredProgram(ProgramType::Compute, 1);
    program.Bind(DclResource, OperandType::Resource, 0, {token::kDimension(each.dimension), {0x5555}});
    program.Add(ResInfo, {Dst(0), ImmediateArg({0}), DxbcArg(OperandType::Resource, {0, 0}).Swizzle("xyzw")});
    EXPECT_THAT(Listing(program), testing::HasSubstr(std::string("\n") + each.query + "\n"));
  }
}

// The reciprocal form of a size query turns each length of the resource into its reciprocal, last axis first, and
// leaves counts of slices and levels as they are.
TEST(Translator, AReciprocalSizeQueryInvertsOnlyTheLengthsOfItsResource) {
  const struct {
    dxbc::Dimension dimension;
    const char* reciprocals;
  } kCases[] = {
      {dxbc::Dimension::Texture3D, "Rcp r4096.__z_, r4096\nRcp r4096._y__, r4096\nRcp r4096.x___, r4096\n"},
      {dxbc::Dimension::Texture2DArray, "Rcp r4096._y__, r4096\nRcp r4096.x___, r4096\n"},
      {dxbc::Dimension::Texture1DArray, "Rcp r4096.x___, r4096\n"},
      {dxbc::Dimension::Buffer, ""},
  };
  for (const auto& each : kCases) {
    SCOPED_TRACE(ToUnderlying(each.dimension));
    DxbcBuilder program = DeclaredProgram(ProgramType::Compute, 1);
    program.Bind(DclResource, OperandType::Resource, 0, {token::kDimension(each.dimension), {0x5555}});
    program.Add(ResInfo, {Dst(0), ImmediateArg({0}), DxbcArg(OperandType::Resource, {0, 0}).Swizzle("xyzw")},
                {token::kQueryResult(u32(dxbc::ResInfoResult::RcpFloat))});
    EXPECT_THAT(Listing(program), HasSubstr(std::string(", l1, l1\n") + each.reciprocals + "Mov r0, r4096.xyzw\n"));
  }
}

// A size query of an operand that is neither a resource nor a view still asks, by the operand's register, and moves the
// answer on; it has no lengths to invert.
TEST(Translator, ASizeQueryOfAnotherOperandAsksByItsRegister) {
  for (const u32 minor : {0u, 1u}) {
    SCOPED_TRACE(minor);
    DxbcBuilder program = DeclaredProgram(ProgramType::Compute, minor);
    program.Add(ResInfo, {Dst(0), ImmediateArg({0}), Src(3, "yxzw")},
                {token::kQueryResult(u32(dxbc::ResInfoResult::RcpFloat))});
    EXPECT_THAT(Listing(program), HasSubstr("\nResInfo(0x3) r4096, l0\nMov r0, r4096.yxzw\nEnd\n"));
  }
}

// A program that asks a resource's sample positions says so; one that asks the rasterizer's also says it reads the
// sample counts, since the rasterizer's positions are found through the count of its pattern, which the pipeline
// writes only for a program that reads counts.
TEST(Translator, TheRasterizersSamplePositionsReadItsSampleCount) {
  const DxbcArg rasterizer = DxbcArg(OperandType::Rasterizer).Swizzle("xyzw");
  for (const bool ofRasterizer : {false, true}) {
    DxbcBuilder program = DeclaredProgram(ProgramType::Pixel, 0);
    const DxbcArg texture = program.Bind(DclResource, OperandType::Resource, 0, kFloatTexture);
    program.Add(SamplePos, {Dst(0), ofRasterizer ? rasterizer : texture.Swizzle("xyzw"), Src(1, "x")});
    ModelInput model(program, false);
    TranslatedIl il;
    ASSERT_EQ(TranslateDxbcToIl(model.input, il), TranslateResult::Ok);
    const Flags<ShaderUsage> expected = ShaderUsage::SamplePosition;
    EXPECT_EQ(il.usage, ofRasterizer ? expected | ShaderUsage::SampleInfo : expected) << ofRasterizer;
  }
}

// A query's record takes the precise prefix of all channels, a reciprocal that of the channel it writes and the final
// move the instruction's own. Unsigned sizes and counts, views and the rasterizer are marked in the query's token; the
// rasterizer is asked in the plain form even where resources are bound.
TEST(Translator, QueriesMarkTheirResultsAndKeepTheirPreciseChannels) {
  const struct {
    u32 minor;
    const char* listing;
  } kCases[] = {
      {0, R"(pixel shader
DclResource(0x200) 0xb6d00000
DclUavRaw(0x1)
DclLiteral l0, 0x0, 0x0, 0x0, 0x0
Precise(0xf)
ResInfo r4096, l0
Precise(0x2)
Rcp r4096._y__, r4096
Precise(0x1)
Rcp r4096.x___, r4096
Precise(0x3)
Mov r0, r4096.xyzw
DclLiteral l1, 0x0, 0x0, 0x0, 0x0
ResInfo(0x100) r4097, l1
Mov r0, r4097.xyzw
Precise(0xf)
BufInfo(0x8101){0x10} r1
SampleInfo(0x300) r4098
Mov r2, r4098.xyzw
SamplePos(0x100) r4099, r1.xxxx
Mov r3, r4099.xyzw
SamplePos r4100, r1.xxxx
Mov r3, r4100.yxzw
End
)"},
      {1, R"(pixel shader
DclResource(0x203) 0xb6d00000
DclUavRaw(0x3)
DclLiteral l0, 0x0, 0x0, 0x0, 0x0
DclLiteral l1, 0x0, 0x0, 0x0, 0x0
Precise(0xf)
ResInfo(0x1003){0x2} r4096, l0, l1, l1
Precise(0x2)
Rcp r4096._y__, r4096
Precise(0x1)
Rcp r4096.x___, r4096
Precise(0x3)
Mov r0, r4096.xyzw
DclLiteral l2, 0x0, 0x0, 0x0, 0x0
DclLiteral l3, 0x0, 0x0, 0x0, 0x0
ResInfo(0x1103){0x2} r4097, l2, l3, l3
Mov r0, r4097.xyzw
DclLiteral l4, 0x1, 0x0, 0x0, 0x0
Precise(0xf)
BufInfo(0x9103){0x10} r1, l4, l4
SampleInfo(0x300) r4098
Mov r2, r4098.xyzw
SamplePos(0x100) r4099, r1.xxxx
Mov r3, r4099.xyzw
DclLiteral l5, 0x0, 0x0, 0x0, 0x0
SamplePos(0x403){0x2} r4100, r1.xxxx, l5, l5
Mov r3, r4100.yxzw
End
)"},
  };
  for (const auto& each : kCases) {
    DxbcBuilder program = DeclaredProgram(ProgramType::Pixel, each.minor);
    const DxbcArg texture = program.Bind(DclResource, OperandType::Resource, 0, kFloatTexture);
    const DxbcArg view = program.Bind(DclUavRaw, OperandType::Uav, 1, {});
    const DxbcArg rasterizer = DxbcArg(OperandType::Rasterizer).Swizzle("xyzw");
    program.Add(ResInfo, {Dst(0), ImmediateArg({0}), texture.Swizzle("xyzw")},
                {token::kQueryResult(u32(dxbc::ResInfoResult::RcpFloat)) | token::kPreciseMask(3)});
    program.Add(ResInfo, {Dst(0), ImmediateArg({0}), texture.Swizzle("xyzw")},
                {token::kQueryResult(u32(dxbc::ResInfoResult::Uint))});
    program.Add(BufInfo, {Dst(1), view.Swizzle("xyzw")}, {token::kPreciseMask(1)});
    program.Add(SampleInfo, {Dst(2), rasterizer}, {token::kQueryResult(u32(dxbc::SampleInfoResult::Uint))});
    program.Add(SamplePos, {Dst(3), rasterizer, Src(1, "x")});
    program.Add(SamplePos, {Dst(3), texture.Swizzle("yxzw"), Src(1, "x")});
    ModelInput model(program, each.minor == 1);
    TranslatedIl il;
    ASSERT_EQ(TranslateDxbcToIl(model.input, il), TranslateResult::Ok);
    EXPECT_EQ(il::PrintProgram(il.tokens), each.listing);
    EXPECT_EQ(il.usage, ShaderUsage::SamplePosition | ShaderUsage::SampleInfo);
  }
}

// A barrier's token names what it waits for: the group's threads, its shared memory, and views (of the group or of the
// device alike).
TEST(Translator, ABarrierNamesWhatItWaitsFor) {
  const struct {
    u32 flags;
    u32 token;
  } kCases[] = {
      {token::kSyncThreads(1) | token::kSyncSharedMemory(1), 0x300DA},
      {token::kSyncUavMemory(2), 0x400DA},
      {token::kSyncUavMemory(1), 0x400DA},
      {token::kSyncUavMemory(3) | token::kSyncThreads(1), 0x500DA},
      {0, 0xDA},
  };
  for (const auto& each : kCases) {
    DxbcBuilder program = DeclaredProgram(ProgramType::Compute);
    program.Add(Sync, {}, {each.flags});
    TranslatedIl il;
    ASSERT_EQ(TranslateDxbcToIl({.program = program.Words()}, il), TranslateResult::Ok);
    EXPECT_THAT(std::vector(il.tokens.begin(), il.tokens.end()),
                testing::ElementsAre(12, 0x30200, kGroupOfOne[0], 1, 1, 1, each.token, 40));
  }
}

// Each conditional opcode writes the form of its test, with the condition as its one source; a conditional call names
// its label after it, and an immediate condition is declared first.
TEST(Translator, ConditionalFlowWritesTheFormOfItsTest) {
  DxbcBuilder program = DeclaredProgram(ProgramType::Pixel);
  const u32 nonZero = token::kTestsNonZero(1);
  program.Add(If, {Src(0, "x")}, {nonZero});
  program.Add(BreakC, {Src(0, "y")}, {nonZero});
  program.Add(ContinueC, {Src(0, "z")}, {});
  program.Add(RetC, {Src(0, "w")}, {nonZero});
  program.Add(Discard, {Src(1, "x")}, {});
  program.Add(CallC, {Src(1, "x"), DxbcArg(OperandType::Label, {7})}, {});
  program.Add(If, {ImmediateArg({5})}, {});
  program.Add(EndIf).Add(EndIf);
  EXPECT_EQ(Listing({.program = program.Words()}), R"(pixel shader
IfNonZero r0.xxxx
  BreakNonZero r0.yyyy
  ContinueZero r0.zzzz
  RetNonZero r0.wwww
  DiscardZero r1.xxxx
  CallZero r1.xxxx, 0x7
  DclLiteral l0, 0x5, 0x5, 0x5, 0x5
  IfZero l0
  EndIf
EndIf
End
)");
}

// An immediate constant buffer's words pass through as they are, after their count; other custom data is stepped over.
TEST(Translator, AnImmediateConstantBufferKeepsItsWords) {
  namespace custom = dxbc::opcode_token;
  const struct {
    u32 dataClass;
    std::vector<u32> words;
    std::vector<u32> written;
  } kCases[] = {
      {custom::kImmConstantBufferClass, {1, 2, 3, 4, 5, 6, 7, 8}, {0x80000076, 8, 1, 2, 3, 4, 5, 6, 7, 8}},
      {custom::kImmConstantBufferClass, {}, {0x80000076, 0}},
      {0, {1, 2}, {}},
  };
  for (const auto& each : kCases) {
    DxbcBuilder program = DeclaredProgram(ProgramType::Compute);
    program.Add(CustomData, {}, {custom::kCustomDataClass(each.dataClass), each.words});
    program.Add(Sync, {}, {token::kSyncThreads(1)});
    TranslatedIl il;
    ASSERT_EQ(TranslateDxbcToIl({.program = program.Words()}, il), TranslateResult::Ok);
    std::vector<u32> expected = {12, 0x30200};
    expected.insert(expected.end(), std::begin(kGroupOfOne), std::end(kGroupOfOne));
    expected.insert(expected.end(), each.written.begin(), each.written.end());
    expected.insert(expected.end(), {0x100DA, 40});
    EXPECT_EQ(std::vector(il.tokens.begin(), il.tokens.end()), expected);
  }
}

// A comparing gather takes two immediate offsets, an offset gather none; a gather picks the channel that its sampler's
// swizzle starts with, reads a half reference widened, and reports a status only to a status register.
TEST(Translator, GathersTakeTheirOffsetsChannelAndStatus) {
  using namespace dxbc::extended_opcode;
  DxbcBuilder program = DeclaredProgram(ProgramType::Pixel);
  const DxbcArg texture = program.Bind(DclResource, OperandType::Resource, 0, kFloatTexture).Swizzle("xyzw");
  const DxbcArg sampler = program.Bind(DclSampler, OperandType::Sampler, 0, {});
  const DxbcBuilder::Extras offsets{.extended = kTexelOffsets | OffsetOf(0)(1) | OffsetOf(1)(u32(-1)) | OffsetOf(2)(5)};
  program.Add(Gather4C, {Dst(0), Src(1), texture, sampler.Swizzle("y"), Src(2, "x")}, offsets);
  program.Add(Gather4Po, {Dst(0), Src(1), Src(3), texture, sampler.Swizzle("x")}, offsets);
  program.Add(Gather4PoC, {Dst(0), Src(1), Src(3), texture, sampler.Swizzle("w"), Src(2, "x").Half()});
  program.Add(Gather4CS, {Dst(0), kNull, Src(1), texture, sampler.Swizzle("x"), Src(2, "x")});
  program.Add(Gather4CS, {Dst(0), Dst(4, "x"), Src(1), texture, sampler.Swizzle("x"), Src(2, "x")});
  EXPECT_EQ(Listing(program), R"(pixel shader
DclResource(0x203) 0xb6d00000
DclLiteral l0, 0x0, 0x0, 0x0, 0x0
DclLiteral l1, 0x0, 0x0, 0x0, 0x0
Gather4C(0xb303){0x1, 0x2, 0xfe02} r4096, r1.xyzw, r2.xxxx, l0, l1
Mov r0, r4096.xyzw
DclLiteral l2, 0x0, 0x0, 0x0, 0x0
DclLiteral l3, 0x0, 0x0, 0x0, 0x0
Gather4Po(0x1303){0x2} r4097, r1.xyzw, r3.xyzw, l2, l3
Mov r0, r4097.xyzw
F16ToF32 r4098, r2.xxxx
DclLiteral l4, 0x0, 0x0, 0x0, 0x0
DclLiteral l5, 0x0, 0x0, 0x0, 0x0
Gather4PoC(0x9303){0x3, 0x2} r4099, r1.xyzw, r4098, r3.xyzw, l4, l5
Mov r0, r4099.xyzw
DclLiteral l6, 0x0, 0x0, 0x0, 0x0
DclLiteral l7, 0x0, 0x0, 0x0, 0x0
Gather4C(0x1303){0x2} r4100, r1.xyzw, r2.xxxx, l6, l7
Mov r0, r4100.xyzw
DclLiteral l8, 0x0, 0x0, 0x0, 0x0
DclLiteral l9, 0x0, 0x0, 0x0, 0x0
Gather4C(0x9303){0x20, 0x2} r4101, r1.xyzw, r2.xxxx, l8, l9
AccessStatus r4.x___
Mov r0, r4101.xyzw
End
)");
}

// The status of a gather is translated with its destination, so what its index needs comes before the gather. A
// gather whose sampler is an immediate names sampler 0 and picks no channel.
TEST(Translator, GathersTranslateTheirStatusFirstAndTakeAnImmediateSampler) {
  DxbcBuilder program = DeclaredProgram(ProgramType::Pixel);
  const DxbcArg texture = program.Bind(DclResource, OperandType::Resource, 0, kFloatTexture).Swizzle("xyzw");
  const DxbcArg sampler = program.Bind(DclSampler, OperandType::Sampler, 0, {});
  program.Add(DclIndexableTemp, {}, {.trailing = {0, 4, 4}});
  const DxbcArg status = DxbcArg(OperandType::IndexableTemp, {0, {Src(2, "y"), 1}}).Mask("x");
  program.Add(Gather4CS, {Dst(0), status, Src(1), texture, sampler.Swizzle("y"), Src(2, "x")});
  program.Add(Gather4C, {Dst(0), Src(1), texture, ImmediateArg({3}), Src(2, "x")});
  EXPECT_EQ(Listing(program), R"(pixel shader
DclResource(0x203) 0xb6d00000
DclIndexableTemp x0[4]
DclLiteral l0, 0x1, 0x0, 0x0, 0x0
IAdd r4096.x___, r2.yyyy, l0
DclLiteral l1, 0x3, 0x0, 0x0, 0x0
UMin r4097.x___, r4096.xxxx, l1
DclLiteral l2, 0x0, 0x0, 0x0, 0x0
DclLiteral l3, 0x0, 0x0, 0x0, 0x0
Gather4C(0x9303){0x21, 0x2} r4098, r1.xyzw, r2.xxxx, l2, l3
AccessStatus x0[r4097.xxxx].x___
Mov r0, r4098.xyzw
DclLiteral l4, 0x0, 0x0, 0x0, 0x0
DclLiteral l5, 0x0, 0x0, 0x0, 0x0
Gather4C(0x1003){0x2} r4099, r1.xyzw, r2.xxxx, l4, l5
Mov r0, r4099.xyzw
End
)");
  ModelInput plain(program, false);
  EXPECT_THAT(Listing(plain.input),
              HasSubstr("Gather4C(0x8000){0x21} r4098, r1.xyzw, r2.xxxx\nAccessStatus x0[r4097.xxxx].x___\n"
                        "Mov r0, r4098.xyzw\nGather4C r4099, r1.xyzw, r2.xxxx\n"));
}

// Through a static sampler the resource is set up first, by its register and the element within its range, which a
// model 5.1 program gives in its second index.
TEST(Translator, AStaticSamplersResourceIsSetUpFromItsElement) {
  const struct {
    u32 minor;
    const char* setUp;
  } kCases[] = {
      {0,
       "DclLiteral l1, 0x2, 0x2, 0x0, 0x0\nBindStaticResource static_resource2, l1\n"
       "Gather4C(0x9002){0x4000, 0x2} r4096, r1.xyzw, r2.xxxx, static_resource2, static_sampler0\n"},
      {1,
       "DclLiteral l1, 0x3, 0x2, 0x0, 0x0\nBindStaticResource static_resource3, l1\n"
       "Gather4C(0x9003){0x4000, 0x2} r4096, r1.xyzw, r2.xxxx, static_resource3, static_sampler0\n"},
  };
  for (const auto& each : kCases) {
    DxbcBuilder program = DeclaredProgram(ProgramType::Pixel, each.minor);
    // In model 5.1 the range is numbered 0 and holds register 2.
    DxbcArg texture(OperandType::Resource, {2});
    if (each.minor == 1) {
      texture = DxbcArg(OperandType::Resource, {0, 2});
      program.Add(DclResource, {DxbcArg(OperandType::Resource, {0, 2, 2})},
                  {token::kDimension(dxbc::Dimension::Texture2D), {0x5555, 0}});
    } else {
      program.Bind(DclResource, OperandType::Resource, 2, kFloatTexture);
    }
    const DxbcArg sampler = program.Bind(DclSampler, OperandType::Sampler, 0, {});
    program.Add(Gather4C, {Dst(0), Src(1), texture.Swizzle("xyzw"), sampler.Swizzle("x"), Src(2, "x")});
    ModelInput model(program, each.minor == 1);
    RegisterRangeRecord& fixed = model.bindings.rootSignature.Table(ddi::DescriptorRangeType::Sampler).records[0];
    fixed.flags.Set(RangeFlag::StaticSampler);
    fixed.samplerWords = {1, 2, 3, 4};
    EXPECT_THAT(Listing(model.input), HasSubstr(each.setUp));
  }
}

// A static sampler is named by its register alone: without the extended model one that an index chooses cannot be
// told, and taking the register's own part would read another sampler than the program asks for.
TEST(Translator, RefusesAStaticSamplerChosenByAnIndexWithoutTheExtendedModel) {
  DxbcBuilder program = DeclaredProgram(ProgramType::Pixel);
  const DxbcArg texture = program.Bind(DclResource, OperandType::Resource, 0, kFloatTexture);
  program.Bind(DclSampler, OperandType::Sampler, 0, {});
  const DxbcArg samplers = DxbcArg(OperandType::Sampler, {{Src(3, "x"), 0}}).Swizzle("x");
  program.Add(Gather4C, {Dst(0), Src(1), texture.Swizzle("xyzw"), samplers, Src(2, "x")});
  ModelInput model(program, false);
  RegisterRangeRecord& fixed = model.bindings.rootSignature.Table(ddi::DescriptorRangeType::Sampler).records[0];
  fixed.flags.Set(RangeFlag::StaticSampler);
  TranslatedIl il;
  const TranslateResult result = TranslateDxbcToIl(model.input, il);
  EXPECT_EQ(result, TranslateResult::Untranslatable);
  EXPECT_THAT(Describe(result, il), HasSubstr("a computed register of a binding, which model 5.0 does not have"));
}

// Without the extended model a resource chosen by a computed register is set up for a static sampler by its register
// and the computed element, where the access has no form of its own for a computed choice; a sample has one, and takes
// it. An operand without the index of its element is set up as computed, with element 0.
TEST(Translator, AStaticSamplerSetsUpAComputedOrUnindexedResource) {
  const DxbcArg computed = DxbcArg(OperandType::Resource, {DxbcArgIndex(Src(3, "x"), 1)}).Swizzle("xyzw");
  const struct {
    u32 minor;
    dxbc::Opcode opcode;
    const char* listing;
  } kCases[] = {
      {0, Gather4Po,
       "DclLiteral l5, 0x1, 0x0, 0x0, 0x0\nMov r4100.x___, l5\nMov r4100._y__, r4099.xxxx\n"
       "BindStaticResource static_resource1, r4100\n"
       "Gather4Po(0x9001){0x4000, 0x2} r4096, r1.xyzw, r2.xyzw, static_resource1, static_sampler0\n"},
      {0, SampleL,
       "DclLiteral l5, 0x1, 0x0, 0x0, 0x0\nMov r4100.x___, l5\nMov r4100._y__, r4099.xxxx\n"
       "BindStaticResource static_resource1, r4100\n"
       "SampleL(0x9001){0x4000, 0x2} r4096, r1.xyzw, r2.xxxx, static_resource1, static_sampler0\n"},
      {0, Sample,
       "IAdd r4097.x___, r3.xxxx, l1\nDclLiteral l2, 0x0, 0x0, 0x0, 0x0\nSample(0x1000){0x0} r4096, r1.xyzw, "
       "r4097.xxxx, l2\n"},
      {1, Gather4Po,
       "DclLiteral l1, 0x0, 0x0, 0x0, 0x0\nDclLiteral l2, 0x3, 0x0, 0x0, 0x0\nMov r4097.x___, l2\n"
       "Mov r4097._y__, l1\nBindStaticResource static_resource3, r4097\n"},
  };
  for (const auto& each : kCases) {
    SCOPED_TRACE(testing::Message() << each.minor << " " << u32(each.opcode));
    DxbcBuilder program = DeclaredProgram(ProgramType::Pixel, each.minor);
    for (u32 t = 0; t < 3; ++t) program.Bind(DclResource, OperandType::Resource, t, kFloatTexture);
    const DxbcArg sampler = program.Bind(DclSampler, OperandType::Sampler, 0, {}).Swizzle("x");
    // In model 5.1 an operand of one index names the range alone.
    const DxbcArg resource = each.minor == 0 ? computed : DxbcArg(OperandType::Resource, {0}).Swizzle("xyzw");
    if (each.opcode == Gather4Po) {
      program.Add(Gather4Po, {Dst(0), Src(1), Src(2), resource, sampler});
    } else {
      program.Add(each.opcode, {Dst(0), Src(1), resource, sampler, Src(2, "x")});
    }
    ModelInput model(program, each.minor == 1);
    RegisterRangeRecord& fixed = model.bindings.rootSignature.Table(ddi::DescriptorRangeType::Sampler).records[0];
    fixed.flags.Set(RangeFlag::StaticSampler);
    fixed.samplerWords = {1, 2, 3, 4};
    EXPECT_THAT(Listing(model.input), HasSubstr(each.listing));
  }
}

// A clamp packed into the address is precise in all four channels, a sample index only in the channels it writes.
TEST(Translator, PackedAddressesArePreciseAsTheirAccess) {
  DxbcBuilder program = DeclaredProgram(ProgramType::Pixel);
  const DxbcArg texture = program.Bind(DclResource, OperandType::Resource, 0, kFloatTexture).Swizzle("xyzw");
  const DxbcArg sampler = program.Bind(DclSampler, OperandType::Sampler, 0, {});
  program.Add(SampleClS, {Dst(0), kNull, Src(1), texture, sampler, Src(2, "x")}, {token::kPreciseMask(1)});
  program.Add(LdMs, {Dst(0), Src(1), texture, Src(2, "x")}, {token::kPreciseMask(1)});
  ModelInput model(program, false);
  EXPECT_EQ(Listing(model.input), R"(pixel shader
DclResource(0x200) 0xb6d00000
Precise(0xf)
Mov r4096.xyz_, r1.xyzw
Precise(0xf)
Mov r4096.___w, r2.xxxx
Precise(0xf)
Sample(0x8000){0x40} r4097, r4096
Precise(0x1)
Mov r0, r4097.xyzw
Precise(0x7)
Mov r4098.xyz_, r1.xyzw
Precise(0x8)
Mov r4098.___w, r2.xxxx
Precise(0xf)
Ld r4099, r4098.xyzw
Precise(0x1)
Mov r0, r4099.xyzw
End
)");
}

// A constant buffer of a range chosen by a computed index stays in the range, as a resource does: the descriptors past
// it are other memory than the program was given.
TEST(Translator, AComputedConstantBufferOfARangeStaysInIt) {
  DxbcBuilder program = DeclaredProgram(ProgramType::Compute, 1);
  program.Bind(DclConstantBuffer, OperandType::ConstantBuffer, 0, {.trailing = {4}});
  program.Add(Mov, {Dst(0), DxbcArg(OperandType::ConstantBuffer, {0, {Src(3, "x"), 0}, 2}).Swizzle("xyzw")});
  EXPECT_THAT(Listing(program), HasSubstr(R"(
Mov r4096.x___, r3.xxxx
DclLiteral l0, 0x0, 0x0, 0x0, 0x0
UMin r4097.x___, r4096.xxxx, l0
Mov r0, cbr3[r4097.xxxx][2].xyzw
)"));
}

// A multisampled load chosen by an index names the dimension of its declaration and the slot of its register, where a
// load of a level names the dimension that the instruction gives and slot 0. The temporaries that take the texels are
// taken before those of the index, which each load computes twice: once for its resource, once in the sampler's place.
TEST(Translator, AComputedMultisampledLoadNamesTheDimensionOfItsDeclaration) {
  using namespace dxbc::extended_opcode;
  DxbcBuilder program = DeclaredProgram(ProgramType::Pixel);
  program.Bind(DclResource, OperandType::Resource, 0, {token::kDimension(dxbc::Dimension::Texture2DMs), {0x5555}});
  const DxbcArg chosen = DxbcArg(OperandType::Resource, {{Src(3, "x"), 0}}).Swizzle("xyzw");
  const DxbcBuilder::Extras asArray{.extended = kResourceDimension | kDimension(u32(dxbc::Dimension::Texture2DArray))};
  program.Add(LdMs, {Dst(0), Src(1), chosen, Src(2, "x")}, asArray);
  program.Add(Ld, {Dst(0), Src(1), chosen}, asArray);
  ModelInput model(program, true);
  EXPECT_THAT(Listing(model.input), HasSubstr(R"(
Mov r4096.xyz_, r1.xyzw
Mov r4096.___w, r2.xxxx
Mov r4098.x___, r3.xxxx
DclLiteral l0, 0x0, 0x0, 0x0, 0x0
UMin r4099.x___, r4098.xxxx, l0
Mov r4100.x___, r3.xxxx
DclLiteral l1, 0x0, 0x0, 0x0, 0x0
UMin r4101.x___, r4100.xxxx, l1
Ld(0x1003){0x5} r4097, r4096.xyzw, r4099.xxxx, r4101.xxxx
Mov r0, r4097.xyzw
Mov r4103.x___, r3.xxxx
DclLiteral l2, 0x0, 0x0, 0x0, 0x0
UMin r4104.x___, r4103.xxxx, l2
Mov r4105.x___, r3.xxxx
DclLiteral l3, 0x0, 0x0, 0x0, 0x0
UMin r4106.x___, r4105.xxxx, l3
Ld(0x1000){0x9} r4102, r1.xyzw, r4104.xxxx, r4106.xxxx
Mov r0, r4102.xyzw
)"));
}

// A load of a level takes three texel offsets, a multisampled load two, with the sample index packed into the w of an
// address read through an explicit selection. A null status asks for none; the load is precise in every channel, the
// moves in those of the instruction. Without the extended model a load chosen by an index names no binding but the
// computed register and a zero in the sampler's place, a multisampled one too: its register's own part of the index
// would name a resource that the program did not choose. In the extended model the resource's declaration gives the
// dimension, and a resource that varies between lanes is marked so in both kinds of load.
TEST(Translator, TexelLoadsTakeTheirOffsetsStatusPrecisionAndBinding) {
  using namespace dxbc::extended_opcode;
  const struct {
    u32 minor;
    const char* listing;
  } kCases[] = {
      {0, R"(pixel shader
DclResource(0x200) 0xb6d00000
DclResource(0xa01) 0xb6d00000
Ld(0x2000){0xfe02} r4096, r1.xyzw
Mov r0, r4096.xyzw
Mov r4097.xyz_, r1.xyzw
Mov r4097.___w, r2.xxxx
Ld(0x2001){0x202} r4098, r4097.xyzw
Mov r0, r4098.wzyx
Precise(0xf)
Ld r4099, r1.xyzw
Precise(0x3)
Mov r0, r4099.xyzw
Mov r4100.xyz_, r1.xyzw
Mov r4100.___w, r2.xxxx
Ld(0x8001){0x20} r4101, r4100.xyzw
AccessStatus r4.x___
Mov r0, r4101.wzyx
DclLiteral l0, 0x1, 0x0, 0x0, 0x0
IAdd r4103.x___, r3.xxxx, l0
DclLiteral l1, 0x0, 0x0, 0x0, 0x0
Ld(0x1000){0x9} r4102, r1.xyzw, r4103.xxxx, l1
Mov r0, r4102.xyzw
Mov r4104.xyz_, r1.xyzw
Mov r4104.___w, r2.xxxx
DclLiteral l2, 0x1, 0x0, 0x0, 0x0
IAdd r4106.x___, r3.xxxx, l2
DclLiteral l3, 0x0, 0x0, 0x0, 0x0
Ld(0x1000){0x9} r4105, r4104.xyzw, r4106.xxxx, l3
Mov r0, r4105.xyzw
End
)"},
      {1, R"(pixel shader
DclResource(0x203) 0xb6d00000
DclResource(0xa04) 0xb6d00000
DclLiteral l0, 0x0, 0x0, 0x0, 0x0
DclLiteral l1, 0x0, 0x0, 0x0, 0x0
Ld(0x3003){0x2, 0xfe02} r4096, r1.xyzw, l0, l1
Mov r0, r4096.xyzw
Mov r4097.xyz_, r1.xyzw
Mov r4097.___w, r2.xxxx
DclLiteral l2, 0x1, 0x0, 0x0, 0x0
DclLiteral l3, 0x1, 0x0, 0x0, 0x0
Ld(0x3004){0xa, 0x202} r4098, r4097.xyzw, l2, l3
Mov r0, r4098.wzyx
DclLiteral l4, 0x0, 0x0, 0x0, 0x0
DclLiteral l5, 0x0, 0x0, 0x0, 0x0
Precise(0xf)
Ld(0x1003){0x2} r4099, r1.xyzw, l4, l5
Precise(0x3)
Mov r0, r4099.xyzw
Mov r4100.xyz_, r1.xyzw
Mov r4100.___w, r2.xxxx
DclLiteral l6, 0x1, 0x0, 0x0, 0x0
DclLiteral l7, 0x1, 0x0, 0x0, 0x0
Ld(0x9004){0x20, 0xa} r4101, r4100.xyzw, l6, l7
AccessStatus r4.x___
Mov r0, r4101.wzyx
DclLiteral l8, 0x0, 0x0, 0x0, 0x0
DclLiteral l9, 0x0, 0x0, 0x0, 0x0
Ld(0x9003){0x80000, 0x2} r4102, r1.xyzw, l8, l9
Mov r0, r4102.xyzw
Mov r4103.xyz_, r1.xyzw
Mov r4103.___w, r2.xxxx
DclLiteral l10, 0x1, 0x0, 0x0, 0x0
DclLiteral l11, 0x1, 0x0, 0x0, 0x0
Ld(0x9004){0x80000, 0xa} r4104, r4103.xyzw, l10, l11
Mov r0, r4104.wzyx
End
)"},
  };
  for (const auto& each : kCases) {
    SCOPED_TRACE(each.minor);
    DxbcBuilder program = DeclaredProgram(ProgramType::Pixel, each.minor);
    const DxbcArg texture = program.Bind(DclResource, OperandType::Resource, 0, kFloatTexture).Swizzle("xyzw");
    const DxbcBuilder::Extras sampleArray{token::kDimension(dxbc::Dimension::Texture2DMsArray), {0x5555}};
    const DxbcArg samples = program.Bind(DclResource, OperandType::Resource, 1, sampleArray).Swizzle("wzyx");
    const DxbcBuilder::Extras offsets{.extended = kTexelOffsets | OffsetOf(0)(1) | OffsetOf(1)(u32(-1))};
    const DxbcBuilder::Extras threeOffsets{.extended =
                                               kTexelOffsets | OffsetOf(0)(1) | OffsetOf(1)(1) | OffsetOf(2)(3)};
    program.Add(Ld, {Dst(0), Src(1), texture}, offsets);
    program.Add(LdMs, {Dst(0), Src(1), samples, Src(2, "x")}, threeOffsets);
    program.Add(LdS, {Dst(0), kNull, Src(1), texture}, {token::kPreciseMask(il::kMaskX | il::kMaskY)});
    program.Add(LdMsS, {Dst(0), Dst(4, "x"), Src(1), samples, Src(2, "x")});
    if (each.minor == 0) {
      const DxbcArg chosen = DxbcArg(OperandType::Resource, {{Src(3, "x"), 1}}).Swizzle("xyzw");
      const DxbcBuilder::Extras asArray{.extended =
                                            kResourceDimension | kDimension(u32(dxbc::Dimension::Texture2DArray))};
      program.Add(Ld, {Dst(0), Src(1), chosen}, asArray);
      program.Add(LdMs, {Dst(0), Src(1), chosen, Src(2, "x")}, asArray);
    } else {
      const u32 varying = dxbc::extended_operand::kNonUniform(1);
      program.Add(Ld, {Dst(0), Src(1), texture.Modified(varying)});
      program.Add(LdMs, {Dst(0), Src(1), samples.Modified(varying), Src(2, "x")});
    }
    ModelInput model(program, each.minor == 1);
    EXPECT_EQ(Listing(model.input), each.listing);
  }
}

// A load from a view that its declaration makes coherent says so, in both forms; the bound form of a typed view names
// its shape. A structured address is packed, precise in the channel each move writes, except in shared memory, which
// takes its two parts (a raw address twice). A status is asked for even where it goes nowhere.
TEST(Translator, LoadsNameTheirMemoryAndItsAddress) {
  const struct {
    u32 minor;
    const char* loads;
  } kCases[] = {
      {0, R"(UavTypedLoad(0x8801){0x800} r4096, r1.xyzw
Mov r0, r4096.xyzw
Precise(0x1)
Mov r4098.x___, r1.xxxx
Precise(0x2)
Mov r4098._y__, r1.yyyy
DclLiteral l0, 0x10, 0x0, 0x0, 0x0
UGe r4099.x___, r4098.yyyy, l0
Or r4098.x___, r4098.xxxx, r4099.xxxx
StructuredLoad r4097, r4098
Mov r0, r4097.xyzw
DclLiteral l1, 0x3c, 0x0, 0x0, 0x0
UMin r4101.x___, r1.xxxx, l1
SharedLoad r4100.x___, r4101.xxxx, r4101.xxxx
Mov r0.x___, r4100.xxxx
DclLiteral l2, 0x3, 0x0, 0x0, 0x0
UMin r4103.x___, r1.xxxx, l2
DclLiteral l3, 0x4, 0x0, 0x0, 0x0
UMin r4104.x___, r1.yyyy, l3
SharedLoad(0x1) r4102.x___, r4103.xxxx, r4104.xxxx
Mov r0.x___, r4102.xxxx
DclLiteral l4, 0x0, 0x0, 0x0, 0x0
DclLiteral l5, 0x1, 0x1, 0x1, 0x1
And r4105.x___, r3.xxxx, l5
IEq r2.x___, r4105.xxxx, l4
)"},
      {1, R"(DclLiteral l0, 0x1, 0x0, 0x0, 0x0
UavTypedLoad(0x9803){0x800, 0x142} r4096, r1.xyzw, l0
Mov r0, r4096.xyzw
Precise(0x1)
Mov r4098.x___, r1.xxxx
Precise(0x2)
Mov r4098._y__, r1.yyyy
DclLiteral l1, 0x10, 0x0, 0x0, 0x0
UGe r4099.x___, r4098.yyyy, l1
Or r4098.x___, r4098.xxxx, r4099.xxxx
DclLiteral l2, 0x0, 0x0, 0x0, 0x0
StructuredLoad(0x1003){0x10} r4097, r4098, l2
Mov r0, r4097.xyzw
DclLiteral l3, 0x3c, 0x0, 0x0, 0x0
UMin r4101.x___, r1.xxxx, l3
SharedLoad r4100.x___, r4101.xxxx, r4101.xxxx
Mov r0.x___, r4100.xxxx
DclLiteral l4, 0x3, 0x0, 0x0, 0x0
UMin r4103.x___, r1.xxxx, l4
DclLiteral l5, 0x4, 0x0, 0x0, 0x0
UMin r4104.x___, r1.yyyy, l5
SharedLoad(0x1) r4102.x___, r4103.xxxx, r4104.xxxx
Mov r0.x___, r4102.xxxx
DclLiteral l6, 0x0, 0x0, 0x0, 0x0
DclLiteral l7, 0x1, 0x1, 0x1, 0x1
And r4105.x___, r3.xxxx, l7
IEq r2.x___, r4105.xxxx, l6
)"},
  };
  for (const auto& each : kCases) {
    const u32 minor = each.minor;
    DxbcBuilder program = DeclaredProgram(ProgramType::Compute, minor);
    const DxbcArg view =
        program.Bind(DclUavTyped, OperandType::Uav, 1,
                     {token::kDimension(dxbc::Dimension::Texture2D) | token::kGloballyCoherent(1), {0x5555}});
    const DxbcArg structured = program.Bind(DclResourceStructured, OperandType::Resource, 0, {.trailing = {16}});
    const DxbcArg raw = DxbcArg(OperandType::SharedMemory, {0});
    const DxbcArg table = DxbcArg(OperandType::SharedMemory, {1});
    program.Add(DclTgsmRaw, {raw}, {.trailing = {64}});
    program.Add(DclTgsmStructured, {table}, {.trailing = {8, 4}});
    program.Add(LdUavTypedS, {Dst(0), kNull, Src(1), view.Swizzle("xyzw")});
    program.Add(LdStructured, {Dst(0), Src(1, "x"), Src(1, "y"), structured.Swizzle("xyzw")});
    program.Add(LdRaw, {Dst(0, "x"), Src(1, "x"), raw.Swizzle("x")});
    program.Add(LdStructured, {Dst(0, "x"), Src(1, "x"), Src(1, "y"), table.Swizzle("x")});
    program.Add(CheckAccessMapped, {Dst(2, "x"), Src(3, "x")});
    ModelInput model(program, minor == 1);
    EXPECT_THAT(Listing(model.input), HasSubstr(std::string("0x8, 0x4\n") + each.loads + "End\n"));
  }
}

// A store writes the channels of its mask to a view or to shared memory, which takes a raw address twice; a structured
// address is packed, precise only where the store is; a typed store has no destination; a half from a temporary is
// widened, one from a constant buffer is not.
TEST(Translator, StoresNameTheirMemoryAndItsAddress) {
  DxbcBuilder program = DeclaredProgram(ProgramType::Compute);
  const DxbcArg typed =
      program.Bind(DclUavTyped, OperandType::Uav, 0, {token::kDimension(dxbc::Dimension::Texture2D), {0x5555}});
  const DxbcArg raw = program.Bind(DclUavRaw, OperandType::Uav, 1, {});
  const DxbcArg structured = program.Bind(DclUavStructured, OperandType::Uav, 2, {.trailing = {16}});
  program.Add(DclConstantBuffer, {DxbcArg(OperandType::ConstantBuffer, {0, 4}).Swizzle("xyzw")});
  const DxbcArg shared = DxbcArg(OperandType::SharedMemory, {0});
  program.Add(DclTgsmStructured, {shared}, {.trailing = {8, 4}});
  program.Add(StoreUavTyped, {typed.Mask("xyzw"), Src(1), Src(2)});
  program.Add(StoreRaw, {raw.Mask("xy"), Src(1, "x"), Src(2).Half()});
  program.Add(StoreRaw, {shared.Mask("x"), Src(1, "x"), Src(2, "x")});
  program.Add(StoreStructured, {structured.Mask("x"), Src(1, "x"), Src(1, "y"), Src(2, "x")});
  program.Add(StoreStructured, {structured.Mask("x"), Src(1, "x"), Src(1, "y"), Src(2, "x")}, {token::kPreciseMask(8)});
  program.Add(StoreStructured, {shared.Mask("x"), Src(1, "x"), Src(1, "y"),
                                DxbcArg(OperandType::ConstantBuffer, {0, 3}).Swizzle("x").Half()});
  ModelInput model(program, false);
  model.input.options.Set(TranslatorOption::MinPrecision);
  EXPECT_THAT(Listing(model.input), HasSubstr(R"(
UavTypedStore r1.xyzw, r2.xyzw
F16ToF32 r4096, r2.xyzw
UavRawStore(0x1) mem0.xy__, r1.xxxx, r4096
DclLiteral l0, 0x1c, 0x0, 0x0, 0x0
UMin r4097.x___, r1.xxxx, l0
SharedStore mem0.x___, r4097.xxxx, r4097.xxxx, r2.xxxx
Mov r4098.x___, r1.xxxx
Mov r4098._y__, r1.yyyy
DclLiteral l1, 0x10, 0x0, 0x0, 0x0
UGe r4099.x___, r4098.yyyy, l1
Or r4098.x___, r4098.xxxx, r4099.xxxx
UavStructuredStore(0x2) mem0.x___, r4098, r2.xxxx
Precise(0x1)
Mov r4100.x___, r1.xxxx
Precise(0x2)
Mov r4100._y__, r1.yyyy
DclLiteral l2, 0x10, 0x0, 0x0, 0x0
UGe r4101.x___, r4100.yyyy, l2
Or r4100.x___, r4100.xxxx, r4101.xxxx
Precise(0x8)
UavStructuredStore(0x2) mem0.x___, r4100, r2.xxxx
DclLiteral l3, 0x3, 0x0, 0x0, 0x0
UMin r4102.x___, r1.xxxx, l3
DclLiteral l4, 0x4, 0x0, 0x0, 0x0
UMin r4103.x___, r1.yyyy, l4
SharedStore mem0.x___, r4102.xxxx, r4103.xxxx, cb0[3].xxxx
End
)"));
}

// A DXBC double instruction becomes one QORIL instruction per double it writes: the second reads the sources' z and w,
// or the y of a source that has one channel per double, whatever the selectors of an immediate; a 32-bit result takes
// one channel of its own for each operation, of which all but the first read the second double.
TEST(Translator, DoublesAreSplitIntoOneOperationEach) {
  DxbcBuilder program = DeclaredProgram(ProgramType::Compute);
  program.Add(DAdd, {Dst(0, "zw"), Src(1), Src(2)});
  program.Add(FToD, {Dst(0), Src(1, "xyxy")});
  program.Add(DRcp, {Dst(0), Src(1)});
  program.Add(DMovC, {Dst(0), Src(3), Src(1), Src(2)});
  program.Add(DLt, {Dst(4, "xy"), Src(1), ImmediateArg({0, 0x3FF00000, 0, 0x40000000}, OperandType::Immediate64)});
  program.Add(DToI, {Dst(5, "xyz"), Src(1)});
  program.Add(FToD, {Dst(6), ImmediateArg({1, 2, 3, 4}).Swizzle("yxyx")});
  EXPECT_THAT(Listing(program), HasSubstr(R"(
DAdd r0.__zw, r1.zwzw, r2.zwzw
FToD r0.xy__, r1.xyxy
FToD r0.__zw, r1.yyyy
DRcp(0x2) r0.xy__, r1.xyzw
DRcp(0x2) r0.__zw, r1.zwzw
DMovC r0.xy__, r3.xyzw, r1.xyzw, r2.xyzw
DMovC r0.__zw, r3.yyyy, r1.zwzw, r2.zwzw
DclLiteral l0, 0x0, 0x3ff00000, 0x0, 0x40000000
DLt r4.x___, r1.xyzw, l0
DLt r4._y__, r1.zwzw, l0.zwzw
DToI r5.x___, r1.xyzw
DToI r5._y__, r1.zwzw
DToI r5.__z_, r1.zwzw
DclLiteral l1, 0x1, 0x2, 0x3, 0x4
FToD r6.xy__, l1.yxyx
FToD r6.__zw, l1.yyyy
End
)"));
}

TEST(Translator, TranslatesEveryJob) {
  for (const auto& path : TestFiles("jobs", ".dxbc")) {
    SCOPED_TRACE(path);
    const dxbc::Container shader = LoadDxbc(path);
    Listing(InventedBindings(shader.program, shader.inputs).InputFor(shader.program));
  }
}

TEST(Translator, EveryOpcodeGivesAWellFormedStreamInEveryBindingForm) {
  for (const BindingForm form : kBindingForms) {
    for (u32 number = 0; number < dxbc::kOpcodeCount; ++number) {
      const dxbc::OpcodeInfo& info = dxbc::GetInfo(dxbc::Opcode(number));
      if (info.kind == dxbc::Kind::Unsupported || info.kind == dxbc::Kind::Declaration ||
          info.kind == dxbc::Kind::Interface)
        continue;
      SCOPED_TRACE(info.name);
      DxbcBuilder program = DeclaredProgram(ProgramType::Pixel, form.minor);
      program.Add(dxbc::Opcode(number), PlausibleOperands(program, info, form.shared), {token::kPreciseMask(3)});
      ModelInput model(program, form.extended);
      Listing(model.input);
    }
  }
}

// The opcodes of a program's instructions.
std::set<u32> OpcodesOf(std::span<const u32> tokens) {
  std::set<u32> found;
  for (size_t at = il::kHeaderTokens; at < tokens.size();) {
    const std::optional<il::Instruction> inst = il::ParseInstruction(tokens.subspan(at));
    if (!inst) {
      ADD_FAILURE() << "no instruction at token " << at;
      break;
    }
    found.insert(u32(inst->Op()));
    at += inst->length;
  }
  return found;
}

// An operation that QORIL has an opcode for becomes that opcode on both roads.
TEST(Translator, EachOperationBecomesItsOwnOpcodeOnBothRoads) {
  struct Row {
    u32 opcode;
    std::string_view mnemonic;
  };
  // clang-format off
  const Row rows[] = {
      {3, "add"}, {6, "break"}, {8, "call"}, {16, "continue"}, {32, "div"}, {34, "dp3"}, {35, "dp4"},
      {37, "deriv_rtx"}, {37, "deriv_rtx_coarse"}, {37, "deriv_rtx_fine"}, {38, "deriv_rty"},
      {38, "deriv_rty_coarse"}, {38, "deriv_rty_fine"}, {39, "else"}, {41, "endif"}, {42, "endloop"}, {49, "frc"},
      {50, "label"}, {64, "mad"}, {65, "max"}, {68, "min"}, {71, "mov"}, {73, "mul"}, {75, "nop"}, {105, "case"},
      {108, "default"}, {109, "endswitch"}, {113, "loop"}, {114, "switch"}, {115, "ret"}, {129, "cut"}, {132, "emit"},
      {133, "emit_then_cut"}, {134, "ld"}, {134, "ld_ms"}, {135, "resinfo"}, {136, "sample"}, {137, "sample_b"},
      {138, "sample_d"}, {139, "sample_l"}, {140, "sample_c"}, {141, "sample_c_lz"}, {142, "not"}, {143, "or"},
      {144, "xor"}, {145, "iadd"}, {147, "imax"}, {148, "imin"}, {151, "ieq"}, {152, "ige"}, {153, "ilt"},
      {154, "ineg"}, {155, "ine"}, {156, "ishl"}, {157, "ishr"}, {158, "ushr"}, {162, "umax"}, {163, "umin"},
      {164, "ult"}, {165, "uge"}, {168, "ftoi"}, {169, "ftou"}, {170, "itof"}, {171, "utof"}, {172, "and"},
      {173, "movc"}, {174, "eq"}, {175, "exp"}, {176, "ge"}, {177, "log"}, {178, "lt"}, {179, "ne"},
      {180, "round_ne"}, {181, "round_ni"}, {182, "round_pi"}, {183, "round_z"}, {184, "rsq"}, {187, "sqrt"},
      {188, "dp2"}, {192, "dadd"}, {193, "dmul"}, {194, "dtof"}, {195, "ftod"}, {198, "dfma"}, {199, "gather4"},
      {201, "lod"}, {203, "dne"}, {204, "deq"}, {205, "dge"}, {206, "dlt"}, {208, "ddiv"}, {218, "sync"},
      {224, "ld_uav_typed"}, {227, "store_uav_typed"}, {256, "imm_atomic_alloc"}, {257, "imm_atomic_consume"},
      {289, "cut_stream"}, {290, "emit_stream"}, {291, "emit_then_cut_stream"}, {295, "countbits"},
      {296, "firstbit_hi"}, {296, "firstbit_lo"}, {296, "firstbit_shi"}, {299, "ibfe"}, {300, "ubfe"}, {301, "bfrev"},
      {305, "hs_control_point_phase"}, {306, "hs_fork_phase"}, {307, "hs_join_phase"}, {317, "bfi"},
      {319, "gather4_c"}, {320, "gather4_po"}, {321, "gather4_po_c"}, {322, "dmax"}, {323, "dmin"}, {324, "f32tof16"},
      {325, "f16tof32"}, {337, "eval_snapped"}, {338, "eval_sample_index"}, {339, "eval_centroid"}, {340, "dmov"},
      {341, "dmovc"}, {343, "drcp"}, {350, "rcp"}, {443, "dtoi"}, {444, "dtou"}, {445, "itod"}, {446, "utod"},
      {480, "msad"}
  };
  // clang-format on
  for (const Row& row : rows) {
    SCOPED_TRACE(row.mnemonic);
    u32 number = 0;
    while (number < dxbc::kOpcodeCount && dxbc::GetInfo(dxbc::Opcode(number)).mnemonic != row.mnemonic) ++number;
    ASSERT_LT(number, dxbc::kOpcodeCount);
    const dxbc::OpcodeInfo& info = dxbc::GetInfo(dxbc::Opcode(number));
    DxbcBuilder program = DeclaredProgram(ProgramType::Pixel);
    program.Add(dxbc::Opcode(number), PlausibleOperands(program, info, false));
    ModelInput model(program, false);
    TranslatedIl il;
    const TranslateResult result = TranslateDxbcToIl(model.input, il);
    ASSERT_EQ(result, TranslateResult::Ok) << Describe(result, il);
    EXPECT_TRUE(OpcodesOf(il.tokens).contains(row.opcode)) << il::PrintProgram(il.tokens);
    const Owned<IlTranslationResult> layered = TranslateShader({}, program.Words());
    ASSERT_TRUE(layered);
    EXPECT_TRUE(OpcodesOf(layered->Tokens()).contains(row.opcode)) << il::PrintProgram(layered->Tokens());
  }
}

// A declaration that QORIL has an opcode for becomes that opcode.
TEST(Translator, EachDeclarationBecomesItsOwnOpcode) {
  const DxbcArg t0(OperandType::Resource, {0}), u0(OperandType::Uav, {0}), g0(OperandType::SharedMemory, {0});
  struct Row {
    u32 opcode;
    ProgramType type;
    dxbc::Opcode dcl;
    std::vector<DxbcArg> operands;
    DxbcBuilder::Extras extras;
  };
  const Row rows[] = {
      {20, ProgramType::Vertex, DclIndexRange, {DxbcArg(OperandType::Input, {1}).Mask("xyzw")}, {.trailing = {2}}},
      {118, ProgramType::Pixel, DclConstantBuffer, {DxbcArg(OperandType::ConstantBuffer, {0, 4}).Swizzle("xyzw")}, {}},
      {119, ProgramType::Pixel, DclIndexableTemp, {}, {.trailing = {0, 4, 4}}},
      {120, ProgramType::Geometry, DclInputPrimitive, {}, {token::kDeclaredValue(3)}},
      {122, ProgramType::Geometry, DclMaxOut, {}, {.trailing = {4}}},
      {124, ProgramType::Geometry, DclOutputTopology, {}, {token::kDeclaredValue(5)}},
      {125, ProgramType::Vertex, DclOutput, {DxbcArg(OperandType::Output, {1}).Mask("xyzw")}, {}},
      {125, ProgramType::Vertex, DclOutputSiv, {DxbcArg(OperandType::Output, {0}).Mask("xyzw")}, {.trailing = {1}}},
      {125, ProgramType::Vertex, DclOutputSgv, {DxbcArg(OperandType::Output, {2}).Mask("x")}, {.trailing = {6}}},
      {126,
       ProgramType::Pixel,
       DclInputPs,
       {DxbcArg(OperandType::Input, {0}).Mask("xyzw")},
       {token::kInterpolation(2)}},
      {128, ProgramType::Pixel, DclResource, {t0}, {token::kDimension(dxbc::Dimension::Texture2D), {0x5555}}},
      {212, ProgramType::Compute, DclThreadGroup, {}, {.trailing = {1, 1, 1}}},
      {222, ProgramType::Compute, DclUavRaw, {u0}, {}},
      {223, ProgramType::Compute, DclUavStructured, {u0}, {.trailing = {16}}},
      {258, ProgramType::Compute, DclResourceRaw, {t0}, {}},
      {259, ProgramType::Compute, DclResourceStructured, {t0}, {.trailing = {16}}},
      {262, ProgramType::Compute, DclTgsmRaw, {g0}, {.trailing = {64}}},
      {263, ProgramType::Compute, DclTgsmStructured, {g0}, {.trailing = {8, 4}}},
      {302, ProgramType::Hull, DclInputControlPointCount, {}, {token::kDeclaredValue(3)}},
      {303, ProgramType::Hull, DclOutputControlPointCount, {}, {token::kDeclaredValue(3)}},
      {304, ProgramType::Geometry, DclGsInstances, {}, {.trailing = {2}}},
      {309, ProgramType::Hull, DclTessellatorDomain, {}, {token::kTessDomain(2)}},
      {310, ProgramType::Hull, DclTessellatorPartitioning, {}, {token::kTessMode(1)}},
      {311, ProgramType::Hull, DclTessellatorOutputPrimitive, {}, {token::kTessMode(3)}},
      {312, ProgramType::Hull, DclHsMaxTessFactor, {}, {.trailing = {0x41000000}}},
      {348, ProgramType::Geometry, DclStream, {DxbcArg(OperandType::Stream, {0})}, {}},
      {349, ProgramType::Pixel, DclGlobalFlags, {}, {token::kRefactoringAllowed(1)}},
      {423, ProgramType::Compute, DclUavTyped, {u0}, {token::kDimension(dxbc::Dimension::Texture2D), {0x5555}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(dxbc::GetInfo(row.dcl).mnemonic);
    DxbcBuilder program(row.type);
    program.Add(row.dcl, row.operands, row.extras);
    if (row.type == ProgramType::Compute && row.dcl != DclThreadGroup) {
      program.Add(DclThreadGroup, {}, {.trailing = {1, 1, 1}});
    }
    program.Add(Ret);
    ModelInput model(program, false);
    TranslatedIl il;
    const TranslateResult result = TranslateDxbcToIl(model.input, il);
    ASSERT_EQ(result, TranslateResult::Ok) << Describe(result, il);
    EXPECT_TRUE(OpcodesOf(il.tokens).contains(row.opcode)) << il::PrintProgram(il.tokens);
  }
}

TEST(Translator, WritesTheTokensOfAModifiedInstruction) {
  using namespace dxbc::extended_operand;
  DxbcBuilder program = DeclaredProgram(ProgramType::Compute);
  program.Add(Mul,
              {Dst(0, "xz"), Src(1, "yxzw").Modified(kNegate(1) | kAbs(1)), ImmediateArg({7}).Modified(kNegate(1))},
              {token::kSaturate(1) | token::kPreciseMask(15)});
  TranslatedIl il;
  ASSERT_EQ(TranslateDxbcToIl({.program = program.Words()}, il), TranslateResult::Ok);
  EXPECT_THAT(std::vector(il.tokens.begin(), il.tokens.end()),
              testing::ElementsAre(12, 0x30200, kGroupOfOne[0], 1, 1, 1, 121, 0x200000, 7, 7, 7, 7, 0xF0161, 0x10049,
                                   0x440000, 0x111, 0x440001, 0x10BA89, 0x600000, 0xBA98, 40));
}

// The index of an index keeps its own offset, and both stay inside their arrays.
TEST(Translator, AnIndexedIndexKeepsItsOwnOffset) {
  const DxbcArg inner = DxbcArg(OperandType::IndexableTemp, {1, 2}).Swizzle("y");
  DxbcBuilder program = DeclaredProgram(ProgramType::Compute);
  program.Add(DclIndexableTemp, {}, {.trailing = {0, 8, 4}}).Add(DclIndexableTemp, {}, {.trailing = {1, 4, 4}});
  program.Add(Mov, {DxbcArg(OperandType::IndexableTemp, {0, {Src(2, "y"), 3}}).Mask("x"),
                    DxbcArg(OperandType::IndexableTemp, {0, inner}).Swizzle("x")});
  EXPECT_THAT(Listing(program), HasSubstr("DclLiteral l0, 0x3, 0x0, 0x0, 0x0\nIAdd r4096.x___, r2.yyyy, l0\n"
                                          "DclLiteral l1, 0x7, 0x0, 0x0, 0x0\nUMin r4097.x___, r4096.xxxx, l1\n"
                                          "Mov r4098.x___, x1[2].yyyy\n"
                                          "DclLiteral l2, 0x7, 0x0, 0x0, 0x0\nUMin r4099.x___, r4098.xxxx, l2\n"
                                          "Mov x0[r4097.xxxx].x___, x0[r4099.xxxx].xxxx\n"));
}

TEST(Translator, ResultsNeverOverwriteSourcesThatAreStillNeeded) {
  DxbcBuilder program = DeclaredProgram(ProgramType::Compute);
  program.Add(DclIndexableTemp, {}, {.trailing = {0, 4, 4}});
  program.Add(UDiv, {Dst(0), Dst(1), Src(0), Src(2)});
  program.Add(DLt, {Dst(0, "zw"), Src(0), ImmediateArg({0, 1, 2, 3}, OperandType::Immediate64)});
  program.Add(USubB, {kNull, Dst(1, "x"), Src(0), Src(2)});
  program.Add(DAdd, {Dst(2), DxbcArg(OperandType::IndexableTemp, {0, Src(2, "x")}).Swizzle("xyzw"), Src(1)});
  EXPECT_EQ(Listing(program), R"(compute shader
DclThreadGroup(0x3) 0x1, 0x1, 0x1
DclIndexableTemp x0[4]
UDiv r4096, r0.xyzw, r2.xyzw
UMod r1, r0.xyzw, r2.xyzw
Mov r0, r4096
DclLiteral l0, 0x0, 0x1, 0x2, 0x3
DLt r4097.__z_, r0.xyzw, l0
DLt r4097.___w, r0.zwzw, l0.zwzw
Mov r0.__zw, r4097
INeg r4098, r2.xyzw
IAdd r4099, r0.xyzw, r4098
USubBorrow r1.x___, r0.xyzw, r2.xyzw
Mov r4100.x___, r2.xxxx
DclLiteral l1, 0x3, 0x0, 0x0, 0x0
UMin r4101.x___, r4100.xxxx, l1
DAdd r4102.xy__, x0[r4101.xxxx].xyzw, r1.xyzw
DAdd r4102.__zw, x0[r4101.xxxx].zwzw, r1.zwzw
Mov r2, r4102
End
)");
}

TEST(Translator, ConvertsWhere16And32BitValuesMeet) {
  DxbcBuilder program = DeclaredProgram(ProgramType::Pixel);
  program.Add(Add, {Dst(0, "x").Half(), Src(1).Half(), Src(2)});
  program.Add(Mov, {Dst(3), Src(0).Half()}, {token::kSaturate(1)});
  program.Add(MovC, {Dst(0).Half(), Src(2), Src(1).Half(), Src(3)});
  program.Add(Mul, {Dst(3, "y"), Src(0).Half(), Src(2)});
  program.Add(SinCos, {Dst(0, "x").Half(), kNull, Src(2)});
  EXPECT_EQ(Listing(program), R"(pixel shader
F32ToF16 r4096, r2.xyzw
Add16 r0.x___, r1.xyzw, r4096
F16ToF32 r4097, r0.xyzw
Mov r3.xyzw sat, r4097
F16ToF32 r4099, r1.xyzw
MovC r4098, r2.xyzw, r4099, r3.xyzw
F32ToF16 r0, r4098
F16ToF32 r4100, r0.xyzw
Mul(0x1) r3._y__, r4100, r2.xyzw
Sin r4101.x___, r2.xyzw
F32ToF16 r0.x___, r4101
End
)");
}

TEST(Translator, SamplesThroughHighSlotsAndStaticSamplers) {
  using namespace dxbc::extended_opcode;
  DxbcBuilder program = DeclaredProgram(ProgramType::Pixel, 1);
  const DxbcArg texture = program.Bind(DclResource, OperandType::Resource, 5, kFloatTexture).Swizzle("wzyx");
  std::vector<DxbcArg> samplers;
  for (u32 i = 0; i < 14; ++i) samplers.push_back(program.Bind(DclSampler, OperandType::Sampler, i, {}));
  program.Add(Sample, {Dst(0), Src(1), texture, samplers[13]},
              {.extended = kTexelOffsets | OffsetOf(0)(-8) | OffsetOf(1)(7)});
  program.Add(Gather4, {Dst(0), Src(1), texture, samplers[1].Swizzle("z")});

  InventedBindings bindings(program.Words());
  RegisterRangeRecord& fixed = bindings.rootSignature.Table(ddi::DescriptorRangeType::Sampler).records[1];
  fixed.flags.Set(RangeFlag::StaticSampler);
  fixed.samplerWords = {1, 2, 3, 4};
  EXPECT_EQ(Listing(bindings.InputFor(program.Words())), R"(pixel shader
DclResource(0x203) 0xb6d00000
DclLiteral l0, 0x1, 0x2, 0x3, 0x4
DclStaticSampler static_sampler1, l0
DclLiteral l1, 0x5, 0x0, 0x0, 0x0
DclLiteral l2, 0xd, 0x0, 0x0, 0x0
Sample(0xb003){0x40000, 0x2, 0xef0, 0x10} r4096, r1.xyzw, l1, l2
Mov r0, r4096.wzyx
DclLiteral l3, 0x3, 0x5, 0x0, 0x0
BindStaticResource static_resource3, l3
Gather4(0x9103){0x4002, 0x2} r4097, r1.xyzw, static_resource3, static_sampler1
Mov r0, r4097.wzyx
End
)");
}

// Only tokens written by hand index a resource in model 5.0. The index then takes the place of the ids.
// Among bindings, a computed resource takes the dimension that the instruction gives in a plain load or sample, and its
// declaration's in a sample that compares, or takes a level or gradients. Without bindings, a computed sampler alone is
// enough for the instruction to give it.
TEST(Translator, AComputedResourceNamesTheDimensionOfItsFormOfAccess) {
  using namespace dxbc::extended_opcode;
  DxbcBuilder program = DeclaredProgram(ProgramType::Pixel);
  program.Bind(DclResource, OperandType::Resource, 0, kFloatTexture);
  const DxbcArg sampler = program.Bind(DclSampler, OperandType::Sampler, 0, {});
  const DxbcArg chosen = DxbcArg(OperandType::Resource, {{Src(3, "x"), 0}}).Swizzle("xyzw");
  const DxbcBuilder::Extras cube{.extended = kResourceDimension | kDimension(dxbc::Dimension::Cube)};
  program.Add(Sample, {Dst(0), Src(1), chosen, sampler}, cube);
  program.Add(SampleL, {Dst(0), Src(1), chosen, sampler, Src(2, "x")}, cube);
  ModelInput model(program, true);
  const std::string bound = Listing(model.input);
  EXPECT_THAT(bound, HasSubstr("Sample(0x1303){0x4} r4096, r1.xyzw, r4098.xxxx, l1\n"));
  EXPECT_THAT(bound, HasSubstr("SampleL(0x1303){0x2} r4099, r1.xyzw, r2.xxxx, r4101.xxxx, l3\n"));
  DxbcBuilder dynamic = DeclaredProgram(ProgramType::Pixel);
  dynamic.Add(DclResource, {DxbcArg(OperandType::Resource, {0})}, kFloatTexture);
  dynamic.Add(Sample,
              {Dst(0), Src(1), DxbcArg(OperandType::Resource, {0}).Swizzle("xyzw"),
               DxbcArg(OperandType::Sampler, {{Src(3, "x"), 0}})},
              cube);
  const InventedBindings bindings(dynamic.Words());
  TranslatorInput input = bindings.InputFor(dynamic.Words());
  input.options = {};
  EXPECT_THAT(Listing(input), HasSubstr("Sample(0x1000){0x4} r4096, r1.xyzw, l0, r4097.xxxx\n"));
}

// A 16-bit value that an instruction takes at 32 bits is widened as precisely as the instruction computes.
TEST(Translator, AWidenedValueIsPreciseAsItsInstruction) {
  DxbcBuilder program = DeclaredProgram(ProgramType::Pixel);
  const DxbcArg texture = program.Bind(DclResource, OperandType::Resource, 0, kFloatTexture);
  const DxbcArg sampler = program.Bind(DclSampler, OperandType::Sampler, 0, {});
  program.Add(SampleC, {Dst(0, "x"), Src(1), texture.Swizzle("xyzw"), sampler, Src(2, "x").Half()},
              {token::kPreciseMask(1)});
  EXPECT_THAT(Listing(program), HasSubstr("Precise(0x1)\nF16ToF32 r4096, r2.xxxx\n"));
}

TEST(Translator, IndexesResourcesWithoutTheExtendedModel) {
  using namespace dxbc::extended_opcode;
  DxbcBuilder program = DeclaredProgram(ProgramType::Pixel);
  const DxbcArg sampler = program.Bind(DclSampler, OperandType::Sampler, 0, {});
  const DxbcArg textures = DxbcArg(OperandType::Resource, {{Src(2, "x"), 1}}).Swizzle("xyzw");
  const DxbcBuilder::Extras cube{.extended = kResourceDimension | kDimension(dxbc::Dimension::Cube)};
  program.Add(Ld, {Dst(0), Src(1), textures}, cube);
  program.Add(Sample, {Dst(0), Src(1), textures, sampler}, cube);
  program.Add(SamplePos, {Dst(0), textures, Src(1, "x")}, cube);
  const InventedBindings bindings(program.Words());
  TranslatorInput input = bindings.InputFor(program.Words());
  input.options = {};
  EXPECT_EQ(Listing(input), R"(pixel shader
DclLiteral l0, 0x1, 0x0, 0x0, 0x0
IAdd r4097.x___, r2.xxxx, l0
DclLiteral l1, 0x0, 0x0, 0x0, 0x0
Ld(0x1000){0x4} r4096, r1.xyzw, r4097.xxxx, l1
Mov r0, r4096.xyzw
DclLiteral l2, 0x1, 0x0, 0x0, 0x0
IAdd r4099.x___, r2.xxxx, l2
DclLiteral l3, 0x0, 0x0, 0x0, 0x0
Sample(0x1000){0x4} r4098, r1.xyzw, r4099.xxxx, l3
Mov r0, r4098.xyzw
DclLiteral l4, 0x1, 0x0, 0x0, 0x0
IAdd r4101.x___, r2.xxxx, l4
DclLiteral l5, 0x0, 0x0, 0x0, 0x0
SamplePos(0x400){0x4} r4100, r1.xxxx, r4101.xxxx, l5
Mov r0, r4100.xyzw
End
)");
}

// Without the extended model the size of a resource or view that an index chooses is asked of the computed register,
// with the dimension that the instruction gives.
TEST(Translator, QueriesTheSizeOfAnIndexedResourceWithoutTheExtendedModel) {
  using namespace dxbc::extended_opcode;
  DxbcBuilder program = DeclaredProgram(ProgramType::Compute);
  const DxbcArg textures = DxbcArg(OperandType::Resource, {{Src(2, "x"), 1}}).Swizzle("xyzw");
  const DxbcArg views = DxbcArg(OperandType::Uav, {{Src(2, "y"), 0}}).Swizzle("xyzw");
  const DxbcBuilder::Extras array{.controls = token::kQueryResult(u32(dxbc::ResInfoResult::RcpFloat)),
                                  .extended = kResourceDimension | kDimension(dxbc::Dimension::Texture2DArray)};
  program.Add(ResInfo, {Dst(0), ImmediateArg({0}), textures}, array);
  program.Add(BufInfo, {Dst(1, "x"), views});
  const InventedBindings bindings(program.Words());
  TranslatorInput input = bindings.InputFor(program.Words());
  input.options = {};
  EXPECT_EQ(Listing(input), R"(compute shader
DclThreadGroup(0x3) 0x1, 0x1, 0x1
DclLiteral l0, 0x0, 0x0, 0x0, 0x0
DclLiteral l1, 0x1, 0x0, 0x0, 0x0
IAdd r4097.x___, r2.xxxx, l1
DclLiteral l2, 0x0, 0x0, 0x0, 0x0
ResInfo(0x1000){0x9} r4096, l0, r4097.xxxx, l2
Rcp r4096._y__, r4096
Rcp r4096.x___, r4096
Mov r0, r4096.xyzw
Mov r4098.x___, r2.yyyy
DclLiteral l3, 0x0, 0x0, 0x0, 0x0
BufInfo(0x9100){0x10} r1.x___, r4098.xxxx, l3
End
)");
}

// A load fetches only the components that its destination takes: those beyond them may lie past the buffer's end.
TEST(Translator, LoadsOnlyTheComponentsThatTheDestinationTakes) {
  DxbcBuilder program = DeclaredProgram(ProgramType::Compute);
  const DxbcArg structured = program.Bind(DclResourceStructured, OperandType::Resource, 0, {.trailing = {16}});
  const DxbcArg raw = program.Bind(DclUavRaw, OperandType::Uav, 1, {});
  program.Add(LdStructured, {Dst(0, "w"), Src(1, "x"), ImmediateArg({12}), structured.Swizzle("xxxx")});
  program.Add(LdRaw, {Dst(0, "xy"), Src(1, "x"), raw.Swizzle("wzxx")});
  program.Add(LdRaw, {Dst(0), Src(1, "x"), raw.Swizzle("xyzw")});
  const std::string listing = Listing(program);
  EXPECT_THAT(listing, HasSubstr("StructuredLoad(0x1003){0x10} r4096.x___, r4097, l1\nMov r0.___w, r4096.xxxx\n"));
  EXPECT_THAT(listing, HasSubstr("UavRawLoad(0x1003){0x0} r4098.__zw, r1.xxxx, l2\nMov r0.xy__, r4098.wzxx\n"));
  EXPECT_THAT(listing, HasSubstr("UavRawLoad(0x1003){0x0} r4099, r1.xxxx, l3\nMov r0, r4099.xyzw\n"));
}

TEST(Translator, ViewsAndSharedMemoryOrderACompareExchangeDifferently) {
  DxbcBuilder program = DeclaredProgram(ProgramType::Compute);
  const DxbcArg view = program.Bind(DclUavRaw, OperandType::Uav, 1, {});
  const DxbcArg shared(OperandType::SharedMemory, {2});
  program.Add(DclTgsmRaw, {shared}, {.trailing = {64}});
  for (const DxbcArg& memory : {view, shared}) {
    program.Add(ImmAtomicCmpExch, {Dst(0, "x"), memory, Src(1, "x"), Src(2, "x"), Src(3, "x")});
  }
  EXPECT_THAT(Listing(program),
              HasSubstr("UavImmAtomicCmpExch(0x9003){0x8000, 0x0} r0.x___, r1.xxxx, r3.xxxx, r2.xxxx, l0\n"
                        "Mov r4096, r1.xxxx\nDclLiteral l1, 0x3c, 0x0, 0x0, 0x0\nUMin r4097.x___, r4096.xxxx, l1\n"
                        "Mov r4096.x___, r4097.xxxx\nSharedImmAtomicCmpExch(0x2) r0.x___, r4096, r2.xxxx, r3.xxxx\n"));
}

// A plain atomic names its view by number alone; a bound one gives the view's kind, and its shape or, for a structured
// view, its stride, with the element index as its last source. The previous value is the destination.
TEST(Translator, AtomicsNameTheirViewsKindAndShape) {
  for (const u32 minor : {0, 1}) {
    DxbcBuilder program = DeclaredProgram(ProgramType::Compute, minor);
    const DxbcArg raw = program.Bind(DclUavRaw, OperandType::Uav, 1, {});
    const DxbcArg structured = program.Bind(DclUavStructured, OperandType::Uav, 2, {.trailing = {12}});
    program.Add(AtomicIAdd, {raw.Mask("x"), Src(0, "x"), ImmediateArg({1})});
    program.Add(ImmAtomicUMax, {Dst(3, "x"), structured.Mask("x"), Src(0, "xy"), Src(1, "x")});
    ModelInput model(program, minor == 1);
    EXPECT_THAT(Listing(model.input),
                HasSubstr(minor == 0 ? "DclLiteral l0, 0x1, 0x1, 0x1, 0x1\n"
                                       "UavAtomicIAdd(0x1) r0.xxxx, l0\n"
                                       "Mov r4096, r0.xyxx\n"
                                       "DclLiteral l1, 0xc, 0x0, 0x0, 0x0\n"
                                       "UGe r4097.x___, r4096.yyyy, l1\n"
                                       "Or r4096.x___, r4096.xxxx, r4097.xxxx\n"
                                       "UavImmAtomicUMax(0x2) r3.x___, r4096, r1.xxxx\n"
                                       "End\n"
                                     : "DclLiteral l0, 0x1, 0x1, 0x1, 0x1\n"
                                       "DclLiteral l1, 0x1, 0x0, 0x0, 0x0\n"
                                       "UavAtomicIAdd(0x9003){0x8000, 0x0} r0.xxxx, l0, l1\n"
                                       "Mov r4096, r0.xyxx\n"
                                       "DclLiteral l2, 0xc, 0x0, 0x0, 0x0\n"
                                       "UGe r4097.x___, r4096.yyyy, l2\n"
                                       "Or r4096.x___, r4096.xxxx, r4097.xxxx\n"
                                       "DclLiteral l3, 0x2, 0x0, 0x0, 0x0\n"
                                       "UavImmAtomicUMax(0x9004){0x10000, 0xc} r3.x___, r4096, r1.xxxx, l3\n"
                                       "End\n"));
  }
}

// Both results of a sine and cosine are saturated, but not the sine held back for the cosine's sake; a snapped offset
// is sign-extended from its four bits and turned into pixels; a case takes its immediate; a counter names its view.
TEST(Translator, SpecialInstructionsWriteTheirSequences) {
  constexpr std::string_view kSequences = R"(Sin r4096, r0.xyzw
Cos r1.xyzw sat, r0.xyzw
Mov r0.xyzw sat, r4096
DclLiteral l0, 0x1c, 0x1c, 0x0, 0x0
IShl r4097, r3.xyzw, l0
IShr r4097, r4097, l0
IToF r4097, r4097
DclLiteral l1, 0x41800000, 0x41800000, 0x0, 0x0
Div r4097, r4097, l1
EvalSnapped r2, v0.xyzw, r4097
Switch r4.xxxx
  Case 0x5
  Break
EndSwitch
)";
  const struct {
    u32 minor;
    const char* counter;
  } kCases[] = {
      {0, "CounterAlloc(0x1) r5.x___\n"},
      {1, "DclLiteral l2, 0x1, 0x0, 0x0, 0x0\nCounterAlloc(0x1003){0x7} r5.x___, l2\n"},
  };
  for (const auto& each : kCases) {
    DxbcBuilder program = DeclaredProgram(ProgramType::Pixel, each.minor);
    const DxbcArg counted = program.Bind(DclUavStructured, OperandType::Uav, 1, {.trailing = {4}});
    program.Add(SinCos, {Dst(0), Dst(1), Src(0)}, {token::kSaturate(1)});
    program.Add(EvalSnapped, {Dst(2), DxbcArg(OperandType::Input, {0}).Swizzle("xyzw"), Src(3)});
    program.Add(Switch, {Src(4, "x")}).Add(Case, {ImmediateArg({5})}).Add(Break).Add(EndSwitch);
    program.Add(ImmAtomicAlloc, {Dst(5, "x"), counted});
    ModelInput model(program, each.minor == 1);
    EXPECT_THAT(Listing(model.input), HasSubstr(std::string(kSequences) + each.counter + "End\n"));
  }
}

// An ALU instruction keeps its control value, saturation and precise channels; a 16-bit operation narrows a constant
// and a temporary's 32-bit value, and a saturated move into a half saturates before it narrows.
TEST(Translator, AluInstructionsKeepTheirControlsAndWidths) {
  DxbcBuilder program = DeclaredProgram(ProgramType::Pixel);
  program.Add(DclConstantBuffer, {DxbcArg(OperandType::ConstantBuffer, {0, 1}).Swizzle("xyzw")});
  program.Add(Add, {Dst(0, "xy"), Src(1), ImmediateArg({0x3F800000})}, {token::kSaturate(1)});
  program.Add(Dp3, {Dst(0, "x"), Src(1, "xyzx"), Src(2, "xyzx")});
  program.Add(DerivRtxFine, {Dst(0), Src(1)});
  program.Add(DerivRtxCoarse, {Dst(0), Src(1)});
  program.Add(Mul, {Dst(0), Src(1), Src(2)}, {token::kPreciseMask(15)});
  program.Add(Mov, {DxbcArg(OperandType::Output, {Src(0, "x")}).Mask("xyz"), Src(1)});
  program.Add(
      Add, {Dst(0, "x").Half(), Src(1, "x").Half(), DxbcArg(OperandType::ConstantBuffer, {0, 0}).Swizzle("x").Half()});
  program.Add(Mov, {Dst(3).Half(), Src(4)}, {token::kSaturate(1)});
  program.Add(FirstBitHi, {Dst(0), Src(1)});
  program.Add(FirstBitShi, {Dst(0), Src(1)});
  program.Add(FirstBitLo, {Dst(0), Src(1)});
  program.Add(Loop).Add(Break).Add(EndLoop);
  EXPECT_EQ(Listing(program), R"(pixel shader
DclConstantBuffer cbr3[1][1]
DclLiteral l0, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000
Add r0.xy__ sat, r1.xyzw, l0
Dp3(0x1) r0.x___, r1.xyzx, r2.xyzx
DerivX(0x80) r0, r1.xyzw
DerivX r0, r1.xyzw
Precise(0xf)
Mul(0x1) r0, r1.xyzw, r2.xyzw
Mov o0[r0.xxxx].xyz_, r1.xyzw
F32ToF16 r4096, cbr3[0][0].xxxx
Add16 r0.x___, r1.xxxx, r4096
Mov r4097.xyzw sat, r4.xyzw
F32ToF16 r3, r4097
FirstBit(0x1) r0, r1.xyzw
FirstBit(0x2) r0, r1.xyzw
FirstBit r0, r1.xyzw
Loop
  Break
EndLoop
End
)");
}

// Declarations carry their codes in their tokens: a multisampled array's dimension without its sample count, a range
// of registers by its first and last, the flags that QORIL knows, an input's interpolation; a thread id needs none.
TEST(Translator, DeclarationsCarryTheirCodes) {
  DxbcBuilder program = DeclaredProgram(ProgramType::Pixel);
  constexpr BitField kSampleCount{16, 7};
  program.Add(DclGlobalFlags, {}, {token::kRefactoringAllowed(1) | token::kDoubles(1)});
  program.Add(DclResource, {DxbcArg(OperandType::Resource, {0})},
              {token::kDimension(dxbc::Dimension::Texture2DMsArray) | kSampleCount(8), {0x5555}});
  program.Add(DclInputPs, {DxbcArg(OperandType::Input, {1}).Mask("xyzw")}, {token::kInterpolation(2)});
  program.Add(DclIndexRange, {DxbcArg(OperandType::Input, {1}).Mask("xyzw")}, {.trailing = {4}});
  // The last name of the table, past those of the tessellation factors, gives the code of the position.
  program.Add(DclOutputSiv, {DxbcArg(OperandType::Output, {1}).Mask("xyzw")}, {.trailing = {23}});
  program.Add(Ret);
  EXPECT_EQ(Listing(program), R"(pixel shader
DclGlobalFlags(0x9)
DclResource(0xa03) 0xb6d00000
DclInput(0x46) v1
DclIndexRange v1, v4
DclOutput o1
Ret
End
)");
  DxbcBuilder compute(ProgramType::Compute);
  compute.Add(DclInput, {DxbcArg(OperandType::ThreadId).Mask("xyz")}).Add(DclThreadGroup, {}, {.trailing = {8, 8, 1}});
  EXPECT_EQ(Listing(compute), "compute shader\nDclThreadGroup(0x3) 0x8, 0x8, 0x1\nEnd\n");
}

// A bound constant buffer is declared by its count of registers and its size, each after a token of its own, both of
// which carry the second-dimension bit.
TEST(Translator, ABoundConstantBufferIsDeclaredByItsCountAndSize) {
  DxbcBuilder program = DeclaredProgram(ProgramType::Compute, 1);
  program.Bind(DclConstantBuffer, OperandType::ConstantBuffer, 0, {.trailing = {4}});
  program.Add(Ret);
  ModelInput model(program, true);
  TranslatedIl il;
  ASSERT_EQ(TranslateDxbcToIl(model.input, il), TranslateResult::Ok);
  const auto declaration = std::ranges::find(il.tokens, ToUnderlying(il::Opcode::DclConstantBuffer));
  ASSERT_GE(il.tokens.end() - declaration, 5);
  using Token = il::OperandToken;
  const u32 marks = Token::kHasSecondDimension(1) | Token::kHasOffset(1);
  const u32 first = declaration[1];
  EXPECT_EQ(Token(first).Type(), il::RegType::BoundConstantBuffer);
  EXPECT_EQ(first & marks, marks);
  EXPECT_EQ(declaration[2], 1u);
  EXPECT_EQ(declaration[3], first);
  EXPECT_EQ(declaration[4], 4u);
}

// An index of 64 bits is read as its low word, alone or beside a register; one whose high word is not 0 is refused.
TEST(Translator, ReadsIndicesOf64Bits) {
  const auto program = [](u32 high) {
    DxbcArgIndex wide(2), wideBeside(TempArg(2).Swizzle("x"), 1);
    if (high != ~0u) {
      wide.form = dxbc::IndexForm::Immediate64;
      wide.words.push_back(high);
      wideBeside.form = dxbc::IndexForm::Immediate64PlusRelative;
      wideBeside.words.insert(wideBeside.words.begin() + 1, high);
    }
    DxbcBuilder p = DeclaredProgram(ProgramType::Pixel);
    p.Add(DclConstantBuffer, {DxbcArg(OperandType::ConstantBuffer, {0, 4}).Swizzle("xyzw")});
    p.Add(Mov, {Dst(0), DxbcArg(OperandType::ConstantBuffer, {0, wide}).Swizzle("xyzw")});
    p.Add(Mov, {Dst(1), DxbcArg(OperandType::ConstantBuffer, {0, wideBeside}).Swizzle("xyzw")});
    p.Add(Ret);
    return p;
  };
  EXPECT_EQ(Listing(program(0)), Listing(program(~0u)));
  const DxbcBuilder tooWide = program(1);
  InventedBindings bindings(tooWide.Words());
  EXPECT_NE(ResultOf(bindings.InputFor(tooWide.Words())), TranslateResult::Ok);
}

// Under the root signature a constant buffer that no range holds has no count of registers to declare.
TEST(Translator, RefusesAConstantBufferThatNoRangeHolds) {
  DxbcBuilder program = DeclaredProgram(ProgramType::Compute, 1);
  program.Add(DclConstantBuffer, {DxbcArg(OperandType::ConstantBuffer, {0, 0, 0})}, {.trailing = {4, 0}});
  program.Add(Ret);
  InventedBindings bindings(program.Words());
  bindings.rootSignature.Table(ddi::DescriptorRangeType::Cbv).count = 0;
  EXPECT_EQ(ResultOf(bindings.InputFor(program.Words())), TranslateResult::Untranslatable);
}

// Sources take their selection and modifiers: immediates become literals numbered in turn, a scalar is replicated, an
// identity swizzle is written out, a relative index keeps its offset outside; constants may be read as loads.
TEST(Translator, SourcesTakeTheirSelectionAndModifiers) {
  using namespace dxbc::extended_operand;
  DxbcBuilder program = DeclaredProgram(ProgramType::Geometry);
  program.Add(DclConstantBuffer, {DxbcArg(OperandType::ConstantBuffer, {2, 8}).Swizzle("xyzw")});
  program.Add(Add, {Dst(0, "xz"), ImmediateArg({0x3F800000}), ImmediateArg({2})});
  DxbcArg primitive(OperandType::PrimitiveId);
  primitive.words[0] |= dxbc::operand_token::kComponentCount(dxbc::ComponentCount::One);
  program.Add(Mov, {Dst(0), primitive});
  program.Add(Add, {Dst(0), Src(1).Modified(kNegate(1) | kAbs(1)), Src(1, "yxzw")});
  program.Add(Mov, {Dst(0), DxbcArg(OperandType::ConstantBuffer, {2, {Src(0, "x"), 4}}).Swizzle("xyzw")});
  constexpr std::string_view kCommon = R"(DclLiteral l0, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000
DclLiteral l1, 0x2, 0x2, 0x2, 0x2
Add r0.x_z_, l0, l1
Mov r0, primitive_id0.xxxx
Add r0, -|r1.xyzw|, r1.yxzw
)";
  const struct {
    ConstantBufferMode mode;
    const char* declaration;
    const char* read;
  } kCases[] = {
      {ConstantBufferMode::Registers, "DclConstantBuffer cb2[8]\n", "Mov r0, cb2[r0.xxxx + 4].xyzw\n"},
      {ConstantBufferMode::StructuredLoads, "DclResourceStructured(0x2) 0x10\n",
       "DclLiteral l2, 0x4, 0x0, 0x0, 0x0\nIAdd r4096.x___, r0.xxxx, l2\nStructuredLoad(0x2) r4097, r4096.x000\n"
       "Mov r0, r4097.xyzw\n"},
  };
  for (const auto& each : kCases) {
    InventedBindings bindings(program.Words());
    TranslatorInput input = bindings.InputFor(program.Words());
    input.options = {};
    input.constantBuffers = each.mode;
    EXPECT_EQ(Listing(input),
              "geometry shader\n" + std::string(each.declaration) + std::string(kCommon) + each.read + "End\n");
  }
}

// A vertex's input is named by the vertex and the register, either of which may be computed.
TEST(Translator, AVertexInputIsNamedByVertexAndRegister) {
  DxbcBuilder program = DeclaredProgram(ProgramType::Geometry);
  program.Add(Mov, {Dst(0), DxbcArg(OperandType::Input, {2, 1}).Swizzle("xyzw")});
  program.Add(Mov, {Dst(0), DxbcArg(OperandType::Input, {2, {Src(1, "x"), 1}}).Swizzle("xyzw")});
  program.Add(Mov, {Dst(0), DxbcArg(OperandType::Input, {{Src(1, "y"), 0}, 3}).Swizzle("xyzw")});
  program.Add(Mov, {Dst(0), DxbcArg(OperandType::Input, {{Src(1, "y"), 0}, {Src(1, "z"), 0}}).Swizzle("xyzw")});
  EXPECT_EQ(Listing(program), R"(geometry shader
Mov r0, v2[1].xyzw
Mov r0, v2[r1.xxxx + 1].xyzw
Mov r0, v0[r1.yyyy][3].xyzw
Mov r0, v0[r1.yyyy][r1.zzzz].xyzw
End
)");
}

TEST(Translator, MarksPhasesAndSubroutines) {
  DxbcBuilder program = DeclaredProgram(ProgramType::Hull);
  program.Add(HsDecls).Add(HsForkPhase).Add(DclHsForkPhaseInstanceCount, {}, {.trailing = {3}}).Add(Ret);
  program.Add(HsJoinPhase).Add(CallC, {Src(0, "x"), DxbcArg(OperandType::Label, {7})});
  for (u32 label : {7, 8}) program.Add(Label, {DxbcArg(OperandType::Label, {label})}).Add(Ret);
  EXPECT_EQ(Listing(program),
            "hull shader\nHsForkPhase(0x3)\nRet\nEndPhase\nHsJoinPhase\nCallZero r0.xxxx, 0x7\nEndPhase\n"
            "EndMain\nLabel 0x7\nRet\nLabel 0x8\nRet\nEnd\n");
}

// The declarations of the fork and join phases are recorded as the program's are; those of the control-point phase are
// not, so a viewport index that only the control points declare goes unreported.
TEST(Translator, RecordsTheDeclarationsOfTheForkAndJoinPhasesOnly) {
  const struct {
    dxbc::Opcode phase;
    bool reported;
  } kCases[] = {{HsControlPointPhase, false}, {HsForkPhase, true}, {HsJoinPhase, true}};
  for (const auto& c : kCases) {
    DxbcBuilder program = DeclaredProgram(ProgramType::Hull);
    program.Add(HsDecls).Add(c.phase);
    program.Add(DclOutputSiv, {DxbcArg(OperandType::Output, {0}).Mask("x")},
                {.trailing = {u32(dxbc::SystemValue::ViewportIndex)}});
    program.Add(Ret);
    ModelInput model(program, false);
    TranslatedIl il;
    ASSERT_EQ(TranslateDxbcToIl(model.input, il), TranslateResult::Ok);
    EXPECT_EQ(il.usage.Has(ShaderUsage::ViewportIndexOutput), c.reported) << ToUnderlying(c.phase);
  }
}

TEST(Translator, FetchesVertexInputs) {
  DxbcBuilder program = DeclaredProgram(ProgramType::Vertex);
  program.Add(DclInput, {DxbcArg(OperandType::Input, {1}).Mask("x")});
  program.Add(DclIndexRange, {DxbcArg(OperandType::Input, {1}).Mask("x")}, {.trailing = {1}});
  program.Add(Add, {Dst(0), DxbcArg(OperandType::Input, {1}).Swizzle("x"),
                    DxbcArg(OperandType::Input, {{Src(0, "x"), 1}}).Swizzle("x")});
  EXPECT_EQ(Listing(program, {{1, 2, 12, ToVertexFormat(DxgiFormat::B8G8R8X8Unorm), VertexStep::PerInstance, 41}}),
            R"(vertex shader
DclInput(0xa) v0.x___
DclInput(0xb) v1.x___
LoadFetchBase(0x8000){0x0} r4097.x___
LoadFetchBase(0x8000){0x1} r4098.x___
DclResourceRaw
DclIndexableTemp x0[2]
DclIndexRange v1, v1
DclLiteral l0, 0x29, 0x0, 0x0, 0x0
UDiv r4099.x___, v1.xxxx, l0
IAdd r4099.x___, r4099, r4098.xxxx
DclLiteral l1, 0xc, 0x0, 0x0, 0x0
Mov r4099._y__, l1.xxxx
Mov r4096, r4096.0001
DclLiteral l2, 0x2, 0x0, 0x0, 0x0
StructuredLoad(0x9000){0x1a, 0x0} r4096.xyz_, r4099, l2
Mov r4096.xyz_, r4096.zyxw
Mov x0[1], r4096
Add r0, r4096.xxxx, x0[r0.xxxx + 1].xxxx
End
)");
  EXPECT_EQ(ResultOf({.program = program.Words()}), TranslateResult::InputWithoutElement);
}

// Only a pixel shader's outputs are declared as halves. What passes between stages stays 32 bits wide: one register
// may hold values of both widths, and a stage that is compiled by itself cannot know what the next one reads.
TEST(Translator, DeclaresHalvesOnlyAmongThePixelShadersOutputs) {
  const auto declarations = [](ProgramType type) {
    DxbcBuilder program = DeclaredProgram(type);
    program.Add(type == ProgramType::Pixel ? DclInputPs : DclInput,
                {DxbcArg(OperandType::Input, {1}).Mask("xyzw").Half()});
    const DxbcArg output = DxbcArg(OperandType::Output, {0}).Mask("xyzw").Half();
    if (type == ProgramType::Pixel) {
      program.Add(DclOutput, {output});
    } else {
      program.Add(DclOutputSiv, {output}, {.trailing = {u32(dxbc::SystemValue::Position)}});
    }
    return Listing(program.Add(Ret));
  };
  EXPECT_THAT(declarations(ProgramType::Pixel), HasSubstr("\nDclInput(0x6) v1\nDclOutput(0x106) o0\n"));
  EXPECT_THAT(declarations(ProgramType::Domain), HasSubstr("\nDclInput(0x6) v1\nDclOutput o0\n"));
}

// The fetch declares the ids it counts by where the program does not, in the register that the other leaves free; it
// declares each vertex buffer once, and under the extended model once for each slot, by the table's id. A step rate
// of 0 reads the element at the base instance, and a format's missing channels read as (0, 0, 0, 1), integers too.
TEST(Translator, FetchesInputsAsTheirElementsAndTheProgramsOwnIdsSay) {
  const auto vertexProgram = [](std::initializer_list<u32> inputs, bool declaresVertexId) {
    DxbcBuilder program = DeclaredProgram(ProgramType::Vertex);
    program.Add(DclOutput, {DxbcArg(OperandType::Output, {0}).Mask("xyzw")});
    for (u32 input : inputs) program.Add(DclInput, {DxbcArg(OperandType::Input, {input}).Mask("xy")});
    if (declaresVertexId) {
      program.Add(DclInputSgv, {DxbcArg(OperandType::Input, {0}).Mask("x")},
                  {.trailing = {u32(dxbc::SystemValue::VertexId)}});
    }
    program.Add(Ret);
    return program;
  };
  constexpr u32 kVertexTable = 9;
  auto rootSignature = std::make_unique<IlcRootSignature>();
  rootSignature->vertexBuffers.slot = kVertexTable;
  const auto listing = [&](const DxbcBuilder& program, std::span<const VertexElement> layout, bool extended,
                           VertexFetchMode mode = VertexFetchMode::ResourceLoads) {
    return Listing({.program = program.Words(),
                    .options = extended ? TranslatorOption::ExtendedShaderModel : Flags<TranslatorOption>{},
                    .rootSignature = rootSignature.get(),
                    .inputLayout = layout,
                    .vertexFetch = mode});
  };
  const VertexFormat uint4 = ToVertexFormat(DxgiFormat::R32G32B32A32Uint);
  const VertexFormat float2 = ToVertexFormat(DxgiFormat::R32G32Float);
  const VertexElement sharedSlot[] = {{1, 3, 0, uint4, VertexStep::PerVertex, 0},
                                      {2, 3, 16, float2, VertexStep::PerInstance, 0}};
  const VertexElement ownSlots[] = {{1, 3, 0, uint4, VertexStep::PerVertex, 0},
                                    {2, 5, 16, float2, VertexStep::PerInstance, 0}};

  EXPECT_EQ(listing(vertexProgram({}, false), {}, false), R"(vertex shader
DclInput(0xa) v0.x___
DclInput(0xb) v1.x___
LoadFetchBase(0x8000){0x0} r4096.x___
LoadFetchBase(0x8000){0x1} r4097.x___
DclOutput(0x6) o0
Ret
End
)");
  EXPECT_THAT(listing(vertexProgram({}, true), {}, false), HasSubstr("shader\nDclInput(0xb) v1.x___\nLoadFetchBase"));
  EXPECT_EQ(listing(vertexProgram({1, 2}, false), sharedSlot, false), R"(vertex shader
DclInput(0xa) v0.x___
DclInput(0xb) v1.x___
LoadFetchBase(0x8000){0x0} r4098.x___
LoadFetchBase(0x8000){0x1} r4099.x___
DclResourceRaw(0x83)
DclOutput(0x6) o0
IAdd r4100.x___, v0.xxxx, r4098.xxxx
DclLiteral l0, 0x0, 0x0, 0x0, 0x0
Mov r4100._y__, l0.xxxx
DclLiteral l1, 0x0, 0x0, 0x0, 0x1
Mov r4096, l1
StructuredLoad(0x8083){0x5e} r4096.xy__, r4100
Mov r4100.x___, r4099.xxxx
DclLiteral l2, 0x10, 0x0, 0x0, 0x0
Mov r4100._y__, l2.xxxx
Mov r4097, r4097.0001
StructuredLoad(0x8083){0x7b} r4097.xy__, r4100
Ret
End
)");
  const std::string bound = listing(vertexProgram({1, 2}, false), ownSlots, true);
  EXPECT_THAT(bound, HasSubstr("\nDclResourceRaw(0x9)\nDclResourceRaw(0x9)\nDclOutput"));
  EXPECT_THAT(bound, HasSubstr("StructuredLoad(0x9009){0x5e, 0x0} r4096.xy__, r4100, l2\n"));
  const std::string fromViews = listing(vertexProgram({1, 2}, false), ownSlots, true, VertexFetchMode::UavLoads);
  EXPECT_THAT(fromViews, HasSubstr("\nDclUavRaw(0x9)\nDclUavRaw(0x9)\nDclOutput"));
  EXPECT_THAT(fromViews, HasSubstr("UavStructuredLoad(0x9007){0x5e0, 0x9} r4096.xy__, r4100, r4100\n"));
}

// Declarations stay where they stand, after code too, and a program of declarations alone closes nothing; a shader of
// another stage fetches nothing, whatever layout it is given.
TEST(Translator, KeepsDeclarationsWhereTheyStand) {
  DxbcBuilder declarations(ProgramType::Compute);
  declarations.Add(DclThreadGroup, {}, {.trailing = {8, 1, 1}});
  EXPECT_EQ(Listing(declarations), "compute shader\nDclThreadGroup(0x3) 0x8, 0x1, 0x1\nEnd\n");

  DxbcBuilder late = declarations;
  late.Add(DclTemps, {}, {.trailing = {2}})
      .Add(Mov, {Dst(0), Src(1)})
      .Add(DclIndexableTemp, {}, {.trailing = {0, 2, 4}})
      .Add(Ret);
  EXPECT_THAT(Listing(late), HasSubstr("\nMov r0, r1.xyzw\nDclIndexableTemp x0[2]\nRet\nEnd\n"));

  DxbcBuilder pixel(ProgramType::Pixel);
  pixel.Add(DclInputPs, {DxbcArg(OperandType::Input, {1}).Mask("x")}, {token::kInterpolation(2)}).Add(Ret);
  const VertexFormat float4 = ToVertexFormat(DxgiFormat::R32G32B32A32Float);
  const std::string listing = Listing(pixel, {{1, 0, 0, float4, VertexStep::PerVertex, 0}});
  EXPECT_THAT(listing, testing::Not(HasSubstr("LoadFetchBase")));
  EXPECT_THAT(listing, testing::Not(HasSubstr("Load(")));
}

TEST(Translator, AVertexShaderWithoutAFetchDeclaresItsInputs) {
  DxbcBuilder program = DeclaredProgram(ProgramType::Vertex);
  program.Add(DclInput, {DxbcArg(OperandType::Input, {1}).Mask("x")});
  program.Add(Mov, {DxbcArg(OperandType::Output, {0}), DxbcArg(OperandType::Input, {1}).Swizzle("x")});
  const InventedBindings bindings(program.Words());
  const auto expectDeclared = [&](TranslatorInput input) {
    EXPECT_EQ(Listing(input), "vertex shader\nDclInput(0x6) v1.x___\nMov o0.x___, v1.xxxx\nEnd\n");
  };
  TranslatorInput input = bindings.InputFor(program.Words());
  input.vertexFetch = VertexFetchMode::None;
  expectDeclared(input);
  input.vertexFetch = VertexFetchMode::ResourceLoads;
  input.options.Set(TranslatorOption::NoVertexFetch);
  expectDeclared(input);
}

TEST(Translator, NumbersLiteralsBeyond16Bits) {
  DxbcBuilder program = DeclaredProgram(ProgramType::Compute);
  for (u32 i = 0; i <= 0x10000; ++i) program.Add(Switch, {ImmediateArg({i})});
  TranslatedIl il;
  ASSERT_EQ(TranslateDxbcToIl({.program = program.Words()}, il), TranslateResult::Ok);
  EXPECT_THAT(std::vector(il.tokens.end() - 4, il.tokens.end()), testing::ElementsAre(114, 0x80200000, 1, 40));
}

// The header names the language of each model's program types; a type that a model lacks, or a model other than 4
// and 5, is marked as unknown for the compiler to refuse. The minor version plays no part, but 5.1 is taken only
// under the extended model. A program of no instructions is its header and its end.
TEST(Translator, WritesTheHeaderOfEachProgramTypeAndVersion) {
  const struct {
    ProgramType type;
    u32 major, minor;
    il::Language language;
    u32 version;
  } kCases[] = {
      {ProgramType::Pixel, 4, 1, il::Language::Pixel4, 0x10200},
      {ProgramType::Vertex, 4, 0, il::Language::Vertex4, 0x200},
      {ProgramType::Geometry, 5, 0, il::Language::Geometry5, 0x20200},
      {ProgramType::Compute, 4, 0, il::Language::Compute, 0x30200},
      {ProgramType::Compute, 5, 0, il::Language::Compute, 0x30200},
      {ProgramType::Hull, 5, 0, il::Language::Hull5, 0x40200},
      {ProgramType::Domain, 5, 1, il::Language::Domain5, 0x50200},
      {ProgramType::Hull, 4, 0, il::Language::Unknown, 0x60200},
      {ProgramType::Domain, 4, 1, il::Language::Unknown, 0x60200},
      {ProgramType::Pixel, 3, 0, il::Language::Unknown, 0x60200},
  };
  const IlcRootSignature nothingBound{};
  for (const auto& c : kCases) {
    const bool compute = c.type == ProgramType::Compute;
    std::vector<u32> program = {dxbc::VersionToken(c.type, c.major, c.minor).Word(), 0};
    if (compute) program.insert(program.end(), {ToUnderlying(DclThreadGroup) | token::kLength(4), 1, 1, 1});
    program.push_back(ToUnderlying(Ret) | token::kLength(1));
    program[1] = u32(program.size());
    TranslatedIl il;
    const bool extended = c.minor != 0;
    ASSERT_EQ(
        TranslateDxbcToIl(
            {program, extended ? TranslatorOption::ExtendedShaderModel : Flags<TranslatorOption>{}, &nothingBound}, il),
        TranslateResult::Ok);
    std::vector<u32> expected = {u32(c.language), c.version};
    if (compute) expected.insert(expected.end(), std::begin(kGroupOfOne), std::end(kGroupOfOne));
    expected.insert(expected.end(), {u32(il::Opcode::Ret), u32(il::Opcode::End)});
    EXPECT_EQ(std::vector(il.tokens.begin(), il.tokens.end()), expected);
    if (c.major == 5 && extended) {
      EXPECT_EQ(ResultOf({program}), TranslateResult::VersionRefused);
    }
  }
}

// What no valid program holds is refused with the instruction, its token and the fault; what Direct3D allows at the
// edge passes. Each program is a compute shader of model 5.1 that ends in a return.
TEST(Translator, RefusesByNameWhatNoValidProgramHolds) {
  const DxbcArg shared(OperandType::SharedMemory, {0});
  const auto structured = [](DxbcBuilder& program, u32 stride) {
    return program.Bind(DclResourceStructured, OperandType::Resource, 0, {.trailing = {stride}});
  };
  const auto group = [](std::vector<u32> size) {
    DxbcBuilder program(ProgramType::Compute, 1);
    program.Add(DclTemps, {}, {.trailing = {4}}).Add(DclThreadGroup, {}, {.trailing = std::move(size)});
    return program;
  };
  const auto array = [&](u32 elements, u32 components) {
    return group({1, 1, 1}).Add(DclIndexableTemp, {}, {.trailing = {0, elements, components}});
  };
  const auto load = [&](DxbcBuilder program, const DxbcArg& memory, u32 index, u32 offset) {
    return program.Add(LdStructured, {Dst(0, "x"), ImmediateArg({index}), ImmediateArg({offset}), memory.Swizzle("x")});
  };
  const struct {
    const char* name;
    std::function<DxbcBuilder()> program;
    const char* refusal;  // none: the program is translated
  } kCases[] = {
      {"stride 0",
       [&] {
         DxbcBuilder p = group({1, 1, 1});
         structured(p, 0);
         return p;
       },
       "instruction 2 (at token 8), dcl_resource_structured: a structure stride of 0 bytes, where Direct3D takes a "
       "multiple of 4 from 4 to 2048"},
      {"stride 3",
       [&] {
         DxbcBuilder p = group({1, 1, 1});
         structured(p, 3);
         return p;
       },
       "a structure stride of 3 "},
      {"stride past 2048",
       [&] {
         DxbcBuilder p = group({1, 1, 1});
         structured(p, 0xFFFFFFFC);
         return p;
       },
       "a structure stride of 4294967292 bytes"},
      {"stride 2048",
       [&] {
         DxbcBuilder p = group({1, 1, 1});
         structured(p, 2048);
         return p;
       },
       nullptr},
      {"view stride 0",
       [&] {
         DxbcBuilder p = group({1, 1, 1});
         p.Bind(DclUavStructured, OperandType::Uav, 0, {.trailing = {0}});
         return p;
       },
       "dcl_uav_structured: a structure stride of 0 bytes"},
      {"index range over an immediate",
       [&] {
         return group({1, 1, 1}).Add(DclIndexRange, {ImmediateArg({1})}, {.trailing = {2}});
       },
       "instruction 2 (at token 8), dcl_indexrange: a range of registers of operand type 4, where Direct3D takes "
       "inputs or outputs"},
      {"array of no elements", [&] { return array(0, 4); }, "x0 of 0 elements, where Direct3D allows 1 to 4096"},
      {"array of no components", [&] { return array(4, 0); }, "x0 of 0 components, where a register has 1 to 4"},
      {"array of 5 components", [&] { return array(4, 5); }, "x0 of 5 components"},
      {"array of one element", [&] { return array(1, 4); }, nullptr},
      {"array element past the end",
       [&] {
         return array(8, 4).Add(Mov, {DxbcArg(OperandType::IndexableTemp, {0, 8}).Mask("x"), Src(0, "x")});
       },
       "instruction 3 (at token 12), mov: x0[8], where x0 has 8 elements"},
      {"array component past its own",
       [&] {
         return array(8, 2).Add(Mov, {Dst(0, "x"), DxbcArg(OperandType::IndexableTemp, {0, 1}).Swizzle("z")});
       },
       "mov: component z of x0, which has 2"},
      {"array not declared",
       [&] {
         return array(8, 4).Add(Mov, {Dst(0, "x"), DxbcArg(OperandType::IndexableTemp, {1, 1}).Swizzle("x")});
       },
       "mov: x1, which the program does not declare"},
      {"shared memory of no bytes",
       [&] {
         return group({1, 1, 1}).Add(DclTgsmRaw, {shared}, {.trailing = {0}});
       },
       "dcl_tgsm_raw: g0 of 0 bytes, where Direct3D takes a multiple of 4 from 4 to 32768"},
      {"shared structures of stride 0",
       [&] {
         return group({1, 1, 1}).Add(DclTgsmStructured, {shared}, {.trailing = {0, 4}});
       },
       "dcl_tgsm_structured: g0 of a stride of 0 bytes"},
      {"shared memory past 32 KiB",
       [&] {
         return group({1, 1, 1}).Add(DclTgsmStructured, {shared}, {.trailing = {4, 8193}});
       },
       "g0 of 32772 bytes"},
      {"shared memory of 32 KiB",
       [&] {
         return group({1, 1, 1}).Add(DclTgsmStructured, {shared}, {.trailing = {4, 8192}});
       },
       nullptr},
      {"shared structure past the count",
       [&] {
         return load(group({1, 1, 1}).Add(DclTgsmStructured, {shared}, {.trailing = {8, 4}}), shared, 4, 0);
       },
       "ld_structured: structure 4 of g0, which has 4"},
      {"shared offset past the stride",
       [&] {
         return load(group({1, 1, 1}).Add(DclTgsmStructured, {shared}, {.trailing = {8, 4}}), shared, 3, 8);
       },
       "ld_structured: an offset of 8 bytes into g0, whose structures have 8"},
      {"shared memory not declared",
       [&] {
         return load(group({1, 1, 1}), shared, 0, 0);
       },
       "ld_structured: g0, which the program does not declare"},
      {"no temporaries declared",
       [] {
         return DxbcBuilder(ProgramType::Compute, 1)
             .Add(DclThreadGroup, {}, {.trailing = {1, 1, 1}})
             .Add(Mov, {Dst(0, "x"), ImmediateArg({1})});
       },
       "instruction 1 (at token 6), mov: r0, where the program declares 0 temporaries"},
      {"a temporary past those declared",
       [&] {
         return group({1, 1, 1}).Add(Mov, {Dst(4, "x"), Src(3, "x")});
       },
       "mov: r4, where the program declares 4 temporaries"},
      {"group of 65 in z",
       [&] {
         return group({1, 1, 65});
       },
       "dcl_thread_group: a thread group of 1x1x65 threads, where Direct3D allows 1 to 64 in z"},
      {"group of 0 in x",
       [&] {
         return group({0, 1, 1});
       },
       "a thread group of 0x1x1 threads"},
      {"group past 1024 threads",
       [&] {
         return group({32, 32, 2});
       },
       "a thread group of 32x32x2 threads, where Direct3D allows 1024 in all"},
      {"group of 1024 threads",
       [&] {
         return group({1024, 1, 1});
       },
       nullptr},
      {"no thread group", [] { return DxbcBuilder(ProgramType::Compute, 1).Add(DclTemps, {}, {.trailing = {1}}); },
       "the compute shader has no dcl_thread_group"},
      {"resource outside its range",
       [&] {
         DxbcBuilder p = group({1, 1, 1});
         structured(p, 4);
         return load(p, DxbcArg(OperandType::Resource, {0, 1}), 0, 0);
       },
       "ld_structured: t0 at register 1, outside its declared range 0 to 0"},
      {"view outside its range",
       [&] {
         DxbcBuilder p = group({1, 1, 1});
         p.Bind(DclUavStructured, OperandType::Uav, 0, {.trailing = {4}});
         return p.Add(StoreStructured,
                      {DxbcArg(OperandType::Uav, {0, 0x80000}).Mask("x"), Src(0, "x"), Src(0, "x"), Src(0, "x")});
       },
       "store_structured: u0 at register 524288, outside its declared range 0 to 0"},
      {"offset past the stride",
       [&] {
         DxbcBuilder p = group({1, 1, 1});
         return load(p, structured(p, 16), 0, 16);
       },
       "ld_structured: an offset of 16 bytes into t0, whose structures have 16"},
      {"offset at the last dword of the stride",
       [&] {
         DxbcBuilder p = group({1, 1, 1});
         return load(p, structured(p, 16), 0, 12);
       },
       nullptr},
      {"atomic offset past the stride",
       [&] {
         DxbcBuilder p = group({1, 1, 1});
         const DxbcArg view = p.Bind(DclUavStructured, OperandType::Uav, 0, {.trailing = {8}});
         return p.Add(AtomicIAdd, {view.Mask("x"), ImmediateArg({0, 8, 0, 0}), Src(0, "x")});
       },
       "atomic_iadd: an offset of 8 bytes into u0, whose structures have 8"},
  };
  const auto nothingBound = std::make_unique<IlcRootSignature>();
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    DxbcBuilder program = c.program();
    program.Add(Ret);
    const InventedBindings bindings(program.Words());
    TranslatorInput input = bindings.InputFor(program.Words());
    input.options.Set(TranslatorOption::ExtendedShaderModel, dxbc::VersionToken(program.Words()[0]).HasRanges());
    TranslatedIl il;
    const TranslateResult result = TranslateDxbcToIl(input, il);
    if (!c.refusal) {
      EXPECT_EQ(result, TranslateResult::Ok) << Describe(result, il);
      continue;
    }
    EXPECT_EQ(result, TranslateResult::Untranslatable);
    EXPECT_THAT(std::string(Describe(result, il)), HasSubstr(c.refusal));
  }
}

// What only the run knows is kept inside its memory: an index of a range stays in the range, an offset past a
// structure makes the index one past every view's records, and an address of shared memory is clamped into its
// declaration, for the dwords that the access moves.
TEST(Translator, KeepsComputedAddressesInsideTheirMemory) {
  DxbcBuilder program = DeclaredProgram(ProgramType::Compute, 1);
  program.Add(DclResourceStructured, {DxbcArg(OperandType::Resource, {0, 2, 4})}, {.trailing = {16, 0}});
  const DxbcArg shared(OperandType::SharedMemory, {0});
  program.Add(DclTgsmStructured, {shared}, {.trailing = {16, 8}});
  const DxbcArg chosen = DxbcArg(OperandType::Resource, {0, {Src(1, "x"), 0}}).Swizzle("x");
  program.Add(LdStructured, {Dst(0, "x"), ImmediateArg({0}), ImmediateArg({4}), chosen});
  program.Add(LdStructured,
              {Dst(0, "x"), Src(1, "y"), Src(1, "z"), DxbcArg(OperandType::Resource, {0, 3}).Swizzle("x")});
  program.Add(StoreStructured, {shared.Mask("xy"), Src(1, "y"), Src(1, "z"), Src(2)});
  EXPECT_THAT(Listing(program), HasSubstr("Mov r4098.x___, r1.xxxx\n"
                                          "DclLiteral l2, 0xfffffffe, 0x0, 0x0, 0x0\n"
                                          "IAdd r4099.x___, r4098.xxxx, l2\n"
                                          "DclLiteral l3, 0x2, 0x0, 0x0, 0x0\n"
                                          "UMin r4100.x___, r4099.xxxx, l3\n"
                                          "DclLiteral l4, 0x2, 0x0, 0x0, 0x0\n"
                                          "IAdd r4100.x___, r4100.xxxx, l4\n"
                                          "StructuredLoad(0x1003){0x10} r4096.x___, r4097, r4100.xxxx\n"
                                          "Mov r0.x___, r4096.xxxx\n"
                                          "Precise(0x1)\n"
                                          "Mov r4102.x___, r1.yyyy\n"
                                          "Precise(0x2)\n"
                                          "Mov r4102._y__, r1.zzzz\n"
                                          "DclLiteral l5, 0x10, 0x0, 0x0, 0x0\n"
                                          "UGe r4103.x___, r4102.yyyy, l5\n"
                                          "Or r4102.x___, r4102.xxxx, r4103.xxxx\n"
                                          "DclLiteral l6, 0x3, 0x0, 0x0, 0x0\n"
                                          "StructuredLoad(0x1003){0x10} r4101.x___, r4102, l6\n"
                                          "Mov r0.x___, r4101.xxxx\n"
                                          "DclLiteral l7, 0x7, 0x0, 0x0, 0x0\n"
                                          "UMin r4104.x___, r1.yyyy, l7\n"
                                          "DclLiteral l8, 0x8, 0x0, 0x0, 0x0\n"
                                          "UMin r4105.x___, r1.zzzz, l8\n"
                                          "SharedStore mem0.xy__, r4104.xxxx, r4105.xxxx, r2.xyzw\n"));

  // An immediate of 64 bits holds two words, and the offset is the second: only the run's check sees it.
  DxbcBuilder wide = DeclaredProgram(ProgramType::Compute);
  const DxbcArg view = wide.Bind(DclUavStructured, OperandType::Uav, 0, {.trailing = {16}});
  wide.Add(StoreStructured,
           {view.Mask("x"), ImmediateArg({0}), ImmediateArg({0, 0x100000}, OperandType::Immediate64), Src(0, "x")});
  EXPECT_THAT(Listing(wide), HasSubstr("UGe r4097.x___, r4096.yyyy, l2\n"
                                       "Or r4096.x___, r4096.xxxx, r4097.xxxx\n"));
}

// A length that reaches no further than the header decodes nothing: the program is its header and its end. A length
// beyond the words given, or a program without its version and length, names what is wrong.
TEST(Translator, TranslatesAProgramWithoutInstructionsAndRefusesABadLength) {
  const u32 version = dxbc::VersionToken(ProgramType::Pixel, 5, 0).Word();
  for (const u32 length : {0u, 1u, 2u}) {
    TranslatedIl il;
    ASSERT_EQ(TranslateDxbcToIl({std::vector<u32>{version, length, ToUnderlying(Ret) | token::kLength(1)}}, il),
              TranslateResult::Ok)
        << length;
    EXPECT_THAT(std::vector(il.tokens.begin(), il.tokens.end()),
                testing::ElementsAre(u32(il::Language::Pixel5), 0x10200, u32(il::Opcode::End)))
        << length;
  }
  const struct {
    std::vector<u32> program;
    const char* refusal;
  } kCases[] = {
      {{version, 9, ToUnderlying(Ret) | token::kLength(1)}, "the program's length token says 9 tokens, where it has 3"},
      {{version}, "the program has no version and length"},
  };
  for (const auto& c : kCases) {
    TranslatedIl il;
    const TranslateResult result = TranslateDxbcToIl({c.program}, il);
    EXPECT_EQ(result, TranslateResult::Untranslatable);
    EXPECT_EQ(Describe(result, il), c.refusal);
  }
}

TEST(Translator, RefusesWithACode) {
  const auto nothingBound = std::make_unique<IlcRootSignature>();
  const auto translate = [&](const std::vector<u32>& words) {
    return ResultOf({words, TranslatorOption::ExtendedShaderModel, nothingBound.get()});
  };
  const DxbcBuilder empty = DeclaredProgram(ProgramType::Compute, 1);
  EXPECT_EQ(ResultOf({}), TranslateResult::NoProgram);
  EXPECT_EQ(ResultOf({empty.Words()}), TranslateResult::VersionRefused);
  EXPECT_EQ(ResultOf({empty.Words(), TranslatorOption::ExtendedShaderModel}), TranslateResult::NoRootSignature);
  EXPECT_EQ(translate(empty.Words()), TranslateResult::Ok);

  const u32 version = empty.Words()[0];
  DxbcBuilder unbound = empty;
  unbound.Bind(DclUavRaw, OperandType::Uav, 0, {});
  const std::vector<u32> malformed[] = {
      unbound.Words(),
      {version, 100},
      {version, 3, ToUnderlying(Ret)},
      {version, 3, ToUnderlying(Mov) | token::kLength(5)},
      {version, 4, ToUnderlying(CustomData), 1},
      DxbcBuilder(empty).Add(dxbc::Opcode(120)).Words(),
      DxbcBuilder(empty).Add(Mov, {Dst(0)}).Words(),
      DxbcBuilder(empty).Add(Mov, {Dst(4096), Src(0)}).Words(),
      DxbcBuilder(empty).Add(DclOutputSiv, {Dst(0)}, {.trailing = {500}}).Words(),
      DxbcBuilder(empty).Add(DclSampler, {DxbcArg(OperandType::Sampler, {128, 0, 0})}, {.trailing = {0}}).Words(),
  };
  for (const auto& words : malformed)
    EXPECT_EQ(translate(words), TranslateResult::Untranslatable) << &words - malformed;
}

TEST(Translator, ReportsEveryFailedAllocation) {
  const dxbc::Container shader = LoadDxbc(TestFile("jobs/instancing.vs.dxbc"));
  const InventedBindings bindings(shader.program, shader.inputs);
  for (size_t successes = 0;; ++successes) {
    platform::testing::FailHeapAllocationAfter(successes);
    const TranslateResult result = ResultOf(bindings.InputFor(shader.program));
    if (platform::testing::HeapFailurePending()) break;
    EXPECT_EQ(result, TranslateResult::OutOfMemory);
  }
  platform::testing::FailHeapAllocationAfter(std::nullopt);
  EXPECT_EQ(platform::testing::LiveHeapBlocks(), 0u);
}

}  // namespace
}  // namespace qor::test
