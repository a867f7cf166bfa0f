// The fields of the GPU's registers (common/registers.h), in a namespace for each register: the driver packs them and
// the software GPU unpacks them.
#pragma once

#include "common/bits.h"

namespace qor::reg {
inline namespace fields {

// Registers hold the addresses of surfaces, rings and programs in units of 256 bytes.
inline constexpr u32 kBaseAddressShift = 8;
constexpr u32 BaseOf(u64 address) { return Low32(address >> kBaseAddressShift); }
constexpr u64 AddressOf(u32 base) { return u64{base} << kBaseAddressShift; }

// Of the fields of a colour target's and a depth target's registers that name planes.
inline constexpr u32 kDepthPlane = 1, kStencilPlane = 2;

// Colour and depth targets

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
inline constexpr BitField kFormat{2, 5};  // 0 leaves the target unbound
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

// The clear mask keeps one word for each block of 128 bytes.
namespace clear_mask_slice {
inline constexpr BitField kLastBlock{0, 14};
}  // namespace clear_mask_slice

// Of the target mask and the shader mask: the channels written, four bits for each colour target.
constexpr BitField TargetChannels(u32 target) { return {4 * target, 4}; }

namespace blend_control {
inline constexpr BitField kColorSource{0, 5};
inline constexpr BitField kColorOp{5, 3};
inline constexpr BitField kColorDestination{8, 5};
inline constexpr u32 kAlphaShift = 16;  // the same three fields again
inline constexpr BitField kSeparateAlpha{29};
inline constexpr BitField kEnable{30};
}  // namespace blend_control

enum class ColorMode : u32 {
  Disabled = 0,
  Normal = 1,
  EliminateFastClear = 2,
  Resolve = 3,
  ExpandFragmentMask = 5,
  Decompress = 6,
};

namespace color_control {
inline constexpr u32 kCopySource = 0xCC;  // the raster operation
inline constexpr BitField kDegamma{3};    // targets of four 8-bit normalised channels are stored as sRGB
inline constexpr BitField kMode{4, 3};
inline constexpr BitField kRasterOp{16, 8};
}  // namespace color_control

namespace depth_render_control {
inline constexpr BitField kClearPlanes{0, 2};  // what is drawn to them marks its tiles as cleared
inline constexpr BitField kUncompressedStencil{5};
inline constexpr BitField kUncompressedDepth{6};
}  // namespace depth_render_control

namespace depth_render_override {
inline constexpr BitField kHierDepth{0, 2};
inline constexpr BitField kHierStencil0{2, 2};
inline constexpr BitField kHierStencil1{4, 2};
inline constexpr u32 kForceOff = 2;  // in any of those three
inline constexpr BitField kRetestWorkaround{12};
}  // namespace depth_render_override

namespace depth_tiling {
inline constexpr BitField kArrayMode{4, 4};  // as a tile mode register's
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
inline constexpr BitField kTileIndex{20, 3};  // generation 13 only; the later ones spell the tiling out
inline constexpr BitField kDecompressPlanes{23, 4};
inline constexpr BitField kExpandedClear{27};
inline constexpr BitField kHierDepth{29};
inline constexpr BitField kRangePrecision{31};
}  // namespace depth_info

namespace stencil_info {
inline constexpr BitField kFormat{0};  // 0 leaves the target without stencil
inline constexpr BitField kTileSplit{13, 3};
inline constexpr BitField kTileIndex{20, 3};
inline constexpr BitField kExpandedClear{27};
inline constexpr BitField kNoHierStencil{29};
}  // namespace stencil_info

namespace depth_size {
inline constexpr BitField kLastTileAcross{0, 11};
inline constexpr BitField kLastTileDown{11, 11};
}  // namespace depth_size

namespace hier_depth_surface {
inline constexpr BitField kFixedBlock{0};  // the large-surface layout, of slices of a whole number of blocks
inline constexpr BitField kFullCache{1};
inline constexpr BitField kTextureCompatible{17};
}  // namespace hier_depth_surface

namespace depth_control {
inline constexpr BitField kStencilEnable{0};
inline constexpr BitField kDepthEnable{1};
inline constexpr BitField kDepthWrite{2};
inline constexpr BitField kDepthFunc{4, 3};
inline constexpr BitField kTwoSidedStencil{7};
inline constexpr BitField kFrontStencilFunc{8, 3};
inline constexpr BitField kBackStencilFunc{20, 3};
}  // namespace depth_control

// The operations of a face, in this order: stencil fails, both pass, depth fails.
namespace stencil_ops {
inline constexpr BitField kFail{0, 4};
inline constexpr BitField kPass{4, 4};
inline constexpr BitField kDepthFail{8, 4};
inline constexpr u32 kBackFaceShift = 12;  // the same three fields again
}  // namespace stencil_ops

namespace stencil_reference {
inline constexpr BitField kReference{0, 8};
inline constexpr BitField kReadMask{8, 8};
inline constexpr BitField kWriteMask{16, 8};
inline constexpr BitField kStep{24, 8};  // of the incrementing and decrementing operations
}  // namespace stencil_reference

}  // namespace fields
}  // namespace qor::reg
