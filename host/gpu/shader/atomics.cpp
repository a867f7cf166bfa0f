// The atomic operations.
#include "host/gpu/shader/atomics.h"

#include <algorithm>

#include "common/bits.h"

namespace qor::gpu {

// Computes the new value of a memory word from its old value and the operands, without touching
// memory itself. Four-byte values must arrive zero-extended for the unsigned comparisons, but the
// result's upper half can hold a carry or sign bits, so a caller stores only `bytes` bytes of it.
// The second overload splits data registers into operands and calls the first.
u64 ApplyAtomic(AtomicOp op, u32 bytes, u64 old, u64 operand, u64 second) {
  const auto integer = [&](u64 bits) { return bytes == 4 ? i32(bits) : i64(bits); };
  const auto real = [&](u64 bits) { return bytes == 4 ? FloatFromBits(u32(bits)) : std::bit_cast<double>(bits); };
  switch (op) {
    case AtomicOp::Swap: return operand;
    case AtomicOp::CompareSwap: return old == second ? operand : old;
    case AtomicOp::Add: return old + operand;
    case AtomicOp::Sub: return old - operand;
    case AtomicOp::ReverseSub: return operand - old;
    case AtomicOp::SignedMin: return std::min(integer(old), integer(operand));
    case AtomicOp::UnsignedMin: return std::min(old, operand);
    case AtomicOp::SignedMax: return std::max(integer(old), integer(operand));
    case AtomicOp::UnsignedMax: return std::max(old, operand);
    case AtomicOp::And: return old & operand;
    case AtomicOp::Or: return old | operand;
    case AtomicOp::Xor: return old ^ operand;
    // The operand is the highest value: with 7, an old 6 becomes 7 and an old 7 becomes 0.
    case AtomicOp::Increment: return old >= operand ? 0 : old + 1;
    case AtomicOp::Decrement: return old == 0 || old > operand ? operand : old - 1;
    // Compared as numbers, so -0 matches +0 and a NaN matches nothing, but the untouched bits are
    // returned.
    case AtomicOp::FloatCompareSwap: return real(old) == real(second) ? operand : old;
    case AtomicOp::FloatMin: return real(operand) < real(old) ? operand : old;
    case AtomicOp::FloatMax: return real(operand) > real(old) ? operand : old;
    // Old 0xFF, operand 0x0F and second 0x05 give 0xF5.
    case AtomicOp::MaskOr: return (old & ~operand) | second;
    case AtomicOp::Wrap: return old >= operand ? old - operand : old + second;
  }
  return old;
}

u64 ApplyAtomic(AtomicOp op, u32 bytes, u64 old, const std::array<u32, 4>& data) {
  if (bytes == 4) return ApplyAtomic(op, bytes, old, data[0], data[1]);
  return ApplyAtomic(op, bytes, old, Make64(data[0], data[1]), Make64(data[2], data[3]));
}

}  // namespace qor::gpu
