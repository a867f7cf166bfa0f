// The descriptor of a constant buffer that an index chooses.
#include "compiler/machine/select/descriptor_sources.h"
#include "compiler/machine/select/operands.h"
#include "compiler/machine/select/ops/routines.h"

namespace qor::sc {

// Loads the chosen constant buffer's descriptor and makes it the instruction's result. Targets
// with descriptor operands go through LoadRangeConstantBuffer; others use source 1 as the index.
// Without a descriptor, compilation fails as unsupported.
void SelectDescriptorFetch(SCSelector& s, SCInst* inst) {
  const SCMachineInst* const descriptor = s.target.UsesDescriptorOperands()
                                              ? LoadRangeConstantBuffer(s, inst)
                                              : LoadConstantBufferDescriptorDynamic(s, ReadSrc(s, inst, 1));
  if (!descriptor) s.compiler.Fail(SCError::Unsupported, "a constant buffer has no descriptor");
  s.SetResultOperand(inst, descriptor->GetDst());
}

}  // namespace qor::sc
