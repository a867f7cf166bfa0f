// The registry values by which a developer asks the compiler for less: level 0 for every shader; for the application's
// shaders alone fewer registers, spilling to the LDS, calls kept as calls and options switched on or off; and logs on
// the standard error.
#pragma once

#include "driver/formats/chip_config.h"
#include "driver/services/settings/known_settings.h"

namespace qor {

namespace compiler_setting {

inline constexpr u32 kLevels[] = {0, 2};
inline constexpr u32 kMaxLdsSpillDwords = 65536 / sizeof(u32);  // the LDS of a compute unit of the larger generations
inline constexpr u32 kMaxInlineDepth = 32;                      // the deepest nesting of calls that a program may have
inline constexpr u32 kMaxOptionNames = 32;                      // in one of kEnable and kDisable

inline constexpr KnownSetting kLevel{"CompilerLevel", SettingForm::Unsigned, 0, 2, kLevels};
inline constexpr KnownSetting kVectorRegisters{"CompilerVectorRegisters", SettingForm::Unsigned, 1,
                                               ChipConfig::kVectorRegisterCount};
inline constexpr KnownSetting kScalarRegisters{"CompilerScalarRegisters", SettingForm::Unsigned, 1,
                                               ChipConfig::kScalarRegisterCount};
inline constexpr KnownSetting kLdsSpillDwords{"CompilerLdsSpillDwords", SettingForm::Unsigned, 0, kMaxLdsSpillDwords};
inline constexpr KnownSetting kInlineDepth{"CompilerInlineDepth", SettingForm::Unsigned, 1, kMaxInlineDepth};
inline constexpr KnownSetting kLogFailures{"CompilerLogFailures", SettingForm::Truth};
inline constexpr KnownSetting kLogPasses{"CompilerLogPasses", SettingForm::Truth};
inline constexpr KnownSetting kEnable{"CompilerEnable", SettingForm::OptionNames};
inline constexpr KnownSetting kDisable{"CompilerDisable", SettingForm::OptionNames};

}  // namespace compiler_setting

}  // namespace qor
