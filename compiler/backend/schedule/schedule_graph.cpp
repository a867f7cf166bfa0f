// The dependence graph of a block: every order that keeps its edges computes what the block computed.
#include "compiler/backend/schedule/schedule_graph.h"

#include "common/wave_timing.h"
#include "compiler/backend/schedule/hazards.h"
#include "compiler/core/compiler.h"
#include "compiler/machine/cfg/cfg.h"
#include "compiler/machine/isa/isa_generation.h"
#include "compiler/machine/result/result_builder.h"

namespace qor::sc {
namespace {

using Kind = OperandKind;
using Op = MachineOp;

// Latencies are in cycles, planned in issues of the wave as the hardware's wait states are: one issue is
// `wave_timing::kIssuePeriod` cycles. A reader waits one issue for a result unless a rule below asks for more.
constexpr u32 kDefaultLatency = wave_timing::WaitStateCycles(1);
constexpr u32 kSharedLoadLatency = wave_timing::WaitStateCycles(5);
constexpr u32 kScalarLoadLatency = wave_timing::WaitStateCycles(5);
// A fence waits for the memory that it orders.
constexpr u32 kLdsFenceLatency = wave_timing::WaitStateCycles(5);
constexpr u32 kGdsFenceLatency = wave_timing::WaitStateCycles(12);
constexpr u32 kMemoryFenceLatency = wave_timing::WaitStateCycles(80);

// The range tests here and below compare enumerator positions, so they hold only while the kinds
// between the two bounds stay together in OperandKind. A new kind put between them joins the group
// silently.
bool IsValueKind(Kind kind) { return kind >= Kind::VirtualVgpr && kind <= Kind::VirtualM0; }
bool IsUntrackedSource(Kind kind) { return kind == Kind::Attribute || kind == Kind::Immediate; }
// These kinds take one entry of the register table however many dwords the operand has, so the
// edge builders count them as one register instead of walking their dwords.
bool IsSingleRegisterKind(Kind kind) { return kind == Kind::Exec || kind == Kind::Vcc || kind == Kind::FlatScratch; }
bool IsSingleDstKind(Kind kind) {
  return IsSingleRegisterKind(kind) || kind == Kind::UavToken || kind == Kind::LiveMask;
}
bool IsVectorKind(Kind kind) { return kind == Kind::Vgpr || kind == Kind::VirtualVgpr; }
bool IsScalarKind(Kind kind) { return kind == Kind::Sgpr || kind == Kind::VirtualSgpr || kind == Kind::LaneMask; }
bool IsM0Kind(Kind kind) { return kind == Kind::M0 || kind == Kind::VirtualM0; }
bool IsMemoryOrderKind(Kind kind) { return kind >= Kind::LdsToken && kind <= Kind::Token27; }
bool IsPhysicalKind(Kind kind) {
  return (kind >= Kind::Vgpr && kind <= Kind::FlatScratch) || kind == Kind::UavToken ||
         (kind >= Kind::Special35 && kind <= Kind::Special39);
}

bool IsModeWrite(const SCMachineInst& inst) { return inst.Is(Op::SSetregB32, Op::SSetregImm32B32); }
bool DependsOnFloatMode(const SCMachineInst& inst) {
  return inst.Info().traits.HasAny(MachineOpTrait::Rounds | MachineOpTrait::FloatMode | MachineOpTrait::MinMax);
}
// True when the mask goes to a destination that the instruction does not list. A walk over Dsts()
// misses such a write, which is why AddDestinationEdges handles it separately.
bool WritesConditionMask(const SCMachineInst& inst) {
  return inst.Info().Has(MachineOpTrait::ImplicitMaskDst) && inst.GetLaneMaskDstIndex() < 0;
}
// The hardware reads M0 for these whether or not the instruction names it.
bool ReadsM0Implicitly(const SCMachineInst& inst) {
  return inst.IsDs() || inst.IsInterp() || inst.Is(Op::SSendmsg) || IsRelativeMove(inst);
}

// A memory access that names no memory token, such as a spill or a store written by hand, keeps its order with every
// other such access that writes memory.
bool HasMemoryToken(const SCMachineInst& inst) {
  const auto dsts = inst.Dsts();
  const auto srcs = inst.Srcs();
  return std::any_of(dsts.begin(), dsts.end(), [](const auto* d) { return d && IsMemoryOrderKind(d->kind); }) ||
         std::any_of(srcs.begin(), srcs.end(),
                     [](const auto& s) { return s.operand && IsMemoryOrderKind(s.operand->kind); });
}
bool IsUntokenedAccess(const SCMachineInst& inst) { return (inst.IsMemory() || inst.IsDs()) && !HasMemoryToken(inst); }

// Vector instructions run in the lanes of EXEC; so do the copies that a vector merge or move becomes. Of an instruction
// that is not one of the entry's pseudo instructions.
bool ReadsExecImplicitly(const SCSchedNode& node) {
  return node.inst.IsVector() || node.inst.Is(Op::SSendmsg) || node.writesVector;
}

bool WritesScalar(const SCSchedNode& node) { return WritesConditionMask(node.inst) || node.writesScalar; }

// Some source of `reader` of a kind that the test accepts is a value that `writer` defines.
bool ReadsValueOf(const SCMachineInst& reader, const SCMachineInst& writer, bool (*test)(Kind)) {
  // The match is by the operand's def pointer, not by register number, so it finds the direct
  // consumer of a value and not a later reader of the same register.
  const auto srcs = reader.Srcs();
  return std::any_of(srcs.begin(), srcs.end(),
                     [&](const auto& s) { return s.operand && test(s.operand->kind) && s.operand->def == &writer; });
}

bool IsVectorLoad(const SCSchedNode& node) { return node.inst.IsVector() && node.isLoad; }
bool IsScalarLoad(const SCSchedNode& node) { return node.inst.IsScalarMemory() && node.isLoad; }

bool IsKillOrEarlyExport(const SCMachineInst& inst, const SCCompiler& compiler) {
  if (inst.IsKill()) return true;
  const Kind target = inst.GetDstKind();
  return inst.IsExport() && (target == Kind::PositionExport || target == Kind::NullExport) &&
         !compiler.IsOptionEnabled(Option::LatePositionExport);
}

// The fence waits this long for the memory operation of the kind that both name.
u32 FenceLatency(const SCCompiler& compiler, const SCMachineInstFence& fence, Kind kind, u32 latency) {
  // The latency can only rise here, since each case takes the larger of the old value and the
  // fence's. For LDS the fence's scope plays no part: what counts is whether the group may span
  // several waves, or the workaround option.
  const bool wide = !compiler.Builder().GroupFitsOneWave();
  const bool open = !fence.groupScope;
  switch (kind) {
    case Kind::LdsToken:
      return wide || compiler.IsOptionEnabled(Option::LdsFenceWorkaround) ? std::max(latency, kLdsFenceLatency)
                                                                          : latency;
    case Kind::GdsToken: return wide || open ? std::max(latency, kGdsFenceLatency) : latency;
    case Kind::UavToken:
    case Kind::RingToken:
    case Kind::GlobalToken:
    case Kind::TessFactorToken: return wide || open ? std::max(latency, kMemoryFenceLatency) : latency;
    default: return latency;
  }
}

u32 FenceTargetLatency(const SCCompiler& compiler, const SCMachineInst& from, const SCMachineInstFence& fence,
                       u32 latency) {
  // An atomic counts as a write even if it also returns a value, so its token is looked for among
  // its destinations. An instruction that neither loads nor writes memory keeps the latency it
  // came with.
  const bool writes = from.IsStore() || from.IsAtomic();
  if (!writes && !from.IsLoad()) return latency;
  // A store's token is what it defines; a load's what it reads. The fence reads or defines the same one.
  const auto matches = [&](const SCMachineOperand& mine, const SCMachineOperand& theirs) {
    // Kind and register must both agree: a fence on one scratch token does not wait for an access
    // that carries another.
    return IsMemoryOrderKind(mine.kind) && mine.kind == theirs.kind && mine.reg == theirs.reg;
  };
  if (writes) {
    for (const SCMachineOperand* dst : from.Dsts()) {
      if (!dst) continue;
      for (const SCMachineSrcSlot& slot : fence.Srcs()) {
        if (slot.operand && matches(*dst, *slot.operand)) latency = FenceLatency(compiler, fence, dst->kind, latency);
      }
    }
  } else {
    for (const SCMachineSrcSlot& slot : from.Srcs()) {
      if (!slot.operand) continue;
      for (const SCMachineOperand* dst : fence.Dsts()) {
        if (dst && matches(*slot.operand, *dst)) latency = FenceLatency(compiler, fence, dst->kind, latency);
      }
    }
  }
  return latency;
}

// The cycles that `b` should issue after the instruction of `from`, by what the source is.
u32 SourceLatency(const SCCompiler& compiler, const SCSchedNode& from, const SCMachineInst& b) {
  const SCIsaGeneration& isa = compiler.Isa();
  const SCMachineInst& a = from.inst;
  // The first rule that matches decides, so the order of the tests matters. Loads come first
  // because their result arrives later than the class of the instruction alone would suggest.
  if (IsVectorLoad(from)) return a.IsDs() ? kSharedLoadLatency : kVectorLoadLatency;
  if (a.IsValu() && from.writesVector && !from.writesScalar) {
    // The hazard table gives the wait states that must lie between the two instructions, while a
    // latency runs from issue to issue; hence the added one. A hazard of 0 gives one issue, the
    // same as the default latency, and a hazard of 2 would give three.
    if (b.IsVectorMemory() && ReadsValueOf(b, a, IsVectorKind))
      return wave_timing::WaitStateCycles(isa.GetHazardWaitStates(Hazard::VmemVgpr) + 1);
    if (!b.IsVectorMemory() && b.IsExport()) {
      return wave_timing::WaitStateCycles(isa.GetHazardWaitStates(Hazard::ExportVgpr) + 1);
    }
  }
  // An instruction that writes both a vector and a scalar result skips the block above and is
  // judged here by its scalar result alone. If the reader takes no scalar value from it, control
  // falls through to the default.
  if (a.IsValu() && from.writesScalar) {
    if (b.IsVectorMemory() && ReadsValueOf(b, a, IsScalarKind)) return kValuSgprToVectorMemoryCycles;
    if ((b.IsSalu() || b.IsScalarMemory()) && ReadsValueOf(b, a, IsScalarKind)) return kValuSgprToScalarCycles;
  }
  if (IsScalarLoad(from)) return kScalarLoadLatency;
  if (a.IsSalu()) {
    if (from.writesM0 && WaitsForScalarM0Write(b, isa)) return kSaluM0ToMessageCycles;
    // The workaround covers one shape only: a scalar instruction with exactly two source slots
    // whose second slot is the value that `a` defines. A match in the first slot keeps the default
    // latency.
    if (compiler.IsOptionEnabled(Option::SgprCounterForwardingWorkaround) && b.IsSalu() && b.GetNumSrcSlots() == 2 &&
        b.GetSrcDef(1) == &a) {
      return kForwardedSgprCycles;
    }
  }
  return kDefaultLatency;
}

bool IsWideValue(const SCMachineOperand* operand) {
  return operand && operand->kind == Kind::VirtualVgpr && operand->Dwords() >= 3;
}

// An instruction that is no merge and writes a wide vector value from a wide vector source.
bool BuildsWidePart(const SCSchedNode& x) {
  // Reads isMerge and firstDst of the node, so the constructor must have set both before it calls
  // this.
  if (x.isMerge || !IsWideValue(x.firstDst)) return false;
  const auto srcs = x.inst.Srcs();
  return std::any_of(srcs.begin(), srcs.end(), [](const SCMachineSrcSlot& slot) {
    return slot.operand && slot.operand->kind == Kind::VirtualVgpr && slot.Dwords() > 2;
  });
}

}  // namespace

bool IsClusterMode(const SCCompiler& compiler) {
  return compiler.IsOptionEnabled(Option::MinRegisterSchedule) ||
         compiler.Chip().tuning.schedulerMode == SCSchedulerMode::Cluster;
}

// Tells whether the instruction leaves its physical registers as they were. EdgeLatency gives such
// a copy's successors a latency of 0. Without a physical destination the answer is false, as
// nothing is known yet about where the value will live.
bool IsIdentityCopy(const SCMachineInst& inst) {
  const auto dsts = inst.Dsts();
  const auto physical =
      std::find_if(dsts.begin(), dsts.end(), [](const SCMachineOperand* d) { return d && IsPhysicalKind(d->kind); });
  if (physical == dsts.end()) return false;
  const SCMachineOperand* dst = *physical;
  if (!inst.Is(Op::Merge)) {
    // Only a move that the allocator found to copy a register to itself, without modifiers, is left unencoded.
    if (!inst.Has(MachineInstFlag::Elidable) || inst.GetNumSrcSlots() == 0) return false;
    const SCMachineSrcSlot slot = inst.GetSrcSlot(0);
    return slot.operand && slot.operand->kind == dst->kind && slot.FirstReg() == dst->reg;
  }
  // The parts, dword by dword, are the destinations' dwords.
  u32 dstIndex = 0, dstDword = 0;
  // Source and destination dwords advance in step. Merging v4 and v5..v6 into v4..v6 matches three
  // times, after which dstIndex is 1 and dstDword is 0. A part in another register, or of another
  // kind, ends the walk at once.
  for (const SCMachineSrcSlot& slot : inst.Srcs()) {
    if (!slot.operand) return false;
    for (u32 dword = 0; dword < slot.Dwords(); ++dword) {
      const SCMachineOperand* target = inst.GetDst(dstIndex);
      if (!target || target->kind != slot.operand->kind ||
          target->reg + i32(dstDword) != slot.FirstReg() + i32(dword)) {
        return false;
      }
      if (++dstDword == target->Dwords()) ++dstIndex, dstDword = 0;
    }
  }
  // The parts must fill the destinations exactly. Merging only v4 and v5 into v4..v6 matches twice
  // but stops with dstDword at 2, so it is no identity.
  return dstIndex == inst.GetNumDsts() && dstDword == 0;
}

// --- Records ---

SCSchedNode::SCSchedNode(SCBlockScheduler& scheduler, SCMachineInst& inst)
    : inst(inst), succs(scheduler.Compiler().PassArena()), preds(scheduler.Compiler().PassArena()) {
  // Pseudo instructions, notes, initial values and labels take no issue slot, so IssueCycles() is
  // 0 for them and they do not advance the planned time.
  issueCost = inst.IsPseudo() || inst.Class() == MachineClass::Pseudo || inst.Class() == MachineClass::Note ||
                      inst.Class() == MachineClass::InitValue || inst.Class() == MachineClass::Label
                  ? 0
                  : inst.Info().cost;
  firstDst = inst.GetDst();
  firstDstDwords = firstDst ? firstDst->Dwords() : 0;
  isLoad = inst.IsLoad();
  isIdentityCopy = IsIdentityCopy(inst);
  for (const SCMachineOperand* dst : inst.Dsts()) {
    if (!dst) continue;
    writesVector |= IsVectorKind(dst->kind);
    writesScalar |= IsScalarKind(dst->kind);
    writesM0 |= IsM0Kind(dst->kind);
    writesExec |= dst->kind == Kind::Exec;
  }
  writesLaneMask = inst.IsValu() && inst.GetLaneMaskDstIndex() >= 0;
  isLegalizationMove = inst.Is(Op::VMovB32) && inst.Has(MachineInstFlag::LegalizationCopy);
  isMerge = inst.Is(Op::Merge);
  isKill = inst.IsKill();
  isPhi = inst.IsPhi();
  // Must follow firstDst and isMerge, which the test reads from this node. MarkStayingMerges may
  // raise ranksApart later, once the edges are known.
  buildsWidePart = BuildsWidePart(*this);
  ranksApart = isPhi || buildsWidePart;
  // Outside the cluster mode no cluster facts are allocated, and code that follows `cluster` must
  // check the mode first. Within it each node carries two sets of instCount bits, so the memory
  // grows with the square of the block's length.
  if (!scheduler.InClusterMode()) return;
  SCArena& arena = scheduler.Compiler().PassArena();
  cluster = arena.New<SCClusterFacts>(arena);
  cluster->ancestors = arena.New<SCBitVector>(arena, scheduler.instCount);
  cluster->descendants = arena.New<SCBitVector>(arena, scheduler.instCount);
  const Kind kind = firstDst ? firstDst->kind : Kind::None;
  cluster->clusterClass = IsVectorKind(kind)   ? ClusterClass::Vector
                          : IsScalarKind(kind) ? ClusterClass::Scalar
                                               : ClusterClass::None;
}

bool IsRelativeMove(const SCMachineInst& inst) { return inst.Is(Op::VMovreldB32, Op::VMovrelsdB32, Op::VMovrelsB32); }

// AddEdge records an edge at both ends, so either list can answer and the shorter one is searched.
// The kind is part of the question: two nodes may be joined by a Data and an Anti edge at the same
// time.
bool SCSchedNode::HasEdgeTo(const SCSchedNode& to, SchedEdgeKind kind) const {
  if (succs.size() <= to.preds.size()) {
    return std::any_of(succs.begin(), succs.end(), [&](const auto& e) { return e.node == &to && e.kind == kind; });
  }
  return std::any_of(to.preds.begin(), to.preds.end(), [&](const auto& e) { return e.node == this && e.kind == kind; });
}

bool SCBlockScheduler::AllPredsScheduled(const SCSchedNode& node) const {
  // The counter holds the incoming edges whose source is not placed yet, which spares a walk over
  // the predecessors. It counts edges, not nodes: a predecessor joined by two kinds of edge counts
  // twice and must be taken off twice.
  const bool all = unscheduledPreds_[node.index] == 0;
  assert(all == std::all_of(node.preds.begin(), node.preds.end(), [](const auto& e) { return e.node->scheduled; }));
  return all;
}

u32 SCSchedNode::IssueCycles() const { return issueCost * wave_timing::kIssuePeriod; }

// True for a merge into one virtual vector value of three dwords or more that has at least two
// outgoing edges, while each of its predecessors has no other outgoing edge. Edges of all kinds
// count, so the answer is final only when the graph is complete.
bool SCSchedNode::IsStayingMerge() const {
  if (!isMerge || succs.size() < 2 || inst.GetNumDsts() != 1) return false;
  const SCMachineOperand* dst = inst.GetDst();
  if (!dst || dst->kind != Kind::VirtualVgpr || dst->Dwords() < 3) return false;
  return std::all_of(preds.begin(), preds.end(), [](const auto& e) { return e.node->succs.size() <= 1; });
}

// The graph is built one instruction at a time, so a reader that comes again is nearly always the last one.
void SCSchedRegEntry::AddReader(SCMachineInst* inst) {
  // The first test is the short cut for an instruction that reads one register through several
  // slots; the search below keeps the list free of duplicates in the other cases.
  if (!readers.empty() && readers.back() == inst) return;
  if (std::find(readers.begin(), readers.end(), inst) == readers.end()) readers.push_back(inst);
}

SCSchedRegTable::SCSchedRegTable(SCArena& arena)
    : arena_(arena), vgprs_(arena), sgprs_(arena), scratchTokens_(arena), untokenedMemory_(arena) {}

// Finds the entry that tracks a register and makes it on first use. For the single kinds `reg` is
// ignored. A kind that the table does not track gives null, which the edge builders take as the
// end of their loop.
SCSchedRegEntry* SCSchedRegTable::Lookup(Kind kind, u32 reg) {
  const auto indexed = [&](SCArenaVector<SCSchedRegEntry*>& entries) {
    SCSchedRegEntry*& entry = entries.At(reg);
    if (!entry) entry = arena_.New<SCSchedRegEntry>(arena_);
    return entry;
  };
  switch (kind) {
    case Kind::Vgpr: return indexed(vgprs_);
    case Kind::Sgpr: return indexed(sgprs_);
    case Kind::ScratchToken: return indexed(scratchTokens_);
    case Kind::M0:
    case Kind::Exec:
    case Kind::Vcc:
    case Kind::Scc:
    case Kind::FlatScratch:
    case Kind::LdsToken:
    case Kind::GdsToken:
    case Kind::UavToken:
    case Kind::RingToken:
    case Kind::GlobalToken:
    case Kind::TessFactorToken:
    case Kind::Token27:
    case Kind::LiveMask: {
      SCSchedRegEntry*& entry = single_[u32(kind)];
      if (!entry) entry = arena_.New<SCSchedRegEntry>(arena_);
      return entry;
    }
    default: return nullptr;
  }
}

// Null means either that the kind is not tracked or that nothing has written the register so far
// in this block.
SCMachineInst* SCSchedRegTable::LastWriter(Kind kind, u32 reg) {
  SCSchedRegEntry* entry = Lookup(kind, reg);
  return entry ? entry->lastWriter : nullptr;
}

// Clears what the entries hold but keeps the entries, so one table can serve block after block
// without new allocations. Without this, entries would still point at instructions of the block
// built before.
void SCSchedRegTable::Reset() {
  const auto reset = [](SCSchedRegEntry* entry) {
    if (!entry) return;
    entry->lastWriter = nullptr;
    entry->readers.clear();
  };
  for (auto* entries : {&vgprs_, &sgprs_, &scratchTokens_}) std::for_each(entries->begin(), entries->end(), reset);
  std::for_each(std::begin(single_), std::end(single_), reset);
  reset(&untokenedMemory_);
}

// --- The graph ---

SCSchedSharedTables SCBlockScheduler::MakeSharedTables(SCCompiler& compiler) {
  // One set of tables that several block schedulers can use in turn. BuildGraph resets the
  // register table and ResetLists clears the lists, so each user starts from an empty state.
  SCArena& arena = compiler.PassArena();
  return {arena.New<SCSchedRegTable>(arena), arena.New<SCWaitCountModel>(compiler, arena), arena.New<SCReadyLists>(),
          arena.New<SCSchedParams>()};
}

SCBlockScheduler::SCBlockScheduler(SCCompiler& compiler, SCMachineBlock& block, bool liveInStart, bool loadLatency,
                                   Budgets budgets, SCSchedSharedTables shared)
    : nodes(compiler.PassArena()),
      roots(compiler.PassArena()),
      result(compiler.PassArena()),
      budgets(budgets),
      liveInStart(liveInStart),
      wholeBlockCounts_(compiler.PassArena()),
      keptCounts_(compiler.PassArena()),
      laneMaskWriters_(compiler.PassArena()),
      clusters_(compiler.PassArena()),
      clusterMode_(IsClusterMode(compiler)),
      unscheduledPreds_(compiler.PassArena()),
      compiler_(compiler),
      block_(block),
      regTable_(shared.regTable),
      loadLatency_(loadLatency) {
  // Taken once here. The node storage, the bit sets and the index kept for a final branch are all
  // sized from it, so instructions must not be added to the block between this point and
  // BuildGraph.
  instCount = block.Insts().Count();
  waitModel =
      shared.waitModel ? shared.waitModel : compiler.PassArena().New<SCWaitCountModel>(compiler, compiler.PassArena());
}

void SCBlockScheduler::ResetLists() {
  ready = compiler_.PassArena().New<SCReadyLists>();
  params = compiler_.PassArena().New<SCSchedParams>();
}

void SCBlockScheduler::ResetLists(const SCSchedSharedTables& shared) {
  // Clears the shared objects in place, so whatever another scheduler still kept in the same lists
  // is gone. Schedulers that share them must run one after the other; the overload above allocates
  // lists of its own.
  ready = shared.ready, params = shared.params;
  *ready = {};
  *params = {};
}

// The graph is built with no node placed, and only the strategies that pick from the ready nodes mark any: until one
// has run there is nothing to reset.
void SCBlockScheduler::ClearScheduled() {
  // The flag is read and lowered in one step, so a second call without a placement in between
  // returns at once. The assertion checks that the marks and counters are indeed in their initial
  // state.
  if (!std::exchange(placedSinceClear_, false)) {
    assert(std::none_of(nodes.begin(), nodes.end(), [&](const SCSchedNode* node) {
      return node->scheduled || unscheduledPreds_[node->index] != node->preds.size();
    }));
    return;
  }
  for (SCSchedNode* node : nodes) {
    node->scheduled = false;
    // Back to one count per incoming edge, the state in which AddEdge left the counters while no
    // node was placed.
    unscheduledPreds_[node->index] = node->preds.size();
  }
}

void SCBlockScheduler::AddNode(SCSchedNode& node, bool last) {
  // A final branch is added before the others but takes the last position. With five instructions
  // of which the last is a branch, the branch gets 4 and the others 0 to 3 in program order.
  node.origIndex = last ? instCount - 1 : nextIndex_++;
  // Both numbers start equal, then part: PrioritiseKillsAndExports may renumber origIndex, while
  // index stays fixed. The array `nodes` is ordered by origIndex, and unscheduledPreds_ is
  // addressed by index; mixing the two breaks after a renumbering.
  node.index = node.origIndex;
  node.bucket = BucketOf(node);
  node.mayShareBase = MayShareBase(node.inst);
  burstLoads_.vectorMemory |= node.bucket == ReadyBucket::VmemLoad;
  burstLoads_.scalar |= node.bucket == ReadyBucket::SmemLoad;
  everyNodeIsAluWork_ &= node.bucket == ReadyBucket::Alu;
  nodes.At(node.origIndex) = &node;
}

i32 SCBlockScheduler::EdgeLatency(const SCSchedNode& from, const SCSchedNode& to) const {
  const SCMachineInst& a = from.inst;
  const SCMachineInst& b = to.inst;
  // A copy that changes no register has no result to wait for.
  if (from.isIdentityCopy) return 0;
  u32 latency = SourceLatency(compiler_, from, b);
  // The adjustments run from general to special. This one and the next replace the latency found
  // by source, while the fence rule comes last because it raises what it is given and would be
  // lost if a replacement followed it.
  if (IsVectorLoad(to) && WritesScalar(from) && a.IsEntryPseudo()) latency = kEntryToVectorMemoryCycles;
  if (b.Is(Op::MemMerge)) latency = 0;
  if (const auto* fence = b.As<SCMachineInstFence>()) latency = FenceTargetLatency(compiler_, a, *fence, latency);
  return i32(latency);
}

void SCBlockScheduler::AddEdge(SCSchedNode& from, SCSchedNode& to, SchedEdgeKind kind, bool loadLatency) {
  // Callers need not check for these cases: an instruction that reads and writes the same register
  // offers an edge to itself, and one that reads a register through two slots offers the same edge
  // twice. A second edge of another kind is kept.
  if (&from.inst == &to.inst || from.inst.Block() != to.inst.Block() || from.HasEdgeTo(to, kind)) return;
  const u16 latency = u16(EdgeLatency(from, to));
  const bool fromLoad = loadLatency && from.isLoad;
  from.succs.push_back({&to, to.index, kind, fromLoad, latency});
  from.longestSuccLatency = std::max(from.longestSuccLatency, latency);
  to.preds.push_back({&from, from.index, kind, fromLoad, latency});
  // Edges may still be added after nodes have been placed. A source already placed holds nothing
  // back, so it must not be counted, or `to` would never become ready.
  if (!from.scheduled) ++unscheduledPreds_[to.index];
  edgesRunForward_ &= from.origIndex < to.origIndex;
  // The model's facts of `from` are read here, so FindFacts has to run on a node before any edge
  // leaves it. In the cluster mode there are none, and the flag is raised without looking.
  assert(clusterMode_ || from.modelFacts);
  to.predEntersQueue |= clusterMode_ || from.modelFacts->queues != 0;
  // During the main build the sets are not kept up; ComputeReachability fills them in one pass,
  // and only edges added after that are carried through here.
  if (reachabilityKept_) from.UpdateReachability(to, nodes);
}

// The sets stay the transitive closure of the graph: what reaches `from` now reaches `to` and all that follows it.
void SCSchedNode::UpdateReachability(SCSchedNode& to, std::span<SCSchedNode* const> nodes) {
  // Say a reaches b and c reaches d, and the edge from b to c is new. The descendants of b become
  // c and d, and both of these gain a and b as ancestors; then a and b gain c and d as
  // descendants. The bits are origIndex values, so positions must not change while the sets are in
  // use.
  SCClusterFacts& source = *cluster;
  SCClusterFacts& target = *to.cluster;
  source.descendants->Set(to.origIndex);
  source.descendants->OrWith(*target.descendants);
  for (const u32 descendant : *source.descendants) {
    SCBitVector& ancestors = *nodes[descendant]->cluster->ancestors;
    ancestors.OrWith(*source.ancestors);
    ancestors.Set(origIndex);
  }
  target.ancestors->Set(origIndex);
  target.ancestors->OrWith(*source.ancestors);
  for (const u32 ancestor : *target.ancestors) {
    SCBitVector& descendants = *nodes[ancestor]->cluster->descendants;
    descendants.OrWith(*target.descendants);
    descendants.Set(to.origIndex);
  }
}

void SCBlockScheduler::AddEdgeFromInst(SCMachineInst* from, SCSchedNode& to, SchedEdgeKind kind, bool loadLatency) {
  // A null instruction or one from another block adds nothing: what earlier blocks computed is
  // there before this block starts and puts no limit on its order.
  if (SCSchedNode* node = from && from->Block() == &block_ ? NodeOf(from) : nullptr) {
    AddEdge(*node, to, kind, loadLatency);
  }
}

void SCBlockScheduler::AddSourceEdges(SCSchedNode& node) {
  SCMachineInst& inst = node.inst;
  for (const SCMachineSrcSlot& slot : inst.Srcs()) {
    const SCMachineOperand* operand = slot.operand;
    if (!operand || IsUntrackedSource(operand->kind)) continue;
    // A virtual value names its definition directly, so this one edge is enough. The register
    // table is for the physical kinds, where a register can be written again and the last writer
    // has to be looked up.
    if (IsValueKind(operand->kind)) {
      AddEdgeFromInst(operand->def, node, SchedEdgeKind::Data, false);
      continue;
    }
    if (u32(operand->kind) > u32(Kind::LiveMask)) continue;
    const bool single = IsSingleRegisterKind(operand->kind);
    // A slot may read only part of its operand. Two dwords starting at s10 of an operand s8..s11
    // give first 10 and count 2, so writers of s8 and s9 put no edge on this reader.
    const u32 first = u32(slot.size != operand->size || single ? slot.FirstReg() : operand->reg);
    const u32 count = single ? 1 : slot.Dwords();
    for (u32 reg = first; reg < first + count; ++reg) {
      SCSchedRegEntry* entry = regTable_->Lookup(operand->kind, reg);
      if (!entry) break;
      // A register that one kill writes and another kill reads adds no edge here. The order of
      // kills comes from AddKillAndExportEdges, where each kill becomes the last writer of EXEC
      // and the next one depends on it.
      if (entry->lastWriter && !(entry->lastWriter->IsKill() && inst.IsKill())) {
        AddEdgeFromInst(entry->lastWriter, node, SchedEdgeKind::Data, loadLatency_);
      }
      // Recorded even when the block has no earlier writer, because a later write of the register
      // must still stay behind this read.
      entry->AddReader(&inst);
    }
  }
}

void SCBlockScheduler::AddUntokenedAccessEdges(SCSchedNode& node) {
  // One entry stands for all memory reached without a token, as nothing tells the accesses apart.
  // Loads stay free among themselves; each follows the last write.
  SCSchedRegEntry& memory = regTable_->UntokenedMemory();
  AddEdgeFromInst(memory.lastWriter, node, SchedEdgeKind::Data, loadLatency_);
  if (!node.inst.IsStore() && !node.inst.IsAtomic()) {
    memory.AddReader(&node.inst);
    return;
  }
  // For load A, load B, store C the store gets an Anti edge from both loads. The list is then
  // emptied, since a later write depends on C and through it on A and B.
  for (SCMachineInst* reader : memory.readers) AddEdgeFromInst(reader, node, SchedEdgeKind::Anti, false);
  memory.lastWriter = &node.inst;
  memory.readers.clear();
}

void SCBlockScheduler::AddDestinationEdges(SCSchedNode& node, SCArenaVector<SCSchedNode*>& maskWriters) {
  SCMachineInst& inst = node.inst;
  for (const SCMachineOperand* dst : inst.Dsts()) {
    // Virtual values are left out: each has its own definition, so no two writes can collide and
    // no Output or Anti edge is needed.
    if (!dst || IsValueKind(dst->kind) || dst->kind == Kind::None || u32(dst->kind) > u32(Kind::LiveMask)) continue;
    const u32 count = IsSingleDstKind(dst->kind) ? 1 : dst->Dwords();
    for (u32 reg = u32(dst->reg); reg < u32(dst->reg) + count; ++reg) {
      SCSchedRegEntry* entry = regTable_->Lookup(dst->kind, reg);
      if (!entry) break;
      // Readers and the earlier writer must both stay ahead of this write. If this instruction
      // read the register itself, the edge from itself is dropped in AddEdge. Once it is the last
      // writer, later writes are held behind the old readers through it.
      AddEdgeFromInst(entry->lastWriter, node, SchedEdgeKind::Output, false);
      for (SCMachineInst* reader : entry->readers) AddEdgeFromInst(reader, node, SchedEdgeKind::Anti, false);
      entry->lastWriter = &inst;
      entry->readers.clear();
    }
    // An explicit write of VCC must stay behind the implicit mask writes before it, which the
    // table does not hold as writers. After that the list starts anew, as later writes follow this
    // one.
    if (dst->kind == Kind::Vcc) {
      for (SCSchedNode* writer : maskWriters) AddEdge(*writer, node, SchedEdgeKind::Output, false);
      maskWriters.clear();
    }
  }
  // An implicit mask write stays behind the last explicit write of VCC and the reads since. It
  // does not become the last writer; it is put on a list for the next explicit write, so this step
  // sets no order between two implicit ones.
  if (WritesConditionMask(inst)) {
    SCSchedRegEntry* vcc = regTable_->Lookup(Kind::Vcc, 0);
    AddEdgeFromInst(vcc->lastWriter, node, SchedEdgeKind::Output, false);
    for (SCMachineInst* reader : vcc->readers) AddEdgeFromInst(reader, node, SchedEdgeKind::Anti, false);
    maskWriters.push_back(&node);
  }
}

// Instructions that depend on the float mode stay on their side of each write of the mode register.
void SCBlockScheduler::AddModeEdges(SCSchedNode& node, SCSchedNode*& lastModeWrite) {
  SCMachineInst& inst = node.inst;
  if (lastModeWrite && DependsOnFloatMode(inst)) {
    AddEdge(*lastModeWrite, node, SchedEdgeKind::Data, loadLatency_);
    return;
  }
  if (!IsModeWrite(inst)) return;
  // Looking back as far as the previous mode write is enough. For add, mode write A, mul, mode
  // write B, the mul gets its edge to B here, while the add already precedes A, and A precedes B
  // by the Output edge.
  SCMachineInst* earlier = lastModeWrite ? lastModeWrite->inst.Next() : block_.GetFirstInst();
  for (; earlier && earlier != &inst; earlier = earlier->Next()) {
    if (DependsOnFloatMode(*earlier)) AddEdgeFromInst(earlier, node, SchedEdgeKind::Anti, false);
  }
  if (lastModeWrite) AddEdge(*lastModeWrite, node, SchedEdgeKind::Output, false);
  lastModeWrite = &node;
}

// A kill changes which lanes run; pixel exports report which lanes survive.
void SCBlockScheduler::AddKillAndExportEdges(SCSchedNode& node) {
  SCMachineInst& inst = node.inst;
  // Pixel exports are ordered against EXEC like a reader, kills like a writer. Exports of other
  // stages are left alone here.
  const bool isPixelExport = inst.IsExport() && compiler_.Stage() == SCStage::Pixel;
  if (!inst.IsKill() && !isPixelExport) return;
  SCSchedRegEntry* exec = regTable_->Lookup(Kind::Exec, 0);
  AddEdgeFromInst(exec->lastWriter, node, SchedEdgeKind::Data, loadLatency_);
  for (SCMachineInst* reader : exec->readers) {
    // Two pixel exports do not change the lanes for each other, so EXEC puts no order between
    // them.
    if (!(isPixelExport && reader->IsExport())) AddEdgeFromInst(reader, node, SchedEdgeKind::Anti, false);
  }
  // From here on the kill is the writer that later instructions running under EXEC depend on, so
  // none of them can move ahead of it.
  if (inst.IsKill()) {
    exec->lastWriter = &inst;
    exec->readers.clear();
  }
}

void SCBlockScheduler::AddExitTerminatorEdges() {
  SCMachineInst* execWriter = regTable_->LastWriter(Kind::Exec, 0);
  if (!execWriter || !block_.IsFunctionExit()) return;
  // Runs once all nodes exist, because it walks the whole block from its end. In a function's exit
  // block the last write of EXEC must come before the instructions that leave the function,
  // although these may not list EXEC as a source.
  for (SCMachineInst* inst = block_.GetLastInst(); inst; inst = inst->Prev()) {
    if (inst->IsBranch() || inst->Is(Op::TermOpnd, Op::Ret, Op::RetValues)) {
      AddEdgeFromInst(execWriter, *NodeOf(inst), SchedEdgeKind::Control, false);
    }
  }
}

// What leads to a kill or an early export comes first in the initial order, which breaks the ready lists' ties; loads
// wait for the kills.
void SCBlockScheduler::PrioritiseKillsAndExports(const SCArenaVector<SCSchedNode*>& killsAndExports) {
  const u32 count = nodes.size();
  SCBitVector marked(compiler_.PassArena(), count);
  SCArenaVector<SCSchedNode*> markedNodes(compiler_.PassArena());
  // Positions for the unmarked nodes are given out from the end. With five nodes of which 1 and 3
  // lead, nodes 4, 2 and 0 get 4, 3 and 2; then 1 and 3 get 0 and 1, so the new order is 1, 3, 0,
  // 2, 4.
  u32 nextUnmarked = count;
  const bool vertexLike = compiler_.Stage() == SCStage::Vertex || compiler_.Stage() == SCStage::Domain;
  SCArenaVector<u32> newIndex(compiler_.PassArena(), count, 0);
  // Going from the last node to the first settles a node's successors before the node itself, so
  // one pass marks all that leads to a marked node.
  for (u32 index = count; index-- > 0;) {
    SCSchedNode& node = *nodes[index];
    const bool leads = IsKillOrEarlyExport(node.inst, compiler_) || (vertexLike && node.inst.IsVectorMemory()) ||
                       std::any_of(node.succs.begin(), node.succs.end(),
                                   [&](const auto& e) { return marked.Test(e.node->origIndex); });
    const bool isLoad = node.inst.IsMemory() && node.inst.IsLoad();
    if (!leads) {
      newIndex[index] = --nextUnmarked;
      // An unmarked load has no marked successor, so no path runs from it to a kill or early
      // export. It can therefore wait for all of them, even those later in the program, without
      // closing a cycle.
      if (isLoad) {
        for (SCSchedNode* first : killsAndExports) AddEdge(*first, node, SchedEdgeKind::Anti, false);
      }
      continue;
    }
    marked.Set(index);
    markedNodes.push_back(&node);
    // A load that itself leads to a kill or export may only wait for the kills before it; an edge
    // from a later kill that depends on the load would be a cycle.
    if (isLoad) {
      for (SCSchedNode* first : killsAndExports) {
        if (first->inst.IsKill() && first->origIndex < node.origIndex)
          AddEdge(*first, node, SchedEdgeKind::Anti, false);
      }
    }
  }
  // The marked nodes, met from the last, fill the first positions in their initial order.
  u32 position = 0;
  for (auto it = markedNodes.rbegin(); it != markedNodes.rend(); ++it) newIndex[(*it)->origIndex] = position++;
  SCArenaVector<SCSchedNode*> reordered(compiler_.PassArena(), count, nullptr);
  for (u32 index = 0; index < count; ++index) {
    // Only origIndex and the order of `nodes` change. Each node keeps its index, so the counters
    // and the indices stored in the edges stay valid.
    nodes[index]->origIndex = newIndex[index];
    reordered[newIndex[index]] = nodes[index];
  }
  nodes = std::move(reordered);
  // The new positions may turn edges around.
  edgesRunForward_ = std::all_of(nodes.begin(), nodes.end(), [](const SCSchedNode* node) {
    return std::all_of(node->preds.begin(), node->preds.end(),
                       [&](const SCSchedEdge& edge) { return edge.node->origIndex < node->origIndex; });
  });
}

// Along the chain of single successors, the first test of VCC comes before any scalar load or other write of VCC.
bool SCBlockScheduler::NextConditionTestsVcc() const {
  // The visit marks end the walk when a chain of blocks with one successor each leads back to a
  // block already seen.
  block_.Cfg().NextVisitEpoch();
  block_.MarkVisited();
  for (const SCMachineBlock* current = &block_;;) {
    // A fork or a block without successors ends the search, since beyond it the next condition is
    // not the same on all paths.
    if (current->succs.size() != 1 || !current->secondarySuccs.empty()) return false;
    SCMachineBlock* next = current->GetSucc(0);
    if (next == &block_ || next->IsLoopHeader() || next->IsVisited()) return false;
    next->MarkVisited();
    for (const SCMachineInst* inst : next->Insts()) {
      if (inst->IsScalarMemory()) return false;
      // A copy of VCC to itself must be passed over before the test for writes below, which would
      // otherwise take it for a new value and answer false.
      if (inst->Is(Op::SMovB64) && inst->GetDstKind() == Kind::Vcc && inst->GetSrcKind(0) == Kind::Vcc) continue;
      if (inst->IsVccBranch() || inst->Is(Op::IfWvVccz, Op::IfWvVccnz)) return true;
      if (inst->WritesVcc()) return false;
    }
    current = next;
  }
}

// Scalar loads issue before the next write of VCC when the block's branch, or the next block's, tests VCC.
void SCBlockScheduler::OrderScalarLoadsBeforeCondition(SCSchedNode* branch) {
  // Three cases: a branch on VCC needs the order, another branch does not, and without a branch
  // the blocks that follow decide.
  if (branch && !branch->inst.IsVccBranch()) return;
  if (!branch && !NextConditionTestsVcc()) return;
  SCSchedNode* vccWriter = nullptr;
  for (SCMachineInst* inst = block_.GetLastInst(); inst; inst = inst->Prev()) {
    SCSchedNode* node = NodeOf(inst);
    // Walking backwards, vccWriter is the nearest write of VCC after the load. The test comes
    // before the update, so a load that itself writes VCC is placed before the next writer and not
    // before itself.
    if (inst->IsScalarMemory() && node != branch && vccWriter) AddEdge(*node, *vccWriter, SchedEdgeKind::Output, false);
    if (inst->WritesVcc()) vccWriter = node;
  }
}

void SCBlockScheduler::BuildGraph() {
  // An empty block leaves the graph without nodes or roots, and the steps below need at least one
  // instruction.
  if (instCount == 0) return;
  SCArena& arena = compiler_.PassArena();
  if (!regTable_) regTable_ = arena.New<SCSchedRegTable>(arena);
  regTable_->Reset();
  nodes.assign(instCount, nullptr);
  unscheduledPreds_.assign(instCount, 0);
  SCMachineInst* const last = block_.GetLastInst();
  // The nodes lie side by side, by index, so that the walks of a schedule read their memory in turn.
  SCSchedNode* const storage = arena.Alloc<SCSchedNode>(instCount);
  SCSchedNode* branch = nullptr;
  // The final branch gets its node ahead of the loop so that each other node can be pinned before
  // it as soon as it is made. That pin keeps the branch at the end of any valid order.
  if (last && last->IsBranch()) {
    branch = new (storage + instCount - 1) SCSchedNode(*this, *last);
    last->passData = branch;
    // The facts must be in place before the first edge, because AddEdge reads the model's facts of
    // the edge's source.
    FindFacts(*branch);
    AddNode(*branch, true);
  }
  SCArenaVector<SCSchedNode*> killsAndExports(arena);
  SCArenaVector<SCSchedNode*> maskWriters(arena);
  SCArenaVector<SCSchedNode*> entryPseudos(arena);  // Those that the block starts with.
  SCArenaVector<SCSchedNode*> merges(arena);
  SCSchedNode* lastModeWrite = nullptr;
  const bool clusterMode = clusterMode_;
  for (SCMachineInst* inst : block_.Insts()) {
    hasRelativeMoves |= IsRelativeMove(*inst);
    const bool isBranch = inst == last && branch;
    assert(isBranch || nextIndex_ < instCount - (branch ? 1 : 0));
    // nextIndex_ is still the slot of this node here; AddNode takes the same number as its
    // position and then moves on. Swapping the two would leave storage and index out of step.
    SCSchedNode* node = isBranch ? branch : new (storage + nextIndex_) SCSchedNode(*this, *inst);
    if (node != branch) {
      inst->passData = node;
      FindFacts(*node);
      AddNode(*node, false);
      if (branch) AddEdge(*node, *branch, SchedEdgeKind::Pin, false);
    }
    // In the cluster mode the list stays empty, so the nodes are never renumbered and the
    // reachability sets can use origIndex as their bit.
    if (!clusterMode && IsKillOrEarlyExport(*inst, compiler_)) killsAndExports.push_back(node);
    if (node->isMerge) merges.push_back(node);
    if (node->writesLaneMask) laneMaskWriters_.push_back(node);
    const bool isEntryPseudo = inst->IsEntryPseudo();
    // The sizes agree only while nothing but entry pseudos has been seen. With pseudos at 0, 1 and
    // 3 and an ordinary instruction at 2, the one at 3 finds a size of 2 and is left out.
    if (isEntryPseudo && entryPseudos.size() == node->origIndex) entryPseudos.push_back(node);
    if (!isEntryPseudo) {
      // Sources come before destinations. An instruction that reads and writes s0 must find the
      // earlier writer of s0; recorded as the writer first, it would find itself, and the true
      // dependence would be lost.
      AddSourceEdges(*node);
      if (ReadsExecImplicitly(*node)) {
        SCSchedRegEntry* exec = regTable_->Lookup(Kind::Exec, 0);
        AddEdgeFromInst(exec->lastWriter, *node, SchedEdgeKind::ExecRead, false);
        exec->AddReader(inst);
      }
      if (IsUntokenedAccess(*inst)) AddUntokenedAccessEdges(*node);
      // If the instruction also names M0 as a source, the edge and the reader are already there,
      // and both calls drop the duplicate.
      if (ReadsM0Implicitly(*inst)) {
        SCSchedRegEntry* m0 = regTable_->Lookup(Kind::M0, 0);
        AddEdgeFromInst(m0->lastWriter, *node, SchedEdgeKind::Data, loadLatency_);
        m0->AddReader(inst);
      }
    }
    AddDestinationEdges(*node, maskWriters);
    AddModeEdges(*node, lastModeWrite);
    AddKillAndExportEdges(*node);
    // Asked before the pins from the entry pseudos are added, so a node held back by nothing but
    // those pins still counts as a root.
    if (node->preds.empty()) roots.push_back(node);
    if (!isEntryPseudo) {
      for (SCSchedNode* head : entryPseudos) AddEdge(*head, *node, SchedEdgeKind::Pin, false);
    }
  }
  AddExitTerminatorEdges();
  if (!killsAndExports.empty()) PrioritiseKillsAndExports(killsAndExports);
  // Needs the edges of the whole block. The flag below must not be raised earlier, or AddEdge
  // would update sets that have not been computed yet.
  if (clusterMode) ComputeReachability();
  // From here on each new edge updates the sets.
  reachabilityKept_ = clusterMode;
  if (compiler_.IsOptionEnabled(Option::VccZeroClobberWorkaround)) OrderScalarLoadsBeforeCondition(branch);
  // Comes last because the test counts outgoing edges, and the steps above may still add some.
  MarkStayingMerges(merges);
  hasMerges = !merges.empty();
}

// What the strategies and the model read of the instruction, found while it is at hand. The cluster mode prices no
// order.
void SCBlockScheduler::FindFacts(SCSchedNode& node) {
  SCArena& arena = compiler_.PassArena();
  node.pressureFacts = SCPressureFacts::Of(node.inst, arena);
  // A value that the block writes is settled with its writer's count.
  for (const SCPressureFacts::Value& value : node.pressureFacts.Writes()) wholeBlockCounts_.push_back(value.count);
  // A value read here but written in this block is skipped, since its writer has already added the
  // count or will; otherwise it would be listed more than once for the same definition.
  for (const SCPressureFacts::Value& value : node.pressureFacts.Reads()) {
    if (!value.inBlock) wholeBlockCounts_.push_back(value.count);
  }
  // Outside the cluster mode this gives the node the facts that AddEdge asserts on.
  if (!clusterMode_) waitModel->FactsOf(node);
}

void SCBlockScheduler::MarkStayingMerges(std::span<SCSchedNode* const> merges) {
  for (SCSchedNode* merge : merges) {
    // The result is stored because the strategies ask for it repeatedly, while the test walks all
    // predecessors. ranksApart is only ever raised here, so a reason found in the constructor
    // stays.
    merge->staysMerge = merge->IsStayingMerge();
    merge->ranksApart |= merge->staysMerge;
  }
}

}  // namespace qor::sc
