// The records of the layer operations that ask the device about counters and the sibling library.
#pragma once

#include "common/types.h"

namespace qor {

struct CounterInfo {
  u32 lastDeviceCounter;  // of the device-dependent counters, from 0x40000000
  u32 simultaneousCounters;
  u8 parallelUnits;  // that the counters can tell apart
};

struct GetCounterInfoArgs {
  CounterInfo* info;
};

// The texts come back in the caller's buffers, each with its length.
struct CheckCounterArgs {
  u32 counter;
  u32* type;
  u32* activeCounters;
  char* name;
  u32* nameLength;
  char* units;
  u32* unitsLength;
  char* description;
  u32* descriptionLength;
};

struct EnableSiblingDeviceArgs {
  u32 kind;  // only the sibling device of kind 2 exists
};

}  // namespace qor
