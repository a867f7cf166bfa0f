// A condition is tried on a few values of each class, which between them stand in every order that the classes allow.
#include "compiler/middle/simplify/conditions.h"

#include "common/one_of.h"
#include "compiler/ir/evaluate.h"
#include "compiler/middle/simplify/source_queries.h"

namespace qor::sc {
namespace {

constexpr i32 kSamples[] = {-3, -2, -1, 0, 1, 2};

constexpr bool IsAllOnes(ValueClasses classes) {
  return classes.kind == NumberKind::Integer && classes.range == RangeClass::MinusOne;
}

constexpr bool IsInClass(i32 sample, ValueClasses classes) {
  // All ones has no neighbour between itself and zero, so it stands for itself.
  if (IsAllOnes(classes)) return sample == -1;
  switch (classes.sign) {
    case SignClass::Negative: return sample < 0;
    case SignClass::NonPositive: return sample <= 0;
    case SignClass::Zero: return sample == 0;
    case SignClass::NonZero: return sample != 0;
    case SignClass::NonNegative: return sample >= 0;
    case SignClass::Positive: return sample > 0;
    case SignClass::NotAllOnes: return sample != -1;
    case SignClass::Unknown: break;
  }
  return true;
}

class Samples {
 public:
  constexpr Samples() = default;
  constexpr explicit Samples(ValueClasses classes) {
    const bool isFloat = classes.kind == NumberKind::Float;
    for (const i32 sample : kSamples) {
      if (IsInClass(sample, classes)) bits_[count_++] = isFloat ? FloatBits(float(sample)) : u32(sample);
    }
    if (isFloat && IsOneOf(classes.sign, SignClass::Unknown, SignClass::NonZero)) bits_[count_++] = kFoldedNaN;
  }

  const u32* begin() const { return bits_.data(); }
  const u32* end() const { return begin() + count_; }

 private:
  std::array<u32, std::size(kSamples) + 1> bits_{};
  u32 count_ = 0;
};

// The samples depend on the kind, the sign, and for an integer whether it is all ones: those of every such class are
// made when the compiler is built.
constexpr u32 kKinds = u32(NumberKind::Float) + 1;
constexpr u32 kSignSlots = u32(SignClass::NotAllOnes) + 1;

constexpr u32 SlotOf(ValueClasses classes) {
  return (u32(classes.kind) * kSignSlots + u32(classes.sign)) * 2 + u32{IsAllOnes(classes)};
}

constexpr auto kSamplesOfClasses = [] {
  std::array<Samples, kKinds * kSignSlots * 2> table;
  for (const NumberKind kind : {NumberKind::Integer, NumberKind::Float}) {
    for (u32 sign = 0; sign < kSignSlots; ++sign) {
      for (const RangeClass range : {RangeClass::Unknown, RangeClass::MinusOne}) {
        const ValueClasses classes = {.sign = SignClass(sign), .range = range, .kind = kind};
        table[SlotOf(classes)] = Samples(classes);
      }
    }
  }
  return table;
}();

}  // namespace

std::optional<bool> DecideCondition(Condition condition, ValueClasses a, ValueClasses b) {
  if (condition == Condition::None) return std::nullopt;
  const Samples& left = kSamplesOfClasses[SlotOf(a)];
  const Samples& right = kSamplesOfClasses[SlotOf(b)];
  const bool outcome = EvaluateCompare(condition, *left.begin(), *right.begin());
  for (const u32 x : left) {
    for (const u32 y : right) {
      if (EvaluateCompare(condition, x, y) != outcome) return std::nullopt;
    }
  }
  return outcome;
}

ConditionDecision DecideCondition(const SCSimplifyContext& context, Condition condition, u32 k, u32 position) {
  if (condition == Condition::None) return {};
  const bool isFloat = IsFloatCondition(condition);
  const std::optional<u32> a = context.SrcConstant(1, position), b = k != 0 ? context.SrcConstant(k, position) : 0;
  if (a && b && !(isFloat && (IsDenormal(*a) || IsDenormal(*b)))) return {EvaluateCompare(condition, *a, *b)};

  // Only a NaN differs from itself.
  if (k != 0 && context.SrcChannelsEqual(position, 1, k) && !(isFloat && context.IsExact())) {
    return {EvaluateCompare(condition, 0, 0)};
  }
  const ValueClasses first = context.SrcClasses(1, position);
  const ValueClasses second = k != 0 ? context.SrcClasses(k, position) : ClassifyConstant(0, first.kind);
  return {DecideCondition(condition, first, second), !(a && b)};
}

}  // namespace qor::sc
