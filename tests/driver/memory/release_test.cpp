// The ways of a released allocation: recycle cache, busy list and release queue.
#include <latch>
#include <mutex>
#include <thread>
#include <tuple>

#include "platform/posix/testing.h"
#include "platform/thread.h"
#include "tests/driver/memory/memory_fixture.h"

namespace qor::test {
namespace {

TEST_F(MemoryTest, HandlesAreReleasedInBatches) {
  for (u32 i = 0; i < ReleaseQueue::kBatchSize; ++i) Create().reset();
  EXPECT_EQ(KernelObjects(), ReleaseQueue::kBatchSize);
  Create().reset();
  EXPECT_EQ(KernelObjects(), 1u);
  Create(Request(Settings().releaseAtOnceMinSize)).reset();
  EXPECT_EQ(KernelObjects(), 0u);
}

// The handle count of each call to the kernel, 0 for a call that names a whole resource.
struct DeallocateLog {
  static HResult Record(RuntimeHandle log, const DeallocateArgs* args) {
    static_cast<DeallocateLog*>(log)->calls.push_back(args->resource ? 0 : args->allocationCount);
    return HResult::Ok;
  }
  std::vector<u32> calls;
};

// A batch takes the requests that fit into it whole, and is released once the next one begins; a request of a whole
// batch or of a whole resource goes to the kernel at once, as every request does until the queue is started.
TEST(ReleaseQueue, ReleasesABatchOnceTheNextBegins) {
  DeallocateLog log;
  KernelCallbacks callbacks{};
  callbacks.deallocate = &DeallocateLog::Record;
  Lock lock;
  ReleaseQueue queue({&log, &callbacks}, lock);
  std::array<KernelHandle, ReleaseQueue::kBatchSize> handles{};
  const auto release = [&](u32 count, RuntimeHandle resource = nullptr) {
    EXPECT_EQ(queue.Add({resource, count, handles.data()}), HResult::Ok);
  };
  release(60);
  queue.Start(false);
  release(60);
  release(60);
  release(ReleaseQueue::kBatchSize);
  release(1, &log);
  release(40);
  EXPECT_EQ(log.calls, (std::vector<u32>{60, 60, 100, 0}));
  queue.Stop();
  EXPECT_EQ(log.calls, (std::vector<u32>{60, 60, 100, 0, 100}));
}

// A request for which no batch can be made goes to the kernel at once.
TEST(ReleaseQueue, ARequestWithoutMemoryForItsBatchIsReleasedAtOnce) {
  DeallocateLog log;
  KernelCallbacks callbacks{};
  callbacks.deallocate = &DeallocateLog::Record;
  Lock lock;
  ReleaseQueue queue({&log, &callbacks}, lock);
  std::array<KernelHandle, ReleaseQueue::kBatchSize - 1> handles{};
  queue.Start(false);
  EXPECT_EQ(queue.Add({nullptr, 2, handles.data()}), HResult::Ok);
  // The next request does not fit into the open batch.
  platform::testing::FailHeapAllocationAfter(0);
  EXPECT_EQ(queue.Add({nullptr, ReleaseQueue::kBatchSize - 1, handles.data()}), HResult::Ok);
  const bool failed = !platform::testing::HeapFailurePending();
  platform::testing::FailHeapAllocationAfter(std::nullopt);
  ASSERT_TRUE(failed);
  EXPECT_EQ(log.calls, (std::vector<u32>{ReleaseQueue::kBatchSize - 1}));
  queue.Stop();
  EXPECT_EQ(log.calls, (std::vector<u32>{ReleaseQueue::kBatchSize - 1, 2}));
}

// Without the thread, the older batch is released by the request that began the next, under the manager's lock, which
// another thread cannot take meanwhile; with the thread, the thread releases it and keeps the newest.
TEST(ReleaseQueue, ReleasesTheOlderBatchUnderTheLockOrOnItsThread) {
  struct Log {
    static HResult Record(RuntimeHandle handle, const DeallocateArgs* args) {
      Log& log = *static_cast<Log*>(handle);
      bool taken = true;
      if (log.lock) {
        std::thread([&] {
          taken = log.lock->TryEnter();
          if (taken) log.lock->Leave();
        }).join();
      }
      const std::scoped_lock guard(log.mutex);
      log.calls.push_back({args->allocationCount, taken});
      return HResult::Ok;
    }
    std::vector<std::pair<u32, bool>> Calls() {
      const std::scoped_lock guard(mutex);
      return calls;
    }
    Lock* lock = nullptr;
    std::mutex mutex;
    std::vector<std::pair<u32, bool>> calls;  // handles, and whether another thread could take the lock meanwhile
  };
  std::array<KernelHandle, 60> handles{};
  for (const bool withThread : {false, true}) {
    SCOPED_TRACE(withThread);
    Log log;
    KernelCallbacks callbacks{};
    callbacks.deallocate = &Log::Record;
    Lock lock;
    log.lock = withThread ? nullptr : &lock;
    ReleaseQueue queue({&log, &callbacks}, lock);
    queue.Start(withThread);
    ASSERT_EQ(queue.Add({nullptr, 60, handles.data()}), HResult::Ok);
    ASSERT_EQ(queue.Add({nullptr, 60, handles.data()}), HResult::Ok);
    for (u32 wait = 0; wait < 5000 && log.Calls().empty(); ++wait) platform::Sleep(1);
    const std::vector<std::pair<u32, bool>> before = log.Calls();
    ASSERT_FALSE(before.empty());
    EXPECT_EQ(before.front(), std::pair(60u, withThread));
    // The thread may also have been woken once more, and then taken the newest batch.
    if (!withThread) {
      EXPECT_EQ(before.size(), 1u);
    }
    log.lock = nullptr;
    queue.Stop();
    EXPECT_EQ(log.Calls().size(), 2u) << "the newest batch goes when the queue stops, if not before";
  }
}

TEST_F(MemoryTest, AReferencedAllocationWaitsForTheFlush) {
  AllocationPtr allocation = Create();
  const u32 open = stream.open;
  Reference(*allocation);
  allocation.reset();
  Manager().FlushPendingReleases();
  EXPECT_EQ(KernelObjects(), 1u);
  EXPECT_EQ(stream.open, open);

  stream.FlushForAllocation();
  Manager().FlushPendingReleases();
  EXPECT_EQ(KernelObjects(), 0u);
}

TEST_F(MemoryTest, WithoutTheBusyListAReleaseFlushes) {
  Settings().busyListEnable = false;
  AllocationPtr allocation = Create();
  const u32 open = stream.open;
  Reference(*allocation);
  allocation.reset();
  EXPECT_EQ(stream.open, open + 1);
}

TEST_F(MemoryTest, ReleaseAllEmptiesEveryStation) {
  Settings().recycleCacheEnable = true;
  Settings().busyListDrainLength = 2;
  for (u32 i = 0; i < 10; ++i)
    Reference(*Create(Request(1000 + i, i % 2 ? AllocationFlag::NoRecycling : AllocationFlag::Flag2)));
  EXPECT_EQ(KernelObjects(), 10u);
  Manager().ReleaseAll();
  EXPECT_EQ(KernelObjects(), 0u);

  // The cache keeps no node of its list either.
  Create(Request(1000)).reset();
  Manager().Recycler().Trim(0);
  const size_t blocks = platform::testing::LiveHeapBlocks();
  Manager().ReleaseAll();
  EXPECT_EQ(platform::testing::LiveHeapBlocks(), blocks - 1);
}

// Memory that is kept after its release is offered while it waits: on the buffer that references it, or to the kernel
// when none does. Memory that goes at once, with no queue to wait in for its release, is not offered at all.
TEST_F(MemoryTest, OnlyKeptMemoryIsOfferedOnRelease) {
  Settings().recycleCacheEnable = true;
  Settings().releaseQueueEnable = false;
  FakeResource resource;
  resource.traits.offerable = true;
  resource.traits.dimension = ResourceDimension::Buffer;
  const auto release = [&](Flags<AllocationFlag> flags, bool referenced) {
    AllocationDescriptor request = Request(1000, flags);
    request.owner.resource = &resource;
    AllocationPtr allocation = Create(request);
    if (referenced) Reference(*allocation);
    stream.offer = OfferPriority::None;
    kernel.FailCall(1);
    const bool gone = ReleaseAllocation(allocation.release());
    const bool askedTheKernel = kernel.HasFailedCall();
    kernel.FailCall(0);
    return std::tuple(gone, askedTheKernel, stream.offer);
  };
  EXPECT_EQ(release(AllocationFlag::NoRecycling, false), std::tuple(true, false, OfferPriority::None));
  EXPECT_EQ(release(AllocationFlag::NoRecycling, true), std::tuple(false, false, OfferPriority::Normal));
  EXPECT_EQ(release({}, false), std::tuple(false, true, OfferPriority::None));
  Manager().ReleaseAll();
}

// A release answers whether the allocation is gone: one that the cache or the busy list keeps lives on.
TEST_F(MemoryTest, AReleaseTellsWhetherTheAllocationIsGone) {
  Settings().recycleCacheEnable = true;
  EXPECT_FALSE(ReleaseAllocation(Create().release())) << "cached";
  EXPECT_TRUE(ReleaseAllocation(Create(Request(1000, AllocationFlag::NoRecycling)).release()));
  AllocationPtr busy = Create(Request(1000, AllocationFlag::NoRecycling));
  Reference(*busy);
  EXPECT_FALSE(ReleaseAllocation(busy.release())) << "deferred";
  EXPECT_FALSE(ReleaseAllocation(nullptr));
}

TEST_F(MemoryTest, RecyclesOnlyIdleAllocationsThatMatch) {
  Settings().recycleCacheEnable = true;
  FakeResource resource;
  const auto handleFor = [&](u64 size, ResourceDimension dimension) {
    resource.traits.dimension = dimension;
    resource.traits.bindFlags = BindFlag::ShaderResource;
    AllocationDescriptor request = Request(size);
    request.owner.resource = &resource;
    return Create(request)->GetKernelHandle();
  };
  const KernelHandle cached = handleFor(1000, ResourceDimension::Buffer);
  EXPECT_EQ(handleFor(500, ResourceDimension::Buffer), cached);
  EXPECT_EQ(handleFor(1000, ResourceDimension::Texture2D), cached);
  EXPECT_NE(handleFor(500, ResourceDimension::Texture2D), cached);
  EXPECT_NE(Create(Request(1000, {}, 0x1))->GetKernelHandle(), cached);
  // The kind of the segment set is kept with the segments but places nothing; the segments themselves must match.
  const KernelHandle plain = Create()->GetKernelHandle();
  AllocationDescriptor otherKind = Request();
  otherKind.segments.SetKind(1);
  EXPECT_EQ(Create(otherKind)->GetKernelHandle(), plain);
  AllocationDescriptor otherSegments = Request();
  otherSegments.segments = otherSegments.segments.Without(otherSegments.segments[0]);
  EXPECT_NE(Create(otherSegments)->GetKernelHandle(), plain);
  // Memory shown to other GPU nodes serves only requests that show it to the same nodes; a node mask of 0 is node 1.
  AllocationDescriptor otherNodes = Request();
  otherNodes.visibleNodeMask = 3;
  EXPECT_NE(Create(otherNodes)->GetKernelHandle(), plain);
  AllocationDescriptor defaultNodes = Request();
  defaultNodes.creationNodeMask = 0;
  defaultNodes.visibleNodeMask = 0;
  EXPECT_EQ(Create(defaultNodes)->GetKernelHandle(), plain);

  Reference(*Create());
  EXPECT_NE(Create()->GetKernelHandle(), cached);
}

TEST_F(MemoryTest, TheRecycleCacheDropsItsOldest) {
  Settings().recycleCacheEnable = true;
  const KernelHandle oldest = Create(Request(1))->GetKernelHandle();
  for (u32 i = 0; i < RecycleCache::kCapacity; ++i) Create(Request(2 + i)).reset();
  Manager().FlushPendingReleases();
  EXPECT_EQ(KernelObjects(), RecycleCache::kCapacity);
  EXPECT_NE(Create(Request(1))->GetKernelHandle(), oldest);
}

using MemoryThreads = MemoryTest;

// The kernel reports a handle that is released twice, and the fixture one that is not released. The threads start
// together, beside the release thread.
TEST_F(MemoryThreads, ReleaseEveryHandleOnce) {
  Settings().releaseThreadEnable = true;
  Settings().maintenancePeriodMs = 1;
  streams.Set(0, nullptr);
  Manager();
  {
    constexpr u32 kThreads = 4;
    std::latch start(kThreads);
    std::array<std::jthread, kThreads> threads;
    for (std::jthread& thread : threads) {
      thread = std::jthread([this, &start] {
        start.arrive_and_wait();
        for (u32 i = 0; i < 500; ++i) EXPECT_TRUE(Create());
      });
    }
  }
  Manager().Shutdown();
  EXPECT_EQ(KernelObjects(), 0u);
}

}  // namespace
}  // namespace qor::test
