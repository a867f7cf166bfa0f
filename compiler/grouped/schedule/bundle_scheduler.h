// The bundle scheduler of the earlier generations: it orders the instructions of every block into groups that the
// instruction-group and clause models accept, and gives their values registers as it goes. Over the whole unit it
// first sorts copies into classes and splits queue reads; then per block it builds the dependence graph, the register
// webs and the priorities of the ready lists, and fills one group per cycle. Every instruction of a group but its last
// carries InstFlag::JoinNext.
#pragma once

#include "compiler/core/arena_vector.h"
#include "compiler/core/bit_vector.h"
#include "compiler/core/channels.h"
#include "compiler/grouped/groups/group_model.h"
#include "compiler/grouped/schedule/sched_node.h"
#include "compiler/ir/reg_types.h"

namespace qor::sc {

class SCBlock;
class SCClauseModel;
class SCRegisterLiveness;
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

  // Every register that a group can name: general, extra, clause temporaries and reserved, in that order.
  u32 RegisterCount() const { return generalRegisters + extraRegisters + clauseTemporaries + reservedRegisters; }

  static constexpr u32 kInputIndexInSlot = 0x4;     // The register stays in an index slot ...
  static constexpr u32 kInputIndexInGeneral = 0x8;  // ... unless it is a general register too.
};

// Sets the register budget of the target's groups, which the size of a thread group decides, and answers the limits.
SCSchedulerLimits TakeSchedulerLimits(SCTargetClassic& target);

// Orders every block of more than one instruction for few live registers, as the bundle scheduler's pre-pass; the
// scheduler relies on nothing that it leaves.
void OrderBlocksForRegisterNeed(SCShaderUnit& unit);

// The pass: every block of the unit in group order, with the registers that the groups use published in the unit's
// classic state, for the code generator of the earlier generations.
void ScheduleBundles(SCShaderUnit& unit);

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

  static constexpr u32 kAccessWindows = 2;         // The target's; checked where the target is known.
  static constexpr i32 kHeldChannel = 0x7FFFFFFF;  // The free cycle of a register channel that a value holds.
  static constexpr u32 kQueueLatency = 5;          // Cycles from a queue operation to the first read of its result.
  static constexpr u32 kMaxPendingQueueOps = 6;
  static constexpr u32 kClauseTemporaryReach = 4;  // Clause temporaries lie this far past the general registers.
  static constexpr u32 kMaxStalledCycles = 256;    // Cycles without progress before the block is given up.

  SCBundleScheduler(SCShaderUnit& unit, SCTargetClassic& target, const SCSchedulerLimits& limits);

  // The whole unit: declarations moved next to the code, the instructions made readable within groups, the copy
  // classes and register liveness, then every block that has instructions.
  void Run();

  // One block: its instructions leave in group order.
  void ScheduleBlock(SCBlock& block);

  // ---- Over the whole unit
  // Register liveness, which gives every block its own epoch, and the values that other blocks read; once.
  void PrepareUnitFacts();
  // Marks the values that must keep a general register, and splits every read that returns its result through the
  // local-data queue into the queue operation and a move that pops it.
  void ClassifyCopyChains();

  // ---- Per block
  void BuildDependenceGraph(SCBlock& block);
  // Joins the producers whose results one consumer reads through one source: they must share a register.
  void BuildRegisterWebs();
  void MarkChainsThatShareARegister();
  bool ChainKeepsOneRegister(std::span<SCBundleNode* const> chain) const;
  bool MayReadThroughCopy(const SCBundleEdge& edge) const;
  // Heights, fetch depths and the other keys of the ready lists, and the block's scheduling mode.
  void ComputePriorities(u32 liveInCount);
  void MarkHeldInstructions();
  void GroupHeldInstructions();
  // Positive when `a` belongs nearer the front of a ready list than `b`.
  i32 ComparePriority(const SCBundleNode& a, const SCBundleNode& b) const;
  // The channels that scheduling the node would take minus those it would free.
  static i32 RegisterDelta(SCBundleNode& node);

  // For instructions made while the block is scheduled: they take the keys of `model`.
  SCBundleNode* NewNodeForInst(SCInst& inst, const SCBundleNode& model, i32 cycle);
  SCBundleNode* GetLiveInNode(SCInst& def);
  SCBundleEdge* AddDataEdge(SCBundleNode& from, SCBundleNode& to, u32 source, u32 subSource, ChannelSet channels);
  // From the in-block definition of source 1; an already scheduled producer does not hold the consumer back.
  void AddFirstSourceEdge(SCBundleNode& node);
  u32 EdgeLatency(const SCInst& from, const SCInst& to, SCBundleEdgeKind kind) const;
  // Channel `channel` of a's result is produced by b instead: a's readers of it read b, which extends a's value and
  // shares its register.
  static void MoveChannel(SCBundleNode& a, SCBundleNode& b, u32 channel, SCArena& arena);

  // ---- The cycle loop
  bool ScheduleCycle();
  u32 AdvanceCycle();
  void InsertReady(SCBundleNode& node);
  void NodeFreed(SCBundleNode& node);
  void ReleaseSuccessors(SCBundleNode& node);
  bool MayJoinPreviousValue(const SCBundleNode& previous, const SCBundleNode& extension) const;
  bool IsReady(const SCBundleNode& node) const;
  void RetireDeadNode(SCBundleNode& node);
  void FinishBlock();
  void DecideClauseSwitch(u32 chainCount, u32 chainChannels, u32 clauseHeight);
  void CountClauseChain(const SCBundleNode& node, u32& count, u32& channels) const;

  // ---- Choosing the next node of the group
  SCBundleNode* SelectNode(u32 lookaheadLimit);
  // Whether the register channels that the node would write are free of values that still have readers.
  bool RegisterChannelsFree(const SCBundleNode& node) const;
  u32 CountSameCycleProducers(const SCBundleNode& node, i32& channel, u32& source) const;
  // The placement on a chip with forwarding chains: the node to take now, or null.
  SCBundleNode* PlaceWithForwarding(SCBundleNode& node);
  // A product or an add that reads the one product placed in this group takes the channel across from it and reads
  // its result through the forwarding path.
  bool ForwardFromSameGroup(SCBundleNode& node);
  u32 Forwards() const { return forwards_; }
  void SplitOffCopy(SCBundleNode& node);
  SCBundleNode* InsertCopy(SCInst& inst, Swizzle swizzle, i32 cycle, const SCBundleNode& model);
  SCBundleNode* CopyForEmptyBundle(SCBundleNode& node);
  SCBundleNode* BreakRegisterWeb(u32 lookaheadLimit);

  // ---- Rewriting a reduction that does not fit the group
  static constexpr u32 kRewriteClasses = 3;  // By the products that a reduction has beyond its first.
  // Files a node that did not fit for rewriting at the end of the cycle; false when it has no rewrite.
  bool RewriteLater(SCBundleNode& node);
  void RewriteWaitingOperations();
  // A piece of the node's operation that fits the open group takes one product, and the node is left the rest. The
  // piece's node is returned, to be placed now; null when nothing was rewritten.
  SCBundleNode* RewriteOperation(SCBundleNode& node);
  // The same with the piece that the model proposed, computing the product at `position` in channel `channel`. The
  // piece is dropped when the node's operation has no rewrite for it.
  SCBundleNode* RewriteWithPiece(SCBundleNode& node, SCInst& piece, u32 position, u32 channel);

  // ---- Placing and emitting
  void PlaceNode(SCBundleNode& chosen);
  SCBundleNode& FoldForwardedMove(SCBundleNode& node);
  SCBundleNode* SoleForwardingConsumer(const SCBundleNode& move) const;
  bool ReadThroughMove(const SCBundleNode& move, SCBundleNode& consumer);
  bool ReadsLegally(const SCInst& user, std::span<const std::pair<u32, Swizzle>> repointed, const SCInst& source) const;
  void RetireFoldedMove(SCBundleNode& move, SCBundleNode& consumer);
  void ConsumeSources(SCBundleNode& node);
  void ReadReplacements(SCBundleNode& node);
  void LinkToRegisterHolder(SCBundleNode& node);
  // The last instruction emitted, or null for an empty group.
  SCInst* EmitBundle();
  void FlushQueueReads();
  void RenewIndexSlots();
  // Loads the index of an index declaration through a slot, and places the declaration too when `now` is set.
  bool LoadIndexRegister(SCBundleNode& node, bool now);
  void ReadIndexLoad(SCBundleNode& declaration, SCBundleNode& holder);
  void HoldIndexedInputs(const SCInst& list);
  static bool HasPendingIndexReaders(const SCBundleNode& holder);
  static i32 LastIndexRead(const SCBundleNode& holder);
  void CopyIndexSlotValues();
  SCBundleNode* SettleIndexSlots();
  // A copy of the channels of the node's value in a register of its own, which the node's later readers read.
  SCBundleNode* CopyDeclarationValue(SCBundleNode& node, ChannelSet channels);

  // ---- Registers
  // Relative to the start of the range of `type`, or -1.
  i32 FindRegister(RegType type, ChannelSet channels);
  i32 PickRegisterByFreeCycle(ChannelSet channels, i32 definitionCycle, bool clauseTemporary) const;
  void ReleaseRegisterChannel(SCBundleNode& node, i32 cycle);
  void AssignBundleRegisters();
  static i32 LastReadCycle(const SCBundleNode& node, u32 channel);
  [[noreturn]] void ReportNoRegister(const SCBundleNode& node);

  // ---- Constant-cache windows
  bool FitsAccessWindows(const SCBundleNode& node);
  void AddWindowDeclarations(SCBundleNode& declaration);
  void SpillConstantDeclarations(u32 windowCount);
  void RematerializeDeclaration(SCBundleNode& node);

  // ---- What the phases leave
  std::span<SCBundleNode* const> Nodes() const { return {nodes_.data(), nodes_.size()}; }
  std::span<SCBundleNode* const> LiveInNodes() const { return {liveIns_.data(), liveIns_.size()}; }
  const SCBitVector& FreeRegisters() const { return freeRegisters_; }
  SCBitVector& FreeRegisters() { return freeRegisters_; }

 private:
  SCBundleEdge* NewEdge(SCBundleNode& from, SCBundleNode& to, SCBundleEdgeKind kind, u32 latency);
  SCBundleEdge* AddEdge(SCBundleNode& from, SCBundleNode& to, SCBundleEdgeKind kind);
  void RemoveEdge(SCBundleEdge* edge);
  bool HasEdge(const SCBundleNode& from, const SCBundleNode& to) const;
  void AddSourceEdges(SCBundleNode& node, SCInst& inst, u32 k, u32 j);
  SCBundleNode* ProducerOf(SCInst* def, const SCBundleNode& node);
  SCBundleNode* MakeNode(SCInst& inst);
  SCBundleNode* NodeOf(const SCInst& inst) const;
  void ForgetBlockNodes();
  void AddResourceOrder(const SCArenaVector<SCBundleNode*>& barriers, const SCArenaVector<SCBundleNode*>& pinned,
                        const SCArenaVector<SCBundleNode*>& kills);
  void SegmentBlock();
  void SplitQueueRead(SCInst& inst);
  void ChooseFetchLimit(const std::array<u32, kFetchLevels>& levels, u32 largestDepth, u32 fetches, u32 liveIns,
                        bool deepClauseNode, u32 resources);

  struct BundleRecord {
    i32 cycle;
    SCInst* last;
    SCGroupVacancies vacancies;
  };
  // The group of the current cycle: the nodes by slot, those that take none, and its window declarations.
  struct Bundle {
    explicit Bundle(SCArena& arena) : slots(arena), windowDeclarations(arena) {}
    SCSlotQueues slots;
    SCArenaVector<SCBundleNode*> windowDeclarations;
  };

  void MoveEntryInstsToCode();
  void MoveDeclarationsToCode();
  void PublishRegisters();
  void StartBlock(SCBlock& block);
  void TakeLiveIns(u32& liveInCount);
  void FillFirstReadyLists();
  void StripBlock();
  SCBundleNodeList& ReadyListOf(const SCBundleNode& node);
  void InsertOrdered(SCBundleNodeList& list, SCBundleNode& node);
  void Defer(SCBundleNode& node);
  void ReleaseHeld();
  void TrackReadyNode(const SCBundleNode& node, i32 start, i32& aluStart, i32& clauseStart);
  void ClearLocalQueueFlags();
  bool StopsPressureWalk(const SCBundleNode& node, u32 lookaheadLimit) const;
  SCBundleNode* TakeQueueReader(SCBundleNode*& reader, bool secondChannel);
  SCBundleNode* TryNode(SCBundleNode& node, u32& blocked, u32& constantReaders);
  SCBundleNode* SelectFallback(u32 lookaheadLimit, u32 blocked, u32 constantReaders, bool sawAlu);
  bool ApplyWebRules(SCBundleNode& node);
  void LeaveWeb(SCBundleNode& node);
  template <class Visit>
  bool VisitLateChainReads(const SCBundleNode& node, Visit visit) const;
  bool OverwritesChannelsStillRead(const SCBundleNode& node) const;
  bool CopyValuesForLateReaders(SCBundleNode& node);
  SCBundleNode& CopyPlacedValue(SCBundleNode& value, ChannelSet channels);
  void ReadThroughCopy(SCBundleNode& reader, u32 source, SCBundleNode& copy);
  void ChooseClauseTemporary(SCBundleNode& node);
  static bool ReachesOnlyTheNextGroup(const SCInst& inst);
  static bool ReadOutsideAluClauses(const SCBundleNode& node);
  static bool ClauseTemporaryMissesReaders(const SCBundleNode& node, i32 defined, i32 cycle);
  void KeepClauseTemporaryForLaterReads(SCBundleNode& node, i32 cycle);
  void Take(SCBundleNode& node);
  void AdoptNode(SCBundleNode& node);
  void ClearBundle();
  bool PairQueueRead(SCBundleNode& node);
  bool ForwardsWithoutLatency(const SCBundleNode& node, const SCBundleEdge& edge) const;
  bool IsDeadValue(const SCBundleNode& node) const;
  // Whether a reader in the block has yet to be placed, or a later block reads the value.
  bool HasReadersLeft(const SCBundleNode& node) const;
  // `stays`, when given, is a reader placed now: it reads `from` where it is.
  void RepointReaders(SCBundleNode& from, SCBundleNode& to, ChannelSet channels, const SCBundleNode* stays = nullptr);
  void GiveRegister(SCBundleNode& node, i32 reg, bool clauseTemporary);
  void OwnChannels(SCBundleNode& node, i32 reg);
  void AssignChainRegister(SCBundleNode& first, i32 reg, RegType type);
  void GiveWebRegister(SCRegisterWeb& web, i32 reg);
  void HoldWebChannels(const SCRegisterWeb& web);
  bool IsPlacedBlockNode(const SCBundleNode& node) const;
  // A value of an earlier block, or a phi's, that the block reads: it counts as placed before the block starts.
  bool IsLiveInNode(const SCBundleNode& node) const;
  bool WebPlacedBefore(const SCRegisterWeb& web, i32 cycle) const;
  bool WebFullyPlaced(const SCRegisterWeb& web) const;
  i32 WebFirstPlacement(const SCRegisterWeb& web) const;
  std::array<SCAccessWindow, kAccessWindows> WindowTable() const;
  void BreakClauseForWindows();
  bool WindowsAllow(const SCBundleNode& node);
  bool ReadElsewhere(const SCInst& inst) const;
  bool IsChainMember(const SCInst& inst) const;
  bool OwnerBusy(const SCBundleNode* owner, u32 channel) const;
  bool ReadsConstantDeclaration(const SCBundleNode& node) const;
  void AppendEmitted(SCInst& inst);
  bool InOpenGroup(const SCInst& inst) const;
  SCInst* AppendGroupMember(SCInst& inst);
  std::span<SCBundleNode*> OwnersOf(u32 channel) { return {owners_[channel].data(), owners_[channel].size()}; }
  SCChannelOwners ChannelOwners() { return {OwnersOf(kX), OwnersOf(kY), OwnersOf(kZ), OwnersOf(kW)}; }

  SCCompiler& compiler_;
  SCShaderUnit& unit_;
  SCTargetClassic& target_;
  SCTargetModel& model_;
  SCClauseModel& clauseModel_;
  SCSchedulerLimits limits_;
  SCArena& arena_;
  SCBlock* block_ = nullptr;

  SCArenaVector<SCBundleNode*> liveIns_;
  SCArenaVector<SCBundleNode*> nodes_;
  SCArenaVector<SCBundleNode*> nodeOf_;  // By instruction id, for the block being scheduled.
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
  // The cycle loop.
  SCBundleNodeList clauseReady_;
  SCBundleNodeList aluReady_;
  SCBundleNodeList waiting_;
  SCBundleNodeList deferred_;
  SCBundleNodeList held_;
  SCBundleNodeList windowDeclarations_;
  std::array<SCBundleNodeList, kRewriteClasses> rewriteLists_{};
  i32 rewriteCount_ = 0;  // Of the whole run, against the compiler's limit.
  u32 forwards_ = 0;      // Results read through the forwarding path, over the whole run.
  SCArenaVector<BundleRecord> bundleRecords_;
  Bundle bundle_;
  SCArenaVector<SCBundleNode*> pendingQueue_;
  i32 cycle_ = 1;
  i32 previousCycle_ = 0;
  bool clauseMode_ = false;
  u32 cyclesSinceSwitch_ = 0;
  i32 aluStretchStart_ = 0;
  i32 aluDepthMax_ = -1;
  i32 clauseDepthMax_ = -1;
  i32 aluPositionMin_ = kNoPosition;
  i32 clausePositionMin_ = kNoPosition;
  i32 switchDepth_ = -1;
  u32 placedPastSwitch_ = 0;
  u32 extraChannels_ = 0;
  SCBundleNode* forced_ = nullptr;
  SCBundleNode* queueReaderX_ = nullptr;
  SCBundleNode* queueReaderY_ = nullptr;
  u32 stalledCycles_ = 0;
  bool placedThisCycle_ = false;
  SCInst* lastEmitted_ = nullptr;  // Of the block so far: a group after a clause break starts there.
  bool clauseBreakPending_ = false;

  // Registers: per channel the node that owns each register's channel, and the cycle since which it is free.
  std::array<SCArenaVector<SCBundleNode*>, 4> owners_;
  std::array<SCArenaVector<i32>, 4> freeCycles_;
  std::array<SCArenaVector<i32>, 4> clauseFreeCycles_;
  i32 highestGeneral_ = -1;
  i32 highestClauseTemporaryLiveIn_ = -1;
  i32 highestClauseTemporary_ = -1;
  SCRegisterLiveness* liveness_ = nullptr;
  SCBitVector readElsewhere_;   // By instruction id: a value that a later block or a phi reads.
  SCBitVector extendedValues_;  // By instruction id: a value of the block that a partial write extends.

  // Index slots and constant-cache windows.
  std::array<SCBundleNode*, 4> indexSlots_{};
  SCInst* pendingIndexLoad_ = nullptr;  // Made for a declaration that the open group could not take yet.
  std::array<SCBundleNode*, kAccessWindows> windowOwners_{};
  SCArenaVector<u32> bufferUses_;

  // Running totals over the unit.
  u32 cyclesUsed_ = 0;
  u32 fetchNodes_ = 0;
  u32 otherClauseNodes_ = 0;
};

}  // namespace qor::sc
