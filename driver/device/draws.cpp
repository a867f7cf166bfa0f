// Draws and dispatches: the core device brings the state up to date and counts them; the hardware layer writes them.
#include <algorithm>
#include <utility>

#include "driver/device/core_device.h"
#include "driver/device/layer_chain.h"
#include "driver/device/state_objects.h"
#include "driver/device/state_tracker.h"
#include "driver/device/subresource.h"
#include "driver/memory/stream/cmd_stream.h"
#include "driver/services/ddi_device.h"
#include "driver/services/settings/settings_block.h"
#include "driver/shader/shader_object.h"
#include "interface/d3d12/commands.h"

namespace qor {

DrawEntries IdleDrawEntries() {
  return {
      .draw = [](CoreDevice&, u32, u32) {},
      .drawIndexed = [](CoreDevice&, u32, u32, i32) {},
      .drawInstanced = [](CoreDevice&, u32, u32, u32, u32) {},
      .drawIndexedInstanced = [](CoreDevice&, u32, u32, u32, i32, u32) {},
      .drawAuto = [](CoreDevice&) {},
      .dispatch = [](CoreDevice&, u32, u32, u32) {},
      .dispatchIndirect = [](CoreDevice&, Resource*, u32) {},
      .drawInstancedIndirect = [](CoreDevice&, Resource*, u32) {},
      .drawIndexedInstancedIndirect = [](CoreDevice&, Resource*, u32) {},
  };
}

// On request of the settings every draw sends the whole state again, into the core device itself.
void CoreDevice::PrepareDraw() {
  if (Settings().replayStateEachDraw) ReplayState(Device().Chain().PositionOf(*this), DirtyState::Everything);
  if (!Bindings().dirty.Empty()) ApplyDirtyState();
}

void CoreDevice::ApplyPendingTransitions() {
  if (StateTracker()) StateTracker()->ApplyPending();
}

void CoreDevice::CountDraw() {
  CountDraws(1);
  NoteOutputsWritten();
  SetPresentIdle(false);
}

// Flushes for other reasons leave the count as it is.
void CoreDevice::CountDraws(u32 draws) {
  drawCount_ += draws;
  const u32 threshold = Settings().drawFlushThreshold;
  if (threshold == 0 || drawCount_ < threshold) return;
  (void)MainStream().Flush(FlushReason::DrawCount);
  drawCount_ = 0;
}

void CoreDevice::Draw(u32 count, u32 first) {
  PrepareDraw();
  ApplyPendingTransitions();
  drawFn_.draw(*this, count, first);
  CountDraw();
}

void CoreDevice::DrawIndexed(u32 count, u32 first, i32 baseVertex) {
  PrepareDraw();
  ApplyPendingTransitions();
  drawFn_.drawIndexed(*this, count, first, baseVertex);
  CountDraw();
}

void CoreDevice::DrawInstanced(u32 count, u32 instances, u32 first, u32 firstInstance) {
  PrepareDraw();
  ApplyPendingTransitions();
  drawFn_.drawInstanced(*this, count, instances, first, firstInstance);
  CountDraw();
}

void CoreDevice::DrawIndexedInstanced(u32 count, u32 instances, u32 first, i32 baseVertex, u32 firstInstance) {
  PrepareDraw();
  ApplyPendingTransitions();
  drawFn_.drawIndexedInstanced(*this, count, instances, first, baseVertex, firstInstance);
  CountDraw();
}

void CoreDevice::DrawAuto() {
  PrepareDraw();
  ApplyPendingTransitions();
  drawFn_.drawAuto(*this);
  CountDraw();
}

// A dispatch without a compute shader or of no groups is not one, and is dropped unseen. One of more groups than
// Direct3D allows is refused: the GPU would run it for as long as its watchdog lets it.
void CoreDevice::Dispatch(u32 x, u32 y, u32 z) {
  if (!Bindings().Stage(StageCode::Compute).shader || x == 0 || y == 0 || z == 0) return;
  if (std::max({x, y, z}) > ddi::kMaxDispatchGroups) return Device().SetError(HResult::InvalidArg);
  PrepareDraw();
  ApplyPendingTransitions();
  drawFn_.dispatch(*this, x, y, z);
  CountDraw();
}

void CoreDevice::DispatchIndirect(Resource* arguments, u32 offset) {
  if (!Bindings().Stage(StageCode::Compute).shader) return;
  PrepareDraw();
  DrawIndirect(drawFn_.dispatchIndirect, arguments, offset);
}

void CoreDevice::DrawInstancedIndirect(Resource* arguments, u32 offset) {
  PrepareDraw();
  DrawIndirect(drawFn_.drawInstancedIndirect, arguments, offset);
}

void CoreDevice::DrawIndexedInstancedIndirect(Resource* arguments, u32 offset) {
  PrepareDraw();
  DrawIndirect(drawFn_.drawIndexedInstancedIndirect, arguments, offset);
}

void CoreDevice::DrawIndirect(void (*entry)(CoreDevice&, Resource*, u32), Resource* arguments, u32 offset) {
  Subresource* first = arguments && arguments->SubresourceCount() != 0 ? &arguments->SubresourceAt(0) : nullptr;
  if (StateTracker()) {
    if (first) StateTracker()->Transition(*first, Usage::IndirectArguments, 0);
  } else if (arguments) {
    PrepareIndirectArguments(*arguments);
  }
  ApplyPendingTransitions();
  entry(*this, arguments, offset);
  CountDraw();
  if (StateTracker() && first) StateTracker()->ReleaseUsage(first, first->state, Usage::IndirectArguments, 0);
}

// Without a state tracker, an argument buffer that the GPU may have written is synchronised before it is read.
void CoreDevice::PrepareIndirectArguments(Resource& resource) {
  using enum ResourceStateFlag;
  if (resource.OutputBindings() == 0 && !resource.StateFlags().Has(TrackingFailed) &&
      !resource.StateFlags().Has(WrittenSinceSync)) {
    return;
  }
  for (u32 index = 0; index < resource.SubresourceCount(); ++index)
    resource.SubresourceAt(index).SynchroniseBeforeRead();
  resource.SetStateFlag(WrittenSinceSync, false);
}

// Nothing is rasterised when no pixel shader runs and no depth or stencil test looks at the fragments, or when the
// geometry shader streams out nothing to the rasteriser.
bool CoreDevice::IsRasterizationNeeded() const {
  const BindingState& bindings = Bindings();
  const DepthStencilState* depthStencil = bindings.depthStencilState;
  const bool testsFragments = depthStencil && (depthStencil->Desc().depthEnable || depthStencil->Desc().stencilEnable);
  if (!bindings.Stage(StageCode::Pixel).shader && !testsFragments) return false;
  const ShaderObject* geometry = bindings.Stage(StageCode::Geometry).shader;
  return !geometry || geometry->RasterizedStream() != kNoRasterizedStream;
}

}  // namespace qor
