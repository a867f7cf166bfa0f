// How many processors the driver may count on, in the three ways that the settings can ask for.
#pragma once

#include "platform/processor.h"

namespace qor {

enum class ProcessorCountKind : u32 {
  Cores = 0,  // so does every value that is not named
  LogicalProcessors = 1,
  ByVendor = 2,  // logical processors on our own, cores on others
};

struct ProcessorTopology {
  static ProcessorTopology OfThisProcess();

  u32 Count(ProcessorCountKind kind) const;
  // The first usable logical processor of each core; 0 when every core has exactly one.
  u64 OneProcessorPerCoreMask() const;

  std::optional<u64> affinityMask;
  platform::CoreList cores;
  bool ownVendor = false;
};

// `kind` is the value of a setting.
u32 GetProcessorCount(u32 kind);

// Index 0 to 5: idle, below normal, normal, above normal, high, realtime. False when the system refuses, and for any
// other index, which changes nothing.
bool SetProcessPriority(u32 index);

}  // namespace qor
