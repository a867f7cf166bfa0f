// Byte permutes of one value merged into the permute, insert or OR that reads them, and bit-field inserts formed from
// ORs of masked values or freed of masks that take nothing away.
//
// A permute of one value reads it through both sources: selector values v and v + 4 (v below 4) name its byte v.
#include "compiler/peephole/patterns/bits.h"
#include "compiler/peephole/patterns/tables.h"
#include "compiler/peephole/predicates.h"

namespace qor::sc {
namespace {

constexpr u32 kBytes = 4;
constexpr u32 kFromFirst = 4;
constexpr u32 kFirstSignFill = 8, kSignFillOfSecondEnd = 10, kSignFillEnd = 12;
constexpr u32 kZeroByte = 12;

bool IsByteOfSource(u32 value) { return value < 2 * kBytes; }
bool HasByteIn(u32 selector, u32 first, u32 end) {
  for (u32 i = 0; i < kBytes; ++i) {
    if (ByteOf(selector, i) >= first && ByteOf(selector, i) < end) return true;
  }
  return false;
}
bool HasNoSignFills(u32 selector) { return !HasByteIn(selector, kFirstSignFill, kSignFillEnd); }

// A byte of the one value, written as a byte of source 0 or of source 1 of the new permute.
u32 AsFirst(u32 value) { return value < kFromFirst ? value + kFromFirst : value; }
u32 AsSecond(u32 value) { return value >= kFromFirst && value < 2 * kBytes ? value - kFromFirst : value; }

template <typename ByteRule>
void WriteSelector(Match& m, ByteRule byteRule) {
  u32 selector = 0;
  for (u32 i = 0; i < kBytes; ++i) selector = WithByte(selector, i, byteRule(i));
  m.Set("sel", selector);
}

// 310: a permute of a as source 0 of a permute; 8 and 9 of q still name b.
bool CanMergeFirstPerm(Match& m) {
  return HasNoSignFills(m.U32("p")) && !HasByteIn(m.U32("q"), kSignFillOfSecondEnd, kSignFillEnd);
}
void WriteFirstPermMerge(Match& m) {
  const u32 inner = m.U32("p"), outer = m.U32("q");
  WriteSelector(m, [&](u32 i) {
    const u32 value = ByteOf(outer, i);
    if (value < kFromFirst || value >= 2 * kBytes) return value;
    return AsFirst(ByteOf(inner, value - kFromFirst));
  });
}

// 311: a permute of a as source 1: only bytes and zeros.
bool IsBytesOrZeros(u32 selector) {
  for (u32 i = 0; i < kBytes; ++i) {
    if (!IsByteOfSource(ByteOf(selector, i)) && ByteOf(selector, i) != kZeroByte) return false;
  }
  return true;
}
bool CanMergeSecondPerm(Match& m) { return IsBytesOrZeros(m.U32("p")) && IsBytesOrZeros(m.U32("q")); }
void WriteSecondPermMerge(Match& m) {
  const u32 inner = m.U32("p"), outer = m.U32("q");
  WriteSelector(m, [&](u32 i) {
    const u32 value = ByteOf(outer, i);
    return value < kFromFirst ? AsSecond(ByteOf(inner, value)) : value;
  });
}

// 312, 313: two permutes, of a and of b, put together byte by byte.
bool CanInsertPerms(Match& m) {
  return IsByteMask(m.U32("c")) && HasNoSignFills(m.U32("p")) && HasNoSignFills(m.U32("q"));
}
void WriteInsertedPerms(Match& m) {
  const u32 insert = m.U32("c"), first = m.U32("p"), second = m.U32("q");
  WriteSelector(
      m, [&](u32 i) { return ByteOf(insert, i) != 0 ? AsFirst(ByteOf(first, i)) : AsSecond(ByteOf(second, i)); });
}
bool CanOrPerms(Match& m) {
  const u32 first = m.U32("p"), second = m.U32("q");
  for (u32 i = 0; i < kBytes; ++i) {
    if (ByteOf(first, i) != kZeroByte && ByteOf(second, i) != kZeroByte) return false;
  }
  return HasNoSignFills(first) && HasNoSignFills(second);
}
void WriteOredPerms(Match& m) {
  const u32 first = m.U32("p"), second = m.U32("q");
  WriteSelector(m, [&](u32 i) {
    return ByteOf(first, i) != kZeroByte ? AsFirst(ByteOf(first, i)) : AsSecond(ByteOf(second, i));
  });
}

bool AreDisjointMasks(Match& m) { return (m.U32("m1") & m.U32("m2")) == 0; }
bool TakesOnlyMaskedBits(Match& m) { return (m.U32("c") & ~m.U32("m")) == 0; }
bool KeepsOnlyMaskedBits(Match& m) { return (m.U32("c") | m.U32("m")) == kAllBits; }
bool OuterMaskWithinInner(Match& m) { return (m.U32("m1") & m.U32("m2")) == m.U32("m2"); }

// clang-format off
constexpr SCPatternRule kRules[] = {
    {310, "SCPattern310",
     "t = v_perm_b32(a, a, #p); r = v_perm_b32!(t, b, #q) => r = v_perm_b32(a, b, #sel)",
     CanMergeFirstPerm, WriteFirstPermMerge, "p=0x00010203 q=0x01000504"},
    {311, "SCPattern311",
     "t = v_perm_b32(a, a, #p); r = v_perm_b32!(b, t, #q) => r = v_perm_b32(b, a, #sel)",
     CanMergeSecondPerm, WriteSecondPermMerge, "p=0x00010203 q=0x05040100"},
    {312, "SCPattern312",
     "t1 = v_perm_b32(a, a, #p); t2 = v_perm_b32(b, b, #q); r = v_bfi_b32!(#c, t1, t2)"
     " => r = v_perm_b32(a, b, #sel)",
     CanInsertPerms, WriteInsertedPerms, "c=0xFFFF p=0x0C0C0100 q=0x05040C0C"},
    {313, "SCPattern313",
     "t1 = v_perm_b32(a, a, #p); t2 = v_perm_b32(b, b, #q); r = v_or_b32!(t1, t2) => r = v_perm_b32(a, b, #sel)",
     CanOrPerms, WriteOredPerms, "p=0x0C0C0100 q=0x01000C0C"},
    {314, "SCPattern314",
     "t1@0 = v_and_b32(a, #m1); t2 = v_and_b32(b, #m2); r = v_or_b32!(t1, t2) => r = v_bfi_b32(#m2, b, t1)",
     AreDisjointMasks, nullptr, "m1=0xFFFF m2=0xFFFF0000"},
    {315, "SCPattern315",
     "n = v_not_b32(m); t1 = v_and_b32(a, m); t2 = v_and_b32(b, n); r = v_or_b32!(t1, t2) => r = v_bfi_b32(m, a, b)"},
    {316, "SCPattern316",
     "t = v_and_b32(a, #m); r = v_bfi_b32!(#c, t, b) => r = v_bfi_b32(#c, a, b)",
     TakesOnlyMaskedBits, nullptr, "m=0xFF c=0x0F"},
    {317, "SCPattern317",
     "t = v_and_b32(a, #m); r = v_bfi_b32!(#c, b, t) => r = v_bfi_b32(#c, b, a)",
     KeepsOnlyMaskedBits, nullptr, "m=0xFFFFFF00 c=0xFF"},
    {318, "SCPattern318",
     "t = v_and_b32(a, #m1); u = v_and_b32|v_or_b32|v_xor_b32(t, b); r = v_and_b32!(u, #m2)"
     " => x:vgpr = v_and_b32|v_or_b32|v_xor_b32(a, b); r = v_and_b32(x, #m2)",
     OuterMaskWithinInner, nullptr, "m1=0xFF m2=0x0F"},
};
// clang-format on

}  // namespace

std::span<const SCPatternRule> PermuteChainRules() { return kRules; }

}  // namespace qor::sc
