// The bridge to the sibling library: loading it, relaying kernel events, the main stream's mode while the library
// writes, the callbacks it is offered, its engine streams, and the video operations that it serves.
#include "driver/device/sibling/sibling_bridge.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstring>
#include <optional>

#include "driver/device/capability_queries.h"
#include "driver/device/resource.h"
#include "driver/device/resource_operations.h"
#include "driver/device/sibling/video_args.h"
#include "driver/device/view_object.h"
#include "driver/memory/allocation/renamable_allocation.h"
#include "driver/memory/gpu_allocation.h"
#include "driver/memory/stream/cmd_stream.h"
#include "driver/memory/vid_mem_manager.h"
#include "driver/services/settings/settings_block.h"
#include "host/layered/sibling_library.h"
#include "platform/thread.h"
#include "tests/driver/device/test_resources.h"
#include "tests/support/core_fixture.h"
#include "tests/support/resource_requests.h"
#include "tests/support/trace_capture.h"

namespace qor::test {
namespace {

using host::SiblingLibraryStandIn;

// The event tests build their device from this chip. The other fixtures here keep the default
// profile, so they say nothing about event escapes.
host::ChipProfile WithKernelEvents() {
  host::ChipProfile chip = host::DefaultChipProfile();
  chip.kernelEvents = true;
  return chip;
}

struct SiblingBridge : testing::Test {
  void SetUp() override { ASSERT_EQ(driver.CreateDevice(), HResult::Ok); }

  MmdDeviceBridge& Bridge() {
    MmdDeviceBridge* bridge = driver.Core().GetSiblingDevice();
    // This throws because gtest's fatal assertions only work in functions that return void. A test
    // that gets no bridge therefore fails here instead of going on with a null reference.
    if (!bridge) throw std::runtime_error("no bridge");
    return *bridge;
  }
  CoreDevice& Core() { return driver.Core(); }

  SiblingLibraryStandIn library;  // outlives the adapter, which keeps it loaded
  CoreDriver driver;
};

TEST(SiblingBridgeLoading, FailsWithoutTheLibraryAndTriesAgainEachTime) {
  const struct {
    SiblingLibraryStandIn::Presence presence;
    HResult createAnswer;
  } cases[] = {
      {SiblingLibraryStandIn::Presence::Missing, HResult::Ok},
      {SiblingLibraryStandIn::Presence::WithoutExport, HResult::Ok},
      {SiblingLibraryStandIn::Presence::Present, HResult::Fail},
  };
  for (const auto& each : cases) {
    SiblingLibraryStandIn library(each.presence);
    library.createAnswer = each.createAnswer;
    CoreDriver driver;
    ASSERT_EQ(driver.CreateDevice(), HResult::Ok);
    EXPECT_EQ(driver.Core().GetSiblingDevice(), nullptr);
    // The answer changes while the same core device lives on. The second request can succeed only
    // if the first failure was not remembered, and only the Present case has a library that can
    // gain from the change. The other two must stay null, and EnableSiblingDevice must agree with
    // that result.
    library.createAnswer = HResult::Ok;
    EXPECT_EQ(driver.Core().GetSiblingDevice() != nullptr, each.presence == SiblingLibraryStandIn::Presence::Present);
    EnableSiblingDeviceArgs enable{2};
    EXPECT_EQ(driver.Core().EnableSiblingDevice(enable),
              each.presence == SiblingLibraryStandIn::Presence::Present ? HResult::Ok : HResult::Fail);
  }
}

// The sizes and the version are literals, not sizeof expressions, so a change to the layout of the
// record shows up here as a failed number. The creation count of 1 after two calls of Bridge(),
// which return the same address, shows that a sibling device is made once and then kept.
TEST_F(SiblingBridge, HandsTheLibraryTheRecordWithTheCallbacksAndTheMainStream) {
  MmdDeviceBridge& bridge = Bridge();
  EXPECT_EQ(&Bridge(), &bridge);
  ASSERT_EQ(library.creations.size(), 1u);
  const SiblingCreateRecord& record = library.creations[0];
  EXPECT_EQ(record.size, 504u);
  EXPECT_EQ(record.one, 1u);
  EXPECT_EQ(record.interfaceVersion, 27u);
  EXPECT_EQ(record.context, &bridge);
  EXPECT_EQ(record.mainStream, &Core().MainStream());
  EXPECT_EQ(record.callbackBytes, 368u);
  // The record carries the callback table by value, so its bytes are compared with those of the
  // driver's own table. One entry out of place would make the library call the wrong function.
  EXPECT_EQ(std::memcmp(&record.callbacks, &kSiblingCallbacks, sizeof(kSiblingCallbacks)), 0);
  EXPECT_NE(record.caps, nullptr);
  EXPECT_NE(record.chips, nullptr);
  EXPECT_EQ(bridge.Handle(), &library);

  driver.DestroyDevice();
  EXPECT_EQ(library.destroyedDevices, 1u);
}

// Unlike the bridge fixture, this one makes no device in SetUp. A test first fills in the
// library's event list and then calls Create, so that the list, the escape handler and the
// interval are in place before the device exists.
struct KernelEvents : testing::Test {
  // The kernel-mode driver's answers to the event escapes, and what it was asked.
  HResult OnEscape(EscapeCode code, std::span<std::byte> payload) {
    // Offsets are given in bytes from the start of the payload and read as 32-bit words.
    const auto words = [&](u32 offset) { return reinterpret_cast<u32*>(payload.data() + offset); };
    switch (KernelEventCode(code)) {
      // The count lies at byte 128 and the ids follow from byte 132. Eight ids therefore fill
      // bytes 132 to 163, and the pair of pointers copies just these. Unregister has the same
      // layout, while Read carries a single id at byte 128.
      case KernelEventCode::Register: registered.assign(words(132), words(132) + *words(128)); break;
      case KernelEventCode::Unregister: unregistered.assign(words(132), words(132) + *words(128)); break;
      case KernelEventCode::Read: reads.push_back(*words(128)); break;
      case KernelEventCode::Poll:
        ++polls;
        *words(204) = pollCount;
        // The reply's count at byte 204 is whatever the test asked for, even if larger than the
        // reply can hold, but only kCapacity ids are written from byte 208 on. They run 100, 101,
        // 102 and so on, so a delivered id tells which slot it came from.
        for (u32 i = 0; i < KernelEventPollEscape::kCapacity; ++i) *words(208 + 4 * i) = 100 + i;
        break;
      default: break;
    }
    // Escapes that have nothing to do with events are answered with success as well, so making the
    // device goes through this handler undisturbed.
    return HResult::Ok;
  }

  void Create(u32 pollMs) {
    driver.kernel.SetEscapeHandler(
        [this](EscapeCode code, std::span<std::byte> payload) { return OnEscape(code, payload); });
    // The handler and the interval are set before CreateDevice, so that nothing the device asks or
    // reads while it is made can miss them. An interval of 0 switches events off altogether, so
    // tests that want ids registered pass another value.
    driver.Settings().kernelEventPollMs = pollMs;
    ASSERT_EQ(driver.CreateDevice(), HResult::Ok);
  }

  // The answers outlive the device, which unregisters its events as it goes.
  std::vector<u32> registered, unregistered, reads;
  u32 polls = 0;
  u32 pollCount = 0;
  SiblingLibraryStandIn library;
  CoreDriver driver{WithKernelEvents()};
};

// The library claims 20 events and lists 13 ids, and the bridge keeps the first eight in their
// order. Comparing whole vectors also shows that no id is registered, read or delivered twice. The
// reads and deliveries come from making the sibling device, as this test never polls.
TEST_F(KernelEvents, RegistersAtMostEightOfTheLibrarysEventsAndReadsEachOnce) {
  library.eventCount = 20;
  library.eventIds = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13};
  Create(100);
  MmdDeviceBridge& bridge = *driver.Core().GetSiblingDevice();
  const std::vector<u32> firstEight{1, 2, 3, 4, 5, 6, 7, 8};
  EXPECT_EQ(std::vector<u32>(bridge.EventIds().begin(), bridge.EventIds().end()), firstEight);
  EXPECT_EQ(registered, firstEight);
  EXPECT_EQ(reads, firstEight);
  EXPECT_EQ(library.deliveredEvents, firstEight);

  // The ids are given back during the teardown of the device, with the same list that was
  // registered, so the check has to come after it.
  driver.DestroyDevice();
  EXPECT_EQ(unregistered, firstEight);
}

TEST_F(KernelEvents, PollsOnlyOnceTheIntervalIsOverAndTakesNoMoreIdsThanTheReplyHolds) {
  constexpr u32 kPollMs = 200;
  // The interval is long enough that the second call, made at once, falls inside it even on a loaded machine.
  library.eventCount = 1;
  library.eventIds = {9};
  Create(kPollMs);
  MmdDeviceBridge& bridge = *driver.Core().GetSiblingDevice();
  // Making the sibling device has already delivered event 9 once. Without this the list would
  // start with that entry and its size would be one more than the capacity.
  library.deliveredEvents.clear();
  // A reply that claims 1000 ids must not lead the bridge past the end of the reply. The size
  // check below expects just the capacity.
  pollCount = 1000;
  platform::Sleep(kPollMs + 10);
  bridge.PollTimer();
  // This call falls inside the interval that the call before it started anew, so the poll count
  // stays at 1.
  bridge.PollTimer();
  EXPECT_EQ(polls, 1u);
  ASSERT_EQ(library.deliveredEvents.size(), KernelEventPollEscape::kCapacity);
  // The ids start at 100, so the last slot that may be read holds 100 plus the capacity minus 1.
  EXPECT_EQ(library.deliveredEvents.back(), 100 + KernelEventPollEscape::kCapacity - 1);
}

// Either half is enough to keep the bridge silent: an interval of 100 ms with no ids, or three ids
// with an interval of 0. The device of the fixture is never created here. Each round has a driver
// of its own, as ids and interval have to be known before its device is made.
TEST_F(KernelEvents, AskNothingWithoutIdsOrWithPollingSwitchedOff) {
  for (const auto& [pollMs, count] : {std::pair{100u, 0u}, std::pair{0u, 3u}}) {
    library.eventCount = count;
    library.eventIds = {1, 2, 3};
    CoreDriver other{WithKernelEvents()};
    other.Settings().kernelEventPollMs = pollMs;
    u32 eventEscapes = 0;
    other.kernel.SetEscapeHandler([&](EscapeCode code, std::span<std::byte>) {
      // Making a device sends other escapes too, so only codes from Register to Poll are counted.
      // The comparison yields 0 or 1, which is added to the count.
      eventEscapes += ToUnderlying(code) >= ToUnderlying(KernelEventCode::Register) &&
                      ToUnderlying(code) <= ToUnderlying(KernelEventCode::Poll);
      return HResult::Ok;
    });
    ASSERT_EQ(other.CreateDevice(), HResult::Ok);
    MmdDeviceBridge& bridge = *other.Core().GetSiblingDevice();
    platform::Sleep(2);
    bridge.PollTimer();
    EXPECT_TRUE(bridge.EventIds().empty());
    EXPECT_EQ(eventEscapes, 0u);
    // The handler refers to eventEscapes, which is declared after the driver and so dies before
    // it. Any escape sent while the driver is torn down would otherwise write to a variable that
    // no longer exists.
    other.kernel.SetEscapeHandler(nullptr);
  }
}

TEST_F(SiblingBridge, TakesTheMainStreamOutOfItsModesOnceWhileTheLibraryWritesIntoIt) {
  MmdDeviceBridge& bridge = Bridge();
  CmdStream& stream = Core().MainStream();
  const StreamModes before = stream.RequiredModes();
  // If the stream had no modes to begin with, finding none during the call would prove nothing.
  // For the same reason the variable below starts out equal to the modes before, so a hook that
  // never runs fails the test.
  ASSERT_FALSE(before.Empty());
  StreamModes during = before;
  library.duringCall = [&] {
    const SiblingCallbacks& callbacks = library.Callbacks();
    // The order is reserve, take the pointer, fill the words, advance. The advance covers the 2
    // words that were written, not the 8 that were reserved. A reservation answers 0 when it
    // succeeds.
    EXPECT_EQ(callbacks.reserveStream(library.Context(), &stream, 8, 0), 0u);
    u32* write = callbacks.getWritePointer(library.Context(), &stream, 2);
    ASSERT_NE(write, nullptr);
    stream.WritePadding({write, 2});
    callbacks.advanceStream(library.Context(), &stream, 2);
    during = stream.RequiredModes();
    EXPECT_TRUE(bridge.InSiblingMode());
  };
  VideoProcessorBltArgs blt{};
  EXPECT_EQ(Core().VideoProcessorBlt(blt), HResult::Ok);
  EXPECT_TRUE(during.Empty());
  EXPECT_FALSE(bridge.InSiblingMode());
  EXPECT_EQ(stream.RequiredModes(), before);
}

// Only an escape whose embedded command lies wholly inside it takes the kernel context of the library's
// protected-content engine along.
TEST_F(SiblingBridge, AnEscapeCarriesTheProtectedEnginesContextOnlyWithAWholeEmbeddedCommand) {
  // The engine stream is opened first because its context is what the escapes may carry. It has to
  // be nonzero, since 0 is what the kernel sees when an escape carries none, and the two outcomes
  // could not be told apart otherwise.
  MmdDeviceBridge& bridge = Bridge();
  const SiblingCallbacks& callbacks = library.Callbacks();
  const SiblingOpenStreamRequest open{
      .kind = 2, .commandBytes = 0x4000, .allocationEntries = 64, .patchEntries = 64, .engineOrdinal = 0};
  SiblingStreamOut engine{};
  ASSERT_EQ(callbacks.openStream(&bridge, &open, &engine), HResult::Ok);
  const ContextHandle context = engine.stream->Context().Handle();
  ASSERT_NE(context, 0u);

  struct Case {
    const char* what;
    u32 size, code, offset, length, header;
    bool carries;
  };
  // The sizes fit a command that starts at byte 136 plus the offset. With offset 0 and length 16
  // it ends at byte 152, which just fits an escape of 152 bytes, while length 17 does not. With
  // offset 24 it ends at byte 176, well inside 200. The other rows each spoil one condition: the
  // size, the code, the header, the least length, or the offset.
  const Case cases[] = {
      {"whole", 152, 0x3000000, 0, 16, 0x400160, true},
      {"an offset into a larger escape", 200, 0x3000000, 24, 16, 0x400160, true},
      {"shorter than the least", 151, 0x3000000, 0, 16, 0x400160, false},
      {"another code", 152, 0x3000001, 0, 16, 0x400160, false},
      {"another header", 152, 0x3000000, 0, 16, 0x400161, false},
      {"a length below the least", 152, 0x3000000, 0, 15, 0x400160, false},
      {"a command past the end", 152, 0x3000000, 0, 17, 0x400160, false},
      {"an offset past the end", 160, 0x3000000, 0x7FFF'FFF0, 16, 0x400160, false},
  };
  for (const Case& c : cases) {
    // The extra word makes up for the division rounding down: 151 bytes give 37 + 1 = 38 words, or
    // 152 bytes, so the buffer covers the stated size. It also keeps word 34, the highest one that
    // each case writes, inside the buffer.
    std::vector<u32> words(c.size / 4 + 1);
    words[0] = 128;  // the payload header's size and version
    words[1] = 0x10000;
    words[2] = c.code;
    words[32] = c.offset;
    words[33] = c.length;
    words[34] = c.header;
    // An offset of 24 bytes is six words, so the length moves from word 33 to word 39, within the
    // 51 words of the 200-byte case. The header stays at word 34.
    if (c.offset == 24) words[33 + 6] = c.length;  // the length at the offset
    const SiblingEscapeRequest request{0, words.data(), c.size, 0};
    // An escape that fails the conditions is not refused. It still reaches the kernel and
    // succeeds, only without the context.
    EXPECT_EQ(callbacks.escape(&bridge, &request), HResult::Ok) << c.what;
    EXPECT_EQ(driver.kernel.LastEscapeContext(), c.carries ? context : 0u) << c.what;
  }
  EXPECT_EQ(driver.kernel.TakeErrors(), std::vector<std::string>());
}

TEST_F(SiblingBridge, StateFlagsGoToTheKernelAndComeBackWithTheDevicesOwn) {
  std::vector<u32> announced;
  // The handler is in place before the bridge exists, so announcements made while the sibling
  // device is created are recorded as well. Only the last one is checked, as it belongs to the
  // flags set below.
  driver.kernel.SetEscapeHandler([&](EscapeCode code, std::span<std::byte> payload) {
    if (code == EscapeCode::SetDisplayState) announced.push_back(*reinterpret_cast<u32*>(payload.data() + 128));
    return HResult::Ok;
  });
  MmdDeviceBridge& bridge = Bridge();
  const SiblingCallbacks& callbacks = library.Callbacks();
  const SiblingStateFlags set{0, 0b1101};
  EXPECT_EQ(callbacks.setStateFlags(&bridge, &set), HResult::Ok);
  ASSERT_FALSE(announced.empty());
  EXPECT_EQ(announced.back() & 3, 0b10u) << "the library's bit 0 is the announced bit 1";

  SiblingStateFlags got{0, 0xFFFF'FF07};
  // The call starts from 0xFFFFFF07 so that kept and overwritten bits can be told apart. The upper
  // 24 bits stay, bits 0 to 2 are cleared, bit 3 tells whether paging is enabled, and the four
  // flags set above return in bits 4 to 7: 0b1101 shifted by 4 is 0xD0. With paging on the result
  // is 0xFFFFFFD8, without it 0xFFFFFFD0.
  callbacks.getStateFlags(&bridge, &got);
  const u32 paging = Core().Memory().Paging().IsEnabled() ? 1 : 0;
  EXPECT_EQ(got.flags, 0xFFFF'FF00u | paging << 3 | 0b01u << 4 | 0b11u << 6);
  EXPECT_EQ(callbacks.setStateFlags(nullptr, &set), HResult::Fail);
  // The handler refers to a local vector, while the driver belongs to the fixture and is torn down
  // after the test body has ended.
  driver.kernel.SetEscapeHandler(nullptr);
}

TEST_F(SiblingBridge, LendsHostMemoryAndGpuAllocationsThatItMapsAndGivesBack) {
  MmdDeviceBridge& bridge = Bridge();
  const SiblingCallbacks& callbacks = library.Callbacks();
  const SiblingMemoryRequest zeroed{0, 1, 64};
  auto* memory = static_cast<u8*>(callbacks.allocateMemory(&zeroed));
  ASSERT_NE(memory, nullptr);
  EXPECT_TRUE(std::all_of(memory, memory + 64, [](u8 byte) { return byte == 0; }));
  callbacks.freeMemory(memory);
  // A request for no bytes gets a null pointer, not an empty block that would have to be freed.
  const SiblingMemoryRequest empty{0, 1, 0};
  EXPECT_EQ(callbacks.allocateMemory(&empty), nullptr);

  // The count of 99 is far more than the four segment ids that the request is given, and the
  // allocation must be made all the same.
  SiblingAllocationRequest request{.flags = 2, .bytes = 8192, .alignment = 4096, .segmentCount = 99};
  request.segments = {u32(MemorySegment::SystemCached), u32(MemorySegment::SystemUncached), 0, 0};
  SiblingAllocationOut allocation{};
  ASSERT_EQ(callbacks.createAllocation(&bridge, &request, &allocation), HResult::Ok);
  ASSERT_NE(allocation.allocation, nullptr);
  EXPECT_EQ(allocation.gpuAddress, allocation.allocation->GetGpuAddress());
  const SiblingAllocationArgs args{0, allocation.allocation, 0};
  SiblingMappingOut mapping{};
  ASSERT_EQ(callbacks.mapAllocation(&bridge, &args, &mapping), HResult::Ok);
  ASSERT_NE(mapping.cpuAddress, nullptr);
  // Writing the full 8192 bytes shows that the mapping covers the whole allocation and not just a
  // part of it.
  std::memset(mapping.cpuAddress, 0x3C, 8192);
  callbacks.unmapAllocation(&bridge, &args);
  callbacks.destroyAllocation(&bridge, &args);
  // Without a context there is no device to allocate from, so the callback answers with a failure.
  EXPECT_EQ(callbacks.createAllocation(nullptr, &request, &allocation), HResult::Fail);
}

// A CPU-visible allocation of the library's renames when the setting lets internal buffers rename; others never do.
TEST(SiblingAllocations, RenameWhereCpuVisibleAndTheSettingAllows) {
  struct Case {
    u32 requestFlags;
    bool setting, renames;
  };
  // Bit 1 of the request flags decides: 2 and 3 have it and may rename, 1 and 0 lack it and do
  // not, even with the setting on. The case of 2 with the setting off shows that the flag alone is
  // not enough.
  for (const Case c :
       {Case{2, true, true}, Case{3, true, true}, Case{2, false, false}, Case{1, true, false}, Case{0, true, false}}) {
    SiblingLibraryStandIn library;
    CoreDriver driver;
    driver.Settings().renameInternalBuffers = c.setting;
    ASSERT_EQ(driver.CreateDevice(), HResult::Ok);
    MmdDeviceBridge* bridge = driver.Core().GetSiblingDevice();
    ASSERT_NE(bridge, nullptr);
    SiblingAllocationRequest request{.flags = c.requestFlags, .bytes = 4096, .alignment = 256, .segmentCount = 1};
    request.segments = {u32(MemorySegment::SystemCached), 0, 0, 0};
    SiblingAllocationOut out{};
    ASSERT_EQ(library.Callbacks().createAllocation(bridge, &request, &out), HResult::Ok);
    // Whether an allocation can rename shows in its concrete type, so the cast tells the two kinds
    // apart.
    EXPECT_EQ(dynamic_cast<RenamableGpuAllocation*>(out.allocation) != nullptr, c.renames)
        << c.requestFlags << " " << c.setting;
    const SiblingAllocationArgs args{0, out.allocation, 0};
    library.Callbacks().destroyAllocation(bridge, &args);
  }
}

// The library's CPU-visible memory is of the kind that command chunks take, which its allocations' records carry.
TEST(SiblingAllocations, CpuVisibleMemoryIsMarkedAsCommandMemory) {
  for (const u32 requestFlags : {2u, 0u}) {
    SiblingLibraryStandIn library;
    CoreDriver driver;
    // Renaming is switched off so that the request is served by a plain allocation, and the usage
    // flags seen below are those of that kind.
    driver.Settings().renameInternalBuffers = false;
    ASSERT_EQ(driver.CreateDevice(), HResult::Ok);
    MmdDeviceBridge* bridge = driver.Core().GetSiblingDevice();
    ASSERT_NE(bridge, nullptr);
    const TraceCapture capture;
    const u64 adapter = driver.Core().Memory().AdapterKey();
    // Tracing starts only after both devices exist and stops right after the one allocation. The
    // allocations made along with the devices are thus kept out of what is expected below.
    ASSERT_EQ(TraceProviderAddAdapter(adapter, true, false), HResult::Ok);
    SiblingAllocationRequest request{.flags = requestFlags, .bytes = 12288, .alignment = 256, .segmentCount = 1};
    request.segments = {u32(MemorySegment::SystemCached), 0, 0, 0};
    SiblingAllocationOut out{};
    ASSERT_EQ(library.Callbacks().createAllocation(bridge, &request, &out), HResult::Ok);
    TraceProviderReleaseAdapter(adapter);
    std::vector<u32> usage;
    for (const auto& [id, fields] : capture.Take()) {
      struct {
        u64 ownerTag, handle, zero, size;
        u32 usageFlags, usageKind;
      } record;
      // Records of another kind are told apart by their id and by their length, here four 64-bit
      // and two 32-bit fields, or 40 bytes. The fields are copied out because a byte buffer need
      // not be aligned for 64-bit reads.
      if (id != 1 || fields.size() != sizeof(record)) continue;
      std::memcpy(&record, fields.data(), sizeof(record));
      // The recorded size may be rounded up from the 12288 bytes asked for, so it is compared as a
      // lower bound. Smaller allocations made along the way are left out.
      if (record.size >= request.bytes) usage.push_back(record.usageFlags);
    }
    const u32 expected = requestFlags ? Flags<UsageFlag>(UsageFlag::Flag22).Bits() : 0;
    // The comparison is with a list of one entry, so it also fails when the allocation is recorded
    // twice or not at all.
    EXPECT_EQ(usage, std::vector<u32>{expected}) << requestFlags;
    const SiblingAllocationArgs args{0, out.allocation, 0};
    library.Callbacks().destroyAllocation(bridge, &args);
  }
}

TEST_F(SiblingBridge, RefusesCopiesAndClearsWithoutResources) {
  MmdDeviceBridge& bridge = Bridge();
  const SiblingCallbacks& callbacks = library.Callbacks();
  const SiblingCopyArgs copy{};
  EXPECT_EQ(callbacks.copyRegion(&bridge, &copy), HResult::InvalidArg);
  // With neither a context nor resources the answer is still InvalidArg, whereas createAllocation
  // and setStateFlags answer Fail for a null context.
  EXPECT_EQ(callbacks.copyRegion(nullptr, &copy), HResult::InvalidArg);
  const SiblingClearArgs clear{};
  EXPECT_EQ(callbacks.clear(&bridge, &clear), HResult::InvalidArg);
}

// The device has the default settings, where resources are not mirrored. Both requests then answer
// Fail, and the wait does so even for a null request.
TEST_F(SiblingBridge, TheEngineOrderingRequestsOnlyAnswer) {
  MmdDeviceBridge& bridge = Bridge();
  const SiblingCallbacks& callbacks = library.Callbacks();
  const SiblingRangeRequest request{};
  EXPECT_EQ(callbacks.waitForEngines(&bridge, &request), HResult::Fail);
  EXPECT_EQ(callbacks.signalEngines(&bridge, &request), HResult::Fail);
  EXPECT_EQ(callbacks.waitForEngines(&bridge, nullptr), HResult::Fail);
}

TEST(SiblingEngineOrdering, AnswersSuccessWhenResourcesAreMirrored) {
  SiblingLibraryStandIn library;
  CoreDriver driver;
  // The setting is a negative one, so false switches mirroring on. The same requests as in the
  // test before then answer Ok.
  driver.Settings().siblingMirroringDisable = false;
  ASSERT_EQ(driver.CreateDevice(), HResult::Ok);
  MmdDeviceBridge& bridge = *driver.Core().GetSiblingDevice();
  const SiblingRangeRequest request{};
  EXPECT_EQ(library.Callbacks().waitForEngines(&bridge, &request), HResult::Ok);
  EXPECT_EQ(library.Callbacks().signalEngines(&bridge, &request), HResult::Ok);
}

// Opening the same kind twice gives one stream with two users. The context lives until the second
// release, and the stream object outlives its context, which is why it can still be asked for its
// handle afterwards. Opening it once more makes a new context, and the writes that follow show
// that the stream is usable again.
TEST_F(SiblingBridge, SharesAnEngineStreamAndKeepsItsContextWhileItHasUsers) {
  MmdDeviceBridge& bridge = Bridge();
  const SiblingCallbacks& callbacks = library.Callbacks();
  const SiblingOpenStreamRequest request{
      .kind = 0, .commandBytes = 0x4000, .allocationEntries = 64, .patchEntries = 64, .engineOrdinal = 0};
  SiblingStreamOut first{}, second{};
  ASSERT_EQ(callbacks.openStream(&bridge, &request, &first), HResult::Ok);
  ASSERT_EQ(callbacks.openStream(&bridge, &request, &second), HResult::Ok);
  ASSERT_NE(first.stream, nullptr);
  EXPECT_EQ(first.stream, second.stream);
  EXPECT_EQ(first.stream, Core().Stream(EngineType::FirstSibling));
  EXPECT_EQ(bridge.StreamUsers(EngineType::FirstSibling), 2u);

  const SiblingStreamWrapper wrapper{0, first.stream};
  callbacks.releaseStream(&bridge, &wrapper);
  EXPECT_NE(first.stream->Context().Handle(), 0u);
  callbacks.releaseStream(&bridge, &wrapper);
  EXPECT_EQ(first.stream->Context().Handle(), 0u);
  EXPECT_EQ(bridge.StreamUsers(EngineType::FirstSibling), 0u);

  ASSERT_EQ(callbacks.openStream(&bridge, &request, &first), HResult::Ok);
  EXPECT_NE(first.stream->Context().Handle(), 0u);
  EXPECT_EQ(callbacks.reserveStream(&bridge, first.stream, 4, 0), 0u);
  u32* write = callbacks.getWritePointer(&bridge, first.stream, 4);
  ASSERT_NE(write, nullptr);
  first.stream->WritePadding({write, 4});
  callbacks.advanceStream(&bridge, first.stream, 4);
  // A flush answers 1 for success, whereas a reservation answers 0.
  EXPECT_EQ(callbacks.flushStream(&bridge, first.stream), 1u);
  EXPECT_EQ(driver.kernel.TakeErrors(), std::vector<std::string>());
}

// A context made again is of the virtually addressed kind only while the driver maps the addresses itself.
TEST_F(SiblingBridge, AContextMadeAgainAddressesVirtuallyOnlyWithTheDriversResidency) {
  MmdDeviceBridge& bridge = Bridge();
  const SiblingCallbacks& callbacks = library.Callbacks();
  const SiblingOpenStreamRequest request{
      .kind = 0, .commandBytes = 0x4000, .allocationEntries = 64, .patchEntries = 64, .engineOrdinal = 0};
  SiblingStreamOut out{};
  ASSERT_EQ(callbacks.openStream(&bridge, &request, &out), HResult::Ok);
  ASSERT_TRUE(out.stream->Desc().chunkSubmit);
  const SiblingStreamWrapper wrapper{0, out.stream};
  // The order of the two rounds matters. Nothing here enables paging again once it is disabled, so
  // the round with residency has to come first. Both rounds start from a context made while it was
  // on, whose list of command buffers is empty.
  for (const bool residency : {true, false}) {
    SCOPED_TRACE(residency);
    EXPECT_TRUE(out.stream->Context().Buffers().commands.empty());
    callbacks.releaseStream(&bridge, &wrapper);
    // The kind of a context is settled when it is made. The change therefore comes after the
    // release, which drops the old context along with its only user, and before the stream is
    // opened again.
    if (!residency) Core().Memory().Paging().Disable();
    ASSERT_EQ(callbacks.openStream(&bridge, &request, &out), HResult::Ok);
    EXPECT_NE(out.stream->Context().Handle(), 0u);
    EXPECT_EQ(out.stream->Context().Buffers().commands.empty(), residency);
  }
  callbacks.releaseStream(&bridge, &wrapper);
  EXPECT_EQ(driver.kernel.TakeErrors(), std::vector<std::string>());
}

TEST_F(SiblingBridge, AStreamThatCannotBeMadeIsAShortageOfMemoryAndLeavesTheSlotEmpty) {
  MmdDeviceBridge& bridge = Bridge();
  const SiblingCallbacks& callbacks = library.Callbacks();
  const SiblingOpenStreamRequest request{
      .kind = 1, .commandBytes = 0x4000, .allocationEntries = 64, .patchEntries = 64, .engineOrdinal = 0};
  SiblingStreamOut out{};
  driver.kernel.FailCall(1);
  EXPECT_EQ(callbacks.openStream(&bridge, &request, &out), HResult::OutOfMemory);
  driver.kernel.FailCall(0);
  EXPECT_EQ(out.stream, nullptr);
  EXPECT_EQ(Core().Stream(EngineType(6)), nullptr);
  EXPECT_EQ(bridge.StreamUsers(EngineType(6)), 0u);
  // The failed attempt must leave neither a half-made stream in the slot nor a user counted on it.
  // Otherwise this second attempt would find the slot taken instead of making the stream.
  ASSERT_EQ(callbacks.openStream(&bridge, &request, &out), HResult::Ok);
  EXPECT_EQ(out.stream, Core().Stream(EngineType(6)));
}

TEST_F(SiblingBridge, RefusesUnknownStreamKindsAndIgnoresStrangeReleases) {
  MmdDeviceBridge& bridge = Bridge();
  const SiblingCallbacks& callbacks = library.Callbacks();
  for (u32 kind : {4u, 7u, 100u}) {
    SiblingOpenStreamRequest request{};
    request.kind = kind;
    SiblingStreamOut out{};
    EXPECT_EQ(callbacks.openStream(&bridge, &request, &out), HResult::Fail) << kind;
  }
  // The main stream is not one that the library opened, so a release of it must be ignored. If its
  // context were dropped, the core device could no longer submit its own work.
  const SiblingStreamWrapper mainStream{0, &Core().MainStream()};
  callbacks.releaseStream(&bridge, &mainStream);
  EXPECT_NE(Core().MainStream().Context().Handle(), 0u);
}

TEST_F(SiblingBridge, VideoObjectsAreWrappersOfMemoryThatTheLibraryFills) {
  Bridge();
  CreateVideoDecoderArgs create{};
  // Only the address of this variable matters: it has to come back unchanged as the wrapper's
  // runtime handle.
  int runtimeObject = 0;
  create.runtimeHandle = &runtimeObject;
  ASSERT_EQ(Core().CreateVideoDecoder(create), HResult::Ok);
  ASSERT_NE(create.created, nullptr);
  EXPECT_EQ(create.created->device, &Core());
  EXPECT_EQ(create.created->runtimeHandle, &runtimeObject);
  EXPECT_EQ(library.liveObjects, 1u);
  // The library is handed the memory inside the wrapper to build its object in, so the pointer it
  // was given has to equal the wrapper's siblingObject.
  EXPECT_EQ(library.lastArguments[1], create.created->siblingObject);

  CreateVideoProcessorArgs processor{.enumerator = create.created, .rateConversionIndex = 2};
  ASSERT_EQ(Core().CreateVideoProcessor(processor), HResult::Ok);
  DestroyVideoProcessorArgs destroyProcessor{processor.created};
  Core().DestroyVideoProcessor(destroyProcessor);

  DestroyVideoDecoderArgs destroy{create.created};
  Core().DestroyVideoDecoder(destroy);
  EXPECT_EQ(library.liveObjects, 0u);

  // An object size of 0 from the library leaves nothing to allocate, and this is reported as a
  // shortage of memory. The argument record still holds the pointer to the decoder destroyed
  // above, so the null check shows that a failed creation clears it.
  library.objectBytes = 0;
  EXPECT_EQ(Core().CreateVideoDecoder(create), HResult::OutOfMemory);
  EXPECT_EQ(create.created, nullptr);
  CreateCryptoSessionArgs session{};
  EXPECT_EQ(Core().CreateCryptoSession(session), HResult::NoInterface) << "the stand-in has no such entries";
}

TEST_F(SiblingBridge, BltsTakeAtMostTenStreamsOfAtMostThreePastAndFutureFrames) {
  Bridge();
  // The array really has 11 entries, so a count of 11 is refused for passing the limit and not
  // because of what lies behind the array.
  VideoProcessorStream streams[11]{};
  VideoProcessorBltArgs blt{
      .processor = nullptr, .outputView = nullptr, .outputFrame = 0, .streamCount = 11, .streams = streams};
  EXPECT_EQ(Core().VideoProcessorBlt(blt), HResult::Fail);
  blt.streamCount = 2;
  // The second stream is the one out of range, so looking at the first stream alone would not
  // catch it. 4 past frames are refused and 3 are taken, and neither refused blt reaches the
  // library.
  streams[1].pastFrames = 4;
  EXPECT_EQ(Core().VideoProcessorBlt(blt), HResult::Fail);
  EXPECT_TRUE(library.bltStreamCounts.empty());
  streams[1].pastFrames = 3;
  EXPECT_EQ(Core().VideoProcessorBlt(blt), HResult::Ok);
  EXPECT_EQ(library.bltStreamCounts, std::vector<u32>{2});
}

// The decoder's extension and its buffers reach the library with the library's names of their resources, each made
// known to it first; a missing resource is named 0, and more than ten buffers are refused unseen.
TEST_F(SiblingBridge, TheDecoderNamesItsResourcesAsTheLibraryKnowsThem) {
  Bridge();
  TestResources resources(Core());
  Resource& first = resources.Buffer(BindFlag::ShaderResource);
  Resource& second = resources.Buffer(BindFlag::ShaderResource);
  // The buffers start out unknown to the library, so the checks after the call show that naming
  // them is what registered them.
  ASSERT_FALSE(first.IsSiblingBacked());

  Resource* const named[] = {&first, nullptr, &second};
  VideoDecoderExtensionRecord extension{};
  extension.resourceCount = 3;
  extension.resources = named;
  VideoDecoderExtensionArgs extend{nullptr, &extension};
  ASSERT_EQ(Core().VideoDecoderExtension(extend), HResult::Ok);
  ASSERT_TRUE(first.IsSiblingBacked() && second.IsSiblingBacked());
  // The handles are read after the call, as they come into being during it. The missing resource
  // keeps its place as 0, so the later ones do not move up.
  EXPECT_EQ(library.decoderResources, (std::vector<u64>{first.SiblingData(), 0, second.SiblingData()}));
  EXPECT_EQ(extension.resources, named) << "the caller's record is left as it was";

  // The buffers come in the opposite order to the resources above, so the list left over from the
  // extension could not pass for this one.
  VideoDecoderBufferDesc buffers[11]{};
  buffers[0].buffer = &second;
  buffers[2].buffer = &first;
  VideoDecoderSubmitBuffersArgs submit{nullptr, 3, buffers};
  ASSERT_EQ(Core().VideoDecoderSubmitBuffers(submit), HResult::Ok);
  EXPECT_EQ(library.decoderResources, (std::vector<u64>{second.SiblingData(), 0, first.SiblingData()}));
  EXPECT_EQ(buffers[0].buffer, &second);
  // The list is emptied first, so that finding it empty afterwards means that the refused
  // submission never got to the library.
  library.decoderResources.clear();
  submit.count = 11;
  EXPECT_EQ(Core().VideoDecoderSubmitBuffers(submit), HResult::Fail);
  EXPECT_TRUE(library.decoderResources.empty());
}

TEST_F(SiblingBridge, MissingEntriesAnswerAsTheirKindSays) {
  // The entries are taken away before the bridge is made. What then happens depends on the kind of
  // operation: the query answers NoInterface and sets its count of 7 to 0, the setter returns
  // without a call into the library, and asking for the session handle answers Ok.
  library.missingEntries = {200, 400};
  Bridge();
  GetVideoDecoderProfileCountArgs count{7};
  EXPECT_EQ(Core().GetVideoDecoderProfileCount(count), HResult::NoInterface);
  EXPECT_EQ(count.count, 0u);
  VideoProcessorSetOutputTargetRectArgs rect{};
  Core().VideoProcessorSetOutputTargetRect(rect);
  EXPECT_TRUE(library.calledEntries.empty());
  GetCryptoSessionHandleArgs handle{};
  EXPECT_EQ(Core().GetCryptoSessionHandle(handle), HResult::Ok);
}

// A video view names one subresource, which the library is told of first, and holds the library's view of it, which
// stands in its place wherever the library reads views.
TEST_F(SiblingBridge, VideoViewsHoldTheLibrarysViewOfOneSubresource) {
  MmdDeviceBridge& bridge = Bridge();
  TestResources resources(Core());
  TestShape shape;
  shape.mips = 2;
  shape.slices = 3;
  Resource& surface = resources.Create(shape);
  int runtimeView = 0;
  // The first view word is the subresource. With 2 mips per slice, subresource 3 is mip 3 % 2 = 1
  // of slice 3 / 2 = 1, which is what the description is checked for below. The other words are
  // all different, so a lost or swapped one would show in the record that the library receives.
  CreateVideoDecoderOutputViewArgs create{
      {.resource = &surface, .viewWords = {3, 11, 12, 13, 14, 15, 16}, .runtimeHandle = &runtimeView}};
  ASSERT_EQ(Core().CreateVideoDecoderOutputView(create), HResult::Ok);
  ASSERT_NE(create.created, nullptr);
  ViewObject& view = *create.created;
  ASSERT_NE(surface.SiblingData(), 0u) << "the library knows the resource";
  ASSERT_EQ(library.viewRecords.size(), 1u);
  EXPECT_EQ(library.viewRecords[0].resource, surface.SiblingData());
  EXPECT_EQ(library.viewRecords[0].viewWords, create.viewWords);
  EXPECT_EQ(library.lastArguments[2], &runtimeView);
  const void* siblingView = library.lastArguments[1];
  EXPECT_EQ(bridge.SiblingViewOf(&view), siblingView);
  EXPECT_EQ(view.Desc().firstMip, 1u);
  EXPECT_EQ(view.Desc().firstSlice, 1u);
  EXPECT_EQ(view.Desc().sliceCount, 1u);

  // The blt is given the driver's view, and the library has to receive its own view in that place.
  // The result of the blt is of no interest here.
  VideoProcessorBltArgs blt{.outputView = &view};
  (void)Core().VideoProcessorBlt(blt);
  EXPECT_EQ(library.lastArguments[1], siblingView);

  // A clear through the view clears its one subresource, with the colour as given: only video formats round it.
  const float colour[4] = {0.3f, 1.0f, 0.0f, 0.6f};
  Core().ClearView(&view, colour, {});
  // Subresource 3 is written as slice 1 times 2 mips plus mip 1. Subresource 0 must keep its
  // zeroes, which shows that the clear did not spread over the resource.
  EXPECT_EQ(surface.SubresourceAt(1 * 2 + 1).LastClearValue(), (std::bit_cast<std::array<u32, 4>>(colour)));
  EXPECT_EQ(surface.SubresourceAt(0).LastClearValue(), (std::array<u32, 4>{}));

  DestroyVideoDecoderOutputViewArgs destroy{&view};
  Core().DestroyVideoDecoderOutputView(destroy);
  EXPECT_EQ(library.calledEntries.back(), 600u);
  EXPECT_EQ(library.lastArguments[0], siblingView);
  EXPECT_EQ(library.liveObjects, 0u);

  // The surface has 2 x 3 = 6 subresources, numbered 0 to 5, so 6 is the first one past the end.
  // This request and the one without a resource are refused and leave no object behind in the
  // library.
  CreateVideoProcessorInputViewArgs beyond{{.resource = &surface, .viewWords = {6}}};
  EXPECT_EQ(Core().CreateVideoProcessorInputView(beyond), HResult::InvalidArg);
  CreateVideoProcessorInputViewArgs none{};
  EXPECT_EQ(Core().CreateVideoProcessorInputView(none), HResult::InvalidArg);
  EXPECT_EQ(library.liveObjects, 0u);
}

TEST(SiblingVideoOperations, WithoutTheLibraryQueriesGiveZeroCreationsNothingAndViewsFail) {
  SiblingLibraryStandIn library(SiblingLibraryStandIn::Presence::Missing);
  CoreDriver driver;
  ASSERT_EQ(driver.CreateDevice(), HResult::Ok);
  CoreDevice& core = driver.Core();
  // The count starts at 5, and the capability answer below at 1, 2, 3, so that zeroes afterwards
  // must have been written by the driver.
  GetVideoDecoderProfileCountArgs count{5};
  EXPECT_EQ(core.GetVideoDecoderProfileCount(count), HResult::NoInterface);
  EXPECT_EQ(count.count, 0u);
  CreateVideoDecoderArgs create{};
  EXPECT_EQ(core.CreateVideoDecoder(create), HResult::NoInterface);
  EXPECT_EQ(create.created, nullptr);
  VideoDecoderEndFrameArgs endFrame{};
  core.VideoDecoderEndFrame(endFrame);
  CreateVideoDecoderOutputViewArgs view{};
  // A view without the library answers Fail, while the query and the decoder above answer
  // NoInterface.
  EXPECT_EQ(core.CreateVideoDecoderOutputView(view), HResult::Fail);
  QueryVideoCapabilityArgs capability{.resource = nullptr, .argument = 1, .answer = {1, 2, 3}};
  core.QueryVideoCapability(capability);
  EXPECT_EQ(capability.answer, (std::array<u32, 3>{}));
  // Being without the library is an ordinary state: none of these operations reports an error to
  // the runtime.
  EXPECT_TRUE(driver.reportedErrors.empty());
}

TEST_F(SiblingBridge, QueriesReturnWhatTheLibraryCounts) {
  Bridge();
  GetVideoDecoderProfileCountArgs count{};
  EXPECT_EQ(Core().GetVideoDecoderProfileCount(count), HResult::Ok);
  EXPECT_EQ(count.count, library.profileCount);
}

}  // namespace
}  // namespace qor::test

namespace qor::test {
namespace {

// The bridge reads only the core resource's own fields.
class PlainResource final : public Resource {
 public:
  explicit PlainResource(ResourceDesc& desc) : Resource(nullptr, desc, false) {}
  HResult ComputeLayout(const SubresourceRequest&, SurfaceLayout&) override { return HResult::Fail; }
  size_t SubresourceObjectSize() const override { return 0; }
  Subresource* ConstructSubresource(void*, SubresourceLayout&, u32) override { return nullptr; }
};

struct SiblingResources : SiblingBridge {
  // The constructor's body runs after the resource has already been built from desc. The values
  // set here therefore reach the tests only because the resource goes on reading desc itself, and
  // desc has to be declared before it.
  SiblingResources() {
    desc.dimension = ResourceDimension::Texture2D;
    desc.usage = ToUnderlying(ResourceUsage::Dynamic);
    desc.bindFlags = BindFlag::ShaderResource | BindFlag::Video0;
    desc.cpuAccess = CpuAccess::Write;
    desc.width = 64;
    desc.height = 32;
    desc.depth = 1;
    desc.mipLevels = 1;
    desc.arraySize = 6;
    desc.subresourceCount = 6;
    desc.format = DxgiFormat::R8G8B8A8Unorm;
    desc.tilingWord = 0xFFFF'FFFF;
  }

  ResourceDesc desc;
  PlainResource resource{desc};
};

TEST_F(SiblingResources, DescribesTheResourceAndTakesTheLibrarysSegmentsUnlessItIsShared) {
  // The library gives the same reply in both rounds: two segments and a flag. When the resource is
  // not shared, they replace the caller's segment list and make the allocation CPU-visible. When
  // it is shared, the descriptor must keep its single segment and gain no flag.
  library.replySegments = {u32(MemorySegment::SystemUncached), u32(MemorySegment::LocalVisible)};
  library.replyFlags = 1;
  for (const bool notShared : {true, false}) {
    AllocationDescriptor descriptor{.segments = {MemorySegment::LocalInvisible}};
    SiblingDataHandle handle = 0;
    int runtimeResource = 0;
    ASSERT_EQ(Bridge().CreateResourceData(resource, &runtimeResource, notShared, descriptor, handle), HResult::Ok);
    EXPECT_NE(handle, 0u);
    const SiblingResourceDescription& request = library.resourceRequests.back();
    EXPECT_EQ(request.size, 192u);
    EXPECT_EQ(request.resource, &resource);
    EXPECT_EQ(request.runtimeHandle, &runtimeResource);
    EXPECT_EQ(request.width, 64u);
    EXPECT_EQ(request.usage, SiblingResourceDescription::Usage::Dynamic);
    EXPECT_EQ(request.cpuAccess, 3u);
    EXPECT_EQ(request.bindFlags, (BindFlag::ShaderResource | BindFlag::Video0).Bits());
    EXPECT_EQ(request.subresourceCount, 6u);
    // The description holds 0xFFFFFFFF, and the library is told only the lower 28 bits of it.
    EXPECT_EQ(request.tilingWord, 0x0FFF'FFFFu);
    EXPECT_EQ(request.miscFlags & SiblingResourceDescription::kNotShared, notShared ? 0x80u : 0u);
    EXPECT_EQ(request.segments.count, 1u);
    EXPECT_EQ(request.segments.ids[0], u32(MemorySegment::LocalInvisible));
    if (notShared) {
      EXPECT_EQ(descriptor.segments, (SegmentList{MemorySegment::SystemUncached, MemorySegment::LocalVisible}));
      EXPECT_TRUE(descriptor.flags.Has(AllocationFlag::CpuVisible));
    } else {
      EXPECT_EQ(descriptor.segments, SegmentList{MemorySegment::LocalInvisible});
      EXPECT_FALSE(descriptor.flags.Has(AllocationFlag::CpuVisible));
    }
  }
}

// The library hears of subresources 0 to 5 in rising order and of the resource last, so it never
// has to release a part of something that is already gone.
TEST_F(SiblingResources, ReleasesEverySubresourceBeforeTheResource) {
  Bridge().ReleaseResourceData(resource);
  EXPECT_EQ(library.releases,
            (std::vector<std::string>{"subresource 0", "subresource 1", "subresource 2", "subresource 3",
                                      "subresource 4", "subresource 5", "resource"}));
}

TEST_F(SiblingResources, OpeningRewritesTheFeatureWordOnlyWhenAllowed) {
  library.openFeatureWord = 0xF00D;
  for (const bool mayRewrite : {false, true}) {
    // The library offers 0xF00D in both rounds. The record takes it only when rewriting is allowed
    // and otherwise keeps its 7. The five words reach the library unchanged either way.
    SiblingOpenArguments record{.words = {1, 2, 3, 4, 5}, .featureWord = 7};
    EXPECT_EQ(Bridge().OpenResourceData(resource, 2, mayRewrite, record), HResult::Ok);
    EXPECT_EQ(record.featureWord, mayRewrite ? 0xF00Du : 7u);
    EXPECT_EQ(library.openRequests.back().words, record.words);
    EXPECT_EQ(library.openRequests.back().mayRewrite, mayRewrite ? 1u : 0u);
  }
}

TEST_F(SiblingResources, MapsTellTheLibraryWhetherTheyDiscardOrDoNotOverwrite) {
  Mapping mapped{};
  // Map type 4 is passed on as a discard, type 5 as a promise not to overwrite, and type 2 as
  // neither, which the library sees as 0.
  for (u32 type : {4u, 5u, 2u}) EXPECT_TRUE(Bridge().MapResource(resource, 1, type, mapped));
  EXPECT_EQ(library.mapKinds, (std::vector<u32>{SiblingMapRequest::kDiscard, SiblingMapRequest::kNoOverwrite, 0}));
  EXPECT_NE(mapped.data, nullptr);
  EXPECT_EQ(mapped.rowPitch, 64u);
}

// Mirroring is off by default. The false from the copies tells the caller that the library did not
// do them, and the notification is dropped without a word to the library.
TEST_F(SiblingResources, CopiesAndNotificationsNeverReachTheLibraryWhileMirroringIsOff) {
  EXPECT_FALSE(Bridge().CopyResource(resource, resource));
  EXPECT_FALSE(Bridge().CopySubresourceRegion(resource, 0, 0, 0, 0, resource, 1, nullptr));
  Bridge().NotifySurfaceOperation(resource, SiblingSurfaceNotification::kBefore);
  EXPECT_EQ(library.copies, 0u);
  EXPECT_TRUE(library.notifications.empty());
}

TEST(SiblingMirroring, NotifiesAroundClearsAndCopiesOnlyWhatTheLibraryKnows) {
  SiblingLibraryStandIn library;
  CoreDriver driver;
  driver.Settings().siblingMirroringDisable = false;
  ASSERT_EQ(driver.CreateDevice(), HResult::Ok);
  MmdDeviceBridge& bridge = *driver.Core().GetSiblingDevice();
  ResourceDesc desc;
  const PlainResource unknown(desc);
  // Notifications go out even for a resource that the library has no data for, and arrive as 1 for
  // before and 2 for after. A copy needs data on the library's side, so it is turned down.
  bridge.NotifySurfaceOperation(unknown, SiblingSurfaceNotification::kBefore);
  bridge.NotifySurfaceOperation(unknown, SiblingSurfaceNotification::kAfter);
  EXPECT_EQ(library.notifications, (std::vector<u32>{1, 2}));
  EXPECT_FALSE(bridge.CopyResource(unknown, unknown)) << "the library has no data for the resource";
  EXPECT_EQ(library.copies, 0u);
}

}  // namespace
}  // namespace qor::test

namespace qor::test {
namespace {

// No test code calls PollTimer here. The flush submits work, and the poll has to come from that
// submission. The interval of 1 ms is well over after the sleep of 5 ms, and the one flush leads
// to one poll.
TEST(SiblingEventPolling, FollowsSubmissionsThroughTheRenderCallback) {
  SiblingLibraryStandIn library;
  library.eventCount = 1;
  library.eventIds = {4};
  host::ChipProfile chip = WithKernelEvents();
  chip.virtualAddressing = false;
  CoreDriver driver(chip);
  u32 polls = 0;
  driver.kernel.SetEscapeHandler([&](EscapeCode code, std::span<std::byte>) {
    polls += KernelEventCode(code) == KernelEventCode::Poll;
    return HResult::Ok;
  });
  driver.Settings().kernelEventPollMs = 1;
  ASSERT_EQ(driver.CreateDevice(), HResult::Ok);
  ASSERT_NE(driver.Core().GetSiblingDevice(), nullptr);
  platform::Sleep(5);
  EXPECT_TRUE(driver.Core().MainStream().FlushAlways(FlushReason::Application));
  EXPECT_EQ(polls, 1u);
  // The count is declared after the driver and is destroyed before it, so the handler that refers
  // to it must not be left in place for the teardown.
  driver.kernel.SetEscapeHandler(nullptr);
}

}  // namespace
}  // namespace qor::test

namespace qor::test {
namespace {

// The library's own surfaces are resources of the core device that it knows, and that it maps, copies and clears
// through the callbacks.
// A dynamic 16 x 8 texture of two slices that the library asks the driver to make, placed where the library chose.
// A resource of a video format is served by the library too, where the device has the library; other formats and a
// device without it keep theirs to themselves.
TEST(SiblingVideoFormats, AreSiblingBackedOnlyWhereTheLibraryIsThere) {
  struct Case {
    DxgiFormat format;
    bool withLibrary, backed;
  };
  const Case cases[] = {
      {DxgiFormat::NV12, true, true},   {DxgiFormat::YUY2, true, true},   {DxgiFormat::R8G8B8A8Unorm, true, false},
      {DxgiFormat::NV12, false, false}, {DxgiFormat::YUY2, false, false},
  };
  for (const Case& c : cases) {
    std::optional<SiblingLibraryStandIn> library;
    if (c.withLibrary) library.emplace();
    CoreDriver driver;
    ASSERT_EQ(driver.CreateDevice(), HResult::Ok);
    TestResources resources(driver.Core());
    Resource& resource = resources.Create({.format = c.format, .width = 64, .height = 64});
    EXPECT_EQ(resource.IsSiblingBacked(), c.backed) << ToUnderlying(c.format) << " " << c.withLibrary;
    EXPECT_EQ(resource.SiblingData() != 0, c.backed) << ToUnderlying(c.format) << " " << c.withLibrary;
  }
}

// A level that cannot be laid out closes the allocation of the levels before it, and only those are bound: the
// library hears of no subresource that has no layout.
TEST(SiblingVideoFormats, ALevelThatCannotBeLaidOutIsNotBound) {
  SiblingLibraryStandIn library;
  CoreDriver driver;
  ASSERT_EQ(driver.CreateDevice(), HResult::Ok);
  // The second level's rows would not fit the 32 bits of a row pitch.
  const MipSize sizes[] = {{64, 64, 1, 64, 64, 1}, {1u << 31, 2, 1, 1u << 31, 2, 1}};
  ResourceCreateRequest request =
      OneLevelRequest(sizes[0], ResourceDimension::Texture2D, BindFlag::ShaderResource, DxgiFormat::YUY2);
  // The request was built for one level from the first entry of sizes. Raising the count makes the
  // second entry, which follows it in the array, count as the next level, so the two have to stay
  // side by side.
  request.mipLevels = 2;
  EXPECT_EQ(driver.Core().CreateResource(request), nullptr);
  // The resource as a whole fails, but level 0 had been laid out and was announced. Level 1 must
  // not appear.
  EXPECT_EQ(library.registeredSubresources, std::vector<u32>{0});
}

struct LibrarySurfaces : SiblingBridge {
  // Makes a surface the way the library does, through its createResource callback. The reply holds
  // only the library's handle, so the resource itself is picked out of the request that the driver
  // sent to the library on the way. It expects exactly one such request, so call it once per test
  // and before anything else the library gets to know. The caller gives the surface back through
  // destroyResource.
  Resource* CreateSurface() {
    std::array<u32, 27> words{};
    words[1] = u32(DxgiFormat::R8G8B8A8Unorm);
    words[2] = 16;  // width, height, depth, array size
    words[3] = 8;
    words[4] = 1;
    words[5] = 2;
    words[6] = u32(ResourceDimension::Texture2D);
    words[7] = 2;   // dynamic
    words[10] = 1;  // one segment
    words[11] = u32(MemorySegment::SystemCached);
    words[25] = ~0u;  // no limit to the features
    // The surface asks for cached system memory and the library answers with uncached, so a later
    // look at the segment shows whose choice was followed.
    library.replySegments = {u32(MemorySegment::SystemUncached)};
    MmdDeviceBridge& bridge = Bridge();  // the library's callbacks exist once it has a device
    SiblingResourceOut created{};
    if (library.Callbacks().createResource(&bridge, words.data(), &created) != HResult::Ok || created.handle == 0 ||
        library.resourceRequests.size() != 1)
      throw std::runtime_error("the library's surface was not made");
    auto* resource = const_cast<Resource*>(static_cast<const Resource*>(library.resourceRequests[0].resource));
    if (resource->SiblingData() != created.handle) throw std::runtime_error("the surface lost the library's handle");
    return resource;
  }
};

TEST_F(LibrarySurfaces, MakesMapsCopiesAndClearsTheLibrarysSurfaces) {
  MmdDeviceBridge& bridge = Bridge();
  const SiblingCallbacks& callbacks = library.Callbacks();
  Resource* resource = CreateSurface();
  EXPECT_EQ(library.registeredSubresources, (std::vector<u32>{0, 1}));
  EXPECT_EQ(resource->SegmentWord(), PackSegmentList({MemorySegment::SystemUncached})) << "where the library put it";

  const SiblingResourceMapArgs map{0, resource, 1, 2};
  SiblingMapped mapped{};
  ASSERT_EQ(callbacks.mapResource(&bridge, &map, &mapped), HResult::Ok);
  ASSERT_NE(mapped.data, nullptr);
  // A row of 16 texels at 4 bytes each is 64 bytes. Rows are stepped by the pitch of the mapping,
  // which may be larger than that.
  for (u32 row = 0; row < 8; ++row) std::memset(static_cast<u8*>(mapped.data) + row * mapped.rowPitch, 0x40, 64);
  callbacks.unmapResource(&bridge, &map);

  const SiblingCopyArgs copy{
      .source = resource, .sourceSubresource = 1, .destination = resource, .destinationSubresource = 0};
  EXPECT_EQ(callbacks.copyRegion(&bridge, &copy), HResult::Ok);
  // The surface has two subresources, so 7 does not exist. The callback still answers Ok and the
  // copied contents stay as they were.
  const SiblingCopyArgs beyond{
      .source = resource, .sourceSubresource = 7, .destination = resource, .destinationSubresource = 0};
  EXPECT_EQ(callbacks.copyRegion(&bridge, &beyond), HResult::Ok) << "nothing to copy";
  // The box runs from 0 to 4 in width and height, so the clear touches only the upper left 4 x 4
  // texels.
  const SiblingBox corner{0, 0, 0, 4, 4, 1};
  const SiblingClearArgs clear{.resource = resource, .subresource = 0, .rect = &corner, .color = {1, 2, 3, 4}};
  EXPECT_EQ(callbacks.clear(&bridge, &clear), HResult::Ok);

  // Read back through a map of the first subresource: the cleared corner, the copied rest.
  const SiblingResourceMapArgs readBack{0, resource, 0, 0};
  ASSERT_EQ(callbacks.mapResource(&bridge, &readBack, &mapped), HResult::Ok);
  const auto* texels = static_cast<const u32*>(mapped.data);
  // Texel 0 lies in the cleared corner and must have lost the copied 0x40 pattern. Texel 8 is in
  // the same row but beyond the 4 cleared columns, so it still shows what came over from
  // subresource 1.
  EXPECT_NE(texels[0], 0x40404040u);
  EXPECT_EQ(texels[8], 0x40404040u);
  callbacks.unmapResource(&bridge, &readBack);

  callbacks.destroyResource(&bridge, resource);
  EXPECT_EQ(library.releases, (std::vector<std::string>{"subresource 0", "subresource 1", "resource"}));
  EXPECT_TRUE(driver.reportedErrors.empty());
}

// The feature word that the library gives back for one subresource is the one that the next is announced with.
TEST_F(LibrarySurfaces, TheFeatureWordTheLibraryRewritesHoldsForTheSubresourcesAfter) {
  library.openFeatureWord = 0xF00D;
  Resource* resource = CreateSurface();
  ASSERT_EQ(library.openRequests.size(), 2u);
  // The surface was made with a word of all ones, so 0xF00D in the second request can only come
  // from the library's answer for the first subresource.
  EXPECT_EQ(library.openRequests[1].featureWord, 0xF00Du);
  library.Callbacks().destroyResource(&Bridge(), resource);
}

// When the memory under a surface moves, the library hears where each subresource now lies.
TEST_F(LibrarySurfaces, ARebindTellsTheLibraryWhereEverySubresourceNowLies) {
  Resource* resource = CreateSurface();
  // Creating the surface already announced both subresources. The list is emptied so that it shows
  // only what the rebind adds.
  library.registeredSubresources.clear();
  Core().RebindResource(*resource);
  EXPECT_EQ(library.registeredSubresources, (std::vector<u32>{0, 1}));
  library.Callbacks().destroyResource(&Bridge(), resource);
}

// A view that notes how many notifications the library had when it was cleared.
struct RecordingView final : ViewObject {
  RecordingView(CoreDevice& core, const SiblingLibraryStandIn& library)
      : ViewObject(core, ViewKind::RenderTarget), library(library) {}
  void Clear(std::span<const u32, 5>, std::span<const ddi::Rect>) override {
    notificationsAtClear = u32(library.notifications.size());
  }
  const SiblingLibraryStandIn& library;
  // All ones stands for a Clear that never ran, which no real count of notifications in these
  // tests can be mistaken for.
  u32 notificationsAtClear = ~0u;
};

// A clear through a video view of a video format holds each channel to a code of its width; alpha, which the format
// lacks, stays as given.
TEST_F(SiblingBridge, VideoViewClearsRoundTheColourToTheVideoFormatsCodes) {
  TestResources resources(Core());
  TestShape shape;
  shape.format = DxgiFormat::NV12;
  Resource& surface = resources.Create(shape);
  CreateVideoDecoderOutputViewArgs create{{.resource = &surface, .viewWords = {0}}};
  ASSERT_EQ(Core().CreateVideoDecoderOutputView(create), HResult::Ok);
  ASSERT_NE(create.created, nullptr);
  const float colour[4] = {0.3f, 1.0f, 0.0f, 0.6f};
  Core().ClearView(create.created, colour, {});
  // 0.3 x 255 is 76.5, which goes to code 77, or about 0.302. 1.0 and 0.0 are codes already and do
  // not change.
  const float held[4] = {77.0f / 255, 1.0f, 0.0f, 0.6f};
  EXPECT_EQ(surface.SubresourceAt(0).LastClearValue(), (std::bit_cast<std::array<u32, 4>>(held)));
  DestroyVideoDecoderOutputViewArgs destroy{create.created};
  Core().DestroyVideoDecoderOutputView(destroy);
}

// The application's maps, copies and clears of a surface that the library backs go to the library first.
TEST_F(LibrarySurfaces, TheApplicationsMapsCopiesAndClearsOfTheLibrarysSurfacesGoToTheLibrary) {
  // This is set after the core device exists but before CreateSurface first asks for the sibling
  // device.
  driver.Settings().siblingMirroringDisable = false;
  Resource* resource = CreateSurface();
  ASSERT_TRUE(resource->IsSiblingBacked());

  Mapping mapped{};
  Core().MapSubresource(resource, 1, ToUnderlying(MapType::WriteDiscard), 0, mapped);
  EXPECT_EQ(library.mapKinds, std::vector<u32>{SiblingMapRequest::kDiscard});
  EXPECT_EQ(mapped.rowPitch, 64u) << "the library's mapping";
  Core().UnmapSubresource(resource, 1);
  EXPECT_EQ(library.unmaps, std::vector<u32>{1});

  CopySubresourceRegionArgs region{
      .destination = resource, .destinationSubresource = 0, .source = resource, .sourceSubresource = 1};
  // One copy of a single region and one of the whole resource each count once, which makes the 2
  // below.
  Core().CopySubresourceRegion(region);
  Core().CopyResource(resource, resource);
  EXPECT_EQ(library.copies, 2u);

  // The library hears of the clear before and after it. The view goes before the surface it views.
  {
    RecordingView view(Core(), library);
    view.MoveTo(*resource);
    const float colour[4] = {};
    Core().ClearView(&view, colour, {});
    // A count of 1 at the moment of the clear means that the library had been told before it and
    // not yet after it. The second notification is in the list once ClearView has returned.
    EXPECT_EQ(view.notificationsAtClear, 1u);
  }
  EXPECT_EQ(library.notifications,
            (std::vector<u32>{SiblingSurfaceNotification::kBefore, SiblingSurfaceNotification::kAfter}));
  library.Callbacks().destroyResource(&Bridge(), resource);
  EXPECT_TRUE(driver.reportedErrors.empty());
}

}  // namespace
}  // namespace qor::test
