// Ties the operands of instructions in symbol form to the unit's symbols.
#include "compiler/ir/unit/shader_unit.h"

namespace qor::sc {
namespace {

// An operand that already carries a symbol keeps it; otherwise the register's type and number name
// it, so that two operands with the same register meet in one symbol.
SCIlSymbol* SymbolOf(SCIlSymbolTable& symbols, const SCInstOperand& operand) {
  return operand.symbol ? operand.symbol : symbols.GetOrCreate(operand.regType, operand.regNum);
}

}  // namespace

void SCShaderUnit::LinkDst(SCInst* inst) {
  SCIlSymbol* const named = SymbolOf(symbols, inst->Dst());
  SCIlSymbol* const value = named->GetValueSymbol(inst->mask);
  value->AddDef(inst);
  inst->SetOperandSymbol(0, value);
  // Nothing more is due when the definition went to the very symbol that the operand named. The
  // steps below are for a mask that led to a value symbol of its own.
  if (value == named) return;

  if (named->IsOutput()) {
    named->GetDefInst()->position = {SourcePosition::kGeneratedLine, 0};
  } else if (named->IsInput() && Stage() == SCStage::Geometry) {
    // In a geometry shader, the instruction that defines the named input is placed right behind
    // the one linked here.
    inst->Block()->InsertAfter(inst, named->GetDefInst());
  }
}

void SCShaderUnit::LinkSrc(SCInst* inst, u32 k) {
  // This is a copy, so that its swizzle can still be read while SetSrc overwrites the operand.
  const SCInstOperand src = inst->Operand(k);
  if (src.regType == RegType::Literal && src.regNum >= 0) {
    const PooledLiteral* const literal = declaredLiterals.Find(src.regNum);
    if (!literal) compiler_.Fail(SCError::UndefinedLiteral, u32(src.regNum));
    inst->SetSrc(k, literal->def->GetDstSymbol(), ComposeSwizzle(literal->swizzle, src.swizzle));
    return;
  }

  // Each read of the sprite coordinate is an input of its own.
  if (src.regType == RegType::Sprite) inst->Operand(k).regNum = compiler_.TakeTempId();
  // The operand is read afresh here, because a sprite read has just got its number and `src` still
  // holds the old one.
  SCIlSymbol* const value = SymbolOf(symbols, inst->Operand(k))->GetValueSymbol(ChannelMask::None());
  value->AddUse(k, inst);
  inst->SetOperandSymbol(k, value);
}

void SCShaderUnit::LinkInstOperands(SCInst* inst) {
  if (inst->Has(InstFlag::DstIsSymbol)) LinkDst(inst);
  for (const u32 k : inst->Srcs()) LinkSrc(inst, k);
}

void SCShaderUnit::AppendInst(SCInst* inst, SCBlock* block) {
  // Nothing runs behind a jump, so the instruction is dropped: it is neither placed nor linked.
  if (block->IsBreakOrContinue()) return;
  block->AppendInst(inst);
  if (debugInfo.IsEnabled() && inst->DstType() == RegType::Temp && inst->Dst().regNum >= 0) {
    for (const u32 channel : inst->WrittenChannels()) {
      debugInfo.AddRecord(inst->Id(), u32(inst->Dst().regNum), channel, i32(inst->position.column * sizeof(u32)));
    }
  }
  LinkInstOperands(inst);
}

// Sources are cleared before the table lets go of its symbols, so that no operand is left pointing
// at one. Phis are passed over.
void SCShaderUnit::ReleaseIlSymbols() {
  for (const SCBlock* const block : blocks_) {
    for (SCInst* const inst : block->Insts()) {
      if (inst->IsPhi()) continue;
      for (const u32 k : inst->Srcs()) {
        inst->SetOperandReg(k, RegType::UnsetSource, -1);
        inst->Operand(k).symbol = nullptr;
      }
    }
  }
  symbols.ReleaseAll();
  flags.Set(UnitFlag::SymbolsReleased);
}

SCInst* SCShaderUnit::GetOrCreateSymbolDecl(RegType type, i32 number) {
  SCIlSymbol* const symbol = symbols.GetOrCreate(type, number);
  if (SCInst* const def = symbol->GetFirstDef()) return def;

  SCInst* const decl = SCCreateInst(*this, IrOp::Literal, symbol, {});
  // The declaration is bound by hand, as the block's own AppendInst is called here and not the
  // unit's, which would link it.
  symbol->AddDef(decl);
  symbol->BindDst(decl);
  entry_->AppendInst(decl);
  return decl;
}

SCIlSymbol* SCShaderUnit::DeclareConstBuffer(u32 slot) {
  SCIlSymbol* const buffer = symbols.GetOrCreate(RegType::ConstBuffer, i32(slot));
  if (!buffer->GetFirstDef()) AppendInst(SCCreateInst(*this, IrOp::SymbolDef, buffer, {}), entry_);
  return buffer;
}

}  // namespace qor::sc
