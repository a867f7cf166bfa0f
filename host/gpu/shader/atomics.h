// What the atomic operations make of a value in memory.
#pragma once

#include <array>

#include "host/gpu/isa/opcodes.h"

namespace qor::gpu {

// `second` is the value to compare with, the bits to set, or the wrap's addend.
u64 ApplyAtomic(AtomicOp op, u32 bytes, u64 old, u64 operand, u64 second);

// For buffers and images, whose data registers hold the operand and then the value to compare with.
u64 ApplyAtomic(AtomicOp op, u32 bytes, u64 old, const std::array<u32, 4>& data);

}  // namespace qor::gpu
