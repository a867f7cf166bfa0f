// Runs of consecutive opcodes, for the tables that give one property to many opcodes at once.
#pragma once

#include <algorithm>
#include <initializer_list>
#include <span>

#include "compiler/ir/opcodes.h"

namespace qor::sc {

struct IrOpRange {
  IrOp first;
  IrOp last;

  constexpr IrOpRange(IrOp op) : first(op), last(op) {}
  constexpr IrOpRange(IrOp first, IrOp last) : first(first), last(last) {}

  constexpr bool Holds(IrOp op) const {
    return ToUnderlying(op) >= ToUnderlying(first) && ToUnderlying(op) <= ToUnderlying(last);
  }
};

constexpr bool InAnyRange(IrOp op, std::span<const IrOpRange> ranges) {
  return std::any_of(ranges.begin(), ranges.end(), [op](const IrOpRange& range) { return range.Holds(op); });
}

constexpr bool InAnyRange(IrOp op, std::initializer_list<IrOpRange> ranges) {
  return InAnyRange(op, std::span(ranges.begin(), ranges.size()));
}

}  // namespace qor::sc
