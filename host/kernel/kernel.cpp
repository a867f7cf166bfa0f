// The callback tables of the kernel stand-in, and its controls for tests.
#include "host/kernel/kernel.h"

#include <cstring>
#include <mutex>

#include "host/kernel/scheduler.h"

namespace qor::host {

// Holds everything behind a Kernel and routes the driver's callbacks to it. A callback finds its
// State through the handle, takes the mutex, may be made to fail by a countdown, and then runs an
// operation of the video memory, the scheduler or the State itself. After the operation the
// scheduler advances, which is how submitted work gets to run inside the call. The Kernel methods
// further down take the same mutex to set the switches and read the results, so a test may use
// them while the driver runs on another thread.
struct Kernel::State {
  explicit State(const ChipProfile& profile)
      : chip(profile), gpu(profile.family, profile.revision, profile.renderBackends) {}

  // The handle must be the address of a KernelClient whose kernel is set; the cast has no means of
  // checking that.
  static State& Of(RuntimeHandle handle) { return *static_cast<KernelClient*>(handle)->kernel->state_; }

  // Zero means disarmed. With 3, two calls pass while the count drops to 1, the third drops it to
  // 0 and fails, and later calls pass again because the count stays at 0. hasFailedCall remains
  // set until a countdown is armed anew.
  bool InjectsFailure() {
    if (callsUntilFailure == 0 || --callsUntilFailure != 0) return false;
    return hasFailedCall = true;
  }
  // Once memory has run out, it stays out.
  bool InjectsAllocationFailure() {
    // An allocation that fails here or on the next line returns before InjectsFailure, so it does
    // not use up the countdown for calls in general. One that gets past both is counted there like
    // any other call.
    if (memoryExhausted) return true;
    if (allocationsUntilFailure != 0 && --allocationsUntilFailure == 0) return memoryExhausted = hasFailedCall = true;
    return InjectsFailure();
  }

  // A packet is an EscapePacketHeader followed by the payload, and the payload begins with its own
  // EscapePayloadHeader. The handler gets the payload with that inner header still in front.
  HResult Escape(const EscapeArgs& args) {
    constexpr size_t kPayloadOffset = sizeof(EscapePacketHeader);
    const std::span packet(static_cast<std::byte*>(args.data), args.size);
    EscapePacketHeader header;
    EscapePayloadHeader request{EscapeCode{}};
    // Both headers are copied out below, so the packet must be long enough for the two before
    // either is read.
    if (packet.size() < kPayloadOffset + sizeof(request)) return log.Misuse("an escape is shorter than its headers");
    std::memcpy(&header, packet.data(), sizeof(header));
    std::memcpy(&request, &packet[kPayloadOffset], sizeof(request));
    // The stated size covers the inner header too, but not the packet header.
    if (header.payloadSize != packet.size() - kPayloadOffset) return log.Misuse("an escape misstates its size");
    const std::span payload = packet.subspan(kPayloadOffset);
    // Recorded only after the checks and before the code is acted on, so it also names the context
    // of an escape that then fails.
    lastEscapeContext = args.context;
    if (request.code == EscapeCode::MapTiles) QOR_TRY(memory.MapTiles(payload));
    return escapeHandler ? escapeHandler(request.code, payload) : HResult::Ok;
  }

  // The memory side decides whether the request stands; only then is the scheduler asked to finish
  // the paging queue's work. A failed request leaves the paging fence alone.
  HResult MakeResident(MakeResidentArgs& args) {
    const HResult result = memory.MakeResident(args);
    return Failed(result) ? result : scheduler.FinishPaging(args.pagingQueue, args.pagingFence);
  }

  HResult MapGpuAddress(MapGpuAddressArgs& args) {
    const HResult result = memory.MapGpuAddress(args);
    return Failed(result) ? result : scheduler.FinishPaging(args.pagingQueue, args.pagingFence);
  }

  const ChipProfile chip;
  // Recursive, because Fallible holds it while calling Certain, which takes it again, and because
  // an observer or escape handler that runs under it may call back into the Kernel on the same
  // thread.
  std::recursive_mutex mutex;
  KernelLog log;
  // The order of the members from here to the scheduler matters: each is built with references to
  // earlier ones, and destruction in reverse order takes the users away before what they refer to.
  gpu::Gpu gpu;
  AddressSpace addresses{gpu};
  VideoMemory memory{log, addresses};
  Scheduler scheduler{log, gpu, addresses, memory};
  std::function<HResult(EscapeCode, std::span<std::byte>)> escapeHandler;
  ContextHandle lastEscapeContext = 0;
  u32 callsUntilFailure = 0;
  u32 allocationsUntilFailure = 0;
  bool memoryExhausted = false;
  bool refusesLocks = false;
  bool refusesGpuSignals = false;
  bool hasFailedCall = false;
};

namespace {

using State = Kernel::State;

template <typename Part, typename Args, typename Record>
HResult Invoke(State& state, HResult (Part::*operation)(Args), Record& args) {
  // The class in the member pointer's type picks the object to call on. Args and Record are
  // separate parameters because an operation may take its record by const or plain reference.
  if constexpr (std::is_same_v<Part, VideoMemory>) {
    return (state.memory.*operation)(args);
  } else if constexpr (std::is_same_v<Part, Scheduler>) {
    return (state.scheduler.*operation)(args);
  } else {
    return (state.*operation)(args);
  }
}

template <auto Operation, typename Args>
HResult Certain(RuntimeHandle handle, Args* args) {
  State& state = State::Of(handle);
  const std::scoped_lock lock(state.mutex);
  // The result is fixed before the queues advance. A fault of work that runs in Advance therefore
  // shows up in the log and the fences, not in the answer of this callback.
  const HResult result = Invoke(state, Operation, *args);
  state.scheduler.Advance();
  return result;
}

template <auto Operation, typename Args>
HResult Fallible(RuntimeHandle handle, Args* args) {
  State& state = State::Of(handle);
  const std::scoped_lock lock(state.mutex);
  // An injected failure returns before the operation and before Advance, so the call changes
  // nothing but the countdown.
  return state.InjectsFailure() ? HResult::OutOfMemory : Certain<Operation>(handle, args);
}

// Whether a test has asked the kernel to refuse, as a whole, what `refuses` names.
bool Refuses(RuntimeHandle handle, bool State::*refuses) {
  State& state = State::Of(handle);
  // Held only for this read; the wrapped callback takes the mutex again for itself.
  const std::scoped_lock lock(state.mutex);
  return state.*refuses;
}

// As a kernel does that cannot give the CPU the memory at all.
template <auto Operation, typename Args>
HResult FallibleLock(RuntimeHandle handle, Args* args) {
  // A refusal comes before Fallible, so it neither moves the countdown nor counts as a failed
  // call.
  return Refuses(handle, &State::refusesLocks) ? HResult::Fail : Fallible<Operation>(handle, args);
}

template <auto Operation, typename Args>
HResult RefusableSignal(RuntimeHandle handle, Args* args) {
  return Refuses(handle, &State::refusesGpuSignals) ? HResult::Fail : Certain<Operation>(handle, args);
}

// Counted apart as well, for the tests that fail each allocation in turn.
template <auto Operation, typename Args>
HResult FallibleAllocation(RuntimeHandle handle, Args* args) {
  State& state = State::Of(handle);
  const std::scoped_lock lock(state.mutex);
  // On success it goes to Certain and not Fallible, which would count the same call a second time.
  return state.InjectsAllocationFailure() ? HResult::OutOfMemory : Certain<Operation>(handle, args);
}

// The table is built at compile time. Each wrapper's Args is deduced from the type of the slot it
// is assigned to, so an operation with the wrong record does not compile. The choice of wrapper
// decides which calls FailCall counts: with Certain, the releases, waits and semaphore signals
// stay out of it. Slots not assigned here keep their initial value.
constexpr KernelCallbacks kCallbacks = [] {
  KernelCallbacks table{};
  table.allocate = FallibleAllocation<&VideoMemory::Allocate>;
  table.deallocate = Certain<&VideoMemory::Deallocate>;
  table.setPriority = Fallible<&VideoMemory::SetPriority>;
  table.queryResidency = Fallible<&VideoMemory::QueryResidency>;
  table.setDisplayMode = Fallible<&VideoMemory::SetDisplayMode>;
  table.render = Fallible<&Scheduler::Render>;
  table.escape = Fallible<&State::Escape>;
  table.createContext = Fallible<&Scheduler::CreateContext>;
  table.destroyContext = Certain<&Scheduler::DestroyContext>;
  table.createSemaphore = Fallible<&Scheduler::CreateSemaphore>;
  table.destroySyncObject = Certain<&Scheduler::DestroySyncObject>;
  table.waitSemaphores = Certain<&Scheduler::WaitSemaphores>;
  table.signalSemaphores = Certain<&Scheduler::SignalSemaphores>;
  table.offerAllocations = Fallible<&VideoMemory::Offer>;
  table.reclaimAllocations = Fallible<&VideoMemory::Reclaim>;
  table.createFence = Fallible<&Scheduler::CreateFence>;
  table.makeResident = Fallible<&State::MakeResident>;
  table.waitFromCpu = Certain<&Scheduler::WaitFromCpu>;
  table.waitFromGpu = Certain<&Scheduler::WaitFromGpu>;
  table.createPagingQueue = Fallible<&Scheduler::CreatePagingQueue>;
  table.destroyPagingQueue = Certain<&Scheduler::DestroyPagingQueue>;
  table.lock = FallibleLock<&VideoMemory::Lock>;
  table.unlock = Certain<&VideoMemory::Unlock>;
  table.reserveGpuAddress = Fallible<&VideoMemory::ReserveGpuAddress>;
  table.mapGpuAddress = Fallible<&State::MapGpuAddress>;
  table.freeGpuAddress = Certain<&VideoMemory::FreeGpuAddress>;
  table.updateGpuAddress = Fallible<&Scheduler::UpdateGpuAddress>;
  table.createVirtualContext = Fallible<&Scheduler::CreateVirtualContext>;
  table.submitCommand = Fallible<&Scheduler::SubmitCommand>;
  table.signalFromGpu = RefusableSignal<&Scheduler::SignalFromGpu>;
  return table;
}();

}  // namespace

Kernel::Kernel(const ChipProfile& chip) : state_(std::make_unique<State>(chip)) {}

// Defined here, where State is complete, as the unique_ptr needs that to delete it.
Kernel::~Kernel() = default;

// Takes no lock, since the profile is const after construction.
const ChipProfile& Kernel::Chip() const { return state_->chip; }

const KernelCallbacks& Kernel::Callbacks() { return kCallbacks; }

// Slots with a counterpart reuse the pointer from kCallbacks, so calls through either table share
// the same countdowns and bookkeeping. Eviction has no slot there and gets its wrapper here.
CoreLayerCallbacks Kernel::CoreCallbacks() {
  CoreLayerCallbacks table{};
  table.createQueueContext = kCallbacks.createVirtualContext;
  table.destroyQueueContext = kCallbacks.destroyContext;
  table.makeResident = kCallbacks.makeResident;
  table.evict = Fallible<&VideoMemory::Evict>;
  table.reclaimAllocations = kCallbacks.reclaimAllocations;
  table.offerAllocations = kCallbacks.offerAllocations;
  return table;
}

HResult Kernel::QueryAdapterInfo(std::span<std::byte> buffer) {
  const std::scoped_lock lock(state_->mutex);
  // Counts as a call that can fail, just like the callbacks, though it does not go through their
  // wrappers.
  if (state_->InjectsFailure()) return HResult::OutOfMemory;
  return WriteAdapterInfo(state_->chip, buffer) ? HResult::Ok
                                                : state_->log.Misuse("no adapter information has this size");
}

std::vector<std::string> Kernel::TakeErrors() {
  const std::scoped_lock lock(state_->mutex);
  return state_->log.TakeErrors();
}

gpu::Statistics Kernel::TakeGpuStatistics() {
  const std::scoped_lock lock(state_->mutex);
  return state_->gpu.TakeStatistics();
}

GpuAddress Kernel::NextGpuAddress() const {
  const std::scoped_lock lock(state_->mutex);
  return state_->addresses.NextRange();
}

void Kernel::CountGpuWorkOf(GpuAddress start, GpuAddress end) {
  const std::scoped_lock lock(state_->mutex);
  state_->gpu.CountWorkOf(start, end);
}

std::vector<std::string> Kernel::LiveObjects() const {
  const std::scoped_lock lock(state_->mutex);
  std::vector<std::string> lines;
  state_->memory.ListLiveObjects(lines);
  state_->scheduler.ListLiveObjects(lines);
  return lines;
}

void Kernel::FailCall(u32 n) {
  const std::scoped_lock lock(state_->mutex);
  // Replaces a countdown still under way; 0 disarms it. Memory that has run out stays out, as only
  // FailAllocation clears that.
  state_->callsUntilFailure = n;
  state_->hasFailedCall = false;
}

void Kernel::RefuseLocks(bool refuse) {
  const std::scoped_lock lock(state_->mutex);
  state_->refusesLocks = refuse;
}

void Kernel::RefuseGpuSignals(bool refuse) {
  const std::scoped_lock lock(state_->mutex);
  state_->refusesGpuSignals = refuse;
}

void Kernel::FailAllocation(u32 n) {
  const std::scoped_lock lock(state_->mutex);
  state_->allocationsUntilFailure = n;
  // Cleared so that a new count starts with working memory; otherwise allocations would go on
  // failing whatever n is.
  state_->memoryExhausted = false;
  state_->hasFailedCall = false;
}

bool Kernel::HasFailedCall() const {
  const std::scoped_lock lock(state_->mutex);
  return state_->hasFailedCall;
}

void Kernel::HoldCompletion(bool hold) {
  const std::scoped_lock lock(state_->mutex);
  state_->scheduler.holdCompletion = hold;
  // Runs at once what was held back when the hold ends. When it begins, this still lets through
  // work that is not a submission.
  state_->scheduler.Advance();
}

void Kernel::RunNewestContextsFirst(bool newestFirst) {
  const std::scoped_lock lock(state_->mutex);
  state_->scheduler.newestContextsFirst = newestFirst;
}

bool Kernel::CompleteOneSubmission() {
  const std::scoped_lock lock(state_->mutex);
  return state_->scheduler.CompleteOneSubmission();
}

void Kernel::HoldPaging(bool hold) {
  const std::scoped_lock lock(state_->mutex);
  // Only sets the switch; unlike HoldCompletion it does not advance the queues.
  state_->scheduler.holdPaging = hold;
}

ContextHandle Kernel::LastEscapeContext() const {
  const std::scoped_lock lock(state_->mutex);
  return state_->lastEscapeContext;
}

void Kernel::SetEscapeHandler(std::function<HResult(EscapeCode, std::span<std::byte>)> handler) {
  const std::scoped_lock lock(state_->mutex);
  // The handler runs with the mutex held, inside the driver's escape call, so it must not wait for
  // another thread that needs this Kernel. An empty function restores the default answer.
  state_->escapeHandler = std::move(handler);
}

void Kernel::SetSubmissionObserver(std::function<void(const gpu::Submission&)> observer) {
  const std::scoped_lock lock(state_->mutex);
  // Called under the mutex as well, from whichever call makes the submission run.
  state_->scheduler.observer = std::move(observer);
}

void Kernel::SetAddressUpdateObserver(std::function<void(std::span<const GpuAddressOperation>)> observer) {
  const std::scoped_lock lock(state_->mutex);
  state_->scheduler.addressUpdateObserver = std::move(observer);
}

void Kernel::SetRenderObserver(std::function<void(const RenderedLists&)> observer) {
  const std::scoped_lock lock(state_->mutex);
  state_->scheduler.renderObserver = std::move(observer);
}

std::optional<KernelHandle> Kernel::OwnerOf(GpuAddress address) const {
  const std::scoped_lock lock(state_->mutex);
  return state_->addresses.OwnerOf(address);
}

bool Kernel::IsResident(KernelHandle owner) const {
  const std::scoped_lock lock(state_->mutex);
  return state_->memory.IsResident(owner);
}

bool Kernel::ReadGpuMemory(GpuAddress address, std::span<std::byte> bytes) const {
  const std::scoped_lock lock(state_->mutex);
  // When this is false, the front of `bytes` may already hold what was readable.
  return state_->addresses.Read(address, bytes);
}

std::vector<KernelHandle> Kernel::AllocationsOf(RuntimeHandle resource) const {
  const std::scoped_lock lock(state_->mutex);
  return state_->memory.AllocationsOf(resource);
}

std::vector<std::byte> Kernel::PrivateDataOf(KernelHandle allocation) const {
  const std::scoped_lock lock(state_->mutex);
  return state_->memory.PrivateDataOf(allocation);
}

bool Kernel::IsLocked(KernelHandle allocation) const {
  const std::scoped_lock lock(state_->mutex);
  return state_->memory.IsLocked(allocation);
}

KernelHandle Kernel::OpenAllocation(KernelHandle allocation, RuntimeHandle resource) {
  const std::scoped_lock lock(state_->mutex);
  return state_->memory.Open(allocation, resource);
}

}  // namespace qor::host
