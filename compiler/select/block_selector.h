// Selects the blocks of the middle IR, with the instructions that end the headers of ifs and loops.
#pragma once

#include "compiler/machine/cfg/dominators.h"
#include "compiler/select/selector.h"

namespace qor::sc {

// Hands one instruction to its routine.
void SelectInst(SCSelector& s, SCInst* inst);

// The loop's control constant is a literal of every value that the loop reads, so the loop reads no constant buffer.
bool HasLiteralLoopControl(const SCLoopHeaderBlock& header);

class BlockSelector {
 public:
  explicit BlockSelector(SCSelector& s);

  // In the order of the unit's list.
  void Select(SCBlock* block);

 private:
  void SelectInstList(SCBlock* block, const SCInst* except = nullptr);
  void KeepMasksAsValues(const SCInst* inst);
  void SelectLoopHeader(SCLoopHeaderBlock* header);

  SCSelector& s_;
  const SCDomTreeQuery dominators_;
  SCBitVector outlivesLoop_;  // By instruction id.
};

}  // namespace qor::sc
