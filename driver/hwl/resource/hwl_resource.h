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

// Whether the resource keeps depth and stencil in planes of their own.
void SplitDepthStencilPlanes(const FormatTable& formats, ResourceDesc& desc);

class HwlResource final : public Resource {
 public:
  using Resource::Resource;

  HResult InitHardware() override;
  HResult ComputeLayout(const SubresourceRequest& request, SurfaceLayout& layout) override;
  Subresource* NewSubresource(SubresourceLayout& layout, u32 position) override;

  // Whether a surface in `mode` may keep metadata that the samplers read while it is compressed.
  bool IsMetadataEligible(TileMode mode) const;
  // Whether the device may give the volume another tile mode than the one chosen for it. The hardware layer keeps
  // no description word that asks for it.
  bool RemapsVolumeModes() const { return false; }

 private:
  HResult ComputeAddressedLayout(const SubresourceRequest& request, SurfaceLayout& layout);
};

}  // namespace qor
