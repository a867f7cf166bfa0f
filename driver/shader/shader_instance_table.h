// Finds the shader objects of one stage by the key of their program.
#pragma once

#include <span>

#include "driver/services/containers/block_arena.h"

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

  ShaderInstanceTable() = default;
  ~ShaderInstanceTable() { DriverFree(bucketStorage_); }
  ShaderInstanceTable(const ShaderInstanceTable&) = delete;
  ShaderInstanceTable& operator=(const ShaderInstanceTable&) = delete;

  [[nodiscard]] bool Init();

  // A new entry has no shader. Null without memory.
  Entry* FindOrInsert(u64 key, bool& inserted);
  bool Remove(u64 key);

 private:
  static constexpr u32 kBucketCount = 512;
  static constexpr size_t kCacheLineBytes = 64;

  // One cache line. The used entries of a chain come before its free ones.
  struct alignas(kCacheLineBytes) Bucket {
    Entry entries[3];
    Bucket* overflow;
  };
  static_assert(sizeof(Bucket) == kCacheLineBytes);

  Bucket& BucketOf(u64 key) { return buckets_[(u32(key) >> 6) % kBucketCount]; }

  void* bucketStorage_ = nullptr;
  Bucket* buckets_ = nullptr;
  BlockArena<Bucket> overflowBuckets_;
};

}  // namespace qor
