// The bundle scheduler of the earlier generations: it orders the instructions of every block into groups that the
// instruction-group and clause models accept. This header holds its phases up to the order of the ready lists: the
// copy classes and the queue split over the whole unit, then per block the dependence graph, the register webs and
// the priorities that decide which ready node goes first.
#pragma once

#include "compiler/core/arena_vector.h"
#include "compiler/core/bit_vector.h"
#include "compiler/ir/channels.h"
#include "compiler/target/grouped/sched_node.h"

namespace qor::sc {

class SCBlock;
class SCClauseModel;
class SCCompiler;
class SCShaderUnit;
class SCTargetClassic;
class SCTargetModel;

// The register file and clause limits of the earlier generations as the scheduler sees them.
struct SCSchedulerLimits {
  u32 generalRegisters = 0;  // Registers 0 to this less one, type "R".
  u32 extraRegisters = 0;
  u32 clauseTemporaries = 0;  // Numbered from the general and extra registers on, type "Rt".
  u32 reservedRegisters = 0;
  u32 fetchLevelLimit = 0;  // A block whose fetches depend on one another this deep cannot be scheduled.
  u32 indexSlots = 0;       // Index registers that a block may keep loaded at once.
  u32 inputIndexFlags = 0;  // How an indexed-input declaration holds its register (kInputIndex*).
  u32 fetchClauseLength = 0;

  static constexpr u32 kInputIndexInSlot = 0x4;     // The register stays in an index slot ...
  static constexpr u32 kInputIndexInGeneral = 0x8;  // ... unless it is a general register too.
};

// Sets the register budget of the target's groups, which the size of a thread group decides, and answers the limits.
SCSchedulerLimits TakeSchedulerLimits(SCTargetClassic& target);

class SCBundleScheduler {
 public:
  static constexpr i32 kNoPosition = 0x10000000;
  static constexpr u32 kSuccessorWindow = 32;  // Successors this near count towards a node's related nodes.
  static constexpr u32 kSegmentSize = 4096;    // Of a block too long to order in one piece.
  static constexpr u32 kSegmentThreshold = 5120;
  static constexpr u32 kMaxResourceIndex = 256;
  static constexpr u32 kFetchLevels = 4;
  static constexpr u32 kNoPressureCap = 128;  // Cycles in ALU mode when the attempt forbids pressure mode.
  static constexpr u32 kFewResources = 6;     // At most so many fetched resources allow long fetch clauses.
  static constexpr u32 kLongFetchLimit = 1024;

  SCBundleScheduler(SCShaderUnit& unit, SCTargetClassic& target, const SCSchedulerLimits& limits);

  // ---- Over the whole unit
  // Marks the values that must keep a general register, and splits every read that returns its result through the
  // local-data queue into the queue operation and a move that pops it.
  void ClassifyCopyChains();
  u32 ConstantBufferDeclCount() const { return constantBufferDecls_; }

  // ---- Per block
  void BuildDependenceGraph(SCBlock& block);
  // Joins the producers whose results one consumer reads through one source: they must share a register.
  void BuildRegisterWebs();
  // Heights, fetch depths and the other keys of the ready lists, and the block's scheduling mode.
  void ComputePriorities(u32 liveInCount);
  void MarkHeldInstructions();
  void GroupHeldInstructions();
  // Positive when `a` belongs nearer the front of a ready list than `b`.
  i32 ComparePriority(const SCSchedNode& a, const SCSchedNode& b) const;
  // The channels that scheduling the node would take minus those it would free.
  static i32 RegisterDelta(SCSchedNode& node);

  // For instructions made while the block is scheduled: they take the keys of `model`.
  SCSchedNode* NewNodeForInst(SCInst& inst, const SCSchedNode& model, i32 cycle);
  SCSchedNode* GetLiveInNode(SCInst& def);
  SCSchedEdge* AddDataEdge(SCSchedNode& from, SCSchedNode& to, u32 source, u32 subSource, ChannelSet channels);
  // From the in-block definition of source 1; an already scheduled producer does not hold the consumer back.
  void AddFirstSourceEdge(SCSchedNode& node);
  u32 EdgeLatency(const SCInst& from, const SCInst& to, SCSchedEdgeKind kind) const;
  // Channel `channel` of a's result is produced by b instead: a's readers of it read b, which extends a's value and
  // shares its register.
  static void MoveChannel(SCSchedNode& a, SCSchedNode& b, u32 channel, SCArena& arena);

  // ---- What the phases leave
  std::span<SCSchedNode* const> Nodes() const { return {nodes_.data(), nodes_.size()}; }
  std::span<SCSchedNode* const> LiveInNodes() const { return {liveIns_.data(), liveIns_.size()}; }
  bool PressureMode() const { return pressureMode_; }
  bool HeightFits() const { return heightFits_; }
  bool HeldMode() const { return heldMode_; }
  u32 HeldCount() const { return heldCount_; }
  u32 FetchLimit() const { return fetchLimit_; }
  u32 PressureCap() const { return pressureCap_; }
  u32 IndexSlotCount() const { return indexSlotCount_; }
  const SCBitVector& FreeRegisters() const { return freeRegisters_; }
  SCBitVector& FreeRegisters() { return freeRegisters_; }

 private:
  SCSchedEdge* NewEdge(SCSchedNode& from, SCSchedNode& to, SCSchedEdgeKind kind, u32 latency);
  SCSchedEdge* AddEdge(SCSchedNode& from, SCSchedNode& to, SCSchedEdgeKind kind);
  void RemoveEdge(SCSchedEdge* edge);
  bool HasEdge(const SCSchedNode& from, const SCSchedNode& to) const;
  void AddSourceEdges(SCSchedNode& node, SCInst& inst, u32 k, u32 j);
  SCSchedNode* ProducerOf(SCInst* def, const SCSchedNode& node);
  SCSchedNode* MakeNode(SCInst& inst);
  SCSchedNode* NodeOf(const SCInst& inst) const;
  void ForgetBlockNodes();
  void AddOrderChain();
  void AddResourceOrder(const SCArenaVector<SCSchedNode*>& barriers, const SCArenaVector<SCSchedNode*>& pinned,
                        const SCArenaVector<SCSchedNode*>& kills);
  void SegmentBlock();
  bool InClauseClass(const SCInst& inst) const;
  void SplitQueueRead(SCInst& inst);
  void ChooseFetchLimit(const std::array<u32, kFetchLevels>& levels, u32 largestDepth, u32 fetches, u32 liveIns,
                        bool deepClauseNode, u32 resources);

  SCCompiler& compiler_;
  SCShaderUnit& unit_;
  SCTargetClassic& target_;
  SCTargetModel& model_;
  SCClauseModel& clauseModel_;
  SCSchedulerLimits limits_;
  SCArena& arena_;
  SCBlock* block_ = nullptr;

  SCArenaVector<SCSchedNode*> liveIns_;
  SCArenaVector<SCSchedNode*> nodes_;
  SCArenaVector<SCSchedNode*> nodeOf_;  // By instruction id, for the block being scheduled.
  // While the graph is built, ComputePriorities counts the predecessors and readers of its edges; edges added later
  // count themselves.
  bool graphBuilt_ = false;
  SCBitVector freeRegisters_;

  bool pressureMode_ = false;
  bool heightFits_ = false;
  bool heldMode_ = false;
  u32 heldCount_ = 0;
  u32 fetchLimit_ = 0;
  u32 pressureCap_ = 0;
  u32 largestHeight_ = 0;
  i32 heightBudget_ = 0;
  u32 indexSlotCount_ = 0;
  u32 constantBufferDecls_ = 0;
  // Running totals over the unit.
  u32 cyclesUsed_ = 0;
  u32 fetchNodes_ = 0;
  u32 otherClauseNodes_ = 0;
};

}  // namespace qor::sc
