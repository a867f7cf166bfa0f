// The combiner's table of value keys: sizing, clearing and placing the keys again.
#include "compiler/peephole/combiner/combiner.h"

namespace qor::sc {

void SCValueKeyTable::Reserve(u32 count) {
  entries_.reserve(count);
  if (count > slots_.size() / 2) Rehash(std::bit_ceil(std::max(2 * size_t{count}, kMinSlots)));
}

void SCValueKeyTable::Clear() {
  if (size() >= slots_.size() / kClearBySlots) {
    std::fill(slots_.begin(), slots_.end(), Slot{});
  } else {
    // Each key is still in the run of slots from its home, though the keys cleared before it leave gaps there.
    for (u32 i = 0; i < entries_.size(); ++i) {
      u32 position = Reduce(entries_[i].place.home);
      while (slots_[position].entry != i + 1) position = Reduce(position + 1);
      slots_[position] = {};
    }
  }
  entries_.clear();
  byHash_ = longRun_ = false;
}

void SCValueKeyTable::Grow() {
  if (longRun_ && !byHash_) {
    byHash_ = true;
    for (Entry& entry : entries_) entry.place.home = entry.place.hash;
  }
  Rehash(size() >= slots_.size() / 2 ? std::max(2 * slots_.size(), kMinSlots) : slots_.size());
}

void SCValueKeyTable::Rehash(size_t slotCount) {
  longRun_ = false;
  slots_ = arena_.NewSpan<Slot>(slotCount);
  for (u32 i = 0; i < entries_.size(); ++i) {
    const Place place = entries_[i].place;
    u32 position = Reduce(place.home);
    while (slots_[position].entry != 0) position = Reduce(position + 1);
    slots_[position] = {place.hash, i + 1};
  }
}

}  // namespace qor::sc
