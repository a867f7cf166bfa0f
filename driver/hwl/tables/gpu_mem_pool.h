// Gives shaders their descriptor tables: whenever a table has changed, a fresh block of GPU memory gets a copy of it.
#pragma once

#include "driver/hwl/tables/allocation_ring.h"
#include "driver/hwl/tables/resource_table.h"
#include "driver/pm4/registers.h"

namespace qor {

class HwlCmdBuffer;

struct TableServices {
  HwlCmdBuffer& stream;
  HwlResourceTable& table;
  HwlAllocationRing& ring;
};

// The blocks of one table. A mask has a bit for each slot; for views, for each pair of slots.
class GpuMemPool {
 public:
  GpuMemPool(const TableServices& services, TableKind kind)
      : services_(services), kind_(kind), cursor_(services.ring) {}

  // Takes a new block if a required slot is among those that changed, and takes those out of `pending`. False, with
  // them still pending, when a new block was needed and could not be had or filled.
  bool Prepare(u64 required, u64& pending);
  // After a failure, which the runtime is told of, the table stays where it was.
  bool Acquire(u64 mask);

  // Its two dwords, which stay where they are for user-data lists to point at.
  std::span<const u32, 2> Address() const { return address_; }
  const RingBlock& Block() const { return block_; }
  void WriteAddress(pm4::ShReg first) const;
  void ReferenceInStream();
  // The block must be referenced again before it is next used.
  void MarkDirty() { dirty_ = true; }
  bool IsDirty() const { return dirty_; }

 private:
  u32 EntriesFor(u64 mask) const;
  u32 SlotsPerBit() const;
  std::optional<RingBlock> TakeBlock(u32 bytes);

  const TableServices services_;
  const TableKind kind_;
  HwlAllocationCursor cursor_;
  RingBlock block_;
  u32 entryCount_ = 0;  // never shrinks
  std::array<u32, 2> address_{};
  bool dirty_ = false;
};

inline constexpr u32 kStageTableCount = ToUnderlying(TableType::FragmentMasks) + 1;
using TableMasks = std::array<u64, kStageTableCount>;

// What a shader wants in its user-data registers.
struct UserDataUsage {
  struct Write {
    pm4::ShReg first;
    std::span<const u32> values;
    std::optional<TableType> table;  // whose pool is prepared before the values are read
  };
  struct DeviceTable {
    pm4::ShReg first;
    const GpuMemPool* pool;
  };
  struct CounterRange {
    pm4::ShReg reg;
    u32 base;  // of the stage's append counters
  };

  TableMasks required{};
  std::span<const Write> writes;
  std::optional<u64> vertexBuffers;  // those that the fetch code reads
  std::optional<CounterRange> counters;
  std::span<const DeviceTable> deviceTables;
};

// The pools of one stage: the first `poolCount` of its tables.
class GpuMemPoolSet {
 public:
  GpuMemPoolSet(const TableServices& services, StageCode stage, u32 poolCount);

  GpuMemPool& Pool(TableType type) { return *pools_[ToUnderlying(type)]; }
  // Null for a table that the stage does not have.
  GpuMemPool* Find(TableType type) {
    const u32 index = ToUnderlying(type);
    return index < pools_.size() && pools_[index] ? &*pools_[index] : nullptr;
  }
  // False when a table that the program reads could not be placed: the program must not run.
  bool WriteUserData(TableMasks& pending, const UserDataUsage& usage);
  void MarkAllDirty();

 private:
  HwlCmdBuffer& stream_;
  std::array<std::optional<GpuMemPool>, kStageTableCount> pools_;
};

}  // namespace qor
