// A compiler instance for tests, with a client that counts its memory and can run out of it.
#pragma once

#include <memory>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "compiler/api/client_state.h"
#include "compiler/core/compiler.h"

namespace qor::test {

// What tests call the generation with every opcode (sc::kEveryOpcodeGenerationCode): generation 16 to the compiler and
// the GPU, but rewrites may create any opcode.
inline constexpr u32 kEveryOpcodeGeneration = 17;

// The generation that the GPU and the compiler's generation-dependent answers go by.
constexpr u32 ServedGeneration(u32 generation) { return generation == kEveryOpcodeGeneration ? 16 : generation; }

class TestCompilerClient {
 public:
  TestCompilerClient() = default;
  TestCompilerClient(const TestCompilerClient&) = delete;

  // Fails the test if the compiler still holds memory.
  ~TestCompilerClient();

  // For an internal generation, 13 to 16, or kEveryOpcodeGeneration.
  sc::SCClientCallbacks Callbacks(u32 generation);

  // Refuses the request that comes after `count` more have been granted, and only that one.
  void FailAfter(u32 count) { failingRequest_ = requests_ + count + 1; }
  bool HasFailed() const { return failingRequest_ != 0 && requests_ >= failingRequest_; }

  size_t LiveBlocks() const { return blocks_.size(); }
  bool IsLive(const void* block) const { return blocks_.contains(const_cast<void*>(block)); }
  // The block that the latest request was granted, and the size that it asked for.
  const void* LastBlock() const { return lastBlock_; }
  u32 LastBlockSize() const { return lastBlockSize_; }

  // Output buffers come filled with this byte rather than zeros, as a client's memory may.
  void PoisonOutputs(std::byte fill) { outputFill_ = fill; }

  // Debug buffers are granted, and kept until the client goes, unless refused.
  void RefuseDebugBuffers() { refusesDebugBuffers_ = true; }
  size_t DebugBufferCount() const { return debugBuffers_.size(); }

 private:
  static void* Allocate(void* handle, u32 size, u32 flags);
  static void Free(void* handle, void* block);
  static void* AllocateOutput(void* handle, u32 size, sc::SCOutputBufferDesc* descriptor);
  static void* AllocateDebug(void* handle, u32 size, void** slot);
  bool Grants() { return ++requests_ != failingRequest_; }

  std::set<void*> blocks_;
  std::vector<std::vector<std::byte>> outputs_;
  std::vector<std::vector<std::byte>> debugBuffers_;
  bool refusesDebugBuffers_ = false;
  std::byte outputFill_{};
  u32 requests_ = 0;
  const void* lastBlock_ = nullptr;
  u32 lastBlockSize_ = 0;
  u32 failingRequest_ = 0;
};

// Comes set up as the driver sets a compile up, and inside an attempt, so that IR can be built and passes run by hand:
//
//   TestCompiler compiler(15, SCStage::Pixel);
//   compiler->Options().Clear(Option::SimplifyCfg);
//   EXPECT_EQ(compiler->Try([&] { SomePass(compiler); }), SCError::None);
class TestCompiler {
 public:
  explicit TestCompiler(u32 generation = 14, sc::SCStage stage = sc::SCStage::Compute,
                        Flags<sc::SCChipFlag> chipFlags = {});
  ~TestCompiler();

  sc::SCCompiler& operator*() const { return *compiler_; }
  sc::SCCompiler* operator->() const { return compiler_; }
  operator sc::SCCompiler&() const { return *compiler_; }

  // These hold from the next Restart, RunThrough or Compile.
  void UseLevel0();
  void Enable(sc::Option option);
  void Disable(sc::Option option);

  // Drops all IR and starts a fresh attempt.
  void Restart(sc::SCStage stage);

  // Runs the pipeline on a QORIL program up to and including the named pass, and keeps the IR for inspection.
  [[nodiscard]] sc::SCError RunThrough(std::span<const u32> program, std::string_view lastPass);

  // A whole compile, through the entry function. No attempt is open afterwards.
  [[nodiscard]] sc::SCResultCode Compile(std::span<const u32> program);

  std::span<const u32> Code() const;

  TestCompilerClient client;
  sc::SCChipInfo chip{};
  // What the earlier generations read in place of `chip`: a wave of 64 threads, and zeros.
  std::vector<u32> clientState = std::vector<u32>(sc::kClientStateWords);
  sc::SCCompileInput input;
  sc::SCDiagnostics diagnostics;
  sc::SCShaderResult result{};
  sc::SCOutputBufferDesc code{};
  sc::SCOutputBufferDesc data{};
  sc::SCOutputBufferDesc copyShaderCode{};
  // The client's table of the components of integer literal registers that a compile lists, handed to each compile
  // like the buffers; none unless a test sizes it.
  std::vector<sc::SCLiteralComponentEntry> integerComponents;

 private:
  void PrepareRecords();
  void ExpectImagesDecode() const;

  sc::SCCompiler* compiler_;
  std::vector<u32> enabled_;
  std::vector<u32> disabled_;
};

}  // namespace qor::test
