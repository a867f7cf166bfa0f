// The table of vertex formats.
#include "driver/shader/vertex_element.h"

#include <algorithm>

namespace qor {
namespace {

using il::DataLayout;
using enum il::NumberKind;

// Pipeline blobs keep positions in this table.
constexpr VertexFormatInfo kVertexFormats[] = {
    {DxgiFormat::R32G32B32A32Float, Float, DataLayout::X32Y32Z32W32, 4},
    {DxgiFormat::R32G32B32A32Uint, Uint, DataLayout::X32Y32Z32W32, 4},
    {DxgiFormat::R32G32B32A32Sint, Sint, DataLayout::X32Y32Z32W32, 4},
    {DxgiFormat::R32G32B32Float, Float, DataLayout::X32Y32Z32, 3},
    {DxgiFormat::R32G32B32Uint, Uint, DataLayout::X32Y32Z32, 3},
    {DxgiFormat::R32G32B32Sint, Sint, DataLayout::X32Y32Z32, 3},
    {DxgiFormat::R16G16B16A16Float, Float, DataLayout::X16Y16Z16W16, 4},
    {DxgiFormat::R16G16B16A16Unorm, Unorm, DataLayout::X16Y16Z16W16, 4},
    {DxgiFormat::R16G16B16A16Uint, Uint, DataLayout::X16Y16Z16W16, 4},
    {DxgiFormat::R16G16B16A16Snorm, Snorm, DataLayout::X16Y16Z16W16, 4},
    {DxgiFormat::R16G16B16A16Sint, Sint, DataLayout::X16Y16Z16W16, 4},
    {DxgiFormat::R32G32Float, Float, DataLayout::X32Y32, 2},
    {DxgiFormat::R32G32Uint, Uint, DataLayout::X32Y32, 2},
    {DxgiFormat::R32G32Sint, Sint, DataLayout::X32Y32, 2},
    {DxgiFormat::R10G10B10A2Unorm, Unorm, DataLayout::X10Y10Z10W2, 4},
    {DxgiFormat::R10G10B10A2Uint, Uint, DataLayout::X10Y10Z10W2, 4},
    {DxgiFormat::R11G11B10Float, Float, DataLayout::X11Y11Z10, 3},
    {DxgiFormat::R8G8B8A8Unorm, Unorm, DataLayout::X8Y8Z8W8, 4},
    {DxgiFormat::R8G8B8A8Uint, Uint, DataLayout::X8Y8Z8W8, 4},
    {DxgiFormat::R8G8B8A8Snorm, Snorm, DataLayout::X8Y8Z8W8, 4},
    {DxgiFormat::R8G8B8A8Sint, Sint, DataLayout::X8Y8Z8W8, 4},
    {DxgiFormat::R16G16Float, Float, DataLayout::X16Y16, 2},
    {DxgiFormat::R16G16Unorm, Unorm, DataLayout::X16Y16, 2},
    {DxgiFormat::R16G16Uint, Uint, DataLayout::X16Y16, 2},
    {DxgiFormat::R16G16Snorm, Snorm, DataLayout::X16Y16, 2},
    {DxgiFormat::R16G16Sint, Sint, DataLayout::X16Y16, 2},
    {DxgiFormat::R32Float, Float, DataLayout::X32, 1},
    {DxgiFormat::R32Uint, Uint, DataLayout::X32, 1},
    {DxgiFormat::R32Sint, Sint, DataLayout::X32, 1},
    {DxgiFormat::R8G8Unorm, Unorm, DataLayout::X8Y8, 2},
    {DxgiFormat::R8G8Uint, Uint, DataLayout::X8Y8, 2},
    {DxgiFormat::R8G8Snorm, Snorm, DataLayout::X8Y8, 2},
    {DxgiFormat::R8G8Sint, Sint, DataLayout::X8Y8, 2},
    {DxgiFormat::R16Float, Float, DataLayout::X16, 1},
    {DxgiFormat::R16Unorm, Unorm, DataLayout::X16, 1},
    {DxgiFormat::R16Uint, Uint, DataLayout::X16, 1},
    {DxgiFormat::R16Snorm, Snorm, DataLayout::X16, 1},
    {DxgiFormat::R16Sint, Sint, DataLayout::X16, 1},
    {DxgiFormat::R8Unorm, Unorm, DataLayout::X8, 1},
    {DxgiFormat::R8Uint, Uint, DataLayout::X8, 1},
    {DxgiFormat::R8Snorm, Snorm, DataLayout::X8, 1},
    {DxgiFormat::R8Sint, Sint, DataLayout::X8, 1},
    {DxgiFormat::B8G8R8A8Unorm, Unorm, DataLayout::X8Y8Z8W8, 4, true},
    {DxgiFormat::B8G8R8X8Unorm, Unorm, DataLayout::X8Y8Z8W8, 3, true},
};
// None is both the number of entries and the result of a failed search, so the two have to agree.
// A new format goes at the end of the table, where it leaves the earlier numbers as they are, and
// None grows by one with it.
static_assert(std::size(kVertexFormats) == ToUnderlying(VertexFormat::None));

}  // namespace

// The number is the entry's position, found by a linear search: R32G32B32A32Float gives 0 and
// R11G11B10Float 16. For a format that is not in the table the search ends one past the last
// entry, at 44, which is None; a caller that wants to refuse such a format has to compare with
// that.
VertexFormat ToVertexFormat(DxgiFormat format) {
  return VertexFormat(std::ranges::find(kVertexFormats, format, &VertexFormatInfo::format) - kVertexFormats);
}

// None, or a larger number, gives an empty description and no access beyond the table. That
// description has zero channels, so a vertex fetch that uses it loads nothing from the buffer and
// the input reads as the defaults (0, 0, 0, 1).
VertexFormatInfo GetVertexFormatInfo(VertexFormat format) {
  return format < VertexFormat::None ? kVertexFormats[ToUnderlying(format)] : VertexFormatInfo{};
}

}  // namespace qor
