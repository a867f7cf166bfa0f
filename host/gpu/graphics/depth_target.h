// The bound depth and stencil planes, and their tests.
#pragma once

#include <optional>
#include <vector>

#include "host/gpu/command/registers.h"
#include "host/gpu/surface/surface.h"

namespace qor::gpu {

class DepthTarget {
 public:
  // Either plane may be absent. Expands the fast clears that are pending in the view.
  DepthTarget(Machine& machine, const Registers& registers);

  // Tests a sample and updates the planes. The slice counts from the view's first.
  bool Test(ElementCoord coord, float depth, bool isFrontFacing, std::optional<u8> stencilReference);
  // After the draw: a plane that the render control clears is fast-cleared in each slice that the draw covered whole,
  // and takes its clear value in the samples it covered elsewhere.
  void Finish();

 private:
  // The samples that a clear of one plane has covered, slice by slice.
  struct PlaneClear {
    std::vector<bool> covered;
    std::vector<u64> counts;
  };

  void ExpandFastClears(bool depth, bool stencil);
  void ExpandSlice(u32 slice, bool depth, bool stencil);
  void Cover(std::optional<PlaneClear>& clear, const ElementCoord& coord);
  void FinishClear(PlaneClear& clear, Surface& plane, const Element& value, bool isDepth);
  bool StencilHasMetadata() const;
  u64 HierDepthWordAddress(u32 slice) const;
  u64 SampleIndex(const ElementCoord& coord) const;
  Element Encode(float depth) const;

  Machine& machine_;
  const Registers& registers_;
  u32 firstSlice_, lastSlice_;
  TiledSurface layout_;
  bool hasMetadata_ = false;
  std::optional<Surface> depth_, stencil_;
  std::optional<PlaneClear> depthClear_, stencilClear_;
};

}  // namespace qor::gpu
