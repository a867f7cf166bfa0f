// The kernel stand-in, driven through its callbacks.
#include "host/kernel/kernel.h"

#include <gmock/gmock.h>

#include <atomic>
#include <barrier>
#include <cstring>
#include <functional>
#include <thread>

#include "interface/allocation_private_data.h"
#include "interface/kernel_memory.h"
#include "interface/kernel_submit.h"
#include "interface/kernel_sync.h"

namespace qor::host {
namespace {

// Builds a client with a virtual context, a paging queue and a fence for each test, then plays the
// driver's part against them. Tests allocate and map memory, write packets through the locked
// pointer, submit their GPU address and signal a fence behind the work. Outcomes are read from the
// fence's CPU address, from the mapped words or by GPU address. While completion is held, work and
// signals queue up, so a test can deallocate in between and see what the queued work still finds.
// Complaints gather in a list that TakeErrors hands over and empties.
class KernelTest : public testing::Test {
 protected:
  struct Memory {
    KernelHandle handle;
    GpuAddress address;
    // Indexed in words while the address counts bytes: words[n] lies at address + 4 * n.
    u32* words;
  };

  KernelTest() {
    const ContextPrivateData privateData;
    CreateVirtualContextArgs args{0, 1, {}, &privateData, sizeof(privateData), 0};
    Call(calls.createVirtualContext, args);
    context = args.context;
    Call(calls.createPagingQueue, paging);
    Call(calls.createFence, fence);
  }

  // A failed call does not stop the test, so later lines may run on whatever the record then
  // holds.
  template <typename Record, typename Args>
  void Call(RuntimeCallback<Record> callback, Args&& args) {
    EXPECT_EQ(Try(callback, args), HResult::Ok);
  }
  // The forwarding reference takes named records, whose outputs the caller reads afterwards, as
  // well as temporaries, which live until the call is over. Inside, args has a name either way, so
  // its address can be taken.
  template <typename Record, typename Args>
  HResult Try(RuntimeCallback<Record> callback, Args&& args) {
    return callback(client.Handle(), &args);
  }

  // The size should be a whole number of pages, since the division below rounds down: 4096 bytes
  // map one page, and anything smaller maps none. The memory is returned still locked, so that
  // words can be written.
  Memory Allocate(u64 size) {
    AllocationPrivateData data{};
    data.totalSize = sizeof(data);
    data.description.size = size;
    AllocationInfo info{0, nullptr, &data, sizeof(data), 0, {}};
    // The new handle comes back in info, and both the mapping and the lock need it.
    Call(calls.allocate, AllocateArgs{nullptr, 0, nullptr, 0, 1, &info});
    // An address of 0 leaves the place to the kernel, which writes it into map.address. A stated
    // address has to lie in a reserved range, as the misuse cases show.
    MapGpuAddressArgs map{paging.pagingQueue, 0, 0, 0, info.allocation, 0, size / kGpuPageSize, 1, 0, 0};
    Call(calls.mapGpuAddress, map);
    LockArgs lock{info.allocation, 0, nullptr};
    Call(calls.lock, lock);
    return {info.allocation, map.address, static_cast<u32*>(lock.data)};
  }

  // The default size suits a packet of one word; longer packets must state their bytes, or only
  // their first word is submitted.
  void Submit(GpuAddress commands, u32 bytes = sizeof(u32)) {
    // This table is gone when Submit returns, while held work runs later, so nothing may read it
    // through the pointer after the call.
    const SubmissionTable table;
    SubmitCommandArgs args{};
    args.commands = commands;
    args.commandBytes = bytes;
    args.contextCount = 1;
    args.contexts[0] = context;
    args.privateData = &table;
    args.privateDataSize = table.Size();
    Call(calls.submitCommand, args);
  }

  void Signal(u64 value) { Signal(fence, value); }
  void Signal(const CreateFenceArgs& which, u64 value) {
    Call(calls.signalFromGpu, SignalFromGpuArgs{1, &which.syncObject, 0, 1, &context, &value, {}});
  }

  // Goes through the GPU mapping and not the CPU pointer, so an address that is no longer mapped
  // gives nullopt.
  std::optional<u32> WordAt(GpuAddress address) {
    u32 word = 0;
    return kernel.ReadGpuMemory(address, std::as_writable_bytes(std::span(&word, 1))) ? std::optional(word)
                                                                                      : std::nullopt;
  }

  const KernelCallbacks& calls = Kernel::Callbacks();
  // Declared before the client, which is given its address: members are destroyed in reverse
  // order, so the kernel outlives its client.
  Kernel kernel;
  KernelClient client{&kernel};
  ContextHandle context = 0;
  // Creating the queue also creates a fence, paging.syncObject, which counts among the live
  // objects.
  CreatePagingQueueArgs paging{};
  CreateFenceArgs fence;
};

TEST_F(KernelTest, HeldWorkRunsInOrderAndKeepsItsMemory) {
  constexpr u32 kFillerPacket = 0x80000000;
  const Memory commands = Allocate(kGpuPageSize);
  commands.words[0] = kFillerPacket;
  kernel.HoldCompletion(true);
  for (u64 value = 1; value <= 3; ++value) {
    Submit(commands.address);
    Signal(value);
  }
  // All three submissions still have to fetch their packet from this memory, so it may go only
  // after the last of them.
  Call(calls.deallocate, DeallocateArgs{nullptr, 1, &commands.handle});
  EXPECT_EQ(*fence.cpuAddress, 0u);
  EXPECT_TRUE(kernel.CompleteOneSubmission());
  EXPECT_EQ(*fence.cpuAddress, 1u);
  const u64 two = 2;
  // With completion held, the wait itself has to run the queued work, and only as far as it needs:
  // it stops at 2 and leaves the third submission pending.
  Call(calls.waitFromCpu, WaitFromCpuArgs{1, &fence.syncObject, &two, nullptr, 0});
  EXPECT_EQ(*fence.cpuAddress, 2u);

  kernel.HoldCompletion(false);
  EXPECT_EQ(*fence.cpuAddress, 3u);
  // Only now, with the queue empty, has the deallocation taken effect.
  EXPECT_EQ(WordAt(commands.address), std::nullopt);
  EXPECT_TRUE(kernel.TakeErrors().empty());
}

using KernelThreads = KernelTest;

// Threads that meet before each round submit on one context at once, each a write of a word of its own and a signal
// of a fence of its own, and wait from the CPU for that signal: every wait ends with the thread's own write done.
TEST_F(KernelThreads, SubmitSignalAndWaitAtOnce) {
  // kValueWord is the index of the packet's last word, so a submission takes (4 + 1) * 4 = 20
  // bytes.
  constexpr u32 kThreads = 4, kRounds = 25, kWriteDataToMemory = 0x100500, kValueWord = 4;
  const Memory data = Allocate(kGpuPageSize);
  std::vector<Memory> writers;
  std::vector<CreateFenceArgs> fences(kThreads);
  for (u32 thread = 0; thread < kThreads; ++thread) {
    const GpuAddress word = data.address + thread * sizeof(u32);
    const u32 packet[] = {0xC0033700, kWriteDataToMemory, Low32(word), High32(word), 0};
    writers.push_back(Allocate(kGpuPageSize));
    std::ranges::copy(packet, writers.back().words);
    Call(calls.createFence, fences[thread]);
  }
  std::barrier meet(kThreads);
  {
    // Each jthread joins when it is destroyed, so leaving this block ends them all before the
    // errors are taken. The barrier lies outside and outlives them.
    std::vector<std::jthread> threads;
    for (u32 thread = 0; thread < kThreads; ++thread) {
      // The thread number is captured by value because the loop goes on changing its variable.
      threads.emplace_back([&, thread] {
        for (u64 round = 1; round <= kRounds; ++round) {
          meet.arrive_and_wait();
          // The packet is rewritten in place, which is possible only because the wait of the round
          // before has seen its last submission through.
          writers[thread].words[kValueWord] = u32(round);
          Submit(writers[thread].address, (kValueWord + 1) * sizeof(u32));
          Signal(fences[thread], round);
          Call(calls.waitFromCpu, WaitFromCpuArgs{1, &fences[thread].syncObject, &round, nullptr, 0});
          // Exact equality holds because no other thread signals this fence. The checks must not
          // return early: a thread that left would keep the others at the barrier.
          EXPECT_EQ(*fences[thread].cpuAddress, round);
          EXPECT_EQ(std::atomic_ref(data.words[thread]).load(), round);
        }
      });
    }
  }
  EXPECT_TRUE(kernel.TakeErrors().empty());
}

TEST_F(KernelTest, MemoryLetGoOfIsGoneForTheWorkIssuedAfter) {
  constexpr u32 kFillerPacket = 0x80000000, kWriteDataToMemory = 0x100500;
  const Memory filler = Allocate(kGpuPageSize), writer = Allocate(kGpuPageSize), data = Allocate(kGpuPageSize);
  filler.words[0] = kFillerPacket;
  const u32 packet[] = {0xC0033700, kWriteDataToMemory, Low32(data.address), High32(data.address), 7};
  std::ranges::copy(packet, writer.words);
  kernel.HoldCompletion(true);
  Submit(filler.address);
  // The filler is still pending here, so only the order of issue separates this from the test of
  // held work: the writer comes after the deallocation and finds its target gone.
  Call(calls.deallocate, DeallocateArgs{nullptr, 1, &data.handle});
  Submit(writer.address, sizeof(packet));
  kernel.HoldCompletion(false);
  EXPECT_THAT(kernel.TakeErrors(), testing::ElementsAre(testing::HasSubstr("outside every live allocation")));
}

// Without virtual addressing the buffer holds a submission table, and patch locations name the chunks' allocations.
TEST_F(KernelTest, AHeldChunkOutlivesItsDeallocation) {
  constexpr u32 kChunkReference = 143, kChunkTableReference = 150, kWriteDataToMemory = 0x100500;
  ContextPrivateData sizes;
  sizes.commandBufferBytes = kGpuPageSize;
  sizes.allocationListEntries = sizes.patchListEntries = 2;
  CreateContextArgs created{0, 1, {}, &sizes, sizeof(sizes), 0, nullptr, 0, nullptr, 0, nullptr, 0, 0};
  Call(calls.createContext, created);

  const Memory chunk = Allocate(kGpuPageSize), target = Allocate(kGpuPageSize);
  const u32 packet[] = {0xC0033700, kWriteDataToMemory, Low32(target.address), High32(target.address), 7};
  std::ranges::copy(packet, chunk.words);
  SubmissionTable table;
  table.chunkCount = 1;
  table.chunks[0].commandBytes = sizeof(packet);
  // The buffer belongs to the context, so the render call below states only a byte count and a
  // context.
  std::memcpy(created.commandBuffer, &table, table.Size());
  created.allocationList[0] = {chunk.handle, 0};
  // Both patches shift their reference kind up by ten bits, leaving the low ten zero: 150 becomes
  // 153600 and 143 becomes 146432.
  created.patchList[0] = {0, kChunkTableReference << 10, 0, 0, 0, 0};
  created.patchList[1] = {0, kChunkReference << 10, 0, 0, 0, 0};

  kernel.HoldCompletion(true);
  RenderArgs render{};
  render.commandBytes = table.Size();
  render.allocationCount = 1;
  render.patchCount = 2;
  render.context = created.context;
  Call(calls.render, render);
  Call(calls.deallocate, DeallocateArgs{nullptr, 1, &chunk.handle});
  EXPECT_TRUE(kernel.CompleteOneSubmission());
  // The 7 can come only from the packet in the chunk, which was deallocated before the work ran.
  EXPECT_EQ(target.words[0], 7u);
  EXPECT_TRUE(kernel.TakeErrors().empty());
}

TEST_F(KernelTest, AFaultIsReportedAndEndsEveryWait) {
  // Nothing has been allocated in this test, so no memory of its own backs this address. The fence
  // then jumps to the highest value, which satisfies a wait for any other.
  Submit(0x1000);
  EXPECT_EQ(kernel.TakeErrors().size(), 1u);
  EXPECT_EQ(*fence.cpuAddress, ~u64{0});
}

TEST_F(KernelTest, TileOperationsChangeParts) {
  constexpr u64 kTile = kGpuAddressReservationUnit;
  const Memory heap = Allocate(3 * kTile);
  // The first word of each tile marks it: 10, 11 and 12.
  for (u32 tile = 0; tile < 3; ++tile) heap.words[tile * kTile / sizeof(u32)] = 10 + tile;
  ReserveGpuAddressArgs range{};
  range.size = 4 * kTile;
  Call(calls.reserveGpuAddress, range);

  using enum GpuAddressOperation::Type;
  // The order matters: tile 1 is copied to tile 3 before it is unmapped, or there would be nothing
  // left to copy.
  const GpuAddressOperation operations[] = {
      {Map, range.address, 3 * kTile, {.allocation = heap.handle}, 0, 3 * kTile, 1, 0},
      {Copy, range.address + kTile, kTile, {.destination = range.address + 3 * kTile}, 0, 0, 0, 0},
      {Unmap, range.address + kTile, kTile, {}, 0, 0, 0, 0},
  };
  Call(calls.updateGpuAddress,
       UpdateGpuAddressArgs{context, fence.syncObject, 3, operations, {}, 1, UpdateGpuAddressFlag::NoHazard});
  // The update was given the value 1 and leaves the fence one past it, though nothing had
  // signalled 1 before.
  EXPECT_EQ(*fence.cpuAddress, 2u);
  // Tile 0 keeps 10, tile 1 is unmapped, tile 2 keeps 12, and tile 3 shows the 11 copied from tile
  // 1.
  const std::optional<u32> kExpected[] = {10, std::nullopt, 12, 11};
  for (u32 tile = 0; tile < 4; ++tile) EXPECT_EQ(WordAt(range.address + tile * kTile), kExpected[tile]);
}

TEST_F(KernelTest, NoticesASecondDeallocation) {
  // The fixture's own objects are alive already, so the test compares against a count and not
  // against zero.
  const size_t before = kernel.LiveObjects().size();
  const Memory memory = Allocate(kGpuPageSize);
  EXPECT_EQ(kernel.LiveObjects().size(), before + 1);
  const DeallocateArgs args{nullptr, 1, &memory.handle};
  Call(calls.deallocate, args);
  EXPECT_EQ(calls.deallocate(client.Handle(), &args), HResult::InvalidArg);
  EXPECT_EQ(kernel.TakeErrors().size(), 1u);
}

TEST_F(KernelTest, EveryMisuseIsRefusedAndReported) {
  const Memory memory = Allocate(kGpuPageSize);
  const KernelHandle kNoSuchHandle = 999;
  const auto submit = [&](ContextHandle target, bool withTable) {
    const SubmissionTable table;
    SubmitCommandArgs args{};
    args.commandBytes = sizeof(u32);
    args.contextCount = 1;
    args.contexts[0] = target;
    args.privateData = withTable ? &table : nullptr;
    args.privateDataSize = withTable ? table.Size() : 0;
    return Try(calls.submitCommand, args);
  };
  const auto escape = [&](u32 statedPayload) {
    struct {
      EscapePacketHeader header;
      EscapePayloadHeader payload{EscapeCode{}};
    } packet;
    packet.header.payloadSize = statedPayload;
    EscapeArgs args{client.Handle(), {}, &packet, sizeof packet, 0};
    return Try(calls.escape, args);
  };
  // Each call runs only in the loop below, and its text must occur in the one error that it
  // causes.
  const struct {
    const char* misuse;
    std::function<HResult()> call;
  } kCases[] = {
      {"no adapter information has this size", [&] { return kernel.QueryAdapterInfo(std::span<std::byte>()); }},
      {"private data is malformed",
       [&] {
         AllocationInfo info{};
         return Try(calls.allocate, AllocateArgs{nullptr, 0, nullptr, 0, 1, &info});
       }},
      {"no allocation has the handle 999",
       [&] {
         return Try(calls.lock, LockArgs{kNoSuchHandle, 0, nullptr});
       }},
      {"unlocked that is not locked",
       [&] {
         // The first unlock releases the lock that Allocate took, so only the second is a misuse.
         Call(calls.unlock, UnlockArgs{memory.handle});
         return Try(calls.unlock, UnlockArgs{memory.handle});
       }},
      {"no multiple of 64 KiB",
       [&] {
         ReserveGpuAddressArgs args{};
         args.size = kGpuPageSize;
         return Try(calls.reserveGpuAddress, args);
       }},
      {"reaches past the end of its allocation",
       [&] {
         // Two pages are asked of an allocation that has one.
         return Try(calls.mapGpuAddress, MapGpuAddressArgs{paging.pagingQueue, 0, 0, 0, memory.handle, 0, 2, 1, 0, 0});
       }},
      {"mapped outside a reserved range",
       [&] {
         return Try(calls.mapGpuAddress,
                    MapGpuAddressArgs{paging.pagingQueue, memory.address, 0, 0, memory.handle, 0, 1, 1, 0, 0});
       }},
      {"a submission is malformed", [&] { return submit(context, false); }},
      {"no context has the handle 999", [&] { return submit(kNoSuchHandle, true); }},
      {"an escape misstates its size", [&] { return escape(0); }},
      {"nothing will signal",
       [&] {
         // The fence stands at 0 and no signal is queued, so the wait is refused where it could
         // otherwise never end.
         const u64 value = 1;
         return Try(calls.waitFromCpu, WaitFromCpuArgs{1, &fence.syncObject, &value, nullptr, 0});
       }},
      {"signals an event is not modelled",
       [&] {
         // The fence has already reached 0, which leaves the event argument as the only ground for
         // refusal.
         const u64 value = 0;
         return Try(calls.waitFromCpu, WaitFromCpuArgs{1, &fence.syncObject, &value, &kernel, 0});
       }},
      {"no fence has the handle 999",
       [&] {
         const u64 value = 0;
         return Try(calls.waitFromCpu, WaitFromCpuArgs{1, &kNoSuchHandle, &value, nullptr, 0});
       }},
  };
  // An error left by the setup would be counted against the first case.
  ASSERT_TRUE(kernel.TakeErrors().empty());
  for (const auto& [misuse, call] : kCases) {
    EXPECT_EQ(call(), HResult::InvalidArg) << misuse;
    EXPECT_THAT(kernel.TakeErrors(), testing::ElementsAre(testing::HasSubstr(misuse)));
  }
  // The same packet with its true payload size is accepted, so the stated size alone caused the
  // refusal above.
  EXPECT_EQ(escape(sizeof(EscapePayloadHeader)), HResult::Ok);
}

TEST_F(KernelTest, FailsTheNthCallThatCanFailAndNoOther) {
  const Memory memory = Allocate(kGpuPageSize);
  const auto lock = [&] { return Try(calls.lock, LockArgs{memory.handle, 0, nullptr}); };
  // Set after Allocate, whose calls therefore do not count: the first lock is call 1 and the
  // second is call 2, which fails. The failure happens once and is not reported as a misuse.
  kernel.FailCall(2);
  EXPECT_EQ(lock(), HResult::Ok);
  Call(calls.unlock, UnlockArgs{memory.handle});  // cannot fail, so it is not counted
  EXPECT_FALSE(kernel.HasFailedCall());
  EXPECT_EQ(lock(), HResult::OutOfMemory);
  EXPECT_TRUE(kernel.HasFailedCall());
  EXPECT_EQ(lock(), HResult::Ok);
  EXPECT_TRUE(kernel.TakeErrors().empty());
}

TEST_F(KernelTest, SaysWhatIsStillAlive) {
  const Memory memory = Allocate(kGpuPageSize);
  const std::vector<std::string> lines = kernel.LiveObjects();
  // Two fences are listed: the paging queue's own and the fixture's. The order of the lines is
  // left open.
  EXPECT_THAT(lines, testing::UnorderedElementsAre(
                         "allocation " + std::to_string(memory.handle) + " of 4096 bytes",
                         "context " + std::to_string(context), "paging queue " + std::to_string(paging.pagingQueue),
                         "fence " + std::to_string(paging.syncObject), "fence " + std::to_string(fence.syncObject)));
}

}  // namespace
}  // namespace qor::host
