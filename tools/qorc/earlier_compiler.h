// A compiler instance for the generations before 13, which the driver never selects: they take their chip and stage
// from a client state block that the caller fills, in place of a pipeline.
#pragma once

#include <algorithm>
#include <span>
#include <string>
#include <vector>

#include "compiler/api/classic_result.h"
#include "compiler/api/client_state.h"
#include "compiler/api/compile_input.h"
#include "compiler/api/entry.h"
#include "compiler/api/shader_result.h"

namespace qor::qorc {

class EarlierGenerationCompiler {
 public:
  static constexpr u32 kFirstCode = 1;
  static constexpr u32 kLastCode = 6;

  struct StateWord {
    u32 number;
    u32 value;
  };

  // `code` is an interface generation code, 1 to 6. The block gets `waveSize` and then each of `words`.
  EarlierGenerationCompiler(u32 code, u32 waveSize, std::span<const StateWord> words);
  EarlierGenerationCompiler(const EarlierGenerationCompiler&) = delete;
  ~EarlierGenerationCompiler();

  // False on failure.
  [[nodiscard]] bool Compile(std::span<const u32> program, const sc::SCOptionWords& optionFlags,
                             const sc::SCDiagnostics* diagnostics);
  const sc::SCShaderResult& Result() const { return result_; }
  // The image of the last compile that succeeded.
  std::span<const u32> Code() const {
    return {static_cast<const u32*>(codeBuffer_.address), codeBuffer_.size / sizeof(u32)};
  }
  // A geometry program's copy program, and the registers that it uses.
  std::span<const u32> CopyCode() const {
    return {static_cast<const u32*>(copyCodeBuffer_.address), copyCodeBuffer_.size / sizeof(u32)};
  }
  u32 CopyRegisters() const { return u32(std::max(stage_.geometry.maxTempCountB, 0)); }
  std::string DescribeFailure() const;

 private:
  std::vector<u32> state_ = std::vector<u32>(sc::kClientStateWords);
  std::vector<std::vector<std::byte>> outputs_;
  sc::SCCompiler* compiler_ = nullptr;
  sc::SCResultCode code_{};
  sc::SCOutputBufferDesc codeBuffer_{};
  sc::SCOutputBufferDesc dataBuffer_{};
  sc::SCOutputBufferDesc copyCodeBuffer_{};  // a geometry program's copy program
  sc::SCShaderResult result_{};
  sc::SCClassicStageResult stage_{};
};

}  // namespace qor::qorc
