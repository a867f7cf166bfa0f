// The tables of the pattern library, each of one group of patterns.
#pragma once

#include <span>

#include "compiler/peephole/rule.h"

namespace qor::sc {

// The library holds the patterns numbered 0 to kPatternCount - 1, every one of them.
inline constexpr u32 kPatternCount = 639;

std::span<const SCPatternRule> MultiplyAddRules();            // 0-2, 4-6, 11, 17, 24: fused multiply-adds.
std::span<const SCPatternRule> FloatIdentityRules();          // 3, 7-10, 12-16, 18-23: float identities.
std::span<const SCPatternRule> CompareSelectRules();          // 25-30: compare order, compares of 0.0/1.0 selects.
std::span<const SCPatternRule> SelectConstantCompareRules();  // 31-36, 38-41: compares of constant selects.
std::span<const SCPatternRule> SelectMaskLogicRules();        // 37, 50-63: select pairs merged by mask logic.
std::span<const SCPatternRule> SelectPairCompareRules();      // 42-49: compares of two constant selects.
std::span<const SCPatternRule> SelectChainRules();            // 64-68, 81: select chains on lane masks.
std::span<const SCPatternRule> MinMaxSelectRules();           // 69-76: minimum, maximum and absolute value.
std::span<const SCPatternRule> SignBitTestRules();            // 77-80, 89-96: sign-bit and single-bit tests.
std::span<const SCPatternRule> MaskInversionRules();          // 82-88, 97-100: mask inversions, compare rewrites.
std::span<const SCPatternRule> SelectSimplificationRules();   // 101-105: selects that need no select.
std::span<const SCPatternRule> SelectConstantFoldRules();     // 106-115, 125-129: operations on select constants.
std::span<const SCPatternRule> SelectCarryRules();            // 116-124: selects turned into carry operations.
std::span<const SCPatternRule> SelectMultiplyRules();         // 130-135: multiplies of selects.
std::span<const SCPatternRule> FloatSelectMultiplyRules();    // 136-139: float multiplies by a select of constants.
std::span<const SCPatternRule> NanTestCompareRules();         // 140-142: compares merged with their NaN tests.
std::span<const SCPatternRule> AddImmediateShiftRules();      // 143-148: adds moved past masks and shifts.
std::span<const SCPatternRule> AddImmediateExtensionRules();  // 149-153: adds moved past extensions and multiplies.
std::span<const SCPatternRule> LdsAddressRules();             // 154-157: data-share address constants to offsets.
std::span<const SCPatternRule> LdsOffsetPairRules();          // 158-163: the same for pairs and atomics.
std::span<const SCPatternRule> LdsShiftedAddressRules();      // 164-165: shifted 64-bit addresses narrowed.
std::span<const SCPatternRule> BufferStoreOffsetRules();      // 166-167: store address adds to offsets.
std::span<const SCPatternRule> BufferAddressOffsetRules();    // 168-169, 173-179: buffer address constants.
std::span<const SCPatternRule> TypedBufferOffsetRules();      // 180-189: typed, atomic and scalar-load offsets.
std::span<const SCPatternRule> AddressSplitRules();           // 170-172: 64-bit address sums regrouped.
std::span<const SCPatternRule> ByteStoreRules();              // 190-193: masks before byte stores.
std::span<const SCPatternRule> NarrowAccessRules();           // 194-201: masks at 16-bit stores and narrow loads.
std::span<const SCPatternRule> UniformLoadRules();            // 202-205: uniform loads without an address register.
std::span<const SCPatternRule> UniformRegisterAddressLoadRules();  // 206-215: uniform loads with one.
std::span<const SCPatternRule> UniformPointerLoadRules();          // 216-219: uniform loads through whole addresses.
std::span<const SCPatternRule> SelectedLoadRules();                // 220-224: selected components as one access.
std::span<const SCPatternRule> LdsLoadRules();                     // 225-228: lane-indexed stores as loads into LDS.
std::span<const SCPatternRule> ShiftMaskRules();                   // 229-236: shift pairs and the masks around them.
std::span<const SCPatternRule> ShiftAmountRules();                 // 237-242: shift amounts and funnel halves.
std::span<const SCPatternRule> ConstantShiftRules();               // 243-249: shifts of constants.
std::span<const SCPatternRule> DwordSplitRules();                  // 250-263: 64-bit operations split into dwords.
std::span<const SCPatternRule> BitFieldExtractRules();             // 264-271: bit-field extracts from shifts and masks.
std::span<const SCPatternRule> ExtractMergeRules();                // 272-281: shifts and extracts merged.
std::span<const SCPatternRule> SubDwordMoveRules();                // 282-285: moves of byte and half-dword parts.
std::span<const SCPatternRule> MaskMergeRules();                   // 286-292: masks merged, inserts of complements.
std::span<const SCPatternRule> BytePermuteRules();                 // 293-301: byte permutes of pieces and rotations.
std::span<const SCPatternRule> ByteMovePermuteRules();             // 302-309: byte moves merged into permutes.
std::span<const SCPatternRule> PermuteChainRules();                // 310-318: permute chains, bit-field inserts.
std::span<const SCPatternRule> BitFieldMaskRules();                // 319-325: masks past shifts, bit-field masks.
std::span<const SCPatternRule> FunnelShiftRules();                 // 326-328: funnel shifts, insert masks, shift sums.
std::span<const SCPatternRule> LogicIdentityRules();               // 329-360: scalar and vector logic identities.
std::span<const SCPatternRule> OutputModifierRules();              // 361-369: output modifiers and clamps folded.
std::span<const SCPatternRule> FloatSignIdentityRules();           // 370-378: float minimum, maximum and negation.
std::span<const SCPatternRule> AddReassociationRules();            // 379-391: add and shift chains regrouped.
std::span<const SCPatternRule> AdditiveIdentityRules();            // 392-406: adds of zero and of constants.
std::span<const SCPatternRule> MinMaxIdentityRules();              // 407-415: minimum and maximum identities.
std::span<const SCPatternRule> ThreeOperandMinMaxRules();          // 416-424: two- and three-operand min and max.
std::span<const SCPatternRule> MaxThenMinMedianRules();            // 425-429: clamps by a maximum, then a minimum.
std::span<const SCPatternRule> MinMaxMedianRules();                // 430-440: the other clamps; 64-bit inline merges.
std::span<const SCPatternRule> ConstantBoundFoldRules();           // 441-451: saturations and bounds that meet.
std::span<const SCPatternRule> CarryFoldRules();                   // 452-455: carry-in folded into add and subtract.
std::span<const SCPatternRule> MultiplyShiftRules();               // 456-477: multiplies by constants.
std::span<const SCPatternRule> ScalarUnitMoveRules();              // 479-489: uniform vector operations, scalar.
std::span<const SCPatternRule> UniformValueRules();                // 490-496: more uniform values to the scalar unit.
std::span<const SCPatternRule> CompareBranchRules();               // 497-501: uniform ifs and compare-selects.
std::span<const SCPatternRule> CompareSelectChainRules();          // 502-509: chains of compare-selects.
std::span<const SCPatternRule> CompareSelectFoldRules();           // 510-514: compare-selects of immediates folded.
std::span<const SCPatternRule> ThreeOperandFusionRules();          // 515-522: three-operand integer forms.
std::span<const SCPatternRule> LdsAddressMadRules();               // 523-528: 24-bit multiply-adds as LDS addresses.
std::span<const SCPatternRule> HalfConversionRules();              // 529-539: conversions to and from half precision.
std::span<const SCPatternRule> ImageOperandRules();                // 540-546: shorter image operands.
std::span<const SCPatternRule> PermuteFoldRules();                 // 547-561: byte permutes built and simplified.
std::span<const SCPatternRule> LaneMaskSwizzleRules();             // 562-567, 573: lane-index masks as swizzles.
std::span<const SCPatternRule> LaneIndexFormRules();               // 568-572: lane-index arithmetic and compares.
std::span<const SCPatternRule> NeighbourLaneReadRules();           // 574-581: neighbouring and mirrored lanes.
std::span<const SCPatternRule> LanePermutationSwizzleRules();      // 582-585, 591, 592: quads and rotations.
std::span<const SCPatternRule> RowShiftReadRules();                // 586-590: row shifts and rotations.
std::span<const SCPatternRule> CrossLaneCleanupRules();            // 593-599: cross-lane reads tidied.
std::span<const SCPatternRule> NarrowLoadMergeRules();             // 600-602: narrow loads merged by an OR.
std::span<const SCPatternRule> HalfPackRules();                    // 603-605: two half operations as one packed.
std::span<const SCPatternRule> HalfPairRules();                    // 606-612: packed operands, packed fusion.
std::span<const SCPatternRule> MixedPrecisionMadRules();           // 613-619: widened halves in mixed fusion.
std::span<const SCPatternRule> PackedInterpolationRules();         // 620-621: two interpolations as one packed.
std::span<const SCPatternRule> FloatOperandIdentityRules();  // 622-626, 637, 638: adds of 0, multiplies by 1, squares.
std::span<const SCPatternRule> MixedPrecisionFusionRules();  // 627-632: products packed or widened as mixed fusion.
std::span<const SCPatternRule> ProductReassociationRules();  // 633-636: factors moved out of inner products.

}  // namespace qor::sc
