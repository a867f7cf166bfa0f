// Keys under which equal addresses are found: a constant, or a part of a register.
#pragma once

#include "compiler/core/hash.h"
#include "compiler/machine/ir/operand.h"

namespace qor::sc {

struct SCDsAddressKey {
  static SCDsAddressKey FromSrc(const SCMachineInst* inst, u32 index);
  bool IsConstant() const { return !operand; }
  bool operator==(const SCDsAddressKey&) const = default;
  u64 Hash() const { return HashCombine(reinterpret_cast<std::uintptr_t>(operand), value); }

  SCMachineOperand* operand = nullptr;
  u32 value = 0;  // The constant, or the byte offset into the operand.
};

// addend + base.
struct SCOffsetKey {
  // Splits off a constant, or the immediate that the register's defining instruction adds.
  static SCOffsetKey Split(SCDsAddressKey key);

  u32 addend = 0;
  SCDsAddressKey base;
};

}  // namespace qor::sc
