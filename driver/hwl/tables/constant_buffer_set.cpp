// The descriptors of constant buffers.
#include "driver/hwl/tables/constant_buffer_set.h"

#include "common/descriptor_fields.h"
#include "driver/device/resource.h"
#include "driver/formats/hw_format.h"
#include "driver/hwl/hwl_device.h"
#include "driver/hwl/tables/descriptor_reference.h"
#include "driver/services/settings/settings_block.h"

namespace qor {
namespace {

constexpr u32 kSlots = HwlResourceTable::kConstantBufferSlots;
constexpr u32 kConstantBytes = 16;
constexpr u32 kFourDwords = kIdentitySelects | buffer_word3::kDataFormat(HwDataFormat::C32_32_32_32);
constexpr u32 kUnconverted = buffer_word3::kNumberFormat(HwNumberFormat::Uint);

}  // namespace

// Gives each slot of the stages walked here a null descriptor, so that a commit before the first
// binding still has an entry to write.
void HwlConstantBufferSet::Init() {
  for (StageCode stage : kStagesInPipelineOrder) {
    for (u32 slot = 0; slot < kSlots; ++slot) SetDescriptor(stage, slot, {}, 0);
  }
}

// Only the stored entry changes here; the table gets the descriptor when Commit runs for the slot.
void HwlConstantBufferSet::SetDescriptor(StageCode stage, u32 slot, GpuLocation start, u32 size) {
  using namespace buffer_word1;
  Entry& entry = entries_[ToUnderlying(stage)][slot];
  const bool bound = start.allocation != nullptr;
  // Adds 1 when an empty slot gains an allocation, takes 1 when it loses it, and adds 0 on a
  // replacement. It has to run before the old start is overwritten.
  boundCount_ += bound - (entry.start.allocation != nullptr);
  entry.start = start;

  const GpuAddress address = (bound ? start : GpuLocation{device_.NullBuffer()}).Address();
  // Records are bytes under this setting, else whole constants: 100 bytes give 100 records or 6.
  const u32 records = device_.Settings().variantB ? size : size / kConstantBytes;
  entry.descriptor = {Low32(address), kAddressHigh(High32(address)) | kStride(kConstantBytes), bound ? records : 0,
                      kUnconverted | (bound ? kFourDwords : 0)};
}

void HwlConstantBufferSet::SetBuffer(StageCode stage, u32 slot, const Resource* buffer, u32 firstConstant,
                                     u32 constantCount) {
  if (!buffer || buffer->SubresourceCount() == 0) return SetDescriptor(stage, slot, {}, 0);
  const Subresource& memory = buffer->SubresourceAt(0);
  const GpuLocation start{memory.Allocation(), memory.Layout().offset};
  const u64 size = memory.Layout().size;
  const u64 first = u64{firstConstant} * kConstantBytes;
  // The slot still counts as bound and keeps its allocation referenced, but with no records to
  // read.
  if (first > size) return SetDescriptor(stage, slot, start, 0);
  // With 256 bytes, first constant 8 and a count of 16, the range starts at 128 and is cut from
  // 256 bytes to 128. The products are 64-bit, so large counts cannot wrap.
  const u64 bytes = std::min(u64{constantCount} * kConstantBytes, size - first);
  SetDescriptor(stage, slot, {start.allocation, start.offset + first}, u32(bytes));
}

void HwlConstantBufferSet::Commit(StageCode stage, u32 slot) {
  const Entry& entry = entries_[ToUnderlying(stage)][slot];
  device_.ResourceTable().WriteEntries(TableKind::Of(stage, TableType::ConstantBuffers), slot, entry.descriptor);
  // An empty slot has its null descriptor written but no memory to reference.
  if (!entry.start.allocation) return;
  device_.Commands().Reserve(0, kDescriptorReferenceEntries);
  ReferenceDescriptor(device_.Commands(), entry.start, slot);
}

void HwlConstantBufferSet::CommitAll() {
  for (StageCode stage : kStagesInPipelineOrder) {
    if (!device_.HasStage(stage)) continue;
    for (u32 slot = 0; slot < kSlots; ++slot) Commit(stage, slot);
  }
}

// Covers the bound slots of all stages together, not of one.
u32 HwlConstantBufferSet::ReferenceEntries() const { return boundCount_ * kDescriptorReferenceEntries; }

// Unlike Commit, this reserves no room in the stream itself.
void HwlConstantBufferSet::AddReferences(CmdStream& stream, StageCode stage) const {
  for (u32 slot = 0; slot < kSlots; ++slot)
    ReferenceDescriptor(stream, entries_[ToUnderlying(stage)][slot].start, slot);
}

}  // namespace qor
