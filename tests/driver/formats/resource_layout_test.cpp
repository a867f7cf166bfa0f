// The layouts of whole resources, and that the software GPU finds every mip level where the driver put it.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "driver/formats/layout/gpu_addressing.h"
#include "driver/formats/layout/metadata_layout.h"
#include "driver/formats/layout/subresource_records.h"
#include "driver/formats/layout/surface_request.h"
#include "driver/formats/sample_pattern.h"
#include "host/gpu/tile_tables.h"
#include "interface/allocation_private_data.h"

namespace qor {
namespace {

using enum LayoutDescFlag;
using enum LayoutDimension;

// Both flags are settings, not properties of a chip. GetSurfaceCaps leaves them as it finds them,
// so a test that wants the other behaviour passes ContextFor an empty set.
constexpr Flags<SurfaceCap> kDefaultSettings = SurfaceCap::PagedTilesByDefault | SurfaceCap::AddressEquations;

// Builds a driver context from the tile tables that the software GPU publishes for the same chip,
// so both sides of a comparison start from equal register values. A failed creation is reported
// with EXPECT_EQ, because gtest's fatal assertions cannot be used in a function that returns a
// value; the context is returned even then.
GpuAddressingContext ContextFor(u32 family, u32 revision, Flags<SurfaceCap> settings = kDefaultSettings) {
  const gpu::TileTables tables = gpu::TileTablesFor(family, revision);
  ChipRegisters registers{};
  registers.memoryBankConfig = tables.bankConfig;
  registers.addressConfig = tables.memoryConfig;
  registers.tileModes = tables.tileModes;
  registers.macroTileModes = tables.macroModes;
  HwlZuGpuInfo gpu;
  gpu.gpuFamily = kServedGpuFamily;
  gpu.chip = {ChipFamily(family), revision};
  // The pointer refers to a local, so the registers can be read through it until this function
  // returns and no longer.
  gpu.registers = &registers;
  // The chip and the settings must both be in place before GetSurfaceCaps runs: it sets the chip's
  // flags in this word and keeps the two that come from settings.
  SurfaceCaps caps{.flags = settings};
  gpu.GetSurfaceCaps(caps);

  GpuAddressingContext context;
  // The callbacks must stay a pair, since a block from operator new has to go back through
  // operator delete.
  const SurfaceAddressingCallbacks callbacks{
      [](const SurfaceAddressingAllocRequest* request) { return operator new(request->bytes); },
      [](const SurfaceAddressingFreeRequest* request) { operator delete(request->block); }};
  EXPECT_EQ(CreateGpuAddressing(context, gpu, caps, callbacks), Status::Ok);
  return context;
}

// What a GPU's description says of its chip, by family and revision.
TEST(GpuDescriptions, KindsAndCapabilitiesFollowTheChip) {
  using enum SurfaceCap;
  // Within family F130 the revision decides word2: revisions 20 and 39 give 32, while 0 and 60
  // give 8. F135 has the capabilities of F130 but the kind, 52, of F120 and F125.
  const struct {
    ChipId chip;
    u32 kind, word2;
    Flags<SurfaceCap> caps;
  } cases[] = {
      {{ChipFamily::F110, 0}, 10, 8, Generation5},
      {{ChipFamily::F120, 20}, 52, 8, Generation6},
      {{ChipFamily::F125, 130}, 52, 8, Generation6},
      {{ChipFamily::F130, 0}, 53, 8, Generation6 | CompressedColor | ThickVolumeRule},
      {{ChipFamily::F130, 20}, 53, 32, Generation6 | CompressedColor | ThickVolumeRule},
      {{ChipFamily::F130, 39}, 53, 32, Generation6 | CompressedColor | ThickVolumeRule},
      {{ChipFamily::F130, 60}, 53, 8, Generation6 | CompressedColor | ThickVolumeRule},
      {{ChipFamily::F135, 1}, 52, 8, Generation6 | CompressedColor | ThickVolumeRule},
  };
  for (const auto& [chip, kind, word2, caps] : cases) {
    HwlZuGpuInfo gpu;
    gpu.chip = chip;
    // The settings' flags are kept; the chip's own are set or cleared whatever the word held.
    for (const Flags<SurfaceCap> held :
         {Flags<SurfaceCap>{},
          Generation5 | Generation6 | CompressedColor | PagedTilesByDefault | AddressEquations | ThickVolumeRule}) {
      SurfaceCaps surface{.flags = held};
      gpu.GetSurfaceCaps(surface);
      // For F110 with all six flags held, the result is Generation5 with PagedTilesByDefault and
      // AddressEquations; Generation6, CompressedColor and ThickVolumeRule must have been cleared.
      // With an empty word the result is Generation5 alone.
      const Flags<SurfaceCap> kept = held & (PagedTilesByDefault | AddressEquations);
      EXPECT_EQ(gpu.ChipKind(), kind) << u32(chip.family) << ":" << chip.revision;
      EXPECT_EQ(surface.word2, word2) << u32(chip.family) << ":" << chip.revision;
      EXPECT_EQ(surface.flags, caps | kept) << u32(chip.family) << ":" << chip.revision;
      EXPECT_EQ(surface.maxMicroTiledWidth, 256u);
      EXPECT_EQ(surface.maxMicroTiledHeight, 256u);
    }
  }
}

// SetFormat runs on the layout's own copy, after the caller's fields are in place, so that what it
// derives from the format is added to them. A D24UnormS8Uint description, for example, has
// StencilPlane afterwards although the caller passed DepthStencil alone.
ResourceLayout Describe(LayoutDesc desc, DxgiFormat format) {
  ResourceLayout layout;
  layout.desc = desc;
  layout.desc.SetFormat(format);
  return layout;
}

// Draws a description that ComputeResourceLayout has to accept, so the choices depend on one
// another: the kind of use limits the formats, the dimension limits depth and array size, and
// samples exclude mip levels. A new option must keep to these limits, or the random test fails on
// a refused description instead of a wrong layout.
ResourceLayout RandomTexture(std::mt19937& random) {
  using enum DxgiFormat;
  // Options are equally likely, so one that is listed twice has twice the weight. A flag that is
  // already set serves as the choice of adding nothing.
  const auto pick = [&](auto... options) { return std::array{options...}[random() % sizeof...(options)]; };
  // The modulus is itself a random power of two, which makes small extents as common as large
  // ones. For a maxLog2 of 11 the shift is 0 to 10, the modulus 2 to 2048 and the extent 1 to
  // 2048; for 5 the extent ends at 32.
  const auto extent = [&](u32 maxLog2) { return u32(1 + random() % (2u << random() % maxLog2)); };
  LayoutDesc desc{.width = extent(11), .height = extent(11), .dimension = pick(Texture2D, Texture2D, Texture3D, Cube)};
  DxgiFormat format = pick(R8Unorm, R16Float, R8G8B8A8Unorm, R32G32Float, R32G32B32A32Float);
  desc.flags |= ShaderResource;
  // Case 0 is a plain texture, block compressed half of the time; case 1 is a color target; case 2
  // is a depth surface, which replaces both the dimension and the format drawn above.
  switch (random() % 3) {
    case 0: format = pick(format, format, BC1Unorm, BC7Unorm); break;
    case 1: desc.flags |= RenderTarget | AllowColorMetadata | pick(AllowCompression, RenderTarget); break;
    case 2:
      desc.flags |= DepthStencil | pick(AllowHierDepth, DepthStencil);
      desc.dimension = Texture2D;
      format = pick(D16Unorm, D32Float, D24UnormS8Uint);
  }
  // This has to follow the switch, which may have turned a volume or a cube into a 2D texture. A
  // cube takes six slices, one for each face.
  if (desc.dimension == Texture3D) desc.depth = extent(5);
  if (desc.dimension == Texture2D) desc.arraySize = pick(1u, 1u, 3u);
  if (desc.dimension == Cube) desc.arraySize = 6;
  if (desc.dimension == Texture2D && desc.flags.HasAny(RenderTarget | DepthStencil))
    desc.sampleCount = pick(1u, 1u, 2u, 4u, 8u);
  // Either one level or the chain down to a single texel: 256 x 64 gives 1 + 8 = 9 levels. The
  // depth of a volume does not lengthen the chain.
  if (!desc.IsMultisampled()) desc.mipCount = pick(1u, 1 + Log2(std::max<u64>(desc.width, desc.height)));
  // Kept in step with the two compression flags, because RandomTextures reads this flag to decide
  // whether a texture can make the round trip through private data.
  desc.flags.Set(ReadableMetadata, desc.flags.HasAny(AllowHierDepth | AllowCompression));
  return Describe(desc, format);
}

// Compares two ways to the same texel. The driver's way uses the tile index, pitch and offset
// stored for each level; the GPU's way starts from the base level and derives the smaller ones
// itself. The assertions are fatal but leave just this helper, so the caller has to look at
// HasFailure to stop.
void ExpectGpuFindsEveryLevel(const gpu::Tiling& tiling, const ResourceLayout& layout) {
  const LayoutDesc& desc = layout.desc;
  const u32 block = IsBlockCompressed(desc.formatClass) ? kCompressedBlockSize : 1;
  // Depth with a stencil plane is addressed here as 32-bit elements; the stencil is a surface of
  // its own, checked at the end of the loop with 8 bits.
  const u32 bits = desc.Has(StencilPlane) ? 32 : desc.BitsPerElement();
  const MipLayout& base = layout.mips[0];
  // Only level 0 supplies a tile index and a pitch. The pitch is divided by the block size because
  // the GPU counts elements, which are whole blocks in a compressed format.
  const gpu::TiledImage image{
      {base.tileIndex, base.pitch / block, 0, bits, desc.depth * desc.arraySize, desc.sampleCount},
      desc.height,
      block,
      desc.depth > 1,
      desc.dimension == Cube,
      desc.mipCount > 1,
      desc.Has(StencilPlane)};
  for (u32 level = 0; level < desc.mipCount; ++level) {
    SCOPED_TRACE(level);
    const MipLayout& mip = layout.mips[level];
    // The last element of the last slice and sample, the far corner of the level. A compressed
    // level 10 texels wide gives (10 - 1) / 4 = 2, the third block; rounding down after the
    // subtraction keeps the partly filled block. The slice index runs over depth and array
    // together.
    const ElementCoord last{u32(mip.width - 1) / block, (mip.height - 1) / block, mip.depth * desc.arraySize - 1,
                            desc.sampleCount - 1};
    const auto byDriver =
        tiling.Addresser({mip.tileIndex, mip.pitch / block, mip.alignedHeight / block, bits, 1, desc.sampleCount});
    ASSERT_TRUE(byDriver);
    ASSERT_EQ(mip.offset % mip.baseAlignment, 0u);
    // Address counts from the start of the level, so it is compared with the level's own size and
    // not with its offset. The tail bytes belong to the level's room and come on top of its
    // slices.
    ASSERT_LT(byDriver->Address(last), mip.sliceSize * desc.arraySize + mip.tailBytes);

    const std::optional<gpu::MipLevel> found = tiling.Level(image, level);
    ASSERT_TRUE(found);
    // The addresses on the next line are relative to the level, so they prove something only once
    // the offsets agree.
    ASSERT_EQ(found->offset, mip.offset);
    ASSERT_EQ(tiling.Addresser(found->surface)->Address(last), byDriver->Address(last));

    if (!desc.Has(StencilPlane)) continue;
    // The stencil has its own tile index but shares the pitch and height of the depth level. They
    // are not divided by a block size, since no format with a stencil plane is block compressed.
    const auto stencil =
        tiling.Addresser({mip.secondPlaneTileIndex, mip.pitch, mip.alignedHeight, 8, 1, desc.sampleCount});
    ASSERT_TRUE(stencil);
    // Unlike the main plane, the stencil gets no tail bytes: its last element must lie within the
    // slices themselves.
    ASSERT_LT(stencil->Address(last), mip.secondPlaneSliceSize * desc.arraySize);
  }
}

// Walks the metadata in the order of its placement and checks that no region starts before the
// previous one ends. All levels of one kind come before the next kind.
void ExpectMetadataAlignedAndDisjoint(const ResourceLayout& layout) {
  // Shared by the four visits below, which is how an overlap between two kinds is found as well as
  // one between two levels. Reordering the visits would break the check.
  u64 end = 0;
  const auto visit = [&](auto member) {
    for (const MipLayout& mip : layout.Mips()) {
      // A level without this kind of metadata has size 0, and its offset says nothing.
      if ((mip.*member).size == 0) continue;
      EXPECT_GE((mip.*member).offset, end);
      end = (mip.*member).offset + (mip.*member).size;
    }
    const MetadataRegion& first = layout.mips[0].*member;
    if (first.size != 0) {
      // Metadata offsets count from the end of the main surface, but the alignment must hold from
      // the start of the resource, so mainSize is added first. This is asked of level 0 alone;
      // smaller levels need only avoid overlap.
      EXPECT_EQ((layout.mainSize + first.offset) % first.alignment, 0u);
    }
  };
  visit(&MipLayout::clearMask);
  visit(&MipLayout::fragmentMask);
  visit(&MipLayout::compression);
  visit(&MipLayout::hierDepth);
  EXPECT_LE(layout.mainSize + end, layout.totalSize);
}

// Writes the header and the subresource records that a driver would attach to an allocation with
// this layout. The header says whether the surface is a render target, a depth surface or a cube
// and gives its counts; it has no place here for metadata.
std::vector<u32> PrivateDataOf(const ResourceLayout& layout) {
  const LayoutDesc& desc = layout.desc;
  // The block is sized in 32-bit words and starts zeroed, so that words nobody writes are equal
  // when two blocks are compared.
  std::vector<u32> block((sizeof(AllocationPrivateData) + layout.subresourceCount * sizeof(SubresourceRecord)) / 4);
  auto& data = *new (block.data()) AllocationPrivateData{};
  data.flags = PrivateDataFlag::HasRecords;
  data.surfaceFlags.Set(KernelSurfaceFlag::RenderTarget, desc.Has(RenderTarget));
  data.surfaceFlags.Set(KernelSurfaceFlag::DepthStencil, desc.Has(DepthStencil));
  data.surfaceFlags.Set(KernelSurfaceFlag::Cube, desc.dimension == Cube);
  data.recordCount = layout.subresourceCount;
  data.sampleCount = u16(desc.sampleCount);
  data.mipLevels = desc.mipCount;
  data.arraySize = desc.arraySize;
  EXPECT_EQ(WriteSubresourceRecords(layout, data.Records()), Status::Ok);
  return block;
}

// The size is passed in bytes along with the block, so that a block too short for its records can
// be refused; ChecksTheDescription tries one that lacks its last word.
Status Open(const GpuAddressingContext& context, std::span<const u32> block, ResourceLayout& layout) {
  return BuildLayoutFromPrivateData(context, *reinterpret_cast<const AllocationPrivateData*>(block.data()),
                                    block.size_bytes(), layout);
}

// Lays out a thousand random textures for each of five chips, with the default settings and with
// none, and checks every level against the software GPU.
TEST(ResourceLayout, RandomTextures) {
  for (const auto& [family, revision] : {std::pair{110u, 0u}, {120, 20}, {125, 1}, {130, 20}, {135, 1}}) {
    for (Flags<SurfaceCap> settings : {kDefaultSettings, Flags<SurfaceCap>()}) {
      const GpuAddressingContext context = ContextFor(family, revision, settings);
      const gpu::Tiling tiling(family, revision);
      // The seed is the family, so a failure can be repeated, and both settings of a chip see the
      // same sequence of textures.
      std::mt19937 random(family);
      // HasFailure covers the whole test: after the first failure the rounds stop here, and those
      // of the remaining chips and settings do not start.
      for (int round = 0; round < 1000 && !HasFailure(); ++round) {
        ResourceLayout layout = RandomTexture(random);
        const LayoutDesc& desc = layout.desc;
        SCOPED_TRACE(testing::Message() << family << " settings " << settings.Bits() << ": " << desc.width << " x "
                                        << desc.height << " x " << desc.depth << " [" << desc.arraySize << "], class "
                                        << ToUnderlying(desc.formatClass) << ", samples " << desc.sampleCount
                                        << ", mips " << desc.mipCount << ", flags " << desc.flags.Bits());
        ASSERT_EQ(ComputeResourceLayout(context, layout), Status::Ok);
        ExpectGpuFindsEveryLevel(tiling, layout);
        ExpectMetadataAlignedAndDisjoint(layout);

        if (desc.Has(ReadableMetadata)) continue;  // The private data says nothing of metadata.
        // Opening the block and writing it out again must give the same words. Comparing blocks
        // instead of layouts limits the check to what private data can carry.
        const std::vector<u32> block = PrivateDataOf(layout);
        ResourceLayout opened;
        ASSERT_EQ(Open(context, block, opened), Status::Ok);
        EXPECT_TRUE(PrivateDataOf(opened) == block);
      }
    }
  }
}

TEST(ResourceLayout, ChecksTheDescription) {
  const GpuAddressingContext context = ContextFor(120, 20);
  // The rows sit on both sides of a limit where they can. A 2D texture may be 16384 wide but not
  // 16385, a width that a buffer may have. 16384 x 16384 has 1 + 14 = 15 levels, while 4 x 4 has
  // 3, so a fourth is refused. A count of 3 samples is invalid for any texture, but 2 samples on a
  // 1D texture are a valid count in an unsupported place, hence the different status.
  const std::pair<LayoutDesc, Status> cases[] = {
      {{.width = 16385}, Status::Ok},
      {{.width = 1ull << 32}, Status::InvalidArgument},
      {{.width = 16385, .dimension = Texture2D}, Status::InvalidArgument},
      {{.width = 16384, .height = 16384, .mipCount = 15, .dimension = Texture2D}, Status::Ok},
      {{.width = 4, .height = 4, .mipCount = 4, .dimension = Texture2D}, Status::InvalidArgument},
      {{.width = 4, .depth = 2, .arraySize = 2, .dimension = Texture3D}, Status::InvalidArgument},
      {{.width = 4, .sampleCount = 3, .dimension = Texture2D}, Status::InvalidArgument},
      {{.width = 4, .sampleCount = 2, .dimension = Texture1D}, Status::Unsupported},
      {{.width = 4, .flags = DepthStencil}, Status::Unsupported},
      {{.width = 4,
        .explicitRowPitch = 256,
        .explicitSize = 256,
        .formatClass = FormatClass::R1,
        .flags = ExplicitPitch},
       Status::InvalidArgument},
  };
  for (const auto& [desc, status] : cases) {
    ResourceLayout layout;
    layout.desc = desc;
    EXPECT_EQ(ComputeResourceLayout(context, layout), status) << desc.width;
  }
  ResourceLayout buffer = Describe({.width = 1000}, DxgiFormat::Unknown);
  // A context without a library fails the layout. The same object is laid out again on the next
  // line, so the failed call must leave the description usable.
  EXPECT_EQ(ComputeResourceLayout(GpuAddressingContext{}, buffer), Status::Failed);
  ASSERT_EQ(ComputeResourceLayout(context, buffer), Status::Ok);
  EXPECT_EQ(buffer.totalSize, 1024u);

  const std::vector<u32> block = PrivateDataOf(buffer);
  ResourceLayout opened;
  EXPECT_EQ(Open(context, std::span(block).first(block.size() - 1), opened), Status::InvalidArgument);
  ASSERT_EQ(Open(context, block, opened), Status::Ok);
  // PrivateDataOf writes no dimension into the header, so the opened layout has to work it out
  // from the rest of the block.
  EXPECT_EQ(opened.desc.dimension, Buffer);

  // A texture's header that gives it no levels is refused, as one that gives it more levels than records is.
  ResourceLayout texture = Describe({.width = 64, .height = 64, .dimension = Texture2D}, DxgiFormat::R8Unorm);
  ASSERT_EQ(ComputeResourceLayout(context, texture), Status::Ok);
  std::vector<u32> header = PrivateDataOf(texture);
  auto& data = *reinterpret_cast<AllocationPrivateData*>(header.data());
  // The block holds one record, and nothing but the level count is changed, so the count must be
  // what is refused: 0 has no first level, and 2 would reach past the records.
  for (const u32 levels : {0u, 2u}) {
    data.mipLevels = levels;
    EXPECT_EQ(Open(context, header, opened), Status::InvalidArgument) << levels;
  }
}

// A library of a generation that the layouts know nothing of. It is never asked anything.
class UnknownGenerationLibrary final : public SurfaceAddressing {
 public:
  UnknownGenerationLibrary(const SurfaceAddressingCreateInput& input, u32 generation)
      : SurfaceAddressing(input), generation_(generation) {}
  u64 MaxBaseAlignment() const override { return kTilePageBytes; }
  u32 Generation() const override { return generation_; }

 private:
  bool DecodeTables(const TilingConfig&) override { return true; }
  u32 MaxSamples() const override { return 8; }
  bool MatchesMacroEntry(const TileModeTableEntry&, const TileInfo&, bool) const override { return false; }
  // This method and ChooseTileIndex turn a call into a test failure, while the other overrides
  // give plain answers. A surface request that got as far as this library would therefore be seen,
  // whatever status came back.
  void ReplaceUnsupportedMode(SurfaceInfoRequest&) const override { ADD_FAILURE() << "the library was asked"; }
  void ChooseTileIndex(const SurfaceInfoRequest&, SurfaceInfoResult&) const override {
    ADD_FAILURE() << "the library was asked";
  }
  bool HasLargeFixedMetadataBlock(u32) const override { return false; }

  u32 generation_;
};

TEST(ResourceLayout, OnlyALibraryOfAKnownGenerationIsAsked) {
  const SurfaceAddressingCreateInput input{
      .callbacks = {[](const SurfaceAddressingAllocRequest* request) { return operator new(request->bytes); },
                    [](const SurfaceAddressingFreeRequest* request) { operator delete(request->block); }}};
  for (const u32 generation : {0u, 8u}) {
    GpuAddressingContext context;
    // The object is built by placement in memory from operator new, to match the free callback in
    // input, which hands the block to operator delete.
    context.library.reset(new (operator new(sizeof(UnknownGenerationLibrary)))
                              UnknownGenerationLibrary(input, generation));
    ResourceLayout layout =
        Describe({.width = 64, .height = 64, .dimension = Texture2D, .flags = ShaderResource}, DxgiFormat::R8Unorm);
    EXPECT_EQ(ComputeResourceLayout(context, layout), Status::Failed) << "generation " << generation;
  }
}

// The request for the first level of a volume: thick modes where the depth fills them, but a render target keeps
// the thin element order, and with the chip's thick-volume rule is never given the deepest mode.
TEST(ResourceLayout, VolumesAreThickUnlessTheyAreRenderTargets) {
  using enum SurfaceCap;
  using enum TileMode;
  using enum MicroTileType;
  // At 256 x 256 the depth picks the mode: 8 gives ExtraThick2D, 4 gives Thick2D and 2 stays
  // Thin2D. A render target of depth 8 gets Thick2D with the rule or without it, and has Thin
  // order except where its mode is thin anyway. For the paged rows, a slice of 64 x 64 x 4 bytes
  // is 16384 bytes, less than a page, and one of 256 x 256 x 4 is 262144. A layout from private
  // data does not follow the paged default.
  const struct {
    Flags<SurfaceCap> caps;
    Flags<LayoutDescFlag> flags;
    u32 width, depth;
    TileMode mode;
    MicroTileType order;
  } cases[] = {
      {ThickVolumeRule, ShaderResource, 256, 8, ExtraThick2D, Display},
      {{}, ShaderResource, 256, 8, ExtraThick2D, Display},
      {ThickVolumeRule, ShaderResource, 256, 4, Thick2D, Display},
      {ThickVolumeRule, ShaderResource, 256, 2, Thin2D, Display},
      {ThickVolumeRule, RenderTarget, 256, 8, Thick2D, Thin},
      {{}, RenderTarget, 256, 8, Thick2D, Thin},
      {ThickVolumeRule, RenderTarget, 256, 4, Thick2D, Thin},
      {ThickVolumeRule, RenderTarget, 256, 2, Thin2D, Display},
      // Paged tiles by default: one-level thick tiles while a slice is smaller than a page.
      {PagedTilesByDefault, ShaderResource, 64, 8, Thick1D, Display},
      {PagedTilesByDefault, ShaderResource, 256, 8, PagedThin, Display},
      {PagedTilesByDefault | ThickVolumeRule, RenderTarget, 64, 8, Thick1D, Thin},
      {PagedTilesByDefault, ShaderResource | FromPrivateData, 256, 8, ExtraThick2D, Display},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "caps " << c.caps.Bits() << ", flags " << c.flags.Bits() << ", " << c.width
                                    << " x " << c.width << " x " << c.depth);
    // No library is needed: the request is filled from the capability flags and the description
    // alone.
    GpuAddressingContext context;
    context.caps.flags = c.caps;
    ResourceLayout layout =
        Describe({.width = c.width, .height = c.width, .depth = c.depth, .dimension = Texture3D, .flags = c.flags},
                 DxgiFormat::R8G8B8A8Unorm);
    // ComputeResourceLayout is not called here, so the test has to link the context itself. The
    // context must outlive the layout's use of it.
    layout.context = &context;
    SurfaceInfoRequest request;
    ASSERT_EQ(FillSurfaceRequest(layout, 0, Plane::Main, request), Status::Ok);
    EXPECT_EQ(request.tileMode, c.mode);
    EXPECT_EQ(request.microType, c.order);
  }
}

TEST(ResourceLayout, ChoosesMetadata) {
  const Flags<LayoutDescFlag> target = RenderTarget | AllowColorMetadata | AllowCompression;
  // The same flags are asked for in all four rows, and the chip, samples and slices decide. Family
  // 130 compresses color and needs no clear mask; family 120 falls back to a clear mask, adds a
  // fragment mask at 4 samples, and gets nothing for a multisampled array.
  const struct {
    u32 family, samples, arraySize;
    Flags<LayoutFlag> flags;
  } cases[] = {{130, 1, 1, LayoutFlag::Compression},
               {120, 1, 1, LayoutFlag::ClearMask},
               {120, 4, 1, LayoutFlag::ClearMask | LayoutFlag::FragmentMask},
               {120, 4, 2, {}}};
  for (const auto& [family, samples, arraySize, flags] : cases) {
    ResourceLayout layout = Describe({.width = 512,
                                      .height = 512,
                                      .arraySize = arraySize,
                                      .sampleCount = samples,
                                      .dimension = Texture2D,
                                      .flags = target},
                                     DxgiFormat::R8G8B8A8Unorm);
    // The context is a temporary that ends with this statement, so afterwards the test may read
    // values of the layout but not go through its context.
    ASSERT_EQ(ComputeResourceLayout(ContextFor(family, 20), layout), Status::Ok);
    EXPECT_EQ(layout.flags, flags);
  }
}

// The choice stands without a library; what it would have sized stays empty.
TEST(ResourceLayout, MetadataWithoutALibraryIsChosenButNotSized) {
  const GpuAddressingContext none;
  ResourceLayout layout =
      Describe({.width = 64, .height = 64, .dimension = Texture2D, .flags = DepthStencil | AllowHierDepth},
               DxgiFormat::D32Float);
  layout.context = &none;
  ASSERT_EQ(ComputeMetadataLayouts(layout), Status::Ok);
  EXPECT_EQ(layout.flags, LayoutFlag::HierDepth);
  // A size of 0 beside a set flag is the state that placement has to cope with: an alignment of 0
  // cannot be used for rounding.
  EXPECT_EQ(layout.mips[0].hierDepth.size, 0u);
  EXPECT_EQ(layout.mips[0].hierDepth.alignment, 0u);
  // Placing a surface that has no alignment of its own takes no room.
  PlaceMetadata(layout);
  // The empty surface adds 0 bytes, and the clear values after it take 128.
  EXPECT_EQ(layout.metadataSize, 128u) << "the room for the values of its fast clears alone";
}

// Every mode past the micro-tiled ones counts as tiled for compression, the one without a layout here too.
TEST(ResourceLayout, CompressionTakesEveryModePastTheMicroTiledOnes) {
  // Family 130 has CompressedColor, without which the chip itself would rule compression out and
  // the tile mode would decide nothing.
  const GpuAddressingContext context = ContextFor(130, 1);
  ResourceLayout layout = Describe({.width = 64,
                                    .height = 64,
                                    .dimension = Texture2D,
                                    .flags = RenderTarget | AllowColorMetadata | AllowCompression},
                                   DxgiFormat::R8G8B8A8Unorm);
  layout.context = &context;
  // The mode is passed in and not read from the layout, so the layout needs no sizes here. Thick1D
  // is the last micro-tiled mode tried.
  EXPECT_FALSE(IsCompressionEligible(layout, TileMode::Thick1D));
  EXPECT_TRUE(IsCompressionEligible(layout, TileMode::Thin2D));
  EXPECT_TRUE(IsCompressionEligible(layout, TileMode::Mode18));
}

// A request that the library refuses fails the layout, where a surface chosen but left unsized would be
// written over by the next one.
TEST(ResourceLayout, AMetadataRequestThatTheLibraryRefusesFailsTheLayout) {
  const GpuAddressingContext context = ContextFor(120, 20);
  ResourceLayout layout = Describe(
      {.width = 64, .height = 64, .sampleCount = 4, .dimension = Texture2D, .flags = RenderTarget | AllowColorMetadata},
      DxgiFormat::R8G8B8A8Unorm);
  ASSERT_EQ(ComputeResourceLayout(context, layout), Status::Ok);
  // The test depends on this choice: without a fragment mask the changed tile mode below would
  // provoke no refusal.
  ASSERT_TRUE(layout.flags.Has(LayoutFlag::FragmentMask));
  layout.mips[0].tileMode = TileMode::Thick2D;  // A fragment mask has no thick form.
  // This runs the metadata step alone on the layout already computed, so it picks up the tile mode
  // changed by hand.
  EXPECT_EQ(ComputeMetadataLayouts(layout), Status::Failed);
}

// The fragment-mask record keeps the library's element: a few bits for each of its samples.
TEST(ResourceLayout, TheFragmentMaskKeepsTheBitsOfItsElements) {
  const GpuAddressingContext context = ContextFor(120, 20);
  // The mask's own sample count need not be that of the surface. 2 samples give 1 bit x 8 and 4
  // samples give 2 x 4, both 8 bits a pixel; 8 samples give 4 x 8 = 32.
  const struct { u32 samples, bits, maskSamples; } cases[] = {{2, 1, 8}, {4, 2, 4}, {8, 4, 8}};
  for (const auto& [samples, bits, maskSamples] : cases) {
    ResourceLayout layout = Describe({.width = 128,
                                      .height = 128,
                                      .sampleCount = samples,
                                      .dimension = Texture2D,
                                      .flags = RenderTarget | AllowColorMetadata},
                                     DxgiFormat::R8G8B8A8Unorm);
    ASSERT_EQ(ComputeResourceLayout(context, layout), Status::Ok);
    const FragmentMaskLayout& mask = layout.mips[0].fragmentMask;
    EXPECT_EQ(mask.bitsPerElement, bits) << samples;
    EXPECT_EQ(mask.samples, maskSamples) << samples;
    EXPECT_EQ(mask.BitsPerPixel(), bits * maskSamples) << samples;
  }
}

TEST(ResourceLayout, PlacesMetadataOneSurfaceAfterAnother) {
  const Flags<LayoutDescFlag> target = RenderTarget | AllowColorMetadata | AllowCompression;
  const GpuAddressingContext context = ContextFor(120, 20);
  // Uses EXPECT_EQ because the lambda returns a value; a failed layout is still returned, and the
  // checks after it then fail too.
  const auto laidOut = [&](LayoutDesc desc, DxgiFormat format) {
    ResourceLayout layout = Describe(desc, format);
    EXPECT_EQ(ComputeResourceLayout(context, layout), Status::Ok);
    return layout;
  };
  constexpr u64 kClearValueBytes = 128;

  // Without compression the clear masks keep the room for the clear values.
  const ResourceLayout single =
      laidOut({.width = 512, .height = 512, .dimension = Texture2D, .flags = target}, DxgiFormat::R8G8B8A8Unorm);
  const ClearMaskLayout& mask = single.mips[0].clearMask;
  EXPECT_EQ(mask.offset, 0u);
  // The mask is rounded up to 4 bytes, the clear values follow, and the sum is rounded to the
  // alignment. A mask of 4096 bytes with an alignment of 4096, for instance, comes to 4224 and
  // then 8192.
  EXPECT_EQ(single.metadataSize, AlignUp(AlignUp(mask.size, 4) + kClearValueBytes, single.metadataAlignment));
  EXPECT_EQ(single.totalSize, single.mainSize + single.metadataSize);
  // The main surface is padded so that metadata at offset 0 is aligned within the resource.
  EXPECT_EQ(single.mainSize % single.metadataAlignment, 0u);

  const ResourceLayout multi =
      laidOut({.width = 512, .height = 512, .sampleCount = 4, .dimension = Texture2D, .flags = target},
              DxgiFormat::R8G8B8A8Unorm);
  const MipLayout& mip = multi.mips[0];
  // The clear values sit between the two masks, directly after the clear mask, so the fragment
  // mask starts at the next multiple of its alignment beyond them.
  EXPECT_EQ(mip.fragmentMask.offset,
            AlignUp(AlignUp(mip.clearMask.size, 4) + kClearValueBytes, mip.fragmentMask.alignment));
  EXPECT_EQ(multi.metadataAlignment, std::max(mip.clearMask.alignment, mip.fragmentMask.alignment));

  const ResourceLayout depth =
      laidOut({.width = 1024, .height = 1024, .dimension = Texture2D, .flags = DepthStencil}, DxgiFormat::D32Float);
  EXPECT_EQ(depth.flags & LayoutFlag::HierDepth, Flags<LayoutFlag>{});
  EXPECT_EQ(depth.metadataSize, 0u);
  // The two heights lie on either side of the limit for a fixed block. 1024 x 1024 / 2 is exactly
  // 524288, which still fits; 1024 x 1026 / 2 is already 525312 before the height is aligned.
  for (const u32 height : {1024u, 1026u}) {
    const ResourceLayout hier =
        laidOut({.width = 1024, .height = height, .dimension = Texture2D, .flags = DepthStencil | AllowHierDepth},
                DxgiFormat::D32Float);
    const MipLayout& level = hier.mips[0];
    ASSERT_TRUE(hier.flags.Has(LayoutFlag::HierDepth));
    EXPECT_EQ(level.hierDepth.fixedBlock, u64{level.pitch} * level.alignedHeight / 2 <= 524288) << height;
    EXPECT_EQ(level.hierDepth.fixedBlock, height == 1024) << height;
    EXPECT_EQ(hier.metadataSize, AlignUp(AlignUp(level.hierDepth.size, 4) + kClearValueBytes, hier.metadataAlignment));
  }
}

TEST(ResourceLayout, SampleCountsAndQualitiesComeToFragmentsAndCoverage) {
  // A quality level can test coverage at more points than it stores. 2 samples at quality 4 store
  // 2 and test 4, and 4 samples at quality 16 store 4 and test 16. Other levels, such as 5 for 2
  // samples, test just the stored points. A count that is no power of two, 3 here, comes to a
  // single sample.
  const struct {
    u32 samples, quality;
    SamplePattern pattern;
  } cases[] = {{1, 0, {0, 0, 0}},  {2, 3, {1, 1, 1}},  {2, 4, {1, 2, 1}},  {2, 5, {1, 1, 1}},  {4, 7, {2, 2, 2}},
               {4, 8, {2, 3, 2}},  {4, 16, {2, 4, 2}}, {4, 17, {2, 2, 2}}, {8, 15, {3, 3, 3}}, {8, 16, {3, 4, 3}},
               {16, 0, {4, 4, 3}}, {16, 1, {4, 4, 3}}, {3, 0, {0, 0, 0}}};
  for (const auto& [samples, quality, pattern] : cases) {
    const SamplePattern found = SamplePatternOf(samples, quality);
    EXPECT_EQ(std::tuple(found.log2Fragments, found.log2CoverageSamples, found.log2DepthSamples),
              std::tuple(pattern.log2Fragments, pattern.log2CoverageSamples, pattern.log2DepthSamples))
        << samples << " samples, quality " << quality;
  }
  // The first level that tests coverage at twice the points that it stores.
  const std::pair<u32, u32> kCoverageLevels[] = {{1, 0}, {2, 4}, {3, 0}, {4, 8}, {8, 16}, {16, 0}, {32, 0}};
  for (const auto& [samples, level] : kCoverageLevels) EXPECT_EQ(FindCoverageQualityLevel(samples), level) << samples;
}

TEST(ResourceLayout, StencilFollowsEachDepthLevelOrAllOfThem) {
  const GpuAddressingContext context = ContextFor(120, 20);
  for (const bool interleaved : {false, true}) {
    ResourceLayout layout = Describe(
        {.width = 256, .height = 256, .arraySize = 2, .mipCount = 3, .dimension = Texture2D, .flags = DepthStencil},
        DxgiFormat::D24UnormS8Uint);
    ASSERT_TRUE(layout.desc.Has(StencilPlane));
    // Set after Describe, so the format's own flags are in place and the two rounds differ in this
    // flag alone.
    layout.desc.flags.Set(SinglePlane, interleaved);
    ASSERT_EQ(ComputeResourceLayout(context, layout), Status::Ok);
    u64 depthEnd = 0;
    // Each pass overwrites the value, so it ends as the end of the last level, which lies behind
    // the larger ones.
    for (const MipLayout& mip : layout.Mips()) depthEnd = mip.offset + mip.sliceSize * 2 + mip.tailBytes;
    for (u32 level = 0; level < 3; ++level) {
      const MipLayout& mip = layout.mips[level];
      if (interleaved) {
        // Interleaved, the stencil starts after one depth slice and not after both, so each array
        // slice keeps its depth and stencil together.
        EXPECT_EQ(mip.secondPlaneOffset, mip.offset + mip.sliceSize) << level;
      } else {
        EXPECT_GE(mip.secondPlaneOffset, depthEnd) << level;
      }
      EXPECT_NE(mip.secondPlaneSliceSize, 0u);
    }
    if (!interleaved) {
      // Kept apart, the stencil levels follow one another behind all the depth. The factor 2 is
      // the array size.
      EXPECT_EQ(layout.mips[1].secondPlaneOffset,
                layout.mips[0].secondPlaneOffset + 2 * layout.mips[0].secondPlaneSliceSize);
    }
  }
}

TEST(ResourceLayout, ReservedTexturesHaveStandardTilesAndPackTheirSmallLevels) {
  for (u32 family : {110, 120}) {
    ResourceLayout layout = Describe({.width = 512,
                                      .height = 256,
                                      .mipCount = 10,
                                      .dimension = Texture2D,
                                      .tiling = TilingKind::UndefinedSwizzle64K,
                                      .flags = Reserved},
                                     DxgiFormat::R8G8B8A8Unorm);
    ASSERT_EQ(ComputeResourceLayout(ContextFor(family, 20), layout), Status::Ok);
    const ReservedTiling& tiling = layout.tiling;
    // A tile of 128 x 128 texels at 4 bytes is 65536 bytes. Level 0 takes 4 x 2 = 8 tiles and
    // level 1, at 256 x 128, takes 2. Level 2 is 128 x 64, lower than a tile, so it and all
    // smaller levels share one packed tile: 8 + 2 + 1 = 11.
    EXPECT_EQ(
        std::tuple(tiling.tileWidth, tiling.tileHeight, tiling.standardMips, tiling.packedTiles, tiling.totalTiles),
        std::tuple(128u, 128u, 2u, 1u, 11u));
  }
}

// A mapped tile is one page. Where the chip's table gives a depth surface macro tiles larger than that, each page holds
// scattered pieces of a macro tile, so no tile could hold its texels: every level is packed, and the tail covers the
// whole surface. A stencil plane beside such depth has no tail of its own, and the texture is refused.
TEST(ResourceLayout, ReservedDepthTexturesHaveTilesOfOnePageOrPackEveryLevel) {
  const struct {
    u32 family;
    DxgiFormat format;
    Status status;
    u32 tileWidth, tileHeight;  // 0: every level packed
  } cases[] = {
      {110, DxgiFormat::D32Float, Status::Ok, 128, 128},
      {110, DxgiFormat::D16Unorm, Status::Ok, 128, 256},
      {120, DxgiFormat::D32Float, Status::Ok, 0, 0},
      {130, DxgiFormat::D16Unorm, Status::Ok, 0, 0},
      {120, DxgiFormat::D24UnormS8Uint, Status::Unsupported, 0, 0},
      {130, DxgiFormat::R32Float, Status::Ok, 128, 128},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.family << " " << u32(c.format));
    const bool depth = c.format != DxgiFormat::R32Float;
    const Flags<LayoutDescFlag> flags = depth ? Reserved | DepthStencil : Flags<LayoutDescFlag>(Reserved);
    ResourceLayout layout = Describe({.width = 200,
                                      .height = 150,
                                      .mipCount = 1,
                                      .dimension = Texture2D,
                                      .tiling = TilingKind::UndefinedSwizzle64K,
                                      .flags = flags},
                                     c.format);
    ASSERT_EQ(ComputeResourceLayout(ContextFor(c.family, 20), layout), c.status);
    // A refused texture has no tiling to compare.
    if (c.status != Status::Ok) continue;
    if (c.tileWidth == 0) {
      EXPECT_EQ(layout.tiling.standardMips, 0u);
      // With no standard level, the count comes from the bytes of the surface, rounded up to whole
      // pages.
      EXPECT_EQ(layout.tiling.totalTiles, DivRoundUp(layout.mips[0].sliceSize, u64{kTilePageBytes}));
      continue;
    }
    // For 200 x 150 texels, tiles of 128 x 128 give 2 x 2 = 4. The 16-bit depth format has 128 x
    // 256 tiles, the same 65536 bytes, and gives 2 x 1 = 2.
    EXPECT_EQ(std::tuple(layout.tiling.tileWidth, layout.tiling.tileHeight, layout.tiling.totalTiles),
              std::tuple(c.tileWidth, c.tileHeight, DivRoundUp(200u, c.tileWidth) * DivRoundUp(150u, c.tileHeight)));
  }
}

}  // namespace
}  // namespace qor
