// A chained hash table from keys, compared byte for byte, to objects that it owns. It can serve as a bounded cache.
#pragma once

#include <cstring>
#include <span>

#include "driver/services/containers/ptr_list.h"
#include "interface/result.h"

namespace qor {

u32 HashBytes(std::span<const std::byte> bytes);

enum class BucketEnd { Front, Back };

struct HashTableConfig {
  enum class KeyMode {
    Bytes,
    FirstWord,  // the key begins with its own hash
    LastOnly,   // the table holds the latest entry alone, and finds nothing
  };

  KeyMode keyMode = KeyMode::Bytes;
  u32 log2BucketCount = 9;
  BucketEnd insertAt = BucketEnd::Front;
  bool moveHits = false;
  BucketEnd moveHitsTo = BucketEnd::Front;
  static constexpr u32 kDefaultEvictionBatch = 64;

  u32 maxEntries = 0;  // 0: no bound
  // How many old entries make room in a full table; `maxEntries` or more empties it, and 0 is the default.
  u32 evictionBatch = kDefaultEvictionBatch;
};

// `Destroy` is called with each value that leaves the table.
template <typename Key, typename Value, typename Destroy = DriverDeleter>
class HashTable {
  static_assert(std::has_unique_object_representations_v<Key>, "a key may have no padding");

 public:
  HashTable() = default;
  ~HashTable() { Clear(); }

  [[nodiscard]] bool Init(const HashTableConfig& config = {}) {
    config_ = config;
    if (config_.evictionBatch == 0) config_.evictionBatch = HashTableConfig::kDefaultEvictionBatch;
    return buckets_.Resize(size_t{1} << (config.log2BucketCount % 32));
  }

  u32 Count() const { return count_; }

  // Does not look for an equal key. After a failure the value is still the caller's.
  HResult Insert(const Key& key, Value* value) {
    if (config_.keyMode == KeyMode::LastOnly) Clear();
    const size_t index = BucketOf(key);
    if (config_.maxEntries != 0 && count_ >= config_.maxEntries) Evict(index);
    Owned<Entry> entry = MakeOwned<Entry>(Entry{key, value});
    if (!Link(buckets_[index], entry.get(), config_.insertAt)) return HResult::Fail;
    entry.release();
    ++count_;
    return HResult::Ok;
  }

  Value* Find(const Key& key) {
    if (config_.keyMode == KeyMode::LastOnly) return nullptr;
    Bucket& bucket = buckets_[BucketOf(key)];
    for (Node* node = bucket.Head(); node; node = node->next) {
      Entry* entry = node->value;
      if (std::memcmp(&entry->key, &key, sizeof(Key)) != 0) continue;
      // Cannot fail: the removal leaves the bucket a spare node.
      if (config_.moveHits) Link(bucket, bucket.Remove(node), config_.moveHitsTo);
      return entry->value;
    }
    return nullptr;
  }

  template <typename Predicate>
  void RemoveIf(Predicate keyMatches) {
    for (size_t index = 0; index < buckets_.size() && count_ != 0; ++index) {
      for (Node* next = buckets_[index].Head(); next;) {
        Node* node = std::exchange(next, next->next);
        if (keyMatches(std::as_const(node->value->key))) RemoveEntry(buckets_[index], node);
      }
    }
  }

  void Clear() {
    RemoveIf([](const Key&) { return true; });
  }

 private:
  struct Entry {
    Key key;
    Value* value;
  };
  using Bucket = PtrList<Entry>;
  using Node = typename Bucket::Node;
  using KeyMode = HashTableConfig::KeyMode;

  static bool Link(Bucket& bucket, Entry* entry, BucketEnd end) {
    return (end == BucketEnd::Front ? bucket.PushFront(entry) : bucket.PushBack(entry)) != nullptr;
  }

  size_t BucketOf(const Key& key) const {
    u32 hash = 0;
    if (config_.keyMode == KeyMode::Bytes) hash = HashBytes(std::as_bytes(std::span(&key, 1)));
    if (config_.keyMode == KeyMode::FirstWord) std::memcpy(&hash, &key, std::min(sizeof(hash), sizeof(Key)));
    return hash & (buckets_.size() - 1);
  }

  void RemoveEntry(Bucket& bucket, Node* node) {
    const Owned<Entry> entry(bucket.Remove(node));
    --count_;
    Destroy()(entry->value);
  }

  // Takes the oldest entries of the bucket at `first`, then those of the following buckets.
  void Evict(size_t first) {
    u32 remaining = std::min(config_.evictionBatch, count_);
    for (size_t index = first; remaining != 0; index = (index + 1) % buckets_.size()) {
      for (Bucket& bucket = buckets_[index]; remaining != 0 && !bucket.Empty(); --remaining) {
        RemoveEntry(bucket, config_.insertAt == BucketEnd::Front ? bucket.Tail() : bucket.Head());
      }
    }
  }

  HashTableConfig config_;
  Vector<Bucket> buckets_;
  u32 count_ = 0;
};

}  // namespace qor
