// Registers that one combined write reads or writes together, and which the allocation must therefore give
// consecutive hardware registers; and the steps that combine writes before allocation begins.
#pragma once

#include <array>
#include <span>

#include "compiler/core/arena_vector.h"

namespace qor::sc {

class SCShaderUnit;

struct SCRegisterTuple {
  static constexpr u32 kCapacity = 16;

  std::array<u32, kCapacity> registers{};
  u32 count = 0;

  std::span<const u32> Registers() const { return std::span(registers).first(count); }
};

using SCRegisterTupleList = SCArenaVector<SCRegisterTuple*>;

}  // namespace qor::sc
