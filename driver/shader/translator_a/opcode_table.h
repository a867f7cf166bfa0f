// The QORIL opcodes that the layered road's translator emits for each DXBC opcode.
#pragma once

#include <optional>

#include "common/dxbc/opcodes.h"
#include "common/il/opcodes.h"

namespace qor {

class DxbcOpcodeInfoTable {
 public:
  // Empty for an opcode that is translated by code of its own, or that names no instruction.
  std::optional<il::Opcode> GetIlOpcode(dxbc::Opcode opcode) const;

  // Instructions on values of minimum precision take the 16-bit forms from here on.
  void SetHalfForms(bool on) { halfForms_ = on; }
  bool HalfForms() const { return halfForms_; }
  // Whether `GetIlOpcode` gives the 16-bit form of this opcode now.
  bool GivesHalfForm(dxbc::Opcode opcode) const;

 private:
  bool halfForms_ = false;
};

}  // namespace qor
