// The layout of the descriptor image, and keeping the constant RAM equal to it.
#include "driver/hwl/tables/resource_table.h"

#include "driver/hwl/hwl_device.h"
#include "driver/services/adapter.h"
#include "driver/services/ddi_device.h"
#include "driver/services/settings/settings_block.h"

namespace qor {
namespace {

using enum TableType;

constexpr u32 kBufferDescriptorBytes = 16;
constexpr u32 kRamTransferDwords = 5;
constexpr u32 kCounterDwords = 2;
// Room for the packets of DumpAll: 4 dwords for the wait and the increment, 7 for the transfer and
// the counter write, and 2 references. A packet added to DumpAll needs its room added here.
constexpr StreamRoom kDumpRoom{{2 * kCounterDwords, kRamTransferDwords + kCounterDwords}, 2};

// Relies on the order of TableType: the types with a table for each stage come before Rings.
bool IsPerStage(TableType type) { return type < Rings; }

bool HasTable(StageCode stage, TableType type) {
  if (type == VertexBuffers) return stage == StageCode::Vertex;
  return type != FragmentMasks || stage == StageCode::Pixel || stage == StageCode::Compute;
}

}  // namespace

// Without a constant engine savedRam_ stays null, and that null is what later sends ReadEntries
// down the CPU path and makes DumpAll do nothing. The closing room is set aside here so that
// DumpAll still fits when a graphics buffer is nearly full.
HResult HwlResourceTable::Init() {
  if (!image_.Resize(ComputeLayout() / sizeof(u32))) return HResult::OutOfMemory;
  if (!device_.Commands().HasConstantEngine()) return HResult::Ok;

  ramDwords_ = device_.Device().GetAdapter().Chip().registers.constantRamSize / sizeof(u32);
  savedRam_ =
      CreateAllocation(device_.Memory(), {.size = ramDwords_ * sizeof(u32),
                                          .alignment = 64,
                                          .segments = UnpackSegmentList(device_.Settings().constantRamSegments)});
  if (!savedRam_) return HResult::OutOfMemory;
  device_.Commands().AddClosingRoom(StreamMode::Graphics, kDumpRoom);
  return HResult::Ok;
}

u32 HwlResourceTable::EntrySize(TableKind kind) const {
  // The last test takes in both UAV types, which stand at the end of the enum. A new type added
  // after them would count as an image table too.
  const bool holdsImages = kind.type == Views || kind.type == FragmentMasks || kind.type >= GraphicsUavs;
  if (!holdsImages) return kBufferDescriptorBytes;
  return device_.Settings().shortImageDescriptors ? 28 : 32;
}

u32 HwlResourceTable::EntryCount(TableKind kind) const {
  switch (kind.type) {
    case ConstantBuffers: return kConstantBufferSlots;
    case Views: return 128;
    case Samplers: return 16;
    case VertexBuffers: return kVertexBufferSlots;
    case FragmentMasks: return device_.Settings().msaaLoadResourceLimit;
    case Rings: return 11;
    case StreamOutBuffers: return kStreamOutSlots;
    case GraphicsUavs:
    case ComputeUavs: return 64;
  }
  // Reached by a value between the enumerators, such as 5; a count of 0 makes every slot out of
  // range.
  return 0;
}

// Packs the tables end to end and notes where each begins, in bytes. With 32-byte images the first
// stage has its constant buffers at 0 (20 * 16 = 320 bytes), its views at 320 (128 * 32 = 4096)
// and its samplers at 4416. Sizes and counts depend on settings, so those must not change once the
// offsets are taken.
u32 HwlResourceTable::ComputeLayout() {
  u32 size = 0;
  const auto place = [&](TableKind kind) {
    offsets_[ToUnderlying(kind.stage)][ToUnderlying(kind.type)] = size;
    size += EntrySize(kind) * EntryCount(kind);
  };
  for (StageCode stage : kStagesInPipelineOrder) {
    for (TableType type : {ConstantBuffers, Views, Samplers, VertexBuffers, FragmentMasks}) {
      if (HasTable(stage, type)) place({type, stage});
    }
  }
  for (TableType type : {Rings, StreamOutBuffers, GraphicsUavs, ComputeUavs}) place({type});
  return size;
}

// Device-wide tables are filed under the zero stage, so any stage given with them is replaced
// before the lookup.
u32 HwlResourceTable::OffsetOf(TableKind kind, u32 slot) const {
  assert(HasTable(kind.stage, kind.type) && slot < EntryCount(kind));
  const StageCode stage = IsPerStage(kind.type) ? kind.stage : StageCode{};
  return offsets_[ToUnderlying(stage)][ToUnderlying(kind.type)] + slot * EntrySize(kind);
}

void HwlResourceTable::WriteEntries(TableKind kind, u32 slot, std::span<const u32> entries) {
  assert(entries.size_bytes() <= (EntryCount(kind) - slot) * EntrySize(kind));
  const u32 offset = OffsetOf(kind, slot);
  // The same byte offset serves the image and the constant RAM. Writing both together is what lets
  // ReadEntry answer from the CPU copy while DumpConstRam takes the GPU's.
  std::ranges::copy(entries, &image_[offset / sizeof(u32)]);
  device_.Commands().WriteConstRam(offset, entries);
}

HResult HwlResourceTable::ReadEntry(const EntryQuery& query, std::span<u32, kMaxQueriedDwords + 1> out) const {
  constexpr HResult kEntryTooLarge = HResult(0x80020013);
  const bool compute = query.stage == StageCode::Compute;
  TableKind kind;
  u32 slot = query.slot;
  switch (query.table) {
    case QueryTable::FragmentMasks: kind = TableKind::Of(query.stage, FragmentMasks); break;
    case QueryTable::Samplers: kind = TableKind::Of(query.stage, Samplers); break;
    case QueryTable::ConstantBuffers: kind = TableKind::Of(query.stage, ConstantBuffers); break;
    case QueryTable::OutputUavs: kind = {compute ? ComputeUavs : GraphicsUavs}; break;
    case QueryTable::Rings:
      kind = {Rings};
      // The caller's slot is ignored for rings: the compute stage gets entry 1, any other stage
      // entry 0.
      slot = compute ? 1 : 0;
      break;
    default: return HResult::InvalidArg;
  }
  // Must precede OffsetOf, which indexes by stage and type. A query for the fragment masks of the
  // vertex stage, for example, ends here.
  if (ToUnderlying(query.stage) >= kStageCodeCount || !HasTable(kind.stage, kind.type) || slot >= EntryCount(kind))
    return HResult::InvalidArg;
  const u32 dwords = DivRoundUp(EntrySize(kind), u32(sizeof(u32)));
  out[0] = dwords;
  if (dwords > kMaxQueriedDwords) return kEntryTooLarge;
  std::copy_n(&image_[OffsetOf(kind, slot) / sizeof(u32)], dwords, out.begin() + 1);
  return HResult::Ok;
}

// With constant RAM the copy is a packet, done when the GPU reaches it, and this path reports no
// failure. Otherwise the CPU copies at once, so `destination` must hold nothing there that the GPU
// still reads.
bool HwlResourceTable::ReadEntries(TableKind kind, u32 slot, u32 count, GpuAllocation& destination, u32 offset) {
  const u32 source = OffsetOf(kind, slot);
  const u32 dwords = count * EntrySize(kind) / sizeof(u32);
  if (savedRam_) {
    device_.Commands().DumpConstRam({&destination, offset}, source, dwords);
    return true;
  }
  auto* mapping = static_cast<u32*>(destination.Map(kMapUnusedPart));
  if (!mapping) return false;
  std::copy_n(&image_[source / sizeof(u32)], dwords, mapping + offset / sizeof(u32));
  destination.Unmap();
  return true;
}

SubStream HwlResourceTable::LoadingSubStream() const {
  return device_.Commands().HasSubStream(SubStream::ConstantPreamble) ? SubStream::ConstantPreamble
                                                                      : SubStream::Constant;
}

// Must agree with LoadAll: the surface sync is written in either case, the RAM transfer only where
// there is constant RAM.
StreamRoom HwlResourceTable::LoadRoom() const {
  StreamRoom room{{pm4::kSurfaceSyncDwords}, 3};
  if (savedRam_) room.dwords[ToUnderlying(LoadingSubStream())] = kRamTransferDwords;
  return room;
}

void HwlResourceTable::LoadAll() {
  HwlCmdBuffer& stream = device_.Commands();
  if (savedRam_) stream.LoadConstRam(LoadingSubStream(), savedRam_.get(), ramDwords_);
  // Needed without constant RAM as well, since shaders read their tables from memory through the
  // scalar cache either way.
  stream.SurfaceSync(pm4::CacheAction::Scalar, pm4::Stage::Executor);
}

// The handshake keeps the buffer from finishing before the constant engine has.
void HwlResourceTable::DumpAll() {
  if (!savedRam_) return;
  HwlCmdBuffer& stream = device_.Commands();
  // Dwords 3 and 4 are the address within the five-dword dump packet, which is written next; no
  // other packet may come between.
  stream.AddAllocationReference(savedRam_.get(), {.kind = ReferenceKind::Table,
                                                  .secondKind = ReferenceKind::TableHigh,
                                                  .address = savedRam_->GetGpuAddress(),
                                                  .dwordOffset = 3,
                                                  .secondDwordOffset = 4,
                                                  .subStream = SubStream::Constant});
  stream.DumpConstRam({savedRam_.get()}, 0, ramDwords_);
  stream.WriteConstEngineCounter();
  stream.WaitConstEngineCounter();
  stream.IncrementConstEngineCounter();
}

}  // namespace qor
