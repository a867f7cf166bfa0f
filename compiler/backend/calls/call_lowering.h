// The calling convention: what crosses a call, and in which registers or stack slots.
//
// A call's sources are the callee, its interface, the arguments and then the states of memories; its destinations are
// the return address, the return values and then the states. A called function's init_args defines its arguments,
// its init_ret_addr the return address, and its ret_values reads the values that it returns.
#pragma once

#include "common/types.h"

namespace qor::sc {

class SCCfg;
class SCFunctionRegion;
class SCMachineBlock;
class SCMachineInst;

inline constexpr u32 kCalleeSrc = 0;
inline constexpr u32 kCalleeInterfaceSrc = 1;
inline constexpr u32 kFirstCallArgumentSrc = 2;
inline constexpr u32 kReturnAddressDst = 0;
inline constexpr u32 kFirstCallResultDst = 1;

// The function's own, or null.
SCMachineInst* FindInitArgs(const SCFunctionRegion& function);
SCMachineInst* FindRetValues(const SCFunctionRegion& function);
// The call that ends a call site, or null.
SCMachineInst* CallOf(const SCMachineBlock* site);
// The function whose body holds the block.
SCFunctionRegion* FunctionOf(const SCMachineBlock* block);

// Makes the operand kinds of the caller's values and the callee's agree, with moves on either side of each call.
void InsertCallCopies(SCCfg& cfg);

// Gives every argument, return value and return address of each called function its registers. What does not fit
// into VGPRs goes through the stack, when there is one; otherwise the compile fails.
void AssignArgumentRegisters(SCCfg& cfg);

// Passes the values that have no registers through stack slots. Run by AssignArgumentRegisters.
void PassValuesThroughStack(SCCfg& cfg);

// Places the slots of what crosses calls in memory, and so sizes the argument and call areas of each function.
void LayOutFrames(SCCfg& cfg);

}  // namespace qor::sc
