// A byte or half-word load, zero-extended, merged under its own mask with a value shifted above it: the insert takes
// bits that never overlap, so an OR of the two gives the same word.
#include "compiler/peephole/patterns/tables.h"

namespace qor::sc {
namespace {

using enum MachineOp;

// The zero-extending loads of each family, with the shift that puts a value just above what they load.
struct NarrowLoad {
  MachineOp opcode;
  u32 shift;
  u32 mask;
};
constexpr u32 kByteShift = 8, kByteMask = 0xFF, kHalfShift = 16, kHalfMask = 0xFFFF;
constexpr NarrowLoad kNarrowLoads[] = {
    {FlatLoadUbyte, kByteShift, kByteMask},   {FlatLoadUshort, kHalfShift, kHalfMask},
    {BufferLoadUbyte, kByteShift, kByteMask}, {BufferLoadUshort, kHalfShift, kHalfMask},
    {DsReadU8, kByteShift, kByteMask},        {DsReadU16, kHalfShift, kHalfMask},
};

constexpr u32 kShiftAmountBits = 31;

bool InsertsAboveNarrowLoad(Match& m) {
  const MachineOp load = m.Inst("t")->Opcode();
  const auto found = std::ranges::find(kNarrowLoads, load, &NarrowLoad::opcode);
  return found != std::end(kNarrowLoads) && (m.U32("n") & kShiftAmountBits) == found->shift &&
         m.U32("m") == found->mask;
}

// The load and the shift stay for the OR: only the insert goes.
// clang-format off
constexpr SCPatternRule kRules[] = {
    {600, "SCPattern600",
     "t@0 = $flatloadany(a, #=0, b, c?, e?); s@0 = v_lshl_b32(v, #n); r = v_bfi_b32!(#m, t, s) => r = v_or_b32(t, s)",
     InsertsAboveNarrowLoad, nullptr, "n=8 m=255"},
    {601, "SCPattern601",
     "t@0 = $bufferload(a, b, c?, e?); s@0 = v_lshl_b32(v, #n); r = v_bfi_b32!(#m, t, s) => r = v_or_b32(t, s)",
     InsertsAboveNarrowLoad, nullptr, "n=8 m=255"},
    {602, "SCPattern602",
     "t@0 = $dsread(a, b, c?, e?); s@0 = v_lshl_b32(v, #n); r = v_bfi_b32!(#m, t, s) => r = v_or_b32(t, s)",
     InsertsAboveNarrowLoad, nullptr, "n=8 m=255"},
};
// clang-format on

}  // namespace

std::span<const SCPatternRule> NarrowLoadMergeRules() { return kRules; }

}  // namespace qor::sc
