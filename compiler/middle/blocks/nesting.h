// Which construct each block lies in.
#pragma once

#include "compiler/core/arena_vector.h"

namespace qor::sc {

class SCBlock;
class SCShaderUnit;

// A snapshot of the block list, on the pass arena. A header and its footer lie outside their own construct.
class SCBlockNesting {
 public:
  explicit SCBlockNesting(SCShaderUnit& unit);

  // The innermost if header, loop header or subroutine entry around the block, or null.
  SCBlock* HeaderOf(const SCBlock* block) const;
  // Whether that is an if, and the block lies in its else-arm.
  bool IsInElseArm(const SCBlock* block) const;

 private:
  struct Place {
    SCBlock* header = nullptr;
    bool isInElseArm = false;
  };

  SCArenaVector<Place> places_;  // By block id.
};

}  // namespace qor::sc
