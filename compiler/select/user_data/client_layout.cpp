// Enters the client's layout of the user data into the usage tables.
#include "compiler/select/user_data/layout.h"

namespace qor::sc {
namespace {

constexpr u32 kVectorDwords = 4;

enum class Level : u8 {
  Table,
  Entry,
  Range,  // An entry; under a range layout, a whole range of descriptors.
  Constants,
};

struct ClientType {
  UserDataId id;
  UsageKind kind;
  Level level;
};

// clang-format off
constexpr ClientType kClientTypes[] = {
    {UserDataId::Resource,                      UsageKind::Resource,         Level::Range},
    {UserDataId::Sampler,                       UsageKind::Sampler,          Level::Range},
    {UserDataId::StaticSampler,                 UsageKind::Sampler,          Level::Range},
    {UserDataId::ConstantBuffer,                UsageKind::ConstantBuffer,   Level::Range},
    {UserDataId::Uav,                           UsageKind::Uav,              Level::Range},
    {UserDataId::Constants,                     UsageKind::ConstantBuffer,   Level::Constants},
    {UserDataId::Table,                         UsageKind::Table,            Level::Entry},
    {UserDataId::VertexBuffer,                  UsageKind::VertexBuffer,     Level::Entry},
    {UserDataId::DrawValue,                     UsageKind::DrawValue,        Level::Entry},
    {UserDataId::TableBound,                    UsageKind::TableBound,       Level::Entry},
    {UserDataId::RingTable,                     UsageKind::RingTable,        Level::Table},
    {UserDataId::DescriptorBlock,               UsageKind::DescriptorBlock,  Level::Table},
    {UserDataId::GdsCounterRange,               UsageKind::GdsCounterRange,  Level::Table},
    {UserDataId::GdsMemoryRange,                UsageKind::GdsMemoryRange,   Level::Table},
    {UserDataId::GwsBase,                       UsageKind::GwsBase,          Level::Table},
    {UserDataId::FetchShader,                   UsageKind::FetchShader,      Level::Table},
    {UserDataId::ResourceTable,                 UsageKind::Resource,         Level::Table},
    {UserDataId::ExtendedResourceTable,         UsageKind::ExtendedResource, Level::Table},
    {UserDataId::SamplerTable,                  UsageKind::Sampler,          Level::Table},
    {UserDataId::ConstantBufferTable,           UsageKind::ConstantBuffer,   Level::Table},
    {UserDataId::VertexBufferTable,             UsageKind::VertexBuffer,     Level::Table},
    {UserDataId::StreamOutTable,                UsageKind::StreamOut,        Level::Table},
    {UserDataId::UavTable,                      UsageKind::Uav,              Level::Table},
    {UserDataId::TwoLevelResourceTable,         UsageKind::Resource,         Level::Table},
    {UserDataId::TwoLevelExtendedResourceTable, UsageKind::ExtendedResource, Level::Table},
    {UserDataId::TwoLevelUavTable,              UsageKind::Uav,              Level::Table},
    {UserDataId::GeometryLdsSize,               UsageKind::GeometryLdsSize,  Level::Table},
};
// clang-format on

// Of two places for the same thing, one in registers wins.
bool YieldsTo(const SCUserRegEntry& given, const SCUsageRecord& record) {
  return record.placed && given.ownerTable != 0;
}

void Place(SCUsageRecord& record, UserDataId id, const SCUserRegEntry& given, u32 size) {
  record.entryId = id;
  record.ownerTable = given.ownerTable;
  record.offset = given.offset;
  record.SetSize(size);
  record.used = record.placed = true;
}

void ApplyConstantSlots(SCUsageTable& table, const SCUserRegEntry& given) {
  SCUsageEntry& buffer = table.GetEntry(given.ConstantBuffer());
  u32 firstDword = given.FirstComponent();
  for (u32 done = 0, index = given.FirstVector(); done < given.size; ++index, firstDword = 0) {
    const u32 dwords = std::min(given.size - done, kVectorDwords - firstDword);
    if (SCUsageSlot& slot = buffer.GetSlot(index); !YieldsTo(given, slot)) {
      Place(slot, UserDataId::Constants, given, dwords);
      slot.offset += done;
      slot.firstDword = firstDword;
    }
    done += dwords;
  }
}

void ApplyRange(SCUsageTable& table, const ClientType& type, const SCUserRegEntry& given) {
  SCUsageEntry& entry = table.GetEntry(given.slot);
  const bool isConstants = type.level == Level::Constants;
  Place(entry, type.id, given, isConstants ? u32(given.size) : given.descriptorSizeMinus1 + 1u);
  entry.clientIndex = isConstants ? given.ConstantBuffer() : given.number;
  entry.isUnbounded = !isConstants && given.size == SCUserRegEntry::kUnboundedSize;
}

void ApplyClientUserDataRecord(SCSelector& s, const SCUserRegEntry& given) {
  if (given.ownerTable == 0) s.userDataSgprCount = std::max(s.userDataSgprCount, given.offset + given.size);
  const auto isGiven = [&](const ClientType& type) { return UserDataTypeOf(type.id) == given.type; };
  const ClientType* const type = std::ranges::find_if(kClientTypes, isGiven);
  if (type == std::end(kClientTypes)) return;

  SCUsageTable& table = s.usage.Get(type->kind);
  if (type->level == Level::Table) {
    if (YieldsTo(given, table)) return;
    Place(table, type->id, given, given.size);
    table.isBufferDescriptor = given.size == kVectorDwords;
    table.isMarked = given.isMarked;
  } else if (type->level != Level::Entry && s.target.UsesDescriptorOperands()) {
    ApplyRange(table, *type, given);
  } else if (type->level == Level::Constants) {
    ApplyConstantSlots(table, given);
  } else if (SCUsageEntry& entry = table.GetEntry(given.number); !YieldsTo(given, entry)) {
    Place(entry, type->id, given, given.size);
    entry.clientIndex = given.number;
    entry.isMarked = type->id == UserDataId::Table && given.isMarked;
  }
}

// Constants that lie side by side, in registers or in one table, can be indexed there, like a buffer.
void JoinConstantSlots(SCUsageEntry& buffer) {
  if (buffer.placed || buffer.slots.empty()) return;
  const SCUsageSlot& first = *buffer.slots.front();
  const auto isInLine = [&](const SCUsageSlot* slot) {
    return slot->placed && slot->size == kVectorDwords && slot->ownerTable == first.ownerTable &&
           slot->offset == first.offset + kVectorDwords * (slot->number - first.number);
  };
  if (!std::ranges::all_of(buffer.slots, isInLine)) return;
  buffer.entryId = UserDataId::Constants;
  buffer.ownerTable = first.ownerTable;
  buffer.offset = first.offset;
  buffer.SetSize(kVectorDwords * buffer.slots.size());
  buffer.used = buffer.placed = true;
}

}  // namespace

void ApplyClientLayout(SCSelector& s) {
  const SCUserDataLayout& layout = s.chip.userData;
  for (const SCUserRegEntry& given : std::span(layout.registerEntries, layout.registerEntryCount)) {
    ApplyClientUserDataRecord(s, given);
  }
  for (const SCUserRegEntry& given : std::span(layout.tableEntries, layout.tableEntryCount)) {
    ApplyClientUserDataRecord(s, given);
  }
  const SCUsageTable* const buffers = s.usage.Find(UsageKind::ConstantBuffer);
  if (buffers && s.Has(Option::DynamicConstantBufferRanges)) {
    for (SCUsageEntry* const buffer : buffers->entries) JoinConstantSlots(*buffer);
  }
}

}  // namespace qor::sc
