// Making room in a command stream, and submitting its buffers.
#include "driver/memory/stream/cmd_stream.h"

#include "driver/memory/vid_mem_manager.h"
#include "driver/services/adapter.h"
#include "driver/services/ddi_device.h"
#include "driver/services/settings/settings_block.h"
#include "driver/services/trace/trace.h"

namespace qor {
namespace {

// Stops at 0 where plain unsigned subtraction would wrap to a huge count: Less(3, 5) is 0.
constexpr u32 Less(u32 count, u32 taken) { return count - std::min(count, taken); }

// What a patch location's offset counts from.
u64 PatchOrigin(const GpuAllocation& allocation, ReferenceKind kind) {
  // The two shifted kinds carry addresses in units of 256 bytes, so the origin is scaled alike: a
  // base of 0x10000 counts as 0x100.
  constexpr u32 kBaseShift = 8;
  if (IsAddresslessReferenceKind(kind)) return 0;
  const bool shifted = kind == ReferenceKind::ShiftedBase83 || kind == ReferenceKind::ShiftedBase86;
  return allocation.GetBaseGpuAddress() >> (shifted ? kBaseShift : 0);
}

}  // namespace

CmdStream::CmdStream(StreamOwner& device, const StreamDesc& desc)
    : device_(device),
      desc_(desc),
      fence_(device),
      semaphores_(device.Device(), desc_),
      requiredModes_(desc.initialModes) {}

// The stream's work is complete, so the context signals neither its fence nor its semaphores any more.
CmdStream::~CmdStream() {
  fence_.Release();
  semaphores_.Destroy();
  // Null when Init could not create a manager. The context goes before the manager that contains
  // it.
  if (chunks_) chunks_->Context().Destroy();
  chunks_.reset();
}

HResult CmdStream::Init() {
  chunks_ = CmdStreamChunkManager::Create(*this);
  if (!chunks_) return HResult::OutOfMemory;
  QOR_TRY(
      fence_.Init(desc_.contextKind == ContextKind::Normal && device_.Device().GetAdapter().Has(AdapterCap::Fences)));
  // Anything but 0 makes SubmitWithFence write the fence as commands at the end of the buffer. It
  // is settled before UpdateHeldRoom, because the held room includes these dwords.
  if (desc_.chunkSubmit && device_.HasVirtualAddressing()) fenceDwords_ = GetFenceWriteDwords();
  QOR_TRY(CreateSyncObjects());
  UpdateHeldRoom();
  return BeginBuffer();
}

HResult CmdStream::Reset() {
  requiredModes_ = desc_.initialModes;
  emittedModes_ = {};
  closingRoom_ = {};
  peerFences_ = {};
  busyCount_ = 0;
  UpdateHeldRoom();
  // The modes and rooms above are already cleared when this fails, and the open buffer then stays
  // as it was.
  QOR_TRY(chunks_->Reset());
  QOR_TRY(ResetState());
  return BeginBuffer();
}

HResult CmdStream::UseChunkManager(Owned<CmdStreamChunkManager> manager) {
  if (!manager) return HResult::InvalidArg;
  // Sends what is open through the old manager, which the next line destroys.
  Flush(FlushReason::Application);
  chunks_ = std::move(manager);
  return BeginBuffer();
}

// The held room is left out, so callers can't use up what the fence and the closing of modes need.
// With 100 dwords left and 12 held, the answer is 88.
u32 CmdStream::FreeDwords(SubStream subStream) const {
  return Less(chunks_->Area(subStream).FreeDwords(), held_.dwords[ToUnderlying(subStream)]);
}

// Counts in the caller's units, by the same sums as FindShortage. With 100 allocations and 90
// patches free, 8 held and 4 per reserved entry: min(99, 88) - 8 = 80, so 20 can be reserved.
u32 CmdStream::FreeEntries() const {
  const ReferenceLists* lists = chunks_->Lists();
  if (!lists) return UINT32_MAX;
  return Less(std::min(Less(lists->FreeAllocations(), 1), Less(lists->FreePatches(), kFencePatchEntries)),
              HeldEntries()) /
         entriesPerReserved_;
}

u32 CmdStream::HeldEntries() const { return Less(held_.entries, chunks_->ReleasedEntries()); }

u32 CmdStream::UsedEntries() const {
  const ReferenceLists* lists = chunks_->Lists();
  return lists ? std::max(lists->AllocationCount(), lists->PatchCount()) : 0;
}

// Without lists, or with no entries asked for, only dwords can be short. One allocation entry and
// two patches stay free for the fence that SubmitWithFence may reference.
Flags<Shortage> CmdStream::FindShortage(u32 dwords, u32 entries, SubStream subStream) const {
  Flags<Shortage> shortage;
  shortage.Set(Shortage::Dwords, dwords > FreeDwords(subStream));
  if (const ReferenceLists* lists = chunks_->Lists(); lists && entries != 0) {
    const u32 needed = entries * entriesPerReserved_ + HeldEntries();
    shortage.Set(Shortage::PatchEntries, needed + kFencePatchEntries > lists->FreePatches());
    shortage.Set(Shortage::AllocationEntries, needed + 1 > lists->FreeAllocations());
  }
  return shortage;
}

// A full allocation list outranks a full patch list as the reason, and both together count as one
// list overflow. AdaptChunkSizes later reads these counts.
void CmdStream::FlushForRoom(Flags<Shortage> shortage, SubStream subStream) {
  FlushReason reason = FlushReason::CommandsFull;
  if (shortage.Has(Shortage::PatchEntries)) reason = FlushReason::PatchListFull;
  if (shortage.Has(Shortage::AllocationEntries)) reason = FlushReason::AllocationListFull;
  overflowCounts_[ToUnderlying(subStream)] += shortage.Has(Shortage::Dwords);
  listOverflowCount_ += reason != FlushReason::CommandsFull;
  // References alone can fill the lists.
  if (UsedEntries() > entriesAtBegin_) PadIfEmpty();
  Flush(reason, subStream);
}

// The answer tells what was lacking before the flush, not whether the room is there now; GetSpace
// checks that again.
Flags<Shortage> CmdStream::Reserve(u32 dwords, u32 entries, SubStream subStream) {
  const Flags<Shortage> shortage = FindShortage(dwords, entries, subStream);
  if (!shortage.Empty()) FlushForRoom(shortage, subStream);
  if (!PendingModes().Empty()) EmitPendingPreambles(dwords, entries, subStream);
  return shortage;
}

Flags<Shortage> CmdStream::ReserveAllSubStreams(const StreamRoom& room) {
  if (desc_.adaptiveSizes) {
    StreamRoom whole = room;
    // Converts to real list entries, including those that a new buffer starts with. Reserving 10
    // at 4 each, with 1 at the start, needs 40 + 1 + 2 = 43.
    whole.entries = room.entries * entriesPerReserved_ + entriesAtBegin_ + kFencePatchEntries;
    whole += held_;
    // Only a submission brings buffers of the new sizes.
    if (chunks_->EnsureCapacity(whole)) PadIfEmpty();
  }
  Flags<Shortage> shortage = Reserve(room.dwords[0], room.entries);
  for (u32 i = 1; i < desc_.subStreamCount; ++i) shortage |= Reserve(room.dwords[i], 0, SubStream(i));
  return shortage;
}

void CmdStream::AdaptChunkSizes(u32 threshold) {
  if (!desc_.adaptiveSizes) return;
  for (u32 i = 0; i < desc_.subStreamCount; ++i) {
    // The count restarts even when nothing grows. With a threshold of 2, a third overflow since
    // the last call is what grows the buffer.
    if (std::exchange(overflowCounts_[i], 0) > threshold) chunks_->GrowSubStream(i);
  }
  if (std::exchange(listOverflowCount_, 0) > threshold) chunks_->GrowLists();
}

std::span<u32> CmdStream::GetSpace(u32 dwords, u32 entries, SubStream subStream) {
  Reserve(dwords, entries, subStream);
  // A preamble may have taken more than the device reckoned with.
  if (dwords > FreeDwords(subStream)) Reserve(dwords, entries, subStream);
  if (dwords <= FreeDwords(subStream)) return {WritePointer(subStream), dwords};
  ReportError(HResult::OutOfMemory);
  return {};
}

void CmdStream::AddAllocationReference(GpuAllocation* allocation, AllocationReference reference) {
  if (!allocation) return;
  // Turns an address into an offset: 0x10040 in an allocation based at 0x10000 becomes 0x40.
  if (TakesAddresses()) reference.address -= PatchOrigin(*allocation, reference.kind);
  // Peers are noted only for a new entry, since a repeated reference adds no allocation to the
  // buffer.
  if (chunks_->AddAllocationEntry(allocation, reference)) NotePeerFences(*allocation);
}

bool CmdStream::TakesAddresses() const { return !desc_.chunkSubmit && device_.Memory().Paging().IsEnabled(); }

bool CmdStream::SetOfferPriority(u32 listIndex, OfferPriority priority) {
  AllocationListEntry* entry = chunks_->Lists() ? chunks_->Lists()->Entry(listIndex) : nullptr;
  if (entry) AllocationListEntry::kOfferPriority.Set(entry->flags, priority);
  return entry != nullptr;
}

// Flush submits nothing for an empty buffer, so one dword of padding makes it count. Held room is
// never spent on it, and a buffer without other room stays empty.
void CmdStream::PadIfEmpty() {
  if (!chunks_->IsEmpty() || FreeDwords() == 0) return;
  WritePadding({WritePointer(), 1});
  Advance(1);
}

bool CmdStream::Flush(FlushReason reason, SubStream subStream) {
  if (contextClosed_) return false;
  TraceEvent(TraceId::CmdBufferFlush, desc_.engine, subStream, reason);
  // Closing the modes may still write commands, so it comes before the test for emptiness and
  // before the submission.
  InvalidatePreambles(emittedModes_);

  const LockGuard guard(device_.Streams().StreamLock());
  // Taken now because submitting advances the open id.
  const u32 closedId = OpenFenceId();
  const bool submits = !chunks_->IsEmpty() && desc_.contextKind != ContextKind::NeverSubmits;
  if (submits) {
    Submit();
  } else if (chunks_->IsEmpty() && hasBuffer_) {
    // The empty buffer stays open under the same fence id. When the last begin failed, control
    // goes on instead, so that BeginBuffer is tried again.
    return false;
  } else {
    fence_.Advance(false);
  }
  if (const HResult result = BeginBuffer(); Failed(result)) ReportError(result);
  // Every stream that got this far keeps a fence; one that the GPU does not write counts as passed at once.
  if (submits && device_.Settings().flushWaitsForFence) (void)fence_.Wait(closedId);
  return submits;
}

bool CmdStream::FlushAlways(FlushReason reason) {
  PadIfEmpty();
  return Flush(reason);
}

bool CmdStream::FlushWithReference(GpuAllocation& allocation) {
  const std::span<u32> space = GetSpace(1, 1);
  WritePadding(space);
  Advance(u32(space.size()));
  // The reference patches the allocation's start.
  AddAllocationReference(&allocation, {.kind = ReferenceKind::Presented,
                                       .address = TakesAddresses() ? allocation.GetBaseGpuAddress() : 0});
  return Flush(FlushReason::Present);
}

HResult CmdStream::WaitForFence(u32 fenceId) {
  // The open buffer's fence can't pass until that buffer is submitted; earlier ones need no flush.
  if (fenceId == OpenFenceId()) FlushForWait();
  return fence_.Wait(fenceId);
}

// What the stream holds goes to the kernel before its context does.
void CmdStream::CloseKernelContext() {
  // Must precede contextClosed_, which makes Flush return at once.
  Flush(FlushReason::Sibling);
  (void)WaitUntilIdle();
  if (desc_.chunkSubmit) chunks_->ReleaseChunks();
  chunks_->Context().Destroy();
  // Leaves no room and no pointers into memory of the destroyed context.
  for (u32 i = 0; i < kSubStreamCount; ++i) chunks_->Area(SubStream(i)) = {};
  hasBuffer_ = false;
  contextClosed_ = true;
}

// Only a context that cannot be made again fails. A buffer that cannot begin is reported, as after a flush, and the
// next reservation begins one.
HResult CmdStream::ReopenKernelContext() {
  QOR_TRY(chunks_->RecreateContext());
  contextClosed_ = false;
  if (const HResult result = BeginBuffer(); Failed(result)) ReportError(result);
  return HResult::Ok;
}

HResult CmdStream::BeginBuffer() {
  const HResult result = chunks_->Begin();
  hasBuffer_ = Succeeded(result);
  // The baseline for FlushForRoom: only entries beyond it are references added since the buffer
  // began.
  entriesAtBegin_ = UsedEntries();
  return result;
}

// Runs under the stream lock that Flush takes. The fence advances only after AfterSubmit, so every
// step here names the same buffer by OpenFenceId.
void CmdStream::Submit() {
  busyCount_.fetch_add(1);
  semaphores_.BeforeSubmit(Context(), OpenFenceId());
  WaitForPeers();
  lastWaitFenceId_ = OpenFenceId();
  const HResult result = SubmitWithFence();
  if (Failed(result)) ReportError(result);
  semaphores_.AfterSubmit(Context(), OpenFenceId());
  fence_.Advance(Succeeded(result));
  busyCount_.fetch_sub(1);
}

HResult CmdStream::SubmitWithFence() {
  const u64 value = fence_.OpenValue();
  if (fenceDwords_ != 0) {
    // Tests the raw room, not FreeDwords(), because this write is what the held dwords were kept
    // for.
    if (chunks_->Area(SubStream::Main).FreeDwords() < fenceDwords_) return HResult::OutOfMemory;
    WriteFenceWrite({WritePointer(), fenceDwords_}, value, fence_.Address());
    Advance(fenceDwords_);
    return chunks_->Submit();
  }
  // The 64-bit value travels as two patches on one allocation: 0x100000002 gives 2 here and 1 at
  // subIndex 1. Going straight to the manager keeps AddAllocationReference from subtracting a base
  // address from it.
  chunks_->AddAllocationEntry(fence_.Allocation(), {.kind = ReferenceKind::FenceValue, .address = Low32(value)});
  chunks_->AddAllocationEntry(fence_.Allocation(),
                              {.kind = ReferenceKind::FenceValue, .address = High32(value), .subIndex = 1});
  QOR_TRY(chunks_->Submit());
  // The commands reached the kernel, so the buffer counts as submitted whatever the signal answers: a buffer that
  // counted as finished at once would let its memory be used again while the GPU still reads it. Without its own
  // signal it finishes with the next buffer that signals.
  if (device_.HasVirtualAddressing()) (void)fence_.SignalFromGpu(Context().Handle());
  return HResult::Ok;
}

void CmdStream::ReportError(HResult error) const { device_.Device().SetError(error); }

}  // namespace qor
