/*
 * Compiles a program with the driver's own compile client, for one chip chosen for each
 * generation. The constructor builds the configuration and borrows a compiler from the client, and
 * the destructor gives it back. Each Compile finds the stage from the program, builds a descriptor
 * layout from the invented bindings and replaces the shader of the previous call.
 */
#include "tools/qorc/offline_compiler.h"

#include <stdexcept>

#include "driver/d3d12/device/gpu_settings.h"
#include "driver/d3d12/pipeline/layout/stage_layout.h"

namespace qor::qorc {
namespace {

CompilerConfig ConfigFor(u32 generation, sc::SCOptimizationLevel level, CompilerConfig::RegisterLimits limits,
                         const CompilerConfig::Tuning& tuning) {
  const ChipId chip = OfflineCompiler::ChipOf(generation);
  CompilerConfig config = CompilerConfig::For(chip, HwlZuSettings::ForChip(chip), level);
  // Zero leaves the chip's limit, and another value can only lower it: against 256, a request of
  // 128 gives 128 and one of 300 gives 256.
  if (limits.vector) config.applicationLimits.vector = std::min(config.applicationLimits.vector, limits.vector);
  if (limits.scalar) config.applicationLimits.scalar = std::min(config.applicationLimits.scalar, limits.scalar);
  config.applicationTuning = tuning;
  return config;
}

// A vertex or domain shader is taken to feed the rasterizer.
std::pair<PipelineStage, sc::SCHardwareStage> StagesOf(il::ShaderType type) {
  switch (type) {
    case il::ShaderType::Pixel: return {PipelineStage::Pixel, sc::SCHardwareStage::Pixel};
    case il::ShaderType::Geometry: return {PipelineStage::Geometry, sc::SCHardwareStage::Geometry};
    case il::ShaderType::Compute: return {PipelineStage::Compute, sc::SCHardwareStage::Compute};
    case il::ShaderType::Hull: return {PipelineStage::Hull, sc::SCHardwareStage::Hull};
    case il::ShaderType::Domain: return {PipelineStage::Domain, sc::SCHardwareStage::Vertex};
    default: return {PipelineStage::Vertex, sc::SCHardwareStage::Vertex};
  }
}

}  // namespace

// The table is indexed without a check, so the caller keeps the generation in range, as the
// --generation flag does. A new generation needs an entry here, in order.
ChipId OfflineCompiler::ChipOf(u32 generation) {
  using enum ChipFamily;
  constexpr ChipId kChips[] = {{F110, 0}, {F120, 20}, {F130, 20}, {F135, 33}};
  return kChips[generation - kFirstGeneration];
}

OfflineCompiler::OfflineCompiler(u32 generation, sc::SCOptimizationLevel level, CompilerConfig::RegisterLimits limits,
                                 const CompilerConfig::Tuning& tuning)
    : OfflineCompiler(ConfigFor(generation, level, limits, tuning)) {}

OfflineCompiler::OfflineCompiler(const CompilerConfig& config) : client_(config), compiler_(client_.AcquireCompiler()) {
  // A throw here skips the destructor, so a null compiler is never returned to the client.
  if (!compiler_) throw std::runtime_error("cannot create the compiler");
}

OfflineCompiler::~OfflineCompiler() { client_.ReturnCompiler(compiler_); }

bool OfflineCompiler::Compile(std::span<const u32> program, const InventedBindings& bindings,
                              const sc::SCDiagnostics* diagnostics, LayoutMode mode) {
  // Reads the second token, so the program must have at least two.
  const auto [stage, hardwareStage] = StagesOf(il::ShaderTypeOf(program[1]));
  // The description points to this table, which therefore has to live until Build returns.
  ddi::RootParameter table;
  HwlZuDescriptorLayout layout;
  if (layout.Build(bindings.Describe(table), stage, mode) != Status::Ok) throw std::bad_alloc();

  shader_ = std::make_unique<CompiledShader>();
  shader_->chip.hardwareStage = hardwareStage;
  // No pipeline names the render targets' formats, so each one gets the same export format.
  shader_->chip.exportFormats.fill(sc::SCExportFormat::RGBA32);
  code_ = client_.CompileOn(compiler_, program, layout, *shader_, diagnostics);
  return code_ == sc::SCResultCode{};
}

std::string OfflineCompiler::DescribeFailure() const {
  std::string text(sc::SCDescribeResult(code_));
  if (const std::string_view detail = sc::SCDescribeLastFailure(*compiler_); !detail.empty()) {
    text.append(": ").append(detail);
  }
  return text;
}

// Tests the wording of the compiler's message, so a change to that prefix changes the answer.
bool OfflineCompiler::FailedInternally() const { return sc::SCDescribeLastFailure(*compiler_).starts_with("Internal"); }

}  // namespace qor::qorc
