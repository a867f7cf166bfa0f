#include <gmock/gmock.h>

#include <random>
#include <set>

#include "common/il/instruction.h"
#include "common/il/printer.h"
#include "driver/shader/translator_a/line_program.h"
#include "driver/shader/translator_a/translator.h"
#include "platform/posix/testing.h"
#include "tests/support/dxbc_builder.h"
#include "tests/support/dxbc_samples.h"
#include "tests/support/il_check.h"
#include "tests/support/test_files.h"
#include "tools/qorc/offline_compiler.h"

namespace qor::test {
namespace {

using enum dxbc::Opcode;
using dxbc::OperandType;
using dxbc::ProgramType;
using testing::ElementsAre;
using testing::ElementsAreArray;
namespace token = dxbc::opcode_token;

DxbcArg Dst(u32 temp, std::string_view mask = "xyzw") { return TempArg(temp).Mask(mask); }
DxbcArg Src(u32 temp, std::string_view swizzle = "xyzw") { return TempArg(temp).Swizzle(swizzle); }

std::vector<u32> Tokens(const IlTranslationResult& result) { return {result.Tokens().begin(), result.Tokens().end()}; }

// The tokens after the header, up to the end instruction.
std::vector<u32> Body(const IlTranslationResult& result) {
  const std::vector<u32> tokens = Tokens(result);
  return {tokens.begin() + il::kHeaderTokens, tokens.end() - 1};
}

Owned<IlTranslationResult> Translate(const DxbcBuilder& program, const TranslatorOptions& options = {}) {
  Owned<IlTranslationResult> result = TranslateShader(options, program.Words());
  if (result) {
    EXPECT_EQ(FindIlFault(result->Tokens()), "") << il::PrintProgram(result->Tokens());
  }
  return result;
}

// The compiler takes the layered road's programs here as the Direct3D 12 road lays out its bindings, one register in
// each place. Vertex shaders need the layered road's own fetch shader, and arrays of bindings and the counters of
// views its own user data, which come with its hardware layer: those are translated and checked, not compiled.
TEST(LayeredTranslator, TranslatesEveryJobIntoAWellFormedProgramThatCompiles) {
  const std::set<std::string> refused = {};
  const std::set<std::string> notCompiled = {"buffer_counter.cs.dxbc",   "descriptor_arrays.cs.dxbc",
                                             "descriptor_lanes.cs.dxbc", "static_samplers.cs.dxbc",
                                             "texture_arrays.cs.dxbc",   "varying_indices.cs.dxbc"};
  qorc::OfflineCompiler compiler(qorc::OfflineCompiler::kLastGeneration, sc::SCOptimizationLevel::O2);
  u32 compiled = 0;
  for (const auto& path : TestFiles("jobs", ".dxbc")) {
    SCOPED_TRACE(path);
    const std::string name = path.filename().string();
    const dxbc::Container shader = LoadDxbc(path);
    const Owned<IlTranslationResult> result = TranslateShader({}, shader.program);
    ASSERT_EQ(!result, refused.contains(name));
    if (!result) continue;
    ASSERT_EQ(FindIlFault(result->Tokens()), "") << il::PrintProgram(result->Tokens());
    if (result->Language() == il::Language::Vertex5 || notCompiled.contains(name)) continue;
    EXPECT_TRUE(compiler.Compile(result->Tokens(), qorc::InventedBindings(shader.program, shader.inputs), nullptr,
                                 LayoutMode::Expanded))
        << compiler.DescribeFailure() << "\n"
        << il::PrintProgram(result->Tokens());
    ++compiled;
  }
  EXPECT_GT(compiled, 80u);
}

TEST(LayeredTranslator, CompilesTheDefaultPixelShader) {
  const std::span<const u32> kProgram = kDefaultPixelShader;
  const Owned<IlTranslationResult> result = TranslateShader({}, kProgram);
  ASSERT_TRUE(result);
  ASSERT_EQ(FindIlFault(result->Tokens()), "");
  EXPECT_EQ(result->Language(), il::Language::Pixel4);
  EXPECT_EQ(result->info.patchRecords.size(), 2u) << "an exit at the end, and the copy of o0";
  qorc::OfflineCompiler compiler(qorc::OfflineCompiler::kLastGeneration, sc::SCOptimizationLevel::O2);
  EXPECT_TRUE(compiler.Compile(result->Tokens(), qorc::InventedBindings(kProgram), nullptr, LayoutMode::Expanded))
      << compiler.DescribeFailure() << "\n"
      << il::PrintProgram(result->Tokens());
}

std::vector<u32> WithVersion(const DxbcBuilder& program, ProgramType type, u32 major, u32 minor) {
  std::vector<u32> words = program.Words();
  words[0] = dxbc::VersionToken(type, major, minor).Word();
  return words;
}

TEST(LayeredTranslator, WritesTheHeaderOfEachProgramTypeAndVersion) {
  struct Case {
    ProgramType type;
    u32 major, minor;
    il::Language language;
    u32 version;
  };
  const Case cases[] = {
      {ProgramType::Vertex, 5, 0, il::Language::Vertex5, 0x200},
      {ProgramType::Compute, 4, 0, il::Language::Compute, 0x30200},
      {ProgramType::Compute, 5, 0, il::Language::Compute, 0x30200},
      {ProgramType::Pixel, 4, 1, il::Language::Pixel4, 0x10200},
      {ProgramType::Hull, 5, 0, il::Language::Hull5, 0x40200},
      {ProgramType::Domain, 5, 0, il::Language::Domain5, 0x50200},
  };
  const DxbcBuilder program = DxbcBuilder(ProgramType::Vertex).Add(Ret);
  for (const Case& c : cases) {
    const Owned<IlTranslationResult> result = TranslateShader({}, WithVersion(program, c.type, c.major, c.minor));
    ASSERT_TRUE(result);
    EXPECT_EQ(result->Language(), c.language);
    const std::vector<u32> tokens = Tokens(*result);
    EXPECT_EQ(tokens[0], u32(c.language));
    EXPECT_EQ(tokens[1], c.version);
    EXPECT_EQ(tokens.back(), u32(il::Opcode::End));
  }
  EXPECT_FALSE(TranslateShader({}, WithVersion(program, ProgramType::Hull, 4, 0)));
  EXPECT_FALSE(TranslateShader({}, WithVersion(program, ProgramType::Vertex, 3, 0)));
}

TEST(LayeredTranslator, EncodesOperands) {
  const DxbcArg cb(OperandType::ConstantBuffer, {0, 5});
  const DxbcArg indexable(OperandType::IndexableTemp, {1, DxbcArgIndex(Src(2, "y"), 3)});
  struct Case {
    const char* what;
    DxbcBuilder program;
    std::vector<u32> body;
  };
  const Case cases[] = {
      {"plain", DxbcBuilder(ProgramType::Compute).Add(Mov, {Dst(0), Src(1)}), {71, 0x40000, 0x40001}},
      {"modified",
       DxbcBuilder(ProgramType::Compute)
           .Add(Mov, {Dst(0, "x"), Src(1, "y").Modified(dxbc::extended_operand::kNegate(1))}, {token::kSaturate(1)}),
       {71, 0x440000, 0x101, 0x440001, 0x9999}},
      // The extended operand token comes before the value: the literal holds 7, and the source negates it.
      {"negated literal",
       DxbcBuilder(ProgramType::Compute)
           .Add(Mov, {Dst(0, "x"), ImmediateArg({7}).Modified(dxbc::extended_operand::kNegate(1))}),
       {121, 0x200000, 7, 7, 7, 7, 71, 0x440000, 0x01, 0x600000, 0xBA98}},
      {"constant",
       DxbcBuilder(ProgramType::Compute).Add(Mov, {Dst(0, "x"), cb.Swizzle("x")}),
       {71, 0x440000, 0x01, 0x45f0000, 0x0000, 5}},
      {"relative",
       DxbcBuilder(ProgramType::Compute).Add(Mov, {Dst(0), indexable.Swizzle("xyzw")}),
       {71, 0x40000, 0x51e0001, 0x440002, 0x1111, 3}},
      {"precise",
       DxbcBuilder(ProgramType::Compute).Add(Add, {Dst(0), Src(1), Src(2)}, {token::kPreciseMask(3)}),
       {0x30161, 3, 0x40000, 0x40001, 0x40002}},
      {"stencil reference",
       DxbcBuilder(ProgramType::Pixel).Add(Mov, {DxbcArg(OperandType::StencilRef), Src(1, "x")}),
       {71, 0x5b0000, 0, 0x440001, 0x0000}},
      // The stream adds the nested register's value to the number, so a computed vertex is numbered 0 and not by the
      // register that computes it.
      {"computed vertex",
       DxbcBuilder(ProgramType::Geometry)
           .Add(Mov, {Dst(0), DxbcArg(OperandType::Input, {DxbcArgIndex(Src(3, "y")), 2}).Swizzle("xyzw")}),
       {71, 0x40000, 0x3210000, 0x440003, 0x1111, 0x210002}},
      // Nothing is written to a literal: its token has an empty mask, and the compiler refuses it as a destination.
      {"immediate destination",
       DxbcBuilder(ProgramType::Compute).Add(Mov, {ImmediateArg({5}), Src(1, "x")}),
       {121, 0x200000, 5, 5, 5, 5, 71, 0x600000 | 0x400000, 0, 0x440001, 0x0000}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Owned<IlTranslationResult> result = Translate(c.program);
    ASSERT_TRUE(result);
    EXPECT_THAT(Body(*result), ElementsAreArray(c.body));
  }
}

// An immediate destination names the literal that its values were declared as, also where literals were declared
// before it and where its token claims an index: a literal that nothing declared makes the stream malformed.
TEST(LayeredTranslator, AnImmediateDestinationNamesItsOwnLiteral) {
  DxbcBuilder program(ProgramType::Compute);
  program.Add(Mov, {Dst(0, "x"), ImmediateArg({3})});
  program.Add(Mov, {ImmediateArg({5}), Src(1, "x")});
  const Owned<IlTranslationResult> result = Translate(program);
  ASSERT_TRUE(result);
  const std::string text = il::PrintProgram(result->Tokens());
  EXPECT_NE(text.find("Mov l1.____"), std::string::npos) << text;
  EXPECT_EQ(FindIlFault(result->Tokens()), "") << text;
}

// Conditions choose their opcode by the test bit; hull phases end one another, take their instance counts from the
// declaration that follows them, and the last ends before the subroutines; a stream is named in the control bits and
// marked as used; custom data is a constant buffer of its words when it is one, else nothing.
TEST(LayeredTranslator, TranslatesFlowAndTheStructureOfStages) {
  const DxbcArg x0 = Src(0, "x");
  const DxbcArg label = DxbcArg(OperandType::Label, {1});
  namespace custom = dxbc::opcode_token;
  struct Case {
    const char* what;
    DxbcBuilder program;
    std::vector<u32> body;
    Flags<ShaderInfoFlag> flags = {};
  };
  const Case cases[] = {
      {"if zero", DxbcBuilder(ProgramType::Compute).Add(If, {x0}), {111, 0x440000, 0x0000}},
      {"if not zero",
       DxbcBuilder(ProgramType::Compute).Add(If, {x0}, {token::kTestsNonZero(1)}),
       {112, 0x440000, 0x0000}},
      {"conditional call",
       DxbcBuilder(ProgramType::Compute)
           .Add(CallC, {x0, label}, {token::kTestsNonZero(1)})
           .Add(Ret)
           .Add(Label, {label})
           .Add(Ret),
       {104, 0x440000, 0x0000, 1, 115, 43, 50, 1, 115}},
      {"phases",
       DxbcBuilder(ProgramType::Hull)
           .Add(HsControlPointPhase)
           .Add(Ret)
           .Add(HsForkPhase)
           .Add(DclHsForkPhaseInstanceCount, {}, {.trailing = {4}})
           .Add(Ret),
       {305, 115, 308, 0x40132, 115, 308}},
      {"phases before subroutines",
       DxbcBuilder(ProgramType::Hull).Add(HsJoinPhase).Add(Ret).Add(Label, {label}).Add(Ret),
       {0x10133, 115, 308, 43, 50, 1, 115}},
      {"stream",
       DxbcBuilder(ProgramType::Geometry).Add(EmitStream, {DxbcArg(OperandType::Stream, {2})}),
       {0x20122},
       StreamFlag(2)},
      {"immediate constant buffer",
       DxbcBuilder(ProgramType::Compute)
           .Add(CustomData, {}, {custom::kCustomDataClass(custom::kImmConstantBufferClass), {1, 2, 3, 4, 5, 6, 7, 8}}),
       {0x80000076, 8, 1, 2, 3, 4, 5, 6, 7, 8}},
      {"comment", DxbcBuilder(ProgramType::Compute).Add(CustomData, {}, {custom::kCustomDataClass(0), {1, 2}}), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Owned<IlTranslationResult> result = Translate(c.program);
    ASSERT_TRUE(result);
    EXPECT_THAT(Body(*result), ElementsAreArray(c.body)) << il::PrintProgram(result->Tokens());
    EXPECT_TRUE(result->info.flags.HasAll(c.flags));
  }
}

// Each declaration gives its tokens, with its codes mapped to QORIL's; the ids that the hardware supplies need none.
// A pixel shader's body goes on with its copy-out, so the tokens of the declaration are its first ones.
TEST(LayeredTranslator, WritesEachDeclarationWithItsCodes) {
  using dxbc::Dimension;
  const DxbcArg input = DxbcArg(OperandType::Input, {1});
  const DxbcArg uav = DxbcArg(OperandType::Uav, {1});
  constexpr u32 kPosition = u32(dxbc::SystemValue::Position);
  constexpr u32 kLinearCentroid = 3, kTriangleStrip = 5, kPatchOf3 = 10, kQuad = 3, kFractionalOdd = 3;
  constexpr u32 kFloats = 0x5555;
  struct Case {
    const char* what;
    DxbcBuilder program;
    std::vector<u32> tokens;
    TranslatorOptions options = {};
  };
  const auto pixel = [] { return DxbcBuilder(ProgramType::Pixel); };
  const auto compute = [] { return DxbcBuilder(ProgramType::Compute); };
  const Case cases[] = {
      {"input of a system value",
       DxbcBuilder(ProgramType::Vertex)
           .Add(DclInputSiv, {DxbcArg(OperandType::Input, {0}).Mask("xyzw")}, {.trailing = {kPosition}}),
       {126, 0x210000}},
      {"interpolated input",
       pixel().Add(DclInputPs, {input.Mask("xy")}, {token::kInterpolation(kLinearCentroid)}),
       {0x66007E, 0x610001, 0x05}},
      {"input interpolated at each sample",
       pixel().Add(DclInputPs, {input.Mask("xy")}, {token::kInterpolation(kLinearCentroid)}),
       {0xC6007E, 0x610001, 0x05},
       {.sampleRateInterpolation = true}},
      {"input of each vertex, in the whole",
       DxbcBuilder(ProgramType::Geometry).Add(DclInput, {DxbcArg(OperandType::Input, {3, 1}).Mask("xyzw")}),
       {0x6007E, 0x2210003, 0x210001}},
      {"input of each vertex, in part",
       DxbcBuilder(ProgramType::Geometry).Add(DclInput, {DxbcArg(OperandType::Input, {3, 1}).Mask("xy")}),
       {0x6007E, 0x2610003, 0x05, 0x610001}},
      {"thread id", compute().Add(DclInput, {DxbcArg(OperandType::ThreadId).Mask("xyz")}), {}},
      {"global flags", compute().Add(DclGlobalFlags, {}, {token::kRefactoringAllowed(1)}), {0x1015D}},
      {"global flags that may not refactor",
       compute().Add(DclGlobalFlags, {}, {token::kRefactoringAllowed(1)}),
       {},
       {.precisionMode = 1}},
      {"texture",
       compute().Add(DclResource, {DxbcArg(OperandType::Resource, {3})},
                     {token::kDimension(Dimension::Texture2D), {kFloats}}),
       {0x2030080, 0xB6D00000}},
      {"multisampled texture and its fragment mask",
       pixel().Add(DclResource, {DxbcArg(OperandType::Resource, {2})},
                   {token::kDimension(Dimension::Texture2DMs), {kFloats}}),
       {0x5020080, 0xB6D00000, 0x2820080, 0x92400000},
       {.msaaLoadMode = 2, .msaaLoadResourceLimit = 8}},
      {"multisampled texture beyond the limit",
       pixel().Add(DclResource, {DxbcArg(OperandType::Resource, {2})},
                   {token::kDimension(Dimension::Texture2DMs), {kFloats}}),
       {0x5020080, 0xB6D00000, u32(il::Opcode::Ret)},
       {.msaaLoadMode = 2, .msaaLoadResourceLimit = 2}},
      {"output topology",
       DxbcBuilder(ProgramType::Geometry).Add(DclOutputTopology, {}, {token::kDeclaredValue(kTriangleStrip)}),
       {0x2007C}},
      {"input patch",
       DxbcBuilder(ProgramType::Geometry).Add(DclInputPrimitive, {}, {token::kDeclaredValue(kPatchOf3)}),
       {0x70078}},
      {"index range", compute().Add(DclIndexRange, {input.Mask("x")}, {.trailing = {3}}), {20, 0x210001, 0x210003}},
      {"typed view in one token",
       compute().Add(DclUavTyped, {uav}, {token::kDimension(Dimension::Texture2D), {kFloats}}),
       {0x25100DD}},
      {"typed view in two",
       compute().Add(DclUavTyped, {uav}, {token::kDimension(Dimension::Texture2D), {kFloats}}),
       {0x101A7, 0x25},
       {.typedUavDeclMode = 1}},
      {"function table", compute().Add(DclFunctionTable, {}, {.trailing = {2, 2, 5, 6}}), {0x2013A, 2, 5, 6}},
      {"tessellator domain",
       DxbcBuilder(ProgramType::Hull).Add(DclTessellatorDomain, {}, {token::kTessDomain(kQuad)}),
       {0x20135}},
      {"tessellator partitioning",
       DxbcBuilder(ProgramType::Hull).Add(DclTessellatorPartitioning, {}, {token::kTessMode(kFractionalOdd)}),
       {0x20136}},
      {"control points",
       DxbcBuilder(ProgramType::Hull).Add(DclInputControlPointCount, {}, {token::kDeclaredValue(3)}),
       {302, 3}},
      {"geometry instances", DxbcBuilder(ProgramType::Geometry).Add(DclGsInstances, {}, {.trailing = {4}}), {0x40130}},
      {"stream", DxbcBuilder(ProgramType::Geometry).Add(DclStream, {DxbcArg(OperandType::Stream, {1})}), {0x1015C}},
      {"constant buffer",
       compute().Add(DclConstantBuffer, {DxbcArg(OperandType::ConstantBuffer, {2, 16})}),
       {118, 0x41F0002, 16}},
      {"indexable temporary", compute().Add(DclIndexableTemp, {}, {.trailing = {1, 8, 4}}), {119, 0x41E0001, 8}},
      {"output vertices", DxbcBuilder(ProgramType::Geometry).Add(DclMaxOut, {}, {.trailing = {12}}), {0xC007A}},
      {"primitive id",
       DxbcBuilder(ProgramType::Geometry).Add(DclInput, {DxbcArg(OperandType::PrimitiveId)}),
       {0x9007E}},
      {"output of the render-target index",
       DxbcBuilder(ProgramType::Geometry)
           .Add(DclOutputSiv, {DxbcArg(OperandType::Output, {1}).Mask("x")},
                {.trailing = {u32(dxbc::SystemValue::RenderTargetIndex)}}),
       {0x11007D}},
      {"raw view", compute().Add(DclUavRaw, {uav}), {0x100DE}},
      {"structured view", compute().Add(DclUavStructured, {uav}, {.trailing = {16}}), {0x100DF, 16}},
      {"raw resource", compute().Add(DclResourceRaw, {DxbcArg(OperandType::Resource, {3})}), {0x30102}},
      {"structured resource",
       compute().Add(DclResourceStructured, {DxbcArg(OperandType::Resource, {3})}, {.trailing = {20}}),
       {0x30103, 20}},
      {"raw shared memory",
       compute().Add(DclTgsmRaw, {DxbcArg(OperandType::SharedMemory, {0})}, {.trailing = {256}}),
       {0x106, 256}},
      {"structured shared memory",
       compute().Add(DclTgsmStructured, {DxbcArg(OperandType::SharedMemory, {1})}, {.trailing = {8, 4}}),
       {0x10107, 8, 4}},
      {"thread group", compute().Add(DclThreadGroup, {}, {.trailing = {8, 4, 2}}), {0x300D4, 8, 4, 2}},
      {"interface", compute().Add(DclInterface, {}, {.trailing = {2, 3, 4 << 16 | 1, 7}}), {0x2013B, 4, 3, 1, 7}},
      {"function body", compute().Add(DclFunctionBody, {}, {.trailing = {5}}), {313, 5}},
      {"tessellation factor",
       DxbcBuilder(ProgramType::Hull).Add(DclHsMaxTessFactor, {}, {.trailing = {0x41800000}}),
       {312, 0x41800000}},
      {"tessellator output primitive",
       DxbcBuilder(ProgramType::Hull).Add(DclTessellatorOutputPrimitive, {}, {token::kTessMode(4)}),
       {0x30137}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Owned<IlTranslationResult> result = TranslateShader(c.options, DxbcBuilder(c.program).Add(Ret).Words());
    ASSERT_TRUE(result);
    const std::vector<u32> body = Body(*result);
    ASSERT_GE(body.size(), c.tokens.size());
    EXPECT_THAT(std::vector(body.begin(), body.begin() + c.tokens.size()), ElementsAreArray(c.tokens))
        << il::PrintProgram(result->Tokens());
    if (c.tokens.empty()) {
      EXPECT_EQ(body, std::vector<u32>{u32(il::Opcode::Ret)});
    }
  }
}

// What later instructions and the companion shaders need of the declarations is kept in the shader information.
TEST(LayeredTranslator, KeepsWhatItsDeclarationsDeclareInTheShaderInformation) {
  const auto translate = [](const DxbcBuilder& program) {
    Owned<IlTranslationResult> result = TranslateShader({.minPrecision = true}, DxbcBuilder(program).Add(Ret).Words());
    EXPECT_TRUE(result);
    return result;
  };
  const Owned<IlTranslationResult> pixel =
      translate(DxbcBuilder(ProgramType::Pixel)
                    .Add(DclOutput, {DxbcArg(OperandType::Output, {0}).Mask("xyzw")})
                    .Add(DclOutput, {DxbcArg(OperandType::Output, {2}).Mask("xyzw").Half()})
                    .Add(DclResource, {DxbcArg(OperandType::Resource, {5})},
                         {token::kDimension(dxbc::Dimension::Texture2D), {0x5555}})
                    .Add(DclConstantBuffer, {DxbcArg(OperandType::ConstantBuffer, {3, 4})})
                    .Add(DclUavRaw, {DxbcArg(OperandType::Uav, {1})}));
  ASSERT_TRUE(pixel);
  EXPECT_EQ(pixel->info.pixelOutputsWritten, 0b101u);
  EXPECT_EQ(pixel->info.halfPixelOutputs, 0b100u);
  EXPECT_EQ(pixel->info.resourceRegisters, 6u);
  EXPECT_EQ(pixel->info.constantBuffers, 4u);
  EXPECT_EQ(pixel->info.flags, Flags<ShaderInfoFlag>({ShaderInfoFlag::TypedResource, ShaderInfoFlag::Uav}));

  const Owned<IlTranslationResult> geometry =
      translate(DxbcBuilder(ProgramType::Geometry)
                    .Add(DclOutputSiv, {DxbcArg(OperandType::Output, {1}).Mask("x")},
                         {.trailing = {u32(dxbc::SystemValue::RenderTargetIndex)}}));
  ASSERT_TRUE(geometry);
  EXPECT_EQ(geometry->info.flags, Flags<ShaderInfoFlag>(ShaderInfoFlag::RenderTargetIndexOutput));
  EXPECT_EQ(geometry->info.pixelOutputsWritten, 0u);

  const Owned<IlTranslationResult> compute =
      translate(DxbcBuilder(ProgramType::Compute)
                    .Add(DclThreadGroup, {}, {.trailing = {8, 4, 2}})
                    .Add(DclInterface, {}, {.trailing = {2, 3, 4 << 16 | 1, 7}}));
  ASSERT_TRUE(compute);
  EXPECT_THAT(compute->info.threadGroupSize, ElementsAre(8, 4, 2));
  EXPECT_EQ(compute->info.interfaceSlots, 6u);
  EXPECT_EQ(compute->info.flags, Flags<ShaderInfoFlag>(ShaderInfoFlag::Interface));
}

// A texture access names its resource and sampler in the instruction token; a gather channel and texel offsets
// follow it, and a resource swizzle is applied by a move from a temporary. The tail of each body is checked.
TEST(LayeredTranslator, EncodesTextureAccesses) {
  namespace ext = dxbc::extended_opcode;
  const auto resource = [](u32 number, std::string_view swizzle) {
    return DxbcArg(OperandType::Resource, {number}).Swizzle(swizzle);
  };
  const auto sampler = [](u32 number, std::string_view swizzle) {
    return DxbcArg(OperandType::Sampler, {number}).Swizzle(swizzle);
  };
  const u32 offsets = ext::kType(ext::kTexelOffsets) | ext::OffsetOf(0)(1) | ext::OffsetOf(1)(0xF);
  const DxbcBuilder::Extras texture2d{token::kDimension(dxbc::Dimension::Texture2D), {0x5555}};
  struct Case {
    const char* what;
    DxbcBuilder program;
    std::vector<u32> tail;
    u32 samplers = 0;
    TranslatorOptions options = {};
    Flags<ShaderInfoFlag> flags = {};
  };
  const DxbcArg x1 = Src(1, "x");
  const Case cases[] = {
      {"sample",
       DxbcBuilder(ProgramType::Pixel).Add(Sample, {Dst(0), Src(1), resource(1, "xyzw"), sampler(2, "x")}),
       {0x2010088, 0x40000, 0x40001},
       1u << 2},
      {"swizzled resource",
       DxbcBuilder(ProgramType::Pixel).Add(Sample, {Dst(0), Src(1), resource(1, "yxzw"), sampler(2, "x")}),
       {0x2010088, 0x41009, 0x40001, 71, 0x40000, 0x441009, 0x3201},
       1u << 2},
      {"texel offsets (1, -1, 0)",
       DxbcBuilder(ProgramType::Pixel)
           .Add(Sample, {Dst(0), Src(1), resource(1, "xyzw"), sampler(2, "x")}, {.extended = offsets}),
       {0x22010088, 0x00fe02, 0x40000, 0x40001},
       1u << 2},
      {"gather of y",
       DxbcBuilder(ProgramType::Pixel).Add(Gather4, {Dst(0), Src(1), resource(0, "xyzw"), sampler(0, "y")}),
       {0x400000c7, 1, 0x40000, 0x40001},
       1u << 0},
      {"gather of x",
       DxbcBuilder(ProgramType::Pixel).Add(Gather4, {Dst(0), Src(1), resource(0, "xyzw"), sampler(0, "x")}),
       {0xc7, 0x40000, 0x40001},
       1u << 0},
      // The sample index goes into w of the address.
      {"multisample load",
       DxbcBuilder(ProgramType::Pixel).Add(LdMs, {Dst(0), Src(1), resource(0, "xyzw"), Src(2, "x")}),
       {71, 0x441009, 0x15, 0x40001, 71, 0x441009, 0x40, 0x440002, 0x0000, 0x86, 0x40000, 0x41009}},
      // The reciprocal of a 2D size inverts y and then x in place; the mip count in w stays.
      {"reciprocal size",
       DxbcBuilder(ProgramType::Pixel)
           .Add(DclResource, {DxbcArg(OperandType::Resource, {0})}, texture2d)
           .Add(ResInfo, {Dst(0), ImmediateArg({0}), resource(0, "xyzw")},
                {token::kQueryResult(u32(dxbc::ResInfoResult::RcpFloat))}),
       {121, 0x200000, 0, 0, 0, 0, 0x87, 0x40000, 0x200000, 0x20051, 0x440000, 0x04, 0x440000, 0x1111, 0x20051,
        0x440000, 0x01, 0x440000, 0x0000}},
      // The clamp is packed into w of the address; the status of the access is written after it.
      {"clamped sample with feedback",
       DxbcBuilder(ProgramType::Pixel)
           .Add(SampleClS, {Dst(0), Dst(2), Src(1), resource(1, "xyzw"), sampler(2, "x"), Src(3, "x")}),
       {71, 0x441009, 0x15, 0x40001, 71, 0x441009, 0x40, 0x440003, 0x0000, 0x42010088, 0x60, 0x40000, 0x41009,
        u32(il::Opcode::AccessStatus), 0x40002},
       1u << 2},
      // The sample index selects four bits of the fragment mask, which the fragment mask's own resource holds.
      {"multisample load through the fragment mask",
       DxbcBuilder(ProgramType::Pixel).Add(LdMs, {Dst(0), Src(1), resource(0, "xyzw"), Src(2, "x")}),
       {71,       0x441009, 0x15,     0x40001,  121,      0x200000, 2,        15,     0,        0,
        0x80015F, 0x4100A,  0x41009,  156,      0x44100A, 0x40,     0x440002, 0x0000, 0x600000, 0x0000,
        157,      0x44100A, 0x01,     0x44100A, 0x0000,   0x44100A, 0x3333,   172,    0x441009, 0x40,
        0x44100A, 0x0000,   0x600000, 0x1111,   0x86,     0x40000,  0x41009},
       0,
       {.msaaLoadMode = 2, .msaaLoadResourceLimit = 8}},
      {"size of a view",
       DxbcBuilder(ProgramType::Compute).Add(BufInfo, {Dst(0, "x"), DxbcArg(OperandType::Uav, {1})}),
       {0x8001013E, 0x10, 0x440000, 0x01}},
      {"sample position",
       DxbcBuilder(ProgramType::Pixel).Add(SamplePos, {Dst(0), resource(0, "xyzw"), x1}),
       {0xCF, 0x40000, 0x440001, 0x0000},
       0,
       {},
       ShaderInfoFlag::SamplePos},
      {"sample count of the rasterizer",
       DxbcBuilder(ProgramType::Pixel)
           .Add(SampleInfo, {Dst(0, "x"), DxbcArg(OperandType::Rasterizer)},
                {token::kQueryResult(u32(dxbc::SampleInfoResult::Uint))}),
       {0x030000C8, 0x440000, 0x01},
       0,
       {},
       ShaderInfoFlag::SampleInfo},
      {"mapped access",
       DxbcBuilder(ProgramType::Pixel).Add(CheckAccessMapped, {Dst(0, "x"), x1}),
       {121, 0x200000, 0,    0,        0,      0,        121, 0x200001, 1,    1,        1,      1,
        172, 0x441009, 0x01, 0x440001, 0x0000, 0x200001, 151, 0x440000, 0x01, 0x441009, 0x0000, 0x200000}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Owned<IlTranslationResult> result = Translate(c.program, c.options);
    ASSERT_TRUE(result);
    const std::vector<u32> body = Body(*result);
    ASSERT_GE(body.size(), c.tail.size()) << il::PrintProgram(result->Tokens());
    EXPECT_THAT(std::vector(body.end() - c.tail.size(), body.end()), ElementsAreArray(c.tail))
        << il::PrintProgram(result->Tokens());
    EXPECT_EQ(result->info.samplerMask, c.samplers);
    EXPECT_TRUE(result->info.flags.HasAll(c.flags));
  }
}

// The first texel load becomes a test of whether its sample is covered, read through the fragment mask; a shader
// without a texel load has none to give, and no result.
TEST(LayeredTranslator, ReplacesTheFirstMultisampleLoadByACoverageTest) {
  TranslatorOptions options;
  options.msaaLoadMode = 1;
  options.replaceFirstMsaaLoad = true;
  EXPECT_FALSE(Translate(DxbcBuilder(ProgramType::Pixel).Add(Mov, {Dst(0), Src(1)}), options));

  DxbcBuilder program(ProgramType::Pixel);
  program.Add(LdMs, {Dst(0), Src(1), DxbcArg(OperandType::Resource, {0}).Swizzle("xyzw"), Src(2, "x")});
  const Owned<IlTranslationResult> result = Translate(program, options);
  ASSERT_TRUE(result);
  const u32 one = 0x3f800000;
  EXPECT_THAT(Body(*result), ElementsAre(71, 0x441009, 0x15, 0x40001, 121, 0x200000, 2, 15, 0, 0, 0x15f, 0x4100a,
                                         0x41009, 121, 0x200001, 0, 0, 0, 0, 121, 0x200002, one, one, one, one, 0x6f,
                                         0x44100a, 0x0000, 71, 0x40000, 0x200001, 39, 71, 0x40000, 0x200002, 41))
      << il::PrintProgram(result->Tokens());
}

// The instructions whose QORIL form differs from their own: both results of a multiply through a temporary, the
// multiply-add of the multiply mode, and the doubles written once for each pair or component.
TEST(LayeredTranslator, TranslatesArithmeticOfItsOwnForm) {
  const DxbcArg null(OperandType::Null);
  const DxbcArg x1 = Src(1, "x"), x2 = Src(2, "x"), x3 = Src(3, "x");
  struct Case {
    const char* what;
    DxbcBuilder program;
    std::vector<u32> body;
    u32 multiplyMode = 0;
  };
  const Case cases[] = {
      {"both results",
       DxbcBuilder(ProgramType::Compute).Add(IMul, {Dst(0, "x"), Dst(1, "x"), x2, x3}),
       {150, 0x441009, 0x55, 0x440002, 0x0000, 0x440003, 0x0000, 149, 0x440001, 0x01, 0x440002, 0x0000, 0x440003,
        0x0000, 71, 0x440000, 0x01, 0x41009}},
      {"low result only",
       DxbcBuilder(ProgramType::Compute).Add(IMul, {null, Dst(1, "x"), x2, x3}),
       {149, 0x440001, 0x01, 0x440002, 0x0000, 0x440003, 0x0000}},
      {"multiply-add",
       DxbcBuilder(ProgramType::Compute).Add(UMad, {Dst(0, "x"), x1, x2, x3}),
       {161, 0x440000, 0x01, 0x440001, 0x0000, 0x440002, 0x0000, 0x440003, 0x0000}},
      {"multiply-add of 24 bits",
       DxbcBuilder(ProgramType::Compute).Add(UMad, {Dst(0, "x"), x1, x2, x3}),
       {387, 0x440000, 0x01, 0x440001, 0x0000, 0x440002, 0x0000, 0x440003, 0x0000},
       1},
      {"signed multiply-add, 24 bits only in the second mode",
       DxbcBuilder(ProgramType::Compute).Add(IMad, {Dst(0, "x"), x1, x2, x3}),
       {146, 0x440000, 0x01, 0x440001, 0x0000, 0x440002, 0x0000, 0x440003, 0x0000},
       1},
      {"signed multiply-add of 24 bits",
       DxbcBuilder(ProgramType::Compute).Add(IMad, {Dst(0, "x"), x1, x2, x3}),
       {392, 0x440000, 0x01, 0x440001, 0x0000, 0x440002, 0x0000, 0x440003, 0x0000},
       2},
      // The difference is a + -b; the borrow is written before it.
      {"subtract with borrow",
       DxbcBuilder(ProgramType::Compute).Add(USubB, {Dst(0, "x"), Dst(1, "x"), x2, x3}),
       {154,      0x41009, 0x440003, 0x0000, 145,      0x4100A, 0x440002, 0x0000,   0x41009, 298,
        0x440001, 0x01,    0x440002, 0x0000, 0x440003, 0x0000,  71,       0x440000, 0x01,    0x4100A}},
      // The first result goes through a temporary of its mask, since the second may overwrite a source.
      {"swap by condition",
       DxbcBuilder(ProgramType::Compute).Add(SwapC, {Dst(0, "x"), Dst(1, "x"), x2, x3, Src(4, "x")}),
       {173,  0x441009, 0x01,   0x440002, 0x0000, 0x440004, 0x0000, 0x440003, 0x0000,   173,  0x440001,
        0x01, 0x440002, 0x0000, 0x440003, 0x0000, 0x440004, 0x0000, 71,       0x440000, 0x01, 0x41009}},
      // It reads the register it writes, and writes both pairs: the pairs go through a temporary.
      {"double add in place",
       DxbcBuilder(ProgramType::Compute).Add(DAdd, {Dst(0), Src(0), Src(1)}),
       {192, 0x441009, 0x05, 0x40000, 0x40001, 192, 0x441009, 0x50, 0x440000, 0x3232, 0x440001, 0x3232, 71, 0x40000,
        0x41009}},
      {"double comparison",
       DxbcBuilder(ProgramType::Compute).Add(DEq, {Dst(0, "xy"), Src(1), Src(2)}),
       {204, 0x440000, 0x01, 0x40001, 0x40002, 204, 0x440000, 0x04, 0x440001, 0x3232, 0x440002, 0x3232}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TranslatorOptions options;
    options.multiplyMode = c.multiplyMode;
    const Owned<IlTranslationResult> result = Translate(c.program, options);
    ASSERT_TRUE(result);
    EXPECT_THAT(Body(*result), ElementsAreArray(c.body)) << il::PrintProgram(result->Tokens());
  }
}

// An index relative to an indexable temporary, or to a register that has indices of its own, is read into a fresh
// temporary first, so that the index the reader gets is one plain register.
TEST(LayeredTranslator, ReadsNestedIndicesIntoTemporaries) {
  const DxbcArg element(OperandType::IndexableTemp, {2, 0});
  const DxbcArg nested(OperandType::IndexableTemp, {2, DxbcArgIndex(Src(3, "x"), 1)});
  for (const DxbcArg& index : {element.Swizzle("y"), nested.Swizzle("y")}) {
    DxbcBuilder program(ProgramType::Compute);
    program.Add(DclIndexableTemp, {}, {.trailing = {2, 4, 4}})
        .Add(Mov, {Dst(0), DxbcArg(OperandType::ConstantBuffer, {0, DxbcArgIndex(index, 4)}).Swizzle("xyzw")});
    const Owned<IlTranslationResult> result = Translate(program);
    ASSERT_TRUE(result);
    const std::string text = il::PrintProgram(result->Tokens());
    EXPECT_THAT(text, testing::HasSubstr("r4105")) << text;
  }
}

// A buffer of an array indexed at run time reads its elements at the stride that the array's registers declare, also
// where the index is read through a temporary of its own, and t0 has another stride.
TEST(LayeredTranslator, GivesAnIndexedStructuredLoadTheStrideOfItsArray) {
  const DxbcArg through = DxbcArg(OperandType::IndexableTemp, {0, 0}).Swizzle("x");
  for (const DxbcArg& index : {Src(2, "x"), through}) {
    DxbcBuilder program(ProgramType::Compute);
    program.Add(DclResourceStructured, {DxbcArg(OperandType::Resource, {0})}, {.trailing = {8}});
    for (u32 t = 2; t <= 4; ++t)
      program.Add(DclResourceStructured, {DxbcArg(OperandType::Resource, {t})}, {.trailing = {12}});
    program.Add(DclIndexableTemp, {}, {.trailing = {0, 1, 4}});
    const DxbcArg element(OperandType::Resource, {DxbcArgIndex(index, 2)});
    program.Add(LdStructured, {Dst(0, "x"), Src(1, "x"), Src(1, "y"), element.Swizzle("xxxx")});
    const Owned<IlTranslationResult> result = Translate(program);
    ASSERT_TRUE(result);
    const std::string text = il::PrintProgram(result->Tokens());
    EXPECT_THAT(text, testing::HasSubstr("StructuredLoad(0x1000){0xc}")) << text;
  }
}

// Of model 5.1, a computed register takes the nearest of its range, once: an index that reading its operand moves into
// a temporary is not clamped again by the access, into the range of another register.
TEST(LayeredTranslator, KeepsAComputedRegisterInItsRange) {
  DxbcBuilder program(ProgramType::Compute, 1);
  program.Add(DclResourceStructured, {DxbcArg(OperandType::Resource, {0, 0, 0})}, {.trailing = {12, 0}})
      .Add(DclResourceStructured, {DxbcArg(OperandType::Resource, {1, 2, 4})}, {.trailing = {12, 0}})
      .Add(DclIndexableTemp, {}, {.trailing = {0, 1, 4}});
  const DxbcArg through = DxbcArg(OperandType::IndexableTemp, {0, 0}).Swizzle("x");
  const DxbcArg element(OperandType::Resource, {1, DxbcArgIndex(through, 2)});
  program.Add(LdStructured, {Dst(0, "x"), Src(1, "x"), Src(1, "y"), element.Swizzle("xxxx")});
  const Owned<IlTranslationResult> result = Translate(program);
  ASSERT_TRUE(result);
  const std::string text = il::PrintProgram(result->Tokens());
  EXPECT_THAT(text, testing::HasSubstr("DclLiteral l1, 0xfffffffe, 0xfffffffe, 0xfffffffe, 0xfffffffe\n"
                                       "DclLiteral l2, 0x2, 0x2, 0x2, 0x2\nDclLiteral l3, 0x2, 0x2, 0x2, 0x2\n"
                                       "IAdd r4105.x___, r4105.xxxx, l1\nUMin r4105.x___, r4105.xxxx, l2\n"
                                       "IAdd r4105.x___, r4105.xxxx, l3\n"))
      << text;
  EXPECT_EQ(text.find("UMin"), text.rfind("UMin")) << text;
}

// Before model 5.1 an array is a run of registers declared one by one: a computed register takes the nearest of the
// run that holds the register that the instruction names, for resources and views alike.
TEST(LayeredTranslator, KeepsAComputedRegisterInTheRunOfDeclaredRegisters) {
  for (const OperandType type : {OperandType::Resource, OperandType::Uav}) {
    DxbcBuilder program(ProgramType::Compute);
    const dxbc::Opcode declaration = type == OperandType::Resource ? DclResourceStructured : DclUavStructured;
    for (const u32 t : {2u, 3u, 4u, 7u}) program.Add(declaration, {DxbcArg(type, {t})}, {.trailing = {12}});
    const DxbcArg element(type, {DxbcArgIndex(Src(2, "x"), 3)});
    program.Add(LdStructured, {Dst(0, "x"), Src(1, "x"), Src(1, "y"), element.Swizzle("xxxx")});
    const Owned<IlTranslationResult> result = Translate(program);
    ASSERT_TRUE(result);
    const std::string text = il::PrintProgram(result->Tokens());
    EXPECT_THAT(text, testing::HasSubstr("DclLiteral l1, 0xfffffffe, 0xfffffffe, 0xfffffffe, 0xfffffffe\n"
                                         "DclLiteral l2, 0x2, 0x2, 0x2, 0x2\nDclLiteral l3, 0x2, 0x2, 0x2, 0x2\n"))
        << text;
  }
}

// Buffers and views of an array may be indexed at run time, and an index that may differ from lane to lane is marked
// wherever a resource is chosen by it: loads, the fragment mask of a multisampled load, and the sample queries.
TEST(LayeredTranslator, MarksTheIndicesThatMayDifferFromLaneToLane) {
  using dxbc::extended_operand::kNonUniform;
  struct Case {
    const char* what;
    dxbc::Opcode opcode;
    OperandType type;
    bool varies;
    const char* expected;
  };
  const Case cases[] = {
      {"structured view", LdStructured, OperandType::Uav, true, "UavStructuredLoad(0x9000){0x100000, 0x8}"},
      {"structured view, the same in every lane", LdStructured, OperandType::Uav, false,
       "UavStructuredLoad(0x1000){0x8}"},
      {"raw view", LdRaw, OperandType::Uav, true, "UavRawLoad(0x9000){0x100000, 0x0}"},
      {"structured buffer", LdStructured, OperandType::Resource, true, "StructuredLoad(0x9000){0x800, 0x8}"},
      {"fragment mask", LdMs, OperandType::Resource, true, "LdFetch(0x9000){0x80000, "},
      {"sample count", SampleInfo, OperandType::Resource, true, "SampleInfo(0x8400){0x80000, "},
      {"sample position", SamplePos, OperandType::Resource, true, "SamplePos(0x8400){0x80000, "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DxbcBuilder program(ProgramType::Pixel, 1);
    const bool buffer = c.opcode == LdStructured || c.opcode == LdRaw;
    const bool isUav = c.type == OperandType::Uav;
    const dxbc::Opcode declaration = !buffer             ? DclResource
                                     : c.opcode == LdRaw ? (isUav ? DclUavRaw : DclResourceRaw)
                                                         : (isUav ? DclUavStructured : DclResourceStructured);
    DxbcBuilder::Extras extras{.trailing = {8, 0}};
    if (!buffer) extras = {token::kDimension(dxbc::Dimension::Texture2DMs), {0x5555, 0}};
    if (c.opcode == LdRaw) extras.trailing = {0};
    program.Add(declaration, {DxbcArg(c.type, {1, 1, 2})}, extras);
    DxbcArg element(c.type, {1, DxbcArgIndex(Src(2, "x"), 1)});
    if (c.varies) element = element.Modified(kNonUniform(1));
    element = element.Swizzle("xyzw");
    std::vector<DxbcArg> operands;
    switch (c.opcode) {
      case LdStructured: operands = {Dst(0, "x"), Src(1, "x"), Src(1, "y"), element}; break;
      case LdRaw: operands = {Dst(0, "x"), Src(1, "x"), element}; break;
      case LdMs: operands = {Dst(0), Src(1), element, Src(1, "w")}; break;
      case SampleInfo: operands = {Dst(0), element}; break;
      default: operands = {Dst(0), element, Src(1, "w")}; break;
    }
    program.Add(c.opcode, operands);
    TranslatorOptions options;
    options.msaaLoadMode = 1;
    const Owned<IlTranslationResult> result = Translate(program, options);
    ASSERT_TRUE(result);
    const std::string text = il::PrintProgram(result->Tokens());
    EXPECT_THAT(text, testing::HasSubstr(c.expected)) << text;
  }
}

TEST(LayeredTranslator, CopiesPixelOutputsOutAtEachReturnOfTheMainProgram) {
  const DxbcArg o0(OperandType::Output, {0}), o2(OperandType::Output, {2});
  DxbcBuilder program(ProgramType::Pixel);
  program.Add(DclOutput, {o0.Mask("xyzw")})
      .Add(DclOutput, {o2.Mask("xy")})
      .Add(Mov, {o0.Mask("xyzw"), Src(0)})
      .Add(Mov, {o2.Mask("xy"), Src(0, "xyxx")})
      .Add(RetC, {Src(1, "x")}, {token::kTestsNonZero(1)})
      .Add(Ret)
      .Add(Label, {DxbcArg(OperandType::Label, {0})})
      .Add(Ret);
  const Owned<IlTranslationResult> result = Translate(program);
  ASSERT_TRUE(result);
  const std::string text = il::PrintProgram(result->Tokens());
  // At the conditional return, at the return, and at the end, after the subroutine's own return.
  u32 exits = 0, copies = 0;
  for (const IlPatchRecord& record : result->info.patchRecords) {
    exits += record.kind == PatchKind::PixelExit;
    copies += record.kind == PatchKind::OutputCopy;
  }
  EXPECT_EQ(exits, 3u);
  EXPECT_EQ(copies, 6u);
  const std::vector<u32> tokens = Tokens(*result);
  const auto copyOf = [&](u32 output) {
    const u32 destination = il::OperandToken(il::RegType::Output, output).Word() | il::OperandToken::kHasModifier(1);
    const auto at = std::ranges::find(tokens, destination);
    return at == tokens.end() ? 0u : *(at + 1);
  };
  EXPECT_EQ(copyOf(0), 0x55u) << text;
  EXPECT_EQ(copyOf(2), 0x05u) << text;
  EXPECT_EQ(result->info.pixelOutputsWritten, 0b101u);
}

// A computed address of shared memory is clamped into its declaration of 64 bytes, for the dwords that the access
// moves from it, into the temporary that the access then reads.
std::vector<u32> SharedAddressClampedTo(u32 limit, std::vector<u32> access) {
  constexpr u32 kLiteral = 0x200000, kClamped = 0x441009;
  std::vector<u32> body = {121, kLiteral, limit, limit, limit, limit, 163, kClamped, 0x01, 0x440000, 0x0000, kLiteral};
  body.insert(body.end(), access.begin(), access.end());
  return body;
}

TEST(LayeredTranslator, TranslatesSharedMemoryAndSync) {
  const DxbcArg g0(OperandType::SharedMemory, {0});
  struct Case {
    const char* what;
    dxbc::Opcode opcode;
    std::vector<DxbcArg> operands;
    u32 controls;
    std::vector<u32> body;
    bool structured = false;  // of structures of 8 bytes, 4 of them
  };
  // A structured access takes the index and the offset, each clamped into the declaration.
  const std::vector<u32> structure = {121, 0x200000, 3, 3, 3, 3, 163, 0x441009, 0x01, 0x440001, 0x0000, 0x200000,
                                      121, 0x200001, 0, 0, 0, 0, 163, 0x44100A, 0x01, 0x440001, 0x1111, 0x200001};
  const auto structured = [&](std::vector<u32> access) {
    std::vector<u32> body = structure;
    body.insert(body.end(), access.begin(), access.end());
    return body;
  };
  const Case cases[] = {
      // The raw store takes its address twice, as the raw load does.
      {"store",
       StoreRaw,
       {g0.Mask("x"), Src(0, "x"), Src(1, "x")},
       0,
       SharedAddressClampedTo(60, {220, 0x6f0000, 0x01, 0x441009, 0x0000, 0x441009, 0x0000, 0x440001, 0x0000})},
      {"load",
       LdRaw,
       {Dst(2, "x"), Src(0, "x"), g0.Swizzle("xyzw")},
       0,
       SharedAddressClampedTo(60, {219, 0x440002, 0x01, 0x441009, 0x0000, 0x441009, 0x0000})},
      // A load that picks other words than it writes goes through a temporary, copied out in the swizzle; it reads
      // two dwords.
      {"swizzled load",
       LdRaw,
       {Dst(2, "x"), Src(0, "x"), g0.Swizzle("yyyy")},
       0,
       SharedAddressClampedTo(
           56, {219, 0x44100a, 0x04, 0x441009, 0x0000, 0x441009, 0x0000, 71, 0x440002, 0x01, 0x44100a, 0x1111})},
      {"atomic",
       AtomicIAdd,
       {g0.Mask("x"), Src(0, "x"), Src(1, "x")},
       0,
       SharedAddressClampedTo(60, {266, 0x441009, 0x0000, 0x440001, 0x0000})},
      {"structured load",
       LdStructured,
       {Dst(0, "xy"), Src(1, "x"), Src(1, "y"), g0.Swizzle("xyzw")},
       0,
       structured({219, 0x440000, 0x05, 0x441009, 0x0000, 0x44100A, 0x0000}),
       true},
      {"structured store",
       StoreStructured,
       {g0.Mask("xy"), Src(1, "x"), Src(1, "y"), Src(2, "xyxx")},
       0,
       structured({220, 0x6f0000, 0x05, 0x441009, 0x0000, 0x44100A, 0x0000, 0x440002, 0x0010}),
       true},
      {"group sync", Sync, {}, token::kSyncThreads(1) | token::kSyncSharedMemory(1), {0x300da}},
      {"global sync", Sync, {}, token::kSyncUavMemory(2), {0x400da}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DxbcBuilder program(ProgramType::Compute);
    if (c.structured) {
      program.Add(DclTgsmStructured, {g0}, {.trailing = {8, 4}});
    } else {
      program.Add(DclTgsmRaw, {g0}, {.trailing = {64}});
    }
    program.Add(c.opcode, c.operands, {c.controls});
    const Owned<IlTranslationResult> result = Translate(program);
    ASSERT_TRUE(result);
    const std::vector<u32> body = Body(*result);
    const size_t declaration = c.structured ? 3 : 2;
    EXPECT_THAT(std::vector(body.begin() + declaration, body.end()), ElementsAreArray(c.body))
        << il::PrintProgram(result->Tokens());
  }
}

// Views and buffers are named in the instruction token; a structured access packs its index and offset into x and y
// of a temporary, a store's destination carries only its mask, and a view takes its value before the one it is
// compared with.
TEST(LayeredTranslator, TranslatesViewAccessesAndAtomics) {
  const DxbcArg u0(OperandType::Uav, {0}), u1(OperandType::Uav, {1});
  struct Case {
    const char* what;
    DxbcBuilder program;
    std::vector<u32> body;
    TranslatorOptions options{};
  };
  const DxbcArg t2(OperandType::Resource, {2});
  const auto compute = [] { return DxbcBuilder(ProgramType::Compute); };
  const Case cases[] = {
      {"raw store",
       compute().Add(StoreRaw, {u1.Mask("xy"), Src(0, "x"), Src(2, "xyxx")}),
       {0x100E4, 0x6F0000, 0x05, 0x440000, 0x0000, 0x440002, 0x0010}},
      // The load writes a temporary, which the resource's swizzle copies out.
      {"structured load",
       compute().Add(LdStructured, {Dst(0, "x"), Src(1, "x"), ImmediateArg({4}),
                                    DxbcArg(OperandType::Resource, {2}).Swizzle("xxxx")}),
       {121,      0x200000, 4,        4,    4,        4,      71, 0x441009, 0x01, 0x440001, 0x0000, 71, 0x441009, 0x04,
        0x200000, 0x20105,  0x44100A, 0x01, 0x441009, 0x0010, 71, 0x440000, 0x01, 0x44100A, 0x0000}},
      {"load of a coherent view",
       compute()
           .Add(DclUavRaw, {u0}, {token::kGloballyCoherent(1)})
           .Add(LdRaw, {Dst(0, "x"), Src(1, "x"), u0.Swizzle("xyzw")}),
       {0xDE, 0x080000E1, 0x440000, 0x01, 0x440001, 0x0000}},
      {"typed load with feedback",
       compute().Add(LdUavTypedS, {Dst(0), Dst(3), Src(1), u1.Swizzle("xyzw")}),
       {0x800100E0, 0x800, 0x40000, 0x40001, u32(il::Opcode::AccessStatus), 0x40003}},
      // A buffer asks for the residency of its load by a word of its own; the null register asks for none.
      {"raw load of a buffer with feedback",
       compute().Add(LdRawS, {Dst(0, "x"), Dst(3, "x"), Src(1, "x"), t2.Swizzle("xyzw")}),
       {0x80020104, 0x80, 0x440000, 0x01, 0x440001, 0x0000, u32(il::Opcode::AccessStatus), 0x440003, 0x01}},
      {"feedback into the null register",
       compute().Add(LdRawS, {Dst(0, "x"), DxbcArg(OperandType::Null), Src(1, "x"), t2.Swizzle("xyzw")}),
       {0x80020104, 0x80, 0x440000, 0x01, 0x440001, 0x0000}},
      // A typed store of 16-bit values widens them as they stand, and stores them in the selection it names.
      {"typed store of halves",
       compute().Add(StoreUavTyped, {u1.Mask("xyzw"), Src(0), Src(2, "wzyx").Half()}),
       {325, 0x41009, 0x40002, 0x100E3, 0x40000, 0x441009, 0x0123},
       {.minPrecision = true}},
      {"compare and store",
       compute().Add(AtomicCmpStore, {u1.Mask("x"), Src(0, "x"), Src(1, "x"), Src(2, "x")}),
       {0x100F3, 0x440000, 0x0000, 0x440002, 0x0000, 0x440001, 0x0000}},
      {"counter", compute().Add(ImmAtomicAlloc, {Dst(0, "x"), u1}), {0x10100, 0x440000, 0x01}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Owned<IlTranslationResult> result = Translate(c.program, c.options);
    ASSERT_TRUE(result);
    EXPECT_THAT(Body(*result), ElementsAreArray(c.body)) << il::PrintProgram(result->Tokens());
  }
}

// The last instruction of a body.
il::Instruction LastInstruction(const std::vector<u32>& body) {
  il::Instruction last;
  for (size_t at = 0; at < body.size();) {
    const std::optional<il::Instruction> inst = il::ParseInstruction(std::span(body).subspan(at));
    if (!inst) {
      ADD_FAILURE() << "no instruction at token " << at;
      break;
    }
    last = *inst;
    at += inst->length;
  }
  return last;
}

// Each atomic has its own opcode on views and on shared memory, and names its memory in the instruction token; of the
// compare forms, a view takes the value before the one it is compared with, shared memory after.
TEST(LayeredTranslator, GivesEachAtomicItsOpcodeOnViewsAndOnSharedMemory) {
  struct Row {
    dxbc::Opcode opcode;
    u32 onView, onShared;
  };
  const Row rows[] = {
      {AtomicAnd, 240, 273},      {AtomicOr, 241, 274},      {AtomicXor, 242, 275},        {AtomicIAdd, 233, 266},
      {AtomicIMax, 237, 270},     {AtomicIMin, 236, 269},    {AtomicUMax, 239, 272},       {AtomicUMin, 238, 271},
      {AtomicCmpStore, 243, 276}, {ImmAtomicIAdd, 244, 277}, {ImmAtomicAnd, 251, 284},     {ImmAtomicOr, 252, 285},
      {ImmAtomicXor, 253, 286},   {ImmAtomicExch, 254, 287}, {ImmAtomicIMax, 248, 281},    {ImmAtomicIMin, 247, 280},
      {ImmAtomicUMax, 250, 283},  {ImmAtomicUMin, 249, 282}, {ImmAtomicCmpExch, 255, 288},
  };
  constexpr u32 kAddress = 0, kCompared = 1, kValue = 2, kResult = 3;
  for (const Row& row : rows) {
    SCOPED_TRACE(dxbc::GetInfo(row.opcode).name);
    const bool returns = row.opcode >= ImmAtomicIAdd;
    const bool compares = row.opcode == AtomicCmpStore || row.opcode == ImmAtomicCmpExch;
    for (const bool shared : {false, true}) {
      SCOPED_TRACE(shared ? "shared memory" : "view");
      const DxbcArg memory(shared ? OperandType::SharedMemory : OperandType::Uav, {1});
      std::vector<DxbcArg> operands;
      if (returns) operands.push_back(Dst(kResult, "x"));
      operands.push_back(memory.Mask("x"));
      operands.push_back(Src(kAddress, "x"));
      if (compares) operands.push_back(Src(kCompared, "x"));
      operands.push_back(Src(kValue, "x"));
      DxbcBuilder program(ProgramType::Compute);
      if (shared) program.Add(DclTgsmRaw, {memory}, {.trailing = {64}});
      program.Add(row.opcode, operands);
      const Owned<IlTranslationResult> result = Translate(program);
      ASSERT_TRUE(result);
      const il::Instruction atomic = LastInstruction(Body(*result));
      EXPECT_EQ(u32(atomic.Op()), shared ? row.onShared : row.onView);
      EXPECT_EQ(atomic.token.Control(), 1u);
      ASSERT_EQ(atomic.destination.has_value(), returns);
      if (returns) {
        EXPECT_EQ(atomic.destination->first.number, kResult);
      }
      std::vector<u32> sources;
      for (const il::Operand& source : atomic.Sources()) sources.push_back(source.first.number);
      ASSERT_EQ(sources.size(), compares ? 3u : 2u);
      // Shared memory reads its address clamped into its declaration.
      EXPECT_EQ(sources[0] == kAddress, !shared);
      const std::vector<u32> data = !compares ? std::vector{kValue}
                                    : shared  ? std::vector{kCompared, kValue}
                                              : std::vector{kValue, kCompared};
      EXPECT_THAT(std::vector(sources.begin() + 1, sources.end()), ElementsAreArray(data));
    }
  }
}

// Under minimum precision the registers of 16-bit values hold 16-bit floats: what reaches them at 32 bits is narrowed,
// and what reads them at 32 bits gets them widened, whichever width the instruction has. A structured address that
// only the run knows is bounded by its stride.
TEST(LayeredTranslator, ConvertsWhere16And32BitValuesMeet) {
  const DxbcArg t0(OperandType::Resource, {0}), u0(OperandType::Uav, {0});
  DxbcBuilder program(ProgramType::Compute);
  program.Add(DclResourceStructured, {t0}, {.trailing = {16}}).Add(DclUavStructured, {u0}, {.trailing = {16}});
  program.Add(LdStructured, {Dst(1).Half(), Src(0, "x"), Src(0, "y"), t0.Swizzle("xyzw")});
  program.Add(Add, {Dst(0, "x").Half(), Src(1).Half(), Src(2)});
  program.Add(Mov, {Dst(3), Src(0).Half()}, {token::kSaturate(1)});
  program.Add(MovC, {Dst(0).Half(), Src(2), Src(1).Half(), Src(3)});
  program.Add(MovC, {Dst(4).Half(), Src(2), Src(1).Half(), Src(0).Half()});
  program.Add(Mul, {Dst(3, "y"), Src(0).Half(), Src(2)});
  program.Add(Lt, {Dst(5), Src(1).Half(), Src(2)});
  program.Add(Mov, {Dst(0).Half(), Src(1).Half()}, {token::kSaturate(1)});
  program.Add(StoreStructured, {u0.Mask("xyzw"), Src(0, "x"), Src(0, "y"), Src(4, "wzyx").Half()});
  TranslatorOptions options;
  options.minPrecision = true;
  const Owned<IlTranslationResult> result = Translate(program, options);
  ASSERT_TRUE(result);
  EXPECT_EQ(il::PrintProgram(result->Tokens()), R"(compute shader
DclResourceStructured 0x10
DclUavStructured 0x10
Mov r4105.x___, r0.xxxx
Mov r4105._y__, r0.yyyy
DclLiteral l0, 0x10, 0x10, 0x10, 0x10
UGe r4106.x___, r4105.yyyy, l0
Or r4105.x___, r4105.xxxx, r4106.xxxx
StructuredLoad r4107, r4105.xyxx
F32ToF16 r1, r4107
F32ToF16 r4108, r2
Add16 r0.x___, r1, r4108
F16ToF32 r3.xyzw sat, r0
F16ToF32 r4109, r1
MovC r4110, r2, r4109, r3
F32ToF16 r0, r4110
MovC r4, r2, r1, r0
F32ToF16 r4111, r2
Mul16(0x1) r4112._y__, r0, r4111
F16ToF32 r3._y__, r4112
F32ToF16 r4113, r2
Lt16 r5, r1, r4113
Mov16 r0.xyzw sat, r1
F16ToF32 r4114, r4
Mov r4115.x___, r0.xxxx
Mov r4115._y__, r0.yyyy
DclLiteral l1, 0x10, 0x10, 0x10, 0x10
UGe r4116.x___, r4115.yyyy, l1
Or r4115.x___, r4115.xxxx, r4116.xxxx
UavStructuredStore mem0.xyzw, r4115.xyxx, r4114.wzyx
End
)");
}

// Without minimum precision a value of minimum precision is an ordinary 32-bit value: nothing narrows what an
// instruction writes into its register, and nothing widens what it reads from there, a sample's address among them.
TEST(LayeredTranslator, WithoutMinimumPrecisionKeepsEveryValue32BitsWide) {
  const DxbcArg t1 = DxbcArg(OperandType::Resource, {1}).Swizzle("xyzw");
  const DxbcArg s2 = DxbcArg(OperandType::Sampler, {2}).Swizzle("x");
  DxbcBuilder program(ProgramType::Pixel);
  program.Add(Add, {Dst(0).Half(), Src(1).Half(), Src(2)});
  program.Add(Sample, {Dst(3).Half(), Src(0).Half(), t1, s2});
  program.Add(Mul, {Dst(4), Src(3).Half(), Src(0).Half()});
  const Owned<IlTranslationResult> result = Translate(program);
  ASSERT_TRUE(result);
  EXPECT_EQ(il::PrintProgram(result->Tokens()), R"(pixel shader
Add r0, r1, r2
Sample(0x201) r3, r0
Mul(0x1) r4, r3, r0
End
)");
}

// Under minimum precision a texture takes and gives 32-bit values: a 16-bit address is widened before the sample, and
// a 16-bit destination takes the texels narrowed, through a temporary even where the resource's swizzle is the
// identity; a 32-bit destination is written by the sample itself.
TEST(LayeredTranslator, ATextureTakesAndGives32BitValuesUnderMinimumPrecision) {
  const DxbcArg t1 = DxbcArg(OperandType::Resource, {1}).Swizzle("xyzw");
  const DxbcArg s2 = DxbcArg(OperandType::Sampler, {2}).Swizzle("x");
  DxbcBuilder program(ProgramType::Pixel);
  program.Add(Sample, {Dst(3).Half(), Src(0).Half(), t1, s2});
  program.Add(Sample, {Dst(4), Src(1), t1, s2});
  TranslatorOptions options;
  options.minPrecision = true;
  const Owned<IlTranslationResult> result = Translate(program, options);
  ASSERT_TRUE(result);
  EXPECT_EQ(il::PrintProgram(result->Tokens()), R"(pixel shader
F16ToF32 r4105, r0
Sample(0x201) r4106, r4105
F32ToF16 r3, r4106
Sample(0x201) r4, r1
End
)");
}

// A double instruction after one with a 16-bit destination keeps its double form: the 16-bit forms are for halves.
TEST(LayeredTranslator, ADoubleAfterA16BitInstructionKeepsItsDoubleForm) {
  DxbcBuilder program(ProgramType::Compute);
  program.Add(Add, {Dst(0, "x").Half(), Src(1).Half(), Src(2).Half()});
  program.Add(DFma, {Dst(3, "xy"), Src(4, "xyxy"), Src(5, "xyxy"), Src(6, "xyxy")});
  TranslatorOptions options;
  options.minPrecision = true;
  const Owned<IlTranslationResult> result = Translate(program, options);
  ASSERT_TRUE(result);
  const std::string text = il::PrintProgram(result->Tokens());
  EXPECT_NE(text.find("Add16"), std::string::npos) << text;
  EXPECT_NE(text.find("DFma"), std::string::npos) << text;
  EXPECT_EQ(text.find("Fma16"), std::string::npos) << text;
}

// Whatever the program holds, the translation gives a well-formed stream or nothing, and reads nothing outside it.
TEST(LayeredTranslator, RefusesCutAndMutatedPrograms) {
  std::minstd_rand random(24);
  for (const auto& path : TestFiles("jobs", ".dxbc")) {
    SCOPED_TRACE(path);
    const std::vector<u32> program = LoadDxbc(path).program;
    for (size_t size = 0; size < program.size(); size += 3) {
      std::vector<u32> cut(program.begin(), program.begin() + size);
      if (size > 1) cut[1] = u32(size);
      const Owned<IlTranslationResult> result = TranslateShader({}, cut);
      if (result) {
        EXPECT_EQ(FindIlFault(result->Tokens()), "");
      }
    }
    for (u32 trial = 0; trial < 40; ++trial) {
      std::vector<u32> mutated = program;
      const size_t at = 2 + random() % (mutated.size() - 2);
      mutated[at] ^= 1u << (random() % 32);
      const Owned<IlTranslationResult> result = TranslateShader({}, mutated);
      if (result) {
        EXPECT_EQ(FindIlFault(result->Tokens()), "") << "word " << at << "\n" << il::PrintProgram(result->Tokens());
      }
    }
  }
}

TEST(LayeredTranslator, FailsWhenTheHeapIsExhausted) {
  const dxbc::Container shader = LoadDxbc(TestFile("jobs/add_one.cs.dxbc"));
  const Owned<IlTranslationResult> whole = TranslateShader({}, shader.program);
  ASSERT_TRUE(whole);
  for (size_t successes = 0;; ++successes) {
    platform::testing::FailHeapAllocationAfter(successes);
    const Owned<IlTranslationResult> result = TranslateShader({}, shader.program);
    const bool failed = !platform::testing::HeapFailurePending();
    platform::testing::FailHeapAllocationAfter(std::nullopt);
    if (!failed) break;
    EXPECT_FALSE(result) << "after " << successes << " allocations";
  }
}

TEST(LayeredTranslator, MapsInstructionsToTokensInALineProgram) {
  const TranslatorOptions options{.debugArrayMode = true, .emitDebugInfo = true};
  DxbcBuilder program(ProgramType::Compute);
  program.Add(Mov, {Dst(0, "x"), Src(1, "x")}).Add(Ret);
  const Owned<IlTranslationResult> result = Translate(program, options);
  ASSERT_TRUE(result && result->lineProgram && result->registerMapText);
  const std::span<const u8> unit = result->lineProgram->Bytes();
  ASSERT_GT(unit.size(), 63u);
  const u32 unitLength = unit[0] | unit[1] << 8 | unit[2] << 16 | unit[3] << 24;
  EXPECT_EQ(unitLength, unit.size() - 4);
  EXPECT_EQ(unit[6], 46);
  // The first row starts after the header; the prologue of the debug array goes with the first instruction, and the
  // ret follows the mov, whose operands are elements of the array.
  const std::vector<u32> tokens = Tokens(*result);
  const u32 prologue = 3 + 2 * 5;
  EXPECT_THAT(std::vector(unit.begin() + 63, unit.end()),
              ElementsAre(0x02, 2, 0x03, 0x01, 0x01, 0x02, prologue + 7, 0x03, 5, 0x01, 0x00, 0x01, 0x01));
  const std::string_view text(result->registerMapText->data(), result->registerMapText->size());
  EXPECT_EQ(text, "vThreadGrpId=x0[0];vTidInGrp=x0[1];r0=x0[2];r1=x0[3];");
  EXPECT_EQ(tokens[2 + 2], 4u) << "the array's size";
}

// A unit that finds no memory for a byte is emptied and stays empty, whatever the heap gives later; the writer of the
// debug image refuses it.
TEST(LayeredTranslator, ALineUnitWithoutMemoryStaysEmpty) {
  const Owned<DwarfLineProgramBuilder> lines = DwarfLineProgramBuilder::Create();
  ASSERT_TRUE(lines);
  ASSERT_FALSE(lines->Bytes().empty());
  platform::testing::FailHeapAllocationAfter(0);
  bool added = true;
  for (u32 row = 0; row < 4096 && added; ++row) added = lines->AddRow(1, 1);
  platform::testing::FailHeapAllocationAfter({});
  EXPECT_FALSE(added);
  EXPECT_TRUE(lines->Bytes().empty());
  EXPECT_FALSE(lines->AddRow(1, 1));
  EXPECT_FALSE(lines->Finish());
  EXPECT_TRUE(lines->Bytes().empty());
}

// A line unit that finds no memory leaves the translation whole: its tokens are those of a translation with lines, and
// the unit is whole, empty, or absent where its builder found no memory.
TEST(LayeredTranslator, TranslatesOnWhenTheLinesFindNoMemory) {
  const TranslatorOptions options{.debugArrayMode = true, .emitDebugInfo = true};
  DxbcBuilder program(ProgramType::Compute);
  program.Add(Mov, {Dst(0, "x"), Src(1, "x")}).Add(Mov, {Dst(1, "y"), Src(0, "x")}).Add(Ret);
  const Owned<IlTranslationResult> whole = Translate(program, options);
  ASSERT_TRUE(whole && whole->lineProgram);
  const std::vector<u8> wholeUnit(whole->lineProgram->Bytes().begin(), whole->lineProgram->Bytes().end());
  u32 withoutLines = 0;
  for (size_t successes = 0;; ++successes) {
    SCOPED_TRACE(successes);
    platform::testing::FailHeapAllocationAfter(successes);
    const Owned<IlTranslationResult> result = Translate(program, options);
    const bool failed = !platform::testing::HeapFailurePending();
    platform::testing::FailHeapAllocationAfter(std::nullopt);
    if (!failed) break;
    if (!result) continue;
    EXPECT_EQ(Tokens(*result), Tokens(*whole));
    const std::span<const u8> unit = result->lineProgram ? result->lineProgram->Bytes() : std::span<const u8>{};
    if (unit.empty()) {
      ++withoutLines;
    } else {
      EXPECT_TRUE(std::ranges::equal(unit, wholeUnit));
    }
  }
  EXPECT_GT(withoutLines, 0u);
}

// A declaration that gives no QORIL token still has its row, and the next row then advances no address; without
// debug information there is no unit.
TEST(LayeredTranslator, GivesAnInstructionWithoutTokensARowOfItsOwn) {
  DxbcBuilder program(ProgramType::Compute);
  program.Add(DclTemps, {}, {.trailing = {1}}).Add(Mov, {Dst(0, "x"), Src(1, "x")}).Add(Ret);
  EXPECT_EQ(Translate(program, {.debugArrayMode = true})->lineProgram, nullptr);
  const Owned<IlTranslationResult> result = Translate(program, {.debugArrayMode = true, .emitDebugInfo = true});
  ASSERT_TRUE(result && result->lineProgram);
  const std::span<const u8> unit = result->lineProgram->Bytes();
  const u32 prologue = 3 + 2 * 5;
  EXPECT_THAT(
      std::vector(unit.begin() + 63, unit.end()),
      ElementsAre(0x02, 2, 0x03, 1, 0x01, 0x02, 0, 0x03, 2, 0x01, 0x02, prologue + 7, 0x03, 5, 0x01, 0x00, 0x01, 0x01));
  EXPECT_EQ(unit.size() - 4, 56 + 7 + 3 * 5 + 3 - 4);
}

// Registers that no QORIL field can name are refused, not wrapped into another register.
TEST(LayeredTranslator, RefusesRegistersBeyondTheirFields) {
  const auto sample = [](u32 resource, u32 sampler) {
    DxbcBuilder program(ProgramType::Pixel);
    program.Add(Sample, {Dst(0), Src(1), DxbcArg(OperandType::Resource, {resource}).Swizzle("xyzw"),
                         DxbcArg(OperandType::Sampler, {sampler})});
    return program;
  };
  EXPECT_TRUE(Translate(sample(127, 15)));
  EXPECT_FALSE(Translate(sample(128, 0)));
  EXPECT_FALSE(Translate(sample(0, 16)));
  const DxbcArg o8(OperandType::Output, {8});
  EXPECT_FALSE(Translate(DxbcBuilder(ProgramType::Pixel).Add(Mov, {o8.Mask("x"), Src(0, "x")})));
}

// A phase's instance count lies in its token's control field; bits 30 and 31 above it announce flag words, so a
// count that reached them would make the stream read words that are not there.
TEST(LayeredTranslator, RefusesMorePhaseInstancesThanThePhaseTokenHolds) {
  const auto hull = [](dxbc::Opcode phase, dxbc::Opcode count, u32 instances) {
    return DxbcBuilder(ProgramType::Hull)
        .Add(HsControlPointPhase)
        .Add(Ret)
        .Add(phase)
        .Add(count, {}, {.trailing = {instances}})
        .Add(Ret);
  };
  const Owned<IlTranslationResult> most = Translate(hull(HsForkPhase, DclHsForkPhaseInstanceCount, 0x3FFF));
  ASSERT_TRUE(most);
  EXPECT_THAT(Body(*most), ElementsAreArray({305, 115, 308, 0x3FFF0132, 115, 308}));
  EXPECT_FALSE(Translate(hull(HsForkPhase, DclHsForkPhaseInstanceCount, 0x4000)));
  EXPECT_FALSE(Translate(hull(HsJoinPhase, DclHsJoinPhaseInstanceCount, 0xFFFF)));
}

// This road names a binding by its register alone, as the bindings of a layout that has no spaces: a binding of
// another space would take the place of the same register of space 0, and two of them would become one.
TEST(LayeredTranslator, RefusesBindingsOfAnotherSpace) {
  const auto program = [](u32 space) {
    DxbcBuilder raw(ProgramType::Compute, 1);
    raw.Add(DclResourceRaw, {DxbcArg(OperandType::Resource, {0, 0, 0})}, {.trailing = {0}});
    if (space != 0) raw.Add(DclResourceRaw, {DxbcArg(OperandType::Resource, {1, 0, 0})}, {.trailing = {space}});
    for (u32 range = 0; range <= u32(space != 0); ++range) {
      raw.Add(LdRaw, {Dst(range, "x"), Src(2, "x"), DxbcArg(OperandType::Resource, {range, 0}).Swizzle("x")});
    }
    return raw;
  };
  EXPECT_TRUE(Translate(program(0)));
  EXPECT_FALSE(Translate(program(1)));
  // Samplers alike, though their declarations give no tokens.
  const auto sampling = [](u32 space) {
    constexpr u32 kFloats = 0x5555;
    DxbcBuilder pixel(ProgramType::Pixel, 1);
    pixel.Add(DclResource, {DxbcArg(OperandType::Resource, {0, 0, 0})},
              {.controls = dxbc::opcode_token::kDimension(u32(dxbc::Dimension::Texture2D)), .trailing = {kFloats, 0}});
    pixel.Add(DclSampler, {DxbcArg(OperandType::Sampler, {0, 0, 0})}, {.trailing = {0}});
    if (space != 0) pixel.Add(DclSampler, {DxbcArg(OperandType::Sampler, {1, 0, 0})}, {.trailing = {space}});
    for (u32 range = 0; range <= u32(space != 0); ++range) {
      pixel.Add(Sample, {Dst(range), Src(2), DxbcArg(OperandType::Resource, {0, 0}).Swizzle("xyzw"),
                         DxbcArg(OperandType::Sampler, {range, 0})});
    }
    return pixel;
  };
  EXPECT_TRUE(Translate(sampling(0)));
  EXPECT_FALSE(Translate(sampling(2)));
}

// What no valid program holds: an element of an array past the array's end, an array of no elements and shared
// memory accessed wider than it is. Computed indices and addresses are clamped instead, which the jobs array_past_end
// and shared_past_declaration show on the GPU; an array of no elements has no last element to clamp to, so a computed
// index into it would be kept to no bound at all. Shared memory declared twice is declared twice, and, as the
// compiler lays it out, its first declaration holds.
TEST(LayeredTranslator, RefusesConstantIndicesPastTheirDeclarations) {
  const DxbcArg g0(OperandType::SharedMemory, {0});
  const auto array = [](u32 elements, DxbcArgIndex element) {
    return DxbcBuilder(ProgramType::Compute)
        .Add(DclIndexableTemp, {}, {.trailing = {0, elements, 4}})
        .Add(Mov, {Dst(0, "x"), DxbcArg(OperandType::IndexableTemp, {0, element}).Swizzle("x")});
  };
  const DxbcArgIndex computed(Src(1, "x"));
  EXPECT_TRUE(Translate(array(8, 7)));
  EXPECT_FALSE(Translate(array(8, 8)));
  EXPECT_FALSE(Translate(array(0, 0)));
  EXPECT_TRUE(Translate(array(1, computed)));
  EXPECT_FALSE(Translate(array(0, computed)));
  const auto shared = [&](u32 bytes, std::string_view swizzle, std::optional<u32> again = {}) {
    DxbcBuilder program(ProgramType::Compute);
    program.Add(DclTgsmRaw, {g0}, {.trailing = {bytes}});
    if (again) program.Add(DclTgsmRaw, {g0}, {.trailing = {*again}});
    return program.Add(LdRaw, {Dst(2), Src(0, "x"), g0.Swizzle(swizzle)});
  };
  EXPECT_TRUE(Translate(shared(8, "xyxy")));
  EXPECT_FALSE(Translate(shared(8, "xyzw")));
  EXPECT_FALSE(Translate(shared(8, "xyzw", 64)));
  const Owned<IlTranslationResult> twice = Translate(shared(64, "xyzw", 8));
  ASSERT_TRUE(twice);
  const std::vector<u32> body = Body(*twice);
  const std::vector<u32> declarations = {u32(il::Opcode::DclSharedRaw), 64, u32(il::Opcode::DclSharedRaw), 8};
  EXPECT_TRUE(std::search(body.begin(), body.end(), declarations.begin(), declarations.end()) != body.end())
      << il::PrintProgram(twice->Tokens());
}

// The array follows every indexable temporary that the declarations name, whatever their order.
TEST(LayeredTranslator, PlacesTheDebugArrayAfterEveryDeclaredArray) {
  DxbcBuilder program(ProgramType::Geometry);
  program.Add(DclGsInstances, {}, {.trailing = {2}})
      .Add(DclIndexableTemp, {}, {.trailing = {2, 4, 4}})
      .Add(Mov, {Dst(0, "x"), Src(1, "x")})
      .Add(Ret);
  const Owned<IlTranslationResult> result = Translate(program, {.debugArrayMode = true});
  ASSERT_TRUE(result);
  EXPECT_EQ(result->debugWords.arrayRegister, 3u);
}

// A hull shader's later phase declares its own array after the prologue: the debug array lies past it from the
// start, and every redirected operand and every entry of the map names the one array that the prologue declares.
TEST(LayeredTranslator, PlacesTheDebugArrayPastALaterPhasesArray) {
  DxbcBuilder program(ProgramType::Hull);
  program.Add(HsControlPointPhase)
      .Add(Mov, {Dst(0, "x"), Src(1, "x")})
      .Add(Ret)
      .Add(HsForkPhase)
      .Add(DclIndexableTemp, {}, {.trailing = {0, 4, 4}})
      .Add(Mov, {Dst(2, "x"), Src(0, "x")})
      .Add(Ret);
  const Owned<IlTranslationResult> result = Translate(program, {.debugArrayMode = true, .emitDebugInfo = true});
  ASSERT_TRUE(result);
  EXPECT_EQ(result->debugWords.arrayRegister, 1u);
  const std::string text = il::PrintProgram(result->Tokens());
  EXPECT_THAT(text, testing::HasSubstr("Mov x1[2].x___, x1[3].xxxx\n")) << text;
  EXPECT_THAT(text, testing::HasSubstr("Mov x1[4].x___, x1[2].xxxx\n")) << text;
  EXPECT_THAT(text, testing::Not(testing::HasSubstr("Mov x0["))) << text;
  ASSERT_NE(result->registerMapText, nullptr);
  const std::string_view map(result->registerMapText->data(), result->registerMapText->size());
  // The thread ids, entered before any declaration is read, name the array as every other entry does.
  EXPECT_EQ(map, "vThreadGrpId=x1[0];vTidInGrp=x1[1];r0=x1[2];r1=x1[3];r2=x1[4];");
}

// A temporary that indexes is read from its element, as the instructions before left it; a declared input is copied
// into the array by the prologue; a pixel shader's outputs stay where they are.
TEST(LayeredTranslator, LoadsAnIndexingTemporaryFromTheDebugArray) {
  using il::OperandToken;
  const u32 array = OperandToken(il::RegType::IndexableTemp, 1).Word() | OperandToken::kHasOffset(1);
  const DxbcArg indexed(OperandType::IndexableTemp, {0, DxbcArgIndex(TempArg(0).Swizzle("x"), 1)});
  const auto program = [&](ProgramType type) {
    DxbcBuilder program(type);
    if (type == ProgramType::Vertex) program.Add(DclInput, {DxbcArg(OperandType::Input, {1}).Mask("x")});
    program.Add(DclIndexableTemp, {}, {.trailing = {0, 4, 4}})
        .Add(Mov, {Dst(0, "x"), Src(1, "x")})
        .Add(Mov, {Dst(2, "x"), indexed.Swizzle("x")})
        .Add(Mov, {Dst(3, "x"), indexed.Swizzle("x")})
        .Add(Mov, {DxbcArg(OperandType::Output, {0}).Mask("x"), Src(2, "x")})
        .Add(Ret);
    return program;
  };

  const Owned<IlTranslationResult> vertex = Translate(program(ProgramType::Vertex), {.debugArrayMode = true});
  ASSERT_TRUE(vertex);
  EXPECT_EQ(vertex->debugWords.arrayRegister, 1u);
  const u32 input = OperandToken(il::RegType::Input, 1).Word() | OperandToken::kHasModifier(1);
  const std::vector<u32> prologue = {
      u32(il::Opcode::DclIndexableTemp), array, 5, u32(il::Opcode::Mov), array, 0, input, 0x3210};
  const std::vector<u32> tokens = Tokens(*vertex);
  EXPECT_NE(std::ranges::search(tokens, prologue).begin(), tokens.end()) << il::PrintProgram(vertex->Tokens());
  // The index of an array is computed into a temporary of its own, clamped into the array, from the element.
  EXPECT_THAT(il::PrintProgram(vertex->Tokens()),
              testing::HasSubstr("Mov x1[1].x___, x1[2].xxxx\n"
                                 "DclLiteral l0, 0x1, 0x0, 0x0, 0x0\nIAdd r4105.x___, x1[1].xxxx, l0\n"
                                 "DclLiteral l1, 0x3, 0x3, 0x3, 0x3\nUMin r4105.x___, r4105.xxxx, l1\n"
                                 "Mov x1[3].x___, x0[r4105.xxxx].xxxx\n"));

  const Owned<IlTranslationResult> pixel = Translate(program(ProgramType::Pixel), {.debugArrayMode = true});
  ASSERT_TRUE(pixel);
  const std::string text = il::PrintProgram(pixel->Tokens());
  EXPECT_NE(text.find("Mov r4096.x___, x1[2].xxxx"), std::string::npos) << text;
}

// The load of an indexing temporary goes before its instruction, and what that instruction recorded moves with it:
// the coverage's patch record still points just past the coverage's copy.
TEST(LayeredTranslator, RecordsMoveWithTheLoadOfAnIndexingTemporary) {
  const DxbcArg element(OperandType::ConstantBuffer, {0, DxbcArgIndex(TempArg(0).Swizzle("x"))});
  DxbcBuilder program(ProgramType::Pixel);
  program.Add(Mov, {Dst(0), DxbcArg(OperandType::InputCoverage)})
      .Add(IAdd, {Dst(1, "x"), Src(0, "x"), element.Swizzle("x")})
      .Add(Ret);
  const Owned<IlTranslationResult> result = Translate(program, {.debugArrayMode = true});
  ASSERT_TRUE(result);
  const std::vector<u32> tokens = Tokens(*result);
  const auto coverage = std::ranges::find(result->info.patchRecords, PatchKind::CoverageCopy, &IlPatchRecord::kind);
  ASSERT_NE(coverage, result->info.patchRecords.end());
  const size_t end = coverage->offset / sizeof(u32);
  ASSERT_GE(end, 5u);
  const u32 temp = il::OperandToken(il::RegType::Temp, coverage->reg).Word() | il::OperandToken::kHasModifier(1);
  EXPECT_THAT(std::vector(tokens.begin() + end - 5, tokens.begin() + end),
              ElementsAre(u32(il::Opcode::Mov), temp, 0x01, 0x7A0000, 0x0000))
      << il::PrintProgram(result->Tokens());

  // A recorded sample whose address is indexed by a temporary still starts where its record says.
  const DxbcArg address(OperandType::IndexableTemp, {0, DxbcArgIndex(TempArg(0).Swizzle("x"))});
  DxbcBuilder sampling(ProgramType::Pixel);
  sampling.Add(DclIndexableTemp, {}, {.trailing = {0, 4, 4}})
      .Add(Mov, {Dst(0), Src(1)})
      .Add(Sample, {Dst(2), address.Swizzle("xyzw"), DxbcArg(OperandType::Resource, {1}).Swizzle("xyzw"),
                    DxbcArg(OperandType::Sampler, {2}).Swizzle("x")})
      .Add(Ret);
  const Owned<IlTranslationResult> sampled = Translate(sampling, {.debugArrayMode = true, .recordSampleSites = true});
  ASSERT_TRUE(sampled);
  const std::vector<u32> sampledTokens = Tokens(*sampled);
  const auto site = std::ranges::find(sampled->info.patchRecords, PatchKind::SampleSite, &IlPatchRecord::kind);
  ASSERT_NE(site, sampled->info.patchRecords.end());
  ASSERT_LE(site->offset + site->length, 4 * sampledTokens.size());
  EXPECT_EQ(il::InstToken(sampledTokens[site->offset / 4]).Op(), il::Opcode::Sample)
      << il::PrintProgram(sampled->Tokens());
  EXPECT_EQ(site->destinationOffset, 4u) << "the destination follows the instruction token";
  EXPECT_EQ(sampledTokens[(site->offset + site->length) / 4], u32(il::Opcode::Mov)) << "the copy out of the result";
}

// A sample whose sampler is chosen by a register counts as one of s0, and still reads the components of the resource
// that its register names; a texel load's site names no instruction and no sampler, and places its destination from
// the start of the stream.
TEST(LayeredTranslator, CountsAnIndexedSamplerAsS0AndRecordsTheSitesOfLoads) {
  DxbcBuilder program(ProgramType::Pixel, 1);
  program
      .Add(DclResource, {DxbcArg(OperandType::Resource, {1, 1, 1})},
           {token::kDimension(dxbc::Dimension::Texture2D), {0x5555, 0}})
      .Add(DclSampler, {DxbcArg(OperandType::Sampler, {2, 2, 5})}, {.trailing = {0}})
      .Add(Sample, {Dst(0, "x"), Src(1), DxbcArg(OperandType::Resource, {1, 1}).Swizzle("wzyx"),
                    DxbcArg(OperandType::Sampler, {2, DxbcArgIndex(Src(2, "x"), 2)}).Swizzle("x")})
      .Add(Ld, {Dst(3, "x"), Src(1), DxbcArg(OperandType::Resource, {1, 1}).Swizzle("xyzw")})
      .Add(Ret);
  const Owned<IlTranslationResult> result = Translate(program, {.recordSampleSites = true});
  ASSERT_TRUE(result);
  EXPECT_EQ(result->info.samplerMask, 1u);
  // The resource is named by its register, and both its w (the sample's) and its x (the load's) are read.
  EXPECT_EQ(result->info.resourceComponents[1], 0b1001u);
  const std::vector<u32> tokens = Tokens(*result);
  std::vector<IlPatchRecord> sites;
  std::ranges::copy_if(result->info.patchRecords, std::back_inserter(sites),
                       [](const IlPatchRecord& r) { return r.kind == PatchKind::SampleSite; });
  ASSERT_EQ(sites.size(), 2u) << il::PrintProgram(result->Tokens());
  EXPECT_EQ(il::InstToken(tokens[sites[0].offset / 4]).Op(), il::Opcode::Sample);
  const IlPatchRecord& load = sites[1];
  EXPECT_EQ(load.offset, 0u);
  EXPECT_EQ(load.length, 0u);
  EXPECT_EQ(load.sampler, 0u);
  ASSERT_GE(load.destinationOffset, 4u);
  ASSERT_LT(load.destinationOffset / 4, tokens.size());
  EXPECT_EQ(il::InstToken(tokens[load.destinationOffset / 4 - 1]).Op(), il::Opcode::Ld)
      << il::PrintProgram(result->Tokens());
}

// The prologue copies every declared thread id into the array, after the group's and the thread's own two; the
// flattened id and the group's are then read from the array, other inputs where they arrive, and the text names each
// thread id, a temporary with its "r" and any other register by its number.
TEST(LayeredTranslator, MirrorsThreadIdsAndInputsIntoTheDebugArray) {
  const TranslatorOptions options{.debugArrayMode = true, .emitDebugInfo = true};
  const DxbcArg flat(OperandType::FlatThreadIdInGroup), group(OperandType::ThreadGroupId);
  DxbcBuilder compute(ProgramType::Compute);
  compute.Add(DclInput, {DxbcArg(OperandType::ThreadId).Mask("xyz")})
      .Add(DclInput, {flat.Mask("x")})
      .Add(DclInput, {group.Mask("xyz")})
      .Add(Mov, {Dst(0, "x"), flat.Swizzle("x")})
      .Add(Mov, {Dst(1, "x"), group.Swizzle("y")})
      .Add(Ret);
  const Owned<IlTranslationResult> threads = Translate(compute, options);
  ASSERT_TRUE(threads && threads->registerMapText);
  constexpr u32 kArray = 0x41e0000, kElement = 0x45e0000;
  // The prologue copies the group's id, the thread's id in the group, the thread's id and the flattened id in the
  // group; then r0 takes the flattened id and r1 the group's.
  const auto copyIn = [&](u32 slot, u32 source) { return std::vector<u32>{71, kArray, slot, source, 0x3210}; };
  const auto move = [&](u32 slot, u32 from, u32 swizzle) {
    return std::vector<u32>{71, kElement, 0x01, slot, kElement, swizzle, from};
  };
  std::vector<u32> body = {119, kArray, 6};
  for (const std::vector<u32>& inst : {copyIn(0, 0x6d0000), copyIn(1, 0x690000), copyIn(2, 0x6b0000),
                                       copyIn(3, 0x6a0000), move(4, 3, 0x0000), move(5, 0, 0x1111)}) {
    body.insert(body.end(), inst.begin(), inst.end());
  }
  body.push_back(u32(il::Opcode::Ret));
  EXPECT_THAT(Body(*threads), ElementsAreArray(body)) << il::PrintProgram(threads->Tokens());
  EXPECT_EQ(std::string_view(threads->registerMapText->data(), threads->registerMapText->size()),
            "vThreadGrpId=x0[0];vTidInGrp=x0[1];vAbsTid=x0[2];vTidInGrpFlat=x0[3];r0=x0[4];r1=x0[5];");

  DxbcBuilder vertex(ProgramType::Vertex);
  vertex.Add(DclInput, {DxbcArg(OperandType::Input, {3}).Mask("xy")})
      .Add(Mov, {Dst(0, "x"), DxbcArg(OperandType::Input, {3}).Swizzle("x")})
      .Add(Ret);
  const Owned<IlTranslationResult> inputs = Translate(vertex, options);
  ASSERT_TRUE(inputs && inputs->registerMapText);
  const std::string text = il::PrintProgram(inputs->Tokens());
  EXPECT_THAT(text, testing::HasSubstr("Mov x0[2], v3.xyzw\nMov x0[3].x___, v3.xxxx\n")) << text;
  EXPECT_EQ(std::string_view(inputs->registerMapText->data(), inputs->registerMapText->size()),
            "vThreadGrpId=x0[0];vTidInGrp=x0[1];3=x0[2];r0=x0[3];");
}

// A register map that cannot take an entry is emptied and takes no more, and the translation goes on without it, as it
// goes on without lines that find no memory: the map is whole or empty, never short of a register.
TEST(LayeredTranslator, TranslatesOnWithoutARegisterMapThatFindsNoMemory) {
  const TranslatorOptions options{.debugArrayMode = true, .emitDebugInfo = true};
  DxbcBuilder program(ProgramType::Compute);
  for (u32 r = 0; r < 24; ++r) program.Add(Mov, {Dst(r, "x"), Src(r + 1, "x")});
  program.Add(Ret);
  const Owned<IlTranslationResult> whole = TranslateShader(options, program.Words());
  ASSERT_TRUE(whole && whole->registerMapText);
  const std::string text(whole->registerMapText->data(), whole->registerMapText->size());
  bool lost = false;
  for (size_t successes = 0;; ++successes) {
    platform::testing::FailHeapAllocationAfter(successes);
    const Owned<IlTranslationResult> result = TranslateShader(options, program.Words());
    const bool failed = !platform::testing::HeapFailurePending();
    platform::testing::FailHeapAllocationAfter(std::nullopt);
    if (!failed) break;
    SCOPED_TRACE(testing::Message() << "after " << successes << " allocations");
    if (!result || !result->registerMapText) continue;
    const std::string kept(result->registerMapText->data(), result->registerMapText->size());
    if (!kept.empty()) {
      EXPECT_EQ(kept, text);
      continue;
    }
    lost = true;
    EXPECT_EQ(Tokens(*result), Tokens(*whole));
  }
  EXPECT_TRUE(lost) << "no failure left the translation without its map";
}

// A result that goes to the null register is not written.
TEST(LayeredTranslator, SkipsNullDestinations) {
  const DxbcArg null(OperandType::Null);
  for (const dxbc::Opcode opcode : {USubB, UAddC, IMul, UDiv, SwapC}) {
    SCOPED_TRACE(dxbc::GetInfo(opcode).name);
    std::vector<DxbcArg> operands = {null, Dst(0, "x"), Src(1, "x"), Src(2, "x")};
    if (opcode == SwapC) operands.push_back(Src(3, "x"));
    EXPECT_TRUE(Translate(DxbcBuilder(ProgramType::Compute).Add(opcode, operands)));
    operands[1] = null;
    EXPECT_TRUE(Translate(DxbcBuilder(ProgramType::Compute).Add(opcode, operands)));
  }
}

TEST(LayeredTranslator, NeedsTheDebugArrayForDebugInformation) {
  const DxbcBuilder program = DxbcBuilder(ProgramType::Compute).Add(Ret);
  EXPECT_FALSE(TranslateShader({.emitDebugInfo = true}, program.Words()));
}

TEST(LayeredTranslator, EveryOpcodeGivesAWellFormedStream) {
  for (u32 number = 0; number < dxbc::kOpcodeCount; ++number) {
    const dxbc::OpcodeInfo& info = dxbc::GetInfo(dxbc::Opcode(number));
    if (info.kind == dxbc::Kind::Unsupported || info.kind == dxbc::Kind::Declaration ||
        info.kind == dxbc::Kind::Interface || info.kind == dxbc::Kind::CustomData) {
      continue;
    }
    SCOPED_TRACE(info.name);
    for (const bool shared : {false, true}) {
      // Shared memory has no residency to report.
      if (shared && info.kind == dxbc::Kind::Memory && info.name.ends_with('S')) continue;
      DxbcBuilder program(ProgramType::Pixel);
      program.Add(dxbc::Opcode(number), PlausibleOperands(program, info, shared), {token::kPreciseMask(3)});
      EXPECT_TRUE(Translate(program));
    }
  }
}

}  // namespace
}  // namespace qor::test
