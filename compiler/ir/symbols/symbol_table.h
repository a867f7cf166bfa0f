// The symbols of a shader unit, by register type and number.
#pragma once

#include "compiler/core/hash_table.h"
#include "compiler/ir/symbols/symbol.h"

namespace qor::sc {

class SCIlSymbolTable {
 public:
  // The unit's symbols are numbered afresh: ids from 0, temporaries' registers from 1, and no constant-register
  // symbols made yet.
  explicit SCIlSymbolTable(SCShaderUnit& unit);

  SCIlSymbol* Find(RegType type, i32 number) const { return byRegister_.Get(KeyOf(type, number)); }
  // Making a symbol may add instructions to the entry and exit blocks.
  SCIlSymbol* GetOrCreate(RegType type, i32 number);
  // A new symbol, without looking for one first. Where the register has one already, lookups find the new one; the
  // unit keeps both.
  SCIlSymbol* Create(RegType type, i32 number);

  // Indexed by symbol id; null for the symbols that were released.
  std::span<SCIlSymbol* const> All() const { return symbols_; }
  // Forgets every symbol. Ids are not given again.
  void ReleaseAll();
  u32 NumSymbols() const { return symbols_.size(); }

  // The StageIo registers that are declared as position and point size, and so name those symbols. -1 for none.
  i32 positionRegister = -1;
  i32 pointSizeRegister = -1;
  // The registers that hold clip and cull distances.
  std::array<i32, 2> clipRegisters{-1, -1};

 private:
  using Key = std::pair<RegType, i32>;

  Key KeyOf(RegType type, i32 number) const;

  SCShaderUnit& unit_;
  SCHashMap<Key, SCIlSymbol*> byRegister_;
  SCArenaVector<SCIlSymbol*> symbols_;
};

}  // namespace qor::sc
