// Follows source registers through the compiler's rewrites, so that debug information can say where their values end
// up.
#pragma once

#include "compiler/core/hash_table.h"

namespace qor::sc {

// Which part of a source register an instruction computes.
struct SCDebugRecord {
  enum class Kind : u32 {
    Narrow = 0,
    Dword = 1,
    TwoDwords = 2,
    FourDwords = 3,
    Channel = 4,  // A whole channel, whatever its width; `part` does not apply.
  };

  Kind kind;
  u32 sourceReg;
  u32 part;  // The dword within the value.
  u32 channel;
  i32 position;  // In the source program.

  bool operator==(const SCDebugRecord&) const = default;
};

// The hardware register that holds a record's value from `codeOffset` on.
struct SCDebugLocation {
  static constexpr u32 kOpenEnd = UINT32_MAX;

  SCDebugRecord record;
  u32 operandKind;
  u32 reg;
  u32 context;
  u32 codeOffset;
  u32 rangeEnd;
};

// Records by instruction id. The middle IR and the machine IR each have a map. A disabled map takes no records.
// The operations that return a truth value tell whether they found or added any.
class SCDebugInfoMap {
 public:
  static constexpr i32 kAllChannels = -1;

  SCDebugInfoMap(SCArena& arena, bool enabled) : records_(arena), locations_(arena), enabled_(enabled) {}

  bool IsEnabled() const { return enabled_; }
  std::span<const SCDebugRecord> RecordsOf(u32 id) const { return records_.Find(id); }
  u32 CountRecords(u32 id) const { return u32(RecordsOf(id).size()); }

  bool AddRecord(u32 id, u32 sourceReg, u32 channel, i32 position);
  bool AddRecord(u32 id, const SCDebugRecord& record);

  // Copies within the map arrive in reverse order.
  bool TransferRecords(u32 sourceId, u32 id, bool eraseSource);

  // For an instruction that is split into halves: its two-dword records go to both, and it loses all that it had.
  bool SplitRecords(u32 sourceId, u32 lowId, u32 highId);

  // Copies the records of values that have a dword `component`.
  bool CopyRecordsWithLocation(u32 sourceId, u32 id, i32 component);

  // Copies from another map, in order.
  bool CopyRecordsWhere(const SCDebugInfoMap& source, u32 sourceId, u32 id, i32 channel);

  // Bit c of the mask stands for channel c.
  bool RemoveRecordsOfChannels(u32 id, u32 channelMask);

  // Notes that the value of the instruction's first record lies in `dwordCount` registers from `firstRegister`.
  // A count of 0 or less adds none.
  bool AddLocations(u32 id, u32 operandKind, u32 firstRegister, u32 context, u32 codeOffset, i32 dwordCount);

  // By source position, then in the order of their addition.
  std::span<const SCDebugLocation> SortedLocations();

 private:
  SCHashMultimap<u32, SCDebugRecord> records_;
  SCArenaVector<SCDebugLocation> locations_;
  bool enabled_;
};

}  // namespace qor::sc
