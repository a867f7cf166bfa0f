// Read access to the machine's registry.
#pragma once

#include <span>
#include <string_view>

#include "common/types.h"

namespace qor::platform {

enum class RegistryType : u32 { Text = 1, Binary = 3, Dword = 4 };

struct RegistryValue {
  std::string_view name;
  RegistryType type;
  std::span<const u8> data;  // a text need not be terminated
};

class RegistryVisitor {
 public:
  // The value lasts only for the call. False ends the walk.
  virtual bool Visit(const RegistryValue& value) = 0;

 protected:
  ~RegistryVisitor() = default;
};

// Shows `visitor` the values of the key at `keyPath`, or those of its subkey with exactly the name `subkey` when that
// is not empty. A missing key has no values.
void VisitRegistryValues(std::string_view keyPath, std::string_view subkey, RegistryVisitor& visitor);

}  // namespace qor::platform
