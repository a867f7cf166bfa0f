// Turns sources that read a byte or a half of a register into reads of a whole register that holds the field.
#pragma once

#include <array>

#include "compiler/machine/ir/inst.h"

namespace qor::sc {

// How the source is widened; None if it reads whole registers, or nothing.
inline SrcExtension SubDwordModeOf(const SCMachineInst& inst, u32 index) {
  return inst.GetSrc(index) ? inst.ClassifySrcWidth(index) : SrcExtension::None;
}

// The source reads the upper half of its dword.
inline bool IsUpperHalf(const SCMachineSrcSlot& half) { return half.offset % 4 != 0; }

// Neighbouring reads of one field share its extract. Instructions must be offered in the order of their block.
class SCSubDwordExpander {
 public:
  void Expand(SCMachineInst& inst, u32 index, SrcExtension extension);

  // Whether or not the source is a field.
  void ExpandIfField(SCMachineInst& inst, u32 index);
  void ExpandAll(SCMachineInst& inst);

 private:
  struct Extract {
    SCMachineSrcSlot field;
    SrcExtension extension;
    SCMachineInst* inst;
  };
  using Recent = std::array<Extract, 2>;  // The newest first.

  SCMachineInst* GetOrCreateExtract(SCMachineInst& reader, SCMachineSrcSlot field, SrcExtension extension);

  Recent recentShifts_{};
  Recent recentBitFields_{};
};

}  // namespace qor::sc
