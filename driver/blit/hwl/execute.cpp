// Sends an operation down the path that can carry it out.
#include "driver/blit/core/aux_surface_cache.h"
#include "driver/blit/core/blit_requests.h"
#include "driver/blit/hwl/blit_tiling.h"
#include "driver/blit/hwl/engine_context.h"
#include "driver/blit/hwl/paths.h"
#include "interface/result.h"

namespace qor {
namespace {

bool CanFastClearByFill(const BlitOperation& op) {
  const BlitDevice& device = op.engine.Device();
  const BlitSurface& target = op.Target();
  if (!target.clearMetadata.memory.allocation && !target.compressionMetadata.memory.allocation) return false;
  if (target.sampleCount != 1 && !target.flags.Has(BlitSurfaceFlag::FragmentsCompressed)) return false;
  if (!device.Tiling().IsTiled(target) || device.Formats().ElementBytes(target.format) >= 16) return false;
  if (op.destRects.size() != 1 || !op.clipRects.empty()) return false;
  const BlitRect& rect = op.destRects[0];
  return rect.x0 <= 0 && rect.y0 <= 0 && rect.x1 >= i32(target.width) && rect.y1 >= i32(target.height) &&
         !op.flags.HasAny(BlitFlag::ClearDepth | BlitFlag::ClearStencil) && op.clearMask == kAllChannels &&
         op.rasterOp == 0;
}

// Clears a whole colour surface by marking its tiles as cleared.
BlitResult FastClearByFill(BlitOperation& op) {
  constexpr u32 kBlockBytes = 128;
  if (!CanFastClearByFill(op)) return BlitResult::NotSupported;
  const BlitDevice& device = op.engine.Device();
  const BlitSurface& target = op.Target();
  // Compression metadata is filled with a code for the colour; the draw path does the rest.
  if (!target.clearMetadata.memory.allocation) return ExecuteDrawOperation(op);
  if (device.Chip().isNewest && target.compressionMetadata.memory.allocation) return ExecuteDrawOperation(op);

  const u32 sliceBytes = (target.clearMetadata.lastSliceBlock + 1) * kBlockBytes;
  BlitFillRequest request{.path = BlitPath::MemoryMover,
                          .destination = {target.clearMetadata.memory + u64{target.sliceOffset} * sliceBytes},
                          .count = (op.endSlice - op.firstSlice) * sliceBytes};
  if (device.FillMemory(op.engine, request) != BlitResult::Ok) return BlitResult::Failed;
  op.rectsDone = u32(op.destRects.size());
  return BlitResult::Ok;
}

// Writes every sample of the target where its fragment lies, reading the samples through the fragment mask, and then
// gives each sample its own fragment again. The mask's metadata is expanded first.
BlitResult ExpandFragmentMask(BlitOperation& op) {
  BlitAuxSurfaceCache* cache = op.engine.AuxCache();
  if (!cache || op.targets.empty()) return BlitResult::NotSupported;
  if (!op.sources.empty()) return BlitResult::Failed;
  const BlitDevice& device = op.engine.Device();
  const BlitSurface& target = op.Target();
  AuxEntry* mask = nullptr;
  QOR_TRY(cache->GetFragmentMaskSurface(target, mask));
  const bool compressed = target.thirdMetadata.memory.allocation != nullptr;
  QOR_TRY(device.DecompressSurface(
      op.engine, {.flags = BlitDecompressFlag::InPlace,
                  .mode = compressed ? BlitDecompressMode::Decompress : BlitDecompressMode::ExpandMetadata,
                  .surface = target}));
  // The shaders that would expand the samples in a dispatch are not built: every expansion is drawn.
  std::array<BlitSurface, 2> sources = {target, mask->surface};
  BlitSurface& copy = sources[0];
  copy.flags.Clear(BlitSurfaceFlag::FragmentsCompressed | BlitSurfaceFlag::FastClearPending);
  if (copy.fragmentCount != 0) copy.sampleCount = copy.fragmentCount;
  BlitOperation pass = op;
  pass.sources = sources;
  pass.targets = {&copy, 1};
  pass.sourceRects = op.destRects;
  pass.flags |= BlitFlag::SkipStartSync;
  QOR_TRY(ExecuteDrawOperation(pass));
  op.rectsDone = pass.rectsDone;

  const u64 identity = IdentityFragmentMask(target);
  BlitSurface& view = mask->surface;
  BlitRect whole = view.Extent();
  BlitOperation reset = device.NewOperation(op.engine, BlitKind::Fill);
  reset.flags |= BlitFlag::ClearColor | BlitFlag::PackedColor;
  reset.packedColor = {u32(identity), u32(identity >> 32), 0, 0};
  reset.targets = {&view, 1};
  reset.destRects = {&whole, 1};
  return device.Execute(reset);
}

BlitResult ExecutePrepared(BlitOperation& op) {
  QOR_TRY(PrepareOperation(op));
  if (op.path == BlitPath::Compute) return ExecuteComputeOperation(op);
  if (op.engineChoice == BlitEngineChoice::ComputeOnly) return BlitResult::NotSupported;
  if (op.kind == BlitKind::Fill && op.flags.HasAll(BlitFlag::ClearColor | BlitFlag::FastClear)) {
    const BlitResult cleared = FastClearByFill(op);
    if (cleared != BlitResult::NotSupported) return cleared;
  }
  if (op.kind == BlitKind::ExpandFragmentMask) return ExpandFragmentMask(op);
  return ExecuteDrawOperation(op);
}

// The stencil first, each as a colour surface of its own. Into a depth target alone, the depth block's copy takes
// both aspects in one draw.
BlitResult ExecutePerAspect(BlitOperation& op) {
  const BlitDevice& device = op.engine.Device();
  if (op.targets.empty() || device.Tiling().GetMicroTileClass(op.Target()) != MicroTileClass::Thin)
    return ExecutePrepared(op);
  op.engine.spareTileModes.firstInUse = 0;
  const bool dropsStencil =
      device.Chip().isLater && device.Tiling().EntryOf(op.Target()).arrayMode == ArrayMode::Thin2D;
  for (u32 aspect : {kStencilAspect, kDepthAspect}) {
    if (!(op.clearMask & aspect) || (aspect == kStencilAspect && dropsStencil)) continue;
    BlitSurface target = op.Target();
    BlitOperation pass = op;
    pass.targets = {&target, 1};
    pass.clearMask = aspect;
    QOR_TRY(ExecutePrepared(pass));
  }
  op.rectsDone = u32(op.destRects.size());
  return BlitResult::Ok;
}

}  // namespace

BlitResult BlitDevice::Execute(BlitOperation& op) const {
  switch (op.path) {
    case BlitPath::Draw: return op.kind == BlitKind::CopyAspects ? ExecutePerAspect(op) : ExecutePrepared(op);
    case BlitPath::MemoryMover: return ExecuteMemoryMoverOperation(op);
    case BlitPath::CopyEngine: return ExecuteCopyEngineOperation(op);
    case BlitPath::Compute: return ExecutePrepared(op);
  }
  return BlitResult::NotSupported;
}

}  // namespace qor
