/*
 * Compiles one program at a time through the compiler's client interface, whose callbacks take
 * memory from the heap and from buffers that this object owns. The constructor fills the client
 * state block once and creates the compiler, and each Compile passes that block again. Compile
 * leaves its result code in code_, which DescribeFailure turns into text.
 */
#include "tools/qorc/earlier_compiler.h"

#include <cstdlib>
#include <stdexcept>

#include "compiler/api/compile_input.h"

namespace qor::qorc {
namespace {

sc::SCClientCallbacks CallbacksFor(u32 code, std::vector<std::vector<std::byte>>& outputs) {
  return {
      .generationCode = code,
      .handle = &outputs,
      .allocate = [](void*, u32 size, u32) { return std::malloc(size); },
      .free = [](void*, void* block) { std::free(block); },
      .reserved = [](void*) { return 0u; },
      .openFile = [](void*, const char*, sc::SCFileMode) -> void* { return nullptr; },
      .closeFile = [](void*, void*) { return 1u; },
      .writeFile = [](void*, void*, const void*, u32) { return 0u; },
      .readFile = [](void*, void*, void*, u32) { return 0u; },
      .allocateOutputBuffer = [](void* handle, u32 size, sc::SCOutputBufferDesc* descriptor) -> void* {
        // The outer vector may reallocate as it grows, but moving an inner vector keeps its
        // storage, so addresses given out earlier in the same compile stay valid.
        auto& buffers = *static_cast<std::vector<std::vector<std::byte>>*>(handle);
        *descriptor = {buffers.emplace_back(size).data(), size};
        return descriptor->address;
      },
  };
}

}  // namespace

EarlierGenerationCompiler::EarlierGenerationCompiler(u32 code, u32 waveSize, std::span<const StateWord> words) {
  // Stored ahead of the loop, so a caller's word with the same number replaces it.
  state_[u32(sc::SCClientStateWord::WaveSize)] = waveSize;
  for (const StateWord& word : words) {
    if (word.number >= state_.size()) throw std::runtime_error("no state word " + std::to_string(word.number));
    state_[word.number] = word.value;
  }
  const sc::SCClientCallbacks callbacks = CallbacksFor(code, outputs_);
  compiler_ = sc::SCCreateCompiler(&callbacks, this, 0);
  if (!compiler_) throw std::runtime_error("cannot create the compiler");
}

EarlierGenerationCompiler::~EarlierGenerationCompiler() { sc::SCDestroyCompiler(compiler_); }

bool EarlierGenerationCompiler::Compile(std::span<const u32> program, const sc::SCOptionWords& optionFlags,
                                        const sc::SCDiagnostics* diagnostics) {
  // Frees the blocks that allocateOutputBuffer gave out for the previous compile, so spans taken
  // from them end here.
  outputs_.clear();
  result_ = {};
  stage_ = {};
  // The reset of result_ above dropped these pointers too, so they are set again for each compile.
  result_.classicStage = &stage_;
  result_.codeBuffer = &codeBuffer_;
  result_.dataBuffer = &dataBuffer_;
  result_.geometry.copyProgram.codeBuffer = &copyCodeBuffer_;
  const sc::SCCompileInput input{
      .program = program, .optionFlags = optionFlags, .diagnostics = diagnostics, .clientState = state_};
  code_ = sc::SCCompileShader(compiler_, &input, &result_);
  return code_ == sc::SCResultCode::Ok;
}

std::string EarlierGenerationCompiler::DescribeFailure() const {
  std::string text(sc::SCDescribeResult(code_));
  if (const std::string_view detail = sc::SCDescribeLastFailure(*compiler_); !detail.empty()) {
    text.append(": ").append(detail);
  }
  return text;
}

}  // namespace qor::qorc
