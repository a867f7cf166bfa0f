// Binding stream-output buffers, and carrying their filled sizes from one command buffer to the next.
#include "driver/hwl/state/stream_output.h"

#include <algorithm>

#include "common/descriptor_fields.h"
#include "driver/device/subresource.h"
#include "driver/formats/hw_format.h"
#include "driver/hwl/hwl_device.h"
#include "driver/pm4/register_fields.h"
#include "driver/services/settings/settings_block.h"

namespace qor {
namespace {

using namespace pm4;

// Keeps the buffer, size and descriptor of the stream-output targets and turns them into packets.
// SetTarget saves the old buffer's filled size and sets the new offset at once, while descriptor,
// size and base reach the chip later, through Write. SetDescriptor reads the address from the
// place that SetTarget stored, so SetTarget goes first. SaveFilledSizes and LoadFilledSizes carry
// the offsets across a change of command buffer by way of the counters in the buffers' own memory.
constexpr u32 kLayoutBits = kAllSelects.Mask() | buffer_word3::kDataFormat.Mask();
constexpr u32 kEmptyFormat = buffer_word3::kAddThreadId(1) | buffer_word3::kNumberFormat(HwNumberFormat::Uint);
// Streamed-out vertices are written as whole dwords, one component after the other.
constexpr u32 kStreamOutDataFormat = 4;
constexpr u32 kStrideDwordsMask = LowMask(10);
constexpr u32 kSaveDwords = 30;
constexpr u32 kSetOffsetDwords = 8;
constexpr u32 kBaseShift = 8;

}  // namespace

// The counter's place follows from the layout and not from `size`: a layout at offset 4096 with
// 1024 bytes puts it at 5112. The caller's size has to end before it.
StreamOutBufferPlace StreamOutBufferPlace::Of(const Subresource& buffer, u32 size) {
  const SubresourceLayout& layout = buffer.Layout();
  return {.start = {buffer.Allocation(), layout.offset},
          .size = size,
          .filledSize = {buffer.Allocation(), layout.offset + layout.size - sizeof(u64)}};
}

void HwlStreamOutput::Init() {
  // SetDescriptor replaces just the selects and the data format, so the thread-id flag and the
  // number format set here last.
  for (Target& target : targets_) target.descriptor[3] = kEmptyFormat;
  // Room for SaveFilledSizes when each target is bound.
  device_.Commands().AddClosingRoom(StreamMode::Registers, {{kSaveDwords * kTargets}, 2 * kTargets});
}

void HwlStreamOutput::SetTarget(u32 index, const StreamOutBufferPlace& buffer, std::optional<u32> offset) {
  HwlCmdBuffer& stream = device_.Commands();
  Target& target = targets_[index];
  stream.Reserve(kSaveDwords + kSetOffsetDwords, 4);
  // Must come before the place is overwritten, or the old counter's location is lost. If the same
  // buffer is bound again without an offset, the load below picks up the value saved here.
  if (target.IsBound()) stream.SaveStreamOutFilledSize(index, target.FilledSize());
  target.place = buffer;
  target.dwords = buffer.size / sizeof(u32);
  if (offset) {
    target.offset = *offset / sizeof(u32);
    stream.SetStreamOutOffset(index, target.offset);
  } else {
    stream.LoadStreamOutOffset(index, target.FilledSize());
  }
}

// Leaves the descriptor and the size and base registers as they are, until SetDescriptor and one
// of the write methods follow.
void HwlStreamOutput::ClearTarget(u32 index) {
  HwlCmdBuffer& stream = device_.Commands();
  Target& target = targets_[index];
  stream.Reserve(kSaveDwords, 2);
  if (target.IsBound()) stream.SaveStreamOutFilledSize(index, target.FilledSize());
  target.place = {};
  target.dwords = 0;
}

// The program moves the lanes whose vertices do not fit to the records past the last whole wave below 2^32 bytes, so
// the record count ends there: in records on the chips that count them, in bytes on those that count bytes.
void HwlStreamOutput::SetDescriptor(u32 index, u32 strideWord, GpuAllocation* buffer) {
  std::array<u32, 4>& words = targets_[index].descriptor;
  if (!buffer) {
    words = {0, 0, 0, words[3] & ~kLayoutBits};
    return;
  }
  const SettingsBlock& settings = device_.Settings();
  const u32 stride = (strideWord & kStrideDwordsMask) * sizeof(u32);
  // For a stride of zero this wraps to 2^32 - waveSize: 0xFFFFFFC0 with waves of 64.
  u32 records = 0 - settings.waveSize;
  if (stride != 0) {
    // A stride of 16 and waves of 64 give 0x0FFFFFFF - 64 + 1 = 0x0FFFFFC0 records, which variantB
    // turns into 0xFFFFFC00 bytes.
    records = UINT32_MAX / stride - settings.waveSize + 1;
    if (settings.variantB) records *= stride;
  }
  const GpuAddress address = targets_[index].place.start.Address();
  words[0] = Low32(address);
  words[1] = buffer_word1::kAddressHigh(High32(address)) | buffer_word1::kStride(stride);
  words[2] = records;
  words[3] = (words[3] & ~kLayoutBits) | kIdentitySelects | buffer_word3::kDataFormat(kStreamOutDataFormat);
}

void HwlStreamOutput::WriteAll() {
  for (u32 index = 0; index < kTargets; ++index) Write(index);
}

void HwlStreamOutput::Write(u32 index) {
  HwlCmdBuffer& stream = device_.Commands();
  const Target& target = targets_[index];
  device_.ResourceTable().WriteEntries(kStreamOutTable, index, target.descriptor);
  stream.Reserve(2 * SetRegsDwords(1), 2);
  // Follows the Reserve so that the reference lands in the same command buffer as the registers.
  Reference(index);
  stream.SetContextReg(StreamOutReg(ContextReg::StreamOutSize, index), target.dwords);
  WriteBase(index);
}

// Turns the target off by a size of 0 and the null descriptor, but leaves targets_ alone, so a
// later Write brings the binding back.
void HwlStreamOutput::WriteNull(u32 index) {
  constexpr std::array<u32, 4> kNull{0, 0, 0, kEmptyFormat};
  device_.ResourceTable().WriteEntries(kStreamOutTable, index, kNull);
  device_.Commands().SetContextReg(StreamOutReg(ContextReg::StreamOutSize, index), 0);
  WriteBase(index);
}

void HwlStreamOutput::WriteBase(u32 index) {
  const Target& target = targets_[index];
  // The register counts in units of 256 bytes: 0x123400 is written as 0x1234, and the low eight
  // bits are dropped.
  device_.Commands().SetContextReg(StreamOutBaseReg(index),
                                   target.IsBound() ? u32(target.place.start.Address() >> kBaseShift) : 0);
}

void HwlStreamOutput::Flush() {
  HwlCmdBuffer& stream = device_.Commands();
  const u32 bound = u32(std::ranges::count_if(targets_, &Target::IsBound));
  stream.Reserve(bound * HwlCmdBuffer::kStreamOutUpdateDwords + kEventDwords);
  for (u32 index = 0; index < kTargets; ++index) {
    if (targets_[index].IsBound()) stream.FlushStreamOutState(index);
  }
  // One event serves the updates above, and it is written even when no target is bound.
  stream.WriteEventWrite(Event::FlushStreamOutState);
}

void HwlStreamOutput::SetupDrawAuto(GpuLocation filledSize, u32 offset, u32 stride) {
  HwlCmdBuffer& stream = device_.Commands();
  stream.SetContextReg(ContextReg::DrawAutoOffset, offset / sizeof(u32));
  stream.SetContextReg(ContextReg::DrawAutoStride, (stride & buffer_word1::kStride.Max()) / sizeof(u32));
  // The GPU fills the counter as it runs, so the value is copied from memory when the stream
  // executes instead of being written by the driver.
  stream.CopyData({.from = DataSource::Memory,
                   .source = filledSize.offset,
                   .to = DataDestination::Register,
                   .destination = kContextSpace + ToUnderlying(ContextReg::DrawAutoFilledSize)},
                  filledSize.allocation);
}

void HwlStreamOutput::Reference(u32 index) {
  const GpuLocation start = targets_[index].place.start;
  device_.Commands().AddAllocationReference(
      start.allocation, {.kind = ReferenceKind::StreamOutBuffer, .address = start.Address(), .subIndex = index});
}

// Unbound targets are passed on too, which is why kReferenceRoom has an entry for each target.
void HwlStreamOutput::AddReferences() {
  for (u32 index = 0; index < kTargets; ++index) Reference(index);
}

void HwlStreamOutput::SaveFilledSizes() {
  for (u32 index = 0; index < kTargets; ++index) {
    if (targets_[index].IsBound()) device_.Commands().SaveStreamOutFilledSize(index, targets_[index].FilledSize());
  }
}

// The counterpart of SaveFilledSizes: output goes on from the offsets that were stored in memory.
void HwlStreamOutput::LoadFilledSizes() {
  for (u32 index = 0; index < kTargets; ++index) {
    if (targets_[index].IsBound()) device_.Commands().LoadStreamOutOffset(index, targets_[index].FilledSize());
  }
}

}  // namespace qor
