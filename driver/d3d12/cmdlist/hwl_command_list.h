// The hardware-layer command list: turns pipelines, draws and dispatches into packets for one GPU.
#pragma once

#include "driver/d3d12/cmdlist/output_targets.h"
#include "driver/d3d12/cmdlist/primitive_state.h"
#include "driver/d3d12/cmdlist/stream_output.h"
#include "driver/d3d12/cmdlist/user_data.h"
#include "driver/d3d12/device/gpu_memory_callbacks.h"

namespace qor {

class HwlZuComputePso;

struct IndexBuffer {
  GpuAddress address = 0;
  u32 count = 0;
  pm4::IndexType type = pm4::IndexType::Uint16;

  bool operator==(const IndexBuffer&) const = default;
};

// The application's commands obey its predicate; some of the driver's own do not.
enum class Predicated : bool { No, Yes };

// Every recording starts from unknown hardware state.
class HwlZuCmdList : public CommandStreams {
 public:
  using CommandStreams::CommandStreams;

  // Makes what the list keeps from one recording to the next: the block whose dword its compute predication sets
  // and its dispatches test.
  [[nodiscard]] Status Init();
  // Starts a new recording, whatever became of the last.
  void Begin(HwlZuCommandAllocator& allocator);
  // Answers the recording's first error.
  HResult Close();

  UserData& Arguments() { return userData_; }
  OutputTargets& Targets() { return targets_; }
  StreamOutput& StreamOut() { return streamOut_; }

  // The two kinds of pipeline do not disturb each other.
  void SetComputePipeline(const HwlZuComputePso& pipeline);
  void SetGraphicsPipeline(const HwlZuGfxPso& pipeline);
  const HwlZuComputePso* ComputePipeline() const { return state_.computePipeline; }
  const HwlZuGfxPso* GraphicsPipeline() const { return state_.graphicsPipeline; }
  const RingRequirements& Requirements() const { return state_.requirements; }

  // This and the draws need a graphics pipeline.
  void SetPrimitiveTopology(pm4::PrimitiveType type, u32 controlPoints = 0);
  void SetIndexBuffer(const IndexBuffer& buffer);
  // For after generated commands have bound their own.
  void UnbindIndexBuffer();
  // Binding a colour target resets its optimisation bits, so this follows.
  void RewriteBlendOptimization();
  // Samples are counted exactly while a query is active.
  void BeginOcclusionQuery();
  void EndOcclusionQuery();

  void DrawInstanced(u32 vertexCount, u32 instanceCount, u32 startVertex, u32 startInstance,
                     Predicated predicated = Predicated::Yes);
  void DrawIndexedInstanced(u32 indexCount, u32 instanceCount, u32 startIndex, i32 baseVertex, u32 startInstance);
  // One instance of the driver's own pipeline, whose arguments are already in their registers.
  void DrawInternal(u32 vertexCount, Predicated predicated);
  void DrawIndirect(GpuAddress arguments, const pm4::IndirectDraw& draw);
  // These two surround draws that the GPU generates.
  void PrepareIndirectDraw();
  void FinishDraw();

  void Dispatch(u32 x, u32 y, u32 z, Predicated predicated = Predicated::Yes);
  // With a `condition`, it is skipped when that dword is 0.
  void DispatchIndirect(GpuAddress arguments, GpuAddress condition = 0);

  // Null ends predication.
  void SetPredication(GpuAddress value, ddi::PredicationOp op);
  // The dword that says whether a compute list's commands run, in the list's predicate block; 0 while they all do.
  GpuAddress ComputePredicate() const { return state_.computePredicate; }
  // The same for the copies of a copy list.
  GpuAddress CopyPredicate() const { return state_.copyPredicate; }

  // The bundle's first graphics pipeline, if it has one, is bound.
  void ExecuteBundle(const HwlZuCmdList& bundle, bool withMarkers);

  // Whether a barrier may have made new arguments of indirect commands visible.
  bool HasSeenBarrier() const { return state_.barrierSeen; }
  void NoteBarrier() { state_.barrierSeen = true; }

 private:
  struct State {
    const HwlZuGfxPso* graphicsPipeline = nullptr;
    const HwlZuComputePso* computePipeline = nullptr;
    RingRequirements requirements;
    std::optional<IndexBuffer> indexBuffer;
    u64 blendCodes = 0;  // the pipeline's blend optimisation
    u64 changedBlendCodes = 0;
    u32 occlusionQueries = 0;
    GpuAddress computePredicate = 0;
    GpuAddress copyPredicate = 0;
    bool barrierSeen = false;
  };

  void WriteImage(std::span<const u32> image, GpuAddress imageInMemory);
  void WriteCountControl();
  void WriteBlendOptimization(u64 changedCodes);
  void CommitDrawState();
  void DrawVertices(u32 vertexCount, Predicated predicated);
  void SyncStreamOut();
  void SendIndexBuffer();
  void SetGraphicsPredicate(GpuAddress value, ddi::PredicationOp op);
  void SetComputePredicate(GpuAddress value, ddi::PredicationOp op);
  void SetCopyPredicate(GpuAddress value, ddi::PredicationOp op);

  UserData userData_{*this};
  PrimitiveState primitives_{*this};
  OutputTargets targets_{*this};
  StreamOutput streamOut_{*this};
  State state_;
  OwnedGpuBlock predicateBlock_;
};

}  // namespace qor
