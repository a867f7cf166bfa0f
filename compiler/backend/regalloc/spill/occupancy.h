// What each register holds at one point of the spilling walk, and which values give way when they are all taken.
#pragma once

#include "compiler/backend/regalloc/spill/pieces.h"

namespace qor::sc {

// A piece that is in any of these is not evicted.
enum class LockSet : u8 {
  Sources,      // Until they are read.
  Instruction,  // Early sources and results, until all results have their registers.
  Unsaved,      // The results of phis, until the point where they could be saved.
};

struct RunRequest {
  u32 value;  // The first dword.
  u32 count = 1;
  u32 alignment = 1;
  RegLocation preferred;
  bool mayEvict = true;
  const SCBitVector* forbidden = nullptr;
  const SCBitVector* unwanted = nullptr;  // Free or not, taking these evicts a value elsewhere.
  bool onlyPreferred = false;
  // Of the run's dwords, those that are written; the registers of the others may hold what they hold. All if null.
  const DwordMask* written = nullptr;

  bool Writes(u32 dword) const { return !written || (*written)[dword]; }
};

class RegisterOccupancy {
 public:
  RegisterOccupancy(SCLatePass& pass, const SpillPieceTable& pieces);

  void Clear();

  // The piece is now there. Its dwords that are not live take no registers.
  template <typename IsLive>
  void Occupy(Residence* residence, IsLive isLive) {
    SpillPiece& piece = *residence->piece;
    piece.current = residence;
    residents_.push_back(&piece);
    if (residence->location.IsLane()) return TakeLane(residence->location);
    for (u32 dword = piece.first; dword < piece.first + piece.count; ++dword) {
      if (isLive(dword)) holders_[residence->RegOf(dword)] = &piece;
    }
  }
  void Vacate(u32 dword);

  bool IsFree(u32 reg) const { return !holders_[reg] && takenLanes_[reg] == 0; }
  bool HoldsLanes(u32 reg) const { return takenLanes_[reg] != 0; }
  SpillPiece* HolderOf(u32 reg) const { return holders_[reg]; }
  u32 size() const { return holders_.size(); }

  // Once for each piece in whole registers. The visitor may evict it.
  template <typename Visit>
  void ForEachResident(Visit visit) const {
    for (u32 reg = 0; reg < size(); ++reg) {
      if (holders_[reg] && IsFirstOfHolder(reg)) visit(*holders_[reg]);
    }
  }

  // A run that is free now, if need be by eviction. Not valid if there is none.
  RegLocation ChooseRegister(const RunRequest& request);
  RegLocation ChooseLane(const RunRequest& request);

  // Eviction emits nothing: a piece is saved where it is defined, once it turns out to be needed again.
  void Evict(SpillPiece& piece);
  void EvictRange(u32 first, u32 count);  // All but what is pinned.

  void Lock(LockSet set, SpillPiece& piece);
  void Release(LockSet set);
  static bool IsLocked(LockSet set, const SpillPiece& piece) { return piece.locks >> ToUnderlying(set) & 1; }

  // How many registers are free, or could be made so.
  u32 CountAvailable() const;
  // Of those that the walk may use, how many hold what is never evicted: pinned values, and spilled lanes.
  u32 CountPinned() const;
  u32 Limit() const { return limit_; }

 private:
  // The lower the better, in one word so that a rank comes back from RankRun in a register: what evicts above what
  // does not, then what is unwanted, what needs a save and what evicts several, and last the first victim (the values
  // that cross blocks have the lowest numbers, and then the oldest).
  using Rank = u64;
  static constexpr Rank kFree = 0;            // Free now, and wanted.
  static constexpr Rank kNoRun = UINT64_MAX;  // Not to be had: above every rank.

  void TakeLane(RegLocation location) { takenLanes_[u32(location.reg)] |= u64{1} << location.lane; }
  bool IsFirstOfHolder(u32 reg) const;
  bool IsAvailable(u32 reg) const;
  RegLocation ChooseHighestRun(const RunRequest& request);
  void EvictRun(const RunRequest& request, u32 reg);
  Rank RankRun(const RunRequest& request, u32 reg) const;

  const SpillPieceTable& pieces_;
  const SCConflictMatrix& conflicts_;
  u32 limit_;  // The budget, less the registers that spill code uses.
  u32 waveSize_;
  SCArenaVector<SpillPiece*> holders_;    // By register.
  SCArenaVector<u64> takenLanes_;         // By register.
  SCArenaVector<SpillPiece*> residents_;  // All that have been given a residence since the last Clear.
  std::array<SCArenaVector<SpillPiece*>, 3> lockSets_;
};

}  // namespace qor::sc
