/*
 * Notes what each use of a subresource requires and brings its memory into that state later, in
 * one pass over two queues. Transition and TransitionView have the derived class write the
 * requirement into an entry and queue the owner when its current state falls short; ApplyPending
 * then works through the queues, keeping what is not done. Uses of a whole resource go into the
 * resource's own entry and meet those of its subresources only when a transition is made. Blits
 * are served at once.
 */
#include "driver/device/state_tracker.h"

#include <optional>

#include "driver/memory/gpu_allocation.h"

namespace qor {

u64 TrackedSubresource::CoherentRangeEnd() const { return Allocation() ? Allocation()->GetSize() : 0; }
namespace {

template <typename Visit>
void ForEachSubresource(const TrackedView& view, Visit visit) {
  for (u32 slice = view.firstSlice; slice < view.firstSlice + view.sliceCount; ++slice) {
    for (u32 mip = view.firstMip; mip < view.firstMip + view.mipCount; ++mip) {
      // Subresources are numbered mip by mip within a slice: with 10 mips, slice 2 and mip 3 give
      // index 23.
      visit(view.resource.SubresourceAt(view.resource.MipCount() * slice + mip));
    }
  }
}

// A kind without a usage of its own repeats that of the operand before it.
Usage UsageOfBlitKind(u32 kind, Usage previous) {
  using enum Usage;
  constexpr std::optional<Usage> kUsages[] = {RenderTarget, DepthStencil, PixelResource, ComputeResource, ComputeUav,
                                              Blit20,       Blit21,       Blit22,        Blit23,          {},
                                              {},           Blit24,       Blit25,        Blit26};
  return kind < std::size(kUsages) ? kUsages[kind].value_or(previous) : previous;
}

template <typename Owner, typename Predicate>
void UnqueueIf(PtrList<Owner>& queue, Predicate isDone) {
  for (auto* next = queue.Head(); next;) {
    // The next node is read before the test, because Remove may end this one.
    auto* node = std::exchange(next, next->next);
    if (isDone(*node->value)) queue.Remove(node)->state.queued = false;
  }
}

}  // namespace

bool SubresourceStateTracker::NeedsTransition(const StateEntry& entry, u64 alsoRequired) const {
  // Surplus current bits do no harm: current 0b110 meets required 0b010, while current 0b010 lacks
  // 0b100 of required 0b110.
  return ((entry.required | alsoRequired) & ~entry.current) != 0 || (entry.current & alwaysMask_) != 0;
}

void SubresourceStateTracker::Queue(TrackedSubresource& subresource) {
  if (!subresource.state.queued) subresource.state.queued = queuedSubresources_.PushBack(&subresource);
}

void SubresourceStateTracker::Queue(TrackedResource& resource) {
  if (!resource.state.queued) resource.state.queued = queuedResources_.PushBack(&resource);
}

void SubresourceStateTracker::QueueFirst(TrackedResource& resource) {
  if (!resource.state.queued) resource.state.queued = queuedResources_.PushFront(&resource);
}

void SubresourceStateTracker::Transition(TrackedSubresource& subresource, Usage usage, u32 slot) {
  RecordUsage(subresource, subresource.state, usage, slot, subresource.Allocation());
  if (NeedsTransition(subresource.state)) Queue(subresource);
}

void SubresourceStateTracker::TransitionView(const TrackedView& view, Usage usage, u32 slot) {
  if (!view.coversResource) {
    return ForEachSubresource(view, [&](TrackedSubresource& each) { Transition(each, usage, slot); });
  }
  if (view.resource.SubresourceCount() == 0) return;
  TrackedSubresource& first = view.resource.SubresourceAt(0);
  RecordUsage(first, view.resource.state, usage, slot, first.Allocation());
  if (NeedsTransition(view.resource.state)) Queue(view.resource);
}

void SubresourceStateTracker::ReleaseView(const TrackedView& view, Usage usage, u32 slot) {
  if (!view.coversResource) {
    return ForEachSubresource(view, [&](TrackedSubresource& each) { ReleaseUsage(&each, each.state, usage, slot); });
  }
  TrackedResource& resource = view.resource;
  ReleaseUsage(resource.SubresourceCount() != 0 ? &resource.SubresourceAt(0) : nullptr, resource.state, usage, slot);
}

bool SubresourceStateTracker::ApplyRequired(TrackedSubresource& subresource) {
  StateEntry& own = subresource.state;
  // A working copy joins the parent's requirements to the subresource's own; only its current
  // state is copied back, so the parent's requirements do not stay behind in own.required.
  StateEntry record{own.current, own.required | subresource.Parent().state.required};
  const bool done = ApplyTransition(subresource, record);
  own.current = record.current;
  subresource.Parent().state.current &= record.current;
  return done;
}

// A resource is in the states that all its subresources are in.
bool SubresourceStateTracker::ApplyRequired(TrackedResource& resource) {
  // All bits are set first because each subresource can only clear some: with 0b0110 and 0b0011
  // the resource ends in 0b0010.
  resource.state.current = ~u64{0};
  bool done = true;
  for (u32 i = 0; i < resource.SubresourceCount(); ++i) done &= ApplyRequired(resource.SubresourceAt(i));
  return done;
}

void SubresourceStateTracker::ApplyPending() {
  UnqueueIf(queuedResources_, [this](TrackedResource& resource) { return ApplyRequired(resource); });
  UnqueueIf(queuedSubresources_, [this](TrackedSubresource& subresource) { return ApplyRequired(subresource); });
}

void SubresourceStateTracker::TransitionForBlit(std::span<const BlitOperand> operands) {
  Usage usage{};
  for (auto first = operands.begin(); first != operands.end(); ++first) {
    TrackedSubresource& subresource = *first->subresource;
    // Only the first mention of a subresource does the work, together with its later mentions: for
    // A, B, A the third is skipped.
    if (std::ranges::find(operands, &subresource, &BlitOperand::subresource) != first) continue;

    // The required states start empty, so the blit's needs alone count and those of the bindings
    // stay untouched in the subresource's entry.
    StateEntry record{subresource.state.current};
    for (const BlitOperand& operand : std::span(first, operands.end())) {
      if (operand.subresource != &subresource) continue;
      usage = UsageOfBlitKind(operand.kind, usage);
      RecordUsage(subresource, record, usage, operand.slot, operand.allocation);
    }
    ApplyTransition(subresource, record);
    StateEntry& whole = subresource.Parent().state;
    subresource.state.current = record.current;
    whole.current &= record.current;
    // The blit may have taken the subresource out of a state that its bindings, or the whole
    // resource's, still require; queuing it brings that back before the next draw.
    if (NeedsTransition(subresource.state, whole.required)) Queue(subresource);
  }
}

void SubresourceStateTracker::ReleaseEntry(TrackedSubresource& subresource) {
  // The flag tells whether there is a node to find, so an owner that is in no list leaves without
  // a search.
  if (std::exchange(subresource.state.queued, false))
    queuedSubresources_.Remove(queuedSubresources_.Find(&subresource));
}

void SubresourceStateTracker::ReleaseEntry(TrackedResource& resource) {
  if (std::exchange(resource.state.queued, false)) queuedResources_.Remove(queuedResources_.Find(&resource));
}

}  // namespace qor
