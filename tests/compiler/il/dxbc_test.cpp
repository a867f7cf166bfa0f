// Whatever the driver's translator writes becomes middle IR that passes the verifier.
#include <gtest/gtest.h>

#include <random>

#include "compiler/ir/unit/shader_unit.h"
#include "compiler/ir/verifier.h"
#include "tests/support/dxbc_samples.h"
#include "tests/support/test_compiler.h"
#include "tests/support/test_files.h"
#include "tools/qorc/invented_bindings.h"

namespace qor::test {
namespace {

using enum dxbc::Opcode;
using dxbc::OperandType;
using dxbc::ProgramType;
using qorc::InventedBindings;

constexpr u32 kGenerations[] = {13, 14, 15, 16};

// Carries one program from driver bytecode to checked IR: translate, compile as far as the
// MarkInputSymbols pass, then verify the unit. An ASSERT that fails returns from this helper only,
// so the caller's loops go on to the next generation or program. The verifier reports by text, and
// an empty string means it found nothing.
void ExpectVerifiedIr(const TranslatorInput& input, u32 generation) {
  SCOPED_TRACE(generation);
  TranslatedIl il;
  ASSERT_EQ(TranslateDxbcToIl(input, il), TranslateResult::Ok);
  // The stage is read from the translated tokens, so this has to follow the check that translation
  // succeeded.
  TestCompiler compiler(generation, il::ShaderTypeOf(il.tokens[1]));
  ASSERT_EQ(compiler.RunThrough(il.tokens, "MarkInputSymbols"), sc::SCError::None) << compiler->LastFailure();
  EXPECT_EQ(sc::VerifyUnit(compiler->Unit()), "");
}

TEST(FromDxbc, EveryJobOnEveryGeneration) {
  for (const auto& path : TestFiles("jobs", ".dxbc")) {
    SCOPED_TRACE(path);
    const dxbc::Container shader = LoadDxbc(path);
    const InventedBindings bindings(shader.program, shader.inputs);
    for (const u32 generation : kGenerations) ExpectVerifiedIr(bindings.InputFor(shader.program), generation);
  }
}

// One program has all the opcodes that open or close a construct.
bool IsStructural(dxbc::Opcode opcode) {
  constexpr dxbc::Opcode kStructural[] = {If,        Else, EndIf,   Loop,      EndLoop, Break, BreakC, Continue,
                                          ContinueC, Case, Default, EndSwitch, Call,    CallC, Label,  Switch};
  return std::ranges::count(kStructural, opcode) != 0;
}

TEST(FromDxbc, EveryStructuralOpcode) {
  // Both calls and the Label share this operand, so they resolve to the one subroutine after the
  // main program's Ret.
  const DxbcArg value = TempArg(0).Swizzle("x"), label(OperandType::Label, {0});
  DxbcBuilder program = DeclaredProgram(ProgramType::Compute);
  program.Add(Loop).Add(BreakC, {value}).Add(ContinueC, {value});
  program.Add(If, {value}).Add(Continue).Add(Else).Add(CallC, {value, label}).Add(EndIf);
  // Case 1 has no Break, so after its Call it falls through into Default, whose Break leaves the
  // switch and not the loop.
  program.Add(Switch, {value}).Add(Case, {ImmediateArg({1})}).Add(Call, {label}).Add(Default).Add(Break).Add(EndSwitch);
  program.Add(EndLoop).Add(Ret).Add(Label, {label}).Add(Ret);
  const TranslatorInput input = InventedBindings(program.Words()).InputFor(program.Words());
  for (const u32 generation : kGenerations) ExpectVerifiedIr(input, generation);
}

DxbcBuilder ProgramWith(dxbc::Opcode opcode, BindingForm form) {
  const dxbc::OpcodeInfo& info = dxbc::GetInfo(opcode);
  // Matching by prefix takes in the stream variants too. Those have operands, and the first must
  // name a stream; the plain forms have none, hence the empty check below.
  const bool emits = info.name.starts_with("Emit") || info.name.starts_with("Cut");
  DxbcBuilder program = DeclaredProgram(emits ? ProgramType::Geometry : ProgramType::Pixel, form.minor);

  std::vector<DxbcArg> operands = PlausibleOperands(program, info, form.shared);
  if (emits && !operands.empty()) operands[0] = DxbcArg(OperandType::Stream, {0});
  if (info.name.starts_with("Eval")) {
    // Evaluation reads a pixel shader input, so input 0 is declared ahead of the instruction and
    // replaces the source in operand 1.
    program.Add(DclInputPs, {DxbcArg(OperandType::Input, {0}).Mask("xyzw")});
    operands[1] = DxbcArg(OperandType::Input, {0}).Swizzle("xyzw");
  }
  program.Add(opcode, operands, {dxbc::opcode_token::kPreciseMask(3)});
  return program;
}

TEST(FromDxbc, EveryOtherOpcodeInEveryBindingForm) {
  for (const BindingForm form : kBindingForms) {
    for (u32 number = 0; number < dxbc::kOpcodeCount; ++number) {
      const auto opcode = dxbc::Opcode(number);
      const dxbc::OpcodeInfo& info = dxbc::GetInfo(opcode);
      if (info.kind == dxbc::Kind::Unsupported || info.kind == dxbc::Kind::Declaration ||
          info.kind == dxbc::Kind::Interface)
        continue;
      // A structural opcode cannot stand alone in a program, as an EndLoop needs its Loop.
      if (IsStructural(opcode) || info.name.starts_with("Hs")) continue;  // The jobs have the phases.
      SCOPED_TRACE(info.name);
      const DxbcBuilder program = ProgramWith(opcode, form);
      const InventedBindings bindings(program.Words());
      TranslatorInput input = bindings.InputFor(program.Words());
      // The form's other fields shape the program itself; this one reaches the translator only as
      // an option, so it is set before the input is used.
      input.options.Set(TranslatorOption::ExtendedShaderModel, form.extended);
      for (const u32 generation : kGenerations) ExpectVerifiedIr(input, generation);
    }
  }
}

// Words of a sound program changed at random make a compile error or sound middle IR, never a bad access.
TEST(FromDxbc, DamagedProgramsFailCleanly) {
  constexpr u32 kDamagesPerProgram = 40;
  // The fixed seed makes each run repeat the same damages as long as the job files and their order
  // stay the same.
  std::mt19937 random(6);
  for (const auto& path : TestFiles("jobs", ".dxbc")) {
    SCOPED_TRACE(path);
    const dxbc::Container shader = LoadDxbc(path);
    const InventedBindings bindings(shader.program, shader.inputs);
    TranslatedIl il;
    ASSERT_EQ(TranslateDxbcToIl(bindings.InputFor(shader.program), il), TranslateResult::Ok);
    for (u32 damage = 0; damage < kDamagesPerProgram; ++damage) {
      // Each round damages a fresh copy in one word, so damages never add up.
      std::vector<u32> words(il.tokens.begin(), il.tokens.end());
      // The header stays whole, since the stage is read from words[1] below. With 2 header tokens
      // and 100 words, the position is 2 to 99.
      const size_t at = il::kHeaderTokens + random() % (words.size() - il::kHeaderTokens);
      // Odd rounds flip one bit and even rounds replace the word. The shift binds tighter than the
      // xor: a word of 5 and a draw of 33 flip bit 1 and give 7.
      words[at] = damage % 2 ? words[at] ^ 1u << random() % 32 : u32(random());
      SCOPED_TRACE(at);
      TestCompiler compiler(15, il::ShaderTypeOf(words[1]));
      if (compiler.RunThrough(words, "MarkInputSymbols") == sc::SCError::None) {
        EXPECT_EQ(sc::VerifyUnit(compiler->Unit()), "");
      }
    }
  }
}

}  // namespace
}  // namespace qor::test
