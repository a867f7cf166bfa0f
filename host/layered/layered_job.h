// Runs a job through a layered device's operations instead of a Direct3D 12 command list: the same shaders, bindings
// and draw, and the same results to compare.
#pragma once

#include <functional>

#include "host/jobs/job.h"
#include "host/layered/layered_device.h"

namespace qor::host {

// What runs just before and just after the job's draw or dispatch call, for a test that makes that call fail; and
// whether the call is made once more after `after`, as the next draw on the same state.
struct WorkHooks {
  std::function<void()> before, after;
  bool again = false;
};

// Throws Error when the device refuses a step; the results are what the job expects to compare.
JobResults RunLayeredJob(LayeredDevice& device, const Job& job, const WorkHooks& hooks = {});

}  // namespace qor::host
