// The metadata surfaces of targets: the words that they begin with, and the passes that expand what they compress.
#pragma once

#include "driver/d3d12/passes/pass_recorder.h"

namespace qor {

// Sets the dwords of a range, except for their `keptBits`. The copy engine can keep none.
void FillMetadata(PassRecorder& passes, GpuAddress address, u64 byteCount, u32 word, u32 keptBits = 0);

// Makes the metadata say that the array slices [firstSlice, firstSlice + sliceCount) of the subresource's level are
// stored expanded; for kAllSubresources, every level whole.
void InitResourceMetadata(PassRecorder& passes, const HwlZuResource& resource, u32 subresource, u32 firstSlice = 0,
                          u32 sliceCount = 0);

// Mip levels and array slices, counted as subresources of the first plane.
struct SubresourceRange {
  u32 first, last;
};

// `pass` is one of the three that make the colour unit write out what its metadata says.
void EliminateColorMetadata(PassRecorder& passes, const HwlZuResource& resource, GraphicsPass pass,
                            SubresourceRange range);
void ExpandFragmentMask(PassRecorder& passes, const HwlZuResource& resource, SubresourceRange range);
void DecompressDepth(PassRecorder& passes, const HwlZuResource& resource, SubresourceRange range,
                     Flags<ddi::DepthStencilPlane> planes);

// Smaller levels than a macro tile have compression keys, but do not use them.
inline bool IsCompressedLevel(const HwlZuResource& resource, u32 mip) {
  return resource.Has(LayoutFlag::Compression) && IsMacroTiled(resource.Mip(mip).tileMode);
}

// The bits of a word of hierarchical depth that belong to the stencil plane, if there is one.
inline constexpr u32 kHierStencilBits = 0x3F0;

}  // namespace qor
