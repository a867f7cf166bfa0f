// The blit library's packets for the graphics and compute engines.
#include "driver/blit/hwl/engine_context.h"

#include "driver/blit/hwl/reference_kinds.h"
#include "driver/memory/stream/cmd_stream.h"

namespace qor {

using namespace blit_reference;
using namespace pm4;
using Kind = ReferenceKind;

namespace {

// The end-of-pipe writes store this value and WriteWaitFence waits for it, so both sides must use
// the same constant.
constexpr u32 kFenceReached = 0x22222222;

// Both forms of the fence packet share this request, so they store the same 32-bit value with the
// same cache flush.
EndOfPipeWrite FenceWrite(BlitMemory fence) {
  return {fence.address, DataSelect::Value32, kFenceReached, Event::FlushCachesAtEndOfPipe};
}

}  // namespace

// The buffer that the engine last wrote into counts until it is complete, also while it is still being recorded.
bool BlitEngineContext::IsBusy() const {
  if (lastWrittenBuffer_ && !stream_->IsFenceComplete(*lastWrittenBuffer_)) return true;
  for (CmdStream* stream : {stream_, dmaStream_}) {
    // The open buffer has not been submitted, so the one before it is asked about: with 8 open,
    // fence 7 decides. The DMA stream may be absent.
    if (stream && !stream->IsFenceComplete(stream->OpenFenceId() - 1)) return true;
  }
  return false;
}

std::span<u32> BlitEngineContext::CommandSpace(u32 dwords) {
  // Packet, ReferencingPacket and EmbedData all take their space here, which keeps this id at the
  // newest buffer written and lets IsBusy count it.
  lastWrittenBuffer_ = stream_->OpenFenceId();
  return device_.AllocateCommandSpace(*stream_, dwords);
}

// Room is checked before the references are added, so a packet that does not fit leaves none
// behind; its writer gets an empty span. References without an allocation are passed over, which
// lets callers list optional ones.
BlitPacketWriter BlitEngineContext::Packet(u32 dwords, std::initializer_list<BlitWideReference> references) {
  if (!device_.HasRoom(*stream_, dwords)) return {device_.Packets(), {}};
  for (const BlitWideReference& reference : references) {
    if (reference.memory.allocation) device_.ReferenceAllocation(*stream_, reference);
  }
  return {device_.Packets(), CommandSpace(dwords)};
}

// This follows the same order as Packet, but the references go straight to the client's callback.
BlitPacketWriter BlitEngineContext::ReferencingPacket(u32 dwords, std::span<const BlitReference> references) {
  if (!device_.HasRoom(*stream_, dwords)) return {device_.Packets(), {}};
  for (const BlitReference& reference : references) {
    if (reference.allocation) device_.Callbacks().referenceAllocation(*stream_, reference);
  }
  return {device_.Packets(), CommandSpace(dwords)};
}

void BlitEngineContext::WriteSetShRegs(ShReg first, Dwords values, std::span<const BlitReference> references) {
  ReferencingPacket(SetRegsDwords(u32(values.size())), references).SetShRegs(first, values);
}

void BlitEngineContext::WriteSetShRegs(ShReg first, Dwords values, const BlitWideReference& reference) {
  Packet(SetRegsDwords(u32(values.size())), {reference}).SetShRegs(first, values);
}

void BlitEngineContext::WriteSetContextRegs(ContextReg first, Dwords values,
                                            std::span<const BlitReference> references) {
  ReferencingPacket(SetRegsDwords(u32(values.size())), references).SetContextRegs(first, values);
}

void BlitEngineContext::WriteSetContextReg(ContextReg reg, u32 value) {
  Packet(SetRegsDwords(1)).SetContextReg(reg, value);
}

void BlitEngineContext::WriteSetShRegs(ShReg first, Dwords values) {
  Packet(SetRegsDwords(u32(values.size()))).SetShRegs(first, values);
}

void BlitEngineContext::WriteSetConfigReg(ConfigReg reg, u32 value) {
  Packet(SetRegsDwords(1)).SetConfigReg(reg, value);
}

void BlitEngineContext::WriteSetShRegOffset(ShReg reg, u32 byteOffset, u32 index) {
  Packet(4).SetShRegOffset(reg, byteOffset, index);
}

// The header is written as given, so the count inside it must already match the values that
// follow.
void BlitEngineContext::WriteRawPacket(u32 header, u32 first, Dwords rest) {
  BlitPacketWriter out = Packet(2 + u32(rest.size()));
  out.Append({header, first});
  out.Append(rest);
}

void BlitEngineContext::WriteClearState() { Packet(2).ClearState(); }

void BlitEngineContext::WriteContextControl(bool load, u32 shadows) {
  Packet(3).SetStateControl({.updatesLoads = load, .updatesShadows = true, .shadows = shadows});
}

void BlitEngineContext::WriteDrawPreamble(u32 primitiveType, u32 grouping) {
  Packet(4).SetPrimitiveState(primitiveType, grouping, predicate_);
}

void BlitEngineContext::WriteNumInstances() { Packet(2).SetInstanceCount(1); }

void BlitEngineContext::WriteDispatch(u32 groupsX, u32 groupsY) {
  Packet(kDispatchDwords).Dispatch(groupsX, groupsY, 1, predicate_);
}

void BlitEngineContext::WriteDraw(u32 vertexCount) { Packet(kDrawDwords).Draw(vertexCount, predicate_); }

void BlitEngineContext::WritePredExec(u32 gpuMask, u32 dwords) { Packet(2).ExecuteOnGpus(gpuMask, dwords); }

void BlitEngineContext::WriteCondExec(BlitMemory condition, u32 dwords) {
  // The packet is one dword longer on later chips. The count keeps 14 bits, so a block of 16384
  // dwords would wrap to 0.
  Packet(device_.Chip().isLater ? 5 : 4, {{condition, kCondition, 1, kConditionHigh, 2}})
      .ConditionalExecute(condition.address, Bits<0, 14>(dwords));
}

void BlitEngineContext::WriteCondWrite(BlitMemory polled, GpuAddress destination, u32 reference) {
  // Both addresses are referenced, the polled one at dwords 2 and 3 and the destination at 6 and
  // 7. The destination receives 1 if the polled value differs from the reference.
  Packet(9, {{polled, kCondition, 2, kConditionHigh, 3},
             {{polled.allocation, destination}, kCondition, 6, kConditionHigh, 7}})
      .WriteIf({.address = polled.address, .reference = reference, .compare = Compare::NotEqual}, destination, 1);
}

u32* BlitEngineContext::BeginSkipBlock(GpuAllocation* allocation) {
  constexpr u32 kSkipBlockFlags = 0x300;
  // Room is tested here as well as in Packet because the reference is added before the packet is
  // begun.
  if (!device_.HasRoom(*stream_, 2)) return nullptr;
  device_.Callbacks().referenceAllocation(*stream_, {allocation, 0, kSkipBlock, 0, kSkipBlockFlags});
  BlitPacketWriter out = Packet(2);
  out.Fill(2, NopHeader(1));
  // The second of the two NOP headers is handed out for EndSkipBlock to rewrite; null means that
  // nothing was written.
  return out.Size() != 0 ? &out.Written().back() : nullptr;
}

void BlitEngineContext::EndSkipBlock(u32* skipHeader) {
  BlitPacketWriter out = Packet(1);
  out.Append({NopHeader(1)});
  // The header grows to cover everything up to the writer's position. The difference has a meaning
  // only if both calls wrote into the same buffer. With a null header just the closing NOP is
  // written.
  if (skipHeader && out.Size() != 0) *skipHeader = NopHeader(u32(out.Position() - skipHeader));
}

// The data hides in a NOP, after padding that brings it to the alignment: all of it is taken at once, so that it cannot
// be split between two command buffers.
std::optional<u32> BlitEngineContext::EmbedData(Dwords data, u32 alignment) {
  // The alignment counts dwords, and the slack is the most padding it can need: 7 for an alignment
  // of 8.
  const u32 size = u32(data.size()), slack = alignment != 0 ? alignment - 1 : 0;
  if (!device_.HasRoom(*stream_, 1 + slack + size)) return std::nullopt;
  const std::span<u32> space = CommandSpace(1 + slack + size);
  if (space.size() != 1 + slack + size) return std::nullopt;
  u32* const start = space.data();
  const auto next = reinterpret_cast<uintptr_t>(start + 1) / sizeof(u32);
  // If the data would start at dword 13 and the alignment is 8, padding is 3. The 4 dwords of
  // slack that remain follow the data as a second NOP, so all the space taken is filled.
  const u32 padding = alignment != 0 ? u32(AlignUp<uintptr_t>(next, alignment) - next) : 0;
  u32* const place = start + 1 + padding;
  start[0] = NopHeader(1 + padding + size);
  std::ranges::copy(data, place);
  // What the alignment did not need is a NOP of its own.
  if (slack != padding) place[size] = NopHeader(slack - padding);
  // The result is an offset in bytes from the start of the buffer, not in dwords.
  return u32(reinterpret_cast<uintptr_t>(place) -
             reinterpret_cast<uintptr_t>(device_.Callbacks().getBufferBase(*stream_)));
}

void BlitEngineContext::WriteData(BlitMemory destination, Dwords data, DataDestination kind, Stage stage) {
  Packet(WriteDataDwords(u32(data.size())), {{destination, Kind::CopyData, 2, Kind::CopyDataHigh, 3}})
      .WriteDataTo(kind, destination.address, data, stage);
}

void BlitEngineContext::WriteCpDma(const MoveRequest& request, GpuAllocation* destination, GpuAllocation* source) {
  // The addresses start one dword later in the newest chips' packet, so all four places move with
  // it: source at 2 and 3, destination at 4 and 5.
  const u32 at = device_.Chip().isNewest ? 2 : 1;
  // A source that is not memory has nothing to reference, and Packet passes over a null
  // allocation.
  if (request.from != MoveRequest::Source::Memory) source = nullptr;
  Packet(CpDmaDwords(),
         {{{source, request.source}, Kind::MoveSource, at, Kind::MoveSourceHigh, at + 1},
          {{destination, request.destination}, Kind::MoveDestination, at + 2, Kind::MoveDestinationHigh, at + 3}})
      .MoveMemory(request);
}

void BlitEngineContext::WriteEventWrite(Event event) { Packet(kEventDwords).EventWrite(event); }

void BlitEngineContext::WritePfpSyncMe() { Packet(2).SyncPrefetcher(); }

void BlitEngineContext::WriteEndOfPipeFence(BlitMemory fence) {
  Packet(6, {{fence, Kind::EventValue, 2, Kind::EventValueHigh, 3}}).WriteAtEndOfPipe(FenceWrite(fence));
}

void BlitEngineContext::WriteReleaseMemFence(BlitMemory fence) {
  // The longer form exists on later chips only, so callers have to choose by chip; otherwise
  // WriteEndOfPipeFence serves.
  assert(device_.Chip().isLater);
  Packet(7, {{fence, Kind::EventValue, 3, Kind::EventValue, 4}}).WriteAtEndOfPipe(FenceWrite(fence), true);
}

void BlitEngineContext::WriteWaitFence(BlitMemory fence) {
  // The wait reads a whole dword, so the address is brought down to a multiple of 4.
  Packet(7, {{fence, Kind::Wait, 2, Kind::WaitHigh, 3}}).Wait({AlignDown(fence.address, 4), kFenceReached});
}

void BlitEngineContext::WriteSurfaceSync(Flags<CacheAction> actions, GpuAllocation* allocation, u64 base, u64 size) {
  const bool acquire = UsesAcquireForm();
  const u32 dwords = SurfaceSyncDwords();
  // The check comes first so that no reference is added for a packet that will not fit. The base
  // sits at dword 4 in the acquire form and at 3 in the other.
  if (allocation && device_.HasRoom(*stream_, dwords)) {
    device_.Callbacks().referenceAllocation(*stream_, {allocation, base, Kind::SurfaceSync, acquire ? 4u : 3u});
  }
  // Without an allocation the base and size passed in are ignored and the sync covers all memory.
  Packet(dwords).SyncBlocks(acquire, actions, allocation ? base : 0, allocation ? size : MemoryRange::kEverything);
}

}  // namespace qor
