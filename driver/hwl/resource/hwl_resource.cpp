#include "driver/hwl/resource/hwl_resource.h"

#include "driver/formats/sample_pattern.h"

#include "driver/device/surface_addressing_client.h"
#include "driver/formats/format_table.h"
#include "driver/formats/hw_format.h"
#include "driver/hwl/hwl_device.h"
#include "driver/hwl/resource/hwl_surface_addressing_client.h"
#include "driver/services/ddi_device.h"
#include "driver/services/settings/settings_block.h"

namespace qor {
namespace {

// Buffers have no format: their elements are bytes.
constexpr u32 kBufferBitsPerElement = 8;

// The hardware units that a binding lets touch a resource. Their bits are not named by their unit here.
constexpr u32 kRenderTargetAccess = 0x2003FC0;
constexpr u32 kDepthStencilAccess = 0x4004000;
constexpr u32 kStreamOutputAccess = 0xA80003;
constexpr u32 kUnorderedAccess = 0x800000;
constexpr u32 kEveryResourceAccess = 0x28C00000;
constexpr u32 kVariantBAccess = 0x40000;

u32 ComputeHwResourceAccessMask(const HwlDevice& device, Flags<BindFlag> binds, Flags<ResourceMiscFlag> misc) {
  u32 mask = kEveryResourceAccess;
  if (binds.Has(BindFlag::RenderTarget)) mask |= kRenderTargetAccess;
  if (binds.Has(BindFlag::DepthStencil)) mask |= kDepthStencilAccess;
  if (binds.Has(BindFlag::StreamOutput)) mask |= kStreamOutputAccess;
  if (binds.Has(BindFlag::UnorderedAccess)) mask |= kUnorderedAccess;
  if (device.Settings().variantB) mask |= kVariantBAccess;
  constexpr Flags<BindFlag> kKeepsUnorderedAccess =
      BindFlag::IndexBuffer | BindFlag::RenderTarget | BindFlag::DepthStencil;
  if (!binds.HasAny(kKeepsUnorderedAccess) && !misc.Has(ResourceMiscFlag::Flag4)) mask &= ~kUnorderedAccess;
  return mask;
}

// Only render targets that are not also unordered-access resources keep their colour compressed: never arrays,
// two-plane formats, elements of 128 bits or more, or, where the chip cannot, volumes.
Flags<HwResourceFlag> ComputeHwResourceFlags(const HwlDevice& device, const ResourceDesc& desc,
                                             Flags<CreateFlag> createFlags) {
  const SettingsBlock& settings = device.Settings();
  const bool target = desc.bindFlags.Has(BindFlag::RenderTarget) && !desc.bindFlags.Has(BindFlag::UnorderedAccess);
  bool compressed = target && settings.fastColorClearEnable;
  bool sampleOption = false;
  if (target && !createFlags.Empty() && desc.mipLevels == 1) {
    const u32 kindBit = desc.sampleCount > 1 ? 1 : 0;
    sampleOption = (settings.colorCompressionKinds >> kindBit & 1) != 0;
  }
  const FormatInfo& format = device.Device().Formats()[desc.format];
  if (!device.SupportsColorCompression() && desc.dimension == ResourceDimension::Texture3D) {
    compressed = false;
  } else if (compressed) {
    constexpr u32 kWideElementBits = 128;
    compressed = desc.arraySize < 2 && !format.Has(FormatFlag::TwoPlane) && format.bitsPerElement < kWideElementBits;
  }
  Flags<HwResourceFlag> flags;
  flags.Set(HwResourceFlag::ColorCompression, compressed);
  flags.Set(HwResourceFlag::SampleCountOption, sampleOption);
  return flags;
}

}  // namespace

HwDescriptionWords DescribeHardware(const HwlDevice& device, const ResourceDesc& desc,
                                    Flags<ResourceMiscFlag> miscFlags, Flags<CreateFlag> createFlags) {
  const bool noSecondWord = desc.bindFlags.Has(BindFlag::IndexBuffer) || miscFlags.Has(ResourceMiscFlag::Flag4);
  return {.secondWord = noSecondWord ? 0u : 1u,
          .flags = ComputeHwResourceFlags(device, desc, createFlags),
          .accessMask = ComputeHwResourceAccessMask(device, desc.bindFlags, miscFlags)};
}

void HwlResource::DescribeHardware(const ResourceCreateRequest& request) {
  words_ = qor::DescribeHardware(static_cast<const HwlDevice&>(Device()), Desc(), MiscFlags(), request.createFlags);
}

// A resource of the bindings from presenting on has the device's image descriptors take the settings' filtering.
HResult HwlResource::InitHardware() {
  const ResourceDesc& desc = Desc();
  const bool depthStencil = HasBind(BindFlag::DepthStencil);
  const SamplePattern pattern = SamplePatternOf(std::max(desc.sampleCount, 1u), u32(std::max(desc.sampleQuality, 0)));
  log2CoverageSamples_ = pattern.log2CoverageSamples;
  log2Fragments_ = depthStencil ? pattern.log2DepthSamples : pattern.log2Fragments;
  multisampleMetadata_ = desc.sampleCount > 1 && !depthStencil && Device().Settings().readFragmentMasksInShaders;
  constexpr u32 kLaterBindings = ToUnderlying(BindFlag::Present);
  if (Desc().bindFlags.Bits() >= kLaterBindings)
    static_cast<HwlDevice&>(Device()).SetTextureFilterQuality(Device().Settings().tfq);
  return HResult::Ok;
}

// Tiled resources, depth-stencil targets, which the depth hardware reads only in a depth tiling, and the colour targets
// that keep metadata are laid out as the addressing client chooses; every other resource in linear rows. A volume
// keeps metadata only in macro tiles, thin or thick: in a micro tiling that the client chooses for it, it lies in rows.
HResult HwlResource::ComputeLayout(const SubresourceRequest& request, SurfaceLayout& layout) {
  QOR_TRY(ComputeChosenLayout(request, layout));
  // The hardware layer hears of the mode changes and first uses of texels of three 32-bit channels.
  layout.tellsHardwareOfUse = Device().Device().Formats()[Desc().format].family == DxgiFormat::R32G32B32Typeless;
  return HResult::Ok;
}

HResult HwlResource::ComputeChosenLayout(const SubresourceRequest& request, SurfaceLayout& layout) {
  if ((IsTiled() || HasBind(BindFlag::DepthStencil) || KeepsColorMetadata()) &&
      Desc().dimension != ResourceDimension::Buffer) {
    // Later levels lie as the first does.
    if (request.mip == 0 || !IsColorVolumeInRows(SubresourceAt(0).Layout().tileMode)) {
      SurfaceLayout addressed = layout;
      QOR_TRY(ComputeAddressedLayout(request, addressed));
      if (request.mip == 0 && IsColorVolumeInRows(addressed.tileMode)) return ComputeRowLayout(request, layout);
      layout = addressed;
      return HResult::Ok;
    }
  }
  return ComputeRowLayout(request, layout);
}

HResult HwlResource::ComputeRowLayout(const SubresourceRequest& request, SurfaceLayout& layout) {
  const bool planar = Desc().planeCount > 1 && request.plane < 2;
  const FormatInfo& format = Device().Device().Formats()[planar ? Desc().planeFormats[request.plane] : Desc().format];
  const bool blocks = format.Has(FormatFlag::BlockCompressed);
  const u32 bits = Desc().dimension == ResourceDimension::Buffer || format.bitsPerElement < 8 ? kBufferBitsPerElement
                                                                                              : format.bitsPerElement;
  const u32 width = blocks ? DivRoundUp(request.width, 4u) : request.width;
  const u32 height = blocks ? DivRoundUp(request.height, 4u) : request.height;
  // A buffer's bytes follow one another with no row to align.
  const DriverTileMode mode =
      Desc().dimension == ResourceDimension::Buffer ? DriverTileMode::LinearGeneral : DriverTileMode::LinearAligned;
  SimpleSurfaceRequest surface{
      .bitsPerElement = bits, .width = std::max(width, 1u), .height = std::max(height, 1u), .tileMode = mode};
  if (Device().Addressing().ComputeSurfaceInfo(surface) != AddrResult::Ok) return HResult::Fail;
  layout.pitch = surface.pitch;
  // A row must fit the 32 bits that records and descriptors give it.
  const u64 rowPitch = u64{surface.pitch} * (bits / 8);
  if (rowPitch > UINT32_MAX) return HResult::InvalidArg;
  layout.rowPitch = u32(rowPitch);
  layout.alignedHeight = AlignUp(surface.height, std::max(surface.heightAlignment, 1u));
  layout.depth = std::max(request.depth, 1u);
  // A slice holds every sample of its pixels, sample by sample.
  layout.sliceSize = u64(layout.rowPitch) * layout.alignedHeight * std::max(Desc().sampleCount, 1u);
  layout.size = layout.sliceSize * layout.depth;
  // A stream-output buffer keeps how far it is filled in eight bytes after its own.
  if (Desc().dimension == ResourceDimension::Buffer && HasBind(BindFlag::StreamOutput))
    layout.size = AlignUp<u64>(layout.size, sizeof(u64)) + sizeof(u64);
  layout.alignment = std::max(surface.baseAlignment, 256u);
  layout.tileMode = ToUnderlying(mode);
  return HResult::Ok;
}

// The library's pitch and rows count elements: blocks of a compressed format. A tiled resource's first level's macro
// tile is one 64 KiB tile of it.
HResult HwlResource::ComputeAddressedLayout(const SubresourceRequest& request, SurfaceLayout& layout) {
  auto& client = static_cast<HwlSurfaceAddressingClient&>(Device().Addressing());
  SurfaceLayoutInfo info;
  QOR_TRY(client.ComputeSubresourceLayout(*this, &request, info));
  const bool planar = Desc().planeCount > 1 && request.plane < 2;
  const FormatInfo& format = Device().Device().Formats()[planar ? Desc().planeFormats[request.plane] : Desc().format];
  const u32 elementBytes = std::max(format.bitsPerElement / 8, 1u);
  layout.size = std::max(info.surfaceSize, info.sliceSize * std::max(info.depth, 1u));
  layout.sliceSize = info.sliceSize;
  layout.rowPitch = info.rowPitch;
  layout.pitch = info.rowPitch / elementBytes;
  layout.alignedHeight = info.rowPitch != 0 ? u32(info.sliceSize / info.rowPitch) : 0;
  layout.depth = std::max(info.depth, 1u);
  layout.alignment = std::max(info.baseAlignment, 256u);
  layout.tileMode = ToUnderlying(info.tileMode);
  layout.tileIndex = info.tileIndex;
  layout.macroModeIndex = info.macroModeIndex;
  layout.swizzle = info.swizzle;
  layout.rightEyeRows = info.secondImage.imageHeight;
  // Only a flat macro tile is a page of its own; the tiles of any other layout are cut from its rows.
  if (IsTiled() && request.mip == 0 && IsMacroTiled(ToAddrTileMode(info.tileMode)) &&
      Desc().dimension != ResourceDimension::Texture3D) {
    layout.pageWidth = info.pitchAlignment;
    layout.pageHeight = info.heightAlignment;
  }
  return HResult::Ok;
}

bool HwlResource::KeepsColorMetadata() const {
  const ResourceDesc& desc = Desc();
  const Flags<HwResourceFlag> flags = words_.flags;
  const bool surface = desc.dimension == ResourceDimension::Texture2D || desc.dimension == ResourceDimension::Texture3D;
  return flags.HasAny(HwResourceFlag::ColorCompression | HwResourceFlag::SampleCountOption) && surface && !IsTiled() &&
         !MiscFlags().Has(ResourceMiscFlag::Shared);
}

bool HwlResource::IsColorVolumeInRows(u32 firstLevelTileMode) const {
  if (Desc().dimension != ResourceDimension::Texture3D || IsTiled() || HasBind(BindFlag::DepthStencil)) return false;
  return !IsMacroTiled(ToAddrTileMode(DriverTileMode(firstLevelTileMode)));
}

bool HwlResource::KeepsCompressedBlocks(TileMode mode) const {
  const u32 code = ToUnderlying(mode);
  return words_.flags.Has(HwResourceFlag::SampleCountOption) && code >= ToUnderlying(TileMode::Thin2D) &&
         code <= ToUnderlying(TileMode::ExtraThick3D);
}

bool HwlResource::IsMetadataEligible(TileMode mode) const {
  const SettingsBlock& settings = Device().Settings();
  const ResourceDesc& desc = Desc();
  const u32 code = ToUnderlying(mode);
  if (!settings.variantB || desc.dimension == ResourceDimension::Buffer || desc.mipLevels >= 2 ||
      !HasBind(BindFlag::ShaderResource) || code < ToUnderlying(TileMode::Thin2D) ||
      code > ToUnderlying(TileMode::ExtraThick3D)) {
    return false;
  }
  constexpr u32 kDepthReadable = 1u << 0, kFragmentsReadable = 1u << 1, kCompressedColourReadable = 1u << 2;
  if (!HasBind(BindFlag::DepthStencil)) {
    const bool fragments = multisampleMetadata_ && (settings.readableMetadataKinds & kFragmentsReadable) != 0;
    if (!words_.flags.Has(HwResourceFlag::SampleCountOption)) return fragments;
    if ((settings.readableMetadataKinds & kCompressedColourReadable) == 0) return false;
    constexpr u32 kMultisampledKind = 1u << 1;
    return desc.sampleCount > 1 ? fragments && (settings.colorCompressionKinds & kMultisampledKind) != 0 : true;
  }
  return settings.hierDepthEnable && desc.dimension != ResourceDimension::Texture3D &&
         ToHwDepthFormat(desc.format) == HwDepthFormat::Float32 && desc.planeCount < 2 &&
         (settings.readableMetadataKinds & kDepthReadable) != 0;
}

u64 HwlSubresource::CoherentRangeStart() const {
  const Subresource& first = Owner().SubresourceAt(0);
  return first.Allocation() == Allocation() ? std::min(first.Layout().offset, Layout().offset) : Layout().offset;
}

u64 HwlSubresource::CoherentRangeEnd() const {
  const SubresourceLayout& layout = Layout();
  const u64 planeEnd = layout.plane1Size != 0 ? layout.plane1Offset + layout.plane1Size : 0;
  return layout.offset + std::max(layout.size, planeEnd);
}

SurfaceMetadata HwlSubresource::Metadata() const {
  SurfaceMetadata metadata{.inLayout = shaderReadable_};
  const auto describe = [&](SurfaceMetadata::Object object, const HwlSubresourceMeta* surface) {
    if (!surface || !surface->Allocation()) return;
    metadata.objects[object] = surface->Allocation();
    metadata.sizes[object] = surface->Allocation()->GetSize();
  };
  describe(SurfaceMetadata::HierDepth, hierDepth_.get());
  describe(SurfaceMetadata::ClearMask, clearMask_.get());
  describe(SurfaceMetadata::FragmentMask, fragmentMask_.get());
  describe(SurfaceMetadata::CompressedColor, compressedColor_.get());
  return metadata;
}

void HwlSubresource::Synchronise() {
  if (!Allocation()) return;
  // What reads the memory next may read it past the metadata.
  if (Device().Settings().expandBeforeSync == 1) ExpandWhole();
  HwlCmdBuffer& stream = static_cast<HwlDevice&>(Device()).Commands();
  // Unordered writes of shaders still running reach no cache that a SURFACE_SYNC flushes until their stages are idle.
  if (Owner().HasBind(BindFlag::UnorderedAccess)) {
    stream.WriteEventWrite(pm4::Event::ComputeIdle);
    stream.WriteEventWrite(pm4::Event::PixelIdle);
    if (Device().Device().Kind() > RuntimeKind::Tier3) stream.WriteEventWrite(pm4::Event::VertexIdle);
  }
  stream.Reserve(pm4::kSurfaceSyncDwords + 2, HwlCmdBuffer::kReferenceEntries);
  const u64 start = CoherentRangeStart();
  stream.SurfaceSync(pm4::kAllCacheActions, pm4::Stage::Executor, {Allocation(), start}, CoherentRangeEnd() - start);
  stream.WriteSyncMarker();
}

void HwlResource::SwapHook(Resource& other) {
  auto& swapped = static_cast<HwlResource&>(other);
  std::swap(words_.flags, swapped.words_.flags);
  std::swap(fastColorClears_, swapped.fastColorClears_);
}

void HwlResource::FillHardwareDescriptor(SubresourceLayout&, const SubresourceRequest&, const SurfaceLayout&, u32 index,
                                         u64) {
  static_cast<HwlSubresource&>(SubresourceAt(index)).DecideCompressionMetadata();
}

size_t HwlResource::SubresourceObjectSize() const { return sizeof(HwlSubresource); }

Subresource* HwlResource::ConstructSubresource(void* memory, SubresourceLayout& layout, u32 position) {
  static_assert(alignof(HwlSubresource) <= kDriverHeapAlignment);
  return ::new (memory) HwlSubresource(Device(), *this, layout, position);
}

// The hardware keeps the depth and the stencil of a depth-stencil format in planes of their own, every depth plane
// first.
void SplitDepthStencilPlanes(const FormatTable& formats, ResourceDesc& desc) {
  const DxgiFormat family = formats[desc.format].family;
  if (!desc.bindFlags.Has(BindFlag::DepthStencil)) return;
  if (family != DxgiFormat::R24G8Typeless && family != DxgiFormat::R32G8X24Typeless) return;
  desc.planeCount = 2;
  desc.planeFormats[0] = DxgiFormat::D32Float;
  desc.planeFormats[1] = DxgiFormat::R8Uint;
  desc.planeMajor = 1;
}

bool IsReadByPrefetcher(const Resource& resource) {
  return resource.HasBind(BindFlag::IndexBuffer) || resource.MiscFlags().Has(ResourceMiscFlag::Flag4);
}

HResult HwlDevice::ConstructResource(ResourceDesc& desc, bool ownsDesc, Resource*& resource) {
  if (ownsDesc) SplitDepthStencilPlanes(Device().Formats(), desc);
  resource = New<HwlResource>(this, desc, ownsDesc);
  return resource ? HResult::Ok : HResult::OutOfMemory;
}

}  // namespace qor
