// The table of QORIL opcodes.
#include "common/il/opcodes.h"

#include <cassert>
#include <iterator>

namespace qor::il {
namespace {

// Expands opcodes.def into the array that GetInfo indexes by opcode number, so the rows must stand
// in number order without gaps; the assertion below checks only their count.
constexpr OpcodeInfo kOpcodes[] = {
#define QOR_IL_OP(name, number, category, form, destinations, sources, trailingWords, irOpcode) \
  {#name, Category::category, ControlForm::form, destinations, sources, trailingWords},
#include "common/il/opcodes.def"
#undef QOR_IL_OP
};
static_assert(std::size(kOpcodes) == kOpcodeCount);

}  // namespace

const OpcodeInfo& GetInfo(Opcode opcode) {
  assert(IsKnown(opcode));
  return kOpcodes[ToUnderlying(opcode)];
}

}  // namespace qor::il
