// Presents: one surface (a stereo pair, resolved when it is multisampled), several surfaces, or overlay planes; and the
// bookkeeping that follows every present.
#include <algorithm>

#include "driver/device/blit_record.h"
#include "driver/device/core_device.h"
#include "driver/device/draw_helper.h"
#include "driver/device/subresource.h"
#include "driver/formats/format_table.h"
#include "driver/memory/stream/cmd_stream.h"
#include "driver/memory/vid_mem_manager.h"
#include "driver/services/adapter.h"
#include "driver/services/ddi_device.h"
#include "driver/services/settings/settings_block.h"
#include "driver/services/trace/trace.h"
#include "platform/clock.h"

namespace qor {
namespace {

constexpr u32 kMaxStereoViews = 2;
// Output-mode kinds that need no conversion of the presented image.
constexpr u32 kNoConversion[] = {0, 9};

KernelHandle HandleOf(const Subresource* subresource) {
  const GpuAllocation* allocation = subresource ? subresource->Allocation() : nullptr;
  return allocation ? allocation->GetKernelHandle() : 0;
}

Subresource* SubresourceOrNull(Resource* resource, u32 index) {
  return resource && index < resource->SubresourceCount() ? &resource->SubresourceAt(index) : nullptr;
}

i64 NowMilliseconds() {
  const i64 frequency = platform::PerformanceFrequency();
  return frequency != 0 ? platform::PerformanceCounter() * 1000 / frequency : 0;
}

ddi::Box BoxOf(const BltRect& rect) { return {rect.left, rect.top, 0, rect.right, rect.bottom, 1}; }

// The right eye of a frame-packed pair lies below the left one, across the whole width.
ddi::Box RightEyeBox(const SubresourceLayout& layout) {
  return {0, layout.rightEyeRow, 0, layout.width, layout.rightEyeRow + layout.height, 1};
}

Flags<BlitRecordFlag> PresentBlitFlags(const FormatTable& formats, const Resource& destination, const Resource& source,
                                       Flags<BltFlag> flags) {
  const bool sourceFloat = formats[source.Desc().format].flags.Has(FormatFlag::Float);
  const bool destinationFloat = formats[destination.Desc().format].flags.Has(FormatFlag::Float);
  Flags<BlitRecordFlag> blit = BlitRecordFlag::Dxgi;
  blit.Set(BlitRecordFlag::Filtered, flags.Has(BltFlag::Flag4));
  blit.Set(BlitRecordFlag::FromFloat, sourceFloat && !destinationFloat);
  blit.Set(BlitRecordFlag::ToFloat, destinationFloat && !sourceFloat);
  return blit;
}

}  // namespace

HResult CoreDevice::Present(PresentArgs& args) {
  TraceEvent(TraceId::DeviceBeginPresent, presentCount_);
  const i64 start = NowMilliseconds();
  HResult result;
  if (args.surfaceCount > 1) {
    result = PresentMultiple(args);
  } else if (args.planes) {
    result = PresentPlanes(args);
  } else {
    result = PresentSingle(args);
  }
  TraceEvent(TraceId::DeviceEndPresent, presentCount_, u32(NowMilliseconds() - start));
  AfterPresent();
  return result;
}

// A multisampled surface is presented through its resolve copy.
Subresource* CoreDevice::ResolveForPresent(Resource& resource, u32 view, Subresource* surface) {
  Resource* copy = resource.ResolveCopy();
  Subresource* target = SubresourceOrNull(copy, view);
  if (resource.Desc().sampleCount <= 1 || !target || !surface) return surface;
  const SurfaceResolve resolve{.destination = target, .source = surface, .format = surface->Layout().format};
  MarkBoundOutputsWritten();
  (void)ResolveSurface(resolve);
  target->SetUsageState(UsageState::Used);
  return target;
}

HResult CoreDevice::PresentSingle(PresentArgs& args) {
  // Without a view the present still flushes and keeps the frame latency, and fails.
  Resource* source = args.source;
  u32 views = source ? std::min(source->Desc().arraySize, kMaxStereoViews) : 0;
  u32 first = 0;
  if (args.flags.Has(PresentFlag::TemporaryMono)) {
    views = std::min(views, 1u);
  } else if (args.flags.Has(PresentFlag::PreferRight) && views == kMaxStereoViews) {
    first = 1;
  }

  const bool companion = Device().GetAdapter().Has(AdapterCap::Restricted) && Settings().presentCompanionEnable;
  std::array<Subresource*, kMaxStereoViews> surfaces{};
  HResult result = HResult::Fail;
  for (u32 view = first; view < views; ++view) {
    PaintMemoryIndicator(source, view);
    Subresource* surface = ResolveForPresent(*source, view, SubresourceOrNull(source, view));
    if (!args.flags.Has(PresentFlag::NoOverlay)) DrawPresentOverlay(source, view);
    result = PreparePresentSurface(surface);
    if (companion && surface && surface->Owner().PresentCopy()) {
      surface = SubresourceOrNull(surface->Owner().PresentCopy(), view);
    }
    surfaces[view] = surface;
  }

  DxgiPresentRecord record{};
  record.source = HandleOf(surfaces[first]);
  record.dxgiContext = args.dxgiContext;
  if (Device().GetAdapter().Has(AdapterCap::DisplayEscapes) && Settings().displayFeaturesEnable &&
      Settings().outputModeQueryEnable) {
    (void)Device().QueryOutputMode();
  }
  ConvertForOutputMode(args, surfaces[first], record);
  if (args.destination) record.destination = HandleOf(SubresourceOrNull(args.destination, first));
  return SubmitPresent(args, record, result, source);
}

// An output mode that the display cannot show as it is gets the image converted into the scratch primary, which the
// runtime is then handed. The conversion's answer does not decide the present: the frame still goes to the runtime.
void CoreDevice::ConvertForOutputMode(const PresentArgs& args, Subresource* surface, DxgiPresentRecord& record) {
  const u32 kind = Device().HasOutputMode() ? Device().QueryOutputMode().kind : 0;
  Subresource* scratch = SubresourceOrNull(outputScratch_, 0);
  if (std::ranges::find(kNoConversion, kind) != std::end(kNoConversion) || !scratch || !surface || args.destination) {
    return;
  }
  const SurfaceConversion conversion{.destination = scratch, .source = surface, .outputKind = kind};
  (void)Device().Core().PresentSurface(conversion);
  scratch->SetUsageState(UsageState::Used);
  record.source = HandleOf(scratch);
}

// The conversion is the hardware layer's; a device without one leaves the scratch primary as it is.
HResult CoreDevice::PresentSurface(const SurfaceConversion&) { return HResult::Ok; }

// While the copy stream of the sync-object mode has signalled a copy, presents go after it on that stream.
CmdStream& CoreDevice::PresentStream(const PresentArgs& args) const {
  CmdStream* sync = Stream(EngineType::SyncCopy);
  const bool onSync = args.flags.Has(PresentFlag::OnSyncStream) || syncMode_.HasSignalled();
  return sync && onSync ? *sync : MainStream();
}

// What both the one-surface and the several-surface present do once the surfaces are ready.
HResult CoreDevice::SubmitPresent(const PresentArgs& args, DxgiPresentRecord& record, HResult result,
                                  Resource* referenced) {
  CmdStream& stream = PresentStream(args);
  record.context = stream.Context().Handle();
  if (displaySync_.IsOn()) {
    ApplyDisplayState(DisplaySyncEvent::Present);
    ++displaySyncPresents_;
  }
  (void)stream.Flush(FlushReason::Present);
  AdvanceFrameRing();
  if (args.flags.Has(PresentFlag::SkipRuntime)) return result;
  if (Succeeded(result)) result = RuntimePresent(record);

  if (args.flags.Has(PresentFlag::ReferenceSource) && referenced) ReferenceAfterPresent(stream, *referenced);
  if (args.flags.Has(PresentFlag::Flip) && args.flipInterval == 0 && !displaySync_.IsOn()) FinishPresent();
  return result;
}

HResult CoreDevice::RuntimePresent(DxgiPresentRecord& record) {
  const DxgiCallbacks* dxgi = Device().Dxgi();
  return dxgi && dxgi->present ? dxgi->present(Device().RuntimeDevice(), &record) : HResult::Fail;
}

// A use of the source in the buffer after the present keeps it from being reused before the display is done with it.
void CoreDevice::ReferenceAfterPresent(CmdStream& stream, Resource& source) {
  Subresource* first = SubresourceOrNull(&source, 0);
  if (!first) return;
  if (&stream != &MainStream()) {
    if (first->Allocation()) (void)stream.FlushWithReference(*first->Allocation());
    return;
  }
  const ddi::Box empty{};
  first->Clear({.boxes = &empty, .format = source.Desc().format, .boxCount = 1});
  (void)stream.Flush(FlushReason::Present);
}

// A surface that cannot be presented stops the path before the runtime, but the stream is flushed all the same, as on
// the one-surface path.
HResult CoreDevice::PresentMultiple(PresentArgs& args) {
  HResult result = HResult::Ok;
  for (u32 i = 0; i < args.surfaceCount && Succeeded(result); ++i) {
    Resource* surface = args.surfaces[i];
    if (!surface || surface->Desc().sampleCount > 1) {
      result = HResult::InvalidArg;
      break;
    }
    PaintMemoryIndicator(surface, 0);
    if (!args.flags.Has(PresentFlag::NoOverlay)) DrawPresentOverlay(surface, 0);
    result = PreparePresentSurface(SubresourceOrNull(surface, 0));
  }
  DxgiPresentRecord record{};
  if (Failed(result)) return SubmitPresent(args, record, result, args.surfaces[0]);
  record.source = HandleOf(SubresourceOrNull(args.surfaces[args.surfaceCount - 1], 0));
  record.dxgiContext = args.dxgiContext;
  if (args.destination) record.destination = HandleOf(SubresourceOrNull(args.destination, args.destinationSubresource));
  return SubmitPresent(args, record, result, args.surfaces[0]);
}

// The runtime's record has room for a fixed number of planes.
HResult CoreDevice::PresentPlanes(PresentArgs& args) {
  if (args.planeCount == 0) return HResult::Fail;
  DxgiPresentPlanesRecord record{};
  if (args.planeCount > record.planes.size()) return HResult::InvalidArg;
  record.dxgiContext = args.dxgiContext;
  record.planeCount = args.planeCount;
  for (u32 i = 0; i < args.planeCount; ++i) {
    Resource* resource = args.planes[i].resource;
    if (!resource) return HResult::InvalidArg;
    PaintMemoryIndicator(resource, 0);
    Subresource* surface = ResolveForPresent(*resource, 0, SubresourceOrNull(resource, 0));
    QOR_TRY(PreparePresentSurface(surface));
    record.planes[i] = {HandleOf(surface), args.planes[i].word16};
  }
  record.context = MainStream().Context().Handle();
  const DxgiCallbacks* dxgi = Device().Dxgi();
  return dxgi && dxgi->presentPlanes ? dxgi->presentPlanes(Device().RuntimeDevice(), &record) : HResult::Fail;
}

void CoreDevice::AfterPresent() {
  ++presentCount_;
  const u32 trimInterval = Settings().bindingTrimInterval;
  if (trimInterval != 0 && presentCount_ % trimInterval == 0) TrimUnboundSlots();
  constexpr u32 kAdaptEvery = 10;
  const u32 adaptThreshold = Settings().chunkAdaptScale * kAdaptEvery;
  if (presentCount_ % kAdaptEvery == 0 && adaptThreshold != 0) MainStream().AdaptChunkSizes(adaptThreshold);

  if (IsPresentIdle()) {
    ++idlePresentCount_;
  } else {
    SetPresentIdle(true);
    idlePresentCount_ = 0;
  }
  const u32 maintenance = Settings().maintenanceInterval;
  if (idlePresentCount_ != 0 && maintenance != 0 && idlePresentCount_ % maintenance == 0) ReleaseStaging();
  Memory().PeriodicMaintenance(presentCount_, idlePresentCount_);
}

// Slots stay counted when they are unbound; now and then the counts come down to what is bound.
void CoreDevice::TrimUnboundSlots() {
  const bool interface11 = Device().Level() >= InterfaceLevel::D3d11;
  const bool tier3 = Device().Kind() >= RuntimeKind::Tier3;
  const bool tessellation = interface11 && tier3;
  const bool compute = tier3 || (interface11 && Device().GetAdapter().HasExtendedPipeline());
  for (StageCode stage : {StageCode::Vertex, StageCode::Geometry, StageCode::Pixel})
    bindings_.Stage(stage).TrimCounts();
  if (tessellation) {
    bindings_.Stage(StageCode::Hull).TrimCounts();
    bindings_.Stage(StageCode::Domain).TrimCounts();
  }
  if (compute) bindings_.Stage(StageCode::Compute).TrimCounts();
  bindings_.vertexBuffers.Trim();
  bindings_.vertexBuffers.count = std::max(bindings_.vertexBuffers.count, 1u);
  bindings_.indexBufferBound = bindings_.indexBuffer.buffer != nullptr;
  bindings_.TrimOutputCounts();
}

// A 16 × 16 square at the top left of each presented image: cyan while the memory manager maps GPU addresses itself,
// red otherwise.
void CoreDevice::PaintMemoryIndicator(Resource* resource, u32 subresource) {
  if (!Settings().presentMemoryIndicator) return;
  Subresource* target = SubresourceOrNull(resource, subresource);
  if (!target) return;
  constexpr float kCyan[] = {0.0f, 1.0f, 1.0f, 0.0f}, kRed[] = {1.0f, 0.0f, 0.0f, 0.0f};
  const float* colour = Memory().Paging().IsEnabled() ? kCyan : kRed;
  const ddi::Box square{0, 0, 0, 16, 16, 1};
  ClearRecord clear{.boxes = &square, .format = resource->Desc().format, .boxCount = 1};
  for (u32 i = 0; i < 4; ++i) clear.values[i] = FloatBits(colour[i]);
  target->Clear(clear);
}

// A blit of the present counts as a present even when it has nothing to copy.
HResult CoreDevice::Blt(BltArgs& args) {
  Subresource* destination = SubresourceOrNull(args.destination, args.destinationSubresource);
  Subresource* source = SubresourceOrNull(args.source, args.sourceSubresource);
  const bool present = args.flags.Has(BltFlag::Present);
  if (present) PaintMemoryIndicator(args.source, args.sourceSubresource);
  if (!destination || !source) {
    if (present) AfterPresent();
    return HResult::Ok;
  }
  const SubresourceLayout& sourceLayout = source->Layout();
  const BltRect& from = args.sourceRect;
  const bool whole =
      args.flags.Has(BltFlag::WholeSource) ||
      (from.left == 0 && from.top == 0 && from.right >= sourceLayout.width && from.bottom >= sourceLayout.height);
  const bool resolve = args.flags.Has(BltFlag::Resolve) && !args.flags.Has(BltFlag::Convert) &&
                       !args.flags.Has(BltFlag::Stretch) && args.rotation == kIdentityRotation;
  if (whole && resolve) {
    MarkBoundOutputsWritten();
    (void)ResolveSurface({.destination = destination, .source = source, .format = args.destination->Desc().format});
    destination->SetUsageState(UsageState::Used);
  } else {
    BlitRecord blit{.destination = destination,
                    .destinationBox = BoxOf(args.destinationRect),
                    .source = source,
                    .sourceBox = args.flags.Has(BltFlag::WholeSource)
                                     ? ddi::Box{0, 0, 0, sourceLayout.width, sourceLayout.height, sourceLayout.depth}
                                     : BoxOf(from),
                    .flags = PresentBlitFlags(Device().Formats(), *args.destination, *args.source, args.flags),
                    .rotation = args.rotation};
    BlitResource(blit);
    if (args.destination->IsFramePackedStereo() && args.source->IsFramePackedStereo()) {
      blit.destinationBox = RightEyeBox(destination->Layout());
      blit.sourceBox = RightEyeBox(sourceLayout);
      BlitResource(blit);
    }
  }
  if (present) AfterPresent();
  return HResult::Ok;
}

// The present filter runs only on request of the settings. A helper that cannot be made is tried again next time.
void CoreDevice::DrawPresentOverlay(Resource* resource, u32 subresource) {
  if (!resource || !HasPrimaries()) return;
  if (!drawHelper_ && !IsShared() && Settings().mlf && Settings().postFilterAllowed) {
    drawHelper_ = InternalDrawHelper::Create(*this, Settings().postFilterMode ? 1 : 0);
  }
  if (drawHelper_) drawHelper_->Apply(*resource, subresource);
}

void CoreDevice::EnsureOutputScratch(const ResourceCreateRequest& primary) {
  if (!primary.mipSizes || !primary.primary) return;
  const u32 count = std::max(Device().QueryOutputMode().count, 1u);
  const u32 width = primary.mipSizes[0].width / count;
  const u32 height = primary.mipSizes[0].height;
  if (outputScratch_) {
    const SubresourceLayout& layout = outputScratch_->SubresourceAt(0).Layout();
    if (layout.width == width && layout.height == height) return;
    DestroyCoreResource(std::exchange(outputScratch_, nullptr));
  }
  ResourceCreateRequest request = primary;
  PrimaryDesc description = *primary.primary;
  Vector<MipSize> sizes;
  request.mipLevels = std::max(request.mipLevels, 1u);
  request.arraySize = std::max(request.arraySize, 1u);
  request.sampleCount = std::max(request.sampleCount, 1u);
  BuildMipSizeList(request.arraySize, request.mipLevels, width, height, 1, sizes);
  if (sizes.empty()) return;
  description.width = width;
  description.height = height;
  request.format = DxgiFormat::R8G8B8A8Unorm;
  request.mipSizes = sizes.data();
  request.primary = &description;
  request.runtimeHandle = request.driverHandle = 0;
  request.initialData = nullptr;
  request.miscFlags = {};
  request.dimension = sizes[0].depth > 1 ? ResourceDimension::Texture3D : ResourceDimension::Texture2D;
  if (request.bindFlags.Empty()) request.usage |= ToUnderlying(ResourceUsage::Staging);
  outputScratch_ = CreateCoreResource(request);
}

}  // namespace qor
