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

// A memory without a register number stands for all memory, which nothing in the program writes whole.
bool IsUnnumberedMemory(const SCIlSymbol* symbol) { return symbol->Type() == RegType::Memory && symbol->Number() < 0; }

bool IsNumbered(const SCIlSymbol* symbol) { return symbol && symbol->Number() >= 0; }

void MarkInstSymbolUses(SCShaderUnit& unit, const SCInst* inst, SCBitVector& written) {
  const auto markInput = [&](SCIlSymbol* symbol) {
    unit.inputSymbols.Set(symbol->Id());
    symbol->isReadBeforeWritten = true;
  };
  for (const u32 k : inst->Srcs()) {
    SCIlSymbol* const symbol = inst->GetOperandSymbol(k);
    if (symbol && IsUnnumberedMemory(symbol)) {
      unit.readsUnnumberedMemory = true;
      symbol->isReadBeforeWritten = true;
    }
    if (!IsNumbered(symbol)) continue;
    // A store changes only a part of its array.
    const bool isPartlyKept = k == 1 && inst->Has(OpTrait::MemoryStore);
    if (isPartlyKept || !written.Test(symbol->Id())) markInput(symbol);
  }
  if (inst->Has(InstFlag::DstIsSymbol) && !inst->Has(InstFlag::PinnedDst) && IsNumbered(inst->GetDstSymbol())) {
    written.Set(inst->GetDstSymbol()->Id());
  }
}

}  // namespace

void MarkInputSymbols(SCShaderUnit& unit) {
  unit.inputSymbols = SCBitVector(unit.Arena(), unit.symbols.NumSymbols());
  unit.readsUnnumberedMemory = false;
  SCBitVector written(unit.Compiler().PassArena(), unit.symbols.NumSymbols());
  const SCInst* const inputList = InputListOf(unit);
  SCBlock* functionEntry = nullptr;
  for (SCBlock* const block : unit.Blocks()) {
    if (block->IsEntry() || block->IsSubrEntry()) functionEntry = block;
    block->functionEntry = functionEntry;
    for (SCInst* const inst : block->Insts()) {
      // A dead instruction neither reads nor writes: its write must not hide a later read.
      if (!inst->IsLive()) continue;
      if (inputList && ReadsIndexedInput(inst)) inst->AppendSrcSymbol(inputList->GetDstSymbol());
      MarkInstSymbolUses(unit, inst, written);
    }
  }
}

bool ReadsIndexedInputs(const SCShaderUnit& unit) {
  for (const SCBlock* const block : unit.Blocks()) {
    for (const SCInst* const inst : block->Insts()) {
      if (inst->IsLive() && (inst->DstType() == RegType::InputLoopIndexed || inst->DstType() == RegType::InputIndexed))
        return true;
    }
  }
  return false;
}

}  // namespace qor::sc
