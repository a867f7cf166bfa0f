// Formatted buffer stores of half-precision values that were widened only to be stored.
#pragma once

namespace qor::sc {

class SCCfg;

// A formatted store whose components all come from v_cvt_f32_f16 (or are 0) stores the 16-bit values instead, two to a
// dword, with its d16 opcode. The conversions are left to dead-code elimination. For generations that pack 16-bit
// memory data; runs on SSA machine IR.
void FormD16Stores(SCCfg& cfg);

}  // namespace qor::sc
