// What the register allocator does when a file does not fit. Each step works on the current file of the current
// function.
#pragma once

#include "common/types.h"

namespace qor::sc {

class SCLatePass;

// Repeats wide scalar loads before their uses. `registersInUse` is what the failed colouring reported.
void RematerializeScalarLoads(SCLatePass& pass, u32 registersInUse);

// Adds saves and reloads until the file fits its budget, and records a location for every destination. The numbering,
// the liveness, the last uses and the conflicts are up to date when it starts, and are made afresh after it.
void SpillRegisters(SCLatePass& pass);

// After the vector file is coloured: drops the saves that nothing reloads, and lets scratch slots be shared.
void CompactSpillSlots(SCLatePass& pass);

// After the compaction: counts the reloads of each slot, ten times for each loop around them.
void CountSlotReloads(SCLatePass& pass);

// Once every register is placed: moves the slots with the most reloads into the LDS that the client grants.
void MoveHotSlotsToLds(SCLatePass& pass);

// For the whole program, after VGPRs went to memory: links each reload to the saves of its slot through the token.
void BuildStackSlotValues(SCLatePass& pass);

}  // namespace qor::sc
