// Keeps the block list in its canonical shape, and free of blocks that cannot run.
#pragma once

namespace qor::sc {

class SCBlock;
class SCLoopHeaderBlock;
class SCShaderUnit;

// Leaves a simple block before every if and loop and behind it, and no two simple blocks in a row. In SSA form it also
// removes the blocks that have no dominator.
void CleanupBlocks(SCShaderUnit& unit);

// Folds a simple block into the simple block that is its only predecessor. False if the two are not such a pair.
bool MergeSimpleBlocks(SCBlock* first, SCBlock* second);

// Removes the blocks that no edge leads to, and those that only they lead to. Entries and footers stay.
void RemoveOrphanBlocks(SCShaderUnit& unit);

// Removes the blocks that are not marked `reachable`, the subroutines that only they call, and the ifs whose outcome is
// known. True if there was anything to remove.
bool RemoveUnreachableBlocks(SCShaderUnit& unit);

// Takes a block out of the unit with its instructions. Its edges are the caller's concern.
void DeleteBlock(SCBlock* block);

// Cuts every edge of a block that cannot run, with the phi sources that its successors took from it, and deletes it.
// A footer whose header stands keeps its place, emptied.
void RemoveDeadBlock(SCBlock* block);

// Counts the loop's breaks afresh from the edges into its post-loop footer.
void RecountBreaks(SCLoopHeaderBlock* loop);

// Puts a simple block in the place of what is left of an if header or footer.
void DemoteToSimpleBlock(SCBlock* block);

}  // namespace qor::sc
