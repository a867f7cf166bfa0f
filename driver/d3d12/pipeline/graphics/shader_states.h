// The compiled stages of a graphics pipeline on one GPU. Pipelines that differ only in fixed-function state share one.
#pragma once

#include "driver/d3d12/pipeline/graphics/compiled_stages.h"
#include "driver/d3d12/pipeline/shader/code_block.h"

namespace qor {

// The three registers that a list sets with each topology, before it adds what the topology itself says.
struct TopologyWords {
  u32 primitiveType = 0;
  u32 primitiveGrouping = 0;
  u32 hullConfig = 0;

  bool operator==(const TopologyWords&) const = default;
};

class HwlZuShaderStates {
 public:
  static constexpr u32 kMaxStageRegisterDwords = 160;

  // What a pipeline's packets are made from. A loaded pipeline has its packets already, and none of this.
  struct Registers {
    Vector<u32> stagePackets;
    TessellationState tessellation;
    RingRequirements rings;
    u32 lateAllocationWaves = 0;
    bool runsPerSample = false;
  };

  explicit HwlZuShaderStates(HwlZuDevice& device) : device_(device) {}

  // Thread-safe. Only the first call compiles, and every call gives its result.
  Status EnsureCompiled(const GfxPipelineRequest& request);
  Status LoadFromBlob(const ElfBlobReader& blob);
  Status SaveToBlob(ElfBlobWriter& blob, u32 gpu) const;

  GfxStateFlags StateFlags() const { return record_.flags; }
  const TopologyWords& Topology() const { return record_.topology; }
  const Registers& GetRegisters() const { return registers_; }

  // Those of the programs, then those of their descriptor blocks.
  void WriteAddresses(pm4::PacketWriter& out) const { WriteAddresses(out, code_.Address()); }
  // The same for a copy of the code block at `codeAddress`.
  void WriteAddresses(pm4::PacketWriter& out, GpuAddress codeAddress) const;
  GpuAddress CodeAddress() const { return code_.Address(); }
  // How the patches of a thread group lie in shared memory, as the pipeline lays them out for its hull shader's input.
  const TessellationConstants& PlannedTessellation() const { return plannedTessellation_; }
  // A draw whose patches the pipeline's own layout does not describe points the hull and domain stages at descriptor
  // blocks of its own: copies of theirs, but for the layout at `constants`.
  DescriptorBlock DescriptorBlockReading(PipelineStage stage, GpuAddress constants) const;
  void WriteDescriptorBlockAddress(pm4::PacketWriter& out, PipelineStage stage, GpuAddress block) const;
  // The stage's own.
  GpuAddress DescriptorBlockAddress(PipelineStage stage) const;
  // What the pixel shader is told when it asks about the rasterizer's samples.
  Status SetSampleInfo(u32 entry, ddi::SampleDesc samples) const;
  // Whether `other` holds the same stages, laid out alike, wherever its code block lies.
  bool IsEqual(const HwlZuShaderStates* other) const;

 private:
  // Saved as it is in pipeline blobs.
  struct Record {
    TopologyWords topology;
    std::array<u32, 3> reserved12{};
    u32 totalSize = 0;
    PerGraphicsStage<u32> offsets{};
    u32 reserved48 = 0;
    u32 samplePositionsOffset = 0;
    u32 tessellationConstantsOffset = 0;
    u32 copyProgramOffset = 0;
    PerGraphicsStage<StageSizes> sizes{};
    std::array<u32, 3> reserved124{};
    GfxStateFlags flags;
    u32 reserved140 = 0;

    bool operator==(const Record&) const = default;
  };
  static_assert(sizeof(Record) == 144);

  Status Compile(const GfxPipelineRequest& request);
  void LayOutCodeBlock(const CompiledStages& stages);
  Status UploadCode(const CompiledStages& stages);
  Status DeriveRegisters(const CompiledStages& stages);
  PerGraphicsStage<StagePlace> Places() const;

  HwlZuDevice& device_;
  Record record_;
  Registers registers_;
  TessellationConstants plannedTessellation_{};
  CodeBlock code_;
  Lock lock_;
  std::optional<Status> compileResult_;
};

}  // namespace qor
