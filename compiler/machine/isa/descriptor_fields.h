// The fields of the hardware's buffer, image and sampler descriptors that the compiler reads or patches.
#pragma once

#include "common/bits.h"
#include "common/descriptor_fields.h"

namespace qor::sc {

// A field of a descriptor: the dword that holds it, and its bits there.
struct DescriptorField {
  u8 dword;
  u8 offset;
  u8 width;

  constexpr BitField Bits() const { return {offset, width}; }
};

constexpr DescriptorField FieldOf(u8 dword, BitField bits) { return {dword, u8(bits.first), u8(bits.count)}; }

namespace descriptor_field {
inline constexpr DescriptorField kBufferStride = FieldOf(1, buffer_word1::kStride);
inline constexpr DescriptorField kBufferRecordCount{2, 0, 32};
inline constexpr DescriptorField kImageDataFormat = FieldOf(1, image_word1::kDataFormat);  // Zero in a null descriptor.
// The first and the last level.
inline constexpr DescriptorField kImageLevelRange =
    FieldOf(3, {image_word3::kBaseMip.first, image_word3::kBaseMip.count + image_word3::kLastMip.count});
inline constexpr DescriptorField kImageLog2Samples = FieldOf(3, image_word3::kLastMip);
inline constexpr DescriptorField kImageSamplePattern = FieldOf(4, image_word4::kSampleMaskCode);
inline constexpr DescriptorField kSamplerAnisotropy = FieldOf(0, sampler_word0::kLog2Anisotropy);
inline constexpr DescriptorField kSamplerBorderColor = FieldOf(3, sampler_word3::kBorderType);
}  // namespace descriptor_field

}  // namespace qor::sc
