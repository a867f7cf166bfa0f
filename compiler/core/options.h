// The switches of the compiler's passes and rules.
#pragma once

#include <array>
#include <span>
#include <string_view>

#include "common/types.h"
#include "compiler/api/compile_input.h"

namespace qor::sc {

enum class Option : u16 {
#define QOR_OPTION(name, number, level, generations) name = number,
#include "compiler/core/options.def"
#undef QOR_OPTION
};
inline constexpr u32 kNumOptions = 270;

std::string_view NameOf(Option option);

enum class IfConversionMode : u8 { OnlyIfBetter = 0, Heuristic = 1, AlternateHeuristic = 2, Always = 3 };

class SCOptions {
 public:
  // Until flags are applied, no option is on.
  explicit SCOptions(u32 generation);

  // Enabled, and valid for the generation.
  bool Has(Option option) const { return on_[ToUnderlying(option)]; }

  // These hold until the next compile. An option that is not valid stays off.
  void Set(Option option, bool enabled = true);
  void Clear(Option option) { Set(option, false); }

  // Decides every option afresh from the flags of a compile's input.
  void ApplyFlags(std::span<const u32> flagWords);

  SCOptimizationLevel OptimizationLevel() const { return optimizationLevel_; }
  IfConversionMode IfConversion() const { return ifConversion_; }

 private:
  bool IsEnabledByLevel(Option option) const;
  bool IsValid(u32 number) const;

  u32 generation_;
  std::array<bool, kNumOptions> on_{};
  SCOptimizationLevel optimizationLevel_ = SCOptimizationLevel::O2;
  IfConversionMode ifConversion_ = IfConversionMode::Heuristic;
  bool scratchPromotionWithdrawn_ = false;
};

}  // namespace qor::sc
