// The relocatable 32-bit little-endian ELF image that carries a compiled shader's line table to the client.
#pragma once

#include "compiler/core/debug/debug_stream.h"

namespace qor::sc {

class SCDwarfBuilder;

// The name of the image in the result record.
inline constexpr const char* kDebugImageName = ".sc_elf";

enum class ElfSectionType : u32 { Null = 0, ProgramData = 1, StringTable = 3 };

struct SCElfSection {
  const char* name;  // Not copied: a literal.
  u32 nameOffset = 0;
  ElfSectionType type;
  u32 flags = 0;
  u64 address = 0;
  u32 offset = 0;
  u32 size = 0;
  u32 link = 0;
  u32 info = 0;
  u32 addressAlignment = 0;  // 0 puts the section directly behind the one before.
  u32 entrySize = 0;
  u16 index;
  SCDebugStream* data;  // A caller may put a stream of its own here.
};

class SCElfImageWriter {
 public:
  explicit SCElfImageWriter(SCArena& arena);

  // The header with the fields that Layout fills left 0, and the null section.
  void WriteHeader();
  SCElfSection& AddSection(const char* name, ElfSectionType type);
  // The fixed abbreviation table and the one compile unit that points at the line table.
  void AddStubDebugInfo();
  // The section-name table, as the last section.
  void WriteSectionNames();
  // Places the sections and writes the finished image.
  void Layout();

  std::span<const u8> Image() const { return output_.Bytes(); }
  std::span<SCElfSection* const> Sections() const { return {sections_.data(), sections_.size()}; }

 private:
  void WriteSectionHeader(const SCElfSection& section);
  void PadOutputTo(u32 position);

  SCArena& arena_;
  u32 flags_ = 0;
  SCDebugStream header_;
  SCDebugStream sectionHeaders_;
  SCDebugStream output_;
  SCArenaVector<SCElfSection*> sections_;
  u32 sectionCount_ = 0;
  u32 sectionTableOffsetPosition_ = 0;
  u32 sectionNameIndexPosition_ = 0;
  u32 sectionCountPosition_ = 0;
};

// Ends the line table and packs it into the image, which goes to the client's debug buffer, if it takes one, and
// from there into the result record. Once per compiled function, after its last row.
void FinishDebugElf(SCDwarfBuilder& dwarf);

}  // namespace qor::sc
