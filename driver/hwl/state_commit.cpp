// The commit before every draw and dispatch: the registers that depend on several bindings at once, the shaders with
// their user data, and a cheap path for draws between which only tables changed.
#include <cmath>

#include "driver/front/settings/settings_block.h"
#include "driver/hwl/hwl_device.h"
#include "driver/pm4/register_fields.h"

namespace qor {
namespace {

using namespace pm4;

// Changes that need no more than the stages' tables and user data written again.
constexpr u64 kCheapChanges = 0x0000011804066666;

// Denormal coordinates count as zero, as the rasteriser takes them.
float Flushed(float value) { return std::fpclassify(value) == FP_SUBNORMAL ? std::copysign(0.0f, value) : value; }

i32 Truncated(float value) {
  constexpr float kLimit = 1 << 30;
  return i32(std::trunc(std::clamp(Flushed(value), -kLimit, kLimit)));
}

}  // namespace

void HwlDevice::CommitState() {
  BindingState& bindings = bindings_;
  if ((bindings.dirty.Bits() & ~kCheapChanges) == 0) {
    pipelines_.CommitBindings(true);
  } else {
    CommitFullState();
  }
  bindings.dirty = {};
}

void HwlDevice::CommitFullState() {
  const Flags<DirtyState> dirty = Bindings().dirty;
  if (dirty.Has(DirtyState::StreamOutput)) {
    for (u32 target = 0; target < HwlStreamOutput::kTargets; ++target) {
      const u32 strideWord = pipelines_.StreamOutStrideWord(target);
      GpuAllocation* buffer = streamOutput_.Buffer(target);
      if (buffer && strideWord != 0) {
        streamOutput_.SetDescriptor(target, strideWord, buffer);
        streamOutput_.Write(target);
      } else {
        streamOutput_.WriteNull(target);
      }
    }
  }
  pipelines_.Commit();
  if (dirty.HasAny({StageDirtyState(StageCode::Vertex, StageState::Shader),
                    StageDirtyState(StageCode::Geometry, StageState::Shader)}) &&
      Settings().guardBandEnable) {
    const bool written = WritesViewportIndex();
    if (written != viewports_.ViewportIndexWritten()) {
      viewports_.SetViewportIndexWritten(written);
      viewports_.WriteGuardBand();
    }
  }
  if (dirty.Has(DirtyState::Scissors)) EmitScissors();
}

bool HwlDevice::WritesViewportIndex() const { return pipelines_.WritesViewportIndex(); }

// Each scissor is its viewport's rectangle, cut by the application's scissor when the rasterizer asks for it.
void HwlDevice::EmitScissors() {
  const BindingState& bindings = Bindings();
  u32 count = 1;
  if (WritesViewportIndex()) count = std::max(bindings.viewportCount, bindings.scissorRectCount);
  count = std::min(count, kViewportSlots);
  HwlCmdBuffer& stream = Commands();
  for (u32 i = 0; i < count; ++i) {
    const Viewport& v = bindings.viewports[i];
    const HwlScissorState::Rect viewport{Truncated(v.x), Truncated(v.y), Truncated(Flushed(v.x) + Flushed(v.width)),
                                         Truncated(Flushed(v.y) + Flushed(v.height))};
    scissors_.SetViewportPair(i, viewport);
    const ddi::Rect& rect = bindings.scissorRects[i];
    scissors_.SetScissoredPair(i, {std::max(viewport.left, rect.left), std::max(viewport.top, rect.top),
                                   std::min(viewport.right, rect.right), std::min(viewport.bottom, rect.bottom)});
    scissors_.WritePair(stream, i);
  }
}

}  // namespace qor
