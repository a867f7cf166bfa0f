// The reader's rewrites, and what it makes of malformed programs.
#include "compiler/il/reader/reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "tests/support/il_builder.h"
#include "tests/support/test_compiler.h"

namespace qor::sc {
namespace {

using namespace test;
using Op = il::Opcode;

Op OpcodeNamed(std::string_view name) {
  u32 number = 0;
  while (il::GetInfo(Op(number)).name != name) ++number;
  return Op(number);
}

// Opcodes by name, with "=n" for a trailing word or else the control value. Sources are r0, or the boolean b0. A number
// alone is a piece of code: a Nop with that control value.
IlWords Assemble(const std::string& text, SCStage stage = SCStage::Compute) {
  IlBuilder program(stage);
  std::istringstream words(text);
  for (std::string word; words >> word;) {
    if (std::isdigit(word[0])) word = "Nop=" + word;
    const size_t split = std::min(word.find('='), word.size());
    const Op opcode = OpcodeNamed(word.substr(0, split));
    const u32 value = split < word.size() ? u32(std::stoul(word.substr(split + 1))) : 0;
    const il::OpcodeInfo& info = il::GetInfo(opcode);
    IlWords operands(info.destinations + info.sources, il::OperandToken(il::RegType::Temp, 0).Word());
    operands.insert(operands.end(), info.trailingWords, value);
    program.Add(opcode, {operands}, info.trailingWords ? 0 : value);
  }
  return program.Finish();
}

std::string Read(SCCompiler& compiler, const IlWords& program) {
  std::string text;
  SCIlReader reader(compiler, program);
  while (reader.NextInstruction()) {
    const il::Instruction& inst = reader.Current();
    text += text.empty() ? "" : " ";
    text += inst.Op() == Op::Nop ? std::to_string(inst.token.Control()) : std::string(il::GetInfo(inst.Op()).name);
    for (const u32 word : inst.trailing) text += "=" + std::to_string(word);
  }
  return text;
}

TEST(Reader, Rewrites) {
  const std::pair<const char*, const char*> kCases[] = {
      {"", ""},
      {"1 Ret 2", "1"},
      {"1 Op345 Op346 Op792 Op793 Op799 Comment 2", "1 Op345 Op346 Op792 Op793 Op799 2"},
      {"Loop BreakZero 1 ContinueNonZero Break 2 Switch Case Break EndSwitch 3 EndLoop 4",
       "Loop IfZero Break EndIf 1 ContinueNonZero Break EndLoop 4"},
      {"IfZero Ret 1 Else 2 EndIf 3 Ret", "IfZero Ret=0 Else 2 EndIf 3 EndFunction=0"},

      {"Switch Case=1 1 Case=2 2 Break Default 4 Break Case=3 3 Break EndSwitch",
       "Switch Case=1 1 2 Break Case=2 2 Break Case=3 3 Break Default 4 EndSwitch"},
      {"Switch Case=1 Case=2 1 Break Case=3 Default 2 Case=4 3 EndSwitch",
       "Switch Case=1 1 Break Case=2 1 Break Case=3 2 3 Break Case=4 3 Break Default 2 3 EndSwitch"},
      {"Loop Switch Case=1 BreakZero Continue 1 Case=2 Loop Break EndLoop Ret EndSwitch EndLoop",
       "Loop Switch Case=1 IfZero SwitchBreak EndIf Continue Break Case=2 Loop Break EndLoop Ret=0 Break EndSwitch "
       "EndLoop"},
      {"Switch Case=1 Default 1 Break Case=2 2 Break EndSwitch",
       "Switch Case=1 1 Break Case=2 2 Break Default 1 EndSwitch"},
      {"Switch EndSwitch", "Switch EndSwitch"},
      {"Loop Break Switch Case=1 1 Break Default 2 EndSwitch 3 EndLoop 4", "Loop Break EndLoop 4"},
      {"IfZero Ret Switch Case=1 Switch Default 1 EndSwitch Break EndSwitch 2 Else 3 EndIf 4",
       "IfZero Ret=0 Else 3 EndIf 4"},

      {"CallZero=7 Call=8 Ret EndMain Label=7 1 Call=8 Ret Label=8 RetZero 2 Ret",
       "IfZero 1 IfZero Ret=2 EndIf 2 EndFunction=2 EndIf IfZero Ret=1 EndIf 2 EndFunction=1"},
      {"Label=1 1 EndFunction 2 Call=1", "2 1"},
      // Where calls stay calls, a return outside every construct is handed on with what follows it, and the end of a
      // function that returns from a construct is not marked: the return jumps to the end of the main program or of
      // the subroutine. Where calls are inlined, the main program's end is marked only when a return ends it.
      {"DclFunctionBody Call=1 Ret EndMain Label=1 1 Ret",
       "DclFunctionBody=0 Call=1 Ret EndMain Label=1 1 Ret EndSubroutine"},
      {"DclFunctionBody 2 EndMain Label=1 1 Ret", "DclFunctionBody=0 2 EndMain Label=1 1 Ret EndSubroutine"},
      {"DclFunctionBody IfZero Ret EndIf 1 Ret 2", "DclFunctionBody=0 IfZero Ret=0 EndIf 1 Ret 2 EndMain"},
      {"DclFunctionBody Call=1 EndMain Label=1 Loop Ret 1 EndLoop 2 Ret",
       "DclFunctionBody=0 Call=1 EndMain Label=1 Loop Ret=0 EndLoop 2 Ret EndSubroutine"},
      {"IfZero Ret EndIf 1", "IfZero Ret=0 EndIf 1"},

      {"DefBool=1 IfBool 1 Else 2 EndIf 3", "DefBool=1 1 3"},
      {"DefBool=0 IfBool 1 Else 2 EndIf IfBool 3 EndIf CallBool=9", "DefBool=0 2"},
      // What follows a break, a continue or a return goes up to the end of its block, which a folded if's arm is too;
      // in a case the case goes, and outside every construct the function.
      {"DefBool=1 Loop IfBool Break 1 EndIf 2 EndLoop 3", "DefBool=1 Loop Break 2 EndLoop 3"},
      {"DefBool=1 Loop IfBool Break 1 Else 2 EndIf 3 EndLoop 4", "DefBool=1 Loop Break 3 EndLoop 4"},
      {"DefBool=1 Loop IfBool Continue 1 EndIf 2 EndLoop 3", "DefBool=1 Loop Continue 2 EndLoop 3"},
      {"DefBool=0 Loop IfBool 1 Else Continue 2 EndIf 3 EndLoop 4", "DefBool=0 Loop Continue 3 EndLoop 4"},
      {"DefBool=1 Loop IfBool Ret 1 Else 2 EndIf 3 EndLoop 4", "DefBool=1 Loop Ret=0 3 EndLoop 4"},
      {"DefBool=1 Switch Case=1 IfBool Continue 1 EndIf 2 Break Case=2 3 Break EndSwitch",
       "DefBool=1 Switch Case=1 Continue Break Case=2 3 Break EndSwitch"},
      {"DefBool=1 IfBool Ret 1 EndIf 2", "DefBool=1"},
      {"RepeatLoop 1", "DclConstantBuffer Mov Loop IGe IfNonZero Break EndIf RepeatStep EndLoop 1"},

      // A break that has no loop or switch to leave does nothing, and the code after it runs. A continue is handed on
      // wherever it stands and the rest of its block goes; in a case, a break closes the case after it.
      {"Break 1 BreakZero 2 Continue 3 ContinueNonZero 4", "1 IfZero EndIf 2 Continue"},
      {"Switch Case=1 Continue 1 Break EndSwitch 2", "Switch Case=1 Continue Break EndSwitch 2"},
      {"DclFunctionBody Call=1 Ret EndMain Label=1 Break 1 Ret",
       "DclFunctionBody=0 Call=1 Ret EndMain Label=1 1 Ret EndSubroutine"},
      // Nor does a function inlined into a loop or a case leave its caller's construct with a break of its own.
      {"Loop Call=1 1 EndLoop EndMain Label=1 Break 2 Ret", "Loop 2 1 EndLoop"},
      {"Loop Call=1 1 EndLoop EndMain Label=1 IfZero Break EndIf 2 Ret", "Loop IfZero EndIf 2 1 EndLoop"},
      {"Switch Case=1 Call=1 1 Break EndSwitch EndMain Label=1 BreakZero 2 Ret",
       "Switch Case=1 IfZero EndIf 2 1 Break EndSwitch"},
      {"Call=1 EndMain Label=1 Loop Break 1 EndLoop 2 Ret", "Loop Break EndLoop 2"},
  };
  for (const auto& [given, expected] : kCases) EXPECT_EQ(Read(TestCompiler(), Assemble(given)), expected) << given;
}

// The end of the program is read once; after it every read gives false and leaves the last instruction in place.
TEST(Reader, ReadsNothingPastTheEnd) {
  const std::pair<const char*, Op> kCases[] = {{"1 2", Op::EndMain},
                                               {"DclFunctionBody Call=1 Ret EndMain Label=1 1 Ret", Op::EndSubroutine}};
  for (const auto& [text, last] : kCases) {
    const IlWords program = Assemble(text);
    TestCompiler compiler;
    SCIlReader reader(compiler, program);
    while (reader.NextInstruction()) {
    }
    for (u32 again = 0; again < 2; ++again) {
      EXPECT_FALSE(reader.NextInstruction()) << text;
      EXPECT_EQ(reader.Current().Op(), last) << text;
    }
  }
}

// The first instruction is line 3, and one that is read again keeps the line of its place in the program.
TEST(Reader, LinesAreThoseOfThePlacesRead) {
  const IlWords program = Assemble("1 Call=5 Call=5 2 EndMain Label=5 3 Ret");
  TestCompiler compiler;
  SCIlReader reader(compiler, program);
  std::vector<std::pair<u32, u32>> lines;
  while (reader.NextInstruction()) {
    if (reader.Current().Op() == Op::Nop) lines.emplace_back(reader.Current().token.Control(), reader.Line());
  }
  const std::vector<std::pair<u32, u32>> expected = {{1, 3}, {3, 9}, {3, 9}, {2, 6}};
  EXPECT_EQ(lines, expected);
}

TEST(Reader, MergesLikePhasesAndEndsTheirReturns) {
  const IlWords program = Assemble(
      "HsForkPhase=2 RetZero 1 Ret EndPhase HsForkPhase=2 2 Ret EndPhase HsForkPhase=3 3 Ret EndPhase", SCStage::Hull);
  EXPECT_EQ(Read(TestCompiler(14, SCStage::Hull), program),
            "HsForkPhase IfZero Ret=0 EndIf 1 EndFunction=0 2 EndPhase HsForkPhase 3 EndPhase");
  // A phase that does not end with a return of its own still ends the returns in it.
  EXPECT_EQ(Read(TestCompiler(14, SCStage::Hull), Assemble("HsForkPhase=2 RetZero 1 EndPhase", SCStage::Hull)),
            "HsForkPhase IfZero Ret=0 EndIf 1 EndFunction=0 EndPhase");
}

TEST(Reader, FoldsComparisonsOfConstants) {
  const auto constant = [](u32 modifier) { return IlOperand(il::RegType::FloatConst, 0, modifier); };
  const auto read = [&](u32 relation, u32 firstModifier) {
    IlBuilder program;
    program.Add(Op::DefConst, {constant(0x55), {FloatBits(2), FloatBits(1), 0, 0}});
    program.Add(Op::IfCompare, {constant(firstModifier), constant(0x1111)}, relation);
    const std::string text = Read(TestCompiler(), program.Add(Op::Nop, {}, 1).Add(Op::EndIf).Finish());
    const size_t definition = text.find(' ');
    return definition == std::string::npos ? "" : text.substr(definition + 1);
  };
  constexpr u32 kGreater = 3, kNever = 6;
  EXPECT_EQ(read(kGreater, 0), "1");
  EXPECT_EQ(read(kGreater, il::SrcModifier::kNegateAll), "");
  EXPECT_EQ(read(kNever, 0), "");

  // A conditional break whose condition holds is a break, which ends no block: what follows it is read.
  const auto readBreak = [&](u32 relation) {
    IlBuilder program;
    program.Add(Op::DefConst, {constant(0x55), {FloatBits(2), FloatBits(1), 0, 0}});
    program.Add(Op::Loop).Add(Op::BreakCompare, {constant(0), constant(0x1111)}, relation);
    const std::string text = Read(TestCompiler(), program.Add(Op::Nop, {}, 1).Add(Op::EndLoop).Finish());
    return text.substr(text.find(' ') + 1);
  };
  EXPECT_EQ(readBreak(kGreater), "Loop Break 1 EndLoop");
  EXPECT_EQ(readBreak(kNever), "Loop 1 EndLoop");
}

TEST(Reader, FoldsModifiedConstants) {
  using M = il::SrcModifier;
  constexpr u32 kX = 0x0000, kY = 0x1111, kZ = 0x2222, kWOverX = 0x0003 | M::kDivideBy(1);
  constexpr u32 kNe = 0, kEq = 1, kGe = 2;
  const auto read = [](u32 first, u32 relation, u32 second) {
    IlBuilder program;
    program.Add(Op::DefConst,
                {IlOperand(il::RegType::FloatConst, 0, 0x55), {FloatBits(2), FloatBits(1), 0, FloatBits(-4)}});
    program.Add(Op::IfCompare,
                {IlOperand(il::RegType::FloatConst, 0, first), IlOperand(il::RegType::FloatConst, 0, second)},
                relation);
    const std::string text = Read(TestCompiler(), program.Add(Op::Nop, {}, 1).Add(Op::EndIf).Finish());
    const size_t definition = text.find(' ');
    return definition == std::string::npos ? "" : text.substr(definition + 1);
  };
  const struct {
    u32 first, relation, second;
    const char* expected;
  } kCases[] = {
      {kX | M::kInvert(1), kEq, kY | M::kNegateAll, "1"},      // 1 - 2 = -1
      {kY | M::kBias(1) | M::kTimesTwo(1), kEq, kY, "1"},      // (1 - 0.5) * 2
      {0x3333 | M::kSign(1), kEq, kY | M::kNegateAll, "1"},    // sign(-4)
      {kWOverX | M::kAbs(1), kEq, kX, "1"},                    // |-4 / 2|
      {kWOverX, kEq, kX | M::kNegateAll, "1"},                 // -4 / 2
      {0x5555, kEq, kY, "1"},                                  // the selector for one
      {0x4444, kEq, kZ, "1"},                                  // the selector for zero
      {kZ | M::kDivideBy(1), kNe, kZ | M::kDivideBy(1), "1"},  // 0 / 0 is NaN
      {kZ | M::kDivideBy(1), kEq, kZ | M::kDivideBy(1), ""},
      {kZ | M::kDivideBy(1), kGe, kX, ""},
      {0x6666, kEq, kY, "IfCompare 1 EndIf"},                // no value to select
      {kX | M::kDivideBy(4), kEq, kY, "IfCompare 1 EndIf"},  // no channel to divide by
      {kX | M::kDivideBy(5), kEq, kX, "1"},                  // past the channels: divided by nothing
      {kX | M::kDivideBy(7), kNe, kX, ""},
      {kX | M::kClamp(1), kEq, kY, "IfCompare 1 EndIf"},  // saturated at run time, 1 == 1
  };
  for (const auto& [first, relation, second, expected] : kCases) {
    EXPECT_EQ(read(first, relation, second), expected) << std::hex << first << " " << relation << " " << second;
  }
}

SCError Translate(const IlWords& program, SCStage stage = SCStage::Compute) {
  return TestCompiler(14, stage).RunThrough(program, "TranslateProgram");
}

TEST(Reader, AHullShaderReturnsOnlyFromAPhase) {
  for (const char* text : {"Ret HsForkPhase Ret EndPhase", "RetZero HsForkPhase RetZero Ret EndPhase"}) {
    EXPECT_EQ(Translate(Assemble(text, SCStage::Hull), SCStage::Hull), SCError::InvalidShader) << text;
  }
  EXPECT_EQ(Translate(Assemble("HsForkPhase RetZero Ret EndPhase", SCStage::Hull), SCStage::Hull), SCError::None);
}

TEST(Reader, RefusesBadStructure) {
  for (const char* text : {"Else",
                           "EndIf",
                           "EndLoop",
                           "EndSwitch",
                           "Case",
                           "Default",
                           "IfZero",
                           "Loop",
                           "Switch",
                           "IfZero Else Else EndIf",
                           "Loop IfZero EndLoop EndIf",
                           "SwitchBreak",
                           "Switch Case IfZero Case EndIf EndSwitch",
                           "EndPhase",
                           "HsForkPhase EndPhase",
                           "Loop Label=1 EndLoop",
                           "IfZero EndMain EndIf",
                           "Switch EndLoop",
                           "Switch Default Case=1 Default EndSwitch",
                           "Switch Case=1 Case=2 Case=1 EndSwitch",
                           "Switch Case=1 2 Case=1 EndSwitch"}) {
    EXPECT_EQ(Translate(Assemble(text)), SCError::InvalidShader) << text;
  }
  // A value labels one case of each switch.
  for (const char* text : {"Switch Case=1 Switch Case=1 Default EndSwitch Default EndSwitch",
                           "Switch Case=1 EndSwitch Switch Case=1 EndSwitch"}) {
    EXPECT_EQ(Translate(Assemble(text)), SCError::None) << text;
  }
  // A call of a label that no subroutine defines has no body to run, inlined or kept.
  EXPECT_EQ(Translate(Assemble("Call=2 EndMain Label=1")), SCError::UndefinedLabel);
  EXPECT_EQ(Translate(Assemble("DclFunctionBody Call=2 EndMain Label=1")), SCError::UndefinedLabel);
  EXPECT_EQ(Translate(Assemble("EndMain Label=1 Ret Label=1")), SCError::DuplicateLabel);
  EXPECT_EQ(Translate(Assemble("Call=1 EndMain Label=1 Call=1")), SCError::NestingTooDeep);
  EXPECT_EQ(Translate(Assemble("Macro")), SCError::UnexpandedMacro);
  EXPECT_EQ(Translate(Assemble("Op189")), SCError::Unsupported);
  EXPECT_EQ(Translate(Assemble("Escape=2")), SCError::Unsupported);  // No translator writes the escaped forms.
}

// A table call names an interface, and the interface function tables, that are declared before it.
TEST(Reader, RefusesTableCallsOfUndeclaredTables) {
  const IlBuilder call = IlBuilder().Add(Op::InterfaceCall, {IlSrc(1), {0}}, 3);
  EXPECT_EQ(Translate(call.Finish()), SCError::InvalidShader);
  // An interface without tables has no case to branch to, and nothing would run on behind the call.
  EXPECT_EQ(Translate(IlBuilder().Add(Op::DclInterface, {{0, 0, 0}}, 3).Append(call).Finish()), SCError::InvalidShader);
  EXPECT_EQ(Translate(IlBuilder().Add(Op::DclInterface, {{0, 0, 1, 7}}, 3).Append(call).Finish()),
            SCError::InvalidShader);
  EXPECT_EQ(Translate(IlBuilder()
                          .Add(Op::DclFunctionTable, {{1, 4}}, 7)
                          .Add(Op::DclInterface, {{0, 0, 1, 7}}, 3)
                          .Append(call)
                          .Finish()),
            SCError::UndefinedLabel);
  // The counted lists are part of the declarations.
  EXPECT_EQ(Translate(IlBuilder().Add(Op::DclFunctionTable, {{3, 1, 2}}).Finish()), SCError::InvalidShader);
}

TEST(Reader, RefusesBadInstructions) {
  const IlWords whole = IlBuilder().Add(Op::Add, {IlDst(0), IlSrc(1), IlSrc(2)}).Add(Op::Comment, {{2, 0, 0}}).Finish();
  ASSERT_EQ(Translate(whole), SCError::None);
  for (size_t length = il::kHeaderTokens; length < whole.size(); ++length) {
    EXPECT_EQ(Translate({whole.begin(), whole.begin() + length}), SCError::InvalidShader) << length;
  }

  const auto move = [](IlWords dst, IlWords src) { return Translate(IlBuilder().Add(Op::Mov, {dst, src}).Finish()); };
  EXPECT_EQ(Translate(IlBuilder().Add(Op(il::kOpcodeCount)).Finish()), SCError::InvalidShader);
  EXPECT_EQ(move(IlDst(0), IlOperand(il::RegType(100), 0, 0)), SCError::Unsupported);
  EXPECT_EQ(move(IlDst(0), IlOperand(il::RegType::Literal, 3, 0)), SCError::UndefinedLiteral);
  EXPECT_EQ(move(IlDst(0), IlSrc(0, 0x7777)), SCError::InvalidShader);
  EXPECT_EQ(move(IlOperand(il::RegType::Literal, 0, 1), IlSrc(0)), SCError::InvalidShader);
  EXPECT_EQ(move(IlOperand(il::RegType::IndexableTemp, 9, 1), IlSrc(0)), SCError::UndeclaredArray);
}

// Inlining a large function at many calls reads it once for each, and the bound on what is read lets it.
TEST(Reader, InlinesALargeFunctionAtEveryCall) {
  constexpr u32 kCalls = 30, kInstructions = 5000;
  std::string text;
  for (u32 call = 0; call < kCalls; ++call) text += "Call=1 ";
  text += "EndMain Label=1";
  for (u32 i = 0; i < kInstructions; ++i) text += " 1";
  TestCompiler compiler;
  std::string read;
  ASSERT_EQ(compiler->Try([&] { read = Read(compiler, Assemble(text + " Ret")); }), SCError::None);
  EXPECT_EQ(std::ranges::count(read, '1'), kCalls * kInstructions);
}

// The bound on the constructs open at once is one function's: each function of a chain of calls as deep as may be
// inlined opens eight loops around the next call, and the chain is read; one function that opens 300 is refused.
TEST(Reader, BoundsTheNestingOfEachFunction) {
  const auto nested = [](u32 loops, const std::string& inner) {
    std::string text;
    for (u32 loop = 0; loop < loops; ++loop) text += "Loop ";
    text += inner;
    for (u32 loop = 0; loop < loops; ++loop) text += " EndLoop";
    return text;
  };
  std::string chain = nested(8, "Call=1") + " EndMain";
  for (u32 label = 1; label < SCIlReader::kMaxInlineDepth; ++label) {
    chain += " Label=" + std::to_string(label) + " " + nested(8, "Call=" + std::to_string(label + 1)) + " Ret";
  }
  chain += " Label=" + std::to_string(SCIlReader::kMaxInlineDepth) + " 1 Ret";
  TestCompiler compiler;
  std::string read;
  ASSERT_EQ(compiler->Try([&] { read = Read(compiler, Assemble(chain)); }), SCError::None) << compiler->LastFailure();
  EXPECT_EQ(std::ranges::count(read, '1'), 1);
  EXPECT_EQ(Translate(Assemble(nested(300, "1"))), SCError::NestingTooDeep);
}

TEST(Reader, BoundsTheGrowthByInlining) {
  std::string text = "Call=0";
  for (u32 label = 0; label < 30; ++label) {
    const std::string call = " Call=" + std::to_string(label + 1);
    text += " Label=" + std::to_string(label) + call + call;
  }
  TestCompiler compiler;
  EXPECT_EQ(compiler->Try([&] { Read(compiler, Assemble(text + " Label=30")); }), SCError::TooManyInstructions);
}

}  // namespace
}  // namespace qor::sc
