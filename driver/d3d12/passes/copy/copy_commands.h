// The application's copies and resolves.
#pragma once

#include "interface/d3d12/commands.h"

namespace qor {

class DdiCommandList;

void CopyBufferRegion(DdiCommandList& list, ddi::BufferPlacement dst, ddi::BufferPlacement src, u64 byteCount);
// Without a box, all of the source.
void CopyTextureRegion(DdiCommandList& list, const ddi::CopyLocation* dst, u32 x, u32 y, u32 z,
                       const ddi::CopyLocation* src, const ddi::Box* srcBox);
void CopyWholeResource(DdiCommandList& list, ddi::HResource dst, ddi::HResource src);
// The rectangle of every array slice from the named ones on.
void Blt(DdiCommandList& list, const ddi::BltArgs* args);
void ResolveSubresource(DdiCommandList& list, ddi::HResource dst, u32 dstSubresource, ddi::HResource src,
                        u32 srcSubresource, DxgiFormat format);

}  // namespace qor
