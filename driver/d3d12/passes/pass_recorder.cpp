/*
 * Records single dispatches and draws of the driver: each takes its pipeline from the context,
 * embeds its views and constants in the command list, binds the two tables and then emits the
 * work. Errors are not returned but fail the list, and in that case nothing of the pass is
 * recorded. The free functions derive what passes feed into this, namely raw views, target views
 * and the tile layout of a swizzled level. Callers put AwaitDispatches between dispatches that
 * depend on each other.
 */
#include "driver/d3d12/passes/pass_recorder.h"

#include <cassert>

#include "driver/d3d12/cmdlist/barriers.h"
#include "driver/d3d12/device/hwl_device.h"

namespace qor {
namespace {

// Gives a buffer descriptor the size of an image descriptor, so that all slots of a table have one
// stride. Words past the first four become zero.
ImageDescriptor InSlot(const BufferDescriptor& words) { return {words[0], words[1], words[2], words[3]}; }

}  // namespace

// `memory.address` must be the GPU address of `memory.words`, and the memory must hold
// TablesDwords of the same counts, because the constants' descriptor stores an absolute address.
// With 2 views and 5 constants, the descriptor is in slot 2, the constants start at slot 3, and 8
// dwords follow, the last three of them zero.
void PassRecorder::WriteTables(const CommandStreams::EmbeddedData& memory, PassViews views,
                               pm4::Dwords constants) const {
  const u32 constantDwords = AlignUp(u32(constants.size()), kVectorDwords);
  const GpuAddress constantAddress = memory.address + (views.size() + 1) * kViewDescriptorSize;
  pm4::DwordWriter out(list_.Device().Packets(), memory.words);
  for (const ImageDescriptor& view : views) out.Append(view);
  out.Append(
      InSlot(BuildConstantBufferDescriptor(list_.Device().Chip(), constantAddress, constantDwords * sizeof(u32))));
  out.Append(constants);
  out.Fill(constantDwords - u32(constants.size()), 0);
}

std::array<GpuAddress, 2> PassRecorder::EmbedTables(PassViews views, pm4::Dwords constants) {
  const CommandStreams::EmbeddedData memory =
      list_.Embed(TablesDwords(views.size(), constants.size()), kViewDescriptorSize);
  WriteTables(memory, views, constants);
  // The constant table starts right behind the last view, so without views both tables have the
  // same address.
  return {memory.address, memory.address + views.size() * kViewDescriptorSize};
}

void PassRecorder::Bind(PipelineStage stage, const std::array<GpuAddress, 2>& tables) {
  list_.Arguments().SetLayout(stage, &context_.Layout(stage));
  for (u32 parameter : {InternalPassContext::kViewTable, InternalPassContext::kConstantTable}) {
    // The passes' draws commit no tables, so their arguments must go straight to registers.
    assert(!context_.Layout(stage).PlacementOf(parameter).IsSpilled());
    // An argument is the 64-bit address of a table as two dwords, the low one first.
    list_.Arguments().Set(stage, parameter, {Low32(tables[parameter]), High32(tables[parameter])});
  }
}

void PassRecorder::Dispatch(PassProgram program, Extent3D threads, PassViews views, pm4::Dwords constants,
                            Predicated predicated) {
  // An empty grid is no error, not even on a copy list, so this test comes first.
  if (threads.IsEmpty()) return;
  if (list_.IsCopy()) return list_.Fail(HResult::InvalidArg);
  const HwlZuComputePso* pipeline = context_.GetComputePipeline(program);
  if (!pipeline) return list_.Fail(HResult::Fail);
  list_.SetComputePipeline(*pipeline);
  Bind(PipelineStage::Compute, EmbedTables(views, constants));
  const Extent3D groups = ComputeGroupCounts(program, threads);
  list_.Dispatch(groups.width, groups.height, groups.depth, predicated);
}

void PassRecorder::Draw(const DrawPass& draw, PassViews views, pm4::Dwords constants) {
  // A rectangle list takes three corners for each rectangle, and the GPU derives the fourth.
  constexpr u32 kRectangleVertices = 3;
  if (!list_.IsGraphics()) return list_.Fail(HResult::InvalidArg);
  // The pipeline uses the first target's format for all its targets, so the targets of one draw
  // must agree in format.
  const ViewFormat format = draw.targets.empty() ? ViewFormat{} : draw.targets[0].view.format;
  const HwlZuGfxPso* pipeline = context_.GetGraphicsPipeline(draw.pass, draw.sampleCount, format);
  if (!pipeline) return list_.Fail(HResult::Fail);

  const auto [left, top, right, bottom] = draw.area;
  // Viewport and scissor both match the area, so a rectangle that covers the viewport touches
  // nothing outside. An area of {8, 8, 24, 40} gives a viewport at 8, 8 of 16 by 32.
  const ddi::Viewport viewport{float(left), float(top), float(right - left), float(bottom - top), 0, 1};
  OutputTargets& targets = list_.Targets();
  targets.BindRenderTargets(draw.targets);
  targets.BindDepthStencil(draw.depthStencil);
  targets.SetViewports({&viewport, 1});
  targets.SetScissorRects({&draw.area, 1});

  list_.SetGraphicsPipeline(*pipeline);
  // Embedded once, since both stages read the same tables.
  const std::array<GpuAddress, 2> tables = EmbedTables(views, constants);
  Bind(PipelineStage::Vertex, tables);
  Bind(PipelineStage::Pixel, tables);
  list_.SetPrimitiveTopology(pm4::PrimitiveType::RectangleList);
  list_.DrawInternal(kRectangleVertices, draw.predicated);
}

void PassRecorder::AwaitDispatches() { WriteFlushKind(list_, FlushKind::WaitCompute | FlushKind::ScalarCache); }

ImageDescriptor PassRecorder::RawBuffer(GpuAddress address, u64 elementCount, u32 elementBytes) const {
  // The descriptor counts elements in 32 bits, so a larger count is clamped and does not wrap.
  return InSlot(BuildBufferViewDescriptor(
      list_.Device().Chip(),
      {.base = address, .format = RawFormatOf(elementBytes), .elementCount = u32(std::min<u64>(elementCount, ~0u))}));
}

u32 ElementBytesOf(const HwlZuResource& resource, u32 plane) {
  const FormatClass formatClass = resource.Desc().formatClass;
  // Plane 1 is the stencil, with one byte. The depth plane counts only the first component, so 32
  // bits of depth make 4 bytes whatever the stencil adds to the format.
  if (resource.HasStencilPlane()) return plane == 1 ? 1 : ElementFormatOf(formatClass).componentBits[0] / 8;
  // Elements smaller than a byte count as one byte, which keeps the result usable as a divisor and
  // for RawFormatOf.
  return std::max(resource.Desc().BitsPerElement() / 8, 1u);
}

ViewFormat RawFormatOf(u32 elementBytes) {
  using enum FormatClass;
  constexpr FormatClass kClasses[] = {R8, R16, R32, R32G32, R32G32B32A32};
  // The index is the log2 of the size: 1 byte gives R8, 4 give R32, 16 give R32G32B32A32. A size
  // of 12 has two trailing zero bits and so gives R32, which RawImageViewOf relies on when it sets
  // DwordsAsTexels.
  return {kClasses[std::countr_zero(elementBytes)], ViewNumberType::Uint};
}

bool IsAddressedAsVolume(const HwlZuResource& resource) {
  return resource.Desc().dimension == LayoutDimension::Texture3D || resource.Desc().IsMultisampled();
}

std::optional<SwizzledTiles> StandardSwizzleOf(const HwlZuResource& resource, u32 mip) {
  if (!resource.Has(LayoutFlag::StandardSwizzle) || mip != 0) return std::nullopt;
  // Pixels that share their colour in pairs are one element of the swizzle.
  const u32 elementBytes = ElementBytesOf(resource, 0) * (resource.Has(LayoutFlag::PixelPairElements) ? 2 : 1);
  const SwizzleTileExtent tile = StandardSwizzleTile(resource.Desc().dimension, elementBytes);
  if (tile.width * tile.height * tile.depth == 1) return std::nullopt;
  const MipLayout& level = resource.Mip(0);
  const u32 tilesPerRow = level.pitch / tile.width, tilesPerSlab = level.alignedHeight / tile.height * tilesPerRow;
  const bool isVolume = resource.Desc().dimension == LayoutDimension::Texture3D;
  // A tile of 128 by 64 by 1 packs to 7 | 6 << 8, which is 0x0607. With a pitch of 512 and an
  // aligned height of 256 there are 4 tiles in a row and 16 in a slab. The last word is 0 for a
  // volume, which has no slices to step over.
  return SwizzledTiles{Log2(tile.width) | Log2(tile.height) << 8 | Log2(tile.depth) << 16, tilesPerRow, tilesPerSlab,
                       isVolume ? 0 : level.alignedDepth / tile.depth * tilesPerSlab};
}

ImageView RawImageViewOf(const HwlZuResource& resource, SubresourceIndex first) {
  const LayoutDesc& desc = resource.Desc();
  const u32 elementBytes = ElementBytesOf(resource, first.plane);
  ImageView view{.resource = &resource,
                 .format = RawFormatOf(elementBytes),
                 .firstMip = first.mip,
                 .firstSlice = first.slice,
                 .sliceCount = desc.arraySize - first.slice,
                 .plane = first.plane,
                 .flags = ImageViewFlag::SingleMip | ImageViewFlag::PaddedExtents};
  if (desc.dimension == LayoutDimension::Texture3D) view.dimension = ddi::ResourceDimension::Texture3D;
  view.flags.Set(ImageViewFlag::BlocksAsTexels, IsBlockCompressed(desc.formatClass));
  view.flags.Set(ImageViewFlag::DwordsAsTexels, !std::has_single_bit(elementBytes));
  view.flags.Set(ImageViewFlag::SamplesAsDepth, desc.IsMultisampled());
  return view;
}

TargetView TargetViewOf(const HwlZuResource& resource, SubresourceIndex index) {
  const LayoutDesc& desc = resource.Desc();
  return {.resource = &resource,
          .format = {desc.formatClass, ViewNumberType(desc.numberType)},
          .mip = index.mip,
          .firstSlice = index.slice,
          .sliceCount = 1};
}

}  // namespace qor
