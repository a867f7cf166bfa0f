// The codes of blend and depth-stencil state in their registers, shared by both roads.
#pragma once

#include "interface/d3d12/pipeline.h"

namespace qor {

// The colour fields of a blend-control word; shifted by blend_control::kAlphaShift they are the alpha fields.
u32 BlendEquationBits(ddi::BlendEquation equation);
// When the target's blend leaves the destination as it is, from which source values: 0 for never, else the code of
// the colour-information register's discard field.
u32 ClassifyBlendDiscard(const ddi::TargetBlendDesc& target);
u32 ToHwCompare(ddi::CompareFunc func);
// The fail, pass and depth-fail fields of one face; the back face's are shifted by stencil_ops::kBackFaceShift.
u32 StencilOpBits(const ddi::StencilFace& face);

}  // namespace qor
