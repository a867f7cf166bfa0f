// The engines that read submitted packets.
#pragma once

#include "host/gpu/command/registers.h"
#include "host/gpu/gpu.h"
#include "host/gpu/machine.h"

namespace qor::gpu {

// The constant engine runs to the end of its stream first.
void RunCommands(Machine& machine, Context& context, const Submission& submission);

void RunCopyCommands(Machine& machine, CommandBuffer commands);

}  // namespace qor::gpu
