// What is known about the sources of an instruction, and the ways to rewrite it.
#include "compiler/middle/numbering/simplify_context.h"

#include <cmath>

#include "compiler/middle/numbering/simplify_instruction.h"

namespace qor::sc {
namespace {

constexpr u32 kSignBit = 1u << 31;

bool ReadsHalves(const SCInst* inst) {
  using enum IrOp;
  if (inst->Info().category == OpCategory::Half) return !inst->Is(FToHTowardZero, PackHTowardZero);
  return inst->Is(HToF, HLdexp, HEq, HGe, HGt, HNe, HFrexpExp, HFrexpMant, HDivFixup, HClass, HDot4, HDot3, HDot4Packed,
                  HDot3Packed, HMin3, HMed3, HMax3);
}

bool ReadsDouble(const SCInst* inst, u32 k) {
  using enum IrOp;
  if (!TargetInfoOf(inst->Opcode()).Is64Bit() || inst->Is(FToD, IToD, UToD)) return false;
  return k == 1 || !inst->Is(DLdexp, DClass, DTrigPreop);
}

SCInstOperand ReadLiteral(SCInst* literal, Swizzle swizzle) {
  return {.def = literal, .regNum = literal->Dst().regNum, .regType = literal->DstType(), .swizzle = swizzle};
}

void DropResultModifiers(SCInst* inst) {
  inst->Clear(InstFlag::Clamp);
  inst->outputScale = 0;
}

}  // namespace

ConstantVector NegatedFloats(const ConstantVector& values) {
  ConstantVector negated;
  for (const u32 channel : values.known) negated.Set(channel, values.values[channel] ^ kSignBit);
  return negated;
}

u32 ScaleResult(const SCInst* inst, u32 bits) {
  return inst->outputScale == 0 ? bits : FloatBits(std::ldexp(FloatFromBits(bits), inst->outputScale));
}

u32 ApplyResultModifiers(const SCInst* inst, u32 bits) {
  const float value = FloatFromBits(ScaleResult(inst, bits));
  return inst->Has(InstFlag::Clamp) ? FloatBits(value > 0 ? std::min(value, 1.0f) : 0.0f) : FloatBits(value);
}

void SetSrcConstants(SCInst* inst, u32 k, const ConstantVector& values, LiteralKind kind) {
  LiteralVector components = Splat({kind, values.values[values.known.First()]});
  for (const u32 position : values.known) components[position].value = values.values[position];
  inst->SetOperandFrom(k, {.swizzle = Swizzle::IdentityOn(values.known)});
  inst->SetSrcLiteral(k, components);
}

// ---- Sources

u32 SCSimplifyContext::SrcWidth(u32 k) const {
  return ReadsHalves(inst_) ? sizeof(u16) : ReadsDouble(inst_, k) ? sizeof(double) : sizeof(float);
}

ValueNumber SCSimplifyContext::SrcValueThroughInFull(u32 k, u32 position, u32 selector) const {
  SCValueTable& table = Table();
  SCInst* const def = inst_->GetSrcDef(k);
  ValueNumber value = kNoValue;
  if (def && selector < kNumChannels) value = table.Refine(numbering_.ValuesOf(def).numbers[selector]);
  if (selector == Swizzle::kZero) value = table.GetConstant(0);
  if (selector == Swizzle::kOne) value = table.GetConstant(FloatBits(1.0f));
  if (def && selector < kNumChannels && numbering_.IsSecondRun())
    value = ResolveSecondRunValue(k, position, selector, value);
  if (!IsConstant(value) || !inst_->HasSrcModifier(k)) return value;
  return table.GetConstant(inst_->ApplySrcModifiers(k, position, table.BitsOf(value), SrcWidth(k)));
}

// The second run takes a source for the constant that the first found it to be. A constant stays what it is where
// the first run did not know it, or where the operation's other source leaves it as the first run had it; otherwise
// it is a value of its own, which folds with nothing, so that the second run does not fold again what the first did.
// A sum whose constant the first run knew keeps it even where the other source has become a constant since.
ValueNumber SCSimplifyContext::ResolveSecondRunValue(u32 k, u32 position, u32 selector, ValueNumber value) const {
  const ValueNumber first = numbering_.FirstRunValue(inst_->GetSrcDef(k), selector);
  if (value > 0 && IsConstant(first)) value = first;
  if (!IsConstant(value)) return value;

  const bool isNew = value != first;
  const u32 other = k == 1 ? 2 : 1;
  SCInst* const otherDef = other <= inst_->numSrcs ? inst_->GetSrcDef(other) : nullptr;
  const u32 otherSelector = otherDef ? inst_->GetSwizzle(other)[position] : Swizzle::kUnused;
  const auto otherFirst = [&](u32 channel) {
    return channel < kNumChannels ? numbering_.FirstRunValue(otherDef, channel) : kNoValue;
  };
  const ValueNumber otherNow =
      otherSelector < kNumChannels ? Table().Refine(numbering_.ValuesOf(otherDef).numbers[otherSelector]) : kNoValue;
  bool keeps = false;
  if (inst_->Has(OpTrait::LdsRead) && k == 1 && isNew) {
    keeps = true;
  } else if (inst_->Is(IrOp::FAdd, IrOp::FAdd50, IrOp::IAdd, IrOp::DAdd)) {
    keeps = isNew || !IsConstant(otherFirst(selector));
  } else if (inst_->Is(IrOp::FMulLegacy, IrOp::FMul52, IrOp::FMul, IrOp::IMul, IrOp::IMulHi, IrOp::UMul, IrOp::UMulHi,
                       IrOp::DMul)) {
    keeps = isNew ? !IsConstant(otherNow) || otherFirst(otherSelector) < 1 : !IsConstant(otherFirst(otherSelector));
  } else if (inst_->Is(IrOp::UShr, IrOp::Shl)) {
    keeps = k == 1 ? isNew : k == 2 ? !isNew : true;
  } else {
    keeps = inst_->Has(OpTrait::MoveLike) && isNew;
  }
  return keeps ? value : numbering_.SrcValueOfItsOwn(inst_, k, position);
}

bool SCSimplifyContext::SrcChannelsEqual(u32 position, u32 a, u32 b) const {
  const ValueNumber value = SrcValue(a, position);
  return value != kNoValue && value == SrcValue(b, position) && SrcModifiersOf(a, value) == SrcModifiersOf(b, value);
}

// A denormal condition may be flushed to zero by the compare, which then decides the other way.
u32 SCSimplifyContext::PassedSrc(u32 channel) const {
  if (inst_->Has(OpTrait::MoveLike)) return 1;
  if (!inst_->Has(OpTrait::ChannelSelect) || inst_->GetCompareCondition() == Condition::None) return 0;
  const std::optional<u32> condition = SrcConstant(1, channel);
  if (!condition) return 0;
  const bool mayBeFlushed =
      IsFloatCondition(inst_->GetCompareCondition()) && std::fpclassify(FloatFromBits(*condition)) == FP_SUBNORMAL;
  return mayBeFlushed ? 0 : inst_->EvaluateCompare(*condition, 0) ? 2 : 3;
}

ValueClasses SCSimplifyContext::Classify(u32 k, u32 position, bool usesFacts) const {
  const NumberKind kind = GetSourceNumberKind(inst_, k, position);
  if (SrcWidth(k) != sizeof(float)) return {.kind = kind == NumberKind::Unknown ? NumberKind::Float : kind};
  const ValueNumber value = SrcValue(k, position);
  if (IsConstant(value)) return ClassifyConstant(Table().BitsOf(value), kind);
  if (kind == NumberKind::Unknown) return {};
  const ValueClasses unknown{.kind = kind};
  // A value computed where NaNs may be ignored can be a NaN whatever its class says.
  if (kind == NumberKind::Float && IsExact() && !Unit().Compiler().RequiresExactFloat()) return unknown;

  const SCValueRecord& record = Table().RecordOf(value);
  ValueClasses classes = record.classes.kind == kind ? record.classes : unknown;
  if (usesFacts) classes = WithWrittenClasses(classes, k, position);
  const ValueClasses shown = record.fact.classes;
  if (usesFacts && shown.kind == kind && shown.sign != SignClass::Unknown) classes.sign = shown.sign;
  if (!inst_->HasSrcModifier(k)) return classes;
  return kind == NumberKind::Float ? ApplyModifiers(classes, inst_->GetSrcAbs(k), inst_->GetSrcNeg(k), IsExact())
                                   : unknown;
}

// What the definition of source k wrote in the channel read is that value, so its classes hold of it as well; a class
// that they leave unknown is the value's.
ValueClasses SCSimplifyContext::WithWrittenClasses(ValueClasses classes, u32 k, u32 position) const {
  SCInst* const def = inst_->GetSrcDef(k);
  const u32 selector = inst_->GetSwizzle(k)[position];
  if (!def || selector >= kNumChannels) return classes;
  const ValueClasses written = numbering_.ValuesOf(def).classes[selector];
  if (written.kind != classes.kind) return classes;
  if (written.sign != SignClass::Unknown) classes.sign = written.sign;
  if (written.range != RangeClass::Unknown) classes.range = written.range;
  return classes;
}

SCInstOperand SCSimplifyContext::SrcChannel(u32 k, u32 position) const {
  SCInstOperand src = Src(k);
  src.swizzle = Swizzle::Replicate(src.swizzle[position]);
  return src;
}

SCInstOperand SCSimplifyContext::Literal(LiteralComponent component) const {
  const PooledLiteral literal = Unit().literals.FindOrCreate({&component, 1});
  return Read(literal.def, Swizzle::Replicate(literal.swizzle[kX]));
}

SCInstOperand SCSimplifyContext::Literal(const ConstantVector& values) const {
  LiteralVector distinct;
  Swizzle indices = Swizzle::Unused();
  u32 count = 0;
  for (const u32 position : values.known) {
    const LiteralComponent component = IntLiteral(values.values[position]);
    const u32 index = u32(std::find(distinct.begin(), distinct.begin() + count, component) - distinct.begin());
    if (index == count) distinct[count++] = component;
    indices.Set(position, index);
  }
  const PooledLiteral literal = Unit().literals.FindOrCreate({distinct.data(), count});
  return {.def = literal.def,
          .regNum = literal.def->Dst().regNum,
          .regType = literal.def->DstType(),
          .swizzle = ComposeSwizzle(literal.swizzle, indices)};
}

std::optional<SCInstOperand> SCSimplifyContext::FloatLiteral(const ConstantVector& values, ChannelSet positions) const {
  SCInst* const literal = positions.Empty() ? nullptr : Unit().literals.FindOrCreateFloat(values, positions);
  if (!literal) return std::nullopt;
  return ReadLiteral(literal, Swizzle::IdentityOn(positions));
}

// ---- Rewrites

SCInst* SCSimplifyContext::Emit(IrOp op, ChannelMask mask, Sources srcs, SCInst* previous) {
  SCInst* const inst = SCCreateInst(Unit(), op);
  inst->SetDstToOwnTemp();
  inst->mask = mask;
  inst->Set(inst_->flags & InstFlag::Precise);
  u32 k = 0;
  for (const SCInstOperand& src : srcs) inst->SetOperandFrom(++k, src);
  if (previous) inst->AddExtraSrc(previous);
  inst_->Block()->InsertBefore(inst_, inst);
  return SimplifyInstruction(numbering_, inst);
}

// The previous value comes back with the channels that it supplied.
void SCSimplifyContext::ReplaceWith(IrOp op, Sources srcs) {
  const std::optional<SCInstOperand> previous =
      inst_->HasExtraSrc() ? std::optional(inst_->Operand(inst_->numSrcs)) : std::nullopt;
  inst_->SetOpcodeTrimSrcs(op);
  inst_->payload = {};
  u32 k = 0;
  for (const SCInstOperand& src : srcs) inst_->SetOperandFrom(++k, src);
  if (previous) inst_->RestoreExtraSrc(*previous);
}

void SCSimplifyContext::ReplaceBySrc(u32 k) {
  ReplaceWith(IrOp::Mov, {inst_->HasScalarLayout() ? SrcChannel(k, ScalarSrcPosition(k)) : Src(k)});
}

void SCSimplifyContext::ReplaceByDef(SCInst* def, Swizzle swizzle, bool negate) {
  SCInstOperand src = Read(def, swizzle);
  src.neg = negate;
  ReplaceWith(IrOp::Mov, {src});
  DropResultModifiers(inst_);
}

bool SCSimplifyContext::ReplaceByConstants(const ConstantVector& values, LiteralKind kind) {
  const ChannelSet written = inst_->mask.Computed();
  if (written.Empty() || !values.known.HasAll(written)) return false;
  if (kind == LiteralKind::Float) {
    if (ReplaceByExistingLiteral(values) || ReplaceByRecordedConstant(values)) {
      folded_.known = folded_.known & written;
      return true;
    }
    if (!ReplaceByLiteral(values)) return false;
  } else {
    ConstantVector known;
    for (const u32 channel : written) known.Set(channel, values.values[channel]);
    ReplaceWith(IrOp::Mov, {SCInstOperand{}});
    SetSrcConstants(inst_, 1, known, kind);
  }
  folded_.known = folded_.known & written;
  DropResultModifiers(inst_);
  return true;
}

SCInst* SCSimplifyContext::FindLiteralDef(const ConstantVector& values, Swizzle& swizzle) const {
  const ChannelSet positions = swizzle.UsedPositions();
  return positions.Empty() ? nullptr : Unit().literals.FindFloat(values, positions);
}

// -x is read from the literal of x that is there already, where there is none of -x, and takes no literal of its own.
bool SCSimplifyContext::ReplaceByExistingLiteral(const ConstantVector& values) {
  const ChannelSet written = inst_->mask.Computed();
  ConstantVector results;
  for (const u32 channel : written) results.Set(channel, values.values[channel]);
  Swizzle swizzle = Swizzle::IdentityOn(written);
  if (SCInst* const literal = FindLiteralDef(results, swizzle)) {
    ReplaceWith(IrOp::Mov, {ReadLiteral(literal, swizzle)});
    DropResultModifiers(inst_);
    return true;
  }
  swizzle = Swizzle::IdentityOn(written);
  SCInst* const literal = FindLiteralDef(NegatedFloats(results), swizzle);
  if (!literal) return false;
  ReplaceByDef(literal, swizzle, true);
  return true;
}

bool SCSimplifyContext::ReplaceByRecordedConstant(const ConstantVector& values) {
  const ChannelSet written = inst_->mask.Computed();
  const u32 value = values.values[written.First()];
  for (const u32 channel : written) {
    Table().GetConstant(values.values[channel]);
    if (values.values[channel] != value) return false;
  }
  // Copies: a lookup may add a record, and move the others.
  const SCConstantRecord record = Table().GetConstantRecord(value);
  if (!record.IsMarked()) return false;
  // The further derived forms are read as the constant that they derive from, as the first two are before they are
  // applied again.
  const SCConstantRecord base = record.IsDerived() ? Table().GetConstantRecord(record.markedValue) : record;
  if (!ReplaceByMarkedConstant(base)) return false;
  DropResultModifiers(inst_);
  if (record.derivedForms & SCConstantRecord::kNegated) inst_->Operand(1).neg = true;
  if (record.derivedForms & SCConstantRecord::kScaled) inst_->outputScale = record.scale;
  return true;
}

// A producer is a literal in the entry block, which every instruction of the unit can read, as long as it still holds
// the constant as a float.
bool SCSimplifyContext::ReplaceByMarkedConstant(const SCConstantRecord& record) {
  if (record.marker & SCConstantRecord::kInline) {
    ConstantVector splat;
    for (const u32 channel : kAllChannels) splat.Set(channel, record.bits);
    return ReplaceByLiteral(splat);
  }
  const auto [producer, channel] = record.producer;
  if (!record.IsMarked() || !producer || !producer->IsLive() || !producer->IsLiteral() ||
      producer->Block() != Unit().Entry() || !producer->Literal().defined.Has(channel)) {
    return false;
  }
  const LiteralComponent held{LiteralKind::Float, record.bits ^ (record.readsNegated ? kSignBit : 0)};
  if (producer->Literal().components[channel] != held) return false;
  ReplaceByProducerChannel(record);
  return true;
}

void SCSimplifyContext::ReplaceByProducerChannel(const SCConstantRecord& record) {
  SCInstOperand src = ReadLiteral(record.producer.def, Swizzle::Replicate(record.producer.component));
  src.neg = record.readsNegated;
  ReplaceWith(IrOp::Mov, {src});
}

void SCSimplifyContext::ReplaceByAddOfLiteral(SCInst* literal, Swizzle swizzle, bool negate) {
  SCInstOperand product = ReadLiteral(literal, swizzle);
  product.neg = negate;
  ReplaceWith(IrOp::FAdd, {product, Src(3)});
}

bool SCSimplifyContext::ReplaceByLiteral(const ConstantVector& values) {
  const ChannelSet written = inst_->mask.Computed();
  const std::optional<SCInstOperand> literal = FloatLiteral(values, written);
  if (!literal) return false;
  ReplaceWith(IrOp::Mov, {*literal});
  // What was folded in the channels that the move leaves is nothing that it writes.
  folded_.known = folded_.known & written;
  return true;
}

void SCSimplifyContext::KeepPreviousValue(u32 k) {
  inst_->mask = ChannelMask::None();
  if (inst_->HasExtraSrc()) return;
  SCInst* const def = k <= inst_->numSrcs ? inst_->GetSrcDef(k) : nullptr;
  if (!def) {
    if (inst_->GetDstSymbol()) inst_->AppendSrc(inst_->GetDstSymbol());
    return;
  }
  inst_->AddExtraSrc(def);
  Swizzle selectors = Swizzle::Unused();
  for (const u32 c : def->WrittenChannels()) selectors.Set(c, c);
  inst_->SetSwizzle(inst_->numSrcs, selectors);
}

// The reader of a carry must stay right after the instruction that makes it.
void SCSimplifyContext::SplitInstForChannel(u32 channel) {
  if (inst_->WrittenChannels().Count() < 2 || inst_->IsSharedRegDst() || HasSecondaryResult()) return;
  SCInst* const rest = inst_->Clone();
  rest->mask.Remove(ChannelSet::Of(channel));
  rest->AddExtraSrc(inst_);
  inst_->mask = inst_->mask.RestrictedTo(ChannelSet::Of(channel));
  inst_->Dst().symbol = nullptr;
  if (!rest->IsFlaggedTypeDst()) {
    // The register, output or pinned destination is the copy's now.
    if (inst_->Has(InstFlag::Root)) inst_->Unit().EraseInstFromSet(inst_);
    inst_->Clear(InstFlag::PinnedDst | InstFlag::TargetDstReg | InstFlag::NoRegister);
    inst_->Set(InstFlag::DstIsSymbol);
    inst_->SetDstToOwnTemp();
  }
  inst_->Block()->InsertAfter(inst_, rest);
}

}  // namespace qor::sc
