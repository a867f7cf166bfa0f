// qorc's road to the generations before 13.
#include <gtest/gtest.h>

#include "tests/support/dxbc_samples.h"
#include "tests/support/test_files.h"
#include "tools/qorc/earlier_compiler.h"
#include "tools/qorc/invented_bindings.h"

namespace qor::qorc {
namespace {

TEST(EarlierGeneration, EndsWithAResultCodeUntilItsTargetsExist) {
  const dxbc::Container shader = test::LoadDxbc(test::TestFile("jobs/add_one.cs.dxbc"));
  const InventedBindings bindings(shader.program);
  TranslatedIl il;
  ASSERT_EQ(TranslateDxbcToIl(bindings.InputFor(shader.program), il), TranslateResult::Ok);
  const std::vector<u32> tokens(il.tokens.begin(), il.tokens.end());

  constexpr EarlierGenerationCompiler::StateWord kWords[] = {{2604, 4}, {2607, 8}};
  for (u32 code = EarlierGenerationCompiler::kFirstCode; code <= EarlierGenerationCompiler::kLastCode; ++code) {
    EarlierGenerationCompiler compiler(code, 32, kWords);
    EXPECT_FALSE(compiler.Compile(tokens, {}, nullptr));
    // The view accesses translate and the buffer load through a known resource index becomes a direct load; these
    // state words leave the threads no register pool.
    EXPECT_EQ(compiler.DescribeFailure(),
              "out of registers: OutOfRegisters: no temporary register is left to a thread");
  }
}

TEST(EarlierGeneration, RefusesWordsOutsideTheBlock) {
  constexpr EarlierGenerationCompiler::StateWord kWords[] = {{sc::kClientStateWords, 1}};
  EXPECT_THROW(EarlierGenerationCompiler(1, 64, kWords), std::runtime_error);
}

}  // namespace
}  // namespace qor::qorc
