// What the declarations of indexable temporaries and of shared memory have told: both translators keep a computed
// index or address inside what was declared.
#pragma once

#include <optional>

#include "driver/services/containers/vector.h"

namespace qor::translator {

struct DeclaredStorage {
  struct Array {
    u32 number, elements, components;
  };
  struct SharedMemory {
    u32 number;
    u32 bytes;
    u32 stride;  // 0 for raw memory
  };

  std::optional<u32> temps;
  Vector<Array> arrays;
  Vector<SharedMemory> shared;
  u64 sharedBytes = 0;
  bool threadGroup = false;

  Array* FindArray(u32 number);
  const Array* FindArray(u32 number) const;
  const SharedMemory* FindShared(u32 number) const;
};

}  // namespace qor::translator
