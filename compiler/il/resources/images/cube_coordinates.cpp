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
    SCIlSymbol* const flipsS = context.Compute(IrOp::FEq, kChannelsX, {face, FloatLiteral(5)});
    if (context.compiler.UsesScalarVectorBackend()) {
      const SCIlSource isFirst = context.ComputeScalar(IrOp::FEq, {face, FloatLiteral(0)});
      context.Emit(IrOp::Or, {flipsS, kChannelsX}, {isFirst, {flipsS, kXXXX}});
    } else {
      context.Emit(IrOp::FSelectEq, {flipsS, kChannelsX}, {face, IntLiteral(~0u), {flipsS, kXXXX}});
    }
    flipsS_ = {flipsS, kXXXX};
    flipsT_ = context.ComputeScalar(IrOp::FNe, {face, FloatLiteral(2)});
  }

  // Positive towards the face, into x of `into`.
  void Major(const SCIlSource& vector, SCIlSymbol* into) const {
    const SCIlDest x{into, kChannelsX};
    const SCIlSource value(into, kXXXX);
    context_.Emit(IrOp::FSelectEq, x, {axis_, vector.Channel(kX), vector.Channel(kZ)});
    context_.Emit(IrOp::Select, x, {isAlongY_, value, vector.Channel(kY)});
    context_.Emit(IrOp::FSelectEq, x, {isNegative_, value, value.Negated()});
  }
  // The place on the face, into x and y of `into`.
  void Place(const SCIlSource& vector, SCIlSymbol* into) const {
    const SCIlDest x{into, kChannelsX}, y{into, ChannelMask::Of(kY)};
    const SCIlSource s(into, kXXXX), t(into, kYYYY);
    context_.Emit(IrOp::FSelectEq, x, {axis_, vector.Channel(kZ), vector.Channel(kX)});
    context_.Emit(IrOp::Select, x, {flipsS_, s, s.Negated()});
    context_.Emit(IrOp::Select, y, {isAlongY_, vector.Channel(kY), vector.Channel(kZ)});
    context_.Emit(IrOp::Select, y, {flipsT_, t, t.Negated()});
  }

 private:
  Context& context_;
  SCIlSource axis_, isNegative_, isAlongY_, flipsS_, flipsT_;
};

// The place on the face and half the major axis, taken before the reciprocal replaces it.
struct FaceFrame {
  SCIlSymbol* place = nullptr;
  SCIlSymbol* halfMajor = nullptr;
};

FaceFrame TakeFaceFrame(Context& context, SCIlSymbol* cube) {
  constexpr i8 kHalved = -1;
  SCIlSymbol* const place = context.Compute(IrOp::Mov, kChannelsXY, {{cube, {kY, kX, kX, kY}}});
  // The gradient scales with |m|: on the negative faces the signed axis would turn it round.
  SCIlSource twiceMajor(cube, kZZZZ);
  twiceMajor.abs = true;
  SCIlDest halfMajor{context.NewTemp(), kChannelsX};
  halfMajor.outputScale = kHalved;
  context.Emit(IrOp::Mov, halfMajor, {twiceMajor});
  return {place, halfMajor.symbol};
}

// With m = |major axis|: d(s / 2m) = (ds * m - s * dm) / 2m^2, where the cube's z now holds 1 / 2m. Only x and y of a
// gradient change. Each gradient is rewritten in a copy of its own: the program's register keeps what it held, and a
// register given for both gradients is projected once for each.
void ProjectGradients(Context& context, SCIlSymbol* cube, const FaceFrame& frame, std::span<SCIlSource> gradients) {
  constexpr i8 kDoubled = 1;
  const FaceAxes axes(context, {cube, kWWWW});
  SCIlDest factorDst{context.NewTemp(), kChannelsX};
  factorDst.outputScale = kDoubled;
  context.Emit(IrOp::FMul, factorDst, {{cube, kZZZZ}, {cube, kZZZZ}});

  SCIlSymbol* const major = context.NewTemp();
  SCIlSymbol* const onFace = context.NewTemp();
  for (SCIlSource& gradient : gradients) {
    SCIlSymbol* const projected = context.Compute(IrOp::Mov, kAllChannels, {WithoutModifiers(context, gradient)});
    const SCIlSource plain(projected);
    axes.Major(plain, major);
    axes.Place(plain, onFace);
    context.Emit(IrOp::FMul, {onFace, kChannelsXY}, {onFace, {frame.halfMajor, kXXXX}});
    context.Emit(IrOp::FMad, {onFace, kChannelsXY}, {SCIlSource(frame.place).Negated(), {major, kXXXX}, onFace});
    context.Emit(IrOp::FMul, {projected, kChannelsXY}, {onFace, {factorDst.symbol, kXXXX}});
    gradient = plain;
  }
}

}  // namespace

// Cube gives t, s, twice the major axis, and the face; the place is (t, s) / |2m| + 1.5, and the face goes into z.
void ExpandCubeCoordinates(Context& context, SCIlSymbol* coordinates, std::span<SCIlSource> gradients) {
  SCIlSymbol* const cube =
      context.Compute(IrOp::Cube, kAllChannels, {{coordinates, {kZ, kZ, kX, kY}}, {coordinates, {kY, kX, kZ, kZ}}});
  const FaceFrame frame = gradients.empty() ? FaceFrame{} : TakeFaceFrame(context, cube);
  SCIlSource twiceMajor(cube, kZZZZ);
  twiceMajor.abs = true;
  context.Emit(IrOp::Rcp, {cube, ChannelMask::Of(kZ)}, {twiceMajor});
  context.Emit(IrOp::FMadLegacy, {cube, kChannelsXY}, {cube, {cube, kZZZZ}, FloatLiteral(1.5f)});
  context.Emit(IrOp::Mov, {coordinates, kChannelsXYZ}, {{cube, {kY, kX, kW, kX}}});
  if (!gradients.empty()) ProjectGradients(context, cube, frame, gradients);
}

}  // namespace qor::sc
