// The driver's entries of the DXGI function table.
#pragma once

#include "interface/dxgi.h"

namespace qor {

void FillDxgiFuncs(DxgiFuncs& funcs);

}  // namespace qor
