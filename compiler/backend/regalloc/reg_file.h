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
  bool avoidsRecentlyFreed = false;
  bool avoidsStoreData = false;            // Registers that a store may still be reading.
  const SCBitVector* forbidden = nullptr;  // Besides the value's own conflicts.
  const SCBitVector* avoided = nullptr;    // Taken only where nothing else fits.
};

class SCRegFile {
 public:
  // Registers from `limit` on are never chosen. `pressure` is how many will be needed in any case.
  SCRegFile(SCArena& arena, const SCConflictMatrix& conflicts, u32 size, u32 limit, u32 pressure, u32 waveSize);

  void Reset();
  void Occupy(RegLocation location);
  // A store that keeps reading its data after it has issued frees its registers only for the program, not yet for the
  // hardware: a write to them waits until the store is done.
  void Release(RegLocation location, bool heldByStore = false);
  // Those below the limit: an insisted register above it is not one that the colouring hands out.
  u32 CountInUse() const;

  // Occupies what it returns. Not valid if nothing fits.
  RegLocation ChooseRegister(const RegisterRequest& request);

 private:
  bool Allows(const RegisterRequest& request, u32 reg) const;
  bool Fits(const RegisterRequest& request, RegLocation location) const;
  RegLocation Search(const RegisterRequest& request);
  RegLocation FindLane(const RegisterRequest& request);
  template <typename Predicate>
  RegLocation FirstFit(const RegisterRequest& request, Predicate accepts) const;

  const SCConflictMatrix& conflicts_;
  u32 limit_;
  u32 waveSize_;
  u32 highWater_;
  SCBitVector taken_;
  SCBitVector recentlyFreed_;
  SCBitVector storeData_;  // Last freed by such a store.
  SCBitVector laneHolders_;
  SCBitVector scratch_;        // For the search of a register to open for lanes.
  std::span<u64> takenLanes_;  // By register; valid for the holders.
};

}  // namespace qor::sc
