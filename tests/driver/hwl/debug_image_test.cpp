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
  void TearDown() override {
    Core().SetComputeShader(nullptr);
    shader.reset();
  }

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
  std::span<const u8> Image() const { return {static_cast<const u8*>(image.image), image.size}; }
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
  Free();
  EXPECT_EQ(elf.type, 0);
  EXPECT_EQ(elf.nameTableIndex, 1);
  const IlTranslationResult& record = *shader->Translation();
  std::vector<std::string> names = {
      "", ".shstrtab", ".qor_trap_reserved_vgpr_idx", ".qoril", ".qor_threadid_loc", ".qor_threadgroup_size", ".text"};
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
    EXPECT_EQ(elf.headers[i][2], elf.names[i] == ".text" ? 6u : 0u) << elf.names[i];
    EXPECT_EQ(elf.headers[i][8], 1u) << elf.names[i];
  }
  EXPECT_EQ(elf.headers[1][1], 3u);
  EXPECT_EQ(elf.headers[1][4], 52u);

  if (!HasReadelf()) GTEST_SKIP() << "readelf is not installed";
  ASSERT_EQ(Write(), HResult::Ok);
  const std::filesystem::path path =
      std::filesystem::temp_directory_path() / ("qor_shader_debug_image_" + std::to_string(getpid()));
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(image.image), std::streamsize(image.size));
  Free();
  const std::string headers = RunCommand("readelf -h -S -W " + path.string());
  EXPECT_THAT(headers, testing::Not(testing::HasSubstr("Warning")));
  for (size_t i = 1; i < names.size(); ++i) {
    EXPECT_THAT(headers, testing::HasSubstr(names[i]));
    EXPECT_EQ(ReadelfHexDump(path.string(), names[i]), elf.sections.at(names[i])) << names[i];
  }
  const std::string lines = RunCommand("readelf --debug-dump=info,rawline " + path.string());
  EXPECT_THAT(lines, testing::HasSubstr("DW_TAG_compile_unit"));
  EXPECT_THAT(lines, testing::Not(testing::HasSubstr("Warning")));
  std::filesystem::remove(path);
}

TEST_F(DebugImageTest, RefusesWhatItCannotDescribe) {
  EXPECT_EQ(Write(), HResult::Fail) << "nothing bound";
  WriteShaderDebugImageArgs none{};
  EXPECT_EQ(Hwl().DoWriteShaderDebugImage(none), HResult::NotImplemented);
  Bind(ShaderOption::DebugArrays);
  EXPECT_EQ(Write(), HResult::Fail) << "no debug information kept";
  Core().SetComputeShader(nullptr);
  shader.reset();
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
    platform::testing::FailHeapAllocationAfter(std::nullopt);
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
