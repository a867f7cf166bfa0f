// The spilling walk's choice of registers: the lowest free run, else the one that is cheapest to clear.
#include "compiler/backend/regalloc/spill/occupancy.h"

#include "compiler/machine/isa/isa_generation.h"

namespace qor::sc {
namespace {

// The flags of a rank, above its victim.
constexpr u64 kEvictsSeveral = u64{1} << 32;
constexpr u64 kNeedsSave = u64{1} << 33;
constexpr u64 kUnwanted = u64{1} << 34;
// The highest flag, so a free but unwanted run, at 1 << 34, still beats one whose only victim
// could be computed again, at 1 << 35 or more.
constexpr u64 kEvicts = u64{1} << 35;

// One for an offset that does not fit an access, and one for a dword on its way from slot to slot.
constexpr u32 kReservedVgprs = 2;

// Where scalar reloads are retried, their addresses need a register of their own.
constexpr u32 kReservedRetriedSgprs = 1;

u32 UsableRegisters(const SCLatePass& pass) {
  const u32 budget = pass.GetRegisterBudget(pass.file);
  const bool isRetriedScalarSpill = pass.scalarMemorySpill && pass.compiler.IsOptionEnabled(Option::Xnack);
  const u32 reserved =
      pass.file == RegFile::Vector ? kReservedVgprs : (isRetriedScalarSpill ? kReservedRetriedSgprs : 0);
  // The min keeps the unsigned difference from wrapping: a budget of 1 with 2 reserved gives 0,
  // and then no run is found.
  return budget - std::min(budget, reserved);
}

}  // namespace

RegisterOccupancy::RegisterOccupancy(SCLatePass& pass, const SpillPieceTable& pieces)
    : pieces_(pieces),
      conflicts_(pass.State().conflicts),
      limit_(UsableRegisters(pass)),
      waveSize_(pass.compiler.Isa().GetWaveSize()),
      holders_(pass.arena, pass.State().regCount),
      takenLanes_(pass.arena, pass.State().regCount),
      residents_(pass.arena),
      lockSets_{residents_, residents_, residents_} {}

// Locks survive this and end with Release. A piece that was given several residences is listed as
// often, which does no harm here.
void RegisterOccupancy::Clear() {
  while (!residents_.empty()) residents_.pop_back()->current = nullptr;
  std::fill(holders_.begin(), holders_.end(), nullptr);
  std::fill(takenLanes_.begin(), takenLanes_.end(), 0);
}

void RegisterOccupancy::Vacate(u32 dword) {
  const SpillPiece& piece = pieces_.Of(dword);
  if (!piece.current) return;
  const u32 reg = piece.current->RegOf(dword);
  if (piece.current->location.IsLane()) takenLanes_[reg] &= ~(u64{1} << piece.current->location.lane);
  // The register may have passed to another piece since, or this dword may have been dead and
  // never taken it, so the entry is cleared only if it is the piece's own.
  if (holders_[reg] == &piece) holders_[reg] = nullptr;
}

void RegisterOccupancy::Evict(SpillPiece& piece) {
  // Vacate finds the registers through piece.current, so that goes null only afterwards.
  for (u32 dword = piece.first; dword < piece.first + piece.count; ++dword) Vacate(dword);
  piece.current = nullptr;
}

void RegisterOccupancy::EvictRange(u32 first, u32 count) {
  for (u32 reg = first; reg < std::min(first + count, size()); ++reg) {
    // The whole piece goes, not just its part in the range: clearing register 6 of a piece in 4 to
    // 7 frees all four. Lanes are not in holders_ and stay.
    if (holders_[reg] && !holders_[reg]->isPinned) Evict(*holders_[reg]);
  }
}

void RegisterOccupancy::Lock(LockSet set, SpillPiece& piece) {
  piece.locks |= 1 << ToUnderlying(set);
  lockSets_[ToUnderlying(set)].push_back(&piece);
}

void RegisterOccupancy::Release(LockSet set) {
  SCArenaVector<SpillPiece*>& members = lockSets_[ToUnderlying(set)];
  while (!members.empty()) members.pop_back()->locks &= ~(1 << ToUnderlying(set));
}

bool RegisterOccupancy::IsFirstOfHolder(u32 reg) const {
  SpillPiece* const* const start = holders_.begin() + holders_[reg]->current->location.reg;
  // The piece's first registers may be dead or vacated, so the first one that it still holds
  // counts. At 8 to 11 with 8 vacated, that is 9.
  return std::find(start, holders_.end(), holders_[reg]) == &holders_[reg];
}

bool RegisterOccupancy::IsAvailable(u32 reg) const {
  return !HoldsLanes(reg) && (!holders_[reg] || (!holders_[reg]->isPinned && holders_[reg]->locks == 0));
}

u32 RegisterOccupancy::CountAvailable() const {
  u32 count = 0;
  for (u32 reg = 0; reg < limit_; ++reg) count += IsAvailable(reg);
  return count;
}

u32 RegisterOccupancy::CountPinned() const {
  u32 count = 0;
  for (u32 reg = 0; reg < limit_; ++reg) count += HoldsLanes(reg) || (holders_[reg] && holders_[reg]->isPinned);
  return count;
}

// A value in a register that it conflicts with is evicted when the conflict comes, which a pinned one cannot be.
RegisterOccupancy::Rank RegisterOccupancy::RankRun(const RunRequest& request, u32 reg) const {
  const SpillPiece& piece = pieces_.Of(request.value);
  if (reg + request.count > limit_ || reg % request.alignment != 0) return kNoRun;
  // Measured against size() and not limit_, so the reach may cover registers that the walk does
  // not hand out.
  if (piece.isImageAddress && reg + kImageAddressReach > size()) return kNoRun;
  if (request.forbidden && !request.forbidden->IsRangeFree(reg, request.count)) return kNoRun;
  const bool conflicts = conflicts_.Conflicts(request.value, request.count, reg);
  if (conflicts && piece.isPinned) return kNoRun;

  const bool unwanted = conflicts || (request.unwanted && !request.unwanted->IsRangeFree(reg, request.count));
  Rank rank = unwanted ? kUnwanted : kFree;
  for (u32 each = reg; each < reg + request.count; ++each) {
    // Comes before the test for availability, so a pinned holder under a dword that is not written
    // does not rule the run out.
    if (IsFree(each) || !request.Writes(each - reg)) continue;
    if (!request.mayEvict || !IsAvailable(each)) return kNoRun;
    const SpillPiece& victim = *holders_[each];
    // The low 32 bits name the first victim. Two registers held by the piece that starts at dword
    // 12 count as one eviction; a further piece that starts at 20 sets kEvictsSeveral, and 12
    // stays.
    if (!(rank & kEvicts)) {
      rank |= kEvicts | victim.first;
    } else if (u32(rank) != victim.first) {
      rank |= kEvictsSeveral;
    }
    if (!victim.IsRematerializable()) rank |= kNeedsSave;
  }
  return rank;
}

RegLocation RegisterOccupancy::ChooseRegister(const RunRequest& request) {
  if (pieces_.Of(request.value).isPinned) return ChooseHighestRun(request);
  if (request.onlyPreferred) {
    if (RankRun(request, u32(request.preferred.reg)) == kNoRun) return {};
    EvictRun(request, u32(request.preferred.reg));
    return request.preferred;
  }
  if (request.preferred.IsValid() && RankRun(request, u32(request.preferred.reg)) == kFree) return request.preferred;

  Rank best = kNoRun;
  RegLocation chosen;
  for (u32 reg = 0; reg < limit_ && best != kFree; reg += request.alignment) {
    const Rank rank = RankRun(request, reg);
    // Strictly lower, so of equal ranks the lowest register wins. Ranking evicts nothing; that
    // waits until the best run is known.
    if (rank >= best) continue;
    best = rank;
    chosen = RegLocation::Of(reg);
  }
  if (best != kNoRun) EvictRun(request, u32(chosen.reg));
  return chosen;
}

void RegisterOccupancy::EvictRun(const RunRequest& request, u32 reg) {
  for (u32 i = 0; i < request.count; ++i) {
    if (request.Writes(i)) EvictRange(reg + i, 1);
  }
}

// What cannot be evicted goes to the top, where it cuts no run in two.
RegLocation RegisterOccupancy::ChooseHighestRun(const RunRequest& request) {
  for (u32 reg = limit_; reg-- > 0;) {
    // Any possible rank will do, even one that evicts. kNoRun also weeds out the misaligned starts
    // and those that run past limit_.
    if (RankRun(request, reg) == kNoRun) continue;
    EvictRange(reg, request.count);
    return RegLocation::Of(reg);
  }
  return {};
}

RegLocation RegisterOccupancy::ChooseLane(const RunRequest& request) {
  for (u32 reg = 0; reg < limit_; ++reg) {
    // The lowest lane not taken: a mask of 0b1011 gives 2, and a full register gives at least
    // waveSize_, which the next line rejects. Only registers that already hold lanes are
    // considered there.
    const u32 lane = u32(std::countr_one(takenLanes_[reg]));
    if (!HoldsLanes(reg) || lane >= waveSize_ || conflicts_.Conflicts(request.value, 1, reg)) continue;
    if (!request.forbidden || !request.forbidden->Test(reg)) return {i16(reg), i16(lane)};
  }
  return {ChooseHighestRun(request).reg, 0};
}

}  // namespace qor::sc
