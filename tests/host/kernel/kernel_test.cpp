// The kernel stand-in, driven through its callbacks.
#include "host/kernel/kernel.h"

#include <gtest/gtest.h>

#include "interface/allocation_private_data.h"
#include "interface/kernel_memory.h"
#include "interface/kernel_submit.h"
#include "interface/kernel_sync.h"

namespace qor::host {
namespace {

class KernelTest : public testing::Test {
 protected:
  struct Memory {
    KernelHandle handle;
    GpuAddress address;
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

  template <typename Record, typename Args>
  void Call(RuntimeCallback<Record> callback, Args&& args) {
    EXPECT_EQ(callback(client.Handle(), &args), HResult::Ok);
  }

  Memory Allocate(u64 size) {
    AllocationPrivateData data{};
    data.totalSize = sizeof(data);
    data.description.size = size;
    AllocationInfo info{0, nullptr, &data, sizeof(data), 0, {}};
    Call(calls.allocate, AllocateArgs{nullptr, 0, nullptr, 0, 1, &info});
    MapGpuAddressArgs map{paging.pagingQueue, 0, 0, 0, info.allocation, 0, size / kGpuPageSize, 1, 0, 0};
    Call(calls.mapGpuAddress, map);
    LockArgs lock{info.allocation, 0, nullptr};
    Call(calls.lock, lock);
    return {info.allocation, map.address, static_cast<u32*>(lock.data)};
  }

  void Submit(GpuAddress commands) {
    const SubmissionTable table;
    SubmitCommandArgs args{};
    args.commands = commands;
    args.commandBytes = sizeof(u32);
    args.contextCount = 1;
    args.contexts[0] = context;
    args.privateData = &table;
    args.privateDataSize = table.Size();
    Call(calls.submitCommand, args);
  }

  void Signal(u64 value) {
    Call(calls.signalFromGpu, SignalFromGpuArgs{1, &fence.syncObject, 0, 1, &context, &value, {}});
  }

  std::optional<u32> WordAt(GpuAddress address) {
    u32 word = 0;
    return kernel.ReadGpuMemory(address, std::as_writable_bytes(std::span(&word, 1))) ? std::optional(word)
                                                                                      : std::nullopt;
  }

  const KernelCallbacks& calls = Kernel::Callbacks();
  Kernel kernel;
  KernelClient client{&kernel};
  ContextHandle context = 0;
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
  Call(calls.deallocate, DeallocateArgs{nullptr, 1, &commands.handle});
  EXPECT_EQ(*fence.cpuAddress, 0u);
  EXPECT_TRUE(kernel.CompleteOneSubmission());
  EXPECT_EQ(*fence.cpuAddress, 1u);
  const u64 two = 2;
  Call(calls.waitFromCpu, WaitFromCpuArgs{1, &fence.syncObject, &two, nullptr, 0});
  EXPECT_EQ(*fence.cpuAddress, 2u);

  kernel.HoldCompletion(false);
  EXPECT_EQ(*fence.cpuAddress, 3u);
  EXPECT_EQ(WordAt(commands.address), std::nullopt);
  EXPECT_TRUE(kernel.TakeErrors().empty());
}

TEST_F(KernelTest, AFaultIsReportedAndEndsEveryWait) {
  Submit(0x1000);
  EXPECT_EQ(kernel.TakeErrors().size(), 1u);
  EXPECT_EQ(*fence.cpuAddress, ~u64{0});
}

TEST_F(KernelTest, TileOperationsChangeParts) {
  constexpr u64 kTile = kGpuAddressReservationUnit;
  const Memory heap = Allocate(3 * kTile);
  for (u32 tile = 0; tile < 3; ++tile) heap.words[tile * kTile / sizeof(u32)] = 10 + tile;
  ReserveGpuAddressArgs range{};
  range.size = 4 * kTile;
  Call(calls.reserveGpuAddress, range);

  using enum GpuAddressOperation::Type;
  const GpuAddressOperation operations[] = {
      {Map, range.address, 3 * kTile, {.allocation = heap.handle}, 0, 3 * kTile, 1, 0},
      {Copy, range.address + kTile, kTile, {.destination = range.address + 3 * kTile}, 0, 0, 0, 0},
      {Unmap, range.address + kTile, kTile, {}, 0, 0, 0, 0},
  };
  Call(calls.updateGpuAddress,
       UpdateGpuAddressArgs{context, fence.syncObject, 3, operations, {}, 1, UpdateGpuAddressFlag::NoHazard});
  EXPECT_EQ(*fence.cpuAddress, 2u);
  const std::optional<u32> kExpected[] = {10, std::nullopt, 12, 11};
  for (u32 tile = 0; tile < 4; ++tile) EXPECT_EQ(WordAt(range.address + tile * kTile), kExpected[tile]);
}

TEST_F(KernelTest, NoticesASecondDeallocation) {
  const size_t before = kernel.LiveObjects().size();
  const Memory memory = Allocate(kGpuPageSize);
  EXPECT_EQ(kernel.LiveObjects().size(), before + 1);
  const DeallocateArgs args{nullptr, 1, &memory.handle};
  Call(calls.deallocate, args);
  EXPECT_EQ(calls.deallocate(client.Handle(), &args), HResult::InvalidArg);
  EXPECT_EQ(kernel.TakeErrors().size(), 1u);
}

}  // namespace
}  // namespace qor::host
