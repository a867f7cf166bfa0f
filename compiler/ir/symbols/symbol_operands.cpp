/*
 * Fills in instructions in symbol form from source and destination descriptions. NewIlInst creates
 * the instruction, binds the destination, then binds the sources from operand 1 up; linking
 * definitions and uses is left to the caller.
 */
#include "compiler/ir/symbols/symbol_operands.h"

#include "compiler/ir/unit/shader_unit.h"

namespace qor::sc {

void SCIlSource::BindTo(SCInst* inst, u32 k) const {
  inst->SetOperandFrom(k, *this);
  inst->numSrcs = std::max(inst->numSrcs, k);
  if (!IsImmediate()) return;
  inst->SetSrcLiteral(k, literal);
  inst->Operand(k).abs = abs;
  inst->Operand(k).neg = neg;
}

void SCIlDest::BindTo(SCInst* inst) const {
  inst->SetDst(symbol, mask);
  inst->Set(InstFlag::Clamp, clamp);
  inst->outputScale = outputScale;
  inst->modes = modes;
}

SCInst* NewIlInst(SCShaderUnit& unit, IrOp op, const SCIlDest& dst, std::span<const SCIlSource> srcs) {
  SCInst* const inst = SCCreateInst(unit, op);
  dst.BindTo(inst);
  // With a scalar layout and mask Y, a source swizzled WZYX is read as ZZZZ.
  const i32 channel = inst->HasScalarLayout() ? dst.mask.SingleChannel() : -1;
  u32 k = 0;
  for (const SCIlSource& src : srcs) (channel < 0 ? src : src.Channel(u32(channel))).BindTo(inst, ++k);
  return inst;
}

}  // namespace qor::sc
