// The copies that make register constraints local: only two short-lived values ever have to share a register.
#pragma once

#include "compiler/backend/regalloc/late_pass.h"

namespace qor::sc {

// A merge whatever the size, as the copies of the calling convention's values are.
enum class CopyShape : u8 { BySize, Merge };

// A move, or a merge for more than a dword, with its record. It wishes to stay in the register of its source.
SCMachineInst* EmitCopy(MachineBuilder at, MachineReg dst, SCMachineSrcSlot src, CopyShape shape = CopyShape::BySize);

// The source is read from a new copy in the file, which is made at `at` and returned.
SCMachineInst* IsolateSource(SCLatePass& pass, MachineBuilder at, SCMachineInst* inst, u32 index, RegFile file,
                             CopyShape shape = CopyShape::BySize);

// The instruction writes `fresh` instead. Its readers read a copy of that, which is made at `at` and returned.
SCMachineInst* IsolateDestination(MachineBuilder at, SCMachineInst* inst, u32 index, MachineReg fresh,
                                  CopyShape shape = CopyShape::BySize);
SCMachineInst* IsolateDestination(SCLatePass& pass, MachineBuilder at, SCMachineInst* inst, u32 index,
                                  CopyShape shape = CopyShape::BySize);

// For an instruction that overwrites one of its sources with its result.
void TieDestinationToSource(SCLatePass& pass, SCMachineInst* inst, u32 index);

// For a load that may leave part of its result unwritten, which must then read as zero.
void TieToZeroTuple(SCLatePass& pass, SCMachineInst* inst);

// The block that holds the phi copies for the edge from `pred`: that, or the one before it.
SCMachineBlock* BlockThatTakesEdge(SCMachineBlock* pred);

// Where the numbers of new registers come from: the compiler's counters of virtual registers, or the current
// function's numbering, whose values that cross blocks then reach up to them.
enum class CopyNumbering : u8 { Compiler, Function };

// Each source of the phi becomes a copy at the end of its predecessor, to be made into the phi's own register.
void LowerPhi(SCLatePass& pass, SCMachineInst* phi, CopyNumbering numbering);

// The SGPR pairs that the predecessors' long branches write become the sources of a new phi of the block, which is
// returned: the branches then write the phi's own register, as phi copies do. None where no branch writes one.
SCMachineInst* JoinBranchValues(SCLatePass& pass, SCMachineBlock* block);

}  // namespace qor::sc
