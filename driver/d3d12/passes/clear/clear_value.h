// Turns a clear value into the bits of one element of a format.
#pragma once

#include "driver/d3d12/resource/view_format.h"

namespace qor {

using ClearColor = std::array<float, 4>;
using PackedElement = std::array<u32, 4>;

// Red, green, blue and alpha, each converted to the format's number type and put where the format stores it.
PackedElement PackClearColor(const ClearColor& color, ViewFormat format);
// The low bits of each value, in the order of the components in memory.
PackedElement PackClearIntegers(const std::array<u32, 4>& values, FormatClass formatClass);

// What a pixel program must export for a target of this type to store the colour.
std::array<u32, 4> ExportedClearColor(const ClearColor& color, ViewFormat format);

}  // namespace qor
