// The compiler's sorts: in place with a three-way comparison, and sorts that fix the order of equal elements.
// std::stable_sort does not serve, as it takes memory from the heap.
#pragma once

#include <algorithm>
#include <iterator>
#include <span>

#include "compiler/core/arena.h"

namespace qor::sc {

// Ascending, where compare(a, b) > 0 puts a after b: a Shell sort over the gaps ..., 40, 13, 4, 1, the largest below
// the count first. Equal elements end in no fixed order, but the same input gives the same output.
template <typename T, typename Compare>
void SCShellSort(std::span<T> items, Compare compare) {
  size_t gap = 1;
  while (gap < items.size()) gap = 3 * gap + 1;
  for (gap /= 3; gap > 0; gap /= 3) {
    for (size_t i = gap; i < items.size(); ++i) {
      T item = items[i];
      size_t position = i;
      for (; position >= gap && compare(items[position - gap], item) > 0; position -= gap) {
        items[position] = items[position - gap];
      }
      items[position] = item;
    }
  }
}

// compare(a, b) -> i32.
template <typename T, typename Compare>
void SCSortPointers(std::span<T*> items, Compare compare) {
  SCShellSort(items, compare);
}

// compare(a, b, context) -> i32.
template <typename Compare, typename Context>
void SCSortU32WithContext(std::span<u32> items, Compare compare, Context&& context) {
  SCShellSort(items, [&](u32 a, u32 b) { return compare(a, b, context); });
}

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
