#include "tests/support/elf_reader.h"

#include <gmock/gmock.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace qor::test {
namespace {

constexpr u32 kFileHeaderSize = 52, kSectionHeaderSize = 40;
enum SectionField : u32 { kName = 0, kOffset = 4, kSize = 5 };

u64 ReadUleb(std::span<const u8> bytes, size_t& at) {
  u64 value = 0;
  for (u32 shift = 0;; shift += 7) {
    const u8 byte = bytes[at++];
    value |= u64(byte & 0x7F) << shift;
    if (!(byte & 0x80)) return value;
  }
}

i64 ReadSleb(std::span<const u8> bytes, size_t& at) {
  i64 value = 0;
  u32 shift = 0;
  u8 byte;
  do {
    byte = bytes[at++];
    value |= i64(byte & 0x7F) << shift;
    shift += 7;
  } while (byte & 0x80);
  if (shift < 64 && (byte & 0x40)) value |= -(i64{1} << shift);
  return value;
}

}  // namespace

ElfImage ReadElf(std::span<const u8> image) {
  ElfImage elf;
  if (image.size() < kFileHeaderSize) {
    ADD_FAILURE() << "an image of " << image.size() << " bytes has no file header";
    return elf;
  }
  EXPECT_THAT(image.first(16), testing::ElementsAre(0x7F, 'E', 'L', 'F', 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0));
  elf.type = ReadLittle<u16>(image, 16);
  EXPECT_EQ(ReadLittle<u16>(image, 18), 0x3FD);  // machine
  EXPECT_EQ(ReadLittle<u32>(image, 20), 1u);
  EXPECT_EQ(ReadLittle<u32>(image, 24), 0u);
  EXPECT_EQ(ReadLittle<u32>(image, 28), 0u);
  EXPECT_EQ(ReadLittle<u32>(image, 36), 0u);
  EXPECT_EQ(ReadLittle<u16>(image, 40), kFileHeaderSize);
  EXPECT_EQ(ReadLittle<u16>(image, 42), 0);
  EXPECT_EQ(ReadLittle<u16>(image, 44), 0);
  EXPECT_EQ(ReadLittle<u16>(image, 46), kSectionHeaderSize);
  elf.sectionTableOffset = ReadLittle<u32>(image, 32);
  const u16 count = ReadLittle<u16>(image, 48);
  elf.nameTableIndex = ReadLittle<u16>(image, 50);
  EXPECT_EQ(image.size(), u64{elf.sectionTableOffset} + kSectionHeaderSize * count);
  if (image.size() != u64{elf.sectionTableOffset} + kSectionHeaderSize * count || elf.nameTableIndex >= count)
    return elf;
  for (u16 i = 0; i < count; ++i) {
    std::array<u32, 10>& header = elf.headers.emplace_back();
    for (u32 field = 0; field < header.size(); ++field)
      header[field] = ReadLittle<u32>(image, elf.sectionTableOffset + kSectionHeaderSize * i + 4 * field);
    EXPECT_LE(u64{header[kOffset]} + header[kSize], elf.sectionTableOffset);
  }
  const std::array<u32, 10>& names = elf.headers[elf.nameTableIndex];
  for (const std::array<u32, 10>& header : elf.headers) {
    EXPECT_LT(header[kName], names[kSize]);
    if (header[kName] >= names[kSize] || header[kOffset] + u64{header[kSize]} > image.size()) return elf;
    const std::string name(reinterpret_cast<const char*>(image.data()) + names[kOffset] + header[kName]);
    elf.names.push_back(name);
    elf.sections[name] = ElfBytes(image.begin() + header[kOffset], image.begin() + header[kOffset] + header[kSize]);
  }
  return elf;
}

std::vector<LineRow> DecodeLineUnit(std::span<const u8> unit) {
  const size_t end = 4 + ReadLittle<u32>(unit, 0);
  size_t at = 10 + ReadLittle<u32>(unit, 6);
  const i8 lineBase = i8(unit[12]);
  const u8 lineRange = unit[13];
  const u8 opcodeBase = unit[14];
  std::vector<LineRow> rows;
  u64 address = 0;
  i64 line = 1;
  while (at < end) {
    const u8 op = unit[at++];
    if (op >= opcodeBase) {
      address += (op - opcodeBase) / lineRange;
      line += lineBase + (op - opcodeBase) % lineRange;
      rows.push_back({address, line, false});
    } else if (op == 1) {
      rows.push_back({address, line, false});
    } else if (op == 2) {
      address += ReadUleb(unit, at);
    } else if (op == 3) {
      line += ReadSleb(unit, at);
    } else if (op == 8) {
      address += (255 - opcodeBase) / lineRange;
    } else if (op == 0) {
      const u64 length = ReadUleb(unit, at);
      EXPECT_EQ(length, 1u);
      EXPECT_EQ(unit[at++], 1) << "only end_sequence is written";
      rows.push_back({address, line, true});
      address = 0;
      line = 1;
    } else {
      ADD_FAILURE() << "unexpected opcode " << int(op);
      break;
    }
  }
  EXPECT_EQ(at, end);
  return rows;
}

bool HasReadelf() { return std::system("readelf --version >/dev/null 2>&1") == 0; }

std::string RunCommand(const std::string& command) {
  std::string output;
  if (FILE* const pipe = popen((command + " 2>&1").c_str(), "r")) {
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
    EXPECT_EQ(pclose(pipe), 0) << command << "\n" << output;
  }
  return output;
}

ElfBytes ReadelfHexDump(const std::string& path, const std::string& section) {
  std::istringstream lines(RunCommand("readelf -x " + section + " " + path));
  ElfBytes bytes;
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("  0x", 0) != 0) continue;
    std::istringstream words(line.substr(13, 35));
    for (std::string word; words >> word;) {
      for (size_t i = 0; i + 1 < word.size(); i += 2) bytes.push_back(u8(std::stoul(word.substr(i, 2), nullptr, 16)));
    }
  }
  return bytes;
}

}  // namespace qor::test
