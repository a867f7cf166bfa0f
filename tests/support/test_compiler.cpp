// The test client's callbacks, and the records that a compile needs.
#include "tests/support/test_compiler.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "common/grouped/word_fields.h"
#include "compiler/api/classic_result.h"
#include "compiler/pipeline/pipeline.h"
#include "tests/compiler/grouped/decoder.h"

namespace qor::test {

using namespace sc;

namespace {

// A stage without a case of its own runs on the vertex hardware stage. FollowProgramStage compares
// with this result to see whether a test has changed the chip's stage.
SCHardwareStage UsualHardwareStage(SCStage stage) {
  switch (stage) {
    case SCStage::Pixel: return SCHardwareStage::Pixel;
    case SCStage::Geometry: return SCHardwareStage::Geometry;
    case SCStage::Compute: return SCHardwareStage::Compute;
    case SCStage::Hull: return SCHardwareStage::Hull;
    default: return SCHardwareStage::Vertex;
  }
}

void DescribeChip(SCChipInfo& chip) {
  chip.waveSize = 64;
  chip.shaderEngineCount = 2;
  chip.vgprLimit = 256;
  chip.sgprLimit = 102;
  chip.userDataLimit = 16;
  chip.resourceTable.entryCount = 256;
  chip.samplerTable.entryCount = 16;
  chip.constantBufferTable.entryCount = 15;
  chip.uavTable.entryCount = 1024;
  chip.layoutFlags = SCLayoutFlag::ClientRangeLayout;
  chip.tessellationBuffer = 1;
  chip.sampleInfoBuffer = 2;
  chip.groupCountBuffer = 5;
  chip.samplePositionBuffer = 6;
  chip.exportFormats.fill(SCExportFormat::RGBA32);
}

// Generation 13 gets only the two flags of the loop; from 14 on, kEveryOpcodeGeneration included,
// the two after it are set as well.
SCOptionWords DriverFlags(u32 generation) {
  SCOptionWords words{};
  SCSetOptimizationLevel(words, SCOptimizationLevel::O2);
  for (SCOptionFlag flag : {SCOption_PAVA_SAMPLEG_CUBEMAP_GRAD, SCOption_TAMU_USE_MUBUF_FOR_RAW_BUFFERS}) {
    SCSetOptionBit(words, flag);
  }
  SCSetOptionBit(words, SCOption_TAMU_DISABLE_INDEXED_RESOURCE_TYPE_CHECK, generation > 13);
  SCSetOptionBit(words, SCOption_TAMU_DS_OFFSET_FOLDING, generation > 13);
  return words;
}

// A test that hands over a program of another stage than the compiler's last runs it on the usual hardware stage of
// the program's, as the driver would; a test that chose another hardware stage itself keeps that.
void FollowProgramStage(std::span<const u32> program, SCStage last, SCChipInfo& chip) {
  // Too short a program has no stage token to read. With a last stage of Compute, a chip that
  // stands on Compute follows a pixel program to Pixel, but one that a test put on Vertex stays
  // there.
  if (program.size() < il::kHeaderTokens || chip.hardwareStage != UsualHardwareStage(last)) return;
  const SCStage stage = il::ShaderTypeOf(program[1]);
  if (stage < SCStage::Unknown) chip.hardwareStage = UsualHardwareStage(stage);
}

}  // namespace

// TestCompiler destroys its compiler in its destructor's body, before its members go, so a block
// still listed here was never given back.
TestCompilerClient::~TestCompilerClient() { EXPECT_EQ(blocks_.size(), 0u) << "the compiler leaked blocks"; }

SCClientCallbacks TestCompilerClient::Callbacks(u32 generation) {
  u32 code = kEveryOpcodeGenerationCode;
  if (generation != kEveryOpcodeGeneration) {
    // Searches downwards, so of several codes for one generation the highest wins; a generation
    // that none of 14 to 1 maps to ends with code 0.
    for (code = 14; code > 0 && SCMapChipGeneration(code) != generation;) --code;
  }
  return {
      .generationCode = code,
      .handle = this,
      .allocate = Allocate,
      .free = Free,
      .reserved = [](void*) { return 0u; },
      .openFile = [](void*, const char*, SCFileMode) -> void* { return nullptr; },
      .closeFile = [](void*, void*) { return 1u; },
      .writeFile = [](void*, void*, const void*, u32) { return 0u; },
      .readFile = [](void*, void*, void*, u32) { return 0u; },
      .allocateOutputBuffer = AllocateOutput,
      .allocateDebugBuffer = AllocateDebug,
  };
}

void* TestCompilerClient::Allocate(void* handle, u32 size, u32) {
  auto& client = *static_cast<TestCompilerClient*>(handle);
  client.lastBlockSize_ = size;
  // Grants counts the request before anything is allocated. FailAfter(2) after 5 requests sets the
  // failing one to 8: 6 and 7 are granted, 8 gets null, and 9 is granted again.
  client.lastBlock_ = client.Grants() ? *client.blocks_.insert(std::malloc(size)).first : nullptr;
  return const_cast<void*>(client.lastBlock_);
}

void TestCompilerClient::Free(void* handle, void* block) {
  // ASSERT_EQ returns from the function when it fails, so a block that is not listed never reaches
  // std::free.
  ASSERT_EQ(static_cast<TestCompilerClient*>(handle)->blocks_.erase(block), 1u) << "not a live block";
  std::free(block);
}

// Counts towards FailAfter like Allocate, and leaves the descriptor alone when it refuses. A
// growing outputs_ moves its inner vectors, which keep their storage, so addresses handed out
// earlier hold until the client goes.
void* TestCompilerClient::AllocateOutput(void* handle, u32 size, SCOutputBufferDesc* descriptor) {
  auto& client = *static_cast<TestCompilerClient*>(handle);
  if (!client.Grants()) return nullptr;
  *descriptor = {client.outputs_.emplace_back(size, client.outputFill_).data(), size};
  return descriptor->address;
}

// Does not call Grants, so debug buffers neither count towards FailAfter nor use up its refusal.
void* TestCompilerClient::AllocateDebug(void* handle, u32 size, void**) {
  auto& client = *static_cast<TestCompilerClient*>(handle);
  return client.refusesDebugBuffers_ ? nullptr : client.debugBuffers_.emplace_back(size).data();
}

TestCompiler::TestCompiler(u32 generation, SCStage stage, Flags<SCChipFlag> chipFlags) {
  const SCClientCallbacks callbacks = client.Callbacks(generation);
  compiler_ = SCCreateCompiler(&callbacks, this, kCompilerAllocationFlags);
  DescribeChip(chip);
  chip.flags |= chipFlags;
  chip.hardwareStage = UsualHardwareStage(stage);
  // Replaces the whole of input, so the client state has to be attached after it; Restart, which
  // hands input to the compiler, comes last.
  input = {.chipInfo = &chip, .optionFlags = DriverFlags(generation), .diagnostics = &diagnostics};
  clientState[u32(SCClientStateWord::WaveSize)] = 64;
  if (!compiler_->UsesScalarVectorBackend()) input.clientState = clientState;
  Restart(stage);
}

TestCompiler::~TestCompiler() { SCDestroyCompiler(compiler_); }

void TestCompiler::UseLevel0() { SCSetOptimizationLevel(input.optionFlags, SCOptimizationLevel::O0); }

void TestCompiler::Enable(Option option) {
  enabled_.push_back(ToUnderlying(option));
  // Handed over again after each addition, because growth changes the vector's length and may move
  // its storage.
  diagnostics.enabledOptions = enabled_;
}

void TestCompiler::Disable(Option option) {
  disabled_.push_back(ToUnderlying(option));
  diagnostics.disabledOptions = disabled_;
}

void TestCompiler::PrepareRecords() {
  // An attempt may still be open, from the constructor or a Restart, and it ends before the
  // records it was given are cleared.
  compiler_->EndAttempt();
  code = data = copyShaderCode = {};
  SCClassicStageResult* const classicStage = result.classicStage;  // The client's, like the buffers.
  result = {};
  result.classicStage = classicStage;
  result.codeBuffer = &code;
  result.dataBuffer = &data;
  result.geometry.copyProgram.codeBuffer = &copyShaderCode;
  result.usage.integerComponents = {integerComponents.data(), u32(integerComponents.size()), 0};
}

void TestCompiler::Restart(SCStage stage) {
  PrepareRecords();
  compiler_->BeginCompile(input, result);
  compiler_->BeginAttempt();
  compiler_->CreateArenas();
  compiler_->SetStage(stage);
}

SCError TestCompiler::RunThrough(std::span<const u32> program, std::string_view lastPass) {
  FollowProgramStage(program, compiler_->Stage(), chip);
  input.program = program;
  // The chip and the program are set before this, since Restart hands input to BeginCompile. The
  // stage passed on is the compiler's present one, not the program's.
  Restart(compiler_->Stage());
  return compiler_->Try([&] { RunPipeline(*compiler_, lastPass); });
}

SCResultCode TestCompiler::Compile(std::span<const u32> program) {
  FollowProgramStage(program, compiler_->Stage(), chip);
  input.program = program;
  // Only the records are prepared: Restart would open an attempt, and SCCompileShader is called
  // with none open.
  PrepareRecords();
  const SCResultCode outcome = SCCompileShader(compiler_, &input, &result);
  if (outcome == SCResultCode::Ok && !compiler_->UsesScalarVectorBackend()) ExpectImagesDecode();
  return outcome;
}

// Every image that the earlier generations hand back decodes word by word: its clauses and jumps lie inside it, its
// pushes and pops balance, it has one end mark, and it names no register at or past the count that the result reports.
// A copy program's count is in the stage's record, where the client gives one.
void TestCompiler::ExpectImagesDecode() const {
  constexpr u32 kAnyRegister = 128;
  const grouped::Encoding encoding = grouped::EncodingOfGeneration(compiler_->Generation());
  const auto expectDecodes = [&](const SCOutputBufferDesc& buffer, u32 registers, const char* program) {
    const std::span<const u32> words{static_cast<const u32*>(buffer.address), buffer.size / sizeof(u32)};
    const grouped::test::DecodedProgram decoded = grouped::test::DecodeFinishedImage(words, encoding, registers);
    EXPECT_TRUE(decoded.Ok()) << "the " << program << " image:\n" << decoded.FaultText();
  };
  expectDecodes(code, result.statistics.vgprs, "main");
  if (copyShaderCode.address) {
    const SCClassicStageResult* const record = result.classicStage;
    // The record's count is signed, so a negative one becomes 0 before the cast; without a record
    // the bound is 128.
    const u32 registers = record ? u32(std::max(record->geometry.maxTempCountB, 0)) : kAnyRegister;
    expectDecodes(copyShaderCode, registers, "copy program's");
  }
}

// Sizes are in bytes, so an image of 64 bytes gives 16 words. PrepareRecords clears the
// descriptor, which leaves the span empty until an output is allocated anew.
std::span<const u32> TestCompiler::Code() const {
  return {static_cast<const u32*>(code.address), code.size / sizeof(u32)};
}

}  // namespace qor::test
