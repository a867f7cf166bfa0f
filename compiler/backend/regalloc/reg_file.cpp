// The allocator's choice of a register: the preferred one, else the lowest that fits.
#include "compiler/backend/regalloc/reg_file.h"

namespace qor::sc {

SCRegFile::SCRegFile(SCArena& arena, const SCConflictMatrix& conflicts, u32 size, u32 limit, u32 pressure, u32 waveSize,
                     bool spreadsLoads)
    : conflicts_(conflicts),
      limit_(limit),
      waveSize_(waveSize),
      // With no target, the highest register is the file's last: nothing is too high to rest in.
      highWater_(pressure == 0 ? size : pressure - 1),
      spreadsLoads_(spreadsLoads),
      main_(arena, size),
      alternative_(arena, size),
      current_(&main_),
      recentlyFreed_(arena, size),
      exportRegs_(arena, size),
      storeData_(arena, size),
      laneHolders_(arena, size),
      scratch_(arena, size),
      takenLanes_(arena.NewSpan<u64>(size)) {}

// The limit bounds every search instead of standing as taken registers: a register beyond it that an insisted value
// holds must stay apart from one that is merely beyond it.
void SCRegFile::Reset() {
  for (SCBitVector* set : {&main_, &scratch_, &laneHolders_, &exportRegs_, &recentlyFreed_, &storeData_})
    set->ClearAll();
  current_ = &main_;
}

void SCRegFile::UseAlternative() {
  alternative_.CopyFrom(main_);
  current_ = &alternative_;
}

void SCRegFile::MakeLaneHolder(u32 reg) {
  laneHolders_.Set(reg);
  takenLanes_[reg] = 0;
}

void SCRegFile::Occupy(RegLocation location) {
  const u32 reg = u32(location.reg);
  if (location.IsLane()) {
    if (!IsLaneHolder(reg)) MakeLaneHolder(reg);
    takenLanes_[reg] |= u64{1} << location.lane;
  }
  current_->Set(reg);
}

void SCRegFile::Take(RegLocation location, u32 count) {
  const u32 reg = u32(location.reg);
  main_.SetRange(reg, count);
  if (current_ != &main_) current_->SetRange(reg, count);
  if (!location.IsLane()) return;
  if (!IsLaneHolder(reg)) MakeLaneHolder(reg);
  takenLanes_[reg] |= u64{1} << location.lane;
}

// A load waits for the reads of a register that a value has just left; a register of lanes is read lane by lane, by
// the reloads of spilled values, and none of those is what frees it.
void SCRegFile::Release(RegLocation location, bool heldByStore) {
  const u32 reg = u32(location.reg);
  storeData_.Set(reg, heldByStore && !location.IsLane());
  if (location.IsLane()) {
    takenLanes_[reg] &= ~(u64{1} << location.lane);
    if (takenLanes_[reg] != 0) return;
    laneHolders_.Clear(reg);
  } else if (spreadsLoads_) {
    recentlyFreed_.Set(reg);
  }
  current_->Clear(reg);
  main_.Clear(reg);
}

u32 SCRegFile::CountInUse() const {
  u32 aboveLimit = 0;
  for (u32 reg = limit_; reg < main_.size(); ++reg) aboveLimit += main_.Test(reg);
  return main_.Count() - aboveLimit;
}

bool SCRegFile::Allows(const RegisterRequest& request, u32 reg) const {
  return !conflicts_.Conflicts(request.value, request.count, reg);
}

// The register that a constraint names is taken whatever its alignment, and beyond the limit once a clause break has
// not made room below it; a lane that a constraint names, beyond the limit at once. Even then it is not one that a live
// value holds or that the value's conflicts forbid, nor a lane that another value holds: that would give one register
// to two values.
bool SCRegFile::Fits(const RegisterRequest& request, RegLocation location) const {
  const u32 reg = u32(location.reg);
  const bool mayPassLimit = request.insists && (!request.firstAttempt || location.IsLane());
  const u32 end = mayPassLimit ? main_.size() : limit_;
  const bool isAligned = request.insists || request.alignment <= 1 || reg % request.alignment == 0;
  if (!location.IsValid() || reg + request.count > end || !isAligned || !Allows(request, reg)) return false;
  if (location.IsLane() && IsLaneHolder(reg)) return (takenLanes_[reg] >> location.lane & 1) == 0;
  return current_->IsRangeFree(reg, request.count);
}

template <typename Predicate>
RegLocation SCRegFile::FirstFit(const RegisterRequest& request, Predicate accepts) const {
  for (u32 start = 0; start < limit_;) {
    const std::optional<u32> reg = current_->FindClearRun(start, request.count, request.alignment);
    if (!reg || *reg + request.count > limit_) break;
    if (Allows(request, *reg) && accepts(*reg)) return RegLocation::Of(*reg);
    start = *reg + 1;
  }
  return {};
}

// A lane of a register that already holds lanes, else the first lane of the lowest register that is neither taken nor
// forbidden to any of the value's dwords.
RegLocation SCRegFile::FindLane(const RegisterRequest& request) {
  for (u32 holder : laneHolders_) {
    const u32 lane = u32(std::countr_one(takenLanes_[holder]));
    if (lane < waveSize_ && Allows(request, holder)) return {i16(holder), i16(lane)};
  }
  scratch_.CopyFrom(*current_);
  conflicts_.UnionRows(request.value, request.count, scratch_);
  const u32 reg = scratch_.FindFirstClear();
  return reg < limit_ ? RegLocation{i16(reg), 0} : RegLocation{};
}

// A load into a register that was just read has to wait for that reader. An export's data stays off what earlier
// exports read, unless nothing else is left; the first such register is kept for that.
RegLocation SCRegFile::Search(const RegisterRequest& request, std::optional<u32>& exportFallback) {
  const auto readByExport = [&](u32 reg) {
    if (!request.isPixelExport || !exportRegs_.Test(reg)) return false;
    if (!exportFallback) exportFallback = reg;
    return true;
  };
  const auto found = [&](RegLocation location) {
    if (location.IsValid() && request.isPixelExport) exportRegs_.Set(u32(location.reg));
    return location;
  };
  if (spreadsLoads_ && request.isLoad) {
    const RegLocation rested =
        FirstFit(request, [&](u32 reg) { return !readByExport(reg) && !recentlyFreed_.Test(reg) && reg < highWater_; });
    if (rested.IsValid()) return found(rested);
    if (!request.isPixelExport) recentlyFreed_.ClearAll();
  }
  // Within the registers that are needed anyway, so that the file grows no larger for it.
  if (request.avoidsStoreData && !storeData_.IsEmpty()) {
    const RegLocation apart = FirstFit(request, [&](u32 reg) {
      return storeData_.IsRangeFree(reg, request.count) && reg + request.count <= highWater_ + 1 && !readByExport(reg);
    });
    if (apart.IsValid()) return found(apart);
    storeData_.ClearAll();
  }
  return found(FirstFit(request, [&](u32 reg) { return !readByExport(reg); }));
}

// In the first attempt a whole register must be free among those taken at the current point, also where the search
// was in the alternative set.
RegLocation SCRegFile::Commit(const RegisterRequest& request, RegLocation location) {
  if (!location.IsValid()) return {};
  const u32 reg = u32(location.reg);
  if (request.firstAttempt && !location.IsLane() && !main_.IsRangeFree(reg, request.count)) return {};
  Take(location, request.count);
  highWater_ = std::max(highWater_, reg);
  return location;
}

// A hint names a whole register.
RegLocation SCRegFile::ChooseRegister(const RegisterRequest& request) {
  const RegLocation preferred = request.preferred;
  if (request.insists) return Fits(request, preferred) ? Commit(request, preferred) : RegLocation{};
  if (!preferred.IsLane() && Fits(request, preferred)) return Commit(request, preferred);

  std::optional<u32> exportFallback;
  RegLocation location = request.isLaneSpill ? FindLane(request) : Search(request, exportFallback);
  if (!location.IsValid() && exportFallback) {
    location = RegLocation::Of(*exportFallback);
    exportRegs_.Set(*exportFallback);
  }
  return Commit(request, location);
}

}  // namespace qor::sc
