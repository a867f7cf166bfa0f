/*
 * Records and submits work through the driver's tables and turns failures that the driver reports
 * on the side into exceptions. Recording entries return nothing, so CommandList::Call marks which
 * table entry is running, NoteReported files an error under that entry, and Close throws what was
 * filed. The shared map of lists leads from a bare runtime handle back to its CommandList, and
 * listsLock guards that map. A list goes through recording, Close, execution on a Queue and Reset
 * before it records again.
 */
#include "host/runtime/commands.h"

#include <map>
#include <mutex>
#include <string>
#include <string_view>

#include "host/runtime/error.h"

namespace qor::host {
namespace {

using ddi::DeviceFuncs;

// The entries of the command-list table, in its order.
// clang-format off
constexpr const char* kListCallNames[] = {
    "close", "reset", "drawInstanced", "drawIndexedInstanced", "dispatch", "clearUavUint", "clearUavFloat",
    "clearRenderTargetView", "clearDepthStencilView", "discardResource", "copyTextureRegion", "copyResource",
    "copyTiles", "copyBufferRegion", "resolveSubresource", "executeBundle", "executeIndirect", "resourceBarrier",
    "blt", "present", "beginQuery", "endQuery", "resolveQueryData", "setPredication", "setTopology", "setViewports",
    "setScissorRects", "setBlendFactor", "setStencilRef", "setPipelineState", "setDescriptorHeaps",
    "setComputeRootSignature", "setGraphicsRootSignature", "setComputeRootTable", "setGraphicsRootTable",
    "setComputeRootConstant", "setGraphicsRootConstant", "setComputeRootConstants", "setGraphicsRootConstants",
    "setComputeRootCbv", "setGraphicsRootCbv", "setComputeRootSrv", "setGraphicsRootSrv", "setComputeRootUav",
    "setGraphicsRootUav", "setIndexBuffer", "setVertexBuffers", "setStreamOutputTargets", "setRenderTargets",
    "setMarker", "clearRootArguments"};
// clang-format on
static_assert(std::size(kListCallNames) == sizeof(ddi::CommandListFuncs) / sizeof(void*));

// The calls that a driver drops, where it does not draw or dispatch; any other call that it reports failed.
bool DrawsOrDispatches(std::string_view call) {
  return call.starts_with("draw") || call == "dispatch" || call == "executeIndirect";
}

// The lists that exist, by the runtime's handle of each.
std::mutex listsLock;
std::map<RuntimeHandle, CommandList*> lists;

Flags<ddi::QueueFlag> QueueFlags(QueueType type) {
  using enum ddi::QueueFlag;
  return type == QueueType::Direct ? Graphics | Compute | Copy : type == QueueType::Compute ? Compute | Copy : Copy;
}

}  // namespace

CommandList::CommandList(Device& device, QueueType queueType, ddi::CommandListType type) : device_(device) {
  allocator_ = {device, device.Call(&DeviceFuncs::calcCommandAllocatorSize), device.Funcs().destroyCommandAllocator,
                [&](ddi::HCommandAllocator allocator) {
                  const ddi::CreateCommandAllocatorArgs args{type, QueueFlags(queueType)};
                  Check("CreateCommandAllocator", device.Call(&DeviceFuncs::createCommandAllocator, &args, allocator));
                }};
  {
    // The list is registered before the driver creates it, so an error reported from within the
    // creation already finds its CommandList.
    const std::lock_guard guard(listsLock);
    lists[&funcs_] = this;
  }
  list_ = {device, device.Call(&DeviceFuncs::calcCommandListSize), device.Funcs().destroyCommandList,
           [&](ddi::HCommandList list) {
             // Call reads through funcs_, which stays null until the driver hands over a table
             // through setCommandListTable, so no command can be recorded before that.
             const ddi::CreateCommandListArgs args{list, &funcs_, allocator_, type, QueueFlags(queueType), kNodeMask};
             Check("CreateCommandList", device.Call(&DeviceFuncs::createCommandList, &args));
           }};
}

CommandList::~CommandList() {
  const std::lock_guard guard(listsLock);
  lists.erase(&funcs_);
}

bool CommandList::NoteReported(RuntimeHandle handle, HResult error) {
  const std::lock_guard guard(listsLock);
  const auto list = lists.find(handle);
  if (list == lists.end()) return false;
  // current_ is the entry that Call is inside of; an error that arrives between calls is filed
  // under kNoCall.
  list->second->reported_.push_back({list->second->current_, error});
  return true;
}

void CommandList::Transition(ddi::HResource resource, Flags<ddi::ResourceState> before,
                             Flags<ddi::ResourceState> after) {
  const ddi::ResourceBarrier barrier{.type = ddi::BarrierType::Transition,
                                     .transition = {resource, ddi::kAllSubresources, before, after}};
  Call(&ddi::CommandListFuncs::resourceBarrier, 1, &barrier);
}

// If dispatch, entry 4, reported E_INVALIDARG and close then reported E_FAIL, the exception reads
// "CloseCommandList failed with E_FAIL: dispatch was dropped (E_INVALIDARG)".
void CommandList::Close() {
  Call(&ddi::CommandListFuncs::close);
  // Taking the reports out leaves the list with none, even when this throws, so a later Close does
  // not repeat them.
  const std::vector<Reported> reported = std::exchange(reported_, {});
  // What the list's Close reported comes last; the calls before it say what happened.
  std::string calls;
  for (const Reported& report : reported) {
    // kNoCall lies beyond the names, so such a report reads "a call".
    const std::string_view call = report.call < std::size(kListCallNames) ? kListCallNames[report.call] : "a call";
    if (call == "close") continue;
    calls += (calls.empty() ? "" : ", ") + std::string(call) +
             (DrawsOrDispatches(call) ? " was dropped (" : " failed (") + Describe(report.error) + ")";
  }
  if (!reported.empty()) throw CallError("CloseCommandList", reported.back().error, calls);
  // Reached when the list itself has no reports; errors filed with the device or the kernel
  // surface here.
  device_.CheckReportedErrors("CloseCommandList");
}

// Reports from an abandoned recording are dropped first. A failure of the list's own reset is
// noted through Call, so it is held until the next Close.
void CommandList::Reset(Flags<ddi::CommandListFlag> flags) {
  reported_.clear();
  device_.Funcs().resetCommandAllocator(allocator_);
  const ddi::ResetCommandListArgs args{.allocator = allocator_, .flags = flags};
  Call(&ddi::CommandListFuncs::reset, &args);
}

Queue::Queue(Device& device, QueueType type)
    : Object(device, device.Call(&DeviceFuncs::calcCommandQueueSize), device.Funcs().destroyCommandQueue,
             [&](ddi::HCommandQueue queue) {
               // The queue shares the device's runtime handle, so an error reported through it
               // ends up in the device's error slot.
               const ddi::CreateCommandQueueArgs args{device.RuntimeQueueHandle(), QueueFlags(type), kNodeMask};
               Check("CreateCommandQueue", device.Call(&DeviceFuncs::createCommandQueue, &args, queue));
             }),
      device_(device) {}

void Queue::Execute(std::initializer_list<ddi::HCommandList> lists) {
  device_.QueueFuncs().executeCommandLists(*this, u32(lists.size()), lists.begin());
  // No result is read from the entry above, so failures have to be fetched from the device and the
  // kernel afterwards.
  device_.CheckReportedErrors("ExecuteCommandLists");
}

CommandSignature::CommandSignature(Device& device, u32 byteStride, std::span<const ddi::IndirectArgumentDesc> arguments,
                                   ddi::HRootSignature rootSignature)
    : Object(device, device.Call(&DeviceFuncs::calcCommandSignatureSize), device.Funcs().destroyCommandSignature,
             [&](ddi::HCommandSignature signature) {
               const ddi::CommandSignatureDesc desc{byteStride, u32(arguments.size()), arguments.data(), rootSignature,
                                                    kNodeMask};
               Check("CreateCommandSignature", device.Call(&DeviceFuncs::createCommandSignature, &desc, signature));
             }) {}

}  // namespace qor::host
