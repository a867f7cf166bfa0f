// The instructions that spilling adds to a unit of the earlier generations: copies of a writer for its reader,
// reads of a spilled value from its scratch slot into a new temporary, one-channel moves out of such a read, and the
// writes of spilled values to their slots. Each is linked after a given instruction with the clause starts around it
// kept right, and writes a temporary of its own.
#pragma once

#include "compiler/core/channels.h"

namespace qor::sc {

class SCInst;
class SCScratchSlots;
class SCShaderUnit;

struct SCSpillTarget {
  // A reload reads only the channel that is asked for, not the whole vector.
  bool reloadsPerChannel = false;
};

// A store into an array of scratch memory: its memory is its destination, source 1 the value, source 2 the address;
// a store of spill code names the slots' symbol as source 3.
bool IsScratchStore(const SCInst& inst);
// A read of a spilled value from its scratch slot.
bool IsReload(const SCInst& inst);

// Source k reads `def` through `swizzle`.
void ReadDef(SCInst* inst, u32 k, SCInst* def, Swizzle swizzle);

// A temporary register for spill code, in the unit's numbering.
u32 NewSpillTemp(SCShaderUnit& unit);

// The group already opens a clause.
bool HasFlaggedEntry(const SCInst* inst);
// The group opens a clause: its first live member starts it.
void MarkFirstFlaggedEntry(SCInst* inst);
// No live member of the group starts a clause.
void ClearFlaggedEntries(SCInst* inst);
// Takes the last member of a group off its end: the member before it ends the group and, when `inst` opened the
// clause, opens it instead. An instruction alone in its group that opened a clause hands the start to the group that
// follows. A member that joins the next is left alone.
void DetachFromGroupEnd(SCInst* inst);
// Takes a member out of its group and its block: the clause start passes to the rest of the group, or to the next
// group when it was alone; the member before it ends the group when it did; a read across the clause passes to the
// next member.
void LeaveGroup(SCInst* inst);
// The first instruction after the group of `inst`: the block's end marker after its last group.
SCInst* InstAfterGroup(SCInst* inst);

// A copy of the writer after `after`, into a temporary of its own.
SCInst* CloneBeforeGroup(SCInst* writer, SCInst* after);
// A copy of channel `channel` of the writer for source `k` of the reader, which keeps the rest of that source's value,
// after `after`; the sources of the copy that are themselves computed are copied too, as deep as the compiler allows.
SCInst* RematerialiseWithSources(SCInst* reader, u32 k, SCInst* writer, u32 channel, SCInst* after);
// A read of the slot after `after`: of channel `channel` alone where the target reads channels one by one.
SCInst* CreateScratchLoad(const SCSpillTarget& target, u32 channel, SCInst* symbol, SCInst* slot, SCInst* after);
// Channel `channel` of source `k` of the reader taken from the reload, and the rest of the source's value kept,
// after `after`. The reload and what the source reads now must both come before `after`.
SCInst* CreateChannelMove(SCInst* reader, u32 k, u32 channel, SCInst* reload, SCInst* after);
// A write of `value` to its slot, after `after`: at each place of the slot that `selectors` uses, the channel of the
// value that it selects.
SCInst* CreateScratchStore(SCInst* value, SCInst* symbol, SCInst* after, SCInst* slot, Swizzle selectors);
// The same, placed at the first instruction after `after` that is neither a move nor a store, or joined to a store
// of other channels into the same symbol that comes first. Scratch slots that the join empties become free.
void PlaceScratchStore(SCInst* value, SCInst* symbol, SCInst* after, SCInst* slot, SCScratchSlots& slots,
                       Swizzle selectors);

}  // namespace qor::sc
