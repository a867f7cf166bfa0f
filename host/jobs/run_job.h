// Runs a job through the driver, with the calls that an application would make.
#pragma once

#include <functional>

#include "host/jobs/job.h"
#include "host/runtime/commands.h"

namespace qor::host {

// Returns the final contents of the job's `u` registers and colour target; throws Error when a call or the GPU fails.
// Only a dispatch uses `dispatchQueue`; everything else runs on a direct queue. `pipelineCreated` is called once the
// job's pipeline exists, before anything is recorded.
// `throughBlob`, when given, changes the pipeline's blob, and the pipeline that runs is created again from it.
JobResults RunJob(Device& device, const Job& job, QueueType dispatchQueue = QueueType::Direct,
                  const std::function<void()>& pipelineCreated = {},
                  const std::function<std::vector<u8>(std::vector<u8>)>& throughBlob = {});

// The same without first checking the bindings against what the shaders declare: a view of another stride or class
// than the shader's reaches the driver as an application could make it, which must keep the shader inside the view.
JobResults RunJobAsBound(Device& device, const Job& job, QueueType dispatchQueue = QueueType::Direct,
                         const std::function<void()>& pipelineCreated = {},
                         const std::function<std::vector<u8>(std::vector<u8>)>& throughBlob = {});

}  // namespace qor::host
