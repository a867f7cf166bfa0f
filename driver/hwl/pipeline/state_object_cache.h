// A device's shader instances: each shader, compiled for each pipeline configuration in which it has been drawn.
#pragma once

#include <array>

#include "driver/front/containers/hash_table.h"

namespace qor {

class ShaderObject;

// Whatever the cache holds. It owns them.
class CachedProgram {
 public:
  virtual ~CachedProgram() = default;
};

struct InstanceKey {
  const ShaderObject* shader = nullptr;
  u64 derivation = 0;  // a low half other than 0 asks for a derived program
  u32 variant = 0;
  u32 flags = 0;
  const void* streamOut = nullptr;  // of a vertex or domain shader
};

struct FetchSubroutineKey {
  u64 inputLayout = 0;
  const CachedProgram* vertexInstance = nullptr;
};

class HwlStateObjectCache {
 public:
  HResult Init() {
    for (auto& table : instances_) {
      if (!table.Init()) return HResult::OutOfMemory;
    }
    return fetchSubroutines_.Init() ? HResult::Ok : HResult::OutOfMemory;
  }

 private:
  // A compute shader holds its only instance itself.
  static constexpr u32 kGraphicsStages = 5;

  // A vertex instance takes its fetch subroutines with it, so their table is the last to go.
  HashTable<FetchSubroutineKey, CachedProgram> fetchSubroutines_;
  std::array<HashTable<InstanceKey, CachedProgram>, kGraphicsStages> instances_;
};

}  // namespace qor
