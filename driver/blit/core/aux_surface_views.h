// The auxiliary surfaces that an engine makes for itself: views of a surface's metadata, and scratch surfaces of its
// size in memory that each kind shares between its entries.
#pragma once

#include "driver/blit/core/aux_surface_cache.h"

namespace qor {

class SurfaceAddressing;
struct MetadataParent;

class BlitAuxSurfaceViews final : public BlitAuxSurfaceCache {
 public:
  using BlitAuxSurfaceCache::BlitAuxSurfaceCache;
  ~BlitAuxSurfaceViews() override;

  BlitResult CreateEntry(AuxKind kind, const BlitSurface& surface, const BlitSurface* second, u32 index,
                         AuxEntry& entry) override;
  void ReleaseEntry(AuxKind kind, AuxEntry& entry) override;

 private:
  BlitResult CreateClearMaskView(const SurfaceAddressing& addressing, const BlitSurface& key, BlitSurface& out) const;
  BlitResult CreateFragmentMaskView(const SurfaceAddressing& addressing, const BlitSurface& key,
                                    BlitSurface& out) const;
  // Owns its memory, which it fills on the CPU.
  BlitResult CreateClearMaskAddressTable(const SurfaceAddressing& addressing, const BlitSurface& key,
                                         BlitSurface& out) const;
  BlitResult FillClearMaskAddressTable(const SurfaceAddressing& addressing, const BlitSurface& key,
                                       const MetadataParent& hierDepth, const BlitSurface& table) const;
  BlitResult CreateHierDepthScratch(const SurfaceAddressing& addressing, AuxKind kind, const BlitSurface& key,
                                    BlitSurface& out);
  BlitResult CreateScratch(const SurfaceAddressing& addressing, AuxKind kind, u32 index, const BlitSurface& key,
                           BlitSurface& out);
  // Owns its memory, which it fills on the CPU.
  BlitResult CreateHierDepthAddressMap(const SurfaceAddressing& addressing, const BlitSurface& key,
                                       const BlitSurface& depth, BlitSurface& out) const;
  BlitResult FillHierDepthAddressMap(const BlitSurface& key, const MetadataParent& hierDepth,
                                     const BlitSurface& map) const;
  // Grows the kind's shared memory to `size` bytes.
  BlitResult EnsureMemory(AuxMemory& memory, u64 size, u32 alignment, Flags<BlitMemoryFlag> flags) const;
};

}  // namespace qor
