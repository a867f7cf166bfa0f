// The GPU programs of the driver's own passes.
#pragma once

#include <array>
#include <span>

#include "common/types.h"

namespace qor {

enum class PassProgram : u32 {
#define QOR_PROGRAM(name, ...) name,
#include "driver/d3d12/passes/programs/programs.def"
#undef QOR_PROGRAM
  Count
};

struct Extent3D {
  u32 width = 1, height = 1, depth = 1;

  bool IsEmpty() const { return width == 0 || height == 0 || depth == 0; }
  bool operator==(const Extent3D&) const = default;
};

// Where the standard swizzle puts the elements of a level, as the programs read it: the log2 of a tile's width, height
// and depth in bytes 0 to 2 of the first word, the tiles in a row of tiles and in a slab of them, and for an array the
// tiles of one slice.
using SwizzledTiles = std::array<u32, 4>;

// DXBC, from the version token on.
std::span<const u32> CodeOf(PassProgram program);

// A row of more groups than a dispatch can have is folded into a near-square.
Extent3D ComputeGroupCounts(PassProgram program, Extent3D threads);
// The threads in a row of the grid that runs `threads` in one dimension.
u32 FoldedRowWidth(PassProgram program, u32 threads);

}  // namespace qor
