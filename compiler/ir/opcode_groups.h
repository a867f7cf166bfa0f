// Families of resource opcodes that the earlier generations' passes treat alike.
#pragma once

#include "compiler/ir/opcodes.h"

namespace qor::sc {

class SCInst;

// The samples and gathers whose resource and sampler come from index sources.
bool InOpcodeGroupB(const SCInst& inst);
// The loads and queries whose resource comes from an index source.
bool InOpcodeGroupC(const SCInst& inst);
// The samples that compare with a reference value, in every form.
bool IsExpandableGroupC(const SCInst& inst);
// The samples at an explicit level of detail, in every form.
bool InOpcodeGroupD(const SCInst& inst);
// The form of an access of either group that names its resource (and sampler) in its payload and has no index
// sources; IrOp::None for any other opcode.
IrOp GetStaticIndexOpcode(IrOp op);

}  // namespace qor::sc
