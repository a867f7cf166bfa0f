// How a function is called: where its arguments are, which registers it overwrites, and what it keeps on the stack.
#pragma once

#include "compiler/core/arena_vector.h"
#include "compiler/core/bit_vector.h"

namespace qor::sc {

class SCCfg;
class SCFunctionRegion;
struct SCMachineOperand;

// An input of a called function that its caller sets up. It is in the same register in all functions.
// LdsSpillAddress is the lane's address of the spill slots that moved into the LDS.
enum class LinkageInput : u32 {
  None = 0,
  ScratchDescriptor = 1,
  ScratchOffset = 2,
  StackPointer = 4,
  LdsSpillAddress = 5,
};

// What a stack_alloc or a stack_dealloc works on.
enum class StackLevel : u32 { None = 0, StackPointer = 1, Frame = 2, CallArea = 3 };

enum class StackObjectKind : u8 {
  None = 0,
  Locals = 1,
  OutgoingCall = 2,
  OwnArguments = 3,
  AddressSlot = 5,  // Inside an object whose address a call passes: it receives that address.
  Kind6 = 6,
  AddressHolder = 7,  // Holds the address of another stack object.
};

// A piece of the per-lane stack: an area of a frame, or something inside one.
struct SCStackObject {
  SCStackObject(SCArena& arena, u32 index) : index(index), children(arena) {}

  u64 StartInParent() const;
  u64 GetStartOffset() const;  // From the start of the area to that of the object.
  u64 GetTopOffset() const;    // From the end of the area down to that of the object.

  // The child's size and offset must be set.
  void InsertChild(SCStackObject* child);

  u32 index;  // In SCCfg::stackObjects.
  StackObjectKind kind = StackObjectKind::None;
  u64 size = 0;
  u32 align = 4;
  SCStackObject* parent = nullptr;
  u64 offset = 0;
  bool fromTop = false;                    // The offset is from the parent's end down to the object's end.
  SCArenaVector<SCStackObject*> children;  // By their start in this object.
  // Set by a clone on the copy of the last address slot among the children: the copy of the last kind-6 one.
  SCStackObject* kind6Link = nullptr;
};

enum class ArgLocationKind : u8 { None = 0, Unassigned = 1, Scalar = 2, Vector = 3, Stack = 4 };

struct SCArgLocation {
  // Takes the first free run of `file`, unless the value belongs in the other file. False if there is none.
  bool AssignRegisters(const SCMachineOperand& value, u32 dwords, ArgLocationKind file, SCBitVector& taken);
  // A value narrower than a register still takes the whole register.
  u32 Dwords() const { return (size + 3) / 4; }

  u32 tag = 0;
  ArgLocationKind kind = ArgLocationKind::None;
  u32 reg = 0;
  u32 size = 0;  // In bytes.
  SCStackObject* object = nullptr;
};

struct SCFunctionInterface {
  static constexpr u32 kNoRegisterInterface = 6;

  SCFunctionInterface(SCArena& arena, u32 number) : number(number), arguments(arena), returnValues(arena) {}

  // With stack objects and locations of its own.
  // For a copy of the function: the locations keep their kinds and sizes, but not their registers.
  SCFunctionInterface* Clone(SCCfg& cfg) const;

  // Places the return address and the unassigned locations that belong in `file`. Both sets start as the registers that
  // the function may not use. False if something does not fit.
  bool AssignArgRegisters(const SCFunctionRegion& function, ArgLocationKind file, SCBitVector& takenByArguments,
                          SCBitVector& takenByResults);

  u32 number;  // In SCCfg::functionInterfaces.
  u32 kind = 0;
  SCArenaVector<SCArgLocation*> arguments;
  SCArenaVector<SCArgLocation*> returnValues;
  SCArgLocation* returnAddress = nullptr;

  SCBitVector clobberScalar, clobberVector;      // What a call may overwrite.
  SCBitVector preservedScalar, preservedVector;  // What the function saves and restores.
  SCBitVector writtenScalar, writtenVector;
  // The registers that the arguments, results and return address may take, when fixed from outside in place of the
  // budgets that argument assignment works out.
  SCBitVector givenScalar, givenVector;
  bool useGivenMasks = false;
  bool argRegistersAssigned = false;  // Argument assignment has been through; what found no VGPRs is still unassigned.
  bool allocated = false;             // The clobber sets are final.
  bool preservedDone = false;

  // The function's spill area, in dwords of each lane's scratch memory.
  u32 scratchBegin = 0;
  u32 scratchEnd = 0;
  u32 scalarSpillStores = 0;
  u32 calleeSpillStores = 0;

  // The registers that the scheduler of a caller counts as live across a call; 0 until the occupancy is chosen.
  u32 schedScalarRegs = 0;
  u32 schedVectorRegs = 0;

  SCStackObject* argumentArea = nullptr;
  SCStackObject* callArea = nullptr;
  SCStackObject* frame = nullptr;

  // The copy that a call through an address takes: the function whose registers it stands for.
  SCFunctionInterface* registersOf = nullptr;
};

}  // namespace qor::sc
