// The settings that the compiler pool and the DXBC translator get, as records of their own.
#pragma once

#include <array>

#include "interface/adapter_info.h"

namespace qor {

class DdiDevice;

struct CompilePoolConfig {
  ChipId chip;
  bool compilerUnavailable = false;  // on a shared device
  bool threadSafe = false;

  bool async = false;
  u32 workerCount = 0;
  u32 asyncStartDelay = 0;  // the workers start only after so many compilations
  bool asyncReordering = false;
  bool lazyCompilers = false;
  u32 fixedCompilerCount = 0;

  bool setting257 = false;
  bool setting280 = false;
  bool setting281 = false;
  bool setting282 = false;
  bool setting025 = false;
  u32 anisoDegree = 0;
  // Each bit of a mask forces a compiler option to that bit of the value.
  std::array<u32, 6> optionValues{};
  std::array<u32, 6> optionMasks{};

  bool operator==(const CompilePoolConfig&) const = default;
};

struct HwlCompilePoolConfig : CompilePoolConfig {
  u32 engineCount = 0;
  u32 waveSize = 0;
  u32 vectorRegisterCount = 0;
  u32 scalarRegisterCount = 0;
  u32 userDataRegisterCount = 0;
  u32 vectorRegisterLimit = 0;  // 0: none, as for the next
  u32 scalarRegisterLimit = 0;
  bool shortImageDescriptors = false;

  u32 shaderConstantsSlot = 0;
  u32 sampleDataSlot = 0;
  u32 samplePositionsSlot = 0;
  u32 resourceTableSlot = 0;
  u32 tessellationConstantsSlot = 0;

  u32 setting359 = 0;
  u32 setting436 = 0;
  u32 setting437 = 0;
  u32 setting440 = 0;
  bool setting449 = false;
  std::array<u32, 8> settings455To462{};
  bool compilerFlag0 = false;  // these two are the device's creation flags
  bool compilerFlag1 = false;

  bool operator==(const HwlCompilePoolConfig&) const = default;
};

struct TranslatorSettings {
  u32 precisionMode = 0;
  u32 msaaLoadMode = 0;
  u32 msaaLoadResourceLimit = 0;
  u32 multiplyMode = 0;
  bool sampleRateInterpolation = false;
  u32 typedUavDeclMode = 0;
  bool minPrecision = false;
};

// Without a device these three use the default settings.
CompilePoolConfig GetCompilePoolConfig(const DdiDevice* device, ChipId chip);
HwlCompilePoolConfig GetHwlCompilePoolConfig(const DdiDevice* device, ChipId chip);
TranslatorSettings GetTranslatorOptions(const DdiDevice* device, bool isPixelStage);

}  // namespace qor
