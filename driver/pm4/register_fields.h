// The fields of registers, in a namespace for each register.
#pragma once

#include "common/bits.h"

namespace qor::pm4 {

// Registers hold the addresses of surfaces, rings and programs in units of 256 bytes.
inline constexpr u32 kBaseAddressShift = 8;
constexpr u32 BaseOf(u64 address) { return Low32(address >> kBaseAddressShift); }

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

namespace depth_render_override {
inline constexpr BitField kHierDepth{0, 2};
inline constexpr BitField kHierStencil0{2, 2};
inline constexpr BitField kHierStencil1{4, 2};
inline constexpr u32 kForceOff = 2;  // in any of those three
inline constexpr BitField kRetestWorkaround{12};
}  // namespace depth_render_override

namespace stencil_reference {
inline constexpr BitField kReference{0, 8};
inline constexpr BitField kReadMask{8, 8};
inline constexpr BitField kWriteMask{16, 8};
inline constexpr BitField kStep{24, 8};  // of the incrementing and decrementing operations
}  // namespace stencil_reference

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

// Of both colour and depth targets.
namespace target_view {
inline constexpr BitField kFirstSlice{0, 11};
inline constexpr BitField kLastSlice{13, 11};
inline constexpr BitField kReadOnlyPlanes{24, 2};  // depth, stencil
}  // namespace target_view

namespace target_slice {
inline constexpr BitField kLastTile{0, 22};
}  // namespace target_slice

namespace color_pitch {
inline constexpr BitField kLastTile{0, 11};
inline constexpr BitField kFragmentMaskLastTile{20, 11};
}  // namespace color_pitch

enum class ColorNumberType : u32 { Unorm = 0, Snorm = 1, Uint = 4, Sint = 5, Srgb = 6, Float = 7 };

namespace color_info {
inline constexpr BitField kFormat{2, 5};
inline constexpr BitField kLinearGeneral{7};
inline constexpr BitField kNumberType{8, 3};
inline constexpr BitField kComponentSwap{11, 2};
inline constexpr BitField kFastClear{13};
inline constexpr BitField kFragmentCompression{14};
inline constexpr BitField kBlendClamp{15};
inline constexpr BitField kBlendBypass{16};
inline constexpr BitField kTruncate{18};
inline constexpr BitField kLinearClearMask{19};
inline constexpr BitField kSkipReadCode{20, 3};
inline constexpr BitField kDiscardCode{23, 3};
inline constexpr BitField kCompression{28};
inline constexpr BitField kClearMaskAddressing{29, 2};
}  // namespace color_info

namespace color_attributes {
inline constexpr BitField kTileIndex{0, 5};
inline constexpr BitField kFragmentMaskTileIndex{5, 5};
inline constexpr BitField kFragmentMaskBankHeight{10, 2};
inline constexpr BitField kLog2CoverageSamples{12, 3};
inline constexpr BitField kLog2Fragments{15, 2};
inline constexpr BitField kAlphaIsOne{17};
}  // namespace color_attributes

namespace color_compression_control {
inline constexpr BitField kMaxUncompressedBlock{2, 2};  // log2 of its bytes, less 6
}  // namespace color_compression_control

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

namespace depth_render_control {
inline constexpr BitField kClearPlanes{0, 2};  // what is drawn to them marks its tiles as cleared
inline constexpr BitField kUncompressedStencil{5};
inline constexpr BitField kUncompressedDepth{6};
}  // namespace depth_render_control

namespace depth_tiling {
inline constexpr BitField kTileMode{4, 4};
inline constexpr BitField kPipeConfig{8, 5};
inline constexpr BitField kBankWidth{13, 2};
inline constexpr BitField kBankHeight{15, 2};
inline constexpr BitField kMacroAspect{17, 2};
inline constexpr BitField kBanks{19, 2};
}  // namespace depth_tiling

namespace depth_info {
inline constexpr BitField kFormat{0, 2};
inline constexpr BitField kLog2Samples{2, 2};
inline constexpr BitField kTileSplit{13, 3};
inline constexpr BitField kTileIndex{20, 3};
inline constexpr BitField kDecompressPlanes{23, 4};
inline constexpr BitField kExpandedClear{27};
inline constexpr BitField kHierDepth{29};
inline constexpr BitField kRangePrecision{31};
}  // namespace depth_info

namespace stencil_info {
inline constexpr BitField kFormat{0};
inline constexpr BitField kTileSplit{13, 3};
inline constexpr BitField kTileIndex{20, 3};
inline constexpr BitField kExpandedClear{27};
inline constexpr BitField kNoHierStencil{29};
}  // namespace stencil_info

namespace depth_size {
inline constexpr BitField kLastTileAcross{0, 11};
inline constexpr BitField kLastTileDown{11, 11};
}  // namespace depth_size

namespace depth_bias_format {
inline constexpr BitField kNegatedBits{0, 8};
inline constexpr BitField kIsFloat{8};
}  // namespace depth_bias_format

namespace hier_depth_surface {
inline constexpr BitField kLinear{0};
inline constexpr BitField kFullCache{1};
inline constexpr BitField kTextureCompatible{17};
}  // namespace hier_depth_surface

}  // namespace qor::pm4
