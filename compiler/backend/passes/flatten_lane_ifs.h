// Short if-then-else regions on a per-lane condition, run on both sides with selects in place of the join's phis.
#pragma once

namespace qor::sc {

class SCCfg;

// When both sides of an if_th_bit0 or if_th_bit1 region are a little straight-line ALU code, the exec-mask work of
// the branch costs more than running both: the sides then run one after the other and v_cndmask_b32 on the branch's
// condition picks each phi's value. Needs structured SSA machine IR; the flattened blocks join the enclosing region.
void FlattenLaneIfRegions(SCCfg& cfg);

}  // namespace qor::sc
