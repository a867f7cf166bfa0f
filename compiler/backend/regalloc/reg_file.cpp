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
      laneHolders_(arena, size),
      scratch_(arena, size),
      takenLanes_(arena.NewSpan<u64>(size)) {}

// The limit bounds every search instead of standing as taken registers: a register beyond it that an insisted value
// holds must stay apart from one that is merely beyond it.
void SCRegFile::Reset() {
  for (SCBitVector* set : {&main_, &scratch_, &laneHolders_, &exportRegs_, &recentlyFreed_}) set->ClearAll();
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
void SCRegFile::Release(RegLocation location) {
  const u32 reg = u32(location.reg);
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

bool SCRegFile::Fits(const RegisterRequest& request, RegLocation location) const {
  const u32 reg = u32(location.reg);
  const bool isAligned = request.alignment <= 1 || reg % request.alignment == 0;
  return location.IsValid() && reg + request.count <= limit_ && isAligned && Allows(request, reg) &&
         current_->IsRangeFree(reg, request.count);
}

// The location that a constraint names is taken whatever its alignment. At first a whole register must be free below
// the limit, and the value's conflicts must allow the register; a lane is the spiller's to share out, so its register
// may hold other lanes or lie beyond the limit. Once a clause break has not made room, the location is taken as it
// stands.
RegLocation SCRegFile::TakeInsisted(const RegisterRequest& request) {
  const RegLocation location = request.preferred;
  if (!location.IsValid()) return {};
  const u32 reg = u32(location.reg);
  assert(reg + request.count <= main_.size());
  if (request.firstAttempt) {
    const bool isFree = reg + request.count <= limit_ && current_->IsRangeFree(reg, request.count);
    if ((!location.IsLane() && !isFree) || !Allows(request, reg)) return {};
  }
  return Commit(request, location);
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
    if (lane < waveSize_) return {i16(holder), i16(lane)};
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
  return found(FirstFit(request, [&](u32 reg) { return !readByExport(reg); }));
}

// In the first attempt a whole register must be free among those taken at the current point, also where the search
// was in the alternative set. The attempt after a clause break takes what it is given.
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
  if (request.insists) return TakeInsisted(request);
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
