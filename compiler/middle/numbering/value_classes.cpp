// The propagation of sign and range classes through instructions.
#include "compiler/middle/numbering/value_classes.h"

#include <cmath>
#include <string_view>

#include "compiler/middle/numbering/simplify_context.h"

namespace qor::sc {
namespace {

// A row is a string of class numbers, indexed by the class of the last operand. Classes past its end give Unknown.
using Row = std::string_view;

struct UnaryTable {
  Row sign;
  Row range;
};

struct BinaryTable {
  std::array<Row, 7> sign;
  std::array<Row, 6> range;
};

// clang-format off
constexpr UnaryTable kAbs        = {"56530565555", "012144"};
constexpr UnaryTable kNegate     = {"0653021",     "032154"};
constexpr UnaryTable kClamp      = {"53535565555", "412242"};
// A scale down may take a result too small for a float to zero, and keeps within [0, 1] and [-1, 0] what it finds
// there. The reciprocal of a zero has that zero's sign.
constexpr UnaryTable kScaleDown  = {"0223055",     "042545"};
constexpr UnaryTable kReciprocal = {"0200005",   "000000"};
constexpr UnaryTable kInverseRoot = {"0000005",  "000000"};

constexpr BinaryTable kAdd = {
    {"0000000", "0111000", "0122000", "0123456", "0004000", "0005056", "0006066"},
    {"000000", "001204", "012345", "023050", "004500", "045000"}};
constexpr BinaryTable kMultiply = {
    {"0000000", "0553022", "0553022", "0333033", "0003000", "0223055", "0223055"},
    {"002000", "012045", "222222", "002000", "042000", "052000"}};
constexpr BinaryTable kMaximum = {
    {"0000000", "0123056", "0223056", "0333056", "0000000", "0555056", "0666066"},
    {"000000", "011111", "012244", "012345", "014444", "012545"}};
constexpr BinaryTable kMinimum = {
    {"0000000", "0111011", "0122022", "0123033", "0000000", "0123055", "0123056"},
    {"000000", "012345", "022325", "033333", "042345", "055355"}};
constexpr BinaryTable kEither = {
    {"0000000", "0122000", "0222000", "0223055", "0000000", "0005055", "0005056"},
    {"000000", "014040", "042545", "005305", "044040", "005505"}};
// clang-format on

template <typename Class>
Class Look(Row row, Class operand) {
  return ToUnderlying(operand) < row.size() ? Class(row[ToUnderlying(operand)] - '0') : Class::Unknown;
}

template <typename Class, size_t kRows>
Class Look(const std::array<Row, kRows>& rows, Class a, Class b) {
  return ToUnderlying(a) < kRows ? Look(rows[ToUnderlying(a)], b) : Class::Unknown;
}

ValueClasses Apply(const UnaryTable& table, ValueClasses a) {
  return {Look(table.sign, a.sign), Look(table.range, a.range), a.kind};
}

ValueClasses Apply(const BinaryTable& table, ValueClasses a, ValueClasses b) {
  return {Look(table.sign, a.sign, b.sign), Look(table.range, a.range, b.range), a.kind};
}

ValueClasses ClassifyInteger(i32 value) {
  const RangeClass range = value == 1 ? RangeClass::One : value == -1 ? RangeClass::MinusOne : RangeClass::Unknown;
  return {value < 0 ? SignClass::Negative : SignClass::Positive, range, NumberKind::Integer};
}

// The hardware may take a denormal for zero.
ValueClasses ClassifyFloat(float value) {
  if (std::isnan(value)) return {};
  if (value == 0) return {SignClass::Zero, RangeClass::Zero};
  const float size = std::abs(value);
  const ValueClasses classes{std::fpclassify(size) == FP_SUBNORMAL ? SignClass::NonNegative : SignClass::Positive,
                             size == 1  ? RangeClass::One
                             : size < 1 ? RangeClass::Unit
                                        : RangeClass::Unknown};
  return value < 0 ? Apply(kNegate, classes) : classes;
}

bool IsSumOfSquares(const SCSimplifyContext& context) {
  for (const u32 position : context.Inst()->GetSrcChannelUsage(1)) {
    if (!context.SrcChannelsEqual(position, 1, 2)) return false;
  }
  return true;
}

ValueClasses ClassifyOperation(const SCSimplifyContext& context, u32 channel) {
  using enum IrOp;
  constexpr ValueClasses kUnit{SignClass::NonNegative, RangeClass::Unit};
  const auto src = [&](u32 k) { return context.SrcClassesAnywhere(k, context.SrcPosition(k, channel)); };

  // clang-format off
  switch (context.Inst()->Opcode()) {
    case Mov: return src(1);
    case FAdd: return Apply(kAdd, src(1), src(2));
    case FMulLegacy: return Apply(kMultiply, src(1), src(2));
    case FMadLegacy: return {Apply(kAdd, Apply(kMultiply, src(1), src(2)), src(3)).sign};
    case FMaxLegacy: return Apply(kMaximum, src(1), src(2));
    case FMinLegacy: return Apply(kMinimum, src(1), src(2));
    case FSelectEq: case FSelectGe: case FSelectGt: case Select: case ISelectGt: case ISelectGe:
      return Apply(kEither, src(2), src(3));
    case RcpClamp: case RcpLegacy: case Rcp: return Apply(kReciprocal, src(1));
    case RsqClamp: case RsqLegacy: case Rsq: return Apply(kInverseRoot, src(1));
    case FSetEq: case FSetGt: case FSetGe: case FSetNe: return kUnit;
    // These two pass a NaN on.
    case Fract: return context.IsExact() ? ValueClasses() : kUnit;
    case Dot3Legacy: case Dot4Legacy:
      return {!context.IsExact() && IsSumOfSquares(context) ? SignClass::NonNegative : SignClass::Unknown};
    default: return {};
  }
  // clang-format on
}

}  // namespace

NumberKind GetDirectSourceNumberKind(const SCInst* inst, u32 k) {
  const Condition condition = inst->GetCompareCondition();
  const bool isCompared = condition != Condition::None && (k <= 1 || !inst->Has(OpTrait::ChannelSelect));
  const bool isInteger = isCompared
                             ? !IsFloatCondition(condition)
                             : inst->Has(TargetOpFlag::Integer) || (k == 0 && inst->Has(TargetOpFlag::IntegerResult));
  return isInteger ? NumberKind::Integer : NumberKind::Float;
}

NumberKind GetSourceNumberKind(const SCInst* inst, u32 k, u32 position) {
  const SCInst* at = inst;
  u32 selector = position;
  while (at->Has(OpTrait::MoveLike)) {
    const SCInst* const def = at->GetSrcDef(1);
    selector = at->GetSwizzle(1)[selector];
    if (!def || selector >= kNumChannels) break;
    at = def;
  }
  if (at->IsPhi()) return NumberKind::Unknown;
  if (at->IsLiteral() && selector < kNumChannels) {
    return at->Literal().components[selector].kind == LiteralKind::Integer ? NumberKind::Integer : NumberKind::Float;
  }
  // The instruction that made the value is asked as a reader is, or, for what the copy writes, as a writer.
  return GetDirectSourceNumberKind(at, at == inst || k == 0 ? k : 1);
}

// No bit set is zero read as either kind, so a zero of unknown kind is taken for a float.
ValueClasses ClassifyConstant(u32 bits, NumberKind kind) {
  if (bits == 0) return {SignClass::Zero, RangeClass::Zero, kind == NumberKind::Unknown ? NumberKind::Float : kind};
  if (kind == NumberKind::Unknown) return {};
  return kind == NumberKind::Integer ? ClassifyInteger(i32(bits)) : ClassifyFloat(FloatFromBits(bits));
}

ValueClasses ApplyModifiers(ValueClasses classes, bool abs, bool neg, bool isExact) {
  const bool mayBeNaN = classes.sign == SignClass::Unknown || classes.sign == SignClass::NonZero;
  if (abs && !(isExact && mayBeNaN)) classes = Apply(kAbs, classes);
  return neg ? Apply(kNegate, classes) : classes;
}

// The rounding and the treatment of denormals move no value across zero or out of [0, 1]: a value that the tables
// call positive or negative is never a denormal.
bool HasPlainFloatResult(const SCSimplifyContext& context) {
  const SCInst* const inst = context.Inst();
  return !inst->Has(TargetOpFlag::Integer) && !inst->Has(TargetOpFlag::IntegerResult) &&
         context.SrcWidth(1) == sizeof(float) && inst->Info().category != OpCategory::Half &&
         !TargetInfoOf(inst->Opcode()).Is64Bit() && inst->modes.halfResult == 0;
}

ValueClasses ComputeResultClasses(const SCSimplifyContext& context, u32 channel, bool* clampChanged) {
  const SCInst* const inst = context.Inst();
  if (inst->HasExtraState() && !HasPlainFloatResult(context)) {
    if (clampChanged) *clampChanged = true;
    return {};
  }

  return ApplyResultModifiers(ClassifyOperation(context, channel), inst->outputScale, inst->Has(InstFlag::Clamp),
                              clampChanged);
}

// A scale up keeps only a zero's range, and every sign.
ValueClasses ApplyResultModifiers(ValueClasses classes, i32 outputScale, bool clamp, bool* clampChanged) {
  if (outputScale < 0) classes = Apply(kScaleDown, classes);
  if (outputScale > 0 && classes.range != RangeClass::Zero) classes.range = RangeClass::Unknown;
  const ValueClasses result = clamp ? Apply(kClamp, classes) : classes;
  if (clampChanged) *clampChanged = result.range != classes.range;
  return result;
}

ValueClasses ComputeDstClasses(const SCSimplifyContext& context, u32 channel, ValueNumber value) {
  SCInst* const inst = context.Inst();
  if (!inst->WrittenChannels().Has(channel)) return {};
  const NumberKind kind = GetSourceNumberKind(inst, 0, channel);
  const ConstantVector& folded = context.FoldedChannels();
  ValueClasses classes{.kind = kind};
  if (folded.known.Has(channel)) {
    classes = ClassifyConstant(folded.values[channel], kind);
  } else if (IsConstant(value)) {
    classes = ClassifyConstant(context.Numbering().Table().BitsOf(value), kind);
  } else if (value != kNoValue && context.Numbering().Table().RecordOf(value).classes.kind == kind) {
    classes = context.Numbering().Table().RecordOf(value).classes;
  }
  // An integer result that saturates is bounded by its type, not by [0, 1].
  const bool isClamped = inst->Has(InstFlag::Clamp) && kind == NumberKind::Float && HasPlainFloatResult(context);
  return isClamped ? Apply(kClamp, classes) : classes;
}

}  // namespace qor::sc
