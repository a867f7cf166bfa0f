// The object behind a command list's handle. It keeps the Direct3D 12 state, and commits what changed when a draw or a
// dispatch needs it.
#pragma once

#include "driver/d3d12/cmdlist/hwl_command_list.h"
#include "driver/d3d12/cmdlist/root_arguments.h"

namespace qor {

class DdiDescriptorHeap;
class DdiPipelineState;

enum class BindPoint { Graphics, Compute };

// The calls that draw or dispatch, and why one is dropped. A dropped call fails the list, or finds it failed.
enum class DrawingCall : u8 { DrawInstanced, DrawIndexedInstanced, Dispatch, ExecuteIndirect };
enum class DropCause : u8 {
  NoPipeline,          // none of the kind that the call needs is bound
  FailedBefore,        // an earlier call failed the list
  NotPatches,          // the pipeline draws patches, and the topology makes none
  FewerControlPoints,  // the hull shader would read beyond its patch, in the next one or past the group's
  PatchesDoNotFit,     // not one patch of the topology's size fits where the pipeline's hull stage keeps its patches
  TooManyGroups,
};
struct DroppedCall {
  DrawingCall call;
  DropCause cause;
  HResult result;

  bool operator==(const DroppedCall&) const = default;
};

// The first error of a recording is reported at the call that makes it, and so is each draw or dispatch dropped after
// it; Close reports it again. The runtime hears of them through its handle of the list.
class DdiCommandList {
 public:
  DdiCommandList(Ddi12Device& device, u32 gpu, EngineKind engine, const ddi::CreateCommandListArgs& args);
  DdiCommandList(const DdiCommandList&) = delete;
  DdiCommandList& operator=(const DdiCommandList&) = delete;
  ~DdiCommandList() { Detach(); }

  Ddi12Device& Device() const { return device_; }
  u32 Gpu() const { return gpu_; }
  HwlZuCmdList& Hwl() { return hwl_; }
  bool HasMarkers() const { return state_.hasMarkers; }

  // Records with `allocator` until the list closes. The list starts with no pipeline: the runtime binds
  // `initialState` itself once the list records again.
  void Reset(DdiCommandAllocator& allocator, ddi::HPipelineState initialState, Flags<ddi::CommandListFlag> flags);
  void Close();
  // The allocator that the list records with, if it is open.
  DdiCommandAllocator* Allocator() const { return allocator_; }
  // Its allocator is going away.
  void ForgetAllocator() { allocator_ = nullptr; }

  void SetPipelineState(const DdiPipelineState* pipeline);
  RootArguments& Root(BindPoint point) { return point == BindPoint::Graphics ? graphicsRoot_ : computeRoot_; }
  void SetRootSignature(BindPoint point, const DdiDescriptorLayout* signature);
  void SetRootArgument(BindPoint point, u32 parameter, u32 offset, pm4::Dwords values);
  void SetRootTable(BindPoint point, u32 parameter, ddi::GpuDescriptor table);
  void ClearRootArguments();

  // Only a graphics list acts on these.
  void SetTopology(ddi::Topology topology);
  void SetViewports(std::span<const ddi::Viewport> viewports);
  void SetScissorRects(std::span<const ddi::Rect> rects);
  void SetBlendFactor(std::span<const float, 4> factor);
  void SetStencilRef(u8 reference);
  void SetIndexBuffer(const ddi::IndexBufferView* view);
  // Null views unbind.
  void SetVertexBuffers(u32 first, u32 count, const ddi::VertexBufferView* views);
  void SetStreamOutputTargets(u32 first, u32 count, const ddi::StreamOutputView* views);
  void SetRenderTargets(u32 count, const ddi::CpuDescriptor* targets, bool contiguous, const ddi::CpuDescriptor* depth);
  // A heap takes the place of the one bound of its type.
  void SetDescriptorHeap(const DdiDescriptorHeap& heap);
  const DdiDescriptorHeap* DescriptorHeap(ddi::DescriptorHeapType type) const {
    return state_.descriptorHeaps[ToUnderlying(type)];
  }

  // These commit what is dirty. False when the draw or dispatch is dropped, which they report.
  [[nodiscard]] bool PrepareDraw(DrawingCall call);
  [[nodiscard]] bool PrepareDispatch(DrawingCall call);
  void Drop(DrawingCall call, DropCause cause);
  // The first call of the recording that was dropped.
  const std::optional<DroppedCall>& FirstDropped() const { return state_.firstDropped; }

  void ExecuteBundle(const DdiCommandList& bundle);
  void SetMarker();
  // The recording presents an image.
  void MarkPresenting() { state_.presenting = true; }
  bool IsPresenting() const { return state_.presenting; }

  // After the driver's own passes have used the hardware list, these bring the application's bindings back.
  void RestoreComputeState();
  void RestoreGraphicsState();
  // A barrier that has waited for all earlier work spares the next of those passes its own wait.
  void SkipNextFlush() { state_.skipNextFlush = true; }
  bool TakeSkipNextFlush() { return std::exchange(state_.skipNextFlush, false); }

 private:
  enum class Dirty : u32 { Topology = 1 << 0, Scissors = 1 << 1 };

  struct State {
    bool hasMarkers = false;
    bool skipNextFlush = false;
    bool presenting = false;
    Flags<Dirty> dirty;
    const DdiPipelineState* pipeline = nullptr;
    const HwlZuGfxPso* graphics = nullptr;  // these two are the pipeline's, for this GPU
    const HwlZuComputePso* compute = nullptr;
    const DdiPipelineState* bundlePipeline = nullptr;  // the first that a bundle sets
    ddi::Topology topology = ddi::Topology::Undefined;
    std::optional<u8> stencilRef;  // none in a bundle that inherits it
    std::array<const DdiDescriptorHeap*, ddi::kDescriptorHeapTypeCount> descriptorHeaps{};
    std::optional<DroppedCall> firstDropped;

    u32 viewportCount = 0, scissorCount = 0, renderTargetCount = 0;
    u32 openScissorCount = kViewportCount;  // the slots after the scissors, which keep every pixel
    u32 knownVertexBuffers = 0;             // a bit for each
  };

  void Detach();
  // Fails the list unless the range lies inside `limit` slots.
  bool CheckSlots(u32 first, u64 count, u32 limit);
  void BindGraphicsPipeline();
  void SendStencilRef();
  void BindTargets();
  void CommitTopology();
  void CommitScissors();
  // Why the bound patches cannot be drawn as the topology makes them.
  std::optional<DropCause> CheckPatches() const;

  Ddi12Device& device_;
  const u32 gpu_;
  const bool takesGraphicsPipelines_;
  DdiCommandAllocator* allocator_ = nullptr;
  HwlZuCmdList hwl_;
  State state_;
  RootArguments graphicsRoot_{hwl_.Arguments(), kAllGraphicsStages};
  RootArguments computeRoot_{hwl_.Arguments(), kComputeStageOnly};

  // The state's counts say how much of these holds.
  std::array<ddi::Viewport, kViewportCount> viewports_{};
  std::array<ddi::Rect, kViewportCount> scissors_{};
  std::array<ddi::VertexBufferView, kVertexBufferCount> vertexBuffers_{};
  std::array<RenderTargetView, kColorTargetCount> renderTargets_;
  DepthStencilView depthStencil_;
};

}  // namespace qor
