#include "compiler/select/phi_values.h"

#include "compiler/machine/cfg/block.h"

namespace qor::sc {
namespace {

SCMachineSrcSlot OwnValue(const SCMachineInst* phi) { return {phi->GetDst(), phi->GetDst()->size}; }

}  // namespace

const SCMachineInst* PhiValues::ArgumentPhiOf(SCMachineSrcSlot src) {
  const SCMachineInst* const def = src.operand ? src.operand->def : nullptr;
  const bool isArgument = def && def->IsPhi() && def->Block()->IsFunctionEntry() && src.size == src.operand->size;
  return isArgument ? def : nullptr;
}

// A phi on the walk stands for itself until it is done, so that phis that lead back to one another end the walk.
void PhiValues::Enter(const SCMachineInst* phi) {
  values_[phi] = OwnValue(phi);
  walk_.push_back({.phi = phi});
}

SCMachineSrcSlot PhiValues::Lookup(const SCMachineInst* phi) {
  if (values_.Contains(phi)) return values_.Get(phi);
  Enter(phi);
  while (!walk_.empty()) {
    Frame& frame = walk_.back();
    if (!frame.differs && frame.next < frame.phi->Srcs().size()) {
      const SCMachineSrcSlot src = frame.phi->GetSrcSlot(frame.next);
      const SCMachineInst* const argument = ArgumentPhiOf(src);
      if (argument && !values_.Contains(argument)) {
        Enter(argument);  // The source is looked at again once the argument is done.
        continue;
      }
      const SCMachineSrcSlot value = argument ? values_.Get(argument) : src;
      if (frame.next == 0) {
        frame.value = value;
      } else if (value != frame.value) {
        frame.differs = true;
      }
      ++frame.next;
      continue;
    }
    const bool isSame = !frame.differs && frame.next > 0 && frame.value.operand;
    values_[frame.phi] = isSame ? frame.value : OwnValue(frame.phi);
    walk_.pop_back();
  }
  return values_.Get(phi);
}

}  // namespace qor::sc
