// Gives memory instructions their resource and sampler descriptors.
//
// A descriptor source is the descriptor itself, its 64-bit address, or its offset in the table that the instruction's
// base source points to. Lowering loads the last two, in a waterfall loop if they differ from lane to lane.
#pragma once

#include "compiler/select/descriptor_loads.h"

namespace qor::sc {

struct DescriptorSrc {
  // The descriptor is then an offset in the table.
  bool Varies() const { return table.slot.operand != nullptr; }

  MachineSrc descriptor;
  MachineSrc table = 0;
};

// Of the structured buffer that the instruction accesses, in bytes; 0 for any other resource.
u32 StrideOf(const SCSelector& s, const SCInst* inst);

// Under a range layout, a root view's descriptor is built by the shader, with the stride of its structures and no
// bound on its records.
bool ReadsRootView(const SCSelector& s, const SCInst* inst);

// Fills the resource source, the sampler source if `mi` has one, and their base sources.
void BuildDescriptorSrcs(SCSelector& s, const SCInst* inst, SCMachineInst* mi);
// A resource that the shader reads by its number: the highest such number, and the stage's record of them.
void RecordResourceUse(SCSelector& s, u32 number);
// The same for an atomic on the counter of a UAV, under a range layout.
void BuildCounterDescriptorSrc(SCSelector& s, const SCInst* inst, SCMachineInst* mi);

// Under a range layout: the descriptor of the constant buffer that a FetchDescriptor351 chooses.
DescriptorSrc LoadRangeConstantBuffer(SCSelector& s, const SCInst* fetch);
const SCUsageEntry& GetConstantBufferRange(const SCSelector& s, const SCInst* fetch);
// Under a slot layout: the entry of the constant buffer `index` slots from `firstSlot`, where the index is in a vector
// register and may differ from lane to lane.
DescriptorSrc FindVaryingConstantBuffer(SCSelector& s, u32 firstSlot, MachineSrc index);

enum class ElementLayout : u8 { Dword, Vector };

// `range` counts bytes or records, as the generation does.
SCMachineInst* BuildBufferDescriptor(MachineBuilder b, MachineSrc address, u32 stride, u32 range, ElementLayout format);

}  // namespace qor::sc
