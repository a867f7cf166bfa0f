/*
 * Turns copies, fills, fences and conditions into dwords for the copy engine, in whichever of its
 * two formats the chip speaks. A window copy appends its header first and then each surface's
 * dwords, mostly through the side helpers, so the order of those calls is the packet's layout. The
 * free functions at the top pack geometry and tiling codes into words that several packets share.
 * Nothing here splits an oversized copy: the caller keeps within the limits and reserves the room.
 */
#include "driver/pm4/copy_writer.h"

#include "driver/pm4/register_fields.h"

namespace qor::pm4 {
namespace {

// The headers of the older format, less their counts.
namespace old_header {
constexpr u32 kStateB = 0x0C000000;
constexpr u32 kStateA = 0x18000000;
constexpr u32 kCopyDwords = 0x30000000;
constexpr u32 kCopyRows = 0x30800000;
constexpr u32 kCopyBytes = 0x34000000;
constexpr u32 kCopyLinearWindow = 0x34100000;
constexpr u32 kCopyTiledWindow = 0x34900000;
constexpr u32 kCopyBetweenTiled = 0x34D00000;
constexpr u32 kFence = 0x60000000;
constexpr u32 kConditional = 0xC0000000;
constexpr u32 kFill = 0xD0000000;
constexpr u32 kNop = 0xF0000000;
// The unit of the count depends on the packet: bytes for kCopyBytes, dwords for kCopyDwords,
// kCopyRows and kFill.
constexpr BitField kCount{0, 20}, kCopyFlag{27};
}  // namespace old_header

namespace new_header {
constexpr u32 kNop = 0;
constexpr u32 kCopyBytes = 0x001;
constexpr u32 kCopyRows = 0x101;
constexpr u32 kCopyLinearWindow = 0x401;
constexpr u32 kCopyTiledWindow = 0x501;
constexpr u32 kCopyBetweenTiled = 0x601;
constexpr u32 kStateA = 0x203;
constexpr u32 kStateB = 0x40000103;
constexpr u32 kFence = 5;
constexpr u32 kConditional = 9;
constexpr u32 kFillDwords = 0x8000000B;
constexpr u32 kTimestamp = 0x20D;
// The element size covers bits 29 to 31 and so overlaps the other two fields. No header may
// combine it with them: it belongs to linear windows, the flag to plain copies and the direction
// to copies with one tiled side.
constexpr BitField kLog2ElementBytes{29, 3}, kCopyFlag{30}, kDirection{31};
}  // namespace new_header

// Clears the two lowest bits, so 0x1007 becomes 0x1004. WriteFence relies on this to have bit 0
// free for its mark.
constexpr u32 OldLow(GpuAddress address) { return AlignDown(Low32(address), 4); }
// Together with the low half this gives the older format 40 bits of address.
constexpr u32 OldHigh(GpuAddress address) { return Bits<0, 8>(High32(address)); }

// The engine's element-size code: log2 of the bytes of an element that is a power of two, and 0 for one that is not
// (12 bytes).
constexpr u32 ElementSizeCode(u32 elementBytes) { return std::has_single_bit(elementBytes) ? Log2(elementBytes) : 0; }

// Puts two 14-bit values in one dword, the second from bit 16 on: Pair(3, 5) is 0x00050003.
constexpr u32 Pair(u32 low, u32 high) {
  constexpr BitField kLow{0, 14}, kHigh{16, 14};
  return kLow(low) | kHigh(high);
}

constexpr u32 LastTileOfSlice(const CopySurface& tiled) {
  return target_slice::kLastTile(LastMicroTileOfSlice(tiled.pitch, tiled.height));
}
// Both values are the last index and not a count, so a height of 64 is stored as 63.
constexpr u32 RowsAndPitch(const CopySurface& tiled) {
  return Pair(Bits<0, 11>(LastMicroTileAcross(tiled.pitch)), tiled.height - 1);
}

// Two coordinates of whole micro tiles, in elements: the destination's in the low half.
constexpr u32 OldTilePair(u32 destination, u32 source) {
  // The fields start at bit 3, so a tile index reads as eight times itself within its half: tile 3
  // becomes 24. The division has already dropped what lies below a whole tile.
  constexpr BitField kDestination{3, 11}, kSource{19, 11};
  return kDestination(destination / kMicroTileWidth) | kSource(source / kMicroTileWidth);
}

u32 OldSliceWord(const CopySurface& tiled) {
  constexpr BitField kPipeConfig{26, 5};
  return LastTileOfSlice(tiled) | kPipeConfig(tiled.tiling.pipeConfig);
}

// Leaves out the tile split, the banks and the micro-tile type, since their place differs between
// packets: OldTiledSide puts them beside y, CopyBetweenTiled in the low bits that are free here.
// Bit 31 is free too, for the direction.
u32 OldTilingWord(const CopySurface& tiled) {
  constexpr BitField kAspect{16, 2}, kBankWidth{18, 2}, kBankHeight{21, 2}, kLog2ElementBytes{24, 3}, kMode{27, 4};
  return kAspect(tiled.tiling.macroAspect) | kBankWidth(tiled.tiling.bankWidth) | kBankHeight(tiled.tiling.bankHeight) |
         kLog2ElementBytes(ElementSizeCode(tiled.elementBytes)) | kMode(ToUnderlying(tiled.arrayMode));
}

// All but what the two sides of a copy between tiled surfaces share.
u32 MacroTilingWord(const CopySurface& tiled) {
  constexpr BitField kMode{3, 4}, kTileSplit{11, 3}, kBankWidth{15, 2}, kBankHeight{18, 2}, kBanks{21, 2};
  constexpr BitField kAspect{24, 2}, kPipeConfig{26, 5};
  const TileInfoCodes& tiling = tiled.tiling;
  return kMode(ToUnderlying(tiled.arrayMode)) | kTileSplit(tiling.tileSplit) | kBankWidth(tiling.bankWidth) |
         kBankHeight(tiling.bankHeight) | kBanks(tiling.banks) | kAspect(tiling.macroAspect) |
         kPipeConfig(tiling.pipeConfig);
}

// Adds the element size and the micro-tile type in bits that MacroTilingWord leaves at 0.
u32 TilingWord(const CopySurface& tiled) {
  constexpr BitField kLog2ElementBytes{0, 3}, kMicroType{8, 3};
  return MacroTilingWord(tiled) | kLog2ElementBytes(ElementSizeCode(tiled.elementBytes)) | kMicroType(tiled.microType);
}

}  // namespace

u32 ToHwTileMode(TileMode mode) {
  using enum TileMode;
  // For these modes the enumerator's own number is the code. The switch below translates three
  // more, and whatever is left over is treated as LinearAligned.
  if (IsOneOf(mode, LinearGeneral, Thin1D, Thick1D, Thin2D, Thick2D, Thin3D, Thick3D)) return ToUnderlying(mode);
  switch (mode) {
    case PagedThin: return 5;
    case ExtraThick2D: return 8;
    case ExtraThick3D: return 14;
    default: return ToUnderlying(LinearAligned);
  }
}

// Each dword is a complete packet by itself, so any count works, 0 included.
void CopyWriter::Nop(u32 dwords) { Fill(dwords, OldFormat() ? old_header::kNop : new_header::kNop); }

void CopyWriter::WriteFence(GpuAddress address, u32 value) {
  constexpr u32 kOldAddressMark = 1;
  // The mark goes into bit 0, which OldLow has cleared. Both forms take four dwords, as
  // kFenceDwords promises to callers that reserve room.
  if (OldFormat()) return Append({old_header::kFence, OldLow(address) | kOldAddressMark, OldHigh(address), value});
  Append({new_header::kFence, Low32(address), High32(address), value});
}

void CopyWriter::WriteFence64(GpuAddress address, u64 value) {
  // These are two separate packets, so a reader can see the new low half next to the old high
  // half.
  WriteFence(address, Low32(value));
  WriteFence(address + sizeof(u32), High32(value));
}

void CopyWriter::WriteTimestamp(GpuAddress address) {
  assert(!OldFormat());
  // The address is rounded down to a multiple of 8.
  Append({new_header::kTimestamp, AlignDown(Low32(address), 8), High32(address)});
}

void CopyWriter::ConditionalExecute(GpuAddress condition, u32 dwords, u32 reference) {
  // The count has 14 bits: 16383 is the most that can be made conditional, and 16384 would turn
  // into 0.
  const u32 count = Bits<0, 14>(dwords);
  if (OldFormat()) return Append({old_header::kConditional | count, OldLow(condition), OldHigh(condition)});
  Append({new_header::kConditional, Low32(condition), High32(condition)});
  // The reference is sent only to an engine that compares; elsewhere the argument has no effect.
  // The lengths of 3, 4 and 5 dwords must stay in step with ConditionalExecuteDwords.
  if (ComparesConditions()) Append({reference});
  Append({count});
}

void CopyWriter::CopyBytes(GpuAddress destination, GpuAddress source, u32 byteCount) {
  assert(byteCount <= MaxByteCopy());
  // The newer format has a single packet for both kinds of copy, with its count in bytes. The
  // older one needs its own packet here, which keeps the lowest address bits that OldLow would
  // clear.
  if (!OldFormat()) return CopyDwords(destination, source, byteCount);
  Append({old_header::kCopyBytes | old_header::kCount(byteCount), Low32(destination), Low32(source),
          OldHigh(destination), OldHigh(source)});
}

void CopyWriter::CopyDwords(GpuAddress destination, GpuAddress source, u32 byteCount, bool flag) {
  if (OldFormat()) {
    using namespace old_header;
    // The count is in dwords, so 4096 bytes are sent as 1024. The largest copy, 4194300 bytes,
    // also fits the newer format's 22-bit byte count.
    return Append({kCopyDwords | kCopyFlag(flag) | kCount(byteCount / 4), OldLow(destination), OldLow(source),
                   OldHigh(destination), OldHigh(source)});
  }
  Append({new_header::kCopyBytes | new_header::kCopyFlag(flag), Bits<0, 22>(byteCount), 0, Low32(source),
          High32(source), Low32(destination), High32(destination)});
}

void CopyWriter::FillDwords(GpuAddress destination, u32 value, u32 byteCount) {
  constexpr BitField kOldHigh{16, 8};
  if (OldFormat()) {
    // The high address bits start at bit 16 here, not at bit 0 as in the older copies, so OldHigh
    // does not fit.
    return Append({old_header::kFill | old_header::kCount(byteCount / 4), OldLow(destination), value,
                   kOldHigh(High32(destination))});
  }
  Append(
      {new_header::kFillDwords, Low32(destination), High32(destination), value, AlignDown(Bits<0, 22>(byteCount), 4)});
}

void CopyWriter::CopyRows(const CopySurface& tiled, const CopySurface& linear, CopyDirection direction, u32 dwords) {
  // The newer packet gets a fixed 0 for x, so a copy can only start at the beginning of a row.
  assert(tiled.x == 0);
  if (OldFormat()) {
    Append({old_header::kCopyRows | old_header::kCount(dwords)});
    OldTiledSide(tiled, direction);
    return Append({OldLow(linear.address), OldHigh(linear.address)});
  }
  // The linear pitch is sent in bytes less one: 256 elements of 4 bytes give 1023. The older form
  // above sends no linear pitch at all.
  Append({new_header::kCopyRows | new_header::kDirection(direction), Low32(tiled.address), High32(tiled.address),
          RowsAndPitch(tiled), LastTileOfSlice(tiled), TilingWord(tiled), Pair(0, tiled.y), Bits<0, 12>(tiled.slice),
          Low32(linear.address), High32(linear.address), Bits<0, 19>(linear.pitch * linear.elementBytes - 1),
          Bits<0, 20>(dwords)});
}

void CopyWriter::CopyLinearWindow(const CopySurface& destination, const CopySurface& source, u32 width, u32 height) {
  // Both formats take this code in bits 29 to 31, the older one in the last dword beside the depth
  // of 1, the newer one in the header.
  const u32 elementSize = new_header::kLog2ElementBytes(ElementSizeCode(source.elementBytes));
  if (OldFormat()) {
    Append({old_header::kCopyLinearWindow});
    // The source goes first in the packet although it is the second parameter. The newer form
    // below keeps the same order.
    OldLinearSide(source);
    OldLinearSide(destination);
    return Append({Pair(width, height), 1 | elementSize});
  }
  Append({new_header::kCopyLinearWindow | elementSize});
  LinearSide(source, source.slice);
  LinearSide(destination, destination.slice);
  WindowSize(width, height);
}

void CopyWriter::CopyTiledWindow(const CopySurface& tiled, const CopySurface& linear, CopyDirection direction,
                                 u32 width, u32 height) {
  if (OldFormat()) {
    Append({old_header::kCopyTiledWindow});
    OldTiledSide(tiled, direction);
    OldLinearSide(linear);
    return Append({Pair(width, height), 1});
  }
  Append({new_header::kCopyTiledWindow | new_header::kDirection(direction)});
  TiledSide(tiled, TilingWord(tiled));
  // No slice is passed, so the address must already be that of the linear slice.
  LinearSide(linear, std::nullopt);
  WindowSize(width, height);
}

void CopyWriter::CopyBetweenTiled(const CopySurface& destination, const CopySurface& source, u32 width, u32 height) {
  if (OldFormat()) {
    // These fields fill gaps in OldTilingWord, which starts at bit 16.
    constexpr BitField kTileSplit{3, 3}, kBanks{7, 2}, kMicroType{9, 2};
    constexpr BitField kDestinationSlice{0, kOldSliceBits}, kSourceSlice{16, kOldSliceBits};
    Append({old_header::kCopyBetweenTiled});
    for (const CopySurface* side : {&source, &destination}) {
      Append({BaseOf(side->address), RowsAndPitch(*side), OldSliceWord(*side)});
    }
    // The one tiling word is the source's. Of the destination's tiling only the pipe config was
    // sent, in its slice word above, so a difference in array mode, banks or tile split does not
    // reach the engine.
    Append({OldTilingWord(source) | kTileSplit(source.tiling.tileSplit) | kBanks(source.tiling.banks) |
                kMicroType(source.microType),
            OldTilePair(destination.x, source.x), OldTilePair(destination.y, source.y),
            kDestinationSlice(destination.slice) | kSourceSlice(source.slice),
            Pair(AlignDown(width, kMicroTileWidth), AlignDown(height, kMicroTileHeight)), 1});
    return;
  }
  Append({new_header::kCopyBetweenTiled});
  TiledSide(source, TilingWord(source));
  // The element size and the micro-tile type were sent with the source and are left at 0 here.
  TiledSide(destination, MacroTilingWord(destination));
  if (!format_.writeBackCache) return WindowSize(width, height);
  constexpr BitField kLastTileAcross{3, 11}, kLastTileDown{19, 11};
  // The size is sent as the index of the last micro tile, so a width of four tiles is stored as 3.
  // Each side must span at least one whole tile, or the subtraction wraps below 0. The closing 0
  // is the depth of one slice.
  Append({kLastTileAcross(width / kMicroTileWidth - 1) | kLastTileDown(height / kMicroTileHeight - 1), 0});
}

void CopyWriter::WriteStateA(const std::array<u32, 5>& words) {
  Append({OldFormat() ? old_header::kStateA : new_header::kStateA});
  // Four of the five words are sent: the first four to the older format, the last four to the
  // newer.
  Append(std::span(words).subspan(OldFormat() ? 0 : 1, 4));
}

void CopyWriter::WriteStateB(const std::array<u32, 4>& first, const std::array<u32, 4>& second) {
  Append({OldFormat() ? old_header::kStateB : new_header::kStateB});
  Append(first);
  Append(second);
}

// Appends the six dwords of a tiled surface; the caller has already written the header. The last
// one also carries the tiling codes that OldTilingWord omits.
void CopyWriter::OldTiledSide(const CopySurface& tiled, CopyDirection direction) {
  constexpr BitField kDirection{31}, kCoordinate{0, 14}, kSlice{18, 11};
  constexpr BitField kTileSplit{21, 3}, kBanks{25, 2}, kMicroType{27, 2};
  Append({BaseOf(tiled.address), OldTilingWord(tiled) | kDirection(direction), RowsAndPitch(tiled), OldSliceWord(tiled),
          kCoordinate(tiled.x) | kSlice(tiled.slice),
          kCoordinate(tiled.y) | kTileSplit(tiled.tiling.tileSplit) | kBanks(tiled.tiling.banks) |
              kMicroType(tiled.microType)});
}

// The older format knows a linear window by the address of its corner, and has no field for a slice: the address is
// the slice's own.
void CopyWriter::OldLinearSide(const CopySurface& linear) {
  constexpr BitField kRowBytes{13, 19};
  const u32 rowBytes = linear.pitch * linear.elementBytes;
  // With a pitch of 256 elements of 4 bytes, the corner at x = 8, y = 2 lies 2 * 1024 + 32 = 2080
  // bytes in. The row offset is computed in 64 bits so that it cannot overflow. OldLow then rounds
  // the corner down to a multiple of 4.
  const GpuAddress corner = linear.address + u64{linear.y} * rowBytes + linear.x * linear.elementBytes;
  Append({OldLow(corner), kRowBytes(rowBytes) | OldHigh(corner), linear.height * rowBytes});
}

void CopyWriter::TiledSide(const CopySurface& tiled, u32 tilingWord) {
  Append({Low32(tiled.address), High32(tiled.address), Pair(tiled.x, tiled.y),
          Pair(Bits<0, 12>(tiled.slice), Bits<0, 12>(LastMicroTileAcross(tiled.pitch))), LastTileOfSlice(tiled),
          tilingWord});
}

// The linear side of a window with a tiled surface has no slice field; its address is the slice's own.
void CopyWriter::LinearSide(const CopySurface& linear, std::optional<u32> slice) {
  constexpr BitField kPitch{16, 14};
  // A missing slice leaves its bits at 0. The pitch and the slice's size are both stored less one:
  // 256 by 64 elements give 255 and 16383.
  const u32 sliceAndPitch = kPitch(linear.pitch - 1) | (slice ? Bits<0, 12>(*slice) : 0);
  Append({Low32(linear.address), High32(linear.address), Pair(linear.x, linear.y), sliceAndPitch,
          Bits<0, 28>(linear.height * linear.pitch - 1)});
}

// Chips with a write-back cache take each size less one, and a depth of 0 for one slice. The older format has no such
// form.
void CopyWriter::WindowSize(u32 width, u32 height) {
  // A window of 64 by 32 is sent as 63, 31 and 0 here, and as 64, 32 and 1 below.
  if (format_.writeBackCache) return Append({Pair(width - 1, height - 1), 0});
  Append({Pair(width, height), 1});
}

}  // namespace qor::pm4
