// The hardware's codes of blend, depth-stencil and sampler state, and the pixels that a blend lets the hardware drop.
#include "driver/pm4/state_codes.h"

#include "driver/formats/number_conversion.h"
#include "driver/pm4/register_fields.h"

namespace qor {
namespace {

using ddi::Blend;
using ddi::BlendOp;

u32 ToHwFactor(Blend factor) {
  const bool exists = (factor >= Blend::Zero && factor <= Blend::SrcAlphaSaturate) ||
                      (factor >= Blend::Factor && factor <= Blend::InvSrc1Alpha);
  return exists ? ToUnderlying(factor) - ToUnderlying(Blend::Zero) : 0;
}

enum class HwBlendOp : u32 { Add, Subtract, Min, Max, ReverseSubtract };

HwBlendOp ToHwOp(BlendOp op) {
  switch (op) {
    case BlendOp::Subtract: return HwBlendOp::Subtract;
    case BlendOp::ReverseSubtract: return HwBlendOp::ReverseSubtract;
    case BlendOp::Min: return HwBlendOp::Min;
    case BlendOp::Max: return HwBlendOp::Max;
    default: return HwBlendOp::Add;
  }
}

// What the source must be for an equation to give back the destination.
class DiscardCondition {
 public:
  enum class Value { Any, Zero, One };

  void NeedColor(Value value) { Need(color_, value); }
  void NeedAlpha(Value value) { Need(alpha_, value); }
  void Refuse() { possible_ = false; }

  // 0 for never.
  u32 Code() const {
    constexpr u32 kCodes[3][3] = {{0, 2, 5}, {3, 4, 0}, {6, 0, 7}};  // by colour, then alpha
    return possible_ ? kCodes[ToUnderlying(color_)][ToUnderlying(alpha_)] : 0;
  }

 private:
  void Need(Value& component, Value value) {
    if (component != Value::Any && component != value) Refuse();
    component = value;
  }

  Value color_ = Value::Any, alpha_ = Value::Any;
  bool possible_ = true;
};

using Value = DiscardCondition::Value;

// Makes the destination factor one, or zero.
void NeedDestinationFactor(DiscardCondition& condition, Blend factor, bool isColor, bool one) {
  const Value same = one ? Value::One : Value::Zero, inverse = one ? Value::Zero : Value::One;
  if (factor == (one ? Blend::One : Blend::Zero)) return;
  if (factor == Blend::SrcAlpha || factor == Blend::SrcAlphaSaturate) return condition.NeedAlpha(same);
  if (factor == Blend::InvSrcAlpha) return condition.NeedAlpha(inverse);
  if (isColor && factor == Blend::SrcColor) return condition.NeedColor(same);
  if (isColor && factor == Blend::InvSrcColor) return condition.NeedColor(inverse);
  condition.Refuse();
}

// 0 + destination x 1
void NeedSourceTermZero(DiscardCondition& condition, const ddi::BlendEquation& equation, bool isColor) {
  const Blend factor = equation.src;
  if (factor == Blend::InvSrcAlpha) {
    condition.NeedAlpha(Value::One);
  } else if (factor != Blend::Zero) {
    const bool byAlpha = !isColor || factor == Blend::SrcAlpha || factor == Blend::SrcAlphaSaturate;
    byAlpha ? condition.NeedAlpha(Value::Zero)
            : condition.NeedColor(factor == Blend::InvSrcColor ? Value::One : Value::Zero);
  }
  NeedDestinationFactor(condition, equation.dst, isColor, true);
}

// 1 x destination + 0
void NeedSourceTermDestination(DiscardCondition& condition, const ddi::BlendEquation& equation, bool isColor) {
  if (equation.src != (isColor ? Blend::DstColor : Blend::DstAlpha)) return condition.Refuse();
  isColor ? condition.NeedColor(Value::One) : condition.NeedAlpha(Value::One);
  NeedDestinationFactor(condition, equation.dst, isColor, false);
}

}  // namespace

// The hardware applies the factors to a minimum or maximum too.
u32 BlendEquationBits(ddi::BlendEquation equation) {
  using namespace pm4::blend_control;
  if (equation.op == BlendOp::Min || equation.op == BlendOp::Max) equation.src = equation.dst = Blend::One;
  return kColorSource(ToHwFactor(equation.src)) | kColorOp(ToHwOp(equation.op)) |
         kColorDestination(ToHwFactor(equation.dst));
}

u32 ClassifyBlendDiscard(const ddi::TargetBlendDesc& target) {
  constexpr u8 kColorChannels = 0x7, kAlphaChannel = 0x8;
  const auto classify = [&](auto need) {
    DiscardCondition condition;
    if (target.writeMask & kColorChannels) need(condition, target.color, true);
    if (target.writeMask & kAlphaChannel) need(condition, target.alpha, false);
    return condition.Code();
  };
  const auto keepsDestination = [](BlendOp op) { return op == BlendOp::Add || op == BlendOp::ReverseSubtract; };
  if (!keepsDestination(target.color.op) || !keepsDestination(target.alpha.op)) return 0;
  const u32 code = classify(NeedSourceTermZero);
  const bool adds = target.color.op == BlendOp::Add && target.alpha.op == BlendOp::Add;
  return code == 0 && adds ? classify(NeedSourceTermDestination) : code;
}

u32 ToHwCompare(ddi::CompareFunc func) { return ToUnderlying(func) - ToUnderlying(ddi::CompareFunc::Never); }

u32 StencilOpBits(const ddi::StencilFace& face) {
  using namespace pm4::stencil_ops;
  const auto code = [](ddi::StencilOp op) {
    constexpr u8 kCodes[] = {1, 0, 1, 3, 5, 6, 7, 8, 9};
    return ToUnderlying(op) < std::size(kCodes) ? kCodes[ToUnderlying(op)] : 0;
  };
  return kFail(code(face.failOp)) | kPass(code(face.passOp)) | kDepthFail(code(face.depthFailOp));
}

HwAddressMode ToHwAddressMode(ddi::AddressMode mode) {
  switch (mode) {
    case ddi::AddressMode::Mirror: return HwAddressMode::Mirror;
    case ddi::AddressMode::Clamp: return HwAddressMode::Clamp;
    case ddi::AddressMode::Border: return HwAddressMode::Border;
    case ddi::AddressMode::MirrorOnce: return HwAddressMode::MirrorOnce;
    default: return HwAddressMode::Wrap;
  }
}

HwReduction ToHwReduction(ddi::filter::Reduction reduction) {
  if (reduction == ddi::filter::Reduction::Minimum) return HwReduction::Minimum;
  return reduction == ddi::filter::Reduction::Maximum ? HwReduction::Maximum : HwReduction::Blend;
}

bool UsesBorder(const ddi::SamplerState& state) {
  constexpr ddi::AddressMode kBorder = ddi::AddressMode::Border;
  return state.addressU == kBorder || state.addressV == kBorder || state.addressW == kBorder;
}

u32 LodCode(float lod) { return FloatToUnsignedFixed(lod, 4, 8, Rounding::Truncate); }

HwBorderType ClassifyBorder(const std::array<float, 4>& color) {
  using Color = std::array<float, 4>;
  if (color == Color{1, 1, 1, 1}) return HwBorderType::OpaqueWhite;
  if (color == Color{0, 0, 0, 0}) return HwBorderType::TransparentBlack;
  return color == Color{0, 0, 0, 1} ? HwBorderType::OpaqueBlack : HwBorderType::Custom;
}

}  // namespace qor
