// The fields of the GPU's registers, as the hardware lays them out (common/register_fields.h), in the driver's names.
#pragma once

#include "common/register_fields.h"

namespace qor::pm4 {

using namespace reg::fields;

}  // namespace qor::pm4
