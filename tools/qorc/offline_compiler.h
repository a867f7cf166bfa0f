// A compiler instance that takes shaders on their own, set up as the driver would set it up for a pipeline.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "compiler/api/compile_input.h"
#include "compiler/api/entry.h"
#include "compiler/api/shader_result.h"
#include "tools/qorc/invented_bindings.h"

namespace qor::qorc {

class OfflineCompiler {
 public:
  static constexpr u32 kFirstGeneration = 13;
  static constexpr u32 kLastGeneration = 16;

  OfflineCompiler(u32 generation, bool optimize);
  OfflineCompiler(const OfflineCompiler&) = delete;
  ~OfflineCompiler();

  // False on failure. The result and its code last until the next compile.
  [[nodiscard]] bool Compile(std::span<const u32> program, const InventedBindings& bindings,
                             const sc::SCDiagnostics* diagnostics = nullptr);
  const sc::SCShaderResult& Result() const { return *result_; }
  std::string DescribeFailure() const;

 private:
  sc::SCClientCallbacks callbacks_;
  sc::SCCompiler* compiler_ = nullptr;
  sc::SCOptionWords options_{};
  sc::SCResultCode code_{};
  std::unique_ptr<sc::SCShaderResult> result_ = std::make_unique<sc::SCShaderResult>();
  std::vector<std::vector<u32>> outputBuffers_;
  sc::SCOutputBufferDesc codeBuffer_{}, dataBuffer_{}, copyCodeBuffer_{};
};

}  // namespace qor::qorc
