// The pattern library. A pattern's number is its place in the order of registration, which also decides between
// matches of equal benefit. The numbers run from 0 to kPatternCount - 1 without a gap; the tables' numbers interleave,
// so their rows are registered merged, in ascending order.
#include <algorithm>
#include <vector>

#include "compiler/core/compiler.h"
#include "compiler/peephole/patterns/tables.h"
#include "compiler/peephole/registry.h"

namespace qor::sc {

void RegisterPeepholePatterns(SCPatternRegistry& registry) {
  using Table = std::span<const SCPatternRule> (*)();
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
  std::vector<const SCPatternRule*> rules;
  for (const Table table : kTables) {
    for (const SCPatternRule& rule : table()) rules.push_back(&rule);
  }
  std::ranges::sort(rules, {}, &SCPatternRule::number);
  for (u32 number = 0; number < rules.size(); ++number) {
    if (rules[number]->number != number) registry.Compiler().Fail(SCError::Internal, "the pattern library has a gap");
  }
  if (rules.size() != kPatternCount) registry.Compiler().Fail(SCError::Internal, "the pattern library is incomplete");
  for (const SCPatternRule* rule : rules) RegisterRules(registry, {rule, 1});
}

}  // namespace qor::sc
