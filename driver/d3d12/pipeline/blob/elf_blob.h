// The container of pipeline blobs: an ELF32 file of named sections.
#pragma once

#include <array>
#include <cstring>
#include <optional>
#include <span>
#include <string_view>

#include "driver/services/containers/vector.h"
#include "interface/result.h"
#include "interface/status.h"

namespace qor {

// A name made of a prefix and a suffix: {".ddiShaderDescVS", "Code"}.
struct SectionName {
  SectionName(const char* prefix, const char* suffix = "") : prefix(prefix), suffix(suffix) {}
  SectionName(const char* prefix, u32 gpu) : SectionName(prefix, std::array{"Gpu0", "Gpu1", "Gpu2", "Gpu3"}[gpu]) {}

  bool operator==(std::string_view name) const {
    return name.starts_with(prefix) && name.substr(prefix.size()) == suffix;
  }

  std::string_view prefix, suffix;
};

class ElfBlobWriter {
 public:
  // Copies the bytes.
  Status AddSection(SectionName name, std::span<const std::byte> bytes);

  template <typename T>
  Status AddRecord(SectionName name, const T& record) {
    static_assert(std::has_unique_object_representations_v<T>, "padding would leak into the blob");
    return AddSection(name, std::as_bytes(std::span(&record, 1)));
  }

  // An empty array gets no section.
  template <typename T>
  Status AddArray(SectionName name, const Vector<T>& items) {
    return items.empty() ? Status::Ok : AddSection(name, std::as_bytes(std::span(items)));
  }

  size_t TotalSize() const;
  // `blob` has TotalSize bytes.
  void Write(std::byte* blob) const;

 private:
  struct Section {
    u32 nameOffset, dataOffset, size;
  };

  size_t NameTableSize() const;

  Vector<char> names_;
  Vector<std::byte> data_;
  Vector<Section> sections_;
};

// Reads in place, and trusts nothing in the blob.
class ElfBlobReader {
 public:
  // A blob that fails leaves no section to be found.
  Status Parse(std::span<const std::byte> blob);
  // The blob's size as its headers give it: the file header, every section header and every section's data.
  size_t TotalSize() const;

  // The first section of that name.
  std::optional<std::span<const std::byte>> FindSection(SectionName name) const;

  // Both fail unless the section exists and has just the size asked for. An empty array needs no section.
  template <typename T>
  Status ReadRecord(SectionName name, T& record) const {
    return Read(name, std::as_writable_bytes(std::span(&record, 1)));
  }

  template <typename T>
  Status ReadArray(SectionName name, u64 count, Vector<T>& items) const {
    if (count == 0) return Status::Ok;
    if (count > blob_.size() / sizeof(T)) return Status::InvalidArgument;
    return items.Resize(count) ? Read(name, std::as_writable_bytes(std::span(items))) : Status::OutOfMemory;
  }

 private:
  struct Section {
    std::string_view name;
    std::span<const std::byte> bytes;
  };

  Status ParseSections(std::span<const std::byte> blob);
  Status Read(SectionName name, std::span<std::byte> bytes) const;

  std::span<const std::byte> blob_;
  Vector<Section> sections_;
};

}  // namespace qor
