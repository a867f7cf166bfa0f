// What the address of a memory instruction is made of, and the pairing of writes to LDS that relies on it.
#pragma once

#include <optional>

#include "common/types.h"

namespace qor::sc {

class SCInst;
class SCShaderUnit;

// A channel of a value plus a constant. A constant address has no base.
struct SCAddress {
  const SCInst* base = nullptr;
  u32 channel = 0;
  u32 offset = 0;

  bool HasSameBase(const SCAddress& other) const { return base == other.base && channel == other.channel; }
};

// In SSA form; looks through moves and additions of literals. Empty for an instruction that has no address.
std::optional<SCAddress> SplitAddressOffset(const SCInst* access);

// The constant part of the address, or -1 when it has none.
i32 GetAddressConstantOffset(const SCInst* access);

// The address reads a declared channel: a literal.
bool HasDeclaredAddress(const SCInst* access);

// The address is one channel of an addition of a base and a declared value. The first access that answers true sets
// `base`; every later one must add to the same base. An address that is the base itself also answers true.
bool HasBasePlusLiteralAddress(const SCInst* access, const SCInst*& base);

// Two writes that follow each other and lie close together become one LdsWrite2. It needs the use counts, and keeps
// the use lists where the unit keeps them.
void PairMemoryOps(SCShaderUnit& unit);
// The same for one write and the write before it.
void PairAdjacentAccesses(SCInst* write);

}  // namespace qor::sc
