/*
 * Keeps a set of compiler instances that compiles borrow and give back, and owns the worker
 * threads that compile asynchronously. Compile takes an instance through AcquireCompiler, runs the
 * compiler's entry on it and returns it through ReleaseCompiler. Instances at rest wait in a queue
 * under the same lock that guards their count and the workers' pointer. Init must run first, since
 * it sets the limit that decides between a shared set and one instance per compile. On destruction
 * the workers stop before the idle instances go.
 */
#include "driver/shader/compiler_pool.h"

#include "driver/services/trace/trace.h"
#include "driver/shader/compile_options.h"
#include "driver/shader/compiler_callbacks.h"

namespace qor {

CompilerPool::CompilerPool(CompileOutputOwner& owner, const CompilePoolConfig& config)
    : owner_(owner), config_(config), callbacks_(HeapAndFileCallbacks()) {
  callbacks_.generationCode = CompilerGenerationOf(config.chip);
  // The callbacks are plain functions without captures, so the pool travels to them as the handle;
  // the output callback casts it back to reach owner_.
  callbacks_.handle = this;
  callbacks_.reserved = [](void*) { return 0u; };
  callbacks_.openFile = [](void*, const char* path, sc::SCFileMode mode) { return OpenShaderFile(path, mode); };
  // A request for zero bytes gets null and allocates nothing.
  callbacks_.allocateDebugBuffer = [](void*, u32 size, void**) { return size != 0 ? DriverAlloc(size) : nullptr; };
  callbacks_.allocateOutputBuffer = [](void* pool, u32 size, sc::SCOutputBufferDesc* buffer) {
    return buffer ? static_cast<CompilerPool*>(pool)->owner_.AllocateCompileOutput(*buffer, size) : nullptr;
  };
}

CompilerPool::~CompilerPool() {
  StopAsyncThreadPool();
  DestroyIdle(0);
}

HResult CompilerPool::Init() {
  if (config_.compilerUnavailable) return HResult::Ok;
  // The application's thread has an instance besides those of the workers.
  limit_ = config_.async ? config_.workerCount + 1 : config_.threadSafe ? config_.fixedCompilerCount : 1;
  // Comes after the limit is set: four workers give a limit of 5, and a failed start, which clears
  // config_.async, leaves it so.
  if (config_.asyncStartDelay == 0) StartAsyncThreadPool();
  if (limit_ == 0 || config_.lazyCompilers) return HResult::Ok;

  // Borrowing and returning one instance creates it now, so a compiler that cannot start fails
  // Init and not the first compile.
  sc::SCCompiler* first = AcquireCompiler();
  if (!first) return HResult::Fail;
  ReleaseCompiler(first);
  return HResult::Ok;
}

sc::SCCompiler* CompilerPool::CreateInstance() {
  return entries_.createCompiler(&callbacks_, this, sc::kCompilerAllocationFlags);
}

sc::SCCompiler* CompilerPool::AcquireCompiler() {
  if (config_.compilerUnavailable) return nullptr;
  // Such an instance is neither counted nor queued; ReleaseCompiler destroys it by the same test
  // of limit_.
  if (limit_ == 0) return CreateInstance();

  const LockGuard guard(lock_);
  while (idle_.Empty()) {
    // Every instance has a place to return to.
    if (instanceCount_ < limit_ && idle_.Reserve(instanceCount_ + 1)) {
      if (sc::SCCompiler* compiler = CreateInstance()) {
        ++instanceCount_;
        return compiler;
      }
    }
    // With no instance in existence no release could end the wait. If others exist, a failed
    // creation just waits for one of them.
    if (instanceCount_ == 0) return nullptr;
    TraceEvent(TraceId::ShaderCompilerPoolWaitingForCompiler, limit_);
    acquireWaiters_.fetch_add(1, std::memory_order_relaxed);
    lock_.Wait(instanceReturned_);
    acquireWaiters_.fetch_sub(1, std::memory_order_relaxed);
  }
  return idle_.Pop();
}

void CompilerPool::ReleaseCompiler(sc::SCCompiler* compiler) {
  if (!compiler) return;
  if (limit_ == 0) return void(entries_.destroyCompiler(compiler));
  const LockGuard guard(lock_);
  (void)idle_.Push(compiler);
  instanceReturned_.WakeOne();
}

bool CompilerPool::Compile(const sc::SCCompileInput& input, sc::SCShaderResult& result) {
  sc::SCCompiler* compiler = AcquireCompiler();
  const bool compiled = compiler && entries_.compileShader(compiler, &input, &result) == sc::SCResultCode{};
  // Also reached with null after a failed acquire, which ReleaseCompiler ignores.
  ReleaseCompiler(compiler);
  return compiled;
}

void CompilerPool::Trim() {
  // Instances that queued jobs have borrowed come back first, so the steps below find them idle.
  FinishJobs();
  if (limit_ == 0) return;
  DestroyIdle(config_.lazyCompilers ? 0 : 1);
  if (!entries_.trimHook) return;
  const LockGuard guard(lock_);
  // The ring keeps its order: each instance taken from its head goes back to its tail.
  for (u32 kept = idle_.Count(); kept > 0; --kept) {
    sc::SCCompiler* compiler = idle_.Pop();
    entries_.trimHook(compiler);
    (void)idle_.Push(compiler);
  }
}

void CompilerPool::FinishJobs() {
  // Drains without holding the lock, because a job that borrows a compiler needs it to go on.
  if (AsyncCompileThreadPool* threads = AsyncThreadPool()) threads->Drain();
}

void CompilerPool::DestroyIdle(size_t keep) {
  const LockGuard guard(lock_);
  while (idle_.Count() > keep) {
    entries_.destroyCompiler(idle_.Pop());
    --instanceCount_;
  }
  // The count has dropped, so a waiting thread must look again: it may now create an instance
  // itself.
  instanceReturned_.WakeAll();
}

AsyncCompileThreadPool* CompilerPool::StartAsyncThreadPool() {
  const LockGuard guard(lock_);
  if (threads_ || !config_.async) return threads_.get();
  threads_ = MakeOwned<AsyncCompileThreadPool>(*this);
  // A failed start clears the flag in the pool's own copy of the settings, so later calls return
  // null without another try.
  config_.async = threads_ && threads_->Start(config_.workerCount, config_.asyncReordering);
  if (!config_.async) threads_.reset();
  return threads_.get();
}

AsyncCompileThreadPool* CompilerPool::AsyncThreadPool() {
  const LockGuard guard(lock_);
  return threads_.get();
}

}  // namespace qor
