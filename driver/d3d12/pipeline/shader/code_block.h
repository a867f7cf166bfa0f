// The GPU memory of a pipeline's programs. Each stage has in it its code, its constant data, a block of descriptors of
// the driver's own constant buffers, and perhaps the sample counts that it queries. Tables that stages share follow.
#pragma once

#include <array>
#include <cstddef>
#include <optional>

#include "common/bits.h"
#include "driver/d3d12/device/gpu_memory.h"
#include "driver/d3d12/pipeline/blob/elf_blob.h"

namespace qor {

class HwlZuDevice;

inline constexpr u32 kCodeAlignment = 256;
inline constexpr u32 kTessellationConstantBytes = 40;

// A program loads the first two dwords of its entry as one vector: the count in x, the first position in y.
struct SampleInfo {
  u32 sampleCount = 1;
  u32 firstPosition = 0;  // in the table of sample positions
  std::array<u32, 2> unread{};
};
static_assert(sizeof(SampleInfo) == 16 && offsetof(SampleInfo, firstPosition) == 4);

// One for each resource register, then the rasterizer's.
inline constexpr u32 kSampleInfoCount = 129;
inline constexpr u32 kResourceSampleInfoCount = kSampleInfoCount - 1;

// Saved as it is in pipeline blobs.
struct StageSizes {
  u32 codeSize = 0;
  u32 dataSize = 0;
  u8 hasSampleInfo = false;
  u8 isPresent = false;
  u16 reserved = 0;

  bool operator==(const StageSizes&) const = default;
};

// The place of one stage in the block. The offsets count from the start of the block.
struct StagePlace {
  u64 DataOffset() const { return u64{offset} + sizes.codeSize; }
  u64 DescriptorBlockOffset() const { return offset + AlignUp(u64{sizes.codeSize} + sizes.dataSize, 16); }
  u64 SampleInfoOffset() const;
  u64 End() const { return SampleInfoOffset() + (sizes.hasSampleInfo ? kSampleInfoCount * sizeof(SampleInfo) : 0); }

  u32 offset = 0;
  StageSizes sizes;
  // Of the shared tables, if the stage reads them.
  std::optional<u32> samplePositions, tessellationConstants;
};

// The descriptors that a stage finds at the address in its user data.
struct DescriptorBlock {
  std::array<u32, 4> constantData;
  std::array<u32, 4> tessellationConstants;
  std::array<u32, 4> sampleInfo;
  std::array<std::array<u32, 4>, 3> unused;
  std::array<u32, 4> samplePositions;
};
static_assert(sizeof(DescriptorBlock) == 112);

// The block of a stage in a code block whose descriptors name `base`.
DescriptorBlock DescribeStage(const HwlZuDevice& device, GpuAddress base, const StagePlace& stage);
// A descriptor of the tessellation constants at `address`.
std::array<u32, 4> DescribeTessellationConstants(const HwlZuDevice& device, GpuAddress address);

// Put together in ordinary memory, and copied to the GPU once.
class CodeImage {
 public:
  [[nodiscard]] bool Init(u64 size) { return bytes_.Resize(size); }

  void Put(u64 offset, std::span<const std::byte> bytes);
  // The constant data, and the first contents of the stage's tables.
  void PutStageData(const StagePlace& stage, std::span<const std::byte> constantData);

  std::span<const std::byte> Bytes() const { return bytes_; }

 private:
  Vector<std::byte> bytes_;
};

class CodeBlock {
 public:
  // Uploads the bytes, with descriptors that suit the new address. Fails if a stage does not lie inside them.
  Status Create(const HwlZuDevice& device, std::span<const std::byte> bytes, std::span<const StagePlace> stages);
  Status Load(const HwlZuDevice& device, const ElfBlobReader& blob, SectionName name, u32 size,
              std::span<const StagePlace> stages);
  Status Save(ElfBlobWriter& blob, SectionName name) const;

  // Rewrites the descriptors of `stages` for a copy of the block placed at `base`; the block itself stays.
  Status Rebase(const HwlZuDevice& device, GpuAddress base, std::span<const StagePlace> stages);
  // Whether `other` holds the same bytes once its descriptors name this block's base. Leaves `other` as it is.
  bool SameBytesAs(const HwlZuDevice& device, const CodeBlock& other, std::span<const StagePlace> stages) const;

  GpuAddress Address() const { return memory_.Address(); }
  // What the block's descriptors and its pipeline's packets name as its address.
  GpuAddress Base() const { return base_; }
  u32 Size() const { return size_; }
  const GpuMemory& Memory() const { return memory_; }

 private:
  GpuMemory memory_;
  u32 size_ = 0;
  GpuAddress base_ = 0;
};

// The copy of a pipeline's packets that lists call instead of copying them. Makes none unless a setting asks for it.
Status CreateImageInMemory(const HwlZuDevice& device, std::span<const u32> image, GpuMemory& memory);

}  // namespace qor
