// The escape by which the kernel-mode driver tells its table of display modes, a part of it at a time.
#pragma once

#include "interface/kernel_escape.h"

namespace qor {

// One mode as the kernel-mode driver gives it.
struct ModeTableEntry {
  u32 reserved0;
  u32 width;
  u32 height;
  u32 reserved1;
  u32 formatCode;  // a legacy format code
  u32 refreshNumerator;
  u32 refreshDenominator;
  u32 scanlineCode;  // 1 progressive, 2 upper field first, 3 lower field first; anything else unspecified
  u32 reserved2[8];
};
static_assert(sizeof(ModeTableEntry) == 64);

// The entries follow.
struct ModeTableEscapeHead {
  static constexpr u32 kBlockSize = 64;
  static constexpr u32 kModeTableQuery = 494;

  EscapePayloadHeader header{EscapeCode::QueryModeTable};
  u32 inputSize = kBlockSize;
  u32 inputBlockSize = kBlockSize;
  u32 requested = 0;  // 0: only count the table
  u32 firstIndex = 0;
  u32 query = kModeTableQuery;
  u32 inputReserved[12] = {};
  u32 outputSize = kBlockSize;  // and 64 for each entry of the caller's capacity
  u32 outputBlockSize = kBlockSize;
  u32 answered = 0;  // out: the table's entries, or those returned
  u32 outputReserved[14] = {};
};
static_assert(offsetof(ModeTableEscapeHead, outputSize) == 196 && offsetof(ModeTableEscapeHead, answered) == 204);
static_assert(sizeof(ModeTableEscapeHead) == 264);

}  // namespace qor
