// Set operations for each pairing of the sparse and the dense form.
#include "compiler/backend/reg_set.h"

#include "common/bits.h"

namespace qor::sc {
namespace {

using Word = SCBitVector::Word;
constexpr u32 kWordBits = SCBitVector::kWordBits;

// Keeps the array, at its capacity of a power of two, no larger than the bit vector would be.
u32 SparseLimitOf(u32 universe) { return std::max(8u, std::bit_ceil(universe / 32 + 1)) / 2 - 1; }

}  // namespace

void SCRegSet::Iterator::operator++() {
  const SCArenaVector<u32>& members = set_.members_;
  if (set_.isDense_) {
    current_ = set_.bits_.FindFirstSet(current_ + 1);
    return;
  }
  // The set may have changed since the last step, so the remembered position counts only if it
  // still holds the current member. Standing at 8 in {3, 8, 20}, a removal of 3 puts 20 at
  // position 1; the search for 9 or more then finds 20 instead of stepping past it.
  const bool isUndisturbed = position_ < members.size() && members[position_] == current_;
  position_ = isUndisturbed ? position_ + 1 : u32(set_.LowerBound(current_ + 1) - members.begin());
  current_ = position_ < members.size() ? members[position_] : kNone;
}

SCRegSet::SCRegSet(SCArena& arena, u32 universe, Form form)
    : members_(arena), universe_(universe), sparseLimit_(SparseLimitOf(universe)) {
  if (form == Form::Dense) ConvertToDense();
}

void SCRegSet::ConvertToDense() {
  if (isDense_) return;
  bits_ = SCBitVector(members_.Arena(), universe_);
  for (u32 reg : members_) bits_.Set(reg);
  // From here on the array stays empty and only the bit vector holds members. UnionWithDifference
  // reads both forms of a set and relies on this.
  members_.clear();
  isDense_ = true;
}

u32 SCRegSet::FindFirst(u32 start) const {
  if (isDense_) return bits_.FindFirstSet(start);
  const u32* const found = LowerBound(start);
  return found == members_.end() ? kNone : *found;
}

bool SCRegSet::IsRangeFree(u32 first, u32 count) const {
  if (first >= universe_) return true;
  // The clamp keeps first + count from wrapping when the count is huge.
  count = std::min(count, universe_ - first);
  return isDense_ ? bits_.IsRangeFree(first, count) : FindFirst(first) >= first + count;
}

bool SCRegSet::InsertSparse(u32 reg) {
  assert(reg < universe_);
  const u32* const position = LowerBound(reg);
  if (position != members_.end() && *position == reg) return false;
  // A universe of 256 gives a limit of 7: the array grows to seven members, and the insertion of
  // an eighth converts the set.
  if (members_.size() < sparseLimit_) {
    members_.insert(position, reg);
  } else {
    ConvertToDense();
    bits_.Set(reg);
  }
  return true;
}

void SCRegSet::InsertRange(u32 first, u32 count) {
  if (isDense_) {
    bits_.SetRange(first, count);
    return;
  }
  for (u32 i = 0; i < count; ++i) Insert(first + i);
}

bool SCRegSet::Remove(u32 reg) {
  if (!Contains(reg)) return false;
  if (isDense_) {
    bits_.Clear(reg);
  } else {
    members_.erase(LowerBound(reg));
  }
  return true;
}

void SCRegSet::Clear() {
  // The form is kept: a dense set stays dense when it is emptied.
  members_.clear();
  bits_.ClearAll();
}

void SCRegSet::Assign(const SCRegSet& source) {
  // The set is cleared before the copy, so without this test a self-assignment would lose every
  // member.
  if (&source == this) return;
  Clear();
  if (source.isDense_) {
    ConvertToDense();
    bits_.CopyFrom(source.bits_);
    return;
  }
  const std::span<const u32> kept(source.members_.begin(), source.LowerBound(universe_));
  if (isDense_) {
    for (u32 reg : kept) bits_.Set(reg);
  } else {
    members_.assign(kept);
  }
}

// The array is merged in place from its end, so that every member moves once.
template <typename Predicate>
bool SCRegSet::InsertWhere(std::span<const u32> sorted, Predicate wanted) {
  if (!isDense_) {
    // Counting the newcomers first gives the exact final size, and ends the call before any write
    // when there are none, as when a sparse set is merged with itself. The predicate runs again
    // below, so it must give the same answers both times.
    const u32 gained = u32(std::ranges::count_if(sorted, [&](u32 reg) { return wanted(reg) && !Contains(reg); }));
    if (gained == 0) return false;
    if (members_.size() + gained < sparseLimit_) {
      u32 unmoved = members_.size();
      members_.resize(unmoved + gained);
      for (u32 hole = members_.size(); const u32 reg : Reversed(sorted)) {
        if (!wanted(reg)) continue;
        while (unmoved > 0 && members_[unmoved - 1] > reg) members_[--hole] = members_[--unmoved];
        // A member equal to reg stays where it is until a smaller reg pushes it up. Merging {5, 9}
        // into {2, 9}: 9 is already there, then 5 moves 9 to the third place and takes the second.
        if (unmoved == 0 || members_[unmoved - 1] != reg) members_[--hole] = reg;
      }
      return true;
    }
    ConvertToDense();
  }
  bool changed = false;
  for (u32 reg : sorted) changed |= wanted(reg) && bits_.Insert(reg);
  return changed;
}

// Calls wordAt for the indices below `count` in rising order.
template <typename WordAt>
bool SCRegSet::OrWords(size_t count, WordAt wordAt) {
  ConvertToDense();
  const std::span<Word> words = bits_.Words();
  Word gained = 0;
  for (size_t i = 0; i < count; ++i) {
    const Word added = wordAt(i);
    // This has to come before the update: with 0110 stored and 0011 added, only 0001 is new.
    gained |= added & ~words[i];
    words[i] |= added;
  }
  return gained != 0;
}

bool SCRegSet::Union(const SCRegSet& other) {
  if (!other.isDense_) return InsertWhere(other.members_, [](u32) { return true; });
  ConvertToDense();
  return bits_.OrWith(other.bits_);
}

bool SCRegSet::UnionWithIntersection(const SCRegSet& a, const SCRegSet& b) {
  assert(a.universe_ <= universe_);
  // An intersection with this set holds nothing that is not already here.
  if (&a == this || &b == this) return false;
  if (!a.isDense_) return InsertWhere(a.members_, [&](u32 reg) { return b.Contains(reg); });
  if (!b.isDense_) return InsertWhere(b.members_, [&](u32 reg) { return a.Contains(reg); });
  const std::span<const Word> aWords = a.bits_.Words();
  const std::span<const Word> bWords = b.bits_.Words();
  return OrWords(std::min(aWords.size(), bWords.size()), [&](size_t i) { return aWords[i] & bWords[i]; });
}

bool SCRegSet::UnionWithDifference(const SCRegSet& a, const SCRegSet& kill) {
  assert(a.universe_ <= universe_);
  // Adding what this set lacks is a plain union. The shortcut also keeps the predicate below from
  // reading the array while it is being merged.
  if (&kill == this) return Union(a);
  if (!a.isDense_) return InsertWhere(a.members_, [&](u32 reg) { return !kill.Contains(reg); });

  // One of the two forms of `kill` is empty.
  const std::span<const Word> aWords = a.bits_.Words();
  const std::span<const Word> killWords = kill.bits_.Words();
  const u32* killed = kill.members_.begin();
  return OrWords(aWords.size(), [&](size_t i) {
    Word mask = i < killWords.size() ? killWords[i] : 0;
    // The pointer only moves forward, which works because members and word indices both rise. With
    // 64-bit words, register 70 is bit 6 of word 1.
    for (; killed != kill.members_.end() && *killed / kWordBits == i; ++killed) mask |= Word{1} << *killed % kWordBits;
    return aWords[i] & ~mask;
  });
}

void SCRegSet::Subtract(const SCRegSet& other) {
  if (&other == this) {
    Clear();
  } else if (!isDense_) {
    members_.RemoveIf([&](u32 reg) { return other.Contains(reg); });
  } else if (other.isDense_) {
    bits_.Subtract(other.bits_);
  } else {
    for (u32 reg : other.members_) Remove(reg);
  }
}

}  // namespace qor::sc
