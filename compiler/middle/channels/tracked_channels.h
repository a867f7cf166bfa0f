// Which definitions are followed channel by channel.
#pragma once

#include "compiler/ir/inst.h"

namespace qor::sc {

// The others, such as the states of memories, are whole values.
inline bool HasChannelTrackedDst(const SCInst* inst) {
  return inst->IsFlaggedTypeDst() || inst->IsSharedRegDst() ||
         InfoOf(inst->DstType()).flags.HasAny(RegTypeFlag::Constant | RegTypeFlag::Input);
}

}  // namespace qor::sc
