// The link to the compute library: what the driver hands it, the memory it lends it, and the batches it queues.
#include "driver/device/compute_link.h"

#include <gtest/gtest.h>

#include <cstring>

#include "driver/services/adapter.h"
#include "host/layered/compute_library.h"
#include "platform/posix/testing.h"
#include "tests/driver/device/test_resources.h"
#include "tests/support/core_fixture.h"

namespace qor::test {
namespace {

using host::ComputeLibraryStandIn;

struct ComputeLink : testing::Test {
  HsaInterface* Link() {
    HResult result = HResult::Fail;
    HsaInterface* link = driver.Core().GetComputeLink(result);
    EXPECT_EQ(result, link ? HResult::Ok : result);
    return link;
  }

  ComputeLibraryStandIn library;  // outlives the device, which keeps it loaded
  CoreDriver driver;
};

TEST(ComputeLinkLoading, FailsAsTheLibraryIsMissingOrRefusesAndTriesAgainNextTime) {
  const struct {
    ComputeLibraryStandIn::Presence presence;
    u32 createAnswer;
    HResult expected;
  } cases[] = {
      {ComputeLibraryStandIn::Presence::Missing, 0, HResult::Fail},
      {ComputeLibraryStandIn::Presence::WithoutExport, 0, HResult::NoInterface},
      {ComputeLibraryStandIn::Presence::Present, 7, HResult::NoInterface},
  };
  for (const auto& each : cases) {
    ComputeLibraryStandIn library(each.presence);
    library.createAnswer = each.createAnswer;
    CoreDriver driver;
    ASSERT_EQ(driver.CreateDevice(), HResult::Ok);
    // Starts at the opposite of what is expected, so a call that left the result unwritten would
    // fail the check.
    HResult result = HResult::Ok;
    EXPECT_EQ(driver.Core().GetComputeLink(result), nullptr);
    EXPECT_EQ(result, each.expected);
    // The second request goes to the same device. Only the third case can now succeed, since its
    // refusal came from the answer 7; the first two depend on the library's presence, which has
    // not changed, and must fail with the same code again.
    library.createAnswer = 0;
    driver.Core().GetComputeLink(result);
    EXPECT_EQ(result, each.presence == ComputeLibraryStandIn::Presence::Present ? HResult::Ok : each.expected);
    // The device is still open here, so even the link that the third case has just obtained must
    // not have been destroyed yet.
    EXPECT_EQ(library.destructions, 0u);
  }
}

// The library may still run work of its own once its interface is gone: it stays loaded.
TEST(ComputeLinkLoading, LeavesTheLibraryLoadedWhenTheLinkGoes) {
  ComputeLibraryStandIn library;
  const size_t loaded = platform::testing::LoadedModules();
  {
    CoreDriver driver;
    ASSERT_EQ(driver.CreateDevice(), HResult::Ok);
    HResult result = HResult::Fail;
    ASSERT_NE(driver.Core().GetComputeLink(result), nullptr);
  }
  EXPECT_EQ(library.destructions, 1u);
  EXPECT_EQ(platform::testing::LoadedModules(), loaded + 1);
}

// A buffer's address in the library's space is moved by the base that the link took from the adapter when it was made.
TEST_F(ComputeLink, MovesAddressesByTheBaseOfTheLinkedLibrary) {
  ASSERT_EQ(driver.CreateDevice(), HResult::Ok);
  // The adapter hands out its chip block as const, so the test casts that away to edit the block
  // in place and puts the saved copy back at the end.
  ComputeLibraryInfo& info = const_cast<AdapterChipBlock&>(driver.Device().GetAdapter().Chip()).computeLibrary;
  const ComputeLibraryInfo before = info;
  info.mode = 1;
  info.gpuAddressBase = u64{0x1000} << 32;
  info.addressFlags = 0;
  TestResources resources(driver.Core());
  Resource& buffer = resources.Buffer(BindFlag::VertexBuffer);
  const GpuAddress own = buffer.SubresourceAt(0).GpuAddress();
  GpuAddress address = 7;
  ASSERT_EQ(driver.Core().GetResourceGpuAddress(&buffer, address), HResult::Ok);
  // The new base is already in the adapter's block, yet the address comes back unmoved: without a
  // link, nothing is added.
  EXPECT_EQ(address, own);
  ASSERT_NE(Link(), nullptr);
  ASSERT_EQ(driver.Core().GetResourceGpuAddress(&buffer, address), HResult::Ok);
  EXPECT_EQ(address, (u64{0x1000} << 32) + own);
  info = before;
}

// The link takes all eight of the adapter's parameters when it is made, in order, and none before.
TEST_F(ComputeLink, TakesTheAdaptersParametersWhenItIsMade) {
  ASSERT_EQ(driver.CreateDevice(), HResult::Ok);
  ComputeLibraryInfo& info = const_cast<AdapterChipBlock&>(driver.Device().GetAdapter().Chip()).computeLibrary;
  const ComputeLibraryInfo before = info;
  info.queueInfo = {11, 12, 13, 14};
  // The two halves differ, giving 0x2200000021, so swapped or dropped halves would show.
  info.gpuAddressBase = (u64{0x22} << 32) | 0x21;
  info.extraParameters = {31, 32};
  // Held by reference, so the same object is seen empty before the link is made and filled
  // afterwards.
  const ComputeLinkParameters& taken = driver.Core().ComputeParameters();
  EXPECT_EQ(taken.queueInfo, (std::array<u32, 4>{}));
  EXPECT_EQ(taken.addressBase, 0u);
  ASSERT_NE(Link(), nullptr);
  EXPECT_EQ(taken.queueInfo, (std::array<u32, 4>{11, 12, 13, 14}));
  EXPECT_EQ(taken.addressBase, (u64{0x22} << 32) | 0x21);
  EXPECT_EQ(taken.extra, (std::array<u32, 2>{31, 32}));
  info = before;
}

TEST_F(ComputeLink, HandsTheLibraryTheRuntimesHandlesAndCallbacksOnce) {
  ASSERT_EQ(driver.CreateDevice(), HResult::Ok);
  ASSERT_NE(Link(), nullptr);
  // Repeated requests return the same link, and the library's create function has run only once
  // for all of them.
  ASSERT_EQ(Link(), Link());
  ASSERT_EQ(library.creations.size(), 1u);
  const ComputeCreateRecord& record = library.creations[0];
  const DdiDevice& device = driver.Device();
  EXPECT_EQ(record.version, 1u);
  EXPECT_EQ(record.context, Link());
  EXPECT_EQ(record.device, device.RuntimeDevice());
  EXPECT_EQ(record.adapter, device.GetAdapter().RuntimeAdapter());
  EXPECT_EQ(record.createContext, device.Kernel().createContext);
  EXPECT_EQ(record.destroyContext, device.Kernel().destroyContext);
  EXPECT_EQ(record.render, device.Kernel().render);
  EXPECT_EQ(record.escape, device.Kernel().escape);

  driver.DestroyDevice();
  EXPECT_EQ(library.destructions, 1u);
}

TEST(ComputeQueues, TheMaskNamesOneQueueByItsHighestBit) {
  EXPECT_EQ(ComputeQueueIndex(0), 0u);
  EXPECT_EQ(ComputeQueueIndex(1), 0u);
  EXPECT_EQ(ComputeQueueIndex(1u << 5), 5u);
  EXPECT_EQ(ComputeQueueIndex(1u << 31), 31u);
  // Two set bits, 0x220 here, give 0xFFFFFF instead of an index. An empty mask is not treated that
  // way: it gives 0, just as bit 0 does.
  EXPECT_EQ(ComputeQueueIndex(1u << 5 | 1u << 9), 0xFFFFFFu);
}

TEST_F(ComputeLink, SelectsTheNodesQueueWithScratchThatOutlivesTheCallback) {
  ASSERT_EQ(driver.CreateDevice(), HResult::Ok);
  ASSERT_NE(Link(), nullptr);
  const ComputeQueueSelection selection = library.SelectQueue();
  EXPECT_EQ(selection.queueIndex, ComputeQueueIndex(driver.Device().GetAdapter().Chip().computeLibrary.queueMask));
  EXPECT_EQ(selection.queueCount, 1u);
  ASSERT_NE(selection.scratch, nullptr);
  EXPECT_EQ(selection.scratchSize, 64u);
  // Writes all 64 bytes after the callback has returned, which memory local to the callback would
  // not survive.
  std::memset(selection.scratch, 0xAB, selection.scratchSize);
}

// The fixture fails the test if an allocation outlives the device.
TEST_F(ComputeLink, LendsMappedPagesOfFourKilobytesWhateverIsAskedAndTakesThemBack) {
  ASSERT_EQ(driver.CreateDevice(), HResult::Ok);
  ASSERT_NE(Link(), nullptr);
  // One request far below a page and one of 1 MiB, far above it: both get 4096 bytes, so the size
  // asked for has no effect on the size lent.
  for (u64 asked : {u64{16}, u64{1} << 20}) {
    ComputeAllocation allocation = library.Allocate(asked);
    ASSERT_NE(allocation.memory, nullptr);
    EXPECT_NE(allocation.kernelHandle, 0u);
    EXPECT_EQ(allocation.kernelHandle, allocation.memory->allocation->GetKernelHandle());
    EXPECT_EQ(allocation.apertureHigh, u32(driver.Device().GetAdapter().Chip().computeLibraryAperture >> 32));
    EXPECT_EQ(allocation.memory->size, 4096u);
    ASSERT_NE(allocation.memory->cpuAddress, nullptr);
    std::memset(allocation.memory->cpuAddress, 0x5A, 4096);
    EXPECT_EQ(library.Free(allocation), 0u);
  }
}

TEST_F(ComputeLink, QueuesABatchOnlyAfterTheMainStreamReachedTheKernel) {
  ASSERT_EQ(driver.CreateDevice(), HResult::Ok);
  ASSERT_NE(Link(), nullptr);
  // Both observers append to one list, which makes the order between kernel and library visible.
  std::vector<std::string> order;
  driver.kernel.SetSubmissionObserver([&](const gpu::Submission&) { order.push_back("kernel"); });
  library.onSubmit = [&] { order.push_back("library"); };

  const KernelHandle handles[] = {11, 12, 13};
  EXPECT_EQ(Link()->Submit(handles), HResult::Ok);
  // An empty batch is not dropped: it reaches the library and counts as pending, hence two at the
  // end.
  EXPECT_EQ(Link()->Submit({}), HResult::Ok);
  ASSERT_EQ(library.submissions.size(), 2u);
  EXPECT_EQ(library.submissions[0], std::vector<KernelHandle>(std::begin(handles), std::end(handles)));
  EXPECT_TRUE(library.submissions[1].empty());
  ASSERT_GE(order.size(), 2u);
  EXPECT_EQ(order.front(), "kernel");
  EXPECT_EQ(order.back(), "library");
  EXPECT_EQ(Link()->PendingBatches(), 2u);
}

TEST_F(ComputeLink, ASubmissionWhoseHandlesCannotBeTakenFailsBeforeTheLibrarySeesIt) {
  ASSERT_EQ(driver.CreateDevice(), HResult::Ok);
  ASSERT_NE(Link(), nullptr);
  Resource* const resources[] = {nullptr, nullptr};
  // With 0, the very next heap allocation fails; the empty value further down switches this off
  // before the retry.
  platform::testing::FailHeapAllocationAfter(0);
  EXPECT_EQ(driver.Core().SubmitComputeWork(resources), HResult::Fail);
  platform::testing::FailHeapAllocationAfter({});
  EXPECT_TRUE(library.submissions.empty());
  // The same two null entries are accepted once memory is available, so the earlier failure came
  // from the heap and not from the entries.
  EXPECT_EQ(driver.Core().SubmitComputeWork(resources), HResult::Ok);
  EXPECT_EQ(library.submissions.size(), 1u);
}

TEST_F(ComputeLink, ARefusedBatchLeavesTheQueueAsItWasAndAWaitEmptiesItWhateverTheAnswer) {
  ASSERT_EQ(driver.CreateDevice(), HResult::Ok);
  HsaInterface& link = *Link();
  const KernelHandle handle[] = {5};
  ASSERT_EQ(link.Submit(handle), HResult::Ok);
  ASSERT_EQ(link.Submit(handle), HResult::Ok);
  library.submitAnswer = 1;
  EXPECT_EQ(link.Submit(handle), HResult::Fail);
  // Still the two accepted batches; the refused third was not counted.
  EXPECT_EQ(link.PendingBatches(), 2u);

  library.waitAnswer = 3;
  EXPECT_EQ(link.Wait(), HResult::Fail);
  // The wait reported failure, yet the count drops from 2 to 0, so those batches are not waited
  // for again.
  EXPECT_EQ(link.PendingBatches(), 0u);
  library.waitAnswer = 0;
  EXPECT_EQ(link.Wait(), HResult::Ok);
  // The second wait reached the library too, although no batch was pending by then.
  EXPECT_EQ(library.waits, 2u);
}

}  // namespace
}  // namespace qor::test
