// The instructions of the entry block that compute system values from the hardware's inputs.
#pragma once

#include "common/types.h"

namespace qor::sc {

class SCIlSymbol;
class SCInst;
class SCShaderUnit;

// The SystemInput of a hardware register, made on first use.
SCInst* GetHardwareInput(SCShaderUnit& unit, i32 number);

void DefineSystemValue(SCShaderUnit& unit, SCIlSymbol* symbol);
void DefineThreadId(SCShaderUnit& unit, SCIlSymbol* symbol);

// The number of groups of the dispatch, in x, y and z, as the driver supplies it.
SCIlSymbol* GetGroupCountValue(SCShaderUnit& unit);

// Likewise the number of threads of a group, with their product in w.
SCIlSymbol* GetGroupSizeValue(SCShaderUnit& unit);

}  // namespace qor::sc
