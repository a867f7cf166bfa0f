// The blit library's device: its configuration, its entries, and its wrappers of the client's callbacks.
#pragma once

#include <optional>

#include "driver/blit/core/blit_requests.h"
#include "driver/blit/core/sample_patterns.h"
#include "driver/blit/hwl/blit_chip.h"
#include "driver/blit/hwl/blit_tiling.h"
#include "driver/pm4/dword_writer.h"

namespace qor {

class BlitShaderRegistry;
class BlitAuxSurfaceCache;
struct PlaneRects;

// BT.601, limited range: RGB = rows x (YCbCr + offsets).
struct YuvToRgb {
  BlitColor offsets;
  std::array<BlitColor, 3> rows;
};
extern const YuvToRgb kYuvToRgb;

// What one operation uses, up to the most that an operation lists; a surface that the client does not track is left
// out.
class BlitUsageList {
 public:
  void Add(const BlitSurface& surface, GpuAllocation* allocation, BlitUsageKind kind, u32 index = 0) {
    if (surface.subresource && count_ < usages_.size())
      usages_[count_++] = {surface.subresource, allocation, kind, index};
  }
  std::span<const BlitUsage> Usages() const { return {usages_.data(), count_}; }

 private:
  std::array<BlitUsage, kMaxBlitUsages> usages_{};
  u32 count_ = 0;
};

// It takes no lock. Each engine context serves one thread at a time.
class BlitDevice {
 public:
  static constexpr u32 kMaxDimension = 16384;

  // Null on failure.
  static BlitDevice* Create(const BlitLibraryCreateInfo& info);
  BlitDevice(const BlitLibraryCreateInfo& info, const BlitChip& chip);
  // Ends the device, its fence first.
  void Release();
  // Frees the fence word. GpuMemoryNotAllowed, and the fence kept, between initialisation and release on a device
  // whose client allows no GPU memory calls then.
  BlitResult ReleaseFence();
  // Releases what the device keeps only to spare later operations work. It may run between any two operations.
  BlitResult Trim();

  // Null on failure. It is the caller's to end, with LibraryDelete.
  BlitEngineContext* CreateEngineContext(CmdStream* stream, CmdStream* dmaStream);
  // An engine's auxiliary surfaces. Null on failure; the caller's to end, with LibraryDelete.
  BlitAuxSurfaceCache* CreateAuxSurfaceCache() const;

  // The entries (memory_operations.cpp, rotated_blit.cpp, image_operations.cpp).
  BlitResult FillMemory(BlitEngineContext& engine, BlitFillRequest& request) const;
  BlitResult CpuFillMemory(BlitFillRequest& request) const;
  BlitResult CopyMemory(BlitEngineContext& engine, BlitMemoryCopyRequest& request) const;
  BlitResult CpuCopyMemory(BlitMemoryCopyRequest& request) const;
  BlitResult RotatedBlit(BlitEngineContext& engine, const BlitRotatedBlitRequest& request) const;
  // (image_operations.cpp)
  BlitResult Clear(BlitEngineContext& engine, BlitClearRequest& request) const;
  BlitResult GenerateMips(BlitEngineContext& engine, const BlitMipRequest& request) const;
  // (copy_operations.cpp)
  BlitResult CopyImage(BlitEngineContext& engine, BlitCopyRequest& request) const;
  BlitResult CopySurface(BlitEngineContext& engine, const BlitSurfaceCopyRequest& request) const;
  // WindowTooSmall when the rows did not all fit.
  BlitResult CopyRows(BlitEngineContext& engine, const BlitRowCopyRequest& request) const;
  // On the CPU, through mapped memory; the engine writes no packet for them (cpu_operations.cpp).
  bool CanClearOnCpu(const BlitClearRequest& request) const;
  BlitResult CpuClear(BlitEngineContext& engine, BlitClearRequest& request) const;
  bool CanCopyImageOnCpu(const BlitCopyRequest& request) const;
  BlitResult CpuCopyImage(BlitEngineContext& engine, BlitCopyRequest& request) const;
  bool CanCopySurfaceOnCpu(const BlitSurfaceCopyRequest& request) const;
  BlitResult CpuCopySurface(BlitEngineContext& engine, const BlitSurfaceCopyRequest& request) const;
  bool CanCopyRowsOnCpu(const BlitRowCopyRequest& request) const;
  BlitResult CpuCopyRows(BlitEngineContext& engine, const BlitRowCopyRequest& request) const;
  // Runs a fill or a copy texel by texel, the offsets added to the surfaces' addresses.
  BlitResult ExecuteCpuOperation(BlitOperation& op, u64 sourceOffset, u64 destinationOffset) const;
  // (resolve_operations.cpp)
  BlitResult Resolve(BlitEngineContext& engine, const BlitResolveRequest& request) const;
  // (surface_operations.cpp)
  BlitResult DecompressSurface(BlitEngineContext& engine, const BlitDecompressRequest& request) const;
  BlitResult CopySamples(BlitEngineContext& engine, const BlitSampleCopyRequest& request) const;
  // The first level of a reduced depth pyramid, after copying the depth surface's samples through its metadata.
  BlitResult ReduceDepth(BlitEngineContext& engine, const BlitDepthReductionRequest& request) const;
  BlitResult ReduceDepthMip(BlitEngineContext& engine, const BlitDepthReductionRequest& request) const;
  BlitResult StagedOperation(BlitEngineContext& engine, const BlitStagedRequest& request) const;

  // An operation with the flags that the device's options ask for.
  BlitOperation NewOperation(BlitEngineContext& engine, BlitKind kind) const;
  // Runs it on its path (hwl/execute.cpp).
  BlitResult Execute(BlitOperation& op) const;

  bool Has(BlitOption option) const { return options_.Has(option); }
  const BlitChip& Chip() const { return chip_; }
  const BlitGpuConfig& Gpu(u32 index = 0) const { return gpus_[index]; }
  u32 GpuCount() const { return gpuCount_; }
  const BlitFormatTable& Formats() const { return formats_; }
  const BlitTiling& Tiling() const { return tiling_; }
  const BlitSamplePatterns& SamplePatterns() const { return samplePatterns_; }
  const pm4::PacketFormat& Packets() const { return packets_; }
  u32 ShadowMask() const { return shadowMask_; }
  const BlitReportedWords& ReportedWords() const { return reportedWords_; }
  // The built-in shaders, each compiled when an operation first asks for it.
  BlitShaderRegistry& Shaders() const { return *shaders_; }
  // On a device whose client places the shaders itself, writes them through the engine.
  [[nodiscard]] BlitResult UploadShaders(BlitEngineContext& engine) const;
  // The dword through which the command processor waits for the pipeline to drain.
  BlitMemory Fence() const { return fence_; }
  // Whether the chip passed the hardware layer's checks, so that its shaders could be set up.
  bool HardwareReady() const { return hardwareReady_; }

  // The client's services.
  BlitClient& Client() const { return client_; }
  const BlitCallbacks& Callbacks() const { return callbacks_; }
  BlitResult CreateGpuMemory(const BlitMemoryRequest& request, BlitMemory& memory) const;
  BlitResult ReleaseGpuMemory(BlitMemory& memory) const;
  // Whether the client hears what operations do to the resources that it tracks.
  bool TracksStates() const { return Has(BlitOption::TrackStates) && callbacks_.stateTransition; }
  // Tells the client what an operation does to the resources that it uses, where the client tracks states.
  void NotifyUsages(CmdStream& stream, const BlitUsageList& usages) const;
  // Tells the client what the operation does to those of its first source and target that it tracks.
  void NotifyResources(const BlitOperation& op, CmdStream& stream, BlitUsageKind read, BlitUsageKind write) const;
  // Comes before the dwords of its packet are allocated.
  void ReferenceAllocation(CmdStream& stream, const BlitWideReference& reference) const;
  // The paths that reserve as they go cannot work in a command window.
  BlitResult ReserveCommandSpace(CmdStream& stream, u32 dwords, u32 patchEntries) const;
  // Empty when there is no room.
  std::span<u32> AllocateCommandSpace(CmdStream& stream, u32 dwords);

  // While the client has prepared a window, all packets go there in place of the streams.
  void SetCommandWindow(std::optional<std::span<u32>> window) { window_ = window; }
  bool HasCommandWindow() const { return window_.has_value(); }
  bool FitsCommandWindow(u32 dwords) const { return !window_ || dwords <= window_->size(); }
  // Whether a packet of `dwords` can be committed now: a writer without room registers no address and writes nothing.
  bool HasRoom(CmdStream& stream, u32 dwords) const {
    return window_ ? dwords <= window_->size() : callbacks_.getRemainingDwords(stream) >= dwords;
  }

 private:
  BlitResult InitHardwareLayer();
  // Counts in `done` the rectangles copied; with clip rectangles only what lies inside them is written.
  BlitResult CopyRowAsMemory(BlitEngineContext& engine, const BlitSurface& source, const BlitSurface& destination,
                             std::span<const BlitRect> sourceRects, std::span<const BlitRect> destRects,
                             std::span<const BlitRect> clipRects, u32& done) const;
  // Video surfaces, plane by plane (video_operations.cpp).
  BlitResult ClearPlanarVideo(BlitOperation& op) const;
  BlitResult ClearChroma(BlitOperation& op, BlitSurface& chroma, PlaneRects& rects) const;
  BlitResult ClearPackedVideo(BlitOperation& op) const;
  BlitResult CopyFromVideo(BlitOperation& op) const;
  // The offsets are the bytes that the request added to the source's and the target's addresses.
  BlitResult CopyBetweenVideo(BlitOperation& op, u64 sourceOffset, u64 targetOffset) const;
  BlitResult CopyPlanarVideo(BlitOperation& op, u64 sourceOffset, u64 targetOffset) const;
  // Resolves in several passes through the engine's auxiliary surfaces (resolve_sequences.cpp).
  BlitResult RunMetadataCombinePass(BlitEngineContext& engine, const BlitSurface& surface) const;
  BlitResult RunFragmentMaskResolve(BlitOperation& op) const;
  BlitResult RunTwoStepResolve(BlitOperation& op) const;
  BlitResult CopyHierDepthForResolve(BlitOperation& op, bool skipCopy) const;
  // Rebuilds the samples that have coverage but no colour of their own from their neighbours.
  BlitResult RunMultiPassResolve(BlitOperation& op) const;
  // Brings the caller's copy of the source to plain, uncompressed samples.
  BlitResult PrepareResolveSource(const BlitOperation& op, BlitSurface& source) const;

  BlitClient& client_;
  const BlitCallbacks callbacks_;
  const Flags<BlitOption> options_;
  const u32 gpuCount_;
  const std::array<BlitGpuConfig, kMaxGpuNodes> gpus_;
  const u32 shadowMask_;
  const BlitChip chip_;
  const pm4::PacketFormat packets_;
  const BlitFormatTable formats_;
  const BlitTiling tiling_;
  const BlitSamplePatterns samplePatterns_;
  const BlitReportedWords reportedWords_{0, 0, 0, 5, 0, 0};
  bool gpuMemoryAllowed_;
  bool hardwareReady_ = false;
  BlitMemory fence_;
  BlitShaderRegistry* shaders_ = nullptr;
  std::optional<std::span<u32>> window_;
};

}  // namespace qor
