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
    return DxbcBuilder(ProgramType::Compute).Add(DclThreadGroup, {}, {.trailing = std::move(groupSize)});
  }

  void TearDown() override { EXPECT_EQ(Compile(Compute().Add(Ret)), ""); }

  const DxbcArg threadId_ = DxbcArg(OperandType::ThreadId).Swizzle("x");
  qorc::OfflineCompiler compiler_{qorc::OfflineCompiler::kLastGeneration, true};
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
  DxbcBuilder program(ProgramType::Pixel);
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

// Found by fuzzing: a geometry shader's outputs are no registers, and a read of one, here as a double, is refused.
TEST_F(HostileShader, ReadsAnOutput) {
  using qorc::OfflineCompiler;
  for (const ProgramType type : {ProgramType::Vertex, ProgramType::Geometry, ProgramType::Pixel}) {
    DxbcBuilder program(type, 1);
    const DxbcArg view = program.Bind(DclUavStructured, OperandType::Uav, 0, {.trailing = {16}});
    program.Add(DToI, {TempArg(0).Mask("y"), DxbcArg(OperandType::Output, {0}).Swizzle("zwzw")});
    program.Add(StoreStructured, {view.Mask("x"), ImmediateArg({0}), ImmediateArg({0}), TempArg(0).Swizzle("y")});
    for (u32 generation = OfflineCompiler::kFirstGeneration; generation <= OfflineCompiler::kLastGeneration;
         ++generation) {
      for (const bool optimize : {false, true}) {
        OfflineCompiler compiler(generation, optimize);
        const qorc::InventedBindings bindings(program.Words());
        TranslatedIl il;
        if (TranslateDxbcToIl(bindings.InputFor(program.Words()), il) != TranslateResult::Ok) continue;
        EXPECT_TRUE(compiler.Compile(il.tokens, bindings) || !compiler.FailedInternally())
            << ToUnderlying(type) << ", generation " << generation << ": " << compiler.DescribeFailure();
      }
    }
  }
}

}  // namespace
}  // namespace qor::test
