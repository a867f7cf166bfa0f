// The hardware layer's resources on the layered road. A tiled resource is laid out in the tile mode that the
// surface-addressing client chooses for it, each of its 64 KiB tiles a macro tile of its own; every other resource is
// laid out linearly, row after aligned row, which both the GPU and the CPU read as they are.
#pragma once

#include "driver/device/resource.h"
#include "driver/formats/addressing/tile_mode.h"

namespace qor {

class HwlSubresource final : public Subresource {
 public:
  using Subresource::Subresource;

  // Writes back and invalidates every cache over the subresource's memory, and has the prefetcher wait for it.
  void Synchronise() override;
  // depth_stencil_clear.cpp: depth and stencil through the blit library, every other clear as the core device does
  // it.
  void ClearHook(const ClearRecord& record) override;
  // From the start of the resource's memory to the end of this subresource, both planes.
  u64 CoherentRangeStart() const;
  u64 CoherentRangeEnd() const;
};

class FormatTable;
class HwlDevice;

// Whether the resource keeps depth and stencil in planes of their own.
void SplitDepthStencilPlanes(const FormatTable& formats, ResourceDesc& desc);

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
  using Resource::Resource;

  HResult InitHardware() override;
  void DescribeHardware(const ResourceCreateRequest& request) override;
  const HwDescriptionWords& HardwareWords() const { return words_; }
  HResult ComputeLayout(const SubresourceRequest& request, SurfaceLayout& layout) override;
  Subresource* NewSubresource(SubresourceLayout& layout, u32 position) override;

  // Whether a surface in `mode` may keep metadata that the samplers read while it is compressed.
  bool IsMetadataEligible(TileMode mode) const;
  // Whether the device may give the volume another tile mode than the one chosen for it.
  bool RemapsVolumeModes() const { return words_.flags.Has(HwResourceFlag::SampleCountOption); }

 private:
  HResult ComputeAddressedLayout(const SubresourceRequest& request, SurfaceLayout& layout);

  HwDescriptionWords words_;
};

}  // namespace qor
