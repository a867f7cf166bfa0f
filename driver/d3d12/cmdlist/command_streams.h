// The storage of a hardware-layer command list: its streams, how they end, and how they are joined and submitted.
#pragma once

#include "driver/d3d12/cmdlist/markers.h"
#include "driver/pm4/copy_writer.h"
#include "driver/pm4/packet_writer.h"

namespace qor {

class HwlZuDevice;
struct CoreLayerCallbacks;

// Every submitted graphics and compute list begins with room for its queue's preamble.
constexpr u32 PrologueDwords(EngineKind engine) { return engine == EngineKind::Graphics ? 69 : 18; }

// No writer fails. When memory runs out packets are dropped, and Close reports it.
class CommandStreams {
 public:
  using Packets = StreamWriter<pm4::PacketWriter>;
  using CopyPackets = StreamWriter<pm4::CopyWriter>;

  // The room that a writer has unless it asks: enough for a handful of packets without payload.
  static constexpr u32 kShortRun = 32;

  struct EmbeddedData {
    GpuAddress address = 0;
    std::span<u32> words;  // empty when memory has run out
  };

  CommandStreams(const HwlZuDevice& device, EngineKind engine, ddi::CommandListType type);
  CommandStreams(const CommandStreams&) = delete;

  const HwlZuDevice& Device() const { return device_; }
  EngineKind Engine() const { return engine_; }
  bool IsGraphics() const { return engine_ == EngineKind::Graphics; }
  bool IsCompute() const { return engine_ == EngineKind::Compute; }
  bool IsCopy() const { return engine_ == EngineKind::Copy; }
  bool IsBundle() const { return isBundle_; }
  bool UsesConstantEngine() const { return usesConstantEngine_; }
  // Whether the list may call other command memory. A bundle is called itself, and calls do not nest.
  bool MayCall() const { return IsGraphics() && !isBundle_; }
  // The size of a buffer of commands is a multiple of this many dwords.
  u32 ChunkAlignment() const { return alignment_; }

  // The first error of the recording.
  HResult Error() const { return error_; }
  void Fail(HResult error);
  // The first error of each recording is reported to the runtime as it happens, through the runtime's handle of the
  // list, so that the runtime knows the call that failed; the list's Close reports it again.
  void ReportFailuresTo(const CoreLayerCallbacks& runtime, RuntimeHandle list) {
    runtime_ = &runtime;
    runtimeList_ = list;
  }
  // Tells the runtime that the call it is in failed: the first to fail the list, or one dropped after that.
  void Report(HResult error);

  Packets Main(u32 maxDwords = kShortRun) {
    assert(!IsCopy());
    return {format_, main_, maxDwords};
  }
  CopyPackets Copy(u32 maxDwords = kShortRun) {
    assert(IsCopy());
    return {format_, main_, maxDwords};
  }
  Packets ConstantEngine(u32 maxDwords = kShortRun) { return {format_, constants_, maxDwords}; }
  Packets PrePass(u32 maxDwords = kShortRun) { return {format_, prePass_, maxDwords}; }
  // Memory that lives as long as the recording. The alignment is a power of two, at most 256 bytes.
  EmbeddedData Embed(u32 dwords, u32 alignmentBytes = 16);
  // Room in the main stream, at an address that the GPU can be given. The engine reads it as commands too, so the
  // caller wraps what it places there in a packet that the engine skips.
  EmbeddedData ReserveWithAddress(u32 dwords);
  GpuAddress EmbedCopy(pm4::Dwords data, u32 alignmentBytes = 16);

  // These write once all earlier work has finished, on any engine.
  // Each address gets a write of its own.
  void WriteEndOfPipeValues(std::span<const GpuAddress> addresses, u64 value);
  void WriteTimestamp(GpuAddress address);
  bool CanWriteTimestamps() const { return !IsCopy() || !format_.lacksNewPacketSet; }
  void WriteMarkerTimestamp();

  // Unless told not to wait, the packets after it start when the bytes have arrived.
  void CopyGpuData(GpuAddress destination, GpuAddress source, u32 byteCount, pm4::Stage stage = pm4::Stage::Executor,
                   bool waits = true);

  // A bundle that calls command memory of its own has to be copied into the list that executes it.
  void NoteCall() { callsMemory_ = true; }

  // For the queue, once the list is closed. Graphics and compute lists chain their chunks and are one submission, which
  // may go on into another list; each chunk of a copy list is a submission.
  bool IsSubmittable() const { return isClosed_ && !isBundle_ && error_ == HResult::Ok; }
  const FenceWord& LastSubmission() const { return *fence_; }
  void WritePrologue(std::span<const u32> preamble);
  void PatchFence(const FenceWord& word);
  // Null ends the submission with this list.
  void ChainTo(const CommandStreams* next);
  u32 SubmitCount() const { return IsCopy() ? u32(main_.Chunks().size()) : 1; }
  HResult DescribeSubmission(u32 index, u32 submissionNumber, SubmissionTable& table, SubmitCommandArgs& args);

 protected:
  void BeginStreams(HwlZuCommandAllocator& allocator);
  void ListenToMainChunks(ChunkListener& listener) { main_.SetListener(&listener); }
  void CloseStreams();
  void AppendBundle(const CommandStreams& bundle, bool withMarkers);

 private:
  // Answers where the stream's last chunk has room for a jump.
  u32* EndChunks(ChunkStream& stream);
  void WriteJump(u32* place, const Chunk* target, bool constantEngine) const;
  void AppendStream(ChunkStream& stream, const ChunkStream& source, bool call);
  void CopyMarkers(const ChunkStream& source);
  // Answers the packets.
  std::span<u32> WriteValue(std::span<u32> space, GpuAddress address, u64 value) const;

  const HwlZuDevice& device_;
  const pm4::PacketFormat& format_;
  const EngineKind engine_;
  const bool isBundle_;
  const bool usesConstantEngine_;
  const u32 alignment_;
  const u32 tailDwords_;

  ChunkStream main_, constants_, prePass_, embedded_, markerStream_;
  MarkerBuffers markers_{markerStream_};
  BlockFenceRecord fence_;
  HResult error_ = HResult::Ok;
  const CoreLayerCallbacks* runtime_ = nullptr;
  RuntimeHandle runtimeList_ = nullptr;
  bool isClosed_ = false;
  bool callsMemory_ = false;

  // What each submission patches.
  std::span<u32> prologue_, fencePackets_;
  u32* mainEnd_ = nullptr;
  u32* constantsEnd_ = nullptr;
};

}  // namespace qor
