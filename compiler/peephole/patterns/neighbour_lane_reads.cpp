// Reads of a neighbouring, mirrored or broadcast lane, and of the lane N places along in the reader's row, computed
// from the lane index, become a v_mov_b32 across lanes (v_read_other_b32). First the lane-index arithmetic and the
// compares that single out the first and the last lane take one form each, which the reads then match.
//
// The read keeps the lane index as a fifth source until the expansion after the peephole passes drops it: the select
// that the receive's fallback for inactive lanes made reads the same index. Unless it is bounded, a read gives 0 in a
// lane that has no lane to read or reads an inactive one, which is what a receive with the fallback 0 gives there.
//
// A uniform value is received by a move, which gives it also where the lane read is inactive: it must be in a vector
// register unless a select of the receive's own gives those lanes their fallback, and always where the fallback goes
// only to the lanes of the mask.
#include "compiler/peephole/patterns/tables.h"
#include "compiler/peephole/predicates.h"

namespace qor::sc {
namespace {

// --- Mirrors and broadcasts (580, 581) ---

constexpr u32 kRowMirrorMask = 15, kHalfRowMirrorMask = 7;
constexpr u32 kBroadcast15Mask = 48, kBroadcast31Mask = 32;

SCMachineInstValuCrossLane& MadeRead(const Match& m) { return PatReplacement(m, 0).Cast<SCMachineInstValuCrossLane>(); }

// lane ^ m, as a bit-field insert of lane ^ x into lane under the mask m.
bool IsMirror(Match& m) {
  return m.U32("x") == m.U32("m") && (m.U32("m") == kRowMirrorMask || m.U32("m") == kHalfRowMirrorMask);
}
void WriteMirror(Match& m) {
  MadeRead(m).crossLaneKind =
      m.U32("m") == kHalfRowMirrorMask ? CrossLaneKind::HalfRowMirror : CrossLaneKind::RowMirror;
}

// The lanes with lane & m set read the last lane before their group; the others themselves, which the broadcast
// leaves without a lane to read, so a select gives them their own value back.
bool IsBroadcast(Match& m) { return m.U32("m") == kBroadcast15Mask || m.U32("m") == kBroadcast31Mask; }
void WriteBroadcast(Match& m) {
  MadeRead(m).crossLaneKind = m.U32("m") == kBroadcast15Mask ? CrossLaneKind::Broadcast15 : CrossLaneKind::Broadcast31;
}

// --- Row shifts and rotations (586-590): by 1 to 15 lanes. ---

constexpr u32 kRowLanes = 16;

bool IsRowAmount(u32 n) { return n - 1 <= kRowLanes - 2; }
// The lanes from column 16 - n on have no lane n places up.
bool IsRowShiftUp(Match& m) { return IsRowAmount(m.U32("n")) && m.U32("n") + m.U32("k") == kRowLanes; }
bool IsRowShiftDown(Match& m) { return IsRowAmount(m.U32("n")); }

// The receive of the lane that i names, with the fallback 0 in the lanes of the mask e, or in none.
#define QOR_RECEIVE_IN(e) "r = v_receivelane_b32!(v, i, #=0, " e ") {any activelanes} => "
// The same with the fallback y, only where the mask says.
#define QOR_RECEIVE_OR_Y "r = v_receivelane_b32!(v:vgpr, i, y, e) {activelanes=0} => "
#define QOR_READ(result, fields) result " = v_read_other_b32(v, #=15, #=15, #=0, i) {inner=v_mov_b32, " fields "}"
#define QOR_ROW_READ(result, fields) result " = v_read_other_b32(v, #=15, #=15, #n, i) {inner=v_mov_b32, " fields "}"

// clang-format off
constexpr SCPatternRule kLaneIndexFormRules[] = {
    {568, "SCPattern568",
     "l@0 = lane_id(); t = v_add_u32(l, #=63); r = v_and_b32!(t, #=63)"
     " => d = v_sub_u32(l, #=1); r = v_and_b32(d, #=63)"},
    {569, "SCPattern569",
     "l@0 = lane_id(); r = v_cmp_i32|v_cmp_u32!(l, #=0) {cond=eq} => r = v_cmp_i32|v_cmp_u32(l, #=1) {cond=lt}"},
    {570, "SCPattern570",
     "l@0 = lane_id(); r = v_cmp_i32|v_cmp_u32!(l, #=0) {cond=le} => r = v_cmp_i32|v_cmp_u32(l, #=1) {cond=lt}"},
    {571, "SCPattern571",
     "l@0 = lane_id(); r = v_cmp_i32|v_cmp_u32!(l, #=63) {cond=eq} => r = v_cmp_i32|v_cmp_u32(l, #=63) {cond=ge}"},
    {572, "SCPattern572",
     "l@0 = lane_id(); r = v_cmp_i32|v_cmp_u32!(l, #=62) {cond=gt} => r = v_cmp_i32|v_cmp_u32(l, #=63) {cond=ge}"},
};

constexpr SCPatternRule kNeighbourReadRules[] = {
    {574, "SCPattern574",
     "l = lane_id(); t = v_sub_u32(l, #=1); i@0 = v_and_b32(t, #=63); " QOR_RECEIVE_IN("#=0:8")
     QOR_READ("r", "lanes=1, direction=3"), nullptr, nullptr, {}, PatCanReadAcrossLanesFor},
    {575, "SCPattern575",
     "l = lane_id(); t = v_add_u32(l, #=1); i@0 = v_and_b32(t, #=63); " QOR_RECEIVE_IN("#=0:8")
     QOR_READ("r", "lanes=1, direction=2"), nullptr, nullptr, {}, PatCanReadAcrossLanesFor},
    {576, "SCPattern576",
     "l = lane_id(); t = v_sub_u32(l, #=1); i@0 = v_and_b32(t, #=63); e = v_cmp_i32|v_cmp_u32!(l, #=1) {cond=lt}; "
     QOR_RECEIVE_IN("e") QOR_READ("r", "lanes=1, direction=1"),
     nullptr, nullptr, {}, PatCanReadAcrossLanesFor},
    {577, "SCPattern577",
     "l = lane_id(); t = v_sub_u32(l, #=1); i@0 = v_and_b32(t, #=63); e@0 = v_cmp_i32|v_cmp_u32!(l, #=1) {cond=lt}; "
     QOR_RECEIVE_OR_Y QOR_READ("d", "lanes=1, direction=1") "; r = v_cndmask_b32(e, d, y)"},
    {578, "SCPattern578",
     "l = lane_id(); t = v_add_u32(l, #=1); i@0 = v_and_b32(t, #=63); e = v_cmp_i32|v_cmp_u32!(l, #=63) {cond=ge}; "
     QOR_RECEIVE_IN("e") QOR_READ("r", "lanes=1, direction=0"),
     nullptr, nullptr, {}, PatCanReadAcrossLanesFor},
    {579, "SCPattern579",
     "l = lane_id(); t = v_add_u32(l, #=1); i@0 = v_and_b32(t, #=63); e@0 = v_cmp_i32|v_cmp_u32!(l, #=63) {cond=ge}; "
     QOR_RECEIVE_OR_Y QOR_READ("d", "lanes=1, direction=0") "; r = v_cndmask_b32(e, d, y)"},
    {580, "SCPattern580",
     "l = lane_id(); t = v_xor_b32(l, #x); i@0 = v_bfi_b32(#m, t, l); " QOR_RECEIVE_IN("#=0:8")
     QOR_READ("r", "lanes=0"),
     IsMirror, WriteMirror, "x=15 m=15", PatCanReadAcrossLanesFor},
    {581, "SCPattern581",
     "l = lane_id(); t = v_and_b32(l, #m); s = v_sub_u32(t, #=1); e@0 = v_cmp_i32|v_cmp_u32!(t, #=0) {cond=ne};"
     " i@0 = v_cndmask_b32(e, l, s); " QOR_RECEIVE_IN("#=0:8")
     QOR_READ("d", "lanes=0") "; r = v_cndmask_b32(e, v, d)",
     IsBroadcast, WriteBroadcast, "m=48", PatCanReadAcrossLanesFor},
};

constexpr SCPatternRule kRowReadRules[] = {
    {586, "SCPattern586",
     "l = lane_id(); t = v_add_u32(l, #n); w = v_and_b32(l, #=15); i@0 = v_bfi_b32(#=15, t, l);"
     " e = v_cmp_i32!(w, #k) {cond=ge}; " QOR_RECEIVE_IN("e") QOR_ROW_READ("r", "lanes=2, direction=0"),
     IsRowShiftUp, nullptr, "n=3 k=13", PatCanReadAcrossLanesFor},
    {587, "SCPattern587",
     "l = lane_id(); t = v_add_u32(l, #n); w = v_and_b32(l, #=15); i@0 = v_bfi_b32(#=15, t, l);"
     " e@0 = v_cmp_i32!(w, #k) {cond=ge}; " QOR_RECEIVE_OR_Y QOR_ROW_READ("d", "lanes=2, direction=0")
     "; r = v_cndmask_b32(e, d, y)",
     IsRowShiftUp, nullptr, "n=5 k=11"},
    {588, "SCPattern588",
     "l = lane_id(); t = v_sub_u32(l, #n); w = v_and_b32(l, #=15); i@0 = v_bfi_b32(#=15, t, l);"
     " e = v_cmp_i32!(w, #n) {cond=lt}; " QOR_RECEIVE_IN("e") QOR_ROW_READ("r", "lanes=2, direction=1"),
     IsRowShiftDown, nullptr, "n=1", PatCanReadAcrossLanesFor},
    {589, "SCPattern589",
     "l = lane_id(); t = v_sub_u32(l, #n); w = v_and_b32(l, #=15); i@0 = v_bfi_b32(#=15, t, l);"
     " e@0 = v_cmp_i32!(w, #n) {cond=lt}; " QOR_RECEIVE_OR_Y QOR_ROW_READ("d", "lanes=2, direction=1")
     "; r = v_cndmask_b32(e, d, y)",
     IsRowShiftDown, nullptr, "n=4"},
    {590, "SCPattern590",
     "l = lane_id(); t = v_sub_u32(l, #n); i@0 = v_bfi_b32(#=15, t, l); " QOR_RECEIVE_IN("#=0:8")
     QOR_ROW_READ("r", "lanes=2, direction=3"),
     IsRowShiftDown, nullptr, "n=15", PatCanReadAcrossLanesFor},
};
// clang-format on

#undef QOR_RECEIVE_IN
#undef QOR_RECEIVE_OR_Y
#undef QOR_READ
#undef QOR_ROW_READ

}  // namespace

std::span<const SCPatternRule> LaneIndexFormRules() { return kLaneIndexFormRules; }
std::span<const SCPatternRule> NeighbourLaneReadRules() { return kNeighbourReadRules; }
std::span<const SCPatternRule> RowShiftReadRules() { return kRowReadRules; }

}  // namespace qor::sc
