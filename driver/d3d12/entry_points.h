// What the driver's front calls of the Direct3D 12 objects.
#pragma once

namespace qor {

class CoreDevice;
class Ddi12Device;
struct DdiSettings;

namespace ddi {
struct CommandListFuncs;
struct CommandQueueFuncs;
struct DeviceFuncs;
}  // namespace ddi

// Null on failure.
Ddi12Device* CreateDdi12Device(CoreDevice& core);
void DestroyDdi12Device(Ddi12Device* device);

void FillDeviceFuncs(const DdiSettings& settings, ddi::DeviceFuncs& funcs);
void FillCommandListFuncs(const DdiSettings& settings, ddi::CommandListFuncs& funcs);
void FillCommandQueueFuncs(const DdiSettings& settings, ddi::CommandQueueFuncs& funcs);

}  // namespace qor
