// Puts a value and the parts that it is copied from into the same registers, in a graph that is coloured already.
#pragma once

#include "compiler/backend/regalloc/conflict_matrix.h"
#include "compiler/backend/regalloc/merge/interference_graph.h"

namespace qor::sc {

// The `dwords` nodes from `to` are a copy of those from `from`. Each run lies in one tuple.
struct CopiedRun {
  u32 to;
  u32 from;
  u32 dwords;
};

enum class CoalesceResult {
  Merged,
  MergedInPart,  // Some parts' tuples did not fit together.
  AlreadyAgreed,
  NothingToMerge,
  NoGain,
  // The others may come out differently after other merges.
  Misaligned,
  Interferes,
  BothPinned,
  SourcePinned,
  DestinationPinned,
  NoFreeRegisters,
};

constexpr bool IsSuccess(CoalesceResult result) { return result <= CoalesceResult::AlreadyAgreed; }
constexpr bool IsSettled(CoalesceResult result) { return result <= CoalesceResult::NoGain; }

class SCTupleMerger {
 public:
  static constexpr u32 kMaxTupleSize = 16;

  // No tuple is moved to a register of `forbidden`, which has a bit for each register of the file.
  SCTupleMerger(SCInterferenceGraph& graph, SCConflictMatrix& conflicts, const SCBitVector& forbidden);

  // For runs that have the same registers: they stay together from now on, merged or else pinned.
  void MergeRegisterTuples(const CopiedRun& run);

  // Merges the tuples of all parts of one value with its own, in other registers if need be.
  CoalesceResult CoalesceRegisterTuples(std::span<const CopiedRun> parts);

 private:
  struct Layout;
  using Side = std::span<const u32>;

  Layout LayOut(std::span<const CopiedRun> parts);
  bool PlaceSource(Layout& layout, const CopiedRun& part);
  std::optional<u32> BaseOf(Side side);
  void BlockBases(Side side, const Layout& layout);
  bool IsFreeBase(std::optional<u32> base, const Layout& layout) const;
  void Merge(const Layout& layout, u32 base);

  SCInterferenceGraph& graph_;
  SCConflictMatrix& conflicts_;
  const SCBitVector& forbidden_;
  SCBitVector taken_;
  SCBitVector blockedBases_;
};

}  // namespace qor::sc
