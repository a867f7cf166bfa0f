// A dynamic index into four values written as a chain of selects on k == 1, 2, 3 becomes one access at k: a load of
// one dword at 4k bytes further, or an extract of byte k.
#include "compiler/peephole/patterns/tables.h"
#include "compiler/peephole/predicates.h"

namespace qor::sc {
namespace {

bool PatCanReissueSelectedLoad(Match& m) { return PatIsLoadReissuableAt(*m.Inst("l"), *m.Inst("r")); }

// Dwords o, o + 4, o + 8 and o + 12, each of them unchanged up to the root.
bool PatAreConsecutiveDwordLoads(Match& m) {
  constexpr u32 kDwordBytes = 4;
  const std::string_view loads[] = {"l0", "l1", "l2", "l3"};
  const u32 first = m.Inst(loads[0])->Cast<SCMachineInstBuffer>().offset;
  for (u32 i = 0; i < std::size(loads); ++i) {
    const SCMachineInst& load = *m.Inst(loads[i]);
    if (load.Cast<SCMachineInstBuffer>().offset != first + kDwordBytes * i) return false;
    if (!PatIsLoadReissuableAt(load, *m.Inst("r"))) return false;
  }
  return true;
}

void PatCopySelectedComponentLoadAttributes(Match& m) {
  PatCopyBufferLoadAttributes(*m.Inst("l"), PatReplacement(m, 2));
}
void PatCopySelectedDwordLoadAttributes(Match& m) { PatCopyBufferLoadAttributes(*m.Inst("l0"), PatReplacement(m, 2)); }

// The index k, from bits 2 and 3 of x or from its low two bits, compared with 1, 2 and 3.
#define QOR_INDEX_BITS_OF_X "k = v_bfe_u32(x, #=2, #=2); "
#define QOR_LOW_BITS_OF_X "k@0 = v_and_b32(x, #=3); "
#define QOR_COMPARES_OF_K                        \
  "c1 = v_cmp_i32|v_cmp_u32(k, #=1) {cond=eq}; " \
  "c2 = v_cmp_i32|v_cmp_u32(k, #=2) {cond=eq}; " \
  "c3 = v_cmp_i32|v_cmp_u32(k, #=3) {cond=eq}; "
#define QOR_COMPONENT_SELECT                                                                              \
  "l = tbuffer_load_format_xyzw(a, s, d, e?) {idxen=1, offen=0, any scope ordering glc slc offset tfe}; " \
  "s5 = v_cndmask_b32(c1, l[0:4], l[4:4]); s6 = v_cndmask_b32(c2, s5, l[8:4]); r = v_cndmask_b32!(c3, s6, l[12:4])"
#define QOR_DWORD_LOAD(name) name " = buffer_load_dword(a, s, d, e) {any glc slc offset tfe}; "
#define QOR_DWORD_SELECT                                                                        \
  QOR_DWORD_LOAD("l0")                                                                          \
  QOR_DWORD_LOAD("l1")                                                                          \
  QOR_DWORD_LOAD("l2")                                                                          \
  QOR_DWORD_LOAD("l3")                                                                          \
  "s8 = v_cndmask_b32(c1, l0, l1); s9 = v_cndmask_b32(c2, s8, l2); r = v_cndmask_b32!(c3, s9, " \
  "l3)"

constexpr std::string_view kConsecutiveOffsets = "l0.offset=16 l1.offset=20 l2.offset=24 l3.offset=28";

// clang-format off
constexpr SCPatternRule kRules[] = {
    {220, "SCPatternSelectedComponentToTbufferLoad",
     QOR_INDEX_BITS_OF_X QOR_COMPARES_OF_K QOR_COMPONENT_SELECT " => "
     "t0:vgpr = v_and_b32(x, #=12); t1:vgpr8 = merge(a, t0); r = tbuffer_load_format_x(t1, s, d, e?) {idxen=1}",
     PatCanReissueSelectedLoad, PatCopySelectedComponentLoadAttributes},
    {221, "SCPatternSelectedComponentToTbufferLoad",
     QOR_LOW_BITS_OF_X QOR_COMPARES_OF_K QOR_COMPONENT_SELECT " => "
     "t0:vgpr = v_lshl_b32(k, #=2); t1:vgpr8 = merge(a, t0); r = tbuffer_load_format_x(t1, s, d, e?) {idxen=1}",
     PatCanReissueSelectedLoad, PatCopySelectedComponentLoadAttributes},
    {222, "SCPatternSelectedDwordToBufferLoad",
     QOR_INDEX_BITS_OF_X QOR_COMPARES_OF_K QOR_DWORD_SELECT " => "
     "t0:vgpr = v_and_b32(x, #=12); t1:vgpr = v_add_u32(a, t0); r = buffer_load_dword(t1, s, d, e)",
     PatAreConsecutiveDwordLoads, PatCopySelectedDwordLoadAttributes, kConsecutiveOffsets},
    {223, "SCPatternSelectedDwordToBufferLoad",
     QOR_LOW_BITS_OF_X QOR_COMPARES_OF_K QOR_DWORD_SELECT " => "
     "t0:vgpr = v_lshl_b32(k, #=2); t1:vgpr = v_add_u32(a, t0); r = buffer_load_dword(t1, s, d, e)",
     PatAreConsecutiveDwordLoads, PatCopySelectedDwordLoadAttributes, kConsecutiveOffsets},
    // Byte k of w, shifted down and extended from 8 bits, is the 8-bit field of w at bit 8k.
    {224, "SCPeepholePattern",
     QOR_LOW_BITS_OF_X
     "c1 = v_cmp_i32(k, #=1) {cond=eq}; c2 = v_cmp_i32(k, #=2) {cond=eq}; c3 = v_cmp_i32(k, #=3) {cond=eq}; "
     "h1 = v_ashr_i32|v_lshr_b32(w, #=8); h2 = v_ashr_i32|v_lshr_b32(w, #=16); h3 = v_ashr_i32|v_lshr_b32(w, #=24); "
     "s7 = v_cndmask_b32(c1, w, h1); s8 = v_cndmask_b32(c2, s7, h2); s9 = v_cndmask_b32(c3, s8, h3); "
     "r = v_bfe_i32|v_bfe_u32!(s9, #=0, #=8) => "
     "t0:vgpr = v_lshl_b32(k, #=3); r = v_bfe_i32|v_bfe_u32(w, t0, #=8)"},
};
// clang-format on

// Lane i stores its loaded dword at base + 4i: one load into LDS does that, with the base of the block in M0. The
// load is issued again at the store, so nothing that may change what it reads may lie between; the base must be the
// same in every lane, for M0 takes it from the first.
const SCMachineInst& MatchedLoad(const Match& m) { return *m.Inst("l"); }
const SCMachineInst& MatchedStore(const Match& m) { return *m.Inst("r"); }

bool CanLoadToLds(Match& m, const SCMachineOperand* base) {
  return PatIsLoadReissuableAt(MatchedLoad(m), MatchedStore(m)) &&
         PatCanScalarizeLaneIndexedLoad(m, MatchedLoad(m), MatchedStore(m), base);
}
bool PatCanLoadToLdsAtAddBase(Match& m) { return CanLoadToLds(m, m.Value("b")); }
bool PatCanLoadToLds(Match& m) { return CanLoadToLds(m, nullptr); }
bool PatCanLoadToLdsAtMadBase(Match& m) { return CanLoadToLds(m, m.Value("b")); }

// The add that writes M0 and the new load are the last two targets.
void FillLdsLoad(Match& m) {
  const u32 count = u32(m.Pattern().targets.size());
  PatCopyBufferLoadScalarOffset(m, MatchedLoad(m), MatchedStore(m), PatReplacement(m, count - 2),
                                PatReplacement(m, count - 1));
}
constexpr PatternAction PatFillLdsLoadAtAddBase = FillLdsLoad;
constexpr PatternAction PatFillLdsLoad = FillLdsLoad;
constexpr PatternAction PatFillLdsLoadAtMadBase = FillLdsLoad;

#define QOR_LANE_LOAD "l = $narrowload(a, s, d, e?) {any glc slc idxen offen addr64 offset}; i = lane_id(); "
#define QOR_LDS_STORE_AT(address) "r = ds_write_b32!(" address ", l, f, g?) {any dsoffset} => "
#define QOR_LDS_LOAD_WITH(m0) "r = $narrowload(a, s, d, f, " m0 ", e?)"
#define QOR_BASE_IN_M0 "t0:sgpr = v_readfirstlane_b32(b); t1:m0 = s_add_i32(t0, #k); "

// clang-format off
constexpr SCPatternRule kLdsLoadRules[] = {
    {225, "SCPatternLaneIndexedLdsStoreAddToLdsLoad",
     QOR_LANE_LOAD "o = v_lshl_b32(i, #=2); ad = v_add_u32(b, o); " QOR_LDS_STORE_AT("ad")
     QOR_BASE_IN_M0 QOR_LDS_LOAD_WITH("t1"),
     PatCanLoadToLdsAtAddBase, PatFillLdsLoadAtAddBase},
    {226, "SCPatternLaneIndexedLdsStoreToLdsLoad",
     QOR_LANE_LOAD "o = v_lshl_b32(i, #=2); " QOR_LDS_STORE_AT("o")
     "t0:m0 = s_add_i32(#=0, #k); " QOR_LDS_LOAD_WITH("t0"),
     PatCanLoadToLds, PatFillLdsLoad},
    {227, "SCPatternLaneIndexedLdsStoreMadToLdsLoad",
     QOR_LANE_LOAD "ad = v_mad_u32_u24(i, #=4, b); " QOR_LDS_STORE_AT("ad")
     QOR_BASE_IN_M0 QOR_LDS_LOAD_WITH("t1"),
     PatCanLoadToLdsAtMadBase, PatFillLdsLoadAtMadBase},
    // The add of 0 leaves the and-not's value. An add that writes a carry of its own is left alone.
    {228, "SCPeepholePattern", "t = s_andn2_b32(p, q); r = s_add_i32!(t, #=0) => r = s_andn2_b32(p, q)"},
};
// clang-format on

#undef QOR_LANE_LOAD
#undef QOR_LDS_STORE_AT
#undef QOR_LDS_LOAD_WITH
#undef QOR_BASE_IN_M0
#undef QOR_INDEX_BITS_OF_X
#undef QOR_LOW_BITS_OF_X
#undef QOR_COMPARES_OF_K
#undef QOR_COMPONENT_SELECT
#undef QOR_DWORD_LOAD
#undef QOR_DWORD_SELECT

}  // namespace

std::span<const SCPatternRule> SelectedLoadRules() { return kRules; }
std::span<const SCPatternRule> LdsLoadRules() { return kLdsLoadRules; }

}  // namespace qor::sc
