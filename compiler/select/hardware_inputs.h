// The registers that the hardware fills before a wave starts, behind the user data.
#pragma once

#include "compiler/select/selector.h"

namespace qor::sc {

// Whether the wave may need scratch memory that selection does not know of.
bool MayNeedScratch(const SCSelector& s);
// Makes the inputs that the hardware stage always has, and the values derived from them.
void EmitStageEntry(SCSelector& s);
// Numbers the scalar inputs in the order of the hardware stage, and tells the result how many registers are loaded.
void AssignInputRegisters(SCSelector& s);

// A compute shader that may spill to LDS needs each thread's index in its group.
bool NeedsFlatThreadIndex(const SCSelector& s);
void RecordGroupSizeUse(SCSelector& s);
// Of a compute shader's group, or the most that one may have when only the dispatch knows its size.
u32 CountGroupThreads(const SCSelector& s);
void EmitFlatThreadIndex(SCSelector& s);

// The operand of s_bfe_u32.
constexpr u32 ScalarBitField(u32 offset, u32 width) { return width << 16 | offset; }

}  // namespace qor::sc
