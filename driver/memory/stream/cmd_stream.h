// A command stream of the core device: commands for one engine, with the allocations that they use. It always has an
// open buffer, and submits that whenever it is full. The hardware layer's class adds the packets.
#pragma once

#include <atomic>

#include "driver/memory/stream/chunk_manager.h"
#include "driver/memory/stream/semaphore_ring.h"
#include "driver/memory/stream/stream_fence.h"
#include "driver/memory/stream/stream_owner.h"
#include "driver/memory/stream_set.h"
#include "driver/services/trace/flush_reason.h"

namespace qor {

// What a reservation lacked. Any of them means that the stream was flushed.
enum class Shortage : u32 { Dwords = 1 << 0, PatchEntries = 1 << 1, AllocationEntries = 1 << 2 };
QOR_FLAGS(Shortage)

// One thread at a time fills a stream. Any may ask about its fence.
class CmdStream : public SubmissionStream {
 public:
  CmdStream(StreamOwner& device, const StreamDesc& desc);
  // The stream has left its device's set, and its work is complete.
  virtual ~CmdStream();

  HResult Init();
  // Forgets the modes and the preambles' sizes, and begins the buffer again where its chunk manager can take it back,
  // which none of the driver's own can: with them this always fails.
  HResult Reset();
  // Hands the stream's buffers to another manager, once the open buffer of the one before has been submitted.
  HResult UseChunkManager(Owned<CmdStreamChunkManager> manager);
  // What the stream's class keeps of the open buffer, once that has been taken back.
  virtual HResult ResetState() { return HResult::Ok; }

  StreamOwner& Device() const { return device_; }
  const StreamDesc& Desc() const { return desc_; }
  bool HasSubStream(SubStream subStream) const { return ToUnderlying(subStream) < desc_.subStreamCount; }
  CmdStreamChunkManager& Chunks() const { return *chunks_; }
  const KernelContext& Context() const { return chunks_->Context(); }

  // Room. Both flush if need be, and then write the preambles that the buffer lacks.
  Flags<Shortage> Reserve(u32 dwords, u32 entries = 0, SubStream subStream = SubStream::Main);
  Flags<Shortage> ReserveAllSubStreams(const StreamRoom& room);
  u32 FreeDwords(SubStream subStream = SubStream::Main) const;
  u32 FreeEntries() const;
  // Makes each entry that is reserved count four, as wrapped allocations need.
  void ReserveForAddressEntries() { entriesPerReserved_ = 4; }
  // Grows the buffers that were too small more than `threshold` times since the last call.
  void AdaptChunkSizes(u32 threshold);

  // Reserves, and answers the room; Advance then takes what was written there. When not even a fresh buffer has the
  // room, the answer is empty and the runtime has been told.
  std::span<u32> GetSpace(u32 dwords, u32 entries = 0, SubStream subStream = SubStream::Main);
  void Advance(u32 dwords, SubStream subStream = SubStream::Main) { chunks_->Area(subStream).next += dwords; }
  u32* WritePointer(SubStream subStream = SubStream::Main) const { return chunks_->Area(subStream).next; }

  // Never flushes: it comes after the reservation for the commands that use the allocation. Does nothing for null.
  void AddAllocationReference(GpuAllocation* allocation, AllocationReference reference);

  // These three answer whether there was anything to submit. A submission that fails is reported to the runtime.
  bool Flush(FlushReason reason, SubStream subStream = SubStream::Main);
  // Submits also an empty buffer.
  bool FlushAlways(FlushReason reason);
  bool FlushWithReference(GpuAllocation& allocation);
  // Submits the open buffer if it is the one named.
  HResult WaitForFence(u32 fenceId);
  // For all that has been submitted.
  HResult WaitUntilIdle() { return fence_.Wait(OpenFenceId() - 1); }

  u32 OpenFenceId() const final { return fence_.OpenId(); }
  // The buffer before whose submission the stream last waited for its semaphores and peers.
  u32 LastWaitFenceId() const { return lastWaitFenceId_; }
  bool IsFenceComplete(u32 fenceId) final { return fence_.IsComplete(fenceId); }
  void FlushForAllocation() final { FlushAlways(FlushReason::AllocationNeeded); }
  void FlushForWait() final { FlushAlways(FlushReason::CpuWaits); }
  bool SetOfferPriority(u32 listIndex, OfferPriority priority) final;

  // Modes (preambles.cpp). Change the required ones with a ModeScope.
  StreamModes RequiredModes() const { return requiredModes_; }
  StreamModes EmittedModes() const { return emittedModes_; }
  bool InPreamble() const { return inPreamble_; }
  void SetRequiredModes(StreamModes modes);
  // Has the device close those of the modes that are emitted.
  void InvalidatePreambles(StreamModes modes);
  // While a mode is emitted, the buffer keeps the room that closing it will take.
  const StreamRoom& ClosingRoom(StreamMode mode) const;
  void AddClosingRoom(StreamMode mode, const StreamRoom& room);
  void RemoveClosingRoom(StreamMode mode, const StreamRoom& room);
  // Every buffer keeps these dwords of its main sub-stream free as well, from the next reservation on.
  void AddFixedRoom(u32 dwords);

  // For the sibling library's streams, which keep no kernel context while nobody uses them. Closing submits and waits
  // for what the stream holds; reopening begins a buffer in the new context.
  void CloseKernelContext();
  HResult ReopenKernelContext();

  virtual void WritePadding(std::span<u32> space) const = 0;
  virtual void FlushCaches() {}

 protected:
  virtual void SwitchMode(StreamModes /*from*/, StreamModes /*to*/) {}
  // 0 for an engine that cannot write its own fence.
  virtual u32 GetFenceWriteDwords() const { return 0; }
  virtual void WriteFenceWrite(std::span<u32> /*space*/, u64 /*value*/, GpuAddress /*address*/) const {}

 private:
  static constexpr u32 kFencePatchEntries = 2;

  // Whether references carry GPU addresses, which become offsets in the allocation, rather than the offsets.
  bool TakesAddresses() const;
  Flags<Shortage> FindShortage(u32 dwords, u32 entries, SubStream subStream) const;
  void FlushForRoom(Flags<Shortage> shortage, SubStream subStream);
  u32 UsedEntries() const;
  // Less those that a redirection of the chunk manager has released.
  u32 HeldEntries() const;
  void PadIfEmpty();
  HResult BeginBuffer();
  void Submit();
  HResult SubmitWithFence();
  void ReportError(HResult error) const;

  // preambles.cpp
  StreamModes PendingModes() const { return requiredModes_.Without(emittedModes_); }
  StreamRoom ClosingRoomOf(StreamModes modes) const;
  void EmitPendingPreambles(u32 dwords, u32 entries, SubStream subStream);
  void UpdateHeldRoom();

  // peer_waits.cpp
  HResult CreateSyncObjects();
  void NotePeerFences(const GpuAllocation& allocation);
  void WaitForPeers();
  SyncObject* GetSyncObjectForFence(u32 fenceId, bool& unsignalled);

  StreamOwner& device_;
  const StreamDesc desc_;
  StreamFence fence_;
  SemaphoreRing semaphores_;
  Owned<CmdStreamChunkManager> chunks_;
  u32 fenceDwords_ = 0;  // 0: the kernel writes the fence
  u32 fixedDwords_ = 0;
  bool hasBuffer_ = false;
  bool contextClosed_ = false;  // there is no buffer to write into until the context is reopened
  // Above 0 while the stream submits: a peer that the submission waits for must not wait for it in turn.
  std::atomic<u32> busyCount_ = 0;
  StreamStamps peerFences_{};  // the latest buffer of each peer that the open buffer must wait for
  u32 lastWaitFenceId_ = 0;

  StreamModes requiredModes_;
  StreamModes emittedModes_;
  bool inPreamble_ = false;
  std::array<StreamRoom, kStreamModeCount> closingRoom_{};
  StreamRoom held_;  // for the fence, and for closing the emitted modes

  u32 entriesPerReserved_ = 1;
  u32 entriesAtBegin_ = 0;
  std::array<u32, kSubStreamCount> overflowCounts_{};
  u32 listOverflowCount_ = 0;
};

// Makes a stream require other modes for a while. What is written in no mode brings no preamble with it.
class [[nodiscard]] ModeScope {
 public:
  explicit ModeScope(CmdStream& stream, StreamModes modes = {}) : stream_(stream), saved_(stream.RequiredModes()) {
    stream.SetRequiredModes(modes);
  }
  ~ModeScope() { stream_.SetRequiredModes(saved_); }
  ModeScope(const ModeScope&) = delete;
  ModeScope& operator=(const ModeScope&) = delete;

 private:
  CmdStream& stream_;
  const StreamModes saved_;
};

}  // namespace qor
