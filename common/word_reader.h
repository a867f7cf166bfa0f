// Reads 32-bit words of untrusted input.
#pragma once

#include <span>

#include "common/types.h"

namespace qor {

// Reading past the end gives zeros and is remembered, so that a parser checks once, when it is done.
class WordReader {
 public:
  explicit WordReader(std::span<const u32> words) : words_(words) {}

  bool Failed() const { return failed_; }
  bool AtEnd() const { return position_ == words_.size(); }
  size_t Position() const { return position_; }

  // The words read since an earlier position.
  std::span<const u32> Since(size_t position) const { return words_.subspan(position, position_ - position); }

  void Fail() { failed_ = true; }

  u32 Next() {
    if (!AtEnd()) return words_[position_++];
    Fail();
    return 0;
  }

  std::span<const u32> TakeRest() { return Take(words_.size() - position_); }

  std::span<const u32> Take(size_t count) {
    if (count > words_.size() - position_) {
      Fail();
      return {};
    }
    position_ += count;
    return Since(position_ - count);
  }

 private:
  std::span<const u32> words_;
  size_t position_ = 0;
  bool failed_ = false;
};

}  // namespace qor
