// The root signature and the pipeline state of a job.
#pragma once

#include "host/jobs/job.h"
#include "host/runtime/pipeline.h"

namespace qor::host {

RootSignature CreateRootSignature(Device& device, const Job& job);
Pipeline CreatePipeline(Device& device, ddi::HRootSignature rootSignature, const Job& job);

}  // namespace qor::host
