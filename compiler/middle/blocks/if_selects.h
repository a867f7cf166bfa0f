// If conversion on the earlier generations' road.
#pragma once

namespace qor::sc {

class SCIfHeaderBlock;
class SCShaderUnit;

// Replaces a diamond whose arms do nothing but copy values into the phis of its footer by selects in the block before
// the if. True when it did; the if's blocks are then gone.
bool ConvertIfToSelect(SCIfHeaderBlock* header, SCShaderUnit& unit);

// ConvertIfToSelect for every if of the unit, with option 24.
void ConvertDiamondsToSelects(SCShaderUnit& unit);

}  // namespace qor::sc
