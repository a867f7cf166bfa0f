// How levels, flags and generations decide the options, and how failures decide the next attempt.
#include <gmock/gmock.h>

#include "compiler/api/shader_result.h"
#include "tests/support/test_compiler.h"

namespace qor::sc {
namespace {

// The flags are gathered as bits, so the order in which a test lists them does not matter.
SCOptionWords WordsOf(std::initializer_list<SCOptionFlag> flags) {
  SCOptionWords words{};
  for (SCOptionFlag flag : flags) SCSetOptionBit(words, flag);
  return words;
}

SCOptions OptionsOf(u32 generation, std::initializer_list<SCOptionFlag> flags) {
  SCOptions options(generation);
  options.ApplyFlags(WordsOf(flags));
  return options;
}

// "1 3 5-6"
std::string Describe(const SCOptions& options) {
  // For number 0, n - 1 wraps to the largest u32; the range test makes that, and the number after
  // the last option, count as absent.
  const auto has = [&](u32 number) { return number < kNumOptions && options.Has(Option(number)); };
  std::string text;
  for (u32 n = 0; n < kNumOptions; ++n) {
    // Numbers inside a run are skipped. Of 8 to 11, 8 has no predecessor and is written after a
    // space, 9 and 10 are dropped, and 11 is written as "-11"; the pair 5 and 6 gives "5-6".
    if (!has(n) || (has(n - 1) && has(n + 1))) continue;
    text += (has(n - 1) ? "-" : text.empty() ? "" : " ") + std::to_string(n);
  }
  return text;
}

TEST(Options, TheDriversFlagsGiveTheExpectedSet) {
  test::TestCompiler compiler(13);
  EXPECT_EQ(
      Describe(compiler->Options()),
      "1 3 5-6 8-11 13-17 19-22 24-29 31-34 36-41 43-48 51-53 55-58 60 63-65 70-72 74 77 81 90 100 113-114 117 122 "
      "125 128-131 140 142 146-149 151-152 154-155 163-164 172 190 197-198 210 220 250");
}

TEST(Options, LevelsFollowTheFirstFlags) {
  EXPECT_EQ(Describe(OptionsOf(14, {SCOption_C0})), "3 5 10 13-14 63 74 128 190 197-198 250");
  EXPECT_EQ(Describe(OptionsOf(13, {SCOption_C1})), "3 5-6 10 13-14 37-38 57-58 63 74 128 190 197-198");
  // Two level flags at once settle on O2 here, and so does having none.
  EXPECT_EQ(OptionsOf(14, {SCOption_C1, SCOption_C4}).OptimizationLevel(), SCOptimizationLevel::O2);
  EXPECT_EQ(OptionsOf(14, {}).OptimizationLevel(), SCOptimizationLevel::O2);
}

// A level written over flags of another level replaces it and leaves every other flag as it was.
TEST(Options, AWrittenLevelIsReadBack) {
  for (SCOptimizationLevel level : {SCOptimizationLevel::O0, SCOptimizationLevel::O1, SCOptimizationLevel::O2}) {
    // Each level is written over O0 and over O2, since a flag left from the earlier level could
    // decide the level that is read back.
    for (SCOptimizationLevel before : {SCOptimizationLevel::O0, SCOptimizationLevel::O2}) {
      SCOptionWords words = WordsOf({SCOption_PAVA_SAMPLEG_CUBEMAP_GRAD});
      SCSetOptimizationLevel(words, before);
      SCSetOptimizationLevel(words, level);
      SCOptions options(14);
      options.ApplyFlags(words);
      EXPECT_EQ(options.OptimizationLevel(), level);
      EXPECT_TRUE(SCTestOptionBit(words, SCOption_PAVA_SAMPLEG_CUBEMAP_GRAD));
    }
  }
}

TEST(Options, FlagsApplyInOrderAndOnlyWhereValid) {
  // The first two flags contradict each other, and the later one, ALWAYS, decides. The last is
  // ignored without an error in generation 14 and takes effect in 15.
  const SCOptions options = OptionsOf(14, {SCOption_NO_IF_CONVERSION, SCOption_IF_CONVERSION_ALWAYS,
                                           SCOption_DISABLE_LOOP_UNROLLING, SCOption_VINU_WRKQ502672_SGPR_WRAP});
  EXPECT_TRUE(options.Has(Option::IfConversion));
  EXPECT_EQ(options.IfConversion(), IfConversionMode::Always);
  EXPECT_FALSE(options.Has(Option::UnrollLoops));
  EXPECT_FALSE(options.Has(Option::SgprWrapWorkaround));
  EXPECT_TRUE(OptionsOf(15, {SCOption_VINU_WRKQ502672_SGPR_WRAP}).Has(Option::SgprWrapWorkaround));
}

TEST(Options, GenerationsEightAndNineTakeOnlyTheOptionsOfEveryGeneration) {
  for (const u32 generation : {7u, 8u, 9u, 10u}) {
    SCOptions options(generation);
    for (const Option option :
         {Option::UnrollLoops, Option::DispatchDraw, Option::SplitIntoScalars, Option::RegisterSpilling}) {
      options.Set(option);
      // Options numbered below 108 are valid in all of these generations; in 8 and 9, setting a
      // higher one has no effect and Has stays false.
      const bool isBase = ToUnderlying(option) < 108;
      EXPECT_EQ(options.Has(option), isBase || generation == 7 || generation == 10)
          << generation << " " << ToUnderlying(option);
    }
  }
}

// The bundle scheduler of the earlier generations would run a block pre-pass under this option, which those
// generations never take.
TEST(Options, TheRegisterScheduleIsValidOnlyFromGeneration13) {
  for (const u32 generation : {1u, 4u, 5u, 6u, 13u, 16u}) {
    SCOptions options(generation);
    options.Set(Option::MinRegisterSchedule);
    EXPECT_EQ(options.Has(Option::MinRegisterSchedule), generation >= 13) << generation;
  }
}

TEST(Options, ScratchPromotionIsWithdrawnFromLaterCompiles) {
  // The same object takes flags twice. After the first call the option is on although this flag is
  // set; the second call, without flags, turns it off, so the result depends on more than the
  // words passed in.
  SCOptions options = OptionsOf(14, {SCOption_DISABLE_SCRATCH_TO_ARRAY});
  EXPECT_TRUE(options.Has(Option::PromoteScratchArrays));
  options.ApplyFlags(WordsOf({}));
  EXPECT_FALSE(options.Has(Option::PromoteScratchArrays));
}

TEST(Options, AreFoundByName) {
  // This also requires unique names: if two options shared one, the lookup would give the same
  // number for both and one comparison would fail.
  for (u32 number = 0; number < kNumOptions; ++number) EXPECT_EQ(SCFindOption(NameOf(Option(number))), number);
  EXPECT_EQ(SCFindOption("simplify"), std::nullopt);
}

TEST(Retry, UnrollsLessThenStopsInlining) {
  test::TestCompiler compiler;
  SCRetryStrategy& retry = compiler->Retry();
  // These errors have no remedy here, and refusing them must use nothing up: both remedies are
  // still available below.
  for (SCError error : {SCError::OutOfRegisters, SCError::OutOfMemory, SCError::NeedsInlining}) {
    EXPECT_FALSE(retry.PrepareRetry(error));
  }

  // The budget is a cost: the loops that cost less than the costliest one unrolled are unrolled again.
  compiler->counters.unrolledLoops = 3;
  compiler->counters.largestUnrolledCost = 40;
  ASSERT_TRUE(retry.PrepareRetry(SCError::TooManyInstructions));
  // The budget is 40 - 1, so a loop as costly as the costliest no longer fits, while inlining is
  // not touched yet.
  EXPECT_EQ(compiler->Attempt().unrollBudget, 39);
  EXPECT_TRUE(compiler->Attempt().inlineCalls);

  // The counters are not set again after this, and the same error moves on to the next remedy,
  // inlining. With that off too, nothing is left to try.
  compiler->BeginAttempt();
  ASSERT_TRUE(retry.PrepareRetry(SCError::TooManyInstructions));
  EXPECT_FALSE(compiler->Attempt().inlineCalls);
  EXPECT_FALSE(retry.PrepareRetry(SCError::TooManyInstructions));
}

TEST(Retry, EndsOnACycleAndAtTheLimit) {
  test::TestCompiler compiler;
  SCRetryStrategy& retry = compiler->Retry();
  // The error follows the inlineCalls setting, so the two remedies undo each other and the
  // settings start to repeat. Repetition, not the attempt limit, stops this loop at index 3.
  while (retry.PrepareRetry(compiler->Attempt().inlineCalls ? SCError::TooManyInstructions : SCError::NeedsInlining)) {
  }
  EXPECT_EQ(retry.AttemptIndex(), 3u);

  retry.Begin();
  compiler->counters.unrolledLoops = 1;
  // Lowering the cost after each retry gives a new budget every time, 99, then 98 and so on, so no
  // settings repeat and the limit alone ends the loop. Indexes start at 0, hence kMaxAttempts - 1.
  compiler->counters.largestUnrolledCost = 100;
  while (retry.PrepareRetry(SCError::TooManyInstructions)) --compiler->counters.largestUnrolledCost;
  EXPECT_EQ(retry.AttemptIndex(), SCRetryStrategy::kMaxAttempts - 1);
}

// Each attempt keeps the most registers that one of its colourings left to spill, whatever came after.
TEST(Retry, EachAttemptKeepsItsLargestSpillCount) {
  test::TestCompiler compiler(6);
  SCRetryStrategy& retry = compiler->Retry();
  for (const u32 spills : {3u, 7u, 2u}) retry.NoteSpillCount(spills);
  EXPECT_EQ(retry.LargestSpillCount(0), 7u);
  ASSERT_TRUE(retry.PrepareRetry(SCError::OutOfSpillSlots));
  // Counts are kept by attempt index: a new attempt starts at 0, and the earlier 7 stays readable
  // until Begin clears it.
  EXPECT_EQ(retry.LargestSpillCount(1), 0u);
  retry.NoteSpillCount(4);
  EXPECT_EQ(retry.LargestSpillCount(1), 4u);
  EXPECT_EQ(retry.LargestSpillCount(0), 7u);
  retry.Begin();
  EXPECT_EQ(retry.LargestSpillCount(0), 0u);
}

TEST(Retry, EarlierGenerationsFallBackOnceWhenOutOfRegisters) {
  test::TestCompiler compiler(6);
  while (compiler->Retry().PrepareRetry(SCError::OutOfRegisters)) {
  }
  // Counting from index 0, this means that five retries were granted before the refusal. The last
  // of them runs without the optimizer passes.
  EXPECT_EQ(compiler->Retry().AttemptIndex(), 5u);
  EXPECT_FALSE(compiler->IsOptionEnabled(Option::OptimizerPasses));
}

TEST(Retry, EachFailureHasItsOwnRemedyAndTakesItOnce) {
  {
    // Each block has a compiler of its own, since the remedies taken in one would change what the
    // next is offered.
    test::TestCompiler compiler(6);
    ASSERT_TRUE(compiler->Retry().PrepareRetry(SCError::OutOfLiteralRegisters));
    EXPECT_FALSE(compiler->Attempt().allocateLiteralRegisters);
    EXPECT_EQ(compiler->Attempt().kind, SCAttemptKind::Retry);
    EXPECT_FALSE(compiler->Retry().PrepareRetry(SCError::OutOfLiteralRegisters));
  }
  {
    test::TestCompiler compiler(1);
    ASSERT_TRUE(compiler->Retry().PrepareRetry(SCError::FetchDepthLimit));
    EXPECT_TRUE(compiler->Attempt().keepEntryApart);
    EXPECT_FALSE(compiler->Retry().PrepareRetry(SCError::FetchDepthLimit));
  }
  {
    // The copies of unrolled loops may chain their fetches deeper than the loop did: the attempt after the entry's
    // block unrolls fewer.
    test::TestCompiler compiler(1);
    compiler->counters.unrolledLoops = 1;
    compiler->counters.largestUnrolledCost = 12;
    // Even with unrolled loops reported, keeping the entry apart comes first; the lower budget, 12
    // - 1 = 11, is the second step. Once no loops are unrolled, nothing is left to try.
    const SCAttemptChanges unrolled{.unrolledLoops = true};
    ASSERT_TRUE(compiler->Retry().PrepareRetry(SCError::FetchDepthLimit, unrolled));
    EXPECT_TRUE(compiler->Attempt().keepEntryApart);
    ASSERT_TRUE(compiler->Retry().PrepareRetry(SCError::FetchDepthLimit, unrolled));
    EXPECT_EQ(compiler->Attempt().unrollBudget, 11);
    compiler->counters.unrolledLoops = 0;
    EXPECT_FALSE(compiler->Retry().PrepareRetry(SCError::FetchDepthLimit, {}));
  }
  {
    test::TestCompiler compiler(6);
    ASSERT_TRUE(compiler->Retry().PrepareRetry(SCError::OutOfSpillSlots));
    EXPECT_TRUE(compiler->Attempt().liftRegisterLimits && compiler->Attempt().scheduleForRegisters);
    EXPECT_FALSE(compiler->IsOptionEnabled(Option::OptimizerPasses));
    EXPECT_EQ(compiler->limits.rewrites, 0);
    EXPECT_FALSE(compiler->Retry().PrepareRetry(SCError::OutOfSpillSlots));
  }
  {
    test::TestCompiler compiler(6);
    compiler->counters.unrolledLoops = 4;
    ASSERT_TRUE(compiler->Retry().ChecksProgramSize());
    ASSERT_TRUE(compiler->Retry().PrepareRetry(SCError::ProgramTooLarge));
    const SCAttemptSettings& smallest = compiler->Attempt();
    EXPECT_TRUE(smallest.scheduleForRegisters);
    EXPECT_FALSE(smallest.scheduleForInstructions || smallest.promoteScratchArrays || smallest.option210 ||
                 smallest.allowCodeGrowth || smallest.balanceChannels);
    // TooManyInstructions lowers the budget to just below the costliest loop; this remedy drops it
    // to 0 at once.
    EXPECT_EQ(smallest.unrollBudget, 0);
    EXPECT_FALSE(compiler->Retry().ChecksProgramSize());
    // Settings are compared once they have been run: the repeat runs, and ends the retries.
    ASSERT_TRUE(compiler->Retry().PrepareRetry(SCError::ProgramTooLarge));
    EXPECT_EQ(compiler->Attempt(), smallest);
    EXPECT_FALSE(compiler->Retry().PrepareRetry(SCError::ProgramTooLarge));
  }
  {
    test::TestCompiler compiler;
    // Enabled before Restart so that the compile begins on the direct path; otherwise
    // NeedsMiddleIr would have nothing to switch off and would be refused, as in the last check.
    compiler.Enable(Option::DirectMachineIr);
    compiler.Restart(SCStage::Compute);
    ASSERT_TRUE(compiler->Attempt().directMachineIr);
    EXPECT_FALSE(compiler->Retry().PrepareRetry(SCError::OutOfLiteralRegisters)) << "not curable here";
    ASSERT_TRUE(compiler->Retry().PrepareRetry(SCError::NeedsMiddleIr));
    EXPECT_FALSE(compiler->Attempt().directMachineIr);
    EXPECT_FALSE(compiler->Retry().PrepareRetry(SCError::NeedsMiddleIr));
  }
}

// An earlier generation's compute program of 300 instructions of the first class and 10 of the other two, on a chip
// of 128 registers with room for 4096 dwords of shared memory, in groups of one wave.
struct VariantCase {
  // These defaults give 128 / 16 = 8 waves. Tests change single fields between calls to stand for
  // what the next attempt measured.
  SCAttemptMeasures measures{.registerCount = 16, .unitValueE = 64};
  SCStatistics statistics{.vectorAluInstructions = 300, .vectorMemoryInstructions = 6, .dataShareInstructions = 4};
  SCOccupancyFacts facts{.registersAvailable = 128,
                         .sharedMemoryAvailable = 4096,
                         .threadGroupGranule = 64,
                         .codeSizeUnit = 16,
                         .chipAllowsVariants = true,
                         .targetHasOccupancyVariants = true};

  // True means that another attempt has been set up, either a variant or the return from one;
  // false means that no further attempt follows.
  bool Reconsider(SCCompiler& compiler) const {
    return compiler.Retry().ReconsiderSuccess(measures, statistics, facts);
  }
};

TEST(Retry, CountsTheWavesThatFitByRegistersSharedMemoryAndGroups) {
  struct Row {
    i32 registers;
    u32 reserved, sharedBytes, groupThreads;
    i32 granule;
    i32 waves;
  };
  // Waves are the free registers over those used, at most 32 here: {10, 28} gives (128 - 28) / 10
  // = 10, while 0 or -1 registers set no limit. Shared memory of 4096 dwords is 16384 bytes, so
  // 8192 bytes allow 2 waves though the registers allow 8. Whole groups must fit: 128 threads take
  // 2 waves, so 128 / 40 = 3 is cut to 2; 192 threads take 3, so 32 is cut to 30. A granule of 0
  // gives 32 even where the registers allow 8.
  const Row rows[] = {
      {16, 0, 0, 64, 64, 8},    {0, 0, 0, 64, 64, 32},   {-1, 0, 0, 64, 64, 32}, {0, 0, 4096, 64, 64, 4},
      {16, 0, 8192, 64, 64, 2}, {10, 28, 0, 64, 64, 10}, {40, 0, 0, 128, 64, 2}, {16, 0, 0, 64, 0, 32},
      {200, 0, 0, 64, 64, 0},   {4, 0, 0, 192, 64, 30},
  };
  for (const Row& row : rows) {
    test::TestCompiler compiler(6, SCStage::Vertex);
    VariantCase shader;
    shader.measures = {.registerCount = row.registers,
                       .reservedRegisters = row.reserved,
                       .sharedMemoryBytes = row.sharedBytes,
                       .unitValueE = row.groupThreads};
    shader.facts.threadGroupGranule = row.granule;
    // No variant follows for this vertex program, yet the stats of attempt 0 are recorded all the
    // same.
    EXPECT_FALSE(shader.Reconsider(compiler));
    const SCAttemptStats& stats = compiler->Retry().Stats(0);
    EXPECT_EQ(stats.waveCount, row.waves) << row.registers << " " << row.sharedBytes << " " << row.granule;
    // The ratio is 300 / (6 + 4), the same in each row; the score multiplies it by the waves.
    EXPECT_FLOAT_EQ(stats.ratioAC, 30.0f);
    EXPECT_FLOAT_EQ(stats.score, 30.0f * float(row.waves));
  }
}

TEST(Retry, AProgramWithWavesToSpareTriesTheFastVariantAndTakesItBackWhenItGrows) {
  test::TestCompiler compiler(6);
  // A copy, because the retry calls below change the compiler's settings and the old ones are
  // compared with them later.
  const SCAttemptSettings first = compiler->Attempt();
  VariantCase shader;  // 8 waves: a score of 240
  ASSERT_TRUE(shader.Reconsider(compiler));
  const SCAttemptSettings& fast = compiler->Attempt();
  EXPECT_EQ(fast.kind, SCAttemptKind::FastVariant);
  EXPECT_TRUE(fast.fastVariant && fast.scheduleForInstructions && fast.promoteScratchArrays && fast.inlineCalls);
  EXPECT_FALSE(fast.scheduleForRegisters || fast.option210 || fast.allowCodeGrowth);

  // The ratio rises to 31 and the score to 8 * 31 = 248, but the larger instruction count still
  // decides against the variant.
  shader.statistics.vectorAluInstructions = 310;
  ASSERT_TRUE(shader.Reconsider(compiler)) << "more instructions: back to the settings before";
  EXPECT_EQ(compiler->Retry().AttemptIndex(), 2u);
  EXPECT_EQ(compiler->Attempt(), first);
  EXPECT_FALSE(shader.Reconsider(compiler)) << "the attempt that takes a variant back is the last";
}

TEST(Retry, AProgramWithFewWavesTriesTheRegisterVariantAndKeepsItWhenMoreWavesFit) {
  test::TestCompiler compiler(6);
  VariantCase shader;
  shader.measures.registerCount = 64;  // 2 waves: a score of 60
  ASSERT_TRUE(shader.Reconsider(compiler));
  const SCAttemptSettings& fewer = compiler->Attempt();
  EXPECT_EQ(fewer.kind, SCAttemptKind::RegisterVariant);
  EXPECT_TRUE(fewer.scheduleForRegisters && fewer.option210 && fewer.allowCodeGrowth);
  EXPECT_FALSE(fewer.fastVariant || fewer.scheduleForInstructions || fewer.promoteScratchArrays || fewer.inlineCalls);

  // The score of 30 * 4 = 120 lies between the 60 that led to the register variant and the 240
  // that led to the fast one.
  shader.measures.registerCount = 32;  // 4 waves, a middling score: kept, with nothing further to try
  EXPECT_FALSE(shader.Reconsider(compiler));
  EXPECT_EQ(compiler->Retry().AttemptIndex(), 1u);

  test::TestCompiler unchanged(6);
  // Both calls below measure the same 64 registers, so the variant has gained nothing when the
  // second one weighs it.
  shader.measures.registerCount = 64;
  ASSERT_TRUE(shader.Reconsider(unchanged));
  ASSERT_TRUE(shader.Reconsider(unchanged)) << "no more waves and no fewer memory instructions: taken back";
  EXPECT_EQ(unchanged->Attempt().kind, SCAttemptKind::First);
}

TEST(Retry, AFailingVariantGivesWayToTheSettingsBeforeItOnce) {
  test::TestCompiler compiler(6);
  const SCAttemptSettings first = compiler->Attempt();
  ASSERT_TRUE(VariantCase{}.Reconsider(compiler));
  ASSERT_TRUE(compiler->Retry().PrepareRetry(SCError::OutOfRegisters));
  EXPECT_EQ(compiler->Attempt(), first);
  // A first attempt in this generation gets several retries for the same error; after a failed
  // variant there is just the one return.
  EXPECT_FALSE(compiler->Retry().PrepareRetry(SCError::OutOfRegisters));
}

TEST(Retry, TheSizeVariantFollowsWhatTheBackEndCouldStillGiveUp) {
  VariantCase shader;
  // This rules out the fast variant, which the default numbers lead to when the chip allows it.
  shader.facts.chipAllowsVariants = false;
  {
    test::TestCompiler compiler(6, SCStage::Vertex);
    EXPECT_FALSE(shader.Reconsider(compiler)) << "nothing counted";
    // Stands for what the back end counted in the running attempt; with nothing counted, the call
    // above set up no variant.
    compiler->Retry().Settings().backEndCount = 3;
    ASSERT_TRUE(shader.Reconsider(compiler));
    const SCAttemptSettings& smallest = compiler->Attempt();
    EXPECT_EQ(smallest.kind, SCAttemptKind::SizeVariant);
    EXPECT_TRUE(smallest.scheduleForRegisters);
    EXPECT_FALSE(smallest.scheduleForInstructions || smallest.promoteScratchArrays || smallest.inlineCalls ||
                 smallest.option210 || smallest.allowCodeGrowth || smallest.balanceChannels);
    EXPECT_EQ(smallest.unrollBudget, 0);
    EXPECT_EQ(smallest.backEndCount, 0);
    // The variant's own count began at 0. Reporting the same 3 as before shows no gain, so no
    // further attempt follows.
    compiler->Retry().Settings().backEndCount = 3;
    EXPECT_FALSE(shader.Reconsider(compiler)) << "the count did not fall";
  }
  {
    test::TestCompiler compiler(6);
    // The blocks share this shader, so the unit of 4 stays in force for the two below.
    shader.facts.codeSizeUnit = 4;  // a narrow compute program is weighed by its waves alone
    compiler->Retry().Settings().backEndCount = 3;
    EXPECT_FALSE(shader.Reconsider(compiler));
  }
  {
    test::TestCompiler compiler(6, SCStage::Vertex);
    // This failure has already brought in the smallest settings, so the count of 3 set below does
    // not lead to them again.
    ASSERT_TRUE(compiler->Retry().PrepareRetry(SCError::ProgramTooLarge));
    compiler->counters.unrolledLoops = 2;
    compiler->Retry().Settings().backEndCount = 3;
    EXPECT_FALSE(shader.Reconsider(compiler)) << "the smallest program has been tried";
  }
  {
    test::TestCompiler compiler(14, SCStage::Vertex);
    compiler->Retry().Settings().backEndCount = 3;
    EXPECT_FALSE(shader.Reconsider(compiler)) << "the scalar/vector back end has no variants";
  }
}

}  // namespace
}  // namespace qor::sc
