// The core device's instances of the shader compiler. Each compile borrows one.
#pragma once

#include <atomic>

#include "compiler/api/entry.h"
#include "driver/services/containers/ptr_queue.h"
#include "driver/services/settings/compile_config.h"
#include "driver/shader/async_compile_pool.h"
#include "driver/shader/compile_output_owner.h"
#include "interface/result.h"

namespace qor {

// Thread-safe.
class CompilerPool {
 public:
  CompilerPool(CompileOutputOwner& owner, const CompilePoolConfig& config);
  virtual ~CompilerPool();

  HResult Init();
  const CompilePoolConfig& Config() const { return config_; }

  // Waits while all the instances that may exist are busy. Null when none can be had.
  sc::SCCompiler* AcquireCompiler();
  // The threads that AcquireCompiler keeps waiting, for tests that show one waiting there.
  u32 AcquireWaiters() const { return acquireWaiters_.load(std::memory_order_relaxed); }
  void ReleaseCompiler(sc::SCCompiler* compiler);
  [[nodiscard]] bool Compile(const sc::SCCompileInput& input, sc::SCShaderResult& result);
  // Finishes the queued jobs, destroys idle instances, and hands each that is kept to the trim hook.
  void Trim();
  // Called by Trim with each idle instance that it keeps; this pool installs none of its own.
  void SetTrimHook(void (*hook)(sc::SCCompiler*)) { entries_.trimHook = hook; }
  // Returns once no job is queued or running.
  void FinishJobs();

  // Starts the workers unless they run. Null when compiles are synchronous, which a failed start makes them.
  AsyncCompileThreadPool* StartAsyncThreadPool();
  // Null until the workers have started.
  AsyncCompileThreadPool* AsyncThreadPool();
  // On a worker's thread.
  virtual void RunJob(CompileJob&) {}

 protected:
  // A class that overrides RunJob calls this first in its destructor.
  void StopAsyncThreadPool() { threads_.reset(); }

 private:
  sc::SCCompiler* CreateInstance();
  void DestroyIdle(size_t keep);

  CompileOutputOwner& owner_;
  // The compiler's entries, and three slots of the pool's own after them.
  struct Entries : sc::SCEntryTable {
    void (*firstSpare)() = nullptr;
    void (*secondSpare)() = nullptr;
    void (*trimHook)(sc::SCCompiler*) = nullptr;
  };

  CompilePoolConfig config_;
  Entries entries_;
  sc::SCClientCallbacks callbacks_;
  u32 limit_ = 0;  // 0: each compile has an instance of its own

  Lock lock_;
  platform::ConditionVariable instanceReturned_;
  PtrQueue<sc::SCCompiler> idle_;  // handed out oldest first
  u32 instanceCount_ = 0;
  std::atomic<u32> acquireWaiters_ = 0;
  Owned<AsyncCompileThreadPool> threads_;
};

}  // namespace qor
