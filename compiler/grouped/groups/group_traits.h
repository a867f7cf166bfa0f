// What the instruction-group and clause models of the earlier generations need to know of an opcode beyond its
// descriptor: how it sits in a group and where it forces a clause to end.
#pragma once

#include "compiler/core/channels.h"
#include "compiler/ir/opcodes.h"

namespace qor::sc {

enum class GroupTrait : u8 {
  OutputClauseEnd,  // Ends the clause it is in as an output.
  RingClauseEnd,    // Ends the clause it is in as a ring write.
  GroupExclusive,   // At most one such instruction in a group.
  SpecialLoad,      // Loads an index register, a constant-cache line or another special register.
  NoScalarSplit,
  ResourceFetch,  // Starts a clause when it carries a barrier.
  XSlotOnly,      // Local- and global-data-share operations: they issue from the x slot only.
  NoReservedGroup,
  LongLatency,
  Restart,  // Of the fetch family: the instructions after it in a clause start over.
  ChainProducer,
  ChainConsumer,
  ForcedClause,     // Always opens a clause of its own.
  FirstStandalone,  // Resource stores: they stand alone in their clause.
  SecondStandalone,
  RestrictedModifiers,  // Its sources take no negate or absolute value, and no index register of inputs.
  FourthFormResource,   // The resource slot is in the fourth payload form.
  MemoryFetch,          // The fetches that read a memory through a source of their own.
  ResourceLoad,         // A load of a view: its channels past the first count against the clause that holds it.
};

bool HasGroupTrait(IrOp op, GroupTrait trait);

class SCInst;
struct LiteralComponent;

// Whether `reader` takes the literal by the integer rules of inline constants (0, 1 and -1) rather than the float
// ones: integer operations do, and so do moves of a literal declared as an integer; every other reader, whatever the
// literal's kind, reads float bits.
bool ReadsLiteralAsInteger(const SCInst& reader, const LiteralComponent& component);
// Whether `reader` may take -1.0 and -0.5 as the inline 1.0 and 0.5 negated: data-share operations may not, and read
// them as literals.
bool TakesNegatedInlines(const SCInst& reader);

// An output or ring write: it ends the clause it is in.
bool EndsClause(const SCInst& inst);
// A load of a constant-cache line, plain or indexed by the loop index.
bool IsConstantDeclaration(const SCInst& inst);
// The declaration of a locked constant-cache window.
bool IsWindowDeclaration(const SCInst& inst);
// A local-data-share operation, or a read of the data share's output queue.
bool IsQueueOperation(const SCInst& inst);
// A queue operation that leaves a result in the queue for its readers: a data-share read, or a read of the queue.
bool FillsQueue(const SCInst& inst);
// A kill that writes the pixel's kill state.
bool IsKill(const SCInst& inst);
// A conversion of one value into a double over a channel pair: its source lies at x for either pair, and each of the
// pair's words reads it there.
bool WidensOneValue(IrOp op);
// The channels that a value holds: its own and those that it keeps of its previous values.
ChannelSet HeldChannels(const SCInst& value);

}  // namespace qor::sc
