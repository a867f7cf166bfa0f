// Questions that several simplifiers ask.
#include "compiler/middle/simplify/source_queries.h"

namespace qor::sc {

// Answers read-only questions about what one source of the context's instruction holds at given
// positions. Constants come from the context position by position, and the dot product and
// lighting queries choose the positions by opcode, then use this uniform test where several must
// agree. An empty set gives no constant.
std::optional<u32> GetUniformSrcConstant(const SCSimplifyContext& context, u32 k, ChannelSet positions) {
  if (positions.Empty()) return std::nullopt;
  const std::optional<u32> first = context.SrcConstant(k, positions.First());
  for (const u32 position : positions) {
    // An unknown constant differs from a known one, so 5 beside an unknown gives none; if all are
    // unknown, the empty first answer is returned.
    if (context.SrcConstant(k, position) != first) return std::nullopt;
  }
  return first;
}

bool SrcHasValue(const SCSimplifyContext& context, ValueNumber value, u32 k) {
  if (context.Inst()->HasScalarLayout()) return k > 2 || context.SrcValue(k, ScalarSrcPosition(k)) == value;
  // If no channel is written, nothing can mismatch and the answer is true.
  for (const u32 position : context.Inst()->WrittenChannels()) {
    if (context.SrcValue(k, position) != value) return false;
  }
  return true;
}

std::optional<u32> GetScalarSrcConstant(const SCSimplifyContext& context, u32 k) {
  return context.SrcConstant(k, context.Inst()->HasScalarLayout() ? ScalarSrcPosition(k) : kX);
}

std::optional<u32> GetDotSrcConstant(const SCSimplifyContext& context, u32 k) {
  using enum IrOp;
  const SCInst* const inst = context.Inst();
  if (inst->Is(Op23, Dot4Legacy)) return GetUniformSrcConstant(context, k, kAllChannels);
  if (inst->Is(Dot3Legacy)) return GetUniformSrcConstant(context, k, kChannelsXYZ);
  if (!inst->Is(Dot2AddLegacy)) return std::nullopt;
  return k <= 2 ? GetUniformSrcConstant(context, k, kChannelsXY) : context.SrcConstant(k, kZ);
}

std::optional<u32> GetLitSrcConstant(const SCSimplifyContext& context, u32 k) {
  constexpr std::array kThreeSrcPositions{kX, kY, kW};
  const SCInst* const inst = context.Inst();
  if (!inst->Is(IrOp::Lit) || k < 1) return std::nullopt;
  const u32 numSrcs = inst->GetNumSrcsBeforeExtra();
  if (numSrcs == 1 && k == 1) return GetUniformSrcConstant(context, k, ChannelSet::Of(kX, kY, kW));
  // Sources count from 1, so source 3 takes entry 2, which is w; the k < 1 test above keeps k - 1
  // from wrapping.
  if (numSrcs == kThreeSrcPositions.size() && k <= numSrcs) return context.SrcConstant(k, kThreeSrcPositions[k - 1]);
  return std::nullopt;
}

ConstantVector GetSrcConstants(const SCSimplifyContext& context, u32 k, ChannelSet positions) {
  ConstantVector constants;
  for (const u32 position : positions) {
    // Positions without a constant stay out of `known`, so a caller can compare it with
    // `positions` to see whether all were constant.
    if (const std::optional<u32> bits = context.SrcConstant(k, position)) constants.Set(position, *bits);
  }
  return constants;
}

ComponentDef FindSrcWriter(const SCSimplifyContext& context, u32 k, u32 position) {
  const SCInstOperand src = context.Src(k);
  const u32 channel = src.swizzle[position];
  // A selector need not name a real channel, so it is checked before it indexes the writers.
  if (!src.def || channel >= kNumChannels) return {};
  return {context.Numbering().ValuesOf(src.def).writers[channel], channel};
}

}  // namespace qor::sc
