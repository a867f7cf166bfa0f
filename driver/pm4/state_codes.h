// The codes of blend, depth-stencil and sampler state in their registers and descriptors, shared by both roads.
#pragma once

#include <array>

#include "interface/d3d12/pipeline.h"
#include "interface/d3d12/sampler.h"

namespace qor {

// The colour fields of a blend-control word; shifted by blend_control::kAlphaShift they are the alpha fields.
u32 BlendEquationBits(ddi::BlendEquation equation);
// When the target's blend leaves the destination as it is, from which source values: 0 for never, else the code of
// the colour-information register's discard field.
u32 ClassifyBlendDiscard(const ddi::TargetBlendDesc& target);
u32 ToHwCompare(ddi::CompareFunc func);
// The fail, pass and depth-fail fields of one face; the back face's are shifted by stencil_ops::kBackFaceShift.
u32 StencilOpBits(const ddi::StencilFace& face);

enum class HwAddressMode : u32 { Wrap = 0, Mirror = 1, Clamp = 2, MirrorOnce = 3, Border = 6 };
enum class HwTexelFilter : u32 { Point = 0, Linear = 1, Anisotropic = 3 };
enum class HwMipFilter : u32 { Point = 1, Linear = 2 };
enum class HwReduction : u32 { Blend, Minimum, Maximum };
enum class HwBorderType : u32 { TransparentBlack, OpaqueBlack, OpaqueWhite, Custom };

HwAddressMode ToHwAddressMode(ddi::AddressMode mode);
HwReduction ToHwReduction(ddi::filter::Reduction reduction);
bool UsesBorder(const ddi::SamplerState& state);
// A level of detail in the sampler's unsigned 4.8 fixed point.
u32 LodCode(float lod);
// One of the three fixed border colours, or Custom.
HwBorderType ClassifyBorder(const std::array<float, 4>& color);

}  // namespace qor
