// Narrow accesses of one view whose addresses differ only by constants become fewer wide ones.
#pragma once

namespace qor::sc {

class SCShaderUnit;

// Single-channel loads of neighbouring dwords of a raw view, in one block and with no other memory access between
// them, become one load of up to four channels that moves feed. A later load of a dword that an earlier one reads
// becomes a move of it.
void CombineResourceLoads(SCShaderUnit& unit);

}  // namespace qor::sc
