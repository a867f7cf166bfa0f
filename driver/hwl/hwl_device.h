// The core device, completed with the knowledge of this GPU family. A variant derives from it for each generation, to
// work around that generation's faults.
#pragma once

#include "compiler/api/shader_result.h"
#include "driver/blit/core/blit_types.h"
#include "driver/device/core_device.h"
#include "driver/device/surface_addressing_client.h"
#include "driver/hwl/cmd_buffer.h"
#include "driver/hwl/device_profiler.h"
#include "driver/hwl/pipeline/pipeline_manager.h"
#include "driver/hwl/state/border_color_table.h"
#include "driver/hwl/state/fixed_function_state.h"
#include "driver/hwl/state/initial_state_image.h"
#include "driver/hwl/state/register_shadow.h"
#include "driver/hwl/state/stream_output.h"
#include "driver/hwl/state/uav_counter_memory.h"
#include "driver/hwl/tables/allocation_ring.h"
#include "driver/hwl/tables/constant_buffer_set.h"
#include "driver/hwl/tables/resource_table.h"
#include "driver/hwl/variants/variant_hooks.h"

namespace qor {

class HwlSubresource;
class ViewObject;
struct RegionCopyRecord;
struct ClearColorValue;
struct RotatedCopyRecord;
struct SamplePosition;

// Two views for the five-stage operation of the blit library.
enum class ViewPairFlag : u32 { CopyFirst = 1 << 0 };
QOR_FLAGS(ViewPairFlag)

struct ViewPairRequest {
  Flags<ViewPairFlag> flags;
  ViewObject* first = nullptr;
  ViewObject* second = nullptr;
};

// Every output buffer that the core device's compilers are given is one of these.
struct ShaderCode : sc::SCOutputBufferDesc {
  AllocationPtr allocation;
};

class HwlDevice : public CoreDevice, public VariantHooks {
 public:
  explicit HwlDevice(DdiDevice& device);
  ~HwlDevice() override;

  HwlCmdBuffer& Commands() const { return HwlCmdBuffer::From(MainStream()); }
  HwlResourceTable& ResourceTable() { return resourceTable_; }
  HwlAllocationRing& AllocationRing() { return *allocationRing_; }
  HwlConstantBufferSet& ConstantBuffers() { return constantBuffers_; }
  HwlStreamOutput& StreamOutput() { return streamOutput_; }
  HwlBorderColorTable& BorderColors() { return borderColors_; }
  HwlPipelineManager& Pipelines() { return pipelines_; }
  const HwlPipelineManager& Pipelines() const { return pipelines_; }
  HwlInputAssembly& InputAssembly() { return inputAssembly_; }
  HwlViewportState& Viewports() { return viewports_; }
  HwlScissorState& Scissors() { return scissors_; }
  HwlRasterState& RasterState() { return rasterState_; }
  HwlInitialStateImage& InitialState() { return initialState_; }
  HwlUavCounterMemory& UavCounters() { return uavCounters_; }
  // What descriptors of nothing point to; mostly null.
  GpuAllocation* NullBuffer() const { return nullBuffer_; }
  // Tessellation needs the third feature tier. Some adapters offer compute shaders below it.
  bool HasStage(StageCode stage) const;

  HResult GetGammaCaps(GammaCaps& caps) override;
  // Before a copy: each box covers the whole of its subresource, unless the record keeps boxes that do not.
  void FillSurfaceLayoutInfo(SurfaceLayoutPair& record) override;
  // The blit library's copy, or the CPU's where the library records none.
  HResult CopySurfaceRegion(const BlitRecord& record) override;
  // hwl_blit_resolves.cpp: through the blit library.
  HResult ResolveSurface(const SurfaceResolve& record) override;
  // hwl_blit_pairs.cpp: the blit client's operations over two subresources, for the device's callers. Copies the first
  // view's subresource from the second's before the five-stage operation runs from the first into the second; without
  // it, the operation runs from the second into the first. Nothing without both views.
  BlitResult RunViewPair(const ViewPairRequest& request);
  BlitResult RotateSubresource(const RotatedCopyRecord& record);
  // Clears `height` rows of `width` texels at the allocation's start: on the upload engine, under the stream lock,
  // where the device has upload streams, and on the main engine elsewhere.
  BlitResult ClearAllocation(GpuAllocation& allocation, const ClearColorValue& value, u32 width, u32 height);
  // E_FAIL where the copy was not recorded.
  HResult CopyRegionBoxes(Subresource& source, Subresource& destination, const ddi::Box& sourceBox,
                          const ddi::Box& destinationBox, const RegionCopyRecord& record);
  // The display reads the texels alone: a clear or compression that the metadata still holds is written into them.
  HResult PreparePresentSurface(Subresource* surface) override;
  // No subresource here keeps a fragment mask: colour targets lie in rows, and a multisampled depth target that
  // shaders read keeps no metadata. Shaders then read each sample where it lies.
  bool KeepsFragmentMasks() const override { return false; }
  // shader/hwl_shaders.cpp
  HResult ConstructShader(StageCode stage, bool withStreamOutput, Owned<ShaderObject>& shader) override;
  // shader/hwl_element_layout.cpp
  HResult ConstructElementLayout(Owned<ElementLayout>& layout) override;
  // resource/hwl_resource.cpp
  HResult ConstructResource(ResourceDesc& desc, bool ownsDesc, Resource*& resource) override;
  bool QueryExtensionSupport() override { return true; }
  // These features are the core device's to serve.
  HResult DoQueryFeatureA(QueryFeatureAArgs&) override { return HResult::False; }
  HResult DoQueryFeatureB(QueryFeatureBArgs&) override { return HResult::False; }
  HResult DoQueryFeatureC(QueryFeatureCArgs&) override { return HResult::False; }
  HResult QueryComputeLibrarySupport(EnableComputeLibraryArgs&) override { return HResult::False; }
  // Through the kernel-mode driver's escapes and the main stream.
  HResult DoQueryAllocationAddress(QueryAllocationAddressArgs& args, GpuAllocation*, Subresource*) override;
  HResult DoReferenceAllocation(CreateResourceQueryArgs& args, GpuAllocation* allocation) override;
  HResult DoFillAllocation(FillResourceArgs& args, GpuAllocation* allocation) override;
  HResult DoBatchAllocationEscapes(BatchAllocationEscapesArgs& args) override;
  HResult DoCopyAllocationsWithEscape(CopyAllocationsWithEscapeArgs& args) override;
  HResult DoSetEscapeContext(SetEscapeContextArgs& args) override;
  HResult DoCopyRegionBetweenResources(CopyRegionBetweenResourcesArgs& args) override;
  // The mips of a depth pyramid, from the hierarchical depth of `source`'s first subresource into `destination`'s
  // first level, then each level from the one before, `stage` choosing how depths combine (0 to 2). Answers 1 where
  // that cannot be done here; a level that the library refuses ends the pyramid there.
  HResult GenerateMipsInHardware(u32 stage, Resource& destination, Resource& source);
  static bool CanGenerateMipsInHardware(const Resource& source);
  // The descriptors of the pixel stage's views and samplers and of the output merger's UAVs, for callers that read
  // them themselves. E_FAIL where the slot holds nothing of the kind; a read needs room for the whole descriptor.
  enum class BoundDescriptor { PixelView, PixelSampler, TargetUav };
  HResult BoundDescriptorSize(BoundDescriptor kind, u32 slot, u32& bytes) const;
  HResult ReadBoundDescriptor(BoundDescriptor kind, u32 slot, std::span<u32> out, u32& bytes) const;
  // The bound compute program's code as the CPU sees it; empty without one. Requests whose first word is not 0 are
  // not served.
  HResult MapComputeCode(u32 requestWord, std::span<const std::byte>& code);
  HResult UnmapComputeCode(u32 requestWord);
  // The compute stage's scratch ring, as the CPU sees it: empty while the ring has no memory, and a failure without
  // the ring. Its unmapping fails without the ring or its memory.
  HResult MapComputeRing(u32 requestWord, std::span<std::byte>& memory);
  HResult UnmapComputeRing(u32 requestWord);
  // The adapter's value for whoever asks the device, unchanged.
  u32 HardwareQueryA() override;
  void* AllocateCompileOutput(sc::SCOutputBufferDesc& buffer, u32 size) override;
  // profiler/debug_image.cpp: the debug image of the bound compute shader.
  HResult DoWriteShaderDebugImage(WriteShaderDebugImageArgs& args) override;
  HResult DoFreeShaderDebugImage(FreeShaderDebugImageArgs& args) override;
  // For machine code: visible to the CPU, in the segments that the settings name. Null when memory runs out.
  AllocationPtr CreateShaderCodeAllocation(u32 size);
  // display_sync_registers.cpp
  void ApplyDisplayState(DisplaySyncEvent event) override;

  // With the memory mover, in the main stream.
  [[nodiscard]] bool FillMemory(GpuAllocation& allocation, u32 offset, u32 value, u32 dwords);
  // One dword, cleared, for the GPU to count in.
  HResult CreateFenceWord(AllocationPtr& word);
  // The quality level at which `sampleCount` samples test twice the coverage.
  i32 QuerySampleCount(u32 sampleCount) const override;
  // The samples that draws are forced to, one above their code; 0 leaves them to the bound state.
  void SetForcedSampleValue(u32 value);
  // The counter of a buffer's access view into the destination at the byte offset. False without a view with a
  // counter, or where the copy could not be recorded.
  [[nodiscard]] bool CopyUavCounter(Resource& destination, ViewObject* view, u32 offset);
  // After an expansion that the core device asks to be told of, the GPU reads a value in a register of its choice.
  struct ExpandNotice {
    bool notify = false;
    u32 reg = 0;
    u32 value = 0;
  };
  void SetExpandNotice(const ExpandNotice& notice) { expandNotice_ = notice; }
  // Writes every plane of the subresource whole, once, and then the notice where the settings let it be given.
  HResult ExpandAndNotify(HwlSubresource& subresource);
  // What every compute program is bound with while `word` is not 0. Nothing in the device sets it yet.
  struct ComputeOverride {
    u32 word = 0;
    u32 secondWord = 0;
    bool holdsBuffer = false;
  };
  const ComputeOverride& GetComputeOverride() const { return computeOverride_; }
  void SetComputeOverride(const ComputeOverride& computeOverride) { computeOverride_ = computeOverride; }
  // Under the setting that forces rasterisation off, writes the clip control that discards every primitive.
  void WriteChipSpecificRegister() override;
  void WaitForRing();
  // Also flushes the GPU's caches.
  HResult WaitForIdle() override;

  // preambles.cpp
  bool PrepareSubStreams(CmdStream& stream, StreamModes modes, StreamRoom room) override;
  void OnStreamPreamble(CmdStream& stream, StreamModes modes) override;

  void WriteLocalProgramWord2(u32 value) override;

  // state/hwl_states.cpp, resource/hwl_views.cpp, query/hwl_query.cpp: the hardware classes of the core's objects.
  HResult ConstructBlendState(Owned<BlendState>& state) override;
  HResult ConstructRasterizerState(Owned<RasterizerState>& state) override;
  HResult ConstructDepthStencilState(Owned<DepthStencilState>& state) override;
  HResult ConstructSampler(Owned<SamplerState>& sampler) override;
  HResult ConstructView(ViewKind kind, const ViewRequest& request, Owned<ViewObject>& view) override;
  HResult ConstructQuery(QueryType type, Owned<QueryObject>& query) override;

  // What image descriptors ask of their filtering; set from the settings once a resource of the later bindings exists.
  u32 TextureFilterQuality() const { return textureFilterQuality_; }
  void SetTextureFilterQuality(u32 quality) { textureFilterQuality_ = quality; }

  // The null sampler, in the stage's table.
  void WriteNullSampler(StageCode stage, u32 slot);

  // query/hwl_query.cpp. While occlusion queries are active the GPU counts the samples that pass.
  u32 ActiveOcclusionQueries() const { return activeOcclusionQueries_; }
  void CountOcclusionQuery(bool begins);
  // What the begin segments of the active queries take, in the preamble of every command buffer.
  const StreamRoom& QueryBeginRoom() const { return queryBeginRoom_; }
  void AddQueryBeginRoom(const StreamRoom& room, bool add);
  void WriteQueryBeginSegments();
  void WriteQueryEndSegments();
  // While queries are active the main stream begins and ends their segments with each command buffer.
  void RequireQueryMode(bool require);
  std::optional<StreamRoom> PredicationRoom() const override;
  void WritePredication() override;

  // The profiler's session that runs, which the stream hooks reach; null when none does. Setting one starts the count
  // of the command buffers that it has seen.
  ProfilingHooks* ActiveProfilingSession() const { return activeSession_; }
  void SetActiveProfilingSession(ProfilingHooks* session);
  // The factory gives it before Init.
  void SetProfilerMaker(ProfilerMaker makeProfiler) { makeProfiler_ = makeProfiler; }
  u32 ProfiledBufferCount() const { return profiledBuffers_; }
  // The session's hooks run in the preambles of the query and profiler modes, which the main stream then keeps.
  void RequireProfilingModes();

  // sample_state.cpp. The shadows follow the bound targets' samples and the rasterizer's forced count.
  void UpdateSampleState();
  void WriteSampleState();
  void WriteOcclusionCountBit();
  // The raw copy of a multisampled subresource into one of the same layout. False when the copy cannot be made.
  [[nodiscard]] bool CopyMultisampled(const BlitRecord& record);
  // The views bound to every stage wait for their resources to be expanded before the next draw or dispatch.
  void ExpandBoundViewsBeforeUse();

  // device_operations.cpp: the binding operations, which keep the hardware's images of the state current.
  HResult GetHardwareCounterInfo(CounterInfo& info) override;
  HResult CheckHardwareCounter(CheckCounterArgs& args) override;
  void MarkShaderDirty(StageCode stage) override;
  void MarkConstantBufferDirty(StageCode stage, u32 slot) override;
  void MarkVertexBufferDirty(u32 slot) override;
  void MarkIndexBufferDirty() override;
  void MarkTopologyDirty() override;
  void MarkStreamOutputTargetDirty(u32 target) override;
  void MarkViewportsDirty(u32 first, u32 count) override;
  void ClearViewports(u32 first, u32 count) override;
  void MarkShaderResourceDirty(StageCode stage, u32 slot) override;
  void MarkSamplerDirty(StageCode stage, u32 slot, SamplerState* asPassed) override;
  void MarkOutputSlotDirty(ViewObject* old, u32 slot, u32 initialCount) override;
  void MarkComputeUavDirty(ViewObject* old, ViewObject* view, u32 slot, u32 initialCount) override;
  void OnOutputViewBound(ViewObject* view, u32 slot) override;
  void OnComputeUavBound(ViewObject* view, u32 slot) override;
  // Before a compute UAV with a counter is bound: room for its descriptor, and for the wait and the move that put its
  // count on the chip with a reference for each dword of the counter, so that none of them is left to the next buffer.
  void OnComputeUavCounterSet(ViewObject* view) override;
  void MarkBlendStateDirty() override;
  void MarkDepthStencilViewDirty() override;
  void MarkRasterizerStateDirty() override;
  void MarkPredicationDirty() override;

  // state_commit.cpp
  void ApplyDirtyState() override { CommitState(); }
  void CommitState();
  // While the compute-only mode is on, draws do nothing.
  bool IsComputeModeOn() const { return computeMode_.on; }

  // compute_mode.cpp: while the caller's own work runs on the GPU, the device writes dispatches alone, and the
  // kernel-mode driver learns what the work needs.
  HResult EnterComputeMode(u32 value, u32 selector);
  HResult LeaveComputeMode();
  HResult SetInteropAllocationsAndSubmit(const SubmitCaptureRegionArgs& allocations);
  HResult SendResourceInfoEscape(const SendCaptureEscapeArgs& request);
  HResult SendDisplayConfigEscape(const GetCaptureCapabilityArgs& config);
  HResult SendCacheFlushEscape(u32 flags);
  HResult SendFrameInfoEscape(const SynchronizeCaptureArgs& values);
  HResult DoBeginCaptureRegion(BeginCaptureRegionArgs& args) override {
    return EnterComputeMode(args.value, args.selector);
  }
  HResult DoEndCaptureRegion(EndCaptureRegionArgs&) override { return LeaveComputeMode(); }
  HResult DoSubmitCaptureRegion(SubmitCaptureRegionArgs& args) override { return SetInteropAllocationsAndSubmit(args); }
  HResult DoSendCaptureEscape(SendCaptureEscapeArgs& args) override { return SendResourceInfoEscape(args); }
  HResult DoGetCaptureCapability(GetCaptureCapabilityArgs& args) override { return SendDisplayConfigEscape(args); }
  HResult DoSendDeviceEscape(SendDeviceEscapeArgs& args) override { return SendCacheFlushEscape(args.flags); }
  HResult DoSynchronizeCapture(SynchronizeCaptureArgs& args) override { return SendFrameInfoEscape(args); }
  // The codes of the chip's generation and revision in the entry of a device-information block.
  HResult FillChipInfo(GetDeviceInfoArgs& args, u32 entryOffset) override;

 protected:
  // device_init.cpp
  HResult InitHardwareLayer() override;

  void TrimHardwareCaches() override;

  HwlRasterState rasterState_;

 private:
  // device_init.cpp
  HResult CreateStateObjects();
  HResult InitAllocationRing();
  struct CounterMemoryRange {
    u32 base = 0;
    u32 bytes = 0;
  };
  CounterMemoryRange QueryUavCounterRange() const;
  CounterMemoryRange GetLinkedUavCounterRange() const;
  CounterMemoryRange counterRange_;  // granted to this device; none to one that shares its companion's contexts

  // device_operations.cpp
  // The hardware's own copies of a box of one subresource into another; nothing when the copy is left to the library's
  // copies or the CPU's, else whether it was made.
  std::optional<bool> Blit(const BlitRecord& record);
  // state_commit.cpp: expands what the views of each stage that waits read.
  void ResolveUavCompression();

  // sample_state.cpp
  void PackSampleLocations(std::span<const SamplePosition> table, u32 count);
  void PackCentroidOrder(std::span<const u8> order, u32 count);

  // preambles.cpp
  StreamRoom PreambleRoom(StreamModes modes) const;
  void WriteStateControl(HwlCmdBuffer& stream, StreamModes modes);
  void WriteGraphicsPreamble(HwlCmdBuffer& stream);
  void WriteRegisterPreamble(HwlCmdBuffer& stream);
  void WriteComputePreamble(HwlCmdBuffer& stream);
  // The allocations of the last interop submission and the frame's fence value, in every new buffer.
  void EmitInteropRefs(HwlCmdBuffer& stream);
  StreamRoom InteropRoom() const;
  // The allocations of the bound views, access views and targets, which each new buffer lists again.
  void ReferenceStageViews(CmdStream& stream, StageCode stage);
  void ReferenceComputeUavs(CmdStream& stream);
  void ReferenceBoundOutputs();
  void EmitInitialState();
  // The bound state objects, depth view and colour targets, each slot without one in its null form.
  void EmitBoundOutputs(HwlCmdBuffer& stream);

  // The objects of the hardware state go in the reverse of this order, the counter memory first and the border
  // colours last; the allocation ring outlives the pipeline manager's pools, which give their blocks back to it.
  HwlBorderColorTable borderColors_;
  std::optional<HwlAllocationRing> allocationRing_;
  HwlViewportState viewports_{*this};
  HwlInitialStateImage initialState_{*this};
  HwlPipelineManager pipelines_{*this};
  HwlStreamOutput streamOutput_{*this};
  HwlScissorState scissors_;
  HwlRegisterShadow registerShadow_{*this};

 protected:
  HwlInputAssembly inputAssembly_{*this};

 private:
  HwlConstantBufferSet constantBuffers_{*this};
  HwlResourceTable resourceTable_{*this};
  HwlUavCounterMemory uavCounters_{*this};
  GpuAllocation* nullBuffer_ = nullptr;
  u32 forcedSampleValue_ = 0;
  ExpandNotice expandNotice_;
  ComputeOverride computeOverride_;
  u32 activeOcclusionQueries_ = 0;
  u32 pendingExpansions_ = 0;  // a bit for each stage code whose bound views wait for an expansion
  u32 textureFilterQuality_ = 0;
  StreamRoom queryBeginRoom_;
  ProfilerMaker makeProfiler_ = nullptr;
  Owned<DeviceProfiler> profiler_;  // only when the settings ask for one
  ProfilingHooks* activeSession_ = nullptr;
  u32 profiledBuffers_ = 0;

  // device_operations.cpp
  // Of a view bound in a stage's slot, for the stage's sample data.
  void RecordStageBinding(u32 slot, u32 samples, u32 code, StageCode stage);
  // The counter of a UAV that replaces `current` in a slot is restored, and that of the one it replaces saved.
  void BindUavCounter(ViewObject* old, ViewObject* view, u32 slot, u32 initialCount, StageCode stage);
  void SaveUavCounter(ViewObject* current, ViewObject* replacement, u32 slot, StageCode stage);
  void BindOutputView(ViewObject* view, u32 slot, u32 initialCount);
  float colorBias_ = 0;
  float polygonOffsetScale_ = 0;

  // state_commit.cpp
  void CommitFullState();
  void WriteDepthStencilState();
  void ApplyForcedSamples();
  void EmitScissors();
  void UpdateDepthControl();
  // The bound rasterizer's clip control with the bits that the device decided last, which the register holds.
  u32 ClipControlOf(const RasterizerState* rasterizer) const;
  // After a fast clear, the hierarchical stencil of the bound depth target learns the stencil operations.
  void UpdateHierStencil();
  void UpdateRenderTargetInfo();
  void ChooseOutOfOrderBit();
  void EmitRasterControls();
  void WriteOcclusionCountIfChanged();
  u32 clipControl_ = 0;  // as last written
  // Whether the program before the rasteriser chooses each primitive's viewport.
  bool WritesViewportIndex() const;
  // compute_mode.cpp
  CmdStream& ComputeModeStream() const;
  void FlushAndWait(CmdStream& stream, FlushReason reason);
  void ReapplyComputeSamplers();
  // Where the caller's work finds the entry's element: a buffer's own address, else the subresource's element at the
  // entry's coordinates.
  GpuAddress ResourceInfoAddress(const Resource& resource, const Subresource& subresource,
                                 const ResourceInfoEntry& entry) const;
  struct ComputeMode {
    bool on = false;
    u32 selector = 0;  // 1: the device's work stops on the main stream, and dispatches go to the compute stream
    u32 value = 0;
    StreamModes savedModes;
    SubmitCaptureRegionArgs allocations{};
    u64 interopFence = 0;
    bool reservedUnits = false;
  };
  ComputeMode computeMode_;
};

}  // namespace qor
