/*
 * Emits the instructions that shift a level coordinate and clamp it, working in two temporaries
 * that are reused. Each first holds the element number for its own buffer load and is then
 * overwritten by the result. The second is overwritten again by the resource's size, so its offset
 * must be applied before that query.
 */
#include "compiler/il/resources/images/coordinate_clamp.h"

#include "compiler/il/translate/context.h"

namespace qor::sc {

SCIlSymbol* ClampIndexCoordinate(SCIlTranslationContext& context, SCIlSymbol* coordinates, u32 bounds, u32 resource) {
  constexpr u32 kUnused = Swizzle::kUnused;
  SCTargetBase& target = context.StageTarget();
  SCIlSymbol* const set = context.Compute(IrOp::Mov, kChannelsX, {IntLiteral(bounds)});
  context.EmitCbLoadAt(set, set, target.GetClampConstBuffer(), Swizzle(kX, kY, kZ, Swizzle::kZero));
  SCIlSymbol* const own = context.Compute(IrOp::Mov, kChannelsX, {IntLiteral(resource)});
  context.EmitCbLoadAt(own, own, target.GetSampleInfoConstBuffer(), Swizzle(kUnused, kY, kUnused, kUnused));

  const SCIlDest index{coordinates, ChannelMask::Of(kY)};
  context.Emit(IrOp::FAdd, index, {{coordinates, kYYYY}, {set, kXXXX}});
  context.Emit(IrOp::FAdd, index, {{coordinates, kYYYY}, SCIlSource(own, kYYYY).Negated()});

  // The number of levels comes in w of the size at level 0.
  SCInst* const size = context.NewInst(IrOp::ResInfo, own, {FloatLiteral(0)});
  size->Image().resource = i32(resource);
  context.Append(size);
  const SCIlDest lastLevel{own, ChannelMask::Of(kW)};
  // The count arrives as an integer, while the coordinate is clamped in floats.
  context.Emit(IrOp::IToF, lastLevel, {{own, kWWWW}});
  context.Emit(IrOp::FAdd, lastLevel, {{own, kWWWW}, FloatLiteral(-1)});

  const SCIlDest held{coordinates, kChannelsX};
  // With y at 7, bounds 2 and 6 and 5 levels, x becomes 7, then 6, then 4; the upper limits come
  // last and win over the lower bound.
  context.Emit(IrOp::FMaxLegacy, held, {{coordinates, kYYYY}, {set, kYYYY}});
  context.Emit(IrOp::FMinLegacy, held, {{coordinates, kXXXX}, {set, kZZZZ}});
  context.Emit(IrOp::FMinLegacy, held, {{coordinates, kXXXX}, {own, kWWWW}});
  return coordinates;
}

}  // namespace qor::sc
