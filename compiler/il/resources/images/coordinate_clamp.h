// A coordinate that chooses a level of a resource, held within the bounds that the driver keeps for it.
#pragma once

#include "compiler/il/translate/operands.h"

namespace qor::sc {

// Moves y of `coordinates` by the offset of bound set `bounds` and back by resource `resource`'s own, and gives in x
// that value held between the set's lower and upper bounds and at most the resource's last level. The driver's
// clamp buffer holds a set in each element: the offset in x and the bounds in y and z; its per-resource buffer holds
// the resource's offset in y.
SCIlSymbol* ClampIndexCoordinate(SCIlTranslationContext& context, SCIlSymbol* coordinates, u32 bounds, u32 resource);

}  // namespace qor::sc
