// What the atomic operations make of a value in memory.
#pragma once

#include "host/gpu/isa/opcodes.h"

namespace qor::gpu {

class Memory;

// `second` is the value to compare with, the bits to set, or the wrap's addend.
u64 ApplyAtomic(AtomicOp op, u32 bytes, u64 old, u64 operand, u64 second);

// For buffers and images, whose data registers hold the operand and then the value to compare with. Returns the old
// value.
u64 ApplyAtomic(Memory& memory, u64 address, AtomicOp op, u32 bytes, const u32* data);

}  // namespace qor::gpu
