// Contexts and submissions in the kernel stand-in. Each context runs its work in order.
#include "host/kernel/scheduler.h"

#include "host/kernel/kernel.h"

#include <algorithm>
#include <cstring>
#include <ranges>

namespace qor::host {
namespace {

// The reference whose two patch locations carry the halves of a fence value in their allocation offsets.
constexpr u32 kFenceValueReference = 78;
// A buffer that a table location names holds a submission table, and chunk locations name the allocations of its
// command chunks, in the table's order.
constexpr u32 kChunkReference = 143;
// One location of this kind is enough to make ChunksOf report a table; its allocation index is not
// looked at.
constexpr u32 kChunkTableReference = 150;

// The adapter information gives each engine its own index as its ordinal.
gpu::Engine EngineOf(u32 nodeOrdinal) {
  // Only 0, 4 and 7 are singled out. Any other ordinal counts as a compute engine, so a further
  // copy engine would have to be added here.
  if (nodeOrdinal == 0) return gpu::Engine::Graphics;
  return nodeOrdinal == 4 || nodeOrdinal == 7 ? gpu::Engine::Copy : gpu::Engine::Compute;
}

bool IsWellFormed(const SubmitCommandArgs& args) {
  const SubmissionTable* table = args.privateData;
  // The order of the tests matters. The pointer is checked before it is followed, the header's
  // size before the version and chunk count are read, and the count's limit before Size is worked
  // out from it.
  return args.contextCount == 1 && args.commandBytes % sizeof(u32) == 0 && table &&
         args.privateDataSize >= SubmissionTable::kHeaderBytes && table->version == SubmissionTable::kVersion &&
         table->chunkCount <= SubmissionTable::kMaxChunks && table->Size() <= args.privateDataSize;
}

template <typename T>
void Resize(std::vector<T>& buffer, bool asked, size_t size) {
  // At least one element, so that data() gives a usable pointer even when the driver asked for
  // nothing.
  if (asked) buffer.resize(std::max<size_t>(size, 1));
}

}  // namespace

template <typename Args>
Scheduler::Context* Scheduler::NewContext(Args& args) {
  // All checks come before the handle is drawn, so a refused request leaves no context behind.
  if (args.nodeOrdinal == kNoNodeOrdinal || !args.privateData || args.privateDataSize != sizeof(ContextPrivateData)) {
    log_.NoteMisuse("a context is asked for without an engine or without private data");
    return nullptr;
  }
  args.context = log_.NewHandle();
  Context& context = contexts_[args.context];
  context.engine = EngineOf(args.nodeOrdinal);
  context.rendersNothing = args.flags.Has(CreateContextFlag::NullRendering);
  return &context;
}

HResult Scheduler::CreateVirtualContext(CreateVirtualContextArgs& args) {
  return NewContext(args) ? HResult::Ok : HResult::InvalidArg;
}

HResult Scheduler::CreateContext(CreateContextArgs& args) {
  Context* context = NewContext(args);
  if (!context) return HResult::InvalidArg;
  // Sizes come in bytes and are kept in dwords, rounded down: 4098 bytes become 1024 dwords, and
  // the driver is told 4096 below.
  Resize(context->commandBuffer, true, args.privateData->commandBufferBytes / sizeof(u32));
  Resize(context->allocationList, true, args.privateData->allocationListEntries);
  Resize(context->patchList, true, args.privateData->patchListEntries);
  args.commandBuffer = context->commandBuffer.data();
  args.commandBufferBytes = u32(context->commandBuffer.size() * sizeof(u32));
  args.allocationList = context->allocationList.data();
  args.allocationListEntries = u32(context->allocationList.size());
  args.patchList = context->patchList.data();
  args.patchListEntries = u32(context->patchList.size());
  return HResult::Ok;
}

HResult Scheduler::DestroyContext(const DestroyContextArgs& args) {
  const Context* context = FindContext(args.context);
  if (!context) return HResult::InvalidArg;
  // Work still queued gets its chance to run first, even while completion is held.
  // CompleteOneSubmission may pick other contexts' work on the way. It returns false once nothing
  // can run, and whatever is then left, such as work waiting for a fence, goes with the context.
  while (!context->queue.empty() && CompleteOneSubmission()) {
  }
  contexts_.erase(args.context);
  gpu_.DestroyContext(args.context);
  return HResult::Ok;
}

HResult Scheduler::SubmitCommand(const SubmitCommandArgs& args) {
  // Must come before contexts[0] is read, as it also makes sure that there is exactly one context.
  if (!IsWellFormed(args)) return log_.Misuse("a submission is malformed");
  Context* context = FindContext(args.contexts[0]);
  if (!context) return HResult::InvalidArg;
  // A null-rendering context accepts the submission and queues nothing.
  if (context->rendersNothing) return HResult::Ok;

  gpu::Submission preamble{args.contexts[0], context->engine, {}, {}};
  gpu::Submission submission = preamble;
  submission.commands = {args.commands, args.commandBytes};
  // The main commands come from the arguments, so the table is searched only for the constant
  // engine's chunks. A preamble chunk goes to a submission of its own, any other joins the main
  // one.
  for (u32 i = 0; i < args.privateData->chunkCount; ++i) {
    const ChunkDescriptor& chunk = args.privateData->chunks[i];
    if (!chunk.flags.Has(ChunkFlag::ConstantEngine)) continue;
    (chunk.flags.Has(ChunkFlag::Preamble) ? preamble : submission).constantCommands = {chunk.address,
                                                                                       chunk.commandBytes};
  }
  // Captured by value: the private data belongs to the caller and may be gone when a held
  // submission runs, so only the addresses and sizes taken from it are kept.
  const auto run = [=, this] {
    if (preamble.constantCommands.sizeInBytes != 0) Execute(preamble);
    Execute(submission);
    return true;
  };
  // The flag marks the work as a submission, which is what holdCompletion holds back.
  Enqueue(*context, {run, true});
  return HResult::Ok;
}

// The commands hold virtual addresses already, so the only patch locations that matter are those of the fence.
HResult Scheduler::Render(RenderArgs& args) {
  Context* context = FindContext(args.context);
  if (!context) return HResult::InvalidArg;
  const std::span<const std::byte> buffer = std::as_bytes(std::span(context->commandBuffer));
  // Added in 64 bits, since in 32 bits an offset of 0xFFFFFFFC and 8 bytes would wrap to 4 and
  // pass.
  if (u64{args.commandOffset} + args.commandBytes > buffer.size() ||
      args.allocationCount > context->allocationList.size() || args.patchCount > context->patchList.size()) {
    return log_.Misuse("a submission is longer than its buffers");
  }
  const std::span<const std::byte> written = buffer.subspan(args.commandOffset, args.commandBytes);
  if (renderObserver) {
    RenderedLists lists;
    for (const AllocationListEntry& entry : std::span(context->allocationList).first(args.allocationCount))
      lists.allocations.push_back(entry.allocation);
    for (const PatchLocation& patch : std::span(context->patchList).first(args.patchCount)) {
      // Made relative to the commands of this call: with the commands at offset 256, a patch at
      // 264 is reported as 8.
      lists.patchedBytes.push_back(patch.patchOffset - args.commandOffset);
      lists.patches.push_back(patch);
    }
    renderObserver(lists);
  }
  if (!context->rendersNothing) {
    // An empty list is not the same as none: it still means that the buffer holds a table, and
    // EnqueueChunks then expects no command chunks in it.
    if (std::optional<std::vector<KernelHandle>> chunks = ChunksOf(*context, args)) {
      if (const HResult result = EnqueueChunks(*context, args.context, written, *chunks); Failed(result)) {
        return result;
      }
    } else {
      EnqueueCommands(*context, args.context, written);
    }
  }
  // Queued behind the commands, so the fence value appears only after they have run. A
  // null-rendering context gets here too, and whoever waits for its fence is released.
  Enqueue(*context, FenceWritesOf(*context, args));
  // Last, because growing a buffer may move it, and `written` and the lists read above point into
  // the old place.
  HandBackBuffers(*context, args);
  return HResult::Ok;
}

// The buffer holds a table of chunks, each of which must lie in the allocation at its chunk location.
HResult Scheduler::EnqueueChunks(Context& context, ContextHandle handle, std::span<const std::byte> written,
                                 const std::vector<KernelHandle>& chunks) {
  SubmissionTable table;
  if (written.size() < SubmissionTable::kHeaderBytes) return log_.Misuse("a chunk table is cut short");
  // The buffer may end after the last used descriptor, so no more is copied than was written.
  std::memcpy(&table, written.data(), std::min(written.size(), sizeof(table)));
  // Counted before the table has been validated, hence the cap on chunkCount. Each chunk of
  // commands needs one allocation: a table with three chunks, two of them commands, must come with
  // two chunk locations.
  const u32 commandChunks =
      u32(std::ranges::count_if(std::span(table.chunks).first(std::min(table.chunkCount, SubmissionTable::kMaxChunks)),
                                [](const ChunkDescriptor& chunk) { return chunk.type == ChunkType::Commands; }));
  if (table.version != SubmissionTable::kVersion || table.chunkCount > SubmissionTable::kMaxChunks ||
      table.Size() > written.size() || commandChunks != chunks.size()) {
    return log_.Misuse("a chunk table does not match its chunk locations");
  }
  // Found now: a chunk that is deallocated before its turn stays in memory until the work submitted before is done.
  std::vector<std::span<std::byte>> commands;
  for (const ChunkDescriptor& chunk : std::span(table.chunks).first(table.chunkCount)) {
    if (chunk.type != ChunkType::Commands) continue;
    // The number of chunks collected so far is the index of the next allocation, so chunks of
    // other types use none up.
    const std::span<std::byte> contents = memory_.Contents(chunks[commands.size()]);
    if (chunk.commandBytes > contents.size()) return log_.Misuse("a chunk is shorter than its commands");
    commands.push_back(contents.first(chunk.commandBytes));
  }
  // Takes the table by value and the context by handle and engine, as the driver refills the
  // buffer after this call. Returning early above has queued nothing.
  Enqueue(context, {[this, handle, engine = context.engine, table, commands = std::move(commands)] {
                      return RunChunks(handle, engine, table, commands);
                    },
                    true});
  return HResult::Ok;
}

// The commands are copied now and mapped for as long as they run.
void Scheduler::EnqueueCommands(Context& context, ContextHandle handle, std::span<const std::byte> written) {
  // Mutable, because mapping needs writable bytes and a plain lambda's captured vector would be
  // const. The runtime overwrites the command buffer after Render, hence the copy.
  auto run = [this, handle, engine = context.engine, commands = std::vector(written.begin(), written.end())]() mutable {
    const GpuAddress address = addresses_.NewRange(commands.size(), kGpuPageSize);
    // Mapped under the context's own handle. Handles are unique across all kinds of object, so
    // UnmapOwner afterwards removes these commands and no allocation's memory.
    addresses_.Map(address, commands, KernelHandle(handle));
    Execute({handle, engine, {address, u32(commands.size())}, {}});
    addresses_.UnmapOwner(KernelHandle(handle));
    return true;
  };
  Enqueue(context, {std::move(run), true});
}

// The runtime writes the next submission into the buffers that the call hands back, grown where it asked.
void Scheduler::HandBackBuffers(Context& context, RenderArgs& args) {
  // A buffer whose flag is not set keeps its size and contents; its pointer and size are handed
  // back all the same.
  Resize(context.commandBuffer, args.flags.Has(RenderFlag::ResizeCommandBuffer),
         args.newCommandBufferBytes / sizeof(u32));
  Resize(context.allocationList, args.flags.Has(RenderFlag::ResizeAllocationList), args.newAllocationListEntries);
  Resize(context.patchList, args.flags.Has(RenderFlag::ResizePatchList), args.newPatchListEntries);
  args.newCommandBuffer = context.commandBuffer.data();
  args.newCommandBufferBytes = u32(context.commandBuffer.size() * sizeof(u32));
  args.newAllocationList = context.allocationList.data();
  args.newAllocationListEntries = u32(context.allocationList.size());
  args.newPatchList = context.patchList.data();
  args.newPatchListEntries = u32(context.patchList.size());
}

std::optional<std::vector<KernelHandle>> Scheduler::ChunksOf(const Context& context, const RenderArgs& args) const {
  bool isTable = false;
  std::vector<KernelHandle> chunks;
  for (const PatchLocation& patch : std::span(context.patchList).first(args.patchCount)) {
    const u32 kind = PatchLocation::kReferenceKind.Get(patch.slotId);
    isTable |= kind == kChunkTableReference;
    // An index outside the list is skipped without a message here, since FenceWritesOf reports it
    // for the same call. In a table submission the missing chunk also shows as a count that does
    // not match.
    if (kind == kChunkReference && patch.allocationIndex < args.allocationCount) {
      const KernelHandle allocation = context.allocationList[patch.allocationIndex].allocation;
      if (allocation != 0) chunks.push_back(allocation);
    }
  }
  return isTable ? std::optional(std::move(chunks)) : std::nullopt;
}

// The constant engine's chunks run with the main one, its preamble alone before them.
bool Scheduler::RunChunks(ContextHandle handle, gpu::Engine engine, const SubmissionTable& table,
                          std::span<const std::span<std::byte>> commands) {
  gpu::Submission preamble{handle, engine, {}, {}};
  gpu::Submission submission = preamble;
  // `next` moves only on chunks of commands, in step with how EnqueueChunks collected them.
  for (u32 next = 0; const ChunkDescriptor& chunk : std::span(table.chunks).first(table.chunkCount)) {
    if (chunk.type != ChunkType::Commands) continue;
    const std::span<std::byte> contents = commands[next++];
    const GpuAddress address = addresses_.NewRange(contents.size(), kGpuPageSize);
    // All chunks are mapped before the first Execute, as the main commands and the constant
    // engine's run in one submission and both must be visible by then.
    addresses_.Map(address, contents, KernelHandle(handle));
    const gpu::CommandBuffer range{address, u32(contents.size())};
    if (!chunk.flags.Has(ChunkFlag::ConstantEngine)) {
      submission.commands = range;
    } else {
      (chunk.flags.Has(ChunkFlag::Preamble) ? preamble : submission).constantCommands = range;
    }
  }
  if (preamble.constantCommands.sizeInBytes != 0) Execute(preamble);
  Execute(submission);
  // One call removes every range mapped in the loop, because they share the context's handle as
  // owner.
  addresses_.UnmapOwner(KernelHandle(handle));
  return true;
}

Scheduler::Work Scheduler::FenceWritesOf(const Context& context, const RenderArgs& args) {
  std::vector<std::pair<std::byte*, u32>> writes;
  for (const PatchLocation& patch : std::span(context.patchList).first(args.patchCount)) {
    if (patch.allocationIndex >= args.allocationCount) {
      log_.NoteMisuse("a patch location names no entry of the allocation list");
      continue;
    }
    const KernelHandle allocation = context.allocationList[patch.allocationIndex].allocation;
    if (allocation == 0 || PatchLocation::kReferenceKind.Get(patch.slotId) != kFenceValueReference) continue;
    if (const std::span<std::byte> contents = memory_.Contents(allocation); !contents.empty()) {
      // Each location carries 32 bits of the value in its offset field, and its sub-index counts
      // dwords: sub-index 3 writes four bytes at byte 12 of the allocation. A 64-bit value
      // therefore takes two locations.
      writes.emplace_back(&contents[PatchLocation::kSubIndex.Get(patch.slotId) * sizeof(u32)], patch.allocationOffset);
    }
  }
  // Not marked as a submission, so it runs even while completion is held, once the commands queued
  // before it are done.
  return {[writes] {
    for (const auto& [place, value] : writes) std::memcpy(place, &value, sizeof(value));
    return true;
  }};
}

// Paging has a queue of its own, which here is never behind the context's: the fence alone says when to start.
HResult Scheduler::UpdateGpuAddress(const UpdateGpuAddressArgs& args) {
  Context* context = FindContext(args.context);
  // Both handles are looked up before the test, so one call reports both if both are unknown.
  const SyncObjectPtr fence = FindSyncObject(args.fence, SyncObjectType::MonitoredFence);
  if (!context || !fence) return HResult::InvalidArg;
  if (addressUpdateObserver) addressUpdateObserver({args.operations, args.operationCount});
  // The operations are copied, since the caller's array need only last for the call. The fence is
  // held by its pointer, so the work does not have to look its handle up again later.
  Enqueue(*context, {[=, this, operations = std::vector(args.operations, args.operations + args.operationCount)] {
    // Returning false leaves the work at the front of its queue to be tried again, and everything
    // behind it in this context waits too. NoHazard skips the wait.
    if (!args.flags.Has(UpdateGpuAddressFlag::NoHazard) && !fence->HasReached(args.fenceValue)) return false;
    for (const GpuAddressOperation& operation : operations) memory_.Apply(operation);
    // The request waits for one value and signals the next: with fenceValue 6 it starts at 6 and
    // sets 7 when the operations are applied.
    fence->Set(args.fenceValue + 1);
    return true;
  }});
  return HResult::Ok;
}

void Scheduler::Advance() {
  // Each true answer stands for one submission run, so the loop goes on until the queues are empty
  // or blocked. With completion held the answer is false at once, after the other work has run.
  while (RunUntilSubmission(!holdCompletion)) {
  }
  // Needed even if nothing ran: the call may have retired memory that no queued work is using.
  ReleaseFinishedMemory();
}

void Scheduler::Enqueue(Context& context, Work work) {
  // One numbering for all contexts, so that ReleaseFinishedMemory can compare work across queues.
  work.number = issuedWork_++;
  context.queue.push_back(std::move(work));
}

void Scheduler::ReleaseFinishedMemory() {
  // Work is numbered as it is queued, so the front of a queue is its oldest. With fronts 4 and 7
  // and ten issued, the oldest pending is 4; with all queues empty it equals the number issued.
  u64 oldestPending = issuedWork_;
  for (const auto& [handle, context] : contexts_) {
    if (!context.queue.empty()) oldestPending = std::min(oldestPending, context.queue.front().number);
  }
  memory_.ReleaseRetired(issuedWork_, oldestPending);
}

bool Scheduler::CompleteOneSubmission() {
  const bool ran = RunUntilSubmission(true);
  // Runs what the submission has unblocked, such as the fence writes queued behind it, but stops
  // short of another submission.
  RunUntilSubmission(false);
  return ran;
}

bool Scheduler::RunUntilSubmission(bool maySubmit) {
  const auto runContext = [this, maySubmit](Context& context, bool& progress) {
    while (!context.queue.empty()) {
      const bool isSubmission = context.queue.front().isSubmission;
      // A held submission is not even tried. Work that cannot run yet ends this context's turn,
      // which keeps its order.
      if ((isSubmission && !maySubmit) || !context.queue.front().tryRun()) break;
      // Removed only after it has run, as the function being called lives in the queue.
      context.queue.pop_front();
      ReleaseFinishedMemory();
      if (isSubmission) return true;
      progress = true;
    }
    return false;
  };
  // Work in one context may set a fence that a context visited earlier is waiting for, so the
  // contexts are gone over until a whole pass runs nothing.
  for (bool progress = true; progress;) {
    progress = false;
    if (newestContextsFirst) {
      for (auto& entry : std::views::reverse(contexts_)) {
        if (runContext(entry.second, progress)) return true;
      }
    } else {
      for (auto& entry : contexts_) {
        if (runContext(entry.second, progress)) return true;
      }
    }
  }
  return false;
}

void Scheduler::Execute(const gpu::Submission& submission) {
  // Called before the GPU runs, so the observer sees memory as the commands will find it.
  if (observer) observer(submission);
  const std::optional<gpu::Fault> fault = gpu_.Run(submission);
  if (!fault) return;
  log_.Report(fault->message);
  // Semaphores are left as they are; only monitored fences are released by a fault.
  for (const auto& [handle, object] : syncObjects_) {
    if (object->type == SyncObjectType::MonitoredFence) object->Set(~u64{0});
  }
}

Scheduler::Context* Scheduler::FindContext(ContextHandle handle) {
  if (const auto it = contexts_.find(handle); it != contexts_.end()) return &it->second;
  // Reports the miss itself, so callers just return InvalidArg without a message of their own.
  log_.NoteUnknown("context", handle);
  return nullptr;
}

void Scheduler::ListLiveObjects(std::vector<std::string>& lines) const {
  for (const auto& [handle, context] : contexts_) lines.push_back("context " + std::to_string(handle));
  for (const auto& [handle, fence] : pagingFences_) lines.push_back("paging queue " + std::to_string(handle));
  for (const auto& [handle, object] : syncObjects_) {
    lines.push_back((object->type == SyncObjectType::Semaphore ? "semaphore " : "fence ") + std::to_string(handle));
  }
}

}  // namespace qor::host
