// Runs a job through the driver, with the calls that an application would make.
#pragma once

#include <functional>

#include "host/jobs/job.h"
#include "host/runtime/commands.h"

namespace qor::host {

// Returns the final contents of the job's `u` registers and colour target; throws Error when a call or the GPU fails.
// Only a dispatch uses `dispatchQueue`; everything else runs on a direct queue. `pipelineCreated` is called once the
// job's pipeline exists, before anything is recorded.
JobResults RunJob(Device& device, const Job& job, QueueType dispatchQueue = QueueType::Direct,
                  const std::function<void()>& pipelineCreated = {});

}  // namespace qor::host
