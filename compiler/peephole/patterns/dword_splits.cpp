// 64-bit operations narrowed to their low dword or split into one 32-bit operation and a merge, and merges of two
// dwords turned back into 64-bit moves.
//
// A merge takes its sources in ascending dword order: source 0 is the low dword of the result, source 1 the high one.
// The 64-bit shifts read their amount modulo 64. A move with a negate or absolute value is a float operation, which
// flushes denormals and quiets NaNs of its own width: a modified move of the high dword is a modified 64-bit move only
// where neither width has anything to flush or quiet, which a constant high dword shows.
#include "common/bits.h"
#include "compiler/peephole/patterns/bits.h"
#include "compiler/peephole/patterns/tables.h"
#include "compiler/peephole/predicates.h"

namespace qor::sc {
namespace {

constexpr u32 kDwordBytes = 4;
constexpr u32 kWideBytes = 8;
constexpr u32 kHighDword = kDwordBytes;  // Byte offset of the high dword.
constexpr u32 kShiftMask64 = 63;

u32 Amount64(const Match& m) { return u32(m.U64("s")) & kShiftMask64; }
u32 Dwords(u32 bytes) { return (bytes + 3) / kDwordBytes; }

bool IsHighDwordUnread(Match& m) { return PatIsByteRangeUnused(m, m.Value("r"), kDwordBytes, kWideBytes); }

// The new operation writes the low dword of the old result and reads the low dwords of its sources.
void NarrowToLowDwords(Match& m) {
  SCMachineInst& narrow = PatReplacement(m, 0);
  narrow.GetDst()->size = kDwordBytes;
  PatSelectOperandDword(narrow, 0, 0);
  PatSelectOperandDword(narrow, 1, 0);
}

bool IsNarrowableShl64(Match& m) { return Amount64(m) < kWordBits && IsHighDwordUnread(m); }
void NarrowShl64ToShl32(Match& m) {
  SCMachineInst& narrow = PatReplacement(m, 0);
  narrow.GetDst()->size = kDwordBytes;
  PatSelectOperandDword(narrow, 0, 0);
  narrow.SetSrcImm32(1, Amount64(m));
}

bool IsShiftAtLeast32(Match& m) { return Amount64(m) >= kWordBits; }
void ShiftDword(Match& m, u32 offset) {
  SCMachineInst& shift = PatReplacement(m, 0);
  PatSelectOperandDword(shift, 0, offset);
  shift.SetSrcImm32(1, Amount64(m) - kWordBits);
}
void ShiftLowDwordUp(Match& m) { ShiftDword(m, 0); }
void ShiftHighDwordDown(Match& m) { ShiftDword(m, kHighDword); }

// (zext a) << s loses no bit of a when a has none at or above bit 32 - s.
bool IsZextShlWithinDword(Match& m) {
  const u32 amount = u32(m.U64("s")) & kShiftMask64;
  if (amount >= kWordBits) return false;
  const SCMachineOperand* const a = m.Value("a");
  if (a->IsImmediate()) return (a->Imm32() << amount >> amount) == a->Imm32();
  return a->def && PatFitsInUnsignedBits(*a->def, kWordBits - amount);
}

void SelectHighDwordForAshr32(Match& m) {
  PatSelectOperandDword(PatReplacement(m, 0), 0, kHighDword);
  PatSelectOperandDword(PatReplacement(m, 1), 0, kHighDword);
}
void SelectHighDwordForAshr63(Match& m) { PatSelectOperandDword(PatReplacement(m, 0), 0, kHighDword); }

const SCMachineInst& Merge(const Match& m) { return *m.Inst(m.Pattern().root); }
const SCMachineInst& Move(const Match& m) { return *m.Inst(m.Pattern().sources[0]); }
bool MergesTwoDwords(const Match& m) { return Dwords(Merge(m).GetDst()->size) == 2; }

// A merge puts each source in dwords of its own, so only two whole dwords, one after the other, are the dwords of one
// 64-bit range: the two halves of one dword are not.
bool IsWholeDword(SCMachineSrcSlot part) { return part.size == kDwordBytes && part.offset % kDwordBytes == 0; }
bool AreMergedPartsAdjacent(Match& m) {
  return IsWholeDword(Merge(m).GetSrcSlot(0)) && IsWholeDword(Merge(m).GetSrcSlot(1)) &&
         PatAreAdjacentOperandParts(Merge(m), Merge(m), 1);
}
void WidenMovOverMergedParts(Match& m) {
  const SCMachineInst& merge = Merge(m);
  PatReplacement(m, 0).MutableSrcSlot(0).size = u16(merge.GetSrcSlot(0).size + merge.GetSrcSlot(1).size);
}

bool CanWidenMergeOverMov(Match& m) {
  return MergesTwoDwords(m) && IsWholeDword(Merge(m).GetSrcSlot(0)) &&
         PatAreAdjacentOperandParts(Merge(m), Move(m), 0) && Move(m).ClassifySrcWidth(0) == SrcExtension::None;
}
void WidenMovOverNextPart(Match& m) {
  PatReplacement(m, 0).MutableSrcSlot(0).size = u16(Merge(m).GetSrcSlot(0).size + Move(m).GetSrcSlot(0).size);
}

bool IsMergeOfMov64Halves(Match& m) {
  const SCMachineSrcSlot moved = Move(m).GetSrcSlot(0), low = Merge(m).GetSrcSlot(0), high = Merge(m).GetSrcSlot(1);
  return MergesTwoDwords(m) && moved.operand == low.operand && moved.offset == low.offset && Dwords(moved.size) == 2 &&
         Dwords(low.size) == 1 && Dwords(high.size) == 1 && high.offset == kHighDword &&
         Move(m).ClassifySrcWidth(0) == SrcExtension::None;
}

// A normal or infinite single changes only in its sign, and so does every double whose high dword it is: its exponent
// field holds the single's upper seven bits, some but not all of them set, or 0x7F8.
bool ChangesOnlySignAsHighDword(u32 high) {
  constexpr u32 kExponentShift = 23, kExponentBits = 8, kMagnitude = 0x7FFFFFFF, kInfinity = 0x7F800000;
  const u32 exponent = ExtractBits(high, kExponentShift, kExponentBits);
  return (exponent != 0 && exponent != LowMask<u32>(kExponentBits)) || (high & kMagnitude) == kInfinity;
}

bool PatIsMergeOfSeparateParts(Match& m) {
  return MergesTwoDwords(m) && !PatAreAdjacentOperandParts(Merge(m), Move(m), 0) &&
         ChangesOnlySignAsHighDword(m.U32("a"));
}

// clang-format off
constexpr SCPatternRule kRules[] = {
    {250, "SCPatternNarrowShl64",
     "r = v_lshl_b64!(a, #s) => r = v_lshl_b32(a, #s) with requeue",
     IsNarrowableShl64, NarrowShl64ToShl32},
    {251, "SCPatternNarrowToLowDword",
     "r = v_add_co_u64!(a, b) => r = v_add_u32(a, b) with requeue",
     IsHighDwordUnread, NarrowToLowDwords},
    {252, "SCPatternNarrowToLowDword",
     "r = v_mul_u64!(a, b) => r = v_mul_lo_u32(a, b) with requeue",
     IsHighDwordUnread, NarrowToLowDwords},
    {253, "SCPatternSplitShl64Large",
     "r = v_lshl_b64!(a, #s) => t:vgpr4 = v_lshl_b32(a, #=0); r = merge(#=0, t)",
     IsShiftAtLeast32, ShiftLowDwordUp},
    {254, "SCPatternSplitLshr64Large",
     "r = v_lshr_b64!(a, #s) => t:vgpr4 = v_lshr_b32(a, #=0); r = merge(t, #=0)",
     IsShiftAtLeast32, ShiftHighDwordDown},
    {255, "SCPatternZextShl64ToShl32",
     "z = merge!(a, #=0); r = v_lshl_b64!(z, #s) => t:vgpr4 = v_lshl_b32(a, #s); r = merge(t, #=0)",
     IsZextShlWithinDword},
    {256, "SCPatternSplitAshr64By32",
     "r = v_ashr_i64!(a, #=32) => t:vgpr4 = v_ashr_i32(a, #=31); r = merge(a, t)",
     nullptr, SelectHighDwordForAshr32},
    {257, "SCPatternSplitAshr64By63",
     "r = v_ashr_i64!(a, #=63) => t:vgpr4 = v_ashr_i32(a, #=31); r = merge(t, t)",
     nullptr, SelectHighDwordForAshr63},
    {258, "SCPatternMergeAdjacentParts",
     "r:vgpr = merge!(a, b) => r = v_mov_b64(a)",
     AreMergedPartsAdjacent, WidenMovOverMergedParts},
    {259, "SCPatternMergeWithMovOfNextPart",
     "t = v_mov_b32(a) {any ext0}; r:vgpr = merge!(b, t) => r = v_mov_b64(b)",
     CanWidenMergeOverMov, WidenMovOverNextPart},
    {260, "SCPatternMergeOfMov64Halves",
     "t = v_mov_b64(a) {any ext0}; r:vgpr = merge!(b, t[4:..4]) => r = v_mov_b64(a)",
     IsMergeOfMov64Halves},
    {261, "SCPatternMergeModifiedHighDword",
     "t = v_mov_b32(-#a); r:vgpr = merge!(b, t) => t0:vgpr8 = merge(b, #a); r = v_mov_b64(-t0)",
     PatIsMergeOfSeparateParts},
    {262, "SCPatternMergeModifiedHighDword",
     "t = v_mov_b32(#a) {abs=1}; r:vgpr = merge!(b, t) => t0:vgpr8 = merge(b, #a); r = v_mov_b64(t0) {abs=1}",
     PatIsMergeOfSeparateParts},
    {263, "SCPatternMergeModifiedHighDword",
     "t = v_mov_b32(-#a) {abs=1}; r:vgpr = merge!(b, t) => t0:vgpr8 = merge(b, #a); r = v_mov_b64(-t0) {abs=1}",
     PatIsMergeOfSeparateParts},
};
// clang-format on

}  // namespace

std::span<const SCPatternRule> DwordSplitRules() { return kRules; }

}  // namespace qor::sc
