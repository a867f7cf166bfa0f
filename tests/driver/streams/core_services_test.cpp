// The core device's services that rest on its streams: the state tracker, display synchronisation and the trim.
#include <chrono>
#include <cstring>

#include "driver/device/resource.h"
#include "driver/device/state_tracker.h"
#include "driver/device/subresource.h"
#include "tests/driver/device/test_resources.h"
#include "tests/driver/streams/stream_fixture.h"

namespace qor::test {
namespace {

// Two mips of two slices.
struct TestResource final : TrackedResource {
  struct Part final : TrackedSubresource {
    TrackedResource& Parent() const override { return *parent; }
    GpuAllocation* Allocation() const override { return nullptr; }
    TrackedResource* parent;
  };
  TestResource() {
    for (Part& part : parts) part.parent = this;
  }
  u32 MipCount() const override { return 2; }
  u32 SubresourceCount() const override { return 4; }
  TrackedSubresource& SubresourceAt(u32 index) const override { return parts[index]; }

  mutable std::array<Part, 4> parts;
};

// Each usage is a state. An unordered-access view needs a transition before every draw.
struct TestTracker final : SubresourceStateTracker {
  static constexpr u64 StateOf(Usage usage) { return u64{1} << ToUnderlying(usage); }
  TestTracker() : SubresourceStateTracker(StateOf(Usage::ComputeUav)) {}

  HResult Init() override { return HResult::Ok; }
  void ReleaseUsage(TrackedSubresource*, StateEntry& entry, Usage usage, u32) override {
    entry.required &= ~StateOf(usage);
  }
  void RecordUsage(TrackedSubresource&, StateEntry& entry, Usage usage, u32, GpuAllocation*) override {
    recorded.push_back(usage);
    entry.required |= StateOf(usage);
  }
  bool ApplyTransition(TrackedSubresource& subresource, StateEntry& entry) override {
    ++transitions;
    transitioned.push_back(&subresource);
    entry.current = entry.required;
    return (entry.required & StateOf(Usage::ComputeUav)) == 0;
  }
  void SwapEntries(TrackedResource&, TrackedResource&) override {}
  void PropagatePending(TrackedResource&, TrackedResource&) override {}

  u32 Draw() {
    transitions = 0;
    ApplyPending();
    return transitions;
  }
  u32 transitions = 0;
  std::vector<Usage> recorded;
  std::vector<TrackedSubresource*> transitioned;
};

TEST(StateTracker, TransitionsWhatIsQueuedOnce) {
  TestResource resource;
  TestTracker tracker;
  const TrackedView whole{resource, true}, secondMips{resource, false, 1, 1, 0, 2};
  tracker.TransitionView(secondMips, Usage::PixelResource, 0);
  tracker.Transition(resource.parts[3], Usage::VertexResource, 0);
  EXPECT_EQ(tracker.Draw(), 2u);
  EXPECT_EQ(tracker.Draw(), 0u);

  tracker.TransitionView(whole, Usage::ComputeUav, 0);
  EXPECT_EQ(tracker.Draw(), 4u);
  EXPECT_EQ(resource.state.current, tracker.StateOf(Usage::ComputeUav));
  tracker.ReleaseView(whole, Usage::ComputeUav, 0);
  EXPECT_EQ(tracker.Draw(), 4u);
  EXPECT_EQ(tracker.Draw(), 0u);

  // A blit takes a bound subresource out of its state, and the next draw would bring it back.
  const BlitOperand operands[] = {{&resource.parts[1], nullptr, 5}, {&resource.parts[1], nullptr, 6}};
  tracker.TransitionForBlit(operands);
  EXPECT_EQ(tracker.transitions, 1u);
  EXPECT_TRUE(resource.parts[1].state.queued);
  tracker.ReleaseEntry(resource.parts[1]);
  EXPECT_EQ(tracker.Draw(), 0u);
}

// A view of part of a resource names the subresources of its mips within each of its slices.
TEST(StateTracker, QueuesTheSubresourcesOfAPartialViewByMipAndSlice) {
  TestResource resource;
  TestTracker tracker;
  tracker.TransitionView({resource, false, 1, 1, 0, 2}, Usage::PixelResource, 0);
  EXPECT_EQ(tracker.recorded.size(), 2u);
  for (u32 i = 0; i < 4; ++i) EXPECT_EQ(resource.parts[i].state.queued, i % 2 == 1) << i;
  EXPECT_FALSE(resource.state.queued);
  tracker.Draw();
  EXPECT_EQ(tracker.transitioned, (std::vector<TrackedSubresource*>{&resource.parts[1], &resource.parts[3]}));
}

// The operands of one subresource share one state and one transition. A kind without a usage of its own takes that of
// the operand handled before it, the first such usage 0. What the resource as a whole still requires queues the
// subresource for the next draw.
TEST(StateTracker, MakesOneTransitionForEachSubresourceOfABlit) {
  TestResource resource;
  TestTracker tracker;
  TrackedSubresource& a = resource.parts[0];
  TrackedSubresource& b = resource.parts[2];
  const BlitOperand operands[] = {
      {&a, nullptr, 9}, {&b, nullptr, 2}, {&a, nullptr, 0}, {&b, nullptr, 10}, {&a, nullptr, 13}};
  resource.state.current = ~u64{0};
  tracker.TransitionForBlit(operands);
  using enum Usage;
  EXPECT_EQ(tracker.transitioned, (std::vector<TrackedSubresource*>{&a, &b}));
  EXPECT_EQ(tracker.recorded, (std::vector<Usage>{IndexBuffer, RenderTarget, Blit26, PixelResource, PixelResource}));
  EXPECT_EQ(a.state.current, tracker.StateOf(IndexBuffer) | tracker.StateOf(RenderTarget) | tracker.StateOf(Blit26));
  EXPECT_EQ(a.state.required, 0u) << "the blit's uses end with it";
  EXPECT_EQ(resource.state.current, a.state.current & b.state.current);
  EXPECT_FALSE(a.state.queued);

  resource.state.required = tracker.StateOf(VertexResource);
  tracker.TransitionForBlit(std::span(operands, 1));
  EXPECT_TRUE(a.state.queued);
  tracker.ReleaseEntry(a);
}

TEST(StateTracker, AnEntryLeavesItsQueueBeforeItGoes) {
  TestResource resource;
  TestTracker tracker;
  tracker.Transition(resource.parts[2], Usage::DepthStencil, 0);
  tracker.TransitionView({resource, true}, Usage::DepthStencil, 0);
  tracker.ReleaseEntry(resource.parts[2]);
  tracker.ReleaseEntry(resource);
  EXPECT_FALSE(resource.parts[2].state.queued);
  EXPECT_FALSE(resource.state.queued);
  EXPECT_EQ(tracker.Draw(), 0u);
}

TEST(DisplaySync, JoinsEveryMemberOnceAndLeavesWithTheDevice) {
  StreamBench bench;
  EXPECT_EQ(bench.Core().SetDisplaySyncEnabled(true), HResult::Unsupported);
  std::vector<std::pair<u32, u32>> actions;
  u32 displayState = 0;
  bench.kernel.SetEscapeHandler([&](EscapeCode code, std::span<std::byte> payload) {
    const auto word = [&](u32 offset) -> u32& { return reinterpret_cast<u32&>(payload[offset]); };
    if (code == EscapeCode::SetDisplayState) displayState = word(128);
    switch (code == EscapeCode::DisplayCommand ? word(136) : 0) {
      case 0x110001: word(176) = 2; break;
      case 0x110055: actions.emplace_back(word(140), word(160)); break;
      case 0x110058: word(172) = 77; break;
      case 0x110059: word(192) = 1000; break;
      case 0x130035: word(156) = 1; break;
      case 0x11004C: word(164) = 1000; break;
    }
    return HResult::Ok;
  });
  bench.Caps().caps.Set(AdapterCap::DisplayEscapes);
  bench.Open();
  CoreDevice& core = *bench.device;
  EXPECT_EQ(core.DisplayGroup().RegisterList(6).size(), 6u);
  EXPECT_EQ(core.SetDisplaySyncEnabled(true), HResult::Ok);
  EXPECT_EQ(core.SetDisplaySyncEnabled(true), HResult::Ok);
  EXPECT_EQ(core.ResetDisplaySyncCounter(), HResult::AccessDenied);
  EXPECT_EQ(actions, (decltype(actions){{0, 1}, {1, 1}}));
  EXPECT_EQ(core.DisplayGroup().QueryCounter(), 77u);
  EXPECT_TRUE(displayState & ToUnderlying(DisplayStateFlag::DisplaySync));
  bench.device.reset();
  EXPECT_EQ(displayState, 0u);
  bench.kernel.SetEscapeHandler({});
}

// A group whose members have all gone takes no action and answers success; one that had none when the device began has
// no synchronisation at all.
TEST(DisplaySync, WithoutMembersSendsNoActions) {
  for (const bool membersAtStart : {true, false}) {
    StreamBench bench;
    u32 members = membersAtStart ? 2 : 0;
    u32 actions = 0;
    bench.kernel.SetEscapeHandler([&](EscapeCode code, std::span<std::byte> payload) {
      const auto word = [&](u32 offset) -> u32& { return reinterpret_cast<u32&>(payload[offset]); };
      if (code == EscapeCode::DisplayCommand && word(136) == 0x110001) word(176) = members;
      if (code == EscapeCode::DisplayCommand && word(136) == 0x110055) ++actions;
      return HResult::Ok;
    });
    bench.Caps().caps.Set(AdapterCap::DisplayEscapes);
    bench.Open();
    CoreDevice& core = *bench.device;
    members = 0;
    EXPECT_EQ(core.SetDisplaySyncEnabled(true), membersAtStart ? HResult::Ok : HResult::Unsupported) << membersAtStart;
    EXPECT_EQ(actions, 0u) << membersAtStart;
    EXPECT_EQ(core.DisplayGroup().IsOn(), membersAtStart) << membersAtStart;
    bench.device.reset();
    bench.kernel.SetEscapeHandler({});
  }
}

// Once probed, a device of the oldest family keeps what the probe found; the others ask for the group's information
// again at every look at its state.
TEST(DisplaySync, OnlyTheOldestFamilyKeepsItsFirstProbe) {
  for (const char* chip : {"110:0", "130:20"}) {
    const host::ChipProfile* profile = host::FindChipProfile(chip);
    ASSERT_NE(profile, nullptr) << chip;
    StreamBench bench(*profile);
    u32 infoQueries = 0;
    bench.kernel.SetEscapeHandler([&](EscapeCode code, std::span<std::byte> payload) {
      const auto word = [&](u32 offset) -> u32& { return reinterpret_cast<u32&>(payload[offset]); };
      if (code == EscapeCode::DisplayCommand && word(136) == 0x110001) word(176) = 1;
      if (code == EscapeCode::DisplayCommand && word(136) == 0x110052) ++infoQueries;
      return HResult::Ok;
    });
    bench.Caps().caps.Set(AdapterCap::DisplayEscapes);
    bench.Open();
    EXPECT_EQ(infoQueries, 1u) << chip;
    GetDisplaySyncStateArgs state;
    bench.device->GetDisplaySyncState(state);
    bench.device->GetDisplaySyncState(state);
    EXPECT_EQ(state.probe, DisplaySyncProbe::Available) << chip;
    EXPECT_EQ(infoQueries, std::string_view(chip) == "110:0" ? 1u : 3u) << chip;
    bench.device.reset();
    bench.kernel.SetEscapeHandler({});
  }
}

// A counter that the switch-on could not read stays invalid until the kernel reports one ready, which is then taken
// and acknowledged to every member.
TEST(DisplaySync, ACounterThatCouldNotBeReadStaysInvalidUntilTheKernelHasOneReady) {
  StreamBench bench;
  bool counterFails = true;
  u32 acknowledgements = 0;
  bench.kernel.SetEscapeHandler([&](EscapeCode code, std::span<std::byte> payload) {
    const auto word = [&](u32 offset) -> u32& { return reinterpret_cast<u32&>(payload[offset]); };
    switch (code == EscapeCode::DisplayCommand ? word(136) : 0) {
      case 0x110001: word(176) = 2; break;
      case 0x110055: acknowledgements += word(160) == 8; break;
      case 0x110058:
        if (counterFails) return HResult::Fail;
        word(164) = 1;
        word(172) = 5;
        break;
    }
    return HResult::Ok;
  });
  bench.Caps().caps.Set(AdapterCap::DisplayEscapes);
  bench.Open();
  CoreDevice& core = *bench.device;
  ASSERT_EQ(core.SetDisplaySyncEnabled(true), HResult::Ok);
  EXPECT_EQ(core.DisplayGroup().QueryCounter(), DisplaySync::kInvalidCounter);
  EXPECT_EQ(acknowledgements, 0u);
  counterFails = false;
  EXPECT_EQ(core.DisplayGroup().QueryCounter(), 5u);
  EXPECT_EQ(acknowledgements, 2u) << "one to each member";
  bench.device.reset();
  bench.kernel.SetEscapeHandler({});
}

// While the group is synchronised, a present waits for the frame three presents back, whatever the frame latency asks,
// and a suspension lets the next present go on without a wait.
TEST(DisplaySync, PacesPresentsByTheFrameAboutToBeOverwrittenAndSkipsOneWaitAfterASuspend) {
  using Clock = std::chrono::steady_clock;
  constexpr u32 kTimeoutMs = 40;
  constexpr auto kTimeout = std::chrono::milliseconds(kTimeoutMs);
  StreamBench bench;
  bench.kernel.SetEscapeHandler([&](EscapeCode code, std::span<std::byte> payload) {
    const auto word = [&](u32 offset) -> u32& { return reinterpret_cast<u32&>(payload[offset]); };
    if (code == EscapeCode::DisplayCommand && word(136) == 0x110001) word(176) = 1;
    return HResult::Ok;
  });
  bench.Caps().caps.Set(AdapterCap::DisplayEscapes);
  bench.Settings().frameLatency = 1;
  bench.Settings().frameWaitTimeoutMs = kTimeoutMs;
  bench.Open();
  CoreDevice& core = *bench.device;
  ASSERT_EQ(core.SetDisplaySyncEnabled(true), HResult::Ok);
  bench.kernel.HoldCompletion(true);
  const auto present = [&] {
    (void)core.MainStream().FlushAlways(FlushReason::Present);
    const Clock::time_point start = Clock::now();
    core.AdvanceFrameRing();
    return Clock::now() - start;
  };
  for (int frame = 0; frame < 3; ++frame) EXPECT_LT(present(), kTimeout) << "frame " << frame << " overwrites nothing";
  EXPECT_GE(present(), kTimeout) << "the first frame is still on the GPU";
  core.SuspendDisplaySync();
  EXPECT_LT(present(), kTimeout) << "suspended";
  EXPECT_GE(present(), kTimeout) << "the suspension skips one wait only";
  bench.kernel.HoldCompletion(false);
  while (bench.kernel.CompleteOneSubmission()) {
  }
  bench.device.reset();
  bench.kernel.SetEscapeHandler({});
}

// The extra copy engine is the core device's to make only where the hardware layer leaves it and the setting allows it:
// its stream, with the blit library's context on it.
TEST(CoreDevice, MakesTheExtraCopyEngineWhereTheHardwareLayerLeavesItAndTheSettingAllows) {
  struct Case {
    const char* name;
    HResult hardwareAnswer;
    bool allowed;
    HResult expected;
    bool makesStream;
  };
  const Case cases[] = {
      {"the hardware layer answers", HResult::Ok, true, HResult::Ok, false},
      {"the setting forbids it", HResult::False, false, HResult::False, false},
      {"made", HResult::False, true, HResult::False, true},
  };
  for (const Case& c : cases) {
    StreamBench bench;
    bench.Settings().extraEngineEnable = c.allowed;
    bench.Open();
    CoreDevice& core = *bench.device;
    bench.device->extraEngineAnswer = c.hardwareAnswer;
    EnableExtraEngineArgs args{};
    EXPECT_EQ(core.EnableExtraEngine(args), c.expected) << c.name;
    EXPECT_EQ(core.Stream(EngineType::ExtraCopy) != nullptr, c.makesStream) << c.name;
  }
}

TEST(CoreDevice, ATrimGivesBackChunksAndAResetClearsTheBindings) {
  StreamBench bench;
  HwlCmdBuffer& stream = bench.Open();
  CoreDevice& core = *bench.device;
  const size_t objects = bench.kernel.LiveObjects().size();
  bench.kernel.HoldCompletion(true);
  for (u32 i = 0; i < 4; ++i) stream.FlushAlways(FlushReason::Application);
  EXPECT_EQ(stream.WaitUntilIdle(), HResult::Ok);
  bench.kernel.HoldCompletion(false);
  EXPECT_GT(bench.kernel.LiveObjects().size(), objects);
  core.Flush(CoreDevice::kFlushAndTrim);
  EXPECT_LE(bench.kernel.LiveObjects().size(), objects);
  EXPECT_EQ(core.Bindings().dirty, DirtyState::Everything);

  StageBindings& pixel = core.Bindings().Stage(StageCode::Pixel);
  ASSERT_TRUE(pixel.interfaceIds.Resize(4) && pixel.interfaceData.Resize(4));
  pixel.interfaceCount = 4;
  core.SetPresentIdle(false);

  // The stream's reset is refused: what comes after it is not reset.
  EXPECT_EQ(core.ResetState(), HResult::Fail);
  EXPECT_TRUE(core.Bindings().dirty.Empty());
  EXPECT_TRUE(core.IsPresentIdle());
  EXPECT_EQ(core.Bindings().Stage(StageCode::Pixel).interfaceData.size(), 0u);
  EXPECT_EQ(core.Bindings().Stage(StageCode::Pixel).interfaceIds.size(), 0u);
}

// No manager of a stream's buffers can start them again from nothing, so every stream's reset is refused before the
// hardware layer's own reset would run: the predicate that was set stays set.
TEST(CoreDevice, EveryKindOfStreamRefusesAReset) {
  for (const bool chunks : {true, false}) {
    SCOPED_TRACE(chunks ? "in chunks" : "in the kernel's buffers");
    StreamBench bench;
    if (!chunks) bench.RefuseChunks();
    HwlCmdBuffer& stream = bench.Open();
    stream.SetPredicated(true);
    EXPECT_EQ(stream.Reset(), HResult::Fail);
    EXPECT_TRUE(stream.Predicate().Has(pm4::PacketFlag::Predicated));
  }
}

// A manager that can take its open buffer back, as the kernel's own buffers would let one.
class ResettableChunks final : public CmdStreamChunkManager {
 public:
  ResettableChunks(CmdStream& stream, HResult answer) : CmdStreamChunkManager(stream), answer_(answer) {}

  HResult Begin() override {
    ++begun;
    areas_[0] = CommandArea(context_.Buffers().commands);
    BeginLists();
    return HResult::Ok;
  }
  HResult Submit() override { return SubmitRender(areas_[0].UsedBytes()); }
  HResult Reset() override { return answer_; }

  u32 begun = 0;

 private:
  HResult Init() override { return context_.Create(WantedRenderSizes()); }

  const HResult answer_;
};

// Where the manager takes its buffer back, a reset forgets the modes, lets the hardware layer start its own state
// again and begins a buffer; where it cannot, nothing of that happens.
TEST(CoreDevice, AStreamWhoseManagerTakesItsBufferBackStartsAgain) {
  for (const HResult answer : {HResult::Ok, HResult::Fail}) {
    SCOPED_TRACE(answer == HResult::Ok ? "taken back" : "kept");
    StreamBench bench;
    bench.RefuseChunks();
    HwlCmdBuffer& stream = bench.Open();
    Owned<ResettableChunks> owned = MakeOwned<ResettableChunks>(stream, answer);
    ResettableChunks& chunks = *owned;
    ASSERT_EQ(chunks.RecreateContext(), HResult::Ok);
    ASSERT_EQ(stream.UseChunkManager(std::move(owned)), HResult::Ok);
    ASSERT_EQ(chunks.begun, 1u);

    stream.SetPredicated(true);
    stream.SetRequiredModes(StreamMode::Registers);
    stream.SetInstanceCount(3);
    EXPECT_EQ(stream.Reset(), answer);
    EXPECT_EQ(stream.Predicate().Has(pm4::PacketFlag::Predicated), answer != HResult::Ok);
    EXPECT_EQ(chunks.begun, answer == HResult::Ok ? 2u : 1u);
    EXPECT_EQ(stream.RequiredModes(), stream.Desc().initialModes);
    EXPECT_TRUE(stream.EmittedModes().Empty());
  }
}

// Past a stream that starts again, the device's reset runs on to the hardware layer's own, which this driver does not
// have: the bindings and the present bookkeeping are reset all the same.
TEST(CoreDevice, AResetPastItsStreamEndsAtTheHardwareLayer) {
  StreamBench bench;
  bench.RefuseChunks();
  HwlCmdBuffer& stream = bench.Open();
  Owned<ResettableChunks> owned = MakeOwned<ResettableChunks>(stream, HResult::Ok);
  ResettableChunks& chunks = *owned;
  ASSERT_EQ(chunks.RecreateContext(), HResult::Ok);
  ASSERT_EQ(stream.UseChunkManager(std::move(owned)), HResult::Ok);
  CoreDevice& core = *bench.device;
  core.Bindings().dirty = DirtyState::Everything;
  core.SetPresentIdle(false);
  stream.SetRequiredModes(StreamMode::Registers);

  EXPECT_EQ(core.ResetState(), HResult::NotImplemented);
  EXPECT_TRUE(core.Bindings().dirty.Empty());
  EXPECT_TRUE(core.IsPresentIdle());
  EXPECT_EQ(stream.RequiredModes(), stream.Desc().initialModes);
  EXPECT_EQ(chunks.begun, 2u);
}

// A manager that keeps the work queued with it and runs it when the test says that the GPU has got there.
class QueueingChunks final : public CmdStreamChunkManager {
 public:
  explicit QueueingChunks(CmdStream& stream) : CmdStreamChunkManager(stream) {}

  HResult Begin() override {
    areas_[0] = CommandArea(context_.Buffers().commands);
    BeginLists();
    return HResult::Ok;
  }
  HResult Submit() override { return SubmitRender(areas_[0].UsedBytes()); }
  HResult Reset() override {
    ++resets;
    return HResult::Ok;
  }
  std::byte* QueueCommand(u32 bytes, u32 kind, QueuedWork run) override {
    Queued& queued = queued_.emplace_back(Queued{std::vector<std::byte>(bytes), kind, run});
    return queued.record.data();
  }

  std::vector<u32> QueuedKinds() const {
    std::vector<u32> kinds;
    for (const Queued& queued : queued_) kinds.push_back(queued.kind);
    return kinds;
  }
  void RunQueued() {
    for (Queued& queued : queued_) queued.run(queued.record, queued.kind);
    queued_.clear();
  }

 private:
  struct Queued {
    std::vector<std::byte> record;
    u32 kind;
    QueuedWork run;
  };
  HResult Init() override { return context_.Create(WantedRenderSizes()); }

  std::vector<Queued> queued_;

 public:
  u32 resets = 0;
};

// A stream whose chunk manager can take back its open buffer starts it again with the modes that it begins with, none
// of them emitted yet; with the driver's own managers, which cannot, the reset fails.
TEST(CoreDevice, AStreamResetsWhereItsChunkManagerCan) {
  StreamBench bench;
  bench.RefuseChunks();
  HwlCmdBuffer& stream = bench.Open();
  const StreamModes initial = stream.RequiredModes();
  stream.SetRequiredModes(initial | StreamMode::Queries);
  (void)stream.Reserve(4, 0);
  ASSERT_EQ(stream.EmittedModes(), stream.RequiredModes());
  EXPECT_EQ(stream.Reset(), HResult::Fail);

  Owned<QueueingChunks> owned = MakeOwned<QueueingChunks>(stream);
  QueueingChunks& chunks = *owned;
  ASSERT_EQ(chunks.RecreateContext(), HResult::Ok);
  ASSERT_EQ(stream.UseChunkManager(std::move(owned)), HResult::Ok);
  stream.SetRequiredModes(initial | StreamMode::Queries);
  (void)stream.Reserve(4, 0);
  ASSERT_EQ(stream.EmittedModes(), stream.RequiredModes());
  EXPECT_EQ(stream.Reset(), HResult::Ok);
  EXPECT_EQ(chunks.resets, 1u);
  EXPECT_EQ(stream.RequiredModes(), initial);
  EXPECT_TRUE(stream.EmittedModes().Empty());
}

// A re-opened output that shaders read has its source synchronised before the GPU uses it: once when it is first
// written, and on a shared device once when it is first read before that. The work runs when the GPU gets there.
TEST(CoreDevice, AReopenedOutputThatShadersReadSynchronisesItsSourceOnce) {
  StreamBench bench;
  bench.RefuseChunks();
  HwlCmdBuffer& stream = bench.Open();
  Owned<QueueingChunks> owned = MakeOwned<QueueingChunks>(stream);
  QueueingChunks& chunks = *owned;
  ASSERT_EQ(chunks.RecreateContext(), HResult::Ok);
  ASSERT_EQ(stream.UseChunkManager(std::move(owned)), HResult::Ok);
  CoreDevice& core = *bench.device;
  TestResources resources(core);
  const TestShape shape{.bind = {BindFlag::RenderTarget, BindFlag::ShaderResource}};
  Resource& source = resources.Create(shape);
  const auto reopen = [&] {
    Vector<MipSize> sizes;
    BuildMipSizeList(1, 1, shape.width, shape.height, 1, sizes);
    ResourceCreateRequest request{};
    request.mipSizes = sizes.begin();
    request.dimension = shape.dimension;
    request.usage = ToUnderlying(ResourceUsage::Default) | kUsageSharesSource;
    request.bindFlags = shape.bind;
    request.mipLevels = request.arraySize = request.sampleCount = 1;
    request.format = shape.format;
    request.openFlags = OpenFlag::Reopened;
    request.source = &source;
    Resource* opened = core.CreateResource(request);
    EXPECT_NE(opened, nullptr);
    return opened;
  };

  Resource* opened = reopen();
  ASSERT_NE(opened, nullptr);
  opened->SubresourceAt(0).MarkUsed();
  EXPECT_TRUE(chunks.QueuedKinds().empty()) << "only a shared device synchronises before a first read";
  source.SetStateFlag(ResourceStateFlag::WrittenSinceSync, true);
  for (u32 i = 0; i < 2; ++i) opened->SubresourceAt(0).SetUsageState(UsageState::Used);
  source.SubresourceAt(0).SetUsageState(UsageState::Used);
  EXPECT_EQ(chunks.QueuedKinds(), std::vector{ToUnderlying(DeferredUsage::SyncAndMarkUsed)});
  source.SubresourceAt(0).SetUsageState(UsageState::ClearedInFull);
  chunks.RunQueued();
  EXPECT_EQ(source.SubresourceAt(0).Usage(), UsageState::Used);
  EXPECT_FALSE(source.StateFlags().Has(ResourceStateFlag::WrittenSinceSync));

  Resource* second = reopen();
  ASSERT_NE(second, nullptr);
  DeviceFlagsAccess::Set(core.Device(), DeviceFlag::Shared);
  for (u32 i = 0; i < 2; ++i) second->SubresourceAt(0).MarkUsed();
  DeviceFlagsAccess::Set(core.Device(), DeviceFlag::Shared, false);
  EXPECT_EQ(chunks.QueuedKinds(), std::vector{ToUnderlying(DeferredUsage::SyncBeforeFirstUse)});
  source.SubresourceAt(0).SetUsageState(UsageState::ClearedInFull);
  chunks.RunQueued();
  EXPECT_EQ(source.SubresourceAt(0).Usage(), UsageState::ClearedInFull);
  core.DestroyResource(second);
  core.DestroyResource(opened);
}

// The open buffer is submitted for the wait even when nothing is in it, or the wait would never end. The timed wait
// goes first, so that the fault fails the test instead of hanging it.
TEST(CoreDevice, AWaitForAnEmptyOpenBufferEnds) {
  StreamBench bench;
  HwlCmdBuffer& stream = bench.Open();
  CoreDevice& core = *bench.device;
  ASSERT_EQ(core.FrameTimer().Start(10000), HResult::Ok);
  for (bool timed : {true, false}) {
    StreamStamps ids{};
    ids[ToUnderlying(EngineType::Main)] = stream.OpenFenceId();
    const size_t submissions = bench.submissions.size();
    if (timed) {
      core.WaitForFencesTimed(ids, true);
    } else {
      core.Streams().WaitForFences(ids);
    }
    ASSERT_TRUE(core.Streams().AreFencesComplete(ids));
    EXPECT_EQ(bench.submissions.size(), submissions + 1);
  }
}

}  // namespace
}  // namespace qor::test
