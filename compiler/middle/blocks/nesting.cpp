// Which construct each block lies in.
#include "compiler/middle/blocks/nesting.h"

#include "compiler/ir/unit/shader_unit.h"

namespace qor::sc {

// One walk in list order carries the current place along, so a header must come before its
// contents and its footer after them. No stack is needed: the place stored for a header is the one
// to return to.
SCBlockNesting::SCBlockNesting(SCShaderUnit& unit) : places_(unit.Compiler().PassArena(), unit.NumBlockIds()) {
  Place place;
  for (SCBlock* const block : unit.Blocks()) {
    // After an if nested in an outer else-arm, this restores the outer header together with its
    // else flag.
    if (block->IsIfFooter() || block->IsPostLoopFooter() || block->IsSubrExit()) place = places_[place.header->Id()];
    const auto* const branch = place.header ? place.header->As<SCIfHeaderBlock>() : nullptr;
    if (branch && branch->elseBlock == block) place.isInElseArm = true;
    places_[block->Id()] = place;
    if (block->IsIfHeader() || block->IsLoopHeader() || block->IsSubrEntry()) place = {block};
  }
}

SCBlock* SCBlockNesting::HeaderOf(const SCBlock* block) const { return places_[block->Id()].header; }

bool SCBlockNesting::IsInElseArm(const SCBlock* block) const { return places_[block->Id()].isInElseArm; }

}  // namespace qor::sc
