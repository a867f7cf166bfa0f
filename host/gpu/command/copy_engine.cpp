// The copy engine. Generation 13 has a packet format of its own.
#include "common/bits.h"
#include "driver/formats/addressing/tile_registers.h"
#include "host/gpu/command/command_processor.h"
#include "host/gpu/stop.h"
#include "host/gpu/surface/surface.h"

namespace qor::gpu {
namespace {

// Walks a command buffer packet by packet and carries out each one as a memory write, fill, skip
// or copy. The machine's generation picks one of two decoders, which share the bounds-checked word
// reader and the copy routines. Plain copies go straight to memory, while window copies first turn
// packet fields into a Side for each end, a surface with an origin, and then move elements one by
// one. The words a handler reads set the packet's length, so a handler must touch its packet's
// last word even if it has no use for the value.
constexpr u32 kAnySlices = 0x1000;

struct Point {
  u32 x = 0, y = 0, z = 0;
};

// One side of a window copy.
struct Side {
  Surface surface;
  Point origin;
};

// A tiled surface as the packets describe it.
struct TiledFields {
  u64 address;
  u32 pitchInTilesMinus1;
  // May still carry unrelated bits above the low 22, which Tiled masks off.
  u32 sliceTilesMinus1;
  // 2 means 4-byte elements. The packet fields are three bits wide and can hold up to 7, but
  // Linear and Tiled accept only 0 to 4.
  u32 log2ElementBytes = 0;
  u32 arrayMode = 0;
  u32 microType = 0;
  TileInfoCodes codes = {};
};

// Both formats extract the mode from a four-bit field, so the index stays within the 16 entries.
// Code 4, for example, gives Thin2D.
TileMode TileModeOf(u32 arrayMode) {
  using enum TileMode;
  constexpr TileMode kModes[] = {LinearGeneral, LinearAligned, Thin1D,       Thick1D,     Thin2D,       PagedThin,
                                 PagedThin2D,   Thick2D,       ExtraThick2D, PagedThick,  PagedThick2D, PagedThin3D,
                                 Thin3D,        Thick3D,       ExtraThick3D, PagedThick3D};
  return kModes[arrayMode];
}

// For xy = 0x00100020 this gives x = 32 and y = 16. Bits above each field are dropped, which lets
// packets keep other values there.
Point PointOf(u32 xy, u32 z) { return {Bits<0, 14>(xy), Bits<16, 14>(xy), Bits<0, 12>(z)}; }

class CopyEngine {
 public:
  explicit CopyEngine(Machine& machine) : machine_(machine), memory_(machine.memory) {}

  void Run(CommandBuffer commands) {
    end_ = commands.address + commands.sizeInBytes;
    // Progress depends on dwords_ being at least 1 after each packet, which holds because both
    // decoders begin by reading Word(0). A skip that leads past end_ simply ends the loop.
    for (packet_ = commands.address; packet_ < end_; packet_ += 4 * u64{dwords_}) {
      try {
        dwords_ = 0;
        machine_.generation == Generation::Gen13 ? RunOldPacket() : RunPacket();
      } catch (const Fault& fault) {
        // A fault raised while a packet runs is reported with the address of that packet, as
        // packet_ has not advanced yet.
        Stop("copy packet at 0x%lx: %s", packet_, fault.message.c_str());
      }
    }
  }

 private:
  // A packet is as long as the highest dword that is read of it.
  u32 Word(u32 index) {
    // Checked before the memory read, so a truncated packet never takes its missing words from
    // whatever follows the buffer.
    if (packet_ + 4 * index >= end_) Stop("the packet reaches beyond the end of its buffer");
    // Taking the maximum makes the length independent of the order of reads, which matters because
    // C++ leaves the evaluation order of function arguments open.
    dwords_ = std::max(dwords_, index + 1);
    return memory_.Read(packet_ + 4 * index);
  }
  u64 Address(u32 index) { return Make64(Word(index), Word(index + 1)); }
  // Generation 13 addresses have 40 bits. Only the low byte of the high word counts, since its
  // upper bits can hold other fields.
  u64 OldAddress(u32 low, u32 high) { return Make64(Word(low), Bits<0, 8>(Word(high))); }
  // The skipped dwords are added to the packet's own length. The arguments, and the Word calls in
  // them, are evaluated before this body runs, so the skip starts right after the conditional
  // packet.
  void SkipUnless(bool condition, u32 dwords) { dwords_ += condition ? 0 : Bits<0, 14>(dwords); }
  [[noreturn]] void Unknown() { Stop("unknown packet 0x%08x", Word(0)); }

  // Pitch and slice size are in elements, not bytes. The height is derived from them: a slice of
  // 65536 elements with a pitch of 256 has 256 rows.
  Side Linear(u64 address, u32 log2ElementBytes, u32 pitch, u32 sliceElements, Point origin = {}) {
    // Must come before the layout is built, as the height is found by dividing by the pitch.
    if (pitch == 0 || log2ElementBytes > 4) Stop("the linear surface has no valid pitch or element size");
    AddressedSurface layout{.bitsPerElement = 8u << log2ElementBytes,
                            .pitch = pitch,
                            .height = std::max(sliceElements / pitch, 1u),
                            .slices = kAnySlices};
    layout.tileMode = TileMode::LinearGeneral;
    return {Surface(machine_, address, layout), origin};
  }

  Side Tiled(const TiledFields& fields, Point origin) {
    if (fields.log2ElementBytes > 4) Stop("the tiled surface has no valid element size");
    const u32 tilesPerRow = fields.pitchInTilesMinus1 + 1;
    // With pitchInTilesMinus1 = 31 and sliceTilesMinus1 = 1023, 1024 tiles in rows of 32 make 32
    // rows of tiles. Dividing before multiplying keeps the height a whole number of micro tiles.
    AddressedSurface layout{.bitsPerElement = 8u << fields.log2ElementBytes,
                            .pitch = tilesPerRow * kMicroTileWidth,
                            .height = (Bits<0, 22>(fields.sliceTilesMinus1) + 1) / tilesPerRow * kMicroTileHeight,
                            .slices = kAnySlices};
    layout.tileMode = TileModeOf(fields.arrayMode);
    layout.microType = MicroTileType(fields.microType);
    // Only macro-tiled modes use the register codes. For other modes they are not even checked, so
    // leftover values there do no harm.
    if (IsMacroTiled(layout.tileMode) && !FromRegisterCodes(fields.codes, layout.tileInfo))
      Stop("the tiling is not valid");
    return {Surface(machine_, fields.address, layout), origin};
  }

  // Both sides must have the same element size, which the callers ensure by using one
  // log2ElementBytes for the two. Each coordinate is resolved separately on each surface, so their
  // tilings may differ. A zero in any dimension copies nothing.
  static void CopyWindow(const Side& from, Side to, Point size) {
    const auto place = [](const Side& side, u32 x, u32 y, u32 z) {
      return ElementCoord{side.origin.x + x, side.origin.y + y, side.origin.z + z};
    };
    for (u32 z = 0; z < size.z; ++z) {
      for (u32 y = 0; y < size.y; ++y) {
        for (u32 x = 0; x < size.x; ++x) to.surface.Write(place(to, x, y, z), from.surface.Read(place(from, x, y, z)));
      }
    }
  }

  static void CopyEitherWay(const Side& tiled, const Side& linear, bool fromTiled, Point size) {
    CopyWindow(fromTiled ? tiled : linear, fromTiled ? linear : tiled, size);
  }

  // `dwords` of the linear surface, which has rows of `pitch` elements.
  void CopyRows(const TiledFields& fields, Point origin, u64 address, u32 pitch, u32 dwords, bool fromTiled) {
    // The product is formed before the shift, turning dwords into bytes and then into elements:
    // 100 dwords of 4-byte elements are 100 elements. With a pitch of 64 that makes one full row
    // and a rest of 36.
    const u32 elements = 4 * Bits<0, 20>(dwords) >> fields.log2ElementBytes;
    // Linear stops on a zero pitch, so this has to precede the divisions by pitch below.
    Side linear = Linear(address, fields.log2ElementBytes, pitch, elements), tiled = Tiled(fields, origin);
    CopyEitherWay(tiled, linear, fromTiled, {pitch, elements / pitch, 1});
    // Both origins move past the full rows, so that the rest lands at the start of the next row.
    // If nothing is left over, the last copy has zero width and does nothing.
    linear.origin.y += elements / pitch;
    tiled.origin.y += elements / pitch;
    CopyEitherWay(tiled, linear, fromTiled, {elements % pitch, 1, 1});
  }

  // The later format.

  void RunPacket() {
    constexpr u32 kNop = 0, kCopy = 1, kFence = 5, kConditional = 9, kFill = 11, kTimestamp = 0x20D;
    const u32 header = Word(0);
    switch (Bits<0, 8>(header)) {
      case kNop: return;
      case kCopy: return RunCopy(header);
      case kFence: return memory_.Write(Address(1), Word(3));
      case kConditional: {
        const u32 value = memory_.Read(Address(1));
        // Older generations test for nonzero and take the skip count from word 3. Newer ones
        // compare with word 3 and take it from word 4. Word 4 must not be read for the older ones,
        // or their packet would become one dword too long.
        if (!HasNewEncoding(machine_.generation)) return SkipUnless(value != 0, Word(3));
        return SkipUnless(value == Word(3), Word(4));
      }
      case kFill:
        // Without bit 31 only the low byte of the value counts and is repeated: 0xAB fills with
        // 0xABABABAB.
        return memory_.Fill(Address(1), Bit<31>(header) ? Word(3) : u8(Word(3)) * 0x01010101u, Bits<0, 22>(Word(4)));
      default:
        // The whole header has to match here, not just its low byte as in the other cases.
        if (header != kTimestamp) Unknown();
        // The clock advances before it is written, so successive timestamps differ even if no
        // other work lies between them.
        return memory_.Write(Address(1), ++machine_.clock);
    }
  }

  static void ReadTiling(TiledFields& fields, u32 word) {
    fields.log2ElementBytes = Bits<0, 3>(word);
    fields.arrayMode = Bits<3, 4>(word);
    fields.microType = Bits<8, 3>(word);
    fields.codes = {Bits<21, 2>(word), Bits<15, 2>(word), Bits<18, 2>(word),
                    Bits<24, 2>(word), Bits<11, 3>(word), Bits<26, 5>(word)};
  }

  // Six dwords: the address, the origin, the sizes and the tiling.
  TiledFields WindowFields(u32 first) {
    // The pitch shares its word with the z origin, which WindowOrigin takes from the low bits.
    TiledFields fields{Address(first), Bits<16, 12>(Word(first + 3)), Word(first + 4)};
    ReadTiling(fields, Word(first + 5));
    return fields;
  }
  Point WindowOrigin(u32 first) { return PointOf(Word(first + 2), Word(first + 3)); }

  Side LinearWindow(u32 first, u32 log2ElementBytes) {
    return Linear(Address(first), log2ElementBytes, Bits<16, 14>(Word(first + 3)) + 1, Bits<0, 28>(Word(first + 4)) + 1,
                  WindowOrigin(first));
  }

  // The new generations store each size less one unit.
  Point WindowSize(u32 first, u32 unit = 1) {
    // On the new generations a stored 0 means one unit in x and y and one slice in z. On the older
    // ones the fields are the sizes themselves, and 0 copies nothing.
    const Point size = PointOf(Word(first), Word(first + 1));
    return HasNewEncoding(machine_.generation) ? Point{size.x + unit, size.y + unit, size.z + 1} : size;
  }

  void RunCopy(u32 header) {
    constexpr u32 kBytes = 0, kRows = 1, kLinearWindow = 4, kTiledWindow = 5, kTiledToTiled = 6;
    switch (Bits<8, 8>(header)) {
      // The two addresses fill words 3 to 6, so the packet is seven dwords long although word 2 is
      // never read.
      case kBytes: return memory_.Copy(Address(5), Address(3), Bits<0, 22>(Word(1)));
      case kRows: {
        TiledFields fields{Address(1), Bits<0, 11>(Word(3)), Word(4)};
        ReadTiling(fields, Word(5));
        // The field holds the row's bytes less one: 1023 with 4-byte elements gives 1024 >> 2 =
        // 256 elements. A row smaller than one element gives 0, which Linear refuses.
        const u32 pitch = (Bits<0, 19>(Word(10)) + 1) >> fields.log2ElementBytes;
        return CopyRows(fields, PointOf(Word(6), Word(7)), Address(8), pitch, Word(11), Bit<31>(header));
      }
      case kLinearWindow:
        return CopyWindow(LinearWindow(1, Bits<29, 3>(header)), LinearWindow(6, Bits<29, 3>(header)), WindowSize(11));
      case kTiledWindow: {
        const TiledFields fields = WindowFields(1);
        return CopyEitherWay(Tiled(fields, WindowOrigin(1)), LinearWindow(7, fields.log2ElementBytes), Bit<31>(header),
                             WindowSize(12));
      }
      case kTiledToTiled: {
        const TiledFields from = WindowFields(1);
        TiledFields to = WindowFields(7);
        // The source decides the element size and micro-tile type for both sides, whatever the
        // destination's tiling word says. The destination keeps its own array mode and tile codes.
        to.log2ElementBytes = from.log2ElementBytes;
        to.microType = from.microType;
        return CopyWindow(Tiled(from, WindowOrigin(1)), Tiled(to, WindowOrigin(7)), WindowSize(13, kMicroTileWidth));
      }
      default: Unknown();
    }
  }

  // The format of generation 13.

  void RunOldPacket() {
    constexpr u32 kCopy = 0x3, kFence = 0x6, kConditional = 0xC, kFill = 0xD, kNop = 0xF;
    const u32 header = Word(0);
    switch (header >> 28) {
      case kNop: return;
      case kCopy: return RunOldCopy(header);
      // The two lowest address bits are dropped, so the write falls on a dword boundary.
      case kFence: return memory_.Write(AlignDown(OldAddress(1, 2), 4), Word(3));
      case kConditional: return SkipUnless(memory_.Read(OldAddress(1, 2)) != 0, header);
      // The high address byte sits in bits 16 to 23 of word 3, so OldAddress does not fit here.
      // The header counts dwords, hence the factor 4.
      case kFill: return memory_.Fill(Make64(Word(1), Bits<16, 8>(Word(3))), Word(2), 4 * Bits<0, 20>(header));
      default:
        // An all-zero header passes as a packet of one dword, so zero padding is stepped over word
        // by word.
        if (header != 0) Unknown();
    }
  }

  // Bank count, tile split and micro-tile type lie in different places from packet to packet, so they come as
  // arguments.
  TiledFields OldFields(u32 address, u32 sizes, u32 tiling, u32 banks, u32 tileSplit, u32 microType) {
    const u32 word = Word(tiling), slice = Word(sizes + 1);
    // The address is stored in units of 256 bytes: 0x01234567 means 0x123456700. Widening before
    // the shift keeps the top eight bits.
    return {u64{Word(address)} << 8,
            Bits<0, 11>(Word(sizes)),
            slice,
            Bits<24, 3>(word),
            Bits<27, 4>(word),
            microType,
            {banks, Bits<18, 2>(word), Bits<21, 2>(word), Bits<16, 2>(word), tileSplit, Bits<26, 5>(slice)}};
  }
  // The word layout shared by the row copy and the tiled window copy.
  TiledFields OldFields() {
    return OldFields(1, 3, 2, Bits<25, 2>(Word(6)), Bits<21, 3>(Word(6)), Bits<27, 2>(Word(6)));
  }
  Point OldOrigin() { return {Bits<0, 14>(Word(5)), Bits<0, 14>(Word(6)), Bits<18, 11>(Word(5))}; }

  Side OldLinearWindow(u32 first, u32 log2ElementBytes) {
    // Pitch and slice size are stored in bytes here, without the less-one encoding. The pitch lies
    // above the address byte in the same word: 1024 bytes of 4-byte elements give 256.
    return Linear(OldAddress(first, first + 1), log2ElementBytes, Word(first + 1) >> 13 >> log2ElementBytes,
                  Word(first + 2) >> log2ElementBytes);
  }

  void RunOldCopy(u32 header) {
    constexpr u32 kDwords = 0x00, kBytes = 0x40, kRows = 0x08, kLinearWindow = 0x41, kTiledWindow = 0x49,
                  kTiledToTiled = 0x4D;
    switch (Bits<20, 7>(header)) {
      // This case and the next differ only in the unit of the header's count, dwords here and
      // bytes there.
      case kDwords: return memory_.Copy(OldAddress(1, 3), OldAddress(2, 4), 4 * Bits<0, 20>(header));
      case kBytes: return memory_.Copy(OldAddress(1, 3), OldAddress(2, 4), Bits<0, 20>(header));
      case kRows: {
        const TiledFields fields = OldFields();
        // The packet has no pitch for the linear side, so its rows are as wide as the tiled
        // surface.
        const u32 pitch = (fields.pitchInTilesMinus1 + 1) * kMicroTileWidth;
        return CopyRows(fields, OldOrigin(), OldAddress(7, 8), pitch, header, Bit<31>(Word(2)));
      }
      case kLinearWindow: {
        const u32 log2ElementBytes = Bits<29, 3>(Word(8));
        return CopyWindow(OldLinearWindow(1, log2ElementBytes), OldLinearWindow(4, log2ElementBytes),
                          PointOf(Word(7), Word(8)));
      }
      case kTiledWindow: {
        const TiledFields fields = OldFields();
        return CopyEitherWay(Tiled(fields, OldOrigin()), OldLinearWindow(7, fields.log2ElementBytes), Bit<31>(Word(2)),
                             PointOf(Word(10), Word(11)));
      }
      case kTiledToTiled: {
        // The source's coordinates are in the high halves.
        const auto side = [&](u32 first, u32 shift) {
          // Both sides read this one word, which gives them the same element size and array mode.
          // Address, pitch and slice word are their own.
          const u32 tiling = Word(7);
          return Tiled(OldFields(first, first + 1, 7, Bits<7, 2>(tiling), Bits<3, 3>(tiling), Bits<9, 2>(tiling)),
                       {Bits<0, 14>(Word(8) >> shift), Bits<0, 14>(Word(9) >> shift), Bits<0, 11>(Word(10) >> shift)});
        };
        return CopyWindow(side(1, 16), side(4, 0), PointOf(Word(11), Word(12)));
      }
      default: Unknown();
    }
  }

  Machine& machine_;
  Memory& memory_;
  u64 packet_ = 0;
  u64 end_ = 0;
  // Length of the current packet so far, including any dwords a conditional skips.
  u32 dwords_ = 0;
};

}  // namespace

// Each call gets a fresh engine, so only what is kept in the machine, such as its clock and
// memory, carries over between buffers.
void RunCopyCommands(Machine& machine, CommandBuffer commands) { CopyEngine(machine).Run(commands); }

}  // namespace qor::gpu
