// For each virtual dword, the hardware registers that it must not take.
#pragma once

#include "compiler/core/arena_vector.h"
#include "compiler/core/bit_vector.h"

namespace qor::sc {

// Few dwords have any conflict, so rows are made on first use.
class SCConflictMatrix {
 public:
  explicit SCConflictMatrix(SCArena& arena) : rows_(arena) {}
  SCConflictMatrix(const SCConflictMatrix& other) : rows_(other.rows_), width_(other.width_) {
    for (SCBitVector*& row : rows_) {
      if (row) row = rows_.Arena().New<SCBitVector>(rows_.Arena(), *row);
    }
  }

  // A file without numbered dwords still has a row, which stays empty.
  void Reset(u32 rowCount, u32 width) {
    rows_.assign(std::max(rowCount, 1u), nullptr);
    width_ = width;
  }

  // At least the register `first`. Registers beyond the file are ignored.
  void AddRange(u32 row, u32 first, u32 count) {
    if (first < width_) MakeRow(row).SetRangeWords(first, std::clamp(count, 1u, width_ - first));
  }
  void AddSet(u32 row, const SCBitVector& registers) { MakeRow(row).OrWith(registers); }

  // Both rows become their union.
  void MergeRows(u32 a, u32 b) {
    if (!Row(a) && !Row(b)) return;
    MakeRow(a).OrWith(MakeRow(b));
    MakeRow(b).CopyFrom(MakeRow(a));
  }

  // Null for a dword without conflicts.
  const SCBitVector* Row(u32 row) const { return row < rows_.size() ? rows_[row] : nullptr; }

  // Whether the `count` dwords from `row` cannot have the registers from `reg`.
  bool Conflicts(u32 row, u32 count, u32 reg) const {
    for (u32 i = 0; i < count && reg + i < width_; ++i) {
      if (Row(row + i) && Row(row + i)->Test(reg + i)) return true;
    }
    return false;
  }

  // Adds to `registers` all that any of the dwords must not take.
  void UnionRows(u32 row, u32 count, SCBitVector& registers) const {
    for (u32 i = row; i < row + count; ++i) {
      if (Row(i)) registers.OrWith(*Row(i));
    }
  }

 private:
  SCBitVector& MakeRow(u32 row) {
    SCArena& arena = rows_.Arena();
    if (!rows_[row]) rows_[row] = arena.New<SCBitVector>(arena, width_);
    return *rows_[row];
  }

  SCArenaVector<SCBitVector*> rows_;
  u32 width_ = 0;
};

}  // namespace qor::sc
