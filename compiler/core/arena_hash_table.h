// Node tables on an arena: a set of 64-bit keys, and a multimap whose equal keys keep the order of insertion.
//
// One singly linked list runs through every node, the nodes of each bucket side by side, and a power-of-two array of
// buckets points into it: a bucket holds the link just before its first node, and a link of its own heads the list.
// The nodes of one key form a group, side by side in the list, whose first node knows its last; in a set every group is
// one node. A new key goes first in its bucket, or first in the list when its bucket is empty; a multimap's value of a
// key it holds goes last in the key's group. The table grows when its size passes the bucket count times the maximum
// load factor. Nothing goes back to the arena: nodes and old bucket arrays stay in it until it is reset.
//
// The order of the list follows the keys' hashes, so a walk over keys that are addresses differs from run to run.
#pragma once

#include <span>
#include <type_traits>
#include <utility>

#include "compiler/core/arena.h"

namespace qor::sc {

// The buckets and the list that the set and the multimap share; they add the keys.
class SCNodeTable {
 public:
  struct Link {
    Link* next = nullptr;
  };
  struct NodeBase : Link {
    u64 hash = 0;
    NodeBase* groupLast = nullptr;  // Kept in the first node of a group.
  };

  // Every bit of the key reaches the bucket index.
  static constexpr u64 Mix(u64 key) {
    u64 hash = ~key + (key << 21);
    hash ^= hash >> 24;
    hash *= 265;
    hash ^= hash >> 14;
    hash *= 21;
    hash ^= hash >> 28;
    return hash * 0x80000001;
  }

  SCNodeTable(SCNodeTable&&) = default;
  SCNodeTable& operator=(SCNodeTable&&) = default;

  u64 size() const { return size_; }
  bool empty() const { return size_ == 0; }
  u64 BucketCount() const { return bucketCount_; }
  u64 Threshold() const { return threshold_; }
  float MaxLoadFactor() const { return maxLoadFactor_; }
  // Takes effect at the next growth.
  void SetMaxLoadFactor(float factor) { maxLoadFactor_ = factor; }
  u64 BucketOf(u64 hash) const { return hash & (bucketCount_ - 1); }
  // Whether the table has made its bucket array.
  bool HasBuckets() const { return !slots_.empty(); }

  // Room for `count` nodes: the first call makes the bucket array, of at least the bucket count that the table has,
  // later ones rehash when `count` passes the threshold.
  void Reserve(u64 count);
  // The power of two, at least 4, of buckets that hold `count` nodes below the maximum load factor.
  u64 BucketCountFor(u64 count) const;
  // Each group joins the run of its new bucket as a whole, in its order.
  void Rehash(u64 bucketCount);

  // Unlinks every node and drops the bucket array; the bucket count stays, as the least for the next array.
  void Clear();

 protected:
  SCNodeTable(SCArena& arena, u64 bucketCount, float maxLoadFactor)
      : arena_(&arena), bucketCount_(bucketCount), maxLoadFactor_(maxLoadFactor) {}

  SCArena& Arena() const { return *arena_; }
  const Link* Head() const { return head_; }

  // The first node of the group whose hash is `hash` and whose key `isKey` accepts, or null. The walk goes from group
  // to group through the bucket's run.
  template <typename IsKey>
  NodeBase* FindGroup(u64 hash, IsKey isKey) const {
    if (size_ == 0) return nullptr;
    const u64 bucket = BucketOf(hash);
    const Link* const slot = slots_[bucket];
    if (!slot) return nullptr;
    for (NodeBase* group = NodeAt(slot->next); group; group = NodeAt(group->groupLast->next)) {
      if (group->hash == hash) {
        if (isKey(*group)) return group;
      } else if (BucketOf(group->hash) != bucket) {
        return nullptr;
      }
    }
    return nullptr;
  }

  // Links `node`, whose hash is set, last in `group`, or as a group of its own first in its bucket when `group` is
  // null; the bucket array must have room.
  void AddNode(NodeBase* group, NodeBase* node);

 private:
  static NodeBase* NodeAt(Link* link) { return static_cast<NodeBase*>(link); }
  static const NodeBase* NodeAt(const Link* link) { return static_cast<const NodeBase*>(link); }

  // Puts `node`, and the rest of its group up to `last`, first in the bucket whose slot is `slot`.
  static void LinkAfter(Link* slot, NodeBase* node, NodeBase* last) {
    last->next = slot->next;
    slot->next = node;
  }

  void AllocBuckets(u64 bucketCount);
  void RecomputeThreshold();

  SCArena* arena_;
  u64 bucketCount_;
  u64 size_ = 0;
  float maxLoadFactor_;
  // The size past which an insertion grows the table; 0 without a bucket array.
  u64 threshold_ = 0;
  // Null where a bucket is empty; otherwise the link before its first node: the previous node's, or the head.
  std::span<Link*> slots_;
  Link* head_ = nullptr;
};

class SCArenaHashTable : public SCNodeTable {
 public:
  struct Node : NodeBase {
    u64 key = 0;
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

  explicit SCArenaHashTable(SCArena& arena, float maxLoadFactor = 1.0f) : SCNodeTable(arena, 0, maxLoadFactor) {}

  // A key that is an address first takes its low bits to the high ones.
  static constexpr u64 Hash(u64 key) { return Mix(key + (key >> 3)); }

  // Stored hashes are compared before keys.
  const Node* Find(u64 hash, u64 key) const {
    return static_cast<const Node*>(
        FindGroup(hash, [&](const NodeBase& node) { return static_cast<const Node&>(node).key == key; }));
  }
  const Node* Find(u64 key) const { return Find(Hash(key), key); }
  bool Contains(u64 key) const { return Find(key) != nullptr; }

  // The key's node, and whether it is new.
  std::pair<const Node*, bool> Insert(u64 key);

  // The list, bucket by bucket.
  Iterator begin() const { return Iterator(Head() ? Head()->next : nullptr); }
  Iterator end() const { return Iterator(nullptr); }
};

// The hash of an integer key, or of an enumeration's, taken as a signed 32-bit number widened to 64 bits.
struct SCIntegerKeyHash {
  template <typename K>
  u64 operator()(K key) const {
    if constexpr (std::is_enum_v<K>) {
      return SCNodeTable::Mix(u64(i64(i32(std::underlying_type_t<K>(key)))));
    } else {
      return SCNodeTable::Mix(u64(i64(i32(key))));
    }
  }
};

// A multimap whose values of one key come out in the order they went in, however often the table grows.
template <typename K, typename V, typename KeyHash = SCIntegerKeyHash>
class SCArenaMultimap : public SCNodeTable {
 public:
  static constexpr u64 kInitialBucketCount = 16;

  struct Node : NodeBase {
    K key;
    V value;
  };

  // The nodes from `first` along the list up to `end`.
  class Range {
   public:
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

    Range() = default;
    Range(const Node* first, const Node* end) : first_(first), end_(end) {}

    const Node* First() const { return first_; }
    const Node* End() const { return end_; }
    bool empty() const { return first_ == end_; }
    Iterator begin() const { return Iterator(first_); }
    Iterator end() const { return Iterator(end_); }

   private:
    const Node* first_ = nullptr;
    const Node* end_ = nullptr;
  };

  explicit SCArenaMultimap(SCArena& arena, float maxLoadFactor = 1.0f)
      : SCNodeTable(arena, kInitialBucketCount, maxLoadFactor) {}

  static u64 Hash(const K& key) { return KeyHash()(key); }

  // The first node of the key's group, or null.
  const Node* FindNode(u64 hash, const K& key) const {
    return static_cast<const Node*>(
        FindGroup(hash, [&](const NodeBase& node) { return static_cast<const Node&>(node).key == key; }));
  }

  // Files the value last among those of its key.
  const Node* InsertEqual(const K& key, V value) {
    Node* const node = Arena().template NewRecord<Node>();
    node->key = key;
    node->value = std::move(value);
    node->hash = Hash(key);
    NodeBase* const group = const_cast<Node*>(FindNode(node->hash, key));
    Reserve(size() + 1);
    AddNode(group, node);
    return node;
  }

  // The nodes of the key, in the order of insertion; empty when it has none.
  Range EqualRange(const K& key) const {
    const Node* const first = FindNode(Hash(key), key);
    if (!first) return {};
    return {first, static_cast<const Node*>(first->groupLast->next)};
  }

  // The list, bucket by bucket, each key's group in the order of insertion.
  Range All() const { return {Head() ? static_cast<const Node*>(Head()->next) : nullptr, nullptr}; }
};

}  // namespace qor::sc
