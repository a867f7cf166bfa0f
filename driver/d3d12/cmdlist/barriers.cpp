/*
 * Turns a change of resource states into pipeline waits and cache flushes in a command list. Each
 * state stands for an Access, the uses and the GPU clients involved; ComputeSyncFlags compares the
 * Access before with the one after and yields SyncFlags, which WriteSync writes as packets in a
 * fixed order. The explicit flushes choose their flags without states, or go through
 * FlushEverything. Copy lists get no packets, and compute lists only those for compute work and
 * the shader caches. Draining the pipe uses a fence word and counter shared through the device,
 * while WaitForIdle uses a word of the list.
 */
#include "driver/d3d12/cmdlist/barriers.h"

#include "driver/d3d12/cmdlist/hwl_command_list.h"
#include "driver/d3d12/cmdlist/shared_blocks.h"
#include "driver/d3d12/device/hwl_device.h"

namespace qor {
namespace {

using ddi::ResourceState;
using pm4::CacheAction;
using pm4::Event;
using enum SyncFlag;

// The special uses are read from one side only: the metadata clears and the fragment expansion
// count in the state after, the decompression in the state before.
enum class Use : u32 {
  Reads = 1 << 0,
  Writes = 1 << 1,
  ClearsColorMetadata = 1 << 2,
  ExpandsFragments = 1 << 3,
  ClearsDepthMetadata = 1 << 4,
  DecompressesColor = 1 << 5,
  ThroughShaderCaches = 1 << 6,
};
QOR_FLAGS(Use)

// The parts of the GPU that touch a resource.
enum class Client : u32 {
  // Takes the four lowest bits, so the other clients start at bit 4.
  EarlyShaders = 0xF,  // all that come before the hardware's vertex stage
  VertexShader = 1 << 4,
  PixelShader = 1 << 5,
  ComputeShader = 1 << 6,
  ColorUnit = 1 << 7,
  DepthUnit = 1 << 8,
  CommandProcessor = 1 << 9,
};

using enum Use;
using enum Client;

constexpr Flags<Client> kNonPixelShaders = {EarlyShaders, VertexShader, ComputeShader};
constexpr Flags<Client> kShaders = kNonPixelShaders | PixelShader;
constexpr Flags<Use> kShaderRead = Reads | ThroughShaderCaches, kShaderWrite = Writes | ThroughShaderCaches;

struct Access {
  Flags<Use> uses;
  Flags<Client> clients;
};

// The access of a state with no bits set. It includes Writes, so a transition to or from it is
// never taken for a mere change between reads.
constexpr Access kCommonAccess{kShaderRead | Writes, {VertexShader, ComputeShader, CommandProcessor}};

// By the number of the state's bit.
constexpr Access kStateAccess[] = {
    {kShaderRead, kShaders},                                   // VertexAndConstantBuffer
    {Reads, CommandProcessor},                                 // IndexBuffer
    {Reads | Writes, ColorUnit},                               // RenderTarget
    {kShaderRead | Writes, kShaders},                          // UnorderedAccess
    {Writes, DepthUnit},                                       // DepthWrite
    {Reads, DepthUnit},                                        // DepthRead
    {kShaderRead, kNonPixelShaders},                           // NonPixelShaderResource
    {kShaderRead, PixelShader},                                // PixelShaderResource
    {kShaderWrite, VertexShader},                              // StreamOut
    {Reads, CommandProcessor},                                 // IndirectArgument
    {kShaderWrite, ComputeShader},                             // CopyDest
    {kShaderRead, ComputeShader},                              // CopySource
    {Writes, ColorUnit},                                       // ResolveDest
    {Reads | Writes, ColorUnit},                               // ResolveSource
    {kShaderRead | Writes | ExpandsFragments, ComputeShader},  // kFragmentExpand
    {kShaderWrite | ClearsColorMetadata, ComputeShader},       // kColorFastClear
    {kShaderWrite | ClearsDepthMetadata, ComputeShader},       // kDepthFastClear
    {Reads | Writes | DecompressesColor, ColorUnit},           // kColorDecompress
};

constexpr Flags<SyncFlag> kShaderCacheFlags = {VectorCache, SharedCache, ScalarCache};
// Each pairs the wait for a unit's writes with the flush of its cache; a flush without the wait
// could miss writes still on their way.
constexpr Flags<SyncFlag> kColorFlush = WaitColorWrites | ColorCache, kDepthFlush = WaitDepthWrites | DepthCache;

// Unites the accesses of all set bits: NonPixelShaderResource with PixelShaderResource gives reads
// by all shaders. Bits beyond the table's 18 entries are masked off before they can index it. Bits
// 14 to 17 are the driver's own states, so the table's last rows must keep the order of
// internal_state.
Access AccessOf(Flags<ResourceState> states) {
  if (states.Empty()) return kCommonAccess;
  Access access;
  for (u32 bit : SetBits(states.Bits() & LowMask(std::size(kStateAccess)))) {
    access.uses |= kStateAccess[bit].uses;
    access.clients |= kStateAccess[bit].clients;
  }
  return access;
}

// What the colour and depth units wrote lies in caches of their own, which no other client sees.
Flags<SyncFlag> TargetFlushes(const Access& before, const Access& after) {
  Flags<SyncFlag> flags;
  // A target that was only read, as in DepthRead, has left nothing in its unit's cache to flush.
  if (!before.uses.Has(Writes)) return flags;
  // From one target use to another, as from RenderTarget to ResolveSource, the data stays with the
  // same unit and its cache need not be flushed.
  const bool leavesTargets = after.clients.HasAny(kShaders | CommandProcessor);
  if (before.clients.Has(ColorUnit) && leavesTargets) {
    // The shader caches go along, since they may hold what the memory contained before the target
    // was written.
    flags = kShaderCacheFlags | kColorFlush;
    flags.Set(ColorMetadata, after.uses.Has(ClearsColorMetadata));
    flags.Set(DrainPipe, after.uses.Has(ExpandsFragments));
  } else if (before.clients.Has(ColorUnit)) {
    // From kColorDecompress back to RenderTarget, this drain is the only flag that results.
    flags.Set(DrainPipe, before.uses.Has(DecompressesColor));
  }
  // Adds to the flags rather than assigning them, so a state that combines colour and depth keeps
  // the colour flush.
  if (before.clients.Has(DepthUnit) && leavesTargets) {
    flags |= kShaderCacheFlags | kDepthFlush;
    flags.Set(DepthMetadata, after.uses.Has(ClearsDepthMetadata));
  }
  return flags;
}

// Waits for the stages of the earlier use that the later one could overtake. From
// PixelShaderResource to RenderTarget only WaitPixel is set; from CopyDest to CopySource only
// WaitCompute, because compute wrote and compute reads next.
Flags<SyncFlag> StageWaits(const Access& before, const Access& after) {
  const Flags<Client> from = before.clients, to = after.clients;
  const bool wrote = before.uses.Has(Writes), hasWriter = wrote || after.uses.Has(Writes);
  // True when the next use has a client outside the early, vertex and compute shaders. It then
  // asks for both the vertex and the compute wait, whichever of these stages was the user.
  const bool leavesNonPixelShaders = from.HasAny(kNonPixelShaders) && !to.Without(kNonPixelShaders).Empty();
  Flags<SyncFlag> flags;
  flags.Set(WaitPixel, from.Has(PixelShader) && !to.Without(PixelShader).Empty());
  flags.Set(WaitVertex, (from.Has(VertexShader) && wrote) || (from.Has(CommandProcessor) && to.Has(ComputeShader)) ||
                            leavesNonPixelShaders);
  // Compute followed by compute needs the wait only if one side writes; two reads may overlap.
  flags.Set(WaitCompute, (from.Has(ComputeShader) && hasWriter) || leavesNonPixelShaders);
  // The command processor fetches ahead, so it could read indices or arguments before they are
  // written. UnorderedAccess to IndirectArgument sets this flag: there is a writer, and it may be
  // a non-pixel shader.
  flags.Set(HoldPrefetcher, to.Has(CommandProcessor) && ((hasWriter && from.HasAny(kNonPixelShaders)) ||
                                                         (!wrote && !from.Has(CommandProcessor))));
  return flags;
}

// Carries over only the caches and the target write waits. WriteSync writes the remaining flags as
// packets of their own.
Flags<CacheAction> CacheActionsOf(Flags<SyncFlag> flags) {
  constexpr std::pair<SyncFlag, CacheAction> kActions[] = {{VectorCache, CacheAction::Vector},
                                                           {SharedCache, CacheAction::Shared},
                                                           {ScalarCache, CacheAction::Scalar},
                                                           {WaitColorWrites, CacheAction::WaitColorWrites},
                                                           {WaitDepthWrites, CacheAction::WaitDepthWrites},
                                                           {ColorCache, CacheAction::Color},
                                                           {DepthCache, CacheAction::Depth}};
  Flags<CacheAction> actions;
  for (const auto& [flag, action] : kActions) actions.Set(action, flags.Has(flag));
  return actions;
}

void WriteSync(HwlZuCmdList& list, pm4::MemoryRange range, Flags<SyncFlag> flags) {
  if (list.IsCopy()) return;
  // Drops the graphics waits, the target flushes, the prefetcher and the pipe drain, so callers
  // may pass the same flags for every type of list.
  if (list.IsCompute()) flags &= kShaderCacheFlags | WaitCompute;
  CommandStreams::Packets out = list.Main();
  // The stages are waited for before the caches are synced, so that their last writes are in the
  // caches by then. The prefetcher follows the sync, or it could fetch old data again.
  if (flags.Has(WaitPixel)) out.EventWrite(Event::PixelIdle);
  if (flags.Has(WaitVertex)) out.EventWrite(Event::VertexIdle);
  if (flags.Has(WaitCompute)) out.EventWrite(Event::ComputeIdle);
  if (const Flags<CacheAction> actions = CacheActionsOf(flags); !actions.Empty()) {
    out.SyncCaches(list.IsCompute(), actions, range);
  }
  if (flags.Has(HoldPrefetcher)) out.SyncPrefetcher();
  if (flags.Has(ColorMetadata)) out.EventWrite(Event::FlushColorMetadata);
  if (flags.Has(DepthMetadata)) out.EventWrite(Event::FlushDepthMetadata);
  if (flags.Has(DrainPipe)) {
    const SharedListBlocks& blocks = list.Device().ListBlocks();
    const GpuAddress fence = blocks.barrierFence.Address();
    // Every drain takes the next number, so a fence word that still holds the previous drain's
    // value does not end this wait.
    const u32 value = ++blocks.barrierCount;
    out.WriteAtEndOfPipe({fence, pm4::DataSelect::Value32, value, Event::FlushCachesAtEndOfPipe, true});
    out.Wait({fence, value});
  }
}

// The range begins at the resource, not at the subresource, so everything placed before it is
// covered too. If the subresource starts 0x8000 bytes in and its slice takes 0x2000, the size is
// 0xA000.
pm4::MemoryRange RangeUpTo(const HwlZuResource& resource, u32 subresource) {
  if (subresource == ddi::kAllSubresources) return {resource.Address(), resource.Layout().mainSize};
  const SubresourceIndex index = resource.Split(subresource);
  const MipLayout& mip = resource.Mip(index.mip);
  // The stencil plane has a slice size of its own; plane 1 of a resource without stencil uses the
  // ordinary one.
  const u64 size = index.plane == 1 && resource.HasStencilPlane() ? mip.secondPlaneSliceSize : mip.sliceSize;
  return {resource.Address(), resource.Address(index) + size - resource.Address()};
}

void FlushEverything(HwlZuCmdList& list) {
  if (list.IsCopy()) return;
  CommandStreams::Packets out = list.Main();
  out.EventWrite(Event::ComputeIdle);
  // A compute list ends here, with its own wait and the shader caches; the graphics events below
  // are for direct lists.
  if (list.IsCompute()) return out.SyncCaches(true, pm4::kShaderCaches);
  out.EventWrite(Event::VertexIdle);
  out.EventWrite(Event::PixelIdle);
  out.SyncPrefetcher();
  out.SurfaceSync(pm4::kAllCacheActions);
}

}  // namespace

Flags<SyncFlag> ComputeSyncFlags(Flags<ResourceState> beforeStates, Flags<ResourceState> afterStates, bool isOneRow) {
  const Access before = AccessOf(beforeStates), after = AccessOf(afterStates);
  // Going from VertexAndConstantBuffer to CopySource, a one-row resource gets no flags. A taller
  // one still gets its waits and the shader caches below.
  if (isOneRow && !(before.uses | after.uses).Has(Writes)) return {};
  Flags<SyncFlag> flags = TargetFlushes(before, after) | StageWaits(before, after);
  // Looks at the state before only. After shader reads the caches are synced as well, since the
  // lines they hold would be stale once another client writes.
  if (before.uses.Has(ThroughShaderCaches)) flags |= kShaderCacheFlags;
  return flags;
}

void WriteTransition(HwlZuCmdList& list, const HwlZuResource& resource, u32 subresource, Flags<ResourceState> before,
                     Flags<ResourceState> after) {
  const bool streamsNext = after.Has(ResourceState::StreamOut);
  StreamOutput& streamOut = list.StreamOut();
  if (before.Has(ResourceState::StreamOut) && !streamsNext && streamOut.IsTarget(resource.Address())) {
    // Saved ahead of the sync and only when the resource leaves StreamOut; staying in that state
    // keeps the sizes running.
    streamOut.SaveFilledSizes();
  }
  if (after.Has(ResourceState::IndirectArgument)) list.NoteBarrier();
  // A height of 1 counts as one row, which includes buffers.
  WriteSync(list, RangeUpTo(resource, subresource), ComputeSyncFlags(before, after, resource.Desc().height == 1));
  if (before.Has(ResourceState::CopyDest) && streamsNext && streamOut.IsTarget(resource.Address())) {
    // Must follow the sync, which waits for the copy's compute work and syncs the caches, so that
    // the copy is complete before the sizes are loaded.
    streamOut.LoadFilledSizes();
  }
}

void WriteResourceFlush(HwlZuCmdList& list, const HwlZuResource* resource) {
  if (!resource) return FlushEverything(list);
  // No earlier state is known here, so every stage is waited for. The colour and depth flushes are
  // added only for a resource that can be such a target.
  Flags<SyncFlag> flags = kShaderCacheFlags | HoldPrefetcher | WaitPixel | WaitVertex | WaitCompute;
  flags.Set(kColorFlush, resource->Desc().Has(LayoutDescFlag::RenderTarget));
  flags.Set(kDepthFlush, resource->Desc().Has(LayoutDescFlag::DepthStencil));
  WriteSync(list, RangeUpTo(*resource, ddi::kAllSubresources), flags);
}

void WriteFullFlush(HwlZuCmdList& list) {
  list.NoteBarrier();
  FlushEverything(list);
}

// On a compute list WaitGraphics has no effect, because WriteSync masks those waits out.
void WriteFlushKind(HwlZuCmdList& list, Flags<FlushKind> kind) {
  Flags<SyncFlag> flags;
  flags.Set(WaitVertex | WaitPixel, kind.Has(FlushKind::WaitGraphics));
  flags.Set(WaitCompute, kind.Has(FlushKind::WaitCompute));
  flags.Set(VectorCache | SharedCache, kind.Has(FlushKind::VectorCaches));
  flags.Set(ScalarCache, kind.Has(FlushKind::ScalarCache));
  WriteSync(list, {}, flags);
}

// The word is the list's own, since lists of other engines may be waiting at the same time.
void WaitForIdle(HwlZuCmdList& list) {
  constexpr u32 kBusy = 0x11111111, kIdle = 0x22222222;
  if (list.IsCopy()) return;
  const GpuAddress word = list.Embed(1).address;
  CommandStreams::Packets out = list.Main();
  // Written by the GPU at each execution: if the list runs again, the word still holds kIdle from
  // the last run and the wait would end at once.
  out.WriteData(word, {kBusy});
  // Lands only when earlier work has left the pipe and the caches are flushed; the wait below
  // holds back what follows until then.
  out.WriteAtEndOfPipe({word, pm4::DataSelect::Value32, kIdle, Event::FlushCachesAtEndOfPipe}, list.IsCompute());
  out.Wait({word, kIdle}, pm4::Stage::Executor, list.IsCompute() ? pm4::PacketFlag::Compute : Flags<pm4::PacketFlag>());
}

}  // namespace qor
