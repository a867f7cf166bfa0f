// What the opcodes are: their meanings, operand types and numbers on each generation.
#pragma once

#include <string>

#include "host/gpu/generation.h"

namespace qor::gpu {

// clang-format off
enum class Format : u8 {
  Sop1, Sop2, Sopk, Sopc, Sopp, Smem,
  Vop1, Vop2, Vopc, Vop3, Vintrp,
  Ds, Mubuf, Mtbuf, Mimg, Flat, Exp,
};

// An operand's size, and how constants, modifiers and the denormal mode apply to it.
enum class Type : u8 { None, B16, F16, B32, F32, B64, I64, F64, B128 };

// The meaning of an opcode. Families share one, and OpInfo tells their members apart.
enum class Op : u16 {
#define QOR_GPU_OP(name, ...) name,
#include "host/gpu/isa/alu_opcodes.def"
#undef QOR_GPU_OP
  Compare, CompareClass,
  Load, Store, LoadFormatted, StoreFormatted, Atomic, CacheAction, ReadClock,
  Append, Consume, OrderedCount, Swizzle, Permute, ConditionalExchange, GlobalWaveSync,
  Sample, Gather, QueryLod, QuerySize,
  Export,
};

enum class AtomicOp : u8 {
  Swap, CompareSwap, Add, Sub, ReverseSub, SignedMin, UnsignedMin, SignedMax, UnsignedMax, And, Or, Xor, Increment,
  Decrement, FloatCompareSwap, FloatMin, FloatMax, MaskOr, Wrap,
};
// clang-format on

// Where a sample's level of detail comes from.
enum class LodSource : u8 { Quad, Biased, Derivatives, Explicit, Zero };

// A compare is the set of the outcomes that make it true.
inline constexpr u8 kLess = 1, kEqual = 2, kGreater = 4, kUnordered = 8;

// For the three-bit compare functions of samplers and of the depth and stencil tests, which treat a NaN as unequal.
constexpr bool Satisfies(u32 outcomes, double a, double b) {
  if (a == b) return outcomes & kEqual;
  const u32 needed = a < b ? kLess : a > b ? kGreater : kLess | kGreater;
  return (outcomes & needed) == needed;
}

struct OpInfo {
  std::string name;
  Op op = Op::s_nop;
  Format format = Format::Sopp;
  Type result = Type::None;
  Type sources[3] = {};

  u8 outcomes = 0;
  bool isSigned = false;  // Of integer compares, and of loads below a dword.
  bool writesExec = false;

  u8 bytes = 0;       // Moved at one address by an unformatted access.
  u8 components = 0;  // Moved by a formatted one.
  u8 pairStride = 0;  // Of a two-address shared-memory access: the unit of its offsets, in elements.
  AtomicOp atomic = AtomicOp::Swap;
  bool returns = false;          // A shared-memory atomic that gives the old value.
  bool operandInMemory = false;  // A shared-memory atomic that takes its operand from a second address.
  bool throughDescriptor = false;
  bool halves = false;

  LodSource lod = LodSource::Zero;
  bool hasOffset = false;
  bool hasCompare = false;
  bool hasLodClamp = false;
};

constexpr u32 DwordsOf(Type type) {
  if (type == Type::None) return 0;
  if (type <= Type::F32) return 1;
  return type == Type::B128 ? 4 : 2;
}
constexpr bool IsFloat(Type type) { return type == Type::F16 || type == Type::F32 || type == Type::F64; }
constexpr bool IsVectorAlu(Format format) { return format >= Format::Vop1 && format <= Format::Vintrp; }
constexpr bool HasTwoOperands(AtomicOp op) {
  return op == AtomicOp::CompareSwap || op == AtomicOp::FloatCompareSwap || op >= AtomicOp::MaskOr;
}

// s_branch and the s_cbranch_ opcodes that add their immediate to the program counter when they are taken.
constexpr bool IsRelativeBranch(Op op) {
  switch (op) {
    case Op::s_branch:
    case Op::s_cbranch_scc0:
    case Op::s_cbranch_scc1:
    case Op::s_cbranch_vccz:
    case Op::s_cbranch_vccnz:
    case Op::s_cbranch_execz:
    case Op::s_cbranch_execnz: return true;
    default: return false;
  }
}

// Only interpolation has an attribute in place of source 0.
inline bool IsInterpolation(const OpInfo& info) { return IsFloat(info.result) && info.sources[0] == Type::None; }

// Null when the generation has no such opcode.
const OpInfo* FindOpcode(Generation generation, Format format, u32 number);

}  // namespace qor::gpu
