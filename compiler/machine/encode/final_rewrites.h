// The last changes to the machine IR, on hardware registers, before its waits are computed.
#pragma once

#include "compiler/machine/cfg/block.h"
#include "compiler/machine/encode/wait_insertion.h"

namespace qor::sc {

// The address of a block is taken last in the block that takes it: what follows goes on in a block of its own.
void EndBlocksAtTakenAddresses(SCCfg& cfg);

// Calls the fetch shader, whose address is an input of the vertex shader.
void InsertVertexEntryCall(SCCfg& cfg);

// Narrows the execution mask to the pixels that are still alive before a pixel shader's exports.
void ApplyExportExecMask(SCCfg& cfg);

// Turns the scope and ordering of accesses and fences into cache bypasses, invalidations and entries of `drainsVm`.
void LowerMemoryOrdering(SCCfg& cfg, SCMachineInstSet& drainsVm);

// The accesses that InsertRangeChecks will bracket start with no vector memory access outstanding.
void DrainBeforeRangeChecks(SCCfg& cfg, SCMachineInstSet& drainsVm);

// Skips buffer accesses whose scalar offset is out of range, which the hardware does not check. Such loads give 0.
// After the waits: the instructions of a bracket need none of their own.
void InsertRangeChecks(SCMachineBlock& block);

}  // namespace qor::sc
