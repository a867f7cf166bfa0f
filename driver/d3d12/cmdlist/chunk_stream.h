// One stream of a command list: the chunks that it has filled, and the place where it writes.
#pragma once

#include "driver/d3d12/cmdlist/command_allocator.h"
#include "driver/pm4/dword_writer.h"
#include "driver/services/containers/segmented_list.h"

namespace qor {

// The memory is the allocator's, and good only until that is reset.
struct Chunk {
  GpuAddress address;
  u32* words;
  u32 payloadDwords;  // what was recorded
  u32 dwords;         // with the padding and the jump that end it
  KernelHandle allocation;
};

// Told when a stream leaves a filled chunk for a new one, before it writes there.
class ChunkListener {
 public:
  virtual void ChunkFilled() = 0;

 protected:
  ~ChunkListener() = default;
};

class ChunkStream {
 public:
  // `tailDwords` at the end of every chunk are kept from the writers. The record outlives the recording.
  void Begin(HwlZuCommandAllocator& allocator, const BlockFenceRecord& fence, CommandSlot slot, u32 tailDwords);
  // Nothing more can be written afterwards.
  void End();

  // Room in one piece, in a new chunk if need be; Advance says how much was used. Empty when memory has run out.
  std::span<u32> Open(u32 dwords) {
    if (dwords > Remaining() && !AcquireChunk(dwords)) return {};
    return {next_, dwords};
  }
  void Advance(u32 dwords) { next_ += dwords; }
  bool AcquireChunk(u32 minDwords);
  // Until the next Begin.
  void SetListener(ChunkListener* listener) { listener_ = listener; }

  u32* Position() const { return next_; }
  u32 Remaining() const { return u32(end_ - next_); }
  // Of a place in the current chunk.
  GpuAddress AddressOf(const u32* word) const {
    return word ? chunks_.Back().address + sizeof(u32) * u64(word - chunks_.Back().words) : 0;
  }
  bool HasFailed() const { return hasFailed_; }

  // The sizes of the last one are known only after End. A chunk stays where it is until the next Begin.
  using ChunkList = SegmentedList<Chunk>;
  ChunkList& Chunks() { return chunks_; }
  const ChunkList& Chunks() const { return chunks_; }
  const Chunk* FirstChunk() const { return chunks_.empty() ? nullptr : &chunks_.Front(); }
  // Both streams have ended; the other one's chunks move to the front of this one's, in their order.
  void Prepend(ChunkStream& other);

 private:
  void RetireChunk();

  u32* next_ = nullptr;
  u32* end_ = nullptr;
  ChunkList chunks_;
  HwlZuCommandAllocator* allocator_ = nullptr;
  const BlockFenceRecord* fence_ = nullptr;
  ChunkListener* listener_ = nullptr;
  CommandSlot slot_{};
  u32 tailDwords_ = 0;
  bool hasFailed_ = false;
};

// Writes at the end of a stream, which keeps what was written when the writer goes. A stream has one at a time.
template <typename Writer>
class StreamWriter : public Writer {
 public:
  StreamWriter(const pm4::PacketFormat& format, ChunkStream& stream, u32 maxDwords)
      : Writer(format, stream.Open(maxDwords)), stream_(stream) {}
  StreamWriter(const StreamWriter&) = delete;
  ~StreamWriter() {
    assert(!this->Position() || stream_.Position() == this->Written().data());
    stream_.Advance(this->Size());
  }

  // Where the GPU finds the next dword.
  GpuAddress Address() const { return stream_.AddressOf(this->Position()); }

 private:
  ChunkStream& stream_;
};

}  // namespace qor
