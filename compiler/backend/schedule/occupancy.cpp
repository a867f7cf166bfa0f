// How many waves a SIMD should hold: fewer waves give each more registers, more waves hide more latency. Every block is
// tried with six schedules once, and each occupancy is then priced on the statistics that those left.
#include "compiler/backend/schedule/occupancy.h"

#include "compiler/backend/passes/scratch_promotion.h"
#include "compiler/backend/schedule/sched_liveness.h"
#include "compiler/backend/schedule/schedule_graph.h"
#include "compiler/core/compiler.h"
#include "compiler/machine/cfg/cfg.h"
#include "compiler/machine/cfg/function_interface.h"
#include "compiler/machine/isa/isa_generation.h"

namespace qor::sc {
namespace {

using Stats = SCScheduleStats;

constexpr u32 kMaxOccupancy = SCIsaGeneration::kMaxWavesPerSimd;
// A called function keeps the registers that its callers hold across the call.
constexpr u32 kCalleeExtraSgprs = 20;
constexpr u32 kCalleeExtraVgprs = 10;
constexpr u32 kScalarHeadroom = 6;
constexpr u32 kOverflowVgprs = 2;
constexpr u32 kSlackCap = 12;
constexpr u32 kSlackShare = 10;  // At least a tenth of the registers that the trials need.
constexpr u32 kFewWaves = 3;     // At or below this, the headroom may not cost a wave.
constexpr double kNearTie = 1.001;

enum class Strategy { InOrder, TopDown, Bursts };
struct Trial {
  Strategy strategy;
  u32 burstRow;
};
constexpr Trial kTrials[kOccupancyTrials] = {
    {Strategy::InOrder, 0}, {Strategy::TopDown, 0}, {Strategy::Bursts, 0},
    {Strategy::Bursts, 2},  {Strategy::Bursts, 4},  {Strategy::Bursts, 6},
};

// 10 to the loop depth, in 32-bit arithmetic.
u32 LoopWeight(const SCMachineBlock& block) {
  u32 weight = 1;
  for (u32 depth = block.region ? block.GetLoopDepth() : 0; depth != 0; --depth) weight *= 10;
  return weight;
}

void Accumulate(Stats& sum, const Stats& stats, u32 weight) {
  for (auto field : {&Stats::valu, &Stats::vmem, &Stats::lds, &Stats::gdsExport, &Stats::salu, &Stats::other,
                     &Stats::branch, &Stats::smemCount, &Stats::smemFanout}) {
    sum.*field += stats.*field * weight;
  }
  sum.maxVgpr = std::max(sum.maxVgpr, stats.maxVgpr);
  sum.maxSgpr = std::max(sum.maxSgpr, stats.maxSgpr);
  sum.stall += stats.stall;
}

SCBlockScheduler* SchedulerOf(const SCMachineBlock* block) { return static_cast<SCBlockScheduler*>(block->passData); }

// The registers of the trials, with the headroom that the allocator will want on top of them.
struct Needs {
  u32 sgprs, vgprs;            // S and V: what the trials need, the hardware inputs included.
  u32 extraSgprs, extraVgprs;  // xS and xV.
};

class OccupancyChooser {
 public:
  explicit OccupancyChooser(SCCompiler& compiler)
      : compiler_(compiler),
        cfg_(compiler.Cfg()),
        isa_(compiler.Isa()),
        sgprCount_(isa_.GetAvailableSgprs()),
        vgprCount_(isa_.GetAvailableVgprs()) {}

  OccupancyChoice Run();

 private:
  void TryFunction(SCFunctionRegion& function);
  void TryBlock(const SCMachineBlock& block, u32 liveSgprs, u32 liveVgprs, u32 extraSgprs, u32 extraVgprs,
                u32& bestSgprs, u32& bestVgprs, u32& leastSgprs, u32& leastVgprs);
  Stats RunTrial(SCBlockScheduler& scheduler, const Trial& trial, u32 liveSgprs, u32 liveVgprs, bool last) const;
  Needs AddHeadroom(u32 sgprs, u32 vgprs, u32 headroomSgprs, u32 headroomVgprs) const;
  void FindBounds(const Needs& leanest);
  void PriceOccupancies(const Needs& leanest);
  u32 Choose();

  double Cost(const Stats& stats, u32 occupancy, u32 sgprBudget, u32 vgprBudget) const {
    return ScheduleCost(stats, compiler_, true, occupancy, {sgprBudget, vgprBudget});
  }
  u32 Occupancy(u32 sgprs, u32 vgprs) const { return isa_.GetWavesForRegisters(sgprs, vgprs); }
  u32 SgprsAt(u32 occupancy) const { return isa_.GetSgprLimitForWaves(occupancy); }
  u32 VgprsAt(u32 occupancy) const { return isa_.GetVgprLimitForWaves(occupancy); }

  SCCompiler& compiler_;
  SCCfg& cfg_;
  const SCIsaGeneration& isa_;
  const u32 sgprCount_, vgprCount_;

  u32 leastSgprs_ = 0, leastVgprs_ = 0;  // PS and PV: of the function tried last.
  u32 bestSgprs_ = 0, bestVgprs_ = 0;    // Of the cheapest trial of every block.
  u32 leanSgprs_ = 0, leanVgprs_ = 0;    // Of the leanest trial of every block.

  u32 lower_ = kMaxOccupancy, upper_ = kMaxOccupancy;
  u32 sgprReserve_ = 0, vgprReserve_ = 0;
  std::array<bool, kMaxOccupancy + 1> reserveFits_{};
  std::array<Stats, kMaxOccupancy + 1> plainSums_{};
  std::array<Stats, kMaxOccupancy + 1> reserveSums_{};
};

Stats OccupancyChooser::RunTrial(SCBlockScheduler& scheduler, const Trial& trial, u32 liveSgprs, u32 liveVgprs,
                                 bool last) const {
  scheduler.result.clear();
  scheduler.ClearScheduled();
  scheduler.liveInSgpr = liveSgprs, scheduler.liveInVgpr = liveVgprs;
  scheduler.StartCounts(i32(liveSgprs), i32(liveVgprs));
  SCSchedParams& params = *scheduler.params;
  params.TakeRow(kBurstRows[trial.burstRow]);
  switch (trial.strategy) {
    case Strategy::InOrder: scheduler.ScheduleInOrder(false); break;
    case Strategy::TopDown: scheduler.ScheduleTopDown(false); break;
    case Strategy::Bursts:
      params.StartBursts();
      scheduler.ScheduleBursts(false);
      break;
  }
  Stats stats;
  scheduler.Simulate(stats, last);
  return stats;
}

// The trial that wins a block is the cheapest at the occupancy that its own registers allow, the one with fewer VGPRs
// at a tie. The last trial keeps its use counts, so later blocks see what this one read as read.
void OccupancyChooser::TryBlock(const SCMachineBlock& block, u32 liveSgprs, u32 liveVgprs, u32 extraSgprs,
                                u32 extraVgprs, u32& bestSgprs, u32& bestVgprs, u32& leastSgprs, u32& leastVgprs) {
  SCBlockScheduler& scheduler = *SchedulerOf(&block);
  std::array<Stats, kOccupancyTrials>& trials = scheduler.trialStats.emplace();
  std::array<double, kOccupancyTrials> costs{};
  u32 minSgprs = sgprCount_, minVgprs = vgprCount_;
  for (u32 k = 0; k < kOccupancyTrials; ++k) {
    Stats stats = RunTrial(scheduler, kTrials[k], liveSgprs, liveVgprs, k + 1 == kOccupancyTrials);
    stats.maxSgpr += extraSgprs;
    stats.maxVgpr += extraVgprs;
    trials[k] = stats;
    costs[k] = Cost(stats, Occupancy(stats.maxSgpr, stats.maxVgpr), 0, 0);
    minSgprs = std::min(minSgprs, stats.maxSgpr);
    minVgprs = std::min(minVgprs, stats.maxVgpr);
  }
  scheduler.params->TakeRow(kBurstRows[0]);
  u32 best = 0;
  for (u32 j = 1; j < kOccupancyTrials; ++j) {
    if (costs[j] < costs[best] || (costs[j] == costs[best] && trials[j].maxVgpr < trials[best].maxVgpr)) best = j;
  }
  bestSgprs = std::max(bestSgprs, trials[best].maxSgpr);
  bestVgprs = std::max(bestVgprs, trials[best].maxVgpr);
  leastSgprs = std::max(leastSgprs, minSgprs);
  leastVgprs = std::max(leastVgprs, minVgprs);
  scheduler.ClearScheduled();
}

// The blocks of a function in reverse post-order. What is live into the entry of the program is in hardware
// registers, which the least counts cover.
void OccupancyChooser::TryFunction(SCFunctionRegion& function) {
  if (function.isMain && !function.interface) {
    function.interface = cfg_.NewAnalysisRecord();
    function.interface->kind = SCFunctionInterface::kNoRegisterInterface;
  }
  const u32 extraSgprs = function.isMain ? 0 : kCalleeExtraSgprs;
  const u32 extraVgprs = function.isMain ? 0 : kCalleeExtraVgprs;
  SCSchedLiveness scalar(cfg_, function, SCSchedLiveness::Mode::Scalar);
  SCSchedLiveness vector(cfg_, function, SCSchedLiveness::Mode::Vector);
  scalar.Solve();
  vector.Solve();
  leastSgprs_ = scalar.LeastRegisterCount();
  leastVgprs_ = vector.LeastRegisterCount();

  u32 bestSgprs = 0, bestVgprs = 0, leanSgprs = 0, leanVgprs = 0;
  const SCMachineBlock::BlockVector& order = scalar.BlockOrder();
  for (u32 i = order.size(); i-- > 0;) {
    const SCMachineBlock& block = *order[i];
    const bool startsProgram = block.IsMainEntry();
    const u32 liveSgprs = startsProgram ? 0 : scalar.LiveInCount(block);
    const u32 liveVgprs = startsProgram ? 0 : vector.LiveInCount(block);
    TryBlock(block, liveSgprs, liveVgprs, extraSgprs, extraVgprs, bestSgprs, bestVgprs, leanSgprs, leanVgprs);
  }
  if (function.interface) {
    function.interface->schedScalarRegs = bestSgprs;
    function.interface->schedVectorRegs = bestVgprs;
  }
  bestSgprs_ = std::max(bestSgprs_, bestSgprs);
  bestVgprs_ = std::max(bestVgprs_, bestVgprs);
  leanSgprs_ = std::max(leanSgprs_, leanSgprs);
  leanVgprs_ = std::max(leanVgprs_, leanVgprs);
}

// Headroom on top of a count, unless that costs a wave where there are few.
Needs OccupancyChooser::AddHeadroom(u32 sgprs, u32 vgprs, u32 headroomSgprs, u32 headroomVgprs) const {
  u32 neededSgprs = std::min(sgprs + headroomSgprs, sgprCount_);
  u32 neededVgprs = std::min(vgprs + headroomVgprs, vgprCount_);
  const u32 occupancy = Occupancy(sgprs, vgprs);
  if (occupancy <= kFewWaves && Occupancy(neededSgprs, neededVgprs) < occupancy) {
    neededVgprs = VgprsAt(occupancy);
    neededSgprs = SgprsAt(occupancy);
  }
  return {sgprs, vgprs, neededSgprs - sgprs, neededVgprs - vgprs};
}

void OccupancyChooser::FindBounds(const Needs& leanest) {
  u32 lowest = kMaxOccupancy, leastHighest = kMaxOccupancy;
  for (const SCMachineBlock* block : cfg_.Blocks()) {
    const SCBlockScheduler* const scheduler = SchedulerOf(block);
    if (!scheduler || !scheduler->trialStats) continue;
    u32 highest = 0;
    for (const Stats& stats : *scheduler->trialStats) {
      const u32 waves =
          EstimateOccupancy(stats, compiler_, leanest.extraVgprs, leastVgprs_, leanest.extraSgprs, leastSgprs_);
      lowest = std::min(lowest, waves);
      highest = std::max(highest, waves);
    }
    leastHighest = std::min(leastHighest, highest);
  }
  const u32 floor = Occupancy(sgprCount_, vgprCount_);
  upper_ = std::max(floor, leastHighest);
  lower_ = std::max(floor, lowest - 1);
}

// Each block adds, at each occupancy, its cheapest trial at that occupancy's budgets; with the reserve, its cheapest
// trial that leaves room for the reserve, if it has one.
void OccupancyChooser::PriceOccupancies(const Needs& leanest) {
  reserveFits_.fill(vgprReserve_ != 0);
  for (const SCMachineBlock* block : cfg_.Blocks()) {
    const SCBlockScheduler* const scheduler = SchedulerOf(block);
    if (!scheduler || !scheduler->trialStats) continue;
    const std::array<Stats, kOccupancyTrials>& trials = *scheduler->trialStats;
    const u32 weight = LoopWeight(*block);
    for (u32 o = lower_; o <= upper_; ++o) {
      const u32 sgprLimit = SgprsAt(o), vgprLimit = VgprsAt(o);
      const Stats* plain = nullptr;
      double plainCost = 0;
      const Stats* reserved = nullptr;
      double reservedCost = 0;
      for (const Stats& stats : trials) {
        const double cost = Cost(stats, o, sgprLimit, vgprLimit);
        if (!plain || cost < plainCost) plain = &stats, plainCost = cost;
        if (vgprReserve_ == 0) continue;
        const bool leavesRoom = std::max(leastVgprs_, stats.maxVgpr) + vgprReserve_ + leanest.extraVgprs <= vgprLimit &&
                                std::max(leastSgprs_, stats.maxSgpr) + sgprReserve_ + leanest.extraSgprs <= sgprLimit;
        if (!leavesRoom) continue;
        const double withReserve = Cost(stats, o, sgprLimit - sgprReserve_, vgprLimit - vgprReserve_);
        if (!reserved || withReserve < reservedCost) reserved = &stats, reservedCost = withReserve;
      }
      Accumulate(plainSums_[o], *plain, weight);
      if (reserved) {
        Accumulate(reserveSums_[o], *reserved, weight);
      } else {
        reserveFits_[o] = false;
      }
    }
  }
}

u32 OccupancyChooser::Choose() {
  std::array<OccupancyPrice, kMaxOccupancy> prices{};
  u32 count = 0;
  for (u32 o = lower_; o <= upper_; ++o) {
    const bool withReserve = reserveFits_[o];
    const double cost = withReserve ? Cost(reserveSums_[o], o, SgprsAt(o) - sgprReserve_, VgprsAt(o) - vgprReserve_)
                                    : Cost(plainSums_[o], o, SgprsAt(o), VgprsAt(o));
    prices[count++] = {o, cost, withReserve};
  }
  const OccupancyPick pick = PickOccupancy(std::span(prices).first(count));
  if (!pick.isReserved) sgprReserve_ = vgprReserve_ = 0;
  return pick.occupancy;
}

OccupancyChoice OccupancyChooser::Run() {
  for (u32 i = cfg_.functions.size(); i-- > 0;) TryFunction(*cfg_.functions[i]);

  const u32 neededSgprs = std::max(leastSgprs_, bestSgprs_), neededVgprs = std::max(leastVgprs_, bestVgprs_);
  const u32 leanSgprs = std::max(leastSgprs_, leanSgprs_), leanVgprs = std::max(leastVgprs_, leanVgprs_);
  // The slack of the leanest trials, and the registers that others keep, serve both.
  const SCChipInfo& chip = compiler_.Chip();
  const auto slack = [](u32 count) { return std::max(std::min(count / 2, kSlackCap), count / kSlackShare); };
  const u32 reservedVgprs = (neededVgprs > vgprCount_ ? kOverflowVgprs : 0) + chip.reservedVgprCount;
  const u32 reservedSgprs = isa_.GetExtraSgprs() + kScalarHeadroom + chip.reservedSgprCount;
  const u32 headroomSgprs = slack(leanSgprs) + reservedSgprs, headroomVgprs = slack(leanVgprs) + reservedVgprs;
  const Needs leanest = AddHeadroom(leanSgprs, leanVgprs, headroomSgprs, headroomVgprs);
  const Needs cheapest = AddHeadroom(neededSgprs, neededVgprs, headroomSgprs, headroomVgprs);
  FindBounds(leanest);

  CanReplaceScratchByVgprs(compiler_, sgprReserve_, vgprReserve_);
  if (vgprReserve_ != 0) {
    const u32 leanSgprTotal = sgprReserve_ + leanest.extraSgprs + leanest.sgprs;
    const u32 leanVgprTotal = vgprReserve_ + leanest.extraVgprs + leanest.vgprs;
    if (leanVgprTotal > vgprCount_ || leanSgprTotal > sgprCount_) {
      sgprReserve_ = vgprReserve_ = 0;
    } else {
      lower_ = std::min(lower_, std::max(1u, Occupancy(leanSgprTotal, leanVgprTotal)));
      const u32 sgprTotal = sgprReserve_ + cheapest.extraSgprs + cheapest.sgprs;
      const u32 vgprTotal = vgprReserve_ + cheapest.extraVgprs + cheapest.vgprs;
      if (vgprTotal <= vgprCount_ && sgprTotal <= sgprCount_) {
        upper_ = std::min(upper_, std::max(1u, Occupancy(sgprTotal, vgprTotal)));
      }
    }
  }
  PriceOccupancies(leanest);
  const u32 choice = Choose();

  ResetUseCounts(cfg_);
  return {sgprReserve_, vgprReserve_, SgprsAt(choice), VgprsAt(choice)};
}

}  // namespace

// Ties and near ties go to the higher occupancy, while `best` stays the lowest cost seen; the first occupancy at which
// the reserve fits takes over from any plain choice below it.
OccupancyPick PickOccupancy(std::span<const OccupancyPrice> prices) {
  double best = 1e99;
  OccupancyPick pick;
  for (const OccupancyPrice& price : prices) {
    if ((price.withReserve && !pick.isReserved) || price.cost <= best) {
      best = price.cost;
      pick.occupancy = price.occupancy;
      pick.isReserved |= price.withReserve;
    } else if (price.cost <= best * kNearTie) {
      pick.occupancy = price.occupancy;
    }
  }
  return pick;
}

OccupancyChoice ChooseOccupancy(SCCompiler& compiler) { return OccupancyChooser(compiler).Run(); }

}  // namespace qor::sc
