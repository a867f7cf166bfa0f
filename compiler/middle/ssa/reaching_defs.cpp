// Reaching definitions, and what symbols hold before their first one.
#include "compiler/middle/ssa/reaching_defs.h"

#include "compiler/middle/numbering/simplify_context.h"
#include "compiler/target/target.h"

namespace qor::sc {

// Tracks which definition of each symbol holds at the current point of the walk, in a table by
// symbol id with an undo log beside it. Define overwrites an entry and logs the old one, and
// CloseScope plays the log back. GetReachingDef fills an empty entry with a definition that
// CreateInitialDef finds or makes in the entry block. A scope is just a size of the log, so
// closing an outer one also takes back those opened within it.
void BindDst(SCInst* inst) {
  if (!inst->Has(InstFlag::DstIsSymbol) || inst->Has(InstFlag::TargetDstReg)) return;
  if (inst->GetDstSymbol() && InfoOf(inst->DstType()).Has(RegTypeFlag::Value)) inst->GetDstSymbol()->BindDst(inst);
  if (inst->IsFlaggedTypeDst() && !inst->Has(InstFlag::TargetDstReg)) inst->Dst().regNum = i32(inst->Id());
}

SCReachingDefs::SCReachingDefs(SCShaderUnit& unit)
    : unit_(unit), current_(unit.Compiler().PassArena(), unit.symbols.NumSymbols()), undo_(current_.Arena()) {}

// The initial definition belongs to the outermost scope, and is never taken back.
SCInst* SCReachingDefs::GetReachingDef(SCIlSymbol* symbol) {
  if (SCInst* const def = current_.At(symbol->Id())) return def;
  SCInst* const initial = CreateInitialDef(symbol);
  if (!initial) unit_.Compiler().Fail(SCError::InvalidShader, "a register is read that has no value");
  return current_[symbol->Id()] = initial;
}

void SCReachingDefs::Define(const SCIlSymbol* symbol, SCInst* def) {
  // A null is logged too: once the scope closes, a sibling subtree finds the entry empty and gets
  // an initial definition, not one that does not dominate it.
  undo_.emplace_back(symbol->Id(), std::exchange(current_.At(symbol->Id()), def));
}

void SCReachingDefs::CloseScope(u32 scope) {
  // Newest first matters for a symbol defined twice in a scope: with A before, then B and C, the
  // log holds A, B, and popping restores B, then A.
  while (undo_.size() > scope) {
    const auto [symbol, def] = undo_.pop_back();
    current_[symbol] = def;
  }
}

SCInst* SCReachingDefs::Declare(IrOp op, SCIlSymbol* symbol) {
  SCInst* const decl = SCCreateInst(unit_, op, symbol, {});
  if (op == IrOp::RegisterInput) decl->RegisterInput().number = u32(symbol->Number());
  if (op == IrOp::PixelInput) decl->Io().index = u32(symbol->Number());
  if (symbol->IsTemp() || symbol->IsInput() || symbol->Class() == SymbolClass::Memory) decl->Clear(InstFlag::Slotless);
  // Set ahead of BindDst, which returns at once on this flag and leaves the destination as it is.
  if (symbol->Class() == SymbolClass::Memory) decl->Set(InstFlag::TargetDstReg);
  BindDst(decl);
  unit_.Entry()->PlaceInst(decl);
  symbol->AddDef(decl);
  return decl;
}

// Past the end of the table, the constants are zero.
SCInst* SCReachingDefs::DeclareConstantVector(SCIlSymbol* symbol) {
  SCInst* const literal = Declare(IrOp::Literal, symbol);
  const ConstantDataPayload table = unit_.constantData ? unit_.constantData->ConstantData() : ConstantDataPayload();
  for (const u32 channel : kAllChannels) {
    // With four channels, number 3 and channel 2 give index 14. The product is taken in 64 bits,
    // so a huge number cannot wrap back into the table.
    const u64 index = u64{u32(symbol->Number())} * kNumChannels + channel;
    literal->Literal().Set(channel, IntLiteral(index < table.count ? table.values[index] : 0));
  }
  return literal;
}

SCInst* SCReachingDefs::CreateInitialDef(SCIlSymbol* symbol) {
  // The entry block is in the order of creation, so a declaration may stand behind its first reader.
  SCInst* const declared = symbol->GetFirstDef();
  // Having no sources, the declaration can move to the head of the block without passing anything
  // it reads.
  if (declared && declared->IsLive() && declared->Block() == unit_.Entry() && declared->numSrcs == 0 &&
      declared != unit_.Entry()->lastDeclaration) {
    BindDst(declared);
    unit_.Entry()->PrependInst(declared);
    return declared;
  }

  if (symbol->IsTemp()) {
    return symbol->Type() == RegType::VertexInput ? Declare(IrOp::RegisterInput, symbol) : GetDefaultValueDef(unit_);
  }
  switch (symbol->Class()) {
    case SymbolClass::Input:
      if (unit_.Stage() == SCStage::Pixel) return Declare(IrOp::PixelInput, symbol);
      // A null from here or from the default case makes GetReachingDef report an invalid shader.
      return unit_.Stage() == SCStage::Vertex && unit_.StageTarget().ParamsThroughMemory()
                 ? Declare(IrOp::SymbolDef, symbol)
                 : nullptr;
    case SymbolClass::Memory:
    case SymbolClass::Shared: return Declare(IrOp::SymbolDef, symbol);
    case SymbolClass::Keyed:
    case SymbolClass::FixedRegister: return Declare(IrOp::SystemInput, symbol);
    case SymbolClass::Vx: return Declare(IrOp::RegisterInput, symbol);
    case SymbolClass::Limited: return Declare(IrOp::Literal, symbol);
    case SymbolClass::ConstantTable: return DeclareConstantVector(symbol);
    default: return nullptr;
  }
}

SCInst* GetDefaultValueDef(SCShaderUnit& unit) {
  // The cached definition serves only while it is live; after its removal the next request makes
  // another.
  if (unit.defaultValueDef && unit.defaultValueDef->IsLive()) return unit.defaultValueDef;
  ConstantVector constants;
  for (const u32 channel : kAllChannels) {
    const DefaultValue kind = unit.tempDefaults[channel];
    // A channel skipped here stays out of constants.known, and so out of the move's mask.
    if (kind == DefaultValue::Undefined && !unit.Compiler().IsOptionEnabled(Option::UndefinedIsZero)) continue;
    constants.Set(channel, FloatBits(kind == DefaultValue::One ? 1.0f : 0.0f));
  }

  SCInst* const undefined = SCCreateInst(unit, IrOp::Undefined);
  undefined->SetDstToOwnTemp();
  unit.Entry()->PlaceInst(undefined);
  if (constants.known.Empty()) return unit.defaultValueDef = undefined;

  SCInst* const move = SCCreateInst(unit, IrOp::Mov);
  move->SetDstToOwnTemp();
  move->mask = constants.known;
  SetSrcConstants(move, 1, constants, LiteralKind::Float);
  // If only x and w have constants, the move writes those two and y and z come from the undefined
  // value, which is therefore placed first.
  if (constants.known != kAllChannels) move->AddExtraSrc(undefined);
  unit.Entry()->PlaceInst(move);
  return unit.defaultValueDef = move;
}

}  // namespace qor::sc
