/*
 * Cuts a command stream into chunks: AcquireChunk closes the current chunk, takes a block from the
 * allocator and opens it between next_ and end_, and End closes the last one. A failed acquisition
 * sticks until the next Begin, so every later AcquireChunk fails too.
 */
#include "driver/d3d12/cmdlist/chunk_stream.h"

namespace qor {

void ChunkStream::Begin(HwlZuCommandAllocator& allocator, const BlockFenceRecord& fence, CommandSlot slot,
                        u32 tailDwords) {
  next_ = end_ = nullptr;
  chunks_.Clear();
  allocator_ = &allocator;
  fence_ = &fence;
  listener_ = nullptr;
  slot_ = slot;
  tailDwords_ = tailDwords;
  hasFailed_ = false;
}

void ChunkStream::End() {
  RetireChunk();
  allocator_ = nullptr;
}

void ChunkStream::RetireChunk() {
  if (next_) chunks_.Back().payloadDwords = chunks_.Back().dwords = u32(next_ - chunks_.Back().words);
  next_ = end_ = nullptr;
}

bool ChunkStream::AcquireChunk(u32 minDwords) {
  if (next_ && listener_) listener_->ChunkFilled();
  RetireChunk();
  const u32 minBytes = (minDwords + tailDwords_) * sizeof(u32);
  const CommandMemoryBlock* block =
      allocator_ && !hasFailed_ ? allocator_->AcquireBlock(slot_, minBytes, *fence_) : nullptr;
  u32* words = block ? reinterpret_cast<u32*>(block->cpuAddress) : nullptr;
  hasFailed_ = !block || chunks_.PushBack({block->gpuAddress, words, 0, 0, block->kernelHandle}) != Status::Ok;
  if (hasFailed_) return false;
  next_ = words;
  // The tail lies beyond end_, so Remaining never offers it: a block of 4096 bytes with a tail of
  // 16 dwords leaves 1008 to the writers.
  end_ = words + block->size / sizeof(u32) - tailDwords_;
  return true;
}

void ChunkStream::Prepend(ChunkStream& other) {
  // Backwards, since each one goes to the front: pushing C, B, A leaves A, B, C.
  for (size_t i = other.chunks_.size(); i-- > 0;) {
    if (chunks_.PushFront(other.chunks_[i]) != Status::Ok) {
      hasFailed_ = true;
      return;
    }
  }
  other.chunks_.Clear();
}

}  // namespace qor
