// The list schedulers: each turns a block's graph into an order and register counts. Only the latency strategy, which
// picks by them, follows issue cycles; the others' orders are issued on the wait-counter model when they are priced.
#include <cassert>

#include "common/wave_timing.h"
#include "compiler/backend/schedule/schedule_graph.h"
#include "compiler/core/compiler.h"

namespace qor::sc {
namespace {

using Kind = OperandKind;
using Op = MachineOp;
using enum ReadyBucket;

constexpr i32 kPressureMargin = 8;     // Registers kept free before bursts of loads stop.
constexpr u32 kNearbyPositions = 100;  // ALU work this close in the initial order is worth waiting for.
constexpr u32 kLoadReadyWeight = 10;   // After allocation a load's readers wait for it this many times its latency.

// A wide vector value is built where the merge stays, not piecemeal around it.
bool MustFollowWideMerge(const SCSchedNode& x, const SCSchedNode& y) {
  return y.staysMerge && x.buildsWidePart && x.firstDst->Dwords() != y.inst.GetDst()->Dwords();
}

bool SameSource(const SCMachineInst& a, u32 i, const SCMachineInst& b, u32 j) {
  const SCMachineSrcSlot x = a.GetSrcSlot(i), y = b.GetSrcSlot(j);
  if (!x.operand || !y.operand || x.operand->kind != y.operand->kind) return false;
  if (x.operand->kind == Kind::Immediate) return x.operand->Imm32() == y.operand->Imm32();
  if ((x.operand->kind >= Kind::Immediate && x.operand->kind <= Kind::FunctionRef) ||
      x.operand->kind == Kind::SymbolRef) {
    return false;
  }
  return x.operand == y.operand && x.size == y.size && x.offset == y.offset;
}

struct OffsetKey {
  bool hasOffset = false;
  u32 offset = 0;
  std::array<bool, 5> flags{};
};

OffsetKey OffsetKeyOf(const SCMachineInst& inst) {
  if (const auto* buffer = inst.As<SCMachineInstBuffer>()) {
    return {true, buffer->offset, {buffer->glc, buffer->slc, buffer->idxen, buffer->offen, buffer->addr64}};
  }
  if (const auto* flat = inst.As<SCMachineInstFlatAddress>()) return {true, flat->offset, {flat->glc, flat->slc}};
  if (const auto* ds = inst.As<SCMachineInstDs>()) return {true, ds->offset0, {ds->gds}};
  return {};
}

}  // namespace

// An access that may share its base with another of its opcode: a load or store with an immediate offset, or a scalar
// load.
bool SCBlockScheduler::MayShareBase(const SCMachineInst& inst) {
  return (OffsetKeyOf(inst).hasOffset && (inst.IsLoad() || inst.IsStore())) || (inst.IsScalarMemory() && inst.IsLoad());
}

namespace {

// Two accesses through the same base, whose immediate offsets are the keys; only accesses that may share a base.
bool SameBaseOffsets(const SCMachineInst& a, const SCMachineInst& b, u32& keyA, u32& keyB) {
  if (a.Opcode() != b.Opcode()) return false;
  const OffsetKey ka = OffsetKeyOf(a), kb = OffsetKeyOf(b);
  if (ka.hasOffset && (a.IsLoad() || a.IsStore()) && ka.flags == kb.flags && SameSource(a, 0, b, 0) &&
      SameSource(a, a.IsLoad() ? 2 : 3, b, a.IsLoad() ? 2 : 3) && SameSource(a, 1, b, 1)) {
    keyA = ka.offset;
    keyB = kb.offset;
    return true;
  }
  if (a.IsScalarMemory() && a.IsLoad() && a.IsSrcImmediate(1) && b.IsSrcImmediate(1) && SameSource(a, 0, b, 0)) {
    keyA = a.GetSrc(1)->Imm32();
    keyB = b.GetSrc(1)->Imm32();
    return true;
  }
  return false;
}

// Whether `node` goes before `at`, of the same height, in a ready list kept by priority. Of two nodes that load
// nothing, the earlier in the initial order goes first unless their accesses share a base.
bool GoesBeforeAtHeight(const SCSchedNode& node, const SCSchedNode& at, ReadyBucket bucket) {
  const SCMachineInst& n = node.inst;
  const SCMachineInst& c = at.inst;
  if (&at == &node) return true;
  if (node.isKill != at.isKill) return node.isKill;
  if (u32 keyN = 0, keyC = 0; node.mayShareBase && SameBaseOffsets(n, c, keyN, keyC) && keyN != keyC) {
    return keyN < keyC;
  }
  if (!node.isLoad && !at.isLoad) return at.origIndex >= node.origIndex;
  const bool sameClass =
      (!node.isLoad && !at.isLoad) ||
      (node.isLoad && at.isLoad && ((n.IsVector() && c.IsVector()) || (n.IsScalar() && c.IsScalar())));
  if (at.origIndex >= node.origIndex && (bucket != Alu || sameClass)) return true;
  return (node.isLoad && !at.isLoad) || (n.IsVector() && node.isLoad && !sameClass);
}

// Whether `node` goes before `at` in a ready list kept by priority. Phis and wide merges are ranked apart; the rest
// by height first, which decides most comparisons.
bool GoesBefore(const SCSchedNode& node, const SCSchedNode& at, ReadyBucket bucket) {
  if (node.ranksApart || at.ranksApart) {
    if (node.isPhi != at.isPhi) return node.isPhi;
    if (MustFollowWideMerge(node, at)) return false;
    if (MustFollowWideMerge(at, node)) return true;
  }
  if (at.height != node.height) return at.height < node.height;
  return GoesBeforeAtHeight(node, at, bucket);
}

}  // namespace

// --- Ready lists ---

void SCReadyLists::Insert(SCSchedNode& node, ReadyOrder order, ReadyBucket bucket) {
  if (node.inList) return;
  const u32 list = u32(bucket);
  SCSchedNode* before = heads[list];
  SCSchedNode* after = nullptr;
  // A list in the order of positions ends with its latest node: one that comes later still goes last.
  const bool last =
      order == ReadyOrder::ByPosition && byPosition[list] && tails[list] && tails[list]->origIndex < node.origIndex;
  if (last) before = nullptr, after = tails[list];
  const auto stepPast = [&] { after = before, before = before->next; };
  if (order == ReadyOrder::ByPosition) {
    while (before && before->origIndex < node.origIndex) stepPast();
  } else if (order == ReadyOrder::ByPriority) {
    // In a list ranked by height alone, every node above the new one's height goes before it.
    if (byHeight[list] && !node.ranksApart) {
      before = FirstNotAbove(list, node.height);
      after = before ? before->prev : tails[list];
    }
    while (before && !GoesBefore(node, *before, bucket)) stepPast();
    assert(before == FirstGoneBefore(list, node, bucket));
  } else {
    while (before) stepPast();
  }
  node.prev = after;
  node.next = before;
  (after ? after->next : heads[list]) = &node;
  (before ? before->prev : tails[list]) = &node;
  byPosition[list] = byPosition[list] && order == ReadyOrder::ByPosition;
  byHeight[list] = byHeight[list] && order == ReadyOrder::ByPriority && !node.ranksApart;
  node.inList = true;
}

// The first node of a list ranked by height alone that is not above the height, found from whichever end of the list
// is nearer: the nodes before it are all above, those after the last of its height all below.
SCSchedNode* SCReadyLists::FirstNotAbove(u32 list, i32 height) const {
  SCSchedNode* forward = heads[list];
  SCSchedNode* backward = tails[list];
  for (; forward && backward; forward = forward->next, backward = backward->prev) {
    if (forward->height <= height) return forward;
    if (backward->height > height) return backward->next;
    if (backward->height == height) {
      while (backward->prev && backward->prev->height == height) backward = backward->prev;
      return backward;
    }
  }
  return nullptr;
}

// Where a walk of the whole list by priority would put the node; what a checked build compares with.
SCSchedNode* SCReadyLists::FirstGoneBefore(u32 list, const SCSchedNode& node, ReadyBucket bucket) const {
  SCSchedNode* at = heads[list];
  while (at && !GoesBefore(node, *at, bucket)) at = at->next;
  return at;
}

void SCReadyLists::Remove(SCSchedNode& node, ReadyBucket bucket) {
  if (!node.inList) return;
  const u32 list = u32(bucket);
  (node.prev ? node.prev->next : heads[list]) = node.next;
  (node.next ? node.next->prev : tails[list]) = node.prev;
  node.prev = node.next = nullptr;
  node.inList = false;
  if (!heads[list]) byPosition[list] = byHeight[list] = true;
}

SCSchedNode* SCReadyLists::PopHead(ReadyBucket bucket) {
  SCSchedNode* head = Head(bucket);
  if (head) Remove(*head, bucket);
  return head;
}

u32 SCReadyLists::Count(ReadyBucket bucket, u32 limit) const {
  u32 count = 0;
  for (const SCSchedNode* node = Head(bucket); node && count < limit; node = node->next) ++count;
  return count;
}

// --- Common frame ---

void SCBlockScheduler::StartCounts(i32 sgprs, i32 vgprs) {
  curSgpr = maxSgpr = sgprs;
  curVgpr = maxVgpr = vgprs;
}

void SCBlockScheduler::StartCommon(bool fromLiveIn, i32& sgprs, i32& vgprs) {
  waitModel->Reset();
  sgprs = fromLiveIn ? i32(liveInSgpr) : curSgpr;
  vgprs = fromLiveIn ? i32(liveInVgpr) : curVgpr;
}

void SCBlockScheduler::Place(SCSchedNode& node, i32& sgprs, i32& vgprs) {
  placedSinceClear_ = true;
  if (!std::exchange(node.scheduled, true)) {
    for (const SCSchedEdge& edge : node.succs) --unscheduledPreds_[edge.nodeIndex];
  }
  AddToOrder(node, sgprs, vgprs);
}

void SCBlockScheduler::AddToOrder(SCSchedNode& node, i32& sgprs, i32& vgprs) {
  result.push_back(&node);
  UpdatePressure(sgprs, vgprs, node.pressureFacts);
  curSgpr = sgprs;
  curVgpr = vgprs;
  maxSgpr = std::max(maxSgpr, sgprs);
  maxVgpr = std::max(maxVgpr, vgprs);
}

void SCBlockScheduler::PlaceAtCycle(SCSchedNode& node, i32& sgprs, i32& vgprs) {
  Place(node, sgprs, vgprs);
  u32 issue = cycle_;
  for (const SCSchedEdge& edge : node.preds) issue = std::max(issue, edge.latency + edge.node->issueCycle);
  node.issueCycle = issue;
  cycle_ = issue;
}

// Latency-weighted length of the longest path to the end of the block. Positions order the graph, so a walk from the
// last node back reaches every successor first.
void SCBlockScheduler::ComputeHeights() {
  ready->ForgetHeights();
  for (auto it = nodes.rbegin(); it != nodes.rend(); ++it) {
    SCSchedNode& node = **it;
    i32 height = 1;
    for (const SCSchedEdge& edge : node.succs) {
      if (edge.kind == SchedEdgeKind::ExecRead || edge.kind == SchedEdgeKind::Pin) continue;
      const i32 latency = edge.fromLoad ? i32(edge.latency * kLoadReadyWeight) : i32(edge.latency);
      height = std::max(height, latency + edge.node->height);
    }
    node.height = height;
  }
  i32 highestRoot = 0;
  for (const SCSchedNode* root : roots) highestRoot = std::max(highestRoot, root->height);
  for (SCSchedNode* root : roots) {
    if (root->inst.IsEntryPseudo()) root->height = highestRoot;
  }
}

// --- In order ---

void SCBlockScheduler::ScheduleInOrder(bool fromLiveIn) {
  if (nodes.empty()) return;
  i32 sgprs = 0, vgprs = 0;
  StartCommon(fromLiveIn, sgprs, vgprs);
  for (SCSchedNode* node : nodes) AddToOrder(*node, sgprs, vgprs);
}

void SCBlockScheduler::ScheduleOrder(std::span<SCSchedNode* const> order) {
  i32 sgprs = 0, vgprs = 0;
  StartCommon(false, sgprs, vgprs);
  for (SCSchedNode* node : order) AddToOrder(*node, sgprs, vgprs);
}

// --- Top down by critical path ---

namespace {

// A lane mask that a VALU instruction just wrote is best read at once: after the nodes of `placed`, the one reader of
// the mask that the last of them wrote, or the plain move that the reader waits for, when that one is ready.
template <typename IsPlaced, typename IsReady>
SCSchedNode* MaskConsumerAfter(std::span<SCSchedNode* const> placed, IsPlaced isPlaced, IsReady isReady) {
  if (placed.empty()) return nullptr;
  const SCSchedNode* chosen = placed.back();
  if (chosen->isLegalizationMove && placed.size() >= 2 && placed[placed.size() - 2]->writesLaneMask) {
    chosen = placed[placed.size() - 2];
  }
  if (!chosen->writesLaneMask) return nullptr;
  const SCMachineOperand* mask = chosen->inst.GetDst(u32(chosen->inst.GetLaneMaskDstIndex()));
  SCSchedNode* consumer = nullptr;
  for (const SCSchedEdge& edge : chosen->succs) {
    if (edge.kind != SchedEdgeKind::Data || edge.latency > wave_timing::WaitStateCycles(1)) continue;
    const auto srcs = edge.node->inst.Srcs();
    if (std::none_of(srcs.begin(), srcs.end(), [&](const auto& s) { return s.operand == mask; })) continue;
    if (consumer && consumer != edge.node) return nullptr;
    consumer = edge.node;
  }
  if (!consumer) return nullptr;
  for (const SCSchedEdge& edge : consumer->preds) {
    if (isPlaced(*edge.node)) continue;
    SCSchedNode& pred = *edge.node;
    const bool isPlainMove = pred.inst.Is(Op::VMovB32) && !pred.inst.Has(MachineInstFlag::LegalizationCopy);
    return isPlainMove && isReady(pred) ? &pred : nullptr;
  }
  return isReady(*consumer) ? consumer : nullptr;
}

}  // namespace

SCSchedNode* SCBlockScheduler::PickMaskConsumer() {
  SCSchedNode* taken = MaskConsumerAfter(
      result, [](const SCSchedNode& node) { return node.scheduled; },
      [this](const SCSchedNode& node) { return AllPredsScheduled(node) && node.inList; });
  if (taken) ready->Remove(*taken, Alu);
  return taken;
}

void SCBlockScheduler::ScheduleTopDown(bool fromLiveIn) {
  if (nodes.empty()) return;
  i32 sgprs = 0, vgprs = 0;
  StartCommon(fromLiveIn, sgprs, vgprs);
  ComputeHeights();
  for (SCSchedNode* root : roots) {
    if (root->preds.empty()) ready->Insert(*root, ReadyOrder::ByPriority, Alu);
  }
  const auto next = [&] {
    SCSchedNode* node = PickMaskConsumer();
    return node ? node : ready->PopHead(Alu);
  };
  for (SCSchedNode* node = next(); node; node = next()) {
    if (node->scheduled) continue;
    Place(*node, sgprs, vgprs);
    for (const SCSchedEdge& edge : node->succs) {
      if (AllPredsScheduled(edge)) ready->Insert(*edge.node, ReadyOrder::ByPriority, Alu);
    }
  }
}

// --- Bursts of loads ---

ReadyBucket SCBlockScheduler::BucketOf(const SCSchedNode& node) {
  const SCMachineInst& inst = node.inst;
  if (inst.IsKill() || inst.IsExport()) return KillOrExport;
  if (inst.IsVector()) {
    const bool returnsVector = inst.IsAtomic() && node.firstDst && node.firstDst->IsVgpr();
    if (node.isLoad || returnsVector) return inst.IsDs() ? DsLoad : inst.IsMemory() ? VmemLoad : Alu;
    if (inst.IsStore() || inst.IsAtomic()) return inst.IsDs() ? DsStore : inst.IsMemory() ? VmemStore : Alu;
    return Alu;
  }
  return inst.IsScalarMemory() && node.isLoad ? SmemLoad : Alu;
}

// Whether the burst strategy would place the nodes in their initial order. It does when every node waits in the list of
// ALU work, which keeps the order of positions, every edge runs forward in that order, and after each node the reader
// of a lane mask that it wrote is the next node or is not taken out of turn. A reader is taken out of turn only right
// after the mask's writer, or after a move that legalization put in right after it.
bool SCBlockScheduler::BurstsKeepInitialOrder() const {
  if (!everyNodeIsAluWork_ || !edgesRunForward_) return false;
  const auto keepsTurn = [&](u32 placed) {
    if (placed >= nodes.size()) return true;
    const auto isPlaced = [placed](const SCSchedNode& node) { return node.origIndex < placed; };
    const auto isReady = [&](const SCSchedNode& node) {
      return !isPlaced(node) &&
             std::all_of(node.preds.begin(), node.preds.end(), [&](const auto& e) { return isPlaced(*e.node); });
    };
    const SCSchedNode* taken = MaskConsumerAfter(std::span(nodes).first(placed), isPlaced, isReady);
    return !taken || taken == nodes[placed];
  };
  for (const SCSchedNode* writer : laneMaskWriters_) {
    const u32 next = writer->origIndex + 1;
    if (!keepsTurn(next)) return false;
    if (next < nodes.size() && nodes[next]->isLegalizationMove && !keepsTurn(next + 1)) return false;
  }
  return true;
}

// Whether the graph admits no order but the initial one: every edge runs forward and each node has an edge from the one
// before it, so that at each step of any schedule that places only ready nodes, one node alone is ready.
bool SCBlockScheduler::AdmitsOnlyInitialOrder() const {
  if (!edgesRunForward_) return false;
  for (u32 index = 1; index < nodes.size(); ++index) {
    const SCSchedNode* const before = nodes[index - 1];
    const auto& preds = nodes[index]->preds;
    if (std::none_of(preds.begin(), preds.end(), [&](const SCSchedEdge& edge) { return edge.node == before; })) {
      return false;
    }
  }
  return true;
}

// The instructions since the last vector-memory load after a burst schedule in the initial order. It keeps that order
// only where every node waits in the list of ALU work, so it places no such load.
i32 SCBlockScheduler::GapAfterInitialOrder(i32 gap) const {
  assert(everyNodeIsAluWork_);
  assert(std::none_of(nodes.begin(), nodes.end(),
                      [](const SCSchedNode* n) { return n->inst.IsVectorMemory() && n->isLoad; }));
  return gap + i32(nodes.size());
}

// A burst takes as many more loads as wait, up to the burst size. Where the size is a field of the row, the bounds note
// the sizes that leave as many to take: any that the loads waiting cut short, or else this one alone.
void SCBlockScheduler::StartBurst(ReadyBucket bucket) {
  const auto start = [&](i32& left, i32 burst, std::optional<BurstKnob> knob) {
    params->vmemBurstLeft = params->dsBurstLeft = params->smemBurstLeft = 0;
    left = burst - 1;
    const i32 waiting = left > 0 ? i32(ready->Count(bucket, u32(left))) : 0;
    if (left > 0 && waiting < left) {
      left = waiting;
      if (knob) params->bounds.AtLeast(*knob, waiting + 1);
    } else if (knob) {
      params->bounds.AtLeast(*knob, burst), params->bounds.AtMost(*knob, burst);
    }
  };
  if (bucket == VmemLoad) start(params->vmemBurstLeft, params->vmemBurst, BurstKnob::VmemBurst);
  if (bucket == DsLoad) start(params->dsBurstLeft, params->dsBurst, std::nullopt);
  if (bucket == SmemLoad) start(params->smemBurstLeft, params->smemBurst, BurstKnob::SmemBurst);
}

// Whether fewer loads than the row's burst size wait in the list. The bounds note the sizes that give the same answer:
// any above the loads waiting, or any up to this one.
bool SCBlockScheduler::FewerReadyThanBurst(ReadyBucket bucket, BurstKnob knob, i32 burst) {
  const i32 waiting = burst > 0 ? i32(ready->Count(bucket, u32(burst))) : 0;
  const bool fewer = burst > 0 && waiting < burst;
  fewer ? params->bounds.AtLeast(knob, waiting + 1) : params->bounds.AtMost(knob, std::max(burst, 0));
  return fewer;
}

SCSchedNode* SCBlockScheduler::PickEarliestBucket() {
  SCSchedNode* best = nullptr;
  ReadyBucket bestBucket = Alu;
  for (ReadyBucket bucket : {KillOrExport, VmemLoad, DsLoad, SmemLoad, Alu}) {
    SCSchedNode* head = ready->Head(bucket);
    if (head && (!best || head->origIndex < best->origIndex)) best = head, bestBucket = bucket;
  }
  if (!best) return nullptr;
  ready->Remove(*best, bestBucket);
  StartBurst(bestBucket);
  return best;
}

SCSchedNode* SCBlockScheduler::PickBurst(bool fromLiveIn) {
  SCSchedParams& p = *params;
  SCReadyLists& lists = *ready;
  const auto take = [&](ReadyBucket bucket) { return lists.PopHead(bucket); };
  const auto takeAndStart = [&](ReadyBucket bucket) {
    SCSchedNode* node = take(bucket);
    StartBurst(bucket);
    return node;
  };
  const auto nearby = [&](ReadyBucket bucket) {
    return lists.Empty(Alu) || lists.Head(Alu)->origIndex < lists.Head(bucket)->origIndex + kNearbyPositions;
  };
  const bool vmemCanIssue =
      !lists.Empty(VmemLoad) && p.UnderLimit(BurstKnob::VmemLimit, p.vmemOutstanding, p.vmemLimit);
  const bool dsCanIssue = !lists.Empty(DsLoad) && p.dsOutstanding < p.dsLimit;
  const bool smemCanIssue =
      !lists.Empty(SmemLoad) && p.UnderLimit(BurstKnob::SmemLimit, p.smemOutstanding, p.smemLimit);

  if (!lists.Empty(KillOrExport)) return take(KillOrExport);
  if (vmemCanIssue && p.vmemBurstLeft > 0) return --p.vmemBurstLeft, take(VmemLoad);
  if (dsCanIssue && p.dsBurstLeft > 0) return --p.dsBurstLeft, take(DsLoad);
  if (smemCanIssue && p.smemBurstLeft > 0) return --p.smemBurstLeft, take(SmemLoad);
  if (!lists.Empty(VmemStore)) return take(VmemStore);
  if (!lists.Empty(DsStore)) return take(DsStore);

  const bool roomy = curSgpr < i32(budgets.sgprs) - kPressureMargin && curVgpr < i32(budgets.vgprs) - kPressureMargin;
  if (fromLiveIn || p.fixed || roomy) {
    if (vmemCanIssue) {
      if (!dsCanIssue && !smemCanIssue && lists.Empty(Alu)) return takeAndStart(VmemLoad);
      const bool waitForMore = FewerReadyThanBurst(VmemLoad, BurstKnob::VmemBurst, p.vmemBurst) && nearby(VmemLoad);
      if (!waitForMore && p.GapReached()) return takeAndStart(VmemLoad);
    }
    if (dsCanIssue) {
      if (!smemCanIssue && lists.Empty(Alu)) return takeAndStart(DsLoad);
      const bool waitForMore = lists.HasFewerThan(DsLoad, p.dsBurst) && nearby(DsLoad);
      if (!waitForMore) return takeAndStart(DsLoad);
    }
    if (smemCanIssue) {
      const bool waitForMore =
          !lists.Empty(Alu) && FewerReadyThanBurst(SmemLoad, BurstKnob::SmemBurst, p.smemBurst) && nearby(SmemLoad);
      if (!waitForMore) return takeAndStart(SmemLoad);
    }
    if (!lists.Empty(Alu)) {
      SCSchedNode* node = PickMaskConsumer();
      if (!node) node = take(Alu);
      p.vmemBurstLeft = p.dsBurstLeft = p.smemBurstLeft = 0;
      return node;
    }
  }
  p.vmemBurstLeft = p.dsBurstLeft = p.smemBurstLeft = 0;
  return PickEarliestBucket();
}

void SCBlockScheduler::ScheduleBursts(bool fromLiveIn) {
  if (nodes.empty()) return;
  i32 sgprs = 0, vgprs = 0;
  StartCommon(fromLiveIn, sgprs, vgprs);
  for (SCSchedNode* root : roots) {
    if (root->preds.empty()) ready->Insert(*root, ReadyOrder::ByPosition, root->bucket);
  }
  while (SCSchedNode* node = PickBurst(fromLiveIn)) {
    if (node->scheduled) continue;
    const bool isVectorMemoryLoad = node->inst.IsVectorMemory() && node->isLoad;
    params->CountGap(isVectorMemoryLoad);
    Place(*node, sgprs, vgprs);
    for (const SCSchedEdge& edge : node->succs) {
      if (AllPredsScheduled(edge)) ready->Insert(*edge.node, ReadyOrder::ByPosition, edge.node->bucket);
    }
  }
}

// --- By latency, after allocation ---

u32 SCSchedNode::ReadyCycle(bool loadLatency) const {
  u32 cycle = 0;
  for (const SCSchedEdge& edge : preds) {
    const u32 latency = loadLatency && edge.fromLoad ? edge.latency * kLoadReadyWeight : edge.latency;
    cycle = std::max(cycle, latency + edge.node->issueCycle);
  }
  return cycle;
}

// The first node in priority order that can issue now, or else the one that can issue soonest.
SCSchedNode* SCBlockScheduler::PickReady() {
  SCSchedNode* chosen = nullptr;
  u32 chosenCycle = 0;
  for (SCSchedNode* node = ready->Head(Alu); node; node = node->next) {
    const u32 readyCycle = node->ReadyCycle(loadLatency_);
    if (!chosen || readyCycle < chosenCycle) chosen = node, chosenCycle = readyCycle;
    if (readyCycle <= cycle_) break;
  }
  if (chosen) ready->Remove(*chosen, Alu);
  return chosen;
}

void SCBlockScheduler::ScheduleLatency() {
  if (nodes.empty()) return;
  waitModel->Reset();
  ComputeHeights();
  for (SCSchedNode* root : roots) {
    if (root->preds.empty()) ready->Insert(*root, ReadyOrder::ByPriority, Alu);
  }
  i32 sgprs = curSgpr, vgprs = curVgpr;
  cycle_ = 0;
  while (SCSchedNode* node = PickReady()) {
    if (node->scheduled) continue;
    PlaceAtCycle(*node, sgprs, vgprs);
    for (const SCSchedEdge& edge : node->succs) {
      if (AllPredsScheduled(edge)) ready->Insert(*edge.node, ReadyOrder::ByPriority, Alu);
    }
    // One issue, whatever the unit's busy cycles: what waits for a long result finds work placed in between.
    cycle_ += wave_timing::kIssuePeriod;
  }
}

}  // namespace qor::sc
