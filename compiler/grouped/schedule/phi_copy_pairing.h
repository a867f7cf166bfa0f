// Pairs of the copies that leaving SSA form puts into joins, issued as one group.
#pragma once

namespace qor::sc {

class SCShaderUnit;

// Joins each copy into a join to the copy after it when the first writes only channels below those that the second
// writes, the second reads nothing that the first writes, and the target can issue the two together. Then the target
// forms its fetch groups over the unit.
void MarkChannelPairs(SCShaderUnit& unit);

}  // namespace qor::sc
