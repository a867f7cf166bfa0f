// The blit library's packets for the copy engine.
#pragma once

#include "driver/blit/core/blit_device.h"
#include "driver/pm4/blit_packet_writer.h"

namespace qor {

// A corner of a window.
struct DmaWindow {
  const BlitSurface& surface;
  u32 x = 0;
  u32 y = 0;
};

struct DmaPacketSizes {
  u32 copy, rows, linearWindow, tiledWindow, betweenTiled, condition, fill;
};

// The caller reserves the room. Each writer registers the addresses in its packet with the client; without room it
// registers none and writes nothing.
class DmaPackets {
 public:
  // `destinationFlags` go into the references to the memory that is written.
  DmaPackets(BlitDevice& device, CmdStream& stream, u32 destinationFlags);

  // In dwords.
  const DmaPacketSizes& Sizes() const { return sizes_; }

  void CopyBytes(BlitMemory destination, BlitMemory source, u32 bytes);
  void CopyDwords(BlitMemory destination, BlitMemory source, u32 bytes);
  // Whole rows, which begin at `linearAddress` in the linear surface.
  void CopyTiled(const BlitSurface& tiled, u32 firstRow, const BlitSurface& linear, GpuAddress linearAddress,
                 u32 dwords, pm4::CopyDirection direction);
  void CopyTiledWindow(DmaWindow tiled, DmaWindow linear, u32 width, u32 height, pm4::CopyDirection direction);
  void CopyLinearWindow(DmaWindow source, DmaWindow destination, u32 width, u32 height);
  void CopyTiledToTiled(DmaWindow source, DmaWindow destination, u32 width, u32 height);
  void CondExec(BlitMemory condition, u32 dwords);
  // Family 110 fills only dwords.
  void Fill(BlitMemory destination, u32 bytes, u32 value, bool byteFill);
  void Nop();

 private:
  enum class Access { Read, Write };

  bool HasRoom(u32 dwords) const { return device_.HasRoom(stream_, dwords); }
  pm4::BlitCopyWriter Packet(u32 dwords);
  pm4::CopySurface Describe(DmaWindow window) const;
  void Reference(BlitMemory memory, Access access, u32 lowDword, u32 flags);
  void ReferenceTiled(const BlitSurface& surface, Access access, u32 dword, u32 flags);
  void ReferenceWindow(const BlitSurface& surface, const pm4::CopySurface& side, Access access, u32 dword, u32 flags);
  void ReferenceCopy(BlitMemory destination, BlitMemory source, bool bytes);
  u32 FlagsFor(Access access) const { return access == Access::Write ? destinationFlags_ : 0; }

  BlitDevice& device_;
  CmdStream& stream_;
  const u32 destinationFlags_;
  const bool later_;
  const DmaPacketSizes sizes_;
};

}  // namespace qor
