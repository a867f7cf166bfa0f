// Why a command stream was submitted, as its trace event reports it.
#pragma once

#include "common/types.h"

namespace qor {

enum class FlushReason : u32 {
  CommandsFull = 1,
  PatchListFull = 2,
  AllocationListFull = 3,
  PeerWaits = 4,
  AllocationNeeded = 5,
  Application = 6,
  Present = 7,
  SharedResource = 8,
  CopyBetweenEngines = 10,
  QueryData = 12,
  StagingFull = 13,
  SyncCopy = 15,
  PreambleGrew = 16,
  PoolExhausted = 17,
  CpuWaits = 18,
  DrawCount = 19,
  CommandList = 20,
  Sibling = 23,
  Profiler = 24,
  AllocationEscape = 25,
  ComputeModeBegins = 26,
  ComputeModeEnds = 27,
  InteropSubmission = 28,
  CacheFlush = 29,
  BlitLibrary = 31,
  TileMappings = 33,
  ComputeLibrary = 34,
  Map = 35,
};

}  // namespace qor
