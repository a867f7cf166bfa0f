#include "common/grouped/hardware_codes.h"

#include <array>

namespace qor::grouped {
namespace {

constexpr u16 None = kNoMiddleOpcode;

constexpr CodeRow kRows[] = {
#define QOR_GROUPED_CODE(unit, name, code, middle, origin, ...) \
  {CodeUnit::unit, #name, code, middle, CodeOrigin::origin __VA_OPT__(, CodeTrait::__VA_ARGS__)},
#include "common/grouped/hardware_codes.def"
#undef QOR_GROUPED_CODE
};

constexpr const CodeRow* FindPlainRow(CodeUnit unit, u16 code) {
  for (const CodeRow& row : kRows) {
    if (row.unit == unit && row.code == code && !row.IsPredicateForm()) return &row;
  }
  return nullptr;
}

// The field values that a three-source row owns: one when unscaled, else its code with each output modifier.
constexpr bool OwnsField(const CodeRow& row, u32 field) {
  return row.IsUnscaled() ? field == row.code : field + 1 >= row.code && field <= row.code + 2u;
}

// A code names one row of its unit, or a plain row and its predicate form; a middle-IR opcode has one code; no two
// three-source rows own one field value.
constexpr bool RowsAreUnique() {
  for (size_t i = 0; i < std::size(kRows); ++i) {
    for (size_t j = i + 1; j < std::size(kRows); ++j) {
      const CodeRow& a = kRows[i];
      const CodeRow& b = kRows[j];
      if (a.unit == b.unit && a.code == b.code && a.IsPredicateForm() == b.IsPredicateForm()) return false;
      if (a.HasMiddleOpcode() && a.middleOpcode == b.middleOpcode) return false;
      if (a.unit == CodeUnit::AluThreeSource && b.unit == CodeUnit::AluThreeSource) {
        for (u32 field = 0; field < 32; ++field) {
          if (OwnsField(a, field) && OwnsField(b, field)) return false;
        }
      }
    }
  }
  return true;
}
static_assert(RowsAreUnique());

constexpr u32 kCodeLimit[] = {128, 16, 128, 32, 32};  // by CodeUnit: what each code field can hold
// The lowest field value of a three-source word: below it, the three-source test reads 0.
constexpr u32 kFirstThreeSourceField = 4;

constexpr bool HasTraitOfItsUnit(const CodeRow& row) {
  switch (row.trait) {
    case CodeTrait::Plain: return true;
    case CodeTrait::FifthSlotOnly: return row.unit == CodeUnit::Alu || row.unit == CodeUnit::AluThreeSource;
    case CodeTrait::PredicateForm: return row.unit == CodeUnit::Alu && FindPlainRow(row.unit, row.code);
    case CodeTrait::Unscaled: return row.unit == CodeUnit::AluThreeSource;
  }
  return false;
}

constexpr bool CodesFitTheirFields() {
  for (const CodeRow& row : kRows) {
    if (row.code >= kCodeLimit[u32(row.unit)] || !HasTraitOfItsUnit(row)) return false;
    if (row.unit != CodeUnit::AluThreeSource) continue;
    if (row.IsUnscaled() ? row.code < kFirstThreeSourceField : row.code % 4 != 1 || row.code < 5) return false;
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

const CodeRow* FindCodeRow(CodeUnit unit, u16 code, bool updatesPredicate) {
  if (updatesPredicate) {
    for (const CodeRow& row : kRows) {
      if (row.unit == unit && row.code == code && row.IsPredicateForm()) return &row;
    }
  }
  return FindPlainRow(unit, code);
}

ThreeSourceOpcode DecodeThreeSourceOpcode(u32 field) {
  for (const CodeRow& row : kRows) {
    if (row.unit == CodeUnit::AluThreeSource && row.IsUnscaled() && row.code == field) return {row.code, 0};
  }
  return {u16((field & ~3u) + 1), i32(field & 3u) - 1};
}

}  // namespace qor::grouped
