// Union-find tables: entry x of a parent table is x's parent, and a root is its own parent.
#pragma once

#include <concepts>
#include <cstddef>
#include <span>
#include <utility>

namespace qor::sc {

// The root of x; every entry on the path from x is pointed straight at it.
template <std::integral T>
T FindRoot(T x, std::span<T> parents) {
  T root = x;
  while (parents[std::size_t(root)] != root) root = parents[std::size_t(root)];
  while (parents[std::size_t(x)] != root) x = std::exchange(parents[std::size_t(x)], root);
  return root;
}

// The root of x, with the table left as it is.
template <std::integral T>
T FindRootInPlace(T x, std::span<const T> parents) {
  while (parents[std::size_t(x)] != x) x = parents[std::size_t(x)];
  return x;
}

}  // namespace qor::sc
