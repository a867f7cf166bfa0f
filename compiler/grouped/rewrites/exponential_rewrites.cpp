// Powers x^y written as exp2(y * log2(x)): for y of 0, 0.5, 1, 2 and 4 the exponential becomes a move of 1, a square
// root, a move, or one or two multiplies. A power whose exponent comes from a register is recorded for the result.
#include <cmath>

#include "compiler/grouped/rewrites/opcode_rewrites.h"
#include "compiler/ir/unit/block.h"
#include "compiler/target/target.h"

namespace qor::sc {
namespace {

// A matched power: exponent is the effective y once literal factors and result scales along the
// way are folded in, and base is what source 1 of log reads.
struct PowPattern {
  SCInst* log;
  SCInst* base;
  float exponent;
};

bool HasModifiedSrcs(const SCInst* inst) {
  for (const u32 k : inst->FixedSrcs()) {
    if (inst->HasSrcModifier(k)) return true;
  }
  return false;
}

// The positions at which source k of a multiply reads a literal.
ChannelSet MulLiteralPositions(const SCInst* mul, u32 k) {
  // A scalar operation reads its source at one position whatever channel it writes, while a vector
  // one reads the literal on each written channel.
  return IsScalarUnitOp(mul) ? ChannelSet::Of(ScalarSrcPosition(k)) : mul->WrittenChannels();
}

// Walks back from the exponential's source to a logarithm, through at most one step that
// multiplies it: a move with a result scale, x + x, or a multiply by a literal. The match changes
// nothing, so a failure at any point leaves the code as it was.
std::optional<PowPattern> MatchPowPattern(const SCInst* inst) {
  SCInst* const d = inst->GetSrcDef(1);
  if (!d || inst->mask.SingleChannel() < 0 || inst->HasSrcModifier(1) || d->Has(InstFlag::Clamp)) return std::nullopt;
  // The abs of a log's own source is carried over by RewritePowPattern; a modifier on a step in
  // between would alter the product and has no place in the pattern.
  if (!d->Is(IrOp::Log2Clamp, IrOp::Log2) && HasModifiedSrcs(d)) return std::nullopt;
  i32 c = inst->GetSwizzle(1).UniformSelector();
  // A channel that d leaves alone holds its previous value, not what d computes.
  if (c < 0 || !d->mask.Writes(u32(c))) return std::nullopt;
  // These defaults stand for a log read directly, where y is 1.
  float y = 1.0f;
  SCInst* x = d;
  i32 scale = 0;
  if (d->Has(OpTrait::MoveLike)) {
    x = d->GetSrcDef(1);
    scale = d->outputScale;
    // From here c names the channel of x, found through the swizzle: if d reads .wzyx and the
    // exponential reads channel 0 of d, c becomes 3.
    c = i32(d->GetSwizzle(1)[u32(c)]);
  } else if (d->Is(IrOp::FAdd) && d->GetSrcDef(1) == d->GetSrcDef(2) && d->GetSwizzle(1) == d->GetSwizzle(2)) {
    x = d->GetSrcDef(1);
    scale = d->outputScale;
    c = i32(d->GetSwizzle(1)[u32(c)]);
    y = 2.0f;
  } else if (d->Is(IrOp::FMulLegacy)) {
    scale = d->outputScale;
    u32 j = 0;
    for (const u32 k : OperandIndices{1, NumOperationSrcs(d)}) {
      if (!j && d->GetSrcLiteral(k, MulLiteralPositions(d, k))) j = k;
    }
    // Sources count from 1, so 0 means no literal; 3 - j names the other factor only for j of 1 or
    // 2.
    if (!j || j > 2) return std::nullopt;
    y = FloatFromBits(d->GetSrcLiteral(j, MulLiteralPositions(d, j))->value);
    x = d->GetSrcDef(3 - j);
    c = i32(d->GetSwizzle(3 - j)[u32(c)]);
  }
  if (!x || c < 0 || c >= i32(kNumChannels)) return std::nullopt;
  SCInst* const log = x->FindLogarithmOfChannel(u32(c));
  if (!log || !log->GetSrcDef(1)) return std::nullopt;
  scale += log->outputScale;
  // Each scale step doubles or halves the product: a literal 0.5 with scale 1 on the multiply and
  // 1 on the log gives 0.5 * 2^2 = 2, a square.
  y = std::ldexp(y, scale);
  const bool supported =
      y == 0.0f || y == 1.0f || y == 2.0f || y == 4.0f || (y == 0.5f && SCTarget::SupportsOpcode(IrOp::Sqrt));
  if (!supported) return std::nullopt;
  return PowPattern{log, log->GetSrcDef(1), y};
}

// Both sources read the base's channel, with the log's absolute value.
void ReadBaseTwice(SCInst* inst, SCInst* base, u32 channel, bool abs) {
  for (const u32 k : {1u, 2u}) {
    LinkSrc(inst, k, base, Swizzle::Replicate(channel));
    inst->Operand(k).abs = abs;
    inst->TrimSrcSwizzle(k);
  }
}

bool RewritePowPattern(SCInst* inst) {
  const std::optional<PowPattern> pattern = MatchPowPattern(inst);
  if (!pattern) return false;
  // The channel and abs are read from the log before any operand changes; a read with no uniform
  // selector falls back to channel 0.
  const u32 b = u32(std::max(pattern->log->GetSwizzle(1).UniformSelector(), 0));
  const bool abs = pattern->log->GetSrcAbs(1);
  SCInst* const old = inst->GetSrcDef(1);
  inst->ResetOperand(1);
  const float y = pattern->exponent;
  // The result is 1 whatever the base holds, so the base is not linked.
  if (y == 0.0f) {
    inst->ChangeOpcode(IrOp::Mov);
    inst->SetSwizzle(1, Swizzle::Replicate(b));
    inst->SetSrcLiteral(1, FloatLiteral(1.0f));
    inst->TrimSrcSwizzle(1);
  } else if (y == 1.0f || y == 0.5f) {
    inst->ChangeOpcode(y == 1.0f ? IrOp::Mov : IrOp::Sqrt);
    LinkSrc(inst, 1, pattern->base, Swizzle::Replicate(b));
    inst->Operand(1).abs = abs;
    inst->TrimSrcSwizzle(1);
  } else if (y == 2.0f) {
    inst->ChangeOpcode(IrOp::FMulLegacy);
    ReadBaseTwice(inst, pattern->base, b, abs);
  } else {
    // The fourth power is the square of a square: 3 gives 9, then 81. The square is written to the
    // base's channel b and read back from it, and abs is needed only on the base.
    SCInst* const square = SCCreateInst(inst->Unit(), IrOp::FMulLegacy);
    square->SetDstToOwnTemp();
    square->mask = ChannelMask(ChannelSet::Of(b));
    square->Set(InstFlag::Needed, IsExempt(inst));
    ReadBaseTwice(square, pattern->base, b, abs);
    inst->Block()->InsertBefore(inst, square);
    inst->ChangeOpcode(IrOp::FMulLegacy);
    for (const u32 k : {1u, 2u}) {
      LinkSrc(inst, k, square, Swizzle::Replicate(b));
      inst->TrimSrcSwizzle(k);
    }
  }
  // The base was reached through this chain, so it is let go only once the new operands are
  // linked.
  Forget(old);
  return true;
}

struct PowOperand {
  SCInst* exponent;
  SCInst* base;
};

// A partial write of y * log2(base) whose exponent y is a register.
std::optional<PowOperand> MatchPowOperand(const SCInst* x) {
  const SCInst* const mul = x->GetSrcDef(1);
  if (x->mask.SingleChannel() < 0 || x->HasSrcModifier(1) || !mul || !mul->Is(IrOp::FMulLegacy) ||
      !mul->IsPlainMove()) {
    return std::nullopt;
  }
  const i32 c = x->GetSwizzle(1).UniformSelector();
  if (c < 0) return std::nullopt;
  u32 j = 0;
  for (const u32 k : {1u, 2u}) {
    if (!j && mul->GetSrcDef(k) && mul->GetSrcDef(k)->IsLiteral()) j = k;
  }
  // A literal with a value on this channel is a known exponent; without one, the value comes from
  // a register at run time.
  if (!j || mul->GetSrcLiteral(j, ChannelSet::Of(u32(c)))) return std::nullopt;
  SCInst* const log = mul->GetSrcDef(3 - j);
  const u32 channel = mul->GetSwizzle(3 - j)[u32(c)];
  SCInst* const found = log && channel < kNumChannels ? log->FindLogarithmOfChannel(channel) : nullptr;
  if (!found || !found->GetSrcDef(1)) return std::nullopt;
  return PowOperand{mul->GetSrcDef(j), found->GetSrcDef(1)};
}

// The stages whose results list the registers of exponents unknown when compiling; the domain stage's does not.
bool KeepsVariablePowers(SCStage stage) {
  return stage == SCStage::Vertex || stage == SCStage::Pixel || stage == SCStage::Geometry ||
         stage == SCStage::Compute || stage == SCStage::Hull;
}

// Looks for two chained partial writes with the same exponent, base, clamp and scale, and records
// their exponent's register once for the pair. It changes no instruction.
bool RecordPowBaseRegister(SCCompiler& compiler, const SCInst* inst) {
  const SCInst* const previous = inst->GetExtraSrcDef();
  if (!previous || inst->Has(InstFlag::IsPreviousValue) || IsExempt(previous) || !HasSingleUse(previous) ||
      inst->Has(InstFlag::Clamp) != previous->Has(InstFlag::Clamp) || inst->outputScale != previous->outputScale) {
    return false;
  }
  const std::optional<PowOperand> own = MatchPowOperand(inst);
  const std::optional<PowOperand> earlier = MatchPowOperand(previous);
  if (!own || !earlier || own->exponent != earlier->exponent || own->base != earlier->base) return false;
  if (!KeepsVariablePowers(compiler.Stage())) return true;
  SCRegisterUsage& usage = compiler.Result().usage;
  // The count rises with each match, while the set keeps a register once: two matches on register
  // 5 give a count of 2 and one bit.
  ++usage.variablePowerCount;
  usage.variablePowerRegisters.Set(u32(own->exponent->Dst().regNum));
  return true;
}

}  // namespace

// Known exponents are tried first, and a rewrite asks for another run because the instruction now
// has a new opcode. Recording only updates the result, so it reports no change.
Flags<AtUseResult> Exp2SimplifyAtUse(const AtUseSite& site) {
  if (IsExempt(site.inst) || !site.compiler.IsOptionEnabled(Option::SimplifyExponentials)) return kNoChange;
  if (RewritePowPattern(site.inst)) return kRunAgain;
  RecordPowBaseRegister(site.compiler, site.inst);
  return kNoChange;
}

}  // namespace qor::sc
