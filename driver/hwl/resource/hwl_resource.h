// The hardware layer's resources on the layered road. A tiled resource is laid out in the tile mode that the
// surface-addressing client chooses for it, each of its 64 KiB tiles a macro tile of its own, and so are depth
// targets and the colour targets that keep metadata; every other resource is laid out linearly, row after aligned
// row, which both the GPU and the CPU read as they are.
#pragma once

#include "driver/device/resource.h"
#include "driver/formats/addressing/tile_mode.h"
#include "driver/hwl/resource/subresource_meta.h"
#include "driver/services/heap.h"

namespace qor {

class HwlBlitClient;

// The planes that an expansion writes whole.
enum class ExpandPlanes : u32 { Depth = 1, Stencil = 2, Both = 3 };

class HwlSubresource final : public Subresource {
 public:
  using Subresource::Subresource;
  ~HwlSubresource() override;

  // Once its layout is known: whether the subresource keeps compression metadata, and whether the samplers may read it
  // compressed.
  void DecideCompressionMetadata();
  // Makes the metadata objects that it keeps.
  HResult InitHardware() override;

  // Writes back and invalidates every cache over the subresource's memory, and has the prefetcher wait for it.
  void Synchronise() override;
  // subresource_clear.cpp: through the blit library where it can draw the clear, every other as the core device does
  // it.
  void ClearHook(const ClearRecord& record) override;
  // The CPU reads the texels past the metadata: a fast clear still in it is written into them first.
  u32 PrepareMap(Flags<LockFlag> lock, u32& rowPitch, u32& depthPitch) override;
  // From the start of the resource's memory to the end of this subresource, both planes.
  u64 CoherentRangeStart() const override;
  u64 CoherentRangeEnd() const override;
  // The metadata surfaces, and whether the samplers read through them.
  SurfaceMetadata Metadata() const override;

  // Whether the layout keeps metadata, and whether the samplers may read the subresource while it is compressed.
  bool MetadataEnabled() const { return metadataEnabled_; }
  bool ShaderReadable() const { return shaderReadable_; }
  // The samplers read a cleared slice of hierarchical depth only where its range is a single depth: 0 or 1.
  bool SamplersReadItsClear() const;
  // Null without hierarchical depth.
  HwlHierDepthMeta* HierDepth() const { return hierDepth_.get(); }
  // Null without a clear mask.
  HwlClearMaskMeta* ClearMask() const { return clearMask_.get(); }
  // Null without a fragment mask: the subresource keeps one when it has several samples.
  HwlFragmentMaskMeta* FragmentMask() const { return fragmentMask_.get(); }
  // Null unless the blocks are kept compressed.
  HwlCompressedColorMeta* CompressedColor() const { return compressedColor_.get(); }
  // The colour metadata that takes a fast clear; null where there is none.
  HwlColorMeta* ColorMeta() const;
  // What the GPU wrote through the fragment mask is resolved into the samples, where it is not yet.
  void ResolveFragmentMetadata();
  // A fast clear may still lie in the metadata, not in the texels.
  bool ClearPending() const { return fastCleared_ && !ExpandedWhole(); }
  // Whether the last clear covered the whole subresource and its metadata took it.
  bool FastCleared() const { return fastCleared_; }
  // The record's boxes, or their absence, cover every texel of the subresource.
  bool ClearsWhole(const ClearRecord& record) const;
  // A copy of every texel of `source` brings its clear state along.
  void CopyClearState(const Subresource& source) override;
  // After a clear or a bind as a target, the planes that were expanded are compressed again.
  void UpdateState();
  // Writes the planes' texels whole through the blit library, so that what reads them past the metadata finds them.
  void Expand(ExpandPlanes planes);
  // Expands the planes that are not yet, and counts them expanded from now on.
  void ExpandForRead(ExpandPlanes planes);
  void ExpandWhole() override { ExpandForRead(ExpandPlanes::Both); }
  bool ExpandedWhole() const { return expandState_ == ExpandState::Both; }
  // A copy of every texel of `source` leaves this subresource compressed as far as the source was.
  void TakeExpandState(const HwlSubresource& source) { expandState_ = source.expandState_; }

 private:
  // Which planes hold every texel as it is; a depth target starts compressed.
  enum class ExpandState : u32 { None = 0, Depth = 16, Stencil = 32, Both = 48 };

  void DecideColorMetadata(TileMode mode);
  HResult MakeMetadataObjects();
  HResult MakeColorMetadataObjects();
  void ClearColor(const ClearRecord& record);
  bool ExpandColorOnCpu(HwlBlitClient& client);
  HResult MarkColorMetadataExpanded();

  Owned<HwlHierDepthMeta> hierDepth_;
  Owned<HwlClearMaskMeta> clearMask_;
  Owned<HwlFragmentMaskMeta> fragmentMask_;
  Owned<HwlCompressedColorMeta> compressedColor_;
  bool metadataEnabled_ = false;
  bool shaderReadable_ = false;
  bool fastCleared_ = false;
  ExpandState expandState_ = ExpandState::Both;
};

class FormatTable;
class HwlDevice;

// Whether the resource keeps depth and stencil in planes of their own.
void SplitDepthStencilPlanes(const FormatTable& formats, ResourceDesc& desc);

// Index buffers and resources of misc flag 4 are read by the prefetcher, which no cache action waits for: what is
// written into them is followed by a sync marker.
bool IsReadByPrefetcher(const Resource& resource);

enum class HwResourceFlag : u32 {
  ColorCompression = 1 << 0,   // its colour may be kept compressed
  SampleCountOption = 1 << 1,  // the settings' compression kind of its sample count holds for it
};
QOR_FLAGS(HwResourceFlag)

// What the hardware layer adds to the description of a resource, from the bindings and flags that create it.
struct HwDescriptionWords {
  u32 secondWord = 1;  // 0 for index buffers and resources of misc flag 4
  Flags<HwResourceFlag> flags;
  u32 accessMask = 0;  // of the hardware units that may touch it
};
HwDescriptionWords DescribeHardware(const HwlDevice& device, const ResourceDesc& desc,
                                    Flags<ResourceMiscFlag> miscFlags, Flags<CreateFlag> createFlags);

class HwlResource final : public Resource {
 public:
  static constexpr u32 kLayoutRecordBytes = 152;

  using Resource::Resource;

  HResult InitHardware() override;
  void DescribeHardware(const ResourceCreateRequest& request) override;
  const HwDescriptionWords& HardwareWords() const { return words_; }
  HResult ComputeLayout(const SubresourceRequest& request, SurfaceLayout& layout) override;
  size_t SubresourceObjectSize() const override;
  Subresource* ConstructSubresource(void* memory, SubresourceLayout& layout, u32 position) override;
  // The hardware flags follow the memory that a rotation swapped.
  void SwapHook(Resource& other) override;
  u32 SubresourceExtraSize() const override { return kLayoutRecordBytes; }
  // The subresource chooses its compression as soon as its layout is built.
  void FillHardwareDescriptor(SubresourceLayout& record, const SubresourceRequest& request, const SurfaceLayout& layout,
                              u32 index, u64 offset) override;

  // Whether the resource is a colour target laid out in the addressing client's tiling, so that its subresources may
  // keep colour metadata: a flat surface, an array or a volume. Targets that another process opens lie in rows.
  bool KeepsColorMetadata() const;
  // Whether an untiled colour volume lies in rows: where the tiling chosen for its first level is not in macro tiles,
  // in which it could keep no metadata.
  bool IsColorVolumeInRows(u32 firstLevelTileMode) const;
  // Whether a whole clear of a subresource may leave its colour to the metadata.
  bool FastColorClears() const { return fastColorClears_; }
  void AllowFastColorClears() { fastColorClears_ = true; }
  // Whether a surface in `mode` may keep metadata that the samplers read while it is compressed.
  bool IsMetadataEligible(TileMode mode) const;
  // Whether the device may give the volume another tile mode than the one chosen for it.
  bool RemapsVolumeModes() const { return words_.flags.Has(HwResourceFlag::SampleCountOption); }
  // Whether the settings' compression kind of the sample count holds, so that the blocks may be kept compressed.
  bool KeepsCompressedBlocks(TileMode mode) const;
  // Of the resource's sample pattern: the samples at which a colour resource tests coverage, and the fragments that
  // it stores, which a depth-stencil resource stores one of per sample.
  u32 Log2CoverageSamples() const { return log2CoverageSamples_; }
  u32 Log2Fragments() const { return log2Fragments_; }
  // A multisampled colour resource whose fragment mask shaders read.
  bool HasMultisampleMetadata() const { return multisampleMetadata_; }

 private:
  // In the tiling that the addressing client chooses, or in rows.
  HResult ComputeChosenLayout(const SubresourceRequest& request, SurfaceLayout& layout);
  HResult ComputeAddressedLayout(const SubresourceRequest& request, SurfaceLayout& layout);
  HResult ComputeRowLayout(const SubresourceRequest& request, SurfaceLayout& layout);

  HwDescriptionWords words_;
  u32 log2CoverageSamples_ = 0;
  u32 log2Fragments_ = 0;
  bool multisampleMetadata_ = false;
  bool fastColorClears_ = false;
};

}  // namespace qor
