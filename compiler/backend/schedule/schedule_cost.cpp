// What a schedule costs: it is issued on a small model of the wait counters and hazards, and the busy and stalled
// cycles become cycles per wave at the occupancy that its registers allow.
#include "common/wave_timing.h"
#include "compiler/backend/passes/float_mode.h"
#include "compiler/backend/schedule/hazards.h"
#include "compiler/backend/schedule/schedule_graph.h"
#include "compiler/core/compiler.h"
#include "compiler/machine/isa/isa_generation.h"
#include "compiler/machine/result/result_builder.h"

namespace qor::sc {
namespace {

using Kind = OperandKind;
using Op = MachineOp;

using wave_timing::WaitStateCycles;

// The model's figures are issues, counted in cycles as the graph's latencies are; so are the prices below, which weigh
// registers and scalar loads against those cycles.
//
// A block should not end sooner than a vector load's latency after its last vector load.
constexpr u32 kVectorLoadTail = kVectorLoadLatency;
// A branch holds the wave for eight issues: its own and the refill of what was fetched behind it.
constexpr u32 kBranchCycles = WaitStateCycles(8);
// A change of the float mode takes a scalar issue, and two wait states of the vector instructions behind it.
constexpr u32 kModeSwitchScalarCycles = WaitStateCycles(1);
constexpr u32 kModeSwitchVectorCycles = WaitStateCycles(2);
constexpr i64 kSpillPenalty = WaitStateCycles(200);  // Per vector register over the limit.
constexpr i64 kScalarExcessPenalty = WaitStateCycles(8);
// Per dword that a scalar load hands to each further reader, where the scalar registers run short.
constexpr double kScalarFanoutPenalty = WaitStateCycles(4);
constexpr u32 kFullVgprFile = wave_timing::kVgprsPerSimd;
constexpr u32 kWavesPerGroupWithLds = 16;
constexpr u32 kLdsBytesPerSimdShare = 8192;
constexpr u32 kBudgetMargin = 16;
constexpr double kSingleWavePenalty = 1.05;

u32 DataSuccessors(const SCSchedNode& node) {
  return u32(std::count_if(node.succs.begin(), node.succs.end(),
                           [](const SCSchedEdge& edge) { return edge.kind == SchedEdgeKind::Data; }));
}

BusyUnit BusyUnitOf(const SCMachineInst& inst) {
  if (inst.IsVector()) {
    if (inst.IsValu()) return BusyUnit::Valu;
    if (inst.IsVectorMemory()) return BusyUnit::VectorMemory;
    if (inst.IsDs() && !IsGds(inst)) return BusyUnit::Lds;
    if (inst.IsDs() || inst.Is(Op::Exp)) return BusyUnit::GdsExport;
    return BusyUnit::Other;
  }
  if (inst.IsScalar()) {
    if (inst.IsSalu()) return BusyUnit::Salu;
    if (inst.IsScalarMemory()) return BusyUnit::ScalarMemory;
    return BusyUnit::Other;
  }
  return inst.IsBranch() ? BusyUnit::Branch : BusyUnit::None;
}

// The hazards that an instruction waits out after the last writer of a register.
enum class HazardWait : u8 {
  ValuExecToScalar = 1,
  ValuExecToVectorMemory = 2,
  ValuSgprToScalar = 4,
  SaluExecToVectorMemory = 8,
  SaluSgprToVectorMemory = 16,
  SaluM0ToMessage = 32,
};

// A reader that would issue sooner than `within` after the writer issues `cycles` after it.
struct HazardRule {
  HazardWait wait;
  HazardWriter writer;
  u32 within;
  u32 cycles;
};

// A message or global data-share access waits out the write of M0 only where it would issue with the write, after a
// writer that took no issue: one that comes an issue later is spaced from it by the edge from the write.
constexpr HazardRule kHazardRules[] = {
    {HazardWait::ValuExecToScalar, HazardWriter::ValuExec, kValuExecToScalarCycles, kValuExecToScalarCycles},
    {HazardWait::ValuExecToVectorMemory, HazardWriter::ValuExec, kValuExecToVectorMemoryCycles,
     kValuExecToVectorMemoryCycles},
    {HazardWait::ValuSgprToScalar, HazardWriter::ValuSgpr, kValuSgprToScalarCycles, kValuSgprToScalarCycles},
    {HazardWait::SaluExecToVectorMemory, HazardWriter::SaluExec, kSaluToVectorMemoryCycles, kSaluToVectorMemoryCycles},
    {HazardWait::SaluSgprToVectorMemory, HazardWriter::SaluSgpr, kSaluToVectorMemoryCycles, kSaluToVectorMemoryCycles},
    {HazardWait::SaluM0ToMessage, HazardWriter::SaluM0, WaitStateCycles(1), kSaluM0ToMessageCycles},
};

constexpr u8 Bit(WaitType type) { return u8(type); }
constexpr u8 Bit(HazardWait hazard) { return u8(hazard); }
constexpr u8 Bit(HazardWriter writer) { return u8(1u << ToUnderlying(writer)); }

// Rule i is that of the hazard of bit i.
constexpr bool RulesFollowTheirBits() {
  for (u32 index = 0; index < std::size(kHazardRules); ++index) {
    if (Bit(kHazardRules[index].wait) != 1u << index) return false;
  }
  return true;
}
static_assert(RulesFollowTheirBits());

// By the HazardWriter bits of some writers: the hazards that wait after them.
constexpr auto kHazardsAfterWriters = [] {
  std::array<u8, 1u << kHazardWriters> hazards{};
  for (u32 writers = 0; writers < hazards.size(); ++writers) {
    for (const HazardRule& rule : kHazardRules) {
      if ((writers & Bit(rule.writer)) != 0) hazards[writers] |= Bit(rule.wait);
    }
  }
  return hazards;
}();

constexpr u32 kLgkmTypes = u32(WaitType::ScalarMemory) | u32(WaitType::Lds) | u32(WaitType::Message);

// How far ahead of the node that it issues the simulation fetches the nodes of the order, and their edges.
constexpr u32 kNodesAhead = 16;
constexpr u32 kEdgesAhead = 8;

}  // namespace

// --- Queues ---

u32 SCWaitQueue::Retire(const SCSchedNode* node) {
  u32 types = 0, latest = 0;
  u32 found = entries_.size();
  for (u32 index = 0; index < entries_.size(); ++index) {
    types |= entries_[index].type;
    latest = std::max(latest, entries_[index].completion);
    if (entries_[index].node == node) {
      found = index;
      break;
    }
  }
  if (found == entries_.size()) return 0;
  // A counter cannot be waited for partially across kinds of access.
  if (types != entries_[found].type) {
    for (const SCWaitEntry& entry : entries_) latest = std::max(latest, entry.completion);
    entries_.clear();
    return latest;
  }
  entries_.erase(entries_.begin(), entries_.begin() + found + 1);
  return latest;
}

SCWaitCountModel::SCWaitCountModel(SCCompiler& compiler, SCArena& arena)
    : compiler_(compiler),
      storeCountsExp_(compiler.Isa().VmemStoreCountsExp()),
      vmQueue_(arena, SCIsaGeneration::GetCounterCapacity(WaitCounter::Vm)),
      expQueue_(arena, SCIsaGeneration::GetCounterCapacity(WaitCounter::Exp)),
      lgkmQueue_(arena, SCIsaGeneration::GetCounterCapacity(WaitCounter::Lgkm)) {}

void SCWaitCountModel::Reset() {
  for (SCWaitQueue* queue : {&vmQueue_, &expQueue_, &lgkmQueue_}) queue->Clear();
  armedHazards_ = 0;
  lastVmemLoadCycle = lastStoreCycle = 0;
}

// --- Issue ---

const SCModelFacts& SCWaitCountModel::FactsOf(const SCSchedNode& node) const {
  if (!node.modelFacts) MakeFacts(node, node.modelFacts.emplace());
  return *node.modelFacts;
}

void SCWaitCountModel::MakeFacts(const SCSchedNode& node, SCModelFacts& facts) const {
  using enum HazardWait;
  const SCMachineInst& inst = node.inst;
  const bool valu = inst.IsValu(), salu = inst.IsSalu(), scalarMemory = inst.IsScalarMemory();
  const bool vectorMemory = inst.IsVectorMemory(), ds = inst.IsDs(), exported = inst.IsExport();
  const bool gds = ds && IsGds(inst);
  const bool storeHoldsExport = storeCountsExp_ && vectorMemory && (inst.IsStore() || inst.IsAtomic());

  if (vectorMemory) facts.queues |= Bit(WaitType::VectorMemory);
  if (exported || gds || storeHoldsExport) facts.queues |= Bit(WaitType::Export);
  if (scalarMemory) facts.queues |= Bit(WaitType::ScalarMemory);
  if (ds) facts.queues |= Bit(WaitType::Lds);
  if (inst.Is(Op::SSendmsg)) facts.queues |= Bit(WaitType::Message);
  // The export counter of a vector store counts the reading of its data, and a message returns nothing: what follows
  // them waits on those counters only for room.
  facts.resultQueues = facts.queues & ~u8(Bit(WaitType::Message));
  if (storeHoldsExport) facts.resultQueues &= ~u8(Bit(WaitType::Export));

  if (valu) {
    if (node.writesScalar) facts.writerOf |= Bit(HazardWriter::ValuSgpr);
    if (node.writesExec) facts.writerOf |= Bit(HazardWriter::ValuExec);
  } else if (salu) {
    if (node.writesScalar) facts.writerOf |= Bit(HazardWriter::SaluSgpr);
    if (node.writesM0) facts.writerOf |= Bit(HazardWriter::SaluM0);
    if (node.writesExec) facts.writerOf |= Bit(HazardWriter::SaluExec);
  }

  if (salu || scalarMemory) facts.hazardWaits |= Bit(ValuExecToScalar) | Bit(ValuSgprToScalar);
  if (vectorMemory || ds || exported) facts.hazardWaits |= Bit(ValuExecToVectorMemory);
  if (vectorMemory || ds) facts.hazardWaits |= Bit(SaluExecToVectorMemory);
  if (vectorMemory) facts.hazardWaits |= Bit(SaluSgprToVectorMemory);
  if (WaitsForScalarM0Write(inst, compiler_.Isa())) facts.hazardWaits |= Bit(SaluM0ToMessage);

  facts.chargedCycles = u16(node.isIdentityCopy ? 0 : node.IssueCycles());
  facts.usesFloatMode = valu && NeedsFloatMode(&inst);
  facts.isMemMerge = inst.Is(Op::MemMerge);
  facts.writesVirtualVgpr = inst.GetDstKind() == Kind::VirtualVgpr;
  facts.isVectorMemoryLoad = vectorMemory && node.isLoad;
  facts.holdsStore = storeHoldsExport || exported || gds;
  // An instruction sets fields of the mode and keeps the rest.
  if (facts.usesFloatMode) {
    facts.modeSet = ApplyInstMode(&inst, 0);
    facts.modeKept = ApplyInstMode(&inst, ~0u) & ~facts.modeSet;
  }
  facts.unit = BusyUnitOf(inst);
}

u32 SCWaitCountModel::ResultReady(const SCSchedNode& pred, u32 queues) {
  u32 cycle = 0;
  if (queues & Bit(WaitType::VectorMemory)) cycle = std::max(cycle, vmQueue_.Retire(&pred));
  if (queues & Bit(WaitType::Export)) cycle = std::max(cycle, expQueue_.Retire(&pred));
  if (queues & kLgkmTypes) cycle = std::max(cycle, lgkmQueue_.Retire(&pred));
  return cycle;
}

u32 SCWaitCountModel::CapacityWait(u32 queues) {
  u32 cycle = 0;
  const auto wait = [&](SCWaitQueue& queue) {
    if (queue.IsFull()) cycle = std::max(cycle, queue.Retire(queue.Oldest()));
  };
  if (queues & Bit(WaitType::VectorMemory)) wait(vmQueue_);
  if (queues & Bit(WaitType::Export)) wait(expQueue_);
  if (queues & kLgkmTypes) wait(lgkmQueue_);
  return cycle;
}

void SCWaitCountModel::Push(SCSchedNode& node, u32 queues, u32 completion) {
  if (queues & Bit(WaitType::VectorMemory)) vmQueue_.Push({&node, completion, Bit(WaitType::VectorMemory)});
  if (queues & Bit(WaitType::Export)) expQueue_.Push({&node, completion, Bit(WaitType::Export)});
  if (const u32 lgkm = queues & kLgkmTypes) lgkmQueue_.Push({&node, completion, lgkm});
}

u32 SCWaitCountModel::HazardCycle(u32 waits, u32 c) const {
  for (u32 hazards = waits & armedHazards_; hazards != 0; hazards &= hazards - 1) {
    const HazardRule& rule = kHazardRules[std::countr_zero(hazards)];
    const u32 written = writerCycles_[ToUnderlying(rule.writer)];
    if (c < written + rule.within) c = written + rule.cycles;
  }
  return c;
}

u32 SCWaitCountModel::AwaitPredecessors(const SCSchedNode& node, u32 c) {
  for (const SCSchedEdge& edge : node.preds) {
    c = std::max(c, edge.latency + edge.node->issueCycle);
    if (const u32 queues = FactsOf(*edge.node).resultQueues) c = std::max(c, ResultReady(*edge.node, queues));
  }
  return c;
}

u32 SCWaitCountModel::IssueOnCounters(SCSchedNode& node, const SCModelFacts& facts, u32 c) {
  if (facts.hazardWaits != 0) c = HazardCycle(facts.hazardWaits, c);
  if (!facts.isMemMerge && facts.queues != 0) c = std::max(c, CapacityWait(facts.queues));
  armedHazards_ |= kHazardsAfterWriters[facts.writerOf];
  for (u32 writers = facts.writerOf; writers != 0; writers &= writers - 1) writerCycles_[std::countr_zero(writers)] = c;
  if (facts.isVectorMemoryLoad) lastVmemLoadCycle = c;
  if (facts.holdsStore) lastStoreCycle = c;
  if (facts.queues != 0) Push(node, facts.queues, c + node.longestSuccLatency);
  return c;
}

inline u32 SCWaitCountModel::IssueCycle(SCSchedNode& node, u32 earliest) {
  const SCModelFacts& facts = FactsOf(node);
  u32 c = earliest;
  // A predecessor that entered no counter's queue is waited for by its latency alone.
  if (node.predEntersQueue && !facts.isMemMerge) {
    c = AwaitPredecessors(node, c);
  } else {
    for (const SCSchedEdge& edge : node.preds) c = std::max(c, edge.latency + edge.node->issueCycle);
  }
  if (lastStoreCycle != 0 && facts.writesVirtualVgpr) c = std::max(c, lastStoreCycle + kStoreDataToVectorWriteCycles);
  // Most instructions wait out no hazard, write no register that one tracks and enter no queue.
  if (facts.TouchesCounters()) c = IssueOnCounters(node, facts, c);
  node.issueCycle = c;
  return c;
}

// --- Simulation ---

void SCBlockScheduler::SettleUseCounts(bool last) {
  const auto keep = [](SCValueUseCount* count) {
    count->baseUses = count->uses, count->baseFreed = count->freed, count->baseLive = count->live;
  };
  const auto restore = [](SCValueUseCount* count) {
    count->uses = count->baseUses, count->freed = count->baseFreed, count->live = count->baseLive;
  };
  if (result.size() == nodes.size()) {
    if (last) {
      for (SCValueUseCount* count : wholeBlockCounts_) keep(count);
    } else {
      for (SCValueUseCount* count : wholeBlockCounts_) restore(count);
    }
    return;
  }
  for (const SCSchedNode* node : result) {
    if (last) {
      node->pressureFacts.ForEachCount(keep);
    } else {
      node->pressureFacts.ForEachCount(restore);
    }
  }
}

void SCBlockScheduler::KeepWholeBlockCounts() {
  const std::span<SCValueUseCount* const> counts = wholeBlockCounts_;
  keptCounts_.resize(counts.size());
  for (u32 index = 0; index < counts.size(); ++index) {
    const SCValueUseCount& count = *counts[index];
    keptCounts_[index] = {count.uses, count.freed, count.live};
  }
}

void SCBlockScheduler::SettleKeptCounts() {
  const std::span<SCValueUseCount* const> counts = wholeBlockCounts_;
  for (u32 index = 0; index < counts.size(); ++index) {
    SCValueUseCount& count = *counts[index];
    const KeptCount& kept = keptCounts_[index];
    count.uses = count.baseUses = kept.uses;
    count.freed = count.baseFreed = kept.freed;
    count.live = count.baseLive = kept.live;
  }
}

bool SCBlockScheduler::KeptCountsAreSettled() {
  const std::span<SCValueUseCount* const> counts = wholeBlockCounts_;
  for (u32 index = 0; index < counts.size(); ++index) {
    const SCValueUseCount& count = *counts[index];
    const KeptCount& kept = keptCounts_[index];
    if (count.uses != kept.uses || count.baseUses != kept.uses || count.freed != kept.freed ||
        count.baseFreed != kept.freed || count.live != kept.live || count.baseLive != kept.live) {
      return false;
    }
  }
  return true;
}

void SCBlockScheduler::Simulate(SCScheduleStats& out, bool last) {
  using enum BusyUnit;
  SettleUseCounts(last);
  SCWaitCountModel& model = *waitModel;
  model.Reset();
  u32 mode = compiler_.Builder().floatMode;
  bool seenModeSensitive = false;
  std::array<u32, kBusyUnits> busy{};
  const auto busyOf = [&busy](BusyUnit unit) -> u32& { return busy[ToUnderlying(unit)]; };
  u32 t = 0, stall = 0, smemCount = 0, smemFanout = 0;
  for (u32 position = 0; position < result.size(); ++position) {
    // The nodes of a large block lie far apart, and their edges apart from them: an order that visits them out of
    // their order in memory waits for each unless they are fetched ahead.
    if (position + kNodesAhead < result.size()) {
      const SCSchedNode& ahead = *result[position + kNodesAhead];
      __builtin_prefetch(&ahead.preds);
      __builtin_prefetch(&ahead.modelFacts);
    }
    if (position + kEdgesAhead < result.size()) __builtin_prefetch(result[position + kEdgesAhead]->preds.data());
    SCSchedNode& node = *result[position];
    const u32 c = model.IssueCycle(node, t);
    const SCModelFacts& facts = model.FactsOf(node);
    if (facts.usesFloatMode) {
      const u32 newMode = (mode & facts.modeKept) | facts.modeSet;
      assert(newMode == ApplyInstMode(&node.inst, mode));
      if (newMode != mode && seenModeSensitive) {
        busyOf(Salu) += kModeSwitchScalarCycles;
        busyOf(Valu) += kModeSwitchVectorCycles;
      }
      mode = newMode;
      seenModeSensitive = true;
    }
    stall += c - t;
    const u32 k = facts.chargedCycles;
    busyOf(facts.unit) += facts.unit == Branch ? kBranchCycles : k;
    if (facts.unit == ScalarMemory) {
      ++smemCount;
      if (node.isLoad) smemFanout += node.firstDstDwords * (std::max(DataSuccessors(node), 1u) - 1);
    }
    t = c + k;
  }
  if (model.lastVmemLoadCycle != 0 && t < model.lastVmemLoadCycle + kVectorLoadTail) {
    stall += model.lastVmemLoadCycle + kVectorLoadTail - t;
  }
  // A scalar load keeps the scalar unit busy as it issues.
  out = {.valu = busyOf(Valu),
         .vmem = busyOf(VectorMemory),
         .lds = busyOf(Lds),
         .gdsExport = busyOf(GdsExport),
         .salu = busyOf(Salu) + busyOf(ScalarMemory),
         .other = busyOf(Other),
         .branch = busyOf(Branch),
         .smemCount = smemCount,
         .smemFanout = smemFanout,
         .maxVgpr = u32(std::max(maxVgpr, 0)),
         .maxSgpr = u32(std::max(maxSgpr, 0)),
         .stall = stall};
}

double SCBlockScheduler::Cost(u32 occupancy, SCScheduleStats& out, bool last) {
  Simulate(out, last);
  if (occupancy == 0) occupancy = EstimateOccupancy(out, compiler_, 0, 0, 0, 0);
  if (!liveInStart) {
    using wave_timing::kSgprGranule, wave_timing::kVgprGranule;
    const u32 bySgprs = compiler_.Isa().GetSgprFileSize() / std::max(kSgprGranule, AlignUp(out.maxSgpr, kSgprGranule));
    const u32 byVgprs = kFullVgprFile / std::max(kVgprGranule, AlignUp(out.maxVgpr, kVgprGranule));
    occupancy = std::max(1u, std::min({occupancy, bySgprs, byVgprs}));
  }
  return ScheduleCost(out, compiler_, liveInStart, occupancy, budgets);
}

// --- Price ---

namespace {

double SimpleCost(const SCScheduleStats& s, const SCIsaGeneration& isa, u32 w, SCBlockScheduler::Budgets budgets) {
  const i64 vec = i64{s.valu} + s.vmem + s.lds + s.gdsExport;
  i64 sca = i64{s.salu} + s.other;
  const i64 vLimit = budgets.vgprs ? i64{budgets.vgprs} - kBudgetMargin : isa.GetVgprLimitForWaves(w);
  const i64 sLimit = budgets.sgprs ? i64{budgets.sgprs} - kBudgetMargin : isa.GetSgprLimitForWaves(w);
  const i64 spill = kSpillPenalty * std::max<i64>(0, s.maxVgpr - vLimit);
  sca += kScalarExcessPenalty * std::max<i64>(0, s.maxSgpr - sLimit);
  if (w < 2) return double(vec + sca + s.stall + spill);
  return double(std::max(vec, sca)) + double(s.stall + spill) / double(w);
}

// The work of `w` waves overlaps: the units' busy cycles are dealt into w bins, the largest first.
double BalancedCost(const SCScheduleStats& s, const SCIsaGeneration& isa, u32 w, SCBlockScheduler::Budgets budgets) {
  const i64 vLimit = budgets.vgprs ? budgets.vgprs : isa.GetVgprLimitForWaves(w);
  const i64 sLimit = budgets.sgprs ? budgets.sgprs : isa.GetSgprLimitForWaves(w);
  const i64 vThresh = std::max<i64>(vLimit / 10, std::min<i64>(s.maxVgpr / 2, 12));
  const i64 sThresh = std::max<i64>(sLimit / 10, std::min<i64>(s.maxSgpr / 2, 12));
  const i64 vSlack = vLimit - s.maxVgpr;
  const i64 sSlack = sLimit - s.maxSgpr;
  std::array<i64, 7> work = {s.valu, s.vmem, s.lds, s.gdsExport, s.salu, s.other, s.branch};
  if (vThresh > 0) {
    const double r = double(std::max<i64>(0, vThresh - std::max<i64>(0, vSlack))) / double(vThresh);
    work[0] += i64(double(work[0] + work[1] + work[2]) * r * r);
  }
  double extra = double(s.stall) + double(kSpillPenalty * std::max<i64>(0, -vSlack));
  if (sThresh > 0 && s.smemCount > 0) {
    const double q = double(std::max<i64>(0, sThresh - std::max<i64>(0, sSlack))) / double(sThresh);
    extra += double(s.smemFanout / s.smemCount) * q * q * kScalarFanoutPenalty;
  }
  work[0] += kScalarExcessPenalty * std::max<i64>(0, -sSlack);

  SCArenaVector<i64> values(isa.Compiler().PassArena());
  for (i64 value : work) {
    if (value != 0) values.push_back(value);
  }
  std::sort(values.begin(), values.end(), std::greater<>());
  SCArenaVector<i64> bins(isa.Compiler().PassArena(), std::max(w, 1u), 0);
  if (!values.empty()) bins[0] = values[0];
  for (u32 index = 1; index < values.size(); ++index) {
    i64 x = values[index];
    for (u32 j = 1; j < bins.size() && x > 0; ++j) {
      const i64 room = std::min(x, bins[0] - bins[j]);
      bins[j] += room;
      x -= room;
    }
    if (x > 0) {
      const i64 share = x / i64(bins.size());
      for (i64& bin : bins) bin += share;
      for (u32 j = 0; j < u32(x % i64(bins.size())); ++j) ++bins[j];
    }
  }
  double cost = double(bins[0]) + extra / double(std::max(w, 1u));
  if (w == 1) cost *= kSingleWavePenalty;
  return cost;
}

}  // namespace

double ScheduleCost(const SCScheduleStats& stats, SCCompiler& compiler, bool balanced, u32 occupancy,
                    SCBlockScheduler::Budgets budgets) {
  return balanced ? BalancedCost(stats, compiler.Isa(), occupancy, budgets)
                  : SimpleCost(stats, compiler.Isa(), occupancy, budgets);
}

u32 EstimateOccupancy(const SCScheduleStats& s, SCCompiler& compiler, u32 extraVgpr, u32 minVgpr, u32 extraSgpr,
                      u32 minSgpr) {
  const SCIsaGeneration& isa = compiler.Isa();
  u32 waves = std::min(isa.GetWavesForVgprs(extraVgpr + std::max(minVgpr, s.maxVgpr)),
                       isa.GetWavesForSgprs(std::max(s.maxSgpr, minSgpr) + extraSgpr));
  waves = std::max(waves, 1u);
  const u32 ldsBytes = compiler.Builder().sharedMemoryBytes;
  if (ldsBytes > 0 && ldsBytes < SCIsaGeneration::kSimdsPerComputeUnit * kLdsBytesPerSimdShare) {
    u32 wavesPerGroup = kWavesPerGroupWithLds;
    const auto [x, y, z] = compiler.Builder().compute.groupSize;
    if (compiler.Stage() == SCStage::Compute && (y != 0 || z != 0)) {
      wavesPerGroup = DivRoundUp(x * std::max(z, 1u) * std::max(y, 1u), isa.GetWaveSize());
    }
    const u32 groups = isa.GetLdsBytesPerComputeUnit() / ldsBytes;
    waves = std::max(1u, std::min(waves, groups * wavesPerGroup / SCIsaGeneration::kSimdsPerComputeUnit));
  }
  return waves;
}

}  // namespace qor::sc
