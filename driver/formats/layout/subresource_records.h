// The conversion between a resource's layout and the records that go with its allocation to the kernel-mode driver.
#pragma once

#include "driver/formats/layout/resource_layout.h"

namespace qor {

struct AllocationPrivateData;
struct SubresourceRecord;

// One record for each subresource. Flags and bits that the layout has no say in stay as they are.
Status WriteSubresourceRecords(const ResourceLayout& layout, std::span<SubresourceRecord> records);

// For a resource that is opened. `byteCount` is the size of the block that `data` begins.
Status BuildLayoutFromPrivateData(const GpuAddressingContext& context, const AllocationPrivateData& data,
                                  size_t byteCount, ResourceLayout& layout);

// The bank/pipe codes of a record's word, in the word's layout for the GPU. A GPU that has neither layout leaves the
// layout's codes alone.
void UnpackBankPipeWord(const GpuAddressingContext& context, u32 word, ResourceLayout& layout);

u32 ToKernelTileCode(TileMode mode);
TileMode FromKernelTileCode(u32 code);

}  // namespace qor
