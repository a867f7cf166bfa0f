// Colour targets placed in buffers.
#include "host/gpu/graphics/color_target.h"

#include <cstring>

#include <gmock/gmock.h>

#include "common/register_fields.h"
#include "host/gpu/machine.h"

namespace qor::gpu {
namespace {

using reg::ColorField;

// A buffer target that starts off a 256-byte boundary keeps the rest of its address in its view, in bytes, whatever
// the size of its elements.
TEST(ColorTargets, ABufferStartsAtTheByteThatItsViewAdds) {
  // The base is a multiple of 256 and the first byte is not, so the 0x30 can reach the target only
  // through the view.
  constexpr u64 kBufferAddress = 0x10000;
  constexpr u32 kFirstByte = 0x30, kElementBytes = 16, kElements = 4;
  const struct { u32 family, revision; } kChips[] = {{110, 0}, {120, 20}, {125, 1}, {130, 20}, {135, 1}};
  for (const auto& chip : kChips) {
    Machine machine(chip.family, chip.revision);
    std::vector<std::byte> memory(0x200);
    machine.memory.Map(kBufferAddress, memory);
    Registers registers;
    const auto set = [&](ColorField field, u32 value) {
      registers.context[u32(reg::ColorTargetReg(0, field))] = value;
    };
    set(ColorField::Base, reg::BaseOf(kBufferAddress));
    set(ColorField::Pitch, reg::color_pitch::kLastTile.Mask());
    set(ColorField::Slice, reg::target_slice::kLastTile(255));
    set(ColorField::View, kFirstByte);
    set(ColorField::Info, reg::color_info::kFormat(u32(DataFormat::Bits32x4)) |
                              reg::color_info::kNumberType(u32(NumberFormat::Uint)) |
                              reg::color_info::kLinearGeneral(true));
    set(ColorField::Attributes, 0);
    // Four bits for the four channels of target 0. Both masks must let a channel through for it to
    // be written.
    registers.context[u32(ContextReg::TargetMask)] = registers.context[u32(ContextReg::ShaderMask)] = 0xF;
    registers.context[u32(ContextReg::ColorControl)] = reg::color_control::kRasterOp(reg::color_control::kCopySource);
    std::optional<ColorTarget> target = ColorTarget::Bind(machine, registers, 0);
    ASSERT_TRUE(target);
    // Elements count from 1, so that the first one differs from untouched memory, which is zero.
    for (u32 x = 0; x < kElements; ++x) target->Write({.x = x}, {x + 1, x + 1, x + 1, x + 1}, {});

    // Checks the whole mapping, so a write that strays before or after the elements shows as well.
    // Bytes 0x30 to 0x6F are written: the word at 0x6C is 60 bytes in, and 60 / 16 + 1 gives 4,
    // the last element's value, while the word at 0x70 must still be 0.
    for (u32 byte = 0; byte < memory.size(); byte += sizeof(u32)) {
      const bool isWritten = byte >= kFirstByte && byte < kFirstByte + kElements * kElementBytes;
      const u32 expected = isWritten ? (byte - kFirstByte) / kElementBytes + 1 : 0;
      u32 word;
      std::memcpy(&word, memory.data() + byte, sizeof word);
      EXPECT_EQ(word, expected) << chip.family << ":" << chip.revision << " byte " << byte;
    }
  }
}

}  // namespace
}  // namespace qor::gpu
