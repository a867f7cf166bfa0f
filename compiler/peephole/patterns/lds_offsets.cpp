// A constant part of a data-share address moves into the instruction's offsets, which the hardware adds to the address
// anyway: the add that made the address, or the address register itself, is no longer needed.
#include "compiler/peephole/patterns/tables.h"
#include "compiler/peephole/predicates.h"

namespace qor::sc {
namespace {

using enum MachineOp;

// The single-address encodings hold a 16-bit byte offset.
constexpr u32 kDsOffsetLimit = 1u << 16;

const SCMachineInstDs& MatchedAccess(const Match& m) { return m.Inst("r")->Cast<SCMachineInstDs>(); }
SCMachineInstDs& NewAccess(const Match& m) {
  return PatReplacement(m, m.Pattern().targets.size() - 1).Cast<SCMachineInstDs>();
}

// The byte offset with the constant c in it, summed as the hardware sums the address: modulo 2^32.
u32 FoldedOffset(const Match& m) { return MatchedAccess(m).offset0 + m.U32("c"); }

bool PatCanFoldAddImmIntoDsOffset(Match& m) {
  return PatIsLdsAddressFoldSafe(m, *m.Inst("r"), m.Value("a")) && FoldedOffset(m) < kDsOffsetLimit;
}

// A constant address has no base register to keep in range.
bool PatCanFoldConstantAddressIntoDsOffset(Match& m) { return m.U32("c") != 0 && FoldedOffset(m) < kDsOffsetLimit; }

void PatFoldAddImmIntoDsOffset(Match& m) {
  const SCMachineInstDs& matched = MatchedAccess(m);
  SCMachineInstDs& access = NewAccess(m);
  access.offset0 = FoldedOffset(m);
  access.gds = matched.gds;
  access.atomicOp = matched.atomicOp;
}
constexpr PatternAction PatFoldConstantAddressIntoDsOffset = PatFoldAddImmIntoDsOffset;

// Both offsets of a two-address form count in units of its element, and must take the constant whole.
bool PatCanFoldAddImmIntoDsOffsetPair(Match& m) {
  return PatCanFoldIntoDsOffsets(m, *m.Inst("r"), m.Value("a"), m.U32("c"));
}
bool PatCanFoldConstantAddressIntoDsOffsetPair(Match& m) {
  return m.U32("c") != 0 && PatCanFoldIntoDsOffsets(m, *m.Inst("r"), nullptr, m.U32("c"));
}

void PatFoldAddImmIntoDsOffsetPair(Match& m) {
  const SCMachineInstDs& matched = MatchedAccess(m);
  SCMachineInstDs& access = NewAccess(m);
  const u32 scale = GetDsOffsetScaleLog2(matched), c = m.U32("c");
  access.offset0 = ((matched.offset0 << scale) + c) >> scale;
  access.offset1 = ((matched.offset1 << scale) + c) >> scale;
  access.gds = matched.gds;
}
constexpr PatternAction PatFoldConstantAddressIntoDsOffsetPair = PatFoldAddImmIntoDsOffsetPair;

// The counters, the ordered count and the swizzle read no data-share address; the two-address forms count their
// offsets in elements; the src2 forms read the distance to their operand from the offset.
bool HasByteAddress(const SCMachineInstDs& access) {
  return !access.Is(DsAppend, DsConsume, DsOrderedCount, DsSwizzleB32, DsAtomicSrc2F32, DsAtomicSrc2F64,
                    DsAtomicSrc2I32, DsAtomicSrc2I64, DsAtomicSrc2U32, DsAtomicSrc2U64) &&
         !access.HasTwoOffsets();
}

bool PatCanFoldAddImmIntoDsAtomicOffset(Match& m) {
  return HasByteAddress(MatchedAccess(m)) && PatCanFoldAddImmIntoDsOffset(m);
}
bool PatCanFoldConstantAddressIntoDsAtomicOffset(Match& m) {
  return HasByteAddress(MatchedAccess(m)) && PatCanFoldConstantAddressIntoDsOffset(m);
}

// The low 32 bits of a 64-bit value shifted left by less than 32 depend on its low half alone, so an address that
// reads only them is the shifted low half.
bool PatCanNarrowShiftedLdsAddress(Match& m) {
  constexpr u32 kHighHalf = 4, kEnd = 8;
  if ((m.U64("s") & 63) >= 32) return false;
  const SCMachineInst& join = *m.Inst("j");
  if (join.GetSrcSlot(0).size != 4 || join.GetSrcSlot(1).size != 4) return false;
  return PatIsByteRangeUnused(m, m.Inst("h")->GetDst(), kHighHalf, kEnd);
}

// clang-format off
constexpr SCPatternRule kAddressRules[] = {
    {154, "SCPatternDsAddImmToOffset",
     "t = v_add_u32(a, #c); r = $dsread!(t, m, x?) {any gds dsoffset} => r = $dsread(a, m, x?)",
     PatCanFoldAddImmIntoDsOffset, PatFoldAddImmIntoDsOffset},
    {155, "SCPatternDsConstantAddressToOffset",
     "r = $dsread!(#c, m, x?) {any gds dsoffset} => r = $dsread(#=0, m, x?) with cost=1",
     PatCanFoldConstantAddressIntoDsOffset, PatFoldConstantAddressIntoDsOffset},
    {156, "SCPatternDsAddImmToOffset",
     "t = v_add_u32(a, #c); r = $dswrite!(t, v, m, x?) {any gds dsoffset} => r = $dswrite(a, v, m, x?)",
     PatCanFoldAddImmIntoDsOffset, PatFoldAddImmIntoDsOffset},
    {157, "SCPatternDsConstantAddressToOffset",
     "r = $dswrite!(#c, v, m, x?) {any gds dsoffset} => r = $dswrite(#=0, v, m, x?) with cost=1",
     PatCanFoldConstantAddressIntoDsOffset, PatFoldConstantAddressIntoDsOffset},
};

constexpr SCPatternRule kOffsetRules[] = {
    {158, "SCPatternFoldAddImmIntoDsOffsetPair",
     "t = v_add_u32(a, #c); r = $dswrite2!(t, x1, x2, x3, x4?) {any gds offset0 offset1} => "
     "r = $dswrite2(a, x1, x2, x3, x4?)",
     PatCanFoldAddImmIntoDsOffsetPair, PatFoldAddImmIntoDsOffsetPair},
    {159, "SCPatternFoldConstantAddressIntoDsOffsetPair",
     "r = $dswrite2!(#c, x1, x2, x3, x4?) {any gds offset0 offset1} => r = $dswrite2(#=0, x1, x2, x3, x4?) with cost=1",
     PatCanFoldConstantAddressIntoDsOffsetPair, PatFoldConstantAddressIntoDsOffsetPair},
    {160, "SCPatternFoldAddImmIntoDsAtomicOffset",
     "t = v_add_u32(a, #c); r, e? = $dsatomic!(t, x1, x2, x3?, x4?) {any gds dsoffset atomic} => "
     "r, e = $dsatomic(a, x1, x2, x3?, x4?)",
     PatCanFoldAddImmIntoDsAtomicOffset, PatFoldAddImmIntoDsOffset},
    {161, "SCPatternFoldConstantAddressIntoDsAtomicOffset",
     "r, e? = $dsatomic!(#c, x1, x2, x3?, x4?) {any gds dsoffset atomic} => "
     "r, e = $dsatomic(#=0, x1, x2, x3?, x4?) with cost=1",
     PatCanFoldConstantAddressIntoDsAtomicOffset, PatFoldConstantAddressIntoDsOffset},
    // The offsets must be 0: only the single-address offset, which these forms lack, is let differ.
    {162, "SCPatternFoldAddImmIntoDsOffsetPair",
     "t = v_add_u32(a, #c); r, e? = $dswrxchg2!(t, x1, x2, x3?, x4?) {any gds dsoffset} => "
     "r, e = $dswrxchg2(a, x1, x2, x3?, x4?)",
     PatCanFoldAddImmIntoDsOffsetPair, PatFoldAddImmIntoDsOffsetPair},
    {163, "SCPatternFoldConstantAddressIntoDsOffsetPair",
     "r, e? = $dswrxchg2!(#c, x1, x2, x3?, x4?) {any gds dsoffset} => r, e = $dswrxchg2(#=0, x1, x2, x3?, x4?) "
     "with cost=1",
     PatCanFoldConstantAddressIntoDsOffsetPair, PatFoldConstantAddressIntoDsOffsetPair},
};

constexpr SCPatternRule kNarrowingRules[] = {
    {164, "SCPatternNarrowShiftedLdsAddress",
     "j = merge(lo, hi); h = v_lshl_b64+(j, #s); r = $dsread!(h, m, x?) {any gds dsoffset} => "
     "u:vgpr = v_lshl_b32(lo, #s); r = $dsread(u, m, x?)",
     PatCanNarrowShiftedLdsAddress, PatCopyLdsOffsetsAndGds},
    {165, "SCPatternNarrowShiftedLdsAddress",
     "j = merge(lo, hi); h = v_lshl_b64+(j, #s); r = $dswrite!(h, v, m, x?) {any gds dsoffset} => "
     "u:vgpr = v_lshl_b32(lo, #s); r = $dswrite(u, v, m, x?)",
     PatCanNarrowShiftedLdsAddress, PatCopyLdsOffsetsAndGds},
};
// clang-format on

}  // namespace

std::span<const SCPatternRule> LdsAddressRules() { return kAddressRules; }
std::span<const SCPatternRule> LdsOffsetPairRules() { return kOffsetRules; }
std::span<const SCPatternRule> LdsShiftedAddressRules() { return kNarrowingRules; }

}  // namespace qor::sc
