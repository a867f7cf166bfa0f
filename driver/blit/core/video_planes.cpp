/*
 * Sorts video formats by ranges of their numbers and derives the chroma surfaces from the first
 * one, by copying it and then adjusting the copies' addresses and sizes.
 */
#include "driver/blit/core/video_planes.h"

namespace qor {
namespace {

constexpr u32 Number(BlitFormat format) { return ToUnderlying(format); }

void Halve(BlitSurface& surface) {
  surface.width /= 2;
  surface.height /= 2;
  surface.pitch /= 2;
  surface.alignedHeight /= 2;
}

}  // namespace

bool IsVideoFormat(BlitFormat format) {
  return Number(format) >= Number(BlitFormat::PackedYuyv) && Number(format) <= Number(BlitFormat::PackedVuya);
}

bool IsPlanarVideoFormat(BlitFormat format) {
  return Number(format) >= Number(BlitFormat::ThreePlanes) && Number(format) <= Number(BlitFormat::TwoPlanesVu);
}

bool IsPacked422Format(BlitFormat format) {
  using enum BlitFormat;
  return format == PackedYuyv || format == PackedUyvy || format == PackedYvyu || format == PackedVyuy;
}

void SplitVideoPlanes(BlitFormat format, u64 adjustment, std::array<BlitSurface, 3>& planes, PlaneSplit mode) {
  BlitSurface& input = planes[0];
  planes[1] = planes[2] = input;
  const u64 planeBytes = u64{input.pitch} * input.height;
  if (IsPacked422Format(format)) {
    // In Planes mode the first entry keeps its full width; planes[2] stays a plain copy in either
    // mode.
    BlitSurface& halved = mode == PlaneSplit::Planes ? planes[1] : input;
    halved.width /= 2;
    halved.pitch /= 2;
    return;
  }
  if (format == BlitFormat::ThreePlanes) {
    // The third entry's plane comes first in memory. With pitch 256, height 64 and no adjustment
    // it lies 16384 bytes in, and the second entry's follows a quarter plane later, at 20480.
    planes[2].memory.address = input.memory.address - adjustment / 2 + planeBytes;
    Halve(planes[2]);
    planes[1].memory.address = planes[2].memory.address + planeBytes / 4;
  } else if (IsPlanarVideoFormat(format)) {
    planes[1].memory.address = input.memory.address + planeBytes;
  }
  if (IsPlanarVideoFormat(format)) Halve(planes[1]);
}

}  // namespace qor
