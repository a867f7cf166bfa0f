// The order of the sources of commutative instructions.
#include <cmath>

#include "compiler/ir/inst.h"
#include "compiler/middle/channels/channel_passes.h"

namespace qor::sc {
namespace {

std::optional<float> GetSrcFloat(const SCInst* inst, u32 k) {
  // The literal's kind is not checked, so integer bits are read as a float: integer 1 becomes
  // about 1.4e-45, no small factor.
  const std::optional<LiteralComponent> literal = inst->GetSrcLiteral(k, inst->WrittenChannels());
  return literal ? std::optional(FloatFromBits(literal->value)) : std::nullopt;
}

bool IsSmallFactor(float value) { return std::abs(value) == 1 || std::abs(value) == 2; }

bool BelongsSecond(const SCInst* inst) {
  const std::optional<float> first = GetSrcFloat(inst, 1), second = GetSrcFloat(inst, 2);
  // A literal NaN at either source keeps the order; a source without a literal counts as 0 here.
  if (std::isnan(first.value_or(0)) || std::isnan(second.value_or(0))) return false;
  if (!first) return inst->IsSrcConstantKind(1) && !inst->IsSrcConstantKind(2);
  // Literals 2 and 3 become 3 and 2; 2 and -1 stay, both being small, so a second run swaps
  // nothing back.
  return !second || (IsSmallFactor(*first) && !IsSmallFactor(*second));
}

}  // namespace

void CanonicalizeSrcOrder(SCInst* inst) {
  if (inst->IsCommutative() && BelongsSecond(inst)) inst->SwapOperands(1, 2);
}

}  // namespace qor::sc
