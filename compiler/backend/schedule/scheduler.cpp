// The scheduling passes: per block, several list schedules are priced on the wait-counter model and the cheapest kept.
#include "compiler/backend/schedule/scheduler.h"

#include <cmath>

#include "compiler/backend/schedule/occupancy.h"
#include "compiler/backend/schedule/schedule_graph.h"
#include "compiler/core/compiler.h"
#include "compiler/machine/cfg/cfg.h"
#include "compiler/machine/isa/isa_generation.h"
#include "compiler/machine/result/result_builder.h"

namespace qor::sc {
namespace {

using Op = MachineOp;

// The model prices registers only where they cost waves, so it would trade any number of registers that leave the
// waves as they are for a few cycles of one block. They are worth more than that: fewer of them let the allocator build
// tuples in place and leave room for the arrays that stay in registers. So an order is priced as its cost, weighted by
// how often its block runs (ten times for each loop around it, up to three), plus a price for each register that it
// keeps live at its peak, less for scalar ones, of which a wave has more; the running peak of the blocks before is
// carried in, so only registers that raise the program's peak are paid for.
constexpr double kVgprPrice = 20;
constexpr double kSgprPrice = 1;
constexpr double kLoopWeight = 10;
// The waves of a block do not hide each other's stalls as the model assumes where few of them run, so the price may
// buy registers with a wave's own time only at a rate: an order is not taken whose wave, issue and stalls with no other
// wave beside it, takes longer than the block's given order by more than this many cycles for each vector register it
// saves.
constexpr double kCyclesPerSavedVgpr = 32;
// However many registers it saves, an order is not taken for them when its lone wave takes more than this many times
// as long as the given order's: where the draw or dispatch has too few waves to fill the occupancy that they buy, the
// wave's own time is all there is.
constexpr double kMostLoneWaveRise = 2;
// Nor is an order kept for the registers it saves when its lone wave takes longer than another order's by more than a
// vector load's latency for each: the price would otherwise keep loads waiting at their readers, unhoisted, to save
// the register or two that holding them earlier needs.
constexpr double kMostCyclesPerKeptVgpr = 80;
constexpr u32 kMaxWeightedLoopDepth = 3;

constexpr u32 kClusterMinInsts = 3;
constexpr u32 kClusterMaxInsts = 10000;
constexpr u32 kPostAllocationOccupancy = 2;

double WaveCycles(const SCScheduleStats& s) {
  return double(u64{s.valu} + s.vmem + s.lds + s.gdsExport + s.salu + s.other + s.branch + s.stall);
}

void ClearPassData(SCCfg& cfg) {
  for (SCMachineBlock* block : cfg.Blocks()) {
    block->passData = nullptr;
    for (SCMachineInst* inst : block->Insts()) {
      inst->passData = nullptr;
      for (SCMachineOperand* dst : inst->Dsts()) {
        if (dst) dst->passData = nullptr;
      }
    }
  }
}

bool IsBlockOrder(const SCMachineBlock& block, std::span<SCSchedNode* const> order) {
  const SCMachineInst* inst = block.GetFirstInst();
  for (const SCSchedNode* node : order) {
    if (&node->inst != inst) return false;
    inst = inst->Next();
  }
  return !inst;
}

// The block's instructions, in a new order of the same instructions: each in turn moves to the end, in one walk.
void RewriteBlock(SCMachineBlock& block, std::span<SCSchedNode* const> order) {
  if (IsBlockOrder(block, order)) return;
  for (SCSchedNode* node : order) {
    node->inst.Unlink();
    block.Append(&node->inst);
  }
}

class SCInstScheduler {
 public:
  SCInstScheduler(SCCompiler& compiler, SCRegisterBudget& budget)
      : compiler_(compiler),
        cfg_(compiler.Cfg()),
        arena_(compiler.PassArena()),
        budget_(budget),
        liveInStart_(budget_.scheduleByLiveness),
        budgets_{budget_.sgprLimit, budget_.vgprLimit} {}

  void Run();
  void RunPostAllocation();

 private:
  struct Candidate {
    explicit Candidate(SCArena& arena) : order(arena) {}
    SCArenaVector<SCSchedNode*> order;
    double cost = 0;
    u32 occupancy = 0;
    i32 curSgpr = 0, curVgpr = 0, maxSgpr = 0, maxVgpr = 0;
    double waveCycles = 0;  // One wave's issue and stall cycles, with no other wave to hide them.
  };
  // A repeat places the order of an earlier trial again.
  enum class Strategy { InOrder, TopDown, Bursts, Repeat };
  // A burst trial's order follows from the choices that read its row and from the gap since the last vector-memory
  // load that the trial before it left, which it reads only where the block has such loads; every other input is the
  // same for all trials of a block. So a later row within the trial's bounds, after a gap within them, makes the same
  // order.
  struct BurstTrial {
    // The gap that the trial leaves after another starting gap: its own end gap, unless it placed no vector-memory
    // load, so that its end gap counts on from its start.
    i32 EndGapFrom(i32 gap) const { return gapFromStart ? gap + (endGap - startGap) : endGap; }

    SCBurstBounds bounds;
    i32 startGap;
    const Candidate* result;
    i32 endGap;  // The gap since the last vector-memory load that the trial left.
    bool gapFromStart;
  };

  void WidenProgramEnds();
  u32 AimAtOccupancy();
  // Returns the chosen order, which its candidate holds.
  std::span<SCSchedNode* const> ScheduleBlock(SCBlockScheduler& scheduler, u32 targetOccupancy);
  std::span<SCSchedNode* const> FinishBlock(SCBlockScheduler& scheduler, const Candidate& best);
  void RunCandidate(SCBlockScheduler& scheduler, Strategy strategy, const SCBurstRow* row, u32 targetOccupancy,
                    bool last, std::span<const Candidate* const> priced, Candidate& out,
                    const Candidate* repeated = nullptr);
  void RepeatLast(SCBlockScheduler& scheduler, const Candidate& repeated, u32 targetOccupancy,
                  std::span<const Candidate* const> priced, Candidate& out);
  static const Candidate* FindSameOrder(const SCBlockScheduler& scheduler, std::span<const Candidate* const> priced);
  void CheckSameTrial(SCBlockScheduler& scheduler, Strategy strategy, const SCBurstRow* row, u32 targetOccupancy,
                      std::span<const Candidate* const> priced, const Candidate& same);
  void CheckSameBurstTrial(SCBlockScheduler& scheduler, const SCBurstRow& row, u32 targetOccupancy,
                           std::span<const Candidate* const> priced, const BurstTrial& same);
  void PlaceMerges(std::span<SCSchedNode* const> order, SCArenaVector<SCSchedNode*>& out) const;
  static bool Prefers(const Candidate& trial, const Candidate& best, double weight);
  static bool SavesRegistersTooDearly(const Candidate& a, const Candidate& b);
  static bool SavesRegistersAtTooSlowAWave(const Candidate& trial, double givenCycles, i32 givenVgpr);

  SCCompiler& compiler_;
  SCCfg& cfg_;
  SCArena& arena_;
  SCRegisterBudget& budget_;  // With the counts carried from one block to the next.
  bool liveInStart_;
  SCBlockScheduler::Budgets budgets_;
};

// The last block of a vertex or domain shader joins its predecessor, and the first block of a vertex shader its
// successor, so that their instructions are scheduled together. Only a plain edge, with one block on each side, joins.
void SCInstScheduler::WidenProgramEnds() {
  const SCFunctionRegion* program = cfg_.MainFunction();
  if (!program) return;
  const SCStage stage = compiler_.Stage();
  SCMachineBlock* exit = program->exit;
  if ((stage == SCStage::Vertex || stage == SCStage::Domain) && exit->preds.size() == 1) {
    SCMachineBlock* pred = exit->GetPred(0);
    if (pred->succs.size() == 1 && pred != exit) {
      for (SCMachineInst* inst = exit->GetFirstInst(); inst && !inst->Is(Op::Fence);) {
        SCMachineInst* next = inst->Next();
        if (!inst->Is(Op::TermOpnd, Op::RetValues) && !inst->IsEntryPseudo() && !inst->IsBranch()) {
          inst->Unlink();
          pred->InsertBeforeTerminators(inst);
        }
        inst = next;
      }
    }
  }
  SCMachineBlock* entry = program->header;
  if (stage != SCStage::Vertex || entry->succs.size() != 1) return;
  SCMachineBlock* succ = entry->GetSucc(0);
  if (succ->preds.size() != 1 || succ == entry) return;
  const SCMachineInst* firstInput = cfg_.scratchDescriptorInput;
  const SCMachineInst* firstInputSource = firstInput ? firstInput->GetSrcDef(0) : nullptr;
  SCMachineInst* front = succ->GetFirstNonPhi();
  for (SCMachineInst* inst = entry->GetLastInst(); inst;) {
    SCMachineInst* prev = inst->Prev();
    const bool stays = inst->IsEntryPseudo() || inst->IsBranch() ||
                       inst->Is(Op::InitOpnd, Op::SysInput, Op::StackAlloc, Op::StackDealloc) || inst == firstInput ||
                       inst == firstInputSource;
    if (!stays) {
      inst->Unlink();
      succ->InsertBefore(front, inst);
      front = inst;
    }
    inst = prev;
  }
}

// An earlier trial of the block that made the same order with the same register peaks; its price is this one's.
const SCInstScheduler::Candidate* SCInstScheduler::FindSameOrder(const SCBlockScheduler& scheduler,
                                                                 std::span<const Candidate* const> priced) {
  for (const Candidate* candidate : priced) {
    if (candidate->maxSgpr == scheduler.maxSgpr && candidate->maxVgpr == scheduler.maxVgpr &&
        std::ranges::equal(candidate->order, scheduler.result)) {
      return candidate;
    }
  }
  return nullptr;
}

// A checked build runs the trial that an earlier one stands for, and compares what it finds.
void SCInstScheduler::CheckSameTrial([[maybe_unused]] SCBlockScheduler& scheduler, [[maybe_unused]] Strategy strategy,
                                     [[maybe_unused]] const SCBurstRow* row, [[maybe_unused]] u32 targetOccupancy,
                                     [[maybe_unused]] std::span<const Candidate* const> priced,
                                     [[maybe_unused]] const Candidate& same) {
#ifndef NDEBUG
  Candidate check(arena_);
  RunCandidate(scheduler, strategy, row, targetOccupancy, false, priced, check);
  assert(std::ranges::equal(check.order, same.order) && check.maxSgpr == same.maxSgpr &&
         check.maxVgpr == same.maxVgpr && check.curSgpr == same.curSgpr && check.curVgpr == same.curVgpr);
#endif
}

void SCInstScheduler::CheckSameBurstTrial([[maybe_unused]] SCBlockScheduler& scheduler,
                                          [[maybe_unused]] const SCBurstRow& row, [[maybe_unused]] u32 targetOccupancy,
                                          [[maybe_unused]] std::span<const Candidate* const> priced,
                                          [[maybe_unused]] const BurstTrial& same) {
#ifndef NDEBUG
  SCSchedParams& params = *scheduler.params;
  const i32 gap = params.gapCount;
  CheckSameTrial(scheduler, Strategy::Bursts, &row, targetOccupancy, priced, *same.result);
  assert(!scheduler.LoadsForBursts().vectorMemory || params.gapCount == same.EndGapFrom(gap));
  params.gapCount = gap;
#endif
}

// `priced` holds the block's earlier trials but the last, which settles the use counts for the next block.
void SCInstScheduler::RunCandidate(SCBlockScheduler& scheduler, Strategy strategy, const SCBurstRow* row,
                                   u32 targetOccupancy, bool last, std::span<const Candidate* const> priced,
                                   Candidate& out, const Candidate* repeated) {
  // Each trial places into storage of its own, which its candidate takes: room for the whole block from the start.
  scheduler.result.clear();
  scheduler.result.reserve(scheduler.nodes.size());
  if (liveInStart_) {
    scheduler.StartCounts(i32(scheduler.liveInSgpr), i32(scheduler.liveInVgpr));
  } else {
    scheduler.curSgpr = budget_.carriedSgpr, scheduler.curVgpr = budget_.carriedVgpr;
    scheduler.maxSgpr = budget_.carriedMaxSgpr, scheduler.maxVgpr = budget_.carriedMaxVgpr;
  }
  if (strategy == Strategy::TopDown || strategy == Strategy::Bursts) scheduler.ClearScheduled();
  switch (strategy) {
    case Strategy::InOrder:
      scheduler.ScheduleInOrder(false);
      scheduler.KeepWholeBlockCounts();
      break;
    case Strategy::TopDown: scheduler.ScheduleTopDown(false); break;
    case Strategy::Bursts: {
      SCSchedParams& params = *scheduler.params;
      if (row && !params.fixed) params.TakeRow(*row);
      params.StartBursts();
      scheduler.ScheduleBursts(false);
      break;
    }
    case Strategy::Repeat: scheduler.ScheduleOrder(repeated->order); break;
  }
  const Candidate* same = FindSameOrder(scheduler, priced);
  assert(strategy != Strategy::Repeat || same);
  if (same) {
    scheduler.SettleUseCounts(last);
    out.cost = same->cost;
    out.occupancy = same->occupancy;
    out.waveCycles = same->waveCycles;
  } else {
    SCScheduleStats stats;
    out.cost = scheduler.Cost(targetOccupancy, stats, last);
    out.occupancy =
        targetOccupancy ? targetOccupancy : compiler_.Isa().GetWavesForRegisters(stats.maxSgpr, stats.maxVgpr);
    out.waveCycles = WaveCycles(stats);
  }
  // The candidate takes the order.
  out.order.swap(scheduler.result);
  scheduler.result.clear();
  out.curSgpr = scheduler.curSgpr, out.curVgpr = scheduler.curVgpr;
  out.maxSgpr = scheduler.maxSgpr, out.maxVgpr = scheduler.maxVgpr;
}

// The last trial settles the use counts for the next block: placing its order again reads and frees all that building
// it would. The initial order settles them to what the in-order trial kept, which a checked build compares with.
void SCInstScheduler::RepeatLast(SCBlockScheduler& scheduler, const Candidate& repeated, u32 targetOccupancy,
                                 std::span<const Candidate* const> priced, Candidate& out) {
  if (!std::ranges::equal(repeated.order, scheduler.nodes)) {
    RunCandidate(scheduler, Strategy::Repeat, nullptr, targetOccupancy, true, priced, out, &repeated);
    return;
  }
#ifndef NDEBUG
  RunCandidate(scheduler, Strategy::Repeat, nullptr, targetOccupancy, true, priced, out, &repeated);
  assert(scheduler.KeptCountsAreSettled());
#endif
  scheduler.SettleKeptCounts();
  out = repeated;
}

std::span<SCSchedNode* const> SCInstScheduler::ScheduleBlock(SCBlockScheduler& scheduler, u32 targetOccupancy) {
  const SCTuning& tuning = compiler_.Chip().tuning;
  const u32 clientParams[] = {tuning.vectorMemoryBurst, tuning.scalarMemoryBurst, tuning.ldsBurst,
                              tuning.vectorMemoryLimit, tuning.scalarMemoryLimit, tuning.ldsLimit};
  // Each trial's candidate is made once; the priced ones and the best are pointers to them.
  const Candidate* best = nullptr;
  const Candidate* trial = nullptr;
  const double weight = std::pow(kLoopWeight, std::min(scheduler.Block().GetLoopDepth(), kMaxWeightedLoopDepth));
  double givenCycles = 0;
  i32 givenVgpr = 0;
  SCArenaVector<const Candidate*> priced(arena_);
  const auto judge = [&] {
    if (!best) {
      givenCycles = trial->waveCycles, givenVgpr = trial->maxVgpr;
    } else if (SavesRegistersAtTooSlowAWave(*trial, givenCycles, givenVgpr)) {
      return;
    }
    if (!best || Prefers(*trial, *best, weight)) best = trial;
  };
  const auto consider = [&](Strategy strategy, const SCBurstRow* row, bool last) {
    Candidate* const made = arena_.New<Candidate>(arena_);
    RunCandidate(scheduler, strategy, row, targetOccupancy, last, priced, *made);
    if (!last) priced.push_back(made);
    trial = made;
    judge();
  };
  if (std::all_of(std::begin(clientParams), std::end(clientParams), [](u32 value) { return value != 0; })) {
    SCSchedParams& params = *scheduler.params;
    params.vmemBurst = i32(tuning.vectorMemoryBurst), params.smemBurst = i32(tuning.scalarMemoryBurst);
    params.dsBurst = i32(tuning.ldsBurst), params.vmemLimit = i32(tuning.vectorMemoryLimit);
    params.smemLimit = i32(tuning.scalarMemoryLimit), params.dsLimit = i32(tuning.ldsLimit);
    params.fixed = true;
    consider(Strategy::Bursts, nullptr, true);
  } else if (compiler_.IsOptionEnabled(Option::ScheduleTopDown) || tuning.schedulerMode == SCSchedulerMode::TopDown) {
    consider(Strategy::TopDown, nullptr, false);
  } else {
    consider(Strategy::InOrder, nullptr, false);
    if (scheduler.AdmitsOnlyInitialOrder()) {
      // Every trial would place the one order that the graph admits, with the same price: the in-order trial stands for
      // them all, and the use counts that it kept are those that the last would settle.
      CheckSameTrial(scheduler, Strategy::TopDown, nullptr, targetOccupancy, priced, *best);
      CheckSameTrial(scheduler, Strategy::Bursts, &kBurstRows[0], targetOccupancy, priced, *best);
      scheduler.SettleKeptCounts();
      return FinishBlock(scheduler, *best);
    }
    consider(Strategy::TopDown, nullptr, false);
    const SCBlockScheduler::BurstLoads loads = scheduler.LoadsForBursts();
    // The in-order trial stands for a burst trial that would place the same order, but the last, which settles the use
    // counts for the next block.
    const bool burstsKeepOrder = scheduler.BurstsKeepInitialOrder();
    SCSchedParams& params = *scheduler.params;
    SCArenaVector<BurstTrial> bursts(arena_);
    for (const SCBurstRow& row : kBurstRows) {
      const bool last = &row == &kBurstRows[std::size(kBurstRows) - 1];
      const i32 startGap = params.gapCount;
      const auto same = std::ranges::find_if(bursts, [&](const BurstTrial& earlier) {
        return earlier.bounds.Admits(row) && (!loads.vectorMemory || earlier.bounds.AdmitsStartGap(startGap));
      });
      if (same == bursts.end() && burstsKeepOrder && !last) {
        const BurstTrial inOrder{{}, startGap, priced.front(), scheduler.GapAfterInitialOrder(startGap), true};
        CheckSameBurstTrial(scheduler, row, targetOccupancy, priced, inOrder);
        params.TakeRow(row);
        params.gapCount = inOrder.endGap;
        trial = inOrder.result;
        priced.push_back(trial);
        bursts.push_back(inOrder);
        judge();
        continue;
      }
      if (same == bursts.end()) {
        consider(Strategy::Bursts, &row, last);
        if (!last) bursts.push_back({params.bounds, startGap, priced.back(), params.gapCount, params.gapFromStart});
        continue;
      }
      CheckSameBurstTrial(scheduler, row, targetOccupancy, priced, *same);
      if (last) {
        Candidate* const made = arena_.New<Candidate>(arena_);
        RepeatLast(scheduler, *same->result, targetOccupancy, priced, *made);
        trial = made;
      } else {
        trial = same->result;
      }
      if (loads.vectorMemory) params.gapCount = same->EndGapFrom(startGap);
      judge();
    }
  }
  return FinishBlock(scheduler, *best);
}

// The next block starts from the registers that the chosen order leaves live and from its peaks.
std::span<SCSchedNode* const> SCInstScheduler::FinishBlock(SCBlockScheduler& scheduler, const Candidate& best) {
  scheduler.curSgpr = best.curSgpr, scheduler.curVgpr = best.curVgpr;
  budget_.carriedSgpr = best.curSgpr, budget_.carriedVgpr = best.curVgpr;
  budget_.carriedMaxSgpr = best.maxSgpr, budget_.carriedMaxVgpr = best.maxVgpr;
  return best.order;
}

// Whether an order gives up more of a lone wave's time than its vector registers saved against the block's given order
// are worth. An order that keeps as many or more is judged by its price alone.
bool SCInstScheduler::SavesRegistersAtTooSlowAWave(const Candidate& trial, double givenCycles, i32 givenVgpr) {
  if (trial.waveCycles > givenCycles + kCyclesPerSavedVgpr * (givenVgpr - trial.maxVgpr)) return true;
  return trial.maxVgpr < givenVgpr && trial.waveCycles > kMostLoneWaveRise * givenCycles;
}

// Whether the one of two orders that keeps fewer vector registers live gives up more of a lone wave's time for them
// than the rate allows.
bool SCInstScheduler::SavesRegistersTooDearly(const Candidate& a, const Candidate& b) {
  if (a.maxVgpr == b.maxVgpr) return false;
  const Candidate& fewer = a.maxVgpr < b.maxVgpr ? a : b;
  const Candidate& more = a.maxVgpr < b.maxVgpr ? b : a;
  return fewer.waveCycles > more.waveCycles + kMostCyclesPerKeptVgpr * (more.maxVgpr - fewer.maxVgpr);
}

// The lower price wins, then more waves; on a full tie the earlier candidate stays. When one of the two saves its
// vector registers too dearly, their cost alone judges them.
bool SCInstScheduler::Prefers(const Candidate& trial, const Candidate& best, double weight) {
  const bool pricesRegisters = !SavesRegistersTooDearly(trial, best);
  const auto price = [weight, pricesRegisters](const Candidate& c) {
    const double registers = pricesRegisters ? kVgprPrice * c.maxVgpr + kSgprPrice * c.maxSgpr : 0;
    return c.cost * weight + registers;
  };
  if (price(trial) != price(best)) return price(trial) < price(best);
  return trial.occupancy > best.occupancy;
}

// A merge that only gathers parts for its readers moves down to just before the first of them.
void SCInstScheduler::PlaceMerges(std::span<SCSchedNode* const> order, SCArenaVector<SCSchedNode*>& out) const {
  for (SCSchedNode* node : order) node->scheduled = false;
  SCArenaVector<SCSchedNode*> pending(arena_);
  SCArenaVector<SCSchedNode*> stack(arena_);
  const auto emit = [&](SCSchedNode& node) {
    out.push_back(&node);
    node.scheduled = true;
  };
  for (SCSchedNode* node : order) {
    if (node->isMerge && !node->IsStayingMerge()) {
      pending.push_back(node);
      continue;
    }
    for (const SCSchedEdge& edge : node->preds) {
      if (pending.empty()) break;
      if (!edge.node->isMerge || edge.node->scheduled) continue;
      stack.push_back(edge.node);
      while (!stack.empty()) {
        SCSchedNode* top = stack.back();
        if (top->scheduled) {
          stack.pop_back();
          continue;
        }
        const auto unemitted =
            std::find_if(top->preds.begin(), top->preds.end(), [](const SCSchedEdge& e) { return !e.node->scheduled; });
        if (unemitted != top->preds.end()) {
          stack.push_back(unemitted->node);
          continue;
        }
        if (!pending.Remove(top)) compiler_.Fail(SCError::Internal, "a merge's source was not placed before it");
        emit(*top);
        stack.pop_back();
      }
    }
    emit(*node);
  }
  for (SCSchedNode* node : pending) {
    if (!node->scheduled) emit(*node);
  }
}

// The registers of the chosen occupancy, less the reserve for scratch memory, bind the blocks of the program and the
// register allocator. Returns the occupancy.
u32 SCInstScheduler::AimAtOccupancy() {
  const OccupancyChoice choice = ChooseOccupancy(compiler_);
  const SCBlockScheduler::Budgets limits{choice.sgprCount - choice.sgprReserve, choice.vgprCount - choice.vgprReserve};
  SCShaderResultBuilder& builder = compiler_.Builder();
  builder.sgprLimit = limits.sgprs;
  builder.vgprLimit = limits.vgprs;
  const SCMachineBlock* const programExit = cfg_.MainExit();
  for (SCMachineBlock* block : cfg_.Blocks()) {
    static_cast<SCBlockScheduler*>(block->passData)->budgets = limits;
    if (block == programExit) break;
  }
  return compiler_.Isa().GetWavesForRegisters(choice.sgprCount, choice.vgprCount);
}

void SCInstScheduler::Run() {
  cfg_.NextVisitEpoch();
  CreateUseCounts(cfg_, arena_);
  WidenProgramEnds();
  bool hasRelativeMoves = false;
  const SCSchedSharedTables shared = SCBlockScheduler::MakeSharedTables(compiler_);
  for (SCMachineBlock* block : cfg_.Blocks()) {
    auto* scheduler = arena_.New<SCBlockScheduler>(compiler_, *block, liveInStart_, false, budgets_, shared);
    block->passData = scheduler;
    scheduler->BuildGraph();
    hasRelativeMoves |= scheduler->hasRelativeMoves;
  }
  const bool choosesOccupancy = liveInStart_ && !hasRelativeMoves;
  if (choosesOccupancy) {
    // The occupancy's trials schedule every block, each with its own lists and knobs.
    for (SCMachineBlock* block : cfg_.Blocks()) static_cast<SCBlockScheduler*>(block->passData)->ResetLists();
  }
  const u32 targetOccupancy = choosesOccupancy ? AimAtOccupancy() : 0;
  const bool clusterMode = IsClusterMode(compiler_);
  for (SCMachineBlock* block : cfg_.Blocks()) {
    auto& scheduler = *static_cast<SCBlockScheduler*>(block->passData);
    // One block is scheduled at a time; the occupancy's trials leave their knobs and counters behind.
    scheduler.ResetLists(shared);
    std::span<SCSchedNode* const> order;
    if (clusterMode) {
      if (scheduler.instCount < kClusterMinInsts || scheduler.instCount > kClusterMaxInsts) continue;
      scheduler.result.clear();
      scheduler.ScheduleClusters();
      order = scheduler.result;
    } else {
      if (scheduler.instCount == 0) continue;
      order = ScheduleBlock(scheduler, targetOccupancy);
    }
    if (order.empty()) continue;
    if (!scheduler.hasMerges) {
      RewriteBlock(*block, order);
      continue;
    }
    SCArenaVector<SCSchedNode*> placed(arena_);
    PlaceMerges(order, placed);
    RewriteBlock(*block, placed);
  }
  ClearPassData(cfg_);
}

void SCInstScheduler::RunPostAllocation() {
  cfg_.NextVisitEpoch();
  CreateUseCounts(cfg_, arena_);
  cfg_.NextVisitEpoch();
  SCArenaVector<SCSchedNode*> current(arena_), scheduled(arena_);
  bool stopped = false;
  const SCIsaGeneration& isa = compiler_.Isa();
  const i64 vLimit = isa.GetVgprLimitForWaves(kPostAllocationOccupancy);
  const i64 sLimit = isa.GetSgprLimitForWaves(kPostAllocationOccupancy);
  const auto cost = [&](const SCScheduleStats& s) {
    const i64 vec = i64{s.valu} + s.vmem + s.lds + s.gdsExport;
    const i64 sca = i64{s.salu} + s.other + 8 * std::max<i64>(0, s.maxSgpr - sLimit);
    return double(std::max(vec, sca)) + double(s.stall + 200 * std::max<i64>(0, s.maxVgpr - vLimit)) * 0.5;
  };
  const SCSchedSharedTables shared = SCBlockScheduler::MakeSharedTables(compiler_);
  for (SCMachineBlock* block : cfg_.Blocks()) {
    auto* scheduler = arena_.New<SCBlockScheduler>(compiler_, *block, false, true, SCBlockScheduler::Budgets{}, shared);
    block->passData = scheduler;
    scheduler->ResetLists();
    if (scheduler->instCount == 0) continue;
    for (SCMachineInst* inst : block->Insts()) {
      if (IsRelativeMove(*inst)) stopped = true;
      if (stopped) break;
      inst->passData = nullptr;
    }
    if (stopped) continue;
    scheduler->BuildGraph();
    SCScheduleStats inOrder, latency;
    scheduler->result.clear();
    scheduler->ScheduleInOrder(false);
    scheduler->Simulate(inOrder, true);
    current.assign(scheduler->result);
    scheduler->ClearScheduled();
    scheduler->result.clear();
    scheduler->ScheduleLatency();
    scheduler->Simulate(latency, true);
    scheduled.assign(scheduler->result);
    if (scheduled.size() == scheduler->instCount && cost(latency) < cost(inOrder)) RewriteBlock(*block, scheduled);
  }
  ClearPassData(cfg_);
}

}  // namespace

// Each run works within a budget record of its own, which the generation makes.
void ScheduleInsts(SCCompiler& compiler) { SCInstScheduler(compiler, compiler.Isa().CreateRegisterBudget()).Run(); }

void ScheduleAllocatedInsts(SCCompiler& compiler) {
  SCInstScheduler(compiler, compiler.Isa().CreateRegisterBudget()).RunPostAllocation();
}

}  // namespace qor::sc
