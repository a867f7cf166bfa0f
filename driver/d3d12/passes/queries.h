// Queries: what the GPU writes for each type, and how that becomes a result.
#pragma once

#include "interface/d3d12/commands.h"

namespace qor {

class DdiCommandList;
class HwlZuDevice;

// The bytes that one query takes in a heap; 0 for an unknown type.
u32 QueryHeapElementSize(const HwlZuDevice& device, ddi::QueryHeapType type);

void BeginQuery(DdiCommandList& list, ddi::HQueryHeap heap, ddi::QueryType type, u32 index);
void EndQuery(DdiCommandList& list, ddi::HQueryHeap heap, ddi::QueryType type, u32 index);
void ResolveQueryData(DdiCommandList& list, ddi::HQueryHeap heap, ddi::QueryType type, u32 start, u32 count,
                      ddi::BufferPlacement destination);

}  // namespace qor
