// The usage tables, and what each kind of them is passed as.
#include "compiler/select/user_data/usage_tables.h"

namespace qor::sc {
namespace {

using enum UserDataId;

// clang-format off
constexpr UsageKindInfo kUsageKinds[kNumUsageKinds] = {
    {ResourceTable,         Resource,        TwoLevelResourceTable,         2, kImageDescriptorDwords},
    {SamplerTable,          Sampler,         None,                          2, 4},
    {UavTable,              Uav,             TwoLevelUavTable,              2, kImageDescriptorDwords},
    {ExtendedResourceTable, None,            TwoLevelExtendedResourceTable, 2, kImageDescriptorDwords},
    {ConstantBufferTable,   ConstantBuffer,  None,                          2, 4},
    {GdsCounterRange,       GdsCounterRange, None,                          1, 1},
    {GdsMemoryRange,        GdsMemoryRange,  None,                          1, 1},
    {FetchShader,           FetchShader,     None,                          2, 2},
    {VertexBufferTable,     None,            None,                          2, 4},
    {StreamOutTable,        None,            None,                          2, 4},
    {GwsBase,               GwsBase,         None,                          1, 1},
    {Table,                 Table,           None,                          2, 2},
    {None,                  BoolConstant,    None,                          1, 1},
    {RingTable,             None,            None,                          2, 2},
    {None,                  GeometryLdsSize, None,                          1, 1},
    {None,                  DrawValue,       None,                          1, 1},
    {DescriptorBlock,       None,            None,                          2, 2},
    {None,                  TableBound,      None,                          1, 1},
};
// clang-format on

template <typename Record>
u32 PositionOf(const SCArenaVector<Record*>& records, u32 number) {
  // The search relies on the records being in ascending order of number, which AddChild maintains.
  const auto isBefore = [&](const Record* record) { return record->number < number; };
  // Gives the first place whose number is not below the wanted one: among 1, 4 and 9, number 4
  // gives 1, 5 gives 2, and 10 gives 3, the size.
  return u32(std::partition_point(records.begin(), records.end(), isBefore) - records.begin());
}

template <typename Record>
Record* FindChild(const SCArenaVector<Record*>& records, u32 number) {
  const u32 position = PositionOf(records, number);
  // The bound is tested first, as the position can equal the size. A number that falls in a gap
  // lands on its successor and gives null.
  return position < records.size() && records[position]->number == number ? records[position] : nullptr;
}

// No duplicate check is made here: callers must have searched for the number first, or two records
// would share it.
template <typename Record>
Record& AddChild(SCUsageRecord& parent, SCArenaVector<Record*>& records, u32 number, Record* child) {
  child->parent = &parent;
  child->number = number;
  // Inserting in the middle shifts later records, so a position held across this call may name
  // another record; pointers to the records stay valid, as the vector holds only pointers.
  records.InsertAt(PositionOf(records, number), child);
  return *child;
}

}  // namespace

// The enumerator's value is the row index, so the rows of kUsageKinds must stay in the order of
// UsageKind.
const UsageKindInfo& InfoOf(UsageKind kind) { return kUsageKinds[ToUnderlying(kind)]; }

u32 KindDescriptorDwords(const SCChipInfo& chip, UsageKind kind) {
  const u32 dwords = InfoOf(kind).descriptorDwords;
  // The size of 8 is what selects the kinds affected: with the flag set Resource gives 7, while
  // Sampler keeps its 4.
  return dwords == kImageDescriptorDwords && chip.layoutFlags.Has(SCLayoutFlag::SevenDwordDescriptors) ? 7 : dwords;
}

SCUsageSlot* SCUsageEntry::FindSlot(u32 index) const { return FindChild(slots, index); }

SCUsageSlot& SCUsageEntry::GetSlot(u32 index) {
  // An existing slot is returned untouched, so a size changed after its creation is not reset.
  if (SCUsageSlot* const slot = FindSlot(index)) return *slot;
  SCUsageSlot& slot = AddChild(*this, slots, index, slots.Arena().New<SCUsageSlot>());
  // A slot is one vector of four dwords, and SetSize makes its alignment 4 as well.
  slot.SetSize(4);
  return slot;
}

SCUsageEntry* SCUsageTable::FindEntry(u32 entryNumber) const { return FindChild(entries, entryNumber); }

SCUsageEntry& SCUsageTable::GetEntry(u32 entryNumber) {
  if (SCUsageEntry* const entry = FindEntry(entryNumber)) return *entry;
  // The new entry has size 0 until something sets it, unlike a new slot. It receives the same
  // arena, from which its own slots are later made.
  return AddChild(*this, entries, entryNumber, entries.Arena().New<SCUsageEntry>(entries.Arena()));
}

SCUsageTable& SCUsageTables::Get(UsageKind kind) {
  // A reference to the array element, so that the table made below is stored for later calls and
  // for Find.
  SCUsageTable*& table = tables_[ToUnderlying(kind)];
  if (!table) table = arena_.New<SCUsageTable>(arena_, kind);
  return *table;
}

}  // namespace qor::sc
