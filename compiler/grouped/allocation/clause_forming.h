// Clause boundaries of the earlier generations, placed once allocation has changed the groups, and the repairs that
// a boundary asks for: registers that may only live inside one clause, or one group, but are read outside it become
// ordinary temporaries.
#pragma once

#include "compiler/ir/unit/unit_state.h"

namespace qor::sc {

class SCShaderUnit;

// A clause holds at most this many instruction words, and a group may need this many more than it shows.
inline constexpr u32 kClauseWords = 128;
inline constexpr u32 kClauseWordReserve = 5;

// The register that `reg` stands for in the unit's numbering: once registers were merged, the one it was merged into.
u32 NumberedRegister(const SCShaderUnit& unit, u32 reg);
// The class of an allocation register (in the unit's numbering), from the unit's table where it has one.
ClassicRegisterClass ClassOfRegister(const SCShaderUnit& unit, u32 reg);

// The number of registers made, by which the allocation's graph must grow.
u32 FormClauses(SCShaderUnit& unit);

}  // namespace qor::sc
