// The surface-addressing library: the layout of surfaces and of their metadata, and the address of every element.
//
// An object serves one GPU. It never changes after creation, so any number of threads may use it at once.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <span>

#include "driver/formats/addressing/element_addresser.h"
#include "driver/formats/addressing/metadata_records.h"
#include "driver/formats/addressing/surface_records.h"

namespace qor {

enum class AddressingFlag : u32 {
  NoCubeSlicePadding = 1u << 0,
  CheckRecordSizes = 1u << 1,
  UseTileIndex = 1u << 2,
  CombinedSwizzle = 1u << 3,
  ExtendedSurfaceInfo = 1u << 4,
  AlignHierDepthSlices = 1u << 5,
  AllowLargeThickTiles = 1u << 6,
};
QOR_FLAGS(AddressingFlag)

struct SurfaceAddressingAllocRequest {
  u32 bytes = 0;
  u64 client = 0;
};

struct SurfaceAddressingFreeRequest {
  void* block = nullptr;
  u64 client = 0;
};

struct SurfaceAddressingCallbacks {
  void* (*allocate)(const SurfaceAddressingAllocRequest*) = nullptr;
  void (*free)(const SurfaceAddressingFreeRequest*) = nullptr;
  u64 client = 0;
  // Kept with the other two and never called: what the client places here is its own business.
  void (*spare)() = nullptr;
};

// The register values that the kernel-mode driver reports. The tables are read during creation only; one given by
// its place alone (no entries, a non-null pointer) holds all the entries that there are.
struct TilingConfig {
  u32 memoryConfig = 0;
  u32 bankCountCode = 0;  // 4 << n banks
  u32 bankMultiplierCode = 0;
  std::span<const u32> tileModes{};
  std::span<const u32> macroModes{};  // Not on chip family 110.
};

struct SurfaceAddressingCreateInput {
  u32 size = sizeof(SurfaceAddressingCreateInput);
  u32 gpuFamily = 0;
  u32 chipFamily = 0;
  u32 chipRevision = 0;
  SurfaceAddressingCallbacks callbacks{};
  Flags<AddressingFlag> flags{};
  TilingConfig config{};
  u32 minPitchAlignment = 0;  // Of displayed surfaces, in elements; 0 means 1.
};

// What the library's creation reports besides the library.
struct SurfaceAddressingCreateOutput {
  u32 size = sizeof(SurfaceAddressingCreateOutput);
  std::span<const AddressEquation> equations{};
};

class SurfaceAddressing;

// The converter of element sizes that the surface-info entry uses, made through the client's callbacks once the library
// stands. Its two values depend on the library's generation; those of the generations served here change no
// conversion's result.
class ElementConverter {
 public:
  // Null when the allocate callback gives no block.
  static ElementConverter* Create(const SurfaceAddressingCallbacks& callbacks, const SurfaceAddressing& library,
                                  u32 generation);
  // Hands the block back through the free callback.
  static void Destroy(ElementConverter* converter);

  void SetFlags(Flags<AddressingFlag> flags) { flags_ = flags; }
  Flags<AddressingFlag> GetFlags() const { return flags_; }
  std::pair<u32, u32> GenerationValues() const { return generationValues_; }
  const SurfaceAddressing& Library() const { return library_; }

 private:
  ElementConverter(const SurfaceAddressingCallbacks& callbacks, const SurfaceAddressing& library, u32 generation);
  virtual ~ElementConverter() = default;

  SurfaceAddressingCallbacks callbacks_;
  const SurfaceAddressing& library_;
  Flags<AddressingFlag> flags_{};
  std::pair<u32, u32> generationValues_;
};

class SurfaceAddressing {
 public:
  struct Deleter {
    void operator()(SurfaceAddressing* library) const;
  };
  using Handle = std::unique_ptr<SurfaceAddressing, Deleter>;

  // With the size checks of the input's flags, an output of another size is refused too.
  static AddrResult Create(const SurfaceAddressingCreateInput& input, Handle& library,
                           SurfaceAddressingCreateOutput* output = nullptr);

  AddrResult ComputeSurfaceInfo(const SurfaceInfoRequest& request, SurfaceInfoResult& result) const;

  AddrResult CreateAddresser(const AddressedSurface& surface, ElementAddresser& addresser) const;
  AddrResult ComputeAddressFromCoord(const AddressFromCoordRequest& request, AddressFromCoordResult& result) const;
  AddrResult ComputeCoordFromAddress(const CoordFromAddressRequest& request, CoordFromAddressResult& result) const;

  // A combined swizzle holds bank and pipe in the units of an address shifted right by 8.
  AddrResult ComputeBaseSwizzle(const BaseSwizzleRequest& request, BaseSwizzleResult& result) const;
  AddrResult ComputeSliceSwizzle(const SliceSwizzleRequest& request, u32& combinedSwizzle) const;
  u32 CombineSwizzle(BankPipeSwizzle swizzle, const TileInfo& info, u64 baseAddress = 0) const;
  BankPipeSwizzle SplitSwizzle(u32 combinedSwizzle, const TileInfo& info) const;

  AddrResult ComputeFragmentMaskInfo(const FragmentMaskInfoRequest& request, FragmentMaskInfoResult& result) const;
  AddrResult ComputeHierDepthInfo(const MetadataInfoRequest& request, MetadataInfoResult& result) const;
  AddrResult ComputeClearMaskInfo(const MetadataInfoRequest& request, MetadataInfoResult& result) const;
  AddrResult ComputeCompressedColorInfo(const CompressedColorInfoRequest& request,
                                        CompressedColorInfoResult& result) const;
  AddrResult ComputeHierDepthAddress(const MetadataAddressRequest& request, MetadataAddressResult& result) const;
  AddrResult ComputeClearMaskAddress(const MetadataAddressRequest& request, MetadataAddressResult& result) const;
  AddrResult ComputeHierDepthCoord(const HierDepthCoordRequest& request, CoordFromAddressResult& result) const;

  // What a pair of indices stands for. Without `bitsPerElement` the tile split is that of the macro mode.
  AddrResult CopyTileModeEntry(i32 tileIndex, i32 macroModeIndex, u32 bitsPerElement, TileModeTableEntry& entry) const;

  // The index of the entry that matches, preferably `hint`; or kNoTileIndex.
  i32 FindTileIndex(const TileModeTableEntry& tiling, i32 hint = kNoTileIndex) const;

  // Every table has the linearly aligned mode at this entry.
  static constexpr i32 kLinearAlignedTileIndex = 8;

  // The largest base alignment that any surface can need.
  virtual u64 MaxBaseAlignment() const = 0;
  // 5 for the class of chip family 110, 6 for that of the later families.
  virtual u32 Generation() const = 0;
  // The driver lays surfaces out only with a library of a generation from 1 to 7; null for any other, or none.
  static const SurfaceAddressing* Usable(const SurfaceAddressing* library) {
    constexpr u32 kFirstKnownGeneration = 1, kLastKnownGeneration = 7;
    const bool known =
        library && library->Generation() >= kFirstKnownGeneration && library->Generation() <= kLastKnownGeneration;
    return known ? library : nullptr;
  }

  u32 Pipes(const TileInfo& info) const;
  std::span<const AddressEquation> Equations() const { return {equations_.data(), equationCount_}; }
  const ElementConverter* Converter() const { return converter_; }

 protected:
  explicit SurfaceAddressing(const SurfaceAddressingCreateInput& input);
  virtual ~SurfaceAddressing() = default;

  virtual bool DecodeTables(const TilingConfig& config) = 0;
  virtual u32 MaxSamples() const = 0;

  // Completes a macro-tiled entry of the tile-mode table, for a surface or from a known macro mode. The first returns
  // the macro-mode index.
  virtual i32 ChooseMacroMode(TileModeTableEntry&, Flags<SurfaceFlag>, u32 /*bits*/, u32 /*fragments*/) const {
    return kNoMacroMode;
  }
  virtual bool ApplyMacroMode(TileModeTableEntry&, i32 /*macroModeIndex*/, u32 /*bits*/) const { return true; }
  virtual bool MatchesMacroEntry(const TileModeTableEntry& entry, const TileInfo& info, bool isHint) const = 0;
  virtual void ApplyLinearDefault(TileModeTableEntry&) const {}

  // Replaces a tile mode that the chip does not have, or cannot use for the surface.
  virtual void ReplaceUnsupportedMode(SurfaceInfoRequest& request) const = 0;
  // Fills the result's micro type, indices and, unless it holds one already, tile info.
  virtual void ChooseTileIndex(const SurfaceInfoRequest& request, SurfaceInfoResult& result) const = 0;
  // The mode for a mip level that has fewer slices than the mode is thick.
  virtual TileMode ThinnerMode(TileMode mode, u32 /*slices*/) const { return mode; }
  virtual void AlignPagedSurface(const SurfaceInfoRequest&, SurfaceInfoResult&) const {}
  virtual void PadPitchForCompression(const SurfaceInfoRequest&, SurfaceInfoResult&) const {}

  virtual void ChooseFragmentMaskTiling(const FragmentMaskInfoRequest&, SurfaceInfoRequest&, SurfaceInfoResult&) const {
  }
  virtual bool HasLargeFixedMetadataBlock(u32 pipeConfig) const = 0;
  virtual bool HasColorCompression() const { return false; }

  bool HasEntry(i32 tileIndex) const { return u32(tileIndex) < tileModeCount_; }
  std::span<const TileModeTableEntry> TileModes() const { return {tileModes_.data(), tileModeCount_}; }

  // What a tile index comes to for a surface, and its macro-mode index.
  AddrResult TileIndexToTileInfo(i32 tileIndex, Flags<SurfaceFlag> flags, u32 bitsPerElement, u32 fragments,
                                 TileModeTableEntry& entry, i32& macroModeIndex) const;

  u32 pipes_ = 2;
  u32 pipeInterleaveBytes_ = 0;
  u32 rowBytes_ = 0;
  std::array<TileModeTableEntry, kTileModeTableSize> tileModes_{};
  u32 tileModeCount_ = 0;

 private:
  static constexpr u32 kMaxEquations = 80;
  static constexpr u32 kEquationElementSizes = 5;

  struct MetadataGrid;
  enum class MetadataKind { HierDepth, ClearMask };

  bool Initialize(const TilingConfig& config);
  void BuildEquations();
  bool UsesTileIndex(i32 tileIndex) const {
    return flags_.Has(AddressingFlag::UseTileIndex) && tileIndex != kNoTileIndex;
  }
  AddrResult ResolveTiling(SurfaceTiling& tiling, u32 bitsPerElement = 0) const;

  template <typename Record>
  static constexpr u32 SizeOf() {
    if constexpr (requires { Record::kSize; }) {
      return Record::kSize;
    } else {
      return sizeof(Record);
    }
  }
  template <typename Request, typename Result>
  bool SizesMatch(const Request& request, const Result& result) const {
    return !flags_.Has(AddressingFlag::CheckRecordSizes) ||
           (request.size == SizeOf<Request>() && result.size == SizeOf<Result>());
  }

  // Layouts. The request is in elements by now, and the result carries the alignments from step to step.
  AddrResult ComputeSurface(const SurfaceInfoRequest& request, SurfaceInfoResult& result) const;
  bool LayOut(SurfaceInfoRequest request, SurfaceInfoResult& result) const;
  void LayOutLinear(const SurfaceInfoRequest& request, SurfaceInfoResult& result) const;
  void LayOutMicroTiled(SurfaceInfoRequest request, SurfaceInfoResult& result) const;
  bool LayOutMacroTiled(SurfaceInfoRequest request, TileMode requestedMode, SurfaceInfoResult& result) const;
  bool ComputeMacroTiledAlignments(const SurfaceInfoRequest& request, SurfaceInfoResult& result) const;
  void AlignForDisplay(Flags<SurfaceFlag> flags, SurfaceInfoResult& result) const;
  void Pad(const SurfaceInfoRequest& request, SurfaceInfoResult& result) const;
  void AddSecondImage(SurfaceInfoResult& result) const;

  TileMode ModeForSmallSurface(const SurfaceInfoRequest& request) const;
  bool MacroTilingWastesSpace(const SurfaceInfoRequest& request) const;
  TileMode ModeThatFitsRow(TileMode mode, u32 bitsPerElement) const;
  TileMode ModeForMipLevel(const SurfaceInfoRequest& level, const SurfaceInfoResult& alignments) const;
  bool NextMipIsMicroTiled(const SurfaceInfoRequest& request, const SurfaceInfoResult& result) const;

  AddrResult ComputeMetadataGrid(MetadataKind kind, MetadataParent parent, bool alignToBanks, MetadataGrid& grid) const;
  AddrResult ComputeMetadataAddress(MetadataKind kind, const MetadataAddressRequest& request,
                                    MetadataAddressResult& result) const;
  AddrResult ComputeMetadataAddressByOffset(MetadataKind kind, const MetadataAddressRequest& request,
                                            MetadataAddressResult& result) const;

  SurfaceAddressingCallbacks callbacks_;
  ElementConverter* converter_ = nullptr;
  Flags<AddressingFlag> flags_;
  u32 minPitchAlignment_;
  std::array<AddressEquation, kMaxEquations> equations_{};
  u32 equationCount_ = 0;
  std::array<std::array<i8, kTileModeTableSize>, kEquationElementSizes> equationIndices_{};
};

}  // namespace qor
