// Compiled shaders for tests of pipelines, and the root signature of the jobs that have one constant buffer.
#pragma once

#include <fstream>

#include "host/runtime/pipeline.h"
#include "tests/driver/passes/pass_fixture.h"
#include "tests/support/test_files.h"

namespace qor::test {

// `name` is a path below tests/, without the extension.
inline Bytes ShaderFile(const std::string& name) {
  std::ifstream file(TestFile(name + ".dxbc"), std::ios::binary);
  return {std::istreambuf_iterator<char>(file), {}};
}

// The stages of one job; those that it lacks are empty.
struct JobShaders {
  explicit JobShaders(const std::string& job) : name("jobs/" + job) {}

  host::GraphicsPipelineDesc Desc() const {
    return {.vs = vs,
            .hs = hs,
            .ds = ds,
            .gs = gs,
            .ps = ps,
            .topologyType = !hs.empty() ? ddi::TopologyType::Patch : ddi::TopologyType::Point,
            .targetFormats = {DxgiFormat::R32G32B32A32Float}};
  }

  std::string name;
  Bytes vs = ShaderFile(name + ".vs"), hs = ShaderFile(name + ".hs"), ds = ShaderFile(name + ".ds"),
        gs = ShaderFile(name + ".gs"), ps = ShaderFile(name + ".ps");
};

inline host::RootSignature FourConstants(host::Device& device) {
  ddi::RootParameter parameter{.type = ddi::RootParameterType::Constants};
  parameter.constants = {0, 0, 4};
  return {device, {&parameter, 1}, ddi::RootSignatureFlag::AllowStreamOutput};
}

}  // namespace qor::test
