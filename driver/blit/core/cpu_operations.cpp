// Operations carried out by the processor through mapped memory: the CPU executor, and the entries that use it.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "driver/blit/core/blit_device.h"
#include "driver/formats/addressing/surface_addressing.h"
#include "driver/formats/number_conversion.h"
#include "interface/result.h"

namespace qor {
namespace {

using enum BlitResult;

// Clears surfaces and copies between them on the processor, one texel at a time through mapped
// memory. Each entry first asks its matching Can test and returns NotSupported where that fails,
// then describes the work as a BlitOperation and hands it to ExecuteCpuOperation; surface copies
// get there through CpuCopyImage. The executor maps the destination and, for a copy, the source,
// then walks the destination rectangles. A texel is either moved as raw bytes, or made from the
// clear color or a source sample and then packed.
constexpr u32 kTwelveByteElement = 12;

// The bytes of a surface as the processor sees them while the access lives.
class CpuSurfaceAccess {
 public:
  // The surface is held by reference and must outlive the access. Where nothing gets mapped, base_
  // stays null and State() tells an unsupported layout from absent memory.
  CpuSurfaceAccess(const BlitDevice& device, const BlitSurface& surface, u64 offset)
      : device_(device), surface_(surface), elementBytes_(device.Formats().ElementBytes(surface.format)) {
    tiled_ = device.Tiling().GetTileMode(surface) > BlitTileMode::LinearAligned;
    // Tiled memory is laid out by its entry of the tile-mode table.
    supported_ = elementBytes_ != 0 && (!tiled_ || device.Tiling().HasEntry(surface.tileIndex));
    if (!surface.memory.allocation || !supported_) return;
    void* mapped = device.Callbacks().map(device.Client(), surface.memory);
    if (!mapped) return;
    // Set only after the map succeeded, because the destructor takes a non-null value as its duty
    // to unmap.
    mapped_ = surface.memory.allocation;
    base_ = static_cast<std::byte*>(mapped) + offset;
    // The pitch counts elements. With 4-byte elements, a pitch of 64 and an aligned height of 16,
    // a row takes 256 bytes and a slice 4096, so texel (3, 2) of slice 1 lies at 12 + 512 + 4096 =
    // 4620.
    rowPitch_ = u64{surface.pitch} * elementBytes_;
    slicePitch_ = rowPitch_ * surface.alignedHeight;
  }
  ~CpuSurfaceAccess() {
    if (mapped_) device_.Callbacks().unmap(device_.Client(), *mapped_);
  }
  // A copy would unmap the same allocation a second time.
  CpuSurfaceAccess(const CpuSurfaceAccess&) = delete;
  CpuSurfaceAccess& operator=(const CpuSurfaceAccess&) = delete;

  // NotSupported for a layout that the processor cannot address, Invalid without memory.
  BlitResult State() const { return !supported_ ? NotSupported : base_ ? Ok : Invalid; }
  const BlitSurface& Surface() const { return surface_; }
  u32 ElementBytes() const { return elementBytes_; }

  // Null where the layout has no such element.
  std::byte* Texel(u32 x, u32 y, u32 slice) const {
    if (!tiled_) return base_ + x * u64{elementBytes_} + y * rowPitch_ + slice * slicePitch_;
    const std::optional<u64> offset = device_.Tiling().ElementOffset(surface_, elementBytes_ * 8, {x, y, slice});
    return offset ? base_ + *offset : nullptr;
  }

 private:
  const BlitDevice& device_;
  const BlitSurface& surface_;
  const u32 elementBytes_;
  GpuAllocation* mapped_ = nullptr;
  std::byte* base_ = nullptr;
  u64 rowPitch_ = 0;
  u64 slicePitch_ = 0;
  bool tiled_ = false;
  bool supported_ = false;
};

// Tells whether a rectangle's texels can move as bytes, without a trip through float colors that
// would turn the integer 16777217 into 16777216. A fill has no sources and is never plain. The
// Bilinear option is not looked at, so rectangles of equal size are copied unfiltered.
bool CanCopyPlainly(const BlitOperation& op, size_t rect) {
  if (op.sources.empty() || op.targets.empty() || op.sourceRects.size() <= rect) return false;
  return op.Source().format == op.Target().format && op.sourceRects[rect].HasSizeOf(op.destRects[rect]) &&
         op.clearMask == kAllChannels && !op.drawOptions.HasAny(BlitDrawOption::SrgbWrite | BlitDrawOption::SrgbRead);
}

// Reads stay within the source, whatever its rectangles say.
u32 ClampTo(i64 value, u32 size) { return u32(std::clamp<i64>(value, 0, i64(size) - 1)); }

// The caller has already added half a texel to u and v, which are fractions of the surface. A
// source 8 wide drawn into 4 gives u = 0.3125 for destination column 1, so x = 2.5: nearest reads
// texel 2, bilinear mixes texels 2 and 3 equally.
BlitResult SampleSource(const BlitDevice& device, const BlitOperation& op, const CpuSurfaceAccess& source, float u,
                        float v, u32 slice, BlitColor& color) {
  const BlitSurface& surface = source.Surface();
  const bool decode = op.drawOptions.Has(BlitDrawOption::SrgbRead);
  const float x = float(surface.width) * u, y = float(surface.height) * v;
  const auto texel = [&](u32 tx, u32 ty, BlitColor& out) {
    const std::byte* element = source.Texel(tx, ty, slice);
    return element ? device.Formats().UnpackPixel(surface.format, element, out, decode) : BlitResult::Failed;
  };
  const u32 x0 = ClampTo(i64(x), surface.width), y0 = ClampTo(i64(y), surface.height);
  if (!op.drawOptions.Has(BlitDrawOption::Bilinear)) return texel(x0, y0, color);

  // In the last column or row the neighbor is the texel itself, so the weights, which add up to 1,
  // fall on one value and the edge keeps its color.
  const u32 x1 = std::min(x0 + 1, surface.width - 1), y1 = std::min(y0 + 1, surface.height - 1);
  const float fx = std::fabs(x - float(x0)), fy = std::fabs(y - float(y0));
  const std::array<std::pair<u32, u32>, 4> corners{{{x0, y0}, {x1, y0}, {x0, y1}, {x1, y1}}};
  const std::array<float, 4> weights{(1 - fx) * (1 - fy), fx * (1 - fy), (1 - fx) * fy, fx * fy};
  color = {};
  for (u32 i = 0; i < corners.size(); ++i) {
    BlitColor sample;
    QOR_TRY(texel(corners[i].first, corners[i].second, sample));
    for (u32 c = 0; c < 4; ++c) color[c] += weights[i] * sample[c];
  }
  return Ok;
}

// The destination's rectangle within its surface: nothing is written outside it.
BlitRect ClipToSurface(const BlitRect& rect, const BlitSurface& surface) {
  // A rectangle wholly outside the surface comes out with x1 <= x0 or y1 <= y0, which the
  // executor's loops treat as empty.
  return {std::max(rect.x0, 0), std::max(rect.y0, 0), std::min(rect.x1, i32(surface.width)),
          std::min(rect.y1, i32(surface.height))};
}

// The executor writes texels and never updates such metadata, so depth clears and image copies
// refuse these surfaces.
bool HasDepthMetadata(const BlitSurface& surface) {
  using enum BlitSurfaceFlag;
  return surface.flags.HasAny(DepthCompressed | StencilCompressed | HierDepth | HierStencil);
}

bool HasTwelveByteElements(const BlitDevice& device, const BlitSurface& surface) {
  return device.Formats().ElementBytes(surface.format) == kTwelveByteElement;
}

}  // namespace

// The offsets are bytes from the start of each mapping. A failure part-way leaves the texels
// already written as they are, and the accesses unmap on every return.
BlitResult BlitDevice::ExecuteCpuOperation(BlitOperation& op, u64 sourceOffset, u64 destinationOffset) const {
  const bool copies = op.kind == BlitKind::Copy;
  if (op.targets.empty() || (copies && op.sources.empty())) return Invalid;
  // Nothing is walked without memory to walk.
  const CpuSurfaceAccess destination(*this, op.Target(), destinationOffset);
  QOR_TRY(destination.State());
  std::optional<CpuSurfaceAccess> source;
  if (copies) {
    source.emplace(*this, op.Source(), sourceOffset);
    QOR_TRY(source->State());
  }
  // Raw copies need this as well, though they never call Pack.
  const BlitFormatInfo* format = Formats().Find(op.Target().format);
  if (!format || !format->canPack) return NotSupported;

  const BlitSurface& target = op.Target();
  for (u32 slice = op.firstSlice; slice < op.endSlice; ++slice) {
    // A single slice goes to the surface's own sliceOffset, while a longer range is numbered by
    // the loop. The source is read at its sliceOffset in both cases.
    const u32 targetSlice = op.endSlice - op.firstSlice == 1 ? target.sliceOffset : slice;
    for (size_t i = 0; i < op.destRects.size(); ++i) {
      const BlitRect& rect = op.destRects[i];
      // Only the walk uses the clipped rectangle. Source positions are still measured from the
      // unclipped one: with rect.x0 = -2, destination column 0 takes the third column of an
      // equally large source rectangle, not the first.
      const BlitRect clipped = ClipToSurface(rect, target);
      const bool plain = CanCopyPlainly(op, i);
      for (i32 y = clipped.y0; y < clipped.y1; ++y) {
        for (i32 x = clipped.x0; x < clipped.x1; ++x) {
          std::byte* to = destination.Texel(u32(x), u32(y), targetSlice);
          if (!to) return BlitResult::Failed;
          if (plain) {
            const BlitRect& from = op.sourceRects[i];
            const BlitSurface& surface = op.Source();
            const std::byte* element =
                source->Texel(ClampTo(x - rect.x0 + from.x0, surface.width),
                              ClampTo(y - rect.y0 + from.y0, surface.height), surface.sliceOffset);
            if (!element) return BlitResult::Failed;
            std::memcpy(to, element, destination.ElementBytes());
            continue;
          }
          BlitColor color = op.clearColor;
          if (copies) {
            const BlitSurface& surface = op.Source();
            // Without source rectangles, the source is read at the destination's own coordinates.
            // Otherwise each destination rectangle needs its partner, which CpuCopyImage checks by
            // count.
            const BlitRect& from = op.sourceRects.empty() ? rect : op.sourceRects[i];
            // The divisors cannot be zero here, since a rectangle without width or height leaves
            // the clipped loops empty.
            const float tx = float(x - rect.x0) / float(rect.x1 - rect.x0);
            const float ty = float(y - rect.y0) / float(rect.y1 - rect.y0);
            const float w = float(surface.width), h = float(surface.height);
            // The half texel aims at texel centers, so that a float error just below a whole
            // number does not make the later truncation pick the texel before.
            const float u = float(from.x0) / w * (1 - tx) + float(from.x1) / w * tx + 0.5f / w;
            const float v = float(from.y0) / h * (1 - ty) + float(from.y1) / h * ty + 0.5f / h;
            QOR_TRY(SampleSource(*this, op, *source, u, v, surface.sliceOffset, color));
          }
          if (op.drawOptions.Has(BlitDrawOption::SrgbWrite)) {
            for (u32 c = 0; c < 3; ++c) color[c] = LinearToSrgb(color[c]);
          }
          // Pack merges into the element already in memory: channels outside the mask are kept,
          // except in formats where a channel owns its whole word.
          format->Pack(color, 0, to, op.clearMask);
        }
      }
    }
  }
  return Ok;
}

bool BlitDevice::CanClearOnCpu(const BlitClearRequest& request) const {
  using enum BlitClearFlag;
  if (request.rasterOp != 0 || request.passMode != 0 || request.rotation != 0 || !request.clipRects.empty())
    return false;
  if (request.flags.HasAny(Predicated | FastColor | FastDepth | FastStencil)) return false;
  const bool color = request.flags.Has(Color);
  if (color && (request.colorTarget.sampleCount > 1 || HasTwelveByteElements(*this, request.colorTarget))) return false;
  // Packed words would be converted again: only zero has the same bits either way.
  const auto zero = [](float c) { return std::bit_cast<u32>(c) == 0; };
  // Bits are compared, not values, so -0.0 (0x80000000) is refused although it equals zero.
  if (color && request.flags.Has(PackedColor) && !std::ranges::all_of(request.color, zero)) return false;
  if (request.flags.HasAny(Depth | Stencil) &&
      (request.depthTarget.sampleCount > 1 || HasDepthMetadata(request.depthTarget)))
    return false;
  return true;
}

BlitResult BlitDevice::CpuClear(BlitEngineContext& engine, BlitClearRequest& request) const {
  using enum BlitClearFlag;
  if (!CanClearOnCpu(request)) return NotSupported;
  request.undone = 0;
  const BlitRect wholeColor = request.colorTarget.Extent(), wholeDepth = request.depthTarget.Extent();
  // The surface is taken by value, so that op.targets points at a copy that lives until the
  // executor returns and the request's surface stays unchanged.
  const auto run = [&](BlitSurface target, const BlitColor& color, u32 mask, const BlitRect& whole) {
    const std::span<const BlitRect> rects = request.rects.empty() ? std::span(&whole, 1) : request.rects;
    BlitOperation op{engine, BlitKind::Fill};
    op.drawOptions.Set(BlitDrawOption::SrgbWrite, request.flags.Has(SrgbWrite));
    op.targets = {&target, 1};
    op.destRects = {const_cast<BlitRect*>(rects.data()), rects.size()};
    op.clearMask = mask;
    op.clearColor = color;
    if (request.endSlice != 0 && request.flags.Has(Color)) {
      op.firstSlice = request.firstSlice;
      op.endSlice = request.endSlice;
    }
    return ExecuteCpuOperation(op, 0, 0);
  };
  BlitResult result = Ok;
  if (request.flags.Has(Color))
    QOR_TRY(result = run(request.colorTarget, request.color, request.writeMask, wholeColor));
  if (!request.flags.HasAny(Depth | Stencil)) return result;

  const BlitSurface& surface = request.depthTarget;
  const bool separateStencil = surface.stencil.allocation != nullptr;
  const float stencil = float(request.stencil);
  // This pass writes depth, and also stencil where both share an element. For stencil alone in a
  // shared surface the mask loses the depth aspect, so depth is not among the channels written.
  if (request.flags.Has(Depth) || (request.flags.Has(Stencil) && !separateStencil)) {
    BlitSurface depth = surface;
    u32 mask = request.writeMask;
    if (!request.flags.Has(Depth)) mask &= ~kDepthAspect;
    if (!request.flags.Has(Stencil) || separateStencil) mask &= ~kStencilAspect;
    BlitColor color{request.depth, separateStencil ? 0 : stencil, 0, 0};
    // With the stencil in its own memory, the depth plane is addressed and packed as plain depth,
    // not as the combined format.
    if (separateStencil && IsOneOf(depth.format, BlitFormat::D32FloatS8X24, BlitFormat::D32FloatS8))
      depth.format = BlitFormat::D32Float;
    QOR_TRY(result = run(depth, color, mask, wholeDepth));
  }
  if (request.flags.Has(Stencil) && separateStencil) {
    BlitSurface plane = surface;
    plane.memory = surface.stencil;
    plane.tileBits = surface.stencilTileBits;
    plane.tileIndex = surface.stencilTileIndex;
    plane.format = BlitFormat::R8Uint;
    result = run(plane, {stencil, 0, 0, 0}, request.writeMask, wholeDepth);
  }
  return result;
}

}  // namespace qor

namespace qor {

// The processor neither blends, converts, dithers, mirrors nor turns, and reads no compressed layout.
bool BlitDevice::CanCopyImageOnCpu(const BlitCopyRequest& request) const {
  using enum BlitCopyFlag;
  if (request.flags.HasAny(Blended | ConvertsSource | TargetAsSource | OwnColorMatrix | Predicated | Dither |
                           RotatesClipRects | Rotated | RotatedSource | Option13 | Option14 | ConstantAlpha | MirrorX |
                           MirrorY))
    return false;
  if (!request.clipRects.empty()) return false;
  for (const BlitSurface* surface : {&request.source, &request.destination}) {
    if (HasDepthMetadata(*surface) || surface->sampleCount > 1 || HasTwelveByteElements(*this, *surface)) return false;
  }
  return true;
}

BlitResult BlitDevice::CpuCopyImage(BlitEngineContext& engine, BlitCopyRequest& request) const {
  using enum BlitCopyFlag;
  if (!CanCopyImageOnCpu(request)) return BlitResult::NotSupported;
  // Source rectangles may be left out when there are destination ones. The reverse is refused
  // here, so in the whole-surface case below both lists are empty.
  if (!request.sourceRects.empty() && request.sourceRects.size() != request.destRects.size())
    return BlitResult::Invalid;
  BlitSurface source = request.source, destination = request.destination;
  BlitRect wholeSource = source.Extent(), wholeTarget = destination.Extent();
  const bool whole = request.destRects.empty();
  BlitOperation op{engine, BlitKind::Copy};
  op.drawOptions.Set(BlitDrawOption::Bilinear, request.flags.Has(Bilinear));
  op.drawOptions.Set(BlitDrawOption::SrgbWrite, request.flags.Has(SrgbWrite));
  op.drawOptions.Set(BlitDrawOption::SrgbRead, request.flags.Has(SrgbRead));
  op.sources = {&source, 1};
  op.targets = {&destination, 1};
  // Whole extents of different sizes make the executor scale the image, not crop it.
  op.destRects = whole ? std::span(&wholeTarget, 1)
                       : std::span(const_cast<BlitRect*>(request.destRects.data()), request.destRects.size());
  op.sourceRects = whole ? std::span(&wholeSource, 1)
                         : std::span(const_cast<BlitRect*>(request.sourceRects.data()), request.sourceRects.size());
  op.clearMask = request.writeMask;
  request.undone = 0;
  return ExecuteCpuOperation(op, request.sourceOffset, request.destinationOffset);
}

bool BlitDevice::CanCopySurfaceOnCpu(const BlitSurfaceCopyRequest& request) const {
  const BlitSurface &source = request.source, &destination = request.destination;
  // CpuCopyImage applies its own tests afterwards, so a request that passes here can still be
  // refused, for instance for 12-byte elements.
  return source.format == destination.format && request.path != BlitPath::MemoryMover && source.sampleCount <= 1 &&
         destination.sampleCount <= 1 && !Tiling().IsTiled(source) && !Tiling().IsTiled(destination);
}

BlitResult BlitDevice::CpuCopySurface(BlitEngineContext& engine, const BlitSurfaceCopyRequest& request) const {
  if (!CanCopySurfaceOnCpu(request)) return BlitResult::NotSupported;
  // The regions of the source into those of the destination, else the whole source.
  const BlitRect whole = request.source.Extent();
  const bool regions = !request.destRegions.empty();
  if (regions && request.sourceRegions.size() != request.destRegions.size()) return BlitResult::Invalid;
  // Without regions the source's extent serves as both rectangles, so nothing is scaled and a
  // smaller destination just cuts the image off.
  BlitCopyRequest copy{.source = request.source,
                       .destination = request.destination,
                       .sourceRects = regions ? request.sourceRegions : std::span(&whole, 1),
                       .destRects = regions ? request.destRegions : std::span(&whole, 1),
                       .writeMask = kAllChannels};
  return CpuCopyImage(engine, copy);
}

bool BlitDevice::CanCopyRowsOnCpu(const BlitRowCopyRequest& request) const {
  const BlitSurface &source = request.source, &destination = request.destination;
  // The sum is made in 64 bits: in 32, a firstRow of 4294967295 plus 2 rows would wrap to 1 and
  // pass. Testing the source alone for 12-byte elements is enough, as the formats are equal.
  return source.sampleCount <= 1 && destination.sampleCount <= 1 && source.format == destination.format &&
         source.height >= request.rowCount && destination.height >= u64{request.firstRow} + request.rowCount &&
         !HasTwelveByteElements(*this, source);
}

BlitResult BlitDevice::CpuCopyRows(BlitEngineContext& engine, const BlitRowCopyRequest& request) const {
  if (!CanCopyRowsOnCpu(request)) return BlitResult::NotSupported;
  BlitSurface source = request.source, destination = request.destination;
  // Reading starts at row 0 and writing at firstRow: with firstRow 4 and rowCount 3, rows 0 to 2
  // land in rows 4 to 6. If the widths differ, each row is scaled to the destination's width.
  BlitRect from = BlitRect::OfSize(source.width, request.rowCount);
  BlitRect to{0, i32(request.firstRow), i32(destination.width), i32(request.firstRow + request.rowCount)};
  BlitOperation op{engine, BlitKind::Copy};
  op.sources = {&source, 1};
  op.targets = {&destination, 1};
  op.sourceRects = {&from, 1};
  op.destRects = {&to, 1};
  return ExecuteCpuOperation(op, 0, 0);
}

}  // namespace qor
