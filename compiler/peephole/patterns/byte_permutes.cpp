// Byte permutes formed from ORs of byte-aligned pieces, rotations by whole bytes and the sub-dword parts that a permute
// reads.
//
// v_perm_b32 (x, y, sel) builds result byte i from selector byte i: 0 to 3 take that byte of y, 4 to 7 byte
// (value - 4) of x, 8 to 11 the sign of byte 1 or 3 of y or x, 12 gives 0x00 and 13 and above 0xFF.
#include <bit>

#include "compiler/peephole/patterns/bits.h"
#include "compiler/peephole/patterns/tables.h"
#include "compiler/peephole/predicates.h"

namespace qor::sc {
namespace {

constexpr u32 kBytes = 4;
constexpr u32 kByteBits = 8;
constexpr u32 kFromFirst = 4;  // Selector values 4 to 7 read source 0.
constexpr u32 kFirstSignFill = 8;
constexpr u32 kLastSignFill = 11;
constexpr u32 kFirstSignFillOfFirst = 10;
constexpr u32 kZeroByte = 12;

bool HasByteIn(u32 selector, u32 first, u32 last) {
  for (u32 i = 0; i < kBytes; ++i) {
    if (ByteOf(selector, i) >= first && ByteOf(selector, i) <= last) return true;
  }
  return false;
}

bool NotBothScalar(const Match& m) { return !(m.Value("a")->IsSgpr() && m.Value("b")->IsSgpr()); }

// --- 293: parts read by a permute folded into its selector. ---

bool IsFoldablePart(const SCMachineInst& perm, u32 index) {
  const SCMachineSrcSlot slot = perm.GetSrcSlot(index);
  const SCMachineInstValu& valu = *perm.AsValu();
  if (!slot.operand->IsRegisterOrToken() || valu.GetSrcNeg(index) || valu.GetSrcAbs(index) || valu.GetSrcSext(index)) {
    return false;
  }
  return perm.ClassifySrcWidth(index) == SrcExtension::Zero && slot.size < kBytes &&
         slot.size + slot.offset % kBytes <= kBytes;
}

// The selector bytes that address source `index` (0 through values 4 to 7, 1 through 0 to 3) count within its dword,
// or give the zero that the extension supplied.
u32 FoldPart(u32 selector, const SCMachineSrcSlot& slot, u32 index) {
  const u32 base = index == 0 ? kFromFirst : 0;
  const u32 shift = slot.offset % kBytes;
  for (u32 i = 0; i < kBytes; ++i) {
    const u32 byte = ByteOf(selector, i);
    if (byte < base || byte >= base + kBytes) continue;
    const u32 j = byte - base;
    selector = WithByte(selector, i, j < slot.size ? byte + shift : kZeroByte);
  }
  return selector;
}

const SCMachineInst& Root(const Match& m) { return *m.Inst(m.Pattern().root); }

bool CanFoldPermParts(Match& m) {
  if (HasByteIn(m.U32("sel"), kFirstSignFill, kLastSignFill)) return false;
  return IsFoldablePart(Root(m), 0) || IsFoldablePart(Root(m), 1);
}
void FoldPermParts(Match& m) {
  const SCMachineInst& matched = Root(m);
  SCMachineInst& perm = PatReplacement(m, 0);
  u32 selector = m.U32("sel");
  for (u32 i = 0; i < 2; ++i) {
    if (!IsFoldablePart(matched, i)) continue;
    selector = FoldPart(selector, matched.GetSrcSlot(i), i);
    SCMachineSrcSlot& slot = perm.MutableSrcSlot(i);
    slot.offset = u16(slot.offset / kBytes * kBytes);
    slot.size = kBytes;
    perm.AsValu()->SetSrcSext(i, false);
  }
  m.Set("k", selector);
}

// --- 294: two masked pieces. ---

// A run of 8 ones at a byte or of 16 at a half.
bool IsAlignedByteRun(u32 mask) {
  if (mask == 0) return false;
  const u32 low = u32(std::countr_zero(mask)), ones = u32(std::countr_one(mask >> low));
  if ((mask >> low) != LowBits64(ones)) return false;
  return (ones == kByteBits && low % kByteBits == 0) || (ones == 2 * kByteBits && low % (2 * kByteBits) == 0);
}

bool AreDisjointByteRuns(Match& m) {
  const u32 m1 = m.U32("m1"), m2 = m.U32("m2");
  return NotBothScalar(m) && IsAlignedByteRun(m1) && IsAlignedByteRun(m2) && (m1 & m2) == 0;
}
void WriteMaskedPieces(Match& m) {
  const u32 m1 = m.U32("m1"), m2 = m.U32("m2");
  u32 selector = 0;
  for (u32 i = 0; i < kBytes; ++i) {
    const u32 bit = u32{0xFF} << (kByteBits * i);
    selector = WithByte(selector, i, (m1 & bit) ? kFromFirst + i : (m2 & bit) ? i : kZeroByte);
  }
  m.Set("k", selector);
}

// --- 295, 296: opposite shifts that meet at a byte. ---

bool AreMeetingByteShifts(Match& m) {
  const u32 s1 = m.U32("s1"), s2 = m.U32("s2");
  return NotBothScalar(m) && s1 % kByteBits == 0 && s2 % kByteBits == 0 && Mod32(s1) + Mod32(s2) == kWordBits &&
         Mod32(s1) >= Mod32(s2);
}
bool EqualShifts(const Match& m) { return Mod32(m.U32("s1")) == Mod32(m.U32("s2")); }
void WriteRightLeftPieces(Match& m) { m.Set("k", EqualShifts(m) ? 0x01000706 : 0x02010007); }
void WriteLeftRightPieces(Match& m) { m.Set("k", EqualShifts(m) ? 0x05040302 : 0x04030201); }

// --- 297: a low byte of a shifted to the top, beside one byte of b. ---

bool IsTopByteBesideLowByte(Match& m) {
  const u32 mask = m.U32("m");
  constexpr u32 kTopByteShift = 24;
  if (!NotBothScalar(m) || Mod32(m.U32("s")) != kTopByteShift || mask == 0) return false;
  const u32 low = u32(std::countr_zero(mask));
  return low < kTopByteShift && low % kByteBits == 0 && mask == u32{0xFF} << low;
}
void WriteTopBytePieces(Match& m) {
  const u32 mask = m.U32("m"), low = u32(std::countr_zero(mask));
  m.Set("k", ((low / kByteBits) << low) | (~mask & 0x040C0C0C));
}

// --- 298: a shift ORed into the zero bytes of a permute of one value. ---

bool IsShiftIntoPermZeros(Match& m) {
  const u32 amount = m.U32("s"), inner = m.U32("q");
  if (amount >= kWordBits || amount % kByteBits != 0) return false;
  if (HasByteIn(inner, kFirstSignFillOfFirst, kLastSignFill)) return false;
  for (u32 i = amount / kByteBits; i < kBytes; ++i) {
    if (ByteOf(inner, i) != kZeroByte) return false;
  }
  return true;
}
void WriteShiftIntoPerm(Match& m) {
  const u32 inner = m.U32("q"), k = m.U32("s") / kByteBits;
  u32 selector = 0;
  for (u32 i = 0; i < kBytes; ++i) {
    u32 byte = kFromFirst + i - k;
    if (i < k) {
      byte = ByteOf(inner, i);
      if (byte >= kFromFirst && byte < kFromFirst + kBytes) byte -= kFromFirst;
    }
    selector = WithByte(selector, i, byte);
  }
  m.Set("k", selector);
}

// --- 299, 300: rotations of a masked value by whole bytes. ---

void WriteRotation(Match& m, u32 k) {
  const u32 mask = m.U32("m");
  u32 selector = 0;
  for (u32 i = 0; i < kBytes; ++i) {
    const u32 j = (k + i) % kBytes;
    selector = WithByte(selector, i, ByteOf(mask, j) != 0 ? j : kZeroByte);
  }
  m.Set("k", selector);
}
bool IsBitRotationByBytes(Match& m) {
  const u32 amount = m.U32("s");
  return amount < kWordBits && amount % kByteBits == 0 && IsByteMask(m.U32("m"));
}
void WriteBitRotation(Match& m) { WriteRotation(m, m.U32("s") / kByteBits); }
bool IsByteRotation(Match& m) { return m.U32("n") < kBytes && IsByteMask(m.U32("m")); }
void WriteByteRotation(Match& m) { WriteRotation(m, m.U32("n")); }

// --- 301: a masked low part beside a shifted value. ---

bool IsLowMaskBesideShift(Match& m) {
  const u32 amount = m.U32("s"), mask = m.U32("m");
  if (!NotBothScalar(m) || amount < 1 || amount >= kWordBits || amount % kByteBits != 0) return false;
  return (mask & (kAllBits << amount)) == 0 && IsByteMask(mask);
}

bool AreSameRead(const Match& m) {
  const SCMachineInst& masked = *m.Inst(m.Pattern().sources[0]);
  const SCMachineInst& shifted = *m.Inst(m.Pattern().sources[1]);
  const u32 i = PatMatchedSrcIndex(m, m.Pattern().sources[0], 0);
  return PatAreSameRead(masked, i, shifted, 0);
}
void WriteLowMaskBesideShift(Match& m) {
  const u32 mask = m.U32("m"), k = m.U32("s") / kByteBits;
  const u32 fromShifted = AreSameRead(m) ? 0 : kFromFirst;
  u32 selector = 0;
  for (u32 i = 0; i < kBytes; ++i) {
    const u32 byte = i < k ? (ByteOf(mask, i) != 0 ? i : kZeroByte) : i - k + fromShifted;
    selector = WithByte(selector, i, byte);
  }
  m.Set("k", selector);
}

// clang-format off
constexpr SCPatternRule kRules[] = {
    {293, "SCPattern293",
     "r = v_perm_b32!(~a, ~b, #sel) {any neg0 abs0 ext0 neg1 abs1 ext1} => r = v_perm_b32(~a, ~b, #k)",
     CanFoldPermParts, FoldPermParts, "sel=0x05040100"},
    {294, "SCPattern294",
     "t1 = v_and_b32(a, #m1); t2 = v_and_b32(b, #m2); r = v_or_b32!(t1, t2) => r = v_perm_b32(a, b, #k)",
     AreDisjointByteRuns, WriteMaskedPieces, "m1=0xFF m2=0xFFFF0000"},
    {295, "SCPattern295",
     "t1 = v_lshr_b32(a, #s1); t2 = v_lshl_b32(b, #s2); r = v_or_b32!(t1, t2) => r = v_perm_b32(a, b, #k)",
     AreMeetingByteShifts, WriteRightLeftPieces, "s1=24 s2=8"},
    {296, "SCPattern296",
     "t1 = v_lshl_b32(a, #s1); t2 = v_lshr_b32(b, #s2); r = v_or_b32!(t1, t2) => r = v_perm_b32(a, b, #k)",
     AreMeetingByteShifts, WriteLeftRightPieces, "s1=16 s2=16"},
    {297, "SCPattern297",
     "t1 = v_lshl_b32(a, #s); t2 = v_and_b32(b, #m); r = v_or_b32!(t1, t2) => r = v_perm_b32(a, b, #k)",
     IsTopByteBesideLowByte, WriteTopBytePieces, "s=24 m=0xFF00"},
    {298, "SCPattern298",
     "t1 = v_lshl_b32(a, #s); t2 = v_perm_b32(b, b, #q); r = v_or_b32!(t1, t2) => r = v_perm_b32(a, b, #k)",
     IsShiftIntoPermZeros, WriteShiftIntoPerm, "s=8 q=0x0C0C0C05"},
    {299, "SCPattern299",
     "t@2 = v_and_b32(a, #m); r = v_alignbit_b32!(t, t, #s) => r = v_perm_b32(a, a, #k)",
     IsBitRotationByBytes, WriteBitRotation, "m=0x00FF00FF s=8"},
    {300, "SCPattern300",
     "t@2 = v_and_b32(a, #m); r = v_alignbyte_b32!(t, t, #n) => r = v_perm_b32(a, a, #k)",
     IsByteRotation, WriteByteRotation, "m=0x00FF00FF n=1"},
    {301, "SCPattern301",
     "t1 = v_and_b32(a, #m); t2 = v_lshl_b32(b, #s); r = v_or_b32!(t1, t2) => r = v_perm_b32(b, a, #k)",
     IsLowMaskBesideShift, WriteLowMaskBesideShift, "m=0xFFFF s=16"},
};
// clang-format on

}  // namespace

std::span<const SCPatternRule> BytePermuteRules() { return kRules; }

}  // namespace qor::sc
