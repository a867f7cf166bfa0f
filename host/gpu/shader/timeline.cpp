// Replaying the traces of a dispatch or draw on the compute units, cycle by issue period.
#include "host/gpu/shader/timeline.h"

#include <algorithm>
#include <map>

#include "common/register_fields.h"
#include "common/wave_timing.h"
#include "host/gpu/shader/cost_model.h"
#include "host/gpu/stop.h"

namespace qor::gpu {
namespace {

namespace timing = wave_timing;

// Replays recorded wave traces against a model of compute units and reports cycles, stalls and the
// most waves held by one SIMD. Timeline collects the traces, and Run hands them to a Replay that
// serves for one run. Its loop retires drained waves, launches groups into the room that is free,
// lets each SIMD issue at most one instruction, then jumps to the next cycle at which something
// can happen. Waves, groups and units refer to each other by index, and each wave's own clock says
// when its next instruction is ready.
constexpr u64 kNever = ~u64{0};

u64 NextSlot(u64 cycle) { return AlignUp<u64>(cycle, timing::kIssuePeriod); }

struct Simd {
  std::vector<u32> residents;  // In the order in which they arrived.
  u32 freeSlots = timing::kWaveSlotsPerSimd;
  u32 freeVgprs = timing::kVgprsPerSimd;
  u32 freeSgprs = 0;
  u64 nextIssue = 0;
  u64 aluFreeAt = 0;

  bool Fits(const WaveTrace& wave) const { return freeSlots > 0 && freeVgprs >= wave.vgprs && freeSgprs >= wave.sgprs; }
  // A sign of 1 takes the wave's share and -1 gives it back. The counts are unsigned, so taking
  // without a prior Fits could wrap them round.
  void Take(const WaveTrace& wave, i32 sign) {
    freeSlots -= sign;
    freeVgprs -= sign * i32(wave.vgprs);
    freeSgprs -= sign * i32(wave.sgprs);
  }
};

struct ComputeUnit {
  std::array<Simd, timing::kSimdsPerComputeUnit> simds;
  u32 freeSharedBytes = 0;
  u64 vectorMemoryFreeAt = 0;
  u64 sharedMemoryFreeAt = 0;
};

struct Group {
  std::vector<u32> waves;
  u32 sharedMemoryBytes = 0;
  u32 live = 0;  // Waves that have not issued their last instruction.
  u32 atBarrier = 0;
};

struct RunningWave {
  // A wave goes from Waiting to Resident, back and forth to AtBarrier, then to Draining after its
  // last instruction and to Ended once its registers are returned.
  enum class State : u8 { Waiting, Resident, AtBarrier, Draining, Ended };

  // Points into the caller's traces, which must outlive the replay.
  const WaveTrace* trace;
  WaveClock clock;
  State state = State::Waiting;
  size_t next = 0;
  u32 group = 0;  // In the replay's groups.
  u32 unit = 0, simd = 0;
  u64 readyAt = 0;  // Of its next instruction, by its own clock.
  u64 endsAt = 0;

  // Valid only while steps remain, so not for a wave that is draining.
  const Instruction& Next() const { return *trace->steps[next].inst; }
};

class Replay {
 public:
  Replay(const std::deque<WaveTrace>& traces, Generation generation, u32 computeUnits);
  WorkTiming Run();

 private:
  void Retire(u64 now);
  void Launch(u64 now);
  bool IsStartable(const Group& group) const;
  bool Place(const Group& group, ComputeUnit& unit, std::vector<u32>& simds) const;
  bool IssueOn(Simd& simd, u64 now);
  void Issue(RunningWave& wave, u64 now);
  void ReleaseBarrier(Group& group, u64 now);
  u64 NextEvent() const;
  u64 IssuableAt(const RunningWave& wave) const;

  std::vector<RunningWave> waves_;
  std::vector<Group> groups_;
  std::vector<ComputeUnit> units_;
  // The groups of each stage in the order in which they started, and the first of each that is still to launch.
  std::map<PipelineStage, std::vector<u32>> stageGroups_;
  std::map<PipelineStage, size_t> nextGroup_;
  // The waves of each stage by their order, and the first of each that has not ended.
  std::map<PipelineStage, std::vector<u32>> stageWaves_;
  std::map<PipelineStage, size_t> firstLive_;
  // The waves on the SIMDs, which are far fewer than those of a large dispatch; and those of them that the cycle
  // retires, kept to spare an allocation each cycle.
  std::vector<u32> launched_, drained_;
  u32 nextUnit_ = 0;
  u32 ended_ = 0;
  u32 resident_ = 0;
  u32 mostPerSimd_ = 0;
  // The end of the latest issue period in which an instruction went out; cycles beyond it count as
  // stalled.
  u64 issuedUntil_ = 0;
};

Replay::Replay(const std::deque<WaveTrace>& traces, Generation generation, u32 computeUnits)
    : units_(std::max(computeUnits, 1u)) {
  for (ComputeUnit& unit : units_) {
    unit.freeSharedBytes = timing::SharedMemoryBytesPerComputeUnit(u32(generation));
    for (Simd& simd : unit.simds) simd.freeSgprs = timing::SgprsPerSimd(u32(generation));
  }
  // Maps the group numbers of the traces to dense indices, in order of first appearance.
  std::map<u32, u32> groupOf;
  for (const WaveTrace& trace : traces) {
    if (trace.steps.empty()) continue;  // A wave that never ran.
    const u32 index = u32(waves_.size());
    waves_.push_back({&trace, WaveClock(generation)});
    const auto [found, isNew] = groupOf.try_emplace(trace.group, u32(groups_.size()));
    if (isNew) {
      groups_.emplace_back();
      stageGroups_[trace.stage].push_back(found->second);
    }
    Group& group = groups_[found->second];
    waves_.back().group = found->second;
    group.waves.push_back(index);
    // The waves share one allocation, so the largest request counts, not the sum.
    group.sharedMemoryBytes = std::max(group.sharedMemoryBytes, trace.sharedMemoryBytes);
    stageWaves_[trace.stage].push_back(index);
  }
}

// A group waits while an earlier stage still has a live wave that was recorded before the group's
// first wave. Later waves of that stage do not hold it back.
bool Replay::IsStartable(const Group& group) const {
  const u32 first = group.waves.front();
  const PipelineStage stage = waves_[first].trace->stage;
  for (const auto& [earlier, waves] : stageWaves_) {
    // The map is sorted by stage, so nothing after this can be earlier.
    if (earlier >= stage) break;
    const size_t live = firstLive_.contains(earlier) ? firstLive_.at(earlier) : 0;
    if (live < waves.size() && waves[live] < first) return false;
  }
  return true;
}

// Each wave goes to the SIMD with the fewest waves that has room for it.
bool Replay::Place(const Group& group, ComputeUnit& unit, std::vector<u32>& simds) const {
  if (group.sharedMemoryBytes > unit.freeSharedBytes) return false;
  // Places the waves on a copy, so a group that fits only in part leaves the unit untouched.
  // Launch repeats the taking on the real SIMDs.
  std::array<Simd, timing::kSimdsPerComputeUnit> trial = unit.simds;
  simds.clear();
  for (u32 index : group.waves) {
    const WaveTrace& wave = *waves_[index].trace;
    u32 best = timing::kSimdsPerComputeUnit;
    for (u32 s = 0; s < trial.size(); ++s) {
      // The comparison is strict, so a tie goes to the lower index: free slots of 9, 10 and 10
      // choose the second SIMD.
      if (trial[s].Fits(wave) && (best == trial.size() || trial[s].freeSlots > trial[best].freeSlots)) best = s;
    }
    if (best == trial.size()) return false;
    trial[best].Take(wave, 1);
    simds.push_back(best);
  }
  return true;
}

// The dispatcher takes each stage's groups in order, and deals them round the compute units.
void Replay::Launch(u64 now) {
  std::vector<u32> simds;
  for (auto& [stage, groups] : stageGroups_) {
    size_t& next = nextGroup_[stage];
    while (next < groups.size()) {
      Group& group = groups_[groups[next]];
      // Leaving the loop instead of skipping the group keeps the stage in order; other stages may
      // still launch.
      if (!IsStartable(group)) break;
      u32 chosen = u32(units_.size());
      for (u32 k = 0; k < units_.size() && chosen == units_.size(); ++k) {
        const u32 candidate = (nextUnit_ + k) % u32(units_.size());
        if (Place(group, units_[candidate], simds)) chosen = candidate;
      }
      if (chosen == units_.size()) break;
      nextUnit_ = (chosen + 1) % u32(units_.size());
      ComputeUnit& unit = units_[chosen];
      unit.freeSharedBytes -= group.sharedMemoryBytes;
      for (size_t i = 0; i < group.waves.size(); ++i) {
        RunningWave& wave = waves_[group.waves[i]];
        Simd& simd = unit.simds[simds[i]];
        simd.Take(*wave.trace, 1);
        simd.residents.push_back(group.waves[i]);
        launched_.push_back(group.waves[i]);
        mostPerSimd_ = std::max(mostPerSimd_, u32(simd.residents.size()));
        wave.state = RunningWave::State::Resident;
        wave.unit = chosen, wave.simd = simds[i];
        wave.readyAt = std::max(now, wave.clock.ReadyAt(wave.Next()));
        ++resident_;
      }
      // Must be set before any of the waves issues, since Issue counts it down and barriers
      // compare with it.
      group.live = u32(group.waves.size());
      ++next;
    }
  }
}

// The order in which waves are retired does not matter: each gives back only what it took.
void Replay::Retire(u64 now) {
  drained_.clear();
  std::erase_if(launched_, [&](u32 index) {
    const RunningWave& wave = waves_[index];
    const bool drained = wave.state == RunningWave::State::Draining && wave.endsAt <= now;
    if (drained) drained_.push_back(index);
    return drained;
  });
  for (u32 index : drained_) {
    RunningWave& wave = waves_[index];
    wave.state = RunningWave::State::Ended;
    ComputeUnit& unit = units_[wave.unit];
    Simd& simd = unit.simds[wave.simd];
    simd.Take(*wave.trace, -1);
    std::erase(simd.residents, index);
    --resident_;
    ++ended_;
    Group& group = groups_[wave.group];
    // Shared memory goes back only with the last wave. If two waves end in one cycle, only the
    // second finds all ended, so it is returned once.
    const bool allEnded =
        std::ranges::all_of(group.waves, [&](u32 member) { return waves_[member].state == RunningWave::State::Ended; });
    if (allEnded) unit.freeSharedBytes += group.sharedMemoryBytes;
  }
  for (auto& [stage, waves] : stageWaves_) {
    size_t& live = firstLive_[stage];
    while (live < waves.size() && waves_[waves[live]].state == RunningWave::State::Ended) ++live;
  }
}

void Replay::ReleaseBarrier(Group& group, u64 now) {
  // Runs when a wave arrives and also when one ends: with 4 live and 3 at the barrier, the end of
  // the fourth lowers live to 3 and frees the others.
  if (group.atBarrier == 0 || group.atBarrier < group.live) return;
  group.atBarrier = 0;
  for (u32 index : group.waves) {
    RunningWave& wave = waves_[index];
    if (wave.state != RunningWave::State::AtBarrier) continue;
    wave.state = RunningWave::State::Resident;
    wave.readyAt = std::max(now + timing::kIssuePeriod, wave.clock.ReadyAt(wave.Next()));
  }
}

void Replay::Issue(RunningWave& wave, u64 now) {
  // Steps past the instruction at once, so Next below means the following one and may be asked for
  // only if there is one.
  const TraceStep& step = wave.trace->steps[wave.next++];
  const Instruction& inst = *step.inst;
  const InstructionCost cost = CostOf(inst);
  ComputeUnit& unit = units_[wave.unit];
  u64 start = now;
  switch (cost.path) {
    // IssuableAt has already waited for the ALU, so the start needs no delay here.
    case Path::VectorAlu: unit.simds[wave.simd].aluFreeAt = now + cost.busyCycles; break;
    case Path::VectorMemory:
      // The unit's SIMDs share this path. Issued at 12 while it is busy until 20, a 4-cycle access
      // starts at 20 and frees it at 24; only the result is late, not the issue.
      start = std::max(now, unit.vectorMemoryFreeAt);
      unit.vectorMemoryFreeAt = start + cost.busyCycles;
      break;
    case Path::SharedMemory:
      start = std::max(now, unit.sharedMemoryFreeAt);
      unit.sharedMemoryFreeAt = start + cost.busyCycles;
      break;
    case Path::None: break;
  }
  wave.clock.Issue(inst, step.taken, now, start + cost.busyCycles + cost.latency);
  issuedUntil_ = std::max(issuedUntil_, now + timing::kIssuePeriod);

  Group& group = groups_[wave.group];
  // Tested before the barrier, so a wave whose last instruction is s_barrier drains instead of
  // waiting.
  if (wave.next == wave.trace->steps.size()) {
    // The wave's registers are given back once what it sent has arrived.
    wave.state = RunningWave::State::Draining;
    wave.endsAt = wave.clock.Drained();
    // Has to drop before the release check, or the waves at the barrier would wait for this one.
    --group.live;
    ReleaseBarrier(group, now);
  } else if (inst.info->op == Op::s_barrier) {
    wave.state = RunningWave::State::AtBarrier;
    ++group.atBarrier;
    ReleaseBarrier(group, now);
  } else {
    wave.readyAt = wave.clock.ReadyAt(wave.Next());
  }
}

// The arbiter takes the oldest wave that is ready, and whose vector instruction finds the ALU free.
bool Replay::IssueOn(Simd& simd, u64 now) {
  // Residents are in order of arrival, so the first that can issue is the oldest.
  for (u32 index : simd.residents) {
    RunningWave& wave = waves_[index];
    if (wave.state != RunningWave::State::Resident || IssuableAt(wave) > now) continue;
    Issue(wave, now);
    simd.nextIssue = now + timing::kIssuePeriod;
    return true;
  }
  return false;
}

u64 Replay::IssuableAt(const RunningWave& wave) const {
  const Simd& simd = units_[wave.unit].simds[wave.simd];
  u64 at = std::max(wave.readyAt, simd.nextIssue);
  if (CostOf(wave.Next()).path == Path::VectorAlu) at = std::max(at, simd.aluFreeAt);
  // Issue happens only at period boundaries: with a period of 4, a wave ready at 13 issues at 16.
  return NextSlot(at);
}

// Waves at a barrier offer no event, so kNever means that no resident wave can go on.
u64 Replay::NextEvent() const {
  u64 next = kNever;
  for (u32 index : launched_) {
    const RunningWave& wave = waves_[index];
    if (wave.state == RunningWave::State::Resident) next = std::min(next, IssuableAt(wave));
    if (wave.state == RunningWave::State::Draining) next = std::min(next, wave.endsAt);
  }
  return next;
}

WorkTiming Replay::Run() {
  WorkTiming timing;
  u64 now = 0;
  while (true) {
    // Retiring first lets Launch use the room in the same cycle.
    Retire(now);
    Launch(now);
    if (ended_ == waves_.size()) break;
    // Nothing is resident even after Launch, so the units are empty and the waiting group can
    // never fit.
    if (resident_ == 0) {
      const Group& stuck =
          groups_[waves_[std::ranges::find(waves_, RunningWave::State::Waiting, &RunningWave::state) - waves_.begin()]
                      .group];
      Stop(
          "a group of %zu waves of %u vector and %u scalar registers and %u bytes of shared memory does not fit on a "
          "compute unit",
          stuck.waves.size(), waves_[stuck.waves.front()].trace->vgprs, waves_[stuck.waves.front()].trace->sgprs,
          stuck.sharedMemoryBytes);
    }
    // Drain events may fall between issue slots; those cycles only retire and launch.
    if (now % timing::kIssuePeriod == 0) {
      for (ComputeUnit& unit : units_) {
        for (Simd& simd : unit.simds) {
          if (!simd.residents.empty() && simd.nextIssue <= now) IssueOn(simd, now);
        }
      }
    }
    const u64 event = NextEvent();
    if (event == kNever) Stop("the resident waves wait for each other for ever");
    // At least one cycle passes, even if a wave's end is not after now, so the loop cannot stand
    // still.
    const u64 next = std::max(event, now + 1);
    // Counts the part of the jump that no issue period covers: from 8 to 20 with issues until 12
    // gives 8 stalled cycles, and a jump to 12 gives none.
    timing.stallCycles += next - std::min(next, std::max(now, issuedUntil_));
    now = next;
  }
  timing.cycles = now;
  timing.wavesPerSimd = mostPerSimd_;
  return timing;
}

}  // namespace

WaveTrace& Timeline::Add(std::shared_ptr<const DecodedCode> code, u64 program, u32 resourceWord1, PipelineStage stage) {
  namespace resources = reg::program_resources1;
  WaveTrace& trace = traces_.emplace_back();
  trace.code = std::move(code);
  trace.program = program;
  trace.stage = stage;
  // The field holds the number of granules less one, so 3 means 4 granules.
  trace.vgprs = timing::kVgprGranule * (resources::kVectorGranules.Get(resourceWord1) + 1);
  trace.sgprs = timing::kSgprGranule * (resources::kScalarGranules.Get(resourceWord1) + 1);
  // Each trace starts with a group number of its own; traces are replayed as one group only if
  // they carry the same number.
  trace.group = nextGroup_++;
  return trace;
}

// Ends the life of the traces, and with it the references that Add returned.
void Timeline::Clear() {
  traces_.clear();
  nextGroup_ = 0;
}

WorkTiming Timeline::Run(Generation generation, u32 computeUnits) const {
  WorkTiming timing = Replay(traces_, generation, computeUnits).Run();
  for (const WaveTrace& trace : traces_) {
    // Lists each program once, in the order of its first trace, including traces without steps
    // that the replay skips.
    if (std::ranges::find(timing.programs, trace.program) == timing.programs.end()) {
      timing.programs.push_back(trace.program);
    }
  }
  return timing;
}

}  // namespace qor::gpu
