// The answers to the runtime's capability queries.
#include <cstring>

#include "common/bits.h"
#include "driver/formats/layout/gpu_addressing.h"
#include "driver/services/ddi_adapter.h"

namespace qor {
namespace {

// A layout word holds the indices of two patterns, which the runtime counts from after its own.
constexpr BitField kFirstPattern{0, 7};
constexpr BitField kSecondPattern{7, 7};
// One layout for each value of the two 7-bit indices together, 2^14 = 16384.
constexpr u32 kLayoutCount = 1 << 14;
// Added to both indices of a layout word: 643 is 5 * 128 + 3, so it answers with patterns 259 and
// 261.
constexpr u32 kFirstDriverPattern = 256;

constexpr u32 kLowestFeatureLevel = 10;
constexpr u32 kSixteenBitPrecision = 2;

constexpr RowMajorLayoutCaps kRowMajorLayout{.rules = {{{8, 256, 64, 64}, {0xFFFF, 256, 128, 128}}}, .flags = 1};

// A larger buffer is accepted, and the bytes beyond the structure are left as they were. A smaller
// one is refused before anything is written.
template <typename Caps>
HResult AnswerIfRoom(const GetCapsArgs& args, const Caps& caps) {
  if (args.answerSize < sizeof(Caps)) return HResult::Unexpected;
  std::memcpy(args.answer, &caps, sizeof(Caps));
  return HResult::Ok;
}

template <typename Caps>
HResult AnswerExactly(const GetCapsArgs& args, const Caps& caps) {
  return args.answerSize == sizeof(Caps) ? AnswerIfRoom(args, caps) : HResult::Unexpected;
}

// Two queries share this type. Without input the answer is how many layouts and patterns there
// are, all zero when disabled; with input, which must point to a u32, it is the pair of patterns
// of that layout.
HResult AnswerTextureLayout(const GetCapsArgs& args, bool enabled, u32 patternCount) {
  if (!args.input)
    return AnswerIfRoom(args, enabled ? TextureLayoutCaps{kLayoutCount, patternCount} : TextureLayoutCaps{});
  const u32 layout = *static_cast<const u32*>(args.input);
  return AnswerIfRoom(args, LayoutPatternIndices{kFirstDriverPattern + kFirstPattern.Get(layout),
                                                 kFirstDriverPattern + kSecondPattern.Get(layout)});
}

HResult AnswerSwizzlePattern(const GetCapsArgs& args, std::span<const AddressEquation> equations) {
  const auto* index = static_cast<const u32*>(args.input);
  // The index is checked against the equations as it stands, with no kFirstDriverPattern taken
  // off, so it counts from zero.
  if (!index || *index >= equations.size()) return HResult::InvalidArg;
  const AddressEquation& equation = equations[*index];
  // Zeroed because an equation fills only its first `bitCount` bits; the rest of each term is
  // reported as 0.
  SwizzlePatternCaps caps{};
  for (u32 term = 0; term < AddressEquation::kMaxTerms; ++term) {
    for (u32 bit = 0; bit < equation.bitCount; ++bit) caps.terms[term][bit] = equation.terms[term][bit].Code();
  }
  return AnswerIfRoom(args, caps);
}

HResult AnswerRowMajorLayout(const GetCapsArgs& args) {
  const auto* query = static_cast<const RowMajorLayoutQuery*>(args.input);
  // Only unit 0 has an answer; a missing query fails in the same way as another unit.
  return query && query->unit == 0 ? AnswerIfRoom(args, kRowMajorLayout) : HResult::Fail;
}

}  // namespace

HResult DdiAdapter::GetCaps(const GetCapsArgs& args) const {
  // The patterns come from the first GPU's library, which is asked whatever the type of the query,
  // so it must exist before the first call.
  const std::span<const AddressEquation> equations = Addressing(0).library->Equations();
  switch (args.type) {
    case CapsType::TextureLayout:
      return AnswerTextureLayout(args, settings_.layoutPatternsEnable, u32(equations.size()));
    case CapsType::SwizzlePattern: return AnswerSwizzlePattern(args, equations);
    case CapsType::Memory: {
      // The answer is written before the setting is looked at. With virtual addressing off the
      // caller gets Fail, though a buffer of the right size has been filled.
      const HResult result = AnswerExactly(args, MemoryCaps{.ioCoherent = true});
      return settings_.virtualAddressingEnable ? result : HResult::Fail;
    }
    case CapsType::RowMajorLayout: return AnswerRowMajorLayout(args);
    case CapsType::Shader: {
      // Only the value 2 passes through; every other mode is reported as 0.
      const u32 minPrecision = settings_.minPrecisionMode == kSixteenBitPrecision ? kSixteenBitPrecision : 0;
      return AnswerExactly(args, ShaderCaps{minPrecision, {true, true, true, false}});
    }
    // The type is spelled out because AnswerExactly compares the buffer with its size; a wider
    // type would refuse callers that pass four bytes.
    case CapsType::Architecture: return AnswerExactly(args, u32{0});
    case CapsType::Options:
      return AnswerExactly(args,
                           OptionCaps{settings_.resourceBindingTier, 0, settings_.tiledResourceTier, {0, 1, 1, 2}});
    // The step counts up from 10, so a step of 1 answers 11.
    case CapsType::FeatureLevel: return AnswerExactly(args, kLowestFeatureLevel + MergeGpuFeatures().featureLevelStep);
    case CapsType::AddressBits:
      // Answered, but not vouched for.
      QOR_TRY(AnswerIfRoom(args, Log2(GpuInfo(0).maxGpuAddress + 1)));
      return HResult::NotImplemented;
    default: return HResult::NotImplemented;
  }
}

}  // namespace qor
