// The table entries whose work the driver's own passes do.
#pragma once

#include "interface/d3d12/function_tables.h"

namespace qor {

struct DdiSettings;

void FillPassEntries(const DdiSettings& settings, ddi::CommandListFuncs& funcs);

}  // namespace qor
