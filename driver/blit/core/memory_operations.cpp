// Fills and copies of plain memory: on the GPU as operations on surfaces of one row, or on the CPU.
#include <cstring>

#include "driver/blit/core/blit_device.h"
#include "driver/blit/core/linear_operations.h"
#include "driver/blit/hwl/engine_context.h"

namespace qor {
namespace {

// The CPU's view of a location, for as long as it lives.
class Mapping {
 public:
  // A CPU pointer given by the client is used as it is. Otherwise the allocation is mapped, and
  // mapped_ is set only when that worked, so that the destructor unmaps exactly what this object
  // mapped. With neither a pointer nor an allocation, Bytes() is null.
  Mapping(const BlitDevice& device, const BlitLocation& location) : device_(device), pointer_(location.cpuPointer) {
    if (pointer_ || !location.memory.allocation) return;
    pointer_ = device.Callbacks().map(device.Client(), location.memory);
    if (pointer_) mapped_ = location.memory.allocation;
  }
  ~Mapping() {
    if (mapped_) device_.Callbacks().unmap(device_.Client(), *mapped_);
  }
  // A copy would unmap the same allocation a second time.
  Mapping(const Mapping&) = delete;
  Mapping& operator=(const Mapping&) = delete;

  // Null on failure.
  std::byte* Bytes() const { return static_cast<std::byte*>(pointer_); }

 private:
  const BlitDevice& device_;
  void* pointer_;
  GpuAllocation* mapped_ = nullptr;
};

BlitSurface RowAt(const BlitLocation& location, BlitFormat format, u32 elements) {
  return BlitSurface::Row(location.memory, format, elements, location.subresource);
}

// What is left of a row of `elements`, in the units that it had before the execution could widen them.
u32 RemainingOf(const BlitOperation& op, u32 elements, u32 elementBytes) {
  // Widening changes the target's format but not op.remaining, so the product can exceed the
  // request until the execution updates the count. 64 bytes retyped to 4 wide elements with
  // remaining still at 64 give 1024, which the minimum brings back to 64. With remaining at 1, 16
  // bytes are left: 16 byte elements or 4 dwords.
  const u64 bytes = u64{op.remaining} * op.engine.Device().Formats().ElementBytes(op.Target().format);
  return u32(std::min<u64>(elements, bytes / elementBytes));
}

}  // namespace

BlitResult BlitDevice::FillMemory(BlitEngineContext& engine, BlitFillRequest& request) const {
  const bool dwords = request.flags.Has(FillFlag::Dwords), predicated = request.flags.Has(FillFlag::Predicated);
  // Set before the first refusal, so that a request turned away reports all of its work as still
  // to do.
  request.remaining = request.count;
  if (request.destination.cpuPointer) return BlitResult::NotSupported;
  // Dword elements need a dword address. Nothing here falls back to bytes, as a dword value need
  // not repeat in each byte.
  if (dwords && request.destination.memory.address % sizeof(u32) != 0) return BlitResult::NotSupported;
  if (request.regionCount != 0 && request.path != BlitPath::MemoryMover) return BlitResult::Invalid;

  BlitSurface target = RowAt(request.destination, dwords ? BlitFormat::R32Uint : BlitFormat::R8Uint, request.count);
  BlitRect rect = target.Extent();
  BlitOperation op = NewOperation(engine, BlitKind::Fill);
  op.path = request.path;
  op.engineChoice = request.engineChoice;
  // The operation only points to the surface and the rectangle. Both locals must outlive Execute,
  // which may rewrite them, and RemainingOf, which reads the target's format afterwards.
  op.targets = {&target, 1};
  op.destRects = {&rect, 1};
  op.remaining = request.count;
  // A byte fill off the draw path gets its byte in all four positions, so 0x12 becomes 0x12121212.
  // The draw path keeps the plain value for its one-byte target, and WidenFill repeats it if the
  // target is retyped.
  op.packedColor[0] = dwords || op.path == BlitPath::Draw ? request.value : RepeatLowByte(request.value);
  op.flags |= BlitFlag::ClearColor | BlitFlag::PackedColor;
  op.flags.Set(BlitFlag::NoWait, predicated);
  op.flags.Set(BlitFlag::OnPrefetcher, request.flags.Has(FillFlag::OnPrefetcher));
  op.flags.Set(BlitFlag::LeadingNop, !request.flags.Has(FillFlag::NoLeadingNop));

  // Set for every request, true or false, so that the state of an earlier one on this engine does
  // not carry over.
  engine.SetPredicated(predicated);
  const BlitResult result = Execute(op);
  request.remaining = RemainingOf(op, request.count, dwords ? sizeof(u32) : 1);
  return result;
}

BlitResult BlitDevice::CpuFillMemory(BlitFillRequest& request) const {
  request.remaining = request.count;
  // The CPU writes at once and has no part in the predication set on an engine, so such a request
  // is left for the GPU path.
  if (request.flags.Has(FillFlag::Predicated)) return BlitResult::NotSupported;
  const Mapping destination(*this, request.destination);
  if (!destination.Bytes()) return BlitResult::Invalid;
  if (request.flags.Has(FillFlag::Dwords)) {
    // The count is in dwords here and in bytes below. Copying each value bytewise asks no
    // alignment of the destination.
    for (size_t i = 0; i < request.count; ++i)
      std::memcpy(destination.Bytes() + i * sizeof(u32), &request.value, sizeof(u32));
  } else {
    std::memset(destination.Bytes(), u8(request.value), request.count);
  }
  request.remaining = 0;
  return BlitResult::Ok;
}

BlitResult BlitDevice::CopyMemory(BlitEngineContext& engine, BlitMemoryCopyRequest& request) const {
  request.remaining = request.byteCount;
  if (request.destination.cpuPointer || request.source.cpuPointer) return BlitResult::NotSupported;
  if (request.regionCount != 0 && request.path != BlitPath::MemoryMover) return BlitResult::Invalid;

  BlitSurface source = RowAt(request.source, BlitFormat::R8Uint, request.byteCount);
  BlitSurface target = RowAt(request.destination, BlitFormat::R8Uint, request.byteCount);
  target.flags.Set(BlitSurfaceFlag::Marked, request.flags.Has(MemoryCopyFlag::MarkDestination));
  // Source and destination start as equal rows of bytes, each with its own rectangle, since
  // widening and folding rewrite the two sides separately.
  BlitRect sourceRect = source.Extent(), destRect = target.Extent();
  BlitOperation op = NewOperation(engine, BlitKind::Copy);
  op.path = request.path;
  op.engineChoice = request.engineChoice;
  op.sources = {&source, 1};
  op.targets = {&target, 1};
  op.sourceRects = {&sourceRect, 1};
  op.destRects = {&destRect, 1};
  op.remaining = request.byteCount;
  op.flags.Set(BlitFlag::NoWait, request.flags.Has(MemoryCopyFlag::NoWait));
  op.flags.Set(BlitFlag::OnPrefetcher, request.flags.Has(MemoryCopyFlag::OnPrefetcher));
  op.flags.Set(BlitFlag::LeadingNop, !request.flags.Has(MemoryCopyFlag::NoLeadingNop));

  engine.SetPredicated(request.flags.Has(MemoryCopyFlag::Predicated));
  const BlitResult result = Execute(op);
  // The request counts bytes, so an element size of 1 turns whatever elements the copy ended with
  // back into bytes.
  request.remaining = RemainingOf(op, request.byteCount, 1);
  return result;
}

BlitResult BlitDevice::CpuCopyMemory(BlitMemoryCopyRequest& request) const {
  request.remaining = request.byteCount;
  if (request.flags.Has(MemoryCopyFlag::Predicated)) return BlitResult::NotSupported;
  const Mapping destination(*this, request.destination), source(*this, request.source);
  // If just one side could be mapped, its Mapping still unmaps it on this return.
  if (!destination.Bytes() || !source.Bytes()) return BlitResult::Invalid;
  // The two ranges may overlap, which memcpy would not allow.
  std::memmove(destination.Bytes(), source.Bytes(), request.byteCount);
  request.remaining = 0;
  return BlitResult::Ok;
}

}  // namespace qor
