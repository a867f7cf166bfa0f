/*
 * Computes program keys and maps them to shader entries in a hash table of 512 chained buckets
 * with three entries each. Used entries sit at the front of a chain, which lets a lookup stop at
 * the first free one and claim it. The table does no locking, so its user must.
 */
#include "driver/shader/shader_instance_table.h"

#include <algorithm>

namespace qor {
namespace {

// Entry b is the remainder of byte b after eight single-bit steps, low bit first, so the key can
// advance a byte at a time.
constexpr std::array<u64, 256> kCrcTable = [] {
  constexpr u64 kReflectedPolynomial = 0xE060034000F0D50B;
  std::array<u64, 256> table{};
  for (u32 byte = 0; byte < table.size(); ++byte) {
    u64 value = byte;
    for (u32 bit = 0; bit < 8; ++bit) value = value >> 1 ^ (value & 1 ? kReflectedPolynomial : 0);
    table[byte] = value;
  }
  return table;
}();

}  // namespace

u64 ShaderKeyOf(std::span<const u32> program) {
  constexpr size_t kLengthToken = 1;
  // Never reads past the span: a count of 12 in a span of 10 tokens hashes 10.
  const size_t length = program.size() > kLengthToken ? std::min<size_t>(program[kLengthToken], program.size()) : 0;
  u64 crc = ~u64{0};
  for (std::byte byte : std::as_bytes(program.first(length))) crc = kCrcTable[u8(crc) ^ u8(byte)] ^ crc >> 8;
  return crc;
}

bool ShaderInstanceTable::Init() {
  bucketStorage_ = AlignedHeapBlock<Bucket>::Allocate(kBucketCount);
  if (!bucketStorage_) return false;
  buckets_ = AlignedHeapBlock<Bucket>::Elements(bucketStorage_);
  return true;
}

ShaderInstanceTable::Entry* ShaderInstanceTable::FindOrInsert(u64 key, bool& inserted) {
  inserted = false;
  // Zero marks a free entry and would match the first one.
  if (key == 0) return nullptr;
  for (Bucket* bucket = &BucketOf(key); bucket; bucket = bucket->overflow) {
    for (Entry& entry : bucket->entries) {
      // A free entry takes the key here and so passes the comparison below.
      inserted = entry.key == 0;
      if (inserted) entry.key = key;
      if (entry.key == key) return &entry;
    }
    // The chain is full: it grows by one bucket, or the loop ends with null if memory runs out.
    if (!bucket->overflow) bucket->overflow = overflowBuckets_.Allocate();
  }
  return nullptr;
}

// Fills the gap with the chain's last used entry, so that no hole stops a later lookup early.
// Emptied overflow buckets stay linked for reuse.
bool ShaderInstanceTable::Remove(u64 key) {
  Entry* found = nullptr;
  Entry* last = nullptr;
  for (Bucket* bucket = &BucketOf(key); bucket; bucket = bucket->overflow) {
    for (Entry& entry : bucket->entries) {
      if (entry.key == 0) break;
      if (entry.key == key) found = &entry;
      last = &entry;
    }
  }
  if (!found) return false;
  *found = *last;
  *last = {};
  return true;
}

}  // namespace qor
