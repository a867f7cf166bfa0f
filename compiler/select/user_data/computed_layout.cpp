// The compiler's own layout of the user data, for a client that gives none.
//
// A descriptor is best passed itself. Where there is no room for all of them, the largest kinds are passed as the
// address of their table. What the registers cannot take goes to the spill table.
#include "compiler/select/hardware_inputs.h"
#include "compiler/select/user_data/layout.h"

namespace qor::sc {
namespace {

using enum UsageKind;

constexpr u32 kSpillTable = 1;

// These take the first registers, in this order.
constexpr UsageKind kLeadingKinds[] = {FetchShader, VertexBuffer, RingTable, StreamOut};
constexpr UsageKind kSingleValueKinds[] = {GdsCounterRange, GdsMemoryRange, GwsBase, GeometryLdsSize};
// By their claim to registers.
constexpr UsageKind kDescriptorKinds[] = {Resource, Sampler, Uav, ConstantBuffer, ExtendedResource, DrawValue};

class LayoutPlanner {
 public:
  explicit LayoutPlanner(SCSelector& s)
      : s_(s),
        limit_(s.isa.GetUserDataRegisterLimit()),
        dwords_(s.chip.firstUserDataRegister),
        end_(s.chip.firstUserDataRegister),
        tables_(s.arena),
        listed_(s.arena) {}

  void Run() {
    AddFixedRecords();
    for (const UsageKind kind : kDescriptorKinds) {
      if (SCUsageTable* const table = s_.usage.Find(kind)) Estimate(*table);
    }
    if (const SCUsageTable* booleans = s_.usage.Find(BoolConstant))
      Count(booleans->entries.size(), booleans->entries.size());
    for (SCUsageTable* const table : s_.usage.All()) {
      if (table) tables_.push_back(table);
    }
    if (!FitsRegisters() && CanSpill(SCLayoutFlag::DescriptorsInSpillTable | SCLayoutFlag::TablesInSpillTable)) {
      AddSpillTable();
    }
    PassLargestKindsByAddress();
    for (SCUsageTable* const table : tables_) Decide(*table);

    PlaceLeadingRecords();
    ListRegisterRecords();
    PackRegisters();
    PlaceRestInMemory();
  }

 private:
  bool Allows(SCLayoutFlag flag) const { return s_.chip.layoutFlags.Has(flag); }
  bool CanSpill(Flags<SCLayoutFlag> what) const {
    return s_.chip.layoutFlags.HasAny(what) && s_.chip.userData.tableEntryCount != 0;
  }
  u32 SizeOf(const SCUsageTable& table, const SCUsageEntry& entry) const {
    return entry.size != 0 ? entry.size : KindDescriptorDwords(s_.chip, table.kind);
  }
  u32 TotalOf(const SCUsageTable& table) const {
    u32 total = table.entries.empty() ? table.size : 0;
    for (const SCUsageEntry* entry : table.entries) total += SizeOf(table, *entry);
    return total;
  }
  [[noreturn]] void Overflow() const { s_.compiler.Fail(SCError::UserDataOverflow); }

  // ---- How each kind is passed

  void Count(u32 dwords, u32 records) {
    dwords_ += dwords;
    records_ += records;
  }

  static void Use(SCUsageRecord& record, UserDataId id, u32 size) {
    record.entryId = id;
    record.used = true;
    record.SetSize(size);
  }

  void UseWhole(SCUsageTable& table, UserDataId id) {
    Use(table, id, InfoOf(table.kind).entryDwords);
    Count(table.size, 1);
  }

  // A single float constant is passed in place of its buffer.
  static bool IsOneConstant(const SCUsageEntry& entry) {
    return entry.slots.size() == 1 && !entry.isWhole && entry.slots.front()->isUserConstant;
  }

  void UseEntries(SCUsageTable& table) const {
    for (SCUsageEntry* const entry : table.entries) {
      Use(*entry, IsOneConstant(*entry) ? UserDataId::Constants : InfoOf(table.kind).slotId, SizeOf(table, *entry));
    }
    Use(table, InfoOf(table.kind).slotId, 0);
  }

  void AddFixedRecords() {
    if (s_.Stage() == SCStage::Geometry && s_.target.GeometryRingsInLds()) s_.usage.Get(GeometryLdsSize);
    const bool usesRings = s_.Stage() == SCStage::Geometry || s_.Stage() == SCStage::Hull ||
                           s_.Stage() == SCStage::Domain || s_.target.RunsAsExportStage();
    if (usesRings || MayNeedScratch(s_) || s_.builder.ScratchEnd() != 0 || s_.usage.Find(ExtendedResource) ||
        s_.usage.Find(FetchShader)) {
      s_.usage.Get(RingTable);
    }
    for (const UsageKind kind : kLeadingKinds) {
      if (SCUsageTable* const table = s_.usage.Find(kind)) UseWhole(*table, InfoOf(kind).tableId);
    }
    for (const UsageKind kind : kSingleValueKinds) {
      if (SCUsageTable* const table = s_.usage.Find(kind)) UseWhole(*table, InfoOf(kind).slotId);
    }
  }

  bool HasTwoLevels(UsageKind kind) const {
    return (kind == Resource && Allows(SCLayoutFlag::TwoLevelResourceTable)) ||
           (kind == Uav && Allows(SCLayoutFlag::TwoLevelUavTable)) ||
           (kind == ExtendedResource && Allows(SCLayoutFlag::TwoLevelExtendedResourceTable));
  }

  // Decides at once if the client leaves only one way.
  void Estimate(SCUsageTable& table) {
    const UsageKindInfo& info = InfoOf(table.kind);
    const bool mayPassEntries = !table.isForced && info.slotId != UserDataId::None &&
                                (Allows(SCLayoutFlag::DescriptorsInRegisters) ||
                                 CanSpill(SCLayoutFlag::DescriptorsInSpillTable) || info.tableId == UserDataId::None);
    const bool mayPassTable = info.tableId != UserDataId::None &&
                              (Allows(SCLayoutFlag::TablesInRegisters) || CanSpill(SCLayoutFlag::TablesInSpillTable));
    if (HasTwoLevels(table.kind)) return UseWhole(table, info.twoLevelId);
    if (!mayPassEntries) return UseWhole(table, info.tableId);
    Count(TotalOf(table), table.entries.size());
    if (!mayPassTable) UseEntries(table);
  }

  bool FitsRegisters() const {
    // Also the records that are fixed already: the client may bar either form from the registers.
    const auto isBarred = [&](const SCUsageTable* table) {
      if (!table->used || table->kind > DescriptorBlock) return false;
      if (IsSlotId(table->entryId)) return !Allows(SCLayoutFlag::DescriptorsInRegisters);
      return IsTableId(table->entryId) && !Allows(SCLayoutFlag::TablesInRegisters);
    };
    return dwords_ <= limit_ && std::ranges::none_of(tables_, isBarred);
  }

  void AddSpillTable() {
    spillTable_ = &s_.usage.GetEntry(Table, kSpillTable);
    Use(*spillTable_, UserDataId::Table, kAddressDwords);
    Count(kAddressDwords, 1);
  }

  bool FitsAnywhere() const {
    const SCUserDataLayout& client = s_.chip.userData;
    return dwords_ <= limit_ + (spillTable_ ? client.tableBytes / 4 : 0) &&
           records_ <= client.registerEntryCount + (spillTable_ ? client.tableEntryCount : 0);
  }

  void PassLargestKindsByAddress() {
    while (!FitsAnywhere()) {
      SCUsageTable* largest = nullptr;
      for (SCUsageTable* const table : tables_) {
        if (table->used || InfoOf(table->kind).tableId == UserDataId::None) continue;
        if (TotalOf(*table) > (largest ? TotalOf(*largest) : 0)) largest = table;
      }
      if (!largest) return;
      dwords_ -= TotalOf(*largest);
      records_ -= largest->entries.size();
      UseWhole(*largest, InfoOf(largest->kind).tableId);
    }
  }

  void Decide(SCUsageTable& table) {
    if (table.used) return;
    const UserDataId tableId = InfoOf(table.kind).tableId;
    const bool entriesHavePlace =
        Allows(SCLayoutFlag::DescriptorsInRegisters) || (spillTable_ && Allows(SCLayoutFlag::DescriptorsInSpillTable));
    if (tableId == UserDataId::None || (entriesHavePlace && !table.entries.empty())) return UseEntries(table);
    Use(table, tableId, InfoOf(table.kind).entryDwords);
  }

  // ---- Where it goes

  void PlaceInRegisters(SCUsageRecord& record, u32 first) {
    if (first + record.size > limit_ || ++placedRecords_ > s_.chip.userData.registerEntryCount) Overflow();
    record.offset = first;
    record.placed = true;
    end_ = std::max(end_, first + record.size);
  }

  void PlaceLeadingRecords() {
    for (const UsageKind kind : kLeadingKinds) {
      if (SCUsageTable* const table = s_.usage.Find(kind)) PlaceInRegisters(*table, AlignUp(end_, table->alignment));
    }
  }

  // What holds the value of an entry.
  static SCUsageRecord& HolderOf(SCUsageEntry& entry) {
    if (entry.entryId == UserDataId::Constants) return *entry.slots.front();
    return entry;
  }

  void ListRegisterRecords() {
    u32 total = end_;
    const auto list = [&](SCUsageRecord& record) {
      if (total + record.size > limit_) return false;
      total += record.size;
      listed_.push_back(&record);
      return true;
    };
    if (spillTable_ && !list(*spillTable_)) Overflow();
    for (const UsageKind kind : kSingleValueKinds) {
      if (SCUsageTable* const table = s_.usage.Find(kind); table && !list(*table)) Overflow();
    }
    for (const UsageKind kind : kDescriptorKinds) {
      SCUsageTable* const table = s_.usage.Find(kind);
      if (table && IsTableId(table->entryId) && Allows(SCLayoutFlag::TablesInRegisters) && !list(*table)) break;
    }
    for (SCUsageTable* const table : tables_) {
      if (!IsSlotId(table->entryId)) continue;
      if (!Allows(SCLayoutFlag::DescriptorsInRegisters) && InfoOf(table->kind).tableId != UserDataId::None) continue;
      if (table->entries.empty()) {
        ListEntrylessTable(*table, total);
        continue;
      }
      for (SCUsageEntry* const entry : table->entries) {
        if (!list(HolderOf(*entry))) break;
      }
    }
  }

  // A table of values that has no entries is one value itself, which goes to the registers whatever room is left: what
  // finds no gap there goes to the spill table.
  void ListEntrylessTable(SCUsageTable& table, u32& total) {
    if (table.placed || std::ranges::find(listed_, &table) != listed_.end()) return;
    table.SetSize(KindDescriptorDwords(s_.chip, table.kind));
    total += table.size;
    listed_.push_back(&table);
  }

  // The strictest alignment first. A record that finds no gap at its own alignment tries again at the looser ones;
  // what finds none at all is left to the spill table.
  void PackRegisters() {
    SCBitVector taken(s_.arena, std::max(limit_, end_));
    taken.SetRangeWords(0, end_);
    for (const u32 alignment : {4u, 2u, 1u}) {
      for (SCUsageRecord* const record : listed_) {
        if (record->placed || std::max(record->alignment, 1u) < alignment) continue;
        u32 first = 0;
        while (first + record->size <= limit_ && !taken.IsRangeFree(first, record->size)) first += alignment;
        if (first + record->size > limit_) continue;
        taken.SetRangeWords(first, record->size);
        PlaceInRegisters(*record, first);
      }
    }
    if (spillTable_ && !spillTable_->placed) Overflow();
  }

  // Where the client lets tables spill, a table of tables is read from the spill table, also where the registers
  // had room for its address. Without a spill table nothing would reach it there, so it keeps its registers.
  bool GoesToSpillTable(const SCUsageTable& table) const {
    return spillTable_ && IsTwoLevelTableId(table.entryId) && table.IsInRegisters() &&
           Allows(SCLayoutFlag::TablesInSpillTable);
  }

  void PlaceRestInMemory() {
    u32 offset = 0;
    const auto place = [&](SCUsageRecord& record) {
      if (record.placed || record.size == 0) return;
      if (!spillTable_ || 4 * (offset + record.size) > s_.chip.userData.tableBytes) Overflow();
      record.ownerTable = kSpillTable;
      record.offset = std::exchange(offset, offset + record.size);
      record.placed = true;
    };
    for (SCUsageTable* const table : tables_) {
      if (GoesToSpillTable(*table)) table->placed = false;
      place(*table);
    }
    for (SCUsageTable* const table : tables_) {
      if (!IsSlotId(table->entryId)) continue;
      for (SCUsageEntry* const entry : table->entries) place(HolderOf(*entry));
    }
  }

  SCSelector& s_;
  const u32 limit_;
  u32 dwords_;  // With everything that may be passed itself so passed.
  u32 records_ = 0;
  u32 end_;  // Of the registers that are placed.
  u32 placedRecords_ = 0;
  SCArenaVector<SCUsageTable*> tables_;  // By kind, without that of the spill table.
  SCArenaVector<SCUsageRecord*> listed_;
  SCUsageEntry* spillTable_ = nullptr;
};

}  // namespace

void ComputeLayout(SCSelector& s) { LayoutPlanner(s).Run(); }

}  // namespace qor::sc
