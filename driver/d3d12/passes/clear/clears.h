// The application's clears. Without rectangles they cover the whole view.
#pragma once

#include "interface/d3d12/commands.h"

namespace qor {

class DdiCommandList;

// `color` points to four floats. A view without a resource is ignored, and a list that is not a
// graphics list fails with InvalidArg.
void ClearRenderTargetView(DdiCommandList& list, ddi::CpuDescriptor view, const float* color, u32 rectCount,
                           const ddi::Rect* rects);
// Planes that the resource lacks are ignored. If none is left, nothing is recorded.
void ClearDepthStencilView(DdiCommandList& list, ddi::CpuDescriptor view, Flags<ddi::DepthStencilPlane> planes,
                           float depth, u8 stencil, u32 rectCount, const ddi::Rect* rects);
// `values` points to four integers, whatever the number of components.
void ClearUavUint(DdiCommandList& list, ddi::GpuDescriptor, ddi::CpuDescriptor view, ddi::HResource resource,
                  const u32* values, u32 rectCount, const ddi::Rect* rects);
void ClearUavFloat(DdiCommandList& list, ddi::GpuDescriptor, ddi::CpuDescriptor view, ddi::HResource resource,
                   const float* values, u32 rectCount, const ddi::Rect* rects);

}  // namespace qor
