/*
 * Finds a colour by linear search and appends it if new, so equal bits share an index.
 */
#include "driver/d3d12/device/border_color_palette.h"

#include <algorithm>

namespace qor {

u32 BorderColorPalette::FindOrAdd(const Color& color) {
  LockGuard guard(lock_);
  const auto index = u32(std::find(colors_.begin(), colors_.begin() + count_, color) - colors_.begin());
  if (index < count_) return index;
  // The GPU's copy is written before count_ grows, so a failed write leaves the index unused.
  if (index == kCapacity || memory_.Write(index * sizeof(Color), std::as_bytes(std::span(color))) != Status::Ok) {
    return kCapacity - 1;
  }
  colors_[count_++] = color;
  return index;
}

}  // namespace qor
