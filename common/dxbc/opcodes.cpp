// The table of DXBC opcodes.
#include "common/dxbc/opcodes.h"

#include <algorithm>
#include <array>

namespace qor::dxbc {
namespace {

// The extra row answers for every number past the table.
constexpr auto kOpcodes = [] {
  std::array<OpcodeInfo, kOpcodeCount + 1> table;
  table.fill({.name = "Unsupported"});
#define QOR_DXBC_OP(name, number, kind, operands, saturate, mnemonic) \
  table[number] = {#name, Kind::kind, operands, saturate, mnemonic};
#include "common/dxbc/opcodes.def"
#undef QOR_DXBC_OP
  return table;
}();

}  // namespace

const OpcodeInfo& GetInfo(Opcode opcode) { return kOpcodes[std::min<u32>(ToUnderlying(opcode), kOpcodeCount)]; }

}  // namespace qor::dxbc
