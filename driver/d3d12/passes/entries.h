// The table entries whose work the driver's own passes do.
#pragma once

#include "interface/d3d12/function_tables.h"

namespace qor {

struct DdiSettings;

void FillPassEntries(ddi::DeviceFuncs& funcs);
void FillPassEntries(const DdiSettings& settings, ddi::CommandListFuncs& funcs);
void FillPassEntries(ddi::CommandQueueFuncs& funcs);

}  // namespace qor
