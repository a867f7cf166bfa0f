// The arena's dealings with the client: obtaining and returning chunks.
#include "compiler/core/arena.h"

#include <algorithm>
#include <cstring>

#include "compiler/core/compiler.h"

namespace qor::sc {

SCArena* SCArena::Create(SCCompiler& owner) { return new (owner.Allocate(sizeof(SCArena))) SCArena(owner); }

void SCArena::Destroy(SCArena* arena) {
  // Fetched first, since the arena is gone by the time its storage is returned; the destructor
  // hands back the chunks before that.
  SCCompiler& owner = arena->owner_;
  arena->~SCArena();
  owner.Free(arena);
}

void SCArena::Grow(size_t size) {
  // A request of 100 bytes gets a payload of 32700 by default, one of 40000 gets 40000. What was
  // left of the previous chunk stays unused until the reset.
  const size_t chunkSize = sizeof(Chunk) + std::max(size, minChunkPayload_);
  auto* const bytes = static_cast<std::byte*>(owner_.Allocate(u32(chunkSize)));
  newest_ = new (bytes) Chunk{newest_, chunkSize};
  cursor_ = zeroed_ = bytes + sizeof(Chunk);
  limit_ = bytes + chunkSize;
}

void SCArena::ZeroThrough(std::byte* end) {
  std::byte* const through = std::min(limit_, std::max(end, zeroed_ + kZeroStep));
  std::memset(zeroed_, 0, size_t(through - zeroed_));
  zeroed_ = through;
}

void SCArena::Reset() {
  while (newest_) owner_.Free(std::exchange(newest_, newest_->previous));
  // Equal pointers leave no room, so the next request for storage takes a new chunk.
  cursor_ = limit_ = zeroed_ = nullptr;
  minChunkPayload_ = kMinChunkPayload;
}

void SCArena::FailOutOfMemory() const { owner_.Fail(SCError::OutOfMemory); }

}  // namespace qor::sc
