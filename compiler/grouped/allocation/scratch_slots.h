// Where the earlier generations keep spilled values: slots of one vector each in the unit's scratch memory, all of
// them indices into one symbol that follows the unit's arrays there. A slot is taken per spilled writer, or shared by
// the writers of a value written one channel at a time, and an index may hold the channels of several slots that do
// not overlap.
#pragma once

#include "compiler/core/arena_vector.h"
#include "compiler/core/bit_vector.h"
#include "compiler/core/channels.h"
#include "compiler/core/hash_table.h"

namespace qor::sc {

class SCInst;
class SCShaderUnit;

class SCScratchSlots {
 public:
  // The slots that allocation may take. A memory word reaches fewer: emission refuses an index past its fields.
  static constexpr u32 kMaxSlots = 8096;

  // Declares the symbol of the slots in the unit.
  explicit SCScratchSlots(SCShaderUnit& unit);

  SCInst* Symbol() const { return symbol_; }
  bool IsFree(u32 index) const { return free_.Test(index); }
  // The slot instruction that holds the channel at the index, or null.
  SCInst*& Entry(u32 index, u32 channel) { return table_[index * kNumChannels + channel]; }

  // Whether the writers of a value written one channel at a time share one slot. Reloads that write whole registers
  // gain from it, as one reload then serves a group's reads of several channels; reloads of one channel each are
  // better apart, as they can take the free channels of different registers.
  enum class Sharing { PerWriter, PerValue };

  // The writer's slot: the one it has; else, per value, the slot of the value whose channels it writes where they
  // are free there; else one made at the lowest free index for the channels it writes, which the symbol then covers. A
  // writer whose value has no register of its own gets none, unless it is a literal: that one names the index of a
  // slot, which is declared and taken, holding no channel.
  SCInst* Assign(SCInst& writer, Sharing sharing = Sharing::PerWriter);
  // Likewise for a slot of another array, given by its SymbolDef: the index is the lowest free one of the spilled
  // values' slots, the array grows to cover it, and the slot neither takes the index nor holds channels there.
  SCInst* Assign(SCInst& writer, SCInst& array, Sharing sharing = Sharing::PerWriter);
  // The slot holds nothing any more. Its index becomes free unless it holds the channels of other slots.
  void Release(const SCInst* slot);
  // The slot instructions that hold `channels` at `from` move to `to`, which is taken; `from` becomes free once it
  // holds nothing.
  void Move(u32 from, u32 to, ChannelSet channels);
  // The channels that the slot instruction holds at its index.
  ChannelSet ChannelsOf(const SCInst& slot) const;
  // Whether the two indices hold no channel in common.
  bool CanShare(u32 a, u32 b) const;
  // One more than the highest index that is taken.
  u32 CountInUse() const;
  // Once allocation has succeeded: the slots still declared are numbered again from 0, in the order in which the
  // entry block declares them (the newest first, as each is declared at its start), slots that shared an index
  // sharing the new one; the symbol shrinks to cover just them. Answers their number.
  u32 Compact();

 private:
  bool IsSpillArray(u32 array) const;
  // A slot at the index of the array, at the start of the entry block; a slot of the symbol takes its index.
  SCInst* Declare(u32 array, u32 index);
  void FreeIfEmpty(u32 index);
  bool HoldsNoneOf(u32 index, ChannelSet channels) const;

  SCShaderUnit& unit_;
  SCInst* symbol_;
  SCBitVector free_;
  SCArenaVector<SCInst*> table_;
  // The slot that the writers of a value share, by the id of the value's first write.
  SCHashMap<u32, SCInst*> valueSlots_;
};

// The unit's slots, made with their symbol on first use.
SCScratchSlots& ScratchSlotsOf(SCShaderUnit& unit);
// The index of a slot instruction.
u32 SlotIndexOf(const SCInst& slot);

// A number for a new temporary register of allocation: the next after the hardware registers and the temporaries
// numbered so far. The unit's register tables, where it has them, get entries of -1 for it, and the register maps,
// once they are set up, a virtual register of range 0.
u32 NewTempRegister(SCShaderUnit& unit);
// The same for the allocation loop, which enters the temporary in the register maps whether or not they are set up:
// maps that are not grow from none (and setting them up later gives fresh ones).
u32 NewMappedTempRegister(SCShaderUnit& unit);

}  // namespace qor::sc
