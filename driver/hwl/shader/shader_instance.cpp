/*
 * Builds and owns one compiled shader: it readies a compile record, has the device's compiler pool
 * fill the output and code buffers, then turns the result into table masks and user-data layouts
 * for the draw path. CompileKeyProgram picks the program and hands it to Compile, which runs
 * CompileWithPool at once or queues a job that runs it on a worker. PrepareCompile and
 * FinishCompile are the virtual steps around the pool's work. The job is guarded by jobLock_, and
 * the results are published through atomics stored with release order. A queued instance must
 * therefore be waited for before its output is read.
 */
#include "driver/hwl/shader/shader_instance.h"

#include "driver/hwl/hwl_device.h"
#include "driver/hwl/shader/hwl_compiler_pool.h"
#include "driver/hwl/shader/hwl_shaders.h"
#include "driver/pm4/register_fields.h"
#include "driver/services/settings/settings_block.h"
#include "driver/shader/translator_a/companion_shader.h"

namespace qor {

namespace {

using sc::SCUserDataType;

// Where the user data of each table kind points: the stage's pool of that table, or one of the device's.
struct TableOfEntry {
  SCUserDataType type;
  TableType table;
  // True takes the pool from the instance's own stage, false from the device's pools, which the
  // stages share.
  bool perStage;
};

constexpr TableOfEntry kTablesOfEntries[] = {
    {SCUserDataType::ResourceTable, TableType::Views, true},
    {SCUserDataType::SamplerTable, TableType::Samplers, true},
    {SCUserDataType::ConstantBufferTable, TableType::ConstantBuffers, true},
    {SCUserDataType::VertexBufferTable, TableType::VertexBuffers, true},
    {SCUserDataType::ExtendedResourceTable, TableType::FragmentMasks, true},
    {SCUserDataType::StreamOutTable, TableType::StreamOutBuffers, false},
    {SCUserDataType::RingTable, TableType::Rings, false},
};

// Null for a type with no row, which AddUserDataEntry accepts as a value written elsewhere.
const TableOfEntry* FindTableOf(SCUserDataType type) {
  for (const TableOfEntry& row : kTablesOfEntries) {
    if (row.type == type) return &row;
  }
  return nullptr;
}

// Views and UAVs are tracked in pairs of slots: bit i of a mask stands for slots 2i and 2i + 1.
template <typename Used>
u64 PairMask(Used used) {
  // A program that uses only slot 5 sets bit 2, which also asks for slot 4. The 64 bits reach slot
  // 127.
  u64 mask = 0;
  for (u32 i = 0; i < 64; ++i) {
    if (used(2 * i) || used(2 * i + 1)) mask |= u64{1} << i;
  }
  return mask;
}

HwlCompilerPool& PoolOf(HwlDevice& device) { return static_cast<HwlCompilerPool&>(device.Compilers()); }

// The companion generator that the key asks for. A derivation word asks for split samples, in place of the pixel
// companion of wide lines.
std::optional<CompanionKind> DerivationOf(const InstanceKey& key) {
  if (Low32(key.derivation) != 0) return CompanionKind::SampleSplit;
  if (key.shader->Stage() == StageCode::Pixel && (key.variant & kPixelKeyCompanion) != 0) {
    return CompanionKind::OutputAlphaScale;
  }
  return std::nullopt;
}

}  // namespace

// The derived program's record has the configuration's settings alone, not those of the shader.
InstanceProgram::InstanceProgram(HwlDevice& device, const InstanceKey& key) {
  const auto& shader = static_cast<const HwlShader&>(*key.shader);
  const std::optional<CompanionKind> kind = DerivationOf(key);
  if (!kind) {
    record_ = shader.Record();
    return;
  }
  // A linked shader is derived from the object it links to, since that one's translation is the
  // generator's input.
  const ShaderObject& source = shader.Linked() ? *shader.Linked() : shader;
  const u32 samplers = Low32(key.derivation);
  derived_ = CreateCompanionShader(ToUnderlying(*kind), source.Translation(),
                                   *kind == CompanionKind::SampleSplit ? &samplers : nullptr);
  failed_ = !derived_;
  // The record is built from the tokens of derived_, so it must not be used after this object is
  // gone. CanQueue keeps such a program off the workers for that reason.
  if (derived_) PoolOf(device).InitCompileRecord(shader.Stage(), derived_->Tokens(), record_, nullptr);
}

// The four allocations may fail here; Compile checks them before anything dereferences them.
ShaderInstance::ShaderInstance(HwlDevice& device, StageCode kind, const InstanceKey& key, pm4::ShReg userDataBase)
    : device_(device),
      kind_(kind),
      key_(key),
      userDataBase_(userDataBase),
      output_(MakeOwned<sc::SCShaderResult>()),
      code_(MakeOwned<ShaderCode>()),
      constantData_(MakeOwned<ShaderCode>()),
      copyCode_(MakeOwned<ShaderCode>()) {}

// The compile is cancelled before the buffers go, because a worker would still be writing to them.
// By now the kind's own part is destroyed, so its destructor must already have called Retire; the
// second cancel then finds no job.
ShaderInstance::~ShaderInstance() {
  CancelCompile();
  device_.Pipelines().ForgetInstance(*this);
  ReleaseAllocations();
}

bool ShaderInstance::Compile(const CompileRecord& shaderRecord, const ShaderInstance* parent, bool async) {
  if (!output_ || !code_ || !constantData_ || !copyCode_) return false;
  if (async) return EnqueueCompile(shaderRecord);
  CompileRecord record(shaderRecord);
  return CompileWithPool(record, parent);
}

bool ShaderInstance::CompileWithPool(CompileRecord& record, const ShaderInstance* parent) {
  if (!PrepareCompile(record)) return false;
  // A shared device has no compiler: its instance would take the code of its companion's, which no part of the
  // device knows how to share yet.
  if (parent) return false;

  // The pool receives only the output structure, so the buffers that take the code, the constant
  // data and the copy program's code are attached to it first.
  output_->codeBuffer = code_.get();
  output_->dataBuffer = constantData_.get();
  output_->geometry.copyProgram.codeBuffer = copyCode_.get();
  // FinishCompile reads the compiler's output and so runs only after a successful compile. If it
  // fails, the whole compile counts as failed and the code is released.
  const bool compiled = PoolOf(device_).CompileRecordInto(record, *output_) && FinishCompile(record);
  record.DetachEntryArrays();
  if (compiled) {
    UnmapAll();
  } else {
    ReleaseAllocations();
  }
  compileFailed_.store(!compiled, std::memory_order_release);
  // Stored last, after the layouts are built and the mappings ended. The release pairs with the
  // acquire in IsReady, so a thread that reads true also sees all of those results.
  ready_.store(compiled, std::memory_order_release);
  return compiled;
}

bool ShaderInstance::EnqueueCompile(const CompileRecord& record) {
  AsyncCompileThreadPool* threads = device_.Compilers().AsyncThreadPool();
  if (!threads) return false;
  const LockGuard guard(jobLock_);
  job_ = MakeOwned<InstanceCompileJob>(*this, record);
  if (!job_) return false;
  // Before the worker can finish the job: only a waiter who has freed it clears the flag. No other thread knows the
  // instance yet; its owner hands it on under a lock.
  jobPending_.store(true, std::memory_order_relaxed);
  // When the queue refuses the job, it is freed and the pending flag cleared again, so that a
  // later wait or cancel finds nothing.
  if (threads->Enqueue(*job_)) return true;
  ReleaseJob();
  return false;
}

// The result can be dropped because waiters learn it from ready_ and compileFailed_.
void ShaderInstance::RunCompileJob(InstanceCompileJob& job) { (void)CompileWithPool(job.record, nullptr); }

bool ShaderInstance::CompileKeyProgram(const ShaderInstance* parent, bool async, ChipAdjustment adjust) {
  InstanceProgram program(device_, key_);
  if (program.Failed()) return false;
  if (adjust) adjust(key_, program.Record().chip);
  // A derived program compiles here and now even when `async` is set, because `program` is a local
  // that ends with this call. `adjust` has to come first, since Compile copies the record.
  return Compile(program.Record(), parent, async && program.CanQueue());
}

void ShaderInstance::WaitCompile() {
  if (!jobPending_.load(std::memory_order_acquire)) return;
  compileWaiters_.fetch_add(1, std::memory_order_relaxed);
  {
    const LockGuard guard(jobLock_);
    // Tested again under the lock: the first waiter holds it throughout the wait and then frees
    // the job, so those queued behind it find none and leave.
    if (job_) {
      device_.Compilers().AsyncThreadPool()->WaitForJob(*job_);
      ReleaseJob();
    }
  }
  compileWaiters_.fetch_sub(1, std::memory_order_relaxed);
}

void ShaderInstance::CancelCompile() {
  const LockGuard guard(jobLock_);
  if (!job_) return;
  device_.Compilers().AsyncThreadPool()->Cancel(*job_);
  ReleaseJob();
}

void ShaderInstance::ReleaseJob() {
  // The job is freed before the flag clears, so a reader that sees the flag clear never has a job
  // left to wait for.
  job_.reset();
  jobPending_.store(false, std::memory_order_release);
}

bool ShaderInstance::IsReady() const { return ready_.load(std::memory_order_acquire); }

bool ShaderInstance::CompileFailed() const { return compileFailed_.load(std::memory_order_acquire); }

bool ShaderInstance::WaitCompileFailed() {
  WaitCompile();
  return CompileFailed();
}

bool ShaderInstance::PrepareCompile(CompileRecord& record) {
  entries_ = {};
  // The compiler writes its user-data entries into this instance's own array, which has to outlive
  // the compile.
  record.chip.userData.registerEntries = entries_.data();
  record.chip.userData.registerEntryCount = kUserDataEntryCapacity;
  return true;
}

bool ShaderInstance::FinishCompile(const CompileRecord&) {
  const sc::SCRegisterUsage& usage = output_->usage;
  TableMasks& required = userData_.usage.required;
  // The masks are filled before BuildUserData, which copies them into the layout that it makes.
  required[ToUnderlying(TableType::Views)] = PairMask([&](u32 slot) { return usage.views.Has(slot); });
  required[ToUnderlying(TableType::FragmentMasks)] = PairMask([&](u32 slot) { return usage.uavs.Has(slot); });
  required[ToUnderlying(TableType::Samplers)] = usage.samplers;
  required[ToUnderlying(TableType::ConstantBuffers)] = usage.constantBuffers;
  for (u32 slot = 0; slot < 64; ++slot) {
    // Only UAVs that the program writes count: with slots 0, 1 and 3 used and slot 1 read-only,
    // the word is binary 1001, or 9.
    if (usage.uavs.Has(slot) && !usage.readOnlyUavs.Has(slot)) featureWord_ |= u64{1} << slot;
  }
  return BuildUserData(UserDataEntries(), userDataBase_, userData_);
}

std::span<const sc::SCUserRegEntry> ShaderInstance::UserDataEntries() const {
  return {output_->registerEntries, output_->registerEntryCount};
}

bool ShaderInstance::BuildUserData(std::span<const sc::SCUserRegEntry> entries, pm4::ShReg base,
                                   UserDataLayout& layout) {
  layout.writes.Clear();
  layout.deviceTables.Clear();
  // A second program's layout, such as a copy program's, takes the main program's masks; for the
  // main layout itself this changes nothing.
  layout.usage.required = userData_.usage.required;
  for (const sc::SCUserRegEntry& entry : entries) {
    if (!AddUserDataEntry(entry, base, layout)) return false;
  }
  // Taken after the last entry is added, since the usage points into these lists and a growing
  // list may move its storage.
  layout.usage.writes = layout.writes;
  layout.usage.deviceTables = layout.deviceTables;
  return true;
}

// Each register range of the program's user data: a table's address, which the stage's pools keep, or a value that
// another part of the draw path writes.
bool ShaderInstance::AddUserDataEntry(const sc::SCUserRegEntry& entry, pm4::ShReg base, UserDataLayout& layout) {
  // Entry offsets count from the program's first user-data register: offset 4 means the register
  // `base` + 4.
  const pm4::ShReg first = base + entry.offset;
  HwlPipelineManager& pipelines = device_.Pipelines();
  switch (entry.type) {
    case SCUserDataType::Type16: fetchRegister_ = first; return true;
    case SCUserDataType::GdsCounterRange:
      layout.usage.counters = UserDataUsage::CounterRange{first, device_.UavCounters().AreaOf(kind_)};
      return true;
    case SCUserDataType::UavTable: {
      const TableType table = kind_ == StageCode::Compute ? TableType::ComputeUavs : TableType::GraphicsUavs;
      return layout.deviceTables.PushBack({first, &pipelines.DevicePool(table)});
    }
    case SCUserDataType::Resource:
    case SCUserDataType::Sampler:
    case SCUserDataType::ConstantBuffer:
    case SCUserDataType::VertexBuffer:
    case SCUserDataType::Uav:
      // The compile record asks for tables of the sizes that the device's tables have: these cannot come.
      return false;
    default: break;
  }
  const TableOfEntry* row = FindTableOf(entry.type);
  // A type without a table is no error: its registers get no write from here.
  if (!row) return true;
  if (!row->perStage) return layout.deviceTables.PushBack({first, &pipelines.DevicePool(row->table)});
  GpuMemPool* pool = pipelines.StagePool(kind_, row->table);
  // A stage that has no pool for a table its program needs makes the whole compile fail.
  if (!pool) return false;
  if (row->table == TableType::VertexBuffers) vertexBufferRegister_ = first;
  const std::span<const u32> address = pool->Address();
  // The shorter of the two lengths wins, so an entry of one register takes only the first dword of
  // a longer address.
  return layout.writes.PushBack({first, address.first(std::min<size_t>(entry.size, address.size())), row->table});
}

GpuAllocation* ShaderInstance::Code() const { return code_ ? code_->allocation.get() : nullptr; }

u64 ShaderInstance::CodeAddress() const { return Code() ? Code()->GetGpuAddress() : 0; }

std::span<const std::byte> ShaderInstance::MapCode() {
  GpuAllocation* code = Code();
  if (!code) return {};
  // A failed mapping leaves the address null, so the next call tries again.
  if (!code_->address) code_->address = code->Map(MapFlag::Synchronised);
  if (!code_->address) return {};
  return {static_cast<const std::byte*>(code_->address), code->GetSize()};
}

void ShaderInstance::UnmapCode() {
  if (code_->allocation && code_->address) code_->allocation->Unmap();
  code_->address = nullptr;
}

void ShaderInstance::UnmapAll() {
  for (ShaderCode* buffer : {code_.get(), constantData_.get(), copyCode_.get()}) {
    if (!buffer) continue;
    if (buffer->allocation && buffer->address) buffer->allocation->Unmap();
    // Cleared so that a second call does not unmap twice and MapCode knows to map afresh.
    buffer->address = nullptr;
  }
}

GpuAllocation* ShaderInstance::ConstantData() const {
  return constantData_ ? constantData_->allocation.get() : nullptr;
}

void ShaderInstance::ReleaseAllocations() {
  for (Owned<ShaderCode>* buffer : {&code_, &constantData_, &copyCode_}) {
    if (!*buffer) continue;
    (*buffer)->allocation.reset();
    (*buffer)->address = nullptr;
    (*buffer)->size = 0;
  }
  // The compiler pool takes the compiler's debug sections from the driver's heap.
  if (!output_) return;
  for (sc::SCDebugSection* section : {&output_->debugImage, &output_->scratchOffsets}) {
    // The section is emptied after the free, because this runs again in the destructor after a
    // failed compile.
    DriverFree(section->data);
    *section = {};
  }
}

void ShaderInstance::BindConstantData() {
  const u32 slot = device_.Settings().shaderConstantsSlot;
  GpuAllocation* data = ConstantData();
  HwlConstantBufferSet& buffers = device_.ConstantBuffers();
  // Without data the slot is still written, as empty, so that the constants of the shader bound
  // before do not stay in it.
  buffers.SetDescriptor(kind_, slot, {data}, data ? u32(data->GetSize()) : 0);
  if (!data) return;
  buffers.Commit(kind_, slot);
  device_.Pipelines().MarkConstantSlotBound(kind_, slot);
}

void ShaderInstance::Retire() {
  CancelCompile();
  const u32 slot = device_.Settings().shaderConstantsSlot;
  GpuAllocation* data = ConstantData();
  // Another instance of the stage may have bound its own data since, and that must stay.
  if (data && device_.ConstantBuffers().Holds(kind_, slot, data))
    device_.ConstantBuffers().SetDescriptor(kind_, slot, {}, 0);
}

void ShaderInstance::ReferenceCode(ReferenceKind kind, GpuAllocation* code) const {
  device_.Commands().AddAllocationReference(code, {.kind = kind, .address = code ? code->GetGpuAddress() : 0});
}

void ShaderInstance::WriteProgramAddress(pm4::ShReg low, u64 address) const {
  constexpr u32 kProgramAlignmentShift = 8;
  HwlCmdBuffer& stream = device_.Commands();
  // The low register holds address bits 8 to 39 and the high one bits 40 to 47: 0x123456789A00
  // gives 0x3456789A and 0x12. The lowest eight bits are dropped, so code must start on a 256-byte
  // boundary.
  stream.SetShReg(low, u32(address >> kProgramAlignmentShift));
  if (WritesHighAddress()) {
    stream.SetShReg(low + 1, u32(address >> 40) & 0xFF);
  }
}

bool ShaderInstance::WritesHighAddress() const {
  return device_.Settings().variantA && device_.Settings().wideShaderAddresses;
}

// For Bind to add to its reservation; it uses the same test as WriteProgramAddress, so that the
// space reserved matches what is written.
u32 ShaderInstance::HighAddressDwords() const { return WritesHighAddress() ? pm4::SetRegsDwords(1) : 0; }

void ShaderInstance::BindCode(pm4::ShReg programLow, u64 address) const {
  // The kind chooses which allocation is referenced, so `address` must belong to that same code.
  AddCodeReferences();
  WriteProgramAddress(programLow, address);
}

}  // namespace qor
