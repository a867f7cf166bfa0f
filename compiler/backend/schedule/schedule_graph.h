// The records of the instruction scheduler: one scheduler per block, a node per instruction, dependence edges, the
// strategy parameters and the model of the wait counters that prices a schedule.
#pragma once

#include <array>
#include <limits>
#include <optional>

#include "compiler/core/arena_vector.h"
#include "compiler/core/bit_vector.h"
#include "compiler/machine/ir/inst.h"

namespace qor::sc {

class SCBlockScheduler;
class SCCfg;
class SCMachineBlock;

enum class SchedEdgeKind : u8 {
  Data = 1,      // The target reads what the source wrote; also ordering after a mode write, kills after an EXEC write.
  ExecRead = 2,  // A vector instruction after the last explicit write of EXEC.
  Anti = 3,      // The target overwrites what the source reads.
  Output = 4,    // Both write one register, or an order that behaves like it.
  Control = 5,   // The EXEC writer before the exit block's terminators.
  Pin = 6,       // Entry pseudo instructions before everything; everything before the block's branch.
};

struct SCSchedNode;
struct SCValueUseCount;

struct SCSchedEdge {
  SCSchedNode* node;  // The other end.
  u32 nodeIndex;      // The other end's index in its block's tables of node state.
  SchedEdgeKind kind;
  bool fromLoad;  // Added after allocation from a load: counts ten times when nodes are ranked.
  u16 latency;
};

// The register file that a node's first destination is in, for the cluster mode.
enum class ClusterClass : u8 { None, Vector, Scalar };

// The ready lists by kind of instruction; the top-down and latency strategies keep everything in Alu.
enum class ReadyBucket : u8 {
  KillOrExport = 1,
  VmemStore = 2,
  DsStore = 3,
  VmemLoad = 4,
  DsLoad = 5,
  SmemLoad = 6,
  Alu = 7,
};
inline constexpr u32 kReadyBuckets = 8;

// The unit whose busy cycles an instruction's issue adds to, as the simulation counts them.
enum class BusyUnit : u8 { None, Valu, VectorMemory, Lds, GdsExport, Salu, ScalarMemory, Other, Branch };
inline constexpr u32 kBusyUnits = 9;

// The last writers of registers that the wait-counter model's hazards wait after: by the unit that wrote, and the
// register.
enum class HazardWriter : u8 { ValuExec, ValuSgpr, SaluExec, SaluSgpr, SaluM0 };
inline constexpr u32 kHazardWriters = 5;

// What the wait-counter model and the simulation read of a node's instruction.
struct SCModelFacts {
  u8 queues = 0;        // WaitType bits of the wait-counter queues that the instruction enters.
  u8 resultQueues = 0;  // Of those, the ones whose counter what follows the instruction waits on for its result.
  u8 writerOf = 0;      // HazardWriter bits: the tracked writers that the instruction becomes.
  u8 hazardWaits = 0;   // The hazards after a register's last writer that the instruction waits out.
  BusyUnit unit = BusyUnit::None;
  u16 chargedCycles = 0;       // Its unit's busy cycles: none for a copy of a register to itself.
  bool usesFloatMode = false;  // A vector ALU instruction that reads or sets the float mode.
  bool isMemMerge = false;     // Waits for nothing but its edges.
  bool writesVirtualVgpr = false;
  bool isVectorMemoryLoad = false;
  bool holdsStore = false;  // A store, export or global data-share access: later vector writes wait for its data.
  // Of an instruction that uses the float mode: the bits of the mode that it keeps, and those that it sets.
  u32 modeKept = 0;
  u32 modeSet = 0;

  // Whether the instruction waits out a hazard, becomes a writer that one tracks or enters a queue.
  bool TouchesCounters() const { return (queues | writerOf | hazardWaits) != 0; }
};

// The queue of outstanding loads that a value's writer enters, which the burst strategy limits.
enum class LoadQueue : u8 { None, Ds, VectorMemory, ScalarMemory };

// What placing an instruction does to the registers live and the loads outstanding: the values that it writes and
// reads that the counts follow, in the order of its operands.
struct SCPressureFacts {
  struct Value {
    SCValueUseCount* count;
    i32 dwords;
    bool vector;
    bool isWritten;   // Of a read: the value is one that its writer writes, not a part of another's.
    bool inBlock;     // Of a read: such a value, written in the reader's block.
    LoadQueue queue;  // Of a write: the queue that the instruction enters; of a read: the one its writer entered.
  };

  static SCPressureFacts Of(const SCMachineInst& inst, SCArena& arena);

  std::span<const Value> Writes() const { return {values, writeCount}; }
  std::span<const Value> Reads() const { return {values + writeCount, readCount}; }
  // Calls `visit` with the use count of each value that the facts follow.
  template <typename Visit>
  void ForEachCount(Visit visit) const {
    for (const Value& value : std::span(values, writeCount + readCount)) visit(value.count);
  }

  const Value* values = nullptr;  // The writes, then the reads.
  u16 writeCount = 0;
  u16 readCount = 0;
  bool isPhi = false;
  const SCFunctionInterface* callee = nullptr;  // Its registers count while the call is placed.
};

// What the cluster mode keeps of a node: chains of values that can share a register.
struct SCClusterFacts {
  explicit SCClusterFacts(SCArena& arena) : clusterLinks(arena) {}

  i32 depth = -1;  // Height in edges.
  i32 clusterId = -1;
  i32 color = -1;
  i32 clusterDepth = 0;              // The longest chain of data and output edges to the end of the block.
  i32 clusterOrder = 0;              // Ready order, larger first.
  SCArenaVector<u32> clusterLinks;   // Clusters whose chain hands over to this node.
  SCBitVector* ancestors = nullptr;  // Over initial positions.
  SCBitVector* descendants = nullptr;
  ClusterClass clusterClass = ClusterClass::None;
};

struct SCSchedNode {
  SCSchedNode(SCBlockScheduler& scheduler, SCMachineInst& inst);

  bool HasEdgeTo(const SCSchedNode& to, SchedEdgeKind kind) const;
  // Cluster mode: an edge to `to` joins the reachability sets of every node, found in `nodes` by initial position.
  void UpdateReachability(SCSchedNode& to, std::span<SCSchedNode* const> nodes);
  u32 ReadyCycle(bool loadLatency) const;
  bool IsStayingMerge() const;
  // The issue cost in cycles, as the edges' latencies and the wait-counter model count time.
  u32 IssueCycles() const;

  // The fields are in the order of what a schedule reads: placing a node, and issuing it on the wait-counter model,
  // read the first two cache lines of it; issuing a successor reads the second.
  SCMachineInst& inst;
  SCArenaVector<SCSchedEdge> succs;
  SCArenaVector<SCSchedEdge> preds;
  SCPressureFacts pressureFacts;  // Found when the node joins the graph.
  u32 issueCycle = 0;
  u16 issueCost = 0;           // In issues, as the opcode table counts them: none for a pseudo-instruction.
  u16 longestSuccLatency = 0;  // Of the edges in `succs`: what the wait-counter model's queues wait for.
  // Found when the node joins the graph, but in the cluster mode, which prices no order: there the first time that the
  // model asks.
  mutable std::optional<SCModelFacts> modelFacts;
  bool scheduled = false;
  // Some predecessor enters a queue of the wait counters; in the cluster mode, which finds no model facts with the
  // graph, any predecessor may.
  bool predEntersQueue = false;
  bool inList = false;
  ReadyBucket bucket = ReadyBucket::Alu;  // The ready list of the burst strategy, found when the node joins the graph.
  // What the edges' latencies, the ready lists and the model ask of the instruction, found when the node is made.
  bool isLoad = false;
  bool isIdentityCopy = false;  // A copy of a physical register to itself: a move that the allocator marked as such, or
                                // a merge of parts in place.
  bool writesVector = false;    // Some destination is a vector register or value.
  bool writesScalar = false;    // Some destination is a scalar register or value, or a lane mask.
  bool writesM0 = false;
  bool writesExec = false;
  bool writesLaneMask = false;      // A vector ALU instruction that writes a lane mask.
  bool isLegalizationMove = false;  // A plain move that legalization put in.
  bool isMerge = false;
  bool isKill = false;
  bool mayShareBase = false;  // A load or store that the ready lists may order by its offset from a shared base.
  // For the priority lists: a merge that stays where it is, found when the graph is built, and an instruction that
  // builds a part of a wide vector value, which must follow such a merge of another width; phis go before all else. A
  // node that is any of these is ranked apart from the others.
  bool isPhi = false;
  bool staysMerge = false;
  bool buildsWidePart = false;
  bool ranksApart = false;
  u32 index = 0;  // In the block's tables of node state; fixed when the node joins the graph.
  u32 origIndex = 0;
  i32 height = 0;
  SCMachineOperand* firstDst = nullptr;
  u32 firstDstDwords = 0;
  SCSchedNode* prev = nullptr;  // In whichever ready list holds the node.
  SCSchedNode* next = nullptr;
  // Made with the node in the cluster mode alone, so that the other schedules walk smaller nodes.
  SCClusterFacts* cluster = nullptr;
};

// Burst sizes and outstanding-load limits that the burst strategy tries; the first row is the default.
struct SCBurstRow {
  i32 vmemBurst, vmemLimit, smemBurst, smemLimit;
};
inline constexpr SCBurstRow kBurstRows[] = {
    {4, 16, 1, 48}, {4, 16, 4, 48}, {8, 32, 1, 48}, {8, 32, 4, 48}, {6, 24, 1, 48}, {4, 32, 1, 48}, {2, 8, 1, 24},
};

// The fields of a burst row.
enum class BurstKnob : u8 { VmemBurst, VmemLimit, SmemBurst, SmemLimit };
inline constexpr u32 kBurstKnobs = 4;

// The rows with which a burst schedule would make each choice that it made: every choice that reads a field of the row
// narrows the range of that field to the values that give the same outcome. Likewise for the gap since the last
// vector-memory load that the schedule starts with, which its choices read until it places such a load.
struct SCBurstBounds {
  void AtLeast(BurstKnob knob, i32 value) { least[u32(knob)] = std::max(least[u32(knob)], value); }
  void AtMost(BurstKnob knob, i32 value) { most[u32(knob)] = std::min(most[u32(knob)], value); }
  void GapAtLeast(i32 value) { gapLeast = std::max(gapLeast, value); }
  void GapAtMost(i32 value) { gapMost = std::min(gapMost, value); }
  bool AdmitsStartGap(i32 gap) const { return gap >= gapLeast && gap <= gapMost; }
  bool Admits(const SCBurstRow& row) const {
    const std::array<i32, kBurstKnobs> fields = {row.vmemBurst, row.vmemLimit, row.smemBurst, row.smemLimit};
    for (u32 knob = 0; knob < kBurstKnobs; ++knob) {
      if (fields[knob] < least[knob] || fields[knob] > most[knob]) return false;
    }
    return true;
  }

  static constexpr i32 kLeast = std::numeric_limits<i32>::min(), kMost = std::numeric_limits<i32>::max();
  std::array<i32, kBurstKnobs> least = {kLeast, kLeast, kLeast, kLeast};
  std::array<i32, kBurstKnobs> most = {kMost, kMost, kMost, kMost};
  i32 gapLeast = kLeast;
  i32 gapMost = kMost;
};

// The strategies' knobs, and the counters of the running schedule.
struct SCSchedParams {
  void TakeRow(const SCBurstRow& row) {
    vmemBurst = row.vmemBurst, vmemLimit = row.vmemLimit, smemBurst = row.smemBurst, smemLimit = row.smemLimit;
  }
  // The counters of the running burst schedule; the gap since the last vector-memory load carries over.
  void StartBursts() {
    vmemBurstLeft = dsBurstLeft = smemBurstLeft = 0;
    vmemOutstanding = dsOutstanding = smemOutstanding = 0;
    bounds = {};
    startGap = gapCount;
    gapFromStart = true;
  }
  // Whether enough instructions went since the last vector-memory load for another to go. Until the schedule places
  // such a load, the gap counts on from the one that it started with, so the bounds note the starting gaps that give
  // the same answer.
  bool GapReached() {
    const bool reached = gapCount >= minGap;
    if (gapFromStart) {
      const i32 leastStart = minGap - (gapCount - startGap);
      reached ? bounds.GapAtLeast(leastStart) : bounds.GapAtMost(leastStart - 1);
    }
    return reached;
  }
  void CountGap(bool isVectorMemoryLoad) {
    gapCount = isVectorMemoryLoad ? 0 : gapCount + 1;
    gapFromStart = gapFromStart && !isVectorMemoryLoad;
  }
  // Whether fewer loaded dwords than the row's limit wait for their readers.
  bool UnderLimit(BurstKnob knob, i32 outstanding, i32 limit) {
    const bool under = outstanding < limit;
    under ? bounds.AtLeast(knob, outstanding + 1) : bounds.AtMost(knob, outstanding);
    return under;
  }

  i32 vmemBurstLeft = 0;
  i32 dsBurstLeft = 0;
  i32 smemBurstLeft = 0;
  i32 vmemOutstanding = 0;  // Loaded dwords whose last reader is still to be placed.
  i32 dsOutstanding = 0;
  i32 smemOutstanding = 0;
  i32 gapCount = 0;          // Instructions since the last vector-memory load.
  i32 startGap = 0;          // The gap that the running burst schedule started with.
  bool gapFromStart = true;  // It has placed no vector-memory load.
  i32 vmemBurst = 4;
  i32 dsBurst = 4;
  i32 smemBurst = 1;
  i32 minGap = 4;
  i32 vmemLimit = 16;
  i32 dsLimit = 8;
  i32 smemLimit = 48;
  bool fixed = false;    // The client chose the parameters.
  SCBurstBounds bounds;  // Of the running burst schedule.
};

// Ordered insertion: by initial position, or by the priority of the top-down strategy.
enum class ReadyOrder : u8 { ByPosition = 0, ByPriority = 1, Append = 2 };

struct SCReadyLists {
  void Insert(SCSchedNode& node, ReadyOrder order, ReadyBucket bucket);
  void Remove(SCSchedNode& node, ReadyBucket bucket);
  SCSchedNode* PopHead(ReadyBucket bucket);
  SCSchedNode* Head(ReadyBucket bucket) const { return heads[u32(bucket)]; }
  bool Empty(ReadyBucket bucket) const { return !Head(bucket); }
  // The nodes in the list, but no more than `limit`.
  u32 Count(ReadyBucket bucket, u32 limit) const;
  bool HasFewerThan(ReadyBucket bucket, i32 count) const { return count > 0 && i32(Count(bucket, u32(count))) < count; }

  // The heights of the nodes change: a list that holds any is no longer known to be ranked by them.
  void ForgetHeights() {
    for (u32 list = 0; list < kReadyBuckets; ++list) byHeight[list] = byHeight[list] && !heads[list];
  }

  SCSchedNode* heads[kReadyBuckets] = {};
  SCSchedNode* tails[kReadyBuckets] = {};
  // Every node of the list came in by position, so the list is in the order of their positions.
  bool byPosition[kReadyBuckets] = {true, true, true, true, true, true, true, true};
  // Every node of the list came in by priority and is ranked by its height first, so the list falls in height.
  bool byHeight[kReadyBuckets] = {true, true, true, true, true, true, true, true};

 private:
  SCSchedNode* FirstNotAbove(u32 list, i32 height) const;
  SCSchedNode* FirstGoneBefore(u32 list, const SCSchedNode& node, ReadyBucket bucket) const;
};

// Who last wrote a register, and who read it since, while the graph of a block is built.
struct SCSchedRegEntry {
  explicit SCSchedRegEntry(SCArena& arena) : readers(arena) {}
  void AddReader(SCMachineInst* inst);

  SCMachineInst* lastWriter = nullptr;
  SCArenaVector<SCMachineInst*> readers;
};

class SCSchedRegTable {
 public:
  explicit SCSchedRegTable(SCArena& arena);

  // Null for the kinds that are not tracked: those of values with a defining instruction, immediates, export targets.
  SCSchedRegEntry* Lookup(OperandKind kind, u32 reg);
  SCMachineInst* LastWriter(OperandKind kind, u32 reg);
  // The memory of the accesses that name no memory token.
  SCSchedRegEntry& UntokenedMemory() { return untokenedMemory_; }
  void Reset();

 private:
  static constexpr u32 kKinds = 31;
  SCArena& arena_;
  SCArenaVector<SCSchedRegEntry*> vgprs_;
  SCArenaVector<SCSchedRegEntry*> sgprs_;
  SCArenaVector<SCSchedRegEntry*> scratchTokens_;
  SCSchedRegEntry* single_[kKinds] = {};
  SCSchedRegEntry untokenedMemory_;
};

// The busy cycles and stalls of one simulated schedule.
struct SCScheduleStats {
  u32 valu = 0;
  u32 vmem = 0;
  u32 lds = 0;
  u32 gdsExport = 0;
  u32 salu = 0;
  u32 other = 0;
  u32 branch = 0;
  u32 smemCount = 0;
  u32 smemFanout = 0;
  u32 maxVgpr = 0;
  u32 maxSgpr = 0;
  u32 stall = 0;
};

enum class WaitType : u32 { VectorMemory = 1, Export = 2, Lds = 4, ScalarMemory = 8, Message = 16 };

struct SCWaitEntry {
  SCSchedNode* node;
  u32 completion;
  u32 type;  // WaitType bits.
};

// The instructions that one hardware counter waits for, oldest first.
class SCWaitQueue {
 public:
  SCWaitQueue(SCArena& arena, u32 capacity) : capacity_(capacity), entries_(arena) {}

  bool IsFull() const { return entries_.size() >= capacity_; }
  SCSchedNode* Oldest() const { return entries_.empty() ? nullptr : entries_[0].node; }
  void Push(const SCWaitEntry& entry) { entries_.push_back(entry); }
  void Clear() { entries_.clear(); }
  // The cycle at which the node's result is counted in; retires what a wait for it retires.
  u32 Retire(const SCSchedNode* node);

 private:
  u32 capacity_;
  SCArenaVector<SCWaitEntry> entries_;
};

// A small model of the hardware counters and hazards, through which a schedule is issued to price it.
class SCWaitCountModel {
 public:
  SCWaitCountModel(SCCompiler& compiler, SCArena& arena);

  void Reset();
  // Defined beside the simulation, which alone issues nodes.
  inline u32 IssueCycle(SCSchedNode& node, u32 earliest);
  const SCModelFacts& FactsOf(const SCSchedNode& node) const;

  u32 lastVmemLoadCycle = 0;
  u32 lastStoreCycle = 0;

 private:
  void MakeFacts(const SCSchedNode& node, SCModelFacts& facts) const;  // Fills facts made empty, in place.
  // The issue cycle no sooner than `c` that the predecessors' latencies and their results' counters allow.
  u32 AwaitPredecessors(const SCSchedNode& node, u32 c);
  // The issue cycle no sooner than `c` that the hazards and the queues allow, which the node's writes and queues then
  // record.
  u32 IssueOnCounters(SCSchedNode& node, const SCModelFacts& facts, u32 c);
  // The cycle at which the result of `pred`, counted on the queues of the WaitType bits, is counted in.
  u32 ResultReady(const SCSchedNode& pred, u32 queues);
  u32 CapacityWait(u32 queues);
  void Push(SCSchedNode& node, u32 queues, u32 completion);
  u32 HazardCycle(u32 waits, u32 cycle) const;

  SCCompiler& compiler_;
  bool storeCountsExp_;  // Vector stores hold the export counter until their data is read.
  SCWaitQueue vmQueue_;
  SCWaitQueue expQueue_;
  SCWaitQueue lgkmQueue_;
  std::array<u32, kHazardWriters> writerCycles_{};  // The issue cycles of the last writers that there were.
  u32 armedHazards_ = 0;                            // The hazards that wait after some writer of the order so far.
};

// Schedules of each block that the occupancy choice prices.
inline constexpr u32 kOccupancyTrials = 6;

// What the blocks of one pass share, each resetting it before use: the table of registers that building a graph fills,
// the wait-counter model that prices an order, and the ready lists and knobs of the block being scheduled. A block's
// scheduler given none makes its own.
struct SCSchedSharedTables {
  SCSchedRegTable* regTable = nullptr;
  SCWaitCountModel* waitModel = nullptr;
  SCReadyLists* ready = nullptr;
  SCSchedParams* params = nullptr;
};

// The state of one block's scheduling: its graph, the order being built and the registers live in it.
class SCBlockScheduler {
 public:
  struct Budgets {
    u32 sgprs = 0;
    u32 vgprs = 0;
  };

  static SCSchedSharedTables MakeSharedTables(SCCompiler& compiler);

  SCBlockScheduler(SCCompiler& compiler, SCMachineBlock& block, bool liveInStart, bool loadLatency, Budgets budgets,
                   SCSchedSharedTables shared = {});

  SCCompiler& Compiler() const { return compiler_; }
  SCMachineBlock& Block() const { return block_; }
  bool InClusterMode() const { return clusterMode_; }

  // Fresh ready lists and knobs of its own, or the shared ones reset, where no other block's schedule is under way.
  void ResetLists();
  void ResetLists(const SCSchedSharedTables& shared);
  void BuildGraph();
  // An edge between two nodes of this block: none from a node to itself or across blocks, one of each kind.
  void AddEdge(SCSchedNode& from, SCSchedNode& to, SchedEdgeKind kind, bool loadLatency);
  void ClearScheduled();
  // Whether every predecessor of the node is scheduled; the edge's form reads nothing of the node at its other end.
  bool AllPredsScheduled(const SCSchedNode& node) const;
  bool AllPredsScheduled(const SCSchedEdge& edge) const {
    assert(edge.nodeIndex == edge.node->index);
    return unscheduledPreds_[edge.nodeIndex] == 0;
  }

  // Each leaves its order in `result`, which the caller has emptied. Those that pick from the ready nodes start where
  // `ClearScheduled` leaves the nodes; the in-order schedule and a given order neither read nor change what it resets.
  void ScheduleInOrder(bool liveInStart);
  void ScheduleTopDown(bool liveInStart);
  void ScheduleBursts(bool liveInStart);
  void ScheduleLatency();
  void ScheduleClusters();
  // Places the nodes in the given order, which an earlier schedule of the block made.
  void ScheduleOrder(std::span<SCSchedNode* const> order);

  // The last of a block's trial orders keeps the use counts that its schedule left as the base of the next block's;
  // every other puts them back to the base.
  void SettleUseCounts(bool last);
  // After an order of the whole block, keeps the use counts that it left, to settle them later as the last trial of
  // an equal order would, without placing it again.
  void KeepWholeBlockCounts();
  void SettleKeptCounts();
  bool KeptCountsAreSettled();
  // Settles the use counts, then runs `result` on the wait-counter model. It reads nothing of the schedule that made
  // the order but the order and its register peaks.
  void Simulate(SCScheduleStats& out, bool last);
  double Cost(u32 occupancy, SCScheduleStats& out, bool last);

  void UpdatePressure(i32& sgprCount, i32& vgprCount, const SCPressureFacts& facts);
  void UpdatePressure(i32& sgprCount, i32& vgprCount, const SCMachineInst& inst);
  void StartCounts(i32 sgprs, i32 vgprs);

  // The kinds of loads of the block that the burst strategy's rows act on: a row's vector-memory knobs and the gap
  // since the last vector-memory load are read only while such a load is ready, and its scalar knobs likewise.
  struct BurstLoads {
    bool vectorMemory = false;
    bool scalar = false;
  };
  BurstLoads LoadsForBursts() const { return burstLoads_; }
  // Whether a burst schedule, whatever its row, places the nodes in their initial order; and the gap since the last
  // vector-memory load that such a schedule leaves, from the gap it starts with.
  bool BurstsKeepInitialOrder() const;
  bool AdmitsOnlyInitialOrder() const;
  i32 GapAfterInitialOrder(i32 gap) const;

  SCArenaVector<SCSchedNode*> nodes;  // By initial position.
  SCArenaVector<SCSchedNode*> roots;
  SCArenaVector<SCSchedNode*> result;
  // Found with the graph: some instruction moves a register chosen by an index; some is a merge.
  bool hasRelativeMoves = false;
  bool hasMerges = false;
  SCSchedParams* params = nullptr;
  SCReadyLists* ready = nullptr;
  SCWaitCountModel* waitModel = nullptr;
  u32 instCount = 0;
  i32 curSgpr = 0;
  i32 curVgpr = 0;
  i32 maxSgpr = 0;
  i32 maxVgpr = 0;
  u32 liveInSgpr = 0;
  u32 liveInVgpr = 0;
  // What the occupancy choice found of each of its trial schedules; none when it did not run on the block.
  std::optional<std::array<SCScheduleStats, kOccupancyTrials>> trialStats;
  Budgets budgets;
  bool liveInStart;

 private:
  // The graph.
  void AddNode(SCSchedNode& node, bool last);
  void AddEdgeFromInst(SCMachineInst* from, SCSchedNode& to, SchedEdgeKind kind, bool loadLatency);
  void AddSourceEdges(SCSchedNode& node);
  void AddUntokenedAccessEdges(SCSchedNode& node);
  void AddDestinationEdges(SCSchedNode& node, SCArenaVector<SCSchedNode*>& maskWriters);
  void AddModeEdges(SCSchedNode& node, SCSchedNode*& lastModeWrite);
  void AddKillAndExportEdges(SCSchedNode& node);
  void AddExitTerminatorEdges();
  void FindFacts(SCSchedNode& node);
  void MarkStayingMerges(std::span<SCSchedNode* const> merges);
  void PrioritiseKillsAndExports(const SCArenaVector<SCSchedNode*>& killsAndExports);
  void OrderScalarLoadsBeforeCondition(SCSchedNode* branch);
  bool NextConditionTestsVcc() const;
  i32 EdgeLatency(const SCSchedNode& from, const SCSchedNode& to) const;

  // The strategies. Placing a node adds it to the order and counts the registers that it leaves live; a strategy that
  // picks from the ready nodes also marks it placed and counts down its successors' predecessors to place, which one
  // that follows a given order needs not, nor reads.
  void Place(SCSchedNode& node, i32& sgprs, i32& vgprs);
  void AddToOrder(SCSchedNode& node, i32& sgprs, i32& vgprs);
  void PlaceAtCycle(SCSchedNode& node, i32& sgprs, i32& vgprs);
  void StartCommon(bool liveInStart, i32& sgprs, i32& vgprs);
  void ComputeHeights();
  SCSchedNode* PickMaskConsumer();
  SCSchedNode* PickBurst(bool liveInStart);
  SCSchedNode* PickEarliestBucket();
  SCSchedNode* PickReady();
  void StartBurst(ReadyBucket bucket);
  bool FewerReadyThanBurst(ReadyBucket bucket, BurstKnob knob, i32 burst);
  static ReadyBucket BucketOf(const SCSchedNode& node);
  static bool MayShareBase(const SCMachineInst& inst);

  // The use counts that an order of the whole block touches, gathered from the pressure facts of its nodes as they join
  // the graph: every order of all nodes reads and writes the same values, and settling a count twice leaves it as
  // settling it once.
  SCArenaVector<SCValueUseCount*> wholeBlockCounts_;
  struct KeptCount {
    u32 uses;
    bool freed, live;
  };
  SCArenaVector<KeptCount> keptCounts_;  // By the entries of `wholeBlockCounts_`.

  BurstLoads burstLoads_;           // Found as the nodes join the graph.
  bool everyNodeIsAluWork_ = true;  // Every node waits in the list of ALU work.
  bool edgesRunForward_ = true;     // Every edge runs forward in the initial order.
  SCArenaVector<SCSchedNode*> laneMaskWriters_;

  // The cluster mode.
  void ComputeReachability();
  void ComputeDepths();
  void BuildClusters();
  void ColorClusters();
  void CountPredsAfterRanking();
  void OrderClusters();
  bool ColorFree(const SCSchedNode& node, const SCBitVector& vector, const SCBitVector& scalar) const;
  void ReleaseColors(const SCSchedNode& node, SCBitVector& vector, SCBitVector& scalar) const;
  const SCSchedNode* FirstColoredMember(u32 cluster) const;
  void InsertClusterReady(SCSchedNode& node);
  SCSchedNode* clusterReady_ = nullptr;
  SCArenaVector<SCArenaVector<SCSchedNode*>*> clusters_;
  u32 vgprColors_ = 0;
  u32 sgprColors_ = 0;
  bool clusterMode_ = false;
  bool reachabilityKept_ = false;  // Cluster mode, once the graph is built: each new edge updates the sets.

  // By node index, the edges in a node's `preds` whose node is not scheduled; Place and ClearScheduled keep them. Kept
  // apart from the nodes, so that placing a node does not touch its successors.
  SCArenaVector<u32> unscheduledPreds_;
  bool placedSinceClear_ = false;  // Some node was marked placed since the graph was built or last cleared.

  SCCompiler& compiler_;
  SCMachineBlock& block_;
  SCSchedRegTable* regTable_ = nullptr;
  bool loadLatency_;
  u32 nextIndex_ = 0;
  u32 cycle_ = 0;
};

// Values of these kinds take registers that the pressure counts.
constexpr bool IsCountedRegisterKind(OperandKind kind) {
  using enum OperandKind;
  return kind == Vgpr || kind == Sgpr || kind == VirtualVgpr || kind == VirtualSgpr || kind == LaneMask;
}

// Blocks are ordered by clusters of values that can share a register, rather than by the list strategies.
bool IsClusterMode(const SCCompiler& compiler);

// The last use of each value decides when its registers are free again; a record per destination operand counts them.
struct SCValueUseCount {
  u32 baseUses = 0;  // Reads not yet accounted to an earlier block.
  u32 uses = 0;      // Reads still to be placed in the running schedule.
  bool baseFreed = false;
  bool freed = false;
  bool baseLive = false;
  bool live = false;
};

inline SCValueUseCount* UseCountOf(const SCMachineOperand* operand) {
  return operand ? static_cast<SCValueUseCount*>(operand->passData) : nullptr;
}
inline SCSchedNode* NodeOf(const SCMachineInst* inst) {
  return inst ? static_cast<SCSchedNode*>(inst->passData) : nullptr;
}

// Every value of the graph gets its use count, from all reads in the program.
void CreateUseCounts(SCCfg& cfg, SCArena& arena);
// Counts them again from the start, as if no schedule had been simulated.
void ResetUseCounts(SCCfg& cfg);

// A copy of a physical register to itself: a move that the allocator marked as such, or a merge of parts in place.
bool IsIdentityCopy(const SCMachineInst& inst);
// A move of a register that an index chooses.
bool IsRelativeMove(const SCMachineInst& inst);

double ScheduleCost(const SCScheduleStats& stats, SCCompiler& compiler, bool balanced, u32 occupancy,
                    SCBlockScheduler::Budgets budgets);
// The waves per SIMD that the registers of the schedule, with some added, and the shader's LDS allow; at least 1.
u32 EstimateOccupancy(const SCScheduleStats& stats, SCCompiler& compiler, u32 extraVgpr, u32 minVgpr, u32 extraSgpr,
                      u32 minSgpr);

}  // namespace qor::sc
