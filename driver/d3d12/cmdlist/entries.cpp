// The command-list table, and the device's entries for lists and their allocators.
#include <algorithm>

#include "driver/d3d12/cmdlist/command_list.h"
#include "driver/d3d12/device/ddi12_device.h"
#include "driver/d3d12/device_entries.h"
#include "driver/d3d12/entry_points.h"
#include "driver/d3d12/handles.h"
#include "driver/d3d12/passes/entries.h"
#include "driver/d3d12/resource/heap.h"
#include "driver/d3d12/resource/resource.h"
#include "driver/d3d12/thunks.h"
#include "interface/kernel_callbacks.h"

namespace qor {
namespace {

using ddi::HCommandList;

// A failed allocation skips Init and reaches StoreObject as null. If Init fails, its error is
// returned before the handle is stored, and the owner frees the allocator.
HResult DdiCreateCommandAllocator(ddi::HDevice device, const ddi::CreateCommandAllocatorArgs* args,
                                  ddi::HCommandAllocator handle) {
  Owned<DdiCommandAllocator> allocator = MakeOwned<DdiCommandAllocator>();
  if (allocator) QOR_TRY(allocator->Init(DeviceOf(device), *args));
  return StoreObject(handle, std::move(allocator));
}

// Deletion happens under the device's allocator lock, so code that takes the same lock cannot meet
// an allocator that is half destroyed.
void DdiDestroyCommandAllocator(Ddi12Device& device, DdiCommandAllocator* allocator) {
  LockGuard guard(device.AllocatorLock());
  Delete(allocator);
}

// Answers null for every failure: an engine that the settings do not offer for the queue flags, no
// allocator, no memory, or a recording that cannot begin. The caller therefore learns that
// creation failed, but not why.
Owned<DdiCommandList> CreateDdiCommandList(Ddi12Device& device, const ddi::CreateCommandListArgs& args) {
  const std::optional<EngineKind> engine = SelectEngineKind(device.Settings(), args.queueFlags);
  DdiCommandAllocator* allocator = ObjectOf<DdiCommandAllocator>(args.allocator);
  if (!engine || !allocator) return nullptr;
  Owned<DdiCommandList> list = MakeOwned<DdiCommandList>(device, FirstGpuOf(args.nodeMask), *engine, args);
  // Init has to come before Reset, because it allocates the block that outlives single recordings.
  if (!list || list->Hwl().Init() != Status::Ok) return nullptr;
  // A list is created open, so its first recording begins here. Begin has no result of its own;
  // its failure shows in the list's error, which is checked next.
  list->Reset(*allocator, {}, args.flags);
  return list->Hwl().Error() == HResult::Ok ? std::move(list) : nullptr;
}

HResult DdiCreateCommandList(ddi::HDevice handle, const ddi::CreateCommandListArgs* args) {
  // The type also selects the function table below, so it is checked before anything is created.
  if (ToUnderlying(args->type) >= ddi::kCommandListTypeCount) return HResult::InvalidArg;
  Ddi12Device& device = DeviceOf(handle);
  const HResult result = StoreObjectOrNull(args->list, CreateDdiCommandList(device, *args));
  // The runtime's list is handed the table of its type whether or not the driver's could be made.
  device.Front().CoreLayer().setCommandListTable(args->runtimeHandle, device.GetAdapter().CommandListTable(args->type));
  return result;
}

// Without arguments, or when either handle yields no object, the list stays as it was.
void DdiResetCommandList(HCommandList handle, const ddi::ResetCommandListArgs* args) {
  DdiCommandList* list = ObjectOf<DdiCommandList>(handle);
  DdiCommandAllocator* allocator = args ? ObjectOf<DdiCommandAllocator>(args->allocator) : nullptr;
  if (list && allocator) list->Reset(*allocator, args->initialState, args->flags);
}

void DdiDrawInstanced(DdiCommandList& list, u32 vertexCount, u32 instanceCount, u32 startVertex, u32 startInstance) {
  // PrepareDraw commits the pending state first. When it answers false it has already reported the
  // drop, so the entry just leaves out the packet.
  if (list.PrepareDraw(DrawingCall::DrawInstanced))
    list.Hwl().DrawInstanced(vertexCount, instanceCount, startVertex, startInstance);
}

void DdiDrawIndexedInstanced(DdiCommandList& list, u32 indexCount, u32 instanceCount, u32 startIndex, i32 baseVertex,
                             u32 startInstance) {
  if (list.PrepareDraw(DrawingCall::DrawIndexedInstanced))
    list.Hwl().DrawIndexedInstanced(indexCount, instanceCount, startIndex, baseVertex, startInstance);
}

void DdiDispatch(DdiCommandList& list, u32 x, u32 y, u32 z) {
  // The limit holds for each dimension and not for their product. The check comes before
  // PrepareDispatch, so a dispatch dropped here commits no state.
  if (std::max({x, y, z}) > ddi::kMaxDispatchGroups) return list.Drop(DrawingCall::Dispatch, DropCause::TooManyGroups);
  if (list.PrepareDispatch(DrawingCall::Dispatch)) list.Hwl().Dispatch(x, y, z);
}

void DdiSetPredication(DdiCommandList& list, ddi::BufferPlacement value, ddi::PredicationOp op) {
  // An address of 0 ends predication on each kind of engine.
  list.Hwl().SetPredication(AddressOf(value), op);
}

// Writes the root entries once for both bind points. The point is a template argument and not a
// parameter, so each instance keeps the signature that its table entry expects.
template <BindPoint Point>
struct RootEntries {
  static void SetSignature(DdiCommandList& list, const DdiDescriptorLayout* signature) {
    list.SetRootSignature(Point, signature);
  }
  static void SetTable(DdiCommandList& list, u32 parameter, ddi::GpuDescriptor table) {
    list.SetRootTable(Point, parameter, table);
  }
  static void SetConstant(DdiCommandList& list, u32 parameter, u32 value, u32 offset) {
    // A single constant goes the same way as a run of one value.
    list.SetRootArgument(Point, parameter, offset, {value});
  }
  static void SetConstants(DdiCommandList& list, u32 parameter, u32 count, const u32* values, u32 offset) {
    list.SetRootArgument(Point, parameter, offset, std::span(values, count));
  }
  static void SetConstantBuffer(DdiCommandList& list, u32 parameter, GpuAddress address) {
    // The descriptor is built here from the bare address, in the layout of the list's chip, and is
    // itself the argument. It starts at offset 0 because it replaces the argument from its
    // beginning.
    list.SetRootArgument(Point, parameter, 0, BuildConstantBufferDescriptor(list.Hwl().Device().Chip(), address));
  }
  static void SetBuffer(DdiCommandList& list, u32 parameter, GpuAddress address) {
    list.SetRootArgument(Point, parameter, 0, BuildRootBufferDescriptor(list.Hwl().Device().Chip(), address));
  }
};
using ComputeRoot = RootEntries<BindPoint::Compute>;
using GraphicsRoot = RootEntries<BindPoint::Graphics>;

void DdiSetViewports(DdiCommandList& list, u32 count, const ddi::Viewport* viewports) {
  list.SetViewports({viewports, count});
}

void DdiSetScissorRects(DdiCommandList& list, u32 count, const ddi::Rect* rects) {
  list.SetScissorRects({rects, count});
}

void DdiSetBlendFactor(DdiCommandList& list, const float factor[4]) {
  list.SetBlendFactor(std::span<const float, 4>(factor, 4));
}

// A table's argument is its whole address, so the hardware needs to know of no heap; the list only keeps them. The
// locked set holds each heap's type's lock while it stores that heap.
template <bool Locked>
void DdiSetDescriptorHeaps(DdiCommandList& list, u32 count, const ddi::HDescriptorHeap* heaps) {
  for (const ddi::HDescriptorHeap handle : std::span(heaps, count)) {
    const DdiDescriptorHeap* heap = ObjectOf<DdiDescriptorHeap>(handle);
    // A handle without a heap is passed over, and the heap bound before of that type stays.
    if (!heap) continue;
    std::optional<LockGuard> guard;
    // The guard belongs to one turn of the loop, so its lock is released before the next heap's is
    // taken and two are never held at once by this function. The unlocked instance contains no
    // locking code.
    if constexpr (Locked) guard.emplace(DescriptorLock(heap->Type()));
    list.SetDescriptorHeap(*heap);
  }
}

// The pointer that comes with the marker is not used.
void DdiSetMarker(DdiCommandList& list, const u64*) { list.SetMarker(); }

// Keeping the contents is one way of leaving them undefined.
void DdiDiscardResource(HCommandList, ddi::HResource) {}

}  // namespace

// The included list expands with the macros defined here, so a new entry is added to the list file
// and not to this function.
void FillCommandListEntries(ddi::DeviceFuncs& funcs) {
#define QOR_IN_CommandList(...) __VA_ARGS__
#define QOR_DEVICE_ENTRY(index, area, field, operation) QOR_AREA_THUNK(funcs, area, field, operation)
#include "driver/d3d12/device_entries.def"
}

void FillCommandListFuncs(const DdiSettings& settings, ddi::CommandListFuncs& funcs) {
#define QOR_IN_CommandList(...) __VA_ARGS__
#define QOR_LIST_ENTRY(index, area, field, operation) QOR_AREA_THUNK(funcs, area, field, operation)
// A chosen entry names two operations, such as the unlocked and the locked form of a template, and
// the setting picks one while the table is filled. Calls then pay for no test of the setting.
#define QOR_LIST_CHOSEN_ENTRY(index, area, field, operation, lockedOperation) \
  QOR_AREA_CHOSEN_THUNK(funcs, area, field, operation, lockedOperation, settings.lockedEntries)
#include "driver/d3d12/command_list_entries.def"
  // The entries of the driver's passes go into the same table, after the list's own.
  FillPassEntries(settings, funcs);
}

}  // namespace qor
