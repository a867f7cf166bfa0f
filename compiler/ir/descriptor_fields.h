// The fields of the hardware's buffer, image and sampler descriptors that the compiler reads or patches.
#pragma once

#include "common/bits.h"

namespace qor::sc {

// A field of a descriptor: the dword that holds it, and its bits there.
struct DescriptorField {
  u8 dword;
  u8 offset;
  u8 width;

  constexpr BitField Bits() const { return {offset, width}; }
};

namespace descriptor_field {
inline constexpr DescriptorField kBufferStride{1, 16, 14};
inline constexpr DescriptorField kBufferRecordCount{2, 0, 32};
inline constexpr DescriptorField kImageDataFormat{1, 20, 6};  // Zero in a null descriptor.
inline constexpr DescriptorField kImageLevelRange{3, 12, 8};  // The first and the last level.
inline constexpr DescriptorField kImageLog2Samples{3, 16, 4};
inline constexpr DescriptorField kImageSamplePattern{4, 27, 4};
inline constexpr DescriptorField kSamplerAnisotropy{0, 9, 3};
inline constexpr DescriptorField kSamplerBorderColor{3, 30, 2};
}  // namespace descriptor_field

}  // namespace qor::sc
