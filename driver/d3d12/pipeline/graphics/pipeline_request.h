// Everything that a graphics pipeline is made from.
#pragma once

#include "driver/d3d12/pipeline/graphics/color_export.h"
#include "driver/d3d12/pipeline/stage.h"
#include "driver/pm4/register_fields.h"

namespace qor {

class DdiDescriptorLayout;
struct StreamOutputLayout;
struct TranslatedIl;

struct GfxPipelineRequest {
  bool Has(PipelineStage stage) const { return stages[stage] != nullptr; }
  bool HasTessellation() const { return Has(PipelineStage::Hull) && Has(PipelineStage::Domain); }
  ColorExportFormats ExportFormats() const { return ChooseColorExportFormats(targetFormats, blend); }

  PerGraphicsStage<const TranslatedIl*> stages{};  // there is always a vertex and a pixel stage
  const DdiDescriptorLayout* rootSignature = nullptr;
  const StreamOutputLayout* streamOutput = nullptr;
  u32 highestVertexBufferSlot = 0;

  DdiBlendState blend;
  DdiRasterizerState rasterizer;
  ddi::PipelineDepthStencilDesc depthStencil{};
  u32 sampleMask = ~0u;
  ddi::SampleDesc samples{1, 0};
  ddi::TopologyType topologyType = ddi::TopologyType::Triangle;
  ddi::StripCut stripCut = ddi::StripCut::None;
  u32 targetCount = 0;
  std::array<ViewFormat, ddi::kMaxRenderTargets> targetFormats{};
  pm4::ColorMode colorMode = pm4::ColorMode::Normal;  // the others are for the driver's own passes
  ShaderOwner owner = ShaderOwner::Application;
};

}  // namespace qor
