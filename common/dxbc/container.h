// Takes a DXBC container, as the HLSL compiler writes it, apart into the program and its signatures.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "common/dxbc/tokens.h"

namespace qor::dxbc {

enum class ComponentType : u32 { Unknown, Uint, Sint, Float };

struct SignatureElement {
  static constexpr u32 kNoRegister = ~0u;  // depth, coverage and the like

  std::string semantic;
  u32 semanticIndex = 0;
  // In the numbering of the program's declarations, which is also the driver interface's: each tessellation factor has
  // a name of its own, and render targets, depth and coverage have none.
  SystemValue systemValue = SystemValue::Undefined;
  ComponentType componentType = ComponentType::Unknown;
  u32 reg = 0;
  u8 mask = 0;
  u32 stream = 0;
  MinPrecision minPrecision = MinPrecision::Default;
};

// "pixel", "compute" and so on; "unknown" for a type past the last.
std::string_view ProgramTypeName(ProgramType type);

struct Container {
  std::vector<u32> program;  // from the version token on, as long as its length token says
  std::vector<SignatureElement> inputs;
  std::vector<SignatureElement> outputs;
  std::vector<SignatureElement> patchConstants;

  ProgramType Type() const { return VersionToken(program[0]).Type(); }
};

// None if the bytes are not a well-formed container with a program; then `fault`, when given, says what is wrong
// and where ("chunk 2 (SHEX) of 900 bytes runs past the end of the container"). The checksum is not examined.
std::optional<Container> ParseContainer(std::span<const u8> bytes, std::string* fault = nullptr);

}  // namespace qor::dxbc
