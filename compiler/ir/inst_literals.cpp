// Making sources read literals, and reading the values back.
#include "compiler/ir/evaluate.h"
#include "compiler/ir/inst.h"
#include "compiler/ir/unit/shader_unit.h"

namespace qor::sc {
namespace {

// Points a source operand at a pooled literal and reads such operands back as constants.
// SetSrcLiteral gets a definition and a swizzle from the unit's pool, then records the operand by
// symbol or by definition, as the form of the unit asks. Most of the readers go through
// FindLiteral, which gives null unless the definition is a literal that covers the channels
// selected, so an unknown channel yields no answer instead of a wrong value. IsSrcZeroLiteral
// walks back through moves itself, and FoldWithCarry folds an instruction together with its carry
// or borrow.
constexpr u32 kSignBit = 1u << 31;

// Abs comes before neg, so both together give -|x|: 0x3F800000 becomes 0xBF800000. With a signBit
// of 0 neither changes the value.
u32 ApplyModifiers(const SCInst& inst, u32 k, u32 value, u32 signBit) {
  if (inst.GetSrcAbs(k)) value &= ~signBit;
  return inst.GetSrcNeg(k) ? value ^ signBit : value;
}

// A 64-bit value has its sign in the second channel of its pair.
u32 SignBitAt(u32 position, u32 width) {
  // For width 8, position 0 gives 0 and position 1 gives bit 31, so modifiers leave the low half
  // of a pair alone.
  return width == 2 ? 1u << 15 : width == 8 && position % 2 == 0 ? 0 : kSignBit;
}

// The literal that defines every channel that the swizzle selects, or null.
const LiteralPayload* FindLiteral(const SCInst* def, Swizzle swizzle) {
  return def && def->IsLiteral() && def->Literal().defined.HasAll(swizzle.ChannelsRead()) ? &def->Literal() : nullptr;
}

// The positions whose selector names a channel.
ChannelSet ReadingPositions(Swizzle swizzle) {
  ChannelSet positions;
  for (const u32 position : kAllChannels) positions.Set(position, swizzle[position] < kNumChannels);
  return positions;
}

// By kind, then by value; a NaN is ordered with no float.
bool IsLess(LiteralComponent a, LiteralComponent b) {
  if (a.kind != b.kind) return a.kind < b.kind;
  return a.kind == LiteralKind::Float ? FloatFromBits(a.value) < FloatFromBits(b.value) : a.value < b.value;
}

// The pool holds each value once, in descending order.
PooledLiteral FindOrCreateVector(SCLiteralPool& pool, const LiteralVector& components) {
  LiteralVector distinct;
  auto end = distinct.begin();
  for (const LiteralComponent component : components) {
    if (std::find(distinct.begin(), end, component) != end) continue;
    auto place = end++;
    // Insertion sort, largest first: {1.0, 3.0, 1.0, 2.0} leaves 3.0, 2.0, 1.0 in distinct.
    for (; place != distinct.begin() && IsLess(place[-1], component); --place) place[0] = place[-1];
    *place = component;
  }

  const PooledLiteral pooled = pool.FindOrCreate({distinct.begin(), end});
  Swizzle swizzle;
  // Maps each position through its index in distinct. In the example above, position 0 holds 1.0,
  // which is at index 2, so it takes pooled.swizzle[2].
  for (const u32 position : kAllChannels) {
    swizzle.Set(position,
                pooled.swizzle[u32(std::find(distinct.begin(), end, components[position]) - distinct.begin())]);
  }
  return {pooled.def, swizzle};
}

}  // namespace

void SCInst::SetSrcLiteral(u32 k, const LiteralVector& components) {
  ConstantVector floats;
  for (const u32 position : kAllChannels) {
    if (components[position].kind == LiteralKind::Float) floats.Set(position, components[position].value);
  }
  // Integer components stay unset in floats. If this lookup gives no definition, the vector pool
  // below takes the components with their kinds.
  PooledLiteral literal{unit_->literals.FindOrCreateFloat(floats, kAllChannels), Swizzle::Identity()};
  if (!literal.def) literal = FindOrCreateVector(unit_->literals, components);

  // A literal pooled while the unit was in SSA form has no symbol, and is read as its definition there too.
  SCIlSymbol* const symbol = unit_->IsSsaForm() ? nullptr : literal.def->GetDstSymbol();
  if (symbol) {
    SetOperandSymbol(k, symbol);
  } else {
    SetSrcDefCounted(k, literal.def);
    SetOperandReg(k, literal.def->DstType(), literal.def->Dst().regNum);
  }
  // Positions that the operand did not use before stay unused, so a caller that needs all four
  // must set the identity swizzle first.
  SetSwizzle(k, literal.swizzle.RestrictedTo(GetSwizzle(k).UsedPositions()));
}

void SCInst::SetSrcLiteralF32(u32 k, float x, float y, float z, float w) {
  SetSrcLiteral(k, {FloatLiteral(x), FloatLiteral(y), FloatLiteral(z), FloatLiteral(w)});
}

void SCInst::SetSrcLiteralInt(u32 k, u32 x, u32 y, u32 z, u32 w) {
  SetSrcLiteral(k, {IntLiteral(x), IntLiteral(y), IntLiteral(z), IntLiteral(w)});
}

u32 SCInst::ApplySrcModifiers(u32 k, u32 position, u32 bits, u32 width) const {
  return ApplyModifiers(*this, k, bits, SignBitAt(position, width));
}

// Gives one value for all the positions read, or nothing if they differ. With a literal (2, 2, 5,
// 5), the swizzle xyxy gives 2 and xyzz gives nothing.
std::optional<LiteralComponent> SCInst::GetSrcLiteral(u32 k, ChannelSet positions) const {
  if (!GetSrcDef(k) || !GetSrcDef(k)->IsLiteral()) return std::nullopt;
  const Swizzle swizzle = GetSwizzle(k).RestrictedTo(positions);
  const LiteralPayload* const literal = FindLiteral(GetSrcDef(k), swizzle);
  const ChannelSet reading = ReadingPositions(swizzle);
  if (!literal || reading.Empty()) return std::nullopt;

  const LiteralComponent first = literal->components[swizzle[reading.First()]];
  // Comparing the bits before the modifiers is enough, since the same abs and neg apply to every
  // channel.
  for (const u32 channel : swizzle.ChannelsRead()) {
    if (literal->components[channel].value != first.value) return std::nullopt;
  }
  return LiteralComponent{first.kind, ApplyModifiers(*this, k, first.value, kSignBit)};
}

std::optional<ConstantVector> SCInst::GetSrcLiteralValues(u32 k, ChannelSet positions, u32 width,
                                                          bool broadcast) const {
  const Swizzle own = GetSwizzle(k);
  // The selector is picked before the restriction, so a broadcast does not depend on positions:
  // yzzz is read as yyyy.
  const Swizzle swizzle = (broadcast ? Swizzle::Replicate(u32(own.FirstUsedSelector())) : own).RestrictedTo(positions);
  const LiteralPayload* const literal = FindLiteral(GetSrcDef(k), swizzle);
  if (!literal) return std::nullopt;

  ConstantVector result;
  for (const u32 position : ReadingPositions(swizzle)) {
    const u32 value = literal->components[swizzle[position]].value;
    result.Set(position, ApplySrcModifiers(k, position, value, width));
  }
  return result;
}

bool SCInst::SrcLiteralEquals(u32 k, ChannelSet positions, const ConstantVector& expected) const {
  const Swizzle swizzle = GetSwizzle(k).RestrictedTo(positions);
  const LiteralPayload* const literal = FindLiteral(GetSrcDef(k), swizzle);
  if (!literal) return false;
  // Compares stored bits without the abs and neg of the operand. A position that expected does not
  // know makes the result false.
  for (const u32 position : ReadingPositions(swizzle)) {
    if (!expected.known.Has(position) || literal->components[swizzle[position]].value != expected.values[position]) {
      return false;
    }
  }
  return true;
}

bool SCInst::Src1IsNonNegativeFloatLiteral() const {
  const LiteralPayload* const literal = FindLiteral(GetSrcDef(1), GetSwizzle(1));
  if (!literal) return false;
  for (const u32 channel : GetSwizzle(1).ChannelsRead()) {
    const LiteralComponent component = literal->components[channel];
    // Written as a negated >= so that a NaN fails too; -0.0 passes.
    if (component.kind != LiteralKind::Float || !(FloatFromBits(component.value) >= 0)) return false;
  }
  return true;
}

bool SCInst::IsSrcZeroLiteral(u32 k) const {
  const bool isInteger = Is(IrOp::IfCompare) ? !IsFloatCondition(Branch().condition) : Has(TargetOpFlag::Integer);
  // As a float, 0x80000000 is -0.0 and counts as zero; as an integer it does not.
  const u32 ignoredBits = isInteger ? 0 : kSignBit;
  for (const u32 position : WrittenChannels()) {
    const SCInst* def = GetSrcDef(k);
    u32 channel = GetSwizzle(k)[position];
    bool negated = GetSrcNeg(k);
    // Follows one channel back through moves. A computed channel continues in source 1 under that
    // move's swizzle, and an unwritten one keeps its selector and continues in the extra source. A
    // channel that is written but not computed ends the search without a definition.
    while (def && def->Has(OpTrait::MoveLike)) {
      if (def->mask.Computed().Has(channel)) {
        negated |= def->GetSrcNeg(1);
        channel = def->GetSwizzle(1)[channel];
        def = def->GetSrcDef(1);
      } else {
        def = def->mask.Writes(channel) ? nullptr : def->GetExtraSrcDef();
      }
    }
    if (!def || !def->IsDeclChannelSet(channel) || (isInteger && negated)) return false;
    if ((def->Literal().components[channel].value & ~ignoredBits) != 0) return false;
  }
  return true;
}

// Must run while this instruction still has its original opcode, which selects both the carry or
// borrow and the result.
std::optional<u32> SCInst::FoldWithCarry(u32 a, u32 b, u32 c) {
  SCInst* const next = Next();
  if (Is(IrOp::IAdd, IrOp::ISub) && next && next->Is(IrOp::SecondaryResult) && next->IsFlaggedTypeDst()) {
    // The secondary result depends on this instruction, so it becomes a move of its own constant.
    // For IAdd of 0xFFFFFFFF and 1 that constant is the carry, while the sum returned is 0.
    next->ChangeOpcode(IrOp::Mov);
    next->ResetOperand(1);
    // ResetOperand keeps the old swizzle, and SetSrcLiteral would keep its unused positions.
    next->SetSwizzle(1, Swizzle::Identity());
    next->SetSrcLiteral(1, IntLiteral(*Evaluate(Is(IrOp::IAdd) ? IrOp::AddCarry : IrOp::SubBorrow, a, b)));
  }
  return Evaluate(opcode_, a, b, c);
}

}  // namespace qor::sc
