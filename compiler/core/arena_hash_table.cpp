// The node tables: their buckets, their list and their growth.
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

void SCNodeTable::AddNode(NodeBase* group, NodeBase* node) {
  const u64 bucket = BucketOf(node->hash);
  if (group) {
    NodeBase* const last = group->groupLast;
    node->next = last->next;
    last->next = node;
    group->groupLast = node;
    // The bucket that follows the group now starts after the new node.
    if (node->next) {
      const u64 following = BucketOf(NodeAt(node->next)->hash);
      if (following != bucket) slots_[following] = node;
    }
  } else {
    node->groupLast = node;
    if (slots_[bucket]) {
      LinkAfter(slots_[bucket], node, node);
    } else {
      // The bucket that led the list now starts after the new node.
      if (head_->next) slots_[BucketOf(NodeAt(head_->next)->hash)] = node;
      slots_[bucket] = head_;
      LinkAfter(head_, node, node);
    }
  }
  ++size_;
}

void SCNodeTable::Reserve(u64 count) {
  if (slots_.empty()) {
    AllocBuckets(std::max(bucketCount_, BucketCountFor(count)));
  } else if (count > threshold_) {
    const u64 bucketCount = BucketCountFor(std::max(count, size_ + size_ / 2));
    if (bucketCount != bucketCount_) Rehash(bucketCount);
  }
}

u64 SCNodeTable::BucketCountFor(u64 count) const {
  const double quotient = std::floor(double(count) / double(maxLoadFactor_));
  const u64 least = quotient >= kTwoTo64 ? 0 : u64(quotient) + 1;
  if (least <= kLeastBucketCount) return kLeastBucketCount;
  return least > kMostBucketCount ? kMostBucketCount : std::bit_ceil(least);
}

void SCNodeTable::AllocBuckets(u64 bucketCount) {
  Link* const head = arena_->NewRecord<Link>();
  if (head_) head->next = head_->next;
  slots_ = arena_->NewSpan<Link*>(bucketCount);
  head_ = head;
  bucketCount_ = bucketCount;
  RecomputeThreshold();
}

void SCNodeTable::RecomputeThreshold() {
  if (slots_.empty()) {
    threshold_ = 0;
    return;
  }
  const double threshold = std::ceil(double(maxLoadFactor_) * double(bucketCount_));
  threshold_ = threshold >= kTwoTo64 ? ~u64{0} : u64(threshold);
}

// The list stays; each group joins the run of its new bucket, and the buckets keep the order in which the walk first
// meets them.
void SCNodeTable::Rehash(u64 bucketCount) {
  AllocBuckets(bucketCount);
  Link* cursor = head_;
  while (cursor->next) {
    NodeBase* const group = NodeAt(cursor->next);
    NodeBase* const last = group->groupLast;
    Link*& slot = slots_[BucketOf(group->hash)];
    if (!slot) {
      slot = cursor;
      cursor = last;
    } else {
      cursor->next = last->next;
      LinkAfter(slot, group, last);
    }
  }
}

void SCNodeTable::Clear() {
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

std::pair<const SCArenaHashTable::Node*, bool> SCArenaHashTable::Insert(u64 key) {
  const u64 hash = Hash(key);
  if (const Node* const found = Find(hash, key)) return {found, false};
  Node* const node = Arena().NewRecord<Node>();
  node->key = key;
  Reserve(size() + 1);
  node->hash = hash;
  AddNode(nullptr, node);
  return {node, true};
}

}  // namespace qor::sc
