// Root signatures and pipeline states, made from DXBC containers as the runtime makes them.
#pragma once

#include <span>
#include <vector>

#include "common/dxbc/tokens.h"
#include "host/runtime/object.h"

namespace qor::host {

class RootSignature : public Object<ddi::HRootSignature> {
 public:
  RootSignature(Device& device, std::span<const ddi::RootParameter> parameters,
                Flags<ddi::RootSignatureFlag> flags = {}, std::span<const ddi::StaticSampler> staticSamplers = {});
};

// The bytes of a DXBC container; empty for a stage that a pipeline lacks.
using ShaderBytes = std::span<const u8>;

ddi::BlendDesc DefaultBlendDesc();
ddi::DepthStencilDesc DefaultDepthStencilDesc();
// The layered road's tests as a pipeline takes them.
ddi::PipelineDepthStencilDesc ForPipeline(const ddi::DepthStencilDesc& desc);
ddi::RasterizerDesc DefaultRasterizerDesc();

// The defaults draw solid triangles without culling, depth test or blending.
struct GraphicsPipelineDesc {
  ShaderBytes vs, hs, ds, gs, ps;
  const ddi::StreamOutputDesc* streamOutput = nullptr;  // its code is taken from `gs`
  std::vector<ddi::InputElement> inputLayout;
  ddi::BlendDesc blend = DefaultBlendDesc();
  ddi::PipelineDepthStencilDesc depthStencil = ForPipeline(DefaultDepthStencilDesc());
  ddi::RasterizerDesc rasterizer = DefaultRasterizerDesc();
  ddi::TopologyType topologyType = ddi::TopologyType::Triangle;
  ddi::StripCut stripCut = ddi::StripCut::None;
  u32 sampleMask = ~0u;
  std::vector<DxgiFormat> targetFormats;
  DxgiFormat depthStencilFormat{};
  ddi::SampleDesc samples{1, 0};
};

// The root signature must outlive the pipeline.
class Pipeline {
 public:
  Pipeline(Device& device, ddi::HRootSignature rootSignature, ShaderBytes computeShader);
  Pipeline(Device& device, ddi::HRootSignature rootSignature, const GraphicsPipelineDesc& desc);
  // From what Serialize gave.
  Pipeline(Device& device, std::span<const u8> blob);

  operator ddi::HPipelineState() const { return state_; }
  std::vector<u8> Serialize() const;

 private:
  template <typename Create>
  ddi::HShader AddShader(ShaderBytes bytes, const char* call, Create create);
  void AddGraphicsShaders(const GraphicsPipelineDesc& desc, ddi::CreatePipelineStateArgs& args);
  void AddFixedFunctionState(const GraphicsPipelineDesc& desc, ddi::CreatePipelineStateArgs& args);
  void CreatePipelineState(const ddi::CreatePipelineStateArgs& args);

  Device& device_;
  std::vector<Object<ddi::HShader>> shaders_;
  Object<ddi::HElementLayout> elementLayout_;
  Object<ddi::HBlendState> blend_;
  Object<ddi::HRasterizerState> rasterizer_;
  Object<ddi::HPipelineState> state_;
};

}  // namespace qor::host
