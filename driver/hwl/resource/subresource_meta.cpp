#include "driver/hwl/resource/subresource_meta.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "common/bits.h"
#include "common/descriptor_fields.h"
#include "driver/device/resource.h"
#include "driver/formats/format_table.h"
#include "driver/formats/sample_pattern.h"
#include "driver/hwl/hwl_device.h"
#include "driver/hwl/resource/hwl_resource.h"
#include "driver/hwl/resource/hwl_surface_addressing_client.h"
#include "driver/hwl/resource/hwl_views.h"
#include "driver/hwl/state/hwl_states.h"
#include "driver/pm4/register_fields.h"
#include "driver/services/adapter.h"
#include "driver/services/ddi_device.h"
#include "driver/services/settings/settings_block.h"

namespace qor {
namespace {

using namespace pm4;

// The last level of a resource keeps 128 bytes more, which the hardware may read past the end of its metadata.
constexpr u64 kLastLevelTailBytes = 128;

// The depth block reads its hierarchical surface in tiles of 64 x 64 pixels.
constexpr u32 kZoneTile = 64;
constexpr u32 kSmallSurfacePixelsPerPipe = 0x40000, kLargeSurfacePixelsPerPipe = 0x80000;
// Zones cover at most this many pixels of each pipe.
constexpr u32 kZonePixelsPerPipeShift = 19;
// One zone per subresource: the device drives a single GPU node.
constexpr u32 kZoneCount = 1;

// The hierarchical stencil's compare functions, in the stencil test's codes.
constexpr u32 kLess = 1, kEqual = 2;
constexpr u32 kAllStencilBits = 0xFF;

// The sample code of the depth info register, by sample count.
u32 SampleCodeOf(u32 samples) {
  if (samples == 2 || samples == 4) return 3;
  return samples == 8 ? 2 : 5;
}

const HwlResource& ResourceOf(const HwlSubresource& subresource) {
  return static_cast<const HwlResource&>(subresource.Owner());
}

// Whether a depth-stencil resource keeps no hierarchical stencil. The format's own flag answers, unless the setting
// asks for the resource's own format: then only the two typeless formats with a stencil plane keep it, and a resource
// made with one of their typed members does not.
bool KeepsNoStencil(const HwlDevice& device, const Resource& resource) {
  const DxgiFormat format = resource.Desc().format;
  if (!device.Settings().setting432) return !device.Device().Formats()[format].Has(FormatFlag::Stencil);
  if (!resource.HasBind(BindFlag::DepthStencil)) return true;
  return format != DxgiFormat::R24G8Typeless && format != DxgiFormat::R32G8X24Typeless;
}

}  // namespace

HResult HwlSubresourceMeta::Init() {
  const SubresourceLayout& layout = parent_.Layout();
  const Resource& resource = parent_.Owner();
  const HwlSubresourceMeta* first = nullptr;
  if (layout.slice > 0 && resource.Desc().dimension != ResourceDimension::Texture3D)
    first = FirstSliceCounterpart(static_cast<const HwlSubresource&>(resource.SubresourceAt(layout.mip)));
  if (first && first->OwnsMemory()) {
    ShareMemory(*first);
    return HResult::Ok;
  }
  QOR_TRY(CreateMemory());
  ownsMemory_ = true;
  return HResult::Ok;
}

// The hardware finds a slice's metadata one slice size on from the previous slice's, as the first slice's object laid
// the array out.
void HwlSubresourceMeta::ShareMemory(const HwlSubresourceMeta& first) {
  AdoptLayout(first);
  memory_ = first.memory_;
  sliceBytes_ = first.sliceBytes_;
  size_ = sliceBytes_;
  gpuAddress_ = first.gpuAddress_ + u64{parent_.Layout().slice} * sliceBytes_;
  ownsMemory_ = false;
}

u32 HwlSubresourceMeta::AddressBits() const { return parent_.Layout().swizzles[0]; }

// The base registers take the parent's swizzle in the low bits of the address, as the parent's own base does: the
// metadata is aligned as the parent is, so that those bits of its address are clear.
HResult HwlSubresourceMeta::CreateMetadataMemory(u32 alignment, u64 size, u64 sliceBytes) {
  const ResourceDesc& desc = parent_.Owner().Desc();
  const bool lastLevel = parent_.Layout().mip + 1 >= std::max(desc.mipLevels, 1u);
  AllocationDescriptor descriptor{.size = size + (lastLevel ? kLastLevelTailBytes : 0),
                                  .alignment = std::max(alignment, parent_.Layout().alignment),
                                  .segments = UnpackSegmentList(device_.Settings().metadataSegments)};
  descriptor.flags.Set(AllocationFlag::Flag4);
  descriptor.flags.Set(AllocationFlag::Standalone, AllowsCompression());
  descriptor.flags.Set(AllocationFlag::Flag48);
  allocation_ = CreateAllocation(device_.Memory(), descriptor);
  if (!allocation_) return HResult::OutOfMemory;
  memory_ = allocation_.get();
  sliceBytes_ = sliceBytes;
  size_ = desc.arraySize > 1 && desc.dimension != ResourceDimension::Texture3D ? sliceBytes : allocation_->GetSize();
  gpuAddress_ = allocation_->GetGpuAddress();
  return HResult::Ok;
}

HResult HwlSubresourceMeta::ClearMemory(u8 value) {
  const u32 dwords = u32(allocation_->GetSize() / sizeof(u32));
  const u32 word = value * 0x01010101u;
  if (!device_.FillMemory(*allocation_, 0, word, dwords)) return HResult::Fail;
  CmdStream& stream = device_.MainStream();
  const u32 fence = stream.OpenFenceId();
  (void)stream.Flush(FlushReason::CpuWaits);
  return stream.WaitForFence(fence);
}

std::optional<u32> HwlSubresourceMeta::ReadWord(u64 offset) const {
  if (!memory_) return std::nullopt;
  offset += gpuAddress_ - memory_->GetGpuAddress();
  if (offset + sizeof(u32) > memory_->GetSize()) return std::nullopt;
  const void* mapped = memory_->Map(MapFlag::Transient);
  if (!mapped) return std::nullopt;
  u32 word = 0;
  std::memcpy(&word, static_cast<const std::byte*>(mapped) + offset, sizeof(word));
  memory_->Unmap();
  return word;
}

// Hierarchical depth.

u32 HwlHierDepthMeta::AddressBits() const { return parent_.MetadataEnabled() ? HwlSubresourceMeta::AddressBits() : 0; }

// The depth block keeps multisampled surfaces, large ones and small ones compressed as the settings allow.
bool HwlHierDepthMeta::AllowsCompression() const {
  constexpr u32 kMultisampled = 1u << 5, kLarge = 1u << 3, kSmall = 1u << 1;
  const SettingsBlock& settings = device_.Settings();
  const ResourceDesc& desc = parent_.Owner().Desc();
  const u32 kinds = settings.depthCompressionKinds;
  if (desc.sampleCount > 1) return (kinds & kMultisampled) != 0;
  const u64 pixels = u64{desc.width} * desc.height;
  return (kinds & (pixels > settings.largeDepthTargetPixels ? kLarge : kSmall)) != 0;
}

// The block size follows the control word's small-surface mode, which the depth block reads back to find a slice.
HResult HwlHierDepthMeta::CreateMemory() {
  const auto& client = static_cast<const HwlSurfaceAddressingClient&>(device_.Addressing());
  const MetadataSurfaceLayout layout = client.ComputeHierDepthLayout(
      parent_.Owner(), parent_.Layout(), hier_depth_surface::kFixedBlock.Get(control_) != 0);
  if (layout.size == 0) return HResult::Fail;
  QOR_TRY(CreateMetadataMemory(layout.alignment, layout.size, layout.sliceSize));
  // Until the first fast clear every tile holds its texels' own depths: no tile reads as cleared.
  constexpr u8 kExpanded = 0xFF;
  return ClearMemory(kExpanded);
}

void HwlHierDepthMeta::ChooseSurfaceMode() {
  const SubresourceLayout& layout = parent_.Layout();
  const u32 pipes = std::max(device_.Device().GetAdapter().Caps().pipeCount, 1u);
  const u64 pixelsPerPipe = u64{layout.pitch} * layout.alignedHeight / pipes;
  flags_.Set(HierDepthFlag::SmallSurface, pixelsPerPipe <= kLargeSurfacePixelsPerPipe);
  flags_.Set(HierDepthFlag::LargeSurface, pixelsPerPipe > kSmallSurfacePixelsPerPipe);
  if (device_.Settings().setting337) flags_.Clear(HierDepthFlag::SmallSurface);
}

// With one zone, zones split a surface too large for the pipes into the part they can test, centred.
void HwlHierDepthMeta::PlaceZones() {
  const SettingsBlock& settings = device_.Settings();
  const SubresourceLayout& layout = parent_.Layout();
  control_ &= ~(hier_depth_surface::kZoneTest.Mask() | hier_depth_surface::kZones.Mask());
  zones_ = 0;
  if (kZoneCount != 1 || u32{settings.hierDepthZones} != kZoneCount) return;
  control_ |= hier_depth_surface::kZones(1) | hier_depth_surface::kZoneTest(settings.setting338 ? 1 : 0);
  const u32 width = AlignUp(layout.width, kZoneTile), height = AlignUp(layout.height, kZoneTile);
  const u64 limit = u64{std::max(device_.Device().GetAdapter().Caps().pipeCount, 1u)} << kZonePixelsPerPipeShift;
  u32 x0 = 0, y0 = 0, x1 = (width - 1) / kZoneTile, y1 = (height - 1) / kZoneTile;
  if (u64{layout.pitch} * layout.alignedHeight > limit) {
    const double aspect = double(width) / height;
    const u32 rows = std::min(u32((u64(std::sqrt(double(limit) / aspect)) + 63) >> 6), height >> 6);
    const u32 columns = u32(std::min<u64>(limit / (u64{rows} * kZoneTile), width) >> 6);
    x0 = (width - kZoneTile * columns) >> 7;
    y0 = (height - kZoneTile * rows) >> 7;
    x1 = x0 + columns;
    y1 = y0 + rows;
  }
  zones_ = Bits<0, 8>(x0) | Bits<0, 8>(y0) << 8 | Bits<0, 8>(x1) << 16 | Bits<0, 8>(y1) << 24;
}

HResult HwlHierDepthMeta::Init() {
  const SettingsBlock& settings = device_.Settings();
  const HwlResource& resource = ResourceOf(parent_);
  flags_ = HierDepthFlag::DepthAboveTenth;
  flags_.Set(HierDepthFlag::DepthCompression, settings.depthCompressionEnable);
  flags_.Set(HierDepthFlag::StencilCompression, settings.stencilCompressionEnable);
  flags_.Set(HierDepthFlag::NoStencil, KeepsNoStencil(device_, resource));
  ChooseSurfaceMode();
  PlaceZones();
  control_ &= ~hier_depth_surface::kPreloadSize.Mask();
  hier_depth_surface::kFixedBlock.Set(control_, flags_.Has(HierDepthFlag::SmallSurface));
  hier_depth_surface::kLargeSurface.Set(control_, flags_.Has(HierDepthFlag::LargeSurface));
  const auto& first = static_cast<const HwlSubresource&>(resource.SubresourceAt(0));
  if (first.ShaderReadable()) {
    if (parent_.ShaderReadable()) {
      control_ |= hier_depth_surface::kTextureCompatible(1);
      sampleCode_ = SampleCodeOf(resource.Desc().sampleCount);
    } else {
      flags_.Clear(HierDepthFlag::DepthCompression | HierDepthFlag::StencilCompression);
    }
  }
  QOR_TRY(HwlSubresourceMeta::Init());
  address_ = u32(GpuAddress() >> kBaseAddressShift);
  flags_.Set(HierDepthFlag::ExpandedClear, (settings.setting345 & 1) != 0);
  return HResult::Ok;
}

void HwlHierDepthMeta::WriteRegisters() const {
  HwlCmdBuffer& stream = device_.Commands();
  stream.Reserve(kRegisterDwords, HwlCmdBuffer::kReferenceEntries);
  stream.AddAllocationReference(Allocation(), {.kind = ReferenceKind::HierDepth, .address = GpuAddress()});
  auto out = stream.Packets(kRegisterDwords);
  out.SetContextReg(ContextReg::HierDepthBase, AddressBits() | address_);
  out.SetContextReg(ContextReg::HierDepthSurface, control_);
  out.SetContextReg(ContextReg::HierDepthPreload, zones_);
}

bool HwlHierDepthMeta::CanFastClear(const ClearRecord& record, bool& depth, bool& stencil) const {
  const SettingsBlock& settings = device_.Settings();
  const Flags<DepthStencilAspect> aspects = record.Aspects();
  const FormatInfo& format = device_.Device().Formats()[record.format];
  const bool clearsDepth = aspects.Has(DepthStencilAspect::Depth) && format.Has(FormatFlag::Depth);
  const bool clearsStencil = aspects.Has(DepthStencilAspect::Stencil) && format.Has(FormatFlag::Stencil);
  if ((clearsDepth && !settings.fastDepthClearEnable) || (clearsStencil && !settings.fastStencilClearEnable))
    return false;
  if (!parent_.ClearsWhole(record) || device_.IsComputeModeOn()) return false;
  depth = clearsDepth;
  stencil = clearsStencil;
  return true;
}

bool HwlHierDepthMeta::IsBoundAsDepthTarget() const {
  const auto* view = static_cast<const HwlDepthStencilView*>(device_.Bindings().depthStencilView);
  return view && view->Viewed() == &parent_;
}

void HwlHierDepthMeta::WriteStencilWords() const {
  device_.Commands().SetContextRegs(ContextReg::HierStencilCompare, {stencilA_, stencilB_});
}

bool HwlHierDepthMeta::PrepareClear(const ClearRecord& record, bool& depth, bool& stencil) {
  depth = stencil = false;
  fastClear_ = CanFastClear(record, depth, stencil);
  if (!fastClear_) return false;
  const bool bound = IsBoundAsDepthTarget();
  const Flags<HierDepthFlag> before = flags_;
  const bool readable = parent_.ShaderReadable();
  HwlCmdBuffer& stream = device_.Commands();
  if (depth) {
    clear_.depth = std::bit_cast<float>(record.values[0]);
    if (bound) stream.SetContextReg(ContextReg::DepthClear, record.values[0]);
    if (readable) flags_.Set(HierDepthFlag::UncommonDepthClear, clear_.depth != 0.0f && clear_.depth != 1.0f);
  }
  if (stencil) {
    clear_.stencil = u8(record.values[1]);
    if (bound) stream.SetContextReg(ContextReg::StencilClear, clear_.stencil);
    if (readable) flags_.Set(HierDepthFlag::StencilClearNonZero, clear_.stencil != 0);
    if (device_.Settings().hierStencilEnable) {
      using namespace hier_stencil_compare;
      stencilB_ = 0;
      kFunction.Set(stencilA_, kEqual);
      kValue.Set(stencilA_, clear_.stencil);
      kMask.Set(stencilA_, kAllStencilBits);
      kEnable.Set(stencilA_, true);
      if (bound) WriteStencilWords();
    }
  }
  constexpr Flags<HierDepthFlag> kClearFlags = HierDepthFlag::UncommonDepthClear | HierDepthFlag::StencilClearNonZero;
  if (bound && (before & kClearFlags) != (flags_ & kClearFlags)) {
    auto* view = static_cast<HwlDepthStencilView*>(device_.Bindings().depthStencilView);
    view->SetCompressionFlags(flags_.Has(HierDepthFlag::UncommonDepthClear),
                              flags_.Has(HierDepthFlag::StencilClearNonZero));
  }
  if (depth && stencil) flags_.Set(HierDepthFlag::DepthAboveTenth, clear_.depth > 0.1f);
  return true;
}

void HwlHierDepthMeta::RestoreClearValues(const HwlHierDepthMeta& source) {
  fastClear_ = source.fastClear_;
  clear_ = source.clear_;
  if (!fastClear_ || !IsBoundAsDepthTarget()) return;
  HwlCmdBuffer& stream = device_.Commands();
  stream.SetContextReg(ContextReg::DepthClear, std::bit_cast<u32>(clear_.depth));
  stream.SetContextReg(ContextReg::StencilClear, clear_.stencil);
}

// The operations that may leave a stencil value other than the cleared one: increments and decrements spoil it, a
// replace changes it to the reference.
void HwlHierDepthMeta::UpdateStencilState() {
  constexpr u32 kReplace = 3;
  constexpr std::array<u32, 4> kCounting = {5, 6, 8, 9};  // saturating and wrapping increments and decrements
  const auto* state = static_cast<const HwlDepthStencilState*>(device_.Bindings().depthStencilState);
  if (!device_.Settings().hierStencilEnable || !state || !depth_control::kStencilEnable.Get(state->DepthControl()))
    return;
  if (fastClear_) {
    const u32 stencilOps = state->StencilOps();
    const std::array<u32, 2> ops = {stencil_ops::kPass.Get(stencilOps), stencil_ops::kDepthFail.Get(stencilOps)};
    const auto uses = [&](u32 code) { return std::ranges::find(ops, code) != ops.end(); };
    using namespace hier_stencil_compare;
    const u32 readMask = stencil_reference::kReadMask.Get(state->StencilMasks()[0]);
    const auto compare = [&](u32 function, u32 value) {
      kFunction.Set(stencilB_, function);
      kValue.Set(stencilB_, value);
      kMask.Set(stencilB_, readMask);
      kEnable.Set(stencilB_, true);
    };
    if (std::ranges::any_of(kCounting, uses)) compare(kLess, kValue.Get(stencilA_));
    const u32 reference = Bits<0, 8>(device_.Bindings().stencilRef);
    if (uses(kReplace) && reference != kValue.Get(stencilA_)) compare(kEqual, reference);
    fastClear_ = false;
  }
  WriteStencilWords();
}

// Colour metadata.

// The clear words hold at most the two dwords of an element, which the colour block writes as they are. The clear
// mask of a volume is filled from the first cleared slice on, so only a clear of every slice of it is fast.
bool HwlColorMeta::CanFastClear(const ClearRecord& record) {
  const auto& resource = ResourceOf(parent_);
  const FormatInfo& format = device_.Device().Formats()[record.format];
  constexpr u32 kClearWordBits = 64;
  const u32 slices = record.boxCount == 0
                         ? std::max(parent_.Layout().depth, 1u)
                         : record.boxes[0].back - std::min(record.boxes[0].front, record.boxes[0].back);
  const bool slicesFit =
      resource.Desc().dimension == ResourceDimension::Texture3D ? slices == resource.Desc().depth : slices <= 1;
  if (!resource.FastColorClears() || !slicesFit || !parent_.ClearsWhole(record) || device_.IsComputeModeOn() ||
      !format.HasConverters() || format.bitsPerElement > kClearWordBits) {
    return false;
  }
  const std::optional<PackedElement> element = PackElement(format, record);
  if (!element) return false;
  std::array<std::byte, sizeof(clearWords_)> bytes{};
  std::copy_n(element->bytes.begin(), std::min<size_t>(element->size, bytes.size()), bytes.begin());
  clearWords_ = std::bit_cast<std::array<u32, 2>>(bytes);
  lastClear_ = {.flags = record.flags, .values = record.values, .format = record.format};
  return true;
}

bool HwlColorMeta::PrepareClear(const ClearRecord& record) {
  clearEligible_ = CanFastClear(record);
  if (clearEligible_) WriteClearWords();
  return clearEligible_;
}

void HwlColorMeta::WriteClearWords(HwlCmdBuffer& stream, u32 target) const {
  stream.SetContextRegs(ColorTargetReg(target, ColorField::ClearWords), {clearWords_[0], clearWords_[1]});
}

void HwlColorMeta::WriteClearWords() const {
  if (!clearEligible_) return;
  const std::span<ViewObject* const> targets = device_.Bindings().renderTargets.Used();
  for (u32 target = 0; target < targets.size(); ++target) {
    const auto* view = static_cast<const HwlColorTargetView*>(targets[target]);
    if (view && &view->Viewed() == &parent_) return WriteClearWords(device_.Commands(), target);
  }
}

void HwlColorMeta::TakeClear(const HwlColorMeta& source) {
  clearEligible_ = source.clearEligible_;
  clearWords_ = source.clearWords_;
  lastClear_ = source.lastClear_;
  WriteClearWords();
}

std::optional<bool> HwlColorMeta::HoldsClear(u32 slice) const {
  const std::optional<u32> word = ReadWord(slice * SliceStride());
  if (!word) return std::nullopt;
  return MarksCleared(*word);
}

u32 HwlClearMaskMeta::AddressBits() const { return parent_.MetadataEnabled() ? HwlSubresourceMeta::AddressBits() : 0; }

HResult HwlClearMaskMeta::Init() {
  linearMask_ = false;
  QOR_TRY(HwlSubresourceMeta::Init());
  baseWord_ = u32(GpuAddress() >> kBaseAddressShift);
  return HResult::Ok;
}

// Until the first fast clear no slice reads as cleared.
HResult HwlClearMaskMeta::CreateMemory() {
  const auto& client = static_cast<const HwlSurfaceAddressingClient&>(device_.Addressing());
  const MetadataSurfaceLayout layout = client.ComputeClearMaskLayout(parent_.Owner(), parent_.Layout());
  if (layout.size == 0) return HResult::Fail;
  sliceWord_ = Bits<0, 14>(layout.blockMax);
  QOR_TRY(CreateMetadataMemory(layout.alignment, layout.size, layout.sliceSize));
  constexpr u8 kMultisampledExpanded = 0xCC;
  return ClearMemory(parent_.Owner().Desc().sampleCount > 1 ? kMultisampledExpanded : kExpanded);
}

void HwlClearMaskMeta::WriteRegisters(u32 target) const {
  HwlCmdBuffer& stream = device_.Commands();
  stream.Reserve(kRegisterDwords + SetRegsDwords(2), HwlCmdBuffer::kReferenceEntries);
  stream.AddAllocationReference(Allocation(), {.kind = ReferenceKind::ClearMask, .address = GpuAddress()});
  stream.SetContextRegs(ColorTargetReg(target, ColorField::ClearMaskBase), {AddressBits() | baseWord_, sliceWord_});
  if (ClearEligible()) WriteClearWords(stream, target);
}

// Fragment masks.

namespace {

// The image formats that read a fragment mask, by log2 of the fragments and log2 of the samples less one.
constexpr std::array<u32, 16> kFragmentMaskFormats = {44, 47, 0, 0, 45, 48, 49, 0, 46, 51, 53, 54, 50, 52, 55, 56};
constexpr u32 kFragmentMaskNumber = 4;  // unsigned integers
// Word 3: a 2-D image, or an array of them, laid out by the mask's own table entry.
constexpr u32 kImage2D = 9, kArray2D = 13;
constexpr u32 kWideMaskBits = 64;

// A slice of the mask: its tiles of elements, as the slice word counts them.
u64 SliceBytes(const FragmentMaskLayout& layout) {
  return u64{layout.pitch} * layout.height * layout.bitsPerElement / 8;
}

// The layout's table entry, by the bits of each of its elements.
enum class FragmentMaskEntry : i32 { Bits8 = 14, Bits16 = 15, Bits32 = 16, Bits64 = 17 };

}  // namespace

u32 HwlFragmentMaskMeta::Samples() const { return std::max(parent_.Owner().Desc().sampleCount, 1u); }

u32 HwlFragmentMaskMeta::Fragments() const {
  return 1u << static_cast<const HwlResource&>(parent_.Owner()).Log2Fragments();
}

u32 HwlFragmentMaskMeta::BitsPerSample(u32 samples, u32 fragments) {
  if (fragments == 1 || samples == 2) return 1;
  return samples == 4 || fragments == 2 ? 2 : 4;
}

u64 HwlFragmentMaskMeta::IdentityPattern(u32 samples, u32 fragments) {
  const u32 bits = BitsPerSample(samples, fragments);
  u64 value = 0;
  for (u32 sample = 0; sample < samples; ++sample) value |= u64{(fragments - 1) & sample} << (sample * bits);
  return value;
}

u32 HwlFragmentMaskMeta::DescriptorFormat(u32 samples, u32 fragments) {
  return kFragmentMaskFormats[Log2(fragments) + (Log2(samples) - 1) * 4];
}

HResult HwlFragmentMaskMeta::Init() {
  QOR_TRY(HwlSubresourceMeta::Init());
  if (!OwnsMemory()) BuildDescriptor();
  if (parent_.MetadataEnabled()) sliceWord_ = Bits<0, 22>(layout_.lastTile);
  return HResult::Ok;
}

// A colour target's mask starts with every sample in fragment 0, as the colour block keeps it after a clear; a depth
// target's with each sample its own fragment, as the depth block writes every sample.
HResult HwlFragmentMaskMeta::CreateMemory() {
  const auto& client = static_cast<const HwlSurfaceAddressingClient&>(device_.Addressing());
  layout_ = client.ComputeFragmentMaskLayout(parent_.Owner(), parent_.Layout(), Samples(), Fragments());
  if (layout_.size == 0) return HResult::Fail;
  QOR_TRY(CreateMetadataMemory(layout_.alignment, layout_.size, SliceBytes(layout_)));
  BuildDescriptor();
  if (!parent_.Owner().HasBind(BindFlag::DepthStencil)) return ClearMemory(0);
  const u64 identity = IdentityPattern(Samples(), Fragments());
  u32 word = 0;
  switch (FragmentMaskEntry(layout_.tileIndex)) {
    case FragmentMaskEntry::Bits8: word = u32(identity & 0xFF) * 0x01010101u; break;
    case FragmentMaskEntry::Bits16: word = u32(identity & 0xFFFF) * 0x00010001u; break;
    case FragmentMaskEntry::Bits32: word = u32(identity); break;
    case FragmentMaskEntry::Bits64:
      // The pattern fills each half of an element alike.
      if (identity >> 32 != (identity & 0xFFFFFFFF)) return HResult::Fail;
      word = u32(identity);
      break;
    default: return HResult::Fail;
  }
  if (!device_.FillMemory(*Allocation(), 0, word, u32(Allocation()->GetSize() / sizeof(u32)))) return HResult::Fail;
  return HResult::Ok;
}

const HwlClearMaskMeta* HwlFragmentMaskMeta::ReadableClearMask() const {
  return parent_.ShaderReadable() ? parent_.ClearMask() : nullptr;
}

void HwlFragmentMaskMeta::RefreshDescriptorAddresses() {
  descriptor_[0] = u32(GpuAddress() >> kImageAddressShift) | AddressBits();
  image_word1::kAddressHigh.Set(descriptor_[1], u32(GpuAddress() >> 40));
  if (!image_word6::kMetadataEnable.Get(descriptor_[6])) return;
  const HwlClearMaskMeta* clearMask = ReadableClearMask();
  descriptor_[7] = clearMask ? clearMask->AddressBits() | u32(clearMask->GpuAddress() >> kImageAddressShift) : 0;
}

// The shaders read the mask as an image of its own elements, laid out by its own table entry.
void HwlFragmentMaskMeta::BuildDescriptor() {
  const ResourceDesc& desc = parent_.Owner().Desc();
  const SubresourceLayout& layout = parent_.Layout();
  const u32 slices = std::max(desc.arraySize, 1u);
  const u32 lastLayer = slices - parent_.Layout().slice - 1;
  descriptor_ = {};
  descriptor_[1] = image_word1::kDataFormat(DescriptorFormat(Samples(), Fragments())) |
                   image_word1::kNumberFormat(kFragmentMaskNumber);
  descriptor_[2] = image_word2::kLastColumn(layout.width - 1) | image_word2::kLastRow(layout.height - 1);
  descriptor_[3] = SelectField(0)(HwSelect::X) |
                   SelectField(1)(layout_.bitsPerElement == kWideMaskBits ? HwSelect::Y : HwSelect::Zero) |
                   image_word3::kTileIndex(u32(layout_.tileIndex) & 31) |
                   image_word3::kType(slices < 2 ? kImage2D : kArray2D);
  descriptor_[4] = image_word4::kLastLayer(lastLayer) | image_word4::kLastPitchColumn(layout.pitch - 1);
  descriptor_[5] = image_word5::kLastSlice(lastLayer);
  if (ReadableClearMask()) image_word6::kMetadataEnable.Set(descriptor_[6], 1);
  RefreshDescriptorAddresses();
}

void HwlFragmentMaskMeta::WriteRegisters(u32 target) const {
  HwlCmdBuffer& stream = device_.Commands();
  stream.Reserve(kRegisterDwords, HwlCmdBuffer::kReferenceEntries);
  stream.AddAllocationReference(Allocation(), {.kind = ReferenceKind::FragmentMask, .address = GpuAddress()});
  const u32 address = u32(GpuAddress() >> kBaseAddressShift) | AddressBits();
  stream.SetContextRegs(ColorTargetReg(target, ColorField::FragmentMaskBase), {address, sliceWord_});
}

// One entry holds the descriptor; the clear mask's address, its last word, takes a second where entries are too short
// for it.
void HwlFragmentMaskMeta::Bind(u32 slot, StageCode stage) {
  RefreshDescriptorAddresses();
  HwlResourceTable& table = device_.ResourceTable();
  const TableKind kind = TableKind::Of(stage, TableType::FragmentMasks);
  const u32 entryDwords = table.EntrySize(kind) / sizeof(u32);
  const u32 usedDwords = image_word6::kMetadataEnable.Get(descriptor_[6]) ? kDescriptorDwords : kDescriptorDwords - 1;
  const u32 entries = std::min(DivRoundUp(usedDwords, entryDwords), table.EntryCount(kind) - slot);
  std::array<u32, 2 * kDescriptorDwords> words{};
  std::ranges::copy(descriptor_, words.begin());
  table.WriteEntries(kind, slot, std::span(words).first(entries * entryDwords));
}

void HwlFragmentMaskMeta::AddReferences(CmdStream& stream) const {
  stream.AddAllocationReference(Allocation(), {.kind = ReferenceKind::FragmentMask, .address = GpuAddress()});
  if (!image_word6::kMetadataEnable.Get(descriptor_[6])) return;
  if (const HwlClearMaskMeta* clearMask = ReadableClearMask())
    stream.AddAllocationReference(clearMask->Allocation(),
                                  {.kind = ReferenceKind::ClearMask, .address = clearMask->GpuAddress()});
}

// Compressed colour.

namespace compressed_color_control {
using color_compression_control::kMaxUncompressedBlock;
inline constexpr u32 kClearedBits = 22;  // bits 1, 2 and 4
inline constexpr u32 kLargestUncompressedBlock = 2, kBlockOf16Samples = 1, kBlockOf8Samples = 0;
inline constexpr BitField kMaxCompressedBlock{5, 2};
inline constexpr BitField kIndependentBlocks{9};  // the samplers read the blocks compressed
inline constexpr BitField kHighBits{7, 2}, kUpperBits{10, 8};
}  // namespace compressed_color_control

// A target that the samplers read compressed keeps its blocks independent of each other, and then clears only to 0
// and 1 in each channel, which the keys hold without the clear words.
HResult HwlCompressedColorMeta::Init() {
  namespace control = compressed_color_control;
  const HwlResource& resource = ResourceOf(parent_);
  const bool readable = static_cast<const HwlSubresource&>(resource.SubresourceAt(0)).ShaderReadable();
  enables_ = CompressedColorEnable::Enabled;
  if (readable) {
    enables_.Set(CompressedColorEnable::ZeroOrOneClears);
    if (!parent_.ShaderReadable()) enables_.Clear(CompressedColorEnable::Enabled);
  }
  control_ = (control_ & ~control::kClearedBits) | control::kMaxUncompressedBlock(control::kLargestUncompressedBlock);
  const u32 samples = resource.Desc().sampleCount;
  if (samples == 16) control::kMaxUncompressedBlock.Set(control_, control::kBlockOf16Samples);
  if (samples == 8) control::kMaxUncompressedBlock.Set(control_, control::kBlockOf8Samples);
  control::kIndependentBlocks.Set(control_, readable);
  control::kMaxCompressedBlock.Set(control_, readable ? 0 : control::kMaxUncompressedBlock.Get(control_));
  control_ &= ~(control::kHighBits.Mask() | control::kUpperBits.Mask());
  QOR_TRY(HwlSubresourceMeta::Init());
  addressWord_ = u32(GpuAddress() >> kBaseAddressShift) | parent_.Layout().swizzles[0];
  return HResult::Ok;
}

// Until the first fast clear every key reads its block's texels as they are.
HResult HwlCompressedColorMeta::CreateMemory() {
  const auto& client = static_cast<const HwlSurfaceAddressingClient&>(device_.Addressing());
  layout_ = client.ComputeCompressedColorLayout(parent_.Owner(), parent_.Layout());
  if (layout_.size == 0) return HResult::Fail;
  QOR_TRY(CreateMetadataMemory(layout_.alignment, layout_.size, layout_.sliceSize));
  return ClearMemory(kExpanded);
}

bool HwlCompressedColorMeta::PrepareClear(const ClearRecord& record) {
  if (!Enabled() || layout_.size == 0) return HwlColorMeta::Refuse();
  if (enables_.Has(CompressedColorEnable::ZeroOrOneClears)) {
    const auto is = [&](u32 channel, float value) { return std::bit_cast<float>(record.values[channel]) == value; };
    const bool alpha = is(3, 0.0f) || is(3, 1.0f);
    const bool colour = (is(0, 0.0f) && is(1, 0.0f) && is(2, 0.0f)) || (is(0, 1.0f) && is(1, 1.0f) && is(2, 1.0f));
    if (!alpha || !colour) return HwlColorMeta::Refuse();
  }
  return HwlColorMeta::PrepareClear(record);
}

void HwlCompressedColorMeta::WriteRegisters(u32 target, u32 addressBits) const {
  HwlCmdBuffer& stream = device_.Commands();
  stream.Reserve(kRegisterDwords + SetRegsDwords(2), HwlCmdBuffer::kReferenceEntries);
  stream.AddAllocationReference(Allocation(), {.kind = ReferenceKind::ClearMask, .address = GpuAddress()});
  const u32 address = u32(GpuAddress() >> kBaseAddressShift) | addressBits;
  stream.SetContextReg(ColorTargetReg(target, ColorField::CompressionBase), address);
  stream.SetContextReg(ColorTargetReg(target, ColorField::CompressionControl), control_);
  if (ClearEligible()) WriteClearWords(stream, target);
}

// The objects of a later slice of an array.

const HwlSubresourceMeta* HwlHierDepthMeta::FirstSliceCounterpart(const HwlSubresource& first) const {
  return first.HierDepth();
}

void HwlHierDepthMeta::AdoptLayout(const HwlSubresourceMeta&) {}

const HwlSubresourceMeta* HwlClearMaskMeta::FirstSliceCounterpart(const HwlSubresource& first) const {
  return first.ClearMask();
}

void HwlClearMaskMeta::AdoptLayout(const HwlSubresourceMeta& first) {
  sliceWord_ = static_cast<const HwlClearMaskMeta&>(first).sliceWord_;
}

const HwlSubresourceMeta* HwlFragmentMaskMeta::FirstSliceCounterpart(const HwlSubresource& first) const {
  return first.FragmentMask();
}

void HwlFragmentMaskMeta::AdoptLayout(const HwlSubresourceMeta& first) {
  layout_ = static_cast<const HwlFragmentMaskMeta&>(first).layout_;
}

const HwlSubresourceMeta* HwlCompressedColorMeta::FirstSliceCounterpart(const HwlSubresource& first) const {
  return first.CompressedColor();
}

void HwlCompressedColorMeta::AdoptLayout(const HwlSubresourceMeta& first) {
  layout_ = static_cast<const HwlCompressedColorMeta&>(first).layout_;
}

}  // namespace qor
