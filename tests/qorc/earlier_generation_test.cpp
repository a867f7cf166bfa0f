// qorc's road to the generations before 13.
#include <gmock/gmock.h>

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

// With a register pool every job's shader reaches the bundle scheduler or is refused before it: none may crash, and a
// refusal names its reason.
TEST(EarlierGeneration, EveryJobCompilesOrIsRefusedByName) {
  constexpr EarlierGenerationCompiler::StateWord kPool[] = {{u32(sc::SCClientStateWord::RegisterPool), 128}};
  u32 compiled = 0;
  for (const std::filesystem::path& path : test::TestFiles("jobs", ".dxbc")) {
    const dxbc::Container shader = test::LoadDxbc(path);
    const InventedBindings bindings(shader.program, shader.inputs);
    TranslatedIl il;
    ASSERT_EQ(TranslateDxbcToIl(bindings.InputFor(shader.program), il), TranslateResult::Ok);
    const std::vector<u32> tokens(il.tokens.begin(), il.tokens.end());
    for (const u32 code : {EarlierGenerationCompiler::kFirstCode, EarlierGenerationCompiler::kLastCode}) {
      SCOPED_TRACE(path.filename().string() + " on code " + std::to_string(code));
      EarlierGenerationCompiler compiler(code, 64, kPool);
      if (compiler.Compile(tokens, {}, nullptr)) {
        ++compiled;
      } else {
        EXPECT_THAT(compiler.DescribeFailure(), testing::MatchesRegex("[a-z ]+: [A-Za-z]+.*"));
      }
    }
  }
  EXPECT_GT(compiled, 0u);
}

TEST(EarlierGeneration, RefusesWordsOutsideTheBlock) {
  constexpr EarlierGenerationCompiler::StateWord kWords[] = {{sc::kClientStateWords, 1}};
  EXPECT_THROW(EarlierGenerationCompiler(1, 64, kWords), std::runtime_error);
}

}  // namespace
}  // namespace qor::qorc
