// The allocator's choice of a register: the preferred one, else the lowest that fits.
#include "compiler/backend/regalloc/reg_file.h"

namespace qor::sc {

SCRegFile::SCRegFile(SCArena& arena, const SCConflictMatrix& conflicts, u32 size, u32 limit, u32 pressure, u32 waveSize)
    : conflicts_(conflicts),
      limit_(limit),
      waveSize_(waveSize),
      // With no target, the highest register is the file's last: nothing is too high to rest in.
      highWater_(pressure == 0 ? size : pressure - 1),
      taken_(arena, size),
      recentlyFreed_(arena, size),
      storeData_(arena, size),
      laneHolders_(arena, size),
      scratch_(arena, size),
      takenLanes_(arena.NewSpan<u64>(size)) {}

void SCRegFile::Reset() {
  for (SCBitVector* set : {&taken_, &recentlyFreed_, &storeData_, &laneHolders_}) set->ClearAll();
}

void SCRegFile::Occupy(RegLocation location) {
  const u32 reg = u32(location.reg);
  taken_.Set(reg);
  if (!location.IsLane()) return;
  if (laneHolders_.Insert(reg)) takenLanes_[reg] = 0;
  takenLanes_[reg] |= u64{1} << location.lane;
}

void SCRegFile::Release(RegLocation location, bool heldByStore) {
  const u32 reg = u32(location.reg);
  if (heldByStore && !location.IsLane()) {
    storeData_.Set(reg);
  } else {
    storeData_.Clear(reg);
  }
  // A load waits for the reads of a register that a value has just left; a register of lanes is read lane by lane,
  // by the reloads of spilled values, and none of those is what frees it.
  if (location.IsLane()) {
    takenLanes_[reg] &= ~(u64{1} << location.lane);
    if (takenLanes_[reg] != 0) return;
    laneHolders_.Clear(reg);
    taken_.Clear(reg);
    return;
  }
  taken_.Clear(reg);
  recentlyFreed_.Set(reg);
}

u32 SCRegFile::CountInUse() const {
  u32 aboveLimit = 0;
  for (u32 reg = limit_; reg < taken_.size(); ++reg) aboveLimit += taken_.Test(reg);
  return taken_.Count() - aboveLimit;
}

bool SCRegFile::Allows(const RegisterRequest& request, u32 reg) const {
  return !conflicts_.Conflicts(request.value, request.count, reg) &&
         (!request.forbidden || request.forbidden->IsRangeFree(reg, request.count));
}

// The register that a constraint names is taken whatever its alignment, and beyond the limit once a clause break has
// not made room below it. Even then it is not one that a live value holds or that the value's conflicts forbid, nor a
// lane that another value holds: that would give one register to two values.
bool SCRegFile::Fits(const RegisterRequest& request, RegLocation location) const {
  const u32 reg = u32(location.reg);
  const u32 end = request.insists && !request.firstAttempt ? taken_.size() : limit_;
  const bool isAligned = request.insists || reg % request.alignment == 0;
  if (!location.IsValid() || reg + request.count > end || !isAligned || !Allows(request, reg)) return false;
  if (location.IsLane() && laneHolders_.Test(reg)) return (takenLanes_[reg] >> location.lane & 1) == 0;
  return taken_.IsRangeFree(reg, request.count);
}

template <typename Predicate>
RegLocation SCRegFile::FirstFit(const RegisterRequest& request, Predicate accepts) const {
  for (u32 start = 0; start < limit_;) {
    const std::optional<u32> reg = taken_.FindClearRun(start, request.count, request.alignment);
    if (!reg || *reg + request.count > limit_) break;
    if (Allows(request, *reg) && accepts(*reg)) return RegLocation::Of(*reg);
    start = *reg + 1;
  }
  return {};
}

RegLocation SCRegFile::FindLane(const RegisterRequest& request) {
  for (u32 holder : laneHolders_) {
    const u32 lane = u32(std::countr_one(takenLanes_[holder]));
    if (lane < waveSize_ && Allows(request, holder)) return {i16(holder), i16(lane)};
  }
  // A register to open for lanes: the lowest that is neither taken nor forbidden to any of the value's dwords.
  scratch_.CopyFrom(taken_);
  conflicts_.UnionRows(request.value, request.count, scratch_);
  if (request.forbidden) scratch_.OrWith(*request.forbidden);
  const u32 reg = scratch_.FindFirstClear();
  return reg < limit_ ? RegLocation{i16(reg), 0} : RegLocation{};
}

// A load into a register that was just read has to wait for that reader.
RegLocation SCRegFile::Search(const RegisterRequest& request) {
  if (request.isLaneSpill) return FindLane(request);
  if (request.avoidsRecentlyFreed) {
    const RegLocation rested =
        FirstFit(request, [&](u32 reg) { return !recentlyFreed_.Test(reg) && reg < highWater_; });
    if (rested.IsValid()) return rested;
    recentlyFreed_.ClearAll();
  }
  // Within the registers that are needed anyway, so that the file grows no larger for it.
  if (request.avoidsStoreData && !storeData_.IsEmpty()) {
    const RegLocation apart = FirstFit(request, [&](u32 reg) {
      return storeData_.IsRangeFree(reg, request.count) && reg + request.count <= highWater_ + 1 &&
             (!request.avoided || request.avoided->IsRangeFree(reg, request.count));
    });
    if (apart.IsValid()) return apart;
    storeData_.ClearAll();
  }
  if (request.avoided) {
    const RegLocation elsewhere =
        FirstFit(request, [&](u32 reg) { return request.avoided->IsRangeFree(reg, request.count); });
    if (elsewhere.IsValid()) return elsewhere;
  }
  return FirstFit(request, [](u32) { return true; });
}

RegLocation SCRegFile::ChooseRegister(const RegisterRequest& request) {
  RegLocation location = request.preferred;
  if (!Fits(request, location)) location = request.insists ? RegLocation{} : Search(request);
  if (!location.IsValid()) return {};

  Occupy(location);
  taken_.SetRangeWords(u32(location.reg), request.count);
  highWater_ = std::max(highWater_, u32(location.reg));
  return location;
}

}  // namespace qor::sc
