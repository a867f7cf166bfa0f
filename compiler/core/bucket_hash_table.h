// A hash table of items in bucket vectors on an arena, hashed and matched by callbacks.
//
// Items that match one key may be stored side by side: a lookup takes the newest. The table doubles its buckets when,
// before an insertion, it held more than four items per bucket, or when one bucket comes to hold more items than there
// are buckets. With a value type the items are {key, value} pairs in the arena, and the callbacks see their keys.
//
// The walk goes through the buckets in order and, within one, from the newest item: it follows the hashes, so the walk
// of a table whose keys are addresses differs from run to run. Nothing goes back to the arena: pairs and old buckets
// stay in it until it is reset.
#pragma once

#include <bit>
#include <cassert>
#include <optional>
#include <span>
#include <type_traits>

#include "compiler/core/arena_vector.h"
#include "compiler/core/hash.h"

namespace qor::sc {

template <typename K, typename V>
struct SCHashPair {
  K key;
  V value;
};

// The callbacks of a table whose keys match as they stand: numbers, or pointers by identity.
template <typename K>
i32 SCSameKey(K item, K key) {
  return item == key ? 0 : 1;
}
template <typename K>
u32 SCHashOfKey(K key, K) {
  return SCHashU32(SCKeyTraits::Hash(key));
}

template <typename K, typename V = void>
class SCHashTable {
  static constexpr bool kPairs = !std::is_void_v<V>;

 public:
  // What pairs hold; a stand-in without them, so that the pair operations can be declared.
  using Value = std::conditional_t<kPairs, V, int>;
  using Item = std::conditional_t<kPairs, SCHashPair<K, Value>*, K>;
  // 0 when the item's key matches the key.
  using Equality = i32 (*)(K item, K key);
  // Given the key twice.
  using Hash = u32 (*)(K key, K sameKey);

  class Iterator;

  // `capacity`, at least 1, rounded up to a power of two is the first bucket count.
  SCHashTable(SCArena& arena, Equality equality, Hash hash, u32 capacity)
      : bucketCount_(std::bit_ceil(capacity)), equality_(equality), hash_(hash), arena_(&arena) {
    assert(capacity >= 1);
    buckets_ = arena.NewSpan<Bucket*>(bucketCount_);
  }

  u32 BucketCount() const { return bucketCount_; }
  u32 size() const { return count_; }
  bool empty() const { return count_ == 0; }
  // The items of one bucket, oldest first; empty where the bucket has no vector.
  std::span<const Item> BucketItems(u32 bucket) const {
    return buckets_[bucket] ? std::span<const Item>(*buckets_[bucket]) : std::span<const Item>();
  }

  // The newest matching item, or a value-initialised one.
  Item Find(K key) const {
    if (const Bucket* const bucket = buckets_[BucketOf(key)]) {
      for (const Item& item : Reversed(*bucket)) {
        if (Matches(item, key)) return item;
      }
    }
    return Item();
  }

  // Matching items already stored stay.
  void Insert(Item item) {
    Bucket& bucket = BucketFor(KeyOf(item));
    bucket.push_back(item);
    CountInsertion(bucket);
  }

  // Removes the newest matching item, if there is one.
  void Remove(K key) {
    Bucket* const bucket = buckets_[BucketOf(key)];
    if (!bucket) return;
    for (u32 position = bucket->size(); position-- > 0;) {
      if (Matches((*bucket)[position], key)) {
        bucket->EraseAt(position);
        --count_;
        return;
      }
    }
  }

  // The value of the oldest pair with the key.
  std::optional<Value> FindValue(K key) const requires kPairs {
    if (const Bucket* const bucket = buckets_[BucketOf(key)]) {
      for (const Item pair : *bucket) {
        if (Matches(pair, key)) return pair->value;
      }
    }
    return std::nullopt;
  }

  // Adds the pair, first in its bucket, unless the same key has the same value.
  void InsertUniquePair(K key, Value value) requires kPairs {
    Bucket& bucket = BucketFor(key);
    const Item pair = NewPair(key, value);
    for (const Item stored : bucket) {
      if (Matches(stored, key) && stored->value == value) return;
    }
    bucket.InsertAt(0, pair);
    CountInsertion(bucket);
  }

  // Gives the newest pair with the key the value, and answers the value it had; adds a pair if there is none.
  std::optional<Value> InsertOrAssign(K key, Value value) requires kPairs {
    Bucket& bucket = BucketFor(key);
    for (const Item stored : Reversed(bucket)) {
      if (Matches(stored, key)) return std::exchange(stored->value, value);
    }
    bucket.push_back(NewPair(key, value));
    CountInsertion(bucket);
    return std::nullopt;
  }

  // Abandons every bucket vector.
  void Clear() {
    std::fill(buckets_.begin(), buckets_.end(), nullptr);
    count_ = 0;
  }

  Iterator begin() const { return Iterator(*this); }
  Iterator end() const { return Iterator(); }

 private:
  using Bucket = SCArenaVector<Item>;
  static constexpr u32 kBucketCapacity = 2;
  static constexpr u32 kItemsPerBucket = 4;

  static K KeyOf(Item item) {
    if constexpr (kPairs) {
      return item->key;
    } else {
      return item;
    }
  }

  u32 BucketOf(K key) const { return hash_(key, key) & (bucketCount_ - 1); }
  bool Matches(Item item, K key) const { return equality_(KeyOf(item), key) == 0; }

  Bucket* NewBucket() {
    Bucket* const bucket = arena_->New<Bucket>(*arena_);
    bucket->reserve(kBucketCapacity);
    return bucket;
  }
  Bucket& BucketFor(K key) {
    Bucket*& bucket = buckets_[BucketOf(key)];
    if (!bucket) bucket = NewBucket();
    return *bucket;
  }
  Item NewPair(K key, Value value) requires kPairs { return arena_->New<std::remove_pointer_t<Item>>(key, value); }

  // Counts an item just added to `bucket`, doubling the buckets first when the table is crowded.
  void CountInsertion(const Bucket& bucket) {
    if (count_ > u32(kItemsPerBucket * bucketCount_) || bucket.size() > bucketCount_) Rehash();
    ++count_;
  }

  // Old bucket i keeps the items that stay in it and hands the others to bucket i plus the old count.
  void Rehash() {
    const u32 oldCount = bucketCount_;
    const std::span<Bucket*> old = buckets_;
    bucketCount_ *= 2;
    buckets_ = arena_->NewSpan<Bucket*>(bucketCount_);
    for (u32 index = 0; index < oldCount; ++index) {
      Bucket* const bucket = old[index];
      if (!bucket) continue;
      buckets_[index] = bucket;
      Bucket* const upper = buckets_[index + oldCount] = NewBucket();
      u32 kept = 0;
      for (const Item item : *bucket) {
        if (BucketOf(KeyOf(item)) == index) {
          (*bucket)[kept++] = item;
        } else {
          upper->push_back(item);
        }
      }
      bucket->resize(kept);
    }
  }

  u32 bucketCount_;
  u32 count_ = 0;
  std::span<Bucket*> buckets_;
  Equality equality_;
  Hash hash_;
  SCArena* arena_;
};

// Buckets in order, the newest item of each first.
template <typename K, typename V>
class SCHashTable<K, V>::Iterator {
 public:
  Iterator() = default;
  explicit Iterator(const SCHashTable& table) : table_(&table) { Next(); }

  Item operator*() const { return current_; }
  Iterator& operator++() {
    Next();
    return *this;
  }
  bool operator==(const Iterator& other) const { return AtEnd() == other.AtEnd(); }

  bool AtEnd() const { return !bucket_; }

  void Next() {
    if (position_ >= 0) {
      current_ = (*bucket_)[u32(position_--)];
      return;
    }
    for (; bucketIndex_ < table_->bucketCount_; ++bucketIndex_) {
      const Bucket* const bucket = table_->buckets_[bucketIndex_];
      if (bucket && !bucket->empty()) {
        bucket_ = bucket;
        current_ = bucket->back();
        position_ = i32(bucket->size()) - 2;
        ++bucketIndex_;
        return;
      }
    }
    bucket_ = nullptr;
    current_ = Item();
  }

 private:
  const SCHashTable* table_ = nullptr;
  u32 bucketIndex_ = 0;
  const Bucket* bucket_ = nullptr;
  i32 position_ = -1;
  Item current_ = Item();
};

}  // namespace qor::sc
