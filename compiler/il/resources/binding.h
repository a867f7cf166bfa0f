// How an instruction names its resource, and what all accesses to resources have in common.
#pragma once

#include "compiler/il/translate/context.h"

namespace qor::sc {

// The record behind those that can be declared describes the view of the current bound access.
inline constexpr u32 kBoundViewRecord = SCTarget::kNumUavs;

// The number of a new record, for a view that brings its own descriptor.
u32 NewUavRecord(SCShaderUnit& unit);

// The record of a shader resource view; an empty one for a number that cannot be declared.
SCResourceSlotRecord GetSlotRecord(const SCShaderUnit& unit, u32 resource);

// The control words of a sampling instruction or a query. Zero stands for a word that is absent.
struct SCIlImageControls {
  explicit SCIlImageControls(const il::Instruction& inst);

  bool Has(BitField flag) const { return flag.Get(flags) != 0; }

  bool isBound = false;  // The last two sources choose the resource and the sampler among those of their ranges.
  u32 flags = 0;
  u32 secondFlags = 0;
  ResourceDimension dimension{};  // Of a bound resource.
  u32 offsets = 0;
  u32 resource = 0;
  u32 sampler = 0;
};

// Fills the sources that choose the resource and the sampler of an indexed opcode, which are its last.
void SetResourceIndexSrcs(SCIlTranslationContext& context, SCInst* inst, const SCIlSource& resource,
                          const SCIlSource& sampler = {});
// Says where the descriptors of a bound instruction come from, and which of its indices differ between lanes.
void SetDescriptorFlags(SCInst* inst, const SCIlImageControls& controls);

// After an access that has been appended: keeps the status that comes with its result, for AccessStatus to read.
void ReadBackStatus(SCIlTranslationContext& context, const SCInst* access);

// A resource that is not there reads as zero.
void TranslateUndeclaredResource(SCIlTranslationContext& context);

}  // namespace qor::sc
