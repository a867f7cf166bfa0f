// A graphics pipeline on one GPU: its compiled stages, and the packets that bind it.
#pragma once

#include "driver/d3d12/device/gpu_memory_callbacks.h"
#include "driver/d3d12/pipeline/graphics/shader_states_cache.h"

namespace qor {

class HwlZuGfxPso {
 public:
  struct StreamOut {
    std::array<u32, sc::kMaxStreamOutBuffers> strides{};  // in bytes
    std::array<u32, sc::kMaxStreamOutBuffers> recordCounts{};
    u32 isUsed = false;
    PipelineStage stage{};

    bool operator==(const StreamOut&) const = default;
  };

  HwlZuGfxPso(HwlZuDevice& device, const DdiDescriptorLayout& rootSignature)
      : device_(device), rootSignature_(rootSignature) {}

  // Without `shared` stages it compiles its own.
  Status Init(const GfxPipelineRequest& request, ShaderStatesRef shared = {});
  Status LoadFromBlob(const ElfBlobReader& blob);
  Status SaveToBlob(ElfBlobWriter& blob) const;
  // Whether `other` binds the same state, wherever its code lies.
  bool IsEqual(const HwlZuGfxPso* other) const;
  // Has the image, and its copy in memory, name the programs and descriptor blocks of a copy of the code block at
  // `codeAddress`; the code block itself stays.
  Status Rebase(GpuAddress codeAddress);

  std::span<const u32> Image() const { return image_; }
  // 0 unless a setting has lists call the image instead of copying it.
  GpuAddress ImageInMemory() const { return imageMemory_.Address(); }
  // Append the kernel handle of the image's memory, when it has some, through the first or the second of the two
  // collect-handle callbacks. The memory of the code is the shader states'.
  void AddHandlesA(KernelHandleArray& handles) const;
  void AddHandlesB(KernelHandleArray& handles) const;
  // The one register that is not in the image, since a list adds to it while occlusion queries are open.
  u32 CountControl() const { return record_.countControl; }

  GfxStateFlags StateFlags() const { return record_.flags; }
  bool Has(PipelineStage stage) const { return record_.flags.Has(stage); }
  bool RestartsStrips() const { return record_.flags.Get(GfxStateFlags::kStripCut); }
  u32 VertexBufferCount() const { return record_.flags.Get(GfxStateFlags::kHighestVertexBufferSlot) + 1; }
  const TopologyWords& Topology() const { return record_.topology; }
  // Of the primitives that it draws; of a patch, the control points.
  u32 VerticesPerPrimitive() const { return record_.verticesPerPrimitive; }
  ddi::TopologyType TopologyType() const { return record_.topologyType; }
  const StreamOut& StreamOutput() const { return record_.streamOut; }
  const RingRequirements& Requirements() const { return record_.requirements; }
  // The blend-discard codes, a nibble for each target, and above them the skip-read codes.
  u64 BlendOptimization() const { return record_.blendCodes | u64{record_.skipReadCodes} << 32; }
  u32 TargetCount() const { return record_.targetCount; }
  const DdiDescriptorLayout& RootSignature() const { return rootSignature_; }
  const HwlZuShaderStates& ShaderStates() const { return *states_; }
  // How patches of `controlPoints` lie in shared memory, where the hull shader takes fewer; none when not one fits.
  std::optional<LargerPatches> LayOutLargerPatches(u32 controlPoints) const;

 private:
  static constexpr u32 kMaxImageDwords = 384;

  // Saved as it is in pipeline blobs.
  struct Record {
    u64 imageDwords = 0;
    TopologyWords topology;
    u32 countControl = 0;
    u32 verticesPerPrimitive = 0;
    std::array<u32, 2> reserved28{};
    ddi::TopologyType topologyType{};
    std::array<u32, 12> reserved40{};
    StreamOut streamOut;
    std::array<u32, 18> reserved128{};
    GfxStateFlags flags;
    RingRequirements requirements;
    u32 addressPacketsOffset = 0;  // in the image
    u32 blendCodes = 0;
    u32 skipReadCodes = 0;  // a pipeline leaves the reads to the hardware
    u32 targetCount = 0;
    u32 reserved268 = 0;

    bool operator==(const Record&) const = default;
  };
  static_assert(sizeof(Record) == 272);

  void FillRecord(const GfxPipelineRequest& request);
  Status BuildImage(const GfxPipelineRequest& request);
  void WriteTessellationRegisters(pm4::PacketWriter& out) const;
  void WriteStreamOutAndRestartRegisters(const GfxPipelineRequest& request, pm4::PacketWriter& out) const;
  // Has the address packets of `image` name the code of `states`, as it lies at `codeAddress`.
  Status WriteAddresses(const HwlZuShaderStates& states, GpuAddress codeAddress, std::span<u32> image) const;

  HwlZuDevice& device_;
  const DdiDescriptorLayout& rootSignature_;
  ShaderStatesRef states_;
  Record record_;
  Vector<u32> image_;
  GpuMemoryBlock imageMemory_;
};

}  // namespace qor
