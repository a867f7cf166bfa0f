// The operands of an instruction in symbol form, as the translation and the passes that add to its output make them.
#pragma once

#include <span>

#include "compiler/ir/symbols/symbol.h"

namespace qor::sc {

// A register with its swizzle and modifiers, or a literal in all four channels.
struct SCIlSource : SCInstOperand {
  SCIlSource() = default;
  SCIlSource(RegType type, i32 number, Swizzle swizzle = {})
      : SCInstOperand{.regNum = number, .regType = type, .swizzle = swizzle} {}
  SCIlSource(SCIlSymbol* symbol, Swizzle swizzle = {})
      : SCInstOperand{.symbol = symbol, .regNum = symbol->GetRegNum(), .regType = symbol->Type(), .swizzle = swizzle} {}
  SCIlSource(LiteralComponent literal) : literal(literal) {}

  bool IsImmediate() const { return literal.kind != LiteralKind::None; }
  bool HasModifier() const { return abs || neg; }

  // This value, read through one more swizzle.
  SCIlSource Swizzled(Swizzle outer) const {
    SCIlSource result = *this;
    result.swizzle = ComposeSwizzle(swizzle, outer);
    return result;
  }
  SCIlSource Channel(u32 position) const { return Swizzled(Swizzle::Replicate(position)); }
  SCIlSource Negated() const {
    SCIlSource result = *this;
    result.neg = !neg;
    return result;
  }

  // Makes this source k of an instruction that is not linked yet, and raises its source count to k if need be.
  void BindTo(SCInst* inst, u32 k) const;

  LiteralComponent literal;
};

struct SCIlDest {
  SCIlDest(SCIlSymbol* symbol, ChannelMask mask = {}) : symbol(symbol), mask(mask) {}

  void BindTo(SCInst* inst) const;

  SCIlSymbol* symbol;
  ChannelMask mask;
  bool clamp = false;
  i8 outputScale = 0;  // As SCInst::outputScale.
  ResultModes modes;
};

// An unlinked instruction. Where the opcode has the scalar layout, each source is read at the one channel written.
SCInst* NewIlInst(SCShaderUnit& unit, IrOp op, const SCIlDest& dst, std::span<const SCIlSource> srcs);

}  // namespace qor::sc
