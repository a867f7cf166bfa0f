// Clears that write only metadata, and the value that the metadata then stands for.
#pragma once

#include "driver/d3d12/passes/clear/clear_value.h"
#include "driver/d3d12/passes/pass_recorder.h"

namespace qor {

struct DepthStencilValue {
  Flags<ddi::DepthStencilPlane> planes;
  float depth;
  u8 stencil;
};

// The compression key of a cleared level. Black and white, opaque or transparent, have keys of their own.
inline constexpr u32 kKeyOfClearRegisters = 0x20202020;
u32 CompressionKeyOf(const ClearColor& color, ViewFormat format);
// A level that samplers do not read through its metadata, and one without keys in use, which is not macro-tiled, is
// given the one that refers to the registers: the colour unit has them, and the level is expanded before it is read.
u32 CompressionKeyOf(const TargetView& view, const ClearColor& color);

// Both are for a clear of the whole view.
bool CanFastClear(const TargetView& view, const ClearColor& color);
bool CanFastClear(const TargetView& view, const DepthStencilValue& value);

void FastClear(PassRecorder& passes, const TargetView& view, const ClearColor& color);
void FastClear(PassRecorder& passes, const TargetView& view, const DepthStencilValue& value);
// The part of that which a draw needs too, if the depth unit is to mark the tiles as cleared.
void StoreClearValue(HwlZuCmdList& list, const TargetView& view, const DepthStencilValue& value);

// How a depth-stencil view is cleared: by a compute program, by its metadata alone, by a draw, or by a draw that marks
// the tiles of the hierarchical depth as cleared.
enum class DepthClearMode { Compute, Fast, Draw, FastDraw };
// `settings` is the setting `depthClearFlags`. Without rectangles the clear covers the whole view.
DepthClearMode SelectDepthClearMode(u32 settings, const TargetView& view, const DepthStencilValue& value,
                                    std::span<const ddi::Rect> rects);

}  // namespace qor
