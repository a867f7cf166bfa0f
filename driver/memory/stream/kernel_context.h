// The kernel-mode driver's context that runs a command stream's buffers.
#pragma once

#include <span>

#include "driver/memory/stream/stream_desc.h"
#include "interface/kernel_submit.h"
#include "interface/result.h"

namespace qor {

class DdiDevice;
struct SyncObject;

// What a context without virtual addressing lends the driver until the next submission.
struct RenderBuffers {
  std::span<u32> commands;
  std::span<AllocationListEntry> allocations;
  std::span<PatchLocation> patches;
};

struct RenderSizes {
  bool operator==(const RenderSizes&) const = default;

  u32 commandBytes = 0;
  u32 allocationEntries = 0;
  u32 patchEntries = 0;
};

class KernelContext {
 public:
  KernelContext(DdiDevice& device, const StreamDesc& desc) : device_(device), desc_(desc) {}
  ~KernelContext() { Destroy(); }
  KernelContext(const KernelContext&) = delete;
  KernelContext& operator=(const KernelContext&) = delete;

  // A context that cannot be made takes the one before with it. A virtual one lends no buffers.
  HResult Create(const RenderSizes& wanted);
  HResult CreateVirtual();
  void Destroy();

  ContextHandle Handle() const { return handle_; }
  const RenderBuffers& Buffers() const { return buffers_; }

  // Submits the used part of the buffers. After a failure they stay what they were.
  HResult Render(const RenderSizes& used, const RenderSizes& wantedNext);
  HResult SubmitCommand(SubmitCommandArgs& args);

  // Both take effect after what has been submitted. A semaphore may be named several times.
  HResult Signal(std::span<SyncObject* const> semaphores) const;
  HResult Wait(std::span<SyncObject* const> semaphores) const;

 private:
  ContextPrivateData PrivateData() const;
  Flags<CreateContextFlag> CreateFlags() const;
  void NoteSubmission();

  DdiDevice& device_;
  const StreamDesc& desc_;
  ContextHandle handle_ = 0;
  RenderBuffers buffers_;
};

}  // namespace qor
