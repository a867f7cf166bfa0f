// Decides a condition from what is known about the signs of the two values.
#pragma once

#include <optional>

#include "compiler/ir/condition.h"
#include "compiler/middle/numbering/value_classes.h"

namespace qor::sc {

// Whether the condition holds for all values of the two classes, or for none. Empty if that depends on the values.
std::optional<bool> DecideCondition(Condition condition, ValueClasses a, ValueClasses b);

struct ConditionDecision {
  std::optional<bool> holds;
  bool byComputedClasses = false;  // The classes of a computed value decided it, not constants or equal values.
};

// The same for source 1 of an instruction and its source k, or zero if k is 0.
ConditionDecision DecideCondition(const SCSimplifyContext& context, Condition condition, u32 k, u32 position);

}  // namespace qor::sc
