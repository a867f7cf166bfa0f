#include "driver/d3d12/pipeline/graphics/built_in_pixel_shaders.h"

namespace qor {
namespace {

// QORIL, an instruction a line.
// clang-format off
constexpr u32 kPassThrough[] = {
    0x00000006, 0x00010200,                                      // a pixel shader
    0x0000007E, 0x00610000, 0x00000001,                          // dcl_input v0.x
    0x0006007D, 0x00620000, 0x00000001,                          // dcl_output o0.x
    0x00000047, 0x00441000, 0x00000001, 0x00610000, 0x00000000,  // mov r4096.x, v0.x
    0x00000047, 0x00620000, 0x00000001, 0x00041000,              // mov o0.x, r4096
    0x00000028,                                                  // end
};

constexpr u32 kWhite[] = {
    0x00000006, 0x00010200,                                                  // a pixel shader
    0x0006007D, 0x00620000, 0x00000055,                                      // dcl_output o0
    0x00000079, 0x00200000, 0x3F800000, 0x3F800000, 0x3F800000, 0x3F800000,  // dcl_literal l0, 1, 1, 1, 1
    0x00000047, 0x00220000, 0x00200000,                                      // mov o0, l0
    0x00000028,                                                              // end
};
// clang-format on

}  // namespace

bool BuiltInPixelShaders::Init() { return passThrough.tokens.Append(kPassThrough) && white.tokens.Append(kWhite); }

}  // namespace qor
