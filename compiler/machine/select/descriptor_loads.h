// Loads of descriptors and other user data. With an anchor, a load follows that instruction and any entry pseudo
// instructions behind it; without one it is appended to the current block.
#pragma once

#include "compiler/machine/select/selector.h"

namespace qor::sc {

SCMachineInst* EmitScalarLoad(SCSelector& s, MachineOp op, u32 size, SCMachineOperand* base, u32 byteOffset,
                              SCMachineInst* anchor = nullptr);
// The 64-bit address of a table whose pointer takes one register. It follows `pointer`.
SCMachineInst* WidenPointer(SCSelector& s, SCMachineInst* pointer);
SCMachineInst* LoadConstantBufferDescriptor(SCSelector& s, u32 slot, SCMachineInst* anchor = nullptr);
// From the ring table. With `reuse` it is loaded at most once, at the entry.
SCMachineInst* LoadInternalDescriptor(SCSelector& s, u32 dwordOffset, bool reuse);
SCMachineInst* LoadConstantBufferDescriptorDynamic(SCSelector& s, MachineSrc index);
// The descriptor that two sources of an instruction choose. It also becomes a source of `mi`, if there is one.
SCMachineInst* BuildResourceSrc(SCSelector& s, const SCInst* inst, u32 resourceSrc, u32 indexSrc, SCMachineInst* mi);

}  // namespace qor::sc
