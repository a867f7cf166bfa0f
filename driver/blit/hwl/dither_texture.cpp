// The ordered dither that a dithered copy adds to its colour: one texture of each engine, made at its first use.
#include "driver/blit/hwl/dither_texture.h"

#include <cstring>

#include "driver/blit/hwl/blit_tiling.h"
#include "driver/blit/hwl/engine_context.h"
#include "driver/formats/addressing/surface_addressing.h"
#include "interface/result.h"

namespace qor {
namespace {

constexpr u32 kTexels = kDitherSide * kDitherSide;

// Each level doubles the side: the matrix of the level below, times four, in the four quadrants at +0, +2 (right), +3
// (below) and +1 (diagonal).
constexpr std::array<u32, kTexels> MakeDitherMatrix() {
  std::array<u32, kTexels> matrix{};
  // The side runs through 1, 2, 4 and 8, which gives each rank from 0 to 255 once. kDitherSide
  // must be a power of two, or the last doubling would write outside the matrix.
  for (u32 side = 1; side < kDitherSide; side *= 2) {
    for (u32 y = 0; y < side; ++y) {
      for (u32 x = 0; x < side; ++x) {
        // Doubling in place works because an entry of the smaller matrix is read once, just before
        // its own four results are stored. The first pass gives 0 2 / 3 1, and the second begins
        // with the row 0 8 2 10.
        const u32 value = 4 * matrix[y * kDitherSide + x];
        matrix[y * kDitherSide + x] = value;
        matrix[y * kDitherSide + x + side] = value + 2;
        matrix[(y + side) * kDitherSide + x] = value + 3;
        matrix[(y + side) * kDitherSide + x + side] = value + 1;
      }
    }
  }
  return matrix;
}

constexpr std::array<u32, kTexels> kDitherMatrix = MakeDitherMatrix();

BlitResult FillDitherTexture(const BlitDevice& device, const BlitSurface& texture) {
  const BlitCallbacks& callbacks = device.Callbacks();
  // Both callbacks are required up front, so that memory is never mapped without a way to unmap
  // it.
  if (!callbacks.map || !callbacks.unmap) return BlitResult::Failed;
  auto* bytes = static_cast<std::byte*>(callbacks.map(device.Client(), texture.memory));
  if (!bytes) return BlitResult::Failed;
  constexpr u32 kBits = 32;
  BlitResult result = BlitResult::Ok;
  for (u32 y = 0; y < kDitherSide && result == BlitResult::Ok; ++y) {
    for (u32 x = 0; x < kDitherSide; ++x) {
      // The offset is asked for texel by texel, as the pitch of the layout may be wider than the
      // 16 texels of a row.
      const std::optional<u64> offset = device.Tiling().ElementOffset(texture, kBits, {.x = x, .y = y});
      if (!offset) {
        // The break leaves only the inner loop; the outer one stops on the result, and control
        // still reaches the unmap.
        result = BlitResult::Failed;
        break;
      }
      const float value = DitherOffset(x, y);
      std::memcpy(bytes + *offset, &value, sizeof(value));
    }
  }
  callbacks.unmap(device.Client(), *texture.memory.allocation);
  return result;
}

}  // namespace

// Coordinates wrap, so any texel position will do: (17, 1) reads entry 1 * 16 + 1 and gives rank
// 64.
u32 DitherRank(u32 x, u32 y) { return kDitherMatrix[y % kDitherSide * kDitherSide + x % kDitherSide]; }

float DitherOffset(u32 x, u32 y) {
  constexpr double kRanks = 256.5, kCentre = 0.495, kAmplitude = 0.03125;
  // Rank 0 gives about -0.01547 and rank 255 about 0.01560, both just inside 1/64 = 0.015625.
  return float((DitherRank(x, y) / kRanks - kCentre) * kAmplitude);
}

BlitResult CreateDitherTexture(BlitEngineContext& engine) {
  BlitSurface& texture = engine.ditherSurface;
  if (texture.memory.allocation) return BlitResult::Ok;
  const BlitDevice& device = engine.Device();
  const SurfaceAddressing* addressing = device.Tiling().Addressing();
  if (!addressing) return BlitResult::Failed;
  const SurfaceInfoRequest request{.tileMode = TileMode::LinearAligned,
                                   .format = AddrFormat::C32Float,
                                   .samples = 1,
                                   .width = kDitherSide,
                                   .height = kDitherSide,
                                   .slices = 1,
                                   .flags = SurfaceFlag::Color};
  SurfaceInfoResult layout;
  // The size is narrowed to 32 bits for the allocation below, so a larger one has to fail here.
  if (addressing->ComputeSurfaceInfo(request, layout) != AddrResult::Ok || layout.surfaceSize > UINT32_MAX)
    return BlitResult::Failed;
  // Built in a local, so that the engine's surface stays empty, and the next call starts afresh,
  // if a later step fails.
  BlitSurface described{.width = kDitherSide,
                        .height = kDitherSide,
                        .pitch = layout.pitch,
                        .alignedHeight = layout.height,
                        .sampleCount = 1,
                        .format = BlitFormat::R32Float};
  device.Tiling().AssignTileIndex(described, BlitTileMode::LinearAligned);
  // The memory must be visible to the CPU because FillDitherTexture maps it. An alignment of 0 is
  // raised to 1.
  QOR_TRY(device.CreateGpuMemory(
      {u32(layout.surfaceSize), std::max(layout.baseAlignment, 1u), BlitMemoryFlag::CpuVisible}, described.memory));
  // The engine does not own the memory yet, so it is released here, and the caller gets the error
  // of the fill rather than that of the release.
  if (const BlitResult filled = FillDitherTexture(device, described); filled != BlitResult::Ok) {
    (void)device.ReleaseGpuMemory(described.memory);
    return filled;
  }
  texture = described;
  return BlitResult::Ok;
}

}  // namespace qor
