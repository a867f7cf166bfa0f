// Two instructions that only move whole bytes (shifts by multiples of 8, byte masks, inserts under a byte mask,
// byte-aligned funnel shifts and byte permutes) become one byte permute.
//
// Selector values: 0 to 3 take that byte of source 1, 4 to 7 byte (value - 4) of source 0, 8 and 9 the top bit of
// byte 1 and 3 of source 1, 10 and 11 those of source 0, 12 a zero byte. When both sources of the permute are one
// read, the bytes come from source 1 alone.
#include "compiler/peephole/patterns/bits.h"
#include "compiler/peephole/patterns/tables.h"
#include "compiler/peephole/predicates.h"

namespace qor::sc {
namespace {

constexpr u32 kBytes = 4;
constexpr u32 kByteBits = 8;
constexpr u32 kFromFirst = 4;
constexpr u32 kSignOfSecondByte1 = 8, kSignOfSecondByte3 = 9;
constexpr u32 kSignOfFirstByte1 = 10, kSignOfFirstByte3 = 11;
constexpr u32 kZeroByte = 12;

bool IsByteShift(u32 amount) { return amount < kWordBits && amount % kByteBits == 0; }
u32 Bytes(const Match& m, std::string_view name) { return m.U32(name) / kByteBits; }

const SCMachineInst& Inner(const Match& m) { return *m.Inst(m.Pattern().sources[0]); }
const SCMachineInst& Root(const Match& m) { return *m.Inst(m.Pattern().root); }
// Source 0 of the inner instruction (or its non-immediate source) against source j of the root.
bool IsSameSource(const Match& m, u32 j) {
  return PatAreSameRead(Inner(m), PatMatchedSrcIndex(m, m.Pattern().sources[0], 0), Root(m), j);
}

template <typename ByteRule>
void WriteSelector(Match& m, ByteRule byteRule) {
  u32 selector = 0;
  for (u32 i = 0; i < kBytes; ++i) selector = WithByte(selector, i, byteRule(i));
  m.Set("sel", selector);
}

// 302: a masked a inserted under a byte mask into b.
bool AreInsertAndMaskBytes(Match& m) { return IsByteMask(m.U32("m")) && IsByteMask(m.U32("c")); }
void WriteMaskedInsert(Match& m) {
  const u32 mask = m.U32("m"), insert = m.U32("c");
  const u32 fromB = IsSameSource(m, 1) ? 0 : kFromFirst;
  WriteSelector(m, [&](u32 i) {
    if (ByteOf(insert, i) != 0) return i + fromB;
    return ByteOf(mask, i) != 0 ? i : kZeroByte;
  });
}

// 303: a funnel shift of (a >> s) above a.
bool AreByteFunnelShifts(Match& m) { return IsByteShift(m.U32("s")) && IsByteShift(m.U32("k")); }
void WriteByteFunnel(Match& m) {
  const u32 shift = Bytes(m, "s"), funnel = Bytes(m, "k");
  WriteSelector(m, [&](u32 i) {
    if (i + funnel < kBytes) return i + funnel;
    return i + funnel + shift < 2 * kBytes ? i + funnel + shift - kBytes : kZeroByte;
  });
}

// 304, 305: a shift by whole bytes under a byte mask.
bool IsMaskedLeftByteShift(Match& m) {
  const u32 shiftIndex = PatMatchedSrcIndex(m, m.Pattern().root, 0);
  return !m.Value("a")->IsSgpr() && Inner(m).GetSrcSlot(0).size == kBytes &&
         Root(m).GetSrcSlot(shiftIndex).size == kBytes && IsByteShift(m.U32("s")) && IsByteMask(m.U32("m"));
}
void WriteMaskedLeftShift(Match& m) {
  const u32 shift = Bytes(m, "s"), mask = m.U32("m");
  WriteSelector(m, [&](u32 i) { return ByteOf(mask, i) == 0 || i < shift ? kZeroByte : i - shift; });
}
bool IsMaskedRightByteShift(Match& m) {
  return !m.Value("a")->IsSgpr() && IsByteShift(m.U32("s")) && IsByteMask(m.U32("m"));
}
void WriteMaskedRightShift(Match& m) {
  const u32 shift = Bytes(m, "s"), mask = m.U32("m");
  WriteSelector(m, [&](u32 i) { return ByteOf(mask, i) != 0 && i + shift < kBytes ? i + shift : kZeroByte; });
}

// 306, 307: a shifted a inserted under a byte mask, as the inserted value or as the one it goes into.
bool IsByteShiftInsert(Match& m) { return IsByteShift(m.U32("s")) && IsByteMask(m.U32("c")); }
bool InsertsWholeBytes(const SCMachineInst& root) {
  const SCMachineOperand* const mask = root.GetSrc(0);
  return mask && mask->IsImmediate() && IsByteMask(u32(mask->value));
}
void WriteShiftInserted(Match& m) {
  const u32 shift = Bytes(m, "s"), insert = m.U32("c");
  const u32 fromA = IsSameSource(m, 2) ? 0 : kFromFirst;
  WriteSelector(m, [&](u32 i) {
    if (ByteOf(insert, i) == 0) return i;
    return i >= shift ? i - shift + fromA : kZeroByte;
  });
}
void WriteShiftInsertedInto(Match& m) {
  const u32 shift = Bytes(m, "s"), insert = m.U32("c");
  const u32 fromB = IsSameSource(m, 1) ? 0 : kFromFirst;
  WriteSelector(m, [&](u32 i) {
    if (ByteOf(insert, i) != 0) return i + fromB;
    return i >= shift ? i - shift : kZeroByte;
  });
}

// 308, 309: a shifted a as source 0 or 1 of a permute. The top bit of byte 1 or 3 of t = a << 8S is that of byte
// 1 - S or 3 - S of a: none for S = 1 (byte 0 of a has no fill of its own) or byte 3 at S = 3, zero below.
bool HasByteValue(u32 selector, u32 value) {
  for (u32 i = 0; i < kBytes; ++i) {
    if (ByteOf(selector, i) == value) return true;
  }
  return false;
}
bool CanTakeShiftedFills(const Match& m, u32 byte1Fill, u32 byte3Fill) {
  const u32 shift = Bytes(m, "s"), selector = m.U32("p");
  if (shift == 1 && HasByteValue(selector, byte1Fill)) return false;
  return !((shift == 1 || shift == 3) && HasByteValue(selector, byte3Fill));
}
u32 ShiftedFill(u32 value, u32 shift, u32 byte1Fill, u32 byte3Fill) {
  if (shift == 0) return value;
  return value == byte3Fill && shift == 2 ? byte1Fill : kZeroByte;
}

bool IsShiftedFirstPermSource(Match& m) {
  return IsByteShift(m.U32("s")) && CanTakeShiftedFills(m, kSignOfFirstByte1, kSignOfFirstByte3);
}
void WriteShiftedFirstSource(Match& m) {
  const u32 shift = Bytes(m, "s"), selector = m.U32("p");
  const u32 fromA = IsSameSource(m, 1) ? 0 : kFromFirst;
  WriteSelector(m, [&](u32 i) {
    const u32 value = ByteOf(selector, i);
    if (value >= kFromFirst && value < kFromFirst + kBytes) {
      return value >= shift + kFromFirst ? value - shift - kFromFirst + fromA : kZeroByte;
    }
    if (value == kSignOfFirstByte1 || value == kSignOfFirstByte3) {
      return ShiftedFill(value, shift, kSignOfFirstByte1, kSignOfFirstByte3);
    }
    return value;
  });
}

bool IsShiftedSecondPermSource(Match& m) {
  return IsByteShift(m.U32("s")) && CanTakeShiftedFills(m, kSignOfSecondByte1, kSignOfSecondByte3);
}
void WriteShiftedSecondSource(Match& m) {
  const u32 shift = Bytes(m, "s"), selector = m.U32("p");
  const bool same = IsSameSource(m, 0);
  WriteSelector(m, [&](u32 i) {
    const u32 value = ByteOf(selector, i);
    if (value < kFromFirst) return value >= shift ? value - shift : kZeroByte;
    if (value < kFromFirst + kBytes) return same ? value - kFromFirst : value;
    if (value == kSignOfSecondByte1 || value == kSignOfSecondByte3) {
      return ShiftedFill(value, shift, kSignOfSecondByte1, kSignOfSecondByte3);
    }
    if (value == kSignOfFirstByte1 || value == kSignOfFirstByte3) return same ? value - 2 : value;
    return value;
  });
}

// clang-format off
constexpr SCPatternRule kRules[] = {
    {302, "SCPattern302",
     "t = v_and_b32(a, #m); r = v_bfi_b32!(#c, b, t) => r = v_perm_b32(b, a, #sel)",
     AreInsertAndMaskBytes, WriteMaskedInsert, "m=0xFFFF0000 c=0x00FF00FF"},
    {303, "SCPattern303",
     "t = v_lshr_b32(a, #s); r = v_alignbit_b32!(t, a, #k) => r = v_perm_b32(a, a, #sel)",
     AreByteFunnelShifts, WriteByteFunnel, "s=8 k=16"},
    {304, "SCPattern304",
     "t = v_lshl_b32(a, #s); r = v_and_b32!(t, #m) => r = v_perm_b32(a, a, #sel)",
     IsMaskedLeftByteShift, WriteMaskedLeftShift, "s=8 m=0xFFFFFF00"},
    {305, "SCPattern305",
     "t = v_lshr_b32(a, #s); r = v_and_b32!(t, #m) => r = v_perm_b32(a, a, #sel)",
     IsMaskedRightByteShift, WriteMaskedRightShift, "s=16 m=0xFFFF"},
    {306, "SCPattern306",
     "t = v_lshl_b32(a, #s); r = v_bfi_b32!(#c, t, b) => r = v_perm_b32(a, b, #sel)",
     IsByteShiftInsert, WriteShiftInserted, "s=8 c=0xFFFFFF00", InsertsWholeBytes},
    {307, "SCPattern307",
     "t = v_lshl_b32(a, #s); r = v_bfi_b32!(#c, b, t) => r = v_perm_b32(b, a, #sel)",
     IsByteShiftInsert, WriteShiftInsertedInto, "s=8 c=0xFF", InsertsWholeBytes},
    {308, "SCPattern308",
     "t = v_lshl_b32(a, #s); r = v_perm_b32!(t, b, #p) => r = v_perm_b32(a, b, #sel)",
     IsShiftedFirstPermSource, WriteShiftedFirstSource, "s=16 p=0x0B0A0100"},
    {309, "SCPattern309",
     "t = v_lshl_b32(a, #s); r = v_perm_b32!(b, t, #p) => r = v_perm_b32(b, a, #sel)",
     IsShiftedSecondPermSource, WriteShiftedSecondSource, "s=16 p=0x09080504"},
};
// clang-format on

}  // namespace

std::span<const SCPatternRule> ByteMovePermuteRules() { return kRules; }

}  // namespace qor::sc
