// Runs a job through a layered device's operations instead of a Direct3D 12 command list: the same shaders, bindings
// and draw, and the same results to compare.
#pragma once

#include "host/jobs/job.h"
#include "host/layered/layered_device.h"

namespace qor::host {

// Throws Error when the device refuses a step; the results are what the job expects to compare.
JobResults RunLayeredJob(LayeredDevice& device, const Job& job);

}  // namespace qor::host
