/*
 * Lays out a pipeline's programs in ordinary memory, uploads them, and keeps their descriptors in
 * step with an address. CodeImage gathers the bytes, and CodeBlock copies them into GPU memory and
 * then fills in each present stage's descriptor block. Those descriptors hold absolute addresses,
 * so they are derived again from the stage places and a base whenever a block is created, rebased
 * or compared.
 */
#include "driver/d3d12/pipeline/shader/code_block.h"

#include "driver/d3d12/device/hwl_device.h"
#include "driver/d3d12/resource/descriptors.h"
#include "driver/formats/sample_positions.h"

namespace qor {
namespace {

constexpr u32 kPipelineImageUsageClass = 1, kCodeUsageClass = 2;

// The sums are made in 64 bits, so that a large 32-bit offset can't wrap around and seem to fit.
// End() takes in the code, the data, the descriptor block and the sample info; the shared tables
// lie elsewhere and are checked one by one.
bool LiesInside(const StagePlace& stage, u64 size) {
  return stage.offset % kCodeAlignment == 0 && stage.End() <= size &&
         (!stage.samplePositions || u64{*stage.samplePositions} + kSamplePositionTableBytes <= size) &&
         (!stage.tessellationConstants || u64{*stage.tessellationConstants} + kTessellationConstantBytes <= size);
}

// Some chips count whole vectors, and would drop a last one that is not full.
BufferDescriptor DescribeConstants(const ChipConfig& chip, GpuAddress address, u32 size) {
  // The 40 bytes of tessellation constants, for example, are described as 48.
  return BuildConstantBufferDescriptor(chip, address, AlignUp(size, 16));
}

DescriptorBlock BuildDescriptorBlock(const ChipConfig& chip, GpuAddress base, const StagePlace& stage) {
  const auto describe = [&](u64 offset, u32 size) { return DescribeConstants(chip, base + offset, size); };
  // Slots for which the stage has nothing stay zero, so that the bytes depend only on the chip,
  // the base and the place. SameBytesAs relies on this.
  DescriptorBlock block{};
  if (stage.sizes.dataSize != 0) block.constantData = describe(stage.DataOffset(), stage.sizes.dataSize);
  if (stage.sizes.hasSampleInfo)
    block.sampleInfo = describe(stage.SampleInfoOffset(), kSampleInfoCount * sizeof(SampleInfo));
  if (stage.samplePositions) block.samplePositions = describe(*stage.samplePositions, kSamplePositionTableBytes);
  if (stage.tessellationConstants)
    block.tessellationConstants = describe(*stage.tessellationConstants, kTessellationConstantBytes);
  return block;
}

void WriteDescriptorBlocks(const ChipConfig& chip, GpuAddress base, std::span<const StagePlace> stages,
                           std::byte* bytes) {
  for (const StagePlace& stage : stages) {
    // Create doesn't check the place of an absent stage, so nothing may be written there.
    if (!stage.sizes.isPresent) continue;
    const DescriptorBlock block = BuildDescriptorBlock(chip, base, stage);
    std::memcpy(bytes + stage.DescriptorBlockOffset(), &block, sizeof block);
  }
}

}  // namespace

DescriptorBlock DescribeStage(const HwlZuDevice& device, GpuAddress base, const StagePlace& stage) {
  return BuildDescriptorBlock(device.Chip(), base, stage);
}

std::array<u32, 4> DescribeTessellationConstants(const HwlZuDevice& device, GpuAddress address) {
  return DescribeConstants(device.Chip(), address, kTessellationConstantBytes);
}

// A stage at 256 with 100 bytes of code and 20 of data has its descriptor block at 256 + 128 = 384
// and its sample info at 384 + 112 = 496.
u64 StagePlace::SampleInfoOffset() const { return DescriptorBlockOffset() + sizeof(DescriptorBlock); }

void CodeImage::Put(u64 offset, std::span<const std::byte> bytes) {
  assert(offset + bytes.size() <= bytes_.size());
  std::ranges::copy(bytes, bytes_.data() + offset);
}

// Leaves the descriptor block alone, because its contents depend on an address that is known only
// in CodeBlock::Create.
void CodeImage::PutStageData(const StagePlace& stage, std::span<const std::byte> constantData) {
  Put(stage.DataOffset(), constantData);
  if (stage.sizes.hasSampleInfo) {
    // The rasterizer's entry stays empty until a graphics pipeline names its samples.
    constexpr std::array<SampleInfo, kResourceSampleInfoCount> kSingleSampled{};
    Put(stage.SampleInfoOffset(), std::as_bytes(std::span(kSingleSampled)));
  }
  if (stage.samplePositions) {
    WriteSamplePositions(std::span(bytes_).subspan(*stage.samplePositions).first<kSamplePositionTableBytes>());
  }
}

Status CodeBlock::Create(const HwlZuDevice& device, std::span<const std::byte> bytes,
                         std::span<const StagePlace> stages) {
  // Checked before anything is allocated, since the descriptor blocks are later written through a
  // raw pointer at these offsets.
  for (const StagePlace& stage : stages) {
    if (stage.sizes.isPresent && !LiesInside(stage, bytes.size())) return Status::InvalidArgument;
  }
  size_ = u32(bytes.size());
  QOR_TRY(device.Allocate(memory_, {.size = size_,
                                    .flags = GpuMemoryFlag::CpuVisible,
                                    .alignment = kGpuPageSize,
                                    .segments = device.Settings().shaderCodeSegments,
                                    .priorityWord = UsageClass(kCodeUsageClass)}));
  std::byte* mapped = memory_.Map();
  if (!mapped) return Status::Failed;
  std::ranges::copy(bytes, mapped);
  base_ = Address();
  // Has to follow the copy, which would otherwise overwrite the blocks with those in the source
  // bytes. For a saved block those name an old address.
  WriteDescriptorBlocks(device.Chip(), base_, stages, mapped);
  memory_.Unmap();
  return Status::Ok;
}

Status CodeBlock::Rebase(const HwlZuDevice& device, GpuAddress base, std::span<const StagePlace> stages) {
  std::byte* mapped = memory_.Map();
  if (!mapped) return Status::Failed;
  // From here on Base() can differ from Address(), which still tells where the memory lies.
  base_ = base;
  WriteDescriptorBlocks(device.Chip(), base_, stages, mapped);
  memory_.Unmap();
  return Status::Ok;
}

// A false result can also mean that memory ran out or a mapping failed, so it doesn't prove that
// the blocks differ.
bool CodeBlock::SameBytesAs(const HwlZuDevice& device, const CodeBlock& other,
                            std::span<const StagePlace> stages) const {
  if (other.size_ != size_) return false;
  Vector<std::byte> theirs;
  if (!theirs.Resize(size_)) return false;
  const std::byte* otherMapped = other.memory_.Map();
  if (!otherMapped) return false;
  std::copy_n(otherMapped, size_, theirs.data());
  other.memory_.Unmap();
  // Equal programs at different addresses differ in their descriptors. Writing the copy's for this
  // block's base leaves only real differences to compare.
  WriteDescriptorBlocks(device.Chip(), base_, stages, theirs.data());

  const std::byte* mapped = memory_.Map();
  if (!mapped) return false;
  const bool same = std::equal(theirs.begin(), theirs.end(), mapped);
  memory_.Unmap();
  return same;
}

Status CodeBlock::Load(const HwlZuDevice& device, const ElfBlobReader& blob, SectionName name, u32 size,
                       std::span<const StagePlace> stages) {
  const auto bytes = blob.FindSection(name);
  // The section must have exactly the expected size; a missing one fails in the same way.
  return bytes && bytes->size() == size ? Create(device, *bytes, stages) : Status::InvalidArgument;
}

Status CodeBlock::Save(ElfBlobWriter& blob, SectionName name) const {
  const std::byte* mapped = memory_.Map();
  if (!mapped) return Status::Failed;
  // The descriptors are saved as they stand, naming the current base. Load goes through Create,
  // which replaces them. The status is held back so that the memory is unmapped on failure too.
  const Status status = blob.AddSection(name, {mapped, size_});
  memory_.Unmap();
  return status;
}

Status CreateImageInMemory(const HwlZuDevice& device, std::span<const u32> image, GpuMemory& memory) {
  // Success therefore doesn't mean that there is an image: with the setting off, `memory` is left
  // untouched.
  if (!device.Settings().pipelineImagesInMemory) return Status::Ok;
  QOR_TRY(device.Allocate(memory, {.size = image.size_bytes(),
                                   .flags = GpuMemoryFlag::CpuVisible,
                                   .alignment = 32,
                                   .segments = device.Settings().pipelineImageSegments,
                                   .priorityWord = UsageClass(kPipelineImageUsageClass)}));
  return memory.Write(0, std::as_bytes(image));
}

}  // namespace qor
