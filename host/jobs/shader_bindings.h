// Whether a job binds what its shaders declare, as the class of view that they declare.
#pragma once

#include "host/jobs/job.h"

namespace qor::host {

// Throws an Error naming the first register that a shader declares and the job leaves unbound, or binds as another
// class of view, or the first vertex input that the draw's layout does not give: a driver refuses the first and the
// last, and reads the second as what the shader did not mean.
void CheckShaderBindings(const Job& job);

}  // namespace qor::host
