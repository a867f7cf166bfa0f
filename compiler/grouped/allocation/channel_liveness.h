// The register allocation of the earlier generations works on channels, register × 4 + component. Per block of a unit:
// the channels read before any write, live on leaving, and written, with every register named by its representative
// in the allocation's union-find table, so that registers that coalescing merged share their channels.
#pragma once

#include <span>

#include "compiler/core/arena.h"
#include "compiler/core/bit_vector.h"
#include "compiler/core/channels.h"
#include "compiler/ir/component_sources.h"
#include "compiler/ir/opcodes.h"

namespace qor::sc {

class SCBlock;
class SCInst;
class SCMirrorBlock;
class SCRegisterColorer;
class SCShaderUnit;

inline constexpr u32 ChannelOf(u32 reg, u32 component) { return reg * kNumChannels + component; }

// A read through an index register may reach any input of the list that the index declaration names, so each of them
// is read there: the input list that `def` reaches, when it is such a declaration, else null.
const SCInst* InputListReachedByIndex(const SCInst* def);

// Visits the inputs that `list` holds, and those of the lists that it holds in its turn: a list takes at most four
// sources, so a longer one takes the list of the inputs before its own.
template <typename Inst, typename Visit>
void ForEachListedInput(const Inst& list, Visit visit) {
  for (const u32 j : list.Srcs()) {
    const Inst* const input = list.GetSrcDef(j);
    if (!input) continue;
    if (input->Is(IrOp::InputList)) {
      ForEachListedInput(*input, visit);
    } else {
      visit(*input);
    }
  }
}

// The registers that a relative access of the arrays held in registers may reach: any from its base to the end of
// those arrays, in the channels that it reads through the index declaration or writes.
struct ArrayRegisterReach {
  u32 first = 0;
  u32 end = 0;  // Past the last; `first` for an operand that names no such declaration.
  ChannelSet channels;
};
ArrayRegisterReach ArrayRegistersReachedBy(const SCInst& member, u32 k);

class SCChannelLiveness {
 public:
  SCChannelLiveness(SCShaderUnit& unit, SCRegisterColorer& graph);

  // The sets of the last run go. With `compress`, a register's representative is found, and the path to it shortened,
  // in the table; without, it is the register's parent entry, which an earlier compressing pass left at the root.
  void Compute(bool compress);

  u32 NumChannels() const { return numChannels_; }
  const SCBitVector& LiveIn(const SCBlock& block) const { return SetsOf(block).liveIn; }
  const SCBitVector& LiveOut(const SCBlock& block) const { return SetsOf(block).liveOut; }
  const SCBitVector& Defined(const SCBlock& block) const { return SetsOf(block).defined; }

 private:
  struct BlockSets {
    SCBitVector liveIn;
    SCBitVector liveOut;
    SCBitVector defined;
  };

  const BlockSets& SetsOf(const SCBlock& block) const;
  BlockSets& SetsOf(const SCBlock& block) { return sets_[BlockIndex(block)]; }
  u32 BlockIndex(const SCBlock& block) const;
  u32 Representative(u32 reg, bool compress);
  void ComputeLocalSets(SCBlock& block, bool compress);
  void AddMirroredValues(const SCMirrorBlock& mirror, bool compress);
  // One pass of sweeps until no live-in set grows; with `withCalls` the second, which returns through calls.
  void Propagate(bool withCalls, bool& sawCall);

  SCShaderUnit& unit_;
  SCRegisterColorer& graph_;
  SCArena arena_;
  u32 numChannels_;
  std::span<BlockSets> sets_;  // By block id.
};

// Fills the graph from the live-out sets: an edge where a write meets a live value on the same component, every
// write that nothing reads against all that is live, and the hardware registers (the first `hardwareRegisters` nodes)
// all against one another. With `mapChannels` the live-out channels are first named by their representatives, after
// coalescing has merged registers since the sets were made. The number of groups that open a clause.
u32 BuildInterferenceGraph(SCRegisterColorer& graph, const SCChannelLiveness& liveness, SCShaderUnit& unit,
                           bool mapChannels, u32 hardwareRegisters);

// What computes component `component` of a source defined by `def`: through moves that were removed, and into the
// previous value of a partial write, or the earlier contents of a scratch store, that leaves the component alone. Null
// unless a live value computes it.
ComponentDef FindWrittenComponent(SCInst* def, u32 component);

// The first live member of the group that starts at `groupStart` that is `inst` and writes `component` (any component
// with 4), or null.
SCInst* FindGroupMemberWriting(SCInst* groupStart, const SCInst* inst, u32 component);

// An instruction whose reads and writes count: live, no phi, and writing something.
bool TakesPartInLiveness(const SCInst& inst);

}  // namespace qor::sc
