// The descriptors and values that a shader uses, and where in its user data each of them is found.
//
// There is a table for each kind, with an entry for each resource number; the entry of a constant buffer has a slot
// for each vector. Any of the three can be what is placed: the table's address, one descriptor, or some constants.
#pragma once

#include <array>

#include "compiler/core/arena_vector.h"
#include "compiler/machine/ir/user_data_id.h"

namespace qor::sc {

class SCMachineInst;

inline constexpr u32 kAddressDwords = 2;
inline constexpr u32 kBufferDescriptorDwords = 4;
inline constexpr u32 kImageDescriptorDwords = 8;

enum class UsageKind : u8 {
  Resource = 0,
  Sampler = 1,
  Uav = 2,
  ExtendedResource = 3,
  ConstantBuffer = 4,
  GdsCounterRange = 5,
  GdsMemoryRange = 6,
  FetchShader = 7,
  VertexBuffer = 8,
  StreamOut = 9,
  GwsBase = 10,
  Table = 11,  // The tables in memory that hold other records, by their ids.
  BoolConstant = 12,
  RingTable = 13,  // The driver's descriptors of scratch memory and the rings.
  GeometryLdsSize = 14,
  DrawValue = 15,
  DescriptorBlock = 16,  // The descriptors of the driver's own constant buffers.
  TableBound = 17,       // By the number of the table: where the heap that holds it ends.
};
inline constexpr u32 kNumUsageKinds = 18;

struct UsageKindInfo {
  UserDataId tableId;     // When the address of the whole table is passed.
  UserDataId slotId;      // When single entries are.
  UserDataId twoLevelId;  // When the address of the table's address is.
  u32 entryDwords;        // Of the table as a piece of user data.
  u32 descriptorDwords;
};
const UsageKindInfo& InfoOf(UsageKind kind);
u32 KindDescriptorDwords(const SCChipInfo& chip, UsageKind kind);

struct SCUsageRecord {
  // What is not used on its own is reached through its parent.
  bool IsUsed() const { return used || (parent && parent->IsUsed()); }
  UserDataId GetEntryId() const { return used || !parent ? entryId : parent->GetEntryId(); }
  // The record is the descriptor or value itself, and not the address of a table of them.
  bool IsDirect() const { return IsUsed() && IsSlotId(GetEntryId()); }
  bool IsInRegisters() const { return ownerTable == 0; }
  // Also sets the alignment that registers need for that size.
  void SetSize(u32 dwords) {
    size = dwords;
    alignment = std::min(dwords, 4u);
  }

  SCUsageRecord* parent = nullptr;
  u32 number = 0;                 // Within the parent.
  SCMachineInst* inst = nullptr;  // Defines the value of a record in registers.
  UserDataId entryId = UserDataId::None;
  u32 alignment = 0;
  u32 size = 0;        // In dwords.
  u32 offset = 0;      // The first register, or the dword in the owning table.
  u32 ownerTable = 0;  // The number of an entry of UsageKind::Table; 0 for the registers.
  bool used = false;
  bool placed = false;
  bool isBufferDescriptor = false;  // The table is given by a buffer descriptor, and not by an address.
  bool isMarked = false;            // The same holds for the second level of a two-level table.
};

struct SCUsageSlot : SCUsageRecord {
  u32 firstDword = 0;
  bool isUserConstant = false;  // One of the float constant registers.
};

struct SCUsageEntry : SCUsageRecord {
  explicit SCUsageEntry(SCArena& arena) : slots(arena) {}

  SCUsageSlot* FindSlot(u32 index) const;
  SCUsageSlot& GetSlot(u32 index);

  u32 clientIndex = 0;                // Under a range layout: the first register of the range.
  bool isUnbounded = false;           // Under a range layout: the range has no end, so only its table's bound holds it.
  bool isWhole = false;               // Read at indices that are not known.
  SCArenaVector<SCUsageSlot*> slots;  // By number.
};

struct SCUsageTable : SCUsageRecord {
  SCUsageTable(SCArena& arena, UsageKind kind) : kind(kind), entries(arena) {}

  SCUsageEntry* FindEntry(u32 entryNumber) const;
  SCUsageEntry& GetEntry(u32 entryNumber);
  // By place in `entries`, which is the order of the numbers. Null past the last one, where `entries` does not grow:
  // a null among them would stop the search by number.
  SCUsageEntry* EntryAt(u32 position) const { return position < entries.size() ? entries[position] : nullptr; }

  UsageKind kind;
  bool isForced = false;                 // Indexed at run time, so its entries cannot be passed one by one.
  SCArenaVector<SCUsageEntry*> entries;  // By number.
};

// Find gives null for what does not exist; Get makes it.
class SCUsageTables {
 public:
  explicit SCUsageTables(SCArena& arena) : arena_(arena) {}

  SCUsageTable* Find(UsageKind kind) const { return tables_[ToUnderlying(kind)]; }
  SCUsageTable& Get(UsageKind kind);
  SCUsageEntry* FindEntry(UsageKind kind, u32 number) const {
    return Find(kind) ? Find(kind)->FindEntry(number) : nullptr;
  }
  SCUsageEntry& GetEntry(UsageKind kind, u32 number) { return Get(kind).GetEntry(number); }
  // By kind, with nulls.
  const std::array<SCUsageTable*, kNumUsageKinds>& All() const { return tables_; }

 private:
  SCArena& arena_;
  std::array<SCUsageTable*, kNumUsageKinds> tables_{};
};

}  // namespace qor::sc
