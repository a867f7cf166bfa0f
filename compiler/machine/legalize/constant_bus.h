// The limits on the scalar and constant sources of one ALU instruction.
#pragma once

namespace qor::sc {

class SCMachineInst;

enum class LiteralSharing : bool { Off, On };

// A vector instruction is left with at most one scalar register or literal, and with no literal if it needs the long
// encoding; a scalar instruction with at most one literal and one special register. With sharing, a literal that the
// next instructions use too goes into one VGPR for all of them.
void LegalizeConstantBus(SCMachineInst& inst, LiteralSharing sharing = LiteralSharing::On);

}  // namespace qor::sc
