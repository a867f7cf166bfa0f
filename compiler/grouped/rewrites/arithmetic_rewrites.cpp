// Integer multiply, float minimum and maximum, float-to-integer conversions, and the small hooks of truncation, of
// resource accesses with a zero last coordinate and of the quad difference.
#include <cmath>

#include "compiler/grouped/rewrites/chains.h"
#include "compiler/grouped/rewrites/opcode_rewrites.h"
#include "compiler/ir/component_sources.h"
#include "compiler/ir/unit/block.h"
#include "compiler/target/target.h"

namespace qor::sc {
namespace {

constexpr u32 kSignBit = 1u << 31;
constexpr u32 kMaxChannelTraceSteps = 4;

// The sampling forms that read their offsets or their channel groups from further sources: none has a form without
// the last coordinate.
bool IsChannelGroupOp(IrOp op) {
  const auto within = [op](IrOp first, IrOp last) { return op >= first && op <= last; };
  return within(IrOp::SampleB, IrOp::GatherBOffsetIndexed) || op == IrOp::SampleBOffset ||
         within(IrOp::SampleLOffset, IrOp::SampleCBOffset) || op == IrOp::SampleBOffsetIndexed ||
         within(IrOp::SampleLOffsetIndexed, IrOp::SampleCBOffsetIndexed);
}

// ---- Integer multiply

// The target multiplies 24-bit operands faster: only where it has that multiply.
bool NarrowMultiply(SCCompiler& compiler, SCInst* inst) {
  if (!compiler.StageTarget().HasMul24() || !SCTarget::SupportsOpcode(IrOp::IMul24)) return false;
  const SCInst* const a = inst->GetSrcDef(1);
  const SCInst* const b = inst->GetSrcDef(2);
  const u32 aChannel = inst->GetSwizzle(1)[ScalarSrcPosition(1)];
  const u32 bChannel = inst->GetSwizzle(2)[ScalarSrcPosition(2)];
  if (!a || !b || aChannel >= kNumChannels || bChannel >= kNumChannels || inst->WrittenChannels().Empty() ||
      !a->ChannelFitsSigned(aChannel, 24) || !b->ChannelFitsSigned(bChannel, 24)) {
    return false;
  }
  const u32 c = inst->WrittenChannels().First();
  inst->SetOpcode(IrOp::IMul24);
  Swizzle first = Swizzle::Unused(), second = Swizzle::Unused();
  first.Set(c, aChannel);
  second.Set(c, bChannel);
  inst->SetSwizzle(1, first);
  inst->SetSwizzle(2, second);
  return true;
}

// ---- Float minimum and maximum

bool HasNoModifiers(const SCInst* inst) { return !inst->HasSrcModifier(1) && !inst->HasSrcModifier(2); }

// min(max(x, 0), 1) is x clamped to [0, 1], and so is max(min(x, 1), 0) but for a NaN, which the minimum turns into 1
// and the clamp into 0.
bool MinMaxToClamp(SCCompiler& compiler, SCInst* inst) {
  const bool isMax = inst->Is(IrOp::FMaxLegacy);
  if (isMax && !AllowsFloatRefactoring(compiler, inst)) return false;
  const u32 outerBound = FloatBits(isMax ? 0.0f : 1.0f);
  const u32 innerBound = FloatBits(isMax ? 1.0f : 0.0f);
  if (inst->HasExtraState() || !HasNoModifiers(inst) ||
      !inst->SrcLiteralEquals(2, inst->WrittenChannels(), Splatted(outerBound))) {
    return false;
  }
  SCInst* const inner = inst->GetSrcDef(1);
  if (!inner || inner->HasExtraState() || !HasNoModifiers(inner) ||
      !inner->Is(isMax ? IrOp::FMinLegacy : IrOp::FMaxLegacy) ||
      !inner->SrcLiteralEquals(2, inner->WrittenChannels(), Splatted(innerBound)) || inner->HasExtraSrc()) {
    return false;
  }
  SCInst* const x = inner->GetSrcDef(1);
  if (!x || x->HasExtraSrc()) return false;
  SCInst* const bound = inst->GetSrcDef(2);
  const Swizzle outer = inst->GetSwizzle(1);
  inst->Unit().rewrites.Count(RewriteCount::Clamp);
  inst->ChangeOpcode(IrOp::Mov);
  TakeSrc(inst, 1, inner, 1, outer);
  inst->Set(InstFlag::Clamp);
  Forget(bound);
  Forget(inner);
  return true;
}

}  // namespace

// max(x, -x) = |x|, min(x, -x) = -|x|
bool MinMaxOfNegatedPairToAbs(SCCompiler&, SCInst* inst) {
  const SCInstOperand& a = inst->Operand(1);
  const SCInstOperand& b = inst->Operand(2);
  if (inst->HasExtraSrc() || inst->HasExtraState() || !a.def || a.def != b.def || a.abs != b.abs || a.neg == b.neg ||
      a.swizzle != b.swizzle || !CanFoldFloatInsts(inst, a.def)) {
    return false;
  }
  const bool isMin = inst->Is(IrOp::FMinLegacy);
  inst->ReduceToMoveOfSrc(1);
  inst->Unit().rewrites.Count(RewriteCount::AbsoluteValue);
  inst->Operand(1).abs = true;
  inst->Operand(1).neg = isMin;
  return true;
}

namespace {

// ---- Float-to-integer conversions

// Where the channels that `inst` reads from its source 1 are computed: the definition that writes all of them, looked
// for along the extra sources of at most `kMaxChannelTraceSteps` partial writes that write none of them.
SCInst* RealWriter(const SCInst* inst, ChannelSet read) {
  SCInst* def = inst->GetSrcDef(1);
  for (u32 passed = 0; def; ++passed) {
    const ChannelSet written = def->WrittenChannels() & read;
    if (written == read) return def;
    if (!written.Empty() || !def->HasExtraSrc() || passed == kMaxChannelTraceSteps) return nullptr;
    def = def->GetLastSrcDef();
  }
  return nullptr;
}

bool IsPlain(const SCInst* inst) { return inst->IsPlainMove(); }

// What a scalar-unit instruction read at position w, read by an ordinary one on each channel that it writes.
Swizzle ScalarReadOnWritten(const SCInst* inst, Swizzle scalarRead) {
  return Swizzle::Replicate(scalarRead[ScalarSrcPosition(1)]).RestrictedTo(inst->WrittenChannels());
}

// Positions read: the written channels, or position w of a scalar-unit opcode.
ChannelSet ReadPositions(const SCInst* inst) {
  return IsScalarUnitOp(inst) ? ChannelSet::Of(ScalarSrcPosition(1)) : inst->WrittenChannels();
}

bool FitsAt(const SCInst* conversion, Swizzle swizzle, ChannelSet positions, u32 bits) {
  const SCInst* const x = conversion->GetSrcDef(1);
  if (!x) return false;
  const Swizzle through = ComposeSwizzle(conversion->GetSwizzle(1), swizzle);
  for (const u32 position : positions) {
    const u32 channel = through[position];
    if (channel >= kNumChannels) return false;
    const bool fits =
        conversion->Is(IrOp::IToF) ? x->ChannelFitsSigned(channel, bits) : x->ChannelFitsUnsigned(channel, bits);
    if (!fits) return false;
  }
  return true;
}

// A conversion to unsigned gives 0 for a negative float, so only what is never negative makes the round trip.
bool IsIntToFloat(const SCInst* inst, bool toUnsigned) {
  return inst && (inst->Is(IrOp::UToF) || (inst->Is(IrOp::IToF) && !toUnsigned)) && IsPlain(inst);
}

// Integers of this many bits are exact in single precision; rounding adds a half first, which takes one more.
u32 ExactBits(const SCInst* conversion) { return conversion->Is(IrOp::FToIRound) ? 23 : 24; }

// A float literal of whole numbers on these positions, small enough to keep a sum with a value of one bit less than
// `exactBits` exact: the integers.
std::optional<ConstantVector> WholeLiteral(const SCInst* add, u32 k, Swizzle outer, ChannelSet positions,
                                           bool toUnsigned, u32 exactBits) {
  const SCInst* const literal = add->GetSrcDef(k);
  if (!literal || !literal->IsLiteral()) return std::nullopt;
  const Swizzle through = ComposeSwizzle(add->GetSwizzle(k), outer);
  ConstantVector values;
  for (const u32 position : positions) {
    const u32 channel = through[position];
    if (!literal->IsDeclChannelSet(channel)) return std::nullopt;
    const float value =
        FloatFromBits(add->ApplySrcModifiers(k, position, literal->Literal().components[channel].value, 4));
    if (!std::isfinite(value) || std::trunc(value) != value ||
        std::fabs(value) >= std::ldexp(1.0f, i32(exactBits) - 1)) {
      return std::nullopt;
    }
    if (toUnsigned && std::signbit(value)) return std::nullopt;
    values.Set(position, u32(i32(value)));
  }
  return values;
}

// ftoi(itof(x)) = x, and ftoi(itof(a) + itof(b)) = a + b, while the integers are exact in single precision.
bool IntRoundTripToInt(SCCompiler&, SCInst* inst) {
  if (!IsPlain(inst)) return false;
  const bool scalar = IsScalarUnitOp(inst);
  const ChannelSet positions = ReadPositions(inst);
  const Swizzle swizzle = inst->GetSwizzle(1);
  SCInst* const def = RealWriter(inst, swizzle.ChannelsRead(positions));
  if (!def || !IsPlain(def)) return false;
  const bool toUnsigned = inst->Is(IrOp::FToU);
  const u32 exactBits = ExactBits(inst);

  if (IsIntToFloat(def, toUnsigned)) {
    if (!FitsAt(def, swizzle, positions, exactBits)) return false;
    Swizzle through = ComposeSwizzle(def->GetSwizzle(1), swizzle);
    if (scalar) through = ScalarReadOnWritten(inst, through);
    inst->ChangeOpcode(IrOp::Mov);
    LinkSrc(inst, 1, def->GetSrcDef(1), through);
    Forget(def);
    return true;
  }
  if (!def->Is(IrOp::FAdd)) return false;

  struct Term {
    SCInst* conversion = nullptr;
    std::optional<ConstantVector> whole;
  };
  Term terms[2];
  for (const u32 k : {1u, 2u}) {
    SCInst* const conversion = def->GetSrcDef(k);
    const Swizzle through = ComposeSwizzle(def->GetSwizzle(k), swizzle);
    if (IsIntToFloat(conversion, toUnsigned) && !def->HasSrcModifier(k) &&
        FitsAt(conversion, through, positions, exactBits - 1)) {
      terms[k - 1].conversion = conversion;
    } else if (!(terms[k - 1].whole = WholeLiteral(def, k, swizzle, positions, toUnsigned, exactBits))) {
      return false;
    }
  }
  inst->ChangeOpcode(IrOp::IAdd);
  for (const u32 k : {1u, 2u}) {
    const Term& term = terms[k - 1];
    if (term.conversion) {
      const Swizzle through =
          ComposeSwizzle(term.conversion->GetSwizzle(1), ComposeSwizzle(def->GetSwizzle(k), swizzle));
      LinkSrc(inst, k, term.conversion->GetSrcDef(1), scalar ? ScalarReadOnWritten(inst, through) : through);
    } else {
      inst->ResetOperand(k);
      const u32 scalarValue = scalar ? term.whole->values[ScalarSrcPosition(1)] : 0;
      inst->SetSwizzle(k, Swizzle::IdentityOn(inst->WrittenChannels()));
      LiteralVector components;
      for (const u32 position : kAllChannels) {
        const bool known = term.whole->known.Has(position);
        components[position] = IntLiteral(scalar ? scalarValue : known ? term.whole->values[position] : 0);
      }
      inst->SetSrcLiteral(k, components);
    }
  }
  Forget(def);
  return true;
}

}  // namespace

Flags<AtUseResult> IntMulSimplifyAtUse(const AtUseSite& site) {
  if (site.compiler.IsOptionEnabled(Option::IntegerAlgebra) && NarrowMultiply(site.compiler, site.inst))
    return kRunAgain;
  if (site.srcIndex > site.inst->numSrcs || (site.user && site.user->Is(IrOp::IMul))) return kNoChange;
  return ReassociateChain(site, nullptr) ? kRunAgain : kNoChange;
}

Flags<AtUseResult> FloatMinMaxSimplifyAtUse(const AtUseSite& site) {
  SCCompiler& compiler = site.compiler;
  SCInst* const inst = site.inst;
  if (site.srcIndex <= inst->numSrcs && (!site.user || !site.user->Is(inst->Opcode())) &&
      ReassociateChain(site, nullptr)) {
    return kRunAgain;
  }
  if (compiler.IsOptionEnabled(Option::MinMaxToClamp) && MinMaxToClamp(compiler, inst)) return kRunAgain;
  if (!compiler.IsOptionEnabled(Option::MinMaxToAbs)) return kNoChange;
  if (site.user && site.srcIndex <= site.user->numSrcs && MinMaxOfNegatedPairToAbs(compiler, inst)) return kRunAgain;
  return kNoChange;
}

Flags<AtUseResult> FloatToIntSimplifyAtUse(const AtUseSite& site) {
  return IntRoundTripToInt(site.compiler, site.inst) ? kRunAgain : kNoChange;
}

// trunc of a literal: a move of the truncated literal, the first value filling the channels not written.
bool TruncLiteralToMove(SCCompiler&, SCInst* inst) {
  const SCInst* const literal = inst->GetSrcDef(1);
  if (!literal || !literal->IsLiteral()) return false;
  const ChannelSet written = inst->WrittenChannels();
  for (const u32 channel : written) {
    if (!literal->IsDeclChannelSet(inst->GetSwizzle(1)[channel])) return false;
  }
  LiteralVector components;
  bool first = true;
  for (const u32 channel : written) {
    u32 bits = literal->Literal().components[inst->GetSwizzle(1)[channel]].value;
    if (inst->GetSrcAbs(1)) bits &= ~kSignBit;
    if (inst->GetSrcNeg(1)) bits ^= kSignBit;
    const float value = FloatFromBits(bits);
    const float truncated = std::floor(value) >= 0 ? std::floor(value) : std::ceil(value);
    components[channel] = FloatLiteral(truncated);
    if (std::exchange(first, false)) {
      for (const u32 other : ~written) components[other] = components[channel];
    }
  }
  SCInst* const old = inst->GetSrcDef(1);
  inst->ResetOperand(1);
  inst->Operand(1).abs = inst->Operand(1).neg = false;
  inst->ChangeOpcode(IrOp::Mov);
  inst->SetSwizzle(1, Swizzle::Identity());
  inst->SetSrcLiteral(1, components);
  Forget(old);
  return true;
}

// A sample whose last coordinate is a literal zero takes the form without it.
Flags<AtUseResult> DropZeroLastCoordinate(const AtUseSite& site) {
  SCInst* const inst = site.inst;
  const IrOp reduced = GetReducedOpcode(inst->Opcode());
  if (!SCTarget::SupportsOpcode(reduced) || IsChannelGroupOp(inst->Opcode())) return kNoChange;
  SCInst* const coordinate = inst->GetSrcDef(1);
  const u32 selector = inst->GetSwizzle(1)[kW];
  if (!coordinate || selector >= kNumChannels) return kNoChange;
  const ComponentDef writer = FindComponentSource(coordinate, selector);
  if (!writer.def || !writer.def->Has(OpTrait::MoveLike)) return kNoChange;
  const std::optional<LiteralComponent> value = writer.def->GetSrcLiteral(1, ChannelSet::Of(writer.component));
  if (!value || (value->value & ~kSignBit) != 0) return kNoChange;

  const bool dropsZ = DropsThirdChannel(inst->Opcode());
  inst->SetOpcode(reduced);
  Swizzle swizzle = inst->GetSwizzle(1);
  if (dropsZ) {
    swizzle.Set(kW, swizzle[kZ]);
    swizzle.Set(kZ, Swizzle::kUnused);
  } else {
    swizzle.Set(kW, Swizzle::kUnused);
  }
  inst->SetSwizzle(1, swizzle);
  return kNoChange;
}

}  // namespace qor::sc

namespace qor::sc {
namespace {

// A copy of source k of `from` reading its uniform selector in x only.
void CopyScalarSrc(SCInst* inst, u32 to, const SCInst* from, u32 k) {
  SCInstOperand operand = from->Operand(k);
  Swizzle swizzle = Swizzle::Unused();
  swizzle.Set(kX, u32(std::max(operand.swizzle.UniformSelector(), 0)));
  operand.swizzle = swizzle;
  inst->SetSrcDef(to, operand.def);
  inst->SetOperandFrom(to, operand);
}

SCInst* NewLdsRead(SCInst* inst, u32 k, SCInst* write) {
  SCInst* const read = SCCreateInst(inst->Unit(), IrOp::LdsRead);
  read->SetDstToOwnTemp();
  read->mask = ChannelMask(kChannelsX);
  CopyScalarSrc(read, 1, inst, k);
  read->InsertSrcBeforeExtra(write);
  inst->Block()->InsertBefore(inst, read);
  return read;
}

}  // namespace

// The difference of two values across the quad, through LDS: write sources 1 and 2, read back sources 3 and 4 after
// the write, and subtract.
Flags<AtUseResult> ExpandQuadDifference(const AtUseSite& site) {
  SCInst* const inst = site.inst;
  SCInst* const write = SCCreateInst(inst->Unit(), IrOp::LdsWrite);
  write->SetOperandReg(0, RegType::Lds, 0);
  CopyScalarSrc(write, 1, inst, 2);
  CopyScalarSrc(write, 2, inst, 1);
  inst->Block()->InsertBefore(inst, write);
  SCInst* const first = NewLdsRead(inst, 3, write);
  SCInst* const second = NewLdsRead(inst, 4, write);

  const i32 channel = inst->mask.SingleChannel();
  Swizzle selector = Swizzle::Unused();
  selector.Set(u32(std::max(channel, 0)), kX);
  for (const u32 k : OperandIndices{3, 4}) inst->ResetOperand(k);
  inst->ChangeOpcode(IrOp::FAdd);
  LinkSrc(inst, 1, second, selector);
  LinkSrc(inst, 2, first, selector);
  inst->Operand(2).neg = true;
  return kRunAgain;
}

}  // namespace qor::sc
