// Ordered sets and maps whose nodes come from an arena. They are constructed from the arena: ArenaTreeSet ids(arena).
// Pointers make poor keys here, since their order differs from run to run: use ids.
#pragma once

#include <iterator>
#include <map>

#include "compiler/core/arena.h"

namespace qor::sc {

// Lets a standard container live in an arena. Such a container needs no destructor call.
template <typename T>
class SCArenaAllocator {
 public:
  using value_type = T;

  SCArenaAllocator(SCArena& arena) : arena_(&arena) {}
  template <typename U>
  SCArenaAllocator(const SCArenaAllocator<U>& other) : arena_(&other.Arena()) {}

  SCArena& Arena() const { return *arena_; }
  T* allocate(size_t count) { return arena_->Alloc<T>(count); }
  void deallocate(T*, size_t) {}
  bool operator==(const SCArenaAllocator&) const = default;

 private:
  SCArena* arena_;
};

// An ordered set of unsigned 64-bit keys: a red-black tree whose nodes come from the arena and are never freed, not
// even when they are erased. A node's colour lives in bit 0 of its parent word, so that a node takes 32 bytes. Narrower
// keys, or pairs of 32-bit ones packed high and low, order as their u64.
class ArenaTreeSet {
  // What the header and the nodes share. The header's parent word holds the root, its left the smallest node and its
  // right the largest; an empty tree's extremes are the header itself.
  struct Links {
    uintptr_t parentWord = 0;  // The parent's address, with the colour in bit 0: 1 black, 0 red.
    Links* left = nullptr;
    Links* right = nullptr;
  };
  struct Node : Links {
    u64 key;
  };
  static_assert(sizeof(Node) == 32);

 public:
  class const_iterator {
   public:
    using iterator_category = std::bidirectional_iterator_tag;
    using value_type = u64;
    using difference_type = std::ptrdiff_t;
    using pointer = const u64*;
    using reference = const u64&;

    const_iterator() = default;
    reference operator*() const { return static_cast<const Node*>(links_)->key; }
    pointer operator->() const { return &**this; }
    const_iterator& operator++() {
      links_ = Successor(links_);
      return *this;
    }
    const_iterator operator++(int) {
      const const_iterator old = *this;
      ++*this;
      return old;
    }
    const_iterator& operator--() {
      links_ = Predecessor(links_);
      return *this;
    }
    const_iterator operator--(int) {
      const const_iterator old = *this;
      --*this;
      return old;
    }
    bool operator==(const const_iterator&) const = default;

   private:
    friend class ArenaTreeSet;
    explicit const_iterator(const Links* links) : links_(links) {}
    const Links* links_ = nullptr;
  };
  using iterator = const_iterator;
  using value_type = u64;
  using size_type = u64;
  using reference = const u64&;
  using const_reference = const u64&;

  // Where a new node goes: under `parent`, on the side that `goLeft` names.
  struct InsertHint {
    bool goLeft;
    Links* parent;
  };

  explicit ArenaTreeSet(SCArena& arena) : arena_(&arena) { ResetHeader(); }
  // The extremes of an empty tree point at its own header.
  ArenaTreeSet(const ArenaTreeSet&) = delete;
  ArenaTreeSet& operator=(const ArenaTreeSet&) = delete;

  u64 size() const { return size_; }
  bool empty() const { return size_ == 0; }
  const_iterator begin() const { return const_iterator(header_.left); }
  const_iterator end() const { return const_iterator(&header_); }

  // The node that holds the key, and whether it was added.
  std::pair<const_iterator, bool> InsertUnique(u64 key);
  std::pair<const_iterator, bool> insert(u64 key) { return InsertUnique(key); }

  const_iterator find(u64 key) const;
  bool contains(u64 key) const { return find(key) != end(); }

  // Erases [first, last) in order and returns last; `erased` counts the nodes.
  const_iterator EraseRange(const_iterator first, const_iterator last, u64* erased);
  // The number of keys erased: 0 or 1.
  u64 erase(u64 key);

  // Detaches every node and leaves the set empty; the arena keeps their memory.
  void Clear();
  void clear() { Clear(); }

 private:
  static constexpr uintptr_t kBlack = 1;

  static Links* Parent(const Links* x) { return reinterpret_cast<Links*>(x->parentWord & ~kBlack); }
  static void SetParent(Links* x, const Links* parent) {
    x->parentWord = reinterpret_cast<uintptr_t>(parent) | (x->parentWord & kBlack);
  }
  static bool IsBlack(const Links* x) { return !x || (x->parentWord & kBlack) != 0; }
  static bool IsRed(const Links* x) { return !IsBlack(x); }
  static void SetBlack(Links* x) { x->parentWord |= kBlack; }
  static void SetRed(Links* x) { x->parentWord &= ~kBlack; }
  static u64 KeyOf(const Links* x) { return static_cast<const Node*>(x)->key; }
  static Links* Leftmost(Links* x) {
    while (x->left) x = x->left;
    return x;
  }
  static Links* Rightmost(Links* x) {
    while (x->right) x = x->right;
    return x;
  }
  static const Links* Successor(const Links* x);
  static const Links* Predecessor(const Links* x);

  Links* Root() const { return Parent(&header_); }
  void SetRoot(Links* root) { header_.parentWord = reinterpret_cast<uintptr_t>(root); }
  void ResetHeader();
  // Makes `replacement` the child of `parent` that `old` was, or the root.
  void ReplaceChild(Links* parent, const Links* old, Links* replacement);
  void RotateLeft(Links* x);
  void RotateRight(Links* x);

  Links* InsertNode(u64 key, InsertHint hint);
  void LinkNode(Links* node, InsertHint hint);
  void RebalanceAfterInsert(Links* x);

  // What an unlink leaves: the child that took the removed position, its parent, and the node that moved into the
  // erased node's place (the erased node itself when it had at most one child).
  struct Unlinked {
    Links* child;
    Links* childParent;
    Links* moved;
  };
  Unlinked UnlinkNode(Links* z);
  void RebalanceAfterErase(Links* x, Links* parent);

  SCArena* arena_;
  u64 size_ = 0;
  Links header_;
};

template <typename K, typename V, typename Less = std::less<K>>
using ArenaTreeMap = std::map<K, V, Less, SCArenaAllocator<std::pair<const K, V>>>;

template <typename K, typename V, typename Less = std::less<K>>
using ArenaTreeMultimap = std::multimap<K, V, Less, SCArenaAllocator<std::pair<const K, V>>>;

}  // namespace qor::sc
