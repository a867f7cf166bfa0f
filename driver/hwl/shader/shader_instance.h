// One compiled form of a shader object, for one pipeline configuration: its code in GPU memory, the registers that
// start it and the user data that the draw path must give it.
#pragma once

#include <atomic>
#include <optional>

#include "compiler/api/shader_result.h"
#include "driver/hwl/pipeline/state_object_cache.h"
#include "driver/hwl/shader/compile_record.h"
#include "driver/hwl/tables/gpu_mem_pool.h"
#include "driver/memory/stream/reference.h"
#include "driver/services/lock.h"
#include "driver/shader/async_compile_pool.h"
#include "driver/shader/program_word.h"
#include "driver/shader/translator_a/translation_result.h"

namespace qor {

class AsyncCompileThreadPool;
class HwlCompilerPool;
struct ShaderCode;

// The user-data entries that a compile may write, and the same for a geometry shader's copy program.
inline constexpr u32 kUserDataEntryCapacity = 16;

class InstanceCompileJob;

// What one program's user-data registers hold, with the lists that the usage points into.
struct UserDataLayout {
  UserDataLayout() = default;
  UserDataLayout(const UserDataLayout&) = delete;
  UserDataLayout& operator=(const UserDataLayout&) = delete;

  UserDataUsage usage;
  Vector<UserDataUsage::Write> writes;
  Vector<UserDataUsage::DeviceTable> deviceTables;
};

class ShaderInstance {
 public:
  ShaderInstance(HwlDevice& device, StageCode kind, const InstanceKey& key, pm4::ShReg userDataBase);
  virtual ~ShaderInstance();
  ShaderInstance(const ShaderInstance&) = delete;
  ShaderInstance& operator=(const ShaderInstance&) = delete;

  // Compiles a copy of `shaderRecord`, now or, with `async`, as a job of the compile workers. False when the compile
  // failed or could not be queued. With a parent instance, whose code a shared device would take, nothing compiles.
  [[nodiscard]] bool Compile(const CompileRecord& shaderRecord, const ShaderInstance* parent, bool async);
  // What a kind changes in the chip description of its key's program before that compiles.
  using ChipAdjustment = void (*)(const InstanceKey& key, sc::SCChipInfo& chip);
  // Compiles the program of the instance's key, changed by `adjust` when given; queued with `async` only where the
  // program outlives this call. False when the program cannot be made or the compile fails.
  [[nodiscard]] bool CompileKeyProgram(const ShaderInstance* parent, bool async, ChipAdjustment adjust);
  // Returns once the compile has finished; safe on any number of threads at once. Takes no lock once the job is gone,
  // as at every draw after the first.
  void WaitCompile();
  // The threads that WaitCompile found with a job to wait for, for tests that show callers waiting together.
  u32 CompileWaiters() const { return compileWaiters_.load(std::memory_order_relaxed); }
  // Takes the queued job back, or waits for the one that runs.
  void CancelCompile();
  // The compile has finished and succeeded.
  bool IsReady() const;
  // The compile has finished and failed: the instance never becomes ready.
  bool CompileFailed() const;
  // Waits for the compile; true when it failed, on a worker, and the caller is to make the instance again. The failed
  // one stays with its owner until its shader goes, since another thread may still be waiting for it.
  [[nodiscard]] bool WaitCompileFailed();
  // On a worker's thread.
  void RunCompileJob(InstanceCompileJob& job);

  // The pipeline manager's, at draw time.
  virtual void Bind() = 0;
  // Of the code that Bind points the stage at, in the current command buffer.
  virtual void AddCodeReferences() const = 0;

  HwlDevice& Device() const { return device_; }
  StageCode Kind() const { return kind_; }
  const InstanceKey& Key() const { return key_; }
  const sc::SCShaderResult& Output() const { return *output_; }
  GpuAllocation* Code() const;
  u64 CodeAddress() const;
  // The code as the CPU sees it, mapped at the first call and kept so until UnmapAll. Empty without code.
  std::span<const std::byte> MapCode();
  // Ends the CPU's mapping of the code, where there is one.
  void UnmapCode();
  // Ends the CPU's mappings of the code, the copy program's code and the constant data.
  void UnmapAll();
  GpuAllocation* ConstantData() const;
  // What the user-data registers hold, for the stage's pools to write.
  const UserDataUsage& UserData() const { return userData_.usage; }
  // The output-merger slots whose UAVs the program writes.
  u64 FeatureWord() const { return featureWord_; }
  // The register pair that holds the fetch subroutine's address; none when the program fetches no vertices.
  std::optional<pm4::ShReg> FetchSubroutineRegister() const { return fetchRegister_; }
  // The register pair of the vertex-buffer table.
  std::optional<pm4::ShReg> VertexBufferTableRegister() const { return vertexBufferRegister_; }
  pm4::ShReg UserDataBase() const { return userDataBase_; }
  // The user-data entries of the main program.
  std::span<const sc::SCUserRegEntry> UserDataEntries() const;

 protected:
  virtual bool PrepareCompile(CompileRecord& record);
  virtual bool FinishCompile(const CompileRecord& record);

  // The shader's literal constant buffer, in its slot of the stage's constant buffers: set, or emptied without one.
  void BindConstantData();
  // Each kind's destructor calls it first: cancels the compile, whose steps are the kind's, and empties the
  // constant-buffer slot if that still holds the instance's data.
  void Retire();
  // The layout of a program whose user data begins at `base`, with the tables that the main program requires.
  [[nodiscard]] bool BuildUserData(std::span<const sc::SCUserRegEntry> entries, pm4::ShReg base,
                                   UserDataLayout& layout);
  void ReferenceCode(ReferenceKind kind, GpuAllocation* code) const;
  // Low and high words of the program address; the high word only on chips whose programs may lie above 2^40.
  void WriteProgramAddress(pm4::ShReg low, u64 address) const;
  bool WritesHighAddress() const;
  u32 HighAddressDwords() const;
  // References the code in the command buffer, then points the program registers from `programLow` at `address`.
  void BindCode(pm4::ShReg programLow, u64 address) const;

  // What the compile fills, for the parts that the client presets.
  sc::SCShaderResult& MutableOutput() { return *output_; }
  ShaderCode& CopyCode() { return *copyCode_; }

 private:
  [[nodiscard]] bool CompileWithPool(CompileRecord& record, const ShaderInstance* parent);
  [[nodiscard]] bool EnqueueCompile(const CompileRecord& record);
  // Under jobLock_, once no worker holds the job.
  void ReleaseJob();
  bool AddUserDataEntry(const sc::SCUserRegEntry& entry, pm4::ShReg base, UserDataLayout& layout);
  void ReleaseAllocations();

  HwlDevice& device_;
  const StageCode kind_;
  const InstanceKey key_;
  const pm4::ShReg userDataBase_;

  Owned<sc::SCShaderResult> output_;
  Owned<ShaderCode> code_, constantData_, copyCode_;
  std::array<sc::SCUserRegEntry, kUserDataEntryCapacity> entries_{};

  Lock jobLock_;  // the job is waited for and released once, whoever waits
  Owned<InstanceCompileJob> job_;
  // Set while job_ is held. Cleared with release once the job is done and freed, so that a waiter who reads it clear
  // with acquire sees the compile's results and has nothing left to wait for.
  std::atomic<bool> jobPending_ = false;
  std::atomic<u32> compileWaiters_ = 0;
  std::atomic<bool> ready_ = false;
  std::atomic<bool> compileFailed_ = false;

  UserDataLayout userData_;
  u64 featureWord_ = 0;
  std::optional<pm4::ShReg> fetchRegister_, vertexBufferRegister_;
};

// What an instance of `key` compiles: a copy of its shader's record, or the record of a program that a companion
// generator derives from the shader's translation for the configuration, held here until the compile has taken it.
class InstanceProgram {
 public:
  InstanceProgram(HwlDevice& device, const InstanceKey& key);
  // The key asks for a derived program that cannot be made.
  bool Failed() const { return failed_; }
  // A derived program lives only as long as this object: its instance compiles at once.
  bool CanQueue() const { return !derived_; }
  CompileRecord& Record() { return record_; }

 private:
  Owned<IlTranslationResult> derived_;
  CompileRecord record_;
  bool failed_ = false;
};

// A compile that runs on a worker. It takes its own copy of the shader's record, which may change while the job waits.
class InstanceCompileJob final : public CompileJob {
 public:
  InstanceCompileJob(ShaderInstance& instance, const CompileRecord& record) : instance(instance), record(record) {}

  ShaderInstance& instance;
  CompileRecord record;
};

// A new instance of `key`, made from the device, the key and `args`, and compiled for the key's program changed by
// `adjust`; null when it cannot be made.
template <typename Instance, typename... Args>
Instance* CompileNewInstance(HwlDevice& device, const InstanceKey& key, const ShaderInstance* parent, bool async,
                             ShaderInstance::ChipAdjustment adjust, Args&&... args) {
  Owned<Instance> instance = MakeOwned<Instance>(device, key, std::forward<Args>(args)...);
  if (!instance || !instance->CompileKeyProgram(parent, async, adjust)) return nullptr;
  return instance.release();
}

}  // namespace qor
