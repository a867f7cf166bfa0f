// The steps of the register allocator, in the order in which they run.
#pragma once

#include "compiler/backend/regalloc/late_pass.h"
#include "compiler/machine/cfg/function_interface.h"

namespace qor::sc {

// --- Once for the whole program ---

// Makes the records, and finds the hardware registers that the program names.
void PrepareAllocation(SCLatePass& pass);

// Makes every virtual M0 the real one, and repeats a definition before each reader that another has come between.
void PlaceM0Definitions(SCLatePass& pass);

// Puts copies around all that demands a particular register, and into the predecessors of phis.
void SetUpConstraints(SCLatePass& pass);

// Its parts for the blocks that start and end a function. `inputCopies` read the hardware's inputs.
void SetUpEntryBlock(SCLatePass& pass, std::span<SCMachineInst* const> inputCopies);
void SetUpStackOps(SCLatePass& pass, SCMachineBlock* block);
// A scratch descriptor that the program computes rather than receives. It takes the registers of the set-up.
bool IsComputedDescriptor(const SCMachineInst& descriptor);
// Before spilling: copies the hardware's inputs of the current file out of their registers ahead of the first value
// that the entry block defines in that file.
void HoistInputCopies(SCLatePass& pass);

// Colours every function, and rewrites its operands.
void AllocateFunctions(SCLatePass& pass);

// --- For the current function ---

// Fixes the arguments, results and return addresses of the function and of its calls.
void PrecolorInterface(SCLatePass& pass);

// Ties the registers that a called function preserves to its entry and exit.
void InsertPreservedSaves(SCLatePass& pass);

// --- For the current file of the current function ---

// Saves and restores the preserved registers that the function overwrites, and removes the ties. True if it saved any.
bool SpillPreservedRegisters(SCLatePass& pass);

// Numbers the virtual registers afresh, and empties the assignment and the conflicts.
void RenumberFile(SCLatePass& pass);

// What the tables of the file keep when a colouring starts. Allocation always starts afresh; a kept assignment holds
// its dwords' registers and leaves the dwords numbered since unassigned.
struct FileTableReset {
  bool fresh = true;
  bool newMatrix = true;
};
void ResetFileTables(SCLatePass& pass, FileTableReset reset = {});

enum class DeadCodeRemoval {
  All,
  SpillCode,  // Only reloads, their addresses, copies, and what can be rematerialised.
};

// Needs ComputeGlobalLiveness. Marks last uses and dead dwords, removes what is dead, fills in the conflicts and the
// affinities, and returns the most dwords that are live at once.
u32 ScanConflicts(SCLatePass& pass, DeadCodeRemoval removal);

struct AssignmentPolicy {
  u32 pressure;
  bool useRecordedLocations = false;  // Those of the spilling walk, and no others.
  bool honorHints = true;
  bool spreadLoads = false;  // Keeps loads off registers that were just freed, where that takes no more of them.
};
struct AssignmentResult {
  bool succeeded;
  u32 registersInUse = 0;             // Where it failed.
  bool leavesNoRoomForSetup = false;  // All else fitted.
};
AssignmentResult AssignRegisters(SCLatePass& pass, const AssignmentPolicy& policy);

// Copies the parts of each tuple that is only read in parts, so that the tuple dies at once.
void SplitWideRegisters(SCLatePass& pass);

// Detaches vector phis from the values around them, which leaves the spilling walk free to put either in memory.
void PrepareFallback(SCLatePass& pass);

// Turns the virtual registers of both files into the assigned ones.
void CommitFiles(SCLatePass& pass);

// --- When the colouring is done ---

// For a program that has not spilled to memory.
void RemoveScratchSetup(SCLatePass& pass);

// For a program whose calls need no stack memory, and that has no other use for scratch memory.
void RemoveScratchOfEmptyStack(SCLatePass& pass);

// For a program that has not spilled: the per-lane LDS address that spill code would use, and what computes it.
void RemoveLdsSpillSetup(SCLatePass& pass);

// Whether the SGPRs in use leave room for what PlaceSetupRegisters places.
bool HasRoomForSetupRegisters(const SCLatePass& pass);

// Gives registers that nothing else uses to the scratch set-up, the stack pointer, the LDS spill base and the live
// mask.
void PlaceSetupRegisters(SCLatePass& pass);

// Turns merges and phi copies into moves. The merges and phis stay, and read what is already in their registers.
void ExpandCopies(SCLatePass& pass);

// Marks the plain moves whose source is their destination register, which the encoder leaves out.
void MarkIdentityMoves(const SCCfg& cfg);

// --- For the steps ---

// None for other instructions.
LinkageInput LinkageInputOf(const SCMachineInst& inst);
StackLevel StackLevelOf(const SCMachineInst& inst);

// Of an argument or a result that is passed in registers.
std::optional<RegFile> FileOfLocation(const SCArgLocation& location);

// One past the highest register of the file that holds an argument, a result or the return address.
u32 HighestInterfaceRegister(const SCFunctionInterface& interface, RegFile file);

// Unlinks the instruction, and with a phi the copies that feed it.
void RemoveWithPhiCopies(SCMachineInst* inst);

// An access that is retried after a page fault reads its sources again, so its results must not overwrite them.
void MarkMemorySources(SCMachineInst* inst);

}  // namespace qor::sc
