#include "common/grouped/hardware_codes.h"

#include <array>

namespace qor::grouped {
namespace {

constexpr u16 None = kNoMiddleOpcode;

constexpr CodeRow kRows[] = {
#define QOR_GROUPED_CODE(unit, name, code, middle, origin, ...) \
  {CodeUnit::unit, #name, code, middle, CodeOrigin::origin __VA_OPT__(, SlotRule::__VA_ARGS__)},
#include "common/grouped/hardware_codes.def"
#undef QOR_GROUPED_CODE
};

// A code names one row of its unit, and a middle-IR opcode has one code.
constexpr bool RowsAreUnique() {
  for (size_t i = 0; i < std::size(kRows); ++i) {
    for (size_t j = i + 1; j < std::size(kRows); ++j) {
      const CodeRow& a = kRows[i];
      const CodeRow& b = kRows[j];
      if (a.unit == b.unit && a.code == b.code) return false;
      if (a.HasMiddleOpcode() && a.middleOpcode == b.middleOpcode) return false;
    }
  }
  return true;
}
static_assert(RowsAreUnique());

constexpr u32 kCodeLimit[] = {128, 16, 128, 32, 32};  // by CodeUnit: what each code field can hold

constexpr bool CodesFitTheirFields() {
  for (const CodeRow& row : kRows) {
    if (row.code >= kCodeLimit[u32(row.unit)]) return false;
    if (row.unit == CodeUnit::AluThreeSource && (row.code % 4 != 1 || row.code < 5)) return false;
    if (row.IsFifthSlotOnly() && row.unit != CodeUnit::Alu && row.unit != CodeUnit::AluThreeSource) return false;
  }
  return true;
}
static_assert(CodesFitTheirFields());

}  // namespace

std::span<const CodeRow> CodeRows() { return kRows; }

const CodeRow* FindCodeForMiddleOpcode(u16 middleOpcode) {
  if (middleOpcode == kNoMiddleOpcode) return nullptr;
  for (const CodeRow& row : kRows) {
    if (row.middleOpcode == middleOpcode) return &row;
  }
  return nullptr;
}

const CodeRow* FindCodeRow(CodeUnit unit, u16 code) {
  for (const CodeRow& row : kRows) {
    if (row.unit == unit && row.code == code) return &row;
  }
  return nullptr;
}

}  // namespace qor::grouped
