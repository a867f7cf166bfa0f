// Which interface of the runtime is which level.
#include "driver/services/interface_level.h"

#include "interface/adapter.h"

namespace qor {

std::optional<InterfaceLevel> MapInterfaceLevel(u32 interfaceNumber) {
  switch (interfaceNumber) {
    case 0xA0001:
    case 0xA0003:
    case 0xA0006: return InterfaceLevel::D3d10;
    case 0xA0002:
    case 0xA0004:
    case 0xA0007: return InterfaceLevel::D3d10_1;
    case 0xB0009:
    case 0xB000A:
    case 0xB000B: return InterfaceLevel::D3d11;
    case 0xB000F: return InterfaceLevel::D3d11_1;
    case 0xB0010: return InterfaceLevel::D3d11_2;
    case kD3d12Interface: return InterfaceLevel::D3d12;
    default: return std::nullopt;
  }
}

}  // namespace qor
