// Where a constant cannot move into the offset field of an LDS access, each base + constant takes a register. This
// computes the sum again for a use far from the last one, so that only the base stays live in between.
#pragma once

#include "compiler/core/hash_table.h"
#include "compiler/machine/ir/inst.h"

namespace qor::sc {

class SCLdsAddressRematerializer {
 public:
  explicit SCLdsAddressRematerializer(SCArena& arena) : sums_(arena) {}

  // Accesses come in the order of their block, with their addresses in VGPRs. `position` counts instructions.
  void NoteAccess(SCMachineInstDs& access, u32 position);
  // What is known of an address holds from its definition to the end of its block.
  void ForgetAddressOf(const SCMachineInst& def) { sums_.Erase(&def); }
  void ForgetBlock() { sums_.Clear(); }

 private:
  struct Sum {
    SCMachineSrcSlot base;
    u32 constant = 0;
    u32 lastUse = 0;             // 0 before the first.
    bool isBaseOfOther = false;  // It stays live anyway.
  };

  static std::optional<Sum> Analyze(const SCMachineInst& def);
  static void Recompute(SCMachineInstDs& access, const SCMachineInst& def, const Sum& sum);

  SCHashMap<const SCMachineInst*, Sum> sums_;  // By the instruction that computes the address.
};

}  // namespace qor::sc
