// The operating-system services, against the real system.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>

#include "platform/clock.h"
#include "platform/file.h"
#include "platform/heap.h"
#include "platform/module.h"
#include "platform/posix/testing.h"
#include "platform/process.h"
#include "platform/processor.h"
#include "platform/thread.h"

namespace qor::platform {
namespace {

TEST(PlatformThreads, ASuspendedThreadWaitsToBeResumedAndIsExcludedByARecursiveSection) {
  struct Shared {
    CriticalSection section;
    std::atomic<bool> started = false;
    // Starts true, so the first round passes only if the thread really ran TryEnter and stored its
    // refusal.
    bool entered = true;
  } shared;
  shared.section.Enter();
  // A second entry by the thread that already holds the section succeeds. The Leave below undoes
  // only this inner entry, so the section stays held through both rounds and the new thread's
  // TryEnter must fail.
  ASSERT_TRUE(shared.section.TryEnter());
  shared.section.Leave();

  Thread thread;
  const auto run = [](void* argument) {
    Shared& shared = *static_cast<Shared*>(argument);
    shared.started = true;
    shared.entered = shared.section.TryEnter();
  };
  // The second round creates a thread in the same object again, which relies on the Join at the
  // end of the first.
  for (int round = 0; round < 2; ++round) {
    shared.started = false;
    ASSERT_TRUE(thread.CreateSuspended(run, &shared));
    // Nothing can signal that a thread has not started: this gives one that wrongly runs the time to show it.
    Sleep(5);
    EXPECT_FALSE(shared.started);
    thread.Resume();
    while (!shared.started) Sleep(0);
    // The thread sets started before it stores entered, and entered is a plain bool, so it may be
    // read only after the join.
    thread.Join();
    EXPECT_FALSE(shared.entered);
  }
  shared.section.Leave();
}

TEST(Event, EndsOneWaitForEachSignal) {
  Event event;
  event.Signal();
  EXPECT_TRUE(event.WaitFor(0));
  // The wait above used up the one signal, so this one must time out. A hundredth of the counter's
  // frequency is the 10 ms asked for.
  const i64 start = PerformanceCounter();
  EXPECT_FALSE(event.WaitFor(10));
  EXPECT_GE(PerformanceCounter() - start, PerformanceFrequency() / 100);
}

TEST(NamedMutex, HasOneHolderAtATime) {
  const std::string name = "QOR_TEST_" + std::to_string(getpid());
  NamedMutex first, second;
  EXPECT_EQ(first.Create(name.c_str()), NamedMutex::Outcome::Created);
  EXPECT_EQ(second.Create(name.c_str()), NamedMutex::Outcome::AlreadyExists);
  first.Close();
  // Succeeds only if the refused attempt above left no hold on the name once the first holder
  // closed.
  EXPECT_EQ(second.Create(name.c_str()), NamedMutex::Outcome::Created);
}

TEST(Process, DescribesItself) {
  char16_t path[1024];
  EXPECT_TRUE(std::u16string_view(path, ExecutablePath(path)).ends_with(u"\\platform_test"));
  // With room for 4 the path is cut to 3 characters and a terminator, and the count returned is
  // the whole 4.
  EXPECT_EQ(ExecutablePath(std::span(path, 4)), 4u);
  EXPECT_EQ(path[3], 0);

  char commandLine[1024];
  CommandLine(commandLine);
  EXPECT_NE(std::string_view(commandLine).find("platform_test\""), std::string_view::npos);

  const CoreList cores = ProcessorCores();
  u64 seen = 0;
  for (u64 core : std::span(cores.masks).first(cores.count)) {
    // No processor may belong to two cores: after a mask of 0b0011, 0b1100 passes, but 0b0110
    // shares bit 1 and fails.
    EXPECT_EQ(seen & core, 0u);
    seen |= core;
  }
}

TEST(Module, IsAbsentByDefault) {
  Module module;
  EXPECT_FALSE(module.Load("hestrova.dll"));
  EXPECT_EQ(module.Find<void()>("anything"), nullptr);
}

TEST(File, GivesBackWhatWasWritten) {
  const auto path = std::filesystem::temp_directory_path() / ("qor_file_" + std::to_string(getpid()));
  EXPECT_EQ(OpenFile(path.c_str(), "rb"), nullptr);
  File* file = OpenFile(path.c_str(), "wb");
  EXPECT_EQ(WriteFile(file, "abc", 3), 3u);
  EXPECT_TRUE(CloseFile(file));

  char text[8] = {};
  file = OpenFile(path.c_str(), "rb");
  // Asks for 8 bytes and gets the 3 there are; the zeroed rest of the buffer ends the string for
  // the comparison below.
  EXPECT_EQ(ReadFile(file, text, sizeof(text)), 3u);
  EXPECT_STREQ(text, "abc");
  CloseFile(file);
  std::filesystem::remove(path);
}

TEST(Heap, BlocksAreZeroFilledWhenTheirMemoryHasBeenUsedBefore) {
  for (const size_t size : {100u, 16383u, 16384u, 20000u, 32768u, 17000u, 40u << 20}) {
    const std::span block(static_cast<u8*>(HeapAllocate(nullptr, size)), size);
    EXPECT_EQ(size_t(std::ranges::count(block, 0)), size);
    // Leaves the block dirty before it is freed, so a later, smaller size such as 17000 after
    // 32768 can show stale bytes if its memory is reused uncleared.
    std::ranges::fill(block, 0xFF);
    HeapFree(nullptr, block.data());
  }
}

// Small and kept large blocks, cleared or not, are counted alike, and the peak covers what was live at once.
TEST(Heap, CountsItsBlocksAndTheirPeak) {
  const size_t allocated = testing::AllocatedHeapBlocks();
  const size_t live = testing::LiveHeapBlocks();
  const size_t bytes = testing::ResetPeakHeapBytes();
  void* const small = HeapAllocateUninitialized(nullptr, 100);
  void* const large = HeapAllocate(nullptr, 20000);
  void* const largeUncleared = HeapAllocateUninitialized(nullptr, 20000);
  std::fill_n(static_cast<u8*>(largeUncleared), 20000, 0xFF);
  EXPECT_EQ(testing::AllocatedHeapBlocks(), allocated + 3);
  EXPECT_EQ(testing::LiveHeapBlocks(), live + 3);
  for (void* block : {small, large, largeUncleared}) HeapFree(nullptr, block);

  EXPECT_EQ(testing::LiveHeapBlocks(), live);
  // The peak outlasts the frees and must cover the 40100 bytes that were live together. It has to
  // be read before the reset below, which must return the starting figure again.
  EXPECT_GE(testing::PeakHeapBytes(), bytes + 100 + 2 * 20000);
  EXPECT_EQ(testing::ResetPeakHeapBytes(), bytes);
}

}  // namespace
}  // namespace qor::platform
