// Where symbols are written and where they are live, before SSA construction.
#pragma once

#include "compiler/ir/unit/shader_unit.h"

namespace qor::sc {

// On the pass arena. Calls are not looked into.
class SCSymbolLiveness {
 public:
  explicit SCSymbolLiveness(SCShaderUnit& unit);

  // Each block once, in the order of the list.
  std::span<SCBlock* const> DefBlocksOf(const SCIlSymbol* symbol) const { return symbols_[symbol->Id()].defBlocks; }

  // Whether some block reads the symbol before it writes it. Most symbols live and die within one block.
  bool CrossesBlocks(const SCIlSymbol* symbol) const { return symbols_[symbol->Id()].bit != kLocal; }

  // Unless the SymbolLiveness option is on, every symbol that crosses blocks counts as live everywhere.
  bool IsLiveIn(const SCIlSymbol* symbol, const SCBlock* block) const;

 private:
  static constexpr u32 kLocal = UINT32_MAX;

  struct Symbol {
    explicit Symbol(SCArena& arena) : defBlocks(arena) {}

    SCArenaVector<SCBlock*> defBlocks;
    u32 bit = kLocal;
  };

  Symbol& StateOf(const SCIlSymbol* symbol);
  void ScanBlock(SCBlock* block);
  void Solve();

  SCShaderUnit& unit_;
  SCArenaVector<Symbol> symbols_;  // By symbol id.
  SCArenaVector<std::pair<const SCBlock*, u32>> exposedReads_;
  u32 numBits_ = 0;
  std::span<SCBitVector> liveIn_;  // By block id.
};

}  // namespace qor::sc
