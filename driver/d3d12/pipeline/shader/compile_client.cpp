/*
 * Runs the shader compiler for the driver, with a pool of compiler instances that are reused
 * between compiles. CompilerConfig::For sets the options and register limits for a chip, and
 * ReadDeveloperSettings then adjusts the parts meant for the application's shaders. Compile
 * borrows an instance, fills in the chip description and the output buffers, runs it, reports a
 * failure and gives the instance back. The lock guards the pool and its count but isn't held
 * during a compile, so several threads can compile at once, each on its own instance.
 */
#include "driver/d3d12/pipeline/shader/compile_client.h"

#include <cassert>
#include <cstdio>

#include "driver/d3d12/device/gpu_settings.h"
#include "driver/d3d12/pipeline/layout/stage_layout.h"
#include "driver/d3d12/pipeline/shader/program_registers.h"
#include "driver/formats/chip_config.h"
#include "driver/services/settings/settings_source.h"
#include "driver/services/system/text.h"
#include "driver/shader/compile_options.h"
#include "driver/shader/compiler_callbacks.h"
#include "platform/process.h"

namespace qor {
namespace {

using namespace sc;

// A compile that is retried asks again for the same buffer.
void* AllocateOutputBuffer(void*, u32 size, SCOutputBufferDesc* buffer) {
  if (!buffer) return nullptr;
  // The earlier buffer goes first, so a retry neither leaks it nor keeps its contents. The address
  // must therefore be one that DriverFree may take, even on the first call.
  DriverFree(buffer->address);
  buffer->address = DriverAlloc(size);
  // A failed allocation leaves a size of 0, so address and size agree.
  buffer->size = buffer->address ? size : 0;
  return buffer->address;
}

SCClientCallbacks MakeCallbacks(u32 generationCode, void* client) {
  // Starts from the common heap and file callbacks and replaces only what this client does
  // differently.
  SCClientCallbacks callbacks = HeapAndFileCallbacks();
  // The compiler clears what it takes. Clearing it here as well cost a tenth of a small shader's compile.
  callbacks.allocate = [](void*, u32 size, u32) { return DriverAllocUninitialized(size); };
  callbacks.generationCode = generationCode;
  callbacks.handle = client;
  callbacks.allocateOutputBuffer = AllocateOutputBuffer;
  return callbacks;
}

void Log(void*, std::string_view heading, std::string_view text) {
  std::fprintf(stderr, "; %.*s\n%.*s\n", int(heading.size()), heading.data(), int(text.size()), text.data());
}

// The compiler's reason goes to whoever debugs the application: a line of it, and with the setting all it has.
void ReportFailure(SCResultCode code, const SCCompiler& compiler, bool inFull) {
  const std::string_view result = SCDescribeResult(code), detail = SCDescribeLastFailure(compiler);
  if (inFull) Log(nullptr, result, detail);
  std::array<char, 512> line;
  // Only the first line of the detail is used. If there is no line break, find gives npos and the
  // minimum picks the whole length.
  BoundedFormat(line, "the compiler refused the shader: %.*s: %.*s", int(result.size()), result.data(),
                int(std::min<size_t>(detail.find('\n'), detail.size())), detail.data());
  platform::WriteDebugOutput(line.data());
}

// NAME[,NAME...], by the names that the compiler gives its options.
Status ReadOptionList(std::string_view setting, std::string_view names, CompilerConfig::OptionList& list) {
  // For "a,b" the start goes 0, 2, 4 and the loop ends, as 4 is past the length of 3. Because the
  // test is <=, an empty list or a trailing comma yields an empty name, which is looked up like
  // any other.
  for (size_t start = 0; start <= names.size();) {
    const size_t end = std::min(names.find(',', start), names.size());
    const std::string_view name = names.substr(start, end - start);
    const std::optional<u32> option = SCFindOption(name);
    if (!option) {
      std::fprintf(stderr, "%.*s: no compiler option is called \"%.*s\"\n", int(setting.size()), setting.data(),
                   int(name.size()), name.data());
      return Status::InvalidArgument;
    }
    // The list has a fixed capacity, so this has to come before the write. Options accepted before
    // an error stay in the list.
    if (list.count == list.numbers.size()) {
      std::fprintf(stderr, "%.*s: more than %zu options\n", int(setting.size()), setting.data(), list.numbers.size());
      return Status::InvalidArgument;
    }
    list.numbers[list.count++] = *option;
    start = end + 1;
  }
  return Status::Ok;
}

constexpr SCDiagnostics kLogEveryPass{.dumps = SCDumpForm::MiddleIr | SCDumpForm::MachineIr, .dump = Log};

}  // namespace

CompilerConfig CompilerConfig::For(ChipId chip, const HwlZuSettings& settings, SCOptimizationLevel level) {
  const ChipConfig& config = ChipConfigOf(chip);
  // Both sets of limits start out as these. Only the application's are lowered later, so the
  // driver's own shaders keep the full hardware limits.
  const RegisterLimits hardware{
      .vector = ChipConfig::kVectorRegisterCount,
      .scalar = settings.fixedScalarRegisterCount ? kFixedScalarRegisterCount : ChipConfig::kScalarRegisterCount};
  const CompileOptionChoice workarounds[] = {
      {SCOption_ULVO_STORE_COALESCE_WORKAROUND_BUG452151, settings.storeCoalesceWorkaround},
      {SCOption_VINU_WRKQ523206_SMEM_RANGE_CHECK, settings.scalarRangeCheckWorkaround},
  };
  return {.generationCode = CompilerGenerationOf(chip),
          .options = MakeCompileOptions({.chip = chip, .level = level, .choices = workarounds}),
          .engineCount = config.engineCount,
          .hardwareLimits = hardware,
          .applicationLimits = hardware};
}

// Only a setting that is present and 0 turns optimization off. Read has to succeed as well,
// because `level` is 0 before it too.
SCOptimizationLevel CompilerConfig::DeveloperLevel(const SettingsSource& registry) {
  u32 level = 0;
  return registry.Read(compiler_setting::kLevel.name, level) && level == 0 ? SCOptimizationLevel::O0
                                                                           : SCOptimizationLevel::O2;
}

// Expects a configuration from For, whose limits it can lower but not raise: a setting above the
// hardware's count changes nothing.
Status CompilerConfig::ReadDeveloperSettings(const SettingsSource& registry) {
  using namespace compiler_setting;
  RegisterLimits& limits = applicationLimits;
  if (u32 limit = 0; registry.Read(kVectorRegisters.name, limit)) limits.vector = std::min(limits.vector, limit);
  if (u32 limit = 0; registry.Read(kScalarRegisters.name, limit)) limits.scalar = std::min(limits.scalar, limit);
  registry.Read(kLogFailures.name, logFailures);
  registry.Read(kLogPasses.name, logPasses);
  registry.Read(kLdsSpillDwords.name, applicationTuning.ldsSpillDwords);
  registry.Read(kInlineDepth.name, applicationTuning.inlineDepth);
  for (auto [setting, list] : {std::pair{&kEnable, &enabledOptions}, {&kDisable, &disabledOptions}}) {
    std::string_view names;
    if (!registry.Read(setting->name, names)) continue;
    // An unknown option name fails the whole call, though the settings read before it stay
    // applied.
    if (const Status status = ReadOptionList(setting->name, names, *list); status != Status::Ok) return status;
  }
  return Status::Ok;
}

// Flattens the sources into one entry per component and replaces the list's contents. Values that
// don't fill a vector of four are dropped: of 10 values, 8 are listed, and value 6 becomes
// component 2 of vector 1.
Status BuildConstantValueList(std::span<const ConstantValueSource> sources, Vector<SCConstantValue>& list) {
  constexpr u32 kComponents = 4;
  size_t total = 0;
  for (const ConstantValueSource& source : sources) total += source.values.size() / kComponents * kComponents;
  list.Clear();
  if (!list.Reserve(total)) return Status::OutOfMemory;
  for (const ConstantValueSource& source : sources) {
    for (u32 vector = 0; vector < source.values.size() / kComponents; ++vector) {
      for (u32 component = 0; component < kComponents; ++component) {
        const SCConstantValue value{.slot = source.slot,
                                    .vector = vector,
                                    .component = component,
                                    .value = source.values[vector * kComponents + component]};
        // Can't fail, since the exact total was reserved above.
        [[maybe_unused]] const bool reserved = list.PushBack(value);
      }
    }
  }
  return Status::Ok;
}

// The callbacks hold this object's address, and each compiler is created with a pointer to them,
// so the client must not move while compilers exist.
HwlZuCompileClient::HwlZuCompileClient(const CompilerConfig& config)
    : config_(config), callbacks_(MakeCallbacks(config.generationCode, this)) {}

HwlZuCompileClient::~HwlZuCompileClient() {
  // Reaches only the idle compilers, so each compile has to be over before the client goes.
  for (SCCompiler* compiler : idle_) SCDestroyCompiler(compiler);
}

// Makes one compiler ahead of time, so that a compiler that can't be created shows up here and not
// at the first shader. The room reserved first lets the pool keep it.
Status HwlZuCompileClient::Init() {
  if (!idle_.Reserve(1)) return Status::OutOfMemory;
  SCCompiler* compiler = AcquireCompiler();
  if (!compiler) return Status::NoCompiler;
  ReturnCompiler(compiler);
  return Status::Ok;
}

SCCompiler* HwlZuCompileClient::AcquireCompiler() {
  LockGuard guard(lock_);
  if (!idle_.empty()) {
    // Takes the one returned last. A new one is made only when none is idle, so the pool grows to
    // the largest number of compiles that ran at once.
    SCCompiler* compiler = idle_.Back();
    idle_.PopBack();
    return compiler;
  }
  SCCompiler* compiler = SCCreateCompiler(&callbacks_, this, kCompilerAllocationFlags);
  if (compiler) ++liveCount_;
  return compiler;
}

void HwlZuCompileClient::ReturnCompiler(SCCompiler* compiler) {
  LockGuard guard(lock_);
  // If the pool can't grow, the compiler is destroyed and leaves the count, and a later compile
  // creates another.
  if (idle_.PushBack(compiler)) return;
  SCDestroyCompiler(compiler);
  --liveCount_;
}

u64 HwlZuCompileClient::LiveCount() {
  LockGuard guard(lock_);
  // Counts the compilers in use as well as the idle ones.
  return liveCount_;
}

Status HwlZuCompileClient::Compile(std::span<const u32> program, const HwlZuDescriptorLayout& layout,
                                   CompiledShader& shader) {
  SCCompiler* compiler = AcquireCompiler();
  if (!compiler) return Status::OutOfMemory;
  SCDiagnostics diagnostics = config_.logPasses ? kLogEveryPass : SCDiagnostics{};
  // Developer options reach only the application's shaders, so an experiment can't change the
  // driver's own. Logging of passes applies to both.
  if (shader.owner == ShaderOwner::Application) {
    diagnostics.enabledOptions = config_.enabledOptions.Numbers();
    diagnostics.disabledOptions = config_.disabledOptions.Numbers();
  }
  const bool hasDiagnostics =
      config_.logPasses || !diagnostics.enabledOptions.empty() || !diagnostics.disabledOptions.empty();
  // The compiler gets null instead of an empty set of diagnostics when nothing was asked for.
  const SCResultCode code = CompileOn(compiler, program, layout, shader, hasDiagnostics ? &diagnostics : nullptr);
  const bool compiled = code == SCResultCode{};
  // Has to come before the compiler is returned: the reason is read from it, and another thread
  // could take it and start a new compile.
  if (!compiled) ReportFailure(code, *compiler, config_.logFailures);
  ReturnCompiler(compiler);
  return compiled ? Status::Ok : Status::CompilationFailed;
}

SCResultCode HwlZuCompileClient::CompileOn(SCCompiler* compiler, std::span<const u32> program,
                                           const HwlZuDescriptorLayout& layout, CompiledShader& shader,
                                           const SCDiagnostics* diagnostics) const {
  // Fills in the shader's own chip description, so fields that the caller set and that aren't
  // assigned here still reach the compiler.
  SCChipInfo& chip = shader.chip;
  chip.waveSize = ChipConfig::kWaveSize;
  chip.shaderEngineCount = config_.engineCount;
  const CompilerConfig::RegisterLimits& limits =
      shader.owner == ShaderOwner::Driver ? config_.hardwareLimits : config_.applicationLimits;
  chip.vgprLimit = limits.vector;
  chip.sgprLimit = limits.scalar;
  if (shader.owner == ShaderOwner::Application) {
    chip.tuning.ldsSpillDwords = config_.applicationTuning.ldsSpillDwords;
    chip.tuning.inlineDepth = config_.applicationTuning.inlineDepth;
  }
  chip.userDataLimit = kUserDataDwords;
  chip.resourceTable.entryCount = 256;
  chip.samplerTable.entryCount = 16;
  chip.constantBufferTable.entryCount = 15;
  chip.uavTable.entryCount = 1024;
  // Leaves pointers into `layout` in the chip description, so the layout has to outlive the
  // compile and any later use of those pointers.
  layout.Describe(chip);

  // The result points back into `shader`, whose buffers the compiler fills through
  // AllocateOutputBuffer. The shader must stay at its address until the compile is done.
  shader.result.codeBuffer = &shader.code;
  shader.result.dataBuffer = &shader.constantData;
  shader.result.geometry.copyProgram.codeBuffer = &shader.copyCode;
  const SCCompileInput input{.program = program,
                             .chipInfo = &chip,
                             .optionFlags = config_.options,
                             .constantValues = std::span(shader.constantValues),
                             .diagnostics = diagnostics};
  return SCCompileShader(compiler, &input, &shader.result);
}

}  // namespace qor
