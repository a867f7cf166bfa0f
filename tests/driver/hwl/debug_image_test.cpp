// The debug image of the bound compute shader, read back by the test's ELF reader and by readelf.
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "driver/device/extension_operations.h"
#include "driver/hwl/shader/hwl_shaders.h"
#include "driver/profiler/debug_image.h"
#include "driver/shader/translator_a/line_program.h"
#include "platform/posix/testing.h"
#include "tests/driver/hwl/hwl_fixture.h"
#include "tests/support/dxbc_builder.h"
#include "tests/support/elf_reader.h"

namespace qor::test {
namespace {

using testing::ElementsAre;

// Compiles and binds a small compute shader, has the hardware layer write its debug image as an
// ELF file, and compares the sections with what the shader's translation and instance hold. Other
// tests drive DebugElfBuilder directly, to check its layout and its limits. A test adds its own
// instructions to the program before Bind, binds before it writes, and frees each image that was
// made. The tests of heap exhaustion let one more allocation succeed on each pass, until a pass
// ends without reaching the failure.
ElfBytes Copy(std::span<const std::byte> bytes) {
  const auto* const first = reinterpret_cast<const u8*>(bytes.data());
  return {first, first + bytes.size()};
}

class DebugImageTest : public HwlDriver, public testing::Test {
 public:
  void SetUp() override {
    Settings().compileLayeredShaders = true;
    ASSERT_EQ(CreateDevice(), HResult::Ok);
  }
  // The device is given a plain pointer to the shader, so the shader is unbound before it is
  // released.
  void TearDown() override {
    Core().SetComputeShader(nullptr);
    shader.reset();
  }

  // Appends to whatever the program already holds, so declarations and further instructions must
  // be added before the call. The Ret closes the program: a second Bind needs a new builder, or
  // its instructions would follow that Ret.
  void Bind(Flags<ShaderOption> options) {
    program.Add(dxbc::Opcode::Mov, {TempArg(0).Mask("x"), TempArg(1).Swizzle("x")}).Add(dxbc::Opcode::Ret);
    shader = CreateShaderObject(Core(), StageCode::Compute, {.dxbc = program.Words(), .options = options});
    ASSERT_TRUE(shader);
    instance = static_cast<HwlComputeShader&>(*shader).GetDefaultInstance();
    ASSERT_TRUE(instance && instance->IsReady());
    Core().SetComputeShader(shader.get());
  }

  HResult Write(u32 kind = 0) {
    const ShaderDebugImageRequest request{kind};
    WriteShaderDebugImageArgs args{.request = &request, .out = &image};
    return Hwl().DoWriteShaderDebugImage(args);
  }
  // A view of the image's own memory, good only until Free.
  std::span<const u8> Image() const { return {static_cast<const u8*>(image.image), image.size}; }
  // Clearing the record as well lets a later test of image.image tell whether a failed write left
  // anything there.
  void Free() {
    FreeShaderDebugImageArgs args{image.image};
    EXPECT_EQ(Hwl().DoFreeShaderDebugImage(args), HResult::Ok);
    image = {};
  }

  DxbcBuilder program{dxbc::ProgramType::Compute};
  Owned<ShaderObject> shader;
  ComputeInstance* instance = nullptr;
  ShaderDebugImage image{};
};

TEST_F(DebugImageTest, HoldsTheShaderSectionByTheReadersOfTheTestAndOfReadelf) {
  Bind(ShaderOption::DebugArrays | ShaderOption::DebugInfo);
  ASSERT_EQ(Write(), HResult::Ok);
  const ElfImage elf = ReadElf(Image());
  // The parsed image is used from here on, after the memory it came from is gone, so the reader
  // must return copies and not views.
  Free();
  EXPECT_EQ(elf.type, 0);
  EXPECT_EQ(elf.nameTableIndex, 1);
  const IlTranslationResult& record = *shader->Translation();
  // The order matters, since the whole list is compared. The empty name is that of the null
  // section, which ELF keeps at index 0, and the name table follows at index 1.
  std::vector<std::string> names = {
      "", ".shstrtab", ".qor_trap_reserved_vgpr_idx", ".qoril", ".qor_threadid_loc", ".qor_threadgroup_size", ".text"};
  // The compiler's own sections come between the code and the line tables, and one that lacks a
  // name, data or size is left out of the image.
  for (const sc::SCDebugSection& listed : {instance->Output().debugImage, instance->Output().scratchOffsets}) {
    if (listed.name && listed.data && listed.size) names.push_back(listed.name);
  }
  for (const char* name : {".debug_line", ".debug_abbrev", ".debug_info"}) names.push_back(name);
  EXPECT_EQ(elf.names, names);
  EXPECT_EQ(elf.sections.at(".text"), Copy(instance->CodeCopy()));
  EXPECT_EQ(elf.sections.at(".qoril"), Copy(std::as_bytes(std::span(*record.registerMapText))));
  EXPECT_EQ(elf.sections.at(".debug_line"), Copy(std::as_bytes(record.lineProgram->Bytes())));
  EXPECT_EQ(elf.sections.at(".qor_threadgroup_size"), Copy(std::as_bytes(std::span(record.info.threadGroupSize))));
  EXPECT_THAT(elf.sections.at(".debug_abbrev"), ElementsAre(0x01, 0x11, 0x00, 0x10, 0x0B, 0x00, 0x00, 0x00));
  EXPECT_THAT(elf.sections.at(".debug_info"), ElementsAre(10, 0, 0, 0, 2, 0, 0, 0, 0, 0, 8, 1, 0, 0));
  // Only the code is executable; the name table is strings at the start of the file.
  for (size_t i = 2; i < elf.headers.size(); ++i) {
    // Index 2 of a section header is its flags: 6 is allocated (2) plus executable (4). Index 8 is
    // the alignment, where 1 means none.
    EXPECT_EQ(elf.headers[i][2], elf.names[i] == ".text" ? 6u : 0u) << elf.names[i];
    EXPECT_EQ(elf.headers[i][8], 1u) << elf.names[i];
  }
  // Type 3 is a string table, and its offset of 52 is the size of a 32-bit ELF file header, so the
  // names begin right behind it.
  EXPECT_EQ(elf.headers[1][1], 3u);
  EXPECT_EQ(elf.headers[1][4], 52u);

  // The checks by the test's own reader have already run; only the second opinion of readelf is
  // skipped.
  if (!HasReadelf()) GTEST_SKIP() << "readelf is not installed";
  ASSERT_EQ(Write(), HResult::Ok);
  // The process number keeps test processes that run at the same time from writing to one file.
  const std::filesystem::path path =
      std::filesystem::temp_directory_path() / ("qor_shader_debug_image_" + std::to_string(getpid()));
  // The stream is a temporary, closed at the end of this statement, so the file is complete before
  // readelf opens it.
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(image.image), std::streamsize(image.size));
  Free();
  const std::string headers = RunCommand("readelf -h -S -W " + path.string());
  EXPECT_THAT(headers, testing::Not(testing::HasSubstr("Warning")));
  // Starts at 1 because the null section has neither a name to find nor bytes to dump.
  for (size_t i = 1; i < names.size(); ++i) {
    EXPECT_THAT(headers, testing::HasSubstr(names[i]));
    EXPECT_EQ(ReadelfHexDump(path.string(), names[i]), elf.sections.at(names[i])) << names[i];
  }
  const std::string lines = RunCommand("readelf --debug-dump=info,rawline " + path.string());
  EXPECT_THAT(lines, testing::HasSubstr("DW_TAG_compile_unit"));
  EXPECT_THAT(lines, testing::Not(testing::HasSubstr("Warning")));
  std::filesystem::remove(path);
}

TEST(DebugElfBuilder, LaysOutItsNamesDataAndHeadersAfterTheFileHeader) {
  DebugElfBuilder builder;
  const std::array<std::byte, 4> word{std::byte{7}};
  const std::array<std::byte, 12> code{std::byte{1}, std::byte{2}};
  // A section without data is refused and adds nothing, not even its name, to the size checked
  // below.
  EXPECT_FALSE(builder.AddSection(".empty", {}));
  // Without sections the names are the null byte, ".shstrtab" and the closing null byte, and there is no table yet.
  EXPECT_EQ(builder.ImageSize(), 52u + 12 + 40 * 2);
  std::vector<std::byte> none(builder.ImageSize());
  // The buffer is as large as ImageSize asks; the write is refused because no section has been
  // added.
  EXPECT_FALSE(builder.Write(none));
  ASSERT_TRUE(builder.AddSection(".qor_trap_reserved_vgpr_idx", word));
  ASSERT_TRUE(builder.AddSection(".text", code));
  const auto write = [&] {
    std::vector<std::byte> bytes(builder.ImageSize());
    // One byte too few is refused, so ImageSize is the exact least that a caller must provide.
    EXPECT_FALSE(builder.Write({bytes.data(), bytes.size() - 1}));
    EXPECT_TRUE(builder.Write(bytes));
    return ElfBytes(reinterpret_cast<const u8*>(bytes.data()),
                    reinterpret_cast<const u8*>(bytes.data()) + bytes.size());
  };
  // The null byte, ".shstrtab", the two names and the closing null byte.
  ElfBytes image = write();
  // Offset 48 of the file header holds the number of sections: the null one, the name table and
  // the two added. Offset 32 holds where their headers start.
  EXPECT_EQ(ReadLittle<u16>(image, 48), 4);
  // The names take 1 + 10 + 28 + 6 + 1 = 46 bytes, each counted with its null byte. The headers
  // then start at 52 + 46 + 4 + 12 = 114, which is no multiple of four: nothing is padded.
  EXPECT_EQ(ReadLittle<u32>(image, 32), 52u + 46 + 4 + 12);
  EXPECT_EQ(ReadElf(image).headers[1][5], 46u);

  // Only a section named ".text" is code.
  ASSERT_TRUE(builder.AddSection(".text.more", word));
  image = write();
  const ElfImage elf = ReadElf(image);
  EXPECT_EQ(elf.sectionTableOffset, image.size() - 40 * 5);
  EXPECT_EQ(elf.names,
            (std::vector<std::string>{"", ".shstrtab", ".qor_trap_reserved_vgpr_idx", ".text", ".text.more"}));
  EXPECT_EQ(elf.headers[3][2], 6u);
  EXPECT_EQ(elf.headers[4][2], 0u);
  EXPECT_EQ(elf.sections.at(".text.more"), ElfBytes({7, 0, 0, 0}));
}

// However the heap runs out while sections are added, each name in the table is whole: a section whose name found no
// room has none, and the names after it are their own.
TEST(DebugElfBuilder, KeepsEveryNameWholeWhenTheHeapRunsOut) {
  const std::array<std::byte, 4> word{std::byte{7}};
  const std::vector<std::string> kNames = {".qor_scratch_buffer_wave_offset_sgpr_idx", ".qor_trap_reserved_vgpr_idx"};
  for (size_t successes = 0;; ++successes) {
    SCOPED_TRACE(successes);
    DebugElfBuilder builder;
    // Armed only after the names and the builder exist, so that the allocations counted are those
    // of AddSection.
    platform::testing::FailHeapAllocationAfter(successes);
    for (const std::string& name : kNames) (void)builder.AddSection(name, word);
    // A failure still pending was never reached, so this pass had all the memory it asked for and
    // is the last. The heap is restored before anything else, as the checks allocate too.
    const bool failed = !platform::testing::HeapFailurePending();
    platform::testing::FailHeapAllocationAfter(std::nullopt);
    ASSERT_TRUE(builder.AddSection(".text", word));
    std::vector<std::byte> bytes(builder.ImageSize());
    ASSERT_TRUE(builder.Write(bytes));
    const ElfImage elf = ReadElf(
        ElfBytes(reinterpret_cast<const u8*>(bytes.data()), reinterpret_cast<const u8*>(bytes.data()) + bytes.size()));
    // Two more than the sections added: the null section and the name table. A section that lost
    // its name still counts here, with an empty one.
    ASSERT_EQ(elf.names.size(), 2 + builder.SectionCount());
    EXPECT_EQ(elf.names[1], ".shstrtab");
    EXPECT_EQ(elf.names.back(), ".text");
    for (size_t i = 2; i + 1 < elf.names.size(); ++i) {
      EXPECT_TRUE(elf.names[i].empty() || std::ranges::find(kNames, elf.names[i]) != kNames.end()) << elf.names[i];
    }
    if (!failed) break;
  }
}

// No translation names its variables yet; the test gives the record a block of names as a translation would.
TEST_F(DebugImageTest, CarriesTheVariableNamesAfterTheThreadIdentifiers) {
  Bind(ShaderOption::DebugArrays | ShaderOption::DebugInfo);
  // The translation is handed out as const; the cast lets the test put names into the record that
  // the write will read.
  Owned<Vector<u8>>& names = const_cast<IlTranslationResult&>(*shader->Translation()).variableNames;
  names = MakeOwned<Vector<u8>>();
  ASSERT_TRUE(names && names->PushBack('i') && names->PushBack(0));
  ASSERT_EQ(Write(), HResult::Ok);
  const ElfImage elf = ReadElf(Image());
  Free();
  const auto at = std::ranges::find(elf.names, ".qor_varnames");
  ASSERT_NE(at, elf.names.end());
  // The section is looked up by name and its neighbours are checked, so sections elsewhere in the
  // image do not disturb the test.
  EXPECT_EQ(at[-1], ".qor_threadid_loc");
  EXPECT_EQ(at[1], ".qor_threadgroup_size");
  EXPECT_EQ(elf.sections.at(".qor_varnames"), ElfBytes({'i', 0}));

  // A block of names that is there but empty is not the same as none: without a block the section
  // is left out, while an empty one makes the whole write fail.
  names->Clear();
  EXPECT_EQ(Write(), HResult::OutOfMemory);
  EXPECT_EQ(image.image, nullptr);
}

// A shader that keeps values in scratch tells the debugger which scalar register holds its wave's offset there.
TEST_F(DebugImageTest, NamesTheScratchOffsetRegisterOfAShaderThatUsesScratch) {
  using dxbc::Opcode;
  // The element of array x0 that r0.x selects at run time. The declaration below gives the array
  // 16 elements of 4 components.
  const DxbcArg element(dxbc::OperandType::IndexableTemp, {0, DxbcArgIndex(TempArg(0).Swizzle("x"), 0)});
  program.Add(Opcode::DclIndexableTemp, {}, {.trailing = {0, 16, 4}})
      .Add(Opcode::Mov, {DxbcArg(element).Mask("xyzw"), TempArg(1).Swizzle("xyzw")})
      .Add(Opcode::Mov, {TempArg(1).Mask("xyzw"), DxbcArg(element).Swizzle("yxwz")});
  Bind(ShaderOption::DebugArrays | ShaderOption::DebugInfo);
  const sc::SCShaderResult& output = instance->Output();
  // The rest means something only if the compiler did place the array in scratch, so this is
  // asserted first.
  ASSERT_TRUE(output.hasScratchWaveOffset);
  ASSERT_EQ(Write(), HResult::Ok);
  const ElfImage elf = ReadElf(Image());
  Free();
  ASSERT_GE(elf.names.size(), 4u);
  EXPECT_EQ(elf.names[2], ".qor_scratch_buffer_wave_offset_sgpr_idx");
  EXPECT_EQ(elf.names[3], ".qor_trap_reserved_vgpr_idx");
  // The section is the register's number as four bytes, lowest first; the expected value takes the
  // number to fit in the first.
  EXPECT_EQ(elf.sections.at(elf.names[2]), ElfBytes({u8(output.scratchWaveOffsetSgpr), 0, 0, 0}));
}

TEST_F(DebugImageTest, RefusesWhatItCannotDescribe) {
  EXPECT_EQ(Write(), HResult::Fail) << "nothing bound";
  WriteShaderDebugImageArgs none{};
  // No shader is bound here either, yet the answer differs from the one above: a missing request
  // is judged before the binding is.
  EXPECT_EQ(Hwl().DoWriteShaderDebugImage(none), HResult::NotImplemented);
  Bind(ShaderOption::DebugArrays);
  EXPECT_EQ(Write(), HResult::Fail) << "no debug information kept";
  Core().SetComputeShader(nullptr);
  shader.reset();
  // The old program already ends in Ret, so the next Bind starts from an empty one.
  program = DxbcBuilder(dxbc::ProgramType::Compute);
  Bind(ShaderOption::DebugArrays | ShaderOption::DebugInfo);
  EXPECT_EQ(Write(1), HResult::NotImplemented);
  const ShaderDebugImageRequest request{0};
  WriteShaderDebugImageArgs noOut{.request = &request, .out = nullptr};
  EXPECT_EQ(Hwl().DoWriteShaderDebugImage(noOut), HResult::OutOfMemory);
}

// However the heap runs out, an image that is made holds the code.
TEST_F(DebugImageTest, AnImageWithoutItsCodeIsNeverMade) {
  Bind(ShaderOption::DebugArrays | ShaderOption::DebugInfo);
  for (size_t successes = 0;; ++successes) {
    platform::testing::FailHeapAllocationAfter(successes);
    const HResult result = Write();
    const bool failed = !platform::testing::HeapFailurePending();
    // The heap must work again before the image is parsed, since the reader and the messages
    // allocate.
    platform::testing::FailHeapAllocationAfter(std::nullopt);
    // Success is judged by the result and not by whether an allocation failed. An image is freed
    // only when one was made.
    if (result == HResult::Ok) {
      EXPECT_TRUE(ReadElf(Image()).sections.contains(".text")) << "after " << successes << " allocations";
      Free();
    } else {
      EXPECT_TRUE(result == HResult::OutOfMemory || result == HResult::Fail) << successes;
    }
    if (!failed) break;
  }
}

}  // namespace
}  // namespace qor::test
