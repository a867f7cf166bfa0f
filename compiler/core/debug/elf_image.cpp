/*
 * Packs a finished line program into a small ELF file in memory and hands it to the client.
 * Header, section contents and section headers are built in separate streams, and the layout step
 * joins them once sizes and offsets are known. The order of calls matters: the ELF header comes
 * first because it creates section 0, the name table comes after every other section, and layout
 * comes last. The line section borrows the builder's stream, so the builder gives up its line
 * writer only after the image is complete.
 */
#include "compiler/core/debug/elf_image.h"

#include <array>
#include <cstring>

#include "common/bits.h"
#include "compiler/api/shader_result.h"
#include "compiler/core/compiler.h"
#include "compiler/core/debug/debug_line.h"

namespace qor::sc {
namespace {

constexpr std::array<u8, 4> kElfMagic = {0x7F, 'E', 'L', 'F'};
constexpr u8 kElfClass32 = 1;
constexpr u8 kElfLittleEndian = 1;
constexpr u8 kElfIdentVersion = 1;
constexpr u32 kElfIdentPadding = 9;
constexpr u16 kElfRelocatable = 1;
constexpr u16 kElfMachine = 0x3FD;
constexpr u32 kElfVersion = 1;
constexpr u16 kElfHeaderSize = 52;
// Ten 4-byte fields, as WriteSectionHeader emits them; the two must agree.
constexpr u16 kSectionHeaderSize = 40;
constexpr u32 kSectionTableAlignment = 4;
constexpr u8 kPaddingByte = 0xAB;

// The one abbreviation: a compile unit without children whose only attribute is stmt_list as a one-byte constant.
// Readers look abbreviations up until code 0, so the table ends with one.
constexpr u8 kAbbrevCompileUnitCode = 1;
constexpr u8 kTagCompileUnit = 0x11;
constexpr u8 kNoChildren = 0;
constexpr u8 kAttributeStmtList = 0x10;
constexpr u8 kFormData1 = 0x0B;
constexpr u8 kEndOfAttributes = 0;
constexpr u8 kEndOfAbbreviations = 0;
// The attribute list ends with a pair of zeros, one for the name and one for the form, hence
// kEndOfAttributes twice.
constexpr std::array<u8, 8> kDebugAbbrev = {
    kAbbrevCompileUnitCode, kTagCompileUnit,  kNoChildren,         kAttributeStmtList, kFormData1,
    kEndOfAttributes,       kEndOfAttributes, kEndOfAbbreviations,
};

constexpr u16 kDebugInfoVersion = 2;
constexpr u32 kDebugAbbrevOffset = 0;
constexpr u8 kDebugInfoAddressSize = 8;
constexpr u8 kLineUnitOffset = 0;  // The line unit opens ".debug_line".
constexpr u8 kNullEntry = 0;
constexpr u32 kUnitLengthSize = 4;

}  // namespace

SCElfImageWriter::SCElfImageWriter(SCArena& arena)
    : arena_(arena), header_(arena), sectionHeaders_(arena), output_(arena), sections_(arena) {}

void SCElfImageWriter::WriteHeader() {
  header_.Write(kElfMagic.data(), kElfMagic.size());
  header_.WriteU8(kElfClass32);
  header_.WriteU8(kElfLittleEndian);
  header_.WriteU8(kElfIdentVersion);
  for (u32 i = 0; i < kElfIdentPadding; ++i) header_.WriteU8(0);
  header_.WriteU16(kElfRelocatable);
  header_.WriteU16(kElfMachine);
  header_.WriteU32(kElfVersion);
  header_.WriteU32(0);  // Entry point.
  header_.WriteU32(0);  // Program-header table.
  // The offset, the section count and the name-table index are not known yet, so their positions
  // are kept for patching.
  sectionTableOffsetPosition_ = header_.Size();
  header_.WriteU32(0);
  header_.WriteU32(flags_);
  header_.WriteU16(kElfHeaderSize);
  header_.WriteU16(0);  // Program-header entry size and count.
  header_.WriteU16(0);
  header_.WriteU16(kSectionHeaderSize);
  sectionCountPosition_ = header_.Size();
  header_.WriteU16(0);
  sectionNameIndexPosition_ = header_.Size();
  header_.WriteU16(0);
  // Index 0 is reserved for the null section in ELF, so no section may be added before this.
  AddSection("", ElfSectionType::Null);
}

SCElfSection& SCElfImageWriter::AddSection(const char* name, ElfSectionType type) {
  // The section lives in the arena and the list holds only its pointer, so the returned reference
  // stays valid as the list grows.
  SCElfSection* const section = arena_.New<SCElfSection>(SCElfSection{
      .name = name,
      .type = type,
      .index = u16(sectionCount_++),
      .data = arena_.New<SCDebugStream>(arena_),
  });
  sections_.push_back(section);
  return *section;
}

void SCElfImageWriter::AddStubDebugInfo() {
  SCDebugStream& abbrev = *AddSection(".debug_abbrev", ElfSectionType::ProgramData).data;
  abbrev.Write(kDebugAbbrev.data(), kDebugAbbrev.size());

  SCDebugStream& info = *AddSection(".debug_info", ElfSectionType::ProgramData).data;
  info.WriteU32(0);
  info.WriteU16(kDebugInfoVersion);
  info.WriteU32(kDebugAbbrevOffset);
  info.WriteU8(kDebugInfoAddressSize);
  info.WriteU8(kAbbrevCompileUnitCode);
  info.WriteU8(kLineUnitOffset);
  info.WriteU8(kNullEntry);
  // The length leaves out its own 4 bytes: the unit has 14 bytes, so 10 is stored.
  info.PatchU32(info.Size() - kUnitLengthSize, 0);
}

void SCElfImageWriter::WriteSectionNames() {
  // The table is added before the loop so that its own name gets an offset too. A section added
  // later would keep name offset 0, which is the null section's empty name.
  SCElfSection& names = AddSection(".shstrtab", ElfSectionType::StringTable);
  header_.PatchU16(names.index, sectionNameIndexPosition_);
  u32 offset = 0;
  for (SCElfSection* section : sections_) {
    section->nameOffset = offset;
    // The count includes the NUL: the empty name takes offset 0, ".debug_abbrev" 1 and
    // ".debug_info" 15.
    offset += names.data->WriteString(section->name);
  }
}

// Works in two passes: the first fixes offsets and sizes, the second writes to them. Both must
// apply the same alignment rule, or the recorded offsets would not match the bytes.
void SCElfImageWriter::Layout() {
  u32 position = header_.Size();
  for (SCElfSection* section : sections_) {
    // An alignment of 0 means none and must not reach AlignUp.
    if (section->addressAlignment != 0) position = AlignUp(position, section->addressAlignment);
    section->offset = position;
    section->size = section->data->Size();
    position += section->size;
  }
  const u32 sectionTableOffset = AlignUp(position, kSectionTableAlignment);
  // The patches must come before the header is copied to the output, because later changes to
  // header_ would not reach the image.
  header_.PatchU16(u16(sectionCount_), sectionCountPosition_);
  header_.PatchU32(sectionTableOffset, sectionTableOffsetPosition_);

  output_.Write(header_.Bytes().data(), header_.Size());
  for (const SCElfSection* section : sections_) {
    if (section->addressAlignment != 0) PadOutputTo(AlignUp(output_.Size(), section->addressAlignment));
    output_.Write(section->data->Bytes().data(), section->size);
    WriteSectionHeader(*section);
  }
  // If the last section ends at byte 203, one padding byte brings the table to 204.
  PadOutputTo(sectionTableOffset);
  output_.Write(sectionHeaders_.Bytes().data(), sectionHeaders_.Size());
}

void SCElfImageWriter::WriteSectionHeader(const SCElfSection& section) {
  sectionHeaders_.WriteU32(section.nameOffset);
  sectionHeaders_.WriteU32(ToUnderlying(section.type));
  sectionHeaders_.WriteU32(section.flags);
  sectionHeaders_.WriteU32(u32(section.address));  // ELF32 addresses are 32 bits wide.
  sectionHeaders_.WriteU32(section.offset);
  sectionHeaders_.WriteU32(section.size);
  sectionHeaders_.WriteU32(section.link);
  sectionHeaders_.WriteU32(section.info);
  sectionHeaders_.WriteU32(section.addressAlignment);
  sectionHeaders_.WriteU32(section.entrySize);
}

void SCElfImageWriter::PadOutputTo(u32 position) {
  while (output_.Size() < position) output_.WriteU8(kPaddingByte);
}

void FinishDebugElf(SCDwarfBuilder& dwarf) {
  // This must precede Layout, which takes the line section's size and bytes from the stream as
  // they then are.
  dwarf.EndLineProgram();

  SCArena& arena = dwarf.Arena();
  SCElfImageWriter& writer = *arena.New<SCElfImageWriter>(arena);
  writer.WriteHeader();
  writer.AddStubDebugInfo();
  // Replaces the section's own empty stream with the builder's, so the line program is not copied
  // into a second stream.
  writer.AddSection(".debug_line", ElfSectionType::ProgramData).data = &dwarf.LineWriter()->Output();
  writer.WriteSectionNames();
  writer.Layout();

  const std::span<const u8> image = writer.Image();
  void* slot = nullptr;  // The client's to use; the compiler neither fills nor reads it.
  SCCompiler& compiler = dwarf.Compiler();
  // Without a buffer the result's debugImage is left as it was, and the line writer is still
  // released below.
  if (void* const buffer = compiler.AllocDebugBuffer(u32(image.size()), &slot)) {
    std::memcpy(buffer, image.data(), image.size());
    compiler.Result().debugImage = {.name = kDebugImageName, .data = buffer, .size = u32(image.size())};
  }
  dwarf.ReleaseLineWriter();
}

}  // namespace qor::sc
