// Sending the pipeline state again: to a layer of the chain, from the core device's bindings, or by the runtime.
#include <gtest/gtest.h>

#include <set>
#include <utility>

#include "driver/device/layer_chain.h"
#include "driver/device/view_object.h"
#include "driver/services/settings/settings_block.h"
#include "host/layered/recording_layer.h"
#include "tests/driver/device/test_resources.h"
#include "tests/support/core_fixture.h"

namespace qor::test {
namespace {

using host::ArrivedCall;
using host::RecordingLayer;

// Replays pipeline state and checks which calls come out, in what order and with which arguments.
// ReplayState takes a position in the layer chain and a set of dirty bits. It sends the core's
// bindings to the recording layer there, or, when the settings ask for it, calls the runtime's
// callbacks, which note themselves in a list shared by the tests. Settings and callbacks are put
// in place before CreateDevice, and the recorder is added after it. The redundant-set filter is
// expected to be on after a replay.
struct StateReplay : testing::Test {
  // A recorder at the bottom of the chain, where the core device's own calls to the chain would arrive.
  RecordingLayer& Recorder() {
    auto recorder = MakeOwned<RecordingLayer>(driver.Device(), RecordingLayer::Mode::Stop);
    // The reference is taken before the move, which empties the owning pointer. From then on the
    // chain owns the layer, so the reference is good only while the chain holds it. Each call adds
    // a further recorder.
    RecordingLayer& layer = *recorder;
    driver.Device().Chain().InsertAboveCore(std::move(recorder));
    return layer;
  }
  u32 PositionOf(const DdiLayer& layer) { return driver.Device().Chain().PositionOf(layer); }

  static std::vector<LayerOp> Ops(const std::vector<ArrivedCall>& calls) {
    std::vector<LayerOp> ops;
    for (const ArrivedCall& call : calls) ops.push_back(call.op);
    return ops;
  }

  CoreDriver driver;
};

TEST_F(StateReplay, AFullReplaySendsEveryGroupInItsOrder) {
  ASSERT_EQ(driver.CreateDevice(), HResult::Ok);
  RecordingLayer& recorder = Recorder();
  // Written straight into the bindings, so no set call passes through the chain beforehand and the
  // recorder sees the replay alone.
  driver.Core().Bindings().primitiveTopology = 5;
  driver.Core().ReplayState(PositionOf(recorder), DirtyState::Everything);
  using enum LayerOp;
  // The order is part of the contract: output state first, then the geometry stage, input
  // assembly, pixel stage, rasteriser and stream output, and then the vertex, hull, domain and
  // compute stages. Within a stage it is shader, constant buffers, resources, samplers, with the
  // compute views last. Groups with nothing bound are sent too.
  const std::vector<LayerOp> expected = {SetBlendState,
                                         SetRenderTargets,
                                         SetOutputUnorderedAccessViews,
                                         SetDepthStencilState,
                                         SetGeometryShader,
                                         SetGeometryConstantBuffers,
                                         SetGeometryShaderResources,
                                         SetGeometrySamplers,
                                         SetVertexBuffers,
                                         SetIndexBuffer,
                                         SetInputLayout,
                                         SetPrimitiveTopology,
                                         SetPixelShader,
                                         SetPixelConstantBuffers,
                                         SetPixelShaderResources,
                                         SetPixelSamplers,
                                         SetRasterizerState,
                                         SetScissorRects,
                                         SetStreamOutputTargets,
                                         SetViewports,
                                         SetVertexShader,
                                         SetVertexConstantBuffers,
                                         SetVertexShaderResources,
                                         SetVertexSamplers,
                                         SetHullShader,
                                         SetHullConstantBuffers,
                                         SetHullShaderResources,
                                         SetHullSamplers,
                                         SetDomainShader,
                                         SetDomainConstantBuffers,
                                         SetDomainShaderResources,
                                         SetDomainSamplers,
                                         SetComputeShader,
                                         SetComputeConstantBuffers,
                                         SetComputeShaderResources,
                                         SetComputeSamplers,
                                         SetComputeUnorderedAccessViews};
  const std::vector<ArrivedCall> arrived = recorder.Take();
  EXPECT_EQ(Ops(arrived), expected);
  // Entry 11 is SetPrimitiveTopology, which must carry the 5 stored above.
  EXPECT_EQ(arrived[11].arguments, std::vector<u64>{5});
  EXPECT_TRUE(driver.reportedErrors.empty());
}

TEST_F(StateReplay, OneBitSendsOneGroupAndTheFilterIsOnAfterwards) {
  // The filter starts off, so finding it on at the end shows that the replay turned it on, even
  // one of a single group.
  driver.Settings().filterRedundantSets = false;
  ASSERT_EQ(driver.CreateDevice(), HResult::Ok);
  EXPECT_FALSE(driver.Core().FilterRedundantSets());
  RecordingLayer& recorder = Recorder();
  driver.Core().ReplayState(PositionOf(recorder), StageDirtyState(StageCode::Pixel, StageState::Samplers));
  EXPECT_EQ(Ops(recorder.Take()), std::vector<LayerOp>{LayerOp::SetPixelSamplers});
  EXPECT_TRUE(driver.Core().FilterRedundantSets());
}

// The render targets go up to the first unordered-access view, which with the slots after it goes second.
TEST_F(StateReplay, SplitsTheOutputSlotsAtTheFirstUnorderedAccessView) {
  ASSERT_EQ(driver.CreateDevice(), HResult::Ok);
  TestResources resources(driver.Core());
  TestShape shape;
  // One texture allows both uses, so the views differ only in their flags and the split must
  // follow from the flag.
  shape.bind = BindFlag::RenderTarget | BindFlag::UnorderedAccess;
  Resource& texture = resources.Create(shape);
  auto view = [&](Flags<ViewFlag> flags) {
    auto made = std::make_unique<ViewObject>(driver.Core(), ViewKind::RenderTarget);
    const ViewRequest request{.resource = &texture,
                              .format = texture.Desc().format,
                              .dimension = ViewDimension::Texture2D,
                              .mipCount = 1,
                              .count = 1,
                              .flags = flags.Bits()};
    EXPECT_EQ(made->Init(request, 0), HResult::Ok);
    return made;
  };
  const auto target = view({}), unordered = view(ViewFlag::UnorderedAccess), depth = view({});
  BindingState& bindings = driver.Core().Bindings();
  struct Case {
    std::vector<ViewObject*> slots;
    u32 targets;
  };
  // The number is how many slots go out as render targets. In the third case the split is at slot
  // 1: one target goes first, then three slots, among them a null and a plain target, because
  // nothing after the first unordered view returns to the first call. A null slot does not split.
  // Without an unordered view all the slots are targets and the second call is still sent, with
  // none.
  const Case cases[] = {
      {{}, 0},
      {{target.get(), nullptr, target.get()}, 3},
      {{target.get(), unordered.get(), nullptr, target.get()}, 1},
      {{unordered.get(), target.get()}, 0},
  };
  for (const Case& c : cases) {
    // Slots past the new count keep views of the case before. The last case fills two slots after
    // one of four, so the replay has to stop at the count.
    std::ranges::copy(c.slots, bindings.renderTargets.slots.begin());
    bindings.renderTargets.count = u32(c.slots.size());
    bindings.depthStencilView = depth.get();
    RecordingLayer& recorder = Recorder();
    driver.Core().ReplayState(PositionOf(recorder), DirtyState::RenderTargets);
    const std::vector<ArrivedCall> calls = recorder.Take();
    ASSERT_EQ(Ops(calls), (std::vector{LayerOp::SetRenderTargets, LayerOp::SetOutputUnorderedAccessViews}));
    const std::span<ViewObject* const> slots = bindings.renderTargets.Used();
    const u32 rest = u32(slots.size()) - c.targets;
    EXPECT_EQ(calls[0].arguments[0], host::Fingerprint<DdiLayer::Views>(slots.first(c.targets)));
    EXPECT_EQ(calls[0].arguments[1], 0u);
    EXPECT_EQ(calls[0].arguments[2], reinterpret_cast<std::uintptr_t>(depth.get()));
    const host::Fingerprints& second = calls[1].arguments;
    // The second call begins where the first ended. For the third case it carries start 1, the
    // views of slots 1 to 3, and then the range again as start 1 and count 3.
    EXPECT_EQ(second[0], c.targets);
    EXPECT_EQ(second[1], host::Fingerprint<DdiLayer::Views>(slots.subspan(c.targets)));
    EXPECT_EQ(second[3], c.targets);
    EXPECT_EQ(second[4], rest);
  }
  // The bindings hold plain pointers to views that are destroyed when this body ends, while the
  // driver lives on in the fixture. They are cleared so that nothing reaches a dead view during
  // teardown.
  bindings = {};
  EXPECT_TRUE(driver.reportedErrors.empty());
}

// Which of the runtime's callbacks was called, and with how many slots.
std::vector<std::pair<u32, u32>> runtimeCalls;

// A callback is not told which slot it sits in, so each slot gets its own instantiation with the
// number built in. The calls land in a global list, which a test must clear before it counts them.
template <u32 kSlot>
void RecordRuntimeCall(RuntimeHandle, u32 first, u32 count) {
  EXPECT_EQ(first, 0u);
  runtimeCalls.emplace_back(kSlot, count);
}

// Expands to one function for each index in order, so the callback at position n records n.
template <size_t... kSlots>
StateReplayCallbacks RecordingCallbacks(std::index_sequence<kSlots...>) {
  return {{&RecordRuntimeCall<kSlots>...}};
}

TEST_F(StateReplay, TheRuntimeSendsItsOwnCopyInTheSameOrderAndThenTheFilterSize) {
  const StateReplayCallbacks callbacks =
      RecordingCallbacks(std::make_index_sequence<StateReplayCallbacks::kSlotCount>());
  runtimeCalls.clear();
  // Only the address is handed over, so the table has to outlive the device's use of it.
  driver.stateReplay = &callbacks;
  driver.Settings().replayThroughRuntime = true;
  ASSERT_EQ(driver.CreateDevice(), HResult::Ok);
  RecordingLayer& recorder = Recorder();
  driver.Core().ReplayState(PositionOf(recorder), DirtyState::Everything);
  // The runtime was asked to send its state and these callbacks only take notes, so nothing may
  // arrive at the layer.
  EXPECT_TRUE(recorder.Take().empty());

  // The ranges: constant buffers, views, samplers, vertex buffers and compute views.
  const std::set<u32> ranged = {10, 15, 16, 8, 6, 2, 4, 1, 13, 14, 29, 26, 28, 33, 30, 32, 39, 35, 38, 36};
  std::vector<std::pair<u32, u32>> expected;
  // There are 37 calls: 36 groups of state, then slot 25 for the filter size. The layer's replay
  // also has 37, but there the outputs take two calls and no filter size follows. Slots listed in
  // ranged get the count for all slots, the others 0.
  for (u32 slot : {18, 17, 19, 11, 10, 15, 16, 8,  9,  7,  12, 3,  6,  2,  4,  20, 23, 21, 22,
                   5,  1,  13, 14, 27, 29, 26, 28, 31, 33, 30, 32, 37, 39, 35, 38, 36, 25}) {
    expected.emplace_back(slot, ranged.contains(slot) ? StateReplayCallbacks::kAllSlots : 0);
  }
  EXPECT_EQ(runtimeCalls, expected);
  EXPECT_TRUE(driver.Core().FilterRedundantSets());

  runtimeCalls.clear();
  driver.Core().ReplayState(PositionOf(recorder), StageDirtyState(StageCode::Pixel, StageState::Samplers));
  // Even a replay of one group ends with the filter size: slot 4 for the pixel samplers, then slot
  // 25.
  EXPECT_EQ(runtimeCalls, (std::vector<std::pair<u32, u32>>{{4, StateReplayCallbacks::kAllSlots}, {25, 0}}));
}

TEST_F(StateReplay, ARuntimeThatCannotSendSomeOfItsStateIsToldSo) {
  StateReplayCallbacks callbacks = RecordingCallbacks(std::make_index_sequence<StateReplayCallbacks::kSlotCount>());
  // Slot 4 sends the pixel samplers. Leaving it out makes 36 calls of 37: the rest must still be
  // sent, and the gap is reported once.
  callbacks.slots[4] = nullptr;
  driver.stateReplay = &callbacks;
  driver.Settings().replayThroughRuntime = true;
  ASSERT_EQ(driver.CreateDevice(), HResult::Ok);
  RecordingLayer& recorder = Recorder();

  runtimeCalls.clear();
  driver.Core().ReplayState(PositionOf(recorder), DirtyState::Everything);
  EXPECT_EQ(runtimeCalls.size(), 36u);
  EXPECT_EQ(driver.reportedErrors, std::vector{HResult::NotImplemented});
  EXPECT_TRUE(driver.Core().FilterRedundantSets());

  driver.reportedErrors.clear();
  // This group does not use the missing callback, so the gap goes unreported.
  driver.Core().ReplayState(PositionOf(recorder), StageDirtyState(StageCode::Pixel, StageState::Shader));
  EXPECT_TRUE(driver.reportedErrors.empty());

  driver.DestroyDevice();
  // With no table at all, and the setting still asking for the runtime, there is again a single
  // error, not one for each group. The table is changed between destroying and creating the
  // device, so that the new device starts without it.
  driver.stateReplay = nullptr;
  ASSERT_EQ(driver.CreateDevice(), HResult::Ok);
  runtimeCalls.clear();
  driver.Core().ReplayState(PositionOf(Recorder()), DirtyState::Everything);
  EXPECT_TRUE(runtimeCalls.empty());
  EXPECT_EQ(driver.reportedErrors, std::vector{HResult::NotImplemented});
}

// On request, every draw first has the whole state sent again.
TEST_F(StateReplay, EachDrawReplaysTheWholeStateWhenTheSettingsAskForIt) {
  const StateReplayCallbacks callbacks =
      RecordingCallbacks(std::make_index_sequence<StateReplayCallbacks::kSlotCount>());
  driver.stateReplay = &callbacks;
  driver.Settings().replayThroughRuntime = true;
  driver.Settings().replayStateEachDraw = true;
  ASSERT_EQ(driver.CreateDevice(), HResult::Ok);
  // The second draw shows that the replay is not a one-time step after creation.
  for (u32 draw = 1; draw <= 2; ++draw) {
    runtimeCalls.clear();
    driver.Core().Draw(3, 0);
    // This must be an assertion that stops the test, since back() on an empty list is undefined.
    ASSERT_EQ(runtimeCalls.size(), 37u) << draw;
    EXPECT_EQ(runtimeCalls.back().first, 25u);
  }
  EXPECT_TRUE(driver.Core().FilterRedundantSets());
}

}  // namespace
}  // namespace qor::test
