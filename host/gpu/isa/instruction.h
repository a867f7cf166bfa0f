// A decoded instruction. Operands that the encoding only implies (VCC, the accumulator of v_mac) are spelled out, so
// that executing an instruction needs no knowledge of its words.
#pragma once

#include <optional>
#include <span>

#include "common/bits.h"
#include "host/gpu/isa/opcodes.h"

namespace qor::gpu {

// The special registers have numbers in the scalar file.
inline constexpr u32 kVcc = 106, kM0 = 124, kExec = 126, kScalarFileSize = 128;

// The part of a register that sub-dword addressing reads or writes.
enum class Select : u8 { Byte0, Byte1, Byte2, Byte3, Word0, Word1, Dword };
enum class UnusedBits : u8 { Zero, SignExtend, Preserve };
enum class OutputModifier : u8 { None, Times2, Times4, Half };

struct Operand {
  enum class Kind : u8 { None, Sgpr, Vgpr, Constant, Scc, VccIsZero, ExecIsZero };

  static Operand Sgpr(u32 index, u32 dwords = 1) { return {dwords ? Kind::Sgpr : Kind::None, u8(dwords), u16(index)}; }
  static Operand Vgpr(u32 index, u32 dwords = 1) { return {dwords ? Kind::Vgpr : Kind::None, u8(dwords), u16(index)}; }
  static Operand Constant(u64 value) { return {Kind::Constant, 1, 0, value}; }
  explicit operator bool() const { return kind != Kind::None; }

  Kind kind = Kind::None;
  u8 dwords = 0;
  u16 index = 0;
  u64 value = 0;
  bool negate = false;
  bool absolute = false;
  bool signExtend = false;
  Select select = Select::Dword;
};

// Source 0 comes from another lane.
struct CrossLane {
  u16 control;
  u8 rowMask;
  u8 bankMask;
  bool zeroWhenInvalid;
};

// The fields of the immediates of s_waitcnt, s_getreg and s_setreg.
inline constexpr BitField kWaitVm{0, 4}, kWaitExp{4, 3}, kWaitLgkm{8, 4};
inline constexpr BitField kHwRegId{0, 6}, kHwRegOffset{6, 5}, kHwRegSizeMinus1{11, 5};

// Export targets.
inline constexpr u32 kExportColor0 = 0, kExportDepth = 8, kExportNull = 9, kExportPosition0 = 12,
                     kExportParameter0 = 32;

struct Instruction {
  const OpInfo* info = nullptr;
  u32 dwords = 1;

  Operand dst;
  Operand src[4];     // Of ALU operations and exports.
  u32 immediate = 0;  // Of scalar operations; the byte offset of a memory access.

  // Vector ALU.
  Operand maskIn;   // The carry or selector of each lane.
  Operand maskOut;  // The carry or outcome of each lane.
  bool clamp = false;
  OutputModifier outputModifier = OutputModifier::None;
  UnusedBits unusedBits = UnusedBits::Zero;
  std::optional<CrossLane> crossLane;

  // Interpolation.
  u8 attribute = 0;
  u8 channel = 0;
  bool highHalf = false;

  // Memory. How many address registers an image access reads depends on its descriptor; `address` is the first.
  Operand address;
  Operand data[2];
  Operand resource;
  Operand sampler;
  Operand scalarOffset;
  bool coherent = false;  // Makes an atomic give the old value.
  bool streaming = false;
  bool hasIndex = false;
  bool hasOffset = false;
  bool hasAddress64 = false;
  bool toSharedMemory = false;
  bool isGlobal = false;  // The global data share, in place of the group's shared memory.
  bool returnsStatus = false;
  bool halves = false;
  bool isArray = false;
  bool unnormalized = false;
  u8 dataFormat = 0;
  u8 numberFormat = 0;

  // Images and exports.
  u8 channelMask = 0;
  u8 target = 0;
  bool compressed = false;
  bool done = false;
  bool validMask = false;
};

// Decodes the instruction at the start of `words`. Throws a Fault if there is none.
Instruction Decode(Generation generation, std::span<const u32> words);

}  // namespace qor::gpu
