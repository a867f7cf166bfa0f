// Fills and copies on the copy engine: what it can do, and how the work is cut into packets.
#include "driver/blit/hwl/dma_packets.h"
#include "driver/blit/hwl/engine_context.h"
#include "driver/blit/hwl/paths.h"
#include "driver/formats/addressing/tile_mode.h"
#include "interface/result.h"

namespace qor {
namespace {

using pm4::CopyDirection;
using enum BlitResult;

// What one packet is given to move, in bytes.
constexpr u32 kMaxCopy = 0x3FFF00;
constexpr u32 kMaxOldByteCopy = 0xFFF00;
constexpr u32 kMaxRowsCopy = 4 * 0xFFF00;
constexpr u32 kMaxByteFill = 0x3FFFFF;
// The byte limit rounded down to 0x3FFFFC, so that a dword fill cut into several packets never
// splits a dword.
constexpr u32 kMaxDwordFill = AlignDown(kMaxByteFill, 4);

// A wide reference names the low and the high dword of an address separately, so each address
// counts as two entries.
constexpr u32 kEntriesPerAddress = 2;

u32 DestinationFlags(const BlitOperation& op) {
  constexpr BitField kSecondary{0}, kCachePolicy{1, 6};
  return kCachePolicy(op.cachePolicy) | kSecondary(op.Target().flags.Has(BlitSurfaceFlag::Secondary));
}

// Runs one operation: it validates, notifies the client and then takes one path by kind, flags and
// tiling. The paths that reserve packet by packet lower op_.remaining as they go, so a failed
// reservation leaves there what was not yet written. CopyWindows alone walks the whole list of
// rectangles.
class CopyEngineJob {
 public:
  // Needs a stream, a target and at least one destination rectangle, which
  // ExecuteCopyEngineOperation checks first. Members are initialised in the order of their
  // declaration, so device_ and target_ must stay declared ahead of elementBytes_.
  explicit CopyEngineJob(BlitOperation& op)
      : op_(op),
        device_(op.engine.Device()),
        tiling_(device_.Tiling()),
        stream_(*op.engine.DmaStream()),
        out_(op.engine.Device(), stream_, DestinationFlags(op)),
        later_(device_.Chip().isLater),
        target_(op.Target()),
        rect_(op.destRects[0]),
        elementBytes_(device_.Formats().ElementBytes(target_.format)) {}

  BlitResult Run() {
    // Nothing is announced or written until this passes, and the later divisions by elementBytes_
    // rely on its refusal of 0.
    QOR_TRY(Validate());
    device_.NotifyResources(op_, stream_, BlitUsageKind::CopyEngineRead, BlitUsageKind::CopyEngineWrite);
    if (later_ && op_.Has(BlitFlag::LeadingNop)) QOR_TRY(WriteNop());
    if (op_.kind == BlitKind::Fill) return Fill();
    // Windows are tested ahead of Conditional because CopyWindows honours both flags together,
    // while CopyConditionally pays no heed to the rectangles.
    if (op_.Has(BlitFlag::Windows)) return CopyWindows();
    if (op_.Has(BlitFlag::Conditional)) return CopyConditionally();
    return tiling_.IsTiled(op_.Source()) == tiling_.IsTiled(target_) ? CopyLinearly() : CopyLinearAndTiled();
  }

 private:
  // DmaPackets drops a packet without an error when there is no room, so copies and fills reserve
  // first and return the failure from here.
  BlitResult Reserve(u32 dwords, u32 addresses) {
    return device_.ReserveCommandSpace(stream_, dwords, addresses * kEntriesPerAddress);
  }
  bool HasValidIndex(const BlitSurface& surface) const {
    return surface.tileIndex == kLinearTileIndex || tiling_.HasEntry(surface.tileIndex);
  }
  // The later chips move the rows of a window between tiled and linear memory in whole dwords.
  bool CanCopyTiledWindow(u32 width) const { return !later_ || width * elementBytes_ % 4 == 0; }
  // A window between tiled surfaces is placed by whole micro tiles on family 110, and its size counted in them there
  // and on the newest chips (less one, so that it spans one at least); the bits below a micro tile would be lost.
  bool CanCopyBetweenTiled(const BlitRect& from, const BlitRect& to) const {
    const auto whole = [](i32 across, i32 down) {
      return across % kMicroTileWidth == 0 && down % kMicroTileHeight == 0;
    };
    // An empty window passes wherever it lies, since CopyWindows writes no packet for it.
    if (from.Width() == 0 || from.Height() == 0) return true;
    if (!later_ && !(whole(from.x0, from.y0) && whole(to.x0, to.y0))) return false;
    return (later_ && !device_.Chip().isNewest) || whole(i32(from.Width()), i32(from.Height()));
  }
  // Widened before multiplying: 16384 by 16384 elements of 16 bytes make 2^32 bytes, which would
  // wrap to 0 in 32 bits.
  u64 RectBytes() const { return u64{rect_.Width()} * rect_.Height() * elementBytes_; }
  u64 PitchBytes(const BlitSurface& surface) const { return u64{surface.pitch} * elementBytes_; }

  BlitResult Validate() const {
    if (!HasValidIndex(target_)) return Invalid;
    if (elementBytes_ == 0) return NotSupported;
    const bool fills = op_.kind == BlitKind::Fill;
    // A low bit set in either the size or the address survives the OR, so one remainder tests
    // both.
    if (fills && !later_ && (RectBytes() | target_.memory.address) % 4 != 0) return NotSupported;
    // Must precede the first use of op_.Source(), because the list of sources may be empty.
    if (!fills) QOR_TRY(ValidateSource());
    // A fill has no source, so the target stands in for it and the tests below weigh the target
    // alone.
    const BlitSurface& source = fills ? target_ : op_.Source();
    if (elementBytes_ == 16 && (source.memory.address | target_.memory.address) % 16 != 0) return NotSupported;
    if (elementBytes_ == 12 && !(tiling_.IsLinearRow(source) && tiling_.IsLinearRow(target_))) return NotSupported;
    return Ok;
  }

  BlitResult ValidateSource() const {
    if (op_.sources.empty() || op_.sourceRects.size() != op_.destRects.size()) return Invalid;
    for (size_t i = 0; i < op_.destRects.size(); ++i) {
      // A lone pair of different sizes is merely unsupported, while the same mismatch within a
      // list makes the operation invalid.
      if (!op_.sourceRects[i].HasSizeOf(op_.destRects[i])) return op_.destRects.size() == 1 ? NotSupported : Invalid;
    }
    return HasValidIndex(op_.Source()) ? Ok : Invalid;
  }

  BlitResult WriteNop() {
    if (!device_.HasCommandWindow()) QOR_TRY(Reserve(1, 0));
    if (!device_.FitsCommandWindow(1)) return WindowTooSmall;
    out_.Nop();
    return Ok;
  }

  BlitResult Fill() {
    const u64 total = RectBytes();
    const bool byteFill = target_.format == BlitFormat::R8Uint;
    if (!byteFill && total % 4 != 0) return NotSupported;
    // A total that is not whole dwords gets this far only as a byte fill on a later chip. Others
    // are cut at dwords: 0x400000 bytes go as 0x3FFFFC and then 4.
    const u32 limit = total % 4 != 0 ? kMaxByteFill : kMaxDwordFill;
    for (u64 done = 0; done < total; done += limit) {
      // Set before the reservation, so that a failure leaves the elements still to fill. Rounding
      // up counts an element that the end of a packet has cut.
      op_.remaining = u32(DivRoundUp<u64>(total - done, elementBytes_));
      QOR_TRY(Reserve(out_.Sizes().fill, 1));
      out_.Fill(target_.memory + done, u32(std::min<u64>(total - done, limit)), op_.packedColor[0], byteFill);
    }
    op_.remaining = 0;
    return Ok;
  }

  // Both surfaces are linear, or tiled alike. Rows of different pitches go one by one, and others as one long run.
  BlitResult CopyLinearly() {
    const BlitSurface& source = op_.Source();
    const bool alike =
        source.format == target_.format && source.pitch == target_.pitch && source.tileIndex == target_.tileIndex;
    // The bytes of tiled surfaces are moved as they lie, which keeps the picture only if format,
    // pitch and tile index agree.
    if (tiling_.IsTiled(source) && !alike) return NotSupported;

    const BlitMemory to = target_.memory + u32(rect_.y0) * PitchBytes(target_);
    const bool rowWise = target_.height > 1 && source.pitch != target_.pitch;
    const u32 runs = rowWise ? rect_.Height() : 1;
    // With equal pitches the padding travels too: 10 rows of pitch 256 are one run of 2560
    // elements. With pitches 256 and 320 and a width of 200 they are 10 runs of 200.
    const u32 runElements = rowWise ? target_.width : rect_.Height() * target_.pitch;
    op_.remaining = runs * runElements;
    for (u32 run = 0; run < runs; ++run) {
      QOR_TRY(CopyRun(to + run * PitchBytes(target_), source.memory + run * PitchBytes(source), runElements));
    }
    return Ok;
  }

  BlitResult CopyRun(BlitMemory to, BlitMemory from, u32 elements) {
    const bool inDwords = (to.address | from.address | elementBytes_) % 4 == 0;
    // Counted in whole elements, so no packet ends inside one. On family 110, 0x200000 single
    // bytes take three packets, of 1048320, 1048320 and 512; a later chip needs one.
    const u32 limit = (inDwords || later_ ? kMaxCopy : kMaxOldByteCopy) / elementBytes_;
    while (elements != 0) {
      QOR_TRY(Reserve(out_.Sizes().copy, 2));
      const u32 count = std::min(elements, limit), bytes = count * elementBytes_;
      inDwords ? out_.CopyDwords(to, from, bytes) : out_.CopyBytes(to, from, bytes);
      to = to + bytes;
      from = from + bytes;
      elements -= count;
      op_.remaining -= count;
    }
    return Ok;
  }

  bool CanCopyRows(const BlitSurface& tiled, const BlitSurface& linear) const {
    constexpr u32 kLimit = BlitDevice::kMaxDimension;
    if (tiled.memory.address % 256 != 0 || linear.memory.address % 4 != 0) return false;
    // The same case that CopyLinearAndTiled sends as a single window packet, whose width and
    // height must stay below the limit.
    if (later_ && rect_.y0 > 0 && (rect_.Width() >= kLimit || rect_.Height() >= kLimit)) return false;
    if (tiled.sliceOffset != linear.sliceOffset || tiled.pitch == 0 || linear.pitch == 0) return false;
    const u32 rows = tiled.pitch == linear.pitch ? rect_.Height() : 1;
    // With equal pitches only the sum must be whole dwords: two rows of 6 bytes pass and three do
    // not. With different pitches each row goes alone and must be whole dwords itself.
    return rows * std::min(PitchBytes(tiled), PitchBytes(linear)) % 4 == 0;
  }

  // The source begins at its row 0, and the destination at the rectangle's top.
  BlitResult CopyLinearAndTiled() {
    const bool toTiled = tiling_.IsTiled(target_);
    const BlitSurface &tiled = toTiled ? target_ : op_.Source(), &linear = toTiled ? op_.Source() : target_;
    if (!CanCopyRows(tiled, linear)) return NotSupported;
    const CopyDirection direction = toTiled ? CopyDirection::ToTiled : CopyDirection::FromTiled;
    const u32 tiledRow = toTiled ? u32(rect_.y0) : 0, linearRow = toTiled ? 0 : u32(rect_.y0);
    const u32 rows = rect_.Height(), width = std::min(tiled.pitch, linear.pitch), rowBytes = width * elementBytes_;

    op_.remaining = rows * rowBytes;
    // One window packet takes all the rows, so there is no loop. An empty rectangle falls through
    // to the loop below, which then writes nothing.
    if (later_ && rect_.y0 > 0 && rows != 0) {
      if (!CanCopyTiledWindow(width)) return NotSupported;
      QOR_TRY(Reserve(out_.Sizes().tiledWindow, 2));
      out_.CopyTiledWindow({tiled, 0, tiledRow}, {linear, 0, linearRow}, width, rows, direction);
      op_.remaining = 0;
      return Ok;
    }
    // Rows can share a packet only while both sides advance by the same pitch. Rows of 4096 bytes
    // fit 1023 to a packet, so 2048 rows go as 1023, 1023 and 2. CanCopyRows has refused a pitch
    // of 0, which would divide by zero here.
    const u32 rowsPerPacket = tiled.pitch == linear.pitch ? kMaxRowsCopy / rowBytes : 1;
    for (u32 row = 0; row < rows; row += rowsPerPacket) {
      QOR_TRY(Reserve(out_.Sizes().rows, 2));
      const u32 bytes = std::min(rows - row, rowsPerPacket) * rowBytes;
      out_.CopyTiled(tiled, tiledRow + row, linear, linear.memory.address + (linearRow + row) * PitchBytes(linear),
                     bytes / 4, direction);
      op_.remaining -= bytes;
    }
    return Ok;
  }

  BlitResult CopyWindows() {
    if (!std::has_single_bit(elementBytes_)) return NotSupported;
    const bool fromTiled = tiling_.IsTiled(op_.Source()), toTiled = tiling_.IsTiled(target_);
    // Every pair is checked before the first packet, so a refusal never leaves part of the list in
    // the stream.
    for (size_t i = 0; i < op_.sourceRects.size(); ++i) {
      const BlitRect& rect = op_.sourceRects[i];
      if (fromTiled != toTiled && !CanCopyTiledWindow(rect.Width())) return NotSupported;
      if (fromTiled && toTiled && !CanCopyBetweenTiled(rect, op_.destRects[i])) return NotSupported;
    }
    const DmaPacketSizes& sizes = out_.Sizes();
    const u32 dwords = fromTiled != toTiled ? sizes.tiledWindow : toTiled ? sizes.betweenTiled : sizes.linearWindow;
    const bool conditional = op_.Has(BlitFlag::Conditional);
    const u32 count = u32(op_.destRects.size());
    // Room for the whole list is taken at once. Three conditional windows between tiled surfaces
    // on the newest chips need 3 * (15 + 5) = 60 dwords and 9 addresses: condition, source and
    // destination for each.
    QOR_TRY(Reserve(count * (dwords + (conditional ? sizes.condition : 0)), count * (conditional ? 3 : 2)));

    for (u32 i = 0; i < count; ++i) {
      const BlitRect &sourceRect = op_.sourceRects[i], &destRect = op_.destRects[i];
      const DmaWindow from{op_.Source(), u32(sourceRect.x0), u32(sourceRect.y0)},
          to{target_, u32(destRect.x0), u32(destRect.y0)};
      const u32 width = sourceRect.Width(), height = sourceRect.Height();
      if (width == 0 || height == 0) continue;  // the newest chips cannot encode an empty window
      // The condition spans exactly the dwords of the next packet, so nothing may come between the
      // two. The skip above stands before it, or an empty window's condition would govern the
      // following packets.
      if (conditional) out_.CondExec(op_.condition, dwords);
      if (fromTiled && toTiled) {
        out_.CopyTiledToTiled(from, to, width, height);
      } else if (fromTiled) {
        out_.CopyTiledWindow(from, to, width, height, CopyDirection::FromTiled);
      } else if (toTiled) {
        // The tiled side is always the first argument; the direction tells which side is written.
        out_.CopyTiledWindow(to, from, width, height, CopyDirection::ToTiled);
      } else {
        out_.CopyLinearWindow(from, to, width, height);
      }
    }
    op_.remaining = 0;
    return Ok;
  }

  // The whole of the source's memory.
  BlitResult CopyConditionally() {
    const BlitSurface& source = op_.Source();
    const u64 total = source.alignedHeight * PitchBytes(source);
    if (!later_ && (total | source.memory.address | target_.memory.address) % 4 != 0) return NotSupported;
    const u32 packets = u32(DivRoundUp<u64>(total, kMaxCopy));
    // Each piece has its own condition, because one covers a single copy packet. A total of
    // 0x800000 bytes needs three pieces, the last of 512 bytes, and so 9 addresses.
    QOR_TRY(Reserve(packets * (out_.Sizes().condition + out_.Sizes().copy), packets * 3));
    for (u64 done = 0; done < total; done += kMaxCopy) {
      out_.CondExec(op_.condition, out_.Sizes().copy);
      out_.CopyDwords(target_.memory + done, source.memory + done, u32(std::min<u64>(total - done, kMaxCopy)));
    }
    op_.remaining = 0;
    return Ok;
  }

  BlitOperation& op_;
  const BlitDevice& device_;
  const BlitTiling& tiling_;
  CmdStream& stream_;
  DmaPackets out_;
  const bool later_;
  const BlitSurface& target_;
  // The first destination rectangle, held by value; ValidateSource and CopyWindows read the full
  // list from op_ instead.
  const BlitRect rect_;
  const u32 elementBytes_;
};

}  // namespace

BlitResult ExecuteCopyEngineOperation(BlitOperation& op) {
  // These must be tested before the job is built, since its constructor dereferences the stream
  // and reads the target and the first rectangle.
  if (!op.engine.DmaStream() || op.targets.empty() || op.destRects.empty()) return Invalid;
  // The predicate is the graphics stream's, which the copy engine's queue never sees.
  if (op.engine.IsPredicated()) return NotSupported;
  return CopyEngineJob(op).Run();
}

}  // namespace qor
