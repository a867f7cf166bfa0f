// Range, search and set operations of the bit vector, a word at a time.
#include "compiler/core/bit_vector.h"

#include <algorithm>

#include "common/bits.h"

namespace qor::sc {
namespace {

using Word = SCBitVector::Word;
constexpr u32 kWordBits = SCBitVector::kWordBits;

// Calls visit(word index, mask) for each word that the run of bits touches.
template <typename Visit>
void ForEachWordOfRange(u32 first, u32 count, Visit visit) {
  // A run from 60 of 10 bits visits word 0 with bits 60 to 63, then word 1 with bits 0 to 5; an
  // empty run visits nothing.
  while (count > 0) {
    const u32 offset = first % kWordBits;
    const u32 taken = std::min(count, kWordBits - offset);
    visit(first / kWordBits, LowMask<Word>(taken) << offset);
    first += taken;
    count -= taken;
  }
}

// The lowest bit at or after `start` that is set once its word is XORed with `flip`.
u32 FindFirst(std::span<const Word> words, u32 start, Word flip) {
  // Only the first word has bits below `start` to hide, so the loop step zeroes the mask; a
  // `start` past the last word falls through to kNone.
  Word skipped = LowMask<Word>(start % kWordBits);
  for (u32 i = start / kWordBits; i < words.size(); ++i, skipped = 0) {
    if (const Word found = (words[i] ^ flip) & ~skipped) return i * kWordBits + u32(std::countr_zero(found));
  }
  return SCBitVector::kNone;
}

size_t SharedWords(const SCBitVector& a, const SCBitVector& b) { return std::min(a.Words().size(), b.Words().size()); }

}  // namespace

Word SCBitVector::UsedBitsOf(size_t word) const {
  return word < WordCount(size_) ? LowMask<Word>(size_ - u32(word) * kWordBits) : 0;
}

void SCBitVector::ClearUnusedBits() {
  // A size that fills its last word has nothing to clear, and the test also keeps back() off the
  // empty span of a vector without bits.
  if (size_ % kWordBits != 0) Words().back() &= LowMask<Word>(size_ % kWordBits);
}

void SCBitVector::SetRangeWords(u32 first, u32 count) {
  // Summed in 64 bits, so that a huge `count` cannot wrap round and pass.
  assert(u64{first} + count <= size_);
  ForEachWordOfRange(first, count, [&](u32 word, Word mask) { words_[word] |= mask; });
}

void SCBitVector::ClearRange(u32 first, u32 count) {
  assert(u64{first} + count <= size_);
  ForEachWordOfRange(first, count, [&](u32 word, Word mask) { words_[word] &= ~mask; });
}

bool SCBitVector::IsRangeFree(u32 first, u32 count) const {
  assert(u64{first} + count <= size_);
  Word found = 0;
  ForEachWordOfRange(first, count, [&](u32 word, Word mask) { found |= words_[word] & mask; });
  return found == 0;
}

void SCBitVector::ClearAll() { std::fill_n(words_, WordCount(size_), 0); }

void SCBitVector::Invert() {
  for (Word& word : Words()) word = ~word;
  // The flip has set the bits past the size, which Count, FindLastSet and operator== rely on being
  // clear.
  ClearUnusedBits();
}

void SCBitVector::Resize(SCArena& arena, u32 size) {
  SCBitVector resized(arena, size);
  resized.CopyFrom(*this);
  *this = std::move(resized);
}

u32 SCBitVector::Count() const {
  u32 count = 0;
  for (Word word : Words()) count += u32(std::popcount(word));
  return count;
}

u32 SCBitVector::FindFirstSet(u32 start) const { return FindFirst(Words(), start, 0); }

u32 SCBitVector::FindFirstClear(u32 start) const {
  const u32 found = FindFirst(Words(), start, ~Word{0});
  // Flipped, the unused bits of the last word look like hits: with 70 bits all set the search
  // finds 70, which must become kNone.
  return found < size_ ? found : kNone;
}

u32 SCBitVector::FindLastSet() const {
  for (u32 i = u32(WordCount(size_)); i-- > 0;) {
    if (words_[i] != 0) return i * kWordBits + Log2(words_[i]);
  }
  return kNone;
}

u64 SCBitVector::ClearRunStart(u32 start, u32 length, u32 alignment) const {
  alignment = std::max(alignment, 1u);
  // Register tuples align to powers of two, which a mask rounds to without a division.
  const bool byMask = (alignment & (alignment - 1)) == 0;
  const auto alignUp = [&](u64 bit) {
    // The mask is widened before it is complemented; a 32-bit one would cut a position of 2^32,
    // reached by aligning kNone, to 0 and restart the search.
    return byMask ? (bit + alignment - 1) & ~u64{alignment - 1} : AlignUp<u64>(bit, alignment);
  };
  // With only bit 5 of 16 set, start 3, length 4 and alignment 4, position 4 meets the obstacle 5,
  // the next clear bit 6 aligns to 8, and 8 is the answer.
  u64 position = alignUp(start);
  while (position + length <= size_) {
    const u32 obstacle = FindFirstSet(u32(position));
    if (obstacle >= position + length) return position;
    position = alignUp(FindFirstClear(obstacle));
  }
  return kNoRun;
}

void SCBitVector::CopyFrom(const SCBitVector& source) {
  if (&source == this) return;
  // The fill starts where the copy ended, clearing the words that the source lacks.
  std::fill(std::copy_n(source.words_, SharedWords(*this, source), words_), words_ + WordCount(size_), 0);
  ClearUnusedBits();
}

bool SCBitVector::OrWith(const SCBitVector& other) {
  const size_t count = SharedWords(*this, other);
  if (count == 0) return false;
  const size_t last = count - 1;
  // Only the last shared word can bring bits that do not fit here, so it alone is masked;
  // unmasked, they would be stored and reported as gained.
  Word gained = other.words_[last] & ~words_[last] & UsedBitsOf(last);
  words_[last] |= gained;
  for (size_t i = 0; i < last; ++i) {
    gained |= other.words_[i] & ~words_[i];
    words_[i] |= other.words_[i];
  }
  return gained != 0;
}

void SCBitVector::AndWith(const SCBitVector& other) {
  const size_t count = SharedWords(*this, other);
  for (size_t i = 0; i < count; ++i) words_[i] &= other.words_[i];
  std::fill(words_ + count, words_ + WordCount(size_), 0);
}

void SCBitVector::Subtract(const SCBitVector& other) {
  for (size_t i = 0, count = SharedWords(*this, other); i < count; ++i) words_[i] &= ~other.words_[i];
}

bool SCBitVector::Intersects(const SCBitVector& other) const {
  for (size_t i = 0, count = SharedWords(*this, other); i < count; ++i) {
    if ((words_[i] & other.words_[i]) != 0) return true;
  }
  return false;
}

void SCBitVector::OrShiftedFrom(const SCBitVector& source, u32 shift) {
  // The source as if it went on for ever with set bits past its end.
  const auto blocked = [&](size_t word) {
    return word < source.Words().size() ? source.words_[word] | ~source.UsedBitsOf(word) : ~Word{0};
  };
  const u32 wordShift = shift / kWordBits;
  const u32 bitShift = shift % kWordBits;
  for (size_t i = 0; i < WordCount(size_); ++i) {
    // A shift by the full 64 bits is undefined, hence the case for 0. With a source of 70 bits and
    // shift 3, bits from 67 on come out set, since 67 + 3 is past the end.
    const Word carried = bitShift == 0 ? 0 : blocked(i + wordShift + 1) << (kWordBits - bitShift);
    words_[i] |= blocked(i + wordShift) >> bitShift | carried;
  }
  ClearUnusedBits();
}

bool SCBitVector::operator==(const SCBitVector& other) const {
  // Whole words can be compared because unused bits are clear, and equal sizes mean equal word
  // counts.
  return size_ == other.size_ && std::equal(words_, words_ + WordCount(size_), other.words_);
}

}  // namespace qor::sc
