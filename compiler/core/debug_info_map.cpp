// Moving debug records from instruction to instruction.
#include "compiler/core/debug_info_map.h"

#include "compiler/core/sort.h"

namespace qor::sc {
namespace {

using Kind = SCDebugRecord::Kind;

SCDebugRecord WithPart(SCDebugRecord record, u32 part) {
  record.part = part;
  return record;
}

// Narrow values count as one dword, and a whole channel has none that can be picked. Component 1
// thus exists in TwoDwords and FourDwords only.
bool HasDword(Kind kind, i32 component) {
  switch (kind) {
    case Kind::Narrow:
    case Kind::Dword: return component < 1;
    case Kind::TwoDwords: return component < 2;
    case Kind::FourDwords: return component < 4;
    case Kind::Channel: break;
  }
  return false;
}

}  // namespace

bool SCDebugInfoMap::AddRecord(u32 id, u32 sourceReg, u32 channel, i32 position) {
  return AddRecord(id, {Kind::Channel, sourceReg, 0, channel, position});
}

bool SCDebugInfoMap::AddRecord(u32 id, const SCDebugRecord& record) {
  if (enabled_) records_.Insert(id, record);
  // The result depends only on whether the map is enabled, so the callers' flags come out the same
  // for each record they add.
  return enabled_;
}

bool SCDebugInfoMap::TransferRecords(u32 sourceId, u32 id, bool eraseSource) {
  const std::span<const SCDebugRecord> records = RecordsOf(sourceId);
  // A transfer to the same id must stop here: it would double the records or, with eraseSource,
  // delete them all.
  if (records.empty() || sourceId == id) return !records.empty();
  for (const SCDebugRecord& record : Reversed(records)) AddRecord(id, record);
  if (eraseSource) records_.EraseAll(sourceId);
  return true;
}

bool SCDebugInfoMap::SplitRecords(u32 sourceId, u32 lowId, u32 highId) {
  const std::span<const SCDebugRecord> records = RecordsOf(sourceId);
  bool split = false;
  for (const SCDebugRecord& record : Reversed(records)) {
    if (record.kind != Kind::TwoDwords) continue;
    split = AddRecord(lowId, WithPart(record, 0)) && AddRecord(highId, WithPart(record, 1));
  }
  // Without a two-dword record nothing was added, so the source keeps what it had.
  if (split) records_.EraseAll(sourceId);
  return split;
}

bool SCDebugInfoMap::CopyRecordsWithLocation(u32 sourceId, u32 id, i32 component) {
  const std::span<const SCDebugRecord> records = RecordsOf(sourceId);
  bool copied = false;
  for (const SCDebugRecord& record : Reversed(records)) {
    if (!HasDword(record.kind, component)) continue;
    const bool isWide = record.kind == Kind::TwoDwords || record.kind == Kind::FourDwords;
    // Component 2 of a four-dword record is stored as part 2; a one-dword record keeps the part it
    // already names.
    copied = AddRecord(id, isWide ? WithPart(record, u32(component)) : record);
  }
  return copied;
}

bool SCDebugInfoMap::CopyRecordsWhere(const SCDebugInfoMap& source, u32 sourceId, u32 id, i32 channel) {
  bool copied = false;
  for (const SCDebugRecord& record : source.RecordsOf(sourceId)) {
    // A negative channel, such as kAllChannels, matches every record.
    if (channel < 0 || record.channel == u32(channel)) copied = AddRecord(id, record);
  }
  return copied;
}

bool SCDebugInfoMap::RemoveRecordsOfChannels(u32 id, u32 channelMask) {
  // A mask of 5 removes channels 0 and 2. The channel number must be below 32 for the shift to be
  // defined.
  return records_.EraseIf(id, [&](const SCDebugRecord& record) { return (channelMask >> record.channel & 1) != 0; });
}

bool SCDebugInfoMap::AddLocations(u32 id, u32 operandKind, u32 firstRegister, u32 context, u32 codeOffset,
                                  i32 dwordCount) {
  if (RecordsOf(id).empty()) return false;
  const SCDebugRecord first = RecordsOf(id).front();
  for (i32 i = 0; i < dwordCount; ++i) {
    // Parts advance with the registers: from part 0 and register 8, a count of 2 puts part 0 in
    // register 8 and part 1 in register 9. A Channel record has no parts, so it is repeated
    // unchanged.
    const SCDebugRecord record = first.kind == Kind::Channel ? first : WithPart(first, first.part + u32(i));
    locations_.push_back({record, operandKind, firstRegister + u32(i), context, codeOffset, SCDebugLocation::kOpenEnd});
  }
  return true;
}

std::span<const SCDebugLocation> SCDebugInfoMap::SortedLocations() {
  // Sorts the map's own list in place, and the returned span views that list, so a later
  // AddLocations may invalidate it.
  SCStableSort(locations_.Arena(), locations_, [](const SCDebugLocation& a, const SCDebugLocation& b) {
    return a.record.position < b.record.position;
  });
  return locations_;
}

}  // namespace qor::sc
