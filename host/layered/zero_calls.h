// Calling an operation with an argument record of zeros: null objects, empty lists, and zeroed records where the
// operation takes one by reference. This is how `qorhost layered` calls what it is named.
#pragma once

#include <string>

#include "host/layered/layered_device.h"

namespace qor::host {

// Calls the operation with this number and tells what arrived below the entry table and what came back:
// "SetPrimitiveTopology(0x0)", "GetActiveResourceProperty(0x7ffc...) -> 0x80004001". Throws for a number that names
// no operation, and for an operation whose argument record this client cannot zero.
std::string CallWithZeros(LayeredDevice& device, RecordingLayer& recorder, u32 number);

}  // namespace qor::host
