// Small shaders that ask for the impossible, or for unbounded time or memory. Each is refused, and the compiler goes
// on.
#include <gmock/gmock.h>

#include "tests/support/dxbc_builder.h"
#include "tools/qorc/offline_compiler.h"

namespace qor::test {
namespace {

using enum dxbc::Opcode;
using dxbc::OperandType;
using dxbc::ProgramType;
using testing::HasSubstr;

class HostileShader : public testing::Test {
 protected:
  static constexpr const char* kUntranslatable = "untranslatable";

  // The reason for the refusal, if there is one.
  std::string Compile(const DxbcBuilder& program) {
    const qorc::InventedBindings bindings(program.Words());
    TranslatedIl il;
    if (TranslateDxbcToIl(bindings.InputFor(program.Words()), il) != TranslateResult::Ok) return kUntranslatable;
    return compiler_.Compile(il.tokens, bindings) ? "" : compiler_.DescribeFailure();
  }

  static DxbcBuilder Compute(std::vector<u32> groupSize = {64, 1, 1}) {
    return DxbcBuilder(ProgramType::Compute)
        .Add(DclTemps, {}, {.trailing = {1}})
        .Add(DclThreadGroup, {}, {.trailing = std::move(groupSize)});
  }

  void TearDown() override { EXPECT_EQ(Compile(Compute().Add(Ret)), ""); }

  const DxbcArg threadId_ = DxbcArg(OperandType::ThreadId).Swizzle("x");
  qorc::OfflineCompiler compiler_{qorc::OfflineCompiler::kLastGeneration, sc::SCOptimizationLevel::O2};
};

TEST_F(HostileShader, SizesThatOverflow) {
  EXPECT_EQ(Compile(Compute({32, 32, 1})), "");
  EXPECT_EQ(Compile(Compute({0, 1, 1})), kUntranslatable);
  EXPECT_EQ(Compile(Compute({1 << 20, 1 << 20, 1})), kUntranslatable);
  EXPECT_EQ(Compile(Compute().Add(DclIndexableTemp, {}, {.trailing = {0, 4096, 4}})), "");
  EXPECT_EQ(Compile(Compute().Add(DclIndexableTemp, {}, {.trailing = {0, ~0u, 4}})), kUntranslatable);
}

TEST_F(HostileShader, WritesAnInput) {
  const DxbcArg input = DxbcArg(OperandType::Input, {1}).Mask("x");
  DxbcBuilder program = DeclaredProgram(ProgramType::Pixel);
  program.Add(DclInputPs, {input}).Add(Mov, {input, ImmediateArg({1})});
  EXPECT_EQ(Compile(program), kUntranslatable);
}

TEST_F(HostileShader, NestsWithoutEnd) {
  const auto nested = [&](u32 depth) {
    DxbcBuilder program = Compute();
    for (u32 i = 0; i < depth; ++i) program.Add(If, {threadId_});
    for (u32 i = 0; i < depth; ++i) program.Add(EndIf);
    return program;
  };
  EXPECT_EQ(Compile(nested(64)), "");
  EXPECT_THAT(Compile(nested(10000)), HasSubstr("NestingTooDeep"));
}

// Each level doubles the code: that of a case is read again by the case that falls into it.
TEST_F(HostileShader, DoublesByFallingThrough) {
  constexpr u32 kLevels = 30;
  DxbcBuilder program = Compute();
  for (u32 i = 0; i < kLevels; ++i) {
    program.Add(Switch, {threadId_}).Add(Case, {ImmediateArg({1})});
    program.Add(Mov, {TempArg(0).Mask("x"), threadId_}).Add(Case, {ImmediateArg({2})});
  }
  for (u32 i = 0; i < kLevels; ++i) program.Add(Break).Add(EndSwitch);
  EXPECT_THAT(Compile(program), HasSubstr("TooManyInstructions"));
}

// A function too large to be inlined at each of its calls is compiled once, and called.
TEST_F(HostileShader, KeepsAFunctionTooLargeToInlineEverywhere) {
  constexpr u32 kCalls = 1000, kInstructions = 300;
  const DxbcArg function = DxbcArg(OperandType::Label, {1});
  DxbcBuilder program = Compute();
  for (u32 i = 0; i < kCalls; ++i) program.Add(Call, {function});
  program.Add(Ret).Add(Label, {function});
  for (u32 i = 0; i < kInstructions; ++i) program.Add(IAdd, {TempArg(0).Mask("x"), TempArg(0).Swizzle("x"), threadId_});
  program.Add(Ret);
  EXPECT_EQ(Compile(program), "");
}

// Found by fuzzing: programs that each generation and level compiles or refuses, but never fails on.
class FuzzedShader : public testing::Test {
 protected:
  static void ExpectNoInternalFailure(std::span<const u32> program) {
    using qorc::OfflineCompiler;
    for (u32 generation = OfflineCompiler::kFirstGeneration; generation <= OfflineCompiler::kLastGeneration;
         ++generation) {
      for (const sc::SCOptimizationLevel level : {sc::SCOptimizationLevel::O0, sc::SCOptimizationLevel::O2}) {
        OfflineCompiler compiler(generation, level);
        const qorc::InventedBindings bindings(program);
        TranslatedIl il;
        if (TranslateDxbcToIl(bindings.InputFor(program), il) != TranslateResult::Ok) continue;
        EXPECT_TRUE(compiler.Compile(il.tokens, bindings) || !compiler.FailedInternally())
            << "generation " << generation << ", level " << ToUnderlying(level) << ": " << compiler.DescribeFailure();
      }
    }
  }
};

// A geometry shader's outputs are no registers, and a read of one, here as a double, is refused.
TEST_F(FuzzedShader, ReadsAnOutput) {
  for (const ProgramType type : {ProgramType::Vertex, ProgramType::Geometry, ProgramType::Pixel}) {
    DxbcBuilder program(type, 1);
    const DxbcArg view = program.Bind(DclUavStructured, OperandType::Uav, 0, {.trailing = {16}});
    program.Add(DToI, {TempArg(0).Mask("y"), DxbcArg(OperandType::Output, {0}).Swizzle("zwzw")});
    program.Add(StoreStructured, {view.Mask("x"), ImmediateArg({0}), ImmediateArg({0}), TempArg(0).Swizzle("y")});
    ExpectNoInternalFailure(program.Words());
  }
}

// dtof r3.y, r0.zwzw, where r0.zw are channels y and z of a constant: the double lies in a tuple of scalar registers
// that starts at an odd one, which no instruction can name.
TEST_F(FuzzedShader, ReadsADoubleThatStraddlesScalarPairs) {
  constexpr u32 kProgram[] = {0x20051,   0x3f,      0x7000059, 0x308e46,  0x0,        0x0,        0x0,      0x1,
                              0x0,       0x7000036, 0x100072,  0x2,       0x308246,   0x0,        0x0,      0x0,
                              0x5000036, 0x1000e2,  0x0,       0x100906,  0x2,        0xa000000,  0x100062, 0x1,
                              0x100106,  0x2,       0x4002,    0x0,       0xbf000000, 0xbf000000, 0x0,      0x50000c9,
                              0x100022,  0x3,       0x100ee6,  0x0,       0x700009e,  0x31ee46,   0x0,      0x100,
                              0x1001000, 0x0,       0x0,       0xa0000a8, 0x21e0f2,   0x0,        0x0,      0x10000a,
                              0x1,       0x4001,    0x0,       0x100e46,  0x3,        0xa0000a8,  0x21e0f2, 0x0,
                              0x0,       0x10003a,  0x0,       0x4001,    0x0,        0x100e46,   0x1};
  ExpectNoInternalFailure(kProgram);
}

}  // namespace
}  // namespace qor::test
