/*
 * Turns pipelines, draws, dispatches and predication into packets on the streams of the base
 * class. Bindings are mostly remembered first and written when a draw or dispatch commits them,
 * with trackers for user data, primitives, targets and stream output beside the list's own state.
 * Begin clears all of these, and Close lets the trackers finish before the streams end. A graphics
 * pipeline must be bound before a topology is set or a draw is made, because those paths read it
 * unchecked. Executing a bundle commits what the bundle may inherit, appends its commands and then
 * takes over the state it leaves.
 */
#include "driver/d3d12/cmdlist/hwl_command_list.h"

#include "driver/d3d12/cmdlist/blend_optimization.h"
#include "driver/d3d12/cmdlist/shared_blocks.h"
#include "driver/d3d12/device/hwl_device.h"
#include "driver/d3d12/pipeline/compute_pipeline.h"
#include "driver/d3d12/pipeline/graphics/graphics_pipeline.h"

namespace qor {
namespace {

using namespace pm4;

constexpr Flags<PacketFlag> FlagsOf(Predicated predicated) {
  return predicated == Predicated::Yes ? PacketFlag::Predicated : Flags<PacketFlag>();
}

constexpr Poll IsNonZero(GpuAddress dword) { return {.address = dword, .reference = 0, .compare = Compare::NotEqual}; }

}  // namespace

// The block holds the flag that SetComputePredicate writes. It belongs to the list and not to a
// recording, so Begin leaves it alone.
Status HwlZuCmdList::Init() {
  constexpr u32 kPredicateBlockBytes = 16, kPredicateBlockAlignment = 64;
  using enum MemorySegment;
  return Device().AllocateOwnBlock(predicateBlock_,
                                   {.size = kPredicateBlockBytes,
                                    .alignment = kPredicateBlockAlignment,
                                    .segments = PackSegmentList({LocalVisible, SystemUncached, SystemCached})});
}

void HwlZuCmdList::Begin(HwlZuCommandAllocator& allocator) {
  state_ = {};
  userData_.Reset();
  primitives_.Reset();
  targets_.Reset();
  streamOut_.Reset();
  BeginStreams(allocator);
  // Draws are what this tracker serves, so compute and copy lists attach no listener.
  if (IsGraphics()) ListenToMainChunks(primitives_);
}

HResult HwlZuCmdList::Close() {
  // Both trackers settle their accounts while the streams are still open; CloseStreams then lays
  // the fence behind everything recorded and fixes the chunk sizes.
  userData_.BalanceCounters();
  primitives_.SettleGroupSize();
  CloseStreams();
  return Error();
}

void HwlZuCmdList::WriteImage(std::span<const u32> image, GpuAddress imageInMemory) {
  const u32 dwords = u32(image.size());
  // A call costs one packet whatever the image's size. Bundles cannot nest calls and compute lists
  // make none, so they copy the image, as does any list when the image is not in GPU memory.
  if (imageInMemory && MayCall()) return Main().IndirectBuffer(imageInMemory, dwords, PacketWriter::Transfer::Call);
  Main(dwords).Append(image);
}

void HwlZuCmdList::SetComputePipeline(const HwlZuComputePso& pipeline) {
  state_.computePipeline = &pipeline;
  // Requirements only accumulate during a recording, so they cover each pipeline that was bound
  // and not just the last.
  state_.requirements.Merge(pipeline.Requirements());
  WriteImage(pipeline.Image(), pipeline.ImageInMemory());
}

void HwlZuCmdList::SetGraphicsPipeline(const HwlZuGfxPso& pipeline) {
  state_.graphicsPipeline = &pipeline;
  state_.requirements.Merge(pipeline.Requirements());
  WriteImage(pipeline.Image(), pipeline.ImageInMemory());
  // The steps from here on follow the image, so that the registers they write are not overwritten
  // by it.
  primitives_.FollowPipeline();
  WriteCountControl();
  // Old and new codes are compared bit by bit, and differences add up until a draw writes them.
  // Going from 0110 to 0101 marks 0011. Switching back before a draw leaves the marks, which costs
  // a redundant write but loses nothing.
  state_.changedBlendCodes |=
      std::exchange(state_.blendCodes, pipeline.BlendOptimization()) ^ pipeline.BlendOptimization();
  userData_.FollowPipeline(pipeline);
  streamOut_.Describe(pipeline, userData_);
}

// A bundle cannot know whether its caller has a query active, and leaves that bit alone.
void HwlZuCmdList::WriteCountControl() {
  using count_control::kExactCounts;
  // Without a pipeline there is no value to write yet. SetGraphicsPipeline calls this again and
  // picks up a query begun in the meantime.
  if (!state_.graphicsPipeline) return;
  const u32 control = state_.graphicsPipeline->CountControl();
  if (IsBundle()) return Main().UpdateContextReg(ContextReg::CountControl, ~kExactCounts.Mask(), control);
  Main().SetContextReg(ContextReg::CountControl, control | kExactCounts(state_.occlusionQueries != 0));
}

void HwlZuCmdList::BeginOcclusionQuery() {
  // Queries may overlap, so only the first to begin and the last to end write the register. Begin,
  // begin, end, end writes it twice.
  if (++state_.occlusionQueries == 1) WriteCountControl();
}

void HwlZuCmdList::EndOcclusionQuery() {
  // An end without a begin leaves the count at 0 and does not let it wrap.
  if (state_.occlusionQueries != 0 && --state_.occlusionQueries == 0) WriteCountControl();
}

void HwlZuCmdList::SetPrimitiveTopology(PrimitiveType type, u32 controlPoints) {
  primitives_.SetTopology(*state_.graphicsPipeline, type, controlPoints);
}

void HwlZuCmdList::SetIndexBuffer(const IndexBuffer& buffer) {
  // The oldest family is sent the type with every buffer, also one that it has.
  const std::optional<IndexBuffer> old = std::exchange(state_.indexBuffer, buffer);
  // Only the type is sent here. Address and count wait for the draw, so changing to another buffer
  // of the same type records nothing.
  if (old && old->type == buffer.type && !Device().Has(ChipTrait::OldPacketSet)) return;
  Main().SetIndexType(buffer.type);
}

void HwlZuCmdList::UnbindIndexBuffer() {
  // Clearing first makes SetIndexBuffer find no old type and send the new one. What remains is a
  // present but null buffer; in a bundle that differs from none at all, which means the caller's
  // is inherited.
  state_.indexBuffer.reset();
  SetIndexBuffer({});
}

// A direct draw carries its own indices' address. Only indirect ones use this.
void HwlZuCmdList::SendIndexBuffer() {
  if (state_.indexBuffer) Main().SetIndexBuffer(state_.indexBuffer->address, state_.indexBuffer->count);
}

// All bits set marks every target as changed, whatever was written before.
void HwlZuCmdList::RewriteBlendOptimization() { WriteBlendOptimization(~u64{0}); }

void HwlZuCmdList::WriteBlendOptimization(u64 changedCodes) {
  const u32 setting = Device().Settings().blendOptimization;
  // The marks are cleared even if nothing is written below, or each later draw would come here
  // again for the same codes.
  state_.changedBlendCodes = 0;
  if (setting == kBlendOptimizationOff || !state_.graphicsPipeline) return;
  for (u32 target = 0; target < state_.graphicsPipeline->TargetCount(); ++target) {
    if (!BlendOptimizationChanged(changedCodes, target)) continue;
    // Only the masked bits change; the rest of the register stays as it was.
    Main().UpdateContextReg(ColorTargetReg(target, ColorField::Info), kBlendOptimizationMask,
                            BlendOptimizationBits(setting, state_.blendCodes, target));
  }
}

void HwlZuCmdList::CommitDrawState() {
  if (state_.changedBlendCodes) WriteBlendOptimization(state_.changedBlendCodes);
  userData_.CommitGraphicsTables(*state_.graphicsPipeline);
}

void HwlZuCmdList::SyncStreamOut() {
  if (Device().Settings().syncAfterStreamOut && state_.graphicsPipeline->StreamOutput().isUsed) {
    Main().EventWrite(Event::StreamOutSync);
  }
}

void HwlZuCmdList::FinishDraw() {
  SyncStreamOut();
  userData_.BalanceCounters();
}

// A draw of vertices leaves the index type behind on chips that are told to send it again.
void HwlZuCmdList::DrawVertices(u32 vertexCount, Predicated predicated) {
  Main().Draw(vertexCount, FlagsOf(predicated));
  if (Device().Settings().resendIndexType && state_.indexBuffer) Main().SetIndexType(state_.indexBuffer->type);
}

// The hardware would take an instance count of 0 for 1.
void HwlZuCmdList::DrawInstanced(u32 vertexCount, u32 instanceCount, u32 startVertex, u32 startInstance,
                                 Predicated predicated) {
  // Leaving before the commit keeps pending state pending for the next draw.
  if (instanceCount == 0) return;
  CommitDrawState();
  // The draw packet carries just the vertex count, so both offsets travel as user data and must be
  // in place before it.
  userData_.SetDrawOffsets(*state_.graphicsPipeline, startVertex, startInstance);
  primitives_.PrepareDraw(*state_.graphicsPipeline, vertexCount, instanceCount);
  DrawVertices(vertexCount, predicated);
  FinishDraw();
}

// The driver's pipelines take their tables in registers and read no draw offsets, so nothing is committed for them.
void HwlZuCmdList::DrawInternal(u32 vertexCount, Predicated predicated) {
  if (state_.changedBlendCodes) WriteBlendOptimization(state_.changedBlendCodes);
  primitives_.PrepareInternalDraw(*state_.graphicsPipeline, vertexCount);
  DrawVertices(vertexCount, predicated);
  SyncStreamOut();
}

void HwlZuCmdList::DrawIndexedInstanced(u32 indexCount, u32 instanceCount, u32 startIndex, i32 baseVertex,
                                        u32 startInstance) {
  if (instanceCount == 0) return;
  if (IsBundle() && !state_.indexBuffer) {
    // Only the GPU knows the index buffer that a bundle inherits.
    const std::array arguments{indexCount, instanceCount, startIndex, u32(baseVertex), startInstance};
    // The five values are laid out as an indexed draw's indirect arguments, 20 bytes in all. The
    // indirect path takes the index buffer from the registers, where ExecuteBundle has put the
    // caller's.
    return DrawIndirect(EmbedCopy(arguments), {.stride = sizeof arguments, .maxCount = 1, .indexed = true});
  }
  CommitDrawState();
  userData_.SetDrawOffsets(*state_.graphicsPipeline, u32(baseVertex), startInstance);
  primitives_.PrepareDraw(*state_.graphicsPipeline, indexCount, instanceCount, InstanceCountOrder::AfterSwitch);
  const IndexBuffer buffer = state_.indexBuffer.value_or(IndexBuffer{});
  const u64 indexBytes = buffer.type == IndexType::Uint16 ? sizeof(u16) : sizeof(u32);
  // This is how many indices are left after the start. With 100 indices of 16 bits and a start of
  // 90, the address moves on by 180 bytes and 10 are left. A start of 150 is held to 100 and
  // leaves 0, where a plain subtraction would wrap.
  const u32 available = buffer.address ? buffer.count - std::min(startIndex, buffer.count) : 0;
  Main().DrawIndexed(buffer.address + startIndex * indexBytes, available, indexCount, PacketFlag::Predicated);
  FinishDraw();
}

void HwlZuCmdList::PrepareIndirectDraw() {
  primitives_.PrepareIndirectDraw(*state_.graphicsPipeline);
  CommitDrawState();
  // In a bundle without a buffer of its own this sends nothing, so the caller's registers stand.
  SendIndexBuffer();
}

void HwlZuCmdList::DrawIndirect(GpuAddress arguments, const IndirectDraw& draw) {
  PrepareIndirectDraw();
  // The GPU reads the offsets from the argument buffer, so user data hands over the places where
  // they belong and the packet names them.
  const auto [baseVertex, startInstance] = userData_.SurrenderDrawOffsets(*state_.graphicsPipeline);
  Main().SetIndirectBase(arguments);
  Main().DrawIndirect(draw, baseVertex, startInstance);
  FinishDraw();
}

void HwlZuCmdList::Dispatch(u32 x, u32 y, u32 z, Predicated predicated) {
  // The tables are committed outside the condition. Were they skipped with the dispatch, the
  // tracker would take them for written and later dispatches would lack them.
  userData_.CommitComputeTables();
  {
    Packets out = Main();
    if (state_.computePredicate && predicated == Predicated::Yes) {
      // The GPU skips this many dwords when the flag is 0, so nothing may come between this packet
      // and the dispatch. One writer takes the room for both, which keeps them in one chunk.
      out.ConditionalExecute(state_.computePredicate, kDispatchDwords);
    }
    out.Dispatch(x, y, z, FlagsOf(predicated));
  }
  userData_.BalanceCounters();
}

void HwlZuCmdList::DispatchIndirect(GpuAddress arguments, GpuAddress condition) {
  constexpr u32 kBaseAlignment = 8;
  userData_.CommitComputeTables();
  {
    Packets out = Main();
    // The outer condition has to skip the inner one too. Skipping the dispatch alone would leave
    // the inner condition to act on whatever commands follow.
    const u32 skipped = kDispatchIndirectDwords + (condition ? out.ConditionalExecuteDwords() : 0);
    if (state_.computePredicate) out.ConditionalExecute(state_.computePredicate, skipped);
    if (condition) out.ConditionalExecute(condition, kDispatchIndirectDwords);
    // The base takes only multiples of 8, and the remainder goes into the dispatch: arguments at
    // 0x1004 give a base of 0x1000 and an offset of 4.
    out.SetIndirectBase(AlignDown(arguments, kBaseAlignment), PacketFlag::Compute);
    out.DispatchIndirect(arguments % kBaseAlignment);
  }
  userData_.BalanceCounters();
}

void HwlZuCmdList::SetPredication(GpuAddress value, ddi::PredicationOp op) {
  if (IsGraphics()) SetGraphicsPredicate(value, op);
  if (IsCompute()) SetComputePredicate(value, op);
  if (IsCopy()) SetCopyPredicate(value, op);
}

// The graphics engine predicates only on sample counters, so a value that is not 0 is made to look like passed samples.
void HwlZuCmdList::SetGraphicsPredicate(GpuAddress value, ddi::PredicationOp op) {
  const GpuAddress counters = Device().ListBlocks().predicate.Address();
  if (!value) return Main().SetPredication({counters});

  const GpuAddress endCounter = counters + sizeof(u64);
  Packets out = Main();
  // The end counter starts as written with no samples. The loop then writes the same word over
  // either half whose counterpart in the value is not 0: in the low half it is just a count other
  // than 0, and in the high half it keeps the written mark as well. So a value with only its high
  // half set still reads as passed samples.
  out.WriteData(endCounter, {Low32(kCounterWritten), High32(kCounterWritten)}, Stage::Prefetcher);
  for (u32 half : {0, 4}) out.WriteIf(IsNonZero(value + half), endCounter + half, High32(kCounterWritten) | 1);
  out.SetPredication({counters, PredicateSource::SamplesPassed, op == ddi::PredicationOp::EqualZero});
}

void HwlZuCmdList::SetComputePredicate(GpuAddress value, ddi::PredicationOp op) {
  // A null value clears the address, and later dispatches carry no condition at all.
  state_.computePredicate = value ? predicateBlock_.Address() : 0;
  if (!value) return;
  // The operation names the case in which work is dropped, so NotEqualZero runs on 0. The flag
  // then starts at 1, and a value of 5 sets it to 0 through its low half; a value of 0 leaves it
  // at 1. EqualZero works the other way round.
  const u32 runsOnZero = op == ddi::PredicationOp::NotEqualZero;
  Packets out = Main();
  out.WriteData(state_.computePredicate, {runsOnZero});
  for (u32 half : {0, 4}) out.WriteIf(IsNonZero(value + half), state_.computePredicate, !runsOnZero);
}

// The copy engine writes nothing conditionally, but it can skip a fence. An engine that compares is asked whether both
// halves are 0; one that does not runs the fence after a half that is not.
void HwlZuCmdList::SetCopyPredicate(GpuAddress value, ddi::PredicationOp op) {
  // Each call embeds a flag of its own, so copies recorded under an earlier predicate keep theirs.
  const GpuAddress flag = state_.copyPredicate = value ? Embed(1).address : 0;
  if (!value) return;
  const u32 runsOnZero = op == ddi::PredicationOp::NotEqualZero;
  CopyPackets out = Copy();
  if (out.ComparesConditions()) {
    // The flag first takes the answer for a value that is not 0. A low half other than 0 skips
    // both the second test and the last fence, and a high half other than 0 skips the fence. Only
    // when both are 0 does the last fence replace the answer.
    out.WriteFence(flag, !runsOnZero);
    out.ConditionalExecute(value, out.ConditionalExecuteDwords() + CopyWriter::kFenceDwords, 0);
    out.ConditionalExecute(value + sizeof(u32), CopyWriter::kFenceDwords, 0);
    return out.WriteFence(flag, runsOnZero);
  }
  // Here the flag starts with the answer for 0, and either half that is not 0 lets its fence
  // overwrite it. Both fences write the same value, so it does not matter if both run.
  out.WriteFence(flag, runsOnZero);
  for (u32 half : {0, 4}) {
    out.ConditionalExecute(value + half, CopyWriter::kFenceDwords);
    out.WriteFence(flag, !runsOnZero);
  }
}

void HwlZuCmdList::ExecuteBundle(const HwlZuCmdList& bundle, bool withMarkers) {
  const State& left = bundle.state_;
  // A bundle that binds a compute pipeline first binds its graphics one itself, with the state its draws need.
  if (left.graphicsPipeline && state_.graphicsPipeline) CommitDrawState();
  // Whatever the bundle binds, its draws find the list's index buffer in the registers.
  if (state_.indexBuffer) Main().SetIndexType(state_.indexBuffer->type);
  // A bundle that inherits the index buffer draws indirectly and reads it from these registers.
  SendIndexBuffer();
  // The bundle may dispatch with the tables it inherits, and it cannot commit what only this list
  // knows to be pending.
  userData_.CommitComputeTables();
  userData_.BalanceCounters();

  AppendBundle(bundle, withMarkers);

  userData_.FollowBundle(bundle.userData_);
  primitives_.FollowBundle(bundle.primitives_);
  state_.requirements.Merge(left.requirements);
  // Only what the bundle bound replaces the list's state; the rest is still in force after it.
  if (left.indexBuffer) state_.indexBuffer = left.indexBuffer;
  if (left.computePipeline) state_.computePipeline = left.computePipeline;
  if (left.graphicsPipeline) {
    state_.graphicsPipeline = left.graphicsPipeline;
    state_.blendCodes = left.blendCodes;
    // The list does not track which codes the bundle's draws have written, so the next draw writes
    // them for every target of the pipeline.
    state_.changedBlendCodes = ~u64{0};
    streamOut_.Describe(*left.graphicsPipeline, userData_);
  }
}

}  // namespace qor
