/*
 * Checks the assembly text of DXBC instructions letter by letter, both straight from the printer
 * and as comments inside translated IL. TextOfLast decodes a built program and prints just its
 * last instruction, so declarations can stand before the one under test. CommentsOf takes the
 * longer road: it translates the whole program and gathers the text of the IL's comment
 * instructions. For that road InventedBindings makes the translator's input, root signature
 * included, from the program's own words.
 */
#include <gmock/gmock.h>

#include "common/il/instruction.h"
#include "driver/shader/translator_b/dxbc_printer.h"
#include "tests/support/dxbc_builder.h"
#include "tests/support/il_check.h"
#include "tools/qorc/invented_bindings.h"

namespace qor::test {
namespace {

using enum dxbc::Opcode;
using dxbc::OperandType;
using dxbc::ProgramType;
namespace token = dxbc::opcode_token;

// The text of the program's last instruction.
std::string TextOfLast(const DxbcBuilder& program) {
  // The decoder reads the instructions in place behind the header, and takes the program's type
  // and version from the first word.
  const std::vector<u32>& words = program.Words();
  const std::span<const u32> instructions = std::span(words).subspan(dxbc::kHeaderTokens);
  translator::DxbcDecoder decoder(instructions, dxbc::VersionToken(words[0]), {});
  translator::DxbcInst inst, last;
  while (decoder.Next(inst)) last = inst;
  // Next returns false both at the end and on bad tokens, so only this tells a finished program
  // from a broken one.
  EXPECT_FALSE(decoder.Failed());
  Vector<char> text;
  EXPECT_TRUE(translator::PrintDxbcInstruction(last, dxbc::VersionToken(words[0]), text));
  return {text.begin(), text.end()};
}

// Comments of the program's instructions, in order.
std::vector<std::string> CommentsOf(const TranslatorInput& input) {
  TranslatedIl il;
  EXPECT_EQ(TranslateDxbcToIl(input, il), TranslateResult::Ok);
  // The walk below stops at the first instruction that does not parse, so a fault is reported here
  // and not as comments that are merely absent.
  EXPECT_EQ(FindIlFault(il.tokens), "");
  std::vector<std::string> comments;
  for (std::span<const u32> rest = std::span(il.tokens).subspan(il::kHeaderTokens); !rest.empty();) {
    const std::optional<il::Instruction> inst = il::ParseInstruction(rest);
    if (!inst) break;
    // The text lies packed in the trailing tokens and is read up to its zero byte, so whatever
    // fills the last token is not taken.
    if (inst->Op() == il::Opcode::Comment) comments.emplace_back(reinterpret_cast<const char*>(inst->trailing.data()));
    rest = rest.subspan(inst->length);
  }
  return comments;
}

TEST(DxbcPrinter, PrintsInstructions) {
  const DxbcArg r0 = TempArg(0), r1 = TempArg(1);
  const DxbcArg cb(OperandType::ConstantBuffer, {0, 5});
  // The first index names the array, and the second adds a register to a constant, which prints as
  // x1[r2.y + 3].
  const DxbcArg indexable(OperandType::IndexableTemp, {1, DxbcArgIndex(TempArg(2).Swizzle("y"), 3)});
  const DxbcArg input2(OperandType::Input, {2, 1});
  // Gives each case a builder of its own, since Add changes the builder it is called on.
  const auto compute = [] { return DxbcBuilder(ProgramType::Compute); };
  namespace extended = dxbc::extended_opcode;
  constexpr BitField kSampleCount{16, 7};
  struct Case {
    DxbcBuilder program;
    std::string text;
  };
  // Mov does not say what its immediates are, so the printer goes by their looks: 7 and -1 are
  // small integers, 0x3F800000 is a plausible float, and infinity and 100000 fall back to
  // hexadecimal. The query result is numbered per instruction: 1 means rcpfloat for resinfo but
  // uint for sampleinfo. A 64-bit immediate takes its low word first, so 0 and 0x3FF00000 give 1.
  const Case cases[] = {
      {compute().Add(Mov, {r0.Mask("xy"), r1.Swizzle("xyzw")}, {token::kSaturate(1) | token::kPreciseMask(3)}),
       "mov_sat [precise(xy)] r0.xy, r1.xyzw\n"},
      {compute().Add(Mov, {r0.Mask("x"), ImmediateArg({7})}), "mov r0.x, l(7)\n"},
      {compute().Add(Mov, {r0.Mask("xyzw"), ImmediateArg({0x3F800000, 0x7F800000, 0xFFFFFFFF, 100000})}),
       "mov r0.xyzw, l(1.000000, 0x7f800000, -1, 0x000186a0)\n"},
      // An operand that the instruction reads as floats or as integers shows its immediates so, whatever they look
      // like: a denormal as a float, the bits of 1.0 as a number that is not small.
      {compute().Add(Add, {r0.Mask("x"), r1.Swizzle("x"), ImmediateArg({5})}), "add r0.x, r1.x, l(0.000000)\n"},
      {compute().Add(IAdd, {r0.Mask("x"), r1.Swizzle("x"), ImmediateArg({0x3F800000})}),
       "iadd r0.x, r1.x, l(0x3f800000)\n"},
      {compute().Add(Mov, {r0.Mask("x"), cb.Swizzle("x")}), "mov r0.x, cb0[5].x\n"},
      {compute().Add(Mov, {r0.Mask("xyzw"), indexable.Swizzle("xyzw")}), "mov r0.xyzw, x1[r2.y + 3].xyzw\n"},
      {DxbcBuilder(ProgramType::Geometry)
           .Add(Mov, {r0.Mask("x"), input2.Swizzle("x").Modified(dxbc::extended_operand::kNegate(1))}),
       "mov r0.x, -v[2][1].x\n"},
      {compute().Add(Sync, {}, {token::kSyncUavMemory(3) | token::kSyncSharedMemory(1) | token::kSyncThreads(1)}),
       "sync_ugroup_g_t\n"},
      {compute().Add(If, {r0.Swizzle("x")}, {token::kTestsNonZero(1)}), "if_nz r0.x\n"},
      {compute().Add(DclGlobalFlags, {}, {token::kRefactoringAllowed(1) | token::kEarlyDepthStencil(1)}),
       "dcl_globalFlags refactoringAllowed | forceEarlyDepthStencil\n"},
      {compute().Add(DclThreadGroup, {}, {.trailing = {8, 4, 1}}), "dcl_thread_group 8, 4, 1\n"},
      {compute().Add(ResInfo, {r0.Mask("xyzw"), ImmediateArg({0}), DxbcArg(OperandType::Resource, {0}).Swizzle("xyzw")},
                     {token::kQueryResult(1)}),
       "resinfo_rcpfloat r0.xyzw, l(0), t0.xyzw\n"},
      {compute().Add(CustomData, {}, {dxbc::opcode_token::kCustomDataClass(3), {1, 2, 3, 4, 5, 6}}),
       "dcl_immediateConstantBuffer { { 1, 2, 3, 4} }\n"},
      {DxbcBuilder(ProgramType::Compute, 1)
           .Add(DclConstantBuffer, {DxbcArg(OperandType::ConstantBuffer, {0, 0, 0})}, {.trailing = {4, 0}}),
       "dcl_constantbuffer cb0[0:0][4], space=0, immediateIndexed\n"},
      {compute().Add(
           LdStructured,
           {r0.Mask("x"), r1.Swizzle("x"), ImmediateArg({0}), DxbcArg(OperandType::Resource, {0}).Swizzle("x")},
           {.extended = extended::kResourceDimension | extended::kDimension(u32(dxbc::Dimension::StructuredBuffer)) |
                        extended::kStructureStride(16)}),
       "ld_structured_indexable(structured_buffer, stride=16) r0.x, r1.x, l(0), t0.x\n"},
      {compute().Add(
           Ld, {r0.Mask("xyzw"), r1.Swizzle("xyzw"), DxbcArg(OperandType::Resource, {0}).Swizzle("xyzw")},
           {.extended = extended::kResourceDimension | extended::kDimension(u32(dxbc::Dimension::Texture2D))}),
       "ld_indexable(texture2d) r0.xyzw, r1.xyzw, t0.xyzw\n"},
      {DxbcBuilder(ProgramType::Pixel)
           .Add(SampleInfo, {r0.Mask("xyzw"), DxbcArg(OperandType::Rasterizer).Swizzle("xyzw")},
                {token::kQueryResult(1)}),
       "sampleinfo_uint r0.xyzw, rasterizer.xyzw\n"},
      {compute().Add(ResInfo, {r0.Mask("xyzw"), ImmediateArg({0}), DxbcArg(OperandType::Resource, {0}).Swizzle("xyzw")},
                     {token::kQueryResult(2)}),
       "resinfo_uint r0.xyzw, l(0), t0.xyzw\n"},
      {compute().Add(DclGlobalFlags, {}, {token::kRawAndStructuredBuffers(1)}),
       "dcl_globalFlags enableRawAndStructuredBuffers\n"},
      {compute().Add(DclConstantBuffer, {DxbcArg(OperandType::ConstantBuffer, {0, 4}).Swizzle("xyzw")}),
       "dcl_constantbuffer cb0[4], immediateIndexed\n"},
      {compute().Add(Mov, {r0.Mask("xyzw"), DxbcArg(OperandType::ConstantBuffer, {0, 4}).Swizzle("xyzw")}),
       "mov r0.xyzw, cb0[4].xyzw\n"},
      {DxbcBuilder(ProgramType::Pixel)
           .Add(DclResource, {DxbcArg(OperandType::Resource, {0})},
                {token::kDimension(u32(dxbc::Dimension::Texture2DMs)) | kSampleCount(4), {0x5555}}),
       "dcl_resource_texture2dms(4) (float,float,float,float) t0\n"},
      {compute().Add(DMov, {r0.Mask("xyzw"), ImmediateArg({0, 0x3FF00000, 0, 0xC0000000}, OperandType::Immediate64)}),
       "dmov r0.xyzw, d(1, -2)\n"},
  };
  // In the custom data case six words fill one row of four, and the two left over are not printed.
  // A constant buffer declaration shows a register range and a space only for the program built
  // with 1 as its second argument; the others show the number and the size alone.
  for (const Case& c : cases) EXPECT_EQ(TextOfLast(c.program), c.text);
}

// Extended tokens chain while their top bit is set; one of a type no access knows is stepped over, and a later one of
// a known type is still read.
TEST(DxbcPrinter, ReadsEveryExtendedTokenOfAChain) {
  namespace extended = dxbc::extended_opcode;
  // This 5 is the type of an extended token, while the 5 below is a return type; they only happen
  // to be equal.
  constexpr u32 kUnknownType = 5;
  constexpr u32 kFloat = 5;
  u32 returnTypes = extended::kReturnType;
  // The last component gets 4, which prints as uint, so a printer that repeated the first type for
  // all four would be caught.
  for (u32 c = 0; c < 4; ++c) returnTypes |= extended::ReturnTypeOf(c)(c == 3 ? 4 : kFloat);
  // Not a real operand: its words are replaced by two raw extended tokens. Placed first, they land
  // right behind the instruction's own extended token and continue its chain. The unknown one has
  // its top bit set and leads on to the return types, which end the chain.
  DxbcArg chain(OperandType::Null);
  chain.words = {kUnknownType | token::kIsExtended(1), returnTypes};
  DxbcBuilder program = DeclaredProgram(ProgramType::Pixel);
  // An offset is a signed number of four bits, from -8 to 7, so -8 is cut to its low four bits and
  // must come back with its sign. The third offset is not set and prints as 0.
  program.Add(Sample,
              {chain, TempArg(0).Mask("xyzw"), TempArg(1).Swizzle("xyzw"),
               DxbcArg(OperandType::Resource, {0}).Swizzle("xyzw"), DxbcArg(OperandType::Sampler, {0})},
              {.extended = extended::kTexelOffsets | extended::OffsetOf(0)(u32(-8) & 0xF) | extended::OffsetOf(1)(7) |
                           token::kIsExtended(1)});
  EXPECT_EQ(TextOfLast(program), "sample(-8,7,0)(float,float,float,uint) r0.xyzw, r1.xyzw, t0.xyzw, s0\n");
}

TEST(DxbcPrinter, ShowsEachInstructionAsACommentBeforeItsTokens) {
  DxbcBuilder program(ProgramType::Compute);
  program.Add(DclTemps, {}, {.trailing = {1}}).Add(DclThreadGroup, {}, {.trailing = {8, 1, 1}});
  program.Add(Mov, {TempArg(0).Mask("x"), ImmediateArg({2})}).Add(Ret);
  const qorc::InventedBindings bindings(program.Words());
  TranslatorInput input = bindings.InputFor(program.Words());
  input.options.Set(TranslatorOption::Comments);
  // A comment holds the printed line behind two slashes and without its line end. Declarations are
  // shown too, not just the instructions that compute something.
  EXPECT_THAT(CommentsOf(input),
              testing::ElementsAre("// dcl_temps 1", "// dcl_thread_group 8, 1, 1", "// mov r0.x, l(2)", "// ret"));
}

// The root signature, not the declaration, makes a sampler static; its comment says so.
TEST(DxbcPrinter, AStaticSamplersDeclarationSaysItIsStatic) {
  DxbcBuilder program(ProgramType::Pixel);
  program.Bind(DclSampler, OperandType::Sampler, 0, {});
  program.Bind(DclSampler, OperandType::Sampler, 1, {});
  program.Add(Ret);
  qorc::InventedBindings bindings(program.Words());
  // Taken by reference, so that the changes reach the bindings from which the input is made. Only
  // the second record is changed, and s0 shows how the same declaration reads without the flag.
  RegisterRangeRecord& fixed = bindings.rootSignature.Table(ddi::DescriptorRangeType::Sampler).records[1];
  fixed.flags.Set(RangeFlag::StaticSampler);
  fixed.samplerWords = {1, 2, 3, 4};
  TranslatorInput input = bindings.InputFor(program.Words());
  input.options.Set(TranslatorOption::Comments);
  EXPECT_THAT(CommentsOf(input), testing::ElementsAre("// dcl_sampler s0, mode_default",
                                                      "// dcl_sampler s1, mode_default, static", "// ret"));
}

}  // namespace
}  // namespace qor::test
