// The fixed-function state: its images, how bindings change them, and writing them.
#include "driver/hwl/state/fixed_function_state.h"

#include <algorithm>
#include <cmath>

#include "common/descriptor_fields.h"
#include "driver/device/resource.h"
#include "driver/device/subresource.h"
#include "driver/hwl/hwl_device.h"
#include "driver/hwl/resource/hwl_views.h"
#include "driver/hwl/subresource_location.h"
#include "driver/hwl/tables/descriptor_reference.h"
#include "driver/pm4/register_fields.h"
#include "driver/services/settings/settings_block.h"

namespace qor {

using namespace pm4;

namespace {

// A vertex buffer is read as dwords, its components in order; a null one reads zeros.
constexpr u32 kVertexDataFormat = 1;
// The selects and the data format are the parts of the last word that change between a bound and a
// null buffer; its other bits are kept.
constexpr u32 kDescriptorLayoutBits = kAllSelects.Mask() | buffer_word3::kDataFormat.Mask();
constexpr u32 BoundWord3(u32 word) {
  return (word & ~kDescriptorLayoutBits) | kIdentitySelects | buffer_word3::kDataFormat(kVertexDataFormat);
}
constexpr u32 NullWord3(u32 word) { return word & ~kDescriptorLayoutBits; }
// Clears the top two bits: 0xFFFFFFFF would become 0x3FFFFFFF.
constexpr u32 kClearedWord3 = ~(u32{3} << 30);

// Scissor corners lie on a grid of 2^14 pixels; the bottom-right one may be the grid's end.
constexpr i32 kGridEnd = 16384;

u64 BufferSize(const Resource& resource) { return resource.Desc().width; }

// A missing resource and one without subresources both come out as null, and the callers treat
// them alike.
Subresource* FirstSubresource(Resource* resource) {
  return resource && resource->SubresourceCount() != 0 ? &resource->SubresourceAt(0) : nullptr;
}

}  // namespace

// -- Input assembly

HwlInputAssembly::HwlInputAssembly(HwlDevice& device) : device_(device) {
  for (VertexBinding& buffer : vertexBuffers_) buffer.descriptor[3] &= kClearedWord3;
}

void HwlInputAssembly::SetIndexBuffer(Resource* resource, DxgiFormat format, u32 offset) {
  // Any format other than R16Uint is taken as 32-bit.
  const bool narrow = format == DxgiFormat::R16Uint;
  const u32 restart = narrow ? UINT16_MAX : UINT32_MAX;
  indexType_ = narrow ? IndexType::Uint16 : IndexType::Uint32;
  // The flag stays up until Emit takes it, even if a later call returns to the old restart index.
  if (std::exchange(restartIndex_, restart) != restart) restartIndexChanged_ = true;
  Subresource* first = FirstSubresource(resource);
  if (!first) {
    // An empty location with a count of zero leaves a draw no indices to read.
    indices_ = {};
    indexCount_ = 0;
    return;
  }
  indices_ = LocationIn(*first, offset);
  const u64 size = BufferSize(*resource);
  // With 100 bytes and an offset of 10, there are 45 narrow indices or 22 wide ones, the last two
  // bytes being dropped. An offset at or past the end gives zero instead of a wrapped difference.
  indexCount_ = offset < size ? u32((size - offset) / (narrow ? sizeof(u16) : sizeof(u32))) : 0;
}

void HwlInputAssembly::Emit() {
  HwlCmdBuffer& stream = device_.Commands();
  stream.Reserve(kEmitRoom.dwords[0], kEmitRoom.entries);
  WriteIndexType();
  stream.SetIndexBase(indices_);
  stream.SetIndexBufferSize(indexCount_);
  // The flag is cleared in the same step that tests it, so the register is written once for each
  // change.
  if (std::exchange(restartIndexChanged_, false)) stream.SetContextReg(ContextReg::RestartIndex, restartIndex_);
}

void HwlInputAssembly::WriteIndexType() { device_.Commands().SetIndexType(indexType_); }

// Rebuilds the slot's descriptor in memory and writes nothing to the stream. The slot is not
// checked, so it must be below kVertexBufferSlots.
void HwlInputAssembly::SetVertexBuffer(Resource* resource, u32 offset, u32 stride, u32 slot) {
  VertexBinding& buffer = vertexBuffers_[slot];
  buffer.resource = resource;
  buffer.offset = offset;
  BufferDescriptor& words = buffer.descriptor;
  Subresource* first = FirstSubresource(resource);
  if (first) buffer.start = LocationIn(*first, offset);
  const u64 size = resource ? BufferSize(*resource) : 0;
  // The strict comparison leaves at least one byte to read, so the subtraction below cannot wrap.
  if (first && size > offset) {
    const GpuAddress address = first->GpuAddress() + offset;
    const u32 bytes = u32(size - offset);
    const bool countsBytes = stride == 0 || device_.Settings().boundedVertexFetch;
    words[0] = Low32(address);
    words[1] = buffer_word1::kAddressHigh(High32(address)) | buffer_word1::kStride(stride);
    // For 100 bytes and a stride of 12 the count is 8 whole elements. A stride of zero has to
    // count bytes, as it would otherwise divide by zero.
    words[2] = countsBytes ? bytes : bytes / stride;
    words[3] = BoundWord3(words[3]);
    return;
  }
  const GpuAddress null = device_.NullBuffer() ? device_.NullBuffer()->GetGpuAddress() : 0;
  words[0] = Low32(null);
  words[1] = buffer_word1::kAddressHigh(High32(null));
  // No records, so every fetch is out of range.
  words[2] = 0;
  words[3] = NullWord3(words[3]);
  // A resource whose offset lies past its end keeps its location and is still referenced.
  if (!resource) buffer.start = {};
}

void HwlInputAssembly::ReferenceVertexBuffer(u32 slot) {
  HwlCmdBuffer& stream = device_.Commands();
  // A reference needs an entry but no dwords in the stream.
  stream.Reserve(0, kDescriptorReferenceEntries);
  const VertexBinding& buffer = vertexBuffers_[slot];
  ReferenceDescriptor(stream, buffer.start, slot);
}

// Writes the complete state again: all descriptors, bound or not, then the index buffer.
void HwlInputAssembly::ResetAll() {
  for (u32 slot = 0; slot < kVertexBufferSlots; ++slot) {
    device_.ResourceTable().WriteEntries(kVertexBufferTable, slot, vertexBuffers_[slot].descriptor);
    ReferenceVertexBuffer(slot);
  }
  // Without this, Emit would skip the restart index when it had not changed since the last write.
  restartIndexChanged_ = true;
  Emit();
}

void HwlInputAssembly::AddReferences(CmdStream& stream) const {
  for (u32 slot = 0; slot < kVertexBufferSlots; ++slot) {
    const VertexBinding& buffer = vertexBuffers_[slot];
    ReferenceDescriptor(stream, buffer.start, slot);
  }
  stream.AddAllocationReference(indices_.allocation, {.kind = ReferenceKind::IndexBuffer,
                                                      .secondKind = ReferenceKind::IndexBufferHigh,
                                                      .address = indices_.Address()});
}

// -- Viewports

HwlViewportState::HwlViewportState(HwlDevice& device) : device_(device) {
  for (auto& range : depthRanges_) range = {0, 1};
  // A scale of one means no guard band. WriteGuardBand replaces just the two clip words, so the
  // discard words stay at one.
  guardBandWords_.fill(FloatBits(1));
}

void HwlViewportState::Compute(u32 first, u32 count) {
  const SettingsBlock& settings = device_.Settings();
  const auto& viewports = device_.Bindings().viewports;
  const u32 end = std::min(first + count, kViewportSlots);
  // Starts at zero and not at first, because smallest_ is begun anew at viewport 0 and has to take
  // in the ones before first too.
  for (u32 i = 0; i < end; ++i) {
    const Viewport& v = viewports[i];
    const float halfWidth = v.width / 2, halfHeight = v.height / 2;
    // Scale and offset for x, y and depth. A viewport of 800 by 600 at the origin with depths 0 to
    // 1 gives 400, 400, -300, 300, 1, 0; the negative scale turns y downwards.
    transforms_[i] = {halfWidth, v.x + halfWidth, -halfHeight, v.y + halfHeight, v.maxDepth - v.minDepth, v.minDepth};
    depthRanges_[i] = {v.minDepth, v.maxDepth};
    const GuardBand band{pm4::GuardBandScale(v.x, v.width, float(settings.guardBandX)),
                         pm4::GuardBandScale(v.y, v.height, float(settings.guardBandY))};
    if (i == 0) {
      first_ = smallest_ = band;
    } else {
      smallest_ = {std::min(smallest_.horizontal, band.horizontal), std::min(smallest_.vertical, band.vertical)};
    }
  }
}

void HwlViewportState::Clear(u32 first, u32 count) {
  const u32 end = std::min(first + count, kViewportSlots);
  for (u32 i = first; i < end; ++i) {
    transforms_[i] = {};
    depthRanges_[i] = {};
  }
  // If first lies beyond the slots, the count becomes zero instead of wrapping, and WriteViewports
  // returns at once.
  WriteViewports(first, end - std::min(first, end));
}

void HwlViewportState::WriteViewports(u32 first, u32 count) {
  if (count == 0) return;
  HwlCmdBuffer& stream = device_.Commands();
  const auto transforms = std::span(transforms_).subspan(first, count);
  const auto ranges = std::span(depthRanges_).subspan(first, count);
  // Six floats for each viewport, written as raw dwords, so the transform struct must stay six
  // floats without padding. Viewport 2 starts at register 12 of the block.
  stream.SetContextRegs(ContextReg::ViewportTransforms + 6 * first,
                        std::span(reinterpret_cast<const u32*>(transforms.data()), 6 * count));
  stream.SetContextRegs(ContextReg::ViewportDepthRanges + 2 * first,
                        std::span(reinterpret_cast<const u32*>(ranges.data()), 2 * count));
}

void HwlViewportState::WriteGuardBand() {
  // The order of the four words in the register block.
  enum Word : u32 { VerticalClip, VerticalDiscard, HorizontalClip, HorizontalDiscard };
  if (!device_.Settings().guardBandEnable) {
    guardBandWords_[VerticalClip] = guardBandWords_[HorizontalClip] = FloatBits(1);
  } else {
    // Once a shader picks the viewport, any of them may be used, so the band must fit the
    // tightest; otherwise the first one decides.
    const GuardBand band = viewportIndexWritten_ ? smallest_ : first_;
    guardBandWords_[VerticalClip] = FloatBits(band.vertical);
    guardBandWords_[HorizontalClip] = FloatBits(band.horizontal);
  }
  device_.Commands().SetContextRegs(ContextReg::GuardBand, guardBandWords_);
}

void HwlViewportState::WriteAll() {
  WriteViewports(0, kViewportSlots);
  // Repeats the stored words and does not work out the band again.
  device_.Commands().SetContextRegs(ContextReg::GuardBand, guardBandWords_);
}

// -- Scissors

HwlScissorState::HwlScissorState() {
  // Both corners at zero make an empty rectangle, so the scissored pairs let nothing through until
  // one is set.
  constexpr Corners kEmpty{scissor::kIgnoreWindowOffset(1), 0};
  scissored_.fill(kEmpty);
  viewportOnly_.fill({kEmpty.topLeft, scissor::kFarthestCorner});
}

namespace {

u32 TopLeftWord(u32 word, i32 x, i32 y) {
  // The top-left corner stops one short of the grid's end: 20000 becomes 16383 here but 16384 in
  // BottomRightWord. Bits outside x and y are kept, among them the window offset bit from the
  // constructor.
  scissor::kX.Set(word, std::clamp(x, 0, kGridEnd - 1));
  scissor::kY.Set(word, std::clamp(y, 0, kGridEnd - 1));
  return word;
}

u32 BottomRightWord(i32 x, i32 y) {
  return scissor::kX(std::clamp(x, 0, kGridEnd)) | scissor::kY(std::clamp(y, 0, kGridEnd));
}

}  // namespace

void HwlScissorState::SetViewportPair(u32 index, const Rect& rect) {
  Corners& pair = viewportOnly_[index];
  pair = {TopLeftWord(pair.topLeft, rect.left, rect.top), BottomRightWord(rect.right, rect.bottom)};
}

void HwlScissorState::SetScissoredPair(u32 index, const Rect& rect) {
  Corners& pair = scissored_[index];
  pair = {TopLeftWord(pair.topLeft, rect.left, rect.top), BottomRightWord(rect.right, rect.bottom)};
}

void HwlScissorState::WritePair(HwlCmdBuffer& stream, u32 index) const {
  // Pair chooses between the scissored and the viewport-only corners, so both sets can be kept up
  // to date whichever is in use.
  const Corners& pair = Pair(index);
  stream.SetContextRegs(ContextReg::ViewportScissors + 2 * index, {pair.topLeft, pair.bottomRight});
}

void HwlScissorState::WriteAll(HwlCmdBuffer& stream) const {
  for (u32 index = 0; index < kViewportSlots; ++index) WritePair(stream, index);
}

// -- Raster state

void HwlRasterState::Init(const SettingsBlock& settings) {
  using namespace depth_render_override;
  colorControl = color_control::kMode(ColorMode::Normal) | color_control::kRasterOp(color_control::kCopySource);
  if (!settings.oldPacketSet) countControl = count_control::kCountPassingSamples;
  // Hierarchical tests that the settings turn off are forced off here, in addition to the
  // override's other bits.
  if (!settings.hierStencilEnable) depthRenderOverride |= kHierStencil0(kForceOff) | kHierStencil1(kForceOff);
  if (!settings.hierDepthTestEnable) depthRenderOverride |= kHierDepth(kForceOff);
  coverageControl = coverage_control::kQualityOptions;

  using namespace shading_control;
  // The watermark is capped at the field's maximum, so a large setting cannot lose its high bits.
  shadingControl = kWalkOrder | kWideWalk(settings.pipeCount >= 4) |
                   kOutOfOrderWatermark(std::min(settings.outOfOrderWatermark, kOutOfOrderWatermark.Max()));
}

void HwlRasterState::WriteAll(HwlCmdBuffer& stream) const {
  stream.SetContextReg(ContextReg::RestartEnable, restartEnable);
  WriteSampleState(stream);
  stream.SetContextReg(ContextReg::ColorControl, colorControl);
  stream.SetContextReg(ContextReg::DepthRenderOverride, depthRenderOverride);
  stream.SetContextReg(ContextReg::ShadingControl, shadingControl);
}

// Kept apart from WriteAll so that a change of sample state can be written by itself.
void HwlRasterState::WriteSampleState(HwlCmdBuffer& stream) const {
  stream.SetContextReg(ContextReg::CoverageControl, coverageControl);
  stream.SetContextReg(ContextReg::MultisampleControl, multisampleControl);
  stream.SetContextRegs(ContextReg::CentroidPriority, centroidPriority);
  stream.SetContextRegs(ContextReg::SampleLocations, sampleLocations);
  stream.SetContextReg(ContextReg::CountControl, countControl);
}

// The last argument of UnbindColorTarget is true for targets 0 to 6 and false for target 7.
void WriteNullTargets(HwlCmdBuffer& stream) {
  constexpr u32 kColorTargets = 8;
  WriteNullDepth(stream);
  // The target scissor opens once, with the last.
  for (u32 target = 0; target < kColorTargets; ++target) UnbindColorTarget(stream, target, target + 1 < kColorTargets);
}

}  // namespace qor
