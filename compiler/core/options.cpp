// How the optimisation level, the client's flags and the chip's generation decide the options.
#include "compiler/core/options.h"

#include "common/bits.h"
#include "compiler/api/compile_input.h"
#include "compiler/api/entry.h"

namespace qor::sc {
namespace {

// The lowest optimisation level that enables an option.
enum Level : u8 { O0, O1, O2, Never };

// Sets of generations, a bit for each.
constexpr u32 Span(u32 first, u32 last) { return LowMask(last + 1) & ~LowMask(first); }
constexpr u32 Only(u32 generation) { return Span(generation, generation); }
constexpr u32 All = Span(1, 16);
constexpr u32 None = 0;

// Generations 8 and 9 take only the options that every generation has, those below this number.
constexpr u32 kBaseOptionCount = 108;
constexpr u32 kBaseOptionsOnly = Span(8, 9);

struct OptionInfo {
  std::string_view name;
  Level level;
  u32 generations;
};

constexpr OptionInfo kOptions[] = {
#define QOR_OPTION(name, number, level, generations) {#name, level, generations},
#include "compiler/core/options.def"
#undef QOR_OPTION
};
static_assert(std::size(kOptions) == kNumOptions);

enum Effect : u8 { Disable, Enable };

struct FlagEffect {
  SCOptionFlag flag;
  Effect effect;
  Option option;
};

constexpr FlagEffect kFlagEffects[] = {
#define QOR_FLAG_EFFECT(flag, effect, option) {flag, effect, Option::option},
#include "compiler/core/option_flag_effects.def"
#undef QOR_FLAG_EFFECT
};

// The last flag that is set decides.
constexpr std::pair<SCOptionFlag, IfConversionMode> kIfConversionFlags[] = {
    {SCOption_NO_IF_CONVERSION, IfConversionMode::OnlyIfBetter},
    {SCOption_IF_CONVERSION_GUARANTEE, IfConversionMode::OnlyIfBetter},
    {SCOption_IF_CONVERSION_HEURISTIC, IfConversionMode::Heuristic},
    {SCOption_IF_CONVERSION_HEURISTIC_OGL, IfConversionMode::AlternateHeuristic},
    {SCOption_IF_CONVERSION_ALWAYS, IfConversionMode::Always},
};

}  // namespace

std::string_view NameOf(Option option) { return kOptions[ToUnderlying(option)].name; }

std::optional<u32> SCFindOption(std::string_view name) {
  for (u32 number = 0; number < kNumOptions; ++number) {
    if (kOptions[number].name == name) return number;
  }
  return std::nullopt;
}

SCOptions::SCOptions(u32 generation) : generation_(generation) {}

void SCOptions::Set(Option option, bool enabled) {
  const u32 number = ToUnderlying(option);
  on_[number] = enabled && IsValid(number);
}

bool SCOptions::IsValid(u32 number) const {
  if ((kBaseOptionsOnly & Only(generation_)) != 0 && number >= kBaseOptionCount) return false;
  return (kOptions[number].generations & Only(generation_)) != 0;
}

bool SCOptions::IsEnabledByLevel(Option option) const {
  if (option == Option::UntypedRawBuffers && generation_ == 13) return false;
  if (option == Option::PromoteScratchArrays && scratchPromotionWithdrawn_) return false;
  return kOptions[ToUnderlying(option)].level <= ToUnderlying(optimizationLevel_);
}

void SCOptions::ApplyFlags(std::span<const u32> flagWords) {
  optimizationLevel_ = SCOptimizationLevelOf(flagWords);
  for (u32 number = 0; number < kNumOptions; ++number) Set(Option(number), IsEnabledByLevel(Option(number)));

  for (const auto& [flag, effect, option] : kFlagEffects) {
    if (SCTestOptionBit(flagWords, flag)) Set(option, effect == Enable);
  }

  ifConversion_ = IfConversionMode::Heuristic;
  for (const auto& [flag, mode] : kIfConversionFlags) {
    if (SCTestOptionBit(flagWords, flag)) ifConversion_ = mode;
  }

  // This flag acts on the instance's later compiles, not on the one that carries it.
  if (SCTestOptionBit(flagWords, SCOption_DISABLE_SCRATCH_TO_ARRAY)) scratchPromotionWithdrawn_ = true;
}

}  // namespace qor::sc
