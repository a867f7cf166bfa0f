// Writes the packets of the copy engine, which has an older and a newer format of its own.
#pragma once

#include <array>
#include <optional>

#include "common/bits.h"
#include "driver/formats/addressing/tile_mode.h"
#include "driver/formats/addressing/tile_registers.h"
#include "driver/pm4/dword_writer.h"
#include "interface/handles.h"

namespace qor::pm4 {

// The code by which copy packets and the depth target's registers name a tile mode.
u32 ToHwTileMode(TileMode mode);

// One side of a copy, and the corner of the window in it. Sizes and coordinates count elements.
struct CopySurface {
  GpuAddress address = 0;  // of slice 0, or of the window's slice where the packet has no field for it
  u32 pitch = 0;
  u32 height = 0;
  u32 elementBytes = 0;
  u32 x = 0, y = 0, slice = 0;

  // Of a tiled surface.
  ArrayMode arrayMode = ArrayMode::LinearGeneral;
  MicroTileType microType = MicroTileType::Display;
  TileInfoCodes tiling;
};

enum class CopyDirection : u32 { ToTiled, FromTiled };

class CopyWriter : public DwordWriter {
 public:
  using DwordWriter::DwordWriter;

  bool OldFormat() const { return format_.lacksNewPacketSet; }

  void Nop(u32 dwords);
  static constexpr u32 kFenceDwords = 4;
  void WriteFence(GpuAddress address, u32 value);
  // The low half is written first.
  void WriteFence64(GpuAddress address, u64 value);
  // Only the newer format has it.
  void WriteTimestamp(GpuAddress address);
  // Runs the next `dwords` only if the dword at `condition` is not 0, or, on an engine that compares, equals
  // `reference`. Either way a dword of 0 or 1 says whether they run.
  void ConditionalExecute(GpuAddress condition, u32 dwords, u32 reference = 1);
  bool ComparesConditions() const { return !OldFormat() && format_.writeBackCache; }
  u32 ConditionalExecuteDwords() const { return OldFormat() ? 3 : ComparesConditions() ? 5 : 4; }

  // What one packet of each kind can copy.
  u32 MaxByteCopy() const { return LowMask(OldFormat() ? 20 : 22); }
  static constexpr u32 kMaxDwordCopy = 4 * LowMask(20);

  void CopyBytes(GpuAddress destination, GpuAddress source, u32 byteCount);
  // The addresses and the count are multiples of 4. No code tells what the flag does.
  void CopyDwords(GpuAddress destination, GpuAddress source, u32 byteCount, bool flag = false);
  // `dwords` of whole rows, from the tiled surface's row `y` on. The linear rows begin at their surface's address.
  void CopyRows(const CopySurface& tiled, const CopySurface& linear, CopyDirection direction, u32 dwords);
  // The address and the count are multiples of 4, the count at most kMaxDwordCopy.
  void FillDwords(GpuAddress destination, u32 value, u32 byteCount);

  // Windows of one slice.
  void CopyLinearWindow(const CopySurface& destination, const CopySurface& source, u32 width, u32 height);
  void CopyTiledWindow(const CopySurface& tiled, const CopySurface& linear, CopyDirection direction, u32 width,
                       u32 height);
  // The two sides have one element size and micro-tile type. The older format places the window by whole micro tiles
  // and the newest chips count its size in them: there the bits below a micro tile are dropped. The older format keeps
  // this many bits of each slice.
  static constexpr u32 kOldSliceBits = 11;
  void CopyBetweenTiled(const CopySurface& destination, const CopySurface& source, u32 width, u32 height);

  // Two packets that set state of the engine, with words whose meaning is not known.
  void WriteStateA(const std::array<u32, 5>& words);
  void WriteStateB(const std::array<u32, 4>& first, const std::array<u32, 4>& second);

 private:
  void OldTiledSide(const CopySurface& tiled, CopyDirection direction);
  void OldLinearSide(const CopySurface& linear);
  void TiledSide(const CopySurface& tiled, u32 tilingWord);
  void LinearSide(const CopySurface& linear, std::optional<u32> slice);
  void WindowSize(u32 width, u32 height);
};

}  // namespace qor::pm4
