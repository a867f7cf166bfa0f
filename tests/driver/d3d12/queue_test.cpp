/*
 * Drives the driver's command queues from list recording to submission, and checks what the kernel
 * receives and what the GPU leaves in memory. Most tests record lists through the fixture, execute
 * them on a queue and read a buffer back, or inspect the submissions that an observer has
 * collected. The test kernel can hold completion back or fail a chosen call, which makes pending
 * work and error paths repeatable. Settings are changed before a test first uses the device. Later
 * tests cover engine selection, primary allocations, the internal queue, markers and shader rings.
 */
#include <atomic>
#include <deque>
#include <thread>

#include "driver/d3d12/cmdlist/shared_blocks.h"
#include "driver/d3d12/device/ddi12_device.h"
#include "driver/d3d12/queue/command_queue.h"
#include "driver/memory/manager/primary_allocations.h"
#include "driver/memory/vid_mem_manager.h"
#include "tests/driver/d3d12/command_fixture.h"

namespace qor {
namespace {

using host::QueueType;
using test::Inside;
using testing::Each;
using testing::ElementsAre;

// Shared helpers for the tests below. `Relay` and `Seed` work as a pair: the seed puts a value in
// the first dword and zeros behind it, and the relay carries that value forward, so a step that is
// skipped or runs too early leaves zeros from there on.
class Queues : public test::CommandTest {
 protected:
  // Lists of a queue's type, recorded with nothing and closed.
  std::deque<host::CommandList> ClosedLists(QueueType type, u32 count) {
    std::deque<host::CommandList> lists;
    for (u32 i = 0; i < count; ++i) lists.emplace_back(Device(), type).Close();
    return lists;
  }
  // The device submits once more as it is destroyed.
  void TearDown() override {
    // The observer writes to `submissions`, a member of this class that is destroyed before the
    // base class's members. It must therefore be gone before the device makes its last submission.
    Kernel().SetSubmissionObserver({});
    CommandTest::TearDown();
  }

  // Shrinks the command chunks of all three engine kinds, so that a few hundred packets already
  // spill into further chunks. Tests call it before they first touch `Device()`.
  void UseTinyChunks() {
    for (auto size : {&DdiSettings::graphicsBlockSize, &DdiSettings::computeBlockSize, &DdiSettings::copyBlockSize}) {
      SetSetting(size, "256");
    }
  }

  // Passes dword `first` of the buffer on, one dword at a time, so that it arrives only if all runs in order.
  static void Relay(host::CommandList& list, GpuAddress buffer, u32 first, u32 count) {
    // Touches count + 1 dwords: with `first` 2 and `count` 3 it copies dword 2 to 3, 3 to 4 and 4
    // to 5. Buffers are sized with that one extra dword. A count of 0 records nothing.
    HwlZuCmdList& hwl = Inside(list).Hwl();
    for (GpuAddress from = buffer + 4 * first; count-- > 0; from += 4) {
      hwl.IsCopy() ? hwl.Copy().CopyDwords(from + 4, from, 4) : hwl.CopyGpuData(from + 4, from, 4);
    }
  }

  // Only the lowest byte of dword 0 is set, so that dword reads as `value` and the rest as 0.
  // `dwords` must be at least 1.
  static void Seed(host::Resource& buffer, u32 dwords, u8 value) {
    std::vector<u8> bytes(4 * dwords);
    bytes[0] = value;
    buffer.Write(bytes);
  }

  static bool IsPending(host::CommandList& list) { return Inside(list).Hwl().LastSubmission().IsPending(); }

  // Lets the memory manager release what it holds before counting, so that memory kept for reuse
  // is not taken for a leak.
  size_t LiveObjectCount() {
    DeviceOf(Device().Handle()).MemoryManager().ReleaseAll();
    return Kernel().LiveObjects().size();
  }

  // Keeps a copy of each submission and checks that its commands fill whole groups of eight
  // dwords. The lambda holds `this`, which is why `TearDown` removes it.
  void WatchSubmissions() {
    Kernel().SetSubmissionObserver([this](const gpu::Submission& submission) {
      EXPECT_EQ(submission.commands.sizeInBytes % 32, 0u);
      submissions.push_back(submission);
    });
  }

  // Grows until a test clears it, so tests that count submissions per queue type clear it just
  // before the step they count.
  std::vector<gpu::Submission> submissions;
};
QOR_ON_EACH_CHIP(Queues);

TEST_P(Queues, AnEmptyListWritesItsFenceAndLeavesNothingBehind) {
  const size_t liveBefore = LiveObjectCount();
  // With completion held, the submission stays pending until the test completes it by hand, so
  // both states of the list's fence can be seen.
  Kernel().HoldCompletion(true);
  for (QueueType type : test::kQueueTypes) {
    host::Queue queue(Device(), type);
    host::CommandList list(Device(), type);
    list.Close();
    queue.Execute({list});
    EXPECT_TRUE(IsPending(list));
    EXPECT_TRUE(Kernel().CompleteOneSubmission());
    Device().CheckReportedErrors("the GPU");
    EXPECT_FALSE(IsPending(list));
  }
  Kernel().HoldCompletion(false);
  // Queue and list went out of scope in each round, so anything above the first count was left
  // behind by them.
  EXPECT_EQ(LiveObjectCount(), liveBefore);
}

// Every list opens with its queue's own packets: the graphics queue's keep the registers that the list leaves
// behind and start the statistics; the compute queue's start them and clean the caches at a fixed place.
TEST_P(Queues, EachListOpensWithItsQueuesPackets) {
  const HwlZuDevice& gpu = DeviceOf(Device().Handle()).Gpu(0);
  const GpuAddress saveArea = gpu.ListBlocks().userDataSaveArea.Address();
  WatchSubmissions();
  // Runs an empty list, so that the submission starts with the queue's own packets, and returns
  // its first dwords. They are read while the queue and the list still exist.
  const auto prologue = [&](QueueType type, u32 dwords) {
    submissions.clear();
    host::Queue queue(Device(), type);
    host::CommandList list(Device(), type);
    list.Close();
    queue.Execute({list});
    // An `ASSERT` cannot be used in a lambda that returns a value. The next line returns zeros
    // when nothing was submitted, so the callers' comparisons fail without reading from an empty
    // vector.
    EXPECT_EQ(submissions.size(), 1u);
    return submissions.empty() ? std::vector<u32>(dwords) : Read(submissions.front().commands.address, dwords);
  };
  constexpr u32 kStartStatistics[] = {0xC0004600, 25};

  // The 13 dwords are four packets of 3, 5, 3 and 2 dwords.
  const std::vector<u32> graphics = prologue(QueueType::Direct, 13);
  EXPECT_THAT(graphics, ElementsAre(0xC0012800, 0x80010002, 0x80010000,                          // keep the registers
                                    0xC0035F00, Low32(saveArea), saveArea >> 32 & 0xFFFF, 0, 0,  // and reload them
                                    0xC0012000, 0, 0,                                            // no predication
                                    kStartStatistics[0], kStartStatistics[1]));

  const std::vector<u32> compute = prologue(QueueType::Compute, 18);
  EXPECT_THAT(std::span(compute).first(2), ElementsAre(kStartStatistics[0], kStartStatistics[1]));
  // The cache packet starts at dword 11 on both kinds of chip but differs in form: four dwords are
  // compared for the old packet set, and the first two for the other.
  if (gpu.Has(ChipTrait::OldPacketSet)) {
    EXPECT_THAT(std::span(compute).subspan(11, 4), ElementsAre(0xC0034300, 0xA8400000, ~0u, 0));
  } else {
    EXPECT_THAT(std::span(compute).subspan(11, 2), ElementsAre(0xC0055802, 0x28400000));
  }
}

// Five lists of 300 copies relay one value through 1,501 dwords. List 1 starts at dword 300, the
// last one that list 0 writes, so the value gets through only if the lists run whole and in order.
TEST_P(Queues, ListsLongerThanAChunkRunWholeAndInOrder) {
  UseTinyChunks();
  SetSetting(&DdiSettings::fenceRingLength, "3");
  constexpr u32 kLists = 5, kSteps = 300, kDwords = kLists * kSteps + 1;
  host::Resource buffer(Device(), host::BufferDesc(4 * kDwords), host::HeapType::Upload);
  WatchSubmissions();
  for (QueueType type : test::kQueueTypes) {
    host::Queue queue(Device(), type);
    std::deque<host::CommandList> lists;
    for (u32 i = 0; i < kLists; ++i) {
      Relay(lists.emplace_back(Device(), type), buffer.Address(), i * kSteps, kSteps);
      lists.back().Close();
    }
    // The lists hold addresses and not contents, so the buffer can be seeded after they are
    // recorded and again before each run.
    Seed(buffer, kDwords, 7);
    submissions.clear();
    queue.Execute({lists[0], lists[1], lists[2], lists[3], lists[4]});
    EXPECT_THAT(Read(buffer.Address(), kDwords), Each(7));
    // Each list takes a ring word, and five do not fit in a ring of three at once, so the chained
    // types need two submissions. More submissions than lists on the copy queue shows that a
    // single list is split there.
    EXPECT_TRUE(type == QueueType::Copy ? submissions.size() > kLists : submissions.size() == 2) << submissions.size();
    for (host::CommandList& list : lists) EXPECT_FALSE(IsPending(list));

    // The list that comes last has forgotten its old successor, and one list may come twice.
    Seed(buffer, kDwords, 9);
    queue.Execute({lists[1], lists[0], lists[0]});
    // List 1 runs first and relays only zeros; list 0 then brings the 9 to dword 300. Had list 0
    // still jumped into list 1, dword 301 would hold 9 as well.
    EXPECT_THAT(Read(buffer.Address() + 4 * kSteps, 2), ElementsAre(9, 0));
  }
}

// One list takes one word of the ring, as every submission does. Chained lists take theirs from the last list to the
// first, as each is linked to the one after it, and go to the kernel as one submission.
TEST_P(Queues, ChainedListsTakeRingWordsFromTheLastListBack) {
  const auto wordOf = [](host::CommandList& list) { return Inside(list).Hwl().LastSubmission().Value(); };
  WatchSubmissions();
  for (QueueType type : {QueueType::Direct, QueueType::Compute}) {
    host::Queue queue(Device(), type);
    std::deque<host::CommandList> lists = ClosedLists(type, 3);
    submissions.clear();
    queue.Execute({lists[0]});
    const u64 first = wordOf(lists[0]);
    queue.Execute({lists[1]});
    EXPECT_EQ(wordOf(lists[1]), first + 1);
    queue.Execute({lists[0], lists[1], lists[2]});
    // Two lists executed singly and one chain of three make three submissions, although five ring
    // words are taken.
    EXPECT_EQ(submissions.size(), 3u);
    // If `first` is 10, the chain takes 12 for list 2, 13 for list 1 and 14 for list 0. The extra
    // parentheses keep the commas inside the braces from splitting the macro's arguments.
    EXPECT_THAT((std::array{wordOf(lists[2]), wordOf(lists[1]), wordOf(lists[0])}),
                ElementsAre(first + 2, first + 3, first + 4));
  }
}

// Without chaining each list goes to the kernel on its own and takes its ring word in the order given.
TEST_P(Queues, WithChainingSwitchedOffEachListIsASubmissionOfItsOwn) {
  SetSetting(&DdiSettings::chainCommandLists, "0");
  constexpr u32 kLists = 3, kSteps = 4, kDwords = kLists * kSteps + 1;
  host::Resource buffer(Device(), host::BufferDesc(4 * kDwords), host::HeapType::Upload);
  WatchSubmissions();
  for (QueueType type : test::kQueueTypes) {
    host::Queue queue(Device(), type);
    std::deque<host::CommandList> lists;
    for (u32 i = 0; i < kLists; ++i) {
      Relay(lists.emplace_back(Device(), type), buffer.Address(), i * kSteps, kSteps);
      lists.back().Close();
    }
    Seed(buffer, kDwords, 6);
    submissions.clear();
    queue.Execute({lists[0], lists[1], lists[2]});
    // Four copies per list are few enough that a copy list is not split either, so the count
    // equals the number of lists for all queue types.
    EXPECT_EQ(submissions.size(), kLists);
    EXPECT_THAT(Read(buffer.Address(), kDwords), Each(6));
    const u64 first = Inside(lists[0]).Hwl().LastSubmission().Value();
    for (u32 i = 0; i < kLists; ++i) EXPECT_EQ(Inside(lists[i]).Hwl().LastSubmission().Value(), first + i);
  }
}

// Only the value 1 chains: any other leaves each list a submission of its own.
TEST_P(Queues, ChainingTakesTheSettingAtOneOnly) {
  // A value that is neither 0 nor 1 tells a comparison with 1 from a plain test for non-zero,
  // which would chain here.
  SetSetting(&DdiSettings::chainCommandLists, "2");
  WatchSubmissions();
  for (QueueType type : {QueueType::Direct, QueueType::Compute}) {
    host::Queue queue(Device(), type);
    std::deque<host::CommandList> lists = ClosedLists(type, 3);
    submissions.clear();
    queue.Execute({lists[0], lists[1], lists[2]});
    EXPECT_EQ(submissions.size(), 3u);
  }
}

// A list with markers is never chained, and a list that was chained before no longer jumps into its old successor.
TEST_P(Queues, AListWithMarkersIsSubmittedAloneAndItsNeighboursForgetTheirLinks) {
  constexpr u32 kSteps = 4, kDwords = 2 * kSteps + 1;
  host::Resource buffer(Device(), host::BufferDesc(4 * kDwords), host::HeapType::Upload);
  WatchSubmissions();
  for (QueueType type : {QueueType::Direct, QueueType::Compute}) {
    host::Queue queue(Device(), type);
    host::CommandList first(Device(), type), second(Device(), type), marked(Device(), type);
    Relay(first, buffer.Address(), 0, kSteps);
    first.Close();
    Relay(second, buffer.Address(), kSteps, kSteps);
    second.Close();
    // Markers are asked for through the reset flags, so the new list is reset once before it is
    // closed.
    marked.Reset(ddi::CommandListFlag::EnableMarkers);
    ASSERT_TRUE(Inside(marked).HasMarkers());
    marked.Close();

    Seed(buffer, kDwords, 5);
    submissions.clear();
    // Links `first` to `second`; the next execution depends on that link having been made.
    queue.Execute({first, second});
    EXPECT_EQ(submissions.size(), 1u);
    EXPECT_THAT(Read(buffer.Address(), kDwords), Each(5));

    Seed(buffer, kDwords, 8);
    submissions.clear();
    queue.Execute({first, marked});
    EXPECT_EQ(submissions.size(), 2u);
    // `first` brings the 8 to dword 4. Dword 5 is the first that `second` would write, so a 0
    // there shows that the old link was not followed.
    EXPECT_THAT(Read(buffer.Address() + 4 * kSteps, 2), ElementsAre(8, 0));
    EXPECT_EQ(Inside(marked).Hwl().LastSubmission().Value(), Inside(first).Hwl().LastSubmission().Value() + 1);
  }
}

// A ring word that a submission still holds is waited for: with a ring of one word the next submission goes only once
// the GPU has run the one before.
TEST_P(Queues, ASubmissionWaitsForItsRingWordToBeGivenBack) {
  SetSetting(&DdiSettings::fenceRingLength, "1");
  for (QueueType type : test::kQueueTypes) {
    host::Queue queue(Device(), type);
    host::CommandList held(Device(), type), waiting(Device(), type);
    held.Close();
    waiting.Close();
    Kernel().HoldCompletion(true);
    queue.Execute({held});
    ASSERT_TRUE(IsPending(held));
    std::atomic<bool> submitted = false;
    // `Execute` blocks while the only ring word is taken, so it needs a thread of its own; this
    // thread must stay free to complete the submission it waits for.
    std::thread submitter([&] {
      queue.Execute({waiting});
      submitted = true;
    });
    // Gives the submitter time to reach its wait. However late it starts, `submitted` has to stay
    // false until the word is given back.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(submitted);
    EXPECT_TRUE(Kernel().CompleteOneSubmission());
    submitter.join();
    EXPECT_TRUE(submitted);
    // A ring of one word has only one value to hand out, so both lists end up with the same one.
    EXPECT_EQ(Inside(waiting).Hwl().LastSubmission().Value(), Inside(held).Hwl().LastSubmission().Value());
    EXPECT_TRUE(Kernel().CompleteOneSubmission());
    Kernel().HoldCompletion(false);
    EXPECT_FALSE(IsPending(waiting));
  }
}

// The value passes through 203 dwords: the pre-pass writes dword 0, the list copies it to 1, the
// bundle carries it to 201 and the list copies it to 202. Any part that runs out of place leaves
// zeros behind it.
TEST_P(Queues, ThePrePassRunsFirstAndBundlesRunInPlace) {
  UseTinyChunks();
  // Runs the test with bundle copying on for some chips and off for others: family 120 has
  // remainder 0 and gets "0", while a family that does not end in 0 gets "1".
  SetSetting(&HwlZuSettings::copyBundles, GetParam().family % 10 ? "1" : "0");
  constexpr u32 kSteps = 200;
  host::Resource buffer(Device(), host::BufferDesc(4 * (kSteps + 3)), host::HeapType::Upload);
  Seed(buffer, kSteps + 3, 0);
  host::CommandList bundle(Device(), QueueType::Direct, ddi::CommandListType::Bundle), list(Device());
  Relay(bundle, buffer.Address(), 1, kSteps);
  bundle.Close();

  Relay(list, buffer.Address(), 0, 1);
  list.Call(&ddi::CommandListFuncs::executeBundle, bundle);
  Relay(list, buffer.Address(), kSteps + 1, 1);
  // Recorded last but has to run first: the relay would otherwise start from the seeded 0.
  Inside(list).Hwl().PrePass().WriteData(buffer.Address(), {5});
  list.Close();
  host::Queue(Device()).Execute({list});
  EXPECT_THAT(Read(buffer.Address(), kSteps + 3), Each(5));
}

TEST_P(Queues, ABlockIsReusedOnlyOnceTheGpuHasPassedIt) {
  host::CommandList list(Device());
  WatchSubmissions();
  const auto runAgain = [&](host::Queue& queue) {
    list.Reset();
    list.Close();
    queue.Execute({list});
  };
  {
    host::Queue queue(Device());
    Kernel().HoldCompletion(true);
    runAgain(queue);
    runAgain(queue);
    // `CompleteOneSubmission` returns false once nothing is left, which ends the loop.
    while (Kernel().CompleteOneSubmission()) {
    }
    Kernel().HoldCompletion(false);
  }
  // The third run uses a new queue after the first one is gone, so the reuse does not depend on
  // the queue that ran the block before.
  host::Queue queue(Device());
  runAgain(queue);
  ASSERT_EQ(submissions.size(), 3u);
  // The first run was still held when the list was reset, so the second needed another block. With
  // both runs finished, the third gets the first block back.
  EXPECT_NE(submissions[1].commands.address, submissions[0].commands.address);
  EXPECT_EQ(submissions[2].commands.address, submissions[0].commands.address);
}

// A list closed but never submitted, or never closed, leaves its blocks free at once; one that the GPU has not
// finished keeps them.
TEST_P(Queues, TheBlocksOfAListThatNoGpuRunsAreReusedAtOnce) {
  host::CommandList list(Device());
  const auto start = [&] { return Inside(list).Hwl().Main(0).Address(); };
  const GpuAddress first = start();
  list.Reset();
  EXPECT_EQ(start(), first);
  list.Close();
  list.Reset();
  EXPECT_EQ(start(), first);
  host::Queue queue(Device());
  Kernel().HoldCompletion(true);
  list.Close();
  queue.Execute({list});
  list.Reset();
  EXPECT_NE(start(), first);
  // Finishes the held submission before the queue and the list are destroyed.
  while (Kernel().CompleteOneSubmission()) {
  }
  Kernel().HoldCompletion(false);
}

TEST_P(Queues, EveryFailureReachesTheCallerAndLeaksNothing) {
  SetSetting(&DdiSettings::fenceRingLength, "1");
  SetSetting(&DdiSettings::allocatorPoolsEnable, "0");
  host::Resource buffer(Device(), host::BufferDesc(8), host::HeapType::Upload);
  const size_t liveBefore = LiveObjectCount();
  for (bool failsHeap : {false, true}) {
    // Fails the first kernel call or heap allocation, then the second, and so on, until a round
    // gets through without reaching the failure. Every step from making the queue to executing the
    // list is thus made to fail once.
    for (u32 n = 1, failed = true; failed; ++n) {
      Seed(buffer, 2, 3);
      // The two counters differ by one: the heap is told how many allocations still succeed, the
      // kernel which call fails. Both make the n-th one fail.
      failsHeap ? platform::testing::FailHeapAllocationAfter(n - 1) : Kernel().FailCall(n);
      try {
        host::Queue queue(Device());
        host::CommandList list(Device());
        Inside(list).Hwl().CopyGpuData(buffer.Address() + 4, Inside(list).Hwl().EmbedCopy({3}), 4);
        list.Close();
        try {
          queue.Execute({list});
        } catch (const host::CallError&) {
          queue.Execute({list});  // would wait for ever if the only fence word had stayed taken
        }
        // Dword 0 holds the seeded 3 and dword 1 the 3 that the GPU copies from the list's
        // embedded data, so both match only if the list ran.
        EXPECT_THAT(Read(buffer.Address(), 2), Each(3)) << n;
      } catch (const host::CallError&) {
      }
      // A heap failure still pending, or no failed kernel call, means that n has passed the last
      // one made, and the loop ends after this round's leak check.
      failed = failsHeap ? !platform::testing::HeapFailurePending() : Kernel().HasFailedCall();
      // Both failures are switched off before the count, whose own work must not run into them.
      Kernel().FailCall(0);
      platform::testing::FailHeapAllocationAfter({});
      ASSERT_EQ(LiveObjectCount(), liveBefore) << n;
    }
  }
}

TEST_P(Queues, AnOpenListIsRefusedAndEnginesRunOut) {
  host::CommandList list(Device(), QueueType::Copy);
  std::deque<host::Queue> queues;
  for (int i = 0; i < 2; ++i) queues.emplace_back(Device(), QueueType::Copy);
  // The list was never closed, and the error has to come back from `Execute` itself.
  EXPECT_THROW(queues[0].Execute({list}), host::CallError);
  EXPECT_THROW(host::Queue(Device(), QueueType::Copy), host::CallError);
  // Destroying a queue gives its engine back, so the same construction that was refused now
  // succeeds.
  queues.pop_back();
  EXPECT_NO_THROW(host::Queue(Device(), QueueType::Copy));
}

TEST_P(Queues, EachComputeEngineTakesOneQueue) {
  constexpr u32 kComputeEngines = EngineSlots::kCount - EngineSlots::kFirstCompute;
  std::deque<host::Queue> queues;
  for (u32 i = 0; i < kComputeEngines; ++i) queues.emplace_back(Device(), QueueType::Compute);
  EXPECT_THROW(host::Queue(Device(), QueueType::Compute), host::CallError);
  queues.pop_front();
  EXPECT_NO_THROW(host::Queue(Device(), QueueType::Compute));
  // The graphics engine takes any number.
  for (u32 i = 0; i < kComputeEngines + 1; ++i) queues.emplace_back(Device(), QueueType::Direct);
}

TEST(EngineKinds, FollowTheQueueFlagsAndTheSettings) {
  using Flag = ddi::QueueFlag;
  using Kind = EngineKind;
  // Graphics wins over the other flags. `copyQueueEngine` sends a copy queue to the copy engine at
  // 0, compute at 1 and graphics at 2. `computeOnGraphicsEngine` moves compute queues only: a copy
  // queue sent to the compute engine stays there. Without flags there is no engine.
  const struct {
    Flags<Flag> flags;
    u32 copyQueueEngine, computeOnGraphicsEngine;
    std::optional<Kind> expected;
  } cases[] = {
      {Flag::Graphics | Flag::Compute | Flag::Copy, 0, 0, Kind::Graphics},
      {Flag::Compute | Flag::Copy, 0, 0, Kind::Compute},
      {Flag::Compute, 0, 1, Kind::Graphics},
      {Flag::Copy, 0, 0, Kind::Copy},
      {Flag::Copy, 1, 0, Kind::Compute},
      {Flag::Copy, 2, 0, Kind::Graphics},
      {Flag::Copy, 1, 1, Kind::Compute},
      {{}, 0, 0, std::nullopt},
  };
  for (const auto& [flags, copyQueueEngine, computeOnGraphicsEngine, expected] : cases) {
    DdiSettings settings;
    settings.copyQueueEngine = copyQueueEngine;
    settings.computeOnGraphicsEngine = computeOnGraphicsEngine;
    EXPECT_EQ(SelectEngineKind(settings, flags), expected)
        << flags.Bits() << " " << copyQueueEngine << " " << computeOnGraphicsEngine;
  }
}

TEST(PrimaryAllocations, SixteenAreNamedAndOnlyWhereTheKernelTakesThem) {
  using Handles = std::array<KernelHandle, PrimaryAllocations::kCapacity>;
  PrimaryAllocations kept(true), ignored(false);
  // Offers one handle more than fits: 1 to 16 are kept and 17 is dropped, which is why the last
  // one named is 16.
  for (KernelHandle handle = 1; handle <= PrimaryAllocations::kCapacity + 1; ++handle) {
    kept.Add(handle);
    ignored.Add(handle);
  }
  Handles named{};
  EXPECT_EQ(ignored.CopyTo(named), 0u);
  EXPECT_EQ(kept.CopyTo(named), PrimaryAllocations::kCapacity);
  EXPECT_EQ(named.back(), PrimaryAllocations::kCapacity);

  kept.Remove(3);
  // Removing a handle that was never added changes nothing, so the count falls by one only, from
  // 16 to 15.
  kept.Remove(99);
  ASSERT_EQ(kept.CopyTo(named), PrimaryAllocations::kCapacity - 1);
  EXPECT_EQ(std::ranges::count(named, KernelHandle{3}), 0);
  kept.Add(40);
  EXPECT_EQ(kept.CopyTo(named), PrimaryAllocations::kCapacity);
  // Handle 40 takes the place that handle 3 left, at index 2, and is not put at the end.
  EXPECT_EQ(named[2], 40u);
}

TEST_P(Queues, TheInternalQueueRunsItsListAgainAndAgain) {
  const host::Resource buffer(Device(), host::BufferDesc(8));
  InternalQueue& queue = DeviceOf(Device().Handle()).Internal(0);
  // Two different values show that the second run executes what was just recorded and does not
  // repeat the first. Each is written as the low dword with 5 as the high one.
  for (u32 value : {1, 2}) {
    queue.Begin().WriteEndOfPipeValues(std::array{buffer.Address()}, Make64(value, 5));
    ASSERT_EQ(queue.Run(), HResult::Ok);
    EXPECT_THAT(Read(buffer.Address(), 2), ElementsAre(value, 5));
  }
}

TEST_P(Queues, MappingUpdatesDoNotHoldLaterSubmissionsUp) {
  host::Queue queue(Device());
  host::CommandList list(Device());
  list.Close();
  HwlZuQueue& hwl = ObjectOf<DdiCommandQueue>(ddi::HCommandQueue(queue))->Hwl();
  for (int round = 0; round < 2; ++round) {
    // Two updates without any mappings come right before a submission. If they left a wait that
    // nothing ends, the list would still be pending below; the second round repeats this after a
    // list has run.
    EXPECT_EQ(hwl.UpdateMappings({}, false), HResult::Ok);
    EXPECT_EQ(hwl.UpdateMappings({}, false), HResult::Ok);
    queue.Execute({list});
    EXPECT_FALSE(IsPending(list));
  }
}

// Also the markers of a chunk that holds more of them than one buffer does, whose last buffers go with the last
// submission of a copy list.
TEST_P(Queues, EachSubmissionNamesTheBuffersOfItsMarkers) {
  UseTinyChunks();
  constexpr u32 kMarkers = 200;
  for (const bool oneLongChunk : {false, true}) {
    for (QueueType type : test::kQueueTypes) {
      host::CommandList list(Device(), type);
      HwlZuCmdList& hwl = Inside(list).Hwl();
      if (!hwl.CanWriteTimestamps()) continue;
      if (oneLongChunk) {
        // Zeros are filler to the copy engine.
        const std::span<u32> room = hwl.ReserveWithAddress(kMarkers * 16).words;
        // Graphics and compute engines would run the reserved room as commands, so one no-op
        // header covers all of it.
        if (!hwl.IsCopy()) room[0] = pm4::Header(pm4::Opcode::Nop, u32(room.size()));
      }
      for (u32 i = 0; i < kMarkers; ++i) hwl.WriteMarkerTimestamp();
      list.Close();
      host::Queue(Device(), type).Execute({list});
      u32 entries = 0;
      // Describes each of the list's submissions once more without sending it and adds up the
      // marker entries, which must come to all 200 however they are spread over chunks and
      // buffers.
      for (u32 i = 0; i < hwl.SubmitCount(); ++i) {
        SubmissionTable table;
        SubmitCommandArgs args{};
        ASSERT_EQ(hwl.DescribeSubmission(i, 1, table, args), HResult::Ok);
        entries += args.markers.entryCount;
      }
      EXPECT_EQ(entries, kMarkers) << oneLongChunk;
    }
  }
}

// What is placed there must be skipped as commands; the GPU reads it at the address given, also in later chunks.
TEST_P(Queues, RoomReservedInTheMainStreamIsReadAtItsAddress) {
  UseTinyChunks();
  constexpr u32 kRooms = 40;
  host::Resource buffer(Device(), host::BufferDesc(8 * kRooms), host::HeapType::Upload);
  for (QueueType type : {QueueType::Direct, QueueType::Compute}) {
    Seed(buffer, 2 * kRooms, 0);
    host::CommandList list(Device(), type);
    HwlZuCmdList& hwl = Inside(list).Hwl();
    for (u32 i = 0; i < kRooms; ++i) {
      const CommandStreams::EmbeddedData room = hwl.ReserveWithAddress(3);
      ASSERT_EQ(room.words.size(), 3u);
      // The header counts itself, so a no-op of three dwords hides the two data words behind it
      // from the engine.
      std::ranges::copy(std::array{pm4::Header(pm4::Opcode::Nop, 3), i, ~i}, room.words.begin());
      // Skips the 4-byte header and copies the two data words to pair i. For i = 2, bytes 16 to 23
      // receive 2 and 0xFFFFFFFD.
      hwl.CopyGpuData(buffer.Address() + 8 * i, room.address + 4, 8);
    }
    list.Close();
    host::Queue(Device(), type).Execute({list});
    const std::vector<u32> read = Read(buffer.Address(), 2 * kRooms);
    for (u32 i = 0; i < kRooms; ++i) EXPECT_THAT(std::span(read).subspan(2 * i, 2), ElementsAre(i, ~i)) << i;
  }
}

TEST_P(Queues, RingsGrowToWhatPipelinesNeed) {
  const HwlZuDevice& gpu = DeviceOf(Device().Handle()).Gpu(0);
  HwlZuShaderRingSet rings(gpu, EngineKind::Graphics);
  ASSERT_EQ(rings.Init(), Status::Ok);
  ASSERT_EQ(rings.Grow({5, 1, 4, 8, 4, 16, 0, 2048, {8}}), Status::Ok);
  EXPECT_TRUE(rings.Covers({.computeScratchDwords = 4}));
  EXPECT_FALSE(rings.Covers({.graphicsScratchDwords = 2}));
  Kernel().FailCall(1);
  const Status status = rings.Grow({.graphicsScratchDwords = 2000});
  // The set may claim to cover the larger need only if growing succeeded; after a failure it must
  // not count on memory it did not get.
  EXPECT_EQ(rings.Covers({.graphicsScratchDwords = 2000}), status == Status::Ok);

  std::array<u32, 56> words;
  pm4::PacketWriter out(gpu.Packets(), words);
  rings.WriteRegisters(out);
  EXPECT_EQ(out.Size(), words.size());
  const u32 scratchWord = words[6], waves = pm4::scratch_ring::kWaves.Get(scratchWord);
  EXPECT_EQ(pm4::scratch_ring::kWaveKiB.Get(scratchWord), 2u);
  EXPECT_GE(waves, 16u);
  const std::vector<u32> descriptor = Read(Make64(words[2], words[3]) + 16, 4);
  // The ring's size in bytes is its waves times the 2 KiB of each, so at least 32,768 for the 16
  // waves required above.
  EXPECT_EQ(descriptor[2], waves * 2048);
  EXPECT_EQ(descriptor[3], gpu.Has(ChipTrait::WriteBackCache) ? 0xE87FACu : 0xEA7FACu);
  // Reads the ring up to its last dword, so the size in the descriptor has to be backed by memory.
  // The mask leaves only the address bits of the second word.
  Read(Make64(descriptor[0], descriptor[1] & 0xFFFF), descriptor[2] / 4);
}

// A compute queue's rings are its scratch alone; a ring never holds more than 64 MiB, nor shrinks for a smaller need.
TEST_P(Queues, AComputeQueuesRingsAreItsScratchCappedAndNeverShrunk) {
  const HwlZuDevice& gpu = DeviceOf(Device().Handle()).Gpu(0);
  HwlZuShaderRingSet rings(gpu, EngineKind::Compute);
  ASSERT_EQ(rings.Init(), Status::Ok);
  // 16,384 dwords are 64 KiB, and a wave takes 64 times that, 4 MiB. The cap of 64 MiB then leaves
  // room for 16 waves, as checked below.
  constexpr u32 kFourMiBPerWave = 16384;
  ASSERT_EQ(rings.Grow({.computeScratchDwords = kFourMiBPerWave}), Status::Ok);
  // Offers more room than needed and trims it to what was written, so that the length can be
  // checked and two images compared as a whole.
  const auto image = [&] {
    std::vector<u32> words(16);
    pm4::PacketWriter out(gpu.Packets(), words);
    rings.WriteRegisters(out);
    words.resize(out.Size());
    return words;
  };
  const std::vector<u32> grown = image();
  // Two register writes: four dwords that set the 64-bit address of the descriptors, and three
  // that set the scratch size. Their register numbers are at 1 and 5.
  ASSERT_EQ(grown.size(), 7u);
  EXPECT_EQ(grown[1], ToUnderlying(pm4::ShReg::ComputeUserData));
  EXPECT_EQ(grown[5], ToUnderlying(pm4::ShReg::ComputeScratchRing));
  EXPECT_EQ(pm4::scratch_ring::kWaveKiB.Get(grown[6]), 4096u);
  EXPECT_EQ(pm4::scratch_ring::kWaves.Get(grown[6]), 16u);
  const std::vector<u32> descriptor = Read(Make64(grown[2], grown[3]) + 16, 4);
  EXPECT_EQ(descriptor[2], 64u << 20);

  ASSERT_EQ(rings.Grow({.computeScratchDwords = 1}), Status::Ok);
  EXPECT_TRUE(rings.Covers({.computeScratchDwords = kFourMiBPerWave}));
  // The image contains the address of the descriptors, so equality also shows that the smaller
  // request did not move them.
  EXPECT_EQ(image(), grown);
}

}  // namespace
}  // namespace qor
