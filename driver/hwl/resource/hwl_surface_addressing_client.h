// The surface-addressing client that knows this GPU family's tiling registers, and lays out the hardware layer's
// resources: the tile mode, the library's request, the swizzle and the resource's tile word.
#pragma once

#include "common/flags.h"
#include "driver/device/subresource.h"
#include "driver/device/surface_addressing_client.h"

namespace qor {

struct FormatInfo;

// What a resource's tile modes may be, as its feature mask gives them.
enum class TilePreference : u32 {
  MicroTiled = 1u << 0,
  ThickMicroTiled = 1u << 1,
  MacroTiled = 1u << 2,
  ThickMacroTiled = 1u << 5,
  ExtraThickMacroTiled = 1u << 6,
};
QOR_FLAGS(TilePreference)

// The layout of a hierarchical-depth or clear-mask surface of one subresource. The sizes keep their low 32 bits.
struct MetadataSurfaceLayout {
  u32 size = 0;
  u32 sliceSize = 0;
  u32 alignment = 0;
  u32 blockMax = 0;  // of a clear mask: its blocks of 128 x 128 pixels in a slice, less one
};

struct FragmentMaskLayout {
  u32 size = 0;
  u32 alignment = 0;
  u32 lastTile = 0;  // of a slice, in tiles of 64 elements
  u32 log2BankHeight = 0;
  u32 bitsPerElement = 0;
  u32 pitch = 0;
  u32 height = 0;
  i32 tileIndex = kNoTileIndex;
  i32 macroModeIndex = kNoMacroMode;
};

struct CompressedColorLayout {
  u32 size = 0;
  u32 alignment = 0;
  u32 sliceSize = 0;
  u32 fastClearSize = 0;
  bool sizeIsAligned = false;
};

class HwlSurfaceAddressingClient final : public SurfaceAddressingClient {
 public:
  explicit HwlSurfaceAddressingClient(bool oldTileWords) : oldTileWords_(oldTileWords) {}

  u32 PackTileWord(u32 wide) const override;
  u32 UnpackTileWord(u32 compact) const override;
  // The macro tile's shape that a tile word holds, as the registers code it.
  static TileInfoCodes ShapeOfTileWord(u32 tileWord);
  // The library's tile index of a tile word's shape in `mode`; 0 without a library.
  i32 TileIndexOfTileWord(u32 tileWord, TileMode mode) const override;
  // Writes the shape of a pair of table entries into bits 0-27 of the tile word, and answers their mode.
  DriverTileMode ComputeTileWord(i32 tileIndex, i32 macroModeIndex, u32& tileWord) const override;
  // Writes the shape of every plane's first level into the tile word. Fails unless every plane could be laid out.
  HResult ComputeResourceLayout(Resource& resource, u32 tilePreference, u32& tileWord) override;
  HResult ResetLayoutState() override;
  AddrFormat ClassifySurface(const Resource& resource) const override;

  // The mode that a resource of this description is laid out in, by the library's numbering.
  TileMode ChooseTileMode(const Resource& resource, Flags<TilePreference> preference) const;
  // Without a request, the resource's first level with no preference.
  void BuildSurfaceRequest(const Resource& resource, const SubresourceRequest* request,
                           SurfaceInfoRequest& surface) const;
  // One level of one plane of one slice. A level above 0 follows the tiling of the resource's first subresource.
  HResult ComputeSubresourceLayout(const Resource& resource, const SubresourceRequest* request,
                                   SurfaceLayoutInfo& layout);

  // The metadata surfaces of a subresource, laid out beside it. Each leaves its output zero when the library fails.
  // `fixedBlock` asks for the chip's small block, as the hierarchical-depth control word selects it.
  MetadataSurfaceLayout ComputeHierDepthLayout(const Resource& resource, const SubresourceLayout& subresource,
                                               bool fixedBlock) const;
  MetadataSurfaceLayout ComputeClearMaskLayout(const Resource& resource, const SubresourceLayout& subresource) const;
  FragmentMaskLayout ComputeFragmentMaskLayout(const Resource& resource, const SubresourceLayout& subresource,
                                               u32 samples, u32 fragments) const;
  CompressedColorLayout ComputeCompressedColorLayout(const Resource& resource,
                                                     const SubresourceLayout& subresource) const;
  // The byte offset of an element from the start of its subresource, the macro tile's banks, bank size, aspect and
  // pipes taken from the resource's tile word. 0 without a library of a generation that it knows, and where the
  // library cannot place the element.
  u64 ElementOffset(const Resource& resource, const SubresourceLayout& subresource, const ElementCoord& coord) const;

 private:
  struct SurfaceCounters {
    u32 renderTargets = 0;
    u32 otherColor = 0;
    u32 threeDimensional = 0;  // of the driver's 3-D tile modes
  };

  AddrResult FillCreateConfig(const AdapterChipBlock& chip, SurfaceAddressingCreateInput& input) const override;

  Flags<TilePreference> AdjustPreference(const Resource& resource, Flags<TilePreference> preference) const;
  bool AddressesWithinItsSize(const SurfaceInfoResult& result) const;
  AddrResult DemoteSmallMacroTiled(const Resource& resource, const SubresourceRequest& request,
                                   SurfaceInfoRequest& surface, SurfaceInfoResult& result) const;
  u32 ComputeSwizzle(const Resource& resource, const SubresourceRequest* request, const SurfaceLayoutInfo& layout,
                     const TileInfo& info);
  u32 NextSurfaceIndex(const Resource& resource, DriverTileMode mode, u32 plane);
  MetadataParent ParentOf(const Resource& resource, const SubresourceLayout& subresource) const;

  const bool oldTileWords_;
  SurfaceCounters counters_;
};

}  // namespace qor
