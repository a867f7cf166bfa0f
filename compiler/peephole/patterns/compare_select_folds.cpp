// Scalar compare-selects of immediates, folded: a second compare-select that only tells apart the two values of a
// first decides as the first does, a compare of two immediates is decided now, and a logic operation or an add of an
// immediate goes into both values.
#include <array>
#include <string>

#include "compiler/peephole/patterns/tables.h"
#include "compiler/peephole/predicates.h"

namespace qor::sc {
namespace {

// --- Chains: s = (a cond b) ? i2 : i3, then r = (s cond2 k) ? x : y, or (k cond2 s) ? x : y. ---

// The second compare, with s on the left: false for the value of s that goes to the second value of the new select,
// true for the one that goes to its first.
template <bool kImmediateLeft, bool kSwapsValues>
bool SecondCompareTellsValuesApart(Match& m) {
  const SCMachineInst& second = *m.Inst("r");
  const u64 toFirst = kSwapsValues ? m.U64("i3") : m.U64("i2");
  const u64 toSecond = kSwapsValues ? m.U64("i2") : m.U64("i3");
  const u64 k = m.U64("k");
  if (!kImmediateLeft) return PatCompareSelectsSecond(second, toSecond, toFirst, k);
  const SCCompareCond swapped = PatGetSwappedCompareCondition(second.GetCondition());
  return !PatEvaluateCompare(second, swapped, toSecond, k) && PatEvaluateCompare(second, swapped, toFirst, k);
}

void TakeFirstCondition(Match& m) { PatReplacement(m, 0).SetCondition(m.Inst("s")->GetCondition()); }

struct ChainShape {
  std::string_view className;
  bool immediateLeft;
  bool swapsValues;
  PatternCondition condition;
};
constexpr ChainShape kChainShapes[] = {
    {"SCPatCmpSelChainKeep", false, false, SecondCompareTellsValuesApart<false, false>},
    {"SCPatCmpSelChainKeepImmLeft", true, false, SecondCompareTellsValuesApart<true, false>},
    {"SCPatCmpSelChainSwap", false, true, SecondCompareTellsValuesApart<false, true>},
    {"SCPatCmpSelChainSwapImmLeft", true, true, SecondCompareTellsValuesApart<true, true>},
};
constexpr std::string_view kChainCompares[] = {"s_cmpsel_i32", "s_cmpsel_u32"};
constexpr u32 kFirstChainRule = 502;
constexpr u32 kChainRuleCount = std::size(kChainShapes) * std::size(kChainCompares);

std::string ChainText(const ChainShape& shape, std::string_view compare) {
  const std::string first(compare);
  return "s = " + first + "(a, b, #i2, #i3) {any cond}; r = s_cmpsel_i32|s_cmpsel_u32!(" +
         (shape.immediateLeft ? "#k, s" : "s, #k") + ", x, y) {any cond} => r = " + first + "(a, b, " +
         (shape.swapsValues ? "y, x" : "x, y") + ")";
}

// Each shape in the signed, then the unsigned form of the first compare-select.
struct ChainRules {
  ChainRules() {
    u32 n = 0;
    for (const ChainShape& shape : kChainShapes) {
      for (const std::string_view compare : kChainCompares) {
        texts[n] = ChainText(shape, compare);
        rules[n] = {kFirstChainRule + n, shape.className, texts[n], shape.condition, TakeFirstCondition};
        ++n;
      }
    }
  }
  std::array<std::string, kChainRuleCount> texts;
  std::array<SCPatternRule, kChainRuleCount> rules;
};

// --- Compares of two immediates ---

bool CompareResult(const Match& m) {
  const SCMachineInst& select = *m.Inst("r");
  return PatEvaluateCompare(select, select.GetCondition(), m.U64("i0"), m.U64("i1"));
}
bool CompareHolds(Match& m) { return CompareResult(m); }
bool CompareFails(Match& m) { return !CompareResult(m); }

// --- Operations on both values. The forms with 8-byte values give a 4-byte result, which an operation on its low
// dword does not describe: only the 4-byte forms fold. ---

constexpr std::array<u32, 2> kWideValueAlternatives = {1, 3};
bool HasDwordValues(Match& m) { return std::ranges::count(kWideValueAlternatives, u32(m.alternative)) == 0; }

template <u32 (*kOperation)(u32, u32)>
void FoldIntoValues(Match& m) {
  const u32 k = m.U32("k");
  PatReplacement(m, 0).SetCondition(m.Inst("s")->GetCondition());
  m.Set("p2", kOperation(m.U32("i2"), k), 4);
  m.Set("p3", kOperation(m.U32("i3"), k), 4);
}
constexpr u32 And(u32 a, u32 b) { return a & b; }
constexpr u32 Or(u32 a, u32 b) { return a | b; }
constexpr u32 Add(u32 a, u32 b) { return a + b; }

// clang-format off
constexpr SCPatternRule kRules[] = {
    {510, "SCPattern510", "r = s_cmpsel_i32|s_cmpsel_u32!(#i0, #i1, x, y) {any cond} => r = s_mov_b32(x)",
     CompareHolds},
    {511, "SCPattern511", "r = s_cmpsel_i32|s_cmpsel_u32!(#i0, #i1, x, y) {any cond} => r = s_mov_b32(y)",
     CompareFails},
    {512, "SCPattern512",
     "s = s_cmpsel_i32|s_cmpsel_i32_b64|s_cmpsel_u32|s_cmpsel_u32_b64(a, b, #i2, #i3) {any cond}; r = s_and_b32!(s, #k) => "
     "r = s_cmpsel_i32|s_cmpsel_i32_b64|s_cmpsel_u32|s_cmpsel_u32_b64(a, b, #p2, #p3)",
     HasDwordValues, FoldIntoValues<And>},
    {513, "SCPattern513",
     "s = s_cmpsel_i32|s_cmpsel_i32_b64|s_cmpsel_u32|s_cmpsel_u32_b64(a, b, #i2, #i3) {any cond}; r = s_or_b32!(s, #k) => "
     "r = s_cmpsel_i32|s_cmpsel_i32_b64|s_cmpsel_u32|s_cmpsel_u32_b64(a, b, #p2, #p3)",
     HasDwordValues, FoldIntoValues<Or>},
    {514, "SCPattern514",
     "s = s_cmpsel_i32|s_cmpsel_i32_b64|s_cmpsel_u32|s_cmpsel_u32_b64(a, b, #i2, #i3) {any cond}; r = s_add_i32!(s, #k) => "
     "r = s_cmpsel_i32|s_cmpsel_i32_b64|s_cmpsel_u32|s_cmpsel_u32_b64(a, b, #p2, #p3)",
     HasDwordValues, FoldIntoValues<Add>},
};
// clang-format on

}  // namespace

std::span<const SCPatternRule> CompareSelectChainRules() {
  static const ChainRules chains;
  return chains.rules;
}
std::span<const SCPatternRule> CompareSelectFoldRules() { return kRules; }

}  // namespace qor::sc
