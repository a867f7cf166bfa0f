// Text helpers, processor counts, priorities and time-outs.
#include <gtest/gtest.h>

#include "driver/services/profile/command_line.h"
#include "driver/services/system/processors.h"
#include "driver/services/system/qpc_timeout.h"
#include "driver/services/system/text.h"
#include "platform/posix/testing.h"

namespace qor {
namespace {

// The pattern must cover the whole name. In "*e*e**" the first e can take the E of GAME and the
// second the one after the dot, which leaves "XE" to the last stars.
TEST(Text, WildcardsIgnoreCaseAndBacktrack) {
  for (const char* pattern : {"game.exe", "g?me.*", "*.exe", "*e*e**", "*"}) {
    EXPECT_TRUE(WildcardMatch(pattern, "GAME.EXE")) << pattern;
  }
  // "game" leaves ".EXE" over and "*.ex" the last E, while "game.exe?" wants one character more
  // than there is.
  for (const char* pattern : {"", "game", "game.exe?", "*.ex", "bin\\game.exe"}) {
    EXPECT_FALSE(WildcardMatch(pattern, "GAME.EXE")) << pattern;
  }
}

TEST(Text, FormattingCutsAndTerminates) {
  char buffer[8];
  // Eight bytes hold seven of the twenty digits and the terminator; the result counts what was
  // stored, not what was wanted.
  EXPECT_EQ(BoundedFormat(buffer, "%020d", 1), 7u);
  EXPECT_STREQ(buffer, "0000000");
}

TEST(Text, ArgumentsAreUnquotedAndJoined) {
  // The program's name and the blanks outside quotes are dropped. Backslashes are special only
  // before a quote: three give a backslash and a literal quote, two give one backslash and open a
  // quoted part. A doubled quote inside quotes gives one quote and ends the quoting. The buffer of
  // 12 is filled with 12 characters, so the result must be used by its length.
  const std::pair<std::string_view, std::string_view> kCases[] = {
      {R"("C:\my dir\app" edi  tor)", "editor"},  {R"(app "a b" c\\d e\)", R"(a bc\\de\)"},
      {R"(app a\\\"b c\\"d e")", R"(a\"bc\d e)"}, {R"(app "a""b c)", R"(a"bc)"},
      {"app 0123456789abcdef", "0123456789ab"},   {"app", ""},
  };
  for (const auto& [commandLine, arguments] : kCases) {
    char buffer[12];
    EXPECT_EQ(GetArgumentsText(commandLine, buffer), arguments);
  }
}

TEST(Processors, AreCountedWithinTheAffinityMask) {
  using enum ProcessorCountKind;
  // The second core lies outside the mask 0011, so one core with two processors counts.
  ProcessorTopology topology{.affinityMask = 0b0011, .cores = {{0b0011, 0b1100}, 2}};
  EXPECT_EQ(topology.Count(Cores), 1u);
  EXPECT_EQ(topology.Count(LogicalProcessors), 2u);
  EXPECT_EQ(topology.Count(ByVendor), 1u);
  EXPECT_EQ(topology.OneProcessorPerCoreMask(), 0b0001u);
  topology.ownVendor = true;
  EXPECT_EQ(topology.Count(ByVendor), 2u);
  // Each core now has one processor outside the mask, and neither core gives a bit.
  topology.affinityMask = 0b1001;
  EXPECT_EQ(topology.OneProcessorPerCoreMask(), 0u);
  // Without a list of cores, each processor in the mask counts as one.
  topology = {.affinityMask = 0b0111};
  EXPECT_EQ(topology.Count(Cores), 3u);
  EXPECT_EQ(ProcessorTopology().Count(Cores), 1u);
}

TEST(QpcTimeout, EndsAfterItsTimeAndCannotStartWithoutACounter) {
  QpcTimeout timeout;
  EXPECT_EQ(timeout.Start(0), HResult::Ok);
  EXPECT_TRUE(timeout.Expired());
  EXPECT_EQ(timeout.Start(60'000), HResult::Ok);
  EXPECT_FALSE(timeout.Expired());
  // With a frequency of zero Start fails, and the timeout then does not read as expired although
  // its time is zero.
  platform::testing::SetPerformanceFrequency(0);
  EXPECT_EQ(timeout.Start(0), HResult::Fail);
  EXPECT_FALSE(timeout.Expired());
  platform::testing::SetPerformanceFrequency(std::nullopt);
}

TEST(Processors, APriorityPastTheClassesIsRefused) {
  for (const u32 index : {6u, 7u, ~0u}) EXPECT_FALSE(SetProcessPriority(index)) << "index " << index;
}

}  // namespace
}  // namespace qor
