// Operations on plain memory: how to tell them, and how to make them cheap to draw.
#pragma once

#include "driver/blit/core/blit_operation.h"

namespace qor {

inline constexpr u32 kMaxFoldedRects = 64;

constexpr u32 RepeatLowByte(u32 value) { return u8(value) * 0x01010101u; }

// Its one target, and its source if it has just one, are single linear rows.
bool IsLinearRowOperation(const BlitOperation& op);
bool IsSourceLinear(const BlitOperation& op);
bool IsTargetLinear(const BlitOperation& op);

// Cuts a rectangle to where the destination holds elements, and, of a copy, to where the source does too: the two
// rectangles move alike where their sizes match, so that each element lands where it went, and each on its own where
// they do not. False when nothing is left.
bool ClipToSurfaces(BlitRect& to, const BlitSurface& destination, BlitRect* from, const BlitSurface* source);

// These two take a row operation whose rectangles begin at 0.

// Uses the widest elements that the addresses and the length allow.
void WidenLinearOperation(BlitOperation& op);
// Turns the row into rectangles of the largest square surface, which it keeps in the engine's scratch area.
// NotSupported means that only a dispatch can do the work.
BlitResult FoldLinearOperation(BlitOperation& op);

}  // namespace qor
