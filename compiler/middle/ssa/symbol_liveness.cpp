// Backward liveness of the symbols that cross blocks.
#include "compiler/middle/ssa/symbol_liveness.h"

#include "compiler/middle/ssa/reaching_defs.h"

namespace qor::sc {

SCSymbolLiveness::SCSymbolLiveness(SCShaderUnit& unit)
    : unit_(unit), symbols_(unit.Compiler().PassArena()), exposedReads_(symbols_.Arena()) {
  symbols_.resize(unit.symbols.NumSymbols(), symbols_.Arena());
  for (SCBlock* const block : unit.Blocks()) ScanBlock(block);
  if (unit.Compiler().IsOptionEnabled(Option::SymbolLiveness)) Solve();
}

SCSymbolLiveness::Symbol& SCSymbolLiveness::StateOf(const SCIlSymbol* symbol) { return symbols_[symbol->Id()]; }

// A partial write reads the previous value, so every write ends the life of the old one.
void SCSymbolLiveness::ScanBlock(SCBlock* block) {
  const auto isWrittenHere = [&](const Symbol& state) {
    return !state.defBlocks.empty() && state.defBlocks.back() == block;
  };
  for (const SCInst* const inst : block->Insts()) {
    for (const u32 k : inst->Srcs()) {
      const SCIlSymbol* const symbol = inst->GetOperandSymbol(k);
      if (!symbol || symbol->IsLimited() || isWrittenHere(StateOf(symbol))) continue;
      u32& bit = StateOf(symbol).bit;
      if (bit == kLocal) bit = numBits_++;
      exposedReads_.emplace_back(block, bit);
    }
    const SCIlSymbol* const defined = GetDefinedSymbol(inst);
    if (defined && !isWrittenHere(StateOf(defined))) StateOf(defined).defBlocks.push_back(block);
  }
}

void SCSymbolLiveness::Solve() {
  SCArena& arena = symbols_.Arena();
  liveIn_ = arena.NewSpan<SCBitVector>(unit_.NumBlockIds());
  const std::span<SCArenaVector<u32>> kills = arena.NewSpan<SCArenaVector<u32>>(unit_.NumBlockIds(), arena);
  for (const SCBlock* const block : unit_.Blocks()) liveIn_[block->Id()] = SCBitVector(arena, numBits_);
  for (const auto& [block, bit] : exposedReads_) liveIn_[block->Id()].Set(bit);
  for (const Symbol& symbol : symbols_) {
    if (symbol.bit == kLocal) continue;
    for (const SCBlock* const block : symbol.defBlocks) kills[block->Id()].push_back(symbol.bit);
  }

  // A block's live-in grows only when a successor's does: after a first round in post order, only the predecessors of
  // a block whose live-in grew are looked at again. Blocks outside the order keep what they read.
  const std::span<SCBlock* const> order = unit_.GetPostOrder();
  SCBitVector isInOrder(arena, unit_.NumBlockIds()), isQueued(arena, unit_.NumBlockIds());
  SCArenaVector<const SCBlock*> queue(arena);
  for (const SCBlock* const block : order) {
    isInOrder.Set(block->Id());
    isQueued.Set(block->Id());
    queue.push_back(block);
  }
  SCBitVector passing(arena, numBits_);
  for (u32 next = 0; next < queue.size(); ++next) {
    const SCBlock* const block = queue[next];
    isQueued.Clear(block->Id());
    passing.ClearAll();
    for (const SCBlock* const succ : block->succs) passing.OrWith(liveIn_[succ->Id()]);
    for (const u32 bit : kills[block->Id()]) passing.Clear(bit);
    if (!liveIn_[block->Id()].OrWith(passing)) continue;
    for (const SCBlock* const pred : block->preds) {
      if (isInOrder.Test(pred->Id()) && !isQueued.Test(pred->Id())) {
        isQueued.Set(pred->Id());
        queue.push_back(pred);
      }
    }
  }
}

bool SCSymbolLiveness::IsLiveIn(const SCIlSymbol* symbol, const SCBlock* block) const {
  return CrossesBlocks(symbol) && (liveIn_.empty() || liveIn_[block->Id()].Test(symbols_[symbol->Id()].bit));
}

}  // namespace qor::sc
