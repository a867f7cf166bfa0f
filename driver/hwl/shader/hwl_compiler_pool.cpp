/*
 * Fills compile records from the pool's configuration, counts shaders to decide when worker
 * threads start, and hands each queued job back to the shader instance that it belongs to.
 */
#include "driver/hwl/shader/hwl_compiler_pool.h"

#include "driver/hwl/shader/shader_instance.h"

namespace qor {

HwlCompilerPool::HwlCompilerPool(CompileOutputOwner& owner, const HwlCompilePoolConfig& config)
    : CompilerPool(owner, config), hwlConfig_(config) {}

// The workers run jobs through this object, so they stop before it goes.
HwlCompilerPool::~HwlCompilerPool() { StopAsyncThreadPool(); }

void HwlCompilerPool::InitCompileRecord(StageCode kind, std::span<const u32> program, CompileRecord& record,
                                        const CompileRecordShader* shader) const {
  qor::InitCompileRecord(hwlConfig_, kind, program, record, shader);
}

AsyncCompileThreadPool* HwlCompilerPool::CountShader() {
  // `fetch_add` returns the old count, so one is added to include this shader. With a delay of 3,
  // the fourth shader starts the workers.
  const u32 count = shaderCount_.fetch_add(1, std::memory_order_relaxed) + 1;
  if (Config().async && count > Config().asyncStartDelay) return StartAsyncThreadPool();
  return AsyncThreadPool();
}

bool HwlCompilerPool::CompileRecordInto(const CompileRecord& record, sc::SCShaderResult& result) {
  return Compile(record.input, result);
}

void HwlCompilerPool::RunJob(CompileJob& job) {
  // The cast is unchecked: jobs queued here must be instance jobs.
  auto& instanceJob = static_cast<InstanceCompileJob&>(job);
  instanceJob.instance.RunCompileJob(instanceJob);
}

}  // namespace qor
