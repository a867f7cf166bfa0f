// The instruction groups of the earlier generations. A group issues up to five scalar operations at once: one in each
// vector slot x, y, z, w, which writes only the channel of its name, and one in the trans slot. Groups form ALU
// clauses of at most 128 words. SCTargetModel answers the bundle scheduler's questions about them: which slots an
// instruction takes, whether it still fits the open group, and how many cycles a run of instructions needs.
#pragma once

#include <array>
#include <optional>
#include <span>

#include "compiler/core/channels.h"
#include "compiler/grouped/schedule/sched_node.h"
#include "compiler/ir/opcodes.h"

namespace qor::sc {

class SCBlock;
class SCCompiler;
class SCShaderUnit;
class SCTargetClassic;

// The slots of a group that an instruction occupies.
enum class SCUnitClass : u8 {
  WholeGroup = 0,  // Register-assigned and non-ALU instructions.
  NoSlot = 1,
  TransOnly = 2,
  AllVector = 3,   // All four vector slots.
  PerChannel = 4,  // One vector slot per written channel, or the trans slot.
  VectorPair = 5,  // Two vector slots.
  XSlotOnly = 6,
  VectorXyzw = 7,  // x to z, or x to w when w is written; no opcode is given it by GetUnitClass.
};

// How many instructions of a scheduling window need which unit.
struct SCUnitCounts {
  i32 vectorOnly = 0;  // A
  i32 transOnly = 0;   // B
  i32 eitherUnit = 0;  // C: scalar operations that may use either unit, counted by channel.
  std::array<i32, 4> channelWrites{};
};

// The register reads of one group, as AssignReadPorts gives them to FindBankSwizzles. A port 0 to 11 is entry
// channel * 3 + k of the group's register table, the k-th distinct register read in that channel.
struct SCReadPorts {
  static constexpr i32 kNoPort = -1;
  static constexpr i32 kLdsQueueX = 12;      // The LDS output queue read in channel x.
  static constexpr i32 kLdsQueueOther = 13;  // And in any other channel.
  static constexpr u32 kSources = 3;

  std::array<std::array<i32, kSources>, 4> vector{{{-1, -1, -1}, {-1, -1, -1}, {-1, -1, -1}, {-1, -1, -1}}};
  std::array<i32, kSources> trans{-1, -1, -1};
  u32 transConstants = 0;  // Constant operands of the trans instruction: they take its first read cycles.
  std::array<bool, kSources> transForwarded{};
};

// A bank swizzle per vector slot (0 to 5) and for the trans slot (0 to 3).
struct SCBankSwizzles {
  std::array<u8, 4> vector{};
  u8 trans = 0;
};

// What the model needs of its target and of the settings that the client hands to the compiler with the shader. The
// earlier generations' target fills it.
struct SCGroupSettings {
  u32 registerBudget = 0;             // The target's: registers a wave may use.
  bool pairedConstantReads = false;   // The target's: constant-file reads come in pairs of channels xy and zw.
  bool indexKindsShareGroup = false;  // The target's: a group-exclusive operation may share a group with another.
  bool transOutputTakesX = false;     // The target's: its output operation in the trans slot also takes slot x.
  u32 waveLimitHint = 0;              // 0: the model's own.
  u32 latencyHint = 0;
  // Constant buffers whose reads may share the cache windows of another: bit (b mod 32) of entry w for window buffer w.
  bool buffersShareWindows = false;
  std::array<u32, 32> compatibleBuffers{};
};

// The five slots of a group: x, y, z, w and trans.
class SCSlotSet {
 public:
  constexpr SCSlotSet() = default;
  static constexpr SCSlotSet All() { return SCSlotSet(0x1F); }
  static constexpr SCSlotSet Vector(ChannelSet channels) { return SCSlotSet(channels.Bits()); }
  static constexpr SCSlotSet Trans() { return SCSlotSet(0x10); }
  constexpr bool Has(u32 slot) const { return (bits_ >> slot & 1) != 0; }
  constexpr bool Empty() const { return bits_ == 0; }
  constexpr SetBits begin() const { return SetBits(bits_); }
  constexpr SetBits end() const { return SetBits(0); }
  friend constexpr SCSlotSet operator|(SCSlotSet a, SCSlotSet b) { return SCSlotSet(a.bits_ | b.bits_); }
  friend constexpr bool operator==(SCSlotSet, SCSlotSet) = default;

 private:
  explicit constexpr SCSlotSet(u32 bits) : bits_(bits) {}
  u32 bits_ = 0;
};

// Which slots of the open group are free, for the code generator's packing of moves.
struct SCGroupVacancies {
  bool transEmpty = false;
  std::array<bool, 4> vectorEmpty{};
  bool allMovable = false;  // Every vector slot's instruction could go to the trans slot instead.
};

// Ready nodes by the slot they want: x, y, z, w, trans; and those that take no slot.
struct SCSlotQueues {
  using Queue = SCArenaVector<SCBundleNode*>;
  explicit SCSlotQueues(SCArena& arena)
      : slots{Queue(arena), Queue(arena), Queue(arena), Queue(arena), Queue(arena)}, noSlot(arena) {}
  std::array<Queue, 5> slots;
  SCArenaVector<SCBundleNode*> noSlot;  // The newest first.
};

// A constant-cache window that an ALU clause locks: 16 or 32 constants of one buffer.
struct SCAccessWindow {
  static constexpr u32 kLineConstants = 16;
  enum class Kind : u8 { Plain = 1, LoopIndexed = 2 };

  i32 buffer = -1;  // Negative: the entry is free.
  u32 start = 0;
  u32 size = 0;
  Kind kind = Kind::Plain;
  const SCInst* owner = nullptr;  // For an indexed read, the instruction that supplies the index.
};

class SCTargetModel {
 public:
  static constexpr u32 kSlots = 5;
  static constexpr u32 kTransSlot = 4;
  static constexpr i32 kClauseWords = 128;
  // The words that a clause must keep free for a group that reserves another one.
  static constexpr i32 kGroupWordsNeeded = 8;
  static constexpr u32 kMaxConstantReads = 15;
  static constexpr u32 kMaxConstantFileReads = 4;
  static constexpr u32 kMaxLiterals = 4;
  static constexpr i32 kDefaultRegisterLimit = 91;
  static constexpr u32 kDefaultWaveLimitHint = 4;
  static constexpr u32 kDefaultLatencyHint = 60;

  SCTargetModel(SCCompiler& compiler, const SCGroupSettings& settings);
  virtual ~SCTargetModel() = default;

  // ---- The open group
  void SetForwardingEnabled(bool on) { forwardingEnabled_ = on; }
  void SetHint(u64 hint) { hint_ = hint; }
  void Reset();
  bool ClauseHasRoom(i32 words) const { return clauseWords_ + 2 * reservedGroups_ + words <= kClauseWords; }
  void AddClauseWords(i32 words) { clauseWords_ += words; }
  bool IsFirstGroupOfClause() const { return groupOpen_ && clauseWords_ == 0; }
  void BreakForwarding() { breakForwarding_ = true; }
  bool IsGroupFull() const;
  bool IsGroupEmpty() const;
  SCInst* Slot(u32 slot) const { return slots_[slot]; }
  // Where the group operations put an instruction before they check the group.
  void PutInSlot(u32 slot, SCInst* inst) { slots_[slot] = inst; }
  // Export, stream-out and compute-store destinations.
  static bool WritesExportType(const SCInst& inst);

  // ---- Unit classes
  SCUnitClass GetUnitClass(const SCInst& inst) const;
  SCUnitKind GetUnitKind(const SCInst& inst) const;
  bool CanUseEitherUnit(const SCInst& inst) const;
  bool IsTransCapableOp(const SCInst& inst) const;
  bool IsHalfPairOp(const SCInst& inst) const;
  bool CanUseTransSlot(const SCInst& inst) const;

  // ---- Counters of a scheduling window and cycle estimates on them
  SCUnitCounts& Counts() { return counts_; }
  void AddCounts(const SCBundleNode& node) { ApplyCounts(*node.inst, node.unitKind, node.eitherUnit, 1); }
  void RemoveCounts(const SCBundleNode& node) { ApplyCounts(*node.inst, node.unitKind, node.eitherUnit, -1); }
  // What a node made for the instruction would count.
  void AddInstCounts(const SCInst& inst) { ApplyCounts(inst, GetUnitKind(inst), CanUseEitherUnit(inst), 1); }
  i32 EstimateCycles() const;
  i32 EstimateCyclesOf(const SCUnitCounts& counts) const;
  i32 EstimateIssueCycle(const SCBundleNode& node) const;

  // ---- Scheduling hints
  enum class FixedLatency : u8 { Forwarded = 0, Index = 1, Buffer = 4, Long = 5 };
  // Whether the consumer waits a fixed time for the producer, and of which kind; kind Index without a wait.
  bool GetFixedLatency(const SCInst& producer, const SCInst& consumer, FixedLatency& kind) const;
  // Whether a block is ordered for register pressure, rather than for latency.
  bool ShouldUsePressureMode(i32 levelWidth, i32 height, i32 heightBudget, i32 liveIns, i32 fetches) const;
  bool FitsPressureTable(i32 cycles, i32 fetches, i32 others) const;
  u32 GetWaveLimitHint() const;
  u32 GetLatencyHint() const;
  i32 GetSizeBudget() const;
  bool ConstantBuffersShareWindows() const { return settings_.buffersShareWindows; }
  bool ConstantBuffersCompatible(u32 windowBuffer, u32 buffer) const;

  // ---- Filling the open group
  bool CanAddToGroup(SCInst& inst);
  // Whether the instruction ends the group at a boundary that the target asks for.
  bool AddToGroup(SCInst& inst);
  void RemoveFromGroup(const SCInst& inst);
  // Counts the closed group's words into its clause and keeps its results for the next group to forward.
  void CloseGroup();
  bool GetGroupVacancies(SCGroupVacancies& vacancies) const;
  // A group reads at most one kind of index register, loaded by one instruction, and keeps its ordered operations
  // apart from indexed reads.
  bool CanShareGroupState(const SCInst& inst) const;
  // Whether the slots first .. first + count - 1 are empty and allowed.
  bool ChannelsFree(u32 first, u32 count, ChannelSet allowed) const;
  // The first vector slot of a place for the instruction, or -1. The trans slot answers the first written channel.
  i32 FindChannelFor(SCInst& inst, ChannelSet allowed);
  std::optional<u32> ChooseChannel(SCBundleNode& node, ChannelSet allowed);
  SCBundleNode* PlaceInFreeChannel(SCBundleNode& node, ChannelSet allowed);
  bool TryPlaceInChannel(SCBundleNode& node, u32 channel);
  // Takes away the channels that three or more sources of the node's pending dot-product readers select.
  void ExcludeBusyChannels(const SCBundleNode& node, ChannelSet& allowed) const;
  bool CanMoveChannel(const SCBundleNode& node) const;
  // Sorts a ready node into the queue of its slot, or onto the list of nodes that take no slot.
  void QueueForSlots(SCBundleNode& node, SCSlotQueues& queues) const;
  // The same for a machine without the slot rules of these groups: a node that needs a unit goes to the first empty
  // queue, whose index is the answer, and stays out of them all when none is empty; a node that needs none goes onto
  // the list. kSlots where the node is in no queue.
  static u32 QueueInFirstFreeSlot(SCBundleNode& node, SCSlotQueues& queues);
  // The slots that the instruction takes in a group.
  SCSlotSet SlotsOf(const SCInst& inst) const;

  // ---- Reshaping
  // Moves the result of the node to the channels from `channel` on, and its readers with it.
  void MoveToChannel(SCBundleNode& node, u32 channel);
  // Moves a one-channel result (two for a half pair) to the channel window that the block writes least.
  void AssignBalancedChannel(SCBundleNode& node);
  // Under forwarding chains, the window that the chain around the node gives it, if any.
  std::optional<u32> ChainWindow(const SCBundleNode& node) const;
  // Makes the local-data-share read of `a` read the address of `b` as well, into its channel y.
  bool FuseIntoPair(SCBundleNode& a, const SCBundleNode& b);
  // The last product of a reduction that counts, or for the legacy dot products their width less one.
  u32 GetReductionWidth(const SCInst& inst) const;
  // One product of a reduction, in one channel, that the open group accepts: a new instruction that is not linked and
  // uses nothing yet, or null. `component` and `channel` tell which product and where.
  SCInst* FindPlaceablePiece(const SCInst& inst, u32& component, u32& channel);
  // Makes the node fit the open group in other channels, or splits one written channel off into a new node, which is
  // numbered `newIndex`, and places that. The node placed, or null when neither fits.
  SCBundleNode* TrySplitAcrossChannels(SCBundleNode& node, const SCChannelOwners& owners, u32 newIndex);

  // ---- Constant-cache windows and source copies
  // Whether a window of `windows` serves the constant-cache read, or a free one can be made to.
  bool TryAddAccessWindow(const SCInst& read, std::span<SCAccessWindow> windows) const;
  // Makes source k read a temporary that copies its value, or an equal copy already placed. Unless `fresh` asks for a
  // copy of its own, the copy may be shared.
  SCInst* InsertSourceCopy(SCInst& inst, u32 k, bool fresh) const;
  // The same, and the copy holds just the channels that the source reads, packed from x on.
  SCInst* InsertMaskedSourceCopy(SCInst& inst, u32 k) const;
  // Splits off each written channel but the last into an instruction of its own before `inst`, chained through the
  // extra sources. The first piece, or null when there is none.
  SCInst* SplitPerChannel(SCInst& inst) const;
  // Rewrites a dot product in place into the form of four products, one per vector slot.
  void ExpandDotProduct(SCInst& inst) const;

  // ---- Making every instruction readable within one group, before the groups are formed
  // Copies into temporaries the sources that one group could not read as they stand, and rewrites the shapes that no
  // slot issues. Whether anything changed.
  bool LegalizeForGroup(SCInst& inst);
  void PrepareUnitForGroups(SCShaderUnit& unit);

  // ---- Making instructions
  // A move of a flag into a register, or its alternative form.
  SCInst* MakeFlagInst(SCInst* inst, bool flag, bool alternative, bool targetChoice) const;

  // ---- Operands of a group
  // Whether a group whose register reads are `ports` can read them all, and with which bank swizzles.
  static std::optional<SCBankSwizzles> FindBankSwizzles(const SCReadPorts& ports);
  static bool CheckBankSwizzles(const SCReadPorts& ports, const SCBankSwizzles& swizzles);
  // Whether the group still fits once `inst`, already in its slots, is added: constants, literals, read ports and
  // bank swizzles. A trial leaves the group's constant and literal tables as they were.
  bool CheckGroupOperands(const SCInst& inst, bool trial);
  // Enters the constants and literals of `inst` into the group's tables.
  bool CollectConstants(const SCInst& inst);
  // The final rule on the group's constant-file reads and literal words.
  bool CheckConstantLimits();
  // The register reads of the open group, given the group before it.
  std::optional<SCReadPorts> AssignReadPorts() const;
  // Whether channel `channel` of `def`, read by `inst`, takes a literal word.
  bool NeedsLiteral(const SCInst& inst, const SCInst& def, u32 channel) const;

 private:
  void ApplyCounts(const SCInst& inst, SCUnitKind kind, bool eitherUnit, i32 step);
  bool WritesCountedChannels(const SCInst& inst) const;
  bool IsForwarded(const SCInst& reader, const SCInst& def, u32 channel) const;
  bool AnyTaken(SCSlotSet slots) const;
  bool TryInSlots(SCInst& inst, SCSlotSet slots);
  bool TryTransSlot(SCInst& inst);
  void ShapePiece(SCInst& piece, const SCInst& inst, IrOp op, std::span<const u32> sources, u32 position,
                  u32 channel) const;
  SCTargetClassic& Target() const;
  // The steps of LegalizeForGroup.
  bool CopyFirstSourceBeforeClauseEnd(SCInst& inst);
  bool FitSourcesToWindows(SCInst& inst);
  bool MakeFetchAddressUniform(SCInst& inst);
  bool CopyModifiedSources(SCInst& inst);
  SCInst& SplitOffResultModifiers(SCInst& inst);  // The instruction that fetches.
  bool CopyIndexedInputSource(SCInst& inst);
  bool UnswizzleStreamedExport(SCInst& inst);
  bool CopySharedRegisterSources(SCInst& inst);
  bool PutMemoryAddressInChannelX(SCInst& inst);
  bool CopyStoreSources(SCInst& inst);
  bool FitConstantsToGroup(SCInst& inst);
  void CopyConstantsAfter(SCInst& inst, u32 kept);
  // The instruction from which the walk of the block goes on.
  SCInst& PrepareInstForGroups(SCBlock& block, SCInst& inst);
  i32 RegisterBudget() const { return i32(settings_.registerBudget); }

  SCCompiler& compiler_;
  const SCGroupSettings& settings_;
  SCUnitCounts counts_;
  bool forwardingEnabled_ = true;
  std::array<SCInst*, kSlots> previousGroup_{};
  i32 reservedLiterals_ = 0;
  bool exclusiveSeen_ = false;
  u32 indexKind_ = 0;
  SCInst* indexSource_ = nullptr;
  bool groupHasOrderedOp_ = false;
  bool groupOpen_ = false;
  i32 clauseWords_ = 0;
  bool breakForwarding_ = false;
  i32 reservedGroups_ = 0;
  std::array<SCInst*, kSlots> slots_{};

  struct ConstantRead {
    u32 address;
    u32 channel;
    bool valueKnown;
    u32 value;
  };
  u32 constantReadCount_ = 0;
  std::array<ConstantRead, kMaxConstantReads> constantReads_{};
  struct LiteralWord {
    u32 value;
    bool placeholder;  // Stands for the unit's deferred literal, whose value is not known yet.
  };
  u32 literalCount_ = 0;
  std::array<LiteralWord, kMaxLiterals> literals_{};
  std::array<bool, 2> pendingBoundary_{};
  u64 hint_ = 0;
};

}  // namespace qor::sc
