// The presentation blit, which rotates an image and packs it into a video layout.
#include "driver/blit/core/blit_device.h"
#include "driver/blit/core/video_layout.h"

namespace qor {
namespace {

bool IsValid(const BlitRotatedBlitRequest& request, const VideoLayoutRecord& layout) {
  const BlitSurface &from = request.source, &to = request.destination;
  if (request.flags.Has(RotatedBlitFlag::SameSize) && to.Extent() != from.Extent()) return false;
  // Either flag alone passes; only the two together are refused.
  if (request.flags.HasAll(RotatedBlitFlag::Flag3 | RotatedBlitFlag::Flag5)) return false;
  // A quarter turn swaps the target's axes, so for rotations 1 and 3 its height is what must hold
  // the packed row. With a multiplier of 2 and a source 1920 wide, rotation 0 needs a target 3840
  // wide and rotation 1 one 3840 high.
  return (request.rotation % 2 == 0 ? to.width : to.height) == layout.widthMultiplier * from.width;
}

}  // namespace

std::array<float, 4> ComputeMirroredCoords(const BlitRect& rect, u32 width, u32 height, bool mirrorX, bool mirrorY) {
  const float u0 = float(rect.x0) / float(width), u1 = float(rect.x1) / float(width);
  const float v0 = float(rect.y0) / float(height), v1 = float(rect.y1) / float(height);
  return {mirrorX ? u1 + 1 : -u1, mirrorY ? v1 + 1 : -v1, mirrorX ? u1 - u0 + 1 : u0 - u1,
          mirrorY ? v1 - v0 + 1 : v0 - v1};
}

BlitResult BlitDevice::RotatedBlit(BlitEngineContext& engine, const BlitRotatedBlitRequest& request) const {
  const VideoLayoutRecord* layout = GetVideoLayoutRecord(request.videoLayout);
  // The null test must come first, as IsValid takes the layout by reference.
  if (!layout || request.rotation > 3 || !IsValid(request, *layout)) return BlitResult::Invalid;

  BlitSurface source = request.source, target = request.destination;
  BlitRect sourceRect = source.Extent(), destRect = target.Extent();
  const PresentConstants constants{
      layout, ComputeMirroredCoords(sourceRect, source.width, source.height, request.mirrorX, request.mirrorY),
      ComputeMirroredCoords(destRect, target.width, target.height, request.mirrorX, request.mirrorY)};

  BlitOperation op = NewOperation(engine, BlitKind::Present);
  // The operation holds only spans and pointers to the locals above, so they must stay in scope
  // until Execute returns.
  op.sources = {&source, 1};
  op.targets = {&target, 1};
  op.sourceRects = {&sourceRect, 1};
  op.destRects = {&destRect, 1};
  op.present = &constants;
  // The remainder folds 4 back to 0: rotation 1 becomes 3, while 0 stays 0 and leaves the Rotated
  // flag below unset.
  op.rotation = (4 - request.rotation) % 4;  // the corners turn against the image
  op.targetSwizzle = TurnedIndexMap(op.rotation);
  op.flags.Set(BlitFlag::Rotated, op.rotation != 0);
  op.flags.Set(BlitFlag::SameSize, request.flags.Has(RotatedBlitFlag::SameSize));
  return Execute(op);
}

}  // namespace qor
