// Removes copies by changing the registers of a file that has been coloured.
#pragma once

#include "common/types.h"

namespace qor::sc {

class SCLatePass;

// For the current file of the current function. Needs the liveness and the conflicts that the colouring used.
void MergePairs(SCLatePass& pass);

// The registers of the current file that the merging may move values to, by the pass's mode.
u32 GetRecolorTarget(const SCLatePass& pass);

}  // namespace qor::sc
