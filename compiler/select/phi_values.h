// What the phis at the entries of subroutines stand for.
#pragma once

#include "compiler/core/hash_table.h"
#include "compiler/machine/ir/inst.h"

namespace qor::sc {

// Where every call passes the same value, a subroutine's argument phi stands for that value; where the calls differ it
// stands for its own destination. A call may pass on an argument of its own caller, so the phis form chains, which
// are walked with a stack of their own, however long they are: each phi is evaluated once.
class PhiValues {
 public:
  explicit PhiValues(SCArena& arena) : values_(arena), walk_(arena) {}

  SCMachineSrcSlot Lookup(const SCMachineInst* phi);

 private:
  struct Frame {
    const SCMachineInst* phi;
    u32 next = 0;  // The source to look at next.
    SCMachineSrcSlot value{};
    bool differs = false;
  };

  // Null unless the source is a whole argument of the subroutine that the call is in.
  static const SCMachineInst* ArgumentPhiOf(SCMachineSrcSlot src);
  void Enter(const SCMachineInst* phi);

  SCHashMap<const SCMachineInst*, SCMachineSrcSlot> values_;
  SCArenaVector<Frame> walk_;
};

}  // namespace qor::sc
