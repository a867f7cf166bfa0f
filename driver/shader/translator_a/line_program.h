// The DWARF line unit of a translation: the address counts QORIL tokens, the line is the DXBC token index.
#pragma once

#include <span>

#include "driver/services/heap.h"

namespace qor {

class DwarfLineProgramBuilder {
 public:
  // Null when the heap is exhausted. The unit starts with its header and an address of 0.
  static Owned<DwarfLineProgramBuilder> Create();

  // Each returns false, and the unit is then incomplete, when the heap is exhausted.
  [[nodiscard]] bool AddRow(i32 lineDelta, u32 addressDelta);
  [[nodiscard]] bool Finish();
  [[nodiscard]] bool WriteULEB128(u32 value);
  [[nodiscard]] bool WriteSLEB128(i32 value);

  std::span<const u8> Bytes() const { return bytes_; }

 private:
  bool Append(std::span<const u8> bytes) { return bytes_.Append(bytes); }
  bool AppendByte(u8 byte) { return bytes_.PushBack(byte); }
  bool WriteHeader();

  Vector<u8> bytes_;
};

}  // namespace qor
