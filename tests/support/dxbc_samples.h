// Shaders for the tests that go through every job or every opcode.
#pragma once

#include <filesystem>

#include "common/dxbc/container.h"
#include "common/dxbc/opcodes.h"
#include "tests/support/dxbc_builder.h"

namespace qor::test {

dxbc::Container LoadDxbc(const std::filesystem::path& path);

// The hardware layer's default pixel shader, from its version token on: it writes its first input's x, and has no
// return.
inline constexpr u32 kDefaultPixelShader[] = {0x00000040, 0x0000000E, 0x04000063, 0x00101012, 0x00000000,
                                              0x00000001, 0x03000065, 0x00102012, 0x00000000, 0x05000036,
                                              0x00102012, 0x00000000, 0x0010100A, 0x00000000};

// Operands for any opcode but a declaration: bindings where its name asks for them, temporaries elsewhere.
std::vector<DxbcArg> PlausibleOperands(DxbcBuilder& program, const dxbc::OpcodeInfo& info, bool shared);

// The ways in which a program can name its resources.
struct BindingForm {
  u32 minor;
  bool extended, shared;
};
inline constexpr BindingForm kBindingForms[] = {{0, false, false}, {0, true, true}, {0, true, false}, {1, true, false}};

}  // namespace qor::test
