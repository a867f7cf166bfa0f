// Which patch, control-point and vertex registers each instruction of a tessellation or geometry shader touches.
//
// The reader notes the accesses, clones inherit them, and the encoder marks those of the instructions that it emits. So
// the result reports only what survived optimisation.
#pragma once

#include "compiler/api/shader_result.h"
#include "compiler/core/hash_table.h"

namespace qor::sc {

enum class SCAccessType : u32 {
  PatchConstant = 0,  // Has one index.
  InputControlPoint = 1,
  OutputControlPoint = 2,
  InputVertex = 3,
};

struct SCRegisterAccess {
  SCAccessType type;
  bool isIndexed;  // An index is not known at compile time.
  i32 firstIndex;
  i32 secondIndex;
  u32 componentMask;
  bool isLive;
};

class SCRegisterAccessMap {
 public:
  explicit SCRegisterAccessMap(SCArena& arena) : accesses_(arena) {}

  // An index outside the stage's registers stands for one that is computed at run time.
  void AddAccess(u32 instId, SCAccessType type, i32 firstIndex, i32 secondIndex, u32 componentMask);
  void Insert(u32 instId, const SCRegisterAccess& access) { accesses_.Insert(instId, access); }

  // In the order of their addition.
  std::span<const SCRegisterAccess> AccessesOf(u32 instId) const { return accesses_.Find(instId); }

  void CopyAccesses(u32 sourceId, u32 instId);
  void MarkAll(u32 instId);

  // Makes the table of the live accesses of one type.
  void WriteUsage(SCPatchUsageTable& table) const;
  void WriteUsage(SCAccessType type, SCControlPointUsageTable& table) const;

 private:
  template <u32 kCapacity>
  void Tabulate(SCAccessType type, SCRegUsageTable<kCapacity>& table) const;

  SCHashMultimap<u32, SCRegisterAccess> accesses_;
};

}  // namespace qor::sc
