// The hardware layer's side of the core device's binding operations: each updates the hardware's image of what
// changed at once, and leaves to the draw-time commit what depends on several bindings together.
#include "common/descriptor_fields.h"
#include "driver/device/allocation_escapes.h"
#include "driver/device/blit_record.h"
#include "driver/device/capability_queries.h"
#include "driver/device/query_object.h"
#include "driver/device/resource.h"
#include "driver/device/subresource.h"
#include "driver/formats/sample_pattern.h"
#include "driver/hwl/hwl_blit_client.h"
#include "driver/hwl/hwl_device.h"
#include "driver/hwl/resource/hwl_resource.h"
#include "driver/hwl/resource/hwl_views.h"
#include "driver/hwl/shader/instances.h"
#include "driver/hwl/state/hwl_states.h"
#include "driver/hwl/subresource_location.h"
#include "driver/hwl/tables/descriptor_reference.h"
#include "driver/services/adapter.h"
#include "driver/services/ddi_device.h"
#include "driver/services/settings/settings_block.h"

namespace qor {
namespace {

// Counters from here on belong to the device; this one has a single kind of them.
constexpr u32 kFirstDeviceCounter = 0x60000000;
constexpr u32 kLastDeviceCounter = 0x60000001;
constexpr BitField kCounterVariant{0, 24};
constexpr u32 kCounterTypeU64 = 3;
// Every slot of a table at once.
constexpr u32 kAllSlots = ~0u;
// The two top bits of a sampler's fourth word: its border colour comes from the border table.
enum class SamplerReduction : u32 { Average, Minimum, Maximum };

BufferUnorderedAccessView* CountedUav(ViewObject* view) {
  auto* uav = dynamic_cast<BufferUnorderedAccessView*>(view);
  return uav && uav->Counter() ? uav : nullptr;
}

bool IsUnorderedAccess(const ViewObject* view) { return view && view->IsUnorderedAccess(); }

bool SameRect(const ddi::Box& a, const ddi::Box& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

bool CoversLayout(const ddi::Box& box, const SubresourceLayout& layout) {
  return box.left == 0 && box.top == 0 && box.right >= layout.width && box.bottom >= layout.height;
}

}  // namespace

// Samples of one format, and whole depth subresources, are copied as they lie, metadata included; colour samples go
// into a depth target of 16-bit unsigned normalised depth through the library's depth block, which keeps each such
// value as it lies. Every other copy reads its source expanded where the samplers cannot read its clear, and is left to
// the library's copies or the CPU's (empty answer). Among those are copies that the depth block would lose: into a
// float depth it keeps only values of the depth range, into a colour target it writes nothing, and its depth copy
// writes nothing that reads back here, where a copy keeps every bit; and a depth box that is not the whole subresource,
// which a copy of the memory as it lies would overwrite around the box.
std::optional<bool> HwlDevice::Blit(const BlitRecord& record) {
  if (!Blits() || !Blits()->Library()) return std::nullopt;
  auto& destination = static_cast<HwlSubresource&>(*record.destination);
  auto& source = static_cast<HwlSubresource&>(*record.source);
  // A destination without hierarchical depth takes texels alone: a fast clear still in the source's metadata is
  // written into them first.
  if (source.FastCleared() && source.HierDepth() && !destination.HierDepth()) source.ExpandWhole();
  const Resource& to = destination.Owner();
  const Resource& from = source.Owner();
  const bool depthSource = from.HasBind(BindFlag::DepthStencil);
  const bool depthDestination = to.HasBind(BindFlag::DepthStencil);
  const bool sameRect = SameRect(record.destinationBox, record.sourceBox);
  if (to.Desc().sampleCount > 1 && from.Desc().sampleCount > 1 && sameRect) {
    if (destination.Layout().format == source.Layout().format) return CopyMultisampled(record);
    if (!depthSource && depthDestination && destination.Layout().format == DxgiFormat::D16Unorm) {
      source.ExpandWhole();
      return static_cast<HwlBlitClient&>(*Blits()).RunPairOpF(destination, source) == BlitResult::Ok;
    }
  } else if (depthSource && depthDestination && sameRect && CoversLayout(record.sourceBox, source.Layout())) {
    return CopyMultisampled(record);
  }
  if (!source.SamplersReadItsClear()) source.ExpandWhole();
  return std::nullopt;
}

// Multisampled copies of boxes that differ keep their samples on the CPU's path, and memory mapped by tiles is moved
// by the tiles' own paths; a tile's rows in a buffer have no subresource of their own.
HResult HwlDevice::CopySurfaceRegion(const BlitRecord& record) {
  const Subresource* source = record.source;
  // Whatever path the copy takes, it writes the destination's texels past its clear mask, which would later lay its
  // clear over them.
  auto& written = static_cast<HwlSubresource&>(*record.destination);
  if (written.ColorMeta() && written.ClearPending()) written.ExpandWhole();
  const Resource& destination = record.destination->Owner();
  const bool tiled = destination.IsTiled() || (source && source->Owner().IsTiled());
  if (source && !tiled && !record.flags.Has(BlitRecordFlag::RawSource)) {
    if (const std::optional<bool> copied = Blit(record)) return *copied ? HResult::Ok : CpuCopyRegion(record);
  }
  const bool multisampled = source && destination.Desc().sampleCount > 1 && source->Owner().Desc().sampleCount > 1;
  if (!multisampled && !tiled && !record.flags.Has(BlitRecordFlag::TileInBuffer) && Blits() &&
      Blits()->CopyRegion(record, BlitEngineSlot::Main)) {
    return HResult::Ok;
  }
  return CpuCopyRegion(record);
}

HResult HwlDevice::GetHardwareCounterInfo(CounterInfo& info) {
  info = {.lastDeviceCounter = kLastDeviceCounter, .simultaneousCounters = 0, .parallelUnits = 1};
  return HResult::Ok;
}

// The device's counters count but are never active at once with others; they have no name to give.
HResult HwlDevice::CheckHardwareCounter(CheckCounterArgs& args) {
  if (args.counter < kFirstDeviceCounter || kCounterVariant.Get(args.counter) > 1) return HResult::InvalidArg;
  *args.type = kCounterTypeU64;
  *args.activeCounters = 0;
  if (args.description && args.descriptionLength) {
    args.description[0] = '\0';
    *args.descriptionLength = 1;
  }
  return HResult::Ok;
}

HResult HwlDevice::DoQueryAllocationAddress(QueryAllocationAddressArgs& args, GpuAllocation*, Subresource*) {
  return args.record ? QueryAllocationAddressEscape(*this, *args.record) : HResult::Pointer;
}

HResult HwlDevice::DoReferenceAllocation(CreateResourceQueryArgs& args, GpuAllocation* allocation) {
  if (!allocation) return HResult::Pointer;
  ReferenceAllocationAndFlush(*this, *allocation, u32(args.argument));
  return HResult::Ok;
}

// The first argument is the dword, the second its offset.
HResult HwlDevice::DoFillAllocation(FillResourceArgs& args, GpuAllocation* allocation) {
  return allocation ? FillAllocationThenFlush(*this, *allocation, u32(args.first), u32(args.second)) : HResult::Pointer;
}

HResult HwlDevice::DoCopyRegionBetweenResources(CopyRegionBetweenResourcesArgs& args) {
  Resource* resource = args.resource;
  const Resource* companion = resource ? resource->Companion() : nullptr;
  if (!args.flags || !resource || !resource->Desc().Has(ResourceDescFlag::Flag11) || !companion ||
      companion->SubresourceCount() == 0 || !companion->SubresourceAt(0).Allocation() || !Blits()) {
    return HResult::Fail;
  }
  constexpr u32 kFromCompanion = 1 << 0;
  return qor::CopyRegionBetweenResources(*Blits(), *resource, (*args.flags & kFromCompanion) != 0);
}

bool HwlDevice::CanGenerateMipsInHardware(const Resource& source) {
  return source.Desc().Has(ResourceDescFlag::SourceAllocationsBindable) && source.SubresourceCount() != 0 &&
         static_cast<const HwlSubresource&>(source.SubresourceAt(0)).HierDepth() != nullptr;
}

HResult HwlDevice::GenerateMipsInHardware(u32 stage, Resource& destination, Resource& source) {
  constexpr u32 kLastStage = 2;
  if (stage > kLastStage || !CanGenerateMipsInHardware(source) || !Blits() ||
      destination.Desc().dimension != ResourceDimension::Texture2D || destination.SubresourceCount() == 0) {
    return HResult::False;
  }
  auto& blits = static_cast<HwlBlitClient&>(*Blits());
  if (blits.RunPairOpB(destination.SubresourceAt(0), source.SubresourceAt(0), stage) != BlitResult::Ok) {
    return HResult::False;
  }
  // The first slice's levels are its first subresources.
  const u32 levels = std::min(destination.MipCount(), destination.SubresourceCount());
  for (u32 level = 1; level < levels; ++level) {
    if (blits.RunPairOpC(destination.SubresourceAt(level), destination.SubresourceAt(level - 1), stage) !=
        BlitResult::Ok) {
      break;
    }
  }
  return HResult::Ok;
}

namespace {

const HwlShaderView* BoundShaderView(const BindingState& bindings, HwlDevice::BoundDescriptor kind, u32 slot) {
  const ViewObject* view = nullptr;
  if (kind == HwlDevice::BoundDescriptor::PixelView) {
    const auto& views = bindings.Stage(StageCode::Pixel).resourceViews;
    view = slot < views.count ? views.slots[slot] : nullptr;
  } else {
    const auto& targets = bindings.renderTargets;
    view = slot < targets.count ? targets.slots[slot] : nullptr;
    if (view && !view->IsUnorderedAccess()) view = nullptr;
  }
  return static_cast<const HwlShaderView*>(view);
}

const HwlSampler* BoundPixelSampler(const BindingState& bindings, u32 slot) {
  const auto& samplers = bindings.Stage(StageCode::Pixel).samplers;
  return static_cast<const HwlSampler*>(slot < samplers.count ? samplers.slots[slot] : nullptr);
}

}  // namespace

HResult HwlDevice::BoundDescriptorSize(BoundDescriptor kind, u32 slot, u32& bytes) const {
  bytes = 0;
  if (kind == BoundDescriptor::PixelSampler) {
    if (!BoundPixelSampler(Bindings(), slot)) return HResult::Fail;
    bytes = sizeof(SamplerWords);
    return HResult::Ok;
  }
  const HwlShaderView* view = BoundShaderView(Bindings(), kind, slot);
  if (!view) return HResult::Fail;
  bytes = u32(view->Words().size_bytes());
  return HResult::Ok;
}

HResult HwlDevice::ReadBoundDescriptor(BoundDescriptor kind, u32 slot, std::span<u32> out, u32& bytes) const {
  QOR_TRY(BoundDescriptorSize(kind, slot, bytes));
  if (out.size_bytes() < bytes) return HResult::InvalidArg;
  if (kind == BoundDescriptor::PixelSampler) {
    std::ranges::copy(BoundPixelSampler(Bindings(), slot)->Descriptor(), out.begin());
    return HResult::Ok;
  }
  bytes = BoundShaderView(Bindings(), kind, slot)->CopyDescriptor(out);
  return HResult::Ok;
}

HResult HwlDevice::MapComputeCode(u32 requestWord, std::span<const std::byte>& code) {
  code = {};
  if (requestWord != 0) return HResult::NotImplemented;
  if (ComputeInstance* program = pipelines_.BoundComputeProgram()) code = program->MapCode();
  return HResult::Ok;
}

HResult HwlDevice::UnmapComputeCode(u32 requestWord) {
  if (requestWord != 0) return HResult::NotImplemented;
  if (ComputeInstance* program = pipelines_.BoundComputeProgram()) program->UnmapCode();
  return HResult::Ok;
}

HResult HwlDevice::MapComputeRing(u32 requestWord, std::span<std::byte>& memory) {
  memory = {};
  if (requestWord != 0) return HResult::NotImplemented;
  return pipelines_.Rings().MapWaveRing(memory);
}

HResult HwlDevice::UnmapComputeRing(u32 requestWord) {
  if (requestWord != 0) return HResult::NotImplemented;
  return pipelines_.Rings().UnmapWaveRing();
}

u32 HwlDevice::HardwareQueryA() { return Device().GetAdapter().Chip().registers.deviceQueryValue; }

HResult HwlDevice::DoBatchAllocationEscapes(BatchAllocationEscapesArgs& args) {
  if (!args.resources) return HResult::Pointer;
  return qor::BatchAllocationEscapes(*this, args.records, *args.resources);
}

HResult HwlDevice::DoCopyAllocationsWithEscape(CopyAllocationsWithEscapeArgs& args) {
  if (!args.resources) return HResult::Pointer;
  return qor::CopyAllocationsWithEscape(*this, args.records, *args.resources);
}

HResult HwlDevice::DoSetEscapeContext(SetEscapeContextArgs& args) {
  SetEscapeContextWord(args.value);
  return HResult::Ok;
}

// A new geometry program must not see the writes of the last one's stream output still on their way. The targets'
// descriptors carry the strides of the geometry shader's stream output, so they are written again.
void HwlDevice::MarkShaderDirty(StageCode stage) {
  if (stage == StageCode::Geometry) {
    streamOutput_.Flush();
    MarkDirty(DirtyState::StreamOutput);
  }
  CoreDevice::MarkShaderDirty(stage);
}

void HwlDevice::MarkConstantBufferDirty(StageCode stage, u32 slot) {
  pipelines_.MarkSlotChanged(stage, TableType::ConstantBuffers, slot);
  CoreDevice::MarkConstantBufferDirty(stage, slot);
  const ConstantBufferBinding& binding = Bindings().Stage(stage).constantBuffers.slots[slot];
  constantBuffers_.SetBuffer(stage, slot, binding.buffer, binding.firstConstant, binding.constantCount);
  constantBuffers_.Commit(stage, slot);
}

void HwlDevice::MarkVertexBufferDirty(u32 slot) {
  pipelines_.MarkSlotChanged(StageCode::Vertex, TableType::VertexBuffers, slot);
  CoreDevice::MarkVertexBufferDirty(slot);
  const BufferBinding& binding = Bindings().vertexBuffers.slots[slot];
  inputAssembly_.SetVertexBuffer(binding.buffer, binding.offset, binding.stride, slot);
  resourceTable_.WriteEntries(kVertexBufferTable, slot, inputAssembly_.Descriptor(slot));
  inputAssembly_.ReferenceVertexBuffer(slot);
}

void HwlDevice::MarkIndexBufferDirty() {
  const BindingState& bindings = Bindings();
  inputAssembly_.SetIndexBuffer(bindings.indexBuffer.buffer, bindings.indexFormat, bindings.indexBuffer.offset);
  inputAssembly_.Emit();
}

void HwlDevice::MarkTopologyDirty() {
  pipelines_.SetPrimitiveTopology(Bindings().primitiveTopology);
  CoreDevice::MarkTopologyDirty();
}

void HwlDevice::MarkStreamOutputTargetDirty(u32 target) {
  const BufferBinding& binding = Bindings().streamOutputTargets[target];
  Resource* buffer = binding.buffer;
  if (buffer && buffer->SubresourceCount() != 0) {
    const std::optional<u32> offset =
        binding.offset == HwlStreamOutput::kAppend ? std::nullopt : std::optional(binding.offset);
    streamOutput_.SetTarget(target, StreamOutBufferPlace::Of(buffer->SubresourceAt(0), u32(buffer->Desc().width)),
                            offset);
  } else {
    streamOutput_.ClearTarget(target);
  }
  pipelines_.MarkStreamOutputChanged();
  CoreDevice::MarkStreamOutputTargetDirty(target);
}

// The scissors follow the viewports, so they are written again at the next draw.
void HwlDevice::MarkViewportsDirty(u32 first, u32 count) {
  viewports_.Compute(first, count);
  viewports_.WriteViewports(first, count);
  viewports_.WriteGuardBand();
  MarkDirty(DirtyState::Scissors);
}

void HwlDevice::ClearViewports(u32 first, u32 count) {
  viewports_.Clear(first, count);
  MarkDirty(DirtyState::Scissors);
}

void HwlDevice::MarkShaderResourceDirty(StageCode stage, u32 slot) {
  pipelines_.MarkSlotChanged(stage, TableType::Views, slot);
  CoreDevice::MarkShaderResourceDirty(stage, slot);
  ViewObject* view = Bindings().Stage(stage).resourceViews.slots[slot];
  if (!view) {
    ClearShaderResourceSlot(*this, stage, slot);
    return RecordStageBinding(slot, 0, 0, stage);
  }
  static_cast<HwlShaderView*>(view)->Bind(stage, slot);
  const Resource& resource = view->GetResource();
  const ResourceDesc& desc = resource.Desc();
  const bool mayBeCompressed =
      resource.HasBind(BindFlag::DepthStencil | BindFlag::RenderTarget) || desc.sampleCount > 1;
  if (mayBeCompressed && resource.SubresourceCount() != 0 &&
      !static_cast<const HwlSubresource&>(resource.SubresourceAt(0)).ExpandedWhole()) {
    pendingExpansions_ |= 1u << ToUnderlying(stage);
  }
  RecordStageBinding(slot, desc.sampleCount, u32(desc.sampleQuality), stage);
}

// The block of sample positions that a view's samples lie at: one of the standard patterns, or, for a quality that
// names none of them, the alternative pattern of its count.
void HwlDevice::RecordStageBinding(u32 slot, u32 samples, u32 code, StageCode stage) {
  constexpr u32 kCentrePattern = 0xFFFFFFFE, kStandardPattern = 0xFFFFFFFF;
  constexpr u32 kBlockUnits = 16;  // of the pattern offset, for each pattern
  u32 offset = 0;
  if (samples > 1 && code != kCentrePattern) {
    const u32 count = 1u << SamplePatternOf(samples, 0).log2Fragments;
    const bool standard = code == 0 || code == kStandardPattern;
    const u32 pattern = count == 2 ? 1 : Log2(count) + (standard ? 0 : 3);
    if (count > 1) offset = kBlockUnits * pattern;
  }
  pipelines_.RecordSampleData(stage, slot, samples, offset);
}

// The pixel stage's samplers carry the colour targets' LOD bias; the compute stage's lose their border table while
// the compute-only mode is on.
void HwlDevice::MarkSamplerDirty(StageCode stage, u32 slot, SamplerState* asPassed) {
  pipelines_.MarkSlotChanged(stage, TableType::Samplers, slot);
  CoreDevice::MarkSamplerDirty(stage, slot, asPassed);
  StageBindings& bindings = bindings_.Stage(stage);
  const auto* sampler = static_cast<const HwlSampler*>(bindings.samplers.slots[slot]);
  const u32 bit = 1u << slot;
  if (!sampler) {
    bindings.hwSamplerMask &= ~bit;
    return WriteNullSampler(stage, slot);
  }
  const SamplerWords& words = sampler->Descriptor();
  const auto reduction = SamplerReduction(sampler_word0::kReduction.Get(words[0]));
  const bool reduces = reduction == SamplerReduction::Minimum || reduction == SamplerReduction::Maximum;
  bindings.hwSamplerMask = reduces ? bindings.hwSamplerMask | bit : bindings.hwSamplerMask & ~bit;
  const TableKind kind = TableKind::Of(stage, TableType::Samplers);
  if (stage == StageCode::Pixel) return resourceTable_.WriteEntries(kind, slot, sampler->WithDeviceBias(colorBias_));
  if (stage == StageCode::Compute && computeMode_.on && sampler->UsesBorderTable()) {
    return sampler->WriteNoBorder(slot);
  }
  resourceTable_.WriteEntries(kind, slot, words);
}

void HwlDevice::SaveUavCounter(ViewObject* current, ViewObject* replacement, u32 slot, StageCode stage) {
  if (Device().Level() < InterfaceLevel::D3d11) return;
  BufferUnorderedAccessView* counted = CountedUav(current);
  if (counted && current != replacement) uavCounters_.Save(*counted, slot, stage);
}

// A view bound again over itself keeps its count unless the caller gives one.
void HwlDevice::BindUavCounter(ViewObject* old, ViewObject* view, u32 slot, u32 initialCount, StageCode stage) {
  if (Device().Level() < InterfaceLevel::D3d11) return;
  BufferUnorderedAccessView* counted = CountedUav(view);
  const bool wasCounted = CountedUav(old) != nullptr;
  if ((counted != nullptr) != wasCounted) uavCounters_.CountBoundCounter(counted != nullptr);
  if (counted && (view != old || initialCount != HwlUavCounterMemory::kKeepCount)) {
    uavCounters_.Restore(*counted, slot, initialCount, stage);
  }
}

void HwlDevice::OnOutputViewBound(ViewObject* view, u32 slot) {
  SaveUavCounter(Bindings().renderTargets.slots[slot], view, slot, StageCode::Pixel);
}

void HwlDevice::OnComputeUavBound(ViewObject* view, u32 slot) {
  SaveUavCounter(Bindings().computeUavs.slots[slot], view, slot, StageCode::Compute);
}

void HwlDevice::OnComputeUavCounterSet(ViewObject* view) {
  const BufferUnorderedAccessView* counted = CountedUav(view);
  if (!counted) return;
  constexpr u32 kDescriptorPacketDwords = 2, kWaitAndMoveDwords = 7, kCounterPairDwords = 2, kFixedEntries = 6;
  const u32 counterDwords = kCounterPairDwords * (counted->Counter()->Desc().width / sizeof(u32)) + kCounterPairDwords;
  HwlCmdBuffer& stream = Commands();
  if (stream.HasConstantEngine()) {
    const u32 descriptorDwords = resourceTable_.EntrySize({TableType::ComputeUavs}) / sizeof(u32);
    stream.Reserve(descriptorDwords + kDescriptorPacketDwords, 0, SubStream::Constant);
  }
  stream.Reserve(pm4::kEndOfPipeDwords + kWaitAndMoveDwords, counterDwords + kFixedEntries);
}

void HwlDevice::BindOutputView(ViewObject* view, u32 slot, u32 initialCount) {
  if (view->IsUnorderedAccess()) {
    static_cast<HwlShaderView*>(view)->Bind(StageCode::Pixel, slot);
    return;
  }
  if (static_cast<HwlColorTargetView*>(view)->Bind(slot, colorBias_)) {
    const auto& samplers = Bindings().Stage(StageCode::Pixel).samplers;
    for (u32 i = 0; i < samplers.count; ++i) MarkSamplerDirty(StageCode::Pixel, i, samplers.slots[i]);
  }
  (void)initialCount;
}

// A slot that loses its binding, or changes between a target and a UAV, gets the null form of what it held.
void HwlDevice::MarkOutputSlotDirty(ViewObject* old, u32 slot, u32 initialCount) {
  ViewObject* view = Bindings().renderTargets.slots[slot];
  if (view) BindOutputView(view, slot, initialCount);
  if (old && (!view || view->IsUnorderedAccess() != old->IsUnorderedAccess())) {
    if (old->IsUnorderedAccess()) {
      ClearUnorderedAccessSlot(*this, StageCode::Pixel, slot);
    } else {
      UnbindColorTarget(Commands(), slot, Bindings().renderTargetViewCount != 0);
    }
  }
  if (IsUnorderedAccess(view) || IsUnorderedAccess(old)) {
    pipelines_.MarkSlotChanged(StageCode::Pixel, TableType::FragmentMasks, slot);
    if (Device().Level() > InterfaceLevel::D3d11) {
      for (StageCode stage : {StageCode::Vertex, StageCode::Hull, StageCode::Domain, StageCode::Geometry}) {
        pipelines_.MarkSlotChanged(stage, TableType::FragmentMasks, slot);
      }
    }
    BindUavCounter(old, view, slot, initialCount, StageCode::Pixel);
  }
  CoreDevice::MarkOutputSlotDirty(old, slot, initialCount);
}

void HwlDevice::MarkComputeUavDirty(ViewObject* old, ViewObject* view, u32 slot, u32 initialCount) {
  if (slot == kAllSlots) {
    pipelines_.MarkAllSlotsChanged(StageCode::Compute, TableType::FragmentMasks);
  } else {
    pipelines_.MarkSlotChanged(StageCode::Compute, TableType::FragmentMasks, slot);
  }
  CoreDevice::MarkComputeUavDirty(old, view, slot, initialCount);
  if (slot == kAllSlots) return;
  if (view) {
    static_cast<HwlShaderView*>(view)->Bind(StageCode::Compute, slot);
  } else {
    ClearUnorderedAccessSlot(*this, StageCode::Compute, slot);
  }
  BindUavCounter(old, view, slot, initialCount, StageCode::Compute);
}

void HwlDevice::MarkBlendStateDirty() {
  auto* blend = static_cast<HwlBlendState*>(Bindings().blendState);
  if (blend) {
    const auto& factor = Bindings().blendFactor;
    blend->SetBlendFactor({FloatBits(factor[0]), FloatBits(factor[1]), FloatBits(factor[2]), FloatBits(factor[3])});
  }
  CoreDevice::MarkBlendStateDirty();
}

void HwlDevice::MarkDepthStencilViewDirty() {
  auto* view = static_cast<HwlDepthStencilView*>(Bindings().depthStencilView);
  if (view) {
    (void)view->Bind(polygonOffsetScale_);
  } else {
    WriteNullDepth(Commands());
  }
  constexpr BitField kNoDepthCompression{30};
  SyncOnMetadataChange(view && !kNoDepthCompression.Get(view->DepthInfo()));
  CoreDevice::MarkDepthStencilViewDirty();
}

void HwlDevice::MarkRasterizerStateDirty() {
  if (const auto* rasterizer = static_cast<const HwlRasterizerState*>(Bindings().rasterizerState)) {
    clipControl_ = ClipControlOf(rasterizer);
    rasterizer->WriteRegisters(Commands(), clipControl_);
    scissors_.SetScissorEnable(rasterizer->ScissorEnabled());
  }
  CoreDevice::MarkRasterizerStateDirty();
  MarkDirty(DirtyState::Scissors);
}

// Draws, dispatches, waits and moves obey the predicate from here on; without a query they are never skipped.
void HwlDevice::MarkPredicationDirty() {
  WritePredication();
  CoreDevice::MarkPredicationDirty();
}

// Also again at each predicated reservation: a new command buffer begins with predication off.
void HwlDevice::WritePredication() {
  HwlCmdBuffer& stream = Commands();
  QueryObject* query = Bindings().predicateQuery;
  if (!query) {
    stream.SetPredicated(false);
    stream.Reserve(3, HwlCmdBuffer::kReferenceEntries);
    stream.SetPredication({}, nullptr);
  } else {
    query->SetPredication(Bindings().predicateValue);
    stream.SetPredicated(true);
  }
}

}  // namespace qor
