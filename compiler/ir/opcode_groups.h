// Families of resource opcodes that the earlier generations' passes treat alike.
#pragma once

namespace qor::sc {

class SCInst;

// The samples and gathers whose resource and sampler come from index sources.
bool InOpcodeGroupB(const SCInst& inst);
// The loads and queries whose resource comes from an index source.
bool InOpcodeGroupC(const SCInst& inst);

}  // namespace qor::sc
