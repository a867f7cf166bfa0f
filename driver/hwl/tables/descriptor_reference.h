// Telling a stream about the memory that a buffer descriptor names.
#pragma once

#include "driver/hwl/cmd_buffer.h"

namespace qor {

inline constexpr u32 kDescriptorReferenceEntries = 2;

inline void ReferenceDescriptor(CmdStream& stream, GpuLocation memory, u32 slot) {
  stream.AddAllocationReference(memory.allocation, {.kind = ReferenceKind::Descriptor,
                                                    .secondKind = ReferenceKind::DescriptorHigh,
                                                    .address = memory.Address(),
                                                    .subIndex = slot});
}

}  // namespace qor
