// Sorts that fix the order of equal elements. Where that order does not matter, std::sort serves; std::stable_sort does
// not, as it takes memory from the heap.
#pragma once

#include <algorithm>
#include <iterator>

#include "compiler/core/arena.h"

namespace qor::sc {

// Ascending by `less`; equal elements keep their order. A merge sort over short insertion-sorted runs.
template <typename Range, typename Less>
void SCStableSort(SCArena& scratch, Range&& range, Less less) {
  using T = std::remove_reference_t<decltype(*std::data(range))>;
  constexpr size_t kRunLength = 16;
  T* const items = std::data(range);
  const size_t count = std::size(range);

  for (size_t i = 1; i < count; ++i) {
    std::rotate(std::upper_bound(items + i - i % kRunLength, items + i, items[i], less), items + i, items + i + 1);
  }
  if (count <= kRunLength) return;

  T* const merged = scratch.NewArray<T>(count, items[0]);
  for (size_t width = kRunLength; width < count; width *= 2) {
    for (size_t first = 0; first < count; first += 2 * width) {
      T* const middle = items + std::min(first + width, count);
      std::merge(items + first, middle, middle, items + std::min(first + 2 * width, count), merged + first, less);
    }
    std::copy_n(merged, count, items);
  }
}

// Ascending by `less`; equal elements end in the reverse of their order.
template <typename Range, typename Less>
void SCSortReverseTies(SCArena& scratch, Range&& range, Less less) {
  std::reverse(std::begin(range), std::end(range));
  SCStableSort(scratch, range, less);
}

}  // namespace qor::sc
