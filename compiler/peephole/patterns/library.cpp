// The pattern library. A pattern's number is its place in the order of registration, which also decides between
// matches of equal benefit. The numbers run from 0 to kPatternCount - 1 without a gap; the tables' numbers interleave,
// so their rows are registered merged, in ascending order.
#include <algorithm>
#include <array>

#include "compiler/core/compiler.h"
#include "compiler/peephole/patterns/tables.h"
#include "compiler/peephole/registry.h"

namespace qor::sc {

// Gathers the rows of the listed tables into one array indexed by rule number, checks that array,
// and then hands the rows to the registry one at a time. The checks run before the first
// registration, so a bad number is reported while the registry has received nothing from here.
// Only pointers to the rows are kept, so each table must return a span over storage that outlives
// the call, as the constexpr arrays behind the tables do.
void RegisterPeepholePatterns(SCPatternRegistry& registry) {
  using Table = std::span<const SCPatternRule> (*)();
  // The order of this list has no effect on matching, because a row's number alone fixes its
  // place. A table left out shows up below as a gap, and one listed twice as a repeated number.
  constexpr Table kTables[] = {
      MultiplyAddRules,
      FloatIdentityRules,
      CompareSelectRules,
      SelectConstantCompareRules,
      SelectMaskLogicRules,
      SelectPairCompareRules,
      SelectChainRules,
      MinMaxSelectRules,
      SignBitTestRules,
      MaskInversionRules,
      SelectSimplificationRules,
      SelectConstantFoldRules,
      SelectCarryRules,
      SelectMultiplyRules,
      FloatSelectMultiplyRules,
      NanTestCompareRules,
      AddImmediateShiftRules,
      AddImmediateExtensionRules,
      LdsAddressRules,
      LdsOffsetPairRules,
      LdsShiftedAddressRules,
      BufferStoreOffsetRules,
      BufferAddressOffsetRules,
      TypedBufferOffsetRules,
      AddressSplitRules,
      ByteStoreRules,
      NarrowAccessRules,
      UniformLoadRules,
      UniformRegisterAddressLoadRules,
      UniformPointerLoadRules,
      SelectedLoadRules,
      LdsLoadRules,
      ShiftMaskRules,
      ShiftAmountRules,
      ConstantShiftRules,
      DwordSplitRules,
      BitFieldExtractRules,
      ExtractMergeRules,
      SubDwordMoveRules,
      MaskMergeRules,
      BytePermuteRules,
      ByteMovePermuteRules,
      PermuteChainRules,
      BitFieldMaskRules,
      FunnelShiftRules,
      LogicIdentityRules,
      OutputModifierRules,
      FloatSignIdentityRules,
      AddReassociationRules,
      AdditiveIdentityRules,
      MinMaxIdentityRules,
      ThreeOperandMinMaxRules,
      MaxThenMinMedianRules,
      MinMaxMedianRules,
      ConstantBoundFoldRules,
      CarryFoldRules,
      MultiplyShiftRules,
      ScalarUnitMoveRules,
      UniformValueRules,
      CompareBranchRules,
      CompareSelectChainRules,
      CompareSelectFoldRules,
      ThreeOperandFusionRules,
      LdsAddressMadRules,
      HalfConversionRules,
      ImageOperandRules,
      PermuteFoldRules,
      LaneMaskSwizzleRules,
      LaneIndexFormRules,
      NeighbourLaneReadRules,
      LanePermutationSwizzleRules,
      RowShiftReadRules,
      CrossLaneCleanupRules,
      NarrowLoadMergeRules,
      HalfPackRules,
      HalfPairRules,
      MixedPrecisionMadRules,
      PackedInterpolationRules,
      FloatOperandIdentityRules,
      MixedPrecisionFusionRules,
      ProductReassociationRules,
  };
  // Each rule takes the place of its number, so the library needs nothing beyond the registry's arena.
  std::array<const SCPatternRule*, kPatternCount> rules{};
  for (const Table table : kTables) {
    for (const SCPatternRule& rule : table()) {
      // This test must come before the number is used as an index. With a count of 633, for
      // example, 632 is the last number accepted.
      if (rule.number >= kPatternCount) registry.Compiler().Fail(SCError::Internal, "a pattern number is too large");
      // Without this test the later row would silently replace the earlier one.
      if (rules[rule.number]) registry.Compiler().Fail(SCError::Internal, "two patterns have one number");
      rules[rule.number] = &rule;
    }
  }
  // A slot still null belongs to a number that no table supplied, which also happens when
  // kPatternCount is raised before its row is added.
  if (std::ranges::find(rules, nullptr) != rules.end()) {
    registry.Compiler().Fail(SCError::Internal, "the pattern library has a gap");
  }
  // Single-row spans let neighbours come from different tables: MaskInversionRules holds 82 to 88
  // and 97 to 100, and the numbers between them are registered in the middle of that table.
  for (const SCPatternRule* rule : rules) RegisterRules(registry, {rule, 1});
}

}  // namespace qor::sc
