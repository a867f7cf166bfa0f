// How the DXBC targets read their input.
#pragma once

#include <cstring>

#include "common/dxbc/container.h"

namespace qor::test {

// What is no container is taken for a bare program, with some vertex attributes to read.
inline dxbc::Container ReadFuzzedShader(std::span<const u8> bytes) {
  constexpr u32 kAttributes = 8;
  if (std::optional<dxbc::Container> container = dxbc::ParseContainer(bytes)) return std::move(*container);
  dxbc::Container bare;
  bare.program.resize(bytes.size() / sizeof(u32));
  if (!bare.program.empty()) std::memcpy(bare.program.data(), bytes.data(), bare.program.size() * sizeof(u32));
  for (u32 reg = 0; reg < kAttributes; ++reg) bare.inputs.push_back({.reg = reg});
  return bare;
}

}  // namespace qor::test
