// The fields of buffer, image and sampler descriptors, by the word that holds them: what the driver and the compiler
// write and the GPU reads.
#pragma once

#include "common/bits.h"

namespace qor {

// Word 3 of both buffer and image descriptors begins with four of these.
enum class HwSelect : u32 { Zero = 0, One = 1, X = 4, Y, Z, W };
constexpr BitField SelectField(u32 component) { return {3 * component, 3}; }
inline constexpr BitField kAllSelects{0, 12};
inline constexpr u32 kIdentitySelects = SelectField(0)(HwSelect::X) | SelectField(1)(HwSelect::Y) |
                                        SelectField(2)(HwSelect::Z) | SelectField(3)(HwSelect::W);

// Word 0 is the low half of the address and word 2 the record count.
namespace buffer_word1 {
inline constexpr BitField kAddressHigh{0, 16};
inline constexpr BitField kStride{16, 14};
inline constexpr BitField kSwizzled{31};
}  // namespace buffer_word1

namespace buffer_word3 {
inline constexpr BitField kNumberFormat{12, 3};
inline constexpr BitField kDataFormat{15, 4};
inline constexpr BitField kSwizzleElementSize{19, 2};  // log2 of its bytes, less 1
inline constexpr BitField kSwizzleThreads{21, 2};      // log2, less 3
inline constexpr BitField kAddThreadId{23};
}  // namespace buffer_word3

// Words 0 and 7 are the addresses of the texels and of their metadata, in units of 256 bytes.
inline constexpr u32 kImageAddressShift = 8;

namespace image_word1 {
inline constexpr BitField kAddressHigh{0, 8};
inline constexpr BitField kMinLod{8, 12};
inline constexpr BitField kDataFormat{20, 6};
inline constexpr BitField kNumberFormat{26, 4};
}  // namespace image_word1

namespace image_word2 {
inline constexpr BitField kLastColumn{0, 14};
inline constexpr BitField kLastRow{14, 14};
}  // namespace image_word2

// Every image type has the top bit of its field set; a buffer's descriptor has none.
enum class HwImageType : u32 {
  Buffer = 0,
  Image1D = 8,
  Image2D,
  Image3D,
  Cube,
  Array1D,
  Array2D,
  Multisample2D,
  MultisampleArray2D
};

namespace image_word3 {
inline constexpr BitField kBaseMip{12, 4};
inline constexpr BitField kLastMip{16, 4};  // of a multisampled image: log2 of its samples
inline constexpr BitField kTileIndex{20, 5};
inline constexpr BitField kPadMips{25};
inline constexpr BitField kType{28, 4};
}  // namespace image_word3

namespace image_word4 {
inline constexpr BitField kLastLayer{0, 13};
inline constexpr BitField kLastPitchColumn{13, 14};
inline constexpr BitField kSampleMaskCode{27, 4};
}  // namespace image_word4

namespace image_word5 {
inline constexpr BitField kFirstSlice{0, 13};
inline constexpr BitField kLastSlice{13, 13};
}  // namespace image_word5

namespace image_word6 {
inline constexpr BitField kTiledMinLod{0, 12};  // the most detailed mip of a tiled resource that reads may reach
inline constexpr BitField kMetadataEnable{21};  // word 7 holds the address of the metadata
inline constexpr BitField kAlphaIsHighest{22};
}  // namespace image_word6

namespace sampler_word0 {
inline constexpr BitField kAddressU{0, 3};
inline constexpr BitField kAddressV{3, 3};
inline constexpr BitField kAddressW{6, 3};
inline constexpr BitField kLog2Anisotropy{9, 3};
inline constexpr BitField kCompareFunc{12, 3};
inline constexpr BitField kReduction{29, 2};
inline constexpr BitField kCompatibilityMode{31};
}  // namespace sampler_word0

namespace sampler_word1 {
inline constexpr BitField kMinLod{0, 12};
inline constexpr BitField kMaxLod{12, 12};
}  // namespace sampler_word1

namespace sampler_word2 {
inline constexpr BitField kLodBias{0, 14};
inline constexpr BitField kMagnifyFilter{20, 2};
inline constexpr BitField kMinifyFilter{22, 2};
inline constexpr BitField kVolumeFilter{24, 2};
inline constexpr BitField kMipFilter{26, 2};
inline constexpr BitField kPrecisionBits{28, 3};  // always set
inline constexpr BitField kCompatibilityMode{31};
}  // namespace sampler_word2

namespace sampler_word3 {
inline constexpr BitField kPaletteIndex{0, 12};
inline constexpr BitField kBorderType{30, 2};
}  // namespace sampler_word3

}  // namespace qor
