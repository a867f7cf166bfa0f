// Shaders for the tests that go through every job or every opcode.
#pragma once

#include <filesystem>

#include "common/dxbc/container.h"
#include "common/dxbc/opcodes.h"
#include "tests/support/dxbc_builder.h"

namespace qor::test {

dxbc::Container LoadDxbc(const std::filesystem::path& path);

// Operands for any opcode but a declaration: bindings where its name asks for them, temporaries elsewhere.
std::vector<DxbcArg> PlausibleOperands(DxbcBuilder& program, const dxbc::OpcodeInfo& info, bool shared);

// The ways in which a program can name its resources.
struct BindingForm {
  u32 minor;
  bool extended, shared;
};
inline constexpr BindingForm kBindingForms[] = {{0, false, false}, {0, true, true}, {0, true, false}, {1, true, false}};

}  // namespace qor::test
