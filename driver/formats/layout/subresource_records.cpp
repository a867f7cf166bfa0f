// Writes a layout into an allocation's private data, and rebuilds one from it.
#include "driver/formats/layout/subresource_records.h"

#include <algorithm>
#include <utility>

#include "driver/formats/format_info.h"
#include "driver/formats/layout/gpu_addressing.h"
#include "interface/allocation_private_data.h"

namespace qor {
namespace {

enum DimensionCode : u32 { kOneDimensional = 1, kTwoDimensional = 2, kThreeDimensional = 3 };

constexpr u32 kLinearAlignedCode = 1;
constexpr u32 kPagedThickCode = 26;  // Written, but never read back.

constexpr std::pair<TileMode, u32> kKernelTileCodes[] = {
    {TileMode::LinearGeneral, 9},
    {TileMode::LinearAligned, kLinearAlignedCode},
    {TileMode::Thin1D, 3},
    {TileMode::Thick1D, 10},
    {TileMode::Thin2D, 11},
    {TileMode::Thin2DAspect2, 12},
    {TileMode::Thin2DAspect4, 13},
    {TileMode::Thick2D, 14},
    {TileMode::BankSwappedThin2D, 4},
    {TileMode::BankSwappedThin2DAspect2, 15},
    {TileMode::BankSwappedThin2DAspect4, 16},
    {TileMode::BankSwappedThick2D, 17},
    {TileMode::Thin3D, 18},
    {TileMode::Thick3D, 19},
    {TileMode::BankSwappedThin3D, 20},
    {TileMode::BankSwappedThick3D, 21},
    {TileMode::ExtraThick2D, 22},
    {TileMode::ExtraThick3D, 23},
    {TileMode::PagedThin, 24},
};

// The bank/pipe word. The micro tile type is a bit wider from chip family 120 on, and moves the fields above it.
struct BankPipeWordLayout {
  static constexpr BitField kBanks{0, 3}, kBankWidth{3, 3}, kBankHeight{6, 3}, kMacroAspect{9, 3}, kTileSplit{12, 4};
  BitField microType, pipeConfig, secondPlaneTileSplit;

  u32 Pack(const BankPipeCodes& codes) const {
    const TileInfoCodes& tile = codes.tile;
    return kBanks(tile.banks) | kBankWidth(tile.bankWidth) | kBankHeight(tile.bankHeight) |
           kMacroAspect(tile.macroAspect) | kTileSplit(tile.tileSplit) | microType(codes.microType) |
           pipeConfig(tile.pipeConfig) | secondPlaneTileSplit(codes.secondPlaneTileSplit);
  }

  BankPipeCodes Unpack(u32 word) const {
    return {{kBanks.Get(word), kBankWidth.Get(word), kBankHeight.Get(word), kMacroAspect.Get(word),
             kTileSplit.Get(word), pipeConfig.Get(word)},
            MicroTileType(microType.Get(word)),
            secondPlaneTileSplit.Get(word)};
  }
};

const BankPipeWordLayout* WordLayoutOf(const GpuAddressingContext& context) {
  static constexpr BankPipeWordLayout kGen5{{16, 2}, {18, 5}, {23, 4}}, kGen6{{16, 3}, {19, 5}, {24, 4}};
  if (context.caps.flags.Has(SurfaceCap::Generation5)) return &kGen5;
  return context.caps.flags.Has(SurfaceCap::Generation6) ? &kGen6 : nullptr;
}

DimensionCode ToDimensionCode(LayoutDimension dimension) {
  if (IsOneOf(dimension, LayoutDimension::Texture2D, LayoutDimension::Cube)) return kTwoDimensional;
  return dimension == LayoutDimension::Texture3D ? kThreeDimensional : kOneDimensional;
}

void WriteRecord(const ResourceLayout& layout, const MipLayout& mip, u32 formatCode, SubresourceRecord& record) {
  const LayoutDesc& desc = layout.desc;
  record.size = sizeof(SubresourceRecord);
  record.flags.Set(SubresourceRecordFlag::Primary, desc.Has(LayoutDescFlag::Primary));
  record.flags.Clear(SubresourceRecordFlag::ApplicationQuirk | SubresourceRecordFlag::Interlaced);
  record.tileCode = ToKernelTileCode(mip.tileMode);
  record.dimensionCode = ToDimensionCode(desc.dimension);
  record.formatCode = formatCode;
  record.width = u32(mip.width);
  record.height = mip.height;
  record.rowPitch = mip.rowPitch;
  record.alignedHeight = DivRoundUp(mip.alignedHeight, IsBlockCompressed(desc.formatClass) ? kCompressedBlockSize : 1);
  record.depth = mip.depth;
  record.sliceSize = Low32(mip.sliceSize2D);
  record.videoSourceId = record.refreshNumerator = record.refreshDenominator = 0;
  record.extraTileWord = mip.extraTileWord;
  record.offset = mip.offset;
  record.addressWord = 0;
  if (const BankPipeWordLayout* word = WordLayoutOf(*layout.context)) record.bankPipeWord = word->Pack(layout.codes);
  SubresourceRecord::kTileIndex.Set(record.tileIndexWord, mip.tileIndex);
  SubresourceRecord::kHasTileIndex.Set(record.tileIndexWord, u8(mip.tileIndex) != u8(kNoTileIndex));
  record.secondPlaneOffset = Low32(mip.secondPlaneOffset);
}

void ReadSurfaceDescription(const AllocationPrivateData& data, const SubresourceRecord& first, LayoutDesc& desc) {
  desc.flags.Set(LayoutDescFlag::RenderTarget, data.surfaceFlags.Has(KernelSurfaceFlag::RenderTarget));
  desc.flags.Set(LayoutDescFlag::DepthStencil, data.surfaceFlags.Has(KernelSurfaceFlag::DepthStencil));
  desc.flags.Set(LayoutDescFlag::ShaderResource, data.surfaceFlags.Has(KernelSurfaceFlag::ShaderResource));
  desc.SetFormat(FourCcToFormat(first.formatCode));
  desc.mipCount = data.mipLevels;
  desc.arraySize = data.arraySize;
  desc.sampleCount = std::max<u32>(1, data.sampleCount);
  if (first.dimensionCode == kOneDimensional && desc.formatClass != FormatClass::NoFormat) {
    desc.dimension = LayoutDimension::Texture1D;
  } else if (first.dimensionCode == kTwoDimensional) {
    desc.dimension =
        data.surfaceFlags.Has(KernelSurfaceFlag::Cube) ? LayoutDimension::Cube : LayoutDimension::Texture2D;
  } else if (first.dimensionCode == kThreeDimensional) {
    desc.dimension = LayoutDimension::Texture3D;
  }
}

// An allocation of the kernel-mode driver's own, whose header says nothing of the surface.
void AssumePlainSurface(const AllocationPrivateData& data, const SubresourceRecord& first, LayoutDesc& desc) {
  const bool buffer =
      first.flags.Has(SubresourceRecordFlag::LinearSystemMemory) && first.height == 1 && first.formatCode == 0;
  desc.dimension = buffer ? LayoutDimension::Buffer : LayoutDimension::Texture2D;
  desc.flags |= LayoutDescFlag::RenderTarget | LayoutDescFlag::ShaderResource;
  desc.SetFormat(FourCcToFormat(first.formatCode));
  desc.mipCount = data.recordCount;
}

// What the records say of each level. The layout is computed again from the description, all but the extra tile
// words, so that this is what an opened resource keeps only where that computation fails.
void ReadMipRecords(std::span<const SubresourceRecord> records, ResourceLayout& layout) {
  for (u32 level = 0; level < layout.desc.mipCount; ++level) {
    const SubresourceRecord& record = records[level];
    MipLayout& mip = layout.mips[level];
    mip.offset = record.offset;
    mip.secondPlaneOffset = record.secondPlaneOffset;
    mip.width = record.width;
    mip.height = record.height;
    mip.depth = record.depth;
    mip.sliceSize2D = record.sliceSize;
    mip.rowPitch = record.rowPitch;
    mip.tileIndex = i8(SubresourceRecord::kTileIndex.Get(record.tileIndexWord));
    mip.extraTileWord = record.extraTileWord;
    mip.tileMode = FromKernelTileCode(record.tileCode);
  }
}

TilingKind TilingKindOf(TileMode mode) {
  if (IsLinear(mode)) return TilingKind::RowMajor;
  return IsPaged(mode) ? TilingKind::UndefinedSwizzle64K : TilingKind::DriversChoice;
}

bool IsTiledAsRecorded(const ResourceLayout& layout, const SubresourceRecord& first) {
  const BankPipeWordLayout* word = WordLayoutOf(*layout.context);
  return layout.baseTileMode == FromKernelTileCode(first.tileCode) &&
         (!word || word->Unpack(first.bankPipeWord) == layout.codes);
}

}  // namespace

u32 ToKernelTileCode(TileMode mode) {
  for (const auto& [rowMode, code] : kKernelTileCodes) {
    if (rowMode == mode) return code;
  }
  return mode == TileMode::PagedThick ? kPagedThickCode : kLinearAlignedCode;
}

TileMode FromKernelTileCode(u32 code) {
  for (const auto& [mode, rowCode] : kKernelTileCodes) {
    if (rowCode == code) return mode;
  }
  return TileMode::LinearGeneral;
}

Status WriteSubresourceRecords(const ResourceLayout& layout, std::span<SubresourceRecord> records) {
  const LayoutDesc& desc = layout.desc;
  if (records.size() < layout.subresourceCount) return Status::InvalidArgument;
  const u32 formatCode = KernelFormatCode(desc.formatClass, desc.numberType);
  for (u32 index = 0; index < layout.subresourceCount; ++index) {
    WriteRecord(layout, layout.mips[index % desc.mipCount], formatCode, records[index]);
  }
  return desc.dimension <= LayoutDimension::Cube ? Status::Ok : Status::InvalidArgument;
}

void UnpackBankPipeWord(const GpuAddressingContext& context, u32 word, ResourceLayout& layout) {
  if (const BankPipeWordLayout* wordLayout = WordLayoutOf(context)) layout.codes = wordLayout->Unpack(word);
}

Status BuildLayoutFromPrivateData(const GpuAddressingContext& context, const AllocationPrivateData& data,
                                  size_t byteCount, ResourceLayout& layout) {
  if (byteCount < sizeof(data) + sizeof(SubresourceRecord)) return Status::InvalidArgument;
  const std::span records(data.Records().data(), (byteCount - sizeof(data)) / sizeof(SubresourceRecord));
  const SubresourceRecord& first = records[0];

  LayoutDesc& desc = layout.desc = {.width = first.width, .height = first.height, .depth = first.depth};
  if (data.flags.Has(PrivateDataFlag::HasRecords)) {
    ReadSurfaceDescription(data, first, desc);
  } else {
    AssumePlainSurface(data, first, desc);
  }
  layout.baseTileMode = FromKernelTileCode(first.tileCode);
  desc.tiling = TilingKindOf(layout.baseTileMode);
  UnpackBankPipeWord(context, first.bankPipeWord, layout);
  layout.subresourceCount = data.recordCount;
  // A block that holds fewer records than levels is refused as well: their records would be read past its end. So is
  // one of no levels, which would leave the resource no subresource to find.
  if (desc.mipCount == 0 || desc.mipCount > std::min<size_t>(kMaxMipLevels, records.size())) {
    // The layout has no room for the count, and keeps none.
    desc.mipCount = 0;
    return Status::InvalidArgument;
  }
  ReadMipRecords(records, layout);
  desc.flags |= LayoutDescFlag::FromPrivateData;
  const Status status = ComputeResourceLayout(context, layout);
  if (desc.tiling == TilingKind::RowMajor || (status == Status::Ok && IsTiledAsRecorded(layout, first))) return status;

  // Those rules are the ones that other drivers share. The resource may be one of ours, which prefer paged tiles.
  ResourceLayout own = layout;
  own.desc.tiling = TilingKind::DriversChoice;
  own.desc.flags.Clear(LayoutDescFlag::FromPrivateData);
  if (ComputeResourceLayout(context, own) != Status::Ok || !IsTiledAsRecorded(own, first)) return status;
  layout = own;
  desc.flags |= LayoutDescFlag::FromPrivateData;
  return Status::Ok;
}

}  // namespace qor
