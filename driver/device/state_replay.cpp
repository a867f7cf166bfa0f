// Sending the device's pipeline state again, so that a layer and everything below it receives every binding as if the
// application had just set it: through the layer chain from the core device's bindings, or by asking the runtime to
// send its own copy.
#include "driver/device/core_device.h"
#include "driver/device/layer_chain.h"
#include "driver/device/view_object.h"
#include "driver/services/ddi_device.h"
#include "driver/services/settings/settings_block.h"
#include "interface/kernel_callbacks.h"

namespace qor {
namespace {

// Sent for every unordered-access view, because a replay must not reset the hidden counter of an
// append or counter buffer; in Direct3D 11 an initial count of -1 leaves it as it is.
constexpr u32 kNoInitialCount = 0xFFFFFFFF;
constexpr u32 kTextFilterSizeSlot = 25;
constexpr u32 kNoSlot = ~0u;

// Who receives the state again.
struct Replay {
  DdiLayer& Callee(LayerOp op) const { return chain.Callee(position, op); }

  const LayerChain& chain;
  u32 position;
  const BindingState& bindings;
  CoreDevice& core;
};

// The layer operations of one stage, in the order in which its state groups are sent.
struct StageOps {
  // The LayerOp finds the layer and the member pointer beside it is the method called there, so
  // the two must name the same operation.
  LayerOp shader, constantBuffers, resources, samplers;
  void (DdiLayer::*setShader)(ShaderObject*);
  void (DdiLayer::*setConstantBuffers)(u32, DdiLayer::ConstantBuffers);
  void (DdiLayer::*setResources)(u32, DdiLayer::Views);
  void (DdiLayer::*setSamplers)(u32, DdiLayer::Samplers);
};

// Both halves are pasted from one stage name, which keeps them in step: Hull gives
// LayerOp::SetHullShader and &DdiLayer::SetHullShader.
#define QOR_STAGE_OPS(Stage)                                                                                  \
  StageOps {                                                                                                  \
    LayerOp::Set##Stage##Shader, LayerOp::Set##Stage##ConstantBuffers, LayerOp::Set##Stage##ShaderResources,  \
        LayerOp::Set##Stage##Samplers, &DdiLayer::Set##Stage##Shader, &DdiLayer::Set##Stage##ConstantBuffers, \
        &DdiLayer::Set##Stage##ShaderResources, &DdiLayer::Set##Stage##Samplers                               \
  }

StageOps OpsOf(StageCode stage) {
  switch (stage) {
    case StageCode::Vertex: return QOR_STAGE_OPS(Vertex);
    case StageCode::Hull: return QOR_STAGE_OPS(Hull);
    case StageCode::Domain: return QOR_STAGE_OPS(Domain);
    case StageCode::Geometry: return QOR_STAGE_OPS(Geometry);
    case StageCode::Pixel: return QOR_STAGE_OPS(Pixel);
    case StageCode::Compute: return QOR_STAGE_OPS(Compute);
  }
  return QOR_STAGE_OPS(Vertex);
}
#undef QOR_STAGE_OPS

// Sends one of the stage's four groups: the operation picks the layer, and the member pointer is
// then called on it. The three ranged groups start at slot 0 and go no further than Used(), so
// slots past that are not mentioned to the layer.
void ReplayStage(const Replay& replay, StageCode stage, StageState state) {
  const StageOps ops = OpsOf(stage);
  const StageBindings& bindings = replay.bindings.Stage(stage);
  switch (state) {
    case StageState::Shader: return (replay.Callee(ops.shader).*ops.setShader)(bindings.shader);
    case StageState::ConstantBuffers:
      return (replay.Callee(ops.constantBuffers).*ops.setConstantBuffers)(0, bindings.constantBuffers.Used());
    case StageState::Resources:
      return (replay.Callee(ops.resources).*ops.setResources)(0, bindings.resourceViews.Used());
    case StageState::Samplers: return (replay.Callee(ops.samplers).*ops.setSamplers)(0, bindings.samplers.Used());
  }
}

void ReplayBlend(const Replay& replay) {
  const BindingState& b = replay.bindings;
  replay.Callee(LayerOp::SetBlendState).SetBlendState(b.blendState, b.blendFactor.data(), b.sampleMask);
}

// The render targets come first in the output slots, the pixel stage's unordered-access views after them.
void ReplayOutputs(const Replay& replay) {
  const BindingState& b = replay.bindings;
  const std::span<ViewObject* const> outputs = b.renderTargets.Used();
  // The first unordered-access view splits the list. With a target, an empty slot and two
  // unordered-access views, targets is 2 and unordered holds 2: the empty slot counts as a target,
  // which keeps the later slot numbers right. Without such a view, find_if gives the end, all
  // outputs are targets and unordered is empty.
  const auto firstUnordered =
      std::ranges::find_if(outputs, [](const ViewObject* view) { return view && view->IsUnorderedAccess(); });
  const u32 targets = u32(firstUnordered - outputs.begin());
  const std::span<ViewObject* const> unordered = outputs.subspan(targets);
  // As long as the slot table, so there is a count for each view however the outputs are split.
  std::array<u32, decltype(b.renderTargets)::kCapacity> noInitialCounts;
  noInitialCounts.fill(kNoInitialCount);
  replay.Callee(LayerOp::SetRenderTargets).SetRenderTargets(outputs.first(targets), 0, b.depthStencilView);
  // Made even when unordered is empty, so the layer hears that there are no such views. The views
  // begin at the slot after the last target.
  replay.Callee(LayerOp::SetOutputUnorderedAccessViews)
      .SetOutputUnorderedAccessViews(targets, unordered, noInitialCounts.data(), targets, u32(unordered.size()));
}

void ReplayDepthStencil(const Replay& replay) {
  const BindingState& b = replay.bindings;
  replay.Callee(LayerOp::SetDepthStencilState).SetDepthStencilState(b.depthStencilState, b.stencilRef);
}

// The bindings keep one record per slot, while the layer takes three parallel arrays. An empty
// slot inside the used range keeps its place, as index i means slot i in all three.
void ReplayInputBuffers(const Replay& replay) {
  const BindingState& b = replay.bindings;
  const auto used = b.vertexBuffers.Used();
  constexpr u32 kSlots = decltype(b.vertexBuffers)::kCapacity;
  std::array<Resource*, kSlots> buffers{};
  std::array<u32, kSlots> strides{}, offsets{};
  for (size_t i = 0; i < used.size(); ++i) {
    buffers[i] = used[i].buffer;
    strides[i] = used[i].stride;
    offsets[i] = used[i].offset;
  }
  replay.Callee(LayerOp::SetVertexBuffers)
      .SetVertexBuffers(0, std::span(buffers).first(used.size()), strides.data(), offsets.data());
  replay.Callee(LayerOp::SetIndexBuffer).SetIndexBuffer(b.indexBuffer.buffer, b.indexFormat, b.indexBuffer.offset);
}

void ReplayInputLayout(const Replay& replay) {
  replay.Callee(LayerOp::SetInputLayout).SetInputLayout(replay.bindings.inputLayout);
}

void ReplayTopology(const Replay& replay) {
  replay.Callee(LayerOp::SetPrimitiveTopology).SetPrimitiveTopology(replay.bindings.primitiveTopology);
}

void ReplayRasterizer(const Replay& replay) {
  replay.Callee(LayerOp::SetRasterizerState).SetRasterizerState(replay.bindings.rasterizerState);
}

void ReplayScissors(const Replay& replay) {
  const BindingState& b = replay.bindings;
  replay.Callee(LayerOp::SetScissorRects).SetScissorRects(std::span(b.scissorRects).first(b.scissorRectCount), 0);
}

void ReplayStreamOutput(const Replay& replay) {
  const auto& targets = replay.bindings.streamOutputTargets;
  // There is no count of used targets, so every slot is sent, empty ones included. The reference
  // is stripped from the type first because tuple_size_v does not accept one.
  std::array<Resource*, std::tuple_size_v<std::remove_cvref_t<decltype(targets)>>> buffers{};
  std::array<u32, buffers.size()> offsets{};
  for (size_t i = 0; i < targets.size(); ++i) {
    buffers[i] = targets[i].buffer;
    offsets[i] = targets[i].offset;
  }
  replay.Callee(LayerOp::SetStreamOutputTargets).SetStreamOutputTargets(buffers, offsets.data(), 0);
}

void ReplayViewports(const Replay& replay) {
  const BindingState& b = replay.bindings;
  replay.Callee(LayerOp::SetViewports).SetViewports(std::span(b.viewports).first(b.viewportCount), 0);
}

// These views have a table of their own, apart from the unordered-access views that ReplayOutputs
// finds among the render targets.
void ReplayComputeUavs(const Replay& replay) {
  std::array<u32, decltype(replay.bindings.computeUavs)::kCapacity> initialCounts;
  initialCounts.fill(kNoInitialCount);
  replay.Callee(LayerOp::SetComputeUnorderedAccessViews)
      .SetComputeUnorderedAccessViews(0, replay.bindings.computeUavs.Used(), initialCounts.data());
}

// One state group: the bits that ask for it, how the chain receives it, and the runtime's slot (or slots) for it.
struct ReplayRow {
  // One bit in common with the mask is enough: the outputs row carries two, so a mask with
  // DepthStencilView alone still sends the render targets.
  Flags<DirtyState> bits;
  // Null for a stage group; ReplayState then calls ReplayStage with the stage and state below,
  // which are otherwise placeholders that nothing reads.
  void (*replay)(const Replay&);
  StageCode stage;
  StageState state;
  u32 runtimeSlot;
  u32 secondRuntimeSlot = kNoSlot;
  // Asks the first callback for all slots of the group. The second is called without a range
  // whatever this says.
  bool ranged = false;
};

constexpr ReplayRow Row(DirtyState bit, void (*replay)(const Replay&), u32 slot, u32 second = kNoSlot,
                        bool ranged = false) {
  return {bit, replay, StageCode::Vertex, StageState::Shader, slot, second, ranged};
}
constexpr ReplayRow StageRow(StageCode stage, StageState state, u32 slot) {
  // A stage has one shader but many buffers, views and samplers, so only the shader is sent
  // without a range.
  return {StageDirtyState(stage, state), nullptr, stage, state, slot, kNoSlot, state != StageState::Shader};
}

// Both routes walk this table from top to bottom, so its order is the order of sending. The slot
// numbers index StateReplayCallbacks::slots and must agree with it. The outputs row is written out
// in full because Row takes a single bit. A mask with only the hull samplers' bit calls
// SetHullSamplers on one route and slots[28] on the other.
constexpr ReplayRow kRows[] = {
    Row(DirtyState::Blend, ReplayBlend, 18),
    {DirtyState::RenderTargets | DirtyState::DepthStencilView, ReplayOutputs, StageCode::Vertex, StageState::Shader,
     17},
    Row(DirtyState::DepthStencil, ReplayDepthStencil, 19),
    StageRow(StageCode::Geometry, StageState::Shader, 11),
    StageRow(StageCode::Geometry, StageState::ConstantBuffers, 10),
    StageRow(StageCode::Geometry, StageState::Resources, 15),
    StageRow(StageCode::Geometry, StageState::Samplers, 16),
    Row(DirtyState::InputBuffers, ReplayInputBuffers, 8, 9, true),
    Row(DirtyState::InputLayout, ReplayInputLayout, 7),
    Row(DirtyState::Topology, ReplayTopology, 12),
    StageRow(StageCode::Pixel, StageState::Shader, 3),
    StageRow(StageCode::Pixel, StageState::ConstantBuffers, 6),
    StageRow(StageCode::Pixel, StageState::Resources, 2),
    StageRow(StageCode::Pixel, StageState::Samplers, 4),
    Row(DirtyState::Rasterizer, ReplayRasterizer, 20),
    Row(DirtyState::Scissors, ReplayScissors, 23),
    Row(DirtyState::StreamOutput, ReplayStreamOutput, 21),
    Row(DirtyState::Viewports, ReplayViewports, 22),
    StageRow(StageCode::Vertex, StageState::Shader, 5),
    StageRow(StageCode::Vertex, StageState::ConstantBuffers, 1),
    StageRow(StageCode::Vertex, StageState::Resources, 13),
    StageRow(StageCode::Vertex, StageState::Samplers, 14),
    StageRow(StageCode::Hull, StageState::Shader, 27),
    StageRow(StageCode::Hull, StageState::ConstantBuffers, 29),
    StageRow(StageCode::Hull, StageState::Resources, 26),
    StageRow(StageCode::Hull, StageState::Samplers, 28),
    StageRow(StageCode::Domain, StageState::Shader, 31),
    StageRow(StageCode::Domain, StageState::ConstantBuffers, 33),
    StageRow(StageCode::Domain, StageState::Resources, 30),
    StageRow(StageCode::Domain, StageState::Samplers, 32),
    StageRow(StageCode::Compute, StageState::Shader, 37),
    StageRow(StageCode::Compute, StageState::ConstantBuffers, 39),
    StageRow(StageCode::Compute, StageState::Resources, 35),
    StageRow(StageCode::Compute, StageState::Samplers, 38),
    Row(DirtyState::ComputeUavs, ReplayComputeUavs, 36, kNoSlot, true),
};

// Answers whether the runtime offers the callback.
[[nodiscard]] bool CallRuntime(const StateReplayCallbacks& callbacks, RuntimeHandle device, u32 slot, bool ranged) {
  const StateReplayCallbacks::Replay replay = callbacks.slots[slot];
  if (!replay) return false;
  replay(device, 0, ranged ? StateReplayCallbacks::kAllSlots : 0);
  return true;
}

}  // namespace

void CoreDevice::ReplayState(u32 position, Flags<DirtyState> mask) {
  // What is replayed equals what is already bound, so a filter of repeated sets would drop it; the
  // flag stays off until the last group is sent. It is set to true at the end, not put back to
  // what it was.
  filterRedundantSets_ = false;
  if (Settings().replayThroughRuntime) {
    ReplayStateThroughRuntime(mask);
  } else {
    const Replay replay{Device().Chain(), position, Bindings(), *this};
    for (const ReplayRow& row : kRows) {
      if ((mask & row.bits).Empty()) continue;
      if (row.replay) {
        row.replay(replay);
      } else {
        ReplayStage(replay, row.stage, row.state);
      }
    }
  }
  filterRedundantSets_ = true;
}

// A runtime that offers no way to send its state again cannot be asked to. One that lacks the way for some groups
// still sends the others, and the device is told that the replay was not whole.
void CoreDevice::ReplayStateThroughRuntime(Flags<DirtyState> mask) {
  const StateReplayCallbacks* callbacks = Device().StateReplay();
  if (!callbacks) return NotImplemented<void>(Device());
  const RuntimeHandle device = Device().RuntimeDevice();
  bool whole = true;
  for (const ReplayRow& row : kRows) {
    if ((mask & row.bits).Empty()) continue;
    // &= does not stop at a false operand as && would, so a missing callback spoils the result
    // without holding back the later calls.
    whole &= CallRuntime(*callbacks, device, row.runtimeSlot, row.ranged);
    if (row.secondRuntimeSlot != kNoSlot) whole &= CallRuntime(*callbacks, device, row.secondRuntimeSlot, false);
  }
  // No row and no bit stands for this slot, so it is asked for in each replay through the runtime,
  // even with an empty mask, and its absence also makes the replay incomplete.
  whole &= CallRuntime(*callbacks, device, kTextFilterSizeSlot, false);
  if (!whole) NotImplemented<void>(Device());
}

}  // namespace qor
