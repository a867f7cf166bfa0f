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

// A block should not end sooner than a load's latency after its last vector load.
constexpr u32 kVectorLoadTail = wave_timing::VectorMemoryLatency(1);
// A taken branch's issue and the refill of the instructions behind it.
constexpr u32 kBranchCycles = wave_timing::kIssuePeriod + wave_timing::kBranchRefillCycles;
// A change of the float mode takes a scalar issue, and two wait states of the vector instructions behind it.
constexpr u32 kModeSwitchScalarCycles = WaitStateCycles(1);
constexpr u32 kModeSwitchVectorCycles = WaitStateCycles(2);
constexpr i32 kSpillPenalty = 200;  // Per vector register over the limit.
constexpr i32 kScalarExcessPenalty = 8;
constexpr u32 kFullVgprFile = wave_timing::kVgprsPerSimd;
constexpr u32 kWavesPerGroupWithLds = 16;
constexpr u32 kLdsBytesPerSimdShare = 8192;
constexpr u32 kBudgetMargin = 16;
constexpr double kSingleWavePenalty = 1.05;

u32 DataSuccessors(const SCSchedNode& node) {
  return u32(std::count_if(node.succs.begin(), node.succs.end(),
                           [](const SCSchedEdge& edge) { return edge.kind == SchedEdgeKind::Data; }));
}
u32 Bit(WaitType type) { return u32(type); }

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

// The registers whose writers the model's hazards track.
enum class HazardReg : u32 { Sgprs = 1, Exec = 2, M0 = 4 };

// The hazards that an instruction waits out after the last writer of a register.
enum class HazardWait : u32 {
  ValuExecToScalar = 1,
  ValuExecToVectorMemory = 2,
  ValuSgprToScalar = 4,
  SaluExecToVectorMemory = 8,
  SaluSgprToVectorMemory = 16,
  SaluM0ToMessage = 32,
};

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
      vmQueue_(arena, SCIsaGeneration::GetCounterCapacity(WaitCounter::Vm)),
      expQueue_(arena, SCIsaGeneration::GetCounterCapacity(WaitCounter::Exp)),
      lgkmQueue_(arena, SCIsaGeneration::GetCounterCapacity(WaitCounter::Lgkm)) {}

void SCWaitCountModel::Reset() {
  for (SCWaitQueue* queue : {&vmQueue_, &expQueue_, &lgkmQueue_}) queue->Clear();
  lastValuExecWriter_ = lastValuSgprWriter_ = lastSaluExecWriter_ = lastSaluSgprWriter_ = lastSaluM0Writer_ = nullptr;
  valuCycles = vmemCycles = ldsCycles = saluCycles = otherCycles = branchCycles = gdsExportCycles = 0;
  smemCount = smemFanout = lastVmemLoadCycle = lastStoreCycle = 0;
}

// --- Issue ---

u32 SCWaitCountModel::QueuesOf(const SCMachineInst& inst) const {
  u32 queues = 0;
  if (inst.IsVectorMemory()) queues |= Bit(WaitType::VectorMemory);
  const bool storeHoldsExport =
      compiler_.Isa().VmemStoreCountsExp() && inst.IsVectorMemory() && (inst.IsStore() || inst.IsAtomic());
  if (inst.IsExport() || IsGds(inst) || storeHoldsExport) queues |= Bit(WaitType::Export);
  if (inst.IsScalarMemory()) queues |= Bit(WaitType::ScalarMemory);
  if (inst.IsDs()) queues |= Bit(WaitType::Lds);
  if (inst.Is(Op::SSendmsg)) queues |= Bit(WaitType::Message);
  return queues;
}

const SCModelFacts& SCWaitCountModel::FactsOf(const SCSchedNode& node) const {
  if (node.modelFacts) return *node.modelFacts;
  const SCMachineInst& inst = node.inst;
  SCModelFacts& facts = node.modelFacts.emplace();
  facts.queues = QueuesOf(inst);
  if (node.writesScalar) facts.hazardRegsWritten |= u32(HazardReg::Sgprs);
  if (node.writesExec) facts.hazardRegsWritten |= u32(HazardReg::Exec);
  if (node.writesM0) facts.hazardRegsWritten |= u32(HazardReg::M0);
  facts.chargedCycles = node.isIdentityCopy ? 0 : node.issueCost;
  facts.usesFloatMode = inst.IsValu() && NeedsFloatMode(&inst);
  facts.hazardWaits = HazardWaitsOf(inst);
  facts.isMemMerge = inst.Is(Op::MemMerge);
  facts.writesVirtualVgpr = inst.GetDstKind() == Kind::VirtualVgpr;
  facts.isVectorMemoryLoad = inst.IsVectorMemory() && node.isLoad;
  const bool storeHoldsExport =
      compiler_.Isa().VmemStoreCountsExp() && inst.IsVectorMemory() && (inst.IsStore() || inst.IsAtomic());
  facts.holdsStore = storeHoldsExport || inst.IsExport() || IsGds(inst);
  facts.unit = BusyUnitOf(inst);
  return facts;
}

u32 SCWaitCountModel::HazardWaitsOf(const SCMachineInst& inst) const {
  using enum HazardWait;
  u32 waits = 0;
  const auto wait = [&](HazardWait hazard) { waits |= u32(hazard); };
  const bool scalar = inst.IsSalu() || inst.IsScalarMemory();
  if (scalar) wait(ValuExecToScalar), wait(ValuSgprToScalar);
  if ((inst.IsVector() && (inst.IsVectorMemory() || inst.IsDs() || inst.IsExport())) || inst.IsExport()) {
    wait(ValuExecToVectorMemory);
  }
  if (inst.IsVectorMemory() || inst.IsDs()) wait(SaluExecToVectorMemory);
  if (inst.IsVectorMemory()) wait(SaluSgprToVectorMemory);
  if (WaitsForScalarM0Write(inst, compiler_.Isa())) wait(SaluM0ToMessage);
  return waits;
}

u32 SCWaitCountModel::ResultReady(const SCSchedNode& pred, u32 queues) {
  u32 cycle = 0;
  if (queues & Bit(WaitType::VectorMemory)) cycle = std::max(cycle, vmQueue_.Retire(&pred));
  if (queues & Bit(WaitType::Export)) cycle = std::max(cycle, expQueue_.Retire(&pred));
  if (queues & (Bit(WaitType::ScalarMemory) | Bit(WaitType::Lds))) cycle = std::max(cycle, lgkmQueue_.Retire(&pred));
  return cycle;
}

u32 SCWaitCountModel::CapacityWait(const SCSchedNode& node) {
  const u32 queues = QueuesOf(node);
  u32 cycle = 0;
  const auto wait = [&](SCWaitQueue& queue) {
    if (queue.IsFull()) cycle = std::max(cycle, queue.Retire(queue.Oldest()));
  };
  if (queues & Bit(WaitType::VectorMemory)) wait(vmQueue_);
  if (queues & Bit(WaitType::Export)) wait(expQueue_);
  if (queues & (Bit(WaitType::ScalarMemory) | Bit(WaitType::Lds) | Bit(WaitType::Message))) wait(lgkmQueue_);
  return cycle;
}

void SCWaitCountModel::Push(SCSchedNode& node, u32 completion) {
  const u32 queues = QueuesOf(node);
  if (queues & Bit(WaitType::VectorMemory)) vmQueue_.Push({&node, completion, Bit(WaitType::VectorMemory)});
  if (queues & Bit(WaitType::Export)) expQueue_.Push({&node, completion, Bit(WaitType::Export)});
  if (const u32 lgkm = queues & (Bit(WaitType::ScalarMemory) | Bit(WaitType::Lds) | Bit(WaitType::Message))) {
    lgkmQueue_.Push({&node, completion, lgkm});
  }
}

u32 SCWaitCountModel::HazardCycle(const SCSchedNode& node, u32 c) const {
  using enum HazardWait;
  const u32 waits = FactsOf(node).hazardWaits;
  const auto after = [&](HazardWait hazard, const SCSchedNode* writer, u32 states) {
    if ((waits & u32(hazard)) != 0 && writer) c = std::max(c, writer->issueCycle + states);
  };
  after(ValuExecToScalar, lastValuExecWriter_, kValuExecToScalarCycles);
  after(ValuExecToVectorMemory, lastValuExecWriter_, kValuExecToVectorMemoryCycles);
  after(ValuSgprToScalar, lastValuSgprWriter_, kValuSgprToScalarCycles);
  after(SaluExecToVectorMemory, lastSaluExecWriter_, kSaluToVectorMemoryCycles);
  after(SaluSgprToVectorMemory, lastSaluSgprWriter_, kSaluToVectorMemoryCycles);
  after(SaluM0ToMessage, lastSaluM0Writer_, kSaluM0ToMessageCycles);
  return c;
}

void SCWaitCountModel::RecordWriters(SCSchedNode& node) {
  const SCMachineInst& inst = node.inst;
  const u32 written = FactsOf(node).hazardRegsWritten;
  const auto writes = [written](HazardReg reg) { return (written & u32(reg)) != 0; };
  if (inst.IsValu()) {
    if (writes(HazardReg::Sgprs)) lastValuSgprWriter_ = &node;
    if (writes(HazardReg::Exec)) lastValuExecWriter_ = &node;
  } else if (inst.IsSalu()) {
    if (writes(HazardReg::Sgprs)) lastSaluSgprWriter_ = &node;
    if (writes(HazardReg::M0)) lastSaluM0Writer_ = &node;
    if (writes(HazardReg::Exec)) lastSaluExecWriter_ = &node;
  }
}

u32 SCWaitCountModel::IssueCycle(SCSchedNode& node, u32 earliest) {
  const SCModelFacts& facts = FactsOf(node);
  u32 c = earliest;
  for (const SCSchedEdge& edge : node.preds) c = std::max(c, edge.latency + edge.node->issueCycle);
  // A predecessor that entered no counter's queue is waited for by its latency alone.
  if (node.predEntersQueue && !facts.isMemMerge) {
    for (const SCSchedEdge& edge : node.preds) {
      if (const u32 queues = QueuesOf(*edge.node)) c = std::max(c, ResultReady(*edge.node, queues));
    }
  }
  if (lastStoreCycle != 0 && facts.writesVirtualVgpr) c = std::max(c, lastStoreCycle + kStoreDataToVectorWriteCycles);
  // Most instructions wait out no hazard, write no register that one tracks and enter no queue.
  if (facts.hazardWaits != 0) c = HazardCycle(node, c);
  if (facts.hazardRegsWritten != 0) RecordWriters(node);
  if (!facts.isMemMerge && facts.queues != 0) c = std::max(c, CapacityWait(node));
  node.issueCycle = c;
  if (facts.isVectorMemoryLoad) lastVmemLoadCycle = c;
  if (facts.holdsStore) lastStoreCycle = c;
  if (facts.queues != 0) Push(node, c + node.longestSuccLatency);
  return c;
}

// --- Simulation ---

void SCBlockScheduler::SettleUseCounts(bool last) {
  const auto settle = [last](SCValueUseCount* count) {
    if (last) {
      count->baseUses = count->uses, count->baseFreed = count->freed, count->baseLive = count->live;
    } else {
      count->uses = count->baseUses, count->freed = count->baseFreed, count->live = count->baseLive;
    }
  };
  if (result.size() == nodes.size()) {
    for (SCValueUseCount* count : wholeBlockCounts_) settle(count);
    return;
  }
  for (const SCSchedNode* node : result) node->pressureFacts.ForEachCount(settle);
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
  SettleUseCounts(last);
  SCWaitCountModel& model = *waitModel;
  model.Reset();
  u32 mode = compiler_.Builder().floatMode;
  bool seenModeSensitive = false;
  u32 t = 0, stall = 0;
  for (SCSchedNode* node : result) {
    const u32 c = model.IssueCycle(*node, t);
    const SCModelFacts& facts = model.FactsOf(*node);
    if (facts.usesFloatMode) {
      const u32 newMode = ApplyInstMode(&node->inst, mode);
      if (newMode != mode && seenModeSensitive) {
        model.saluCycles += kModeSwitchScalarCycles;
        model.valuCycles += kModeSwitchVectorCycles;
      }
      mode = newMode;
      seenModeSensitive = true;
    }
    stall += c - t;
    const u32 k = facts.chargedCycles;
    switch (facts.unit) {
      case BusyUnit::None: break;
      case BusyUnit::Valu: model.valuCycles += k; break;
      case BusyUnit::VectorMemory: model.vmemCycles += k; break;
      case BusyUnit::Lds: model.ldsCycles += k; break;
      case BusyUnit::GdsExport: model.gdsExportCycles += k; break;
      case BusyUnit::Salu: model.saluCycles += k; break;
      case BusyUnit::ScalarMemory:
        model.saluCycles += k;
        ++model.smemCount;
        if (node->isLoad) model.smemFanout += node->firstDstDwords * (std::max(DataSuccessors(*node), 1u) - 1);
        break;
      case BusyUnit::Other: model.otherCycles += k; break;
      case BusyUnit::Branch: model.branchCycles += kBranchCycles; break;
    }
    t = c + k;
  }
  if (model.lastVmemLoadCycle != 0 && t < model.lastVmemLoadCycle + kVectorLoadTail) {
    stall += model.lastVmemLoadCycle + kVectorLoadTail - t;
  }
  out = {.valu = model.valuCycles,
         .vmem = model.vmemCycles,
         .lds = model.ldsCycles,
         .gdsExport = model.gdsExportCycles,
         .salu = model.saluCycles,
         .other = model.otherCycles,
         .branch = model.branchCycles,
         .smemCount = model.smemCount,
         .smemFanout = model.smemFanout,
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
    extra += double(s.smemFanout / s.smemCount) * q * q * 4.0;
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
