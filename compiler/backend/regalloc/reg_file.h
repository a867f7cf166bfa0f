// Which registers of a file are taken at one point of the assignment scan, and which one a new value gets.
#pragma once

#include "compiler/backend/regalloc/conflict_matrix.h"
#include "compiler/backend/regalloc/records.h"

namespace qor::sc {

struct RegisterRequest {
  u32 value;  // The first dword.
  u32 count = 1;
  u32 alignment = 1;
  RegLocation preferred;
  bool insists = false;  // The preferred location or none.
  // The first attempt keeps an insisted register within the limit; the one after a clause break takes it beyond.
  bool firstAttempt = true;
  bool isLaneSpill = false;
  bool isPixelExport = false;  // Keeps off the registers that the block's earlier exports read.
  bool isLoad = false;
};

class SCRegFile {
 public:
  // Registers from `limit` on are never chosen. `pressure` is how many will be needed in any case. With
  // `spreadsLoads`, a load keeps off the registers freed since the last time that left it nothing below that count.
  SCRegFile(SCArena& arena, const SCConflictMatrix& conflicts, u32 size, u32 limit, u32 pressure, u32 waveSize,
            bool spreadsLoads = false);

  // At a block's entry: nothing is taken, and the search is in the registers taken at the current point.
  void Reset();
  void UseMain() { current_ = &main_; }
  // The search is in a set of its own, which starts from the registers taken at the current point; `Occupy` then
  // adds those of the values that the next destinations must also avoid. A register chosen or freed there is so in
  // both sets.
  void UseAlternative();
  // In the set searched.
  void Occupy(RegLocation location);
  // In the registers taken at the current point, and in the set searched: a register that a value now holds.
  void Take(RegLocation location, u32 count);
  void Release(RegLocation location);
  // The export that reads the register issues before a later one packs its data.
  void NoteExportRead(u32 reg) { exportRegs_.Set(reg); }
  // Those below the limit: an insisted register above it is not one that the colouring hands out.
  u32 CountInUse() const;

  // Occupies what it returns. Not valid if nothing fits.
  RegLocation ChooseRegister(const RegisterRequest& request);

 private:
  bool Allows(const RegisterRequest& request, u32 reg) const;
  bool Fits(const RegisterRequest& request, RegLocation location) const;
  RegLocation TakeInsisted(const RegisterRequest& request);
  bool IsLaneHolder(u32 reg) const { return laneHolders_.Test(reg); }
  void MakeLaneHolder(u32 reg);
  RegLocation Search(const RegisterRequest& request, std::optional<u32>& exportFallback);
  RegLocation FindLane(const RegisterRequest& request);
  RegLocation Commit(const RegisterRequest& request, RegLocation location);
  template <typename Predicate>
  RegLocation FirstFit(const RegisterRequest& request, Predicate accepts) const;

  const SCConflictMatrix& conflicts_;
  u32 limit_;
  u32 waveSize_;
  u32 highWater_;
  bool spreadsLoads_;
  SCBitVector main_;         // Taken at the current point.
  SCBitVector alternative_;  // Besides those, the registers that the current destinations must avoid.
  SCBitVector* current_;     // The one searched.
  SCBitVector recentlyFreed_;
  SCBitVector exportRegs_;  // Read by the block's exports so far.
  SCBitVector laneHolders_;
  SCBitVector scratch_;        // For the search of a register to open for lanes.
  std::span<u64> takenLanes_;  // By register; valid for the holders.
};

}  // namespace qor::sc
