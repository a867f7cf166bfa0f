// Recording accesses to interface registers, and summing them up for the result.
#include "compiler/core/register_accesses.h"

namespace qor::sc {

void SCRegisterAccessMap::AddAccess(u32 instId, SCAccessType type, i32 firstIndex, i32 secondIndex, u32 componentMask) {
  // The cast to unsigned folds two tests into one: an index of -1 becomes 4294967295, so a
  // negative index counts as computed just like one at or past kMaxStageRegisters.
  const auto isComputed = [](i32 index) { return u32(index) >= kMaxStageRegisters; };
  const bool isIndexed = isComputed(firstIndex) || (type != SCAccessType::PatchConstant && isComputed(secondIndex));
  // An access starts out dead, and Tabulate passes over it until MarkAll names its instruction.
  Insert(instId, {type, isIndexed, firstIndex, secondIndex, componentMask, false});
}

void SCRegisterAccessMap::CopyAccesses(u32 sourceId, u32 instId) {
  // The copy takes isLive along with the rest, so a clone made after its source was marked starts
  // out live.
  for (const SCRegisterAccess& access : AccessesOf(sourceId)) Insert(instId, access);
}

void SCRegisterAccessMap::MarkAll(u32 instId) {
  for (SCRegisterAccess& access : accesses_.Find(instId)) access.isLive = true;
}

template <u32 kCapacity>
void SCRegisterAccessMap::Tabulate(SCAccessType type, SCRegUsageTable<kCapacity>& table) const {
  constexpr u32 kColumns = kCapacity / kMaxStageRegisters;
  std::array<u8, kCapacity> masks{};
  table.count = 0;
  table.hasIndexedAccess = false;

  for (const auto& [instId, accesses] : accesses_) {
    for (const SCRegisterAccess& access : accesses) {
      if (!access.isLive || access.type != type) continue;
      if (access.isIndexed) {
        // A computed index names no cell, so such an access leaves only this flag and its
        // component mask is dropped.
        table.hasIndexedAccess = true;
      } else {
        // Cells lie row by row, firstIndex choosing the row. With a single column the remainder is
        // 0 for whatever secondIndex holds, which suits patch constants with their one index.
        masks[u32(access.firstIndex) * kColumns + u32(access.secondIndex) % kColumns] |= u8(access.componentMask);
      }
    }
  }
  // Walking the cells in order sorts the entries by first and then second index, whatever order
  // the hash table gave, and merges the accesses of one register into one entry.
  for (u32 cell = 0; cell < kCapacity; ++cell) {
    if (masks[cell] != 0) table.Append({u8(cell / kColumns), u8(cell % kColumns), masks[cell]});
  }
}

void SCRegisterAccessMap::WriteUsage(SCPatchUsageTable& table) const { Tabulate(SCAccessType::PatchConstant, table); }

void SCRegisterAccessMap::WriteUsage(SCAccessType type, SCControlPointUsageTable& table) const {
  Tabulate(type, table);
}

}  // namespace qor::sc
