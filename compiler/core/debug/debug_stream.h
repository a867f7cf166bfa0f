// The byte stream that the debug output (the line table and the ELF image around it) is written through.
#pragma once

#include <span>

#include "compiler/core/arena_vector.h"

namespace qor::sc {

class SCOutStream {
 public:
  virtual ~SCOutStream() = default;
  virtual void Flush() = 0;
  // Returns the number of bytes written.
  virtual u32 Write(const void* data, u32 length) = 0;
};

// Appends to a byte vector in an arena. Every multi-byte value is stored least significant byte first.
class SCDebugStream final : public SCOutStream {
 public:
  explicit SCDebugStream(SCArena& arena);

  void Flush() override {}
  // Null data or a length of 0 appends nothing.
  u32 Write(const void* data, u32 length) override;

  // Through Write; each returns the number of bytes written.
  u32 WriteU8(u8 value) { return WriteLittle(value); }
  u32 WriteU16(u16 value) { return WriteLittle(value); }
  u32 WriteU32(u32 value) { return WriteLittle(value); }
  u32 WriteU64(u64 value) { return WriteLittle(value); }
  u32 WriteULEB128(u64 value);
  u32 WriteSLEB128(i64 value);
  // The text and its terminating NUL.
  u32 WriteString(const char* text);

  // Straight into the byte vector.
  void AppendU8(u8 value) { AppendLittle(value); }
  void AppendU16(u16 value) { AppendLittle(value); }
  void AppendU32(u32 value) { AppendLittle(value); }
  void AppendU64(u64 value) { AppendLittle(value); }

  // Overwrites a field that was written before: the whole field must lie within the bytes written so far.
  void PatchU16(u16 value, u32 position) { PatchLittle(value, position); }
  void PatchU32(u32 value, u32 position) { PatchLittle(value, position); }
  void PatchU64(u64 value, u32 position) { PatchLittle(value, position); }

  u32 Size() const { return bytes_.size(); }
  std::span<const u8> Bytes() const { return {bytes_.data(), bytes_.size()}; }

 private:
  static constexpr u32 kInitialCapacity = 2;

  template <typename T>
  static void StoreLittle(T value, u8* out) {
    for (size_t i = 0; i < sizeof(T); ++i) out[i] = u8(u64(value) >> (8 * i));
  }
  template <typename T>
  u32 WriteLittle(T value) {
    u8 bytes[sizeof(T)];
    StoreLittle(value, bytes);
    return Write(bytes, sizeof(T));
  }
  template <typename T>
  void AppendLittle(T value) {
    const u32 position = bytes_.size();
    bytes_.resize(position + sizeof(T));
    StoreLittle(value, bytes_.data() + position);
  }
  template <typename T>
  void PatchLittle(T value, u32 position) {
    assert(position <= bytes_.size() && bytes_.size() - position >= sizeof(T));
    StoreLittle(value, bytes_.data() + position);
  }

  SCArenaVector<u8> bytes_;
};

}  // namespace qor::sc
