// The driver's side of the blit library: it lends the library memory and command streams, and wraps its operations.
#pragma once

#include <array>
#include <optional>

#include "driver/blit/core/blit_types.h"
#include "driver/formats/addressing/surface_records.h"
#include "interface/result.h"

namespace qor {

class BlitDevice;
class BlitEngineContext;
struct BlitRecord;
struct BlitOperation;
struct BlitMipRequest;
struct BlitClearRequest;
struct BlitCopyRequest;
struct BlitSurfaceCopyRequest;
struct BlitRowCopyRequest;
struct BlitResolveRequest;
struct BlitDecompressRequest;
struct BlitSampleCopyRequest;
struct BlitDepthReductionRequest;
struct BlitStagedRequest;
struct BlitRotatedBlitRequest;
struct BlitSurface;
class CoreDevice;
class Subresource;
class ViewObject;
struct BlitLibraryCreateInfo;
struct BlitUsage;
struct UploadRecord;

// The memory mover reads no predicate: a predicated move of memory is a dispatch, which does.
constexpr BlitPath MemoryMovePath(bool predicated) { return predicated ? BlitPath::Compute : BlitPath::MemoryMover; }

// An operation runs on the thread that fills the stream in question.
class BlitClient {
 public:
  explicit BlitClient(CoreDevice& device) : device_(device) {}
  virtual ~BlitClient();

  // Needs the device's main stream, to which it binds the main slot.
  HResult Create();

  // The copy engine's work goes to `copyStream` and all other to `stream`. One of them may be null.
  HResult CreateEngineContext(BlitEngineSlot slot, CmdStream* stream, CmdStream* copyStream);
  // Binds the upload slot to the device's upload streams.
  HResult CreateSecondEngineContext();
  void DestroyEngineContext(BlitEngineSlot slot);
  // Makes the contexts anew, on the same streams. After a failure the later slots are left empty.
  HResult ResetEngineContexts();

  // Both are true on success. The subresources, where given, have their states tracked.
  [[nodiscard]] bool FillMemory(GpuAllocation& allocation, u64 offset, u32 value, u32 count, Flags<FillFlag> flags,
                                BlitPath path, BlitEngineSlot slot = BlitEngineSlot::Main,
                                TrackedSubresource* subresource = nullptr);
  [[nodiscard]] bool CopyMemory(GpuAllocation& destination, u64 destinationOffset, GpuAllocation& source,
                                u64 sourceOffset, u32 byteCount, Flags<MemoryCopyFlag> flags, BlitPath path,
                                BlitEngineSlot slot = BlitEngineSlot::Main,
                                TrackedSubresource* destinationSubresource = nullptr,
                                TrackedSubresource* sourceSubresource = nullptr);

  // A copy between two subresources as the core device records it, on the slot's engines. False when nothing was
  // recorded: the caller then copies on the CPU.
  [[nodiscard]] bool CopyRegion(const BlitRecord& record, BlitEngineSlot slot);
  // A copy of whole rows on the copy engine of the upload slot. False when it was not recorded.
  [[nodiscard]] bool CopyBox(const BlitRecord& record);

  // The record that the library is made from: the options that the settings ask for, and what the GPU adds.
  BlitLibraryCreateInfo CreateInfo();

  // Runs an operation that the caller built on an engine context bound to the slot's streams, in the stream modes of
  // blits.
  BlitResult Execute(BlitOperation& op, BlitEngineSlot slot = BlitEngineSlot::Main);

  // Makes each level of the surfaces from the one before it, on the main stream.
  BlitResult RunGenerateMips(const BlitMipRequest& request);
  // The library's surface operations, each in the stream modes of blits. A request that asks for the CPU runs there.
  BlitResult Clear(BlitClearRequest& request, BlitEngineSlot slot = BlitEngineSlot::Main);
  BlitResult RunImageCopy(BlitCopyRequest& request, BlitEngineSlot slot = BlitEngineSlot::Main);
  BlitResult RunSurfaceCopy(const BlitSurfaceCopyRequest& request, BlitEngineSlot slot = BlitEngineSlot::Main);
  BlitResult RunRowCopy(const BlitRowCopyRequest& request, BlitEngineSlot slot = BlitEngineSlot::Main);
  BlitResult RunResolve(const BlitResolveRequest& request);
  BlitResult RunSurfaceDecompress(const BlitDecompressRequest& request);
  BlitResult RunSampleCopy(const BlitSampleCopyRequest& request);
  BlitResult RunDepthReduction(const BlitDepthReductionRequest& request);
  BlitResult RunDepthReductionMip(const BlitDepthReductionRequest& request);
  BlitResult RunStagedOperation(const BlitStagedRequest& request);
  BlitResult RunRotatedBlit(const BlitRotatedBlitRequest& request);
  // view_operations.cpp
  // Makes every mip level of the view's slices after its first from the one before it. True on success.
  [[nodiscard]] bool GenerateMips(const ViewObject& view);
  // The surface of one plane-0 subresource, as the library's operations take it.
  BlitSurface DescribeSubresource(Subresource& subresource) const;
  // Where an element of the surface lies in its memory, as its tile-mode entry lays it out. None without a library or
  // an entry, or beyond the layout.
  std::optional<u64> ElementOffset(const BlitSurface& surface, u32 bitsPerElement, const ElementCoord& coord) const;
  // Copies a rectangle between a surface of plain rows and another of any tiling, in the elements of the first, on
  // the slot's stream.
  BlitResult CopyRectangle(BlitSurface& target, BlitRect to, BlitSurface& source, BlitRect from, bool predicated,
                           BlitEngineSlot slot = BlitEngineSlot::Main);
  // Writes the value's bits, as the channels of the target's format, into a rectangle of it on the main stream.
  BlitResult FillRectangle(BlitSurface& target, BlitRect rect, const std::array<u32, 4>& value, bool predicated);

  // Copies CPU data into a box of a subresource on the CPU, slice by slice. E_FAIL when it cannot be mapped.
  HResult CopyImageSlices(const UploadRecord& record);

  // Room for `count` rectangles, kept from call to call; what it held is lost when it has to grow. Null when it
  // cannot.
  BlitRect* GetScratchArray(u32 count);
  // Frees what the client, and each engine that the GPU is done with, keep for reuse.
  void Trim();

  CoreDevice& Device() const { return device_; }
  // Null until Create has succeeded, and for an empty slot.
  BlitDevice* Library() const { return library_; }
  const BlitReportedWords& LibraryReport() const { return libraryReport_; }
  BlitEngineContext* Context(BlitEngineSlot slot) const { return contexts_[ToUnderlying(slot)]; }
  // What the library's operation on the main engine does to the subresources it names.
  void TransitionForBlit(CmdStream& stream, std::span<const BlitUsage> usages) const;

 protected:
  // Adds what depends on the GPU.
  virtual void FillConfig(BlitLibraryCreateInfo& /*info*/) const {}
  // The GPU's choice between a memory move, an engine copy and a copy through an image. True when recorded.
  virtual bool CopyResourceRegion(const BlitRecord& /*record*/, BlitEngineSlot /*slot*/) { return false; }
  // Whole rows between two subresources. True when recorded; false when not handled or failed.
  virtual bool CopyRows(const BlitRecord& /*record*/, BlitEngineSlot /*slot*/, BlitPath /*path*/) { return false; }

 private:
  void CreateLibrary();
  CmdStream* StreamOf(BlitEngineSlot slot, BlitPath path) const;
  void SwitchToBlitMode(CmdStream& stream, BlitEngineSlot slot, BlitPath path) const;
  // Calls `entry` with the slot's context in the stream modes of blits; Invalid without a context.
  template <typename Entry>
  BlitResult RunOnStream(BlitEngineSlot slot, BlitPath path, Entry entry, bool onCpu = false);

  CoreDevice& device_;
  BlitDevice* library_ = nullptr;
  bool ownsLibrary_ = false;           // a shared device uses its companion's
  BlitReportedWords libraryReport_{};  // what the library reported when this client created it
  std::array<BlitEngineContext*, kBlitEngineSlotCount> contexts_{};
  BlitRect* scratch_ = nullptr;
  u32 scratchCapacity_ = 0;
};

}  // namespace qor
