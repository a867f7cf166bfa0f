// Every shader of the jobs compiles, and to the same bytes whatever its compiler has done before.
#include <gmock/gmock.h>

#include <cfenv>
#include <map>
#include <random>
#include <regex>
#include <set>

#include "host/gpu/isa/disassembler.h"
#include "platform/posix/testing.h"
#include "tests/qorc/compiled_code.h"
#include "tests/support/dxbc_samples.h"
#include "tests/support/test_files.h"
#include "tools/qorc/offline_compiler.h"

namespace qor::qorc {
namespace {

// The disassembly of the code of the compiler's last compile.
std::string Disassembly(const OfflineCompiler& compiler, u32 generation) {
  const auto* const code = static_cast<const u32*>(compiler.Result().code);
  return gpu::Disassemble(gpu::Generation(generation), std::span(code, compiler.Result().codeSize / sizeof(u32)));
}

// Each shader is compiled a second time in one configuration only, which differs from shader to shader.
TEST(JobShaders, CompileToTheSameBytesEveryTime) {
  constexpr u32 kConfigurations = 2 * (OfflineCompiler::kLastGeneration - OfflineCompiler::kFirstGeneration + 1);
  const std::vector<std::filesystem::path> paths = test::TestFiles("jobs", ".dxbc");
  for (u32 configuration = 0; configuration < kConfigurations; ++configuration) {
    const u32 generation = OfflineCompiler::kFirstGeneration + configuration / 2;
    const sc::SCOptimizationLevel level =
        configuration % 2 != 0 ? sc::SCOptimizationLevel::O2 : sc::SCOptimizationLevel::O0;
    OfflineCompiler used(generation, level);
    for (size_t i = 0; i < paths.size(); ++i) {
      SCOPED_TRACE(paths[i].filename().string() + " on generation " + std::to_string(generation));
      const dxbc::Container container = test::LoadDxbc(paths[i]);
      const InventedBindings bindings(container.program, container.inputs);
      TranslatedIl il;
      ASSERT_EQ(TranslateDxbcToIl(bindings.InputFor(container.program), il), TranslateResult::Ok);

      const std::vector<u8> code = CodeOf(used, il, bindings);
      if (i % kConfigurations != configuration) continue;
      OfflineCompiler fresh(generation, level);
      EXPECT_EQ(code, CodeOf(fresh, il, bindings));
    }
  }
}

// Constants are folded as the shader's arithmetic would do them, whatever the application has set, and the
// application's setting comes back.
TEST(JobShaders, CompileTheSameUnderTheCallersFloatingPointState) {
  constexpr int kTraps = FE_DIVBYZERO | FE_INVALID | FE_OVERFLOW;
  for (const std::filesystem::path& path : test::TestFiles("jobs", ".dxbc")) {
    SCOPED_TRACE(path.filename().string());
    const dxbc::Container container = test::LoadDxbc(path);
    const InventedBindings bindings(container.program, container.inputs);
    TranslatedIl il;
    ASSERT_EQ(TranslateDxbcToIl(bindings.InputFor(container.program), il), TranslateResult::Ok);
    OfflineCompiler compiler(OfflineCompiler::kLastGeneration, sc::SCOptimizationLevel::O2);
    const std::vector<u8> usual = CodeOf(compiler, il, bindings);

    std::fesetround(FE_DOWNWARD);
    feenableexcept(kTraps);
    const std::vector<u8> code = CodeOf(compiler, il, bindings);
    const int traps = fedisableexcept(kTraps);
    EXPECT_EQ(traps, kTraps);
    EXPECT_EQ(std::fegetround(), FE_DOWNWARD);
    std::fesetround(FE_TONEAREST);
    EXPECT_EQ(code, usual);
  }
}

// A program cut short anywhere is compiled or refused, and the compiler never finds a fault of its own in what it made
// of it. One with any token changed is compiled or refused (the sanitizers watch how).
TEST(JobShaders, DamagedProgramsAreRefusedOrCompiled) {
  constexpr u32 kMutations = 300;
  std::mt19937 random(4);
  for (const std::string name : {"lit_sphere.ps", "loops.cs", "patch_streams.gs", "tessellation.hs"}) {
    SCOPED_TRACE(name);
    const dxbc::Container container = test::LoadDxbc(test::TestFile("jobs/" + name + ".dxbc"));
    const InventedBindings bindings(container.program, container.inputs);
    TranslatedIl il;
    ASSERT_EQ(TranslateDxbcToIl(bindings.InputFor(container.program), il), TranslateResult::Ok);
    OfflineCompiler compiler(OfflineCompiler::kFirstGeneration, sc::SCOptimizationLevel::O2);

    for (size_t length = 2; length < il.tokens.size(); ++length) {
      if (compiler.Compile(std::span(il.tokens).first(length), bindings)) continue;
      EXPECT_FALSE(compiler.FailedInternally()) << length << " tokens: " << compiler.DescribeFailure();
    }
    for (u32 i = 0; i < kMutations; ++i) {
      std::vector<u32> tokens(il.tokens.begin(), il.tokens.end());
      const size_t at = 2 + random() % (tokens.size() - 2);
      tokens[at] = i % 2 == 0 ? u32(random()) : tokens[at] ^ 1u << random() % 32;
      static_cast<void>(compiler.Compile(tokens, bindings));
    }
  }
}

// The shader scales three constants by one literal in one block, after the bus has been given to the constants, and
// reads its constant buffer through one descriptor.
TEST(JobShaders, LitSphereLoadsEachDescriptorAndMaterialisesEachLiteralOnce) {
  const std::regex literalMove(R"(\b([sv])_mov_b(32|64) [sv]\[?\d+(:\d+\])?, (0x[0-9a-f]+))");
  const std::regex descriptorLoad(R"(\bs_load_dwordx4\b)");
  const dxbc::Container container = test::LoadDxbc(test::TestFile("jobs/lit_sphere.ps.dxbc"));
  const InventedBindings bindings(container.program, container.inputs);
  TranslatedIl il;
  ASSERT_EQ(TranslateDxbcToIl(bindings.InputFor(container.program), il), TranslateResult::Ok);
  for (u32 generation = OfflineCompiler::kFirstGeneration; generation <= OfflineCompiler::kLastGeneration;
       ++generation) {
    SCOPED_TRACE("generation " + std::to_string(generation));
    OfflineCompiler compiler(generation, sc::SCOptimizationLevel::O2);
    ASSERT_TRUE(compiler.Compile(il.tokens, bindings)) << compiler.DescribeFailure();
    const std::string text = Disassembly(compiler, generation);

    std::map<std::string, u32> moves;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), literalMove); it != std::sregex_iterator(); ++it) {
      ++moves[(*it)[1].str() + (*it)[2].str() + " " + (*it)[4].str()];
    }
    EXPECT_THAT(moves, testing::Contains(testing::Key("v32 0x3ca3d70a")));
    for (const auto& [move, count] : moves) EXPECT_EQ(count, 1u) << move;
    EXPECT_EQ(std::distance(std::sregex_iterator(text.begin(), text.end(), descriptorLoad), std::sregex_iterator()), 1);
  }
}

// The shader allows refactoring, so its multiplies by 2, 4 and 0.5, and its sum of a value with itself, may become
// output scales of the instructions that are not marked precise. Where the compile honours the flag in its other
// passes too, they do. Where it does not, the pattern matcher alone makes scaling moves of them; a move that a rewrite
// builds is not matched again, so no scale reaches the instruction that computes the value, and the moves become
// maxima of their values with themselves that scale by 2, 4, 4 and 0.5.
TEST(JobShaders, OutputScalesFoldWhereTheCompileHonoursRefactoring) {
  const dxbc::Container container = test::LoadDxbc(test::TestFile("jobs/output_scales.cs.dxbc"));
  const InventedBindings bindings(container.program, container.inputs);
  TranslatedIl il;
  ASSERT_EQ(TranslateDxbcToIl(bindings.InputFor(container.program), il), TranslateResult::Ok);
  const std::regex scale(R"( (mul:2|mul:4|div:2)\n)");
  const std::regex scalingMaximum(R"(\bv_max_f32 v\d+, (\w+), \1 (mul:2|mul:4|div:2)\n)");
  const std::regex scalingMultiply(R"(\bv_mul_f32 v\d+, (2\.0|4\.0|0\.5),)");
  const u32 honourRefactoring[] = {sc::SCFindOption("HonourRefactoringFlag").value()};
  for (u32 generation = OfflineCompiler::kFirstGeneration; generation <= OfflineCompiler::kLastGeneration;
       ++generation) {
    for (const bool honoured : {false, true}) {
      SCOPED_TRACE("generation " + std::to_string(generation) + (honoured ? ", refactoring" : ""));
      OfflineCompiler compiler(generation, sc::SCOptimizationLevel::O2);
      sc::SCDiagnostics diagnostics;
      if (honoured) diagnostics.enabledOptions = honourRefactoring;
      ASSERT_TRUE(compiler.Compile(il.tokens, bindings, &diagnostics)) << compiler.DescribeFailure();
      const std::string text = Disassembly(compiler, generation);
      const auto matches = [&](const std::regex& pattern, u32 group) {
        std::multiset<std::string> found;
        for (auto it = std::sregex_iterator(text.begin(), text.end(), pattern); it != std::sregex_iterator(); ++it) {
          found.insert((*it)[group].str());
        }
        return found;
      };
      const std::multiset<std::string> scaled = {"mul:2", "mul:4", "mul:4", "div:2"};
      EXPECT_EQ(matches(scale, 1), scaled) << text;
      EXPECT_EQ(matches(scalingMaximum, 2), honoured ? std::multiset<std::string>() : scaled) << text;
      EXPECT_EQ(matches(scalingMultiply, 1), std::multiset<std::string>()) << text;
    }
  }
}

// The top-down order of the shader's one block costs hardly less than the others and keeps twice the registers live:
// one of the others is kept. Copies are left as the allocator makes them, so that the registers are the schedule's.
TEST(JobShaders, SchedulingKeepsTheCheapestOrderThatNeedsFewestRegisters) {
  const dxbc::Container container = test::LoadDxbc(test::TestFile("jobs/bit_operations.cs.dxbc"));
  const InventedBindings bindings(container.program, container.inputs);
  TranslatedIl il;
  ASSERT_EQ(TranslateDxbcToIl(bindings.InputFor(container.program), il), TranslateResult::Ok);
  const std::array<u32, 1> disabled = {*sc::SCFindOption("CoalesceRegisters")};
  const std::array<u32, 1> topDown = {*sc::SCFindOption("ScheduleTopDown")};
  const auto vgprsOf = [&](OfflineCompiler& compiler, std::span<const u32> enabled) {
    const sc::SCDiagnostics diagnostics{.enabledOptions = enabled, .disabledOptions = disabled};
    EXPECT_TRUE(compiler.Compile(il.tokens, bindings, &diagnostics)) << compiler.DescribeFailure();
    return compiler.Result().vgprCount;
  };
  for (u32 generation = OfflineCompiler::kFirstGeneration; generation <= OfflineCompiler::kLastGeneration;
       ++generation) {
    SCOPED_TRACE("generation " + std::to_string(generation));
    OfflineCompiler compiler(generation, sc::SCOptimizationLevel::O2);
    EXPECT_LT(vgprsOf(compiler, {}), vgprsOf(compiler, topDown));
  }
}

// By default, removing copies after colouring may take a tenth more registers of a file than the colouring took, and
// at least twelve more, but no others. Each shader is tried on one generation, in turn.
TEST(JobShaders, CopyRemovalTakesFewFurtherRegisters) {
  constexpr u32 kGenerations = OfflineCompiler::kLastGeneration - OfflineCompiler::kFirstGeneration + 1;
  const std::array<u32, 1> coalesce = {*sc::SCFindOption("CoalesceRegisters")};
  const std::vector<std::filesystem::path> paths = test::TestFiles("jobs", ".dxbc");
  const auto allowance = [](u32 colored) { return colored + std::max(colored / 10, 12u); };
  u32 wider = 0, vgprSum = 0, vgprSumWithCopies = 0;
  for (size_t i = 0; i < paths.size(); ++i) {
    const u32 generation = OfflineCompiler::kFirstGeneration + u32(i % kGenerations);
    SCOPED_TRACE(paths[i].filename().string() + " on generation " + std::to_string(generation));
    const dxbc::Container container = test::LoadDxbc(paths[i]);
    const InventedBindings bindings(container.program, container.inputs);
    TranslatedIl il;
    ASSERT_EQ(TranslateDxbcToIl(bindings.InputFor(container.program), il), TranslateResult::Ok);
    OfflineCompiler compiler(generation, sc::SCOptimizationLevel::O2);
    const auto registers = [&](const sc::SCDiagnostics& diagnostics) {
      EXPECT_TRUE(compiler.Compile(il.tokens, bindings, &diagnostics)) << compiler.DescribeFailure();
      return std::pair(compiler.Result().vgprCount, compiler.Result().sgprCount);
    };
    const auto [vgprs, sgprs] = registers({});
    const auto [vgprsWithCopies, sgprsWithCopies] = registers({.disabledOptions = coalesce});
    EXPECT_LE(vgprs, allowance(vgprsWithCopies));
    EXPECT_LE(sgprs, allowance(sgprsWithCopies));
    wider += vgprs > vgprsWithCopies;
    vgprSum += vgprs;
    vgprSumWithCopies += vgprsWithCopies;
  }
  // The allowance is taken where it removes copies, not everywhere.
  EXPECT_GT(vgprSum, vgprSumWithCopies);
  EXPECT_LT(wider, paths.size() / 2);
}

// Where vector stores count on the export counter they read their data after they have issued, and a write to those
// registers waits for the counter. The shader stores four quads in a row: removing the copies into them must not put
// the next quad into the registers of the store before, which would add such waits.
TEST(JobShaders, CopyRemovalAddsNoWaitForStoreData) {
  constexpr u32 kStoreCountsExportsGeneration = 13;
  const dxbc::Container container = test::LoadDxbc(test::TestFile("jobs/float_arithmetic.cs.dxbc"));
  const InventedBindings bindings(container.program, container.inputs);
  TranslatedIl il;
  ASSERT_EQ(TranslateDxbcToIl(bindings.InputFor(container.program), il), TranslateResult::Ok);
  const std::array<u32, 1> coalesce = {*sc::SCFindOption("CoalesceRegisters")};
  const std::regex exportWait(R"(\bs_waitcnt expcnt\()");
  OfflineCompiler compiler(kStoreCountsExportsGeneration, sc::SCOptimizationLevel::O2);
  const auto waitsOf = [&](const sc::SCDiagnostics& diagnostics) {
    EXPECT_TRUE(compiler.Compile(il.tokens, bindings, &diagnostics)) << compiler.DescribeFailure();
    const std::string text = Disassembly(compiler, kStoreCountsExportsGeneration);
    return std::distance(std::sregex_iterator(text.begin(), text.end(), exportWait), std::sregex_iterator());
  };
  EXPECT_LE(waitsOf({}), waitsOf({.disabledOptions = coalesce}));
}

// True if the compile got as far as the failure.
bool CompileWithFailingAllocation(u32 granted, const TranslatedIl& il, const InventedBindings& bindings) {
  OfflineCompiler compiler(OfflineCompiler::kFirstGeneration, sc::SCOptimizationLevel::O2);
  platform::testing::FailHeapAllocationAfter(granted);
  bool compiled = false;
  try {
    compiled = compiler.Compile(il.tokens, bindings);
    if (!compiled) {
      EXPECT_THAT(compiler.DescribeFailure(),
                  testing::StartsWith(std::string(sc::SCDescribeResult(sc::SCResultCode::OutOfMemory))));
    }
  } catch (const std::bad_alloc&) {
  }
  EXPECT_EQ(compiled, platform::testing::HeapFailurePending());
  platform::testing::FailHeapAllocationAfter({});
  return !compiled;
}

TEST(JobShaders, EveryFailedAllocationIsReportedAndLeaksNothing) {
  for (const std::string name : {"loops.cs", "textured_quad.vs", "lit_sphere.ps", "patch_streams.gs"}) {
    const dxbc::Container container = test::LoadDxbc(test::TestFile("jobs/" + name + ".dxbc"));
    const InventedBindings bindings(container.program, container.inputs);
    TranslatedIl il;
    ASSERT_EQ(TranslateDxbcToIl(bindings.InputFor(container.program), il), TranslateResult::Ok);

    const size_t liveBefore = platform::testing::LiveHeapBlocks();
    for (u32 granted = 0; CompileWithFailingAllocation(granted, il, bindings); ++granted) {
      ASSERT_EQ(platform::testing::LiveHeapBlocks(), liveBefore) << name << ", allocation " << granted;
    }
  }
}

// A compiler that ran out of memory compiles the next shader as a fresh one would.
TEST(JobShaders, CompilerRecoversFromEveryFailedAllocation) {
  for (const std::string name : {"lit_sphere.ps", "patch_streams.gs"}) {
    SCOPED_TRACE(name);
    const dxbc::Container container = test::LoadDxbc(test::TestFile("jobs/" + name + ".dxbc"));
    const InventedBindings bindings(container.program, container.inputs);
    TranslatedIl il;
    ASSERT_EQ(TranslateDxbcToIl(bindings.InputFor(container.program), il), TranslateResult::Ok);
    OfflineCompiler compiler(OfflineCompiler::kFirstGeneration, sc::SCOptimizationLevel::O2);
    const std::vector<u8> expected = CodeOf(compiler, il, bindings);

    for (u32 granted = 0;; ++granted) {
      platform::testing::FailHeapAllocationAfter(granted);
      bool compiled = false;
      try {
        compiled = compiler.Compile(il.tokens, bindings);
      } catch (const std::bad_alloc&) {
      }
      platform::testing::FailHeapAllocationAfter({});
      if (compiled) break;
      ASSERT_EQ(CodeOf(compiler, il, bindings), expected) << "after failing allocation " << granted;
    }
  }
}

}  // namespace
}  // namespace qor::qorc
