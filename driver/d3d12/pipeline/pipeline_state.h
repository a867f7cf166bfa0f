// A pipeline state: a compute or a graphics pipeline for each GPU of its node mask.
#pragma once

#include "driver/d3d12/pipeline/compute_pipeline.h"
#include "driver/d3d12/pipeline/graphics/graphics_pipeline.h"
#include "driver/d3d12/pipeline/layout/root_signature.h"
#include "driver/d3d12/pipeline/shader/shader.h"

namespace qor {

class Ddi12Device;

class DdiPipelineState {
 public:
  explicit DdiPipelineState(Ddi12Device& device) : device_(device) {}

  HResult Init(const ddi::CreatePipelineStateArgs& args);
  Status Load(const ElfBlobReader& blob);
  Status Save(ElfBlobWriter& blob) const;

  // On each of its GPUs, one of these two is not null.
  const HwlZuGfxPso* Graphics(u32 gpu) const { return graphics_[gpu].get(); }
  const HwlZuComputePso* Compute(u32 gpu) const { return compute_[gpu].get(); }

  // A bit for each graphics stage that the application gave it.
  u32 StageMask() const { return kStageMask.Get(record_.flags); }
  bool IsScissorEnabled() const { return kScissorEnabled.Get(record_.flags); }
  // Whether its stages came from the device's cache of shader states.
  bool SharesShaderStates() const { return kSharesShaderStates.Get(record_.flags); }
  ddi::TopologyType TopologyType() const { return record_.topologyType; }
  u8 StencilReadMask() const { return record_.stencilReadMask; }
  u8 StencilWriteMask() const { return record_.stencilWriteMask; }

 private:
  static constexpr BitField kStageMask{0, kGraphicsStageCount};
  static constexpr BitField kScissorEnabled{5};
  static constexpr BitField kSharesShaderStates{7};
  static constexpr u32 kNoStreamOutStage = kPipelineStageCount;

  // Saved as it is in pipeline blobs.
  struct Record {
    u32 streamOutStage = kNoStreamOutStage;
    u8 reserved4 = 0;
    u8 stencilReadMask = 0;
    u8 stencilWriteMask = 0;
    u8 reserved7 = 0;
    ddi::TopologyType topologyType{};
    ddi::SampleDesc samples{};
    u32 forcedSampleCount = 0;
    u32 flags = 0;
    u32 nodeMask = 0;
  };
  static_assert(sizeof(Record) == 32);

  bool NamesOnlyRealGpus() const;
  Status InitCompute();
  HResult InitGraphics(const ddi::CreatePipelineStateArgs& args);
  void Summarize(const GfxPipelineRequest& request);
  Status LoadShadersAndRootSignature(const ElfBlobReader& blob);
  Status LoadComputeObject(const ElfBlobReader& blob, u32 gpu);

  Ddi12Device& device_;
  Record record_;
  const DdiDescriptorLayout* rootSignature_ = nullptr;
  PerStage<const DdiShader*> shaders_{};
  // A pipeline that was loaded from a blob owns what the two above point to.
  Owned<DdiDescriptorLayout> loadedRootSignature_;
  PerStage<Owned<DdiShader>> loadedShaders_;
  std::array<Owned<HwlZuGfxPso>, kMaxGpuNodes> graphics_;
  std::array<Owned<HwlZuComputePso>, kMaxGpuNodes> compute_;
};

}  // namespace qor
