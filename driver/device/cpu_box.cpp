#include "driver/device/cpu_box.h"

#include <cstring>

namespace qor {
namespace {

// Formats of one bit per element keep eight elements in a byte.
bool IsBitFormat(const FormatInfo& format) { return format.bitsPerElement == 1; }

u64 ColumnOffset(const FormatInfo& format, u32 column) {
  return IsBitFormat(format) ? column / 8 : u64(column) * (format.bitsPerElement / 8);
}

u64 RowBytes(const FormatInfo& format, const ddi::Box& box) {
  const u32 width = box.right - box.left;
  return IsBitFormat(format) ? width / 8 : u64(width) * (format.bitsPerElement / 8);
}

template <typename Byte>
Byte* RowStart(const FormatInfo& format, const MappedBox<Byte>& surface, u32 slice, u32 row) {
  return surface.base + u64(slice) * surface.slicePitch + u64(row) * surface.rowPitch +
         ColumnOffset(format, surface.box.left);
}

// Walks `count` indices from 0, or from the last one down.
template <typename Step>
void Walk(u32 count, bool downward, Step step) {
  for (u32 index = 0; index < count; ++index) step(downward ? count - 1 - index : index);
}

}  // namespace

void CpuCopyBox(const FormatInfo& format, const MappedBox<std::byte>& destination,
                const MappedBox<const std::byte>& source, bool mayOverlap) {
  const ddi::Box& to = destination.box;
  const ddi::Box& from = source.box;
  if (to.right <= to.left || to.bottom <= to.top || to.back <= to.front) return;
  const u64 rowBytes = RowBytes(format, to);
  const u32 rows = to.bottom - to.top;
  const bool wholeSlices = destination.rowPitch == source.rowPitch && destination.rowPitch == rowBytes;
  Walk(to.back - to.front, mayOverlap && from.front < to.front, [&](u32 slice) {
    std::byte* target = RowStart(format, destination, to.front + slice, to.top);
    const std::byte* origin = RowStart(format, source, from.front + slice, from.top);
    if (wholeSlices) {
      std::memmove(target, origin, rows * rowBytes);
      return;
    }
    Walk(rows, mayOverlap && from.top < to.top, [&](u32 row) {
      std::memmove(target + u64(row) * destination.rowPitch, origin + u64(row) * source.rowPitch, rowBytes);
    });
  });
}

void CpuFillBox(const FormatInfo& format, const Rgba& value, const MappedBox<std::byte>& destination) {
  const ddi::Box& box = destination.box;
  const u32 elementBytes = format.bitsPerElement / 8;
  for (u32 slice = box.front; slice < box.back; ++slice) {
    for (u32 row = box.top; row < box.bottom; ++row) {
      std::byte* element = RowStart(format, destination, slice, row);
      if (!IsBitFormat(format)) {
        for (u32 column = box.left; column < box.right; ++column, element += elementBytes) format.Pack(value, element);
        continue;
      }
      for (u32 column = box.left; column < box.right; ++column) {
        format.Pack(value, element, column % 8);
        if (column % 8 == 7) ++element;
      }
    }
  }
}

}  // namespace qor
