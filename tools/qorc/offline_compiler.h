// A compiler instance that takes shaders on their own, set up as the driver would set it up for a pipeline.
#pragma once

#include <memory>
#include <string>
#include <utility>

#include "driver/d3d12/pipeline/layout/stage_layout.h"
#include "driver/d3d12/pipeline/shader/compile_client.h"
#include "tools/qorc/invented_bindings.h"

namespace qor::qorc {

class OfflineCompiler {
 public:
  static constexpr u32 kFirstGeneration = 13;
  static constexpr u32 kLastGeneration = 16;
  static constexpr u32 kFirstGenerationWith16Bits = 15;

  // The chip that a generation's code is made for.
  static ChipId ChipOf(u32 generation);

  // A limit of 0 leaves the file as the generation has it.
  OfflineCompiler(u32 generation, sc::SCOptimizationLevel level, CompilerConfig::RegisterLimits limits = {},
                  const CompilerConfig::Tuning& tuning = {});
  // Compiles as a device's client with this configuration does.
  explicit OfflineCompiler(const CompilerConfig& config);
  OfflineCompiler(const OfflineCompiler&) = delete;
  ~OfflineCompiler();

  // False on failure. The result and its code last until the next compile.
  // The expanded layout gives each register its own place, as the layered road names registers and not ranges.
  [[nodiscard]] bool Compile(std::span<const u32> program, const InventedBindings& bindings,
                             const sc::SCDiagnostics* diagnostics = nullptr, LayoutMode mode = LayoutMode::Ranges);
  const sc::SCShaderResult& Result() const { return shader_->result; }
  std::string DescribeFailure() const;
  // The last failure was the fault of the compiler, not of the shader.
  bool FailedInternally() const;

 private:
  HwlZuCompileClient client_;
  sc::SCCompiler* compiler_;
  sc::SCResultCode code_{};
  std::unique_ptr<CompiledShader> shader_;
};

}  // namespace qor::qorc
