/*
 * Assembles small DXBC programs instruction by instruction and turns them into QORIL token vectors
 * for the tests. Most builders finish in one helper, which derives bindings from the program's own
 * words, sets the vertex fetch mode and runs the token translator. The program that reads fragment
 * masks calls the shader translator itself, because it needs multisample load options. A failed
 * translation is recorded as a test expectation, so the builders belong inside a running test and
 * still return a vector afterwards.
 */
#include "tests/driver/hwl/shader_programs.h"

#include <gtest/gtest.h>

#include "driver/shader/translator_a/translator.h"
#include "driver/shader/translator_b/translator.h"
#include "tests/support/dxbc_builder.h"
#include "tools/qorc/invented_bindings.h"

namespace qor::test {
namespace {

using dxbc::Opcode;
using dxbc::OperandType;
using dxbc::ProgramType;

constexpr std::string_view kMasks[] = {"x", "xy", "xyz", "xyzw"};

// Without an explicit mask, `components` picks the entry of kMasks and so must be 1 to 4: 3 gives
// "xyz". With a mask, `components` is not read.
std::string_view MaskOf(const VertexInputDecl& input) {
  return input.mask.empty() ? kMasks[input.components - 1] : input.mask;
}

std::vector<u32> Translate(const DxbcBuilder& program, VertexFetchMode fetch) {
  TranslatorInput input = qorc::InventedBindings(program.Words()).InputFor(program.Words());
  input.vertexFetch = fetch;
  TranslatedIl il;
  // EXPECT rather than ASSERT, since ASSERT can only return from a void function.
  EXPECT_EQ(TranslateDxbcToIl(input, il), TranslateResult::Ok);
  return {il.tokens.begin(), il.tokens.end()};
}

}  // namespace

std::vector<u32> VertexShaderIl(const std::vector<VertexInputDecl>& inputs) {
  DxbcBuilder program(ProgramType::Vertex);
  for (const VertexInputDecl& input : inputs) {
    const std::string_view mask = MaskOf(input);
    program.Add(Opcode::DclInput, {DxbcArg(OperandType::Input, {input.inputRegister}).Mask(mask)});
  }
  for (u32 i = 0; i < inputs.size(); ++i) {
    const std::string_view mask = MaskOf(inputs[i]);
    program.Add(Opcode::DclOutput, {DxbcArg(OperandType::Output, {i}).Mask(mask)});
  }
  for (u32 i = 0; i < inputs.size(); ++i) {
    const std::string_view mask = MaskOf(inputs[i]);
    // The output number is the place in the list, not the input's register: a second input with
    // inputRegister 3 is copied from input 3 to output 1.
    program.Add(Opcode::Mov, {DxbcArg(OperandType::Output, {i}).Mask(mask),
                              DxbcArg(OperandType::Input, {inputs[i].inputRegister}).Swizzle("xyzw")});
  }
  program.Add(Opcode::Ret);
  return Translate(program, VertexFetchMode::None);
}

std::vector<u32> PixelShaderIl() {
  DxbcBuilder program(ProgramType::Pixel);
  program.Add(Opcode::DclOutput, {DxbcArg(OperandType::Output, {0})});
  program.Add(Opcode::Mov, {DxbcArg(OperandType::Output, {0}), ImmediateArg({0x3F800000, 0, 0, 0x3F800000})});
  program.Add(Opcode::Ret);
  return Translate(program, VertexFetchMode::ResourceLoads);
}

std::vector<u32> PixelShaderOfTwoTargetsIl() {
  DxbcBuilder program(ProgramType::Pixel);
  for (const u32 target : {0u, 1u}) {
    program.Add(Opcode::DclOutput, {DxbcArg(OperandType::Output, {target})});
    // `target` goes in as raw bits, so the third channel of target 1 holds the integer pattern 1
    // and not 1.0. That keeps the two constants different.
    program.Add(Opcode::Mov,
                {DxbcArg(OperandType::Output, {target}), ImmediateArg({0x3F800000, 0, target, 0x3F800000})});
  }
  program.Add(Opcode::Ret);
  return Translate(program, VertexFetchMode::ResourceLoads);
}

std::vector<u32> PixelShaderReadingFragmentMasksIl() {
  DxbcBuilder program(ProgramType::Pixel);
  program.Add(Opcode::DclResource, {DxbcArg(OperandType::Resource, {0})},
              {dxbc::opcode_token::kDimension(dxbc::Dimension::Texture2DMs), {0x5555}});
  program.Add(Opcode::DclOutput, {DxbcArg(OperandType::Output, {0}).Mask("xyzw")});
  program.Add(Opcode::LdMs, {DxbcArg(OperandType::Output, {0}).Mask("xyzw"), ImmediateArg({0, 0, 0, 0}),
                             DxbcArg(OperandType::Resource, {0}).Swizzle("xyzw"), ImmediateArg({0})});
  program.Add(Opcode::Ret);
  const Owned<IlTranslationResult> result =
      TranslateShader({.msaaLoadMode = 2, .msaaLoadResourceLimit = 8}, program.Words());
  EXPECT_TRUE(result);
  // The result is tested before it is dereferenced, so a failed translation yields an empty
  // vector.
  if (!result) return {};
  return {result->Tokens().begin(), result->Tokens().end()};
}

std::vector<u32> ComputeShaderIl() {
  DxbcBuilder program(ProgramType::Compute);
  program.Add(Opcode::DclThreadGroup, {}, {.trailing = {64, 1, 1}});
  program.Add(Opcode::Ret);
  return Translate(program, VertexFetchMode::ResourceLoads);
}

}  // namespace qor::test
