/*
 * Appends raw bytes, variable-length integers and strings to one growing vector. The encoders emit
 * their bytes through the same write path and add up its returned counts.
 */
#include "compiler/core/debug/debug_stream.h"

#include <cstring>

namespace qor::sc {
namespace {

constexpr u8 kLebValueBits = 0x7F;
constexpr u8 kLebMoreBit = 0x80;
constexpr u8 kLebSignBit = 0x40;

}  // namespace

SCDebugStream::SCDebugStream(SCArena& arena) : bytes_(arena) { bytes_.reserve(kInitialCapacity); }

u32 SCDebugStream::Write(const void* data, u32 length) {
  if (!data || length == 0) return length;
  const u32 position = bytes_.size();
  bytes_.resize(size_t{position} + length);
  std::memcpy(bytes_.data() + position, data, length);
  return length;
}

// Seven bits per byte, lowest first: 300 becomes 0xAC 0x02. The loop tests at its end, so 0 still
// takes one byte.
u32 SCDebugStream::WriteULEB128(u64 value) {
  u32 count = 0;
  do {
    u8 byte = value & kLebValueBits;
    value >>= 7;
    if (value != 0) byte |= kLebMoreBit;
    count += WriteU8(byte);
  } while (value != 0);
  return count;
}

u32 SCDebugStream::WriteSLEB128(i64 value) {
  u32 count = 0;
  for (;;) {
    u8 byte = value & kLebValueBits;
    value >>= 7;  // Arithmetic: the sign spreads into what is left.
    const bool signClear = (byte & kLebSignBit) == 0;
    // The last byte's bit 6 must match the sign: -64 fits in 0x40, but 64 needs 0xC0 0x00.
    const bool done = (value == 0 && signClear) || (value == -1 && !signClear);
    if (!done) byte |= kLebMoreBit;
    count += WriteU8(byte);
    if (done) return count;
  }
}

u32 SCDebugStream::WriteString(const char* text) { return Write(text, u32(std::strlen(text)) + 1); }

}  // namespace qor::sc
