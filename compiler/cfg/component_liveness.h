// Which components of the middle IR's registers are live at the borders of each block.
#pragma once

#include <span>

#include "compiler/core/bit_vector.h"

namespace qor::sc {

class SCAnyBlock;
class SCBlock;
class SCIfHeaderBlock;
class SCShaderUnit;

// A component is numbered 4 * register + channel. The sets are on the pass arena.
class SCComponentLiveness {
 public:
  explicit SCComponentLiveness(SCShaderUnit& unit);

  const SCBitVector& LiveIn(const SCBlock* block) const { return SetsOf(block).in; }
  const SCBitVector& LiveOut(const SCBlock* block) const { return SetsOf(block).out; }

 private:
  struct Sets {
    SCBitVector in;
    SCBitVector out;
    SCBitVector defined;  // Of a subroutine's entry: in all of the subroutine.
  };

  Sets& SetsOf(const SCBlock* block) const;
  void ScanBlock(SCBlock* block);
  void SeedMirrorBlock(SCBlock* block);
  bool Propagate(const SCBlock* block, bool returnsToCallers);

  std::span<Sets> sets_;  // By block id.
};

// The if around a block, found along the first predecessors and past whole constructs; null outside every if.
SCIfHeaderBlock* FindEnclosingIf(const SCBlock* inside);

// Drops what has died from the block's lists of values. If anything had, the lists take in what the samples of the
// following if read, and the answer is true.
bool RefreshMirrorSets(SCAnyBlock* block);

}  // namespace qor::sc
