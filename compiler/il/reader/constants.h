// The float and boolean constants whose values are known, and the conditions that they decide.
#pragma once

#include "common/il/instruction.h"
#include "compiler/core/hash_table.h"

namespace qor::sc {

// The first definition of a register holds.
class SCIlConstants {
 public:
  using Vector = std::array<float, il::kChannels>;

  explicit SCIlConstants(SCArena& arena) : floats_(arena), bools_(arena) {}

  void AddFloat(u32 number, std::span<const u32, il::kChannels> bits);
  void AddBool(u32 number, bool value);

  // Whether the condition of an if holds; empty if that is not known.
  std::optional<bool> Decide(const il::Instruction& opener) const;

 private:
  std::optional<Vector> Evaluate(const il::Operand& source) const;

  SCHashMap<u32, Vector> floats_;
  SCHashMap<u32, bool> bools_;
};

}  // namespace qor::sc
