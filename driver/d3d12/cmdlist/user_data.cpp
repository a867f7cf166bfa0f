/*
 * Routes root arguments into user-data registers or spill tables, as the stage's layout places
 * them. Table writes go to a working copy and mark it dirty; a commit before the draw or dispatch
 * dumps dirty tables into fresh embedded memory, passes on the new addresses through SetAddress
 * and makes the draw engine wait for the dumps. The shadows let graphics stages skip values they
 * already have, so whatever writes those registers by another way has to clear the known bits. A
 * new pipeline can put the vertex and domain shaders on other hardware stages, and FollowPipeline
 * then carries their arguments along.
 */
#include "driver/d3d12/cmdlist/user_data.h"

#include "driver/d3d12/cmdlist/shared_blocks.h"
#include "driver/d3d12/device/hwl_device.h"
#include "driver/d3d12/pipeline/graphics/graphics_pipeline.h"
#include "driver/d3d12/pipeline/layout/root_signature.h"

namespace qor {
namespace {

using pm4::HwStage;
using pm4::ShReg;

constexpr u32 kDwordBytes = sizeof(u32);
constexpr std::array<u32, kRootUserDataDwords> kZeroArguments{};

pm4::Dwords DwordsOf(std::span<const BufferDescriptor> descriptors) {
  return std::span(reinterpret_cast<const u32*>(descriptors.data()), descriptors.size_bytes() / kDwordBytes);
}

// Where the save area has the root arguments of a hardware stage, or those of a domain shader that is not running.
u32 SavedArgumentsOffset(std::optional<HwStage> stage) {
  // The save area is laid out by register number, one dword each, so a register's index times four
  // is its byte offset.
  return stage ? ToUnderlying(UserDataReg(*stage, kFirstRootUserData)) * kDwordBytes
               : SharedListBlocks::kParkedUserDataOffset;
}

}  // namespace

// Constant RAM and the table memory share this layout: 32 vertex buffer descriptors, 4 stream-out
// descriptors, then the spill tables, where stage n starts n * kMaxSpillTableBytes further on.
u32 UserData::OffsetOf(Table table) {
  if (table == Table::VertexBuffers) return 0;
  if (table == Table::StreamOut) return kVertexBufferTableBytes;
  return kVertexBufferTableBytes + kStreamOutTableBytes + ToUnderlying(table) * kMaxSpillTableBytes;
}

// Under a new layout the same slots mean other arguments, so neither the shadow nor pending spill
// writes count any more. The vertex buffer and stream-out tables keep their contents but need
// committing again, as their addresses may belong in other slots.
void UserData::SetLayout(PipelineStage stage, const HwlZuDescriptorLayout* layout) {
  state_.layouts[stage] = layout;
  state_.shadows[stage].known = 0;
  state_.dirtyTables &= ~BitOf(SpillTableOf(stage));
  if (stage != PipelineStage::Compute) state_.dirtyTables |= BitOf(Table::VertexBuffers) | BitOf(Table::StreamOut);
}

// A bundle need not bind a root signature of its own.
const HwlZuDescriptorLayout& UserData::LayoutOf(PipelineStage stage, const HwlZuGfxPso& pipeline) const {
  return state_.layouts[stage] ? *state_.layouts[stage] : pipeline.RootSignature().StageLayout(stage);
}

void UserData::FollowPipeline(const HwlZuGfxPso& pipeline) {
  // The shader's copy holds only as many descriptors as the pipeline it was dumped for. After one
  // with 2 buffers, a pipeline with 3 needs a new copy, while one with 1 can go on using the old.
  if (pipeline.VertexBufferCount() * sizeof(BufferDescriptor) > state_.vertexTableBytes) {
    state_.dirtyTables |= BitOf(Table::VertexBuffers);
  }
  // The stage that streams out can differ between pipelines, and with it the register that takes
  // the table's address.
  state_.dirtyTables |= BitOf(Table::StreamOut);

  const HwStage vertex = pipeline.StateFlags().HwStageOf(PipelineStage::Vertex);
  std::optional<HwStage> domain;
  if (pipeline.Has(PipelineStage::Domain)) domain = pipeline.StateFlags().HwStageOf(PipelineStage::Domain);

  if (list_.IsBundle() && !state_.vertexStage) {
    // Whoever executes the bundle binds its first pipeline beforehand.
    state_.domainIsParked = true;
  } else {
    // Neither shader may overwrite the other's user data before that has moved on.
    const bool domainFirst = state_.domainStage == vertex;
    // A domain shader that is neither running nor parked has no arguments to carry. If it ran on
    // the stage that the vertex shader now gets, it moves out first; otherwise the vertex shader
    // goes first, which also frees its old stage for a domain shader coming back from the parked
    // area.
    const bool domainMoves = domain != state_.domainStage && (state_.domainStage || state_.domainIsParked);
    if (domainMoves && domainFirst) Move(state_.domainStage, domain);
    if (vertex != VertexStage()) Move(VertexStage(), vertex);
    if (domainMoves && !domainFirst) Move(state_.domainStage, domain);
  }
  state_.vertexStage = vertex;
  state_.domainStage = domain;
}

// Indirect commands write user data too, so only the GPU knows the values.
void UserData::Move(std::optional<HwStage> from, std::optional<HwStage> to) {
  // The copy goes from one place in the save area to another, and the target's registers are then
  // loaded from there. Without a target the arguments stay parked in memory. Only slots from
  // kFirstRootUserData on are moved.
  const GpuAddress area = list_.Device().ListBlocks().userDataSaveArea.Address();
  CommandStreams::Packets out = list_.Main();
  out.LoadShRegs(area);
  out.MoveData({area + SavedArgumentsOffset(to), area + SavedArgumentsOffset(from), kRootUserDataDwords * kDwordBytes,
                pm4::Stage::Prefetcher});
  if (to) out.LoadShRegs(area, UserDataReg(*to, kFirstRootUserData), kRootUserDataDwords);
  state_.domainIsParked |= !to;
}

void UserData::FollowBundle(const UserData& bundle) {
  const State& left = bundle.state_;
  if (left.vertexStage) {
    state_.vertexStage = left.vertexStage;
    state_.domainStage = left.domainStage;
    state_.domainIsParked = true;
  }
  // The bundle wrote registers that these shadows know nothing of.
  ForgetGraphics();
  state_.dirtyTables |= left.dirtyTables;
  const Shadow& compute = left.shadows[PipelineStage::Compute];
  // Only the values matter here, as RestoreCompute sends them without looking at the known bits.
  for (u32 slot : SetBits(compute.known)) state_.shadows[PipelineStage::Compute].values[slot] = compute.values[slot];
  // The bundle's copies of tables lie in its own memory, which its next execution overwrites.
  if (list_.UsesConstantEngine()) {
    // The difference allows for increments that either list has yet to answer: with none
    // outstanding it is 1, with one in this list it is 2.
    list_.ConstantEngine().WaitOnDrawCounterDifference(state_.counterDepth + 1 + left.counterDepth);
  }
}

// The stage needs a layout from SetLayout beforehand, even for empty values; the pipeline's own
// layout is no fallback here.
void UserData::Set(PipelineStage stage, u32 placement, pm4::Dwords values, u32 offset) {
  const Placement& place = state_.layouts[stage]->PlacementOf(placement);
  if (values.empty()) return;
  if (place.IsSpilled()) return WriteTable(SpillTableOf(stage), (place.spillOffset + offset) * kDwordBytes, values);
  SetRegisters(stage, place.userDataOffset + offset, values);
}

void UserData::SetRegisters(PipelineStage stage, u32 slot, pm4::Dwords values) {
  const u32 count = u32(values.size());
  assert(slot + count <= kUserDataDwords);
  Shadow& shadow = state_.shadows[stage];
  // Compute values are sent even when unchanged. Their shadow serves RestoreCompute and
  // FollowBundle instead.
  if (stage == PipelineStage::Compute) {
    list_.Main().SetShRegs(ShReg::ComputeUserData + slot, values);
    std::ranges::copy(values, &shadow.values[slot]);
    shadow.known |= LowMask(count) << slot;
    return;
  }
  // With no domain shader running, its arguments go straight to the parked area, which starts at
  // slot kFirstRootUserData. The flag makes the next pipeline that has a domain shader load them.
  if (stage == PipelineStage::Domain && !state_.domainStage) {
    const GpuAddress parked = list_.Device().ListBlocks().userDataSaveArea.Address() + SavedArgumentsOffset({});
    state_.domainIsParked = true;
    return list_.Main().WriteData(parked + (slot - kFirstRootUserData) * kDwordBytes, values, pm4::Stage::Prefetcher);
  }

  const HwStage hwStage = stage == PipelineStage::Vertex     ? VertexStage()
                          : stage == PipelineStage::Pixel    ? HwStage::Pixel
                          : stage == PipelineStage::Geometry ? HwStage::Geometry
                          : stage == PipelineStage::Hull     ? HwStage::Hull
                                                             : *state_.domainStage;
  // Room for the worst case, in which each value takes a packet of its own.
  CommandStreams::Packets out = list_.Main(count * pm4::SetRegsDwords(1));
  for (u32 value : values) {
    // Domain values are sent regardless, because writes to the parked area bypass the shadow. If A
    // was sent, B then parked and loaded, the shadow would still say A, and setting A again would
    // be skipped.
    const bool isSent = (shadow.known >> slot & 1) && shadow.values[slot] == value && stage != PipelineStage::Domain;
    if (!isSent) out.SetShReg(UserDataReg(hwStage, slot), value);
    shadow.values[slot] = value;
    shadow.known |= 1u << slot++;
  }
}

void UserData::SetAddress(PipelineStage stage, const Placement& placement, GpuAddress address) {
  const std::array words{Low32(address), High32(address)};
  if (placement.IsSpilled()) return WriteTable(SpillTableOf(stage), placement.spillOffset * kDwordBytes, words);
  // Whichever stage streams out runs as the hardware's vertex stage. For a geometry shader that is its copy shader.
  if (placement.kind == LayoutEntryKind::StreamOutTable && stage == PipelineStage::Geometry) {
    // The geometry shadow stays untouched, as it describes the registers of another hardware
    // stage.
    return list_.Main().SetShRegs(UserDataReg(HwStage::Vertex, placement.userDataOffset), words);
  }
  SetRegisters(stage, placement.userDataOffset, words);
}

// Both offsets must be placed in registers, not spilled. They go out one by one since their slots
// need not be adjacent.
void UserData::SetDrawOffsets(const HwlZuGfxPso& pipeline, u32 baseVertex, u32 startInstance) {
  const HwlZuDescriptorLayout& layout = LayoutOf(PipelineStage::Vertex, pipeline);
  SetRegisters(PipelineStage::Vertex, layout.PlacementOf(kBaseVertexPlacement).userDataOffset, {baseVertex});
  SetRegisters(PipelineStage::Vertex, layout.PlacementOf(kStartInstancePlacement).userDataOffset, {startInstance});
}

std::pair<ShReg, ShReg> UserData::SurrenderDrawOffsets(const HwlZuGfxPso& pipeline) {
  const auto surrender = [&](u32 placement) {
    const u32 slot = LayoutOf(PipelineStage::Vertex, pipeline).PlacementOf(placement).userDataOffset;
    // After a direct draw with base vertex 0, an indirect one may leave 5 in the register. With
    // the bit cleared, the next direct draw sends its 0 again.
    state_.shadows[PipelineStage::Vertex].known &= ~(1u << slot);
    return UserDataReg(VertexStage(), slot);
  };
  return {surrender(kBaseVertexPlacement), surrender(kStartInstancePlacement)};
}

// Slots outside the given range keep their descriptors. The range must end within the 32 slots, as
// the stream-out table follows directly.
void UserData::WriteVertexBuffers(u32 firstSlot, std::span<const BufferDescriptor> descriptors) {
  WriteTable(Table::VertexBuffers, firstSlot * sizeof(BufferDescriptor), DwordsOf(descriptors));
}

void UserData::WriteStreamOutBuffers(u32 firstBuffer, std::span<const BufferDescriptor> descriptors) {
  WriteTable(Table::StreamOut, firstBuffer * sizeof(BufferDescriptor), DwordsOf(descriptors));
}

void UserData::ClearGraphics() {
  using enum HwStage;
  for (HwStage stage : {Pixel, Vertex, Geometry, Export, Hull, Local}) {
    list_.Main().SetShRegs(UserDataReg(stage, kFirstRootUserData), kZeroArguments);
  }
  ForgetGraphics();
}

// Going through SetRegisters puts the zeros into the shadow too, so a later RestoreCompute repeats
// them.
void UserData::ClearCompute() { SetRegisters(PipelineStage::Compute, kFirstRootUserData, kZeroArguments); }

// Slots that were never set go out as the zeros the shadow starts with.
void UserData::RestoreCompute() {
  list_.Main().SetShRegs(ShReg::ComputeUserData + kFirstRootUserData,
                         std::span(state_.shadows[PipelineStage::Compute].values).subspan(kFirstRootUserData));
}

void UserData::ForgetGraphics() {
  // This relies on the graphics stages coming before Compute in PipelineStage.
  for (Shadow& shadow : std::span(state_.shadows).first(kGraphicsStageCount)) shadow.known = 0;
  state_.dirtyTables |= BitOf(Table::VertexBuffers) | BitOf(Table::StreamOut);
}

// The compute engines run side by side, so each of their lists needs a table of its own.
GpuAddress UserData::MemoryOf(Table table) {
  if (list_.IsGraphics()) return list_.Device().ListBlocks().tableMemory.Address() + OffsetOf(table);
  // Made on first use and kept until Reset, so that later partial writes add to the same table.
  if (!state_.computeTable) state_.computeTable = list_.Embed(kMaxSpillTableBytes / kDwordBytes).address;
  return state_.computeTable;
}

void UserData::WriteTable(Table table, u32 byteOffset, pm4::Dwords values) {
  state_.dirtyTables |= BitOf(table);
  const u32 room = pm4::WriteDataDwords(u32(values.size()));
  if (list_.UsesConstantEngine()) return list_.ConstantEngine(room).WriteConstRam(OffsetOf(table) + byteOffset, values);
  list_.Main(room).WriteData(MemoryOf(table) + byteOffset, values, pm4::Stage::Prefetcher);
}

void UserData::CopyTable(Table table, GpuAddress copy, u32 bytes) {
  if (list_.UsesConstantEngine()) {
    list_.ConstantEngine().DumpConstRam(OffsetOf(table), bytes / kDwordBytes, copy);
  } else {
    list_.CopyGpuData(copy, MemoryOf(table), bytes, pm4::Stage::Prefetcher);
  }
}

// Each dump gets new memory, because earlier draws may still be reading the previous copy. The
// size must be a whole number of dwords.
GpuAddress UserData::DumpTable(Table table, u32 bytes) {
  const GpuAddress copy = list_.Embed(bytes / kDwordBytes).address;
  CopyTable(table, copy, bytes);
  return copy;
}

void UserData::DumpSpillTable(PipelineStage stage) {
  const HwlZuDescriptorLayout* layout = state_.layouts[stage];
  if (!layout || layout->SpillTableBytes() == 0) return;
  SetAddress(stage, layout->PlacementOf(kSpillTablePlacement),
             DumpTable(SpillTableOf(stage), layout->SpillTableBytes()));
}

void UserData::CommitGraphicsTables(const HwlZuGfxPso& pipeline) {
  constexpr u32 kComputeBit = BitOf(SpillTableOf(PipelineStage::Compute));
  const u32 dirty = state_.dirtyTables;
  // Compute's spill table is left to CommitComputeTables, and its bit survives the reset below.
  if ((dirty & ~kComputeBit) == 0) return;

  bool dumped = false;
  const auto commit = [&](Table table, u32 bytes, PipelineStage stage, u32 index) {
    const Placement& placement = LayoutOf(stage, pipeline).PlacementOf(index);
    if (!placement.IsPlaced()) return;
    SetAddress(stage, placement, DumpTable(table, bytes));
    dumped = true;
  };
  if (dirty & BitOf(Table::VertexBuffers)) {
    state_.vertexTableBytes = pipeline.VertexBufferCount() * sizeof(BufferDescriptor);
    commit(Table::VertexBuffers, state_.vertexTableBytes, PipelineStage::Vertex, kVertexBufferTablePlacement);
  }
  // If the pipeline does not stream out, the dirty bit is still dropped below. That loses nothing,
  // as FollowPipeline sets it again for the next pipeline.
  if ((dirty & BitOf(Table::StreamOut)) && pipeline.StreamOutput().isUsed) {
    commit(Table::StreamOut, kStreamOutTableBytes, pipeline.StreamOutput().stage, kStreamOutTablePlacement);
  }
  // These come last, as they may hold the addresses above.
  const u32 spills = state_.dirtyTables & LowMask(kGraphicsStageCount);
  // `spills` comes from state_ and not from `dirty`, since SetAddress may just have written a
  // table's address into a spill table and marked it.
  for (u32 stage : SetBits(spills)) DumpSpillTable(PipelineStage(stage));

  state_.dirtyTables &= kComputeBit;
  if (dumped || spills) AwaitDumps();
}

void UserData::CommitComputeTables() {
  constexpr u32 kComputeBit = BitOf(SpillTableOf(PipelineStage::Compute));
  if (!(state_.dirtyTables & kComputeBit)) return;
  state_.dirtyTables &= ~kComputeBit;
  DumpSpillTable(PipelineStage::Compute);
  AwaitDumps();
}

void UserData::AwaitDumps() {
  if (!list_.UsesConstantEngine()) {
    // Without the constant engine the copies are written through memory, so shaders could
    // otherwise read stale cache contents.
    return list_.Main().SyncCaches(list_.IsCompute(), pm4::CacheAction::Scalar | pm4::CacheAction::Shared);
  }
  // The draw engine waits until the constant engine's counter is ahead of its own. Every increment
  // must be answered after the draw, or the next wait would find the counter already ahead and let
  // the draw read an unfinished dump.
  ++state_.counterDepth;
  list_.ConstantEngine().IncrementConstCounter();
  list_.Main().WaitOnConstCounter();
}

void UserData::BalanceCounters() {
  // The depth can exceed one, for example when AwaitDumps ran for generated commands as well as
  // for a commit.
  for (; state_.counterDepth > 0; --state_.counterDepth) list_.Main().IncrementDrawCounter();
}

}  // namespace qor
