// Finds the shader objects of one stage by the key of their program.
#pragma once

#include <span>

#include "driver/services/containers/block_arena.h"
#include "driver/services/containers/vector.h"

namespace qor {

class ShaderObject;

// A 64-bit CRC of a DXBC program's tokens, as many as its second token counts: all ones for a program without them.
u64 ShaderKeyOf(std::span<const u32> program);

// A change of the table may move entries. No entry has the key 0.
class ShaderInstanceTable {
 public:
  struct Entry {
    u64 key;
    ShaderObject* shader;
  };

  [[nodiscard]] bool Init() { return buckets_.Resize(kBucketCount); }

  // A new entry has no shader. Null without memory.
  Entry* FindOrInsert(u64 key, bool& inserted);
  bool Remove(u64 key);

 private:
  static constexpr u32 kBucketCount = 512;

  // The used entries of a chain come before its free ones.
  struct Bucket {
    Entry entries[3];
    Bucket* overflow;
  };

  Bucket& BucketOf(u64 key) { return buckets_[(u32(key) >> 6) % kBucketCount]; }

  Vector<Bucket> buckets_;
  BlockArena<Bucket> overflowBuckets_;
};

}  // namespace qor
