// Residency requests, address mapping and paging fences.
#include "driver/memory/manager/gpu_paging.h"

#include "common/bits.h"
#include "interface/kernel_sync.h"

namespace qor {

bool GpuPaging::Node::HasReached(u64 value) const {
  // Zero means that there is nothing to wait for, and a node without a queue has no fence to read.
  // With the fence at 7, the value 7 is reached and 8 is not.
  return value == 0 || !fenceValue || value <= ReadFenceValue(fenceValue);
}

// A queue that cannot be created now is asked for again when it is needed.
void GpuPaging::Enable() {
  KernelHandle queue = 0;
  (void)GetQueue(0, queue);
  enabled_ = true;
}

void GpuPaging::Disable() {
  enabled_ = false;
  for (Node& node : nodes_) {
    // Nodes whose queue was never created, or is already destroyed, are skipped, so the destructor
    // can call this after an explicit Disable.
    if (node.queue == 0) continue;
    const DestroyPagingQueueArgs args{node.queue};
    (void)kernel_.Call(&KernelCallbacks::destroyPagingQueue, args);
    node.queue = node.fence = 0;
    node.fenceValue = nullptr;
    // Recorded values belong to the fence of the destroyed queue and mean nothing to that of a
    // later one.
    node.lastRecorded = 0;
  }
}

HResult GpuPaging::GetQueue(u32 node, KernelHandle& queue) {
  if (node >= nodeCount_) return HResult::InvalidArg;
  Node& state = nodes_[node];
  // The test and the creation share one lock, so two threads cannot both create a queue for the
  // node.
  const LockGuard guard(state.lock);
  if (state.queue == 0) {
    CreatePagingQueueArgs args{};
    args.node = node;
    QOR_TRY(kernel_.Call(&KernelCallbacks::createPagingQueue, args));
    state.queue = args.pagingQueue;
    state.fence = args.syncObject;
    state.fenceValue = args.fenceValue;
  }
  queue = state.queue;
  return HResult::Ok;
}

HResult GpuPaging::MakeResident(u32 node, KernelHandle allocation, bool trimmable, u64& pagingFence) {
  constexpr u32 kPriority = 1;
  MakeResidentArgs args{0, 1, &allocation, &kPriority, {}, 0};
  args.flags.Set(MakeResidentFlag::CannotTrimFurther, !trimmable);
  QOR_TRY(GetQueue(node, args.pagingQueue));

  // Taken after GetQueue, which locks the node for itself. RecordPagingFence locks it again while
  // this guard is held, so the Lock type has to allow re-entry by the same thread.
  const LockGuard guard(nodes_[node].lock);
  const HResult answer = kernel_.Call(&KernelCallbacks::makeResident, args);
  // Settle hides "pending" from the caller, who learns of it only through `pagingFence`. In every
  // other case that stays as the caller set it.
  if (answer == HResult::Pending) pagingFence = args.pagingFence;
  return Settle(node, answer, args.pagingFence);
}

HResult GpuPaging::Map(u32 node, KernelHandle allocation, u64 size, GpuAddress& address) {
  MapGpuAddressArgs args{};
  args.baseAddress = address;
  args.allocation = allocation;
  // A partly used last page is mapped whole: a size one byte above a page takes two pages.
  args.sizeInPages = DivRoundUp(size, kGpuPageSize);
  args.protection = kPageProtectionWrite;
  QOR_TRY(GetQueue(node, args.pagingQueue));

  const LockGuard guard(nodes_[node].lock);
  const HResult answer = Settle(node, kernel_.Call(&KernelCallbacks::mapGpuAddress, args), args.pagingFence);
  if (Failed(answer)) {
    address = 0;
    return answer;
  }
  // An address that the caller asked for is kept; the kernel's choice is taken over only when none
  // was given.
  if (address == 0) address = args.address;
  return HResult::Ok;
}

HResult GpuPaging::Settle(u32 node, HResult answer, u64 pagingFence) {
  // Failures and immediate success pass through unchanged, and no fence value is recorded for
  // them.
  if (answer != HResult::Pending) return answer;
  RecordPagingFence(node, pagingFence);
  return HResult::Ok;
}

HResult GpuPaging::ReserveRange(u64 size, FreeGpuAddressArgs& range) {
  if (!enabled_) return HResult::Fail;
  ReserveGpuAddressArgs args{};
  args.size = AlignUp(size, kGpuAddressReservationUnit);
  args.driverProtection = kTileDriverProtection;
  QOR_TRY(kernel_.Call(&KernelCallbacks::reserveGpuAddress, args));
  // The range holds the rounded-up size, not the requested one, and FreeRange must get it back in
  // this form.
  range = {args.address, args.size};
  return HResult::Ok;
}

void GpuPaging::FreeRange(const FreeGpuAddressArgs& range) {
  (void)kernel_.Call(&KernelCallbacks::freeGpuAddress, range);
}

// The fence only grows, so the largest value stands for all the others. A value below the last one recorded is the
// answer to a request that another thread made first: its caller waits for it here, and the submissions keep waiting
// for the larger value, which covers it.
void GpuPaging::RecordPagingFence(u32 node, u64 value) {
  Node& state = nodes_[node];
  const LockGuard guard(state.lock);
  // With 12 recorded, a value of 9 is waited for here and 12 stays recorded; a value of 15 waits
  // for nothing here and becomes the recorded one.
  if (value < state.lastRecorded) WaitOnCpu(node, value);
  state.lastRecorded = std::max<u64>(state.lastRecorded, value);
}

void GpuPaging::WaitOnCpu(u32 node, u64 value) {
  if (value == 0 || nodes_[node].HasReached(value)) return;
  const WaitFromCpuArgs args{1, &nodes_[node].fence, &value, nullptr, 0};
  (void)kernel_.Call(&KernelCallbacks::waitFromCpu, args);
}

void GpuPaging::WaitOnGpu(ContextHandle context) {
  for (const Node& node : std::span(nodes_).first(nodeCount_)) {
    // Read once into a local, because other threads may raise it meanwhile: the value tested is
    // then also the one waited for, and the arguments need its address.
    const u64 value = node.lastRecorded;
    if (node.HasReached(value)) continue;
    const WaitFromGpuArgs args{context, 1, &node.fence, &value};
    (void)kernel_.Call(&KernelCallbacks::waitFromGpu, args);
  }
}

}  // namespace qor
