// The part of the blit library's client that depends on the GPU.
#pragma once

#include "driver/blit/core/blit_requests.h"
#include "driver/device/blit_client/blit_client.h"
#include "interface/d3d12/handles.h"
#include "interface/dxgi_format.h"

namespace qor {

struct ClearRecord;
struct SurfaceResolve;
struct SyncObject;
enum class DriverResolveMode : u32;
enum class ExpandPlanes : u32;

// The words of a clear in a format: each channel's word as the format's element holds it.
struct ClearColorValue {
  std::array<u32, 4> values{};
  DxgiFormat format{};
};

// A turned copy of one subresource into another, as the runtime names the turn.
struct RotatedCopyRecord {
  Subresource* first = nullptr;   // read
  Subresource* second = nullptr;  // written
  u32 count = 0;                  // names the video layout that the copy packs the texels into
  u32 mode = 0;                   // 1 upright, 2 a quarter turn, 3 half a turn, 4 three quarters; others upright
};

// The runtime counts turns from 1, clockwise; the library counts quarter turns from 0, the other way.
constexpr u32 QuarterTurnsOf(u32 runtimeTurn) {
  switch (runtimeTurn) {
    case 2: return 3;
    case 3: return 2;
    case 4: return 1;
    default: return 0;
  }
}

enum class RegionCopyFlag : u32 {
  Predicated = 1 << 0,
  LinearSource = 1 << 1,       // the source lies in the record's rows, of its pitches
  LinearDestination = 1 << 2,  // the destination does
  Conditional = 1 << 3,        // the copy engine copies only while the record's word holds 1
};
QOR_FLAGS(RegionCopyFlag)

// The copy engine runs on the copy stream.
enum class RegionCopyMode : u32 { Any, CopyEngine };

// A copy of a box of one subresource into a box of another, whole slices of the source's range.
struct RegionCopyRecord {
  Flags<RegionCopyFlag> flags;
  u32 rowPitch = 0;  // in elements, of the side in rows
  u32 slicePitch = 0;
  BlitMemory condition;
  RegionCopyMode mode = RegionCopyMode::Any;
};

struct RegionCopyWindows {
  BlitRect source, destination;
};

// The windows of a copy of a box into a box. Between two displayable surfaces of one tiling (`sharedTiling`) whose
// fragment masks are laid out by one entry, a copy that leaves part of the destination moves the samples of each
// multisampled side in whole micro tiles, which each keep one mask.
RegionCopyWindows ChooseCopyWindows(const ddi::Box& sourceBox, const ddi::Box& destinationBox,
                                    const BlitSurface& source, const BlitSurface& destination, bool sharedTiling,
                                    bool coversDestination);

// The path of a resolve, and the settings' way of combining samples along it.
struct ResolveChoice {
  DriverResolveMode kind{};
  u32 variant = 0;
};

class HwlBlitClient final : public BlitClient {
 public:
  using BlitClient::BlitClient;

  // The surface of a subresource as the library's operations take it, with the stencil plane of a depth-stencil
  // resource that keeps one: the plane lies after the depth plane and shares its tile-mode entry.
  BlitSurface DescribeSurface(Subresource& subresource) const;
  // Clears the aspects that the record names in each of its boxes through the library's clear entry, on the CPU
  // first when the settings keep copies there and the CPU can do it. `fastDepth` and `fastStencil` let the library
  // clear into metadata.
  BlitResult ClearSubresource(Subresource& subresource, const ClearRecord& record, bool fastDepth, bool fastStencil);
  // Clears the record's boxes of a colour subresource to its colour, quantised by the record's format as the colour
  // target writes it; the boxes share the first one's slices. On the CPU first when the settings keep copies there.
  // `fast` lets the library clear the whole subresource in its clear mask, to the clear words that the colour
  // metadata keeps; it is cleared when the texels were written instead.
  BlitResult ClearSubresourceRects(Subresource& subresource, const ClearRecord& record, bool& fast);
  // Writes a whole clear into every texel on the CPU, past whatever the metadata holds: of the subresource, or of one
  // depth slice of a volume.
  BlitResult ClearTexelsOnCpu(Subresource& subresource, const ClearRecord& record, u32 slice);
  // Writes the value's words into width x height elements of the format, in rows of the width from the start of the
  // allocation. A colour buffer of several rows keeps its pitch in whole micro tiles, so such a width must be one.
  BlitResult ClearAllocationRect(GpuAllocation& allocation, const ClearColorValue& value, u32 width, u32 height,
                                 BlitEngineSlot slot = BlitEngineSlot::Main);

  // hwl_blit_resolves.cpp
  // The samples of the record's source into its single-sampled destination, by the path that the settings and the
  // two layouts choose; a path that the library refuses falls back to one that it serves.
  BlitResult ResolveSubresource(const SurfaceResolve& record);
  ResolveChoice ChooseResolveKind(const SurfaceResolve& record) const;

  // hwl_blit_pairs.cpp: the library's operations over two subresources; the first surface of each request is the
  // source's. The first reduced level of a depth target's pyramid: `mode` 2 keeps two 16-bit values per texel.
  BlitResult RunPairOpB(Subresource& destination, Subresource& source, u32 mode);
  // A further level of that pyramid from the one before it.
  BlitResult RunPairOpC(Subresource& destination, Subresource& source, u32 mode);
  // The samples of a surface into a depth target of its layout.
  BlitResult RunPairOpF(Subresource& destination, Subresource& source);
  // The five-stage operation from the first into the second, which reads the first expanded.
  BlitResult RunPairOpG(Subresource& first, Subresource& second);
  // The turned copy, into a second subresource that it writes expanded.
  BlitResult RunPairOpH(const RotatedCopyRecord& record);
  // On the engine that copies whole surfaces where the boxes cover both and the samples allow it, else through images;
  // slice by slice over the source box's range. True when every slice was copied.
  [[nodiscard]] bool CopyRegionBoxes(Subresource& source, Subresource& destination, const ddi::Box& sourceBox,
                                     const ddi::Box& destinationBox, const RegionCopyRecord& record);

  // hwl_blit_metadata.cpp
  // Writes the planes' texels whole where the metadata keeps them compressed; a volume slice by slice.
  BlitResult ExpandSubresource(Subresource& subresource, ExpandPlanes planes);
  // Resolves the fragment mask into the samples; a volume slice by slice.
  BlitResult ExpandSlices(Subresource& subresource);

 private:
  BlitResult ResolveDepthStencil(const SurfaceResolve& record);
  // Runs the clear where the request asks, and on the other of the CPU and the GPU where that one cannot.
  // `metadataExpanded`: the target's metadata keeps no clear, so that the CPU may write past it.
  BlitResult RunClear(BlitClearRequest& request, bool metadataExpanded = true);
  void FillConfig(BlitLibraryCreateInfo& info) const override;
  // hwl_blit_copies.cpp
  bool CopyResourceRegion(const BlitRecord& record, BlitEngineSlot slot) override;
  bool CopyRows(const BlitRecord& record, BlitEngineSlot slot, BlitPath path) override;
  bool CopyInStep(const BlitRecord& record, SyncObject& semaphore);
  bool MoveMemory(const BlitRecord& record, BlitEngineSlot slot);
  bool CopyThroughImages(const BlitRecord& record, BlitEngineSlot slot);
  Flags<BlitCopyFlag> ImageCopyFlags(const BlitRecord& record) const;
};

}  // namespace qor
