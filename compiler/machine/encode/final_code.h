// What the instructions of the finished machine IR mean for the stream of words and for the wave's way through it.
#pragma once

#include "compiler/machine/cfg/block.h"

namespace qor::sc {

// Only tells the passes before the encoder where values are: it neither executes nor waits.
bool IsBookkeeping(const SCMachineInst& inst);

// The block that the instruction names as its target or takes the address of; null if there is none.
SCMachineBlock* NamedBlock(const SCMachineInst& inst);

// Where in its function the instruction may send the wave, other than on to the next one; null if nowhere known. A
// kill that leaves no pixel alive goes to the end of the program.
SCMachineBlock* JumpTarget(const SCMachineInst& inst);

// The conditional branch that is taken exactly when this one is not.
MachineOp InverseBranch(MachineOp branch);

// The next instruction is not reached from this one.
inline bool EndsPath(const SCMachineInst& inst) {
  using enum MachineOp;
  return inst.Is(SBranch, SEndpgm, Ret, SSetpcB64, SRfeB64);
}

}  // namespace qor::sc
