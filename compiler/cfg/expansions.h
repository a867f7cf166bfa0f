// Replaces single instructions by sequences, in symbol form, where the hardware's own way is not to be used.
#pragma once

namespace qor::sc {

class SCInst;
class SCShaderUnit;

// The pixels of a quad exchange their values through shared memory.
void ExpandDerivatives(SCShaderUnit& unit);
// A target that takes derivatives as they are keeps them, unless a pixel program is to compute its gradients itself;
// every other target has them expanded.
constexpr bool ExpandsDerivatives(bool targetDerives, bool isPixelStage, bool softwareGradients) {
  return !targetDerives || (isPixelStage && softwareGradients);
}

// A sample with two gradients, sources 2 and 3, becomes one at the level of detail that they give for the image's
// size, which goes into the w channel of its coordinates. The new sample follows the computation, writes what
// `sample` writes and is returned; `sample` itself stays where it is, for the caller to remove. Every new instruction
// takes `sample`'s source position.
SCInst* ExpandGroupCInst(SCInst* sample);

}  // namespace qor::sc
