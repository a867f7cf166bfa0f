// A bit set of fixed size on an arena: register sets, visited marks, data-flow facts.
#pragma once

#include <bit>
#include <cassert>
#include <optional>
#include <span>

#include "compiler/core/arena.h"

namespace qor::sc {

// Bits past the size are always clear. Range-for yields the set bits in rising order.
class SCBitVector {
 public:
  using Word = u64;
  static constexpr u32 kWordBits = 64;
  static constexpr u32 kNone = UINT32_MAX;

  // Reads each word when it gets there, so changes to the word that it stands in are not seen.
  class Iterator {
   public:
    explicit Iterator(std::span<const Word> words) : words_(words) { Refill(); }
    u32 operator*() const { return (nextWord_ - 1) * kWordBits + u32(std::countr_zero(pending_)); }
    void operator++() {
      pending_ &= pending_ - 1;
      Refill();
    }
    bool operator==(std::default_sentinel_t) const { return pending_ == 0; }

   private:
    void Refill() {
      while (pending_ == 0 && nextWord_ < words_.size()) pending_ = words_[nextWord_++];
    }

    std::span<const Word> words_;
    u32 nextWord_ = 0;
    Word pending_ = 0;
  };

  // A vector of no bits.
  SCBitVector() = default;
  SCBitVector(SCArena& arena, u32 size) : words_(arena.NewArray<Word>(WordCount(size))), size_(size) {}
  SCBitVector(SCArena& arena, const SCBitVector& source) : SCBitVector(arena, source.size_) { CopyFrom(source); }
  SCBitVector(SCBitVector&& other) noexcept { *this = std::move(other); }
  SCBitVector& operator=(SCBitVector&& other) noexcept {
    words_ = std::exchange(other.words_, nullptr);
    size_ = std::exchange(other.size_, 0);
    return *this;
  }

  u32 size() const { return size_; }
  std::span<Word> Words() { return {words_, WordCount(size_)}; }
  std::span<const Word> Words() const { return {words_, WordCount(size_)}; }

  bool Test(u32 bit) const { return (WordOf(bit) & MaskOf(bit)) != 0; }
  void Set(u32 bit) { WordOf(bit) |= MaskOf(bit); }
  void Clear(u32 bit) { WordOf(bit) &= ~MaskOf(bit); }
  void Set(u32 bit, bool on) { on ? Set(bit) : Clear(bit); }

  // Sets the bit and tells whether it was clear.
  bool Insert(u32 bit) {
    const bool wasClear = !Test(bit);
    Set(bit);
    return wasClear;
  }

  // Sets the bits first .. first + count - 1.
  void SetRangeWords(u32 first, u32 count);
  // A run of registers: one of one bit or fewer sets the bit `first`, a longer one the run.
  SCBitVector& SetRange(u32 first, u32 count) {
    count > 1 ? SetRangeWords(first, count) : Set(first);
    return *this;
  }
  void ClearRange(u32 first, u32 count);
  bool IsRangeFree(u32 first, u32 count) const;
  void SetAll() { SetRangeWords(0, size_); }
  void ClearAll();
  void Invert();

  // Keeps the bits that fit; new ones are clear.
  void Resize(SCArena& arena, u32 size);

  bool IsEmpty() const { return FindFirstSet() == kNone; }
  u32 Count() const;

  // The lowest such bit at or after `start`, or kNone.
  u32 FindFirstSet(u32 start = 0) const;
  u32 FindFirstClear(u32 start = 0) const;
  u32 FindLastSet() const;

  // The lowest multiple of `alignment` (0 counts as 1), at or after `start`, where `length` clear bits begin. Inline,
  // so that the answer stays in registers: built by a call, the optional comes back through memory.
  std::optional<u32> FindClearRun(u32 start, u32 length, u32 alignment) const {
    const u64 run = ClearRunStart(start, length, alignment);
    return run == kNoRun ? std::nullopt : std::optional<u32>(u32(run));
  }

  // The other vector may have any size: what it lacks counts as clear, and what does not fit here is dropped.
  void CopyFrom(const SCBitVector& source);
  bool OrWith(const SCBitVector& other);  // True if a bit was gained.
  void AndWith(const SCBitVector& other);
  void Subtract(const SCBitVector& other);
  bool Intersects(const SCBitVector& other) const;

  // Sets bit i where the source has bit i + shift set or has no such bit. With a set of used registers as the source,
  // that marks the starts from which a tuple's member `shift` would hit a used register or leave the file.
  void OrShiftedFrom(const SCBitVector& source, u32 shift);

  bool operator==(const SCBitVector& other) const;

  Iterator begin() const { return Iterator(Words()); }
  std::default_sentinel_t end() const { return {}; }

 private:
  static constexpr size_t WordCount(u32 size) { return (size_t{size} + kWordBits - 1) / kWordBits; }
  static constexpr Word MaskOf(u32 bit) { return Word{1} << (bit % kWordBits); }
  Word& WordOf(u32 bit) const {
    assert(bit < size_);
    return words_[bit / kWordBits];
  }
  static constexpr u64 kNoRun = UINT64_MAX;
  // FindClearRun's search: the run's first bit, or kNoRun.
  u64 ClearRunStart(u32 start, u32 length, u32 alignment) const;
  Word UsedBitsOf(size_t word) const;
  void ClearUnusedBits();

  Word* words_ = nullptr;
  u32 size_ = 0;
};

}  // namespace qor::sc
