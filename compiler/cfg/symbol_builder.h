// Adds instructions to a unit that has been translated but is still in symbol form.
#pragma once

#include "compiler/ir/symbols/symbol_operands.h"
#include "compiler/ir/unit/shader_unit.h"

namespace qor::sc {

// The instructions keep the order in which they are made. Until BindPartialWrites, none needs an extra source.
class SCSymbolBuilder {
 public:
  using Sources = std::initializer_list<SCIlSource>;

  static SCSymbolBuilder Before(SCInst* inst) { return SCSymbolBuilder(inst); }
  static SCSymbolBuilder After(const SCInst* inst) { return Before(inst->Next()); }
  // Like After, but each instruction takes the source position of the one that it follows, as `inst`'s own code.
  static SCSymbolBuilder Following(const SCInst* inst) {
    SCSymbolBuilder builder(inst->Next());
    builder.takesPreviousPosition_ = true;
    return builder;
  }
  static SCSymbolBuilder AtEnd(const SCBlock* block) { return Before(block->EndMarker()); }

  SCShaderUnit& Unit() const { return next_->Unit(); }

  // Places an unlinked instruction and links its operands.
  SCInst* Insert(SCInst* inst) const;
  SCInst* Emit(IrOp op, const SCIlDest& dst, Sources srcs = {}) const {
    return Insert(NewIlInst(Unit(), op, dst, srcs));
  }
  // Emits into a new temporary.
  SCIlSymbol* Compute(IrOp op, ChannelMask mask, Sources srcs) const;
  // Like Compute, in x; the result is read as xxxx.
  SCIlSource ComputeScalar(IrOp op, Sources srcs) const { return {Compute(op, kChannelsX, srcs), kXXXX}; }
  SCIlSource LoadConstant(u32 buffer, const SCIlSource& vector) const;
  // Waits for the accesses to LDS or to global memory so far, which also keeps the writes among them.
  SCInst* EmitFence(RegType memory) const;

 private:
  explicit SCSymbolBuilder(SCInst* next) : next_(next) {}

  SCInst* next_;
  bool takesPreviousPosition_ = false;
};

// Source k as it is, for another instruction to read.
SCIlSource SourceOf(const SCInst* inst, u32 k);

// These change an instruction whose operands are linked, and keep the symbols' lists in step.
void ReplaceSrc(SCInst* inst, u32 k, const SCIlSource& value);
// Behind the other sources, but before the extra one.
void AddSrc(SCInst* inst, const SCIlSource& value);
// The destination's own symbol, as the last source.
void AddPreviousValueSrc(SCInst* inst);

// Makes every reader of `symbol` read `replacement`, which holds channel c in `placement[c]`.
void ReplaceSymbolUses(SCIlSymbol* symbol, SCIlSymbol* replacement, Swizzle placement = {});

}  // namespace qor::sc
