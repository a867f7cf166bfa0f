// Hash set, map and multimap on an arena.
//
// The entries lie in a vector, in the order of insertion, and a separate open-addressed index finds them. The order of
// a walk therefore never depends on hash values, and pointers are safe keys. Erasing moves the last entry into the gap.
// Inserting or erasing invalidates pointers to entries.
#pragma once

#include "compiler/core/arena_vector.h"
#include "compiler/core/hash.h"

namespace qor::sc {

// What the set and the map share. `Entry` is the key itself or has it as its member `key`.
template <typename K, typename Entry, typename Traits>
class SCOrderedHashTable {
 public:
  explicit SCOrderedHashTable(SCArena& arena, Traits traits = {}) : entries_(arena), traits_(traits) {}
  SCOrderedHashTable(SCOrderedHashTable&&) = default;
  SCOrderedHashTable& operator=(SCOrderedHashTable&&) = default;

  SCArena& Arena() const { return entries_.Arena(); }
  u32 size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  Entry* begin() { return entries_.begin(); }
  Entry* end() { return entries_.end(); }
  const Entry* begin() const { return entries_.begin(); }
  const Entry* end() const { return entries_.end(); }

  bool Contains(const K& key) const { return FindEntry(key) != nullptr; }

  void Reserve(u32 count) {
    entries_.reserve(count);
    if (count > slots_.size() / 2) Rehash(std::bit_ceil(std::max(2 * size_t{count}, kMinSlots)));
  }

  // Costs time in proportion to the entries, however large the table once was.
  void Clear() {
    if (slots_.size() > kMinSlots * (size_t{size()} + kMinSlots)) slots_ = {};
    std::fill(slots_.begin(), slots_.end(), Slot{});
    entries_.clear();
  }

  // False if the key is absent.
  bool Erase(const K& key) {
    if (empty()) return false;
    const u32 position = Probe(key, HashOf(key));
    const u32 number = slots_[position].entryNumber;
    if (number == 0) return false;
    Vacate(position);
    if (number != size()) {
      u32 moved = HomeOf(HashOf(KeyOf(entries_.back())));
      while (slots_[moved].entryNumber != size()) moved = After(moved);
      slots_[moved].entryNumber = number;
      entries_[number - 1] = std::move(entries_.back());
    }
    entries_.pop_back();
    return true;
  }

 protected:
  const Entry* FindEntry(const K& key) const {
    if (empty()) return nullptr;
    const u32 number = slots_[Probe(key, HashOf(key))].entryNumber;
    return number == 0 ? nullptr : &entries_[number - 1];
  }

  // The key's entry, made by make() if there is none, and whether it is new.
  template <typename Make>
  std::pair<Entry*, bool> FindOrMake(const K& key, Make make) {
    if (size() >= slots_.size() / 2) Rehash(std::max(2 * slots_.size(), kMinSlots));
    const u32 hash = HashOf(key);
    Slot& slot = slots_[Probe(key, hash)];
    if (slot.entryNumber != 0) return {&entries_[slot.entryNumber - 1], false};
    entries_.push_back(make());
    slot = {hash, size()};
    return {&entries_.back(), true};
  }

 private:
  struct Slot {
    u32 hash;
    u32 entryNumber;  // Counted from 1; 0 marks a free slot.
  };

  static constexpr size_t kMinSlots = 8;

  static const K& KeyOf(const Entry& entry) {
    if constexpr (std::is_same_v<K, Entry>) {
      return entry;
    } else {
      return entry.key;
    }
  }

  u32 HashOf(const K& key) const { return SCHashU32(traits_.Hash(key)); }
  u32 HomeOf(u32 hash) const { return hash & u32(slots_.size() - 1); }
  u32 After(u32 position) const { return HomeOf(position + 1); }

  // The slot of the key, or the free one where it belongs.
  u32 Probe(const K& key, u32 hash) const {
    for (u32 position = HomeOf(hash);; position = After(position)) {
      const Slot slot = slots_[position];
      if (slot.entryNumber == 0) return position;
      if (slot.hash == hash && traits_.Equal(KeyOf(entries_[slot.entryNumber - 1]), key)) return position;
    }
  }

  // Frees a slot and pulls back those that had to probe past it.
  void Vacate(u32 gap) {
    for (u32 position = After(gap); slots_[position].entryNumber != 0; position = After(position)) {
      if (HomeOf(position - slots_[position].hash) < HomeOf(position - gap)) continue;
      slots_[gap] = slots_[position];
      gap = position;
    }
    slots_[gap] = {};
  }

  void Rehash(size_t slotCount) {
    for (const Slot slot : std::exchange(slots_, Arena().template NewSpan<Slot>(slotCount))) {
      if (slot.entryNumber == 0) continue;
      u32 position = HomeOf(slot.hash);
      while (slots_[position].entryNumber != 0) position = After(position);
      slots_[position] = slot;
    }
  }

  SCArenaVector<Entry> entries_;
  std::span<Slot> slots_;  // A power of two of them, at most half in use.
  [[no_unique_address]] Traits traits_;
};

template <typename K, typename Traits = SCKeyTraits>
class SCHashSet : public SCOrderedHashTable<K, K, Traits> {
 public:
  using SCOrderedHashTable<K, K, Traits>::SCOrderedHashTable;

  // The stored key that equals `key`, or null.
  const K* Find(const K& key) const { return this->FindEntry(key); }

  // False if an equal key was there.
  bool Insert(const K& key) {
    return this->FindOrMake(key, [&] { return key; }).second;
  }

  // The stored key that equals `key`: `key` itself if it is new.
  K Intern(const K& key) {
    return *this->FindOrMake(key, [&] { return key; }).first;
  }
};

template <typename K, typename V>
struct SCMapEntry {
  K key;
  V value;
};

// for (auto& [key, value] : map) ...
template <typename K, typename V, typename Traits = SCKeyTraits>
class SCHashMap : public SCOrderedHashTable<K, SCMapEntry<K, V>, Traits> {
  using Entry = SCMapEntry<K, V>;

 public:
  using SCOrderedHashTable<K, Entry, Traits>::SCOrderedHashTable;

  // Null if the key is absent.
  const V* Find(const K& key) const {
    const Entry* const entry = this->FindEntry(key);
    return entry ? &entry->value : nullptr;
  }
  V* Find(const K& key) { return const_cast<V*>(std::as_const(*this).Find(key)); }

  V Get(const K& key, V absent = V()) const {
    const V* const value = Find(key);
    return value ? *value : absent;
  }

  // The key's value, constructed from `args` if the key is new, and whether it is.
  template <typename... Args>
  std::pair<V*, bool> Emplace(const K& key, Args&&... args) {
    const auto [entry, isNew] = this->FindOrMake(key, [&] { return Entry{key, V(std::forward<Args>(args)...)}; });
    return {&entry->value, isNew};
  }

  // False, and no change, if the key was there.
  bool Insert(const K& key, V value) { return Emplace(key, std::move(value)).second; }

  V& operator[](const K& key) { return *Emplace(key).first; }
};

// The values of one key stay in the order of insertion. for (auto& [key, values] : multimap) ...
template <typename K, typename V, typename Traits = SCKeyTraits>
class SCHashMultimap {
 public:
  explicit SCHashMultimap(SCArena& arena, Traits traits = {}) : groups_(arena, traits) {}

  void Reserve(u32 keyCount) { groups_.Reserve(keyCount); }
  void Clear() { groups_.Clear(); }
  bool empty() const { return groups_.empty(); }
  bool Contains(const K& key) const { return groups_.Contains(key); }

  void Insert(const K& key, V value) { groups_.Emplace(key, groups_.Arena()).first->push_back(std::move(value)); }

  // Valid until the values of this key change.
  std::span<V> Find(const K& key) {
    SCArenaVector<V>* const group = groups_.Find(key);
    return group ? std::span<V>(*group) : std::span<V>();
  }
  std::span<const V> Find(const K& key) const { return const_cast<SCHashMultimap&>(*this).Find(key); }

  // Removes the first of the key's values that equals `value`. False if there is none.
  bool Erase(const K& key, const V& value) {
    SCArenaVector<V>* const group = groups_.Find(key);
    if (!group || !group->Remove(value)) return false;
    if (group->empty()) groups_.Erase(key);
    return true;
  }
  template <typename Predicate>
  bool EraseIf(const K& key, Predicate predicate) {
    SCArenaVector<V>* const group = groups_.Find(key);
    if (!group) return false;
    const u32 before = group->size();
    group->RemoveIf(predicate);
    return group->empty() ? groups_.Erase(key) : group->size() != before;
  }
  bool EraseAll(const K& key) { return groups_.Erase(key); }

  auto begin() const { return groups_.begin(); }
  auto end() const { return groups_.end(); }

 private:
  SCHashMap<K, SCArenaVector<V>, Traits> groups_;
};

}  // namespace qor::sc
