// The helpers through whose staging buffers CPU data reaches GPU surfaces: one for the main stream, and one for the
// upload streams where the device has them.
#pragma once

#include <array>
#include <optional>

#include "driver/device/blit_client/blit_client.h"
#include "driver/device/subresource.h"
#include "driver/memory/gpu_allocation.h"
#include "driver/memory/stream/stream_desc.h"
#include "driver/memory/stream_set.h"
#include "driver/services/heap.h"
#include "interface/d3d12/handles.h"

namespace qor {

// The shape of one stream's staging buffer.
struct StagingDesc {
  static constexpr u32 kSmallestSize = 0x10000;

  u32 size = 0;
  u32 minimumTail = 0;   // a rest smaller than this is not worth a part of an upload
  bool renames = false;  // a full buffer takes fresh memory instead of waiting for the GPU
};

struct SourceMemory;
struct UploadRecord;
class Resource;
class Subresource;
struct InitialData;

// The CPU side of one stream's staging buffer: what of it the stream's copies have used since it was last mapped.
class StagingBuffer {
 public:
  StagingBuffer(CoreDevice& device, const StagingDesc& desc) : device_(device), desc_(desc) {}
  StagingBuffer(const StagingBuffer&) = delete;
  ~StagingBuffer();

  u32 Size() const { return desc_.size; }
  u32 MinimumTail() const { return desc_.minimumTail; }
  u32 Used() const { return used_; }
  bool IsMapped() const { return mapped_ != nullptr; }
  // The bytes after the used part, from `alignment` on.
  u32 FreeBytes(u32 alignment) const;
  // The space that the first chunk of `need` bytes may take: all it needs when that fits in the rest, else the rest,
  // or a whole fresh buffer when the rest is not worth filling.
  u32 ChunkSpace(u32 alignment, u32 need) const;
  // The space for the next columns of a row unit: the whole rest, or a whole fresh buffer when the rest holds less than
  // the rows still need and is not worth filling.
  u32 NextColumnSpace(u32 alignment, u32 need) const;
  // Made on first use; null without memory.
  Resource* GetResource();
  // `bytes` at `alignment`, from a fresh mapping when the rest is too small. When no fresh memory comes, `engine`'s
  // stream is submitted and the buffer waits for the GPU. E_FAIL for more than the buffer holds.
  HResult Reserve(EngineType engine, u32 bytes, u32 alignment, SourceMemory& chunk);
  // Gives back the reservation that starts at `offset`.
  void GiveBack(u32 offset) { used_ = offset; }
  // The next reservations start again at the front of the same memory, once the GPU is done with it.
  HResult Remap();
  // Gives the memory back; the next reservation makes a new resource.
  void Release();

 private:
  // The lock flags of a fresh mapping: a discard, which with renaming never waits.
  Flags<LockFlag> FreshMapFlags() const;
  std::byte* Map(Flags<LockFlag> lock);
  void Unmap();

  CoreDevice& device_;
  StagingDesc desc_;
  Resource* resource_ = nullptr;
  std::byte* mapped_ = nullptr;
  u32 used_ = 0;
};

class TextureCopyHelper {
 public:
  virtual ~TextureCopyHelper() = default;
  const std::optional<StagingDesc>& Staging(EngineType engine) const { return staging_[ToUnderlying(engine)]; }
  // Null for a stream without a staging buffer.
  StagingBuffer* Buffer(EngineType engine) const { return buffers_[ToUnderlying(engine)].get(); }

  // Copies CPU data into a box of a subresource through the stream's staging buffer, in as few chunks as fit.
  HResult StagedUpload(const UploadRecord& record, EngineType engine);
  // Gives the memory of every staging buffer back; the helper stays usable.
  void ReleaseStaging();

 protected:
  explicit TextureCopyHelper(CoreDevice& device) : device_(device) {}
  // A buffer that renames gets fresh memory when it is full, and need not wait for the GPU.
  void AddStaging(EngineType engine, u32 size, u32 minimumTail, bool renames);
  void CopyToStaging(const UploadRecord& record, const ddi::Box& source, const ddi::Box& staging,
                     const SourceMemory& chunk) const;
  virtual HResult CopyFromStaging(const UploadRecord& record, EngineType engine, const ddi::Box& staging,
                                  const ddi::Box& destination, Subresource& stagingSubresource,
                                  const SourceMemory& chunk) = 0;

  CoreDevice& device_;

 private:
  HResult UploadSlice(const UploadRecord& record, EngineType engine, u32 slice, const struct ChunkGeometry& geometry);
  HResult CopyChunk(const UploadRecord& record, EngineType engine, u32 slice, const ddi::Box& part,
                    const SourceMemory& chunk);

  std::array<std::optional<StagingDesc>, kStreamCount> staging_;
  std::array<Owned<StagingBuffer>, kStreamCount> buffers_;
};

class StreamCopyHelper final : public TextureCopyHelper {
 public:
  explicit StreamCopyHelper(CoreDevice& device);

 private:
  HResult CopyFromStaging(const UploadRecord& record, EngineType engine, const ddi::Box& staging,
                          const ddi::Box& destination, Subresource& stagingSubresource,
                          const SourceMemory& chunk) override;
};

class EngineCopyHelper final : public TextureCopyHelper {
 public:
  // The device has its upload streams and its blit client.
  explicit EngineCopyHelper(CoreDevice& device);

  HResult Init();
  // Clears it, on any thread.
  [[nodiscard]] bool FillFirstWord(GpuAllocation& allocation, Flags<FillFlag> flags);
  // The initial data of a resource on a device whose uploads go to the upload streams.
  void UploadInitialData(Resource& resource, const InitialData* data);

 private:
  HResult CopyFromStaging(const UploadRecord& record, EngineType engine, const ddi::Box& staging,
                          const ddi::Box& destination, Subresource& stagingSubresource,
                          const SourceMemory& chunk) override;
};

}  // namespace qor
