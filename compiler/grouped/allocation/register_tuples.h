// Registers that one combined write reads or writes together, and which the allocation must therefore give
// consecutive hardware registers; and the steps that combine writes before allocation begins.
#pragma once

#include <array>
#include <span>

#include "compiler/core/arena_vector.h"

namespace qor::sc {

class SCInst;
class SCShaderUnit;

struct SCRegisterTuple {
  static constexpr u32 kCapacity = 16;

  std::array<u32, kCapacity> registers{};
  u32 count = 0;

  std::span<const u32> Registers() const { return std::span(registers).first(count); }
};

using SCRegisterTupleList = SCArenaVector<SCRegisterTuple*>;

// A pixel shader's colour exports to consecutive targets with one mask become one export of consecutive registers,
// each value copied into one of consecutive new registers, which a tuple keeps together. Runs once the registers are
// numbered.
void CombineColourExports(SCShaderUnit& unit, SCRegisterTupleList& tuples);

// Whole-value stores to global memory at consecutive elements, their constant offsets a multiple of four dwords and
// four apart, become one store of consecutive registers, at most as many as the compiler's limit; stores of the same
// element whose channels do not overlap become one store first. A store that a later one overwrites in part stays
// where it is. Runs once the registers are numbered.
void CombineMemoryWrites(SCShaderUnit& unit, SCRegisterTupleList& tuples);

// Neighbouring ring writes of one output whose channels do not overlap become one write, and writes of an even output
// and the next with one mask one write of two consecutive registers. Runs once the registers are numbered.
void CombineOutputWrites(SCShaderUnit& unit, SCRegisterTupleList& tuples);

// Where a ring write lands past its output: a register that holds it, or a literal number of outputs.
struct SCRingAddress {
  bool inRegister = false;
  u32 offset = 0;
};
SCRingAddress RingAddressOf(const SCInst& write);

// How many consecutive registers a combined write writes past its first.
u32 WriteBurst(const SCInst& write);

// The source that register k of a combined write reads: source 1 for the first, then the sources that combining
// added, which follow the write's own ones.
u32 CombinedWriteSource(const SCInst& write, u32 k);

}  // namespace qor::sc
