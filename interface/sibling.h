// How the driver asks the sibling user-mode driver for a device.
#pragma once

#include "interface/result.h"

namespace qor {

struct AdapterCapsBlock;
struct AdapterChipBlock;
struct SiblingFuncs;

struct SiblingCreateRecord {
  u8 head[400];
  const AdapterCapsBlock* caps;  // of all nodes, as is the next
  const AdapterChipBlock* chips;
  u8 tail[88];
};
static_assert(sizeof(SiblingCreateRecord) == 504);

inline constexpr char kSiblingLibrary[] = "hestrova.dll";
inline constexpr char kSiblingCreateDeviceExport[] = "MmdQltCreateDevice";
using SiblingCreateDevice = HResult(SiblingCreateRecord*, SiblingFuncs*);

}  // namespace qor
