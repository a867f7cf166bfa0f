// The root signature and the pipeline state of a job.
#pragma once

#include "host/jobs/job.h"
#include "host/runtime/pipeline.h"

namespace qor::host {

// What the runtime calls the draw's topology, and the kind of primitive that the pipeline is made for.
struct TopologyNames {
  ddi::Topology topology;
  ddi::TopologyType type;
};
TopologyNames NamesOf(const Draw& draw);

// The blend of colour target 0, and the depth test: the runtime's defaults unless the job names them.
ddi::TargetBlendDesc TargetBlendOf(const Job& job);
ddi::DepthStencilDesc DepthStencilOf(const Job& job);

Flags<ddi::RootSignatureFlag> RootSignatureFlagsOf(const Job& job);
RootSignature CreateRootSignature(Device& device, const Job& job);
Pipeline CreatePipeline(Device& device, ddi::HRootSignature rootSignature, const Job& job);

}  // namespace qor::host
