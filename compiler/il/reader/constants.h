// The float, integer and boolean constants whose values are known, and the conditions that they decide.
#pragma once

#include "common/il/instruction.h"
#include "compiler/core/hash_table.h"

namespace qor::sc {

// The first definition of a register holds.
class SCIlConstants {
 public:
  using Vector = std::array<float, il::kChannels>;
  using IntVector = std::array<u32, il::kChannels>;

  explicit SCIlConstants(SCArena& arena) : floats_(arena), integers_(arena), bools_(arena) {}

  void AddFloat(u32 number, std::span<const u32, il::kChannels> bits);
  void AddInteger(u32 number, std::span<const u32, il::kChannels> values);
  void AddBool(u32 number, bool value);

  // Null when the register has no known value.
  const IntVector* Integer(u32 number) const { return integers_.Find(number); }

  // Whether the condition of an if holds; empty if that is not known.
  std::optional<bool> Decide(const il::Instruction& opener) const;

 private:
  std::optional<Vector> Evaluate(const il::Operand& source) const;

  SCHashMap<u32, Vector> floats_;
  SCHashMap<u32, IntVector> integers_;
  SCHashMap<u32, bool> bools_;
};

}  // namespace qor::sc
