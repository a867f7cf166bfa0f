// The symbols of a shader unit, by register type and number.
#include "compiler/ir/symbols/symbol_table.h"

#include "compiler/ir/unit/shader_unit.h"

namespace qor::sc {

// Keeps the symbols in a list in creation order and in a map from register to newest symbol.
// Lookups and creation build their key alike, so a StageIo register declared as position or point
// size leads to that symbol.
SCIlSymbolTable::SCIlSymbolTable(SCShaderUnit& unit) : unit_(unit), byRegister_(unit.Arena()), symbols_(unit.Arena()) {
  SCCounters& counters = unit.Compiler().counters;
  counters.symbol = 0;
  counters.symbolTemporary = 1;
  counters.limitedSymbol = 0;
}

SCIlSymbolTable::Key SCIlSymbolTable::KeyOf(RegType type, i32 number) const {
  // The test on the number keeps a register of -1 from matching the -1 that means nothing is
  // declared.
  if (type == RegType::StageIo && number >= 0) {
    if (number == positionRegister) return {RegType::Position, 0};
    if (number == pointSizeRegister) return {RegType::PointSize, 0};
  }
  return {type, number};
}

SCIlSymbol* SCIlSymbolTable::GetOrCreate(RegType type, i32 number) {
  if (SCIlSymbol* const known = Find(type, number)) return known;
  return Create(type, number);
}

SCIlSymbol* SCIlSymbolTable::Create(RegType type, i32 number) {
  const Key key = KeyOf(type, number);
  if (type >= RegType::Unset) unit_.Compiler().Fail(SCError::Internal, "an operand names no register");

  SCIlSymbol* const symbol = unit_.Arena().New<SCIlSymbol>(unit_, key.first, key.second);
  byRegister_[key] = symbol;
  symbols_.push_back(symbol);
  // The symbol is already in the map, so a lookup made while it is being defined finds it.
  symbol->Define();
  return symbol;
}

void SCIlSymbolTable::ReleaseAll() {
  byRegister_.Clear();
  // The slots stay, so later symbols are appended after them.
  std::fill(symbols_.begin(), symbols_.end(), nullptr);
}

}  // namespace qor::sc
