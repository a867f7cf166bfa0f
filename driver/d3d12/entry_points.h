// What the driver's front calls of the Direct3D 12 objects.
#pragma once

#include "interface/d3d12/handles.h"

namespace qor {

class CoreDevice;
class Ddi12Device;
class GpuAllocation;
struct DdiSettings;

namespace ddi {
struct CommandListFuncs;
struct CommandQueueFuncs;
struct DeviceFuncs;
}  // namespace ddi

// Null on failure.
Ddi12Device* CreateDdi12Device(CoreDevice& core);
void DestroyDdi12Device(Ddi12Device* device);

// The memory that holds a subresource; null for a null handle, a resource without memory and an index beyond its last.
GpuAllocation* FindResourceAllocation(ddi::HResource resource, u32 subresource);

void FillDeviceFuncs(const DdiSettings& settings, ddi::DeviceFuncs& funcs);
void FillCommandListFuncs(const DdiSettings& settings, ddi::CommandListFuncs& funcs);
void FillCommandQueueFuncs(const DdiSettings& settings, ddi::CommandQueueFuncs& funcs);

}  // namespace qor
