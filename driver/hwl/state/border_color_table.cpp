// Adding border colours, and pointing the graphics and the compute pipeline at them.
#include "driver/hwl/state/border_color_table.h"

#include "driver/hwl/hwl_device.h"
#include "driver/pm4/register_fields.h"
#include "driver/services/settings/settings_block.h"

namespace qor {

using namespace pm4;

// Indices are handed out in order and never reused, and equal colours get separate entries. The
// lock covers the table's creation as well as the count, so two first callers cannot both make
// one.
std::optional<u32> HwlBorderColorTable::Add(const Color& color) {
  const LockGuard guard(lock_);
  if (!table_) {
    table_ = CreateAllocation(device_.Memory(), {.size = kCapacity * sizeof(Color),
                                                 .alignment = 256,
                                                 .flags = AllocationFlag::CpuVisible,
                                                 .segments = UnpackSegmentList(device_.Settings().tableSegments)});
    isNew_ = table_ != nullptr;
  }
  // After a failed creation table_ stays null, so the next call tries again.
  if (!table_ || count_ == kCapacity) return std::nullopt;
  // The GPU reads only the entries before this one.
  auto* colors = static_cast<Color*>(table_->Map(kMapUnusedPart));
  if (!colors) return std::nullopt;
  colors[count_] = color;
  table_->Unmap();
  // The count rises last, so a failed mapping uses up no index.
  return count_++;
}

GpuAllocation* HwlBorderColorTable::Table() {
  const LockGuard guard(lock_);
  return table_.get();
}

void HwlBorderColorTable::WritePending() {
  // The exchange takes the flag in one step, so a new table is announced once; later colours need
  // no new base.
  if (!isNew_.exchange(false)) return;
  for (Event event : {Event::VertexIdle, Event::PixelIdle, Event::ComputeIdle})
    device_.Commands().WriteEventWrite(event);
  WriteBase();
}

void HwlBorderColorTable::WriteBase() {
  HwlCmdBuffer& stream = device_.Commands();
  const u64 base = GpuLocation{Table()}.Address() >> kBaseAddressShift;
  // Room for all four registers, though the high halves are written only with wide addresses.
  stream.Reserve(4 * SetRegsDwords(1), kReferenceRoom.entries);
  AddReference();
  stream.SetContextReg(ContextReg::BorderColorBase, Low32(base));
  stream.SetConfigReg(config::kComputeBorderColorBase, Low32(base));
  if (!device_.Settings().variantA || !device_.Settings().wideShaderAddresses) return;
  stream.SetContextReg(ContextReg::BorderColorBaseHigh, High32(base));
  stream.SetConfigReg(config::kComputeBorderColorBaseHigh, High32(base));
}

void HwlBorderColorTable::AddReference() {
  const GpuLocation table{Table()};
  // Tells the command stream which allocation its registers point into.
  device_.Commands().AddAllocationReference(table.allocation,
                                            {.kind = ReferenceKind::Descriptor, .address = table.Address()});
}

}  // namespace qor
