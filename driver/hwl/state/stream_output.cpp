// Binding stream-output buffers, and carrying their filled sizes from one command buffer to the next.
#include "driver/hwl/state/stream_output.h"

#include "driver/formats/hw_format.h"
#include "driver/hwl/hwl_device.h"
#include "driver/pm4/descriptor_fields.h"
#include "driver/pm4/register_fields.h"

namespace qor {
namespace {

using namespace pm4;

constexpr u32 kEmptyFormat = buffer_word3::kAddThreadId(1) | buffer_word3::kNumberFormat(HwNumberFormat::Uint);
constexpr u32 kSaveDwords = 30;
constexpr u32 kSetOffsetDwords = 8;

}  // namespace

void HwlStreamOutput::Init() {
  for (Target& target : targets_) target.descriptor[3] = kEmptyFormat;
  device_.Commands().AddClosingRoom(StreamMode::Registers, {{kSaveDwords * kTargets}, 2 * kTargets});
}

void HwlStreamOutput::SetTarget(u32 index, GpuAllocation* buffer, u32 size, std::optional<u32> offset) {
  HwlCmdBuffer& stream = device_.Commands();
  Target& target = targets_[index];
  stream.Reserve(kSaveDwords + kSetOffsetDwords, 4);
  if (target.buffer) stream.SaveStreamOutFilledSize(index, target.FilledSize());
  target.buffer = buffer;
  target.dwords = buffer ? size / sizeof(u32) : 0;
  if (!buffer) return;
  offset ? stream.SetStreamOutOffset(index, *offset / sizeof(u32))
         : stream.LoadStreamOutOffset(index, target.FilledSize());
}

void HwlStreamOutput::WriteAll() {
  for (u32 index = 0; index < kTargets; ++index) Write(index);
}

void HwlStreamOutput::Write(u32 index) {
  HwlCmdBuffer& stream = device_.Commands();
  const Target& target = targets_[index];
  device_.ResourceTable().WriteEntries(kStreamOutTable, index, target.descriptor);
  stream.Reserve(2 * SetRegsDwords(1), 1);
  Reference(index);
  stream.SetContextReg(StreamOutReg(ContextReg::StreamOutSize, index), target.dwords);
  stream.SetContextReg(StreamOutBaseReg(index), BaseOf(GpuLocation{target.buffer}.Address()));
}

void HwlStreamOutput::Reference(u32 index) {
  const GpuLocation start{targets_[index].buffer};
  device_.Commands().AddAllocationReference(
      start.allocation, {.kind = ReferenceKind::StreamOutBuffer, .address = start.Address(), .subIndex = index});
}

void HwlStreamOutput::AddReferences() {
  for (u32 index = 0; index < kTargets; ++index) Reference(index);
}

void HwlStreamOutput::SaveFilledSizes() {
  for (u32 index = 0; index < kTargets; ++index) {
    if (targets_[index].buffer) device_.Commands().SaveStreamOutFilledSize(index, targets_[index].FilledSize());
  }
}

void HwlStreamOutput::LoadFilledSizes() {
  for (u32 index = 0; index < kTargets; ++index) {
    if (targets_[index].buffer) device_.Commands().LoadStreamOutOffset(index, targets_[index].FilledSize());
  }
}

}  // namespace qor
