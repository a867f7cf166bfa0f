// Choosing and committing the slices of a renamable allocation.
#include "driver/memory/allocation/renamable_allocation.h"

#include "driver/memory/vid_mem_manager.h"
#include "driver/services/settings/settings_block.h"
#include "driver/services/trace/trace.h"

namespace qor {

// Gives memory that the CPU keeps rewriting a fresh slice at each rename, while the GPU may still
// read older ones. The slice chosen last is newest_, which Map writes; target_ and
// committedOffset_ tell the one applied last. A new buffer waits in chosen_ until ApplyRename
// makes it the target; the old target goes through Retire to the free queue, where NextBuffer
// finds it again. Rename applies its choice at once, unless the caller takes a record to apply
// later.
HResult RenamableGpuAllocation::Init(const AllocationDescriptor& descriptor) {
  const SettingsBlock& settings = manager_.Settings();
  size_ = descriptor.size;
  // A size of 100 with an alignment of 64 gives slices of 128 bytes; an alignment of 0 counts as
  // 1.
  sliceSize_ = u32(AlignUp(size_, std::max(descriptor.alignment, 1u)));
  bufferDescriptor_ = descriptor;
  bufferDescriptor_.flags.Clear(AllocationFlag::Renamable | AllocationFlag::RenameInChunks);
  // A chunk pays only if it holds at least two slices. The product is taken in 64 bits so that it
  // cannot wrap.
  if (descriptor.flags.Has(AllocationFlag::RenameInChunks) && 2 * u64{sliceSize_} <= settings.renameChunkSize) {
    bufferDescriptor_.size = settings.renameChunkSize;
  }
  budget_ =
      descriptor.flags.Has(AllocationFlag::LargeRenameBudget) ? settings.renameBudgetLarge : settings.renameBudget;

  target_.reset(NewBuffer());
  newest_.buffer = target_.get();
  // Cleared only after the first buffer exists, so that it alone gets the caller's layout and
  // extra bytes.
  bufferDescriptor_.layout = nullptr;
  bufferDescriptor_.extraBytes = {};
  bufferDescriptor_.usageFlags.Set(UsageFlag::LaterRenameBuffer);
  return target_ ? HResult::Ok : HResult::OutOfMemory;
}

RenamableGpuAllocation::~RenamableGpuAllocation() {
  // After a failed Init there is no buffer to give back.
  if (!target_) return;
  // Must come before the releases, since the mapped buffer may be one of those in chosen_.
  if (mapped_) Unmap();
  while (!freeBuffers_.Empty()) ReleaseAllocation(freeBuffers_.Pop());
  for (GpuAllocation* buffer : chosen_) ReleaseAllocation(buffer);
}

bool RenamableGpuAllocation::Rename(RenameRecord* record, Flags<RenameFlag> flags) {
  if (record) *record = {};
  // Succeeds with an empty record, which ApplyRename ignores.
  if (flags.Has(RenameFlag::OnlyIfBusy) && !target_->IsBusy()) return true;

  Flags<Warning> warnings;
  RenameRecord slice{newest_.buffer, newest_.offset + sliceSize_};
  if (u64{slice.offset} + sliceSize_ >= slice.buffer->GetSize()) {
    slice = {NextBuffer(flags, warnings), 0};
    // A buffer missing from chosen_ could never be applied, so when the list cannot take it, it is
    // retired and the rename goes on as if none had been found.
    if (slice.buffer && !chosen_.PushBack(slice.buffer)) {
      Retire(std::exchange(slice.buffer, nullptr));
      warnings.Set(Warning::CreationFailed);
    }
  }

  if (slice.buffer) {
    newest_ = slice;
    if (record) {
      *record = slice;
    } else {
      ApplyRename(slice);
    }
  } else if (flags.Has(RenameFlag::MayWait)) {
    target_->WaitUntilIdle();
  } else {
    warnings.Set(Warning::WouldWait);
  }
  if (!warnings.Empty())
    TraceEvent(TraceId::RenameWarning, warnings.Bits(), bufferCount_, bufferDescriptor_.size, this);
  // Only WouldWait is a failure; a rename that ran over budget or had to wait is traced but still
  // succeeds.
  return !warnings.Has(Warning::WouldWait);
}

GpuAllocation* RenamableGpuAllocation::NextBuffer(Flags<RenameFlag> flags, Flags<Warning>& warnings) {
  GpuAllocation* oldest = OldestFreeBuffer();
  // The queue is in order of retirement, so the front buffer is the likeliest to be idle and the
  // only one tested.
  const bool busy = oldest && oldest->IsBusy();
  if (!oldest || busy) {
    const bool avoidOpen = flags.Has(RenameFlag::AvoidOpenBuffers);
    if (budget_ < bufferDescriptor_.size) {
      warnings.Set(Warning::OverBudget);
      warnings.Set(Warning::AllBuffersPending, avoidOpen && !oldest && bufferCount_ >= 2);
    } else if (GpuAllocation* buffer = NewBuffer()) {
      return buffer;
    } else {
      warnings.Set(Warning::CreationFailed);
    }
    // Without a new buffer, a busy one is reused after a wait, unless there is none or the caller
    // avoids buffers that an open stream refers to.
    if (!oldest || (avoidOpen && oldest->IsReferencedByOpenStream())) return nullptr;
  }
  GpuAllocation* buffer = nullptr;
  {
    const LockGuard guard(freeBuffersLock_);
    buffer = freeBuffers_.Pop();
  }
  if (offerWhileQueued_) (void)buffer->Reclaim();
  if (busy) {
    buffer->WaitUntilIdle();
    warnings.Set(Warning::Waited);
  }
  return buffer;
}

GpuAllocation* RenamableGpuAllocation::NewBuffer() {
  AllocationPtr buffer = CreateAllocation(manager_, bufferDescriptor_);
  if (!buffer) return nullptr;
  ++bufferCount_;
  // Stops at zero instead of wrapping, as the first buffer is made even when it exceeds the
  // budget.
  budget_ -= std::min(budget_, bufferDescriptor_.size);
  return buffer.release();
}

GpuAllocation* RenamableGpuAllocation::OldestFreeBuffer() {
  const LockGuard guard(freeBuffersLock_);
  return freeBuffers_.Front();
}

void RenamableGpuAllocation::ApplyRename(const RenameRecord& record) {
  if (!record.buffer) return;
  // Another slice of the same buffer only moves the offset; nothing is retired.
  if (record.buffer != target_.get()) {
    GpuAllocation** chosen = std::ranges::find(chosen_, record.buffer);
    // The buffer of a record older than one applied already went back to the free queue with that one.
    if (chosen == chosen_.end()) return;
    const size_t taken = size_t(chosen - chosen_.begin());
    // Released and not reset, because the free queue takes over the old target.
    Retire(target_.release());
    target_.reset(record.buffer);
    // Buffers chosen before this one hold data that no command buffer will ever read.
    for (size_t i = 0; i < taken; ++i) Retire(chosen_[i]);
    // With B, C and D chosen and a record of C, A leaves the target, B is retired unused, and only
    // D stays in the list.
    for (size_t i = 0; i <= taken; ++i) chosen_.Erase(0);
  }
  committedOffset_ = record.offset;
}

// Command buffers may still read the buffer, so it waits in the free queue until the oldest one is needed again.
void RenamableGpuAllocation::Retire(GpuAllocation* buffer) {
  // Offered before it is queued, since from then on another thread may take the buffer and reclaim
  // it.
  if (offerWhileQueued_) buffer->Offer(OfferPriority::Normal);
  bool queued = false;
  {
    const LockGuard guard(freeBuffersLock_);
    queued = freeBuffers_.Push(buffer);
  }
  if (!queued) ReleaseAllocation(buffer);
}

bool RenamableGpuAllocation::IsBusy() {
  // A slice chosen but not yet applied counts as busy, even when the GPU is done with the target.
  const bool renamePending = newest_.buffer != target_.get() || newest_.offset != committedOffset_;
  return renamePending || target_->IsBusy();
}

void* RenamableGpuAllocation::Map(Flags<MapFlag> flags) {
  void* mapped = nullptr;
  if (flags.Has(MapFlag::Discard)) {
    mapped = MapAllocation(*this, flags);
  } else if (auto* base = static_cast<std::byte*>(newest_.buffer->Map(flags))) {
    // Uses the newest slice, not the committed one, so writes reach a rename that is still to be
    // applied.
    mapped = base + newest_.offset;
  }
  mapped_ = mapped != nullptr;
  return mapped;
}

void RenamableGpuAllocation::Unmap() {
  // Unmaps the newest buffer, so no rename may come between Map and this call.
  newest_.buffer->Unmap();
  mapped_ = false;
}

}  // namespace qor
