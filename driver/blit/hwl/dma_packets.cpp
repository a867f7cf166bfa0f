/*
 * Turns the copies, fills and conditions of the copy engine into packets, each with the references
 * that tell the client which dwords hold addresses. A writer first checks for room, then registers
 * its references, and last takes the space and has a BlitCopyWriter encode the packet. Without
 * room it does neither, and reports nothing. The dword positions count from the packet's header at
 * 0 and differ between family 110 and the later chips, so they must change together with the
 * encoding and the size table.
 */
#include "driver/blit/hwl/dma_packets.h"

#include "driver/blit/hwl/reference_kinds.h"
#include "driver/pm4/register_fields.h"

namespace qor {

using namespace blit_reference;
using namespace pm4;
using Kind = ReferenceKind;

namespace {

// Callers reserve by these sizes and the writers check and allocate by them, and a condition uses
// them as the length it guards. A wrong entry would therefore upset the packets that follow as
// well.
DmaPacketSizes SizesFor(const BlitChip& chip) {
  if (!chip.isLater)
    return {.copy = 5, .rows = 9, .linearWindow = 9, .tiledWindow = 12, .betweenTiled = 13, .condition = 3, .fill = 4};
  return {.copy = 7,
          .rows = 12,
          .linearWindow = 13,
          .tiledWindow = 14,
          .betweenTiled = 15,
          .condition = chip.isNewest ? 5u : 4u,
          .fill = 5};
}

// The tile bits are widened before the shift, so that none is lost above 32 bits. The shift binds
// tighter than the OR.
GpuAddress SwizzledAddress(const BlitSurface& surface) {
  return surface.memory.address | u64{surface.tileBits} << kBaseAddressShift;
}

// A side's own flag word for the client is the plane bit of its surface, in its place.
u32 OwnFlags(const BlitSurface& surface) { return (surface.flags & BlitSurfaceFlag::Secondary).Bits(); }

}  // namespace

DmaPackets::DmaPackets(BlitDevice& device, CmdStream& stream, u32 destinationFlags)
    : device_(device),
      stream_(stream),
      destinationFlags_(destinationFlags),
      later_(device.Chip().isLater),
      sizes_(SizesFor(device.Chip())) {}

// Takes the space without looking, so each caller has to pass HasRoom first.
BlitCopyWriter DmaPackets::Packet(u32 dwords) {
  return {device_.Packets(), device_.AllocateCommandSpace(stream_, dwords)};
}

// The table of the later chips does not hold the shape of the macro tiles, and family 110 knows no linear slices.
CopySurface DmaPackets::Describe(DmaWindow window) const {
  const BlitSurface& surface = window.surface;
  const BlitTileEntry entry = device_.Tiling().EntryOf(surface);
  const bool tiled = device_.Tiling().IsTiled(surface);
  // Only a tiled surface carries its tile bits in the address; a linear one is named by its plain
  // address.
  return {.address = tiled ? SwizzledAddress(surface) : surface.memory.address,
          .pitch = surface.pitch,
          .height = surface.alignedHeight,
          .elementBytes = device_.Formats().ElementBytes(surface.format),
          .x = window.x,
          .y = window.y,
          .slice = tiled || later_ ? surface.sliceOffset : 0,
          .arrayMode = entry.arrayMode,
          .microType = entry.microType,
          .tiling = later_ ? surface.tiling : entry.codes};
}

void DmaPackets::Reference(BlitMemory memory, Access access, u32 lowDword, u32 flags) {
  const bool writes = access == Access::Write;
  // For packets whose high dword directly follows the low one. ReferenceCopy and Fill spell out
  // their positions because family 110 parts the two there.
  device_.ReferenceAllocation(stream_, {memory, writes ? kCopyWrite : kCopyRead, lowDword,
                                        writes ? kCopyWriteHigh : kCopyReadHigh, lowDword + 1, flags});
}

void DmaPackets::ReferenceTiled(const BlitSurface& surface, Access access, u32 dword, u32 flags) {
  // The later chips hold the full swizzled address in two dwords. Family 110 has a single dword
  // with the shifted base, hence one narrow reference straight to the client.
  if (later_) return Reference({surface.memory.allocation, SwizzledAddress(surface)}, access, dword, flags);
  const Kind kind = access == Access::Write ? Kind::ShiftedBase83 : Kind::ShiftedBase86;
  device_.Callbacks().referenceAllocation(
      stream_, {surface.memory.allocation, BaseOf(SwizzledAddress(surface)), kind, dword, flags});
}

// Family 110 knows a linear window by the address of its corner.
void DmaPackets::ReferenceWindow(const BlitSurface& surface, const CopySurface& side, Access access, u32 dword,
                                 u32 flags) {
  // With a pitch of 256 and 4-byte elements, the corner x = 16, y = 2 lies (2 * 256 + 16) * 4 =
  // 2112 bytes in. On the later chips the reference names the start of the surface.
  const u64 corner = later_ ? 0 : (u64{side.y} * side.pitch + side.x) * side.elementBytes;
  Reference(surface.memory + corner, access, dword, flags);
}

void DmaPackets::ReferenceCopy(BlitMemory destination, BlitMemory source, bool bytes) {
  // Family 110 puts both low dwords first: destination 1, source 2, then destination high 3 and
  // source high 4. The later chips keep each pair together, the source at 3 and 4 and the
  // destination at 5 and 6.
  device_.ReferenceAllocation(
      stream_, {source, bytes ? kByteRead : kCopyRead, later_ ? 3u : 2u, bytes ? kByteReadHigh : kCopyReadHigh, 4});
  device_.ReferenceAllocation(stream_, {destination, bytes ? kByteWrite : kCopyWrite, later_ ? 5u : 1u,
                                        bytes ? kByteWriteHigh : kCopyWriteHigh, later_ ? 6u : 3u, destinationFlags_});
}

void DmaPackets::CopyBytes(BlitMemory destination, BlitMemory source, u32 bytes) {
  // Tested before the references, so that the client never hears of an address whose packet is not
  // written.
  if (!HasRoom(sizes_.copy)) return;
  ReferenceCopy(destination, source, true);
  Packet(sizes_.copy).CopyBytes(destination.address, source.address, bytes);
}

void DmaPackets::CopyDwords(BlitMemory destination, BlitMemory source, u32 bytes) {
  if (!HasRoom(sizes_.copy)) return;
  ReferenceCopy(destination, source, false);
  Packet(sizes_.copy).CopyDwords(destination.address, source.address, bytes);
}

void DmaPackets::CopyTiled(const BlitSurface& tiled, u32 firstRow, const BlitSurface& linear, GpuAddress linearAddress,
                           u32 dwords, CopyDirection direction) {
  if (!HasRoom(sizes_.rows)) return;
  const bool toTiled = direction == CopyDirection::ToTiled;
  CopySurface rows = Describe({linear});
  // The linear side starts at the caller's row rather than at the start of the surface, and the
  // reference below must name that same address. The tiled side is moved by its row number
  // instead.
  rows.address = linearAddress;
  Reference({linear.memory.allocation, linearAddress}, toTiled ? Access::Read : Access::Write, later_ ? 8 : 7,
            OwnFlags(linear));
  ReferenceTiled(tiled, toTiled ? Access::Write : Access::Read, 1, OwnFlags(tiled));
  Packet(sizes_.rows).CopyRows(Describe({tiled, 0, firstRow}), rows, direction, dwords);
}

void DmaPackets::CopyTiledWindow(DmaWindow tiled, DmaWindow linear, u32 width, u32 height, CopyDirection direction) {
  if (!HasRoom(sizes_.tiledWindow)) return;
  const bool toTiled = direction == CopyDirection::ToTiled;
  const Access linearAccess = toTiled ? Access::Read : Access::Write,
               tiledAccess = toTiled ? Access::Write : Access::Read;
  CopySurface window = Describe(linear);
  // The linear window is always described at slice 0, whereas the tiled side keeps its own slice.
  window.slice = 0;
  // On the later chips each side carries the flags of its own surface. On family 110 the written
  // side gets the destination flags and the read side 0.
  ReferenceWindow(linear.surface, window, linearAccess, 7, later_ ? OwnFlags(linear.surface) : FlagsFor(linearAccess));
  ReferenceTiled(tiled.surface, tiledAccess, 1, later_ ? OwnFlags(tiled.surface) : FlagsFor(tiledAccess));
  Packet(sizes_.tiledWindow).CopyTiledWindow(Describe(tiled), window, direction, width, height);
}

void DmaPackets::CopyLinearWindow(DmaWindow source, DmaWindow destination, u32 width, u32 height) {
  if (!HasRoom(sizes_.linearWindow)) return;
  const CopySurface from = Describe(source), to = Describe(destination);
  ReferenceWindow(source.surface, from, Access::Read, 1, 0);
  // The destination address stands at dword 6 on the later chips and at 4 on family 110; the
  // source is at 1 on both.
  ReferenceWindow(destination.surface, to, Access::Write, later_ ? 6 : 4, destinationFlags_);
  Packet(sizes_.linearWindow).CopyLinearWindow(to, from, width, height);
}

void DmaPackets::CopyTiledToTiled(DmaWindow source, DmaWindow destination, u32 width, u32 height) {
  if (!HasRoom(sizes_.betweenTiled)) return;
  ReferenceTiled(source.surface, Access::Read, 1, 0);
  ReferenceTiled(destination.surface, Access::Write, later_ ? 7 : 4, destinationFlags_);
  Packet(sizes_.betweenTiled).CopyBetweenTiled(Describe(destination), Describe(source), width, height);
}

void DmaPackets::CondExec(BlitMemory condition, u32 dwords) {
  if (!HasRoom(sizes_.condition)) return;
  // Only the address of the condition is registered here. The `dwords` that follow are guarded as
  // a block, so the caller must write exactly that much next.
  device_.ReferenceAllocation(stream_, {condition, kCopyCondition, 1, kCopyConditionHigh, 2});
  Packet(sizes_.condition).ConditionalExecute(condition.address, dwords);
}

void DmaPackets::Fill(BlitMemory destination, u32 bytes, u32 value, bool byteFill) {
  if (!HasRoom(sizes_.fill)) return;
  // Family 110 has the high part of the address at dword 3, apart from the low part at 1; the
  // later chips have them at 1 and 2.
  device_.ReferenceAllocation(
      stream_, later_ ? BlitWideReference{destination, kByteWrite, 1, kByteWriteHigh, 2, destinationFlags_}
                      : BlitWideReference{destination, kOldFill, 1, kOldFillHigh, 3, destinationFlags_});
  BlitCopyWriter out = Packet(sizes_.fill);
  // A byte fill on family 110 is still written as dwords, which is why CopyEngineJob::Validate
  // refuses sizes and addresses there that are not multiples of 4.
  later_&& byteFill ? out.FillBytes(destination.address, value, bytes)
                    : out.FillDwords(destination.address, value, bytes);
}

// Both formats take a dword of 0 for a packet that does nothing.
void DmaPackets::Nop() {
  constexpr u32 kNop = 0;
  if (HasRoom(1)) Packet(1).Append({kNop});
}

}  // namespace qor
