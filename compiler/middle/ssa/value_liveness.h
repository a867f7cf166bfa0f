// Which SSA values are live at the ends of each block, and how many at most are live at once.
#pragma once

#include <span>

#include "compiler/core/bit_vector.h"

namespace qor::sc {

class SCBlock;
class SCShaderUnit;

// Sets over instruction ids, on the pass arena. A phi's source is live at the end of its edge's predecessor, not in the
// phi's block; a call passes values to the subroutine's phis, and the subroutine's exit returns to each caller.
class SCValueLiveness {
 public:
  explicit SCValueLiveness(SCShaderUnit& unit);

  const SCBitVector& LiveIn(const SCBlock* block) const;
  const SCBitVector& LiveOut(const SCBlock* block) const;

 private:
  struct Sets {
    SCBitVector in;
    SCBitVector out;
  };

  bool Update(SCBlock* block);
  void AddEdge(SCBitVector& out, SCBlock* to, u32 operand) const;

  SCShaderUnit& unit_;
  std::span<Sets> sets_;  // By block id.
};

// The largest number of SSA values live at the same point.
u64 MeasurePeakLiveValues(SCShaderUnit& unit);

// What the stage's registers can hold: each register counts for `factor` values at once.
struct SCProgramSizeLimit {
  u32 registers;
  u32 factor;
  bool checked = true;
};

// A program whose peak of live values exceeds the limit fails to compile as too large.
void CheckProgramSize(SCShaderUnit& unit, const SCProgramSizeLimit& limit);

}  // namespace qor::sc
