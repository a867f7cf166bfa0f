// Bit-field extracts written as shifts and masks become one extract, and an AND that meets an extract goes, or the
// extract goes, when one of them leaves nothing for the other to do.
//
// What the instructions compute: a 32-bit shift takes its amount modulo 32; v_bfe (a, o, w) is the w-bit field of a
// that starts at bit o, zero- or sign-extended, with o and w modulo 32, 0 when w is 0, and a >> o (arithmetic for the
// signed form) when o + w reaches 32. A width of 32 is therefore no field at all, which is why the rules that would
// write or keep one refuse it.
#include <bit>

#include "compiler/peephole/patterns/bits.h"
#include "compiler/peephole/patterns/tables.h"
#include "compiler/peephole/predicates.h"

namespace qor::sc {
namespace {

constexpr u32 kSignBit = 0x80000000;

// A value of the form (2^length - 1) << first, length at least 1.
struct BitRun {
  u32 first;
  u32 length;
};
std::optional<BitRun> RunOfOnes(u32 value) {
  if (value == 0) return std::nullopt;
  const u32 first = u32(std::countr_zero(value));
  const u32 length = u32(std::countr_one(value >> first));
  if (length + first < kWordBits && (value >> (first + length)) != 0) return std::nullopt;
  return BitRun{first, length};
}

// The bits of a field as the and-tests see it: the width modulo 64, so that 32 to 63 reach bit 31 and 0 covers none.
u32 FieldBits(u64 offset, u64 width) { return u32(LowBits64(width) << Mod32(offset)); }

bool IsSignedExtract(const Match& m, std::string_view name) { return m.Inst(name)->Opcode() == MachineOp::VBfeI32; }

// Where the mask leaves bit 31 clear the signed extract of the replacement equals the unsigned one.
void PreferUnsignedExtract(Match& m) {
  if ((m.U32("m") & kSignBit) == 0) PatReplacement(m, 0).SetOpcode(MachineOp::VBfeU32);
}

// (a >> s) & (2^k - 1) == bfe_u32(a, s, k) when the k bits lie inside a.
bool Pattern264Condition(Match& m) {
  const std::optional<BitRun> run = RunOfOnes(m.U32("m"));
  return run && run->first == 0 && run->length < kWordBits && Mod32(m.U64("s")) + run->length <= kWordBits;
}
void WriteRunLength(Match& m) { m.Set("k", u32(std::popcount(m.U32("m")))); }

// (a & ((2^k - 1) << s)) >> s == bfe(a, s, k); a run of all 32 bits would be a width of 0.
bool Pattern265Condition(Match& m) {
  const std::optional<BitRun> run = RunOfOnes(m.U32("m"));
  return run && run->length < kWordBits && run->first == Mod32(m.U64("s"));
}
void Pattern265Action(Match& m) {
  WriteRunLength(m);
  PreferUnsignedExtract(m);
}

// (a << s1) >> s2 == bfe(a, s2 - s1, 32 - s2); both amounts 0 would give the width 32.
bool Pattern266Condition(Match& m) {
  const u32 left = Mod32(m.U64("s1")), right = Mod32(m.U64("s2"));
  return right >= left && right != 0;
}
void Pattern266Action(Match& m) {
  const u32 left = Mod32(m.U64("s1")), right = Mod32(m.U64("s2"));
  m.Set("o", right - left);
  m.Set("w", kWordBits - right);
}

// The mask lies inside a field of a width below 32, the width counted modulo 64 (below 32 that is the extract's own
// width, which counts modulo 32).
bool MaskInsideWidth(const Match& m) {
  const u64 width = m.U64("w") & 63;
  return width < kWordBits && (m.U32("m") & ~u32(LowBits64(width))) == 0;
}

// bfe(a & m, 0, w) == a & m when m lies inside the field and, for the signed form, misses its top bit.
bool Pattern267Condition(Match& m) {
  if (u32(m.U64("o")) != 0 || !MaskInsideWidth(m)) return false;
  const u32 width = u32(m.U64("w")) & 63;
  return !IsSignedExtract(m, "r") || width == 0 || (m.U32("m") >> (width - 1) & 1) == 0;
}
bool MaskKeepsField(Match& m) { return (FieldBits(m.U64("o"), m.U64("w")) & ~m.U32("m")) == 0; }
bool MaskClearsField(Match& m) { return (FieldBits(m.U64("o"), m.U64("w")) & m.U32("m")) == 0; }
bool Pattern270Condition(Match& m) { return MaskInsideWidth(m); }

// bfe(a, o, w) & m == bfe(a, o, w) when m keeps every bit that the extract can produce. For the signed form m must
// be those bits exactly, and the field must end inside the word: one that reaches past bit 31 is an arithmetic
// shift, whose sign copies the mask would keep.
bool Pattern271Condition(Match& m) {
  const u32 width = u32(m.U64("w")) & 63;
  const u32 produced = width < kWordBits ? u32(LowBits64(width)) : kAllBits;
  const u32 mask = m.U32("m");
  if (!IsSignedExtract(m, "t")) return (produced & ~mask) == 0;
  if (mask != produced) return false;
  return (mask & kSignBit) != 0 || Mod32(m.U64("o")) + width <= kWordBits;
}

// clang-format off
constexpr SCPatternRule kRules[] = {
    {264, "SCPattern264",
     "t = v_ashr_i32|v_lshr_b32(a, #s); r = v_and_b32!(t, #m) => r = v_bfe_u32(a, #s, #k)",
     Pattern264Condition, WriteRunLength},
    {265, "SCPattern265",
     "t = v_and_b32(a, #m); r = v_ashr_i32|v_lshr_b32!(t, #s) => r = v_bfe_i32|v_bfe_u32(a, #s, #k)",
     Pattern265Condition, Pattern265Action},
    {266, "SCPattern266",
     "t = v_lshl_b32(a, #s1); r = v_ashr_i32|v_lshr_b32!(t, #s2) => r = v_bfe_i32|v_bfe_u32(a, #o, #w)",
     Pattern266Condition, Pattern266Action},
    {267, "SCPattern267",
     "t = v_and_b32(a, #m); r = v_bfe_i32|v_bfe_u32!(t, #o, #w) => r = v_and_b32(a, #m)",
     Pattern267Condition, nullptr, "o=0 w=8 m=0x7F"},
    {268, "SCPattern268",
     "t = v_and_b32(a, #m); r = v_bfe_i32|v_bfe_u32!(t, #o, #w) => r = v_bfe_i32|v_bfe_u32(a, #o, #w)",
     MaskKeepsField},
    {269, "SCPattern269",
     "t = v_and_b32(a, #m); r = v_bfe_i32|v_bfe_u32!(t, #o, #w) => r = v_mov_b32(#=0)",
     MaskClearsField},
    {270, "SCPattern270",
     "t = v_bfe_i32|v_bfe_u32(a, #=0, #w); r = v_and_b32!(t, #m) => r = v_and_b32(a, #m)",
     Pattern270Condition},
    {271, "SCPattern271",
     "t = v_bfe_i32|v_bfe_u32(a, #o, #w); r = v_and_b32!(t, #m) => r = v_bfe_i32|v_bfe_u32(a, #o, #w)",
     Pattern271Condition, PreferUnsignedExtract},
};
// clang-format on

}  // namespace

std::span<const SCPatternRule> BitFieldExtractRules() { return kRules; }

}  // namespace qor::sc
