/*
 * Records the D3D12 calls of one list through its hardware list, hwl_, and keeps a copy of the
 * state that they set. Topology and scissors are only marked dirty when they change; PrepareDraw
 * checks that the draw can run, then sends them with the root arguments. PrepareDispatch does the
 * same for the compute root. Lists without a graphics engine mostly keep state without sending it.
 * The copy also lets ExecuteBundle merge what a bundle has set, and lets the Restore methods send
 * the state again. Recording runs from Reset, which binds the allocator, to Close, which lets it
 * go.
 */
#include "driver/d3d12/cmdlist/command_list.h"

#include <cmath>

#include "driver/d3d12/device/ddi12_device.h"
#include "driver/d3d12/pipeline/graphics/graphics_pipeline.h"
#include "driver/d3d12/pipeline/pipeline_state.h"
#include "driver/d3d12/resource/heap.h"
#include "driver/services/ddi_device.h"

namespace qor {
namespace {

struct TopologyInfo {
  ddi::TopologyType kind{};
  pm4::PrimitiveType type = pm4::PrimitiveType::None;
  u32 controlPoints = 0;
};

TopologyInfo InfoOf(ddi::Topology topology) {
  using ddi::Topology;
  using enum ddi::TopologyType;
  using enum pm4::PrimitiveType;
  switch (topology) {
    case Topology::PointList: return {Point, PointList};
    case Topology::LineList: return {Line, LineList};
    case Topology::LineStrip: return {Line, LineStrip};
    case Topology::TriangleList: return {Triangle, TriangleList};
    case Topology::TriangleStrip: return {Triangle, TriangleStrip};
    case Topology::LineListAdjacency: return {Line, LineListAdjacency};
    case Topology::LineStripAdjacency: return {Line, LineStripAdjacency};
    case Topology::TriangleListAdjacency: return {Triangle, TriangleListAdjacency};
    case Topology::TriangleStripAdjacency: return {Triangle, TriangleStripAdjacency};
    default:
      if (topology < Topology::PatchList1 || topology > Topology::PatchList32) return {};
      // The patch topologies follow one another, so PatchList3 gives 3 control points. Every other
      // topology leaves the count at 0.
      return {Patch, PatchList, ToUnderlying(topology) - ToUnderlying(Topology::PatchList1) + 1};
  }
}

i32 TruncateCoordinate(float value) {
  constexpr float kBeyondAnyTarget = 65536;
  // Clamped before the cast, since converting a float beyond the range of i32 is undefined. fmax
  // prefers a number to a NaN, so a NaN ends up as -65536. Fractions are cut towards zero: 100.7
  // gives 100.
  return i32(std::fmin(std::fmax(value, -kBeyondAnyTarget), kBeyondAnyTarget));
}

ddi::Rect Intersect(const ddi::Rect& rect, const ddi::Viewport& viewport) {
  // A scissor from 0 to 1920 and a viewport at 100 that is 800 wide give 100 to 900. If the two do
  // not overlap, the result has its right edge left of its left one, or its bottom above its top.
  return {std::max(rect.left, TruncateCoordinate(viewport.x)), std::max(rect.top, TruncateCoordinate(viewport.y)),
          std::min(rect.right, TruncateCoordinate(viewport.x + viewport.width)),
          std::min(rect.bottom, TruncateCoordinate(viewport.y + viewport.height))};
}

}  // namespace

DdiCommandList::DdiCommandList(Ddi12Device& device, u32 gpu, EngineKind engine, const ddi::CreateCommandListArgs& args)
    : device_(device),
      gpu_(gpu),
      takesGraphicsPipelines_(args.queueFlags.Has(ddi::QueueFlag::Graphics)),
      hwl_(device.Gpu(gpu), engine, args.type) {
  hwl_.ReportFailuresTo(device.Front().CoreLayer(), args.runtimeHandle);
}

void DdiCommandList::Reset(DdiCommandAllocator& allocator, ddi::HPipelineState, Flags<ddi::CommandListFlag> flags) {
  // Must come before allocator_ is replaced, or the previous allocator would go on naming this
  // list.
  Detach();
  allocator_ = &allocator;
  allocator.Bind(this);
  state_ = {.hasMarkers = flags.Has(ddi::CommandListFlag::EnableMarkers) && device_.Settings().markersEnable &&
                          hwl_.CanWriteTimestamps()};
  // In a bundle the reference stays unset, so that ExecuteBundle can tell a bundle that set 0 from
  // one that set nothing.
  if (!hwl_.IsBundle()) state_.stencilRef = 0;
  depthStencil_.view = {};
  graphicsRoot_.Reset(hwl_.IsBundle());
  computeRoot_.Reset(hwl_.IsBundle());
  hwl_.Begin(allocator.ForGpu(gpu_));
}

void DdiCommandList::Close() {
  if (hwl_.IsBundle()) {
    // Root arguments set after the bundle's last draw or dispatch have not been committed yet.
    // This is the last chance, as the hardware list is closed next.
    if (state_.graphics) graphicsRoot_.Commit(state_.pipeline->StageMask());
    computeRoot_.Commit(kComputeStageOnly);
  }
  if (const HResult result = hwl_.Close(); Failed(result)) hwl_.Report(result);
  Detach();
}

void DdiCommandList::Detach() {
  // The allocator may have been bound to another list since; that binding must stay.
  if (allocator_ && allocator_->Current() == this) allocator_->Bind(nullptr);
  allocator_ = nullptr;
}

bool DdiCommandList::CheckSlots(u32 first, u64 count, u32 limit) {
  // The sum is taken in 64 bits, so it cannot wrap: a first slot of 4294967295 and a count of 2
  // exceed the limit instead of passing as 1.
  if (first + count > limit) hwl_.Fail(HResult::InvalidArg);
  return first + count <= limit;
}

void DdiCommandList::SetDescriptorHeap(const DdiDescriptorHeap& heap) {
  if (const u32 type = ToUnderlying(heap.Type()); type < ddi::kDescriptorHeapTypeCount)
    state_.descriptorHeaps[type] = &heap;
}

void DdiCommandList::SetPipelineState(const DdiPipelineState* pipeline) {
  if (pipeline == state_.pipeline || hwl_.IsCopy()) return;
  const HwlZuGfxPso* graphics = pipeline ? pipeline->Graphics(gpu_) : nullptr;
  // The call is ignored as a whole: the pipeline bound before stays bound.
  if (graphics && !takesGraphicsPipelines_) return;
  // What a bundle sets first is what the list that executes it has to bind beforehand.
  if (hwl_.IsBundle() && pipeline && !state_.bundlePipeline) state_.bundlePipeline = pipeline;
  const auto scissorEnabled = [](const DdiPipelineState* state) { return state && state->IsScissorEnabled(); };
  const DdiPipelineState* const before = state_.pipeline;
  if (before && scissorEnabled(before) != scissorEnabled(pipeline)) state_.dirty.Set(Dirty::Scissors);
  state_.pipeline = pipeline;
  state_.graphics = graphics;
  state_.compute = pipeline ? pipeline->Compute(gpu_) : nullptr;
  if (state_.compute) hwl_.SetComputePipeline(*state_.compute);
  if (!graphics) {
    // The stencil masks follow the pipeline that is bound, even one that draws nothing.
    const auto masks = [](const DdiPipelineState* state) {
      return state ? std::pair(state->StencilReadMask(), state->StencilWriteMask()) : std::pair<u8, u8>(0, 0);
    };
    if (hwl_.IsGraphics() && before && masks(before) != masks(pipeline)) SendStencilRef();
    return;
  }
  const bool hadGraphics = before && before->Graphics(gpu_);
  BindGraphicsPipeline();
  // The stages that the new pipeline adds take their arguments at once.
  if (hadGraphics && graphicsRoot_.Signature()) {
    const u32 stages = pipeline->StageMask();
    // Only stages that are new: 0011 before and 0110 now differ in 0101, of which the new pipeline
    // has 0100. The stages that both have wait for the next PrepareDraw.
    graphicsRoot_.Commit((before->StageMask() ^ stages) & stages);
  }
}

void DdiCommandList::BindGraphicsPipeline() {
  SendStencilRef();
  hwl_.SetGraphicsPipeline(*state_.graphics);
  // CommitTopology skips a topology that does not suit the pipeline, so one that was skipped
  // before may have to be sent for this one.
  state_.dirty.Set(Dirty::Topology);
}

void DdiCommandList::SetRootSignature(BindPoint point, const DdiDescriptorLayout* signature) {
  if (signature) Root(point).SetSignature(*signature);
}

void DdiCommandList::SetRootArgument(BindPoint point, u32 parameter, u32 offset, pm4::Dwords values) {
  if (!Root(point).Set(parameter, offset, values)) hwl_.Fail(HResult::InvalidArg);
}

// An index into a range without an end reaches no further than the heap's last descriptor. A table outside the heap
// that the list bound is outside the rules: its first descriptor is all that the shader reads of it.
void DdiCommandList::SetRootTable(BindPoint point, u32 parameter, ddi::GpuDescriptor table) {
  const u32 address[] = {Low32(table.address), High32(table.address)};
  const DdiDescriptorLayout* signature = Root(point).Signature();
  const std::optional<ddi::DescriptorHeapType> bounding =
      signature ? signature->BoundingHeapOf(parameter) : std::nullopt;
  if (!bounding) return SetRootArgument(point, parameter, 0, address);
  const DdiDescriptorHeap* heap = DescriptorHeap(*bounding);
  const u32 bound = heap ? heap->LastDescriptorFrom(table).value_or(0) : 0;
  // The bound follows the address as a third dword; tables without a bounding heap are set with
  // two.
  SetRootArgument(point, parameter, 0, {address[0], address[1], bound});
}

// A copy list writes no registers; it only forgets what it was given.
void DdiCommandList::ClearRootArguments() {
  if (hwl_.IsGraphics()) {
    hwl_.Arguments().ClearGraphics();
    graphicsRoot_.Clear();
  }
  if (!hwl_.IsCopy()) hwl_.Arguments().ClearCompute();
  computeRoot_.Clear();
}

void DdiCommandList::SetTopology(ddi::Topology topology) {
  if (std::exchange(state_.topology, topology) != topology) state_.dirty.Set(Dirty::Topology);
}

void DdiCommandList::CommitTopology() {
  const TopologyInfo info = InfoOf(state_.topology);
  // Needs a graphics pipeline. A topology of another type is not sent, yet the flag is cleared:
  // only a new topology or pipeline can change the outcome, and both set it again.
  if (info.kind == state_.graphics->TopologyType()) hwl_.SetPrimitiveTopology(info.type, info.controlPoints);
  state_.dirty.Clear(Dirty::Topology);
}

void DdiCommandList::SetViewports(std::span<const ddi::Viewport> viewports) {
  const u32 count = u32(viewports.size());
  // An empty set, or a single viewport of no size, leaves the earlier viewports in force.
  if (count == 0 || (count == 1 && viewports[0].width == 0 && viewports[0].height == 0)) return;
  if (!CheckSlots(0, count, kViewportCount)) return;
  // Only the graphics engine has viewports to write; the other lists keep them as they are told.
  const u32 enabledBefore = state_.viewportCount != 0 ? state_.viewportCount : kViewportCount;
  // The second argument counts the slots enabled before that the new set does not cover: 3 before
  // and 1 now give 2. Before the first set all slots count as enabled. The minimum keeps the
  // unsigned difference from wrapping when the set grows.
  if (hwl_.IsGraphics()) hwl_.Targets().SetViewports(viewports, enabledBefore - std::min(count, enabledBefore));
  std::ranges::copy(viewports, viewports_.begin());
  state_.viewportCount = count;
  // The scissors are sent cut to their viewports, so new viewports change them too.
  state_.dirty.Set(Dirty::Scissors);
}

void DdiCommandList::SetScissorRects(std::span<const ddi::Rect> rects) {
  if (rects.empty() || !CheckSlots(0, rects.size(), kViewportCount)) return;
  std::ranges::copy(rects, scissors_.begin());
  state_.scissorCount = u32(rects.size());
  state_.openScissorCount = kViewportCount - state_.scissorCount;
  state_.dirty.Set(Dirty::Scissors);
}

// With a guard band only the scissor keeps pixels inside their viewport. Before any scissor is set, every one is open.
void DdiCommandList::CommitScissors() {
  state_.dirty.Clear(Dirty::Scissors);
  const u32 count = state_.scissorCount;
  std::array<ddi::Rect, kViewportCount> rects;
  for (u32 i = 0; i < count; ++i) {
    // A scissor without a viewport of its own goes out uncut: with 3 scissors and 2 viewports,
    // that is the third.
    rects[i] = i < state_.viewportCount ? Intersect(scissors_[i], viewports_[i]) : scissors_[i];
  }
  hwl_.Targets().SetScissorRects(std::span(rects).first(count), state_.openScissorCount);
}

void DdiCommandList::SetBlendFactor(std::span<const float, 4> factor) {
  if (hwl_.IsGraphics()) hwl_.Targets().SetBlendFactor(factor);
}

void DdiCommandList::SetStencilRef(u8 reference) {
  if (hwl_.IsGraphics() && std::exchange(state_.stencilRef, reference) != reference) SendStencilRef();
}

// The reference shares its register with the pipeline's masks.
void DdiCommandList::SendStencilRef() {
  const DdiPipelineState* pipeline = state_.pipeline;
  hwl_.Targets().SetStencilRef(state_.stencilRef, pipeline ? pipeline->StencilReadMask() : 0,
                               pipeline ? pipeline->StencilWriteMask() : 0);
}

void DdiCommandList::SetIndexBuffer(const ddi::IndexBufferView* view) {
  if (!hwl_.IsGraphics()) return;
  if (!view) return hwl_.SetIndexBuffer({});
  const bool isWide = view->format == DxgiFormat::R32Uint;
  // The hardware list takes a count of indices, not bytes: 100 bytes are 25 wide indices or 50
  // narrow ones, and a partial index at the end is dropped. Any format but R32Uint is taken as
  // 16-bit.
  hwl_.SetIndexBuffer({view->address, view->size / u32(isWide ? sizeof(u32) : sizeof(u16)),
                       isWide ? pm4::IndexType::Uint32 : pm4::IndexType::Uint16});
}

void DdiCommandList::SetVertexBuffers(u32 first, u32 count, const ddi::VertexBufferView* views) {
  if (!hwl_.IsGraphics() || !CheckSlots(first, count, kVertexBufferCount)) return;
  for (u32 slot = first; slot < first + count; ++slot) {
    // A missing view or a null address becomes a view of zeros, so no size or stride is left in an
    // empty slot.
    const ddi::VertexBufferView view =
        views && views[slot - first].address ? views[slot - first] : ddi::VertexBufferView{};
    // An empty slot is written again each time, as the runtime asks.
    if (view.address && (state_.knownVertexBuffers >> slot & 1) && vertexBuffers_[slot] == view) continue;
    vertexBuffers_[slot] = view;
    // Reset clears these bits but not vertexBuffers_. Without them, the comparison above could
    // match a view from an earlier recording and skip a write that this one needs.
    state_.knownVertexBuffers |= 1u << slot;
    const BufferDescriptor descriptor =
        BuildVertexBufferDescriptor(hwl_.Device().Chip(), view.address, view.size, view.stride);
    hwl_.Arguments().WriteVertexBuffers(slot, {&descriptor, 1});
  }
}

void DdiCommandList::SetStreamOutputTargets(u32 first, u32 count, const ddi::StreamOutputView* views) {
  static constexpr ddi::StreamOutputView kNoTargets[kStreamOutBufferCount] = {};
  if (!hwl_.IsGraphics() || !CheckSlots(first, count, kStreamOutBufferCount)) return;
  // Null views clear the slots. kNoTargets has as many entries as there are slots, so it covers
  // any count that passed the check.
  hwl_.StreamOut().SetTargets(first, {views ? views : kNoTargets, count});
  if (state_.graphics) hwl_.StreamOut().Describe(*state_.graphics, hwl_.Arguments(), first, count);
}

void DdiCommandList::SetRenderTargets(u32 count, const ddi::CpuDescriptor* targets, bool contiguous,
                                      const ddi::CpuDescriptor* depth) {
  if (!CheckSlots(0, count, kColorTargetCount)) return;
  state_.renderTargetCount = targets ? count : 0;
  for (u32 slot = 0; slot < state_.renderTargetCount; ++slot) {
    // With `contiguous`, only the first handle is read and the views lie one after another: slot 2
    // is at the address plus twice kRenderTargetViewSize. The views are kept so that
    // RestoreGraphicsState can bind them again.
    renderTargets_[slot] = ReadDescriptor<RenderTargetView>(
        contiguous ? ddi::CpuDescriptor{static_cast<u8*>(targets->address) + slot * kRenderTargetViewSize}
                   : targets[slot]);
  }
  depthStencil_ = depth && depth->address ? ReadDescriptor<DepthStencilView>(*depth) : DepthStencilView{};
  // The other lists keep the views without binding them.
  if (hwl_.IsGraphics()) BindTargets();
}

void DdiCommandList::BindTargets() {
  hwl_.Targets().BindRenderTargets(std::span(renderTargets_).first(state_.renderTargetCount));
  // After the targets, because the blend-optimisation bits are part of each colour target's info
  // register and come from the pipeline, not from the view.
  if (state_.renderTargetCount != 0) hwl_.RewriteBlendOptimization();
  hwl_.Targets().BindDepthStencil(depthStencil_);
}

// The hull shader reads the control points that it declares from each patch, which holds as many as the topology
// says: the first of them, when it holds more. A patch of fewer would have it read the next patch's, and past the last
// one of a group, memory that no patch of the group holds.
std::optional<DropCause> DdiCommandList::CheckPatches() const {
  if (state_.graphics->TopologyType() != ddi::TopologyType::Patch) return std::nullopt;
  const TopologyInfo info = InfoOf(state_.topology);
  if (info.kind != ddi::TopologyType::Patch) return DropCause::NotPatches;
  const u32 declared = state_.graphics->VerticesPerPrimitive();
  // A hull shader that declares 4 control points is dropped with PatchList3. With PatchList6 it
  // runs if the pipeline can lay out patches of 6.
  if (info.controlPoints < declared) return DropCause::FewerControlPoints;
  if (info.controlPoints > declared && !state_.graphics->LayOutLargerPatches(info.controlPoints)) {
    return DropCause::PatchesDoNotFit;
  }
  return std::nullopt;
}

void DdiCommandList::Drop(DrawingCall call, DropCause cause) {
  const HResult result = cause == DropCause::FailedBefore      ? hwl_.Error()
                         : cause == DropCause::PatchesDoNotFit ? HResult::NotImplemented
                                                               : HResult::InvalidArg;
  // Only the first dropped call is remembered, since later ones are often just its consequence.
  if (!state_.firstDropped) state_.firstDropped = DroppedCall{call, cause, result};
  // The first error becomes the list's own; later ones are reported without replacing it.
  if (hwl_.Error() == HResult::Ok) return hwl_.Fail(result);
  hwl_.Report(result);
}

bool DdiCommandList::PrepareDraw(DrawingCall call) {
  std::optional<DropCause> dropped;
  // The order matters: CheckPatches reads the graphics pipeline, so a missing one has to be ruled
  // out first. Nothing is committed before the checks have passed, so a dropped draw leaves the
  // dirty flags as they were.
  if (!state_.graphics) {
    dropped = DropCause::NoPipeline;
  } else if (hwl_.Error() != HResult::Ok) {
    dropped = DropCause::FailedBefore;
  } else {
    dropped = CheckPatches();
  }
  if (dropped) {
    Drop(call, *dropped);
    return false;
  }
  if (state_.dirty.Has(Dirty::Topology)) CommitTopology();
  if (state_.dirty.Has(Dirty::Scissors)) CommitScissors();
  // Committed at every draw, unlike topology and scissors: no dirty flag here covers the root
  // arguments.
  graphicsRoot_.Commit(state_.pipeline->StageMask());
  return true;
}

bool DdiCommandList::PrepareDispatch(DrawingCall call) {
  if (!state_.compute || hwl_.Error() != HResult::Ok) {
    Drop(call, state_.compute ? DropCause::FailedBefore : DropCause::NoPipeline);
    return false;
  }
  computeRoot_.Commit(kComputeStageOnly);
  return true;
}

void DdiCommandList::ExecuteBundle(const DdiCommandList& bundle) {
  if (hwl_.IsCopy()) return hwl_.Fail(HResult::InvalidArg);
  const State& left = bundle.state_;
  // A bundle that set no pipeline runs with the one bound here.
  if (const DdiPipelineState* first = left.bundlePipeline; first && first != state_.pipeline) {
    if (first->Graphics(gpu_)) {
      if (!takesGraphicsPipelines_) return hwl_.Fail(HResult::InvalidArg);
      SetPipelineState(first);
      // The bundle's draws do not go through this list's PrepareDraw, so the topology is sent now.
      CommitTopology();
    } else {
      // The bundle binds its compute pipeline itself.
      state_.pipeline = first;
      state_.graphics = nullptr;
      state_.compute = first->Compute(gpu_);
    }
  }
  // The bundle's draws take the scissors of this list.
  if (state_.graphics && state_.dirty.Has(Dirty::Scissors)) CommitScissors();
  // The roots are matched to the bundle's before its commands run, and take over what it left only
  // afterwards.
  if (hwl_.IsGraphics()) graphicsRoot_.PrepareFor(bundle.graphicsRoot_);
  computeRoot_.PrepareFor(bundle.computeRoot_);

  hwl_.ExecuteBundle(bundle.hwl_, HasMarkers() && bundle.HasMarkers());

  graphicsRoot_.Inherit(bundle.graphicsRoot_);
  computeRoot_.Inherit(bundle.computeRoot_);
  // The bundle's views are in the table now. The slots that it left alone, like an index buffer that it did not set,
  // still hold this list's.
  for (u32 slot : SetBits(left.knownVertexBuffers)) vertexBuffers_[slot] = bundle.vertexBuffers_[slot];
  state_.knownVertexBuffers |= left.knownVertexBuffers;
  if (left.stencilRef) state_.stencilRef = left.stencilRef;
  if (left.topology != ddi::Topology::Undefined) state_.topology = left.topology;
  // The bundle may have sent a topology or pipeline of its own, so the next draw here sends the
  // topology again.
  state_.dirty.Set(Dirty::Topology);
  if (left.pipeline || left.bundlePipeline) {
    // Taken over even when null: a bundle with a bundlePipeline but no pipeline ended by unbinding
    // it, and this list then has none either.
    state_.pipeline = left.pipeline;
    state_.graphics = left.graphics;
    state_.compute = left.compute;
  } else if (left.stencilRef) {
    // Having no pipeline, the bundle sent its reference with masks of 0. Send it again with the
    // masks of this list's pipeline.
    SendStencilRef();
  }
}

void DdiCommandList::SetMarker() {
  if (HasMarkers()) hwl_.WriteMarkerTimestamp();
}

void DdiCommandList::RestoreComputeState() {
  // Sent straight from the kept state, since SetPipelineState would return early for a pipeline
  // that is already bound.
  if (state_.compute) hwl_.SetComputePipeline(*state_.compute);
  computeRoot_.Rebind();
}

void DdiCommandList::RestoreGraphicsState() {
  if (!hwl_.IsGraphics()) return;
  // Either branch sends the stencil reference. The pipeline comes before the targets, whose
  // blend-optimisation bits depend on it.
  state_.graphics ? BindGraphicsPipeline() : SendStencilRef();
  BindTargets();
  if (state_.viewportCount != 0) hwl_.Targets().SetViewports(std::span(viewports_).first(state_.viewportCount));
  // Only marked: the next draw commits the scissors, and the topology too if a pipeline was bound
  // above.
  state_.dirty.Set(Dirty::Scissors);
  graphicsRoot_.Rebind();
}

}  // namespace qor
