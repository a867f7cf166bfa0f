// Phis go to the iterated dominance frontier of a symbol's definitions, where the symbol is live.
#include "compiler/middle/ssa/phi_placement.h"

#include "compiler/middle/ssa/symbol_liveness.h"

namespace qor::sc {
namespace {

// The other symbols are set just before they are read, or never change.
bool IsPhiCandidateSymbol(const SCIlSymbol* symbol) {
  return symbol->HasTrackedValue() || symbol->Type() == RegType::Shared ||
         InfoOf(symbol->Type()).Has(RegTypeFlag::Value);
}

}  // namespace

void CreatePhi(SCBlock* block, SCIlSymbol* symbol, u32 numSrcs) {
  const ChannelMask mask = symbol->Type() == RegType::Memory ? kChannelsX : kAllChannels;
  SCInst* const phi = SCCreateInst(block->Unit(), IrOp::Phi, {symbol, mask}, {});
  phi->numSrcs = numSrcs;
  symbol->AddDef(phi);
  block->PrependInst(phi);
}

void PlacePhis(SCShaderUnit& unit, const SCSymbolLiveness& liveness, const SCSharedSymbols& shared) {
  SCArenaVector<SCBlock*> pending(unit.Compiler().PassArena());
  const std::span<SCIlSymbol* const> symbols = unit.symbols.All();
  for (SCIlSymbol* const symbol : Reversed(symbols)) {
    if (!liveness.CrossesBlocks(symbol) || !IsPhiCandidateSymbol(symbol)) continue;
    const bool isShared = shared.Contains(symbol);
    pending.assign(liveness.DefBlocksOf(symbol));
    pending.append(shared.Find(symbol));

    const u32 hasPhi = unit.NewVisitMark();
    while (!pending.empty()) {
      for (SCBlock* const join : pending.pop_back()->domFrontier) {
        if (join->visitMark == hasPhi || !(isShared || liveness.IsLiveIn(symbol, join))) continue;
        join->visitMark = hasPhi;
        CreatePhi(join, symbol, join->preds.size());
        pending.push_back(join);
      }
    }
  }
}

}  // namespace qor::sc
