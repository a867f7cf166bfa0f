// Finds the symbols whose values come from outside the program.
#include "compiler/cfg/input_symbols.h"

#include "compiler/ir/unit/shader_unit.h"

namespace qor::sc {
namespace {

bool ReadsIndexedInput(const SCInst* inst) {
  if (inst->Is(IrOp::LoopIndexedRead)) return inst->DstType() == RegType::InputLoopIndexed;
  return inst->Is(IrOp::SecondaryResult) && inst->DstType() == RegType::InputIndexed &&
         !inst->SecondaryResult().isScalarIndex;
}

SCInst* InputListOf(const SCShaderUnit& unit) {
  switch (unit.Stage()) {
    case SCStage::Pixel: return unit.io.pixelInputList;
    case SCStage::Vertex:
    case SCStage::Geometry: return unit.io.vertexInputList;
    default: return nullptr;
  }
}

void MarkInstSymbolUses(const SCInst* inst, SCBitVector& written) {
  for (const u32 k : inst->Srcs()) {
    SCIlSymbol* const symbol = inst->GetOperandSymbol(k);
    // A store changes only a part of its array.
    const bool isPartlyKept = k == 1 && inst->Is(IrOp::StoreArray);
    if (symbol && (isPartlyKept || !written.Test(symbol->Id()))) symbol->isReadBeforeWritten = true;
  }
  if (inst->Has(InstFlag::DstIsSymbol) && !inst->Has(InstFlag::PinnedDst) && inst->GetDstSymbol()) {
    written.Set(inst->GetDstSymbol()->Id());
  }
}

}  // namespace

void MarkInputSymbols(SCShaderUnit& unit) {
  SCBitVector written(unit.Compiler().PassArena(), unit.symbols.NumSymbols());
  const SCInst* const inputList = InputListOf(unit);
  SCBlock* functionEntry = nullptr;
  for (SCBlock* const block : unit.Blocks()) {
    if (block->IsEntry() || block->IsSubrEntry()) functionEntry = block;
    block->functionEntry = functionEntry;
    for (SCInst* const inst : block->Insts()) {
      if (inputList && ReadsIndexedInput(inst)) inst->AppendSrcSymbol(inputList->GetDstSymbol());
      MarkInstSymbolUses(inst, written);
    }
  }
}

}  // namespace qor::sc
