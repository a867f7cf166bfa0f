/*
 * Turns the runtime's blend, rasterizer and vertex-layout descriptors into the driver's forms.
 * Blend and rasterizer state are returned as plain values, while an element layout is constructed
 * in place and writes its elements into the memory right behind itself.
 */
#include "driver/d3d12/pipeline/graphics/fixed_function_state.h"

#include <algorithm>

namespace qor {

DdiBlendState DdiBlendState::From(const ddi::BlendDesc& desc) {
  const ddi::TargetBlendDesc& first = desc.targets[0];
  const auto readsSecondSource = [](ddi::Blend factor) {
    return factor >= ddi::Blend::Src1Color && factor <= ddi::Blend::InvSrc1Alpha;
  };
  // Only the first target is looked at, because Direct3D allows a second source colour with target
  // 0 alone.
  const std::array factors{first.color.src, first.color.dst, first.alpha.src, first.alpha.dst};
  return {desc.alphaToCoverage != 0, std::ranges::any_of(factors, readsSecondSource), std::to_array(desc.targets)};
}

DdiRasterizerState DdiRasterizerState::From(const ddi::RasterizerDesc& desc) {
  // The flags that depend on the rest of a pipeline stay clear here.
  DdiRasterizerState state{
      desc.fillMode,         desc.cullMode, desc.depthBias, desc.depthBiasClamp, desc.slopeScaledDepthBias,
      desc.forcedSampleCount};
  // The record keeps the lowest bit of each switch, whatever the runtime left above it.
  state.flags.Set(RasterizerFlag::FrontCounterClockwise, Bit<0>(desc.frontCounterClockwise));
  state.flags.Set(RasterizerFlag::DepthClip, Bit<0>(desc.depthClipEnable));
  state.flags.Set(RasterizerFlag::Scissor, Bit<0>(desc.scissorEnable));
  return state;
}

// The span points into the object's own allocation, so a copy of the object would still refer to
// the elements of the first.
DdiElementLayout::DdiElementLayout(const ddi::ElementLayoutDesc& desc)
    : elements_(reinterpret_cast<VertexElement*>(this + 1), desc.elementCount) {
  std::ranges::transform(std::span(desc.elements, desc.elementCount), elements_.begin(),
                         [](const ddi::InputElement& input) {
                           const bool perInstance = input.classification == ddi::InputClassification::PerInstance;
                           return VertexElement{input.shaderRegister,
                                                input.inputSlot,
                                                input.byteOffset,
                                                ToVertexFormat(input.format),
                                                perInstance ? VertexStep::PerInstance : VertexStep::PerVertex,
                                                input.stepRate};
                         });
}

// An empty layout gives 0, just as one that uses slot 0 alone does.
u32 DdiElementLayout::HighestSlot() const {
  u32 highest = 0;
  for (const VertexElement& element : elements_) highest = std::max(highest, element.slot);
  return highest;
}

}  // namespace qor
