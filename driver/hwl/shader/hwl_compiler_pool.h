// The core device's compile pool as this GPU family has it: it fills the compile records of the hardware layer's
// shaders, and its workers compile shader instances.
#pragma once

#include <atomic>

#include "driver/hwl/shader/compile_record.h"
#include "driver/shader/compiler_pool.h"

namespace qor {

class HwlCompilerPool final : public CompilerPool {
 public:
  HwlCompilerPool(CompileOutputOwner& owner, const HwlCompilePoolConfig& config);
  ~HwlCompilerPool() override;

  const HwlCompilePoolConfig& HwlConfig() const { return hwlConfig_; }
  void InitCompileRecord(StageCode kind, std::span<const u32> program, CompileRecord& record,
                         const CompileRecordShader* shader) const;
  // Counts a shader that is being created, and starts the workers once enough have been. The workers, or null when
  // compiles stay on the calling thread.
  AsyncCompileThreadPool* CountShader();
  // Compiles one record into `result` on an instance of the pool. False when no instance can be had or the compile
  // fails.
  [[nodiscard]] bool CompileRecordInto(const CompileRecord& record, sc::SCShaderResult& result);

  void RunJob(CompileJob& job) override;

 private:
  const HwlCompilePoolConfig hwlConfig_;
  std::atomic<u32> shaderCount_ = 0;
};

}  // namespace qor
