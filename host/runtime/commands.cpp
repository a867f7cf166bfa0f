#include "host/runtime/commands.h"

#include "host/runtime/error.h"

namespace qor::host {
namespace {

using ddi::DeviceFuncs;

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
  list_ = {device, device.Call(&DeviceFuncs::calcCommandListSize), device.Funcs().destroyCommandList,
           [&](ddi::HCommandList list) {
             const ddi::CreateCommandListArgs args{list, &funcs_, allocator_, type, QueueFlags(queueType), kNodeMask};
             Check("CreateCommandList", device.Call(&DeviceFuncs::createCommandList, &args));
           }};
}

void CommandList::Transition(ddi::HResource resource, Flags<ddi::ResourceState> before,
                             Flags<ddi::ResourceState> after) {
  const ddi::ResourceBarrier barrier{.type = ddi::BarrierType::Transition,
                                     .transition = {resource, ddi::kAllSubresources, before, after}};
  Call(&ddi::CommandListFuncs::resourceBarrier, 1, &barrier);
}

void CommandList::Close() {
  Call(&ddi::CommandListFuncs::close);
  device_.CheckReportedErrors("CloseCommandList");
}

void CommandList::Reset() {
  device_.Funcs().resetCommandAllocator(allocator_);
  const ddi::ResetCommandListArgs args{.allocator = allocator_};
  Call(&ddi::CommandListFuncs::reset, &args);
}

Queue::Queue(Device& device, QueueType type)
    : Object(device, device.Call(&DeviceFuncs::calcCommandQueueSize), device.Funcs().destroyCommandQueue,
             [&](ddi::HCommandQueue queue) {
               const ddi::CreateCommandQueueArgs args{device.RuntimeQueueHandle(), QueueFlags(type), kNodeMask};
               Check("CreateCommandQueue", device.Call(&DeviceFuncs::createCommandQueue, &args, queue));
             }),
      device_(device) {}

void Queue::Execute(std::initializer_list<ddi::HCommandList> lists) {
  device_.QueueFuncs().executeCommandLists(*this, u32(lists.size()), lists.begin());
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
