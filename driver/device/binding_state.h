// What is bound to the core device's pipeline, and which parts of that the GPU has yet to be told.
#pragma once

#include "driver/device/device_objects.h"
#include "driver/services/containers/vector.h"
#include "driver/shader/stage_code.h"
#include "interface/dxgi_format.h"

namespace qor {

// The states of each stage are not named here: see StageDirtyState. Bits 39 and up are set by the hardware layer.
enum class DirtyState : u64 {
  RenderTargets = u64{1} << 20,
  DepthStencilView = u64{1} << 21,
  Blend = u64{1} << 22,
  DepthStencil = u64{1} << 23,
  Rasterizer = u64{1} << 24,
  InputLayout = u64{1} << 25,
  InputBuffers = u64{1} << 26,
  Topology = u64{1} << 27,
  Viewports = u64{1} << 28,
  Scissors = u64{1} << 29,
  StreamOutput = u64{1} << 30,
  Predication = u64{1} << 31,
  Extensions = u64{1} << 32,
  ResourceMinLod = u64{1} << 33,
  ComputeUavs = u64{1} << 38,
  ForcedSamples = u64{1} << 39,
  OcclusionCounting = u64{1} << 40,  // also: bound views wait for their resources to be expanded
  Everything = ~u64{0},
};
QOR_FLAGS(DirtyState)

enum class StageState : u32 { Shader, Resources, ConstantBuffers, Samplers };

constexpr DirtyState StageDirtyState(StageCode stage, StageState state) {
  constexpr u32 kFirstBits[kStageCodeCount] = {34, 0, 12, 16, 4, 8};
  return DirtyState(u64{1} << (kFirstBits[ToUnderlying(stage)] + ToUnderlying(state)));
}

// Unbinding leaves `count` alone; it comes down only now and then, by Trim.
template <typename Binding, u32 kSlots>
struct BindingSlots {
  static constexpr u32 kCapacity = kSlots;

  std::span<const Binding> Used() const { return std::span(slots).first(count); }
  void Trim() {
    while (count > 0 && !IsBound(slots[count - 1])) --count;
  }

  std::array<Binding, kSlots> slots{};
  u32 count = 0;  // no slot from here on is bound

 private:
  static bool IsBound(const Binding& binding) {
    if constexpr (std::is_pointer_v<Binding>) {
      return binding != nullptr;
    } else {
      return binding.buffer != nullptr;
    }
  }
};

struct StageBindings {
  void TrimCounts() {
    resourceViews.Trim();
    constantBuffers.Trim();
    samplers.Trim();
  }

  ShaderObject* shader = nullptr;
  // Both have room for the most instances set so far; the first `interfaceCount` entries are set.
  Vector<u32> interfaceIds;
  Vector<u32> interfaceData;
  u32 interfaceCount = 0;
  BindingSlots<ViewObject*, 128> resourceViews;
  BindingSlots<ConstantBufferBinding, 15> constantBuffers;
  BindingSlots<SamplerState*, 16> samplers;
  u32 hwSamplerMask = 0;  // the hardware layer's own
};

struct BufferBinding {
  bool operator==(const BufferBinding&) const = default;

  Resource* buffer = nullptr;
  u32 offset = 0;
  u32 stride = 0;  // of a vertex buffer
};

// It owns none of the objects that it names.
struct BindingState {
  static constexpr u32 kViewportCount = 16;

  StageBindings& Stage(StageCode stage) { return stages[ToUnderlying(stage)]; }
  const StageBindings& Stage(StageCode stage) const { return stages[ToUnderlying(stage)]; }
  void TrimOutputCounts() {
    renderTargets.Trim();
    computeUavs.Trim();
  }

  Flags<DirtyState> dirty;
  std::array<StageBindings, kStageCodeCount> stages;
  BindingSlots<ViewObject*, 64> computeUavs;
  std::array<BufferBinding, 4> streamOutputTargets;

  // The pixel stage's unordered-access views share these slots with the render targets.
  BindingSlots<ViewObject*, 64> renderTargets;
  u32 renderTargetViewCount = 0;
  u32 targetSampleCount = 0;
  u32 targetSampleQuality = 0;
  ViewObject* depthStencilView = nullptr;

  BlendState* blendState = nullptr;
  std::array<float, 4> blendFactor{};
  u32 sampleMask = 0;
  RasterizerState* rasterizerState = nullptr;
  DepthStencilState* depthStencilState = nullptr;
  u32 stencilRef = 0;

  u32 primitiveTopology = 0;
  ElementLayout* inputLayout = nullptr;
  BindingSlots<BufferBinding, 32> vertexBuffers;
  BufferBinding indexBuffer;
  DxgiFormat indexFormat{};
  u32 indexBufferBound = 0;

  QueryObject* predicateQuery = nullptr;
  bool predicateValue = false;

  std::array<Viewport, kViewportCount> viewports{};
  u32 viewportCount = 0;
  std::array<ddi::Rect, kViewportCount> scissorRects{};
  u32 scissorRectCount = 0;
};

// The operations by which a change of a binding is announced. These versions only set the change's dirty bit; the
// hardware layer's also note which slot it was.
class BindingOwner {
 public:
  BindingState& Bindings() { return bindings_; }
  const BindingState& Bindings() const { return bindings_; }
  void MarkDirty(Flags<DirtyState> states) { bindings_.dirty |= states; }
  // While off, a setter given what a slot already holds announces it again. The device takes it from the settings;
  // state replay and rebinding turn it off for a while.
  bool FilterRedundantSets() const { return filterRedundantSets_; }
  void SetFilterRedundantSets(bool on) { filterRedundantSets_ = on; }
  // Draws note that the bound outputs hold writes that their subresources do not know of yet.
  void NoteOutputsWritten() { outputsWritten_ = true; }

  virtual void MarkShaderDirty(StageCode stage) { MarkDirty(StageDirtyState(stage, StageState::Shader)); }
  virtual void MarkShaderResourceDirty(StageCode stage, u32 /*slot*/) {
    MarkDirty(StageDirtyState(stage, StageState::Resources));
  }
  virtual void MarkConstantBufferDirty(StageCode stage, u32 /*slot*/) {
    MarkDirty(StageDirtyState(stage, StageState::ConstantBuffers));
  }
  virtual void MarkSamplerDirty(StageCode stage, u32 /*slot*/, SamplerState* /*asPassed*/) {
    MarkDirty(StageDirtyState(stage, StageState::Samplers));
  }

  virtual void MarkInputLayoutDirty() { MarkDirty(DirtyState::InputLayout); }
  virtual void MarkVertexBufferDirty(u32 /*slot*/) { MarkDirty(DirtyState::InputBuffers); }
  virtual void MarkIndexBufferDirty() { MarkDirty(DirtyState::InputBuffers); }
  virtual void MarkTopologyDirty() { MarkDirty(DirtyState::Topology); }
  virtual void MarkStreamOutputTargetDirty(u32 /*target*/) { MarkDirty(DirtyState::StreamOutput); }
  virtual void MarkViewportsDirty(u32 /*first*/, u32 /*count*/) { MarkDirty(DirtyState::Viewports); }
  virtual void ClearViewports(u32 /*first*/, u32 /*count*/) { MarkDirty(DirtyState::Viewports); }
  virtual void MarkScissorRectDirty(u32 /*index*/) { MarkDirty(DirtyState::Scissors); }
  virtual void MarkRasterizerStateDirty() { MarkDirty(DirtyState::Rasterizer); }

  virtual void MarkOutputSlotDirty(ViewObject* /*old*/, u32 /*slot*/, u32 /*initialCount*/) {
    MarkDirty(DirtyState::RenderTargets);
  }
  virtual void MarkComputeUavDirty(ViewObject* /*old*/, ViewObject* /*view*/, u32 /*slot*/, u32 /*initialCount*/) {
    MarkDirty(DirtyState::ComputeUavs);
  }
  virtual void OnOutputViewBound(ViewObject* /*view*/, u32 /*slot*/) {}
  virtual void OnComputeUavBound(ViewObject* /*view*/, u32 /*slot*/) {}
  virtual void MarkBlendStateDirty() { MarkDirty(DirtyState::Blend); }
  virtual void MarkDepthStencilViewDirty() { MarkDirty(DirtyState::DepthStencilView); }
  virtual void MarkDepthStencilStateDirty() { MarkDirty(DirtyState::DepthStencil); }

  virtual void MarkPredicationDirty() { MarkDirty(DirtyState::Predication); }
  virtual void MarkResourceMinLodDirty(Resource* /*resource*/, float /*minLod*/) {
    MarkDirty(DirtyState::ResourceMinLod);
  }

 protected:
  ~BindingOwner() = default;

  BindingState bindings_;
  bool filterRedundantSets_ = true;
  bool outputsWritten_ = false;
};

}  // namespace qor
