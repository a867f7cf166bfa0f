// Changes to the structured blocks of a unit in symbol form.
//
// The block list is in program order, and a simple block stands before and behind every construct. A sequence is a run
// of blocks and whole constructs: an arm of an if, the body of a loop or of a function. Only its last block can be a
// Break or a Continue.
#pragma once

#include "compiler/ir/unit/shader_unit.h"

namespace qor::sc {

// The footer of the construct that the block opens; else the block itself.
SCBlock* SkipConstruct(SCBlock* block);
// The header of the if or loop around the block, walking back over whole constructs; the function's entry at the top.
SCBlock* FindEnclosingHeader(SCBlock* block);
// If `block` is the last of an arm or of a loop's body, the footer that comes next unless it jumps. Else null.
SCBlock* FooterAfter(const SCBlock* block);

// A new simple block, on the only edge into or out of `block`.
SCBlock* InsertSimpleBefore(SCBlock* block);
SCBlock* InsertSimpleAfter(SCBlock* block);
// Moves the instruction and those behind it to a new block, which is returned.
SCBlock* SplitBlockAt(SCInst* inst);

// An unlinked test of x.
SCInst* NewIfTest(SCShaderUnit& unit, Condition condition, SCIlSymbol* value);
// Makes a part of a sequence the then-arm of a new if. The else-arm and the blocks around the if are new and empty.
SCIfHeaderBlock* WrapInIf(SCInst* test, SCBlock* first, SCBlock* last);

// Lets an arm end in a break, which is returned.
SCLoopJumpBlock* AppendBreak(SCBlock* tail, SCLoopHeaderBlock* loop);
// Lets the sequence run on instead. Its new last block is returned.
SCBlock* RemoveJump(SCLoopJumpBlock* jump);

// What erased blocks may keep of their instructions.
enum class ErasedInsts : u8 {
  All,
  // Declarations stay, out of the root set, so that the symbols that they define keep their definitions.
  AllButDeclarations,
};

// Takes the blocks from `first` to `last` out of the unit, with their instructions and edges.
void EraseBlocks(SCBlock* first, SCBlock* last, ErasedInsts erased = ErasedInsts::All);
// Likewise, and leads the edge into `first` to where `last` went.
void BypassBlocks(SCBlock* first, SCBlock* last);
// Leaves the body, which has no jumps and runs into the footer, in place of the loop.
void DissolveLoop(SCLoopHeaderBlock* loop);

struct BlockRange {
  SCBlock* first;
  SCBlock* last;
};

// Copies a sequence, or a part of one, to the place behind `after`. The edges into the first copy and out of the last
// are left to the caller.
BlockRange CloneBlockRange(BlockRange range, SCBlock* after);
// In SSA form: the copies read one another, and `instCopies` takes each copied instruction to its copy.
BlockRange CloneBlockRange(BlockRange range, SCBlock* after, SCHashMap<const SCInst*, SCInst*>& instCopies);
// Puts a copy on the only edge out of `after`.
BlockRange InsertCloneAfter(BlockRange range, SCBlock* after);
BlockRange InsertCloneAfter(BlockRange range, SCBlock* after, SCHashMap<const SCInst*, SCInst*>& instCopies);

// Ends a series of changes: merges simple blocks, and tells each block again what it is nested in.
void FinishBlockEditing(SCShaderUnit& unit);

}  // namespace qor::sc
