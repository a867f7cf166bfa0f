// The allocations that can be displayed. Every submission names them to the runtime.
#pragma once

#include <array>
#include <span>

#include "driver/services/lock.h"
#include "interface/handles.h"

namespace qor {

class PrimaryAllocations {
 public:
  static constexpr u32 kCapacity = 16;

  // Some kernel-mode drivers take no such list, and then nothing is remembered.
  explicit PrimaryAllocations(bool isKept) : isKept_(isKept) {}

  // One more than the capacity is not remembered.
  void Add(KernelHandle allocation) {
    if (isKept_) Replace(0, allocation);
  }
  void Remove(KernelHandle allocation) { Replace(allocation, 0); }
  // Answers how many it wrote.
  u32 CopyTo(std::span<KernelHandle, kCapacity> allocations);

 private:
  void Replace(KernelHandle from, KernelHandle to);

  const bool isKept_;
  Lock lock_;
  std::array<KernelHandle, kCapacity> allocations_{};
};

}  // namespace qor
