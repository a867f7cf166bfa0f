// Moving texel data between mapped surfaces on the CPU. Neither routine maps, flushes or converts formats: the callers
// hand them mappings of their own, with boxes in elements (blocks, for the compressed formats).
#pragma once

#include <cstddef>

#include "driver/formats/format_info.h"
#include "interface/d3d12/handles.h"

namespace qor {

// A box of a mapped subresource. Right, bottom and back are exclusive.
template <typename Byte>
struct MappedBox {
  Byte* base = nullptr;
  ddi::Box box{};
  u32 rowPitch = 0;
  u32 slicePitch = 0;
};

// The source box gives only its corner: the destination box gives the extent. With `mayOverlap` the two may be boxes
// of one subresource, and overlapping rows and slices move as with memmove.
void CpuCopyBox(const FormatInfo& format, const MappedBox<std::byte>& destination,
                const MappedBox<const std::byte>& source, bool mayOverlap);

// Packs `value` into every element of the box.
void CpuFillBox(const FormatInfo& format, const Rgba& value, const MappedBox<std::byte>& destination);

}  // namespace qor
