// Making and placing instructions during the translation.
#include "compiler/il/translate/context.h"

#include "compiler/il/reader/reader.h"

namespace qor::sc {

IrOp GetIrOpcode(il::Opcode opcode) {
  static constexpr IrOp kIrOpcodes[] = {
#define QOR_IL_OP(name, number, category, form, destinations, sources, trailingWords, irOpcode) IrOp::irOpcode,
#include "common/il/opcodes.def"
#undef QOR_IL_OP
  };
  return kIrOpcodes[ToUnderlying(opcode)];
}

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
  inst->modes = modes;
}

SCIlTranslationContext::SCIlTranslationContext(SCCompiler& compiler, SCIlReader& reader, SCIlResourceState& resources,
                                               SCIlStageState& stage)
    : compiler(compiler),
      unit(compiler.Unit()),
      target(compiler.Target()),
      reader(reader),
      inst(reader.Current()),
      resources(resources),
      stage(stage),
      currentBlock(unit.Entry()),
      loopStack(compiler.PassArena()),
      ifStack(compiler.PassArena()),
      switchStack(compiler.PassArena()),
      pendingAfter(compiler.PassArena()),
      subroutinesByLabel(compiler.PassArena()) {
  NewSimpleBlock();
}

void SCIlTranslationContext::FailUnsupported() const {
  compiler.Fail(SCError::Unsupported, il::GetInfo(inst.Op()).name);
}

SCInst* SCIlTranslationContext::NewInst(IrOp op, const SCIlDest& dst, Sources srcs) const {
  return NewIlInst(unit, op, dst, srcs);
}

SCInst* NewIlInst(SCShaderUnit& unit, IrOp op, const SCIlDest& dst, std::span<const SCIlSource> srcs) {
  SCInst* const inst = SCCreateInst(unit, op);
  dst.BindTo(inst);
  const i32 channel = inst->HasScalarLayout() ? dst.mask.SingleChannel() : -1;
  u32 k = 0;
  for (const SCIlSource& src : srcs) (channel < 0 ? src : src.Channel(u32(channel))).BindTo(inst, ++k);
  return inst;
}

SCInst* SCIlTranslationContext::NewCbLoadInst(const SCIlDest& dst, u32 buffer, const SCIlSource& index) const {
  SCInst* const load = NewInst(IrOp::LoadConstant, dst, {Symbol(RegType::ConstBuffer, i32(buffer)), index.Channel(kX)});
  load->Memory().buffer = buffer;
  return load;
}

SCInst* SCIlTranslationContext::AppendTo(SCBlock* block, SCInst* inst) {
  unit.AppendInst(inst, block);
  return inst;
}

SCIlSymbol* SCIlTranslationContext::Compute(IrOp op, ChannelMask mask, Sources srcs) {
  SCIlSymbol* const result = NewTemp();
  Emit(op, {result, mask}, srcs);
  return result;
}

SCInst* SCIlTranslationContext::AppendAfter(SCInst* inst) {
  pendingAfter.push_back(inst);
  return inst;
}

void SCIlTranslationContext::FlushPendingInsts() {
  for (SCInst* const pending : pendingAfter) Append(pending);
  pendingAfter.clear();
}

// The mark covers the whole instruction, whichever of its channels the prefix names.
SCInst* SCIlTranslationContext::MarkIfPrecise(SCInst* inst) const {
  if (!preciseChannels.Empty()) inst->Set(InstFlag::Precise);
  return inst;
}

SCInst* SCIlTranslationContext::NewTest(Condition condition, const SCIlSource& value) const {
  SCInst* const test = SCCreateInst(unit, IrOp::IfTest);
  value.Channel(kX).BindTo(test, 1);
  test->Branch().condition = condition;
  return test;
}

SCInst* SCIlTranslationContext::NewCompare(Relation relation, const SCIlSource& a, const SCIlSource& b) {
  const auto [op, swaps] = SCTarget::GetCompareOpcode(relation, true);
  return NewTest(Condition::NonZero, ComputeScalar(op, {swaps ? b : a, swaps ? a : b}));
}

}  // namespace qor::sc
