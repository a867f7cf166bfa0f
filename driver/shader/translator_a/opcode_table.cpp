/*
 * Answers which QORIL opcode stands for a DXBC opcode, from a constant table indexed by the DXBC
 * number and filled from the rows of the .def file. Both lookups check the range first, and the
 * half-form switch decides which column counts.
 */
#include "driver/shader/translator_a/opcode_table.h"

#include <array>

namespace qor {
namespace {

struct Row {
  std::optional<il::Opcode> full;
  std::optional<il::Opcode> half;
};

constexpr std::optional<il::Opcode> kNone;

constexpr auto kRows = [] {
  std::array<Row, dxbc::kOpcodeCount> rows{};
  using enum il::Opcode;
  constexpr std::optional<il::Opcode> None = kNone;
#define QOR_TRA_OP(dxbcName, full, half) rows[u32(dxbc::Opcode::dxbcName)] = {full, half};
#include "driver/shader/translator_a/opcode_table.def"
#undef QOR_TRA_OP
  return rows;
}();

}  // namespace

std::optional<il::Opcode> DxbcOpcodeInfoTable::GetIlOpcode(dxbc::Opcode opcode) const {
  if (ToUnderlying(opcode) >= kRows.size()) return std::nullopt;
  const Row& row = kRows[ToUnderlying(opcode)];
  // An opcode without a 16-bit form keeps its full one.
  return halfForms_ && row.half ? row.half : row.full;
}

bool DxbcOpcodeInfoTable::GivesHalfForm(dxbc::Opcode opcode) const {
  return halfForms_ && ToUnderlying(opcode) < kRows.size() && kRows[ToUnderlying(opcode)].half;
}

}  // namespace qor
