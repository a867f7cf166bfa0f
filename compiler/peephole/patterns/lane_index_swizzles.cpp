// Reads of another lane whose lane is the reader's own index put through constant masks, or permuted inside each
// quad or rotated inside groups of lanes, become one ds_swizzle_b32 with the swizzle pattern of that permutation.
//
// The swizzle keeps the lane index as a second source until the expansion after the peephole passes drops it: the
// select that the receive's fallback for inactive lanes made reads the same index, and a later rule removes that select
// once it sees that the swizzle reads the very lane it names.
//
// The value must be a vector register: a uniform one is received by a move, which gives it also where the lane read is
// inactive.
#include "compiler/core/compiler.h"
#include "compiler/machine/isa/isa_generation.h"
#include "compiler/peephole/patterns/tables.h"
#include "compiler/peephole/predicates.h"

namespace qor::sc {
namespace {

// The bit-mask form: lane L of each group of 32 reads ((L & and) | or) ^ xor of the same group.
constexpr u32 kFieldBits = 5, kFieldMask = 31;
constexpr u32 kOrShift = kFieldBits, kXorShift = 2 * kFieldBits;
// The quad form: position k of each quad reads the position in bits 2k and 2k + 1.
constexpr u32 kQuadForm = 0x8000, kQuadPositions = 4, kQuadPositionBits = 2, kLastQuadPosition = 3;
// The rotation form: lane L reads (L & ~m) | ((L + n) & m), or L - n with the direction bit.
constexpr u32 kRotationForm = 0xC000, kRotationCountShift = 5, kRotationBackward = 1 << 10;
// Groups that the rotation form needs of the generation.
constexpr u32 kRotatingSwizzleCapability = 8;
constexpr u32 kLaneGroup = 32;

// The index keeps the reader's group of 32, and the masks fit the five-bit fields.
bool KeepsGroup(u32 andMask) { return andMask >= kLaneGroup && andMask < 2 * kLaneGroup; }
bool FitsField(u32 mask) { return mask <= kFieldMask; }

void WriteSwizzle(Match& m, u32 pattern) { PatReplacement(m, 0).Cast<SCMachineInstDs>().offset0 = pattern; }

u32 BitMaskSwizzle(u32 andMask, u32 orMask, u32 xorMask) {
  return xorMask << kXorShift | orMask << kOrShift | (andMask & kFieldMask);
}

// --- Masks (562-567, 573) ---

bool AndOrXorFit(Match& m) { return KeepsGroup(m.U32("a")) && FitsField(m.U32("o")) && FitsField(m.U32("x")); }
void WriteAndOrXor(Match& m) { WriteSwizzle(m, BitMaskSwizzle(m.U32("a"), m.U32("o"), m.U32("x"))); }

bool AndOrFit(Match& m) { return KeepsGroup(m.U32("a")) && FitsField(m.U32("o")); }
void WriteAndOr(Match& m) { WriteSwizzle(m, BitMaskSwizzle(m.U32("a"), m.U32("o"), 0)); }

bool AndXorFit(Match& m) { return KeepsGroup(m.U32("a")) && FitsField(m.U32("x")); }
void WriteAndXor(Match& m) { WriteSwizzle(m, BitMaskSwizzle(m.U32("a"), 0, m.U32("x"))); }

bool AndFits(Match& m) { return KeepsGroup(m.U32("a")); }
void WriteAnd(Match& m) { WriteSwizzle(m, BitMaskSwizzle(m.U32("a"), 0, 0)); }

bool XorFits(Match& m) { return FitsField(m.U32("x")); }
void WriteXor(Match& m) { WriteSwizzle(m, BitMaskSwizzle(kFieldMask, 0, m.U32("x"))); }

// --- Quad permutations (582-585) ---

bool IsQuadPosition(u32 value) { return value <= kLastQuadPosition; }

template <typename Source>
u32 QuadSwizzle(Source source) {
  u32 pattern = kQuadForm;
  for (u32 q = 0; q < kQuadPositions; ++q) pattern |= source(q) << (kQuadPositionBits * q);
  return pattern;
}

// The selects give q = 0 k0, 1 k1, 2 k2 and 3 k3.
bool FourPositionsFit(Match& m) {
  return IsQuadPosition(m.U32("k0")) && IsQuadPosition(m.U32("k1")) && IsQuadPosition(m.U32("k2")) &&
         IsQuadPosition(m.U32("k3"));
}
void WriteFourPositions(Match& m) {
  const u32 positions[] = {m.U32("k0"), m.U32("k1"), m.U32("k2"), m.U32("k3")};
  WriteSwizzle(m, QuadSwizzle([&](u32 q) { return positions[q]; }));
}

// b where q is p1, c where it is p2, a elsewhere; with p1 = p2 the second select would win where the swizzle has b.
bool TwoComparesFit(Match& m) {
  return IsQuadPosition(m.U32("p1")) && IsQuadPosition(m.U32("p2")) && m.U32("p1") != m.U32("p2") &&
         IsQuadPosition(m.U32("a")) && IsQuadPosition(m.U32("b")) && IsQuadPosition(m.U32("c"));
}
void WriteTwoCompares(Match& m) {
  const u32 p1 = m.U32("p1"), p2 = m.U32("p2");
  WriteSwizzle(m, QuadSwizzle([&](u32 q) { return q == p1 ? m.U32("b") : q == p2 ? m.U32("c") : m.U32("a"); }));
}

bool OneCompareFits(Match& m) {
  return IsQuadPosition(m.U32("p")) && IsQuadPosition(m.U32("a")) && IsQuadPosition(m.U32("b"));
}
void WriteOneCompare(Match& m) {
  const u32 p = m.U32("p");
  WriteSwizzle(m, QuadSwizzle([&](u32 q) { return q == p ? m.U32("b") : m.U32("a"); }));
}

bool PositionFits(Match& m) { return IsQuadPosition(m.U32("a")); }
void WriteBroadcast(Match& m) {
  WriteSwizzle(m, QuadSwizzle([&](u32) { return m.U32("a"); }));
}

// --- Rotations inside groups (591, 592) ---

// 1 <= n <= 31 and 1 <= m <= 31.
bool RotationFits(Match& m) {
  return m.U32("n") - 1 <= kFieldMask - 1 && m.U32("m") - 1 <= kFieldMask - 1 &&
         m.Compiler().Isa().TestCapabilityMask(kRotatingSwizzleCapability);
}
u32 RotationSwizzle(const Match& m) {
  return kRotationForm | m.U32("n") << kRotationCountShift | (~m.U32("m") & kFieldMask);
}
void WriteForwardRotation(Match& m) { WriteSwizzle(m, RotationSwizzle(m)); }
void WriteBackwardRotation(Match& m) { WriteSwizzle(m, RotationSwizzle(m) | kRotationBackward); }

// The receive of the lane that i names, 0 for lanes of no fallback mask.
#define QOR_RECEIVE "r = v_receivelane_b32!(v, i, #=0, #=0:8) {any activelanes} => r = ds_swizzle_b32(v, i)"

// clang-format off
constexpr SCPatternRule kMaskRules[] = {
    {562, "SCPattern562",
     "l = lane_id(); t0 = v_and_b32(l, #a); t1 = v_or_b32(t0, #o); i@0 = v_xor_b32(t1, #x); " QOR_RECEIVE,
     AndOrXorFit, WriteAndOrXor, "a=33 o=2 x=5", PatCanReadAcrossLanesFor},
    {563, "SCPattern563",
     "l = lane_id(); t = v_and_b32(l, #a); i@0 = v_or_b32(t, #o); " QOR_RECEIVE,
     AndOrFit, WriteAndOr, "a=60 o=1", PatCanReadAcrossLanesFor},
    {564, "SCPattern564",
     "l = lane_id(); t = v_and_or_b32(l, #a, #o); i@0 = v_xor_b32(t, #x); " QOR_RECEIVE,
     AndOrXorFit, WriteAndOrXor, "a=62 o=1 x=3", PatCanReadAcrossLanesFor},
    {565, "SCPattern565",
     "l = lane_id(); i@0 = v_and_or_b32(l, #a, #o); " QOR_RECEIVE,
     AndOrFit, WriteAndOr, "a=48 o=7", PatCanReadAcrossLanesFor},
    {566, "SCPattern566",
     "l = lane_id(); t = v_and_b32(l, #a); i@0 = v_xor_b32(t, #x); " QOR_RECEIVE,
     AndXorFit, WriteAndXor, "a=63 x=21", PatCanReadAcrossLanesFor},
    {567, "SCPattern567",
     "l = lane_id(); i@0 = v_and_b32(l, #a); " QOR_RECEIVE,
     AndFits, WriteAnd, "a=35", PatCanReadAcrossLanesFor},
    {573, "SCPattern573",
     "l = lane_id(); i@0 = v_xor_b32(l, #x); " QOR_RECEIVE,
     XorFits, WriteXor, "x=9", PatCanReadAcrossLanesFor},
};

constexpr SCPatternRule kPermutationRules[] = {
    {582, "SCPattern582",
     "l = lane_id(); q = v_and_b32(l, #=3); e1 = v_cmp_i32|v_cmp_u32!(q, #=1) {cond=eq};"
     " e2 = v_cmp_i32|v_cmp_u32!(q, #=2) {cond=ne}; e3 = v_cmp_i32|v_cmp_u32!(q, #=3) {cond=ne};"
     " s1 = v_cndmask_b32(e1, #k0, #k1); s2 = v_cndmask_b32(e2, #k2, s1); s3 = v_cndmask_b32(e3, #k3, s2);"
     " i@0 = v_bfi_b32(#=3, s3, l); " QOR_RECEIVE,
     FourPositionsFit, WriteFourPositions, "k0=1 k1=0 k2=3 k3=2", PatCanReadAcrossLanesFor},
    {583, "SCPattern583",
     "l = lane_id(); q = v_and_b32(l, #=3); e1 = v_cmp_i32|v_cmp_u32!(q, #p1) {cond=eq};"
     " e2 = v_cmp_i32|v_cmp_u32!(q, #p2) {cond=ne}; s1 = v_cndmask_b32(e1, #a, #b); s2 = v_cndmask_b32(e2, #c, s1);"
     " i@0 = v_bfi_b32(#=3, s2, l); " QOR_RECEIVE,
     TwoComparesFit, WriteTwoCompares, "p1=1 p2=2 a=0 b=3 c=1", PatCanReadAcrossLanesFor},
    {584, "SCPattern584",
     "l = lane_id(); q = v_and_b32(l, #=3); e = v_cmp_i32|v_cmp_u32!(q, #p) {cond=eq}; s = v_cndmask_b32(e, #a, #b);"
     " i@0 = v_bfi_b32(#=3, s, l); " QOR_RECEIVE,
     OneCompareFits, WriteOneCompare, "p=2 a=1 b=3", PatCanReadAcrossLanesFor},
    {585, "SCPattern585",
     "l = lane_id(); i@0 = v_bfi_b32(#=3, #a, l); " QOR_RECEIVE,
     PositionFits, WriteBroadcast, "a=2", PatCanReadAcrossLanesFor},
    {591, "SCPattern591",
     "l = lane_id(); t = v_add_u32(l, #n); i@0 = v_bfi_b32(#m, t, l); " QOR_RECEIVE,
     RotationFits, WriteForwardRotation, "n=1 m=3", PatCanReadAcrossLanesFor},
    {592, "SCPattern592",
     "l = lane_id(); t = v_sub_u32(l, #n); i@0 = v_bfi_b32(#m, t, l); " QOR_RECEIVE,
     RotationFits, WriteBackwardRotation, "n=5 m=7", PatCanReadAcrossLanesFor},
};
// clang-format on

#undef QOR_RECEIVE

}  // namespace

std::span<const SCPatternRule> LaneMaskSwizzleRules() { return kMaskRules; }
std::span<const SCPatternRule> LanePermutationSwizzleRules() { return kPermutationRules; }

}  // namespace qor::sc
