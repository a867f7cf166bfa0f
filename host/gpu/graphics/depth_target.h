// The bound depth and stencil planes, and their tests.
#pragma once

#include <optional>

#include "host/gpu/command/registers.h"
#include "host/gpu/surface/surface.h"

namespace qor::gpu {

class DepthTarget {
 public:
  // Either plane may be absent. Expands the fast clears that are pending in the view.
  DepthTarget(Machine& machine, const Registers& registers);

  // Tests a sample and updates the planes. The slice counts from the view's first.
  bool Test(ElementCoord coord, float depth, bool isFrontFacing, std::optional<u8> stencilReference);

 private:
  void ExpandFastClears(Machine& machine, const TiledSurface& layout);
  Element Encode(float depth) const;

  const Registers& registers_;
  u32 firstSlice_, lastSlice_;
  std::optional<Surface> depth_, stencil_;
};

}  // namespace qor::gpu
