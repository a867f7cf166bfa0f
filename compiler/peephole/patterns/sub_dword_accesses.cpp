// Masks and sign extensions that a sub-dword buffer access makes redundant: a byte or 16-bit store writes only the
// low bits of its data, and a narrow load delivers its value already extended.
#include "compiler/peephole/patterns/tables.h"
#include "compiler/peephole/predicates.h"

namespace qor::sc {
namespace {

// Each constant serves two tests: as the bits that a mask must at least cover, and as the exact
// value that it must equal.
constexpr u32 kByte = 0xFF, kShort = 0xFFFF;
constexpr u32 kByteBits = 8, kShortBits = 16;

// The width that v_bfe_i32 takes from its operand.
u32 FieldWidth(const Match& m) { return m.U32("w") & 31; }

// Bits of the mask above bit 7 do not matter, for the byte store drops them: 0x1FF passes, while
// 0x7F fails because it would clear bit 7 of the stored byte.
bool PatAndMaskKeepsLowByte(Match& m) { return (m.U32("m") & kByte) == kByte; }
// The rules fix the field's start at bit 0, so a width of 8 or more leaves the low byte whole; a
// width of 7 would overwrite bit 7 with a copy of bit 6. A width operand of 32 counts as 0 and is
// refused, and 40 counts as 8 and passes.
bool PatBfeKeepsLowByte(Match& m) { return FieldWidth(m) >= kByteBits; }
bool PatAndMaskKeepsLowShort(Match& m) { return (m.U32("m") & kShort) == kShort; }
// A width of 8 is refused here, since bits 8 to 15 of the stored half would be copies of bit 7.
bool PatBfeKeepsLowShort(Match& m) { return FieldWidth(m) >= kShortBits; }
// And, or and xor work on each bit alone, so the low byte of the result depends only on the low
// bytes of the operands: ((a & 0xFF) | b) and (a | b) agree in bits 0 to 7. The tests for a direct
// store therefore hold below such an operation too.
constexpr PatternCondition PatAndMaskKeepsLowByteUnderLogic = PatAndMaskKeepsLowByte;
constexpr PatternCondition PatBfeKeepsLowByteUnderLogic = PatBfeKeepsLowByte;

// The replacement store is the matched one in every attribute.
void PatCopyStoreAttributesDropAnd(Match& m) {
  // The store has to be the last replacement: it is target 0 where the store takes a directly, and
  // target 1 where the rebuilt logic operation comes first.
  PatCopyBufferStoreAttributes(*m.Inst("r"), PatReplacement(m, m.Pattern().targets.size() - 1));
}
// One body serves all four names, for it reads only r and the last target, not the instruction
// that was dropped.
constexpr PatternAction PatCopyStoreAttributesDropBfe = PatCopyStoreAttributesDropAnd;
constexpr PatternAction PatCopyStoreAttributesDropAndUnderLogic = PatCopyStoreAttributesDropAnd;
constexpr PatternAction PatCopyStoreAttributesDropBfeUnderLogic = PatCopyStoreAttributesDropAnd;

// A load that another instruction also reads must stay as it is.
bool IsLoadedOnce(const Match& m) { return !m.Uses().HasMoreUses(m.Inst("l")->GetDst(), 1); }
// The zero-extending load is issued at the and, so nothing between may change what the load read.
bool IsReloadedOnce(const Match& m) { return IsLoadedOnce(m) && PatIsLoadReissuableAt(*m.Inst("l"), *m.Inst("r")); }
// The mask must be exact because the load changes its extension. A signed load of 0x80 gives
// 0xFFFFFF80, and the mask 0xFF leaves 0x80, just what a zero-extending load delivers; 0x1FF would
// leave 0x180, which it cannot deliver.
bool PatAndMaskIsByteOfSingleUseLoad(Match& m) { return m.U32("m") == kByte && IsReloadedOnce(m); }
// The load is already zero-extending, so mask bits above bit 7 meet only zeros and 0x1FF passes as
// well. It also stays where it is, so no test for reissue is needed.
bool PatAndMaskKeepsLowByteOfSingleUseLoad(Match& m) { return (m.U32("m") & kByte) == kByte && IsLoadedOnce(m); }
bool PatAndMaskIsShortOfSingleUseLoad(Match& m) { return m.U32("m") == kShort && IsReloadedOnce(m); }
bool PatAndMaskKeepsLowShortOfSingleUseLoad(Match& m) { return (m.U32("m") & kShort) == kShort && IsLoadedOnce(m); }

void PatCopyLoadAttributesToZeroExtendingLoad(Match& m) {
  // Both instructions are loads here. The source is l, as r is the and, and target 0 is the new
  // load that the move in target 1 reads.
  PatCopyBufferStoreAttributes(*m.Inst("l"), PatReplacement(m, 0));
}

// clang-format off
constexpr SCPatternRule kByteStoreRules[] = {
    {190, "SCPatternByteStoreOfAndMask",
     "t = v_and_b32(a, #m); "
     "r = buffer_store_byte!(p, s, t, d, e, g?) {any scope ordering glc slc idxen offen addr64 offset} => "
     "r = buffer_store_byte(p, s, a, d, e, g?)",
     PatAndMaskKeepsLowByte, PatCopyStoreAttributesDropAnd},
    {191, "SCPatternByteStoreOfBfe",
     "t = v_bfe_i32(a, #=0, #w); "
     "r = buffer_store_byte!(p, s, t, d, e, g?) {any scope ordering glc slc idxen offen addr64 offset} => "
     "r = buffer_store_byte(p, s, a, d, e, g?)",
     PatBfeKeepsLowByte, PatCopyStoreAttributesDropBfe},
    {192, "SCPatternByteStoreOfLogicOfAndMask",
     "t = v_and_b32(a, #m); l = v_and_b32|v_or_b32|v_xor_b32(t, b); "
     "r = buffer_store_byte!(p, s, l, d, e, g?) {any scope ordering glc slc idxen offen addr64 offset} => "
     "u:vgpr = v_and_b32|v_or_b32|v_xor_b32(a, b); r = buffer_store_byte(p, s, u, d, e, g?)",
     PatAndMaskKeepsLowByteUnderLogic, PatCopyStoreAttributesDropAndUnderLogic},
    {193, "SCPatternByteStoreOfLogicOfBfe",
     "t = v_bfe_i32(a, #=0, #w); l = v_and_b32|v_or_b32|v_xor_b32(t, b); "
     "r = buffer_store_byte!(p, s, l, d, e, g?) {any scope ordering glc slc idxen offen addr64 offset} => "
     "u:vgpr = v_and_b32|v_or_b32|v_xor_b32(a, b); r = buffer_store_byte(p, s, u, d, e, g?)",
     PatBfeKeepsLowByteUnderLogic, PatCopyStoreAttributesDropBfeUnderLogic},
};

// The two extract rules need no condition: the field is as wide as the loaded value, so extending
// it again changes nothing, as 0xFFFFFF80 from a signed byte load stays 0xFFFFFF80.
constexpr SCPatternRule kNarrowAccessRules[] = {
    {194, "SCPatternShortStoreOfAndMask",
     "t = v_and_b32(a, #m); "
     "r = buffer_store_short!(v, s, t, d, e, g?) {any scope ordering glc slc idxen offen addr64 offset} => "
     "r = buffer_store_short(v, s, a, d, e, g?)",
     PatAndMaskKeepsLowShort, PatCopyStoreAttributesDropAnd, "m=0xFFFF"},
    {195, "SCPatternShortStoreOfBfe",
     "t = v_bfe_i32(a, #=0, #w); "
     "r = buffer_store_short!(v, s, t, d, e, g?) {any scope ordering glc slc idxen offen addr64 offset} => "
     "r = buffer_store_short(v, s, a, d, e, g?)",
     PatBfeKeepsLowShort, PatCopyStoreAttributesDropBfe},
    // The load stays, for the move reads it.
    {196, "SCPeepholePattern",
     "l@0 = buffer_load_sbyte(v, s, d, u?) {any scope ordering glc slc idxen offen addr64 offset tfe}; "
     "r = v_bfe_i32!(l, #=0, #=8) => r = v_mov_b32(l)"},
    {197, "SCPeepholePattern",
     "l@0 = buffer_load_sshort(v, s, d, u?) {any scope ordering glc slc idxen offen addr64 offset tfe}; "
     "r = v_bfe_i32!(l, #=0, #=16) => r = v_mov_b32(l)"},
    {198, "SCPatternSignedByteLoadOfAndMask",
     "l = buffer_load_sbyte!(v, s, d, u?) {any scope ordering glc slc idxen offen addr64 offset tfe}; "
     "r = v_and_b32!(l, #m) => l = buffer_load_ubyte(v, s, d, u?); r = v_mov_b32(l)",
     PatAndMaskIsByteOfSingleUseLoad, PatCopyLoadAttributesToZeroExtendingLoad, "m=0xFF"},
    {199, "SCPatternUnsignedByteLoadOfAndMask",
     "l@0 = buffer_load_ubyte(v, s, d, u?) {any scope ordering glc slc idxen offen addr64 offset tfe}; "
     "r = v_and_b32!(l, #m) => r = v_mov_b32(l)",
     PatAndMaskKeepsLowByteOfSingleUseLoad, nullptr, "m=0xFF"},
    {200, "SCPatternSignedShortLoadOfAndMask",
     "l = buffer_load_sshort!(v, s, d, u?) {any scope ordering glc slc idxen offen addr64 offset tfe}; "
     "r = v_and_b32!(l, #m) => l = buffer_load_ushort(v, s, d, u?); r = v_mov_b32(l)",
     PatAndMaskIsShortOfSingleUseLoad, PatCopyLoadAttributesToZeroExtendingLoad, "m=0xFFFF"},
    {201, "SCPatternUnsignedShortLoadOfAndMask",
     "l@0 = buffer_load_ushort(v, s, d, u?) {any scope ordering glc slc idxen offen addr64 offset tfe}; "
     "r = v_and_b32!(l, #m) => r = v_mov_b32(l)",
     PatAndMaskKeepsLowShortOfSingleUseLoad, nullptr, "m=0x1FFFF"},
};
// clang-format on

}  // namespace

// The spans view constant tables of static storage, so they stay valid for the whole run.
std::span<const SCPatternRule> ByteStoreRules() { return kByteStoreRules; }
std::span<const SCPatternRule> NarrowAccessRules() { return kNarrowAccessRules; }

}  // namespace qor::sc
