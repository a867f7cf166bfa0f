// The driver's forms of fixed-function state. They live in the runtime's memory.
#pragma once

#include <span>

#include "common/flags.h"
#include "driver/shader/vertex_element.h"
#include "interface/d3d12/pipeline.h"

namespace qor {

struct DdiBlendState {
  static DdiBlendState From(const ddi::BlendDesc& desc);

  bool alphaToCoverage = false;
  bool dualSource = false;
  std::array<ddi::TargetBlendDesc, ddi::kMaxRenderTargets> targets{};
};

enum class RasterizerFlag : u32 {
  FrontCounterClockwise = 1 << 0,
  DepthClip = 1 << 1,
  Scissor = 1 << 2,
  // These three follow from the rest of a pipeline.
  Multisample = 1 << 3,
  MultisampleLines = 1 << 4,
  DiscardPrimitives = 1 << 5,
};
QOR_FLAGS(RasterizerFlag)

struct DdiRasterizerState {
  static DdiRasterizerState From(const ddi::RasterizerDesc& desc);

  ddi::FillMode fillMode = ddi::FillMode::Solid;
  ddi::CullMode cullMode = ddi::CullMode::None;
  i32 depthBias = 0;
  float depthBiasClamp = 0;
  float slopeScaledDepthBias = 0;
  u32 forcedSampleCount = 0;
  Flags<RasterizerFlag> flags;
};

// Its elements follow it.
class DdiElementLayout {
 public:
  static size_t SizeFor(const ddi::ElementLayoutDesc& desc) {
    return sizeof(DdiElementLayout) + desc.elementCount * sizeof(VertexElement);
  }

  // In memory of SizeFor(desc) bytes.
  explicit DdiElementLayout(const ddi::ElementLayoutDesc& desc);

  std::span<const VertexElement> Elements() const { return elements_; }
  u32 HighestSlot() const;

 private:
  std::span<VertexElement> elements_;
};

}  // namespace qor
