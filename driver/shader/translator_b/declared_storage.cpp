/*
 * Finds declared arrays and shared memory by register number with a linear search that gives the
 * first match, or null for a number that was not declared.
 */
#include "driver/shader/translator_b/declared_storage.h"

#include <algorithm>

namespace qor::translator {

DeclaredStorage::Array* DeclaredStorage::FindArray(u32 number) {
  const auto found = std::ranges::find(arrays, number, &Array::number);
  return found == arrays.end() ? nullptr : &*found;
}

const DeclaredStorage::Array* DeclaredStorage::FindArray(u32 number) const {
  // The cast only reaches the overload above, which reads and changes nothing.
  return const_cast<DeclaredStorage*>(this)->FindArray(number);
}

const DeclaredStorage::SharedMemory* DeclaredStorage::FindShared(u32 number) const {
  const auto found = std::ranges::find(shared, number, &SharedMemory::number);
  return found == shared.end() ? nullptr : &*found;
}

}  // namespace qor::translator
