// Clean-ups of reads across lanes: the read of the first active lane through a mask of the active lanes becomes
// v_readfirstlane_b32, a quad-form swizzle becomes a v_mov_b32 across lanes with the same permutation, and selects that
// put 0 where the swizzle or the read gives 0 already go.
//
// A swizzle or a read across lanes gives 0 in a lane whose lane to read is inactive, and an unbounded read also in one
// that has no lane to read. The index that rides along as the last source, until the expansion after the peephole
// passes drops it, is the lane that the receive read; the rules take the select away only where they see that the
// swizzle or the read reads that lane, and gives 0 in every lane that the select would.
#include "compiler/peephole/patterns/tables.h"
#include "compiler/peephole/predicates.h"

namespace qor::sc {
namespace {

using CrossLane = SCMachineInstValuCrossLane;

// --- The first active lane (593) ---

// The compare of 1 with 0 holds in every active lane, so the mask that selection made of it is the active lanes.
bool IsActiveLaneMask(Match& m) { return m.Inst("e")->Has(MachineInstFlag::MaskFromValue); }

// --- Quad-form swizzles (594, 595) ---

constexpr u32 kSwizzleFormBits = 0xFF00, kQuadForm = 0x8000, kQuadSelects = 0xFF;

u32 MatchedSwizzle(const Match& m) { return m.Inst("s")->Cast<SCMachineInstDs>().offset0; }

bool IsQuadSwizzle(Match& m) { return (MatchedSwizzle(m) & kSwizzleFormBits) == kQuadForm; }
void WriteQuadSelects(Match& m) { m.Set("k", MatchedSwizzle(m) & kQuadSelects); }

void KeepSwizzle(Match& m) { PatReplacement(m, 0).Cast<SCMachineInstDs>().offset0 = MatchedSwizzle(m); }

using LaneSources = std::array<std::optional<u32>, kPatWaveLanes>;

// Every lane that has a lane to read reads the one that c names, so the mask of the lanes whose lane c is active is
// that of the lanes that read an active one.
bool ReadsLaneOfIndex(const Match& m, const LaneSources& sources) {
  const SCMachineSrcSlot index = m.Slot("c");
  for (u32 lane = 0; lane < kPatWaveLanes; ++lane) {
    if (sources[lane] && PatLaneIndexValue(index, lane) != sources[lane]) return false;
  }
  return true;
}

// The select puts 0 where the lane that c names is inactive, where the swizzle gives 0 too.
bool SwizzleReadsLaneOfIndex(Match& m) {
  LaneSources sources;
  return PatCrossLaneSources(*m.Inst("s"), sources) && ReadsLaneOfIndex(m, sources);
}

// --- Selects of 0 around reads (596-599) ---

const CrossLane& MatchedRead(const Match& m) { return m.Inst("t")->Cast<CrossLane>(); }

void KeepReadFields(Match& m) {
  const CrossLane& matched = MatchedRead(m);
  CrossLane& made = PatReplacement(m, 0).Cast<CrossLane>();
  made.crossLaneKind = matched.crossLaneKind;
  made.crossLaneDirection = matched.crossLaneDirection;
  made.bounded = matched.bounded;
}

// An unbounded read gives 0 where a lane has no lane to read, or reads an inactive one.
bool ReadSources(const Match& m, LaneSources& sources) {
  return !MatchedRead(m).bounded && PatCrossLaneSources(MatchedRead(m), sources);
}

// The select puts 0 in the lanes of the mask `name` and where the lane that c names is inactive: it may go when the
// read gives 0 in the lanes of the mask, for they have no lane to read, and reads the lane that c names elsewhere.
bool ReadZeroesMaskedLanes(const Match& m, std::string_view name) {
  LaneSources sources;
  const std::optional<u64> masked = PatLaneMaskOf(m.Slot(name));
  if (!masked || !ReadSources(m, sources) || !ReadsLaneOfIndex(m, sources)) return false;
  for (u32 lane = 0; lane < kPatWaveLanes; ++lane) {
    if (*masked >> lane & 1 && sources[lane]) return false;
  }
  return true;
}
bool ReadZeroesLanesOfMask(Match& m) { return ReadZeroesMaskedLanes(m, "m"); }
bool ReadZeroesLanesOfCompare(Match& m) { return ReadZeroesMaskedLanes(m, "k"); }

// The select puts 0 outside the mask: those lanes must have no lane to read.
bool ReadZeroesLanesOutsideMask(Match& m) {
  LaneSources sources;
  const std::optional<u64> masked = PatLaneMaskOf(m.Slot("m"));
  if (!masked || !ReadSources(m, sources)) return false;
  for (u32 lane = 0; lane < kPatWaveLanes; ++lane) {
    if (!(*masked >> lane & 1) && sources[lane]) return false;
  }
  return true;
}

// The read of lane c, with the mask of the lanes whose lane c is active.
#define QOR_ACTIVE_LANES "a, b@0 = lane_active(c); "
#define QOR_MATCHED_READ(fields) "t = v_read_other_b32(v, #=15, #=15, #y, c) {inner=v_mov_b32, " fields "}; "
#define QOR_BARE_READ(fields) " => r = v_read_other_b32(v, #=15, #=15, #y, c) {inner=v_mov_b32" fields "}"

// clang-format off
constexpr SCPatternRule kRules[] = {
    {593, "SCPattern593",
     "e = v_cmp_u32!(#=1, #=0) {cond=ne}; f = v_ffbl_b64(e); r = v_receivelane_b32!(v, f, #=0, #=0:8) {any activelanes}"
     " => u:sgpr = v_readfirstlane_b32(v); r = v_mov_b32(u)",
     IsActiveLaneMask, nullptr, "e.lanemask=1"},
    {594, "SCPattern594",
     "s = ds_swizzle_b32!(v:vgpr, c?) {any dsoffset} => s = v_read_other_b32(v, #=15, #=15, #k, c) {inner=v_mov_b32}",
     IsQuadSwizzle, WriteQuadSelects, "s.offset=0x801B"},
    {595, "SCPattern595",
     QOR_ACTIVE_LANES "s = ds_swizzle_b32!(v, c) {any dsoffset}; r = v_cndmask_b32!(a, #=0, s)"
     " => r = ds_swizzle_b32(v, c)",
     SwizzleReadsLaneOfIndex, KeepSwizzle, "s.offset=0x041F"},
    {596, "SCPattern596",
     QOR_ACTIVE_LANES "o = s_orn2_b64(m, a); " QOR_MATCHED_READ("any lanes direction bounded")
     "r = v_cndmask_b32!(o, t, #=0)" QOR_BARE_READ(""),
     ReadZeroesLanesOfMask, KeepReadFields, "t.lanes=1 t.direction=1"},
    {597, "SCPattern597",
     "t = v_read_other_b32(v, #=15, #=15, #y, z) {inner=v_mov_b32, any lanes direction bounded};"
     " r = v_cndmask_b32!(m, #=0, t) => r = v_read_other_b32(v, #=15, #=15, #y, z) {inner=v_mov_b32}",
     ReadZeroesLanesOutsideMask, KeepReadFields, "t.lanes=1 t.direction=0"},
    {598, "SCPattern598",
     "l = lane_id(); k = v_cmp_i32|v_cmp_u32!(l, #=63) {cond=ge}; " QOR_ACTIVE_LANES "o = s_orn2_b64(k, a); "
     QOR_MATCHED_READ("direction=0, any lanes bounded") "r = v_cndmask_b32!(o, t, #=0)" QOR_BARE_READ(", direction=0"),
     ReadZeroesLanesOfCompare, KeepReadFields, "t.lanes=1"},
    {599, "SCPattern599",
     "l = lane_id(); k = v_cmp_i32|v_cmp_u32!(l, #=1) {cond=lt}; " QOR_ACTIVE_LANES "o = s_orn2_b64(k, a); "
     QOR_MATCHED_READ("direction=1, any lanes bounded") "r = v_cndmask_b32!(o, t, #=0)" QOR_BARE_READ(", direction=1"),
     ReadZeroesLanesOfCompare, KeepReadFields, "t.lanes=1"},
};
// clang-format on

#undef QOR_ACTIVE_LANES
#undef QOR_MATCHED_READ
#undef QOR_BARE_READ

}  // namespace

std::span<const SCPatternRule> CrossLaneCleanupRules() { return kRules; }

}  // namespace qor::sc
