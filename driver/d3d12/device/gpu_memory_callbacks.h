// The one way the Direct3D 12 objects make GPU memory, and the callbacks through which a GPU's hardware layer makes
// its own without knowing the memory manager.
#pragma once

#include "driver/d3d12/device/gpu_memory.h"
#include "driver/services/heap.h"
#include "interface/result.h"

namespace qor {

class CoreDevice;

// The compact flags of a request. Each names the descriptor flag it becomes, but for the one that chooses how the
// memory is mapped.
enum class GpuMemoryFlag : u32 {
  CpuVisible = 1 << 0,
  Trimmable = 1 << 1,
  Shared = 1 << 2,
  ReservedRange = 1 << 3,
  LargeTiledRange = 1 << 4,
  RuntimeResource = 1 << 5,
  Flag12 = 1 << 6,
  Flag13 = 1 << 7,
  Flag33 = 1 << 8,
  Flag34 = 1 << 9,
  EndsWithUnmap = 1 << 10,  // every map of the memory ends with its unmap
  Primary = 1 << 11,
};
QOR_FLAGS(GpuMemoryFlag)

// What each of the Direct3D 12 objects asks for; the one road from them to the memory manager's descriptor.
struct GpuMemoryRequest {
  u64 size = 0;
  const ResourceLayout* owner = nullptr;
  RuntimeHandle ownerHandle = nullptr;  // the runtime's handle of the object that the memory serves
  Flags<GpuMemoryFlag> flags;
  u32 alignment = 0;
  u32 segments = 0;  // a nibble each, the preferred one lowest
  UsageKind accessMode = UsageKind::Unspecified;
  Flags<UsageFlag> priorityWord;                             // bits 27-30 are the usage class
  PriorityClass priorityClass = PriorityClass::Unspecified;  // of the kernel's residency
  u32 creationNodeMask = 0;
  u32 visibleNodeMask = 0;
};

AllocationDescriptor ToAllocationDescriptor(const GpuMemoryRequest& request);
GpuMemory::Mapping MappingOf(const GpuMemoryRequest& request);
[[nodiscard]] Status AllocateGpuMemory(VidMemManager& manager, const GpuMemoryRequest& request, GpuMemory& memory);

// What the callbacks allocate from: the memory manager of the device.
class GpuMemoryHost {
 public:
  explicit GpuMemoryHost(VidMemManager& manager) : manager_(manager) {}
  virtual ~GpuMemoryHost() = default;

  VidMemManager& MemoryManager() const { return manager_; }

 private:
  VidMemManager& manager_;
};

// InvalidArg without a core device.
[[nodiscard]] HResult CreateGpuMemoryHost(CoreDevice* core, Owned<GpuMemoryHost>& host);

struct GpuMemoryBlock {
  GpuMemory memory;
  GpuAddress Address() const { return memory.Address(); }
};

// What the hardware layer asks for.
struct HwlMemoryRequest {
  u64 size = 0;
  u32 alignment = 0;
  u32 segments = 0;  // as in GpuMemoryRequest
  bool cpuVisible = false;
  // Also the usage class of the memory.
  PriorityClass priorityClass = PriorityClass::Unspecified;
  u32 nodeMask = 0;  // of creation and visibility both
};

// Where the collect-handle callback appends a block's kernel handle.
struct KernelHandleArray {
  std::span<KernelHandle> handles;
  u32 count = 0;
};

struct GpuMemoryCallbacks {
  // Null on failure.
  GpuMemoryBlock* (*allocate)(GpuMemoryHost& host, const HwlMemoryRequest& request) = nullptr;
  // Ignores null.
  void (*free)(GpuMemoryHost& host, GpuMemoryBlock* block) = nullptr;
  // Null on failure.
  std::byte* (*lock)(GpuMemoryHost& host, const GpuMemoryBlock& block) = nullptr;
  void (*unlock)(GpuMemoryHost& host, const GpuMemoryBlock& block) = nullptr;
  // The same function twice. No handle, and nothing written, when the array is full.
  KernelHandle (*collectHandle)(GpuMemoryHost& host, const GpuMemoryBlock& block, KernelHandleArray& array) = nullptr;
  KernelHandle (*collectHandle2)(GpuMemoryHost& host, const GpuMemoryBlock& block, KernelHandleArray& array) = nullptr;
  GpuMemoryHost* host = nullptr;
};

GpuMemoryCallbacks GpuMemoryCallbacksOf(GpuMemoryHost& host);

// A block of the hardware layer, freed through the callbacks that made it.
class OwnedGpuBlock {
 public:
  OwnedGpuBlock() = default;
  OwnedGpuBlock(const OwnedGpuBlock&) = delete;
  OwnedGpuBlock& operator=(const OwnedGpuBlock&) = delete;
  ~OwnedGpuBlock() { Reset(); }

  [[nodiscard]] Status Allocate(const GpuMemoryCallbacks& callbacks, const HwlMemoryRequest& request);
  void Reset();

  explicit operator bool() const { return block_ != nullptr; }
  GpuAddress Address() const { return block_ ? block_->Address() : 0; }
  KernelHandle GetKernelHandle() const { return block_->memory.GetKernelHandle(); }
  // Null on failure.
  [[nodiscard]] std::byte* Lock() const { return callbacks_->lock(*callbacks_->host, *block_); }
  void Unlock() const { callbacks_->unlock(*callbacks_->host, *block_); }
  // Locks, copies and unlocks.
  Status Write(u64 offset, std::span<const std::byte> bytes) const;

 private:
  const GpuMemoryCallbacks* callbacks_ = nullptr;
  GpuMemoryBlock* block_ = nullptr;
};

}  // namespace qor
