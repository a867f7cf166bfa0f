// Each kind of object fills its own entries of the device table.
#pragma once

#include "interface/d3d12/function_tables.h"

namespace qor {

struct DdiSettings;

void FillQueueEntries(ddi::DeviceFuncs& funcs);
void FillCommandListEntries(ddi::DeviceFuncs& funcs);
void FillPipelineEntries(ddi::DeviceFuncs& funcs);
void FillResourceEntries(ddi::DeviceFuncs& funcs);
void FillDescriptorEntries(const DdiSettings& settings, ddi::DeviceFuncs& funcs);

}  // namespace qor
