// The application's barriers, and the metadata that a target sheds when it leaves its writable state.
#pragma once

#include "driver/d3d12/resource/descriptors.h"
#include "interface/d3d12/commands.h"

namespace qor {

class DdiCommandList;

// The values of the setting `uavBarrierMode`. Any other is PerResource.
enum class BarrierMode : u32 { None, FullFlush, PerResource };

BarrierMode BarrierModeOf(const DdiCommandList& list);

void ResourceBarriers(DdiCommandList& list, u32 count, const ddi::ResourceBarrier* barriers);
void Transition(DdiCommandList& list, const HwlZuResource& resource, u32 subresource, Flags<ddi::ResourceState> before,
                Flags<ddi::ResourceState> after);
// Only waits and flushes: the view's metadata stays as it is.
void TransitionTarget(DdiCommandList& list, const TargetView& view, ddi::ResourceState before,
                      ddi::ResourceState after);

}  // namespace qor
