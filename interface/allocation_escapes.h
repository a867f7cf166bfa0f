// The payloads of the escapes by which other devices come to address an allocation.
#pragma once

#include <array>

#include "interface/adapter_info.h"
#include "interface/kernel_escape.h"

namespace qor {

// Input and output blocks follow the header. Each size counts from its own block-size word to the
// block's end: 4 + 4 + 8 + 48 = 64 bytes in, and 4 + 60 + 24 = 88 out.
struct QueryAddressEscape {
  enum class Key : u32 { Allocation, Value };
  static constexpr std::array<u32, 15> kUnanswered = [] {
    std::array<u32, 15> words;
    words.fill(0xBAADF00D);
    return words;
  }();

  EscapePayloadHeader header{EscapeCode::QueryAddress};
  u32 inputSize = 64;
  u32 inputBlockSize = 64;
  Key key = Key::Value;
  // Sits at offset 140, so a plain u64 would bring in padding and shift all that follows.
  PackedU64 value;
  u32 inputReserved[12] = {};
  u32 outputSize = 88;
  u32 outputBlockSize = 88;
  // Starts as a fill pattern, not as zeros like the input's reserved words.
  std::array<u32, 15> outputReserved = kUnanswered;
  u64 allocationSize = 0;
  u64 firstAnswer = 0;   // out
  u64 secondAnswer = 0;  // out
};
static_assert(offsetof(QueryAddressEscape, allocationSize) == 264 && sizeof(QueryAddressEscape) == 288);

// With only the handle given, it withdraws the allocation.
struct AnnounceForeignEscape {
  EscapePayloadHeader header{EscapeCode::AnnounceForeign};
  u32 inputSize = 128;
  u32 inputBlockSize = 128;
  // One entry follows, from `allocation` to `entryReserved`; its 64 bytes are part of the 128 of
  // the input.
  u32 count = 1;
  u32 inputReserved[14] = {};
  KernelHandle allocation = 0;
  PackedU64 word;
  PackedU64 firstValue;
  PackedU64 secondValue;
  u32 entryReserved[9] = {};
  u32 outputSize = 64;
  u32 outputBlockSize = 64;
  u32 outputReserved[15] = {};
};
static_assert(offsetof(AnnounceForeignEscape, allocation) == 196 && offsetof(AnnounceForeignEscape, outputSize) == 260);
static_assert(sizeof(AnnounceForeignEscape) == 328);

}  // namespace qor
