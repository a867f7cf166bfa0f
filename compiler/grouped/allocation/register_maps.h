// The register ranges of the earlier generations' allocation and the maps between its indices and the hardware
// registers. The hardware registers that bound values hold take the first indices, so that a value bound to one meets
// every other value there; the virtual registers follow the hardware registers in use.
#pragma once

#include "common/types.h"

namespace qor::sc {

class SCInst;
class SCShaderUnit;
class SCTargetClassic;

// The upper bound of range k, with T temporaries and A, B and C reserved registers: T, T + C, T + C + A and
// T + B + C + A; -1 past the last range.
i32 RegisterRangeBound(u32 k, const SCTargetClassic& target);

// The ranges, the count of hardware registers in use and fresh maps for the unit's hardware and virtual registers,
// every entry unset.
void InitRegisterMaps(SCShaderUnit& unit);
// Numbers every register destination densely for one allocation iteration: the hardware registers that bound values
// hold first, range by range, each range's in the order they are met; the virtual registers after the hardware
// registers in use, moved there by the first iteration (retry false) and kept where they are by later ones. The maps
// give each index its range and the hardware register it stands for (-1 for a virtual one).
void NumberRegisters(SCShaderUnit& unit, bool retry);

// The hardware register that an index stands for; -1 for a virtual one.
i32 HardwareRegisterOf(const SCShaderUnit& unit, u32 index);

// After a failed iteration, every value bound to a hardware register names it again. Where the temporaries' range
// filled up or spilling made no progress, a threshold above 0 halves (or, at 8 and below, drops to 0).
void RevirtualizeRegisters(SCShaderUnit& unit, bool progress, u32& threshold);
u32 HalveRevirtualizeThreshold(u32 threshold);

// Hardware registers of the file that are in use: inputs and the registers taken for values.
u32 CountUsedRegisters(const SCShaderUnit& unit);
// The highest hardware register in use; -1 when none is.
i32 FindHighestUsedIndex(const SCShaderUnit& unit);
// The highest register of range k in use, counted from the range's first; -1 when the range is empty or unused.
i32 FindHighestUsedInRange(const SCShaderUnit& unit, u32 k);
// The maps hold index `index`: they grow by ten register files at a time, the new entries unset (those of the
// identity map, where there is one, their own index). Maps that are not set up grow from none.
void GrowRegisterMaps(SCShaderUnit& unit, u32 index);
// Takes the next register of the temporaries' range, after those in use, for a new index of that range. Fails the
// compile when that register is taken already, or lies past the unit's registers.
u32 ReserveNextPhysRegister(SCShaderUnit& unit);
// The range of a destination: 1 for Rt, 0 for an unbound temporary, the range that holds a bound one (-1 when none
// does), -1 for other register types.
i32 GetRegisterRangeIndex(const SCInst& inst);
// Whether the numbering gives the destination an index: an allocatable register of the temporaries or of Rt.
bool IsNumberedRegister(const SCInst& inst);

}  // namespace qor::sc
