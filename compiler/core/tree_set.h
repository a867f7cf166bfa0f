// Ordered sets and maps whose nodes come from an arena. They are constructed from the arena: ArenaTreeSet<u32>
// ids(arena). Pointers make poor keys here, since their order differs from run to run: use ids.
#pragma once

#include <map>
#include <set>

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
  T* allocate(size_t count) { return arena_->AllocUncleared<T>(count); }
  void deallocate(T*, size_t) {}
  bool operator==(const SCArenaAllocator&) const = default;

 private:
  SCArena* arena_;
};

template <typename K, typename Less = std::less<K>>
using ArenaTreeSet = std::set<K, Less, SCArenaAllocator<K>>;

template <typename K, typename V, typename Less = std::less<K>>
using ArenaTreeMap = std::map<K, V, Less, SCArenaAllocator<std::pair<const K, V>>>;

template <typename K, typename V, typename Less = std::less<K>>
using ArenaTreeMultimap = std::multimap<K, V, Less, SCArenaAllocator<std::pair<const K, V>>>;

}  // namespace qor::sc
