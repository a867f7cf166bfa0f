// What the register allocator does when a file does not fit. Each step works on the current file of the current
// function.
#pragma once

#include "common/types.h"

namespace qor::sc {

class SCLatePass;
class SCMachineBlock;

// Repeats wide scalar loads before their uses. `registersInUse` is what the failed colouring reported.
void RematerializeScalarLoads(SCLatePass& pass, u32 registersInUse);

// Adds saves and reloads until the file fits its budget, and records a location for every destination. The numbering,
// the liveness, the last uses and the conflicts are up to date when it starts, and are made afresh after it.
void SpillRegisters(SCLatePass& pass);

// After the vector file is coloured: drops the saves that nothing reloads, lets scratch slots be shared, and counts the
// reloads of each slot where more than one remains.
void CompactSpillSlots(SCLatePass& pass);

// What a reload counts: five times as much for each loop around it, at most UINT32_MAX.
u32 ReloadWeight(const SCMachineBlock& block);

// Once every register is placed: moves the slots with the most reloads into the LDS that the client grants.
void MoveHotSlotsToLds(SCLatePass& pass);

// For the whole program, after VGPRs went to memory: links each reload to the saves of its slot through the token.
void BuildStackSlotValues(SCLatePass& pass);

}  // namespace qor::sc
