// List scheduling of one block for few live registers, bottom up.
#pragma once

namespace qor::sc {

class SCBlock;
class SCShaderUnit;

// Reorders the block's instructions within it. Among those whose in-block users are all placed, the one of least key is
// placed last, where the key is the estimated register need of its computation less the cost of holding its result:
// in execution order, costly computations come first and a value with few users comes late, next to them. Phis and
// instructions that are never numbered or moved stay above the scheduled part in their order.
void ScheduleBlockForRegisterNeed(SCShaderUnit& unit, SCBlock* block);

}  // namespace qor::sc
