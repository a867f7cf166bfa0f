/*
 * Scans a caller-owned table linearly for an instruction with equal opcode, result modifiers, mask
 * and sources.
 */
#include "compiler/grouped/groups/equal_inst.h"

#include "compiler/ir/inst.h"

namespace qor::sc {
namespace {

bool SameSources(const SCInst& a, const SCInst& b) {
  const u32 sources = a.Has(OpTrait::VariableSrcs) ? a.numSrcs : a.GetNumFixedSrcs();
  for (u32 k = 1; k <= sources; ++k) {
    // Definitions compare by pointer, so equal values from two separate instructions do not match.
    if (a.GetSrcDef(k) != b.GetSrcDef(k) || a.GetSrcNeg(k) != b.GetSrcNeg(k) || a.GetSrcAbs(k) != b.GetSrcAbs(k) ||
        a.GetSwizzle(k) != b.GetSwizzle(k))
      return false;
  }
  return true;
}

bool Equal(const SCInst& a, const SCInst& b) {
  return a.Opcode() == b.Opcode() && a.Has(InstFlag::Clamp) == b.Has(InstFlag::Clamp) &&
         a.outputScale == b.outputScale && a.modes == b.modes && a.mask == b.mask && SameSources(a, b);
}

}  // namespace

SCInst* FindEqualInstruction(std::array<SCInst*, 32>& table, SCInst& inst) {
  for (SCInst*& entry : table) {
    // Slots fill front to back, so the first null one ends the search.
    if (!entry) {
      entry = &inst;
      return &inst;
    }
    if (Equal(*entry, inst)) return entry;
  }
  // With all 32 slots taken and none equal, the instruction goes unrecorded.
  return &inst;
}

}  // namespace qor::sc
