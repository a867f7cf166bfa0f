// The debug output: its byte stream, the line table and the ELF image, read back by a reader of the test's own and by
// readelf.
#include <gmock/gmock.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "compiler/api/shader_result.h"
#include "compiler/core/compiler.h"
#include "compiler/core/debug/debug_line.h"
#include "compiler/core/debug/elf_image.h"
#include "tests/support/elf_reader.h"
#include "tests/support/test_compiler.h"

namespace qor::sc {
namespace {

using Bytes = std::vector<u8>;
using test::DecodeLineUnit;
using test::ElfImage;
using test::ReadElf;
using test::ReadelfHexDump;
using test::RunCommand;
using testing::ElementsAre;
using testing::ElementsAreArray;
using Row = test::LineRow;

// A span has no equality operator, so the bytes go into a vector that EXPECT_EQ can compare and
// print.
Bytes Copy(std::span<const u8> bytes) { return {bytes.begin(), bytes.end()}; }

class DebugOutput : public testing::Test {
 protected:
  // Each call gives a stream of its own, so a case sees just the bytes it wrote. The arena holds
  // it as long as the fixture lives.
  SCDebugStream& NewStream() { return *arena.New<SCDebugStream>(arena); }

  test::TestCompiler compiler;
  SCArena arena{*compiler};
};

TEST_F(DebugOutput, StreamWritesLittleEndianAndLeb128) {
  struct Case {
    u64 unsignedValue;
    Bytes unsignedBytes;
    i64 signedValue;
    Bytes signedBytes;
  };
  // LEB128 stores seven bits a byte, lowest first: 624485 is 0x98765, split into 0x65, 0x0E and
  // 0x26, and the first two get the continuation bit. In the signed form bit 6 of the last byte is
  // the sign, so 64 needs a closing 0x00 where 63 fits one byte, and -65 needs a closing 0x7F.
  const Case cases[] = {
      {0, {0x00}, 0, {0x00}},
      {127, {0x7F}, 63, {0x3F}},
      {128, {0x80, 0x01}, 64, {0xC0, 0x00}},
      {624485, {0xE5, 0x8E, 0x26}, -1, {0x7F}},
      {UINT64_MAX, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}, -65, {0xBF, 0x7F}},
      {1, {0x01}, INT64_MIN, {0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x7F}},
  };
  for (const Case& c : cases) {
    SCDebugStream& unsignedStream = NewStream();
    EXPECT_EQ(unsignedStream.WriteULEB128(c.unsignedValue), c.unsignedBytes.size());
    EXPECT_EQ(Copy(unsignedStream.Bytes()), c.unsignedBytes) << c.unsignedValue;
    SCDebugStream& signedStream = NewStream();
    EXPECT_EQ(signedStream.WriteSLEB128(c.signedValue), c.signedBytes.size());
    EXPECT_EQ(Copy(signedStream.Bytes()), c.signedBytes) << c.signedValue;
  }

  SCDebugStream& stream = NewStream();
  EXPECT_EQ(stream.WriteU8(0x11) + stream.WriteU16(0x2233) + stream.WriteU32(0x44556677), 7u);
  stream.AppendU64(0x8899AABBCCDDEEFF);
  // A null source returns the count of 3 but appends nothing: in the expected bytes the string
  // follows the 64-bit value directly, at offset 15.
  EXPECT_EQ(stream.Write(nullptr, 3), 3u);
  EXPECT_EQ(stream.WriteString("ab"), 3u);
  // Patches overwrite in place. The first covers offsets 0 to 3, which takes in 0x77, the lowest
  // byte of the 32-bit value; the second replaces 0x99 and 0x88, the top bytes of the 64-bit value
  // at offsets 7 to 14.
  stream.PatchU32(0xDEADBEEF, 0);
  stream.PatchU16(0x0102, 13);
  EXPECT_THAT(stream.Bytes(), ElementsAre(0xEF, 0xBE, 0xAD, 0xDE, 0x66, 0x55, 0x44, 0xFF, 0xEE, 0xDD, 0xCC, 0xBB, 0xAA,
                                          0x02, 0x01, 'a', 'b', 0x00));
}

TEST_F(DebugOutput, RowsTakeTheShortestEncoding) {
  // Passed as the line delta, this value ends the sequence instead of moving the line.
  constexpr i64 kEnd = SCDebugLineWriter::kEndSequence;
  struct Case {
    i64 lineDelta;
    u64 addressDelta;
    Bytes bytes;
  };
  // A special opcode is 13 + (lineDelta + 5) + 14 * addressDelta, so deltas of 3 and 4 give 77.
  // Line deltas outside -5 to 8 need opcode 3 first. const_add_pc, opcode 8, moves the address by
  // (255 - 13) / 14 = 17. A special opcode would add a row, so an end row moves the address with
  // opcode 8 or 2 alone, then closes with 0, 1, 1.
  const Case cases[] = {
      {0, 0, {1}},   // copy
      {8, 0, {26}},  // special opcodes at both ends of the line range
      {-5, 0, {13}},
      {3, 4, {4 * 14 + 21}},
      {9, 0, {3, 9, 1}},                // advance_line, then copy
      {-6, 8, {3, 0x7A, 8 * 14 + 18}},  // advance_line, then a special opcode that only moves the address
      {0, 17, {8, 18}},                 // const_add_pc, then the rest as a special opcode
      {0, 272, {2, 0x90, 0x02, 18}},
      {0, 273, {2, 0x91, 0x02, 18}},  // too far for const_add_pc
      {100, 300, {3, 0xE4, 0x00, 2, 0xAC, 0x02, 1}},
      {kEnd, 17, {8, 0, 1, 1}},
      {kEnd, 0, {2, 0, 0, 1, 1}},
      {kEnd, 200, {2, 0xC8, 0x01, 0, 1, 1}},
  };
  for (const Case& c : cases) {
    SCDebugLineWriter& writer = *arena.New<SCDebugLineWriter>(arena);
    writer.AddRow(c.lineDelta, c.addressDelta);
    EXPECT_EQ(Copy(writer.Output().Bytes()), c.bytes) << c.lineDelta << " " << c.addressDelta;
  }
}

// Compiles nothing: adds the rows that the back end would add, then builds the image.
class DebugImage : public DebugOutput {
 protected:
  std::span<const u8> Build(u64 start, std::span<const SCBlockLines> blocks) {
    SCDwarfBuilder& dwarf = *arena.New<SCDwarfBuilder>(*compiler, arena);
    // Fetched before FinishDebugElf, after which the builder returns null; a test can still read
    // the writer's sizes through this pointer.
    lineWriter = dwarf.LineWriter();
    dwarf.AddFunctionRows(start, blocks);
    FinishDebugElf(dwarf);
    EXPECT_EQ(dwarf.LineWriter(), nullptr);
    const SCDebugSection& section = compiler->Result().debugImage;
    EXPECT_STREQ(section.name, ".sc_elf");
    return {static_cast<const u8*>(section.data), section.size};
  }

  SCDebugLineWriter* lineWriter = nullptr;
};

const Bytes kDebugAbbrev = {0x01, 0x11, 0x00, 0x10, 0x0B, 0x00, 0x00, 0x00};
const Bytes kDebugInfo = {10, 0, 0, 0, 2, 0, 0, 0, 0, 0, 8, 1, 0, 0};

// Gives the 56 bytes that precede the line program: 27 fixed ones, names of 14 and 8 characters,
// and the 2 and 5 bytes behind them. The leading length leaves out its own 4 bytes, so a unit of
// 61 stores 57. Only its low two bytes are filled in, which limits unitSize to 65539.
Bytes LineHeader(u32 unitSize) {
  Bytes header = {u8(unitSize - 4),
                  u8((unitSize - 4) >> 8),
                  0,
                  0,
                  2,
                  0,
                  46,
                  0,
                  0,
                  0,
                  1,
                  1,
                  0xFB,
                  14,
                  13,
                  0,
                  1,
                  1,
                  1,
                  1,
                  0,
                  0,
                  0,
                  1,
                  0,
                  0,
                  1};
  for (const char c : std::string_view("<no directory>")) header.push_back(c);
  header.insert(header.end(), {0, 0});
  for (const char c : std::string_view("<shader>")) header.push_back(c);
  header.insert(header.end(), {0, 1, 0, 0, 0});
  return header;
}

TEST_F(DebugImage, ShaderWithoutRowsHoldsTheHeaderAndTheEndOfItsCode) {
  const SCBlockLines blocks[] = {{{}, 20}, {{}, 11}};  // 124 bytes of code
  const std::span<const u8> image = Build(0, blocks);
  // The 52-byte ELF header and the sections make 52 + 8 + 14 + 61 + 49 = 184, where the section
  // table starts; its five entries of 40 bytes bring the image to 384.
  ASSERT_EQ(image.size(), 384u);

  const ElfImage elf = ReadElf(image);
  EXPECT_EQ(elf.type, 1);  // relocatable
  EXPECT_EQ(elf.sectionTableOffset, 184u);
  EXPECT_EQ(elf.nameTableIndex, 4);
  EXPECT_THAT(elf.names, ElementsAre("", ".debug_abbrev", ".debug_info", ".debug_line", ".shstrtab"));
  Bytes line = LineHeader(61);
  // Without rows the program just advances the address by (20 + 11) * 4 = 124, which fits one
  // LEB128 byte, and ends the sequence: 56 + 5 = 61 bytes.
  line.insert(line.end(), {2, 124, 0, 1, 1});
  EXPECT_EQ(elf.sections.at(".debug_abbrev"), kDebugAbbrev);
  EXPECT_EQ(elf.sections.at(".debug_info"), kDebugInfo);
  EXPECT_EQ(elf.sections.at(".debug_line"), line);
  // The empty name takes 1 byte and the others 14, 12, 12 and 10 with their terminators, which
  // also gives the name offsets 1, 15, 27 and 39 below.
  EXPECT_EQ(elf.sections.at(".shstrtab").size(), 49u);
  EXPECT_EQ(lineWriter->HeaderSize(), 56u);
  EXPECT_EQ(lineWriter->ProgramSize(), 5u);

  // name offset, type, flags, address, offset, size, link, info, alignment, entry size
  using Header = std::array<u32, 10>;
  EXPECT_THAT(elf.headers, ElementsAre(Header{0, 0, 0, 0, 52, 0, 0, 0, 0, 0}, Header{1, 1, 0, 0, 52, 8, 0, 0, 0, 0},
                                       Header{15, 1, 0, 0, 60, 14, 0, 0, 0, 0}, Header{27, 1, 0, 0, 74, 61, 0, 0, 0, 0},
                                       Header{39, 3, 0, 0, 135, 49, 0, 0, 0, 0}));
}

TEST_F(DebugImage, RowsFollowTheBlocksInLayoutOrder) {
  const SCLineMark entry[] = {{3, 0}, {3, 2}, {5, 7}};
  const SCLineMark loop[] = {{40, 1}, {2, 3}, {2, 200}};
  const SCBlockLines blocks[] = {{entry, 10}, {{}, 4}, {loop, 300}};
  const std::span<const u8> image = Build(0x100, blocks);

  const ElfImage elf = ReadElf(image);
  const u64 loopStart = 0x100 + 4 * 14;
  EXPECT_THAT(
      DecodeLineUnit(elf.sections.at(".debug_line")),
      ElementsAre(Row{0x100, 12, false}, Row{0x108, 12, false}, Row{0x11C, 20, false}, Row{loopStart + 4, 160, false},
                  Row{loopStart + 12, 8, false}, Row{loopStart + 800, 8, false}, Row{loopStart + 1200, 8, true}));
}

TEST_F(DebugImage, SectionTableIsPaddedToFourBytes) {
  // The line unit grows by one byte a row: 56 + 5 + rows, and the table follows 74 + unit + 49 rounded up.
  for (u32 rows = 0; rows < 4; ++rows) {
    const std::vector<SCLineMark> marks(rows, {0, 0});  // each row repeats the last: copy
    const SCBlockLines blocks[] = {{marks, 31}};        // 124 bytes: a one-byte end address
    const std::span<const u8> image = Build(0, blocks);
    const u32 dataEnd = 74 + 61 + rows + 49;
    // The data ends at 184 to 187, so the table sits at 184 once and at 188 otherwise, behind 0,
    // 3, 2 or 1 bytes of 0xAB.
    const u32 tableOffset = (dataEnd + 3) & ~3u;
    EXPECT_EQ(ReadElf(image).sectionTableOffset, tableOffset);
    EXPECT_THAT(image.subspan(dataEnd, tableOffset - dataEnd), testing::Each(0xAB)) << rows;
  }
}

TEST_F(DebugImage, RefusedBufferFailsTheCompile) {
  compiler.client.RefuseDebugBuffers();
  SCDwarfBuilder& dwarf = *arena.New<SCDwarfBuilder>(*compiler, arena);
  EXPECT_EQ(compiler->Try([&] { FinishDebugElf(dwarf); }), SCError::OutOfMemory);
  EXPECT_EQ(compiler->Result().debugImage.data, nullptr);
}

TEST_F(DebugImage, ClientWithoutABufferCallbackGetsNoImageAndNoError) {
  SCClientCallbacks callbacks = compiler.client.Callbacks(14);
  callbacks.allocateDebugBuffer = nullptr;
  SCCompiler* const bare = SCCreateCompiler(&callbacks, &compiler, kCompilerAllocationFlags);
  ASSERT_NE(bare, nullptr);
  SCShaderResult result{};
  bare->BeginCompile(compiler.input, result);
  bare->BeginAttempt();
  SCDwarfBuilder& dwarf = *arena.New<SCDwarfBuilder>(*bare, arena);
  const SCLineMark marks[] = {{1, 0}};
  const SCBlockLines blocks[] = {{marks, 4}};
  EXPECT_EQ(bare->Try([&] {
    dwarf.AddFunctionRows(0, blocks);
    FinishDebugElf(dwarf);
  }),
            SCError::None);
  EXPECT_EQ(dwarf.LineWriter(), nullptr);
  EXPECT_EQ(result.debugImage.data, nullptr);
  EXPECT_EQ(result.debugImage.size, 0u);
  EXPECT_EQ(compiler.client.DebugBufferCount(), 0u);
  bare->EndAttempt();
  SCDestroyCompiler(bare);
}

TEST_F(DebugImage, ReadelfReadsEverySection) {
  if (!test::HasReadelf()) GTEST_SKIP() << "readelf is not installed";
  const SCLineMark marks[] = {{1, 0}, {2, 3}, {7, 9}};
  const SCBlockLines blocks[] = {{marks, 16}};
  const std::span<const u8> image = Build(0, blocks);
  const ElfImage elf = ReadElf(image);

  // The process id keeps test runs that share the temporary directory from writing the same file.
  const std::filesystem::path path =
      std::filesystem::temp_directory_path() / ("qor_debug_image_" + std::to_string(getpid()));
  // The temporary stream closes at the end of this statement, so the file is complete before
  // readelf opens it.
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(image.data()), std::streamsize(image.size()));
  const std::string headers = RunCommand("readelf -h -S -W " + path.string());
  // The checks from here on are EXPECTs rather than ASSERTs, so that a failing one still reaches
  // the removal of the file.
  EXPECT_THAT(headers, testing::Not(testing::HasSubstr("Warning")));
  EXPECT_THAT(headers, testing::HasSubstr("REL (Relocatable file)"));
  for (const char* name : {".debug_abbrev", ".debug_info", ".debug_line", ".shstrtab"}) {
    EXPECT_THAT(headers, testing::HasSubstr(name));
    EXPECT_EQ(ReadelfHexDump(path.string(), name), elf.sections.at(name)) << name;
  }
  const std::string debug = RunCommand("readelf --debug-dump=info,decodedline " + path.string());
  EXPECT_THAT(debug, testing::Not(testing::HasSubstr("Warning")));
  EXPECT_THAT(debug, testing::Not(testing::HasSubstr("Error")));
  EXPECT_THAT(debug, testing::HasSubstr("DW_TAG_compile_unit"));
  EXPECT_THAT(debug, testing::ContainsRegex("<shader> +28 +0x24"));
  if (!std::getenv("QOR_KEEP_DEBUG_IMAGE")) std::filesystem::remove(path);
}

}  // namespace
}  // namespace qor::sc
