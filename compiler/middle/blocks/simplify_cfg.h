// Removes control flow that does nothing.
#pragma once

namespace qor::sc {

class SCBlock;
class SCIfHeaderBlock;
class SCShaderUnit;

void SimplifyCfg(SCShaderUnit& unit);

// A region is an if or a loop: the blocks from its header to its (post-loop) footer.

// Whether it holds nothing but its own tests, and is left only through its end.
bool IsRegionEmpty(const SCBlock* header, const SCBlock* end);

// Deletes its blocks and instructions, and joins the blocks around it.
void RemoveRegion(SCBlock* header, SCBlock* end);

// Inverts the condition and exchanges the arms. False if the condition has no inverse.
bool SwapIfBranches(SCIfHeaderBlock* header);

}  // namespace qor::sc
