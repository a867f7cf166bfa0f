// Carries out an operation by drawing rectangles: pass after pass, as much as the command space allows, through every
// slice and every group of clip rectangles.
#include "driver/blit/hwl/draw_setup.h"
#include "driver/blit/hwl/draw_targets.h"
#include "driver/blit/hwl/hw_formats.h"
#include "driver/blit/hwl/paths.h"
#include "driver/blit/hwl/shaders/shader_registry.h"
#include "driver/blit/hwl/shaders/shader_selection.h"
#include "interface/result.h"

namespace qor {
namespace {

using namespace pm4;

// The share of a pass's reservation that does not depend on the operation. ReserveDrawSpace adds
// the slices' cost, the buffer header and the room for a single rectangle; a pass takes more
// rectangles only when the stream turns out to have space left.
constexpr u32 kPassDwords = 1153;
// With MarkedRasterOverride, WriteRasterConfig does not open its skip block around the target's
// allocation, and one entry fewer is reserved.
constexpr u32 kPatchEntries = 51, kMarkedOverridePatchEntries = 50;
// The alternate reservation's answer: the operation need not reserve through it again.
constexpr u32 kReservedForGood = 1u << 0;
// Charged once for each slice by ShapeOf when there are clip rectangles; kClipGroupDwords is what
// a further group in the same pass must find free on top of that.
constexpr u32 kClipRectDwords = 13;
constexpr u32 kGroupedClipRects = 4;  // what one draw's clip rule can take
constexpr u32 kClipGroupDwords = 18;
constexpr u32 kRectangleDwords = 4;
constexpr u32 kRectangleBufferFormat = 0x74FAC;  // four 32-bit unsigned integers
constexpr u32 kVertexBufferFormat = 0x77FAC;     // four 32-bit floats
constexpr u32 kVectorStride = 16;                // bytes
constexpr u32 kRectangleList = 17, kTriangleList = 4;
constexpr u32 kAllGroupingBits = 255;
// Says that the vertex shader declares no buffer; VertexBufferRegister starts from it.
constexpr u32 kNoBufferRegister = 65535;
// Six vectors of four floats: three positions, then twelve floats of extra vertex data.
constexpr u32 kExplicitVertexFloats = 24;

// The pixel passes when it lies inside any of the first n clip rectangles.
constexpr u32 kClipRules[] = {0xFFFF, 0xAAAA, 0xEEEE, 0xFEFE, 0xFFFE};

// What one pass of the operation costs.
struct PassShape {
  u32 vertexKind;
  // Also 4 for kOneRectangle with rectangle geometry, although that kind takes its rectangle from
  // the constants and has no buffer.
  u32 perRect;     // dwords of buffer for each rectangle
  u32 rectHeader;  // dwords before them
  // Covers the operation's whole range of slices, not one of them, because a pass draws into each
  // slice before it ends.
  u32 sliceDwords;
};

// The kinds whose buffer opens with a header holding the rectangle count and carries a source
// rectangle for every destination.
bool HasSourceRectangles(u32 vertexKind) {
  return vertexKind == kRectanglesWithSources || vertexKind == kMultiPlaneRectangles;
}

// Works out the costs that ReserveDrawSpace reserves by and RectanglesPerPass divides by. Plain
// rectangles cost 4 dwords each and no header; with sources they cost 8 each after a header of 4.
PassShape ShapeOf(const BlitOperation& op, u32 vertexKind) {
  PassShape shape{.vertexKind = vertexKind};
  if (vertexKind == kExplicitVertices) {
    shape.perRect = kExplicitVertexFloats;
  } else if (op.geometry == BlitGeometry::Rectangles) {
    shape.perRect = HasSourceRectangles(vertexKind) ? 2 * kRectangleDwords : kRectangleDwords;
    shape.rectHeader = HasSourceRectangles(vertexKind) ? kRectangleDwords : 0;
  }
  const u32 clipCost = op.clipRects.empty() ? 0 : kClipRectDwords;
  // Two slices with clip rectangles cost 2 * (sliceCost + 3 + 13) dwords, however many clip
  // rectangles there are, since further groups are drawn only if DrawRectangles finds room.
  shape.sliceDwords = (op.endSlice - op.firstSlice) * (op.engine.Device().Chip().sliceCost + 3 + clipCost);
  return shape;
}

// The linear index is accepted by itself because it need not have an entry in the tile-mode table.
bool IsDrawableTileIndex(const BlitDevice& device, i32 index) {
  return device.Tiling().HasEntry(index) || index == kLinearTileIndex;
}

// Invalid stands for a tile index that nothing can draw to; NotSupported stands for a surface that
// is well formed but beyond what a draw can write.
BlitResult ValidateColorTarget(const BlitDevice& device, const BlitSurface& surface) {
  if (!IsDrawableTileIndex(device, surface.tileIndex)) return BlitResult::Invalid;
  if (!IsColorTargetFormat(surface.format)) return BlitResult::NotSupported;
  const bool fragmentsCompressed = surface.flags.Has(BlitSurfaceFlag::FragmentsCompressed);
  if (surface.sampleCount >= 2) {
    // A multisampled target needs at least 2D tiling, which relies on the tile modes being
    // ordered.
    if (device.Tiling().GetTileMode(surface) < BlitTileMode::Thin2D) return BlitResult::NotSupported;
    // Compressed fragments need both the clear and the compression metadata in memory; on a
    // surface of one sample the flag itself is refused.
    if (fragmentsCompressed &&
        (!surface.clearMetadata.memory.allocation || !surface.compressionMetadata.memory.allocation))
      return BlitResult::NotSupported;
  } else if (fragmentsCompressed) {
    return BlitResult::NotSupported;
  }
  return BlitResult::Ok;
}

// `checkMetadata` is false for the target of a depth decompression, whose metadata is then not
// looked at.
BlitResult ValidateDepthSurface(const BlitDevice& device, const BlitSurface& surface, bool checkMetadata) {
  if (!IsDrawableTileIndex(device, surface.tileIndex)) return BlitResult::Invalid;
  const BlitMetadata& metadata = surface.clearMetadata;
  // Metadata that keeps zones must have a block size without a zero in any dimension.
  if (checkMetadata && metadata.memory.allocation && metadata.flags.Has(BlitMetadataFlag::ZonesKept) &&
      std::ranges::count(metadata.blockSize, 0u) != 0)
    return BlitResult::Invalid;
  return BlitResult::Ok;
}

// A compressed depth target drawn over the metadata of a multisampled colour target that it copies would destroy it.
bool SharesCompressedMetadata(const BlitSurface& color, const BlitSurface& depth) {
  using enum BlitSurfaceFlag;
  // Both surfaces must be compressed and name the same metadata memory; a colour surface without
  // an allocation shares nothing.
  return color.flags.Has(FragmentsCompressed) && depth.flags.HasAny(DepthCompressed | StencilCompressed) &&
         color.clearMetadata.memory.allocation && color.clearMetadata.memory == depth.clearMetadata.memory;
}

// Runs before a shader is looked up, a usage is notified or space is reserved, so a refused
// operation leaves the command stream as it was.
BlitResult ValidateDrawOperation(const BlitOperation& op) {
  const BlitDevice& device = op.engine.Device();
  if (device.Has(BlitOption::ComputeEngines)) return BlitResult::NotSupported;
  // More than four clip rectangles take several groups, and DrawPass can start the rectangles
  // again for each group only when there is just one of them.
  if (op.clipRects.size() > kGroupedClipRects && op.destRects.size() >= 2) return BlitResult::NotSupported;
  // Draws read no condition: a conditional operation would run whatever the condition held.
  if (op.resolveMode == 1 || op.resolveMode == 2 || op.Has(BlitFlag::Conditional)) return BlitResult::NotSupported;
  for (const BlitSurface& target : op.targets) QOR_TRY(ValidateColorTarget(device, target));
  if (op.kind == BlitKind::CopyAspects && op.sampleCount >= 2 && op.depthTarget &&
      std::ranges::any_of(op.targets,
                          [&](const BlitSurface& target) { return SharesCompressedMetadata(target, *op.depthTarget); }))
    return BlitResult::Invalid;
  // An image descriptor names an entry of the tile-mode table, and none is linear without alignment; a row would be
  // read through a buffer, which no drawing program does.
  for (const BlitSurface& source : op.sources) {
    if (source.tileIndex == kLinearTileIndex || device.Tiling().IsLinearRow(source)) return BlitResult::NotSupported;
  }
  // A descriptor and a target's registers hold its base in units of 256 bytes, where a surface met at an offset, or
  // the chroma planes that follow a video surface's luma, need not begin.
  constexpr u32 kImageBaseAlignment = 256;
  // Only the remainder matters: an address of 0x1200 passes, 0x1280 does not.
  const auto unaligned = [](const BlitSurface& s) { return s.memory.address % kImageBaseAlignment != 0; };
  if (std::ranges::any_of(op.sources, unaligned) || std::ranges::any_of(op.targets, unaligned) ||
      (op.depthTarget && unaligned(*op.depthTarget)))
    return BlitResult::NotSupported;
  // When decompressing, the metadata of the depth source is checked here, and the target's own
  // check below leaves it out.
  if (op.kind == BlitKind::DecompressDepth && op.depthSource)
    QOR_TRY(ValidateDepthSurface(device, *op.depthSource, true));
  if (op.depthTarget) {
    QOR_TRY(ValidateDepthSurface(device, *op.depthTarget, op.kind != BlitKind::DecompressDepth));
    // The depth block reads and writes only tiled depth.
    if (device.Tiling().GetTileMode(*op.depthTarget) < BlitTileMode::Thin1D) return BlitResult::NotSupported;
  }
  return BlitResult::Ok;
}

// Tells the client how each surface will be used, once for the operation and ahead of its first
// pass. It costs nothing when the device does not track states.
void NotifyDrawResources(const BlitOperation& op) {
  const BlitDevice& device = op.engine.Device();
  if (!device.TracksStates()) return;
  BlitUsageList usages;
  for (u32 i = 0; i < op.targets.size(); ++i) {
    // The later tests override the earlier ones. In a hardware resolve, only target 0 is reported
    // as resolved; target 1 stays an ordinary colour target.
    BlitUsageKind kind = BlitUsageKind::ColorTarget;
    if (op.kind == BlitKind::ExpandMetadata) kind = BlitUsageKind::ExpandedTarget;
    if (op.kind == BlitKind::Decompress) kind = BlitUsageKind::DecompressedTarget;
    if (op.kind == BlitKind::Resolve && op.subMode == 1 && i == 0) kind = BlitUsageKind::ResolvedTarget;
    usages.Add(op.targets[i], op.targets[i].memory.allocation, kind, i);
  }
  if (op.depthTarget) {
    usages.Add(*op.depthTarget, op.depthTarget->memory.allocation, BlitUsageKind::DepthTarget, 0);
    // A source that is the very same surface object as the target is not reported twice.
    if (op.depthSource && op.depthSource != op.depthTarget)
      usages.Add(*op.depthSource, op.depthSource->memory.allocation, BlitUsageKind::DepthTarget, 0);
  }
  for (u32 i = 0; i < op.sources.size(); ++i) {
    const BlitSurface& source = op.sources[i];
    usages.Add(source, source.memory.allocation, BlitUsageKind::Texture, i);
    // A source with compression metadata is reported a second time under the same index, for the
    // allocation that holds the metadata.
    if (const BlitMetadata* metadata = FindCompressionMetadata(device, source))
      usages.Add(source, metadata->memory.allocation, BlitUsageKind::Texture, i);
  }
  device.NotifyUsages(*op.engine.Stream(), usages);
}

// Makes room for one pass, with at least one rectangle, before any of its packets is written. The
// graphics operation begins only after the reservation succeeds.
BlitResult ReserveDrawSpace(BlitOperation& op, const PassShape& shape) {
  const BlitDevice& device = op.engine.Device();
  const u32 dwords = shape.perRect + shape.rectHeader + shape.sliceDwords + kPassDwords;
  const u32 patchEntries = device.Has(BlitOption::MarkedRasterOverride) ? kMarkedOverridePatchEntries : kPatchEntries;
  if (op.Has(BlitFlag::AlternateReserve)) {
    const auto reserve = device.Callbacks().reserveSpaceAlternate;
    if (!reserve) return BlitResult::Failed;
    u32 answer = 0;
    QOR_TRY(reserve(*op.engine.Stream(), dwords, patchEntries, answer));
    // Clearing the flag sends the operation's later passes through the ordinary reservation below.
    if ((answer & kReservedForGood) != 0) op.flags.Clear(BlitFlag::AlternateReserve);
  } else {
    // A command window cannot be grown by a reservation, so the operation stops here and reports
    // that it is too small.
    if (device.HasCommandWindow()) return BlitResult::WindowTooSmall;
    QOR_TRY(device.ReserveCommandSpace(*op.engine.Stream(), dwords, patchEntries));
  }
  op.engine.BeginGraphicsOperation(op);
  return BlitResult::Ok;
}

// How many rectangles the next draw can take: the least of what is left, what the space holds and
// what one NOP can hide. With sources, 1000 dwords of space and sliceDwords of 100, the fixed part
// is 100 + 27 + 4 = 131, and (1000 - 131) / 8 gives 108.
u32 RectanglesPerPass(const BlitOperation& op, const PassShape& shape, u32 space) {
  if (op.Has(BlitFlag::Spans) || op.clipRects.size() > kGroupedClipRects) return 1;
  const u32 fixed = shape.sliceDwords + 27 + shape.rectHeader;
  // The NOP that hides them counts its dwords less two in 14 bits, and the largest count means a NOP of one dword.
  constexpr u32 kMaxEmbeddedDwords = 16383;
  // Gives at most 16383 / 4 = 4095 plain rectangles, or 16379 / 8 = 2047 with sources.
  const u32 limit = kMaxEmbeddedDwords - shape.rectHeader;
  const u32 left = u32(op.destRects.size()) - op.rectsDone;
  // Keeps the unsigned subtraction below from wrapping. A result of zero makes a pass that
  // advances no rectangle, which ExecuteDrawOperation turns into a failure when nothing else
  // advanced.
  if (space <= fixed) return 0;
  return std::min({left, (space - fixed) / shape.perRect, limit / shape.perRect});
}

// The register that the vertex shader reads its buffer through.
u32 VertexBufferRegister(const BlitShader& vertexShader) {
  // The loop runs to the end, so the last matching entry decides if there are several.
  u32 reg = kNoBufferRegister;
  for (const BlitUserDataEntry& entry : vertexShader.Desc().userData) {
    if (entry.kind == BlitUserData::Source && entry.slot == 0) reg = entry.reg;
  }
  return reg;
}

// The buffer is pointed at with a stride of four dwords, which the newest chips count in bytes and the others in
// records; the shader reads it by offsets.
void PointAtVertexBuffer(BlitEngineContext& engine, const BlitShader& vertexShader, std::span<const u32> data,
                         u32 format) {
  const u32 reg = VertexBufferRegister(vertexShader);
  const std::optional<u32> offset = engine.EmbedData(data, 0);
  if (!offset || reg == kNoBufferRegister) return;
  // Four consecutive registers describe the buffer: the first two take its address and stride, the
  // next two its size and format.
  const ShReg first = UserDataReg(HwStage::Vertex, reg);
  const u32 dwords = u32(data.size());
  engine.WriteSetShRegOffset(first, *offset, kVectorStride);
  // Eight dwords count as 32 on the newest chips and as 2 on the others.
  const u32 records = engine.Device().Chip().isNewest ? dwords * u32{sizeof(u32)} : dwords / 4;
  engine.WriteSetShRegs(first + 2, {records, format});
}

// Lays the buffer out as header, then every destination, then every source. Three rectangles with
// sources put the header in dwords 0 to 3, the destinations in 4 to 15 and the sources in 16 to
// 27.
void WriteRectangleBuffer(BlitOperation& op, const BlitShader& vertexShader, const PassShape& shape, u32 count) {
  static_assert(sizeof(BlitRect) == kRectangleDwords * sizeof(u32));
  auto& data = op.engine.scratch.rectangleData;
  u32 at = 0;
  if (shape.rectHeader != 0) {
    std::ranges::copy(std::array<u32, 4>{count, 0, 0, 0}, data.begin());
    at = 4;
  }
  const auto append = [&](std::span<const BlitRect> rects) {
    for (const BlitRect& rect : rects) {
      // The casts keep the bits of negative coordinates, which the buffer's integer format passes
      // on unchanged.
      std::ranges::copy(std::array<u32, 4>{u32(rect.x0), u32(rect.y0), u32(rect.x1), u32(rect.y1)}, &data[at]);
      at += 4;
    }
  };
  // Starts at `rectsDone`, which is why DrawPass must wind that back before each slice.
  const std::span<const BlitRect> dest = op.destRects.subspan(op.rectsDone, count);
  append(dest);
  // Without rectangles of its own, the source is read where the target is written.
  if (HasSourceRectangles(shape.vertexKind))
    append(op.sourceRects.empty() ? dest : std::span<const BlitRect>(op.sourceRects.subspan(op.rectsDone, count)));
  PointAtVertexBuffer(op.engine, vertexShader, std::span(data).first(at), kRectangleBufferFormat);
}

// Fills the fixed 24 floats of an explicit draw: three positions, then three vectors of extra
// data. Whatever the caller left out is zero.
void WriteVertexBuffer(BlitOperation& op, const BlitShader& vertexShader) {
  std::array<float, kExplicitVertexFloats> data{};
  const auto extra = [&](u32 i) { return i < op.extraVertexData.size() ? op.extraVertexData[i] : 0.0f; };
  if (op.geometry == BlitGeometry::Triangles) {
    for (u32 i = 0; i < 12; ++i) data[i] = i < op.vertices.size() ? op.vertices[i] : 0.0f;
    for (u32 i = 0; i < 12; ++i) data[12 + i] = extra(i);
  } else if (!op.destRects.empty()) {
    // Only the first rectangle is drawn. Its top left, top right and bottom left corners are
    // enough, since a rectangle list derives the fourth.
    const BlitRect& r = op.destRects[0];
    const std::array<float, 12> corners{float(r.x0), float(r.y0), 0,           1,           float(r.x1), float(r.y0),
                                        0,           1,           float(r.x0), float(r.y1), 0,           1};
    std::ranges::copy(corners, data.begin());
    for (u32 i = 0; i < 8; ++i) data[12 + i] = extra(i);
    // Floats 8 to 11 of the extra data are passed over, and 12 to 15 go with the bottom left
    // corner.
    for (u32 i = 0; i < 4; ++i) data[20 + i] = extra(12 + i);
  }
  std::array<u32, kExplicitVertexFloats> words;
  std::ranges::transform(data, words.begin(), [](float value) { return FloatBits(value); });
  PointAtVertexBuffer(op.engine, vertexShader, words, kVertexBufferFormat);
}

// Turns a rectangle by quarter turns within a surface of that size.
BlitRect RotateRect(u32 rotation, i32 width, i32 height, const BlitRect& in) {
  BlitRect out = in;
  switch (rotation) {
    // In a surface 100 wide, (10, 20, 30, 40) becomes (60, 10, 80, 30).
    case 1: out = {width - in.y1, in.x0, width - in.y0, in.x1}; break;
    case 2: out = {width - in.x0, height - in.y0, width - in.x1, height - in.y1}; break;
    case 3: out = {in.y0, height - in.x0, in.y1, height - in.x1}; break;
    default: break;
  }
  // A turn can leave the ends reversed. A half turn of (10, 20, 30, 40) in a surface of 100 by 50
  // gives (90, 30, 70, 10), which is put in order as (70, 10, 90, 30).
  if (out.x0 > out.x1) std::swap(out.x0, out.x1);
  if (out.y0 > out.y1) std::swap(out.y0, out.y1);
  return out;
}

// Takes at most four rectangles, because their number indexes kClipRules.
void WriteClipRects(BlitOperation& op, std::span<const BlitRect> rects) {
  BlitEngineContext& engine = op.engine;
  // Kept in the state image as well as written, so the image goes on matching the register. Three
  // rectangles select 0xFEFE.
  engine.draw.image.clipRule = kClipRules[rects.size()];
  engine.WriteSetContextReg(ContextReg::ClipRectRule, engine.draw.image.clipRule);
  std::array<u32, 2 * kGroupedClipRects> words{};
  const auto clamp = [](i32 value, i32 limit) { return u32(std::clamp(value, 0, limit)); };
  for (u32 i = 0; i < rects.size(); ++i) {
    BlitRect rect = rects[i];
    if (op.flags.HasAll(BlitFlag::Rotated | BlitFlag::RotatesClipRects) && !op.targets.empty())
      rect = RotateRect(op.rotation, i32(op.Target().width), i32(op.Target().height), rect);
    // x goes in the low half and y in the high half. Negative corners become 0; the far corner may
    // reach 16384, one past the last position that the near corner can take.
    words[2 * i] = clamp(rect.x0, 16383) | clamp(rect.y0, 16383) << 16;
    words[2 * i + 1] = clamp(rect.x1, 16384) | clamp(rect.y1, 16384) << 16;
  }
  engine.WriteSetContextRegs(ContextReg::ClipRects, std::span(words).first(2 * rects.size()));
}

// Narrows the views of the colour targets and of the depth target to one slice by giving it as
// both the first and the last. Slice 3 gives 3 | 3 << 13 = 0x6003; only the low eleven bits count.
void SetTargetSlice(BlitOperation& op, u32 slice) {
  const u32 view = (slice & 0x7FF) | (slice & 0x7FF) << 13;
  for (u32 i = 0; i < op.targets.size(); ++i) op.engine.WriteSetContextReg(ColorTargetReg(i, ColorField::View), view);
  if (op.depthTarget) op.engine.WriteSetContextReg(ContextReg::DepthView, view);
}

void WritePrimitiveType(BlitEngineContext& engine, u32 type) {
  // Later chips take the type and the grouping together in one packet; the others need the two
  // registers written below.
  if (engine.Device().Chip().isLater) return engine.WriteDrawPreamble(type, kAllGroupingBits);
  engine.WriteSetConfigReg(config::kPrimitiveType, type);
  engine.WriteSetContextReg(ContextReg::PrimitiveGrouping, kAllGroupingBits);
}

// Draws the next rectangles into the current slice, once for each group of clip rectangles that
// fits, and moves `rectsDone` and `clipRectsDone` forward. The vertex buffer is written once and
// serves every group.
void DrawRectangles(BlitOperation& op, const BlitShader& vertexShader, const PassShape& shape) {
  BlitEngineContext& engine = op.engine;
  const BlitDevice& device = engine.Device();
  const auto space = [&] { return device.Callbacks().getRemainingDwords(*engine.Stream()); };
  const u32 count = shape.vertexKind == kExplicitVertices ? 1 : RectanglesPerPass(op, shape, space());
  if (shape.vertexKind == kExplicitVertices) {
    WriteVertexBuffer(op, vertexShader);
  } else if (shape.vertexKind != kOneRectangle) {
    WriteRectangleBuffer(op, vertexShader, shape, count);
  }
  const u32 type = op.geometry == BlitGeometry::Triangles ? kTriangleList : kRectangleList;
  // The first draw happens whether or not there are clip rectangles. Another follows only while
  // groups remain and the stream could still hold the slices' cost as well as the group.
  do {
    if (!op.clipRects.empty()) {
      const u32 group = std::min<u32>(u32(op.clipRects.size()) - op.clipRectsDone, kGroupedClipRects);
      WriteClipRects(op, op.clipRects.subspan(op.clipRectsDone, group));
      op.clipRectsDone += group;
    }
    WritePrimitiveType(engine, type);
    // A rectangle takes three vertices, and so does the single triangle of a triangle list.
    engine.WriteDraw(3 * count);
    // Counts the pass's draws, which DrawPass reports and then sets back to zero.
    ++op.passToken;
  } while (op.clipRectsDone < op.clipRects.size() && shape.sliceDwords + kClipGroupDwords <= space());
  if (op.Has(BlitFlag::Spans)) {
    // A span's share of the work is x1 times y1, so those fields act as extents here rather than
    // as far corners.
    for (const BlitRect& rect : op.destRects.subspan(op.rectsDone, count)) op.remaining -= u32(rect.x1) * u32(rect.y1);
  }
  op.rectsDone += count;
}

// Triangles have no rectangles to count off, so for them only the clip rectangles matter. An
// operation with neither kind of rectangle is done from the start.
bool IsDone(const BlitOperation& op) {
  const bool rectsDone = op.rectsDone >= op.destRects.size() || op.geometry == BlitGeometry::Triangles;
  return rectsDone && op.clipRectsDone >= op.clipRects.size();
}

// Reserves, sets up and draws one pass over all slices. Progress stays in `rectsDone` and
// `clipRectsDone`, from which the next pass goes on.
BlitResult DrawPass(BlitOperation& op, const BlitShader& vertexShader, const BlitShader& pixelShader,
                    const PassShape& shape) {
  // Only one of the two counters carries over between passes. With many clip rectangles, the
  // single rectangle is drawn again for the next groups; with up to four, the same group must
  // apply again to the next rectangles.
  if (op.clipRects.size() > kGroupedClipRects && op.destRects.size() == 1) {
    op.rectsDone = 0;
  } else if (!op.destRects.empty() && op.clipRects.size() <= kGroupedClipRects) {
    op.clipRectsDone = 0;
  }
  QOR_TRY(ReserveDrawSpace(op, shape));
  BindSources(op, pixelShader);
  QOR_TRY(SetupDrawState(op, shape.vertexKind));
  QOR_TRY(BindVertexShader(vertexShader, op.engine));
  QOR_TRY(BindPixelShader(pixelShader, op.engine, vertexShader));
  // Each slice draws the same rectangles.
  const u32 first = op.rectsDone, clipFirst = op.clipRectsDone;
  // With one slice the view set up earlier stands. With several, both counters go back before each
  // slice, and the last slice leaves them advanced just once.
  const bool slices = op.endSlice - op.firstSlice > 1;
  for (u32 slice = op.firstSlice; slice < op.endSlice; ++slice) {
    if (slices) {
      op.rectsDone = first;
      op.clipRectsDone = clipFirst;
      SetTargetSlice(op, slice);
    }
    DrawRectangles(op, vertexShader, shape);
  }
  op.engine.EndOperationSync(op);
  const BlitDevice& device = op.engine.Device();
  if (device.Has(BlitOption::CountDraws) && device.Callbacks().countDraws) {
    device.Callbacks().countDraws(device.Client(), op.passToken);
  }
  // The next pass must count its own draws.
  op.passToken = 0;
  return BlitResult::Ok;
}

// Ten copies of a program serve the export formats of the one target that it writes.
u32 WrittenTargets(const BlitOperation& op) {
  // A target whose write mask comes out as zero, such as target 1 of a hardware resolve, does not
  // count.
  u32 written = 0;
  for (u32 i = 0; i < op.targets.size(); ++i) written += TargetWriteMask(op, i) != 0 ? 1 : 0;
  return written;
}

// The colour hardware resolves the multisampled target 0 into target 1 as it draws over the whole surface.
BlitResult ExecuteHardwareResolve(BlitOperation& op) {
  // Builds a separate operation with the source as target 0 and the real target as target 1, and
  // runs that instead. The caller has already made sure that there is a source.
  if (op.targets.empty()) return BlitResult::Invalid;
  std::array<BlitSurface, 2> targets{op.Source(), op.Target()};
  if (targets[0].sliceOffset != targets[1].sliceOffset) return BlitResult::NotSupported;
  // Covers the source's pitch and aligned height, whatever rectangles the operation asked for.
  BlitRect rect = BlitRect::OfSize(targets[0].pitch, targets[0].alignedHeight);
  BlitOperation resolve = op.engine.Device().NewOperation(op.engine, BlitKind::Resolve);
  resolve.drawOptions =
      op.drawOptions & (BlitDrawOption::SrgbWrite | BlitDrawOption::SrgbRead | BlitDrawOption::PerGpuSampleTables);
  resolve.drawOptions.Set(BlitDrawOption::PerPixelSampleTable, targets[0].flags.Has(BlitSurfaceFlag::PerPixelSamples));
  resolve.sampleCount = op.sampleCount;
  resolve.maxSampleDistance = op.maxSampleDistance;
  resolve.sampleLocations = targets[0].sampleLocations;
  resolve.centroidPriorities = targets[0].centroidPriorities;
  // Sub-mode 1 also led here, but the new operation is given no sources, so ExecuteDrawOperation
  // draws it instead of coming back.
  resolve.subMode = 1;
  // The targets and the rectangle are locals of this function and are only borrowed, so the new
  // operation must not outlive the call.
  resolve.targets = targets;
  resolve.destRects = {&rect, 1};
  resolve.cachePolicy = op.cachePolicy;
  QOR_TRY(ExecuteDrawOperation(resolve));
  // Reports the progress of the one rectangle drawn here as the operation's own.
  op.rectsDone = resolve.rectsDone;
  return BlitResult::Ok;
}

}  // namespace

// Validates, picks the shaders, notifies the usages and then repeats DrawPass until the rectangles
// and clip rectangles are used up. An error ends the operation at once, but passes already written
// stay in the stream.
BlitResult ExecuteDrawOperation(BlitOperation& op) {
  if (op.kind == BlitKind::Resolve && op.subMode == 1 && !op.sources.empty()) return ExecuteHardwareResolve(op);
  QOR_TRY(ValidateDrawOperation(op));
  // Nothing to draw counts as success. Triangles are let through, because IsDone already holds for
  // them when there are no clip rectangles.
  if (IsDone(op) && op.geometry == BlitGeometry::Rectangles) return BlitResult::Ok;
  BlitShaderRegistry& registry = op.engine.Device().Shaders();
  const BlitShader* pixelShader = nullptr;
  const BlitShader* vertexShader = nullptr;
  QOR_TRY(registry.GetPixelShader(GetPixelShaderIndex(op), pixelShader));
  if (pixelShader->HasWholeCopies() && WrittenTargets(op) > pixelShader->ColorOutputs())
    return BlitResult::NotSupported;
  // The vertex shader depends on how many semantics the pixel shader takes, so the pixel shader
  // has to be found first.
  const u32 vertexKind = GetVertexShaderKind(op, pixelShader->Desc().semantics.count);
  QOR_TRY(registry.GetVertexShader(vertexKind, vertexShader));
  const PassShape shape = ShapeOf(op, vertexKind);
  NotifyDrawResources(op);
  // Triangles get exactly one pass, since they have no rectangle counter that could drive the
  // loop.
  if (op.geometry == BlitGeometry::Triangles) return DrawPass(op, *vertexShader, *pixelShader, shape);
  while (!IsDone(op)) {
    // The sum moves when either counter does, so a pass that only got through clip rectangles
    // counts as progress too.
    const u32 before = op.rectsDone + op.clipRectsDone;
    QOR_TRY(DrawPass(op, *vertexShader, *pixelShader, shape));
    // A pass that drew nothing would be followed by another like it.
    if (op.rectsDone + op.clipRectsDone == before && !IsDone(op)) return BlitResult::Failed;
  }
  return BlitResult::Ok;
}

}  // namespace qor
