// Records the blit library's work for one engine slot: the packets of the graphics and compute engines, and the
// sequences that frame an operation.
#pragma once

#include "driver/blit/core/blit_device.h"
#include "driver/blit/core/linear_operations.h"
#include "driver/blit/hwl/draw_state.h"
#include "driver/pm4/blit_packet_writer.h"

namespace qor {

// What the preparation of an operation puts in place of the caller's records.
struct BlitScratch {
  static constexpr u32 kMaxRectangleDwords = 16384;

  // A draw's rectangles as its vertex shader reads them: a count, the targets' rectangles, the sources'.
  std::array<u32, 2 * kMaxRectangleDwords + 4> rectangleData;
  std::array<BlitRect, kMaxFoldedRects> destRects;
  BlitRect sourceRect;
  std::array<BlitSurface, 2> sources;
  BlitSurface depthTarget;
  BlitSurface hierDepthBuffer;  // a buffer over the depth target's hierarchical depth, which a clear fills
};

// Family 110 has no colour tiling that matches its split depth tilings, so the last two entries of its tile-mode table
// are programmed as needed.
struct SpareTileModes {
  static constexpr i32 kFirstIndex = 30;

  u32 firstInUse = 0;                         // the word in the first; 0: it is free
  std::array<std::optional<u32>, 2> pending;  // for the next graphics operation to write
};

// A writer takes just the dwords of its packet, for which its caller has reserved room, and registers the addresses in
// it with the client. Without room it writes nothing.
class BlitAuxSurfaceCache;

class BlitEngineContext {
 public:
  BlitEngineContext(BlitDevice& device, CmdStream* stream, CmdStream* dmaStream)
      : device_(device), stream_(stream), dmaStream_(dmaStream) {}

  BlitDevice& Device() const { return device_; }
  CmdStream* Stream() const { return stream_; }
  CmdStream* DmaStream() const { return dmaStream_; }
  // Applies to draws and dispatches: no packet of the memory mover or the copy engine reads the predicate.
  void SetPredicated(bool on) { predicate_.Set(pm4::PacketFlag::Predicated, on); }
  bool IsPredicated() const { return predicate_.Has(pm4::PacketFlag::Predicated); }
  // While the GPU may still run what either stream last submitted, or the engine's last packets wait in the buffer
  // being recorded, and so may read the engine's own surfaces.
  bool IsBusy() const;
  BlitResult ReleaseSurfaceMemory() { return device_.ReleaseGpuMemory(ditherSurface.memory); }
  // The surfaces that the engine makes for itself; null when it has none. The client owns it.
  BlitAuxSurfaceCache* AuxCache() const { return auxCache_; }
  void SetAuxCache(BlitAuxSurfaceCache* cache) { auxCache_ = cache; }

  // Registers.
  void WriteSetContextReg(pm4::ContextReg reg, u32 value);
  void WriteSetShRegs(pm4::ShReg first, pm4::Dwords values);
  // With the allocations whose addresses the values hold.
  void WriteSetShRegs(pm4::ShReg first, pm4::Dwords values, std::span<const BlitReference> references);
  // With the allocation whose whole address the values hold: its halves are registered as the device asks.
  void WriteSetShRegs(pm4::ShReg first, pm4::Dwords values, const BlitWideReference& reference);
  void WriteSetContextRegs(pm4::ContextReg first, pm4::Dwords values, std::span<const BlitReference> references = {});
  void WriteSetConfigReg(pm4::ConfigReg reg, u32 value);
  // Points two user-data registers at what EmbedData has placed.
  void WriteSetShRegOffset(pm4::ShReg reg, u32 byteOffset, u32 index);
  void WriteRawPacket(u32 header, u32 first, pm4::Dwords rest);
  void WriteClearState();
  void WriteContextControl(bool load, u32 shadows);

  // Work.
  void WriteDrawPreamble(u32 primitiveType, u32 grouping);
  void WriteNumInstances();
  void WriteDispatch(u32 groupsX, u32 groupsY);
  void WriteDraw(u32 vertexCount);

  // Flow.
  u32 NopHeader(u32 dwords) const { return pm4::BlitPacketWriter::NopHeader(device_.Packets(), dwords); }
  void WritePredExec(u32 gpuMask, u32 dwords);
  void WriteCondExec(BlitMemory condition, u32 dwords);
  // Writes 1 to `destination`, which is in the same allocation, unless the polled dword equals `reference`.
  void WriteCondWrite(BlitMemory polled, GpuAddress destination, u32 reference);
  // What lies between the two is skipped, unless the kernel rewrites the skip header for the allocation's sake.
  u32* BeginSkipBlock(GpuAllocation* allocation);
  void EndSkipBlock(u32* skipHeader);
  // Places data where a shader can read it, at a multiple of `alignment` dwords unless that is 0. Answers its offset in
  // bytes from the start of the command buffer.
  std::optional<u32> EmbedData(pm4::Dwords data, u32 alignment);

  // Memory.
  void WriteData(BlitMemory destination, pm4::Dwords data, pm4::DataDestination kind, pm4::Stage stage);
  u32 CpDmaDwords() const { return pm4::BlitPacketWriter::MoveDwords(device_.Chip().isNewest); }
  void WriteCpDma(const pm4::MoveRequest& request, GpuAllocation* destination, GpuAllocation* source);

  // Synchronisation.
  void WriteEventWrite(pm4::Event event);
  void WritePfpSyncMe();
  void WriteEndOfPipeFence(BlitMemory fence);
  void WriteReleaseMemFence(BlitMemory fence);
  void WriteWaitFence(BlitMemory fence);
  u32 SurfaceSyncDwords() const { return UsesAcquireForm() ? 7 : 5; }
  // The base and the size count blocks of 256 bytes. Without an allocation it is all memory.
  void WriteSurfaceSync(Flags<pm4::CacheAction> actions, GpuAllocation* allocation = nullptr, u64 base = 0,
                        u64 size = 0);

  // The frame of an operation (framing.cpp).
  void WaitForIdle();
  void BeginOperation(const BlitOperation& op);
  void BeginGraphicsOperation(const BlitOperation& op);
  void BeginOperationSync(const BlitOperation& op);
  void EndOperationSync(const BlitOperation& op);
  void EndComputeOperation(const BlitOperation& op);
  void WriteDefaultContextState();
  void WriteComputeDefaults();
  // The draw's render state (draw_setup.cpp).
  void WriteStateImage();

  BlitScratch scratch;
  BlitDrawState draw;
  SpareTileModes spareTileModes;
  BlitSurface ditherSurface;

 private:
  pm4::BlitPacketWriter Packet(u32 dwords, std::initializer_list<BlitWideReference> references = {});
  std::span<u32> CommandSpace(u32 dwords);
  pm4::BlitPacketWriter ReferencingPacket(u32 dwords, std::span<const BlitReference> references);
  bool UsesAcquireForm() const { return device_.Chip().isLater && device_.Has(BlitOption::ComputeEngines); }
  void WritePendingTileModes();
  void WriteExplicitDefaults();

  BlitDevice& device_;
  BlitAuxSurfaceCache* auxCache_ = nullptr;
  CmdStream* const stream_;
  CmdStream* const dmaStream_;
  std::optional<u32> lastWrittenBuffer_;  // the fence id of the buffer of `stream_` that the engine last wrote into
  Flags<pm4::PacketFlag> predicate_;
};

}  // namespace qor
