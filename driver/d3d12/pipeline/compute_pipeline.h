// A compute pipeline on one GPU: its program in memory, and the packets that bind it.
#pragma once

#include "driver/d3d12/pipeline/shader/code_block.h"
#include "driver/d3d12/pipeline/stage.h"

namespace qor {

class HwlZuDescriptorLayout;
struct TranslatedIl;

class HwlZuComputePso {
 public:
  static constexpr u32 kImageDwords = 20;

  explicit HwlZuComputePso(HwlZuDevice& device, ShaderOwner owner = ShaderOwner::Application)
      : device_(device), owner_(owner) {}

  Status Init(const TranslatedIl& shader, const HwlZuDescriptorLayout& layout);
  Status LoadFromBlob(const ElfBlobReader& blob);
  Status SaveToBlob(ElfBlobWriter& blob) const;

  // Points the block's descriptors and the packets at a copy of the code block placed at `base`.
  Status Rebase(GpuAddress base);
  // The same program, constants and packets, wherever the two code blocks lie. Changes neither object.
  bool IsEqual(const HwlZuComputePso* other) const;

  std::span<const u32, kImageDwords> Image() const { return image_; }
  // 0 unless a setting has lists call the image instead of copying it.
  GpuAddress ImageInMemory() const { return imageMemory_.Address(); }
  const RingRequirements& Requirements() const { return record_.requirements; }
  const CodeBlock& Code() const { return code_; }

 private:
  using ImageWords = std::array<u32, kImageDwords>;

  enum class Flag : u32 { HasSamplePositions = 1 << 0, RangeLayout = 1 << 1 };

  // Saved as it is in pipeline blobs.
  struct Record {
    u32 memorySize = 0;
    StageSizes sizes;
    RingRequirements requirements;
    Flags<Flag> flags;

    bool operator==(const Record&) const = default;
  };
  static_assert(sizeof(Record) == 68);

  // What the image says besides addresses.
  struct Registers {
    std::array<u32, 3> groupSize;
    u32 resourceWord1, resourceWord2;

    bool operator==(const Registers&) const = default;
  };

  StagePlace Place() const;
  ImageWords BuildImage(GpuAddress code, GpuAddress descriptorBlock) const;
  // The image for the code block's base, and its copy in memory.
  Status FinishImage();

  HwlZuDevice& device_;
  const ShaderOwner owner_;
  Record record_;
  Registers registers_{};
  CodeBlock code_;
  ImageWords image_{};
  GpuMemory imageMemory_;
};

}  // namespace qor
