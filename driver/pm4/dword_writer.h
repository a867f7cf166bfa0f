// What the writers of all engines' packets share: a place to write, and the forms that the chip understands.
#pragma once

#include <algorithm>
#include <cassert>
#include <initializer_list>
#include <span>

#include "common/types.h"

namespace qor::pm4 {

struct PacketFormat {
  bool oldPacketSet = false;
  // Without the newer packets: padding is of single filler dwords, registers carry no index, and the copy engine
  // speaks its older packets.
  bool lacksNewPacketSet = false;
  bool writeBackCache = false;
  u32 microcodeVersion = 0;
  u32 pollInterval = 0;
  u64 maxCoherencySize = 0;
};

// An argument that may be an array or a braced list. Never keep one.
struct Dwords : std::span<const u32> {
  using span::span;
  constexpr Dwords(std::span<const u32> words) : span(words) {}
  constexpr Dwords(std::initializer_list<u32> words) : span(words.begin(), words.size()) {}
};

// The caller provides room for all that it writes. A writer without any space, which is what a failed allocation
// leaves, drops its packets.
class DwordWriter {
 public:
  DwordWriter(const PacketFormat& format, std::span<u32> space)
      : format_(format), begin_(space.data()), next_(begin_), end_(begin_ + space.size()) {}

  const PacketFormat& Format() const { return format_; }
  u32* Position() const { return next_; }
  u32 Size() const { return u32(next_ - begin_); }
  std::span<u32> Written() const { return {begin_, next_}; }

  void Append(Dwords words) {
    if (HasRoom(words.size())) next_ = std::copy(words.begin(), words.end(), next_);
  }
  void Fill(u32 count, u32 word) {
    if (HasRoom(count)) next_ = std::fill_n(next_, count, word);
  }

 protected:
  const PacketFormat& format_;

 private:
  bool HasRoom(size_t count) const {
    const bool fits = count <= size_t(end_ - next_);
    assert(fits || !begin_);
    return fits;
  }

  u32* begin_;
  u32* next_;
  u32* end_;
};

}  // namespace qor::pm4
