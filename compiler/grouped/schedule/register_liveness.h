// Which hardware registers may still be read at the start and at the end of each block, for the bundle scheduler of
// the earlier generations. Liveness is by register number: it follows partial-write chains back to the instruction
// that fixed the register, and never removes a register from a set.
#pragma once

#include <span>

#include "compiler/core/arena_vector.h"
#include "compiler/core/bit_vector.h"
#include "compiler/core/channels.h"

namespace qor::sc {

class SCBlock;
class SCInst;
class SCShaderUnit;

class SCRegisterLiveness {
 public:
  static constexpr i32 kNotPhiSource = -1;

  SCRegisterLiveness(SCShaderUnit& unit, u32 numRegisters);

  // Also marks the fixed members of the partial-write chains that feed an output-index load as roots, so that later
  // phases keep them although nothing reads them as a value.
  void Compute();

  // Marks the register that `def`, or the fixed member of its partial-write chain, gives to a reader of `channels` in
  // `block`. A phi's source `phiSource` (1-based) is read at the end of the matching predecessor.
  void MarkSourceRegisterLive(SCInst* def, ChannelSet channels, SCBlock& block, i32 phiSource);

  // Of a block that the entry or a subroutine entry reaches.
  const SCBitVector& LiveIn(const SCBlock& block) const;
  const SCBitVector& LiveOut(const SCBlock& block) const;

 private:
  struct BlockSets {
    SCBitVector liveIn;
    SCBitVector liveOut;
    bool reached = false;
  };

  BlockSets* FindSets(const SCBlock* block);  // Null for a block that the entry does not reach.
  const BlockSets& SetsOf(const SCBlock& block) const;
  void ComputeOrder();
  void MarkSources(SCInst& inst, SCBlock& block);
  void KeepOutputIndexChain(SCInst& inst);
  bool PropagateOnce(bool withCalls, bool& sawCall);

  SCShaderUnit& unit_;
  u32 numRegisters_;
  SCArenaVector<SCBlock*> order_;
  std::span<BlockSets> sets_;  // By block id; blocks that nothing reaches have empty sets.
};

}  // namespace qor::sc
