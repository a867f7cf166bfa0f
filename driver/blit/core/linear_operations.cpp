/*
 * Tells operations on plain linear memory from others and rewrites them in place into forms that
 * are cheaper to draw. WidenLinearOperation reinterprets a row of small elements as fewer, larger
 * ones, and FoldLinearOperation turns a long row into a short list of rectangles on square
 * surfaces. Both change the surfaces and the rectangles that the operation points to, and leave a
 * flag, Retyped or Folded, to say so. Clipping stands apart from this: it needs nothing but
 * rectangles and surface extents.
 */
#include "driver/blit/core/linear_operations.h"

#include "driver/blit/hwl/engine_context.h"

namespace qor {
namespace {

constexpr BlitFormat kWidestFormat = BlitFormat::R32G32B32A32Uint;
constexpr u32 kWidestBytes = 16;
constexpr u32 kSide = BlitDevice::kMaxDimension;

// The memory stays where it is and only the count changes. x0 is left alone, so the rectangle has
// to begin at 0.
void Retype(BlitSurface& surface, BlitRect& rect, BlitFormat format, u32 elements) {
  surface.format = format;
  surface.width = surface.pitch = elements;
  rect.x1 = i32(elements);
}

void WidenFill(BlitOperation& op, u64 bytes) {
  BlitSurface& target = op.Target();
  // Length and address must both be multiples of the new element. For a byte fill at 0x1010, 64
  // bytes become 4 elements of 16 bytes, 20 bytes become 5 dwords, and 18 bytes stay as they are.
  const auto isMultipleOf = [&](u32 unit) { return bytes % unit == 0 && target.memory.address % unit == 0; };
  const bool ofBytes = target.format == BlitFormat::R8Uint;
  if (isMultipleOf(kWidestBytes)) {
    Retype(target, op.destRects[0], kWidestFormat, u32(bytes / kWidestBytes));
  } else if (ofBytes && isMultipleOf(sizeof(u32))) {
    Retype(target, op.destRects[0], BlitFormat::R32Uint, u32(bytes / sizeof(u32)));
  } else {
    return;
  }
  // The wide format takes one word per component, so every word gets the value. A byte value of
  // 0xAB has to become 0xABABABAB first, because FillMemory passes it unrepeated on the draw path.
  op.packedColor.fill(ofBytes ? RepeatLowByte(op.packedColor[0]) : op.packedColor[0]);
  op.flags |= BlitFlag::Retyped;
}

void WidenCopy(BlitOperation& op, u64 bytes) {
  if (op.Target().format == kWidestFormat && op.Source().format == kWidestFormat) return;
  // A low bit set in the length or in either address survives the OR, so one address that is off
  // by 4 is enough to keep the old elements.
  if ((bytes | op.Source().memory.address | op.Target().memory.address) % kWidestBytes != 0) return;
  // A source without rectangles of its own is read through the destination's, retyped below.
  BlitRect throughTarget = op.destRects[0];
  BlitRect& from = op.sourceRects.empty() ? throughTarget : op.sourceRects[0];
  Retype(op.Source(), from, kWidestFormat, u32(bytes / kWidestBytes));
  Retype(op.Target(), op.destRects[0], kWidestFormat, u32(bytes / kWidestBytes));
  op.flags |= BlitFlag::Retyped;
}

bool CanFold(const BlitOperation& op) {
  constexpr u32 kSurfaceAlignment = 256;
  // Folding replaces the whole rectangle list with its own, so it can start from one rectangle
  // only.
  if (op.path == BlitPath::Compute || op.destRects.size() != 1) return false;
  if (!op.sources.empty() && op.Source().memory.address % kSurfaceAlignment != 0) return false;
  if (!op.sourceRects.empty() && op.sourceRects[0].Width() != op.destRects[0].Width()) return false;
  return op.Target().memory.address % kSurfaceAlignment == 0;
}

void MakeSquare(BlitSurface& surface, const BlitTiling& tiling) {
  surface.width = surface.pitch = surface.height = surface.alignedHeight = kSide;
  tiling.AssignTileIndex(surface, BlitTileMode::LinearAligned);
}

// One axis of a rectangle, and of the rectangle it is copied from, each with the end of its surface.
struct ClipSpan {
  // In 64 bits, negating or subtracting 32-bit coordinates cannot overflow.
  i64 near, far, limit;
};

// Every span loses the largest cut that any of them needs, which keeps them aligned. With a
// destination of -4 to 96 (limit 80) and a source of 10 to 110 (limit 200), cut is 4 and over is
// 16, leaving 0 to 80 and 14 to 94. Both start at 0, so a span never grows.
void ClipTogether(std::span<ClipSpan> spans) {
  i64 cut = 0, over = 0;
  for (const ClipSpan& span : spans) {
    cut = std::max(cut, -span.near);
    over = std::max(over, span.far - span.limit);
  }
  for (ClipSpan& span : spans) {
    span.near += cut;
    span.far -= over;
  }
}

// Along x, then along y.
bool ClipAxes(std::span<BlitRect* const> rects, std::span<const BlitRect> limits) {
  for (const bool alongX : {true, false}) {
    std::array<ClipSpan, 2> spans{};
    for (size_t i = 0; i < rects.size(); ++i) {
      const BlitRect& rect = *rects[i];
      spans[i] = alongX ? ClipSpan{rect.x0, rect.x1, limits[i].x1} : ClipSpan{rect.y0, rect.y1, limits[i].y1};
    }
    ClipTogether(std::span(spans).first(rects.size()));
    for (size_t i = 0; i < rects.size(); ++i) {
      // On false the rectangles may already be cut along x, so the caller must not draw with them.
      if (spans[i].far <= spans[i].near) return false;
      BlitRect& rect = *rects[i];
      (alongX ? rect.x0 : rect.y0) = i32(spans[i].near);
      (alongX ? rect.x1 : rect.y1) = i32(spans[i].far);
    }
  }
  return true;
}

}  // namespace

bool ClipToSurfaces(BlitRect& to, const BlitSurface& destination, BlitRect* from, const BlitSurface* source) {
  if (!from || !source) return ClipAxes(std::array{&to}, std::array{destination.Extent()});
  if (from->HasSizeOf(to)) return ClipAxes(std::array{&to, from}, std::array{destination.Extent(), source->Extent()});
  return ClipAxes(std::array{&to}, std::array{destination.Extent()}) &&
         ClipAxes(std::array{from}, std::array{source->Extent()});
}

bool IsLinearRowOperation(const BlitOperation& op) {
  const BlitTiling& tiling = op.engine.Device().Tiling();
  return op.targets.size() == 1 && tiling.IsLinearRow(op.Target()) &&
         (op.sources.size() != 1 || tiling.IsLinearRow(op.Source())) && !op.Has(BlitFlag::NeedsCompute);
}

bool IsSourceLinear(const BlitOperation& op) {
  return !op.sources.empty() && op.engine.Device().Tiling().GetTileMode(op.Source()) == BlitTileMode::LinearGeneral;
}

bool IsTargetLinear(const BlitOperation& op) {
  return !op.targets.empty() && op.engine.Device().Tiling().GetTileMode(op.Target()) == BlitTileMode::LinearGeneral;
}

void WidenLinearOperation(BlitOperation& op) {
  const BlitFormatInfo* format = op.engine.Device().Formats().Find(op.Target().format);
  if (!format) return;
  // The product needs 64 bits: 0x40000000 dwords are 4 GiB, which would wrap to 0 in 32.
  const u64 bytes = u64{op.destRects[0].Width()} * format->ElementBytes();
  if (op.kind == BlitKind::Fill && op.Has(BlitFlag::PackedColor) && format->componentCount == 1) WidenFill(op, bytes);
  if (op.kind == BlitKind::Copy) WidenCopy(op, bytes);
}

BlitResult FoldLinearOperation(BlitOperation& op) {
  // The longest row gives its full squares, one rectangle of the whole rows left over and one for
  // the rest of a row.
  static_assert(DivRoundUp<u64>(UINT32_MAX, kSide * kSide) + 1 <= kMaxFoldedRects);
  if (!CanFold(op)) return BlitResult::NotSupported;

  auto& rects = op.engine.scratch.destRects;
  u32 count = 0;
  for (u32 left = op.destRects[0].Width(); left != 0;) {
    // A width of 2 * kSide + 5 gives a rectangle of kSide by 2 and then one of 5 by 1. A width of
    // 0 gives none, and the result is still Ok.
    const u32 rows = std::min(left / kSide, kSide);
    const BlitRect rect = rows != 0 ? BlitRect::OfSize(kSide, rows) : BlitRect::OfSize(left, 1);
    rects[count++] = rect;
    left -= rect.Width() * rect.Height();
  }

  const BlitTiling& tiling = op.engine.Device().Tiling();
  // Each rectangle starts where the one before it ended.
  op.flags |= BlitFlag::Folded | BlitFlag::Spans;
  op.destRects = {rects.data(), count};
  MakeSquare(op.Target(), tiling);
  if (!op.sourceRects.empty()) {
    // CanFold has checked that both widths are equal, so one list describes both sides.
    op.sourceRects = op.destRects;
    MakeSquare(op.Source(), tiling);
  }
  tiling.UseOneDimensionalTiling(op);
  return BlitResult::Ok;
}

}  // namespace qor
