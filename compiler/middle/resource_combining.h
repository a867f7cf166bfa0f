// Narrow accesses of one view whose addresses differ only by constants become fewer wide ones.
#pragma once

namespace qor::sc {

class SCShaderUnit;

// Single-channel loads of neighbouring dwords of a raw view, in one block and with no other memory access between
// them, become one load of up to four channels that moves feed. A later load of a dword that an earlier one reads
// becomes a move of it.
void CombineResourceLoads(SCShaderUnit& unit);

// A store and the single-use dword stores of the same view before it in its block, whose addresses differ from its
// own by constants, become stores of up to four neighbouring dwords each; of two stores to one dword the later one
// counts. The first store stays as the last of the new ones, so what follows it in memory order still does.
void CombineResourceStores(SCShaderUnit& unit);

}  // namespace qor::sc
