// The DWARF line unit of a translation: the address counts QORIL tokens, the line is the DXBC token index.
#pragma once

#include <span>

#include "driver/services/heap.h"

namespace qor {

// When the heap cannot hold a byte, the unit is emptied and stays empty: every later append stores nothing and reports
// false, and the translation goes on without lines. A writer of the unit refuses an empty one.
class DwarfLineProgramBuilder {
 public:
  // Null only when the builder itself finds no memory. The unit starts with its header and an address of 0, or is
  // empty when the header did not fit.
  static Owned<DwarfLineProgramBuilder> Create();

  [[nodiscard]] bool AddRow(i32 lineDelta, u32 addressDelta);
  // Writes nothing more when the end of the sequence does not fit.
  [[nodiscard]] bool Finish();
  [[nodiscard]] bool WriteULEB128(u32 value);
  [[nodiscard]] bool WriteSLEB128(i32 value);

  std::span<const u8> Bytes() const { return bytes_; }

 private:
  bool Append(std::span<const u8> bytes);
  bool AppendByte(u8 byte) { return Append({&byte, 1}); }
  bool WriteHeader();

  Vector<u8> bytes_;
  bool exhausted_ = false;
};

}  // namespace qor
