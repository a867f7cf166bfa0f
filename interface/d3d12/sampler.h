// Sampler descriptions.
#pragma once

#include "common/bits.h"
#include "interface/d3d12/handles.h"

namespace qor::ddi {

enum class AddressMode : u32 { Wrap = 1, Mirror, Clamp, Border, MirrorOnce };
enum class StaticBorderColor : u32 { TransparentBlack, OpaqueBlack, OpaqueWhite };

// The fields of a filter word.
namespace filter {
enum class Type : u32 { Point, Linear };
enum class Reduction : u32 { Standard, Comparison, Minimum, Maximum };
inline constexpr BitField kMip{0, 2};
inline constexpr BitField kMagnify{2, 2};
inline constexpr BitField kMinify{4, 2};
inline constexpr BitField kAnisotropic{6};
inline constexpr BitField kReduction{7, 2};
}  // namespace filter

// What samplers in descriptor heaps and static samplers have in common.
struct SamplerState {
  u32 filter;
  AddressMode addressU, addressV, addressW;
  float mipLodBias;
  u32 maxAnisotropy;
  CompareFunc compareFunc;
};

struct SamplerDesc {
  SamplerState state;
  float borderColor[4];
  float minLod, maxLod;
};
static_assert(sizeof(SamplerDesc) == 52);

}  // namespace qor::ddi
