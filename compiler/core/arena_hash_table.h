// A set of 64-bit keys on an arena, one node per key.
//
// One singly linked list runs through every node, the nodes of each bucket side by side, and a power-of-two array of
// buckets points into it: a bucket holds the link just before its first node, and a link of its own heads the list. A
// new key goes first in its bucket, or first in the list when its bucket is empty. The table grows when its size passes
// the bucket count times the maximum load factor. Nothing goes back to the arena: nodes and old bucket arrays stay in
// it until it is reset.
//
// The order of the list follows the keys' hashes, so a walk over keys that are addresses differs from run to run.
#pragma once

#include <span>
#include <utility>

#include "compiler/core/arena.h"

namespace qor::sc {

class SCArenaHashTable {
 public:
  struct Link {
    Link* next;
  };
  struct Node : Link {
    u64 key;
    u64 hash;
  };

  class Iterator {
   public:
    explicit Iterator(const Link* link) : link_(link) {}
    const Node& operator*() const { return *static_cast<const Node*>(link_); }
    const Node* operator->() const { return static_cast<const Node*>(link_); }
    Iterator& operator++() {
      link_ = link_->next;
      return *this;
    }
    bool operator==(const Iterator&) const = default;

   private:
    const Link* link_;
  };

  explicit SCArenaHashTable(SCArena& arena, float maxLoadFactor = 1.0f)
      : arena_(&arena), maxLoadFactor_(maxLoadFactor) {}
  SCArenaHashTable(SCArenaHashTable&&) = default;
  SCArenaHashTable& operator=(SCArenaHashTable&&) = default;

  // Every bit of the key reaches the bucket index.
  static constexpr u64 Hash(u64 key) {
    u64 hash = key + (key >> 3);
    hash = ~hash + (hash << 21);
    hash ^= hash >> 24;
    hash *= 265;
    hash ^= hash >> 14;
    hash *= 21;
    hash ^= hash >> 28;
    return hash * 0x80000001;
  }

  u64 size() const { return size_; }
  bool empty() const { return size_ == 0; }
  u64 BucketCount() const { return bucketCount_; }
  u64 Threshold() const { return threshold_; }
  float MaxLoadFactor() const { return maxLoadFactor_; }
  // Takes effect at the next growth.
  void SetMaxLoadFactor(float factor) { maxLoadFactor_ = factor; }
  u64 BucketOf(u64 hash) const { return hash & (bucketCount_ - 1); }

  // Stored hashes are compared before keys.
  const Node* Find(u64 hash, u64 key) const;
  const Node* Find(u64 key) const { return Find(Hash(key), key); }
  bool Contains(u64 key) const { return Find(key) != nullptr; }

  // The key's node, and whether it is new.
  std::pair<const Node*, bool> Insert(u64 key);

  // Room for `count` keys: the first call makes the bucket array, later ones rehash when `count` passes the threshold.
  void Reserve(u64 count);
  // The power of two, at least 4, of buckets that hold `count` keys below the maximum load factor.
  u64 BucketCountFor(u64 count) const;
  void Rehash(u64 bucketCount);

  // Unlinks every node and drops the bucket array; the bucket count stays, as the least for the next array.
  void Clear();

  // The list, bucket by bucket.
  Iterator begin() const { return Iterator(head_ ? head_->next : nullptr); }
  Iterator end() const { return Iterator(nullptr); }

 private:
  static const Node* NodeAt(const Link* link) { return static_cast<const Node*>(link); }
  static Node* NodeAt(Link* link) { return static_cast<Node*>(link); }

  // Puts `node` first in the bucket whose slot is `slot`.
  static void LinkAfter(Link* slot, Node* node) {
    node->next = slot->next;
    slot->next = node;
  }

  void AllocBuckets(u64 bucketCount);
  void RecomputeThreshold();

  SCArena* arena_;
  u64 bucketCount_ = 0;
  u64 size_ = 0;
  float maxLoadFactor_;
  // The size past which an insertion grows the table; 0 without a bucket array.
  u64 threshold_ = 0;
  // Null where a bucket is empty; otherwise the link before its first node: the previous node's, or the head.
  std::span<Link*> slots_;
  Link* head_ = nullptr;
};

}  // namespace qor::sc
