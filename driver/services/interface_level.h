// The driver's own numbering of the runtime interfaces that it speaks.
#pragma once

#include <optional>

#include "common/types.h"

namespace qor {

enum class InterfaceLevel : u32 { D3d10 = 1, D3d10_1, D3d11, D3d11_1, D3d11_2, D3d12 };

// No value for an interface that the driver does not speak.
std::optional<InterfaceLevel> MapInterfaceLevel(u32 interfaceNumber);

// The feature set that the runtime asks of a device.
enum class RuntimeKind : u32 { Tier1 = 1, Tier2, Tier3, Tier4 };

}  // namespace qor
