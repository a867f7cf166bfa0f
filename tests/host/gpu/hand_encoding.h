// Instruction words and packets, put together from their fields, and a fixture that runs on every generation.
#pragma once

#include <gtest/gtest.h>

#include "host/gpu/workbench.h"

namespace qor::gpu {

using Words = std::vector<u32>;

inline Words Join(std::initializer_list<Words> parts) {
  Words all;
  for (const Words& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// Source codes.
constexpr u32 V(u32 index) { return 256 + index; }
// Int(3) is 131 and Int(-1) is 193. The non-negative codes end at Int(64) = 192: Int(65) would
// give 193 again and so read as -1. Larger values need kLiteral and a dword after the instruction.
constexpr u32 Int(i32 value) { return value >= 0 ? 128 + value : 192 - value; }
inline constexpr u32 kOne = 242, kLiteral = 255;

inline const Words kEnd = {0xBF810000}, kBarrier = {0xBF8A0000}, kWaitAll = {0xBF8C0000};

// The cast keeps a negative immediate out of the opcode bits: Sopp(2, -1) is 0xBF82FFFF.
inline Words Sopp(u32 op, i32 immediate) { return {0xBF800000 | op << 16 | u16(immediate)}; }
inline Words Sop1(u32 op, u32 dst, u32 a) { return {0xBE800000 | dst << 16 | op << 8 | a}; }
inline Words Sop2(u32 op, u32 dst, u32 a, u32 b) { return {0x80000000 | op << 23 | dst << 16 | b << 8 | a}; }
inline Words Sopc(u32 op, u32 a, u32 b) { return {0xBF000000 | op << 16 | b << 8 | a}; }
inline Words Vop1(u32 op, u32 dst, u32 a) { return {0x7E000000 | dst << 17 | op << 9 | a}; }
// `a` is a source code, but `vgpr` is a bare register number: passing V(3) here would set bit 17
// and so change `dst`.
inline Words Vop2(u32 op, u32 dst, u32 a, u32 vgpr) { return {op << 25 | dst << 17 | vgpr << 9 | a}; }
inline Words Vopc(u32 op, u32 a, u32 vgpr) { return {0x7C000000 | op << 17 | vgpr << 9 | a}; }
inline Words Move(u32 dst, u32 a) { return Vop1(1, dst, a); }
inline Words MoveFloat(u32 dst, float value) { return Join({Move(dst, kLiteral), {FloatBits(value)}}); }
// Registers are given by number, but the fields for `resource` and `sampler` count in fours, so
// both must be multiples of 4: sampler 8 is stored as 2.
inline Words ImageOp(u32 op, u32 flags, u32 data, u32 address, u32 resource, u32 sampler = 0) {
  return {0xF0000000 | op << 18 | flags, sampler / 4 << 21 | resource / 4 << 16 | data << 8 | address};
}

// These are ORed into the first word, whose low 12 bits are the byte offset, so `kIndexInVgpr | 4`
// also adds 4 bytes.
inline constexpr u32 kOffsetInVgpr = 1 << 12, kIndexInVgpr = 1 << 13, kGivesOldValue = 1 << 14;
// `offset` is a source code for a scalar operand added to the address: a constant from Int, or the
// number of a scalar register.
inline Words Buffer(u32 op, u32 flags, u32 data, u32 address, u32 resource, u32 offset = Int(0)) {
  return {0xE0000000 | op << 18 | flags, offset << 24 | resource / 4 << 16 | data << 8 | address};
}

// The count field holds the body's length less one. An empty body would wrap to 0xFFFFFFFF and
// overwrite the packet's type bits.
inline Words Packet(u32 opcode, const Words& body) {
  return Join({{0xC0000000 | u32(body.size() - 1) << 16 | opcode << 8}, body});
}

// The message of the fault that `run` throws.
template <typename Run>
std::string FaultOf(Run run) {
  try {
    run();
  } catch (const Fault& fault) {
    return fault.message;
  }
  // This text goes into the comparison, so EXPECT_FAULT fails readably when nothing is thrown.
  return "no fault";
}

// `text` need only occur somewhere in the message, so a test can name just the part it cares
// about.
#define EXPECT_FAULT(statement, text) EXPECT_PRED_FORMAT2(testing::IsSubstring, text, FaultOf([&] { statement; }))

class GenerationTest : public testing::TestWithParam<Generation> {
 protected:
  bool IsNew() const { return HasNewEncoding(GetParam()); }
  // The number of an opcode in the old and the new encoding.
  u32 By(u32 oldNumber, u32 newNumber) const { return IsNew() ? newNumber : oldNumber; }

  // `negate` has one bit for each source, the lowest for `a`. The opcode field starts one bit
  // lower in the new encoding.
  Words Vop3(u32 op, u32 dst, u32 a, u32 b, u32 c = 0, u32 negate = 0) const {
    return {0xD0000000 | op << By(17, 16) | dst, negate << 29 | c << 18 | b << 9 | a};
  }
  // For operations on two dwords, `offset` is two 8-bit offsets counted in elements: 0x0200 means
  // elements 0 and 2.
  Words Shared(u32 op, u32 dst, u32 address, u32 data = 0, u32 offset = 0, u32 second = 0) const {
    return {0xD8000000 | op << By(18, 17) | offset, dst << 24 | second << 16 | data << 8 | address};
  }
  // The new encoding has a second dword for the offset in bytes; the old one counts dwords in 8
  // bits, so 116 becomes 29 and offsets must be multiples of 4 below 1024.
  Words ScalarLoad(u32 op, u32 dst, u32 base, u32 offset) const {
    return IsNew() ? Words{0xC0020000 | op << 18 | dst << 6 | base / 2, offset}
                   : Words{0xC0000100 | op << 22 | dst << 15 | base / 2 << 9 | offset / 4};
  }
  // Four consecutive registers.
  Words Exp(u32 target, u32 first, u32 flags) const {
    // Each byte names one register: `first` = 4 gives 0x07060504, v4 to v7.
    return {By(0xF8000000, 0xC4000000) | flags | target << 4 | 0xF, 0x03020100 + first * 0x01010101};
  }
  Words ScalarMove(u32 dst, u32 a) const { return Sop1(By(3, 0), dst, a); }
  Words Add(u32 dst, u32 a, u32 vgpr) const { return Vop2(By(37, 25), dst, a, vgpr); }
  Words ShiftLeft(u32 dst, u32 count, u32 vgpr) const { return Vop2(By(26, 18), dst, Int(count), vgpr); }
  Words LoadDword(u32 flags, u32 data, u32 address, u32 resource) const {
    return Buffer(By(12, 20), flags, data, address, resource);
  }

  // With the lane's number in v0, and `sgprs` from s0 on.
  Wave& Start(const Words& code, std::span<const u32> sgprs = {}) {
    // The wait and the end are appended, so a test's last loads are complete when it reads the
    // registers.
    Wave& wave = bench.NewWave(Join({code, kWaitAll, kEnd}));
    for (u32 lane = 0; lane < kWaveSize; ++lane) wave.VgprForWrite(0)[lane] = lane;
    for (u32 value : sgprs) wave.PushSgpr(value);
    return wave;
  }
  Wave& Run(const Words& code, std::span<const u32> sgprs = {}) {
    Wave& wave = Start(code, sgprs);
    wave.RunToEnd();
    return wave;
  }

  Workbench bench{GetParam()};
};

#define QOR_ON_EVERY_GENERATION(Suite)                                                                      \
  INSTANTIATE_TEST_SUITE_P(                                                                                 \
      , Suite, testing::Values(Generation::Gen13, Generation::Gen14, Generation::Gen15, Generation::Gen16), \
      [](const auto& test) { return std::to_string(int(test.param)); })

}  // namespace qor::gpu
