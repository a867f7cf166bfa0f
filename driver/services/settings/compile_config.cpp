// Copies settings into the records of the compiler pool and the translator.
#include "driver/services/settings/compile_config.h"

#include "driver/services/ddi_device.h"
#include "driver/services/settings/setting_rules.h"
#include "driver/services/system/processors.h"

namespace qor {
namespace {

constexpr SettingsBlock kDefaults;

const SettingsBlock& SettingsOf(const DdiDevice* device) { return device ? device->Settings() : kDefaults; }

void ReadAsyncCompileSettings(CompilePoolConfig& config, const DdiDevice& device) {
  constexpr u32 kProcessorsLeftToApplication = 2;
  const SettingsBlock& block = device.Settings();
  const u32 processors = GetProcessorCount(block.asyncCompileCoreKind);
  config.async = block.asyncCompileEnable && !device.Has(DeviceFlag::Shared) &&
                 !device.Has(DeviceFlag::SynchronousCompile) && processors > 1;
  config.workerCount = block.asyncCompileThreadCount;
  if (config.async && config.workerCount == 0) {
    config.workerCount = std::max(processors - kProcessorsLeftToApplication, 1u);
  }
  config.asyncStartDelay = block.asyncCompileStartDelay;
  config.asyncReordering = block.asyncCompileReordering;
}

}  // namespace

CompilePoolConfig GetCompilePoolConfig(const DdiDevice* device, ChipId chip) {
  const SettingsBlock& block = SettingsOf(device);
  CompilePoolConfig config{
      .chip = chip,
      .compilerUnavailable = device && device->Has(DeviceFlag::Shared),
      .threadSafe = device && device->IsThreadSafe(),
      .lazyCompilers = block.lazyCompilers,
      .fixedCompilerCount = block.fixedCompilerCount,
      .setting257 = block.setting257,
      .setting280 = block.setting280,
      .setting281 = block.setting281,
      .setting282 = block.setting282,
      .setting025 = block.setting025,
      .anisoDegree = block.anisoDegree,
      .optionValues = {block.compilerOptionValues0, block.compilerOptionValues1, block.compilerOptionValues2,
                       block.compilerOptionValues3, block.compilerOptionValues4, block.compilerOptionValues5},
      .optionMasks = {block.compilerOptionMask0, block.compilerOptionMask1, block.compilerOptionMask2,
                      block.compilerOptionMask3, block.compilerOptionMask4, block.compilerOptionMask5},
  };
  if (device) ReadAsyncCompileSettings(config, *device);
  return config;
}

HwlCompilePoolConfig GetHwlCompilePoolConfig(const DdiDevice* device, ChipId chip) {
  SettingsBlock block = SettingsOf(device);
  if (!device) ComputeChipConfig(block, chip);

  HwlCompilePoolConfig config{GetCompilePoolConfig(device, chip)};
  config.engineCount = block.engineCount;
  config.waveSize = block.waveSize;
  config.vectorRegisterCount = block.vectorRegisterCount;
  config.scalarRegisterCount = block.scalarRegisterCount;
  config.userDataRegisterCount = block.userDataRegisterCount;
  config.vectorRegisterLimit = block.vectorRegisterLimit;
  config.scalarRegisterLimit = block.scalarRegisterLimit;
  config.shortImageDescriptors = block.shortImageDescriptors;
  config.shaderConstantsSlot = block.shaderConstantsSlot;
  config.sampleDataSlot = block.sampleDataSlot;
  config.samplePositionsSlot = block.samplePositionsSlot;
  config.resourceTableSlot = block.resourceTableSlot;
  config.tessellationConstantsSlot = block.tessellationConstantsSlot;
  config.setting359 = block.setting359;
  config.setting436 = block.setting436;
  config.setting437 = block.setting437;
  config.setting440 = block.setting440;
  config.setting449 = block.setting449;
  config.settings455To462 = {block.setting455, block.setting456, block.setting457, block.setting458,
                             block.setting459, block.setting460, block.setting461, block.setting462};
  config.compilerFlag0 = device && device->CreateFlags().Has(CreateDeviceFlag::CompilerFlag0);
  config.compilerFlag1 = device && device->CreateFlags().Has(CreateDeviceFlag::CompilerFlag1);
  return config;
}

TranslatorSettings GetTranslatorOptions(const DdiDevice* device, bool isPixelStage) {
  const SettingsBlock& block = SettingsOf(device);
  return {
      .precisionMode = block.precisionMode,
      .msaaLoadMode = block.msaaLoadMode,
      .msaaLoadResourceLimit = block.msaaLoadResourceLimit,
      .multiplyMode = block.multiplyMode,
      .sampleRateInterpolation = block.translatorStageMode == 2 && isPixelStage,
      .typedUavDeclMode = block.typedUavDeclMode,
      .minPrecision = block.minPrecisionMode == 2,
  };
}

}  // namespace qor
