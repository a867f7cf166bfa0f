// Reads the ELF32 images that the driver and the compiler write, as a client would: every header field is checked,
// each section is found by name, and a line program is run through the state machine that a debugger runs.
#pragma once

#include <array>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "common/types.h"

namespace qor::test {

using ElfBytes = std::vector<u8>;

template <typename T>
T ReadLittle(std::span<const u8> bytes, size_t position) {
  T value = 0;
  for (size_t i = 0; i < sizeof(T); ++i) value |= T(T(bytes[position + i]) << (8 * i));
  return value;
}

struct ElfImage {
  u16 type = 0;
  u32 sectionTableOffset = 0;
  u16 nameTableIndex = 0;
  std::vector<std::string> names;            // In the order of the section headers.
  std::vector<std::array<u32, 10>> headers;  // The ten fields of each section header.
  std::map<std::string, ElfBytes> sections;
};

// Fails the test where the image is not well formed: a 32-bit little-endian file for machine 0x3FD, without program
// headers, whose sections lie before their header table and whose header table ends the file.
ElfImage ReadElf(std::span<const u8> image);

// What a debugger makes of a line program.
struct LineRow {
  u64 address;
  i64 line;
  bool endsSequence;
  friend bool operator==(const LineRow&, const LineRow&) = default;
};

// Runs the state machine over a whole unit as its header describes it.
std::vector<LineRow> DecodeLineUnit(std::span<const u8> unit);

// Whether readelf can be run here.
bool HasReadelf();
// Its output, failing the test when it fails.
std::string RunCommand(const std::string& command);
// The bytes of a section as readelf dumps them in hex.
ElfBytes ReadelfHexDump(const std::string& path, const std::string& section);

}  // namespace qor::test
