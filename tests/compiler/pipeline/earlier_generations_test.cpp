// The generations before 13 are reached only through the entry, with the client's state block.
#include <gtest/gtest.h>

#include "common/il/opcodes.h"
#include "tests/support/il_builder.h"
#include "tests/support/test_compiler.h"

namespace qor::sc {
namespace {

using test::TestCompiler;

// The internal numbers of interface generation codes 1 to 6.
constexpr u32 kEarlierGenerations[] = {1, 2, 3, 4, 5, 6};

// The registers that the waves of a thread group share, which the client states.
constexpr u32 kRegisterPool = 64;

// A compute program of one thread group of 64.
std::vector<u32> AddProgram() {
  return test::IlBuilder()
      .Add(il::Opcode::DclThreadGroup, {{64, 1, 1}}, 3)
      .Add(il::Opcode::IAdd, {test::IlDst(0), test::IlSrc(1), test::IlSrc(2)})
      .Finish();
}

TEST(EarlierGenerations, NeedAUsableClientStateBlock) {
  const std::vector<u32> program = AddProgram();
  for (const u32 generation : kEarlierGenerations) {
    SCOPED_TRACE(generation);
    TestCompiler compiler(generation);
    ASSERT_FALSE(compiler->UsesScalarVectorBackend());
    compiler.input.chipInfo = nullptr;  // not read on this road

    for (const u32 waveSize : {0u, 8u, 48u, 128u}) {
      compiler.clientState[u32(SCClientStateWord::WaveSize)] = waveSize;
      EXPECT_EQ(compiler.Compile(program), SCResultCode::InvalidHandle) << waveSize;
    }
    compiler.clientState[u32(SCClientStateWord::WaveSize)] = 32;
    compiler.input.clientState = std::span(compiler.clientState).first(kClientStateWords - 1);
    EXPECT_EQ(compiler.Compile(program), SCResultCode::InvalidHandle);
    compiler.input.clientState = {};
    EXPECT_EQ(compiler.Compile(program), SCResultCode::InvalidHandle);
  }
}

// Every generation and wave size gives an image of whole control-flow words.
TEST(EarlierGenerations, HandBackAnImage) {
  for (const u32 generation : kEarlierGenerations) {
    for (const u32 waveSize : kWaveSizes) {
      SCOPED_TRACE(std::to_string(generation) + " with waves of " + std::to_string(waveSize));
      TestCompiler compiler(generation);
      compiler.clientState[u32(SCClientStateWord::WaveSize)] = waveSize;
      compiler.clientState[u32(SCClientStateWord::RegisterPool)] = kRegisterPool;
      ASSERT_EQ(compiler.Compile(AddProgram()), SCResultCode::Ok) << SCDescribeLastFailure(*compiler);
      ASSERT_NE(compiler.result.code, nullptr);
      ASSERT_GT(compiler.result.codeSize, 0u);
      EXPECT_EQ(compiler.result.codeSize % 8, 0u);
    }
  }
}

}  // namespace
}  // namespace qor::sc
