// The way from the Direct3D 12 objects to the shader compiler.
#pragma once

#include "compiler/api/compile_input.h"
#include "compiler/api/entry.h"
#include "compiler/api/shader_result.h"
#include "driver/d3d12/pipeline/stage.h"
#include "driver/formats/chip_config.h"
#include "driver/services/heap.h"
#include "driver/services/lock.h"
#include "driver/services/settings/compiler_settings.h"
#include "interface/adapter_info.h"
#include "interface/status.h"

namespace qor {

class HwlZuDescriptorLayout;
class SettingsSource;
struct HwlZuSettings;

// What a GPU's compiles have in common.
struct CompilerConfig {
  // Everything that follows from the chip is found here, so that every client that names the chip (the driver, or a
  // tool that compiles without a device) compiles to the same code. The chip must be one that the driver serves.
  static CompilerConfig For(ChipId chip, const HwlZuSettings& settings,
                            sc::SCOptimizationLevel level = sc::SCOptimizationLevel::O2);

  // compiler_setting::kLevel; level 2 without it.
  static sc::SCOptimizationLevel DeveloperLevel(const SettingsSource& registry);
  // The other values of compiler_setting. Fails on a name that is no compiler option.
  Status ReadDeveloperSettings(const SettingsSource& registry);

  struct RegisterLimits {
    u32 vector = 0;
    u32 scalar = 0;
  };

  // For the application's shaders; 0 leaves the choice to the compiler.
  struct Tuning {
    u32 ldsSpillDwords = 0;  // The LDS that a compute shader may spill to.
    u32 inlineDepth = 0;     // The deepest call whose subroutine is inlined, short ones aside.
  };

  // Compiler options by the numbers of SCFindOption.
  struct OptionList {
    std::span<const u32> Numbers() const { return std::span(numbers).first(count); }

    std::array<u32, compiler_setting::kMaxOptionNames> numbers{};
    u32 count = 0;
  };

  u32 generationCode = 0;
  sc::SCOptionWords options{};
  u32 engineCount = 0;
  RegisterLimits hardwareLimits;
  RegisterLimits applicationLimits;
  bool logFailures = false;
  bool logPasses = false;
  Tuning applicationTuning;
  OptionList enabledOptions;  // For the application's shaders.
  OptionList disabledOptions;
};

// Constants of one buffer slot that are known when the pipeline is made: whole vectors of four components.
struct ConstantValueSource {
  u32 slot = 0;
  std::span<const u32> values;
};

// Every component of every whole vector of the sources, slot by slot, in the compiler's form.
Status BuildConstantValueList(std::span<const ConstantValueSource> sources, Vector<sc::SCConstantValue>& list);

// The compiler's result, with the buffers that it asked for. It is too large for the stack.
struct CompiledShader {
  struct Buffer : sc::SCOutputBufferDesc {
    Buffer() : SCOutputBufferDesc{} {}
    Buffer(const Buffer&) = delete;
    ~Buffer() { DriverFree(address); }
    std::span<const std::byte> Bytes() const { return {static_cast<const std::byte*>(address), size}; }
  };

  sc::SCChipInfo chip{};  // the caller's part of the request
  Vector<sc::SCConstantValue> constantValues;
  ShaderOwner owner = ShaderOwner::Application;
  sc::SCShaderResult result{};
  Buffer code, constantData;
  Buffer copyCode;  // of a geometry shader's copy shader
};

// Thread-safe. Compiler instances are reused, and a new one is made whenever none is idle.
class HwlZuCompileClient {
 public:
  explicit HwlZuCompileClient(const CompilerConfig& config);
  ~HwlZuCompileClient();

  // Makes the first instance.
  Status Init();

  // `shader.chip` says what only the pipeline knows, the hardware stage above all; the rest of it is filled here.
  Status Compile(std::span<const u32> program, const HwlZuDescriptorLayout& layout, CompiledShader& shader);
  // The same on an instance of the caller's, who wants to know more about it.
  sc::SCResultCode CompileOn(sc::SCCompiler* compiler, std::span<const u32> program,
                             const HwlZuDescriptorLayout& layout, CompiledShader& shader,
                             const sc::SCDiagnostics* diagnostics) const;

  // Null when memory runs out.
  sc::SCCompiler* AcquireCompiler();
  void ReturnCompiler(sc::SCCompiler* compiler);
  // The instances made and not yet destroyed, lent or idle.
  u64 LiveCount();

  const CompilerConfig& Config() const { return config_; }

 private:
  const CompilerConfig config_;
  const sc::SCClientCallbacks callbacks_;
  Lock lock_;
  Vector<sc::SCCompiler*> idle_;
  u64 liveCount_ = 0;
};

}  // namespace qor
