// From a direction to a face of a cube and a place on it.
//
//   face   0 +x   1 -x   2 +y   3 -y   4 +z   5 -z
//   s        -z     +z     +x     +x     +x     -x
//   t        -y     -y     +z     -z     -y     -y       place = (s, t) / (2 |major axis|) + 1.5
#include "compiler/il/resources/images/cube_coordinates.h"

#include "compiler/il/translate/context.h"

namespace qor::sc {
namespace {

using Context = SCIlTranslationContext;

// Picks from any vector the channels that the face of a direction calls for.
class FaceAxes {
 public:
  FaceAxes(Context& context, const SCIlSource& face) : context_(context) {
    const SCIlSource half = context.ComputeScalar(IrOp::FMulLegacy, {face, FloatLiteral(0.5f)});
    axis_ = context.ComputeScalar(IrOp::Trunc, {half});
    isNegative_ = context.ComputeScalar(IrOp::FNe, {axis_, half});
    isAlongY_ = context.ComputeScalar(IrOp::FEq, {axis_, FloatLiteral(1)});
    flipsS_ = context.ComputeScalar(IrOp::Or, {context.ComputeScalar(IrOp::FEq, {face, FloatLiteral(0)}),
                                               context.ComputeScalar(IrOp::FEq, {face, FloatLiteral(5)})});
    flipsT_ = context.ComputeScalar(IrOp::FNe, {face, FloatLiteral(2)});
  }

  // Positive towards the face.
  SCIlSource Major(const SCIlSource& vector) const {
    const SCIlSource xOrZ = Choose(axis_, vector.Channel(kZ), vector.Channel(kX));
    return NegatedIf(isNegative_, Choose(isAlongY_, vector.Channel(kY), xOrZ));
  }
  SCIlSource S(const SCIlSource& vector) const {
    return NegatedIf(flipsS_, Choose(axis_, vector.Channel(kX), vector.Channel(kZ)));
  }
  SCIlSource T(const SCIlSource& vector) const {
    return NegatedIf(flipsT_, Choose(isAlongY_, vector.Channel(kZ), vector.Channel(kY)));
  }

 private:
  SCIlSource Choose(const SCIlSource& condition, const SCIlSource& ifSet, const SCIlSource& ifZero) const {
    return context_.ComputeScalar(IrOp::Select, {condition, ifZero, ifSet});
  }
  SCIlSource NegatedIf(const SCIlSource& condition, const SCIlSource& value) const {
    return Choose(condition, context_.ComputeScalar(IrOp::Mov, {value.Negated()}), value);
  }

  Context& context_;
  SCIlSource axis_, isNegative_, isAlongY_, flipsS_, flipsT_;
};

// With m = |major axis|: d(s / 2m) = (ds * m - s * dm) / 2m^2
void ProjectGradients(Context& context, SCIlSymbol* cube, const SCIlSource& twiceMajor, const SCIlSource& scale,
                      std::span<SCIlSource> gradients) {
  const FaceAxes axes(context, {cube, kWWWW});
  const SCIlSource place(cube, {kY, kX, kX, kY});
  const SCIlSource major = context.ComputeScalar(IrOp::FMul, {twiceMajor, FloatLiteral(0.5f)});
  const SCIlSource square = context.ComputeScalar(IrOp::FMul, {scale, scale});
  const SCIlSource factor = context.ComputeScalar(IrOp::FAdd, {square, square});

  for (SCIlSource& gradient : gradients) {
    const SCIlSource plain = WithoutModifiers(context, gradient);
    SCIlSymbol* const onFace = context.Compute(IrOp::FMul, kChannelsX, {axes.S(plain), major});
    context.Emit(IrOp::FMul, {onFace, ChannelMask::Of(kY)}, {axes.T(plain), major});
    context.Emit(IrOp::FMad, {onFace, kChannelsXY}, {place.Negated(), axes.Major(plain), onFace});
    gradient = {context.Compute(IrOp::FMul, kChannelsXY, {onFace, factor}), {kX, kY, kY, kY}};
  }
}

}  // namespace

// Cube gives t, s, twice the major axis, and the face.
void ExpandCubeCoordinates(Context& context, SCIlSymbol* coordinates, std::span<SCIlSource> gradients) {
  SCIlSymbol* const cube =
      context.Compute(IrOp::Cube, kAllChannels, {{coordinates, {kZ, kZ, kX, kY}}, {coordinates, {kY, kX, kZ, kZ}}});
  SCIlSource twiceMajor(cube, kZZZZ);
  twiceMajor.abs = true;
  const SCIlSource scale = context.ComputeScalar(IrOp::Rcp, {twiceMajor});
  context.Emit(IrOp::FMadLegacy, {coordinates, kChannelsXY}, {{cube, {kY, kX, kX, kX}}, scale, FloatLiteral(1.5f)});
  context.Emit(IrOp::Mov, {coordinates, ChannelMask::Of(kZ)}, {{cube, kWWWW}});
  if (!gradients.empty()) ProjectGradients(context, cube, twiceMajor, scale, gradients);
}

}  // namespace qor::sc
