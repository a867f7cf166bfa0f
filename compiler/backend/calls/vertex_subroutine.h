// In a dispatch-draw, a compute shader culls primitives by calling the vertex shader for their positions.
#pragma once

namespace qor::sc {

class SCCfg;
class SCCompiler;

// Generations 14 and 15 have this form.
bool UsesVertexSubroutineForm(const SCCompiler& compiler);

// The shader returns its position in VGPRs, exports nothing, and jumps back to an address that follows its user SGPRs.
// True if it had exports, whose code is now dead.
bool ConvertToSubroutine(SCCfg& cfg);

}  // namespace qor::sc
