// The bottom layer of a device. It owns the command streams and the managers; the hardware layer derives from it and
// supplies all that depends on the GPU.
#pragma once

#include "driver/blit/core/blit_types.h"
#include "driver/device/binding_state.h"
#include "driver/device/captured_cmd_buffer.h"
#include "driver/device/display_modes.h"
#include "driver/device/display_sync.h"
#include "driver/device/draw_entries.h"
#include "driver/device/extension_operations.h"
#include "driver/device/layer.h"
#include "driver/device/present.h"
#include "driver/device/sync_object_mode.h"
#include "driver/device/tiles/tile_operations.h"
#include "driver/memory/gpu_allocation.h"
#include "driver/memory/stream/stream_desc.h"
#include "driver/memory/stream/stream_owner.h"
#include "driver/memory/stream_set.h"
#include "driver/services/containers/ptr_list.h"
#include "driver/services/heap.h"
#include "driver/services/system/qpc_timeout.h"
#include "driver/shader/compile_output_owner.h"
#include "driver/shader/shader_host.h"
#include "interface/kernel_escape.h"

namespace qor {

namespace ddi {
struct DepthStencilDesc;
}
namespace test {
struct CompilePoolAccess;
}

class AppProfile;
class BlitClient;
struct BlitRecord;
struct BlitSurface;
struct SetPriorityArgs;
class BlendState;
class CmdStream;
class DepthStencilState;
class ElementLayout;
class QueryObject;
class RasterizerState;
class SamplerState;
struct BlendRecord;
struct UpdateSubresourceArgs;
enum class BlitRecordFlag : u32;
struct CounterInfo;
struct ShaderCreateDesc;
struct ElementLayoutRecord;
struct QueryDesc;
struct RasterizerRecord;
struct ResourceDesc;
struct SamplerRecord;
struct ViewRequest;
enum class QueryType : u32;
enum class Usage : u32;
enum class ViewKind : u32;
class CompilerPool;
class EngineCopyHelper;
class InternalDrawHelper;
class HsaInterface;
class MmdDeviceBridge;
class ShaderInstanceMgr;
class StreamCopyHelper;
class SubresourceStateTracker;
class SurfaceAddressingClient;
class VidMemManager;
struct SettingsBlock;

// Two subresources, and the box of the extent that each occupies in memory.
struct SurfaceLayoutPair {
  std::array<const Subresource*, 2> subresources{};
  std::array<ddi::Box, 2> boxes{};
  bool keepPartialBoxes = false;  // of a copy: boxes that do not cover their subresources stay as they are
};

// What the runtime's feature tier allows: the hardware layer's four words of configuration, in their order.
struct DeviceLimits {
  bool aboveFirstTier = false;
  u32 vertexBufferSlots = 0;
  bool word2 = false;  // set with the first word on every tier; what the hardware layer takes it for is not known
  u32 unorderedAccessSlots = 0;
};

// The adapter's compute-library parameters, in the adapter's order, as the device's link to the library took them.
struct ComputeLinkParameters {
  std::array<u32, 4> queueInfo{};
  GpuAddress addressBase = 0;  // added to a buffer's address unless the adapter's addresses are already the library's
  std::array<u32, 2> extra{};
};

// The core device's own operations by slot. Slots 0 and 1 are ResetState and Destroy, the layer operations follow, then
// the destructor: these come after it.
enum class CoreOp : u32 {
#define QOR_CORE_OP(slot, name, member) name = slot,
#define QOR_UNBUILT_CORE_OP(slot, name) name = slot,
#include "driver/device/core_operations.def"
};
inline constexpr u32 kFirstCoreOp = kLayerOpCount + 3;
inline constexpr u32 kCoreOpCount = 129;

// A buffer that is not static is renamed when it is written again.
enum class GpuBufferKind : u32 { Dynamic = 0, Static = 1 };

class CoreDevice : public DdiLayer,
                   public BindingOwner,
                   public CompileOutputOwner,
                   public ShaderHost,
                   public StreamOwner {
 public:
  explicit CoreDevice(DdiDevice& device);
  // Copes with an Init that failed half-way.
  ~CoreDevice() override;

  HResult Init();
  // Before the device's destruction begins: a compile on a worker calls back into the whole device, so none may run
  // while its derived parts go.
  void FinishCompileJobs();
  HResult ResetState() override;

  const SettingsBlock& Settings() const override;
  const DeviceLimits& Limits() const { return limits_; }
  // A shared device uses its companion's.
  VidMemManager& Memory() const override { return *memory_; }
  StreamSet& Streams() override { return streams_; }
  SurfaceAddressingClient& Addressing() const { return *addressing_; }
  // Null when the settings turn tracking off.
  SubresourceStateTracker* StateTracker() const { return stateTracker_.get(); }
  QpcTimeout& FrameTimer() { return frameTimer_; }
  // Null on a device without the blit library.
  BlitClient* Blits() const { return blitClient_.get(); }
  CompilerPool& Compilers() const { return *compilePool_; }
  StreamCopyHelper& CopyHelper() const { return *copyHelper_; }
  // Null on a device without upload streams.
  EngineCopyHelper* UploadHelper() const { return uploadHelper_.get(); }
  SyncObjectMode& SyncMode() { return syncMode_; }
  // state_replay.cpp: sends the state groups of `mask` again to the layer at `position` of the chain, or has the
  // runtime send its own copy, as the settings say. Redundant sets are let through meanwhile, and filtered afterwards.
  void ReplayState(u32 position, Flags<DirtyState> mask);
  // Asks the next commit of the targets to have the pixel samplers sent again.
  void SetReplayPending() { replayPending_ = true; }
  bool TakeReplayPending() { return std::exchange(replayPending_, false); }
  // Whether the profiler counts the blit library's draws. A profiling session with counters chooses while it runs;
  // otherwise the settings do.
  bool ProfilesBlits() const { return profilesBlits_; }
  void SetProfilingFlag(bool profilesBlits) { profilesBlits_ = profilesBlits; }
  void RestoreProfilingFlag();

  // Guards the making of streams that others than the device open, and of the main stream's semaphores.
  Lock& SyncLock() override { return syncLock_; }
  // Guards what the hardware layer makes once for all shaders of the device.
  Lock& ShaderLock() { return shaderLock_; }
  // Guards what the command lists of the layered interface kept.
  Lock& CommandListLock() { return commandListLock_; }
  // sibling/sibling_bridge.cpp: made on first use; null while the sibling library cannot be had.
  MmdDeviceBridge* GetSiblingDevice();
  void PollSiblingEvents() override;
  // compute_link.cpp: made on first use; null, with `result` saying why, while the library cannot be had.
  HsaInterface* GetComputeLink(HResult& result);
  const ComputeLinkParameters& ComputeParameters() const { return computeParameters_; }
  DisplaySync& DisplayGroup() { return displaySync_; }
  bool IsStreamKind2Enabled() const override;
  bool HasUploadStreams() const override;
  bool HasVirtualAddressing() const override;

  DdiDevice& Device() const override { return DdiLayer::Device(); }
  bool KeepsFragmentMasks() const override { return true; }
  HResult ConstructShader(StageCode, bool /*withStreamOutput*/, Owned<ShaderObject>&) override {
    return HResult::NotImplemented;
  }
  // The hardware layer's class of a resource over `desc`, which it frees when `ownsDesc`; not yet initialised.
  virtual HResult ConstructResource(ResourceDesc& /*desc*/, bool /*ownsDesc*/, Resource*& resource) {
    resource = nullptr;
    return HResult::NotImplemented;
  }
  void* AllocateCompileOutput(sc::SCOutputBufferDesc&, u32 /*size*/) override { return nullptr; }
  // The quality level that a description takes for `sampleCount` samples when the settings override the runtime's.
  virtual i32 QuerySampleCount(u32 /*sampleCount*/) const { return 0; }
  // A register write that only some chips' configurations ask for.
  virtual void WriteChipSpecificRegister() {}

  // internal_memory.cpp
  AllocationPtr AllocateGpuBuffer(u32 size, GpuBufferKind kind);
  // Valid until the next call or trim. Empty without memory.
  std::span<ddi::Box> GetScratchEntries(u32 count);
  void Trim();
  // The copy helpers give their staging memory back, and make new buffers when next asked.
  void ReleaseStaging();

  // streams.cpp
  static constexpr u32 kFlushAndTrim = 2;
  bool Flush(u32 flags) override;
  CmdStream* Stream(EngineType engine) const override { return ownStreams_[ToUnderlying(engine)].get(); }
  CmdStream& MainStream() const { return *Stream(EngineType::Main); }
  HResult CreateStream(EngineType engine, StreamKind kind);
  // InvalidArg when the engine has a stream already.
  HResult CreateStream(const StreamRequest& request);
  void DestroyStream(EngineType engine);
  // Gives up silently when the frame timer runs out.
  void WaitForFencesTimed(const StreamStamps& fenceIds, bool useTimeout);

  bool PrepareSubStreams(CmdStream& stream, StreamModes modes, StreamRoom room) override;
  void OnStreamPreamble(CmdStream& /*stream*/, StreamModes /*modes*/) override {}

  void ResetPrimitiveId() override {}
  void SetHardwareProtection(bool) override {}
  bool QueryExtensionSupport() override { return false; }

  // resource_operations.cpp: the layer's operations, which add to the core's own creation and destruction what the
  // display and the Direct3D 12 objects keep of primaries and stereo resources.
  Resource* CreateResource(const ResourceCreateRequest& request) override;
  void DestroyResource(Resource* resource) override;

  void MapSubresource(Resource* resource, u32 subresource, u32 type, u32 flags, Mapping& mapped) override;
  void UnmapSubresource(Resource* resource, u32 subresource) override;
  void MapDynamic(Resource* resource, u32 subresource, u32 type, u32 flags, Mapping& mapped,
                  RenameRecord* rename) override;
  void UnmapDynamic(Resource* resource, u32 subresource) override;
  void ApplySubresourceRename(ApplySubresourceRenameArgs& args) override;
  bool ResourceIsStagingBusy(Resource* resource) override;
  void SetSubresourceMode(Resource* resource, bool enable) override;
  void ResourceReadAfterWriteHazard(Resource* resource) override;
  void ShaderResourceViewReadAfterWriteHazard(ViewObject* view, Resource* resource) override;
  void CopySubresourceRegion(CopySubresourceRegionArgs& args) override;
  void CopyResource(Resource* destination, Resource* source) override;
  void ResolveSubresource(ResolveSubresourceArgs& args) override;
  void UpdateSubresource(UpdateSubresourceArgs& args) override;
  void UpdateConstantBuffer(UpdateConstantBufferArgs& args) override;
  void GenerateMips(ViewObject* view) override;
  void ConvertResource(ConvertResourceArgs& args) override { RefreshResourceView(args); }
  // The first frame-packed stereo primary and the first other frame-packed resource, while they live.
  Resource* StereoPrimary() const { return stereoPrimary_; }
  Resource* StereoResource() const { return stereoResource_; }

  // resource.cpp
  Resource* CreateCoreResource(const ResourceCreateRequest& request);
  // For the sibling library, whose requests leave fields to the device.
  Resource* CreateResourceWithDefaults(ResourceCreateRequest& request);
  // Null on failure, with `result` saying why; nothing is reported.
  Resource* NewResource(const ResourceCreateRequest& request, HResult& result);
  // Also for every resource that failed half-way. Takes its auxiliary resources with it.
  void DestroyCoreResource(Resource* resource);
  // resource_open.cpp
  HResult OpenResource(OpenResourceArgs& args) override;
  HResult CreateResourceAlias(CreateResourceAliasArgs& args) override;
  // Null on failure, which is reported.
  Resource* OpenSharedResource(const OpenRecord& open, u64 driverHandle, u64 runtimeHandle);
  Resource* NewResourceAlias(Resource& source, u64 driverHandle);

  // resource_memory.cpp
  // Whether local memory can take `size` more bytes of render targets and depth buffers.
  bool FitsLocalBudget(u64 size) const;
  // In KiB, rounded up, of render targets and depth buffers.
  void CountLocalMemory(u64 size, bool add);
  u64 LocalMemoryKb() const { return localMemoryKb_.load(std::memory_order_relaxed); }
  Lock& ResourceLock() { return resourceLock_; }
  u64 EscapeContextWord() const { return escapeContext_; }
  void SetEscapeContextWord(u64 word) { escapeContext_ = word; }
  u32 QueryPrimaryFeatureMask(const ResourceCreateRequest& request);
  // The sibling library's part of a sibling-backed resource.
  HResult CreateSiblingData(Resource& resource, AllocationDescriptor& descriptor);
  HResult RegisterSiblingSubresource(Resource& resource, SubresourceRequest& request);
  HResult BindSiblingSubresource(Resource& resource, Subresource& subresource);

  // blits.cpp
  // Every copy between subresources. A copy out of a subresource that holds one full clear becomes a clear.
  void BlitResource(BlitRecord& record);
  // The GPU's copy in the hardware layer; here, the CPU's.
  virtual HResult CopySurfaceRegion(const BlitRecord& record) { return CpuCopyRegion(record); }
  // The CPU cannot reach the memory of a tiled resource: a copy that touches one moves on the GPU.
  HResult CpuCopyRegion(const BlitRecord& record);
  // A CPU copy between mapped subresources of which either lies in a tiling.
  HResult CpuCopyAddressed(const BlitRecord& record, std::byte* target, std::byte* origin);
  // The memory mover's copy, on the stream of `slot`: the staging chunk of a raw source belongs to that stream.
  HResult CopyTiledRegion(const BlitRecord& record, BlitEngineSlot slot = BlitEngineSlot::Main);
  HResult CopyTiledSurface(const BlitRecord& record, BlitEngineSlot slot);
  HResult CopyBetweenTiledSurfaces(const BlitRecord& record);
  HResult CopySliceBetweenTiledSurfaces(const BlitRecord& record, BlitSurface& to, BlitSurface& from, u32 rowsPerPiece);
  HResult FillTiledRegions(Subresource& subresource, const ClearRecord& record);
  HResult FillTiledSurface(Subresource& subresource, const ClearRecord& record);
  HResult CopyTiledRowsOfValue(Subresource& subresource, const ClearRecord& record, std::span<const std::byte> element);
  // Clears the first dword of `allocation`.
  [[nodiscard]] bool FillFirstWord(GpuAllocation& allocation, Flags<FillFlag> flags);
  bool IsPredicated() const { return Bindings().predicateQuery != nullptr; }
  // Whether a stage, the index buffer or a vertex buffer reads it.
  bool IsBoundForRead(const Subresource& subresource) const;
  void SetPresentIdle(bool idle) { presentIdle_ = idle; }
  // Through the runtime.
  HResult SetAllocationPriority(const SetPriorityArgs& request);
  AppProfile& Profile() const;
  bool IsPresentIdle() const { return presentIdle_; }

  // draws.cpp
  void Draw(u32 count, u32 first) override;
  void DrawIndexed(u32 count, u32 first, i32 baseVertex) override;
  void DrawInstanced(u32 count, u32 instances, u32 first, u32 firstInstance) override;
  void DrawIndexedInstanced(u32 count, u32 instances, u32 first, i32 baseVertex, u32 firstInstance) override;
  void DrawAuto() override;
  void Dispatch(u32 x, u32 y, u32 z) override;
  void DispatchIndirect(Resource* arguments, u32 offset) override;
  void DrawInstancedIndirect(Resource* arguments, u32 offset) override;
  void DrawIndexedInstancedIndirect(Resource* arguments, u32 offset) override;
  // The hardware layer's entries.
  void SetDrawEntries(const DrawEntries& entries) { drawFn_ = entries; }
  // Draws since the last flush for their number.
  u32 DrawCount() const { return drawCount_; }
  // Counts draws that the device did not start, such as the blit library's.
  void CountDraws(u32 draws);
  // The hardware layer asks it as it writes a draw.
  bool IsRasterizationNeeded() const;
  // Writes the state that changed since it was last written into the main stream, and forgets the changes.
  virtual void ApplyDirtyState() {}

  // captured_cmd_buffer.cpp
  HResult CreateCommandList(CreateCommandListArgs& args) override;
  void DestroyCommandList(DestroyCommandListArgs& args) override;
  HResult ExecuteCommandList(ExecuteCommandListArgs& args) override;

  // extensions.cpp
  const ExtensionState& Extensions() const { return extensions_; }
  HResult GetDisplayStateInfo(GetDisplayStateInfoArgs& args) override;
  HResult SetDisplayStateMode(u32 mode) override;
  HResult SetDisplayStateValueA(float value) override;
  HResult SetDisplayStateValueB(float value) override;
  HResult SetDisplayStateBlock(Words block) override;
  HResult SetDisplayStateFlags(u32 flags) override;
  HResult SetProfileValue(u32 value) override;
  HResult EnableExtraEngine(EnableExtraEngineArgs& args) override;
  HResult EnableComputeLibrary(EnableComputeLibraryArgs& args) override;
  HResult WaitComputeWork() override;
  HResult InvokeObjectCallback(InvokeObjectCallbackArgs& args) override;
  void* GetProfilerObject(GetProfilerObjectArgs& args) override;
  void SetDepthBoundsRange(bool enable, float minimum, float maximum) override;
  HResult SynchronizeCapture(SynchronizeCaptureArgs& args) override;
  HResult GetDeviceInfo(GetDeviceInfoArgs& args) override;
  HResult GetActiveResourceProperty(u32* value) override;
  HResult QueryAllocationAddress(QueryAllocationAddressArgs& args) override;
  HResult CreateResourceQuery(CreateResourceQueryArgs& args) override;
  HResult FillResource(FillResourceArgs& args) override;
  HResult GetResourceGpuAddress(Resource* resource, GpuAddress& address) override;
  HResult SubmitComputeWork(Resources resources) override;
  // The first frame-packed stereo primary, and the first other frame-packed resource, that the layer's creation met,
  // until they are destroyed.
  void NoteStereoResource(Resource& resource);
  void ForgetStereoResource(Resource& resource);
#define QOR_HANDED_ON(op, internal, answer) \
  HResult op(op##Args& args) override { return internal(args); }
#define QOR_HANDED_ON_PLAIN(op, internal, Result) \
  Result op() override { return internal(); }
#include "driver/device/extension_operations.def"

  // What the hardware layer implements behind the extension operations. An answer of HResult::False says that it
  // did not do the work, and the core device does its own.
  virtual HResult QueryDisplayStateInfo(GetDisplayStateInfoArgs&) { return HResult::Ok; }
  virtual HResult MarkDisplayStateDirtyA() { return MarkExtensionsDirty(); }
  virtual HResult MarkDisplayStateDirtyB() { return MarkExtensionsDirty(); }
  virtual HResult MarkDisplayStateDirtyC() { return MarkExtensionsDirty(); }
  virtual HResult MarkDisplayStateDirtyD(Words) { return MarkExtensionsDirty(); }
  virtual HResult MarkDisplayStateDirtyE() { return MarkExtensionsDirty(); }
  virtual void ApplyDepthBoundsRange() {}
  virtual HResult QueryExtraEngineSupport(EnableExtraEngineArgs&) { return HResult::Ok; }
  virtual HResult QueryComputeLibrarySupport(EnableComputeLibraryArgs&) { return HResult::Ok; }
  virtual HResult DoSynchronizeCapture(SynchronizeCaptureArgs&) { return HResult::Fail; }
  virtual HResult DoQueryAllocationAddress(QueryAllocationAddressArgs&, GpuAllocation*, Subresource*) {
    return HResult::Fail;
  }
  // Of the allocation that backs the resource's first subresource.
  virtual HResult DoReferenceAllocation(CreateResourceQueryArgs&, GpuAllocation*) { return HResult::Ok; }
  virtual HResult DoFillAllocation(FillResourceArgs&, GpuAllocation*) { return HResult::Ok; }
  // Fills the rest of the entry that starts `entryOffset` bytes into the block.
  virtual HResult FillChipInfo(GetDeviceInfoArgs&, u32 /*entryOffset*/) { return HResult::Ok; }
#define QOR_HANDED_ON(op, internal, answer) \
  virtual HResult internal(op##Args&) { return answer; }
#define QOR_HANDED_ON_PLAIN(op, internal, Result) \
  virtual Result internal() { return Result(); }
#include "driver/device/extension_operations.def"

  // tiled_operations.cpp
  TiledResourceList& TiledResources() { return tiledResources_; }
  // A pool not yet initialised; the hardware layer builds the core's class unchanged. Null on failure.
  virtual Owned<GpuBlockPool> ConstructTilePool();
  HResult CreateTilePool(CreateTilePoolArgs& args) override;
  HResult OpenTilePool(OpenTilePoolArgs& args) override;
  void DestroyTilePool(DestroyTilePoolArgs& args) override;
  HResult UpdateTileMappings(UpdateTileMappingsArgs& args) override;
  HResult CopyTileMappings(CopyTileMappingsArgs& args) override;
  void CopyTiles(CopyTilesArgs& args) override;
  void UpdateTiles(UpdateTilesArgs& args) override;
  void TiledResourceBarrier(TiledResourceBarrierArgs& args) override;
  HResult GetMipPacking(GetMipPackingArgs& args) override;
  HResult ResizeTilePool(ResizeTilePoolArgs& args) override;
  // Waits until the GPU has done all that was submitted; the hardware layer also has it flush its caches.
  virtual HResult WaitForIdle() { return HResult::Ok; }
  // Services of the hardware layer alone, which the core device answers with nothing.
  virtual void RefreshResourceView(ConvertResourceArgs&) {}
  virtual u32 RunBlitQuery() { return 0; }
  virtual void HardwareNoOpA() {}
  virtual u32 HardwareQueryA() { return 0; }
  virtual void WriteOptionalMarker() {}
  virtual void* GetHardwareContext() { return nullptr; }

  // display_modes.cpp
  HResult GetDisplayModeList(GetDisplayModeListArgs& args) override;
  // With null `modes`, counts the kernel's table; otherwise fills up to `count` modes and says how many it filled.
  HResult QueryModeTable(u32& count, DisplayMode* modes);
  // Completes the refresh rate of a primary from the modes of its size.
  HResult MatchPrimaryMode(PrimaryDesc& primary);

  // state_objects.cpp. Each Construct makes the hardware layer's class, not yet initialised; each New also
  // initialises it, and tells the runtime of a failure where it asked. Null on failure.
  virtual HResult ConstructBlendState(Owned<BlendState>&) { return NotImplemented<HResult>(Device()); }
  virtual HResult ConstructRasterizerState(Owned<RasterizerState>&) { return NotImplemented<HResult>(Device()); }
  virtual HResult ConstructDepthStencilState(Owned<DepthStencilState>&) { return NotImplemented<HResult>(Device()); }
  virtual HResult ConstructSampler(Owned<SamplerState>&) { return NotImplemented<HResult>(Device()); }
  virtual HResult ConstructElementLayout(Owned<ElementLayout>&) { return NotImplemented<HResult>(Device()); }
  BlendState* NewBlendState(const BlendRecord& desc, u64 creator);
  RasterizerState* NewRasterizerState(const RasterizerRecord& desc, u64 creator);
  DepthStencilState* NewDepthStencilState(const ddi::DepthStencilDesc& desc, u64 creator);
  SamplerState* NewSampler(const SamplerRecord& desc, u64 creator);
  ElementLayout* NewElementLayout(const ElementLayoutRecord& desc, u64 creator);
  HResult CreateBlendState(CreateBlendStateArgs& args) override;
  HResult CreateRasterizerState(CreateRasterizerStateArgs& args) override;
  HResult CreateDepthStencilState(CreateDepthStencilStateArgs& args) override;
  HResult CreateSampler(CreateSamplerArgs& args) override;
  HResult CreateElementLayout(CreateElementLayoutArgs& args) override;
  void DestroyBlendState(BlendState* state) override;
  void DestroyRasterizerState(RasterizerState* state) override;
  void DestroyDepthStencilState(DepthStencilState* state) override;
  void DestroySampler(SamplerState* sampler) override;
  void DestroyElementLayout(ElementLayout* layout) override;

  // query_object.cpp. The core's own class serves the timestamp-disjoint query; the hardware layer's the others.
  virtual HResult ConstructQuery(QueryType, Owned<QueryObject>&) { return NotImplemented<HResult>(Device()); }
  QueryObject* NewQuery(const QueryDesc& desc, u64 creator);
  // The same, answering what the creation failed with.
  HResult MakeQuery(const QueryDesc& desc, u64 creator, QueryObject*& out);
  // The queries begun and not yet ended.
  PtrList<QueryObject>& ActiveQueries() { return activeQueries_; }
  HResult CreateQuery(CreateQueryArgs& args) override;
  void BeginQuery(QueryObject* query) override;
  void EndQuery(QueryObject* query) override;
  HResult GetQueryData(QueryObject* query, void* data, u32 size, u32 flags) override;
  void DestroyQuery(QueryObject* query) override;

  // view_object.cpp. ConstructView makes the hardware layer's class of the kind, which may depend on the request.
  virtual HResult ConstructView(ViewKind, const ViewRequest&, Owned<ViewObject>&) {
    return NotImplemented<HResult>(Device());
  }
  ViewObject* NewView(ViewKind kind, const ViewRequest& request, u64 creator);
  // The same, answering what the creation failed with.
  HResult MakeView(ViewKind kind, const ViewRequest& request, u64 creator, ViewObject*& out);
  HResult CreateShaderResourceView(CreateShaderResourceViewArgs& args) override;
  HResult CreateRenderTargetView(CreateRenderTargetViewArgs& args) override;
  HResult CreateDepthStencilView(CreateDepthStencilViewArgs& args) override;
  void DestroyShaderResourceView(ViewObject* view) override;
  void DestroyRenderTargetView(ViewObject* view) override;
  void DestroyDepthStencilView(ViewObject* view) override;

  // binding_setters.cpp
  void SetPrimitiveTopology(u32 topology) override;
  void SetInputLayout(ElementLayout* layout) override;
  void SetVertexBuffers(u32 first, Resources buffers, const u32* strides, const u32* offsets) override;
  void SetIndexBuffer(Resource* buffer, DxgiFormat format, u32 offset) override;
#define QOR_STAGE_SETTERS(Stage)                                                               \
  void Set##Stage##Shader(ShaderObject* shader) override;                                      \
  void Set##Stage##ShaderWithInterfaces(ShaderObject* shader, Words ids, Words data) override; \
  void Set##Stage##ShaderResources(u32 first, Views views) override;                           \
  void Set##Stage##ConstantBuffers(u32 first, ConstantBuffers buffers) override;               \
  void Set##Stage##Samplers(u32 first, Samplers samplers) override;
  QOR_STAGE_SETTERS(Vertex)
  QOR_STAGE_SETTERS(Hull)
  QOR_STAGE_SETTERS(Domain)
  QOR_STAGE_SETTERS(Geometry)
  QOR_STAGE_SETTERS(Pixel)
  QOR_STAGE_SETTERS(Compute)
#undef QOR_STAGE_SETTERS
  void SetStreamOutputTargets(Resources buffers, const u32* offsets, u32 clearCount) override;
  void SetComputeUnorderedAccessViews(u32 first, Views views, const u32* initialCounts) override;
  void SetOutputUnorderedAccessViews(u32 first, Views views, const u32* initialCounts, u32 firstUpdated,
                                     u32 updatedCount) override;
  void SetRasterizerState(RasterizerState* state) override;
  void SetViewports(Viewports viewports, u32 clearCount) override;
  void SetScissorRects(Rects rects, u32 clearCount) override;
  void SetBlendState(BlendState* state, const float* factor, u32 sampleMask) override;
  void SetDepthStencilState(DepthStencilState* state, u32 stencilReference) override;
  void SetRenderTargets(Views views, u32 clearCount, ViewObject* depthStencil) override;
  void SetPredication(QueryObject* query, bool value) override;
  void SetResourceMinLod(Resource* resource, float minLod) override;
  void SetStreamOutputTarget(Resource* buffer, u32 offset, u32 index);
  void SetRenderTargetSlot(ViewObject* view, u32 slot, u32 initialCount);
  void SetDepthStencilView(ViewObject* view);
  // Before an output binding changes, and before a blit or present reads a surface: the bound outputs' subresources
  // learn that draws have written them.
  void MarkBoundOutputsWritten();
  // After the resource's memory changed: every binding of it is announced again.
  void RebindResource(Resource& resource);
  // Announces that a compute UAV's counter may have changed; the hardware layer keeps the counters.
  virtual void OnComputeUavCounterSet(ViewObject* /*view*/) {}

  // object_operations.cpp
  void ClearRenderTargetView(ViewObject* view, const float* color) override;
  void ClearDepthStencilView(ViewObject* view, u32 flags, float depth, u8 stencil) override;
  void ClearView(ViewObject* view, const float* color, Rects rects) override;
  ShaderObject* CreatePixelShader(ShaderCreateDesc& desc) override;
  ShaderObject* CreateHullShader(ShaderCreateDesc& desc) override;
  ShaderObject* CreateDomainShader(ShaderCreateDesc& desc) override;
  ShaderObject* CreateGeometryShader(ShaderCreateDesc& desc) override;
  ShaderObject* CreateComputeShader(ShaderCreateDesc& desc) override;
  ShaderObject* CreateVertexShader(ShaderCreateDesc& desc) override;
  ShaderObject* CreateGeometryShaderWithStreamOutput(ShaderCreateDesc& desc) override;
  void DestroyShader(ShaderObject* shader) override;
  void CheckFormatSupport(DxgiFormat format, u32& support) override;
  u32 CheckMultisampleQualityLevels(DxgiFormat format, u32 sampleCount, u32 flags) override;
  HResult GetCounterInfo(GetCounterInfoArgs& args) override;
  HResult CheckCounter(CheckCounterArgs& args) override;
  HResult EnableSiblingDevice(EnableSiblingDeviceArgs& args) override;
  void CheckDirectFlipSupport(Resource* first, Resource* second, u32 flags, bool& supported) override;
  void SetShaderDebugData(SetShaderDebugDataArgs& args) override;
  void SetObjectDebugName(SetObjectDebugNameArgs& args) override;
  void SetResourceDebugName(SetResourceDebugNameArgs& args) override;
  void SetViewDebugName(SetViewDebugNameArgs& args) override;
  // The counters of the hardware; the core's answer is that there are none.
  virtual HResult GetHardwareCounterInfo(CounterInfo& info);
  virtual HResult CheckHardwareCounter(CheckCounterArgs&) { return HResult::Ok; }
  // Gives each box of the record the aligned extent of its subresource; a missing subresource keeps its box.
  virtual void FillSurfaceLayoutInfo(SurfaceLayoutPair& record);

  // frame_ring.cpp. Keeps the CPU from queueing more presents ahead of the GPU than the settings allow.
  static constexpr u32 kFrameRingSize = 3;
  // Once for each present: waits for the frame that many presents back, then remembers this one.
  void AdvanceFrameRing();
  void WaitForRecentFrame(u32 framesBack);
  // The frame wait while display synchronisation is on: skipped once after a suspension.
  void WaitFrameForSync();

  // present.cpp
  HResult Present(PresentArgs& args) override;
  HResult Blt(BltArgs& args) override;
  // Resource creation keeps a scratch primary of the output mode's format while an output mode is active.
  void EnsureOutputScratch(const ResourceCreateRequest& primary);
  const Resource* OutputScratch() const { return outputScratch_; }
  u32 PresentCount() const { return presentCount_; }
  u32 IdlePresentCount() const { return idlePresentCount_; }
  // What the hardware layer does for a present; the core device's versions do nothing.
  virtual HResult ResolveSurface(const SurfaceResolve&) { return HResult::Ok; }
  // present.cpp: the conversion of a presented image into the scratch primary of the output mode.
  virtual HResult PresentSurface(const SurfaceConversion& conversion);
  // Readies a presented surface for the display to read. The core device keeps no surface in a form the display
  // cannot read, so it has nothing to ready, with or without a surface.
  virtual HResult PreparePresentSurface(Subresource*) { return HResult::Ok; }
  virtual void FinishPresent() {}

  // residency.cpp
  HResult SetDisplayMode(Resource* primary, u32 subresource) override;
  HResult SetResourcePriority(Resource* resource, u32 priority) override;
  HResult QueryResourceResidency(Resources resources, ResidencyStatus* statuses) override;
  HResult RotateResourceIdentities(Resources resources) override;
  HResult OfferResources(Resources resources, OfferPriority priority) override;
  HResult ReclaimResources(Resources resources, u32* discarded) override;
  HResult ResolveSharedResource(Resource* resource) override;

  // display.cpp
  HResult GetGammaCaps(GammaCaps& caps) override;
  HResult CheckPresentDurationSupport(u32 source, u32 duration, PresentDurations& closest) override;
  HResult GetMultiplaneOverlayCaps(u32 source, u32& maxPlanes) override;
  HResult GetMultiplaneOverlayGroupCaps(u32 source, u32 group, OverlayGroupCaps& caps) override;
  // Tells the kernel-mode driver.
  void AnnounceDisplayFlag(DisplayStateFlag flag, bool on);
  // Resource creation and destruction count the primaries; the first and the last are announced.
  void AddPrimary();
  void RemovePrimary();
  bool HasPrimaries() const { return hasPrimaries_; }
  // The sibling library's two display flags and the two it keeps with the device, as its callbacks pass them.
  HResult SetSiblingStateFlags(u32 flags);
  u32 SiblingStateFlags(u32 flags) const;

  HResult SetDisplaySyncEnabled(bool enable) override {
    return enable ? displaySync_.SwitchOn() : displaySync_.SwitchOff();
  }
  void QueryDisplaySyncCounter(u64& counter) override { counter = displaySync_.QueryCounter(); }
  HResult ResetDisplaySyncCounter() override { return displaySync_.ResetCounter(); }
  void GetDisplaySyncState(GetDisplaySyncStateArgs& state) override { state = displaySync_.RefreshState(); }
  void SuspendDisplaySync() override { displaySync_.Suspend(); }
  // Writes the register lists of DisplayGroup that belong to the event.
  virtual void ApplyDisplayState(DisplaySyncEvent) {}

  // sibling/video_operations.cpp
#define QOR_VIDEO_OP(Result, name) Result name(struct name##Args& args) override;
#include "driver/device/sibling/video_operations.def"

  // The operations that only the hardware layer would serve, in a way that is not known. They take no arguments.
#define QOR_CORE_OP(slot, name, member)
#define QOR_UNBUILT_CORE_OP(slot, name) \
  virtual HResult name() { return NotImplemented<HResult>(Device()); }
#include "driver/device/core_operations.def"

 protected:
  // Runs when the streams and managers exist, and before releases are deferred.
  virtual HResult InitHardwareLayer() = 0;
  virtual HResult ResetHardwareState() { return HResult::NotImplemented; }
  virtual void TrimHardwareCaches() {}
  // Between the hardware layer's begin and submit of a capture.
  void SetCaptureMode(bool on) { extensions_.captureMode = on; }
  // What GetProfilerObject hands out.
  void SetProfilerObject(void* profiler) { profilerObject_ = profiler; }
  // Leaves the display group, submits what the streams hold and waits for it. A derived device does this before it
  // destroys anything.
  void FinishStreams();
  // Destroys the present filter, whose shaders are the hardware layer's: a derived device does this while its own
  // objects still stand.
  void ReleaseDrawHelper();

 private:
  // Tests remake the compile pool of a device whose flags they changed.
  friend struct test::CompilePoolAccess;

  bool IsShared() const;
  HResult InitMemoryManager();
  HResult InitAddressingClient();
  HResult InitStateTracker();
  HResult InitCompilePool();

  // streams.cpp
  HResult InitMainStream();
  HResult CreateSecondaryStreams();

  ShaderObject* CreateShader(ShaderCreateDesc* desc, StageCode stage, bool withStreamOutput = false);

  // resource_operations.cpp
  void AdjustRequestForDisplay(ResourceCreateRequest& request, PrimaryDesc& primary);
  void AddDisplayPrimary(Resource& resource, const ResourceCreateRequest& request);
  void RemoveDisplayPrimary(Resource& resource);
  Flags<BlitRecordFlag> CopyFlags(const Resource& destination, const Resource& source) const;
  void Upload(const UpdateSubresourceArgs& args);

  // binding_setters.cpp
  void SetShader(StageCode stage, ShaderObject* shader);
  void SetShaderWithInterfaces(StageCode stage, ShaderObject* shader, Words ids, Words data);
  void StoreInterfaces(StageBindings& bindings, Words ids, Words data);
  void SetShaderResources(StageCode stage, u32 first, Views views);
  void SetConstantBuffers(StageCode stage, u32 first, ConstantBuffers buffers);
  void SetSamplers(StageCode stage, u32 first, Samplers samplers);
  void PrepareBufferForRead(Resource& buffer);
  void PrepareViewForRead(const ViewObject& view);
  void TrackBufferBinding(Resource* old, Resource* buffer, Usage usage, u32 slot);
  void TrackViewBinding(ViewObject* view, Usage usage, u32 slot);
  void ReleaseViewBinding(ViewObject* view, Usage usage, u32 slot);
  // What a set of a render-target slot does once it has counted output bindings and decided to go on.
  void AnnounceOutputSlot(ViewObject* old, ViewObject* view, u32 slot, u32 initialCount);
  void ClearRenderTargetSlot(u32 slot);
  void ClearRenderTargetSlots(u32 first, u32 end);
  void RebindConstantBuffers(const Resource& resource);
  void RebindShaderResources(const Resource& resource);
  void RebindStreamOutputTargets(const Resource& resource);
  void RebindRenderTargets(const Resource& resource);

  template <typename State, typename Desc>
  HResult MakeState(HResult (CoreDevice::*construct)(Owned<State>&), const Desc& desc, u64 creator, State*& out);
  template <typename State, typename Desc>
  State* NewState(HResult (CoreDevice::*construct)(Owned<State>&), const Desc& desc, u64 creator);
  template <typename Args, typename State>
  HResult AnswerCreateState(Args& args, HResult (CoreDevice::*construct)(Owned<State>&), State*& out);
  void WaitForFrame(u32 ringEntry);

  // blits.cpp
  bool TryBlitAsClear(const BlitRecord& record);
  bool IsBoundInStage(StageCode stage, const Subresource& subresource) const;

  // resource.cpp
  // Tells the runtime of a failure of a request that it sees, other than a tiled one. Null.
  Resource* ReportCreateFailure(const ResourceCreateRequest& request, HResult result);
  HResult PlanResourceMemory(Resource& resource, const ResourceCreateRequest& request);
  // Whether the GPU may keep the resource where no write reaches it again.
  bool IsReadOnlyPlacement(const Resource& resource) const;
  void ReleaseSiblingData(Resource& resource);

  // draws.cpp
  void PrepareDraw();
  void ApplyPendingTransitions();
  void CountDraw();
  void DrawIndirect(void (*entry)(CoreDevice&, Resource*, u32), Resource* arguments, u32 offset);
  void PrepareIndirectArguments(Resource& resource);

  // present.cpp
  HResult PresentSingle(PresentArgs& args);
  HResult PresentMultiple(PresentArgs& args);
  HResult PresentPlanes(PresentArgs& args);
  Subresource* ResolveForPresent(Resource& resource, u32 view, Subresource* surface);
  void ConvertForOutputMode(const PresentArgs& args, Subresource* surface, DxgiPresentRecord& record);
  CmdStream& PresentStream(const PresentArgs& args) const;
  HResult SubmitPresent(const PresentArgs& args, DxgiPresentRecord& record, HResult result, Resource* referenced);
  HResult RuntimePresent(DxgiPresentRecord& record);
  void ReferenceAfterPresent(CmdStream& stream, Resource& source);
  void AfterPresent();
  void TrimUnboundSlots();
  void PaintMemoryIndicator(Resource* resource, u32 subresource);
  void DrawPresentOverlay(Resource* resource, u32 subresource);

  // extensions.cpp
  HResult MarkExtensionsDirty();

  // state_replay.cpp
  void ReplayStateThroughRuntime(Flags<DirtyState> mask);

  // display.cpp
  void InitDisplayState();
  HResult SetDisplayState(Flags<DisplayStateFlag> state);
  void SendPrimaryEscape(bool present);

  DeviceLimits limits_;
  QpcTimeout frameTimer_;
  StreamSet streams_;
  Owned<VidMemManager> ownMemory_;
  VidMemManager* memory_ = nullptr;
  Owned<SurfaceAddressingClient> addressing_;
  Owned<SubresourceStateTracker> stateTracker_;
  std::array<Owned<CmdStream>, kStreamCount> ownStreams_;
  Owned<CompilerPool> compilePool_;
  Owned<BlitClient> blitClient_;
  Owned<ShaderInstanceMgr> instanceManager_;
  Owned<StreamCopyHelper> copyHelper_;
  Owned<EngineCopyHelper> uploadHelper_;
  Owned<InternalDrawHelper> drawHelper_;  // made by the first present that the settings filter
  bool replayPending_ = false;
  bool profilesBlits_ = false;
  CheckedLock syncLock_;
  CheckedLock shaderLock_;
  CheckedLock resourceLock_;  // around the lists of a resource's views
  Lock commandListLock_;
  Lock siblingLock_;
  Owned<MmdDeviceBridge> sibling_;
  std::atomic<MmdDeviceBridge*> polledSibling_ = nullptr;  // the bridge, for submissions that cannot take its lock
  Lock computeLinkLock_;
  Owned<HsaInterface> computeLink_;
  std::atomic<HsaInterface*> publishedComputeLink_ =
      nullptr;                               // computeLink_, once made, for the check outside the lock
  ComputeLinkParameters computeParameters_;  // the adapter's, copied when the link is made
  SyncObjectMode syncMode_{*this};
  DisplaySync displaySync_{*this};
  Flags<DisplayStateFlag> displayState_;
  u32 primaryCount_ = 0;
  bool hasPrimaries_ = false;
  Resource* outputScratch_ = nullptr;  // a primary in the output mode's format, made by the first primary that needs it
  u32 siblingKeptFlags_ = 0;
  Vector<ddi::Box> workBuffer_;
  TiledResourceList tiledResources_;
  DrawEntries drawFn_ = IdleDrawEntries();
  u32 presentCount_ = 0;
  u32 idlePresentCount_ = 0;
  u64 displaySyncPresents_ = 0;
  u32 drawCount_ = 0;
  ExtensionState extensions_;
  Resource* stereoResource_ = nullptr;
  Resource* stereoPrimary_ = nullptr;
  void* profilerObject_ = nullptr;  // the profiling layer's, which the hardware layer makes
  PtrList<QueryObject> activeQueries_;
  std::array<u32, kFrameRingSize> frameRing_{};  // the main stream's last submission at each of the last presents
  u32 frameRingIndex_ = 0;                       // the entry to write next
  std::atomic<u64> localMemoryKb_{0};
  u64 escapeContext_ = 0;
  bool presentIdle_ = true;  // no draw since the last present

#define QOR_CORE_OP(slot, name, member) static_assert(requires { &CoreDevice::member; });
#include "driver/device/core_operations.def"
};

}  // namespace qor
