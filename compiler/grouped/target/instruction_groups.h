// The fetch groups of generations 5 and 6: a run of fetches is issued together and closed before an instruction that
// needs one of their results. The marks of SCFetchGroupMarks, and the group-start flag of the instruction that closes
// a group, say where each group starts and ends.
#pragma once

#include <optional>

#include "common/types.h"

namespace qor::sc {

class SCInst;
class SCShaderUnit;

// Plain is the mode of the earlier generations' targets, whose resource instructions take the earlier paths of the
// translation; Extended that of a target whose resource instructions take the later ones.
enum class SCGroupMode : u8 { Plain, Extended };

// A memory store, or a view store or atomic of a view with no count (with a count, in the extended mode).
bool IsFetchForGroup(const SCInst& inst, SCGroupMode mode);
// An instruction before which an open group closes.
bool IsConsumerForGroup(const SCInst& inst, SCGroupMode mode);

// Block by block: a consumer after a run of fetches closes it.
void FormGroupsSimple(SCShaderUnit& unit, SCGroupMode mode);
// Over the whole unit: the open group, its fetches' indices and the views they write flow along the edges, also into
// and out of subroutines, until no block's state changes.
void FormGroupsFull(SCShaderUnit& unit, SCGroupMode mode);

// The address of a fetch as (base + scale) >> offset, where a literal gives the offset and, through an add, the scale.
struct SCFetchAddress {
  const SCInst* base = nullptr;
  u32 offset = 0;
  u32 scale = 0;
};
std::optional<SCFetchAddress> DecomposeFetchAddress(const SCInst& fetch);

// Whether two fetches may not share a group: of different opcodes, or of addresses that are not known apart.
bool FetchesConflict(const SCInst& a, const SCInst& b);

}  // namespace qor::sc
