// What the driver's own passes share on one GPU: a root signature, and pipelines that are made on first use.
#pragma once

#include "driver/d3d12/passes/programs.h"
#include "driver/d3d12/pipeline/layout/root_signature.h"
#include "driver/d3d12/resource/view_format.h"
#include "driver/services/heap.h"
#include "driver/services/lock.h"

namespace qor {

class HwlZuComputePso;
class HwlZuDevice;
class HwlZuGfxPso;
struct TranslatedIl;

enum class GraphicsPass : u32 {
  Resolve,  // the colour unit averages target 0 into target 1
  ResolveByShader,
  EliminateFastClear,
  DecompressFragments,
  DecompressColor,
  ClearColor,
  DecompressDepth,
  ClearDepth,
  ClearStencil,
  ClearDepthAndStencil,
};

// Lists record on any thread. A pipeline is null when it could not be made, and lives as long as the context.
class InternalPassContext {
 public:
  // Both are descriptor tables. The views are u0, t0, u1, t1 and t2, in this order; the constants are b0.
  enum RootParameter : u32 { kViewTable, kConstantTable };

  InternalPassContext(const Ddi12Device& owner, HwlZuDevice& device);
  ~InternalPassContext();

  Status Init();

  const HwlZuDescriptorLayout& Layout(PipelineStage stage) const { return rootSignature_.StageLayout(stage); }
  const HwlZuComputePso* GetComputePipeline(PassProgram program);
  const HwlZuGfxPso* GetGraphicsPipeline(GraphicsPass pass, u32 sampleCount, ViewFormat targetFormat);

 private:
  struct GraphicsKey {
    GraphicsPass pass;
    u32 sampleCount;
    sc::SCExportFormat exportFormat;

    bool operator==(const GraphicsKey&) const = default;
  };

  struct GraphicsEntry {
    GraphicsKey key;
    Owned<HwlZuGfxPso> pipeline;
  };

  bool Translate(PassProgram program, TranslatedIl& output) const;
  Owned<HwlZuComputePso> CreateComputePipeline(PassProgram program) const;
  Owned<HwlZuGfxPso> CreateGraphicsPipeline(GraphicsPass pass, u32 sampleCount, ViewFormat targetFormat) const;

  const Ddi12Device& owner_;
  HwlZuDevice& device_;
  DdiDescriptorLayout rootSignature_;

  Lock lock_;
  std::array<Owned<HwlZuComputePso>, ToUnderlying(PassProgram::Count)> computePipelines_;
  Vector<GraphicsEntry> graphicsPipelines_;
};

}  // namespace qor
