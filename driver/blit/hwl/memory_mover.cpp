// Fills and copies of one row by the command processor's own memory mover.
#include "driver/blit/hwl/engine_context.h"
#include "driver/blit/hwl/paths.h"
#include "interface/result.h"

namespace qor {
namespace {

using pm4::MoveRequest;

// A multiple of four, so every later chunk starts at the same offset within a dword as the first,
// and a fill splits into whole words.
constexpr u32 kMaxChunkBytes = AlignDown(MoveRequest::kMaxBytes, 4);

// The mover sees only bytes: a copy between rows of their own pitch is the dispatch's.
bool IsServed(const BlitOperation& op) {
  if (op.destRects.size() != 1 || !IsLinearRowOperation(op)) return false;
  if (op.drawOptions.Has(BlitDrawOption::BufferImageCopy)) return false;
  // The caller indexes the first source and source rectangle of a copy without looking again, so a
  // copy that lacks either must be turned down here.
  return op.kind == BlitKind::Fill || (op.kind == BlitKind::Copy && op.sources.size() == 1 && !op.sourceRects.empty());
}

}  // namespace

BlitResult ExecuteMemoryMoverOperation(BlitOperation& op) {
  BlitEngineContext& engine = op.engine;
  const BlitDevice& device = engine.Device();
  if (!engine.Stream()) return BlitResult::Invalid;
  // Its packets would run whatever the predicate says.
  if (!IsServed(op) || engine.IsPredicated()) return BlitResult::NotSupported;
  const bool fills = op.kind == BlitKind::Fill;
  const u64 elementBytes = device.Formats().ElementBytes(op.Target().format);
  const u64 total = op.destRects[0].Width() * elementBytes;
  // The element size divides in the loop below, so zero has to leave first. A fill repeats a
  // 32-bit word: three 2-byte elements make 6 bytes and are refused, while a copy of 6 bytes
  // passes.
  if (elementBytes == 0 || (fills && total % sizeof(u32) != 0)) return BlitResult::NotSupported;

  using enum BlitUsageKind;
  const bool onPrefetcher = op.Has(BlitFlag::OnPrefetcher);
  device.NotifyResources(op, *engine.Stream(), onPrefetcher ? PrefetcherRead : MoverRead,
                         onPrefetcher ? PrefetcherWrite : MoverWrite);

  const BlitMemory to = op.Target().memory + u32(op.destRects[0].x0) * elementBytes;
  const BlitMemory from = fills ? BlitMemory{} : op.Source().memory + u32(op.sourceRects[0].x0) * elementBytes;
  for (u64 done = 0; done < total; done += kMaxChunkBytes) {
    // Set before the reservation, so that a failure there leaves the count of elements not yet
    // moved. Rounding up counts an element split between chunks as unmoved: 100 bytes left of
    // 16-byte elements give 7.
    op.remaining = u32(DivRoundUp(total - done, elementBytes));
    QOR_TRY(device.ReserveCommandSpace(*engine.Stream(), engine.CpDmaDwords(), fills ? 2 : 4));
    const u32 bytes = u32(std::min<u64>(total - done, kMaxChunkBytes));
    // Only the last chunk asks for the wait, and not even that one under NoWait. An empty row
    // writes no packet, so nothing waits.
    engine.WriteCpDma({.destination = to.address + done,
                       .source = fills ? op.packedColor[0] : from.address + done,
                       .byteCount = bytes,
                       .stage = onPrefetcher ? pm4::Stage::Prefetcher : pm4::Stage::Executor,
                       .from = fills ? MoveRequest::Source::Data : MoveRequest::Source::Memory,
                       .waits = done + bytes == total && !op.Has(BlitFlag::NoWait)},
                      to.allocation, from.allocation);
  }
  op.remaining = 0;
  return BlitResult::Ok;
}

}  // namespace qor
