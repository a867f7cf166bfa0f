// The chips that the kernel stand-in can pretend to drive.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "common/types.h"

namespace qor::host {

struct ChipProfile {
  // FAMILY:REVISION
  std::string Name() const;

  u32 family;
  u32 revision;
  u32 engines;
  u32 arraysPerEngine;
  u32 unitsPerArray;
  u32 renderBackends;
  // Without, the kernel patches the addresses of what a command buffer lists.
  bool virtualAddressing = true;
  u32 timestampFrequency = 0;  // hertz; 0 says that the kernel does not know it
  // Events for the sibling library can be registered and polled through escapes.
  bool kernelEvents = false;
  // A second copy engine, on which the driver's upload streams may copy.
  bool secondCopyEngine = false;
  // The driver appends the extension to each allocation's private data.
  bool extendedPrivateData = false;
};

std::span<const ChipProfile> ChipProfiles();
const ChipProfile& DefaultChipProfile();
// Null for a name that no profile has.
const ChipProfile* FindChipProfile(std::string_view name);

// Answers the adapter-information query that the buffer's size stands for; false when it stands for none.
[[nodiscard]] bool WriteAdapterInfo(const ChipProfile& chip, std::span<std::byte> buffer);

}  // namespace qor::host
