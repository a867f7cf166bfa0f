// Creating, mapping, renaming and offering allocations.
#include <cstring>
#include <set>
#include <tuple>

#include "driver/memory/allocation/reserved_allocation.h"
#include "interface/kernel_sync.h"
#include "platform/posix/testing.h"
#include "tests/driver/memory/memory_fixture.h"
#include "tests/support/trace_capture.h"

namespace qor::test {
namespace {

using enum AllocationFlag;

// The value goes in through the CPU mapping and comes back by two other ways, a read at the GPU
// address and CopyFromMapped. All four kinds must agree, as each may reach its memory differently.
TEST_F(MemoryTest, TheGpuSeesWhatTheCpuWrites) {
  for (Flags<AllocationFlag> kind :
       {Flags<AllocationFlag>(), Flags(WrappedA), Flags(Renamable), Flags(RuntimeResource)}) {
    AllocationDescriptor request = Request(5000, kind);
    // The fixture asks for 256 by default. An alignment of 128 KiB is coarse enough that an
    // address aligned only to a small page would rarely pass the check.
    request.alignment = 0x20000;
    const AllocationPtr allocation = Create(request);
    ASSERT_TRUE(allocation);
    EXPECT_EQ(allocation->GetGpuAddress() % request.alignment, 0u);
    // Word 1249 starts at byte 4996, so this fills the last four of the 5000 requested bytes. A
    // mapping that ends short of the request would show here.
    static_cast<u32*>(allocation->Map())[1249] = 0xC0FFEE;

    u32 seen = 0;
    u32 copied = 0;
    EXPECT_TRUE(kernel.ReadGpuMemory(allocation->GetGpuAddress() + 4996, std::as_writable_bytes(std::span(&seen, 1))));
    EXPECT_TRUE(allocation->CopyFromMapped({&copied, 1}, 1249));
    EXPECT_EQ(seen, 0xC0FFEEu);
    EXPECT_EQ(copied, 0xC0FFEEu);
  }
}

// What an allocation tells of itself besides its memory: its usage class (bits 27-30 of its usage flags), whether the
// kernel may trim it, whether it carries a linked value. A wrapped one answers none of these for its inner allocation.
TEST_F(MemoryTest, TellsItsUsageClassTrimmingAndLinkedValue) {
  const u64 linked = 0x1234;
  struct Case {
    Flags<AllocationFlag> flags;
    u32 usageFlags;
    const u64* linkedValue;
    u32 usageClass;
    bool canTrim;
    bool extended;
  };
  // Bit 21 in the second row lies outside the class field and must not disturb it: 0x7 << 27 still
  // reads as 7. The last row asks for class 7 and for trimming, yet expects 0 and false because of
  // the wrapper.
  const Case cases[] = {
      {{}, 0, nullptr, 0, false, false},
      {{}, 0x7u << 27 | 1u << 21, nullptr, 7, false, false},
      {{}, 0xFu << 27, nullptr, 15, false, false},
      {Trimmable, 0, &linked, 0, true, true},
      {WrappedA | Trimmable, 0x7u << 27, nullptr, 0, false, false},
  };
  for (const Case& c : cases) {
    AllocationDescriptor request = Request(5000, c.flags);
    request.usageFlags = Flags<UsageFlag>::FromBits(c.usageFlags);
    request.linkedValue = c.linkedValue;
    const AllocationPtr allocation = Create(request);
    ASSERT_TRUE(allocation);
    EXPECT_EQ(allocation->GetUsageClass(), c.usageClass) << c.usageFlags;
    EXPECT_EQ(allocation->CanTrim(), c.canTrim) << c.flags.Bits();
    EXPECT_EQ(allocation->IsExtended(), c.extended);
    EXPECT_EQ(allocation->GetSize2(), allocation->GetSize());
    EXPECT_EQ(allocation->GetSize3(), allocation->GetSize());
    // Starts at 1 so that the zero expected below can only come from the failing call, which must
    // clear its output.
    u64 range = 1;
    EXPECT_EQ(allocation->GetSubAllocation(range), HResult::Fail) << "no sub-allocator is attached";
    EXPECT_EQ(range, 0u);
    EXPECT_EQ(allocation->Relocate(), 0u);
  }
}

// The private data can be made again from what the allocation kept, for the kernel allocation that it describes.
TEST_F(MemoryTest, RebuildsItsPrivateDataForItsKernelAllocation) {
  for (Flags<AllocationFlag> kind : {Flags<AllocationFlag>(), Flags(WrappedA), Flags(Renamable)}) {
    const AllocationPtr allocation = Create(Request(5000, kind));
    ASSERT_TRUE(allocation);
    // The allocation names the size itself, because the block can be longer than the fixed
    // structure. That is why the total is compared with the block's size and not with sizeof.
    std::vector<std::byte> block(allocation->GetPrivateDataSize());
    ASSERT_GE(block.size(), sizeof(AllocationPrivateData));
    KernelHandle handle = 0;
    ASSERT_TRUE(allocation->BuildPrivateData(block, handle));
    EXPECT_NE(handle, 0u);
    EXPECT_EQ(handle, allocation->GetKernelHandle()) << kind.Bits();
    AllocationPrivateData data;
    // The block is a plain byte buffer, so its head is copied into a real structure before any
    // field is read.
    std::memcpy(&data, block.data(), sizeof(data));
    EXPECT_EQ(data.totalSize, block.size());
    EXPECT_GE(data.description.size, 5000u);
  }
}

// Three requests that must end in null: memory that may only come from a sub-allocator, an empty
// segment list, and shared CPU-visible memory with the segments 0x21 in place of the usual 0x31.
TEST_F(MemoryTest, RefusesWhatCannotBeServed) {
  EXPECT_FALSE(Create(Request(1000, SubAllocationOnly)));
  EXPECT_FALSE(Create(Request(1000, {}, 0)));
  EXPECT_FALSE(Create(Request(1000, Shared | CpuVisible, 0x21)));
}

TEST_F(MemoryTest, AnnouncesItsAddressToTheKernelWhenAsked) {
  std::vector<std::vector<std::byte>> announced;
  HResult answer = HResult::Ok;
  // The payload is copied, so that it can be examined after the call. The answer is captured by
  // reference, which lets the test turn the same handler into a refusing one further down.
  kernel.SetEscapeHandler([&](EscapeCode code, std::span<std::byte> payload) {
    if (code == EscapeCode::AnnounceAllocation) announced.emplace_back(payload.begin(), payload.end());
    return answer;
  });
  // Without the flag the creation succeeds and sends no announcement, so the single one counted
  // later belongs to the flagged request.
  EXPECT_TRUE(Create(Request(1000)));
  EXPECT_TRUE(announced.empty());

  const AllocationPtr allocation = Create(Request(1000, Announce));
  ASSERT_TRUE(allocation);
  ASSERT_EQ(announced.size(), 1u);
  ASSERT_EQ(announced[0].size(), sizeof(AnnounceAllocationEscape));
  AnnounceAllocationEscape sent{EscapePayloadHeader{EscapeCode::AnnounceAllocation}};
  std::memcpy(&sent, announced[0].data(), sizeof(sent));
  EXPECT_EQ(sent.header.size, 128u);
  EXPECT_EQ(sent.header.version, 0x10000u);
  EXPECT_EQ(sent.allocation, allocation->GetKernelHandle());
  EXPECT_EQ(sent.address, allocation->GetGpuAddress());
  EXPECT_EQ(sent.mappedSize, allocation->GetSize());
  // The input and output blocks of 64 bytes add up to the 128 that the header gives as its size.
  EXPECT_EQ(sent.inputSize, 64u);
  EXPECT_EQ(sent.outputBlockSize, 64u);

  // The kernel's answer is the creation's.
  answer = HResult::Fail;
  EXPECT_FALSE(Create(Request(1000, Announce)));
  // The handler refers to locals of this test, while the kernel belongs to the fixture and
  // outlives them, so it is taken out before they go.
  kernel.SetEscapeHandler({});
}

// An adapter that the trace provider keeps an entry for records each allocation as it is made and as it goes, while
// the gate "VidMemLog" is open, as it is by default.
TEST_F(MemoryTest, TracedAdaptersRecordEachAllocationAsItComesAndGoes) {
  const TraceCapture capture;
  const auto allocationEvents = [&] {
    TraceEvents events = capture.Take();
    // Identifiers 1 and 2 are creations, without and with a rundown, and 3 is the end of an
    // allocation. Higher ones are other events, which would upset the exact comparisons below.
    std::erase_if(events, [](const auto& event) { return event.first > 3; });
    return events;
  };
  // Writes the registry text and then has ReadTraceGate read it from a newly opened source, so
  // that the gate can change in the middle of the test.
  const auto setAllocationGate = [](const char* value) {
    platform::testing::SetRegistryText("KLV", "VidMemLog", value);
    SettingsSource source;
    ASSERT_EQ(source.Open("\\Registry\\Machine\\SYSTEM\\Adapter"), HResult::Ok);
    ReadTraceGate(source);
  };
  AllocationDescriptor request = Request(1000);
  // Bits at both ends of the 64 reveal a record that keeps only half of the tag.
  request.owner.tag = 0x7000'0000'0000'0007;
  request.usageFlags = UsageFlag::ConstantBuffer;
  request.usageKind = UsageKind::StagingWriteOnly;
  const u64 adapter = Manager().AdapterKey();

  // There is no entry for this adapter yet, so neither the creation nor the end of this allocation
  // may be recorded.
  Create(request).reset();
  EXPECT_TRUE(allocationEvents().empty());

  ASSERT_EQ(TraceProviderAddAdapter(adapter, true, false), HResult::Ok);
  AllocationPtr allocation = Create(request);
  ASSERT_TRUE(allocation);
  // A record takes 40 bytes: tag, kernel handle, a zero and the size as 64-bit values at 0, 8, 16
  // and 24, then the usage flags at 32 and the usage kind at 36. It is put together while the
  // allocation lives, since its handle and size cannot be asked for afterwards, and both events
  // must match it.
  std::vector<u8> fields(40);
  const u64 values[] = {request.owner.tag, allocation->GetKernelHandle(), 0, allocation->GetSize()};
  std::memcpy(fields.data(), values, sizeof(values));
  const u32 usage[] = {request.usageFlags.Bits(), u32(request.usageKind)};
  fields.resize(sizeof(values) + sizeof(usage));
  std::memcpy(fields.data() + sizeof(values), usage, sizeof(usage));
  EXPECT_EQ(allocationEvents(), (TraceEvents{{1, fields}}));
  allocation.reset();
  EXPECT_EQ(allocationEvents(), (TraceEvents{{3, fields}}));

  // Memory that carries a linked value tells so in its usage.
  const u64 linked = 0x1234;
  request.linkedValue = &linked;
  allocation = Create(request);
  ASSERT_TRUE(allocation);
  ASSERT_TRUE(allocation->IsExtended());
  const u32 extendedUsage = request.usageFlags.Bits() | u32(UsageFlag::Extended);
  const u64 extendedValues[] = {request.owner.tag, allocation->GetKernelHandle(), 0, allocation->GetSize()};
  // Only the first 36 bytes are written anew. The usage kind at offset 36 stays from the record
  // above, as the request still has the same one.
  std::memcpy(fields.data(), extendedValues, sizeof(extendedValues));
  std::memcpy(fields.data() + sizeof(values), &extendedUsage, sizeof(extendedUsage));
  EXPECT_EQ(allocationEvents(), (TraceEvents{{1, fields}}));
  allocation.reset();
  EXPECT_EQ(allocationEvents(), (TraceEvents{{3, fields}}));
  // The later requests reuse this descriptor and must not be marked as extended.
  request.linkedValue = nullptr;

  // A controller that asked for a rundown sees creations under their own identifier; a disabled entry sees nothing.
  for (const auto& [enabled, rundown, created] : {std::tuple{true, true, u16{2}}, std::tuple{false, false, u16{0}}}) {
    TraceProviderReleaseAdapter(adapter);
    ASSERT_EQ(TraceProviderAddAdapter(adapter, enabled, rundown), HResult::Ok);
    // In the second round this assignment also ends the first round's allocation. The entry is
    // disabled by then, so neither that end nor the new creation is recorded.
    allocation = Create(request);
    const TraceEvents events = allocationEvents();
    EXPECT_EQ(events.size(), enabled ? 1u : 0u);
    // The disabled round has no event to look at, so the identifier 0 in its row is never
    // compared.
    if (!events.empty()) {
      EXPECT_EQ(events[0].first, created);
    }
  }
  // An allocation outlives the entry that it was recorded in.
  TraceProviderReleaseAdapter(adapter);
  allocation.reset();
  EXPECT_TRUE(allocationEvents().empty());

  ASSERT_EQ(TraceProviderAddAdapter(adapter, true, false), HResult::Ok);
  setAllocationGate("0");
  Create(request).reset();
  EXPECT_TRUE(allocationEvents().empty());
  setAllocationGate("3");
  Create(request).reset();
  // One record for the creation and one for the end of the same allocation.
  EXPECT_EQ(allocationEvents().size(), 2u);

  // One made over the kernel's allocation of another carries the tag that its maker gave.
  int resource = 0;
  const AllocationPtr original = Create(Request(1000, Shared));
  OpenedAllocationInfo info;
  info.size = 1000;
  info.ownerTag = 0x55;
  info.kernelHandle = kernel.OpenAllocation(original->GetKernelHandle(), &resource);
  info.resourceHandle = &resource;
  (void)allocationEvents();
  // The events taken just before include the creation of the original, so the one event left is
  // that of the opened allocation. Its tag is the first field, hence the copy from the start of
  // the record.
  const AllocationPtr opened = CreateAllocationFromInfo(Manager(), info);
  const TraceEvents events = allocationEvents();
  ASSERT_EQ(events.size(), 1u);
  u64 tag = 0;
  std::memcpy(&tag, events[0].second.data(), sizeof(tag));
  EXPECT_EQ(tag, 0x55u);
  TraceProviderReleaseAdapter(adapter);
}

// Swapping two allocations swaps what they serve: the resource, its handle and the tag of their trace records.
TEST_F(MemoryTest, SwappedAllocationsTradeTheirOwners) {
  AllocationDescriptor first = Request(1000), second = Request(1000);
  // An owner is a resource, its handle and a tag. Both resources are null here, so the trade shows
  // in the handles and the tags, which differ between the two.
  first.owner = {nullptr, reinterpret_cast<RuntimeHandle>(0x10), 0x11};
  second.owner = {nullptr, reinterpret_cast<RuntimeHandle>(0x20), 0x22};
  AllocationPtr a = Create(first), b = Create(second);
  ASSERT_TRUE(a && b);
  a->SwapWith(*b);
  EXPECT_EQ(a->Owner()->tag, 0x22u);
  EXPECT_EQ(a->Owner()->resourceHandle, second.owner.resourceHandle);
  EXPECT_EQ(b->Owner()->tag, 0x11u);
  EXPECT_EQ(b->Owner()->resourceHandle, first.owner.resourceHandle);
}

// A request of 70000 bytes does not fit in 65536 and comes back as 131072, the next multiple of 64
// KiB. The range has a GPU address but nothing that the CPU could map.
TEST_F(MemoryTest, ReservesWholeUnits) {
  for (const Flags<AllocationFlag> flags : {Flags(ReservedRange), ReservedRange | LargeTiledRange}) {
    AllocationPtr range = Create(Request(70000, flags));
    ASSERT_TRUE(range);
    EXPECT_EQ(range->GetSize(), 131072u);
    EXPECT_NE(range->GetGpuAddress(), 0u);
    EXPECT_EQ(range->Map(), nullptr);
    // The cast relies on ReservedRange being set in both rounds, which makes the created object a
    // ReservedGpuAllocation. That object still knows the 70000 bytes asked for, beside the rounded
    // size.
    const auto& reserved = static_cast<const ReservedGpuAllocation&>(*range);
    EXPECT_EQ(reserved.RequestedSize(), 70000u);
    EXPECT_EQ(reserved.IsLargeTiledRange(), flags.Has(LargeTiledRange));
  }
}

// No open stream uses the range, but the GPU may still run work that does: its release waits for that work.
TEST_F(MemoryTest, AReleasedRangeWaitsForTheWorkThatUsesIt) {
  // The pointer leaves its AllocationPtr because the test calls Release and Delete itself. An
  // owner still holding it would dispose of it a second time.
  GpuAllocation* range = Create(Request(70000, ReservedRange)).release();
  ASSERT_TRUE(range);
  // If buffer 2 is open, the range is stamped with 2 and the flush opens 3. With only 1 completed
  // the range is busy, although the open buffer no longer uses it.
  Reference(*range);
  stream.FlushForAllocation();
  ASSERT_TRUE(range->IsBusy());
  ASSERT_FALSE(range->IsReferencedByOpenStream());
  EXPECT_TRUE(range->Release());
  EXPECT_FALSE(range->IsBusy());
  Delete(range);
}

TEST_F(MemoryTest, WithoutResidencyModeThereAreNoAddresses) {
  Manager().Paging().Disable();
  EXPECT_EQ(Create()->GetGpuAddress(), 0u);
  // A plain allocation is still created and merely answers address 0, but a reserved range
  // consists of its address, so without one its creation fails.
  EXPECT_FALSE(Create(Request(70000, ReservedRange)));
}

// A mapping that the kernel refuses leaves no address behind, not even the one that was wanted.
TEST_F(MemoryTest, ARefusedMappingLeavesNoAddress) {
  const AllocationPtr allocation = Create();
  // Starts from a valid address, so that the zero at the end must have been written by the refused
  // call.
  GpuAddress address = allocation->GetGpuAddress();
  kernel.FailCall(1);
  EXPECT_TRUE(Failed(Manager().Paging().Map(0, allocation->GetKernelHandle(), 4096, address)));
  // Shows that the failure came from the kernel call that was made to fail, and not from a check
  // that turned the arguments down before it.
  EXPECT_TRUE(kernel.HasFailedCall());
  kernel.FailCall(0);
  EXPECT_EQ(address, 0u);
}

// Each request is repeated with the first, second, third and so on kernel call failing, and
// likewise each heap allocation. The rounds end when a run gets through without reaching the
// failure point of either sort, so the steps of a creation need not be counted here.
TEST_F(MemoryTest, NoFailureLeavesAnythingBehind) {
  AllocationDescriptor crossNode = Request(1000, Announce);
  crossNode.visibleNodeMask = 3;
  for (const AllocationDescriptor& request : {Request(), crossNode, Request(1000, WrappedB), Request(1000, Renamable),
                                              Request(1000, ReservedRange), Request(1000, RuntimeResource)}) {
    // Builds the manager before any failure is armed. Otherwise the first failures would strike
    // its own setup, and the count of kernel objects would have no baseline.
    Manager();
    for (u32 n = 1, reached = true; reached; ++n) {
      kernel.FailCall(n);
      const bool created = Create(request) != nullptr;
      reached = kernel.HasFailedCall();
      kernel.FailCall(0);
      // The allocate callback alone is tried twice.
      EXPECT_EQ(created, !reached || (n == 1 && !request.flags.Has(ReservedRange)));

      // The argument is the number of heap allocations that still succeed: in round 1 it is 0 and
      // the very first one fails, in round 2 the second.
      platform::testing::FailHeapAllocationAfter(n - 1);
      Create(request).reset();
      // A failure that is no longer pending has struck, so there may be later allocations to try.
      // The loop must go on even when the kernel calls have already run out.
      reached |= !platform::testing::HeapFailurePending();
      platform::testing::FailHeapAllocationAfter({});
      // Releases may be deferred, so they are carried out before counting. Both failures are
      // disarmed by now and cannot hit this cleanup.
      Manager().FlushPendingReleases();
      EXPECT_EQ(KernelObjects(), 0u);
    }
  }
}

TEST_F(MemoryTest, MapsSynchroniseAsAsked) {
  struct Case {
    Flags<MapFlag> flags;
    u32 segments;
    // What Map must do: return a pointer, submit the open buffer that uses the allocation, and
    // wait until the GPU is done with it.
    bool maps, flushes, waits;
  };
  using enum MapFlag;
  // DoNotWait alone fails because the open buffer uses the memory. With IgnoreOpenStreams that use
  // does not count and the map succeeds without a flush. The last two rows differ only in their
  // segments: NoOverwrite skips the synchronisation for 0x31, but for 0x21 it flushes and waits
  // like a plain map.
  for (const Case& c :
       {Case{{}, 0x31, true, true, true}, Case{FlushOnly, 0x31, true, true, false},
        Case{DoNotWait, 0x31, false, false, false}, Case{DoNotWait | IgnoreOpenStreams, 0x31, true, false, false},
        Case{Synchronised, 0x31, true, false, false}, Case{NoOverwrite, 0x31, true, false, false},
        Case{NoOverwrite, 0x21, true, true, true}}) {
    SCOPED_TRACE(c.flags.Bits());
    const AllocationPtr allocation = Create(Request(1000, {}, c.segments));
    // Finishes all submitted work first, so that the reference made next, in the open buffer, is
    // the only use that Map can find.
    stream.Complete();
    Reference(*allocation);
    EXPECT_EQ(allocation->Map(c.flags) != nullptr, c.maps);
    EXPECT_EQ(allocation->IsReferencedByOpenStream(), !c.flushes);
    EXPECT_EQ(allocation->IsBusy(), !c.waits);
  }
}

TEST_F(MemoryTest, AnUnsynchronisedMappingLastsUntilASynchronisedMap) {
  const AllocationPtr allocation = Create();
  void* memory = allocation->Map(MapFlag::NoOverwrite);
  allocation->Unmap();
  // The Unmap between the two calls must not change the address that an unsynchronised map
  // answers.
  EXPECT_EQ(allocation->Map(MapFlag::NoOverwrite), memory);

  Reference(*allocation);
  // The address is the same again, but this map has to wait for the use recorded just before,
  // which an unsynchronised one would have ignored.
  EXPECT_EQ(allocation->Map(), memory);
  EXPECT_FALSE(allocation->IsBusy());
  allocation->Unmap();
}

// An allocation that cannot be renamed maps for a discard as for any other map: mapped even when it was not, and
// only once the GPU is done with it.
TEST_F(MemoryTest, ADiscardOfAPlainAllocationMapsItAndWaits) {
  const AllocationPtr allocation = Create();
  // Ends any mapping left from the creation, so that the first discard has to map the memory as
  // well as wait for it.
  allocation->Unmap();
  stream.Complete();
  Reference(*allocation);
  void* memory = allocation->Map(MapFlag::Discard);
  EXPECT_NE(memory, nullptr) << "never mapped before";
  EXPECT_FALSE(allocation->IsBusy());
  EXPECT_EQ(allocation->Map(MapFlag::Discard), memory) << "already mapped";
  allocation->Unmap();
}

TEST_F(MemoryTest, SystemMemoryIsIdleAndUnmappedWhenItsOwnerGetsItBack) {
  // The page stays the test's own and the allocation is laid over it, so Map must answer this very
  // address.
  alignas(kGpuPageSize) static std::byte page[kGpuPageSize];
  AllocationDescriptor request = Request();
  request.systemMemory = page;
  AllocationPtr allocation = Create(request);
  allocation->Unmap();
  EXPECT_EQ(allocation->Map(), page);

  // Kept because the allocation is gone when the check is made. The reset must not return before
  // this buffer completes, since the owner may reuse the page at once. The kernel object must also
  // be gone without any flush of pending releases.
  const u32 stamp = stream.open;
  Reference(*allocation);
  allocation.reset();
  EXPECT_GE(stream.completed, stamp);
  EXPECT_EQ(KernelObjects(), 0u);
}

TEST_F(MemoryTest, PendingPagingIsWaitedFor) {
  // Held paging leaves the new allocation's residency pending, and Map must still come back with
  // an address.
  kernel.HoldPaging(true);
  const AllocationPtr allocation = Create();
  ASSERT_TRUE(allocation);
  EXPECT_NE(allocation->Map(), nullptr);
}

// Paging answers that arrive out of order: the caller of the older one waits for it on the CPU, and later
// submissions still wait for the newer one.
TEST_F(MemoryTest, AnOlderPagingFenceIsWaitedForOnTheCpu) {
  // These are static because the callback is a plain function pointer, and a lambda can become one
  // only if it captures nothing.
  static std::vector<u64> waited;
  static const KernelCallbacks* real = nullptr;
  real = &host::Kernel::Callbacks();
  KernelCallbacks counting = *real;
  counting.waitFromCpu = [](RuntimeHandle device, const WaitFromCpuArgs* args) {
    waited.push_back(args->values[0]);
    return real->waitFromCpu(device, args);
  };
  // Statics keep their content when the test is repeated in one process.
  waited.clear();
  kernel.HoldPaging(true);
  const AllocationPtr allocation = Create();
  // A paging object of the test's own, over the same device but with the recording callbacks,
  // keeps the manager's waits out of the list. The callbacks are passed by address and so must
  // outlive it.
  GpuPaging paging({Manager().Kernel().handle, &counting}, 1);
  paging.Enable();
  u64 first = 0;
  u64 second = 0;
  ASSERT_EQ(paging.MakeResident(0, allocation->GetKernelHandle(), true, first), HResult::Ok);
  ASSERT_EQ(paging.MakeResident(0, allocation->GetKernelHandle(), true, second), HResult::Ok);
  ASSERT_LT(first, second);
  EXPECT_TRUE(waited.empty()) << "answers in order are waited for by the GPU";

  // The second request has already made the newer value the latest, so the older one cannot be
  // left to the GPU's wait and is waited for here. Recording the newer value afterwards adds no
  // wait.
  paging.RecordPagingFence(0, first);
  EXPECT_EQ(waited, std::vector<u64>{first});
  paging.RecordPagingFence(0, second);
  EXPECT_EQ(waited.size(), 1u);
  paging.WaitOnCpu(0, second);
  EXPECT_EQ(waited, (std::vector<u64>{first, second})) << "the newer value is still the one to wait for";
  paging.Disable();
}

TEST_F(MemoryTest, AnOpenedAllocationSharesItsMemory) {
  int resource = 0;
  const AllocationPtr original = Create(Request(1000, Shared));
  OpenedAllocationInfo info;
  info.size = 1000;
  info.kernelHandle = kernel.OpenAllocation(original->GetKernelHandle(), &resource);
  info.resourceHandle = &resource;
  const AllocationPtr opened = CreateAllocationFromInfo(Manager(), info);
  // The opened allocation has a GPU address of its own, while the equal CPU pointers show that
  // both stand on the same memory.
  EXPECT_NE(opened->GetGpuAddress(), original->GetGpuAddress());
  EXPECT_EQ(opened->Map(), original->Map());
}

TEST_F(MemoryTest, AnOfferRidesOnTheOpenBuffer) {
  const AllocationPtr allocation = Create();
  Reference(*allocation);
  // The open buffer uses the allocation, so the offer is handed to its stream, and the answer is
  // false. Taking it back goes the same way.
  EXPECT_FALSE(allocation->MarkOfferInStreams(OfferPriority::High));
  EXPECT_EQ(stream.offer, OfferPriority::High);
  EXPECT_FALSE(allocation->UnmarkOfferInStreams());
  EXPECT_EQ(stream.offer, OfferPriority::None);

  stream.FlushForAllocation();
  // After the flush no open buffer uses the allocation. The first mark now answers true, the same
  // mark again answers false because nothing changes, and the unmark answers true.
  EXPECT_TRUE(allocation->MarkOfferInStreams(OfferPriority::High));
  EXPECT_FALSE(allocation->MarkOfferInStreams(OfferPriority::High));
  EXPECT_TRUE(allocation->UnmarkOfferInStreams());
}

TEST_F(MemoryTest, RenamingNeverHandsOutASliceThatIsInUse) {
  // Set before the first Create, as that builds the manager. The budget allows exactly two chunks.
  Settings().renameBudget = 2 * Settings().renameChunkSize;
  const AllocationPtr allocation = Create(Request(1000, Renamable | RenameInChunks));
  const GpuAddress first = allocation->GetGpuAddress();
  ASSERT_TRUE(allocation->Map(MapFlag::Discard));
  EXPECT_EQ(allocation->GetGpuAddress(), first) << "an idle allocation keeps its slice";

  // Two chunks of seven slices each.
  constexpr u32 kSlices = 2 * 7;
  std::set<GpuAddress> inUse;
  for (u32 i = 0; i < kSlices; ++i) {
    EXPECT_TRUE(inUse.insert(allocation->GetGpuAddress()).second);
    Reference(*allocation);
    // Thirteen renames find a slice that is not in use. At the fourteenth, i = 13, all slices are
    // referenced and the budget allows no third chunk, so a map that may not wait answers null.
    EXPECT_EQ(allocation->Map(MapFlag::Discard | MapFlag::DoNotWait) != nullptr, i + 1 < kSlices);
  }
  EXPECT_EQ(KernelObjects(), 2u);

  const u32 stamp = stream.open;
  // Without DoNotWait the same map waits for the GPU instead, and then takes the slice that was
  // used first.
  ASSERT_TRUE(allocation->Map(MapFlag::Discard));
  EXPECT_GE(stream.completed, stamp);
  EXPECT_EQ(allocation->GetGpuAddress(), first);
}

// A discard map whose lock the kernel refuses answers null at once, where asking again until the kernel agrees could
// wait for ever; the next map asks anew.
TEST_F(MemoryTest, ADiscardMapThatTheKernelRefusesFails) {
  const AllocationPtr allocation = Create(Request(1000, Renamable));
  // Armed only after the creation, so that the call that fails is one that the map makes.
  kernel.FailCall(1);
  EXPECT_EQ(allocation->Map(MapFlag::Discard), nullptr);
  EXPECT_TRUE(kernel.HasFailedCall());
  kernel.FailCall(0);
  EXPECT_NE(allocation->Map(MapFlag::Discard), nullptr);
  allocation->Unmap();
}

// With the budget spent and no buffer free, a rename that may not wait fails, and says why.
TEST_F(MemoryTest, ARenameThatWouldWaitFailsAndWarns) {
  constexpr u32 kOverBudget = 1, kWouldWait = 16;
  constexpr u16 kRenameWarning = 6100;
  // The first buffer takes 1000 bytes, and a second would bring the total to 2000, past the 1024
  // allowed.
  Settings().renameBudget = 1024;
  const AllocationPtr allocation = Create(Request(1000, Renamable));
  // Capturing starts after the creation, so the warning is the only event expected. Its reasons
  // share one word: 1 | 16 = 17.
  const TraceCapture trace;
  EXPECT_FALSE(allocation->Rename(nullptr, {}));
  EXPECT_EQ(trace.Take(), (TraceEvents{{kRenameWarning, Fields(kOverBudget | kWouldWait, 1u, u64{1000},
                                                               reinterpret_cast<u64>(allocation.get()))}}));
}

// The buffers that a renamable allocation adds after its first say so in their usage; the first has the request's.
TEST_F(MemoryTest, TheBuffersARenameAddsTellTheirUsage) {
  const TraceCapture capture;
  const u64 adapter = Manager().AdapterKey();
  ASSERT_EQ(TraceProviderAddAdapter(adapter, true, false), HResult::Ok);
  constexpr u16 kCreated = 1;
  // The usage follows four 64-bit values, 4 * 8 = 32 bytes into the record.
  constexpr size_t kUsageOffset = 32;
  const auto createdUsages = [&] {
    std::vector<u32> usages;
    for (const auto& [id, fields] : capture.Take()) {
      if (id != kCreated) continue;
      u32 usage = 0;
      std::memcpy(&usage, fields.data() + kUsageOffset, sizeof(usage));
      usages.push_back(usage);
    }
    return usages;
  };
  AllocationDescriptor request = Request(1000, Renamable);
  request.usageFlags = UsageFlag::ConstantBuffer;
  const AllocationPtr allocation = Create(request);
  ASSERT_TRUE(allocation);
  EXPECT_EQ(createdUsages(), std::vector<u32>{u32(UsageFlag::ConstantBuffer)});
  ASSERT_TRUE(allocation->Rename(nullptr, {}));
  EXPECT_EQ(createdUsages(), std::vector<u32>{(UsageFlag::ConstantBuffer | UsageFlag::LaterRenameBuffer).Bits()});
  TraceProviderReleaseAdapter(adapter);
}

TEST_F(MemoryTest, ARecordedRenameTakesEffectWhenApplied) {
  const AllocationPtr allocation = Create(Request(1000, Renamable));
  const GpuAddress before = allocation->GetGpuAddress();
  RenameRecord record;
  ASSERT_TRUE(allocation->Rename(&record, {}));
  // An empty record changes nothing. The allocation counts as busy while its recorded rename is
  // outstanding, even with no GPU work on it, and applying the real record ends that.
  allocation->ApplyRename({});
  EXPECT_EQ(allocation->GetGpuAddress(), before);
  EXPECT_TRUE(allocation->IsBusy());
  allocation->ApplyRename(record);
  EXPECT_NE(allocation->GetGpuAddress(), before);
  EXPECT_FALSE(allocation->IsBusy());
  EXPECT_TRUE(allocation->Rename(&record, {})) << "one that is never applied must not leak";
}

// A rename recorded while an earlier one waits to be applied may be applied alone: the earlier one's buffer goes back
// to the free queue, and its record, applied late, changes nothing.
TEST_F(MemoryTest, ARecordedRenameMaySupersedeAnEarlierOne) {
  AllocationPtr allocation = Create(Request(1000, Renamable));
  RenameRecord first;
  RenameRecord second;
  ASSERT_TRUE(allocation->Rename(&first, {}));
  ASSERT_TRUE(allocation->Rename(&second, {}));
  ASSERT_TRUE(first.buffer && second.buffer);
  ASSERT_NE(first.buffer, second.buffer);
  // The current buffer and one for each of the two records.
  EXPECT_EQ(KernelObjects(), 3u);

  allocation->ApplyRename(second);
  const GpuAddress committed = second.buffer->GetGpuAddress();
  EXPECT_EQ(allocation->GetGpuAddress(), committed);
  allocation->ApplyRename(first);
  EXPECT_EQ(allocation->GetGpuAddress(), committed);
  EXPECT_FALSE(allocation->IsBusy());

  allocation.reset();
  // Buffers given back may still sit in the recycler or among the pending releases. Both are
  // emptied first, so that any object still counted is really lost.
  Manager().Recycler().Trim(0);
  Manager().ReleaseAll();
  EXPECT_EQ(KernelObjects(), 0u) << "no buffer is lost";

  allocation = Create(Request(1000, Renamable));
  ASSERT_TRUE(allocation->Rename(&first, {}));
  ASSERT_TRUE(allocation->Rename(&second, {}));
  allocation.reset();
  Manager().Recycler().Trim(0);
  Manager().ReleaseAll();
  EXPECT_EQ(KernelObjects(), 0u) << "nor when neither record is applied";
}

// The buffers of an offerable resource's renamable memory are offered while they wait in the free queue, and reclaimed
// when a rename takes one again.
TEST_F(MemoryTest, QueuedRenameBuffersOfAnOfferableResourceAreOffered) {
  // Room for two buffers of 1000 bytes but not for three, so the second rename below has to go
  // back to the first buffer.
  Settings().renameBudget = 2048;
  for (const bool offerable : {false, true}) {
    FakeResource resource;
    resource.traits.offerable = offerable;
    AllocationDescriptor request = Request(1000, Renamable);
    request.owner.resource = &resource;
    const AllocationPtr allocation = Create(request);
    ASSERT_TRUE(allocation);
    // The open buffer must use the memory that the rename retires, since that is how the offer
    // reaches the stream, where the test can see it.
    Reference(*allocation);
    stream.offer = OfferPriority::None;
    ASSERT_TRUE(allocation->Rename(nullptr, {}));
    EXPECT_EQ(stream.offer, offerable ? OfferPriority::Normal : OfferPriority::None) << "the retired buffer";

    Reference(*allocation);
    ASSERT_TRUE(allocation->Rename(nullptr, {})) << "takes the first buffer again, once it is idle";
    EXPECT_EQ(stream.offer, OfferPriority::None) << offerable;
    Manager().ReleaseAll();
  }
}

}  // namespace
}  // namespace qor::test
