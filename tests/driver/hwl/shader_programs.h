// Small QORIL programs for the hardware layer's shaders, translated from DXBC that is put together here.
#pragma once

#include <string_view>
#include <vector>

#include "common/types.h"

namespace qor::test {

struct VertexInputDecl {
  u32 components;
  u32 inputRegister;
  std::string_view mask = {};  // the channels declared, where they are not the first `components`
};

// Copies each input to the output of the same number; output 0 is the position. The program reads its inputs from
// registers, which a fetch subroutine fills.
std::vector<u32> VertexShaderIl(const std::vector<VertexInputDecl>& inputs);
// Writes one colour to target 0.
std::vector<u32> PixelShaderIl();
// Writes constants to targets 0 and 1.
std::vector<u32> PixelShaderOfTwoTargetsIl();
// Copies sample 0 of multisampled texture 0 to target 0, reading the sample's fragment through the texture's fragment
// mask.
std::vector<u32> PixelShaderReadingFragmentMasksIl();
// A group of 64 threads that does nothing.
std::vector<u32> ComputeShaderIl();

}  // namespace qor::test
