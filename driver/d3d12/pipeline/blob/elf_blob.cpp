/*
 * Writes and reads pipeline blobs as small ELF files. The writer gathers names, data and section
 * entries in three vectors; Write then lays out the file header, the name table, the data and last
 * the section headers, so the buffer must be sized by TotalSize after the last section is added.
 * The reader's Parse checks the headers and keeps views into the blob, which must therefore
 * outlive the reader and whatever FindSection returns.
 */
#include "driver/d3d12/pipeline/blob/elf_blob.h"

#include <algorithm>
#include <cassert>

namespace qor {
namespace {

struct SectionHeader {
  enum class Type : u32 { Null = 0, Bytes = 1, Strings = 3 };
  static constexpr u32 kCodeFlags = 0x6;
  static constexpr u32 kStringFlags = 0x20;

  u32 nameOffset = 0;
  Type type = Type::Null;
  u32 flags = 0;
  u32 address = 0;
  u32 offset = 0;
  u32 size = 0;
  u32 link = 0;
  u32 info = 0;
  u32 alignment = 0;
  u32 entrySize = 0;
};
// Headers are copied to and from the blob as raw bytes, so their size and field order are the file
// format. The same holds for FileHeader.
static_assert(sizeof(SectionHeader) == 40);

struct FileHeader {
  std::array<char, 4> magic{'\x7F', 'E', 'L', 'F'};
  u8 wordClass = 1;  // 32 bits
  u8 byteOrder = 1;  // little-endian
  u8 identityVersion = 1;
  std::array<u8, 9> padding{};
  u16 type = 0;
  // Parse turns away a blob with any other value here.
  u16 machine = 0x3FD;
  u32 version = 1;
  u32 entry = 0;
  u32 programHeaderOffset = 0;
  u32 sectionHeaderOffset = 0;
  u32 flags = 0;
  u16 headerSize = sizeof(FileHeader);
  u16 programHeaderSize = 0;
  u16 programHeaderCount = 0;
  u16 sectionHeaderSize = sizeof(SectionHeader);
  u16 sectionCount = 0;
  // The name table's header comes second, right after the null one; Write must keep that order.
  u16 nameTableIndex = 1;
};
static_assert(sizeof(FileHeader) == 52);

// The name table follows the file header. It begins with these names, of the null section and of the table itself.
constexpr char kFixedNames[] = "\0.shstrtab";
// Write puts these two headers before those of the added sections, and they count in the file
// header's sectionCount.
constexpr u32 kFixedSectionCount = 2;

template <typename T>
std::byte* Put(std::byte* at, std::span<T> items) {
  return std::ranges::copy(std::as_bytes(items), at).out;
}

// Copies the object's own bytes, so an array such as kFixedNames goes in whole, its closing null
// included.
template <typename T>
std::byte* PutRecord(std::byte* at, const T& record) {
  return Put(at, std::span(&record, 1));
}

// None unless the range lies inside the blob.
std::optional<std::span<const std::byte>> Slice(std::span<const std::byte> blob, u64 offset, u64 size) {
  // The callers build both values from 32-bit and 16-bit header fields, so the sum cannot wrap in
  // 64 bits.
  if (offset + size > blob.size()) return std::nullopt;
  return blob.subspan(offset, size);
}

template <typename T>
bool Get(std::span<const std::byte> blob, u64 offset, T& record) {
  const auto bytes = Slice(blob, offset, sizeof record);
  // A copy is needed because nothing aligns the headers within the blob. On failure the record
  // keeps its old value.
  if (bytes) std::memcpy(&record, bytes->data(), sizeof record);
  return bytes.has_value();
}

}  // namespace

// A section that cannot be copied whole is taken back: the writer stays as it was.
Status ElfBlobWriter::AddSection(SectionName name, std::span<const std::byte> bytes) {
  // The current ends of both vectors are the new section's offsets, and also the sizes to return
  // to on failure. The entry itself is pushed last, so a failed call never leaves one behind.
  const Section section{u32(names_.size()), u32(data_.size()), u32(bytes.size())};
  const bool added = names_.Append(name.prefix) && names_.Append(name.suffix) && names_.PushBack(0) &&
                     data_.Append(bytes) && sections_.PushBack(section);
  if (added) return Status::Ok;
  [[maybe_unused]] const bool shrunk = names_.Resize(section.nameOffset) && data_.Resize(section.dataOffset);
  assert(shrunk);
  return Status::OutOfMemory;
}

// The fixed names take 11 bytes with their closing null. One section named ".text" adds 6 and the
// final null 1, which makes 18, so the data starts at 52 + 18 = 70.
size_t ElfBlobWriter::NameTableSize() const { return sizeof kFixedNames + names_.size() + 1; }

size_t ElfBlobWriter::TotalSize() const {
  return sizeof(FileHeader) + NameTableSize() + data_.size() +
         (kFixedSectionCount + sections_.size()) * sizeof(SectionHeader);
}

void ElfBlobWriter::Write(std::byte* blob) const {
  const auto dataStart = u32(sizeof(FileHeader) + NameTableSize());
  std::byte* at = PutRecord(blob, FileHeader{.sectionHeaderOffset = dataStart + u32(data_.size()),
                                             .sectionCount = u16(kFixedSectionCount + sections_.size())});
  at = PutRecord(at, kFixedNames);
  at = Put(at, std::span(names_));
  at = PutRecord(at, '\0');
  at = Put(at, std::span(data_));

  at = PutRecord(at, SectionHeader{});
  at = PutRecord(at, SectionHeader{.nameOffset = 1,
                                   .type = SectionHeader::Type::Strings,
                                   .flags = SectionHeader::kStringFlags,
                                   .offset = sizeof(FileHeader),
                                   .size = u32(NameTableSize())});
  for (const Section& section : sections_) {
    // Each name was stored with its own null, which ends the view here. Only the exact name
    // ".text" gets the code flags.
    const bool isCode = std::string_view(&names_[section.nameOffset]) == ".text";
    // Stored offsets count from the first added name, which lies behind the fixed names: the first
    // section's offset 0 becomes 11.
    at = PutRecord(at, SectionHeader{.nameOffset = u32(sizeof kFixedNames) + section.nameOffset,
                                     .type = SectionHeader::Type::Bytes,
                                     .flags = isCode ? SectionHeader::kCodeFlags : 0,
                                     .offset = dataStart + section.dataOffset,
                                     .size = section.size,
                                     .alignment = 1});
  }
}

Status ElfBlobReader::Parse(std::span<const std::byte> blob) {
  const Status status = ParseSections(blob);
  // Sections read before the failure are dropped too, so a later search finds none of them.
  if (status != Status::Ok) sections_.Clear();
  return status;
}

Status ElfBlobReader::ParseSections(std::span<const std::byte> blob) {
  blob_ = blob;
  sections_.Clear();
  FileHeader file;
  if (!Get(blob, 0, file) || file.magic != FileHeader{}.magic || file.machine != FileHeader{}.machine) {
    return Status::ForeignBlob;
  }
  const std::string_view text(reinterpret_cast<const char*>(blob.data()), blob.size());
  for (u64 i = 0; i < file.sectionCount; ++i) {
    SectionHeader header;
    if (!Get(blob, file.sectionHeaderOffset + i * file.sectionHeaderSize, header)) return Status::ForeignBlob;
    // Names are looked up right behind the file header, where Write puts them; nameTableIndex is
    // not consulted. A start beyond the blob makes the search for the null fail, which rejects the
    // blob.
    const size_t nameStart = size_t{file.headerSize} + header.nameOffset;
    const size_t nameEnd = text.find('\0', nameStart);
    const auto bytes = Slice(blob, header.offset, header.size);
    if (nameEnd == text.npos || !bytes) return Status::ForeignBlob;
    if (!sections_.PushBack({text.substr(nameStart, nameEnd - nameStart), *bytes})) return Status::OutOfMemory;
  }
  return Status::Ok;
}

// The name table is itself a parsed section, so its bytes are in the sum. For a blob with only a
// 5-byte ".text" this gives 52 + 3 * 40 + 18 + 5 = 195, the same as the writer's TotalSize.
size_t ElfBlobReader::TotalSize() const {
  size_t total = sizeof(FileHeader) + sections_.size() * sizeof(SectionHeader);
  for (const Section& section : sections_) total += section.bytes.size();
  return total;
}

// A blob has a few dozen sections, and each is looked for once.
std::optional<std::span<const std::byte>> ElfBlobReader::FindSection(SectionName name) const {
  for (const Section& section : sections_) {
    if (name == section.name) return section.bytes;
  }
  return std::nullopt;
}

Status ElfBlobReader::Read(SectionName name, std::span<std::byte> bytes) const {
  const auto section = FindSection(name);
  // The exact match of sizes lets the copy fill the destination completely without running over
  // it.
  if (!section || section->size() != bytes.size()) return Status::InvalidArgument;
  std::ranges::copy(*section, bytes.begin());
  return Status::Ok;
}

}  // namespace qor
