#include "host/jobs/job_pipeline.h"

#include "host/jobs/bindings.h"

namespace qor::host {

RootSignature CreateRootSignature(Device& device, const Job& job) {
  Flags<ddi::RootSignatureFlag> flags;
  flags.Set(ddi::RootSignatureFlag::AllowInputLayout, job.draw && !job.draw->layout.empty());
  return RootSignature(device, RootLayout(job).Parameters(), flags);
}

Pipeline CreatePipeline(Device& device, ddi::HRootSignature rootSignature, const Job& job) {
  const auto shader = [&](const char* stage) {
    return job.shaders.contains(stage) ? ShaderBytes(job.shaders.at(stage)) : ShaderBytes();
  };
  if (job.shaders.contains("cs")) return Pipeline(device, rootSignature, shader("cs"));

  GraphicsPipelineDesc desc{shader("vs"), shader("hs"), shader("ds"), shader("gs"), shader("ps")};
  if (!desc.hs.empty()) desc.topologyType = ddi::TopologyType::Patch;
  if (job.target) desc.targetFormats = {job.target->texel.format};
  if (job.draw) {
    for (const VertexElement& element : job.draw->layout) {
      desc.inputLayout.push_back(
          {.byteOffset = element.offset, .format = element.format, .shaderRegister = element.shaderRegister});
    }
  }
  return Pipeline(device, rootSignature, desc);
}

}  // namespace qor::host
