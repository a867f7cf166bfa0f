/*
 * Wraps one kernel-mode context: it is created with or without virtual addressing, given work,
 * asked to signal or wait for semaphores, and destroyed. The handle and the buffer spans are the
 * state its methods share. Create fills both and Render swaps the spans for those the kernel
 * returns, while CreateVirtual leaves the spans empty, so that its work goes through
 * SubmitCommand. Both ways of submitting end in NoteSubmission, whatever the kernel answered.
 */
#include "driver/memory/stream/kernel_context.h"

#include "driver/services/ddi_device.h"
#include "driver/services/settings/settings_block.h"
#include "interface/kernel_callbacks.h"
#include "interface/kernel_sync.h"

namespace qor {
namespace {

constexpr u32 kFirstNodeMask = 1;
// Ceilings on what Create asks for. The sizes really lent come back in the arguments, and only
// those are recorded.
constexpr RenderSizes kLargestFirstSizes{0x10000, 1024, 1024};

HResult CallWithSemaphores(const DdiDevice& device, RuntimeCallback<const SemaphoreListArgs> callback,
                           ContextHandle context, std::span<SyncObject* const> semaphores) {
  // Must come before the copy, since transform writes into args.semaphores without a bound of its
  // own.
  if (semaphores.size() > SemaphoreListArgs::kMaxCount) return HResult::InvalidArg;
  SemaphoreListArgs args{.context = context, .count = u32(semaphores.size())};
  std::ranges::transform(semaphores, args.semaphores, &SyncObject::handle);
  return callback(device.RuntimeDevice(), &args);
}

}  // namespace

ContextPrivateData KernelContext::PrivateData() const {
  using enum ContextPrivateFlag;
  const SettingsBlock& settings = device_.Settings();
  const ContextKind kind = desc_.contextKind;
  ContextPrivateData data{.computeEngineOrdinal = desc_.siblingOrdinal};
  // Together the two flags form a number: Null2 gives 1, Null3 gives 2 and Null4 gives 3. Null1
  // leaves both clear and shows only in CreateFlags.
  data.flags.Set(NullRenderingLow, kind == ContextKind::Null2 || kind == ContextKind::Null4);
  data.flags.Set(NullRenderingHigh, kind == ContextKind::Null3 || kind == ContextKind::Null4);
  data.flags.Set(ShaderDebug, settings.shaderDebugEnable);
  // Shader debugging takes precedence, so the two flags are never set together.
  data.flags.Set(Flag4, settings.setting319 && !settings.shaderDebugEnable);
  return data;
}

Flags<CreateContextFlag> KernelContext::CreateFlags() const {
  // A range test, which holds only while the enumerators from Null1 to Null4 stay in one run with
  // no other kind among them.
  const bool isNull = desc_.contextKind >= ContextKind::Null1 && desc_.contextKind <= ContextKind::Null4;
  return isNull ? CreateContextFlag::NullRendering : Flags<CreateContextFlag>();
}

HResult KernelContext::Create(const RenderSizes& wanted) {
  ContextPrivateData data = PrivateData();
  data.commandBufferBytes = std::min(wanted.commandBytes, kLargestFirstSizes.commandBytes);
  data.allocationListEntries = std::min(wanted.allocationEntries, kLargestFirstSizes.allocationEntries);
  data.patchListEntries = std::min(wanted.patchEntries, kLargestFirstSizes.patchEntries);
  CreateContextArgs args{desc_.nodeOrdinal, kFirstNodeMask, CreateFlags(), &data, sizeof(data)};
  if (const HResult result = device_.Kernel().createContext(device_.RuntimeDevice(), &args); Failed(result)) {
    Destroy();
    return result;
  }
  handle_ = args.context;
  // The kernel counts the command buffer in bytes, the span in dwords: 0x10000 bytes become 16384
  // elements.
  buffers_ = {{args.commandBuffer, args.commandBufferBytes / sizeof(u32)},
              {args.allocationList, args.allocationListEntries},
              {args.patchList, args.patchListEntries}};
  return HResult::Ok;
}

HResult KernelContext::CreateVirtual() {
  ContextPrivateData data = PrivateData();
  data.flags.Set(ContextPrivateFlag::VirtualAddressing);
  CreateVirtualContextArgs args{desc_.nodeOrdinal, kFirstNodeMask, CreateFlags(), &data, sizeof(data)};
  if (const HResult result = device_.Kernel().createVirtualContext(device_.RuntimeDevice(), &args); Failed(result)) {
    Destroy();
    return result;
  }
  handle_ = args.context;
  buffers_ = {};
  return HResult::Ok;
}

void KernelContext::Destroy() {
  // The handle is zeroed before the call, so a second Destroy, such as the destructor's after a
  // failed Create, finds nothing to do.
  const DestroyContextArgs args{std::exchange(handle_, 0)};
  if (args.context) (void)device_.Kernel().destroyContext(device_.RuntimeDevice(), &args);
  buffers_ = {};
}

HResult KernelContext::Render(const RenderSizes& used, const RenderSizes& wantedNext) {
  RenderArgs args{.commandBytes = used.commandBytes,
                  .allocationCount = used.allocationEntries,
                  .patchCount = used.patchEntries,
                  .context = handle_};
  const RenderSizes current{u32(buffers_.commands.size_bytes()), u32(buffers_.allocations.size()),
                            u32(buffers_.patches.size())};
  // A difference in one size resizes all three, so each new size is filled in even when it stays
  // the same.
  if (current != wantedNext) {
    args.flags = RenderFlag::ResizeCommandBuffer | RenderFlag::ResizeAllocationList | RenderFlag::ResizePatchList;
    args.newCommandBufferBytes = wantedNext.commandBytes;
    args.newAllocationListEntries = wantedNext.allocationEntries;
    args.newPatchListEntries = wantedNext.patchEntries;
  }
  const HResult result = device_.Kernel().render(device_.RuntimeDevice(), &args);
  // Runs before the result is looked at, so a failed submission is counted too.
  NoteSubmission();
  if (Failed(result)) return result;
  // The lent memory may change with each successful render, so spans taken from Buffers() earlier
  // must be fetched again.
  buffers_ = {{args.newCommandBuffer, args.newCommandBufferBytes / sizeof(u32)},
              {args.newAllocationList, args.newAllocationListEntries},
              {args.newPatchList, args.newPatchListEntries}};
  return HResult::Ok;
}

HResult KernelContext::SubmitCommand(SubmitCommandArgs& args) {
  // Overwrites what the caller put in the context fields; the rest of the arguments is the
  // caller's to fill.
  args.contextCount = 1;
  args.contexts[0] = handle_;
  const HResult result = device_.Kernel().submitCommand(device_.RuntimeDevice(), &args);
  NoteSubmission();
  return result;
}

void KernelContext::NoteSubmission() {
  // A runtime that wants no word of submissions offers no callback for them.
  const auto notify = device_.CoreLayer().notifySubmission;
  // Both ends are included. Outside this range the callback stays unused even when the runtime
  // offers it.
  const bool runtimeListens = device_.Level() >= InterfaceLevel::D3d11 && device_.Level() <= InterfaceLevel::D3d11_2;
  if (notify && runtimeListens && !device_.Has(DeviceFlag::Flag3) && !desc_.IsUpload() && !desc_.IsSibling()) {
    notify(device_.RuntimeDevice());
  }
  // Counted for each submission, also when the runtime is not notified.
  device_.CountSubmission();
}

HResult KernelContext::Signal(std::span<SyncObject* const> semaphores) const {
  return CallWithSemaphores(device_, device_.Kernel().signalSemaphores, handle_, semaphores);
}

HResult KernelContext::Wait(std::span<SyncObject* const> semaphores) const {
  return CallWithSemaphores(device_, device_.Kernel().waitSemaphores, handle_, semaphores);
}

}  // namespace qor
