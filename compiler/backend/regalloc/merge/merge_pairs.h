// Removes copies by changing the registers of a file that has been coloured.
#pragma once

namespace qor::sc {

class SCLatePass;

// For the current file of the current function. Needs the liveness and the conflicts that the colouring used.
void MergePairs(SCLatePass& pass);

}  // namespace qor::sc
