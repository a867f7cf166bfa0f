// The identities of integer arithmetic. All of them hold for every value.
#include "compiler/middle/simplify/rules/rules.h"

namespace qor::sc {
namespace {

constexpr u32 kShiftCountMask = 31;

std::optional<u32> DivisorOf(const ChannelView& view) {
  return view.context.Has(Option::DivideByConstant) ? view.Constant(2) : std::nullopt;
}

}  // namespace

// x & ~0 == x, and x & 0 == 0
MaybeSimpler SimplifyAnd(const ChannelView& view) {
  for (const auto& [k, other] : kEitherSrc) {
    if (view.Constant(k) == UINT32_MAX) return SimplerForm::Src(other);
    if (view.Constant(k) == 0u) return SimplerForm::Constant(0);
  }
  return std::nullopt;
}

// x | 0 == x ^ 0 == x + 0 == x
MaybeSimpler SimplifyWithZeroSrc(const ChannelView& view) {
  for (const auto& [k, other] : kEitherSrc) {
    if (view.Constant(k) == 0u) return SimplerForm::Src(other);
  }
  return std::nullopt;
}

// x << 0 == x, and 0 << n == 0
MaybeSimpler SimplifyShift(const ChannelView& view) {
  const std::optional<u32> count = view.Constant(2);
  if (view.Constant(1) == 0u || (count && (*count & kShiftCountMask) == 0)) return SimplerForm::Src(1);
  return std::nullopt;
}

// x * 0 == 0, x * 1 == x, and x * 2^n == x << n
MaybeSimpler SimplifyIntegerMul(const ChannelView& view) {
  for (const auto& [k, other] : kEitherSrc) {
    const std::optional<u32> factor = view.Constant(k);
    if (factor == 0u) return SimplerForm::Constant(0);
    if (factor == 1u) return SimplerForm::Src(other);
    if (factor && std::has_single_bit(*factor)) {
      return SimplerForm::Binary(IrOp::Shl, Term::Src(other), Term::Constant(Log2(*factor)));
    }
  }
  return std::nullopt;
}

// x / 0 == ~0, and x / 2^n == x >> n
MaybeSimpler SimplifyUDiv(const ChannelView& view) {
  const std::optional<u32> divisor = DivisorOf(view);
  if (divisor == 0u) return SimplerForm::Constant(UINT32_MAX);
  if (!divisor || !std::has_single_bit(*divisor)) return std::nullopt;
  return SimplerForm::Binary(IrOp::UShr, Term::Src(1), Term::Constant(Log2(*divisor)));
}

// x % 0 == ~0, and x % 2^n == x & (2^n - 1)
MaybeSimpler SimplifyUMod(const ChannelView& view) {
  const std::optional<u32> divisor = DivisorOf(view);
  if (divisor == 0u) return SimplerForm::Constant(UINT32_MAX);
  if (!divisor || !std::has_single_bit(*divisor)) return std::nullopt;
  return SimplerForm::Binary(IrOp::And, Term::Src(1), Term::Constant(*divisor - 1));
}

}  // namespace qor::sc
