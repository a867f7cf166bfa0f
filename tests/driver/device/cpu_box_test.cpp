// Copies and fills of boxes of mapped surfaces, against byte arrays moved by hand.
#include "driver/device/cpu_box.h"

#include <gtest/gtest.h>

#include <vector>

namespace qor {
namespace {

struct Surface {
  Surface(u32 rowPitch, u32 rows, u32 slices)
      : rowPitch(rowPitch), slicePitch(rowPitch * rows), bytes(slicePitch * slices) {
    for (size_t index = 0; index < bytes.size(); ++index) bytes[index] = std::byte(index * 7 + 1);
  }
  MappedBox<std::byte> At(const ddi::Box& box) { return {bytes.data(), box, rowPitch, slicePitch}; }
  MappedBox<const std::byte> From(const ddi::Box& box) const { return {bytes.data(), box, rowPitch, slicePitch}; }
  std::byte& Byte(u32 slice, u32 row, u32 column) { return bytes[slice * slicePitch + row * rowPitch + column]; }

  u32 rowPitch, slicePitch;
  std::vector<std::byte> bytes;
};

const FormatInfo& Format(DxgiFormat format) { return StaticFormatInfo(format); }

// Rows 0-9 onto rows 2-11 of one surface: the rows must be walked from the bottom up, and a slice moved at once must
// be moved as with memmove.
TEST(CpuCopyBox, OverlappingRowsOfOneSurfaceArriveAsTheyWere) {
  for (const u32 rowPitch : {16u /* a slice at once */, 24u /* row by row */}) {
    Surface surface(rowPitch, 12, 1);
    const Surface before = surface;
    CpuCopyBox(Format(DxgiFormat::R32Uint), surface.At({0, 2, 0, 4, 12, 1}), surface.From({0, 0, 0, 4, 10, 1}), true);
    for (u32 row = 0; row < 12; ++row) {
      for (u32 column = 0; column < rowPitch; ++column) {
        const u32 from = row >= 2 && column < 16 ? row - 2 : row;
        EXPECT_EQ(surface.Byte(0, row, column), before.bytes[from * rowPitch + column])
            << "row pitch " << rowPitch << ", row " << row << ", byte " << column;
      }
    }
  }
}

TEST(CpuCopyBox, OverlappingSlicesAndColumnsArriveAsTheyWere) {
  Surface surface(32, 4, 4);
  const Surface before = surface;
  // Slices 0-2 onto 1-3, columns 1-4 of R16 onto columns 2-5, rows 1-2 onto 0-1.
  CpuCopyBox(Format(DxgiFormat::R16Uint), surface.At({2, 0, 1, 6, 2, 4}), surface.From({1, 1, 0, 5, 3, 3}), true);
  Surface expected = before;
  for (u32 slice = 1; slice < 4; ++slice) {
    for (u32 row = 0; row < 2; ++row) {
      for (u32 byte = 4; byte < 12; ++byte) {
        expected.Byte(slice, row, byte) = before.bytes[(slice - 1) * 128 + (row + 1) * 32 + byte - 2];
      }
    }
  }
  EXPECT_EQ(surface.bytes, expected.bytes);
}

TEST(CpuCopyBox, CopiesBetweenSurfacesOfOtherPitchesAndLeavesTheRestAlone) {
  Surface destination(40, 6, 2);
  const Surface source(12, 4, 3);
  Surface expected = destination;
  CpuCopyBox(Format(DxgiFormat::R8Uint), destination.At({5, 1, 0, 15, 4, 2}), source.From({1, 0, 1, 0, 0, 0}), false);
  for (u32 slice = 0; slice < 2; ++slice) {
    for (u32 row = 0; row < 3; ++row) {
      for (u32 column = 0; column < 10; ++column) {
        expected.Byte(slice, row + 1, column + 5) = source.bytes[(slice + 1) * 48 + row * 12 + column + 1];
      }
    }
  }
  EXPECT_EQ(destination.bytes, expected.bytes);
}

TEST(CpuFillBox, FillsEveryElementOfTheBoxAndNothingElse) {
  Surface surface(16, 3, 2);
  Surface expected = surface;
  CpuFillBox(Format(DxgiFormat::R8G8B8A8Unorm), {1, 0, 1, 0}, surface.At({1, 1, 1, 3, 3, 2}));
  for (u32 row = 1; row < 3; ++row) {
    for (u32 column = 4; column < 12; column += 4) {
      for (u32 channel = 0; channel < 4; ++channel) {
        expected.Byte(1, row, column + channel) = std::byte(channel % 2 == 0 ? 0xFF : 0);
      }
    }
  }
  EXPECT_EQ(surface.bytes, expected.bytes);
}

TEST(CpuFillBox, OneBitElementsShareTheirBytes) {
  Surface surface(4, 1, 1);
  std::fill(surface.bytes.begin(), surface.bytes.end(), std::byte(0));
  CpuFillBox(Format(DxgiFormat::R1Unorm), {1, 0, 0, 0}, surface.At({3, 0, 0, 13, 1, 1}));
  EXPECT_EQ(surface.bytes, (std::vector<std::byte>{std::byte(0xF8), std::byte(0x1F), std::byte(0), std::byte(0)}));
}

TEST(CpuBox, AnEmptyBoxTouchesNothing) {
  Surface surface(16, 4, 1);
  const Surface before = surface;
  CpuCopyBox(Format(DxgiFormat::R32Uint), surface.At({2, 0, 0, 2, 4, 1}), surface.From({0, 0, 0, 0, 0, 0}), true);
  CpuFillBox(Format(DxgiFormat::R32Uint), {1, 1, 1, 1}, surface.At({0, 1, 0, 4, 1, 1}));
  EXPECT_EQ(surface.bytes, before.bytes);
}

}  // namespace
}  // namespace qor
