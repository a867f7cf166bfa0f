// Turns the rows of opcodes.def into the opcode table.
#include "compiler/machine/ir/opcodes.h"

namespace qor::sc {
namespace {

using enum MachineOpTrait;
constexpr Flags<MachineOpTrait> Plain;

// Bit 0 is generation 13, so From14, 0b1110, covers 14, 15 and 16.
enum class Generations : u8 {
  None = 0b0000,
  UpTo14 = 0b0011,
  Only14 = 0b0010,
  From14 = 0b1110,
  From15 = 0b1100,
  Only16 = 0b1000,
  All = 0b1111,
};

struct Hw {
  constexpr Hw(i16 gen13, i16 gen14, i16 gen15, i16 gen16) : opcodes{gen13, gen14, gen15, gen16} {}
  // The first opcode serves generations 13 and 14, the second 15 and 16.
  constexpr Hw(i16 first, i16 second) : Hw(first, first, second, second) {}
  i16 opcodes[kNumIsaGenerations];
};
constexpr Hw NoHw(-1, -1);

// Returns a function that fills in its fields of a row. MakeRow calls it, as it does those of
// Loads, Stores and Counterpart.
constexpr auto Cost(u8 cycles, u8 instructions) {
  return [=](SCMachineOpcodeInfo& info) {
    info.cost = cycles;
    info.instructionCount = instructions;
  };
}
constexpr auto Loads(u8 bytes) {
  return [=](SCMachineOpcodeInfo& info) { info.bytesLoaded = bytes; };
}
constexpr auto Stores(u8 bytes) {
  return [=](SCMachineOpcodeInfo& info) { info.bytesStored = bytes; };
}
constexpr auto Counterpart(MachineOp op) {
  return [=](SCMachineOpcodeInfo& info) { info.counterpart = op; };
}

// The columns run from left to right after the traits are set, so a later one overwrites an
// earlier one that sets the same field.
constexpr SCMachineOpcodeInfo MakeRow(SCMachineOpcodeInfo info, Hw hw, Flags<MachineOpTrait> traits, auto... columns) {
  for (u32 i = 0; i < kNumIsaGenerations; ++i) info.hwOpcodes[i] = hw.opcodes[i];
  info.traits = traits;
  (columns(info), ...);
  return info;
}

}  // namespace

#define Scalar(name) Counterpart(MachineOp::name)
// A row gives its source sizes in parentheses, which keep their commas from splitting the macro
// arguments. This turns (4, 4) into { 4, 4 }, and the other six sizes become 0.
#define QOR_BRACED(...) \
  { __VA_ARGS__ }
#define QOR_MACHINE_OP(name, mnemonic, machineClass, dstType, dstSize, srcType, srcSizes, generations, ...)          \
  MakeRow({mnemonic, MachineClass::machineClass, DataType::dstType, dstSize, DataType::srcType, QOR_BRACED srcSizes, \
           ToUnderlying(Generations::generations)},                                                                  \
          __VA_ARGS__),

// The MachineOp enum expands the same rows, so row and enumerator share an index, as InfoOf
// requires.
constinit const SCMachineOpcodeInfo kMachineOpcodeInfos[kNumMachineOps] = {
#include "compiler/machine/ir/opcodes.def"
};

bool IsIntMultiplyOpcode(MachineOp op) {
  using enum MachineOp;
  switch (op) {
    case SMulI32:
    case VMulI32I16:
    case VMulI32I24:
    case VMulLoI32:
    case VMulLoU32:
    case VMulU32U16:
    case VMulU32U24: return true;
    default: return false;
  }
}

}  // namespace qor::sc
