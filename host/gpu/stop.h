// How the software GPU stops on something that it cannot or must not do.
#pragma once

#include <string>

#include "host/gpu/gpu.h"

namespace qor::gpu {

[[gnu::format(printf, 1, 2)]] std::string Printf(const char* format, ...);

// Throws a Fault. Each level that knows an address catches it and puts that in front of the message.
[[noreturn, gnu::format(printf, 1, 2)]] void Stop(const char* format, ...);

// Thrown when the waves of a submission run past Machine::workLimit. It passes the levels that put an address in
// front of a Fault, since the instruction at which the limit happens to fall says nothing of the cause.
struct WorkLimitReached {};

}  // namespace qor::gpu
