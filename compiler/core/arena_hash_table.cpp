// The node-list hash set of 64-bit keys.
#include "compiler/core/arena_hash_table.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace qor::sc {
namespace {

constexpr double kTwoTo64 = 18446744073709551616.0;
constexpr u64 kLeastBucketCount = 4;
// A larger array could not be asked of the arena, which refuses it as exhaustion.
constexpr u64 kMostBucketCount = u64{1} << 63;

}  // namespace

const SCArenaHashTable::Node* SCArenaHashTable::Find(u64 hash, u64 key) const {
  if (size_ == 0) return nullptr;
  const u64 bucket = BucketOf(hash);
  const Link* const slot = slots_[bucket];
  if (!slot) return nullptr;
  for (const Link* link = slot->next; link; link = link->next) {
    const Node* const node = NodeAt(link);
    if (node->hash == hash) {
      if (node->key == key) return node;
    } else if (BucketOf(node->hash) != bucket) {
      return nullptr;
    }
  }
  return nullptr;
}

std::pair<const SCArenaHashTable::Node*, bool> SCArenaHashTable::Insert(u64 key) {
  const u64 hash = Hash(key);
  if (const Node* const found = Find(hash, key)) return {found, false};
  Node* const node = arena_->NewRecord<Node>();
  node->key = key;
  Reserve(size_ + 1);
  node->hash = hash;
  const u64 bucket = BucketOf(hash);
  if (slots_[bucket]) {
    LinkAfter(slots_[bucket], node);
  } else {
    // The bucket that led the list now starts after the new node.
    if (head_->next) slots_[BucketOf(NodeAt(head_->next)->hash)] = node;
    slots_[bucket] = head_;
    LinkAfter(head_, node);
  }
  ++size_;
  return {node, true};
}

void SCArenaHashTable::Reserve(u64 count) {
  if (slots_.empty()) {
    AllocBuckets(std::max(bucketCount_, BucketCountFor(count)));
  } else if (count > threshold_) {
    const u64 bucketCount = BucketCountFor(std::max(count, size_ + size_ / 2));
    if (bucketCount != bucketCount_) Rehash(bucketCount);
  }
}

u64 SCArenaHashTable::BucketCountFor(u64 count) const {
  const double quotient = std::floor(double(count) / double(maxLoadFactor_));
  const u64 least = quotient >= kTwoTo64 ? 0 : u64(quotient) + 1;
  if (least <= kLeastBucketCount) return kLeastBucketCount;
  return least > kMostBucketCount ? kMostBucketCount : std::bit_ceil(least);
}

void SCArenaHashTable::AllocBuckets(u64 bucketCount) {
  Link* const head = arena_->NewRecord<Link>();
  if (head_) head->next = head_->next;
  slots_ = arena_->NewSpan<Link*>(bucketCount);
  head_ = head;
  bucketCount_ = bucketCount;
  RecomputeThreshold();
}

void SCArenaHashTable::RecomputeThreshold() {
  if (slots_.empty()) {
    threshold_ = 0;
    return;
  }
  const double threshold = std::ceil(double(maxLoadFactor_) * double(bucketCount_));
  threshold_ = threshold >= kTwoTo64 ? ~u64{0} : u64(threshold);
}

// The list stays; each node joins the run of its new bucket, and the buckets keep the order in which the walk first
// meets them.
void SCArenaHashTable::Rehash(u64 bucketCount) {
  AllocBuckets(bucketCount);
  Link* cursor = head_;
  while (cursor->next) {
    Node* const node = NodeAt(cursor->next);
    Link*& slot = slots_[BucketOf(node->hash)];
    if (!slot) {
      slot = cursor;
      cursor = node;
    } else {
      cursor->next = node->next;
      LinkAfter(slot, node);
    }
  }
}

void SCArenaHashTable::Clear() {
  if (head_) {
    while (Link* const first = head_->next) {
      head_->next = first->next;
      first->next = nullptr;
      --size_;
    }
  }
  slots_ = {};
  head_ = nullptr;
  threshold_ = 0;
}

}  // namespace qor::sc
