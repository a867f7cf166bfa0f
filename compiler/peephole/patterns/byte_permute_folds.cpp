// Byte permutes: an OR of two byte-granular rearrangements (shifts by whole bytes, byte masks, permutes) becomes one
// v_perm_b32, and permutes of constants, of byte shifts and of other permutes fold into one permute or a move.
//
// A selector byte picks the result byte: codes 0-3 a byte of source 1, 4-7 a byte of source 0, 8-11 a sign fill,
// 12 the byte 0x00 and 13 up 0xFF.
#include "compiler/core/compiler.h"
#include "compiler/machine/ir/perm_selector.h"
#include "compiler/machine/isa/evaluate/evaluator.h"
#include "compiler/peephole/patterns/bits.h"
#include "compiler/peephole/patterns/tables.h"
#include "compiler/peephole/predicates.h"

namespace qor::sc {
namespace {

constexpr u32 kBytes = 4;
constexpr u8 kFirstSrc0Code = perm::kSrc0;
constexpr u8 kLastByteCode = 7;
constexpr u8 kZeroCode = perm::kZero;
constexpr u32 kIdentity = perm::kWholeSrc1;  // 0x03020100: each byte of source 1 in place.
constexpr u32 kSrc0Offsets = 0x04040404;     // Added to source-1 codes, they name the bytes of source 0.
constexpr u32 kZeroCodes = 0x0C0C0C0C;
constexpr u32 kByteShiftStep = 8;
constexpr u32 kDwordBits = 32;
constexpr u16 kDwordBytes = 4;

bool IsSrc1Code(u8 code) { return code < kFirstSrc0Code; }
bool IsSrc0Code(u8 code) { return code >= kFirstSrc0Code && code <= kLastByteCode; }
bool IsByteOrZeroCode(u8 code) { return code <= kLastByteCode || code == kZeroCode; }
bool IsByteOrZeroSelector(u32 selector) {
  for (u32 i = 0; i < kBytes; ++i) {
    if (!IsByteOrZeroCode(ByteOf(selector, i))) return false;
  }
  return true;
}

// Codes of source 1 name source 0 and the other way round, as when the sources trade places.
u8 SwapSourceCode(u8 code) {
  if (IsSrc1Code(code)) return code + kFirstSrc0Code;
  if (IsSrc0Code(code)) return code - kFirstSrc0Code;
  return code;
}

bool IsWholeByteShift(u32 amount) { return amount % kByteShiftStep == 0 && amount < kDwordBits; }
bool IsNonZeroByteShift(u32 amount) { return IsWholeByteShift(amount) && amount != 0; }

// The bytes of v that (v << left) >> right keeps.
u32 ShiftMask(u32 left, u32 right) { return (~0u << left) >> right; }
// The selector, in those bytes, of the bytes of v that land there.
u32 ShiftCodes(u32 left, u32 right) { return (kIdentity << left) >> right; }

bool IsSgprKind(const SCMachineOperand* operand) { return operand->IsSgpr(); }

// Same operand, size, offset and width class: the two reads give the same bits.
bool IsSameRead(const Match& m, std::string_view readerA, u32 ia, std::string_view readerB, u32 ib) {
  const SCMachineInst* const ta = m.Pattern().FindName(readerA)->definer;
  const SCMachineInst* const tb = m.Pattern().FindName(readerB)->definer;
  return PatAreSameRead(*m.Inst(ta), PatMatchedSrcIndex(m, ta, ia), *m.Inst(tb), PatMatchedSrcIndex(m, tb, ib));
}

bool HoldSameOperandAt(const Match& m, std::string_view x, std::string_view y) {
  const SCMachineSrcSlot a = m.Slot(x), b = m.Slot(y);
  return a.operand == b.operand && a.offset == b.offset;
}

// --- ORs of two rearranged values (547-551). ---

bool AreShiftsOfBytes(Match& m) {
  if (IsSgprKind(m.Value("a")) && IsSgprKind(m.Value("b"))) return false;
  const u32 s0 = m.U32("s0"), s1 = m.U32("s1"), s2 = m.U32("s2"), s3 = m.U32("s3");
  if (!IsWholeByteShift(s0) || !IsWholeByteShift(s1) || !IsWholeByteShift(s2) || !IsWholeByteShift(s3)) return false;
  return (ShiftMask(s0, s1) & ShiftMask(s2, s3)) == 0;
}

u32 Src0Offset(const Match& m, std::string_view readerA, u32 ia, std::string_view readerB, u32 ib, u32 offsets) {
  return IsSameRead(m, readerA, ia, readerB, ib) ? 0 : offsets;
}

void WriteShiftsSelector(Match& m) {
  const u32 s0 = m.U32("s0"), s1 = m.U32("s1"), s2 = m.U32("s2"), s3 = m.U32("s3");
  const u32 m1 = ShiftMask(s0, s1), m2 = ShiftMask(s2, s3);
  const u32 add = Src0Offset(m, "t0", 0, "t2", 0, kSrc0Offsets);
  m.Set("k", ((ShiftCodes(s2, s3) + add) & m2) | (ShiftCodes(s0, s1) & m1) | (~(m1 | m2) & kZeroCodes));
}

bool IsByteMaskByte(u32 byte) { return byte == 0x00 || byte == 0xFF; }

bool IsShiftOrByteMask(Match& m) {
  if (IsSgprKind(m.Value("a")) && IsSgprKind(m.Value("b"))) return false;
  const u32 s0 = m.U32("s0"), s1 = m.U32("s1"), mask = m.U32("m");
  if (!IsWholeByteShift(s0) || !IsWholeByteShift(s1)) return false;
  const u32 m1 = ShiftMask(s0, s1);
  for (u32 i = 0; i < kBytes; ++i) {
    const u8 kept = ByteOf(mask, i);
    if (ByteOf(m1, i) == 0 ? !IsByteMaskByte(kept) : kept != 0) return false;
  }
  return true;
}

void WriteShiftOrMaskSelector(Match& m) {
  const u32 s0 = m.U32("s0"), s1 = m.U32("s1"), mask = m.U32("m");
  const u32 m1 = ShiftMask(s0, s1);
  const u32 add = Src0Offset(m, "t0", 0, "t2", 0, kSrc0Offsets);
  m.Set("k", (ShiftCodes(s0, s1) & m1) | (((mask & kIdentity) + add) & mask) | (~(mask | m1) & kZeroCodes));
}

// Every byte is taken by the permute from the side that `takes` accepts, or is zero there and free to the mask.
template <bool (*takes)(u8)>
bool IsPermuteOrByteMask(Match& m) {
  const u32 p = m.U32("p"), mask = m.U32("m");
  for (u32 i = 0; i < kBytes; ++i) {
    const u8 code = ByteOf(p, i), kept = ByteOf(mask, i);
    const bool ok = (takes(code) && kept == 0) || (code == kZeroCode && IsByteMaskByte(kept));
    if (!ok) return false;
  }
  return true;
}

// The permute's bytes come from source 1 of the new one; the masked value's from source 0, or source 1 when it is
// the same read.
template <u8 codeBase>
void WritePermuteOrMaskSelector(Match& m, std::string_view readerA, u32 ia) {
  const u32 p = m.U32("p"), mask = m.U32("m");
  const u8 add = IsSameRead(m, readerA, ia, "t1", 0) ? 0 : kFirstSrc0Code;
  u32 selector = 0;
  for (u32 i = 0; i < kBytes; ++i) {
    const u8 code = ByteOf(p, i);
    const u8 byte = code != kZeroCode ? u8(code - codeBase) : ByteOf(mask, i) != 0 ? u8(i + add) : kZeroCode;
    selector = WithByte(selector, i, byte);
  }
  m.Set("k", selector);
}

void WriteSrc1PermuteOrMaskSelector(Match& m) { WritePermuteOrMaskSelector<0>(m, "t0", 1); }
void WriteSrc0PermuteOrMaskSelector(Match& m) { WritePermuteOrMaskSelector<kFirstSrc0Code>(m, "t0", 0); }

bool AreDisjointPermutes(Match& m) {
  const u32 p = m.U32("p"), q = m.U32("q");
  const bool xIsB = HoldSameOperandAt(m, "x", "b"), yIsA = HoldSameOperandAt(m, "y", "a");
  for (u32 i = 0; i < kBytes; ++i) {
    const u8 pi = ByteOf(p, i), qi = ByteOf(q, i);
    const bool ok = (IsSrc1Code(pi) && qi == kZeroCode) || (IsSrc0Code(pi) && xIsB && qi == kZeroCode) ||
                    (IsSrc1Code(qi) && pi == kZeroCode) || (IsSrc0Code(qi) && yIsA && pi == kZeroCode) ||
                    (pi == kZeroCode && qi == kZeroCode);
    if (!ok) return false;
  }
  return true;
}

void WriteDisjointPermutesSelector(Match& m) {
  const u32 p = m.U32("p"), q = m.U32("q");
  const bool oneSource = HoldSameOperandAt(m, "a", "b");
  u32 selector = 0;
  for (u32 i = 0; i < kBytes; ++i) {
    const u8 pi = ByteOf(p, i), qi = ByteOf(q, i);
    u8 byte = pi <= kLastByteCode ? SwapSourceCode(pi) : qi <= kLastByteCode ? qi : kZeroCode;
    if (oneSource && IsSrc0Code(byte)) byte -= kFirstSrc0Code;
    selector = WithByte(selector, i, byte);
  }
  m.Set("k", selector);
}

// --- Single permutes and short chains (552-561). ---

std::optional<u32> FoldedPermute(const Match& m) {
  SCOpcodeEvaluator evaluator(m.Compiler().Isa());
  if (!evaluator.FoldConstantInstruction(*m.Inst(m.Pattern().root))) return std::nullopt;
  return u32(evaluator.Result().value);
}

bool FoldsPermute(Match& m) { return FoldedPermute(m).has_value(); }
void WriteFoldedPermute(Match& m) { m.Set("k", *FoldedPermute(m)); }

bool TakesOnlyZeroBytesOfConstant(Match& m) {
  const u32 c = m.U32("c"), p = m.U32("p");
  bool readsConstant = false;
  for (u32 i = 0; i < kBytes; ++i) {
    const u8 code = ByteOf(p, i);
    if (IsSrc0Code(code)) {
      if (ByteOf(c, code - kFirstSrc0Code) != 0) return false;
      readsConstant = true;
    } else if (!IsSrc1Code(code) && code != kZeroCode) {
      return false;
    }
  }
  return readsConstant;
}

void WriteZeroCodesForConstant(Match& m) {
  const u32 p = m.U32("p");
  u32 selector = p;
  for (u32 i = 0; i < kBytes; ++i) {
    if (IsSrc0Code(ByteOf(p, i))) selector = WithByte(selector, i, kZeroCode);
  }
  m.Set("k", selector);
}

bool IsByteShiftOfSelectedBytes(Match& m) { return IsNonZeroByteShift(m.U32("s")) && IsByteOrZeroSelector(m.U32("p")); }

// Codes of the shifted source move up by the bytes shifted out; past `lastCode` the byte is a shifted-in zero.
u8 ShiftedCode(u8 code, u32 shift, u8 lastCode) {
  const u32 moved = code + shift / kByteShiftStep;
  return moved <= lastCode ? u8(moved) : kZeroCode;
}

void WriteShiftedSrc0Selector(Match& m, u8 lastCode) {
  const u32 p = m.U32("p"), s = m.U32("s");
  u32 selector = p;
  for (u32 i = 0; i < kBytes; ++i) {
    const u8 code = ByteOf(p, i);
    if (IsSrc0Code(code)) selector = WithByte(selector, i, ShiftedCode(code - kFirstSrc0Code, s, lastCode));
  }
  m.Set("k", selector);
}

void WriteShiftedSelector32(Match& m) { WriteShiftedSrc0Selector(m, kFirstSrc0Code - 1); }

// The new permute reads the two dwords of the 64-bit value: the high one as source 0, the low one as source 1.
void ReadBothDwords(Match& m, u16 offset) {
  SCMachineInst& made = PatReplacement(m, 0);
  SCMachineOperand* const value = m.Value("a");
  made.SetSrcPart(0, value, offset + kDwordBytes, kDwordBytes);
  made.SetSrcPart(1, value, offset, kDwordBytes);
}

// The permute's source 1 is the low dword of the very bits that the shift reads, wherever they lie in their register.
bool IsByteShiftOfSelectedBytes64(Match& m) {
  const SCMachineSrcSlot wide = m.Slot("a"), low = m.Slot("b");
  return low.operand == wide.operand && low.offset == wide.offset && low.size == kDwordBytes &&
         IsByteShiftOfSelectedBytes(m);
}

void WriteShiftedSelector64(Match& m) {
  ReadBothDwords(m, m.Slot("a").offset);
  WriteShiftedSrc0Selector(m, kLastByteCode);
}

bool AreByteShiftsOfSelectedBytes(Match& m) {
  return IsNonZeroByteShift(m.U32("s0")) && IsNonZeroByteShift(m.U32("s1")) && IsByteOrZeroSelector(m.U32("p"));
}

void WriteTwoShiftsSelector(Match& m) {
  ReadBothDwords(m, m.Slot("a").offset);
  const u32 p = m.U32("p"), s0 = m.U32("s0"), s1 = m.U32("s1");
  u32 selector = p;
  for (u32 i = 0; i < kBytes; ++i) {
    const u8 code = ByteOf(p, i);
    if (IsSrc1Code(code)) selector = WithByte(selector, i, ShiftedCode(code, s1, kLastByteCode));
    if (IsSrc0Code(code)) selector = WithByte(selector, i, ShiftedCode(code - kFirstSrc0Code, s0, kLastByteCode));
  }
  m.Set("k", selector);
}

bool ComposesWithInnerPermute(Match& m) {
  const u32 p = m.U32("p"), q = m.U32("q");
  for (u32 i = 0; i < kBytes; ++i) {
    const u8 code = ByteOf(q, i);
    if (IsSrc1Code(code) || code == kZeroCode) continue;
    if (!IsSrc0Code(code) || !IsByteOrZeroCode(ByteOf(p, code - kFirstSrc0Code))) return false;
  }
  return true;
}

void WriteComposedSelector(Match& m) {
  const u32 p = m.U32("p"), q = m.U32("q");
  u32 selector = q;
  for (u32 i = 0; i < kBytes; ++i) {
    const u8 code = ByteOf(q, i);
    if (IsSrc0Code(code)) selector = WithByte(selector, i, ByteOf(p, code - kFirstSrc0Code));
  }
  m.Set("k", selector);
}

// Source 0 reads a dword of a register and source 1 the dword after it, wherever the two lie in that register.
bool ReadsLowDwordAsSrc0(Match& m) {
  const SCMachineSrcSlot low = m.Slot("x"), high = m.Slot("y");
  return low.operand == high.operand && high.offset == low.offset + kDwordBytes && IsByteOrZeroSelector(m.U32("p"));
}

// The new permute reads the high dword as source 0 and the low one as source 1.
void WriteSwappedSelector(Match& m) {
  const u32 p = m.U32("p");
  u32 selector = 0;
  for (u32 i = 0; i < kBytes; ++i) selector = WithByte(selector, i, SwapSourceCode(ByteOf(p, i)));
  m.Set("k", selector);
}

bool AreByteOrZeroSelectors(Match& m) {
  return IsByteOrZeroSelector(m.U32("p")) && IsByteOrZeroSelector(m.U32("q")) && IsByteOrZeroSelector(m.U32("u"));
}

void WriteTwoPermutesSelector(Match& m) {
  const u32 p = m.U32("p"), q = m.U32("q"), u = m.U32("u");
  u32 selector = u;
  for (u32 i = 0; i < kBytes; ++i) {
    const u8 code = ByteOf(u, i);
    if (IsSrc1Code(code)) selector = WithByte(selector, i, ByteOf(q, code));
    if (IsSrc0Code(code)) selector = WithByte(selector, i, ByteOf(p, code - kFirstSrc0Code));
  }
  m.Set("k", selector);
}

bool IsIdentitySelector(Match& m) {
  const u32 p = m.U32("p");
  for (u32 i = 0; i < kBytes; ++i) {
    const u8 code = ByteOf(p, i);
    if (code != i && code != i + kFirstSrc0Code) return false;
  }
  return true;
}

constexpr u16 kHalfBytes = 2;

bool ArePlainHalvesOfOneDword(Match& m) {
  const SCMachineSrcSlot x = m.Slot("x"), y = m.Slot("y");
  const SCMachineInstValu& pack = *m.Inst(m.Pattern().root)->AsValu();
  return x.operand == y.operand && y.offset == x.offset + kHalfBytes && x.offset % kDwordBytes == 0 &&
         x.size >= kHalfBytes && y.size >= kHalfBytes && !pack.GetSrcAbs(0) && !pack.GetSrcAbs(1) &&
         !pack.GetSrcNeg(0) && !pack.GetSrcNeg(1);
}

// A whole dword has nothing to extend: the move takes the matched source's other modifiers but not its sign
// extension.
void ReadWholeDword(Match& m) {
  SCMachineInst& made = PatReplacement(m, 0);
  const SCMachineSrcSlot x = made.GetSrcSlot(0);
  made.SetSrcPart(0, x.operand, x.offset, kDwordBytes);
  made.AsValu()->SetSrcSext(0, false);
}

// clang-format off
constexpr SCPatternRule kRules[] = {
    {547, "SCPattern547",
     "t0 = v_lshl_b32(a, #s0); t1 = v_lshr_b32(t0, #s1); t2 = v_lshl_b32(b, #s2); t3 = v_lshr_b32(t2, #s3);"
     " r = v_or_b32!(t1, t3) => r = v_perm_b32(b, a, #k)",
     AreShiftsOfBytes, WriteShiftsSelector, "s0=16 s1=0 s2=0 s3=16"},
    {548, "SCPattern548",
     "t0 = v_lshl_b32(a, #s0); t1 = v_lshr_b32(t0, #s1); t2 = v_and_b32(b, #m); r = v_or_b32!(t1, t2)"
     " => r = v_perm_b32(b, a, #k)",
     IsShiftOrByteMask, WriteShiftOrMaskSelector, "s0=8 s1=0 m=0xFF"},
    {549, "SCPattern549",
     "t0 = v_perm_b32(z, a, #p); t1 = v_and_b32(b, #m); r = v_or_b32!(t0, t1) => r = v_perm_b32(b, a, #k)",
     IsPermuteOrByteMask<IsSrc1Code>, WriteSrc1PermuteOrMaskSelector, "p=0x0C0C0100 m=0xFF0000"},
    {550, "SCPattern550",
     "t0 = v_perm_b32(a, z, #p); t1 = v_and_b32(b, #m); r = v_or_b32!(t0, t1) => r = v_perm_b32(b, a, #k)",
     IsPermuteOrByteMask<IsSrc0Code>, WriteSrc0PermuteOrMaskSelector, "p=0x0C0C0504 m=0xFF0000"},
    {551, "SCPattern551",
     "t0 = v_perm_b32(x, a, #p); t1 = v_perm_b32(y, b, #q); r = v_or_b32!(t0, t1) => r = v_perm_b32(a, b, #k)",
     AreDisjointPermutes, WriteDisjointPermutesSelector, "p=0x0C0C0100 q=0x01000C0C"},
    // Folded by the evaluator, as every constant instruction is: what it cannot fold stays a permute.
    {552, "SCPattern552", "r = v_perm_b32!(#c0, #c1, #p) => r = v_mov_b32(#k)", FoldsPermute, WriteFoldedPermute},
    {553, "SCPattern553",
     "r = v_perm_b32!(#c, a, #p) => r = v_perm_b32(a, a, #k)",
     TakesOnlyZeroBytesOfConstant, WriteZeroCodesForConstant, "c=0xFF00FF00 p=0x0C060100"},
    {554, "SCPattern554",
     "t = v_lshr_b32(a, #s); r = v_perm_b32!(t, a, #p) => r = v_perm_b32(a, a, #k)",
     IsByteShiftOfSelectedBytes, WriteShiftedSelector32, "s=8 p=0x07060504"},
    // The shift may run on either unit. "The same value as a" is a's low dword: a strict same-value test never holds
    // between a qword and a dword read of it.
    {555, "SCPattern555",
     "t = v_lshr_b64+(a, #s); r = v_perm_b32!(t[0:4], b, #p) => r = v_perm_b32(a, a, #k)",
     IsByteShiftOfSelectedBytes64, WriteShiftedSelector64, "s=16 p=0x07060100"},
    // Either shift may run on either unit; the permute reads the low dword of each.
    {556, "SCPattern556",
     "t0 = v_lshr_b64+(a, #s0); t1 = v_lshr_b64+(a, #s1); r = v_perm_b32!(t0[0:4], t1[0:4], #p)"
     " => r = v_perm_b32(a, a, #k)",
     AreByteShiftsOfSelectedBytes, WriteTwoShiftsSelector, "s0=24 s1=8 p=0x05040100"},
    {557, "SCPattern557",
     "t = v_perm_b32(x, a, #p); r = v_perm_b32!(t, a, #q) => r = v_perm_b32(x, a, #k)",
     ComposesWithInnerPermute, WriteComposedSelector, "p=0x07060100 q=0x05040100"},
    {558, "SCPattern558",
     "r = v_perm_b32!(x, y, #p) => r = v_perm_b32(y, x, #k)",
     ReadsLowDwordAsSrc0, WriteSwappedSelector},
    {559, "SCPattern559",
     "t0 = v_perm_b32(x, y, #p); t1 = v_perm_b32(x, y, #q); r = v_perm_b32!(t0, t1, #u)"
     " => r = v_perm_b32(x, y, #k)",
     AreByteOrZeroSelectors, WriteTwoPermutesSelector, "p=0x07060100 q=0x05040302 u=0x05040100"},
    {560, "SCPattern560",
     "r = v_perm_b32!(x, x, #p) => r = v_mov_b32(x)", IsIdentitySelector, nullptr, "p=0x07020504"},
    {561, "SCPattern561",
     "r = v_pack_b32_f16!(x, y) {any neg0 abs0 ext0 neg1 abs1 ext1} => r = v_mov_b32(~x)",
     ArePlainHalvesOfOneDword, ReadWholeDword},
};
// clang-format on

}  // namespace

std::span<const SCPatternRule> PermuteFoldRules() { return kRules; }

}  // namespace qor::sc
