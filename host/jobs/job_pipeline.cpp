/*
 * Translates a job's description into the root signature and the compute or graphics pipeline that
 * run it. The small helpers each turn one part of the job into its descriptor, starting from a
 * default that stands when the job leaves that part out. CreatePipeline gathers them, and needs a
 * root signature made beforehand, normally by CreateRootSignature from the same job.
 */
#include "host/jobs/job_pipeline.h"

#include "host/jobs/bindings.h"
#include "host/runtime/error.h"

namespace qor::host {

// What the runtime passes when no stream reaches the rasterizer.
constexpr u32 kNoRasterizedStream = ~0u;

// Gives two names for one topology: the exact one, and the broader type that a pipeline
// description takes.
TopologyNames NamesOf(const Draw& draw) {
  using ddi::TopologyType;
  switch (draw.topology) {
    case Topology::TriangleList: return {ddi::Topology::TriangleList, TopologyType::Triangle};
    case Topology::TriangleStrip: return {ddi::Topology::TriangleStrip, TopologyType::Triangle};
    case Topology::PointList: return {ddi::Topology::PointList, TopologyType::Point};
    case Topology::LineList: return {ddi::Topology::LineList, TopologyType::Line};
    case Topology::LineStrip: return {ddi::Topology::LineStrip, TopologyType::Line};
    case Topology::LineListAdjacency: return {ddi::Topology::LineListAdjacency, TopologyType::Line};
    case Topology::LineStripAdjacency: return {ddi::Topology::LineStripAdjacency, TopologyType::Line};
    case Topology::TriangleListAdjacency: return {ddi::Topology::TriangleListAdjacency, TopologyType::Triangle};
    case Topology::TriangleStripAdjacency: return {ddi::Topology::TriangleStripAdjacency, TopologyType::Triangle};
    case Topology::PatchList:
      // The patch topologies are numbered in sequence from one control point, so 3 control points
      // give PatchList1 + 2. The count must lie between 1 and kMaxControlPoints, as nothing here
      // checks it.
      return {ddi::Topology(ToUnderlying(ddi::Topology::PatchList1) + draw.controlPoints - 1), TopologyType::Patch};
  }
  throw Error("unknown topology");
}

ddi::TargetBlendDesc TargetBlendOf(const Job& job) {
  ddi::TargetBlendDesc target = DefaultBlendDesc().targets[0];
  if (!job.blend) return target;
  const ddi::BlendEquation equation{job.blend->source, job.blend->destination, job.blend->operation};
  target.blendEnable = true;
  // Colour and alpha share one equation, so its factors have to be valid for alpha as well.
  target.color = target.alpha = equation;
  return target;
}

ddi::DepthStencilDesc DepthStencilOf(const Job& job) {
  constexpr u32 kWritesDepth = 1;
  ddi::DepthStencilDesc desc = DefaultDepthStencilDesc();
  if (!job.depth) return desc;
  desc.depthEnable = true;
  desc.depthWriteMask = kWritesDepth;
  desc.depthFunc = job.depth->function;
  return desc;
}

Flags<ddi::RootSignatureFlag> RootSignatureFlagsOf(const Job& job) {
  Flags<ddi::RootSignatureFlag> flags;
  // Direct3D 12 requires this flag of a root signature whose pipeline has an input layout; a draw
  // without vertex elements does without it.
  flags.Set(ddi::RootSignatureFlag::AllowInputLayout, job.draw && !job.draw->layout.empty());
  flags.Set(ddi::RootSignatureFlag::AllowStreamOutput, job.streamOut.has_value());
  return flags;
}

RootSignature CreateRootSignature(Device& device, const Job& job) {
  // The layout needs a name and a scope here: the spans passed on, and the table parameters within
  // them, point into its vectors.
  const RootLayout layout(job);
  return RootSignature(device, layout.Parameters(), RootSignatureFlagsOf(job), layout.StaticSamplers());
}

Pipeline CreatePipeline(Device& device, ddi::HRootSignature rootSignature, const Job& job) {
  // A stage that the job lacks becomes empty bytecode.
  const auto shader = [&](const char* stage) {
    return job.shaders.contains(stage) ? ShaderBytes(job.shaders.at(stage)) : ShaderBytes();
  };
  // A compute shader decides the matter alone: any graphics stages beside it are ignored.
  if (job.shaders.contains("cs")) return Pipeline(device, rootSignature, shader("cs"));

  GraphicsPipelineDesc desc{shader("vs"), shader("hs"), shader("ds"), shader("gs"), shader("ps")};
  if (job.draw) desc.topologyType = NamesOf(*job.draw).type;
  // Direct3D 12 accepts a hull shader only with patches, so its presence overrides the type taken
  // from the draw.
  if (!desc.hs.empty()) desc.topologyType = ddi::TopologyType::Patch;
  if (job.draw && job.draw->cutsStrips) desc.stripCut = ddi::StripCut::Index32;
  if (job.target) desc.targetFormats = {job.target->texel.format};
  desc.blend.targets[0] = TargetBlendOf(job);
  desc.depthStencil = ForPipeline(DepthStencilOf(job));
  if (job.depth) desc.depthStencilFormat = job.depth->format;
  if (job.draw) {
    for (const VertexElement& element : job.draw->layout) {
      desc.inputLayout.push_back(
          {.byteOffset = element.offset, .format = element.format, .shaderRegister = element.shaderRegister});
    }
  }
  // These live outside the `if` because the description keeps pointers to them, which must hold
  // until the Pipeline is constructed at the end.
  std::vector<ddi::StreamOutputEntry> entries;
  std::vector<u32> strides;
  ddi::StreamOutputDesc streamOutput{};
  if (job.streamOut) {
    for (const StreamOutEntry& entry : job.streamOut->entries) {
      entries.push_back({.stream = entry.stream,
                         .outputSlot = entry.buffer,
                         .shaderRegister = entry.reg.value_or(ddi::kStreamOutputGap),
                         .mask = u8(entry.mask)});
    }
    for (const StreamOutBuffer& buffer : job.streamOut->buffers) strides.push_back(buffer.stride);
    // The pointers are taken after the last push_back, since growth could move the elements.
    streamOutput = {.entries = entries.data(),
                    .entryCount = u32(entries.size()),
                    .bufferStrides = strides.data(),
                    .strideCount = u32(strides.size()),
                    .rasterizedStream = job.streamOut->rasterizedStream.value_or(kNoRasterizedStream)};
    desc.streamOutput = &streamOutput;
  }
  return Pipeline(device, rootSignature, desc);
}

}  // namespace qor::host
