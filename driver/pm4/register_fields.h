// The fields of registers, in a namespace for each register.
#pragma once

#include "common/register_fields.h"

namespace qor::pm4 {

using namespace reg::fields;

// Either corner of any scissor.
namespace scissor {
inline constexpr BitField kX{0, 15};
inline constexpr BitField kY{16, 15};
inline constexpr BitField kIgnoreWindowOffset{31};  // of the top-left corner
inline constexpr u32 kFarthestCorner = kX(16384) | kY(16384);
}  // namespace scissor

// Which part of the chip the writes of configuration registers go to.
namespace engine_select {
inline constexpr BitField kArray{8, 8};
inline constexpr BitField kEngine{16, 8};
inline constexpr BitField kAllArrays{29};
inline constexpr BitField kAllInstances{30};
inline constexpr BitField kAllEngines{31};
}  // namespace engine_select

enum class PrimitiveType : u32 {
  None = 0,
  PointList = 1,
  LineList = 2,
  LineStrip = 3,
  TriangleList = 4,
  TriangleStrip = 6,
  PatchList = 9,
  LineListAdjacency = 10,
  LineStripAdjacency = 11,
  TriangleListAdjacency = 12,
  TriangleStripAdjacency = 13,
  RectangleList = 17,
  Type19 = 19,
};

namespace primitive_type {
inline constexpr BitField kType{0, 6};
}  // namespace primitive_type

// How the primitives of a draw are dealt out to the shader engines.
namespace primitive_grouping {
inline constexpr BitField kLastPrimitive{0, 16};  // the size of a group, less one
inline constexpr BitField kPartialVertexWaves{16};
inline constexpr BitField kSwitchAtEndOfDraw{17};
inline constexpr BitField kPartialExportWaves{18};
inline constexpr BitField kSwitchAtEndOfInstance{19};
inline constexpr BitField kDistributorSwitchesAtEndOfDraw{20};
inline constexpr BitField kGroupsPerWave{28, 4};
}  // namespace primitive_grouping

namespace hull_config {
inline constexpr BitField kPatchCount{0, 8};
inline constexpr BitField kInputControlPoints{8, 6};
inline constexpr BitField kOutputControlPoints{14, 6};
}  // namespace hull_config

namespace count_control {
inline constexpr BitField kExactCounts{1};
}  // namespace count_control

namespace scratch_ring {
inline constexpr BitField kWaves{0, 12};
inline constexpr BitField kWaveKiB{12, 13};
}  // namespace scratch_ring

// Of the two item sizes and the three stream offsets.
inline constexpr BitField kRingItemDwords{0, 15};

namespace factor_ring_size {
inline constexpr BitField kDwords{0, 16};
}  // namespace factor_ring_size

namespace hull_buffers {
inline constexpr BitField kCount{0, 9};
inline constexpr BitField kGranularity{9, 2};
}  // namespace hull_buffers

namespace tessellation_distribution {
inline constexpr BitField kLinePatches{0, 8};
inline constexpr BitField kTrianglePatches{8, 8};
inline constexpr BitField kQuadPatches{16, 8};
inline constexpr BitField kSplitFactor{24, 5};
}  // namespace tessellation_distribution

// How a pixel shader hands a colour to its target.
enum class ColorExportFormat : u32 {
  None = 0,
  Red32 = 1,
  RedAlpha32 = 3,
  Float16 = 4,
  Unorm16 = 5,
  Snorm16 = 6,
  Uint16 = 7,
  Sint16 = 8,
  All32 = 9,
};

namespace depth_bias_format {
inline constexpr BitField kNegatedBits{0, 8};
inline constexpr BitField kIsFloat{8};
}  // namespace depth_bias_format

}  // namespace qor::pm4
