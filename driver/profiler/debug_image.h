// The debug image of a shader: one self-contained ELF32 file that holds its machine code, its QORIL text, where a
// debugger finds the thread identifiers and the registers kept for it, and the line tables.
#pragma once

#include <span>
#include <string_view>

#include "driver/services/containers/vector.h"
#include "interface/result.h"

namespace qor {

class HwlDevice;
struct WriteShaderDebugImageArgs;

// Collects named sections, then lays out the image once: the file header, the section names, the sections' data
// packed in the order of adding, and the section headers.
class DebugElfBuilder {
 public:
  static constexpr u16 kMachine = 0x3FD;
  static constexpr std::string_view kNameTableName = ".shstrtab";

  DebugElfBuilder() = default;
  DebugElfBuilder(const DebugElfBuilder&) = delete;

  // False when nothing was added: no data, or no memory. A section whose name could not be recorded stays.
  [[nodiscard]] bool AddSection(std::string_view name, std::span<const std::byte> data);
  u32 SectionCount() const { return u32(sections_.size()); }
  u64 ImageSize() const;
  // False when the buffer is smaller than the image.
  [[nodiscard]] bool Write(std::span<std::byte> buffer) const;
  void Clear();

 private:
  struct Section {
    Vector<std::byte> data;
    u32 nameOffset;
    bool isCode;
  };

  // A null byte, ".shstrtab" and each section's name, each ended by a null byte; the table then ends with one more.
  u32 NameTableSize() const { return u32(names_.empty() ? kNameTableName.size() + 2 : names_.size()) + 1; }
  u64 DataSize() const;
  [[nodiscard]] bool EnsureNameTable();

  Vector<Section> sections_;
  Vector<char> names_;
};

// The image of the compute shader that is bound, in a block of the driver's heap that the caller frees.
HResult BuildShaderDebugImage(HwlDevice& device, WriteShaderDebugImageArgs& args);

}  // namespace qor
