/*
 * Carries the device's fills, copies, clears, resolves and similar work to the blit library,
 * recorded on the command streams that the library's engine contexts hold. Create obtains the
 * library and then the Main context; CreateSecondEngineContext adds the Upload one. An operation
 * on a slot without a context fails before it reaches the library. GPU work looks up its stream by
 * slot and path, puts aside the stream's required modes, switches the stream to blit mode and
 * calls the library, while CPU work skips that switch. Contexts are made from the library, so they
 * have to be destroyed before it is released.
 */
#include "driver/device/blit_client/blit_client.h"

#include "driver/blit/core/aux_surface_cache.h"
#include "driver/blit/core/blit_device.h"
#include "driver/blit/hwl/engine_context.h"
#include "driver/device/blit_client/client_callbacks.h"
#include "driver/device/blit_record.h"
#include "driver/device/core_device.h"
#include "driver/device/cpu_box.h"
#include "driver/device/state_tracker.h"
#include "driver/device/subresource.h"
#include "driver/formats/format_table.h"
#include "driver/formats/layout/gpu_addressing.h"
#include "driver/memory/gpu_allocation.h"
#include "driver/memory/stream/cmd_stream.h"
#include "driver/services/adapter.h"
#include "driver/services/ddi_adapter.h"
#include "driver/services/ddi_device.h"
#include "driver/services/heap_blocks.h"
#include "driver/services/settings/settings_block.h"

namespace qor {
namespace {

// The library turns a draw into a dispatch itself: a move that must be a dispatch asks the draw path for the compute
// engine.
template <typename Request>
void RouteRequest(BlitPath path, Request& request) {
  // Compute becomes path Draw with ComputeOnly. Another path, such as CopyEngine, goes through as
  // given and leaves the request's engineChoice untouched.
  const bool dispatched = path == BlitPath::Compute;
  request.path = dispatched ? BlitPath::Draw : path;
  if (dispatched) request.engineChoice = BlitEngineChoice::ComputeOnly;
}

// GpuMemoryAllowed is set whatever the settings say; the other options each follow one setting.
Flags<BlitOption> OptionsOf(const SettingsBlock& settings) {
  Flags<BlitOption> options = BlitOption::GpuMemoryAllowed;
  options.Set(BlitOption::SeparateHighPatch, settings.streamAccessOverride);
  options.Set(BlitOption::ClearStateDefaults, settings.setting284);
  options.Set(BlitOption::Locking, settings.blitLocking);
  options.Set(BlitOption::TrackStates, settings.stateTrackingEnable);
  options.Set(BlitOption::CountDraws, settings.blitCountsDraws);
  return options;
}

// The location holds the allocation as well as the final GPU address, so FillMemory can later
// replace the address and keep the rest.
BlitLocation LocationIn(GpuAllocation& allocation, u64 offset, TrackedSubresource* subresource) {
  return {{&allocation, allocation.GetGpuAddress() + offset}, subresource};
}

}  // namespace

// The order matters: the contexts go first, while the library that made them still exists. A
// borrowed library is left for its owner to release.
BlitClient::~BlitClient() {
  for (u32 slot = 0; slot < kBlitEngineSlotCount; ++slot) DestroyEngineContext(BlitEngineSlot(slot));
  if (library_ && ownsLibrary_) library_->Release();
  DriverFree(scratch_);
}

// A shared device borrows the library of its companion, so the companion's own client must already
// have one. If library_ is null after either branch, the CreateEngineContext call at the end
// returns Fail, which is how a missing library reaches the caller.
HResult BlitClient::Create() {
  ownsLibrary_ = !device_.Device().Has(DeviceFlag::Shared);
  if (ownsLibrary_) {
    CreateLibrary();
  } else {
    library_ = device_.Device().Companion()->Core().Blits()->Library();
  }
  return CreateEngineContext(BlitEngineSlot::Main, device_.Stream(EngineType::Main), nullptr);
}

// The library is given this client and a raw pointer to the adapter's addressing library, which
// stays the adapter's. FillConfig comes last and sees the common fields already set.
BlitLibraryCreateInfo BlitClient::CreateInfo() {
  const Adapter& adapter = device_.Device().GetAdapter();
  BlitLibraryCreateInfo info{.client = this,
                             .callbacks = DefaultBlitCallbacks(),
                             .options = OptionsOf(device_.Settings()),
                             .gpuFamily = adapter.Caps().gpuFamily,
                             .gpuCount = adapter.Chip().linkedGpuCount,
                             .addressing = adapter.Ddi().Addressing(0).library.get()};
  FillConfig(info);
  return info;
}

void BlitClient::CreateLibrary() {
  BlitLibraryCreateOutput output;
  (void)CreateBlitLibrary(CreateInfo(), output);
  library_ = output.device;
  libraryReport_ = output.reported;
}

// One stream may be null, but not both; that case returns before the slot's present context is
// touched. Past that check the old context is gone even when the call fails, so after Fail the
// slot is empty.
HResult BlitClient::CreateEngineContext(BlitEngineSlot slot, CmdStream* stream, CmdStream* copyStream) {
  if (!stream && !copyStream) return HResult::InvalidArg;
  DestroyEngineContext(slot);
  if (!library_) return HResult::Fail;
  BlitEngineContext* context = library_->CreateEngineContext(stream, copyStream);
  if (!context) return HResult::Fail;
  // The cache may be null, which does not fail the call; Trim allows for it. From here it belongs
  // to the context's slot and is deleted by DestroyEngineContext.
  context->SetAuxCache(library_->CreateAuxSurfaceCache());
  contexts_[ToUnderlying(slot)] = context;
  return HResult::Ok;
}

// Without stream kind 2 the context has no copy stream, and work that asks this slot for the
// CopyEngine path, as CopyBox does, finds no stream there.
HResult BlitClient::CreateSecondEngineContext() {
  return CreateEngineContext(BlitEngineSlot::Upload, device_.Stream(EngineType::Upload),
                             device_.IsStreamKind2Enabled() ? device_.Stream(EngineType::UploadCopy) : nullptr);
}

void BlitClient::DestroyEngineContext(BlitEngineSlot slot) {
  // Emptying the slot first makes a second call do nothing, which lets CreateEngineContext and the
  // destructor call this without checking the slot.
  BlitEngineContext* context = std::exchange(contexts_[ToUnderlying(slot)], nullptr);
  if (!context) return;
  (void)context->ReleaseSurfaceMemory();
  // The cache is reached through the context, so it has to be deleted before the context is.
  LibraryDelete(context->AuxCache());
  LibraryDelete(context);
}

// Rebuilds the contexts that exist on the streams they had; empty slots stay empty. After the
// first failure the remaining contexts are still destroyed but no longer rebuilt, and that first
// error is returned.
HResult BlitClient::ResetEngineContexts() {
  HResult result = HResult::Ok;
  for (u32 slot = 0; slot < kBlitEngineSlotCount; ++slot) {
    if (!contexts_[slot]) continue;
    // Both streams are read now because the context that knows them is deleted on the next line.
    CmdStream *stream = contexts_[slot]->Stream(), *copyStream = contexts_[slot]->DmaStream();
    DestroyEngineContext(BlitEngineSlot(slot));
    if (Succeeded(result)) result = CreateEngineContext(BlitEngineSlot(slot), stream, copyStream);
  }
  return result;
}

// The array only grows here: with room for 8, a request for 5 returns the same array, while one
// for 20 frees it and allocates 20. The old contents are not carried over and the new ones are
// uninitialized, so a pointer from an earlier call must not be used after a larger request or
// after Trim.
BlitRect* BlitClient::GetScratchArray(u32 count) {
  if (count <= scratchCapacity_) return scratch_;
  DriverFree(std::exchange(scratch_, nullptr));
  scratch_ = static_cast<BlitRect*>(DriverAllocUninitialized(size_t(count) * sizeof(BlitRect)));
  // After a failed allocation the capacity is 0, so the next request for one or more tries again
  // instead of returning null as if it had room.
  scratchCapacity_ = scratch_ ? count : 0;
  return scratch_;
}

// Gives back memory that can be made again on demand. Busy contexts keep their cache entries, and
// a borrowed library is left for its owner to trim.
void BlitClient::Trim() {
  DriverFree(std::exchange(scratch_, nullptr));
  scratchCapacity_ = 0;
  for (BlitEngineContext* context : contexts_) {
    // A context whose cache could not be made works without one.
    if (context && !context->IsBusy() && context->AuxCache()) context->AuxCache()->ReleaseEntries();
  }
  if (library_ && ownsLibrary_) (void)library_->Trim();
}

// The other engines' work synchronises itself.
void BlitClient::TransitionForBlit(CmdStream& stream, std::span<const BlitUsage> usages) const {
  SubresourceStateTracker* tracker = device_.StateTracker();
  // Only the Main slot's ordinary stream is tracked. With no Main context StreamOf gives null,
  // which no stream's address equals, so nothing is transitioned.
  if (!tracker || &stream != StreamOf(BlitEngineSlot::Main, BlitPath::Draw)) return;
  std::array<BlitOperand, kMaxBlitUsages> operands;
  // The operands sit in a fixed array, so at most kMaxBlitUsages are passed on; the span below
  // covers just the entries that were filled.
  const size_t count = std::min(usages.size(), operands.size());
  for (size_t i = 0; i < count; ++i) {
    operands[i] = {usages[i].subresource, usages[i].allocation, ToUnderlying(usages[i].kind), usages[i].index};
  }
  tracker->TransitionForBlit({operands.data(), count});
}

// Null means that the slot has no context or that the context lacks the stream for this path. A
// non-null result therefore also proves that Context(slot) can be dereferenced, which the
// operations below rely on.
CmdStream* BlitClient::StreamOf(BlitEngineSlot slot, BlitPath path) const {
  const BlitEngineContext* context = Context(slot);
  if (!context) return nullptr;
  return path == BlitPath::CopyEngine ? context->DmaStream() : context->Stream();
}

// The library's packets need none of the device's preambles. A draw overwrites the registers, and the profiler counts
// the library's work only where it is asked to.
void BlitClient::SwitchToBlitMode(CmdStream& stream, BlitEngineSlot slot, BlitPath path) const {
  // Profiled work keeps the Queries and Profiler modes; other work requires none. Callers set up
  // their ModeScope before this call, since it overwrites the required modes.
  const bool profiled = slot == BlitEngineSlot::Main && path == BlitPath::Draw && device_.ProfilesBlits();
  stream.SetRequiredModes(profiled ? StreamMode::Queries | StreamMode::Profiler : StreamModes());
  StreamModes closed;
  // The path here is the caller's, not the one RouteRequest wrote: a Compute request reaches the
  // library as Draw, yet the Registers preamble stays valid for it.
  closed.Set(StreamMode::Registers, path == BlitPath::Draw);
  closed.Set(StreamMode::Profiler, !profiled);
  // The mask limits this to preambles that the stream has emitted.
  stream.InvalidatePreambles(closed & stream.EmittedModes());
}

bool BlitClient::FillMemory(GpuAllocation& allocation, u64 offset, u32 value, u32 count, Flags<FillFlag> flags,
                            BlitPath path, BlitEngineSlot slot, TrackedSubresource* subresource) {
  CmdStream* stream = StreamOf(slot, path);
  if (!stream) return false;
  BlitFillRequest request{
      .flags = flags, .destination = LocationIn(allocation, offset, subresource), .count = count, .value = value};
  RouteRequest(path, request);
  // The CPU attempt comes before the stream is switched, so success leaves the stream as it was. A
  // result other than Ok falls through to the GPU. A stream is needed even for the CPU attempt.
  if (device_.Settings().cpuCopies && library_->CpuFillMemory(request) == BlitResult::Ok) return true;

  // The pair's address replaces the one from LocationIn, so the offset has to be added again. This
  // comes after the CPU attempt, which sees the ordinary address.
  if (allocation.IsPairASet()) request.destination.memory.address = allocation.Wrap()->pairB[0] + offset;
  const ModeScope restore(*stream, stream->RequiredModes());
  SwitchToBlitMode(*stream, slot, path);
  return library_->FillMemory(*Context(slot), request) == BlitResult::Ok;
}

bool BlitClient::CopyMemory(GpuAllocation& destination, u64 destinationOffset, GpuAllocation& source, u64 sourceOffset,
                            u32 byteCount, Flags<MemoryCopyFlag> flags, BlitPath path, BlitEngineSlot slot,
                            TrackedSubresource* destinationSubresource, TrackedSubresource* sourceSubresource) {
  CmdStream* stream = StreamOf(slot, path);
  if (!stream) return false;
  BlitMemoryCopyRequest request{.flags = flags,
                                .destination = LocationIn(destination, destinationOffset, destinationSubresource),
                                .source = LocationIn(source, sourceOffset, sourceSubresource),
                                .byteCount = byteCount};
  RouteRequest(path, request);
  if (device_.Settings().cpuCopies && library_->CpuCopyMemory(request) == BlitResult::Ok) return true;

  // Takes the required modes before SwitchToBlitMode replaces them, and lives until the library
  // call has returned.
  const ModeScope restore(*stream, stream->RequiredModes());
  SwitchToBlitMode(*stream, slot, path);
  return library_->CopyMemory(*Context(slot), request) == BlitResult::Ok;
}

bool BlitClient::CopyRegion(const BlitRecord& record, BlitEngineSlot slot) {
  return record.destination && record.source && CopyResourceRegion(record, slot);
}

// A buffer's rows are one run of bytes, which the copy engine moves; other resources copy their rows.
bool BlitClient::CopyBox(const BlitRecord& record) {
  if (!record.destination || !record.source) return false;
  const Subresource& destination = *record.destination;
  const Subresource& source = *record.source;
  // Depth-stencil and tiled destinations are refused with false, leaving the caller to find
  // another way.
  if (destination.Owner().HasBind(BindFlag::DepthStencil) || destination.Layout().IsTiled()) return false;
  if (destination.Owner().Desc().dimension != ResourceDimension::Buffer) {
    return CopyRows(record, BlitEngineSlot::Upload, BlitPath::CopyEngine);
  }
  if (!destination.Allocation() || !source.Allocation()) return false;
  // The box counts elements, the copy bytes. With 32 bits per element, a source box from 10 to 26
  // starts 40 bytes in and moves 64 bytes. The minimum of 1 covers a format whose size rounds down
  // to 0 bytes.
  const u32 elementBytes = std::max(device_.Device().Formats()[destination.Layout().format].bitsPerElement / 8, 1u);
  // A raw source with its own memory record starts at that record's offset instead of the
  // layout's; the allocation is the source's either way.
  const u64 sourceStart = record.flags.Has(BlitRecordFlag::RawSource) && record.sourceMemory
                              ? record.sourceMemory->offset
                              : source.Layout().offset;
  return CopyMemory(*destination.Allocation(),
                    destination.Layout().offset + u64{elementBytes} * record.destinationBox.left, *source.Allocation(),
                    sourceStart + u64{elementBytes} * record.sourceBox.left,
                    elementBytes * (record.sourceBox.right - record.sourceBox.left), {}, BlitPath::CopyEngine,
                    BlitEngineSlot::Upload, record.destination, record.source);
}

// The operation arrives already built, with its own engine and path. The slot serves only to find
// the stream to prepare, so it should be the slot of op.engine.
BlitResult BlitClient::Execute(BlitOperation& op, BlitEngineSlot slot) {
  CmdStream* stream = StreamOf(slot, op.path);
  if (!stream) return BlitResult::Invalid;
  const ModeScope restore(*stream, stream->RequiredModes());
  SwitchToBlitMode(*stream, slot, op.path);
  return op.engine.Device().Execute(op);
}

// Shared frame of the operations below: it checks the slot, prepares the stream unless the work is
// the CPU's, and hands the library and context to the entry. Even CPU work returns Invalid on a
// slot without a stream, because the entry needs the context.
template <typename Entry>
BlitResult BlitClient::RunOnStream(BlitEngineSlot slot, BlitPath path, Entry entry, bool onCpu) {
  CmdStream* stream = StreamOf(slot, path);
  if (!stream) return BlitResult::Invalid;
  // Work on the CPU leaves the stream as it is.
  if (onCpu) return entry(*library_, *Context(slot));
  const ModeScope restore(*stream, stream->RequiredModes());
  SwitchToBlitMode(*stream, slot, path);
  return entry(*library_, *Context(slot));
}

BlitResult BlitClient::RunGenerateMips(const BlitMipRequest& request) {
  return RunOnStream(BlitEngineSlot::Main, BlitPath::Draw, [&](BlitDevice& library, BlitEngineContext& engine) {
    return library.GenerateMips(engine, request);
  });
}

// The OnCpu flag is read twice, once to pick the library's function and once to tell RunOnStream
// to leave the stream alone. The two must agree, or GPU work would be recorded on an unprepared
// stream. The copies below follow the same rule.
BlitResult BlitClient::Clear(BlitClearRequest& request, BlitEngineSlot slot) {
  return RunOnStream(
      slot, BlitPath::Draw,
      [&](BlitDevice& library, BlitEngineContext& engine) {
        return request.flags.Has(BlitClearFlag::OnCpu) ? library.CpuClear(engine, request)
                                                       : library.Clear(engine, request);
      },
      request.flags.Has(BlitClearFlag::OnCpu));
}

BlitResult BlitClient::RunImageCopy(BlitCopyRequest& request, BlitEngineSlot slot) {
  return RunOnStream(
      slot, BlitPath::Draw,
      [&](BlitDevice& library, BlitEngineContext& engine) {
        return request.flags.Has(BlitCopyFlag::OnCpu) ? library.CpuCopyImage(engine, request)
                                                      : library.CopyImage(engine, request);
      },
      request.flags.Has(BlitCopyFlag::OnCpu));
}

// Unlike Clear and RunImageCopy, this takes the path from the request, so a CopyEngine request
// goes to the slot's copy stream and is Invalid where there is none.
BlitResult BlitClient::RunSurfaceCopy(const BlitSurfaceCopyRequest& request, BlitEngineSlot slot) {
  return RunOnStream(
      slot, request.path,
      [&](BlitDevice& library, BlitEngineContext& engine) {
        return request.flags.Has(BlitSurfaceCopyFlag::OnCpu) ? library.CpuCopySurface(engine, request)
                                                             : library.CopySurface(engine, request);
      },
      request.flags.Has(BlitSurfaceCopyFlag::OnCpu));
}

BlitResult BlitClient::RunRowCopy(const BlitRowCopyRequest& request, BlitEngineSlot slot) {
  return RunOnStream(
      slot, request.path,
      [&](BlitDevice& library, BlitEngineContext& engine) {
        return request.onCpu ? library.CpuCopyRows(engine, request) : library.CopyRows(engine, request);
      },
      request.onCpu);
}

// Resolves, like the operations after it, run only on Main's draw path, the one combination that
// SwitchToBlitMode can leave visible to the profiler.
BlitResult BlitClient::RunResolve(const BlitResolveRequest& request) {
  return RunOnStream(BlitEngineSlot::Main, BlitPath::Draw,
                     [&](BlitDevice& library, BlitEngineContext& engine) { return library.Resolve(engine, request); });
}

BlitResult BlitClient::RunSurfaceDecompress(const BlitDecompressRequest& request) {
  return RunOnStream(BlitEngineSlot::Main, BlitPath::Draw, [&](BlitDevice& library, BlitEngineContext& engine) {
    return library.DecompressSurface(engine, request);
  });
}

BlitResult BlitClient::RunSampleCopy(const BlitSampleCopyRequest& request) {
  return RunOnStream(BlitEngineSlot::Main, BlitPath::Draw, [&](BlitDevice& library, BlitEngineContext& engine) {
    return library.CopySamples(engine, request);
  });
}

BlitResult BlitClient::RunDepthReduction(const BlitDepthReductionRequest& request) {
  return RunOnStream(BlitEngineSlot::Main, BlitPath::Draw, [&](BlitDevice& library, BlitEngineContext& engine) {
    return library.ReduceDepth(engine, request);
  });
}

BlitResult BlitClient::RunDepthReductionMip(const BlitDepthReductionRequest& request) {
  return RunOnStream(BlitEngineSlot::Main, BlitPath::Draw, [&](BlitDevice& library, BlitEngineContext& engine) {
    return library.ReduceDepthMip(engine, request);
  });
}

BlitResult BlitClient::RunStagedOperation(const BlitStagedRequest& request) {
  return RunOnStream(BlitEngineSlot::Main, BlitPath::Draw, [&](BlitDevice& library, BlitEngineContext& engine) {
    return library.StagedOperation(engine, request);
  });
}

BlitResult BlitClient::RunRotatedBlit(const BlitRotatedBlitRequest& request) {
  return RunOnStream(BlitEngineSlot::Main, BlitPath::Draw, [&](BlitDevice& library, BlitEngineContext& engine) {
    return library.RotatedBlit(engine, request);
  });
}

// The library's own CPU copy converts nothing for a copy between one format, so the slices go row by row into a
// map of the subresource.
HResult BlitClient::CopyImageSlices(const UploadRecord& record) {
  Subresource& subresource = *record.subresource;
  Flags<LockFlag> lock;
  lock.Set(LockFlag::Tiled, subresource.Layout().IsTiled());
  const Mapping mapping = subresource.Map(lock);
  if (!mapping.data) return HResult::Fail;
  const DxgiFormat formatId = subresource.Layout().format;
  // Copying works in blocks, not texels. For a format of 4x4 blocks, texels 8 to 24 become blocks
  // 2 to 6, and the extent below runs from 0 to 4.
  const ddi::Box target = ConvertBoxToBlocks(formatId, record.box);
  // The source data begins at the box's first block, so its box has the target's size but starts
  // at zero.
  const ddi::Box extent{0, 0, 0, target.right - target.left, target.bottom - target.top, target.back - target.front};
  CpuCopyBox(device_.Device().Formats()[formatId],
             {static_cast<std::byte*>(mapping.data), target, mapping.rowPitch, mapping.depthPitch},
             {static_cast<const std::byte*>(record.data), extent, record.rowPitch, record.slicePitch}, false);
  // Reached only after a successful map; the failure return above has nothing to unmap.
  subresource.Unmap();
  return HResult::Ok;
}

}  // namespace qor
