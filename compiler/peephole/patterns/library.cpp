// The pattern library. A pattern's number is its place in the order of registration, which also decides between
// matches of equal benefit; numbers that no table holds yet are left out.
#include "compiler/peephole/patterns/tables.h"
#include "compiler/peephole/registry.h"

namespace qor::sc {

void RegisterPeepholePatterns(SCPatternRegistry& registry) {
  using Table = std::span<const SCPatternRule> (*)();
  constexpr Table kTables[] = {ShiftMaskRules, ShiftAmountRules, ConstantShiftRules, BitFieldExtractRules,
                               ExtractMergeRules,  MultiplyShiftRules};
  for (const Table table : kTables) RegisterRules(registry, table());
}

}  // namespace qor::sc
