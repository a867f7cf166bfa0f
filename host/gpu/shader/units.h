// The execution units: what decoded instructions do to a wave.
#pragma once

#include "host/gpu/shader/wave.h"

namespace qor::gpu {

void ExecuteScalarAlu(Wave& wave, const Instruction& inst);
void ExecuteVectorAlu(Wave& wave, const Instruction& inst);
void ExecuteScalarMemory(Wave& wave, const Instruction& inst);
void ExecuteSharedMemory(Wave& wave, const Instruction& inst);
// Also takes flat addresses.
void ExecuteBufferAccess(Wave& wave, const Instruction& inst);
void ExecuteImageAccess(Wave& wave, const Instruction& inst);

}  // namespace qor::gpu
