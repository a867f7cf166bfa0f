#include "driver/hwl/tables/gpu_mem_pool.h"

#include "driver/device/core_device.h"
#include "driver/hwl/cmd_buffer.h"
#include "driver/services/ddi_device.h"
#include "driver/services/settings/settings_block.h"
#include "platform/thread.h"

namespace qor {
namespace {

constexpr u32 kTableAlignment = 64;
constexpr u32 kTableCopyDwords = 5;

}  // namespace

// A required slot that changed takes a new block, which holds every entry up to the highest slot that has ever been
// asked for: a slot that is not pending was copied into a block before, and the blocks never shrink. The changed slots
// stay pending until a block holds them.
bool GpuMemPool::Prepare(u64 required, u64& pending) {
  const u64 need = pending & required;
  if (need != 0) {
    if (!Acquire(need)) return false;
    pending &= ~need;
  } else if (dirty_ && required != 0) {
    services_.stream.Reserve(0, HwlCmdBuffer::kReferenceEntries);
    ReferenceInStream();
  }
  return true;
}

u32 GpuMemPool::SlotsPerBit() const {
  return kind_.type == TableType::Views || kind_.type == TableType::FragmentMasks ? 2 : 1;
}

u32 GpuMemPool::EntriesFor(u64 mask) const {
  const u32 all = services_.table.EntryCount(kind_);
  if (!services_.stream.Device().Settings().trimTablesToUsedSlots) return all;
  return std::min(std::max({entryCount_, (Log2(mask) + 1) * SlotsPerBit(), 1u}), all);
}

// The ring's memory comes free as the GPU finishes what has been submitted, and other memory as it is released: what
// the stream holds is submitted, and the pool asks again until the settings' time runs out. A time of 0 asks once.
std::optional<RingBlock> GpuMemPool::TakeBlock(u32 bytes) {
  std::optional<RingBlock> block = cursor_.Allocate(bytes, kTableAlignment);
  if (block) return block;
  services_.stream.FlushAlways(FlushReason::PoolExhausted);
  QpcTimeout timeout;
  (void)timeout.Start(services_.stream.Device().Settings().poolWaitTimeoutMs);
  while (!timeout.Expired()) {
    platform::Sleep(0);
    if ((block = cursor_.Allocate(bytes, kTableAlignment))) break;
  }
  return block;
}

// A block that is taken is the pool's from then on, also when the table cannot be copied into it; the slots that it
// was to hold then stay pending, so that the next program that reads them takes another. Without a block the table
// stays where it was, and nothing is copied over what the GPU may still read.
bool GpuMemPool::Acquire(u64 mask) {
  const u32 count = EntriesFor(mask);
  // Shaders load an entry as a power of two of bytes.
  const u32 entrySize = services_.table.EntrySize(kind_);
  const std::optional<RingBlock> block = TakeBlock((count - 1) * entrySize + std::bit_ceil(entrySize));
  if (!block) {
    services_.stream.Device().Device().SetError(HResult::OutOfMemory);
    return false;
  }
  entryCount_ = count;
  if (block->allocation != block_.allocation) dirty_ = true;
  block_ = *block;
  const GpuAddress address = block_.allocation->GetGpuAddress() + block_.offset;
  address_ = {Low32(address), High32(address)};
  if (dirty_) {
    services_.stream.Reserve(kTableCopyDwords, HwlCmdBuffer::kReferenceEntries);
    ReferenceInStream();
  }
  const bool copied = services_.table.ReadEntries(kind_, 0, count, *block_.allocation, block_.offset);
  // A buffer begun for the copy's own packet has every pool dirty, and references none of their blocks yet.
  if (dirty_) {
    services_.stream.Reserve(0, HwlCmdBuffer::kReferenceEntries);
    ReferenceInStream();
  }
  if (copied) return true;
  services_.stream.Device().Device().SetError(HResult::OutOfMemory);
  return false;
}

void GpuMemPool::WriteAddress(pm4::ShReg first) const {
  if (block_.allocation) services_.stream.SetShRegs(first, address_);
}

void GpuMemPool::ReferenceInStream() {
  services_.stream.AddAllocationReference(block_.allocation, {.kind = ReferenceKind::Table,
                                                              .secondKind = ReferenceKind::TableHigh,
                                                              .address = Make64(address_[0], address_[1]),
                                                              .subStream = SubStream::Constant});
  dirty_ = false;
}

GpuMemPoolSet::GpuMemPoolSet(const TableServices& services, StageCode stage, u32 poolCount) : stream_(services.stream) {
  for (u32 i = 0; i < poolCount; ++i) pools_[i].emplace(services, TableKind::Of(stage, TableType(i)));
}

bool GpuMemPoolSet::WriteUserData(TableMasks& pending, const UserDataUsage& usage) {
  constexpr BitField kCounterBytes{0, 16}, kCounterBase{16, 16};
  constexpr u32 kCounterRangeBytes = 256;
  const auto prepare = [&](TableType type, u64 required) {
    return Pool(type).Prepare(required, pending[ToUnderlying(type)]);
  };

  if (usage.vertexBuffers && !prepare(TableType::VertexBuffers, *usage.vertexBuffers)) return false;
  for (const UserDataUsage::Write& write : usage.writes) {
    if (write.table && !prepare(*write.table, usage.required[ToUnderlying(*write.table)])) return false;
    stream_.SetShRegs(write.first, write.values);
  }
  if (usage.counters) {
    stream_.SetShReg(usage.counters->reg, kCounterBase(usage.counters->base) | kCounterBytes(kCounterRangeBytes));
  }
  for (const UserDataUsage::DeviceTable& table : usage.deviceTables) table.pool->WriteAddress(table.first);
  return true;
}

void GpuMemPoolSet::MarkAllDirty() {
  for (std::optional<GpuMemPool>& pool : pools_) {
    if (pool) pool->MarkDirty();
  }
}

}  // namespace qor
