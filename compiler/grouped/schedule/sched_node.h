// The bundle scheduler's view of one instruction of a block, which the instruction-group and clause models read.
#pragma once

#include <array>
#include <span>

#include "compiler/core/arena_vector.h"

namespace qor::sc {

class SCInst;

struct SCBundleNode;
class SCBundleNodeList;

enum class SCBundleEdgeKind : u32 {
  Data = 0,          // The consumer reads the producer's result.
  Order = 1,         // The consumer comes at least one cycle later.
  Resource = 2,      // A later writer after an earlier reader, a collector or a kill after its dependants.
  PartialWrite = 3,  // Overlapping partial writes in order, and the previous value before its extension.
  Clause = 4,        // A clause-class node before a barrier.
  Index = 5,         // The other inputs of an instruction before the index declaration it reads.
  Special = 6,       // Writes and reads of the special registers.
};

// Which unit of the machine an instruction needs.
enum class SCUnitKind : u32 {
  None = 0,
  Vector = 1,
  Trans = 2,
  Both = 3,  // A register-assigned or non-ALU instruction: it takes the whole group.
};

struct SCBundleEdge {
  SCBundleNode* from = nullptr;  // The producer.
  SCBundleNode* to = nullptr;
  SCBundleEdgeKind kind = SCBundleEdgeKind::Data;
  u32 latency = 1;
  u32 source = 0;     // The consumer's operand.
  u32 subSource = 0;  // For the sources of an index declaration.
  std::array<bool, 4> channels{true, true, true, true};
  bool fromRestartClass = false;  // The producer is a restart point of the clause model.
};

// The members of a block that write one register, and what they have been given so far.
struct SCRegisterWeb {
  explicit SCRegisterWeb(SCArena& arena) : members(arena) {}

  // A node belongs to one web at a time: joining this one takes it out of the one it was in.
  void Join(SCBundleNode& member);
  void Leave(SCBundleNode& member);

  std::array<bool, 4> writtenChannels{};
  std::array<u32, 4> writerCounts{};
  i32 reg = -1;
  SCBundleNode* fixedBy = nullptr;  // The member that fixed the register in the current cycle.
  std::array<bool, 4> assignedChannels{true, true, true, true};
  SCArenaVector<SCBundleNode*> members;  // Block nodes and live-in nodes, in the order they joined.
  i32 firstCycle = 0x7FFFFFFF;           // At which a member was placed first.
  bool holdsChain = false;               // A partial-write chain whose members share the register.
};

struct SCBundleNode {
  static constexpr i32 kUnscheduled = -1;

  SCBundleNode(SCArena& arena, SCInst* inst, u32 index)
      : inst(inst), index(index), successors(arena), predecessors(arena) {}

  SCBundleNode* prev = nullptr;
  SCBundleNode* next = nullptr;
  u32 fetchDepth = 0;  // The clause-class levels that still depend on the node.
  u32 position = 0;    // In the block.
  u32 height = 1;      // The longest latency path to the end of the block.
  u32 depth = 1;       // The longest latency path from its start.
  bool critical = false;
  std::array<u32, 3> relatedCounts{};  // Of related nodes among the next 32.
  i32 scheduledCycle = kUnscheduled;
  i32 earliestCycle = 0;
  u32 unscheduledPredecessors = 0;
  SCInst* inst;
  u32 index;  // In the scheduler's node vector.
  SCArenaVector<SCBundleEdge*> successors;
  SCArenaVector<SCBundleEdge*> predecessors;
  std::array<u32, 4> pendingReaders{};  // Per channel, readers not yet scheduled.
  SCUnitKind unitKind = SCUnitKind::None;
  bool eitherUnit = false;  // A scalar operation that may use the vector or the trans slot.
  bool transPlaced = false;
  std::array<bool, 4> channelConstraint{true, true, true, true};  // The channels the node may be moved to.
  u32 channelsFreed = 0;
  SCRegisterWeb* web = nullptr;
  bool noForwarding = false;
  bool held = false;
  SCBundleNode* nextInIndexChain = nullptr;
  bool reachesKill = false;
  bool sharesChainRegister = false;    // A member of a partial-write chain that keeps one register.
  SCBundleNode* replacedBy = nullptr;  // The member of its web that extends it in the register, once placed.
  SCBundleNodeList* list = nullptr;    // The one list of the scheduler that holds the node, if any.
  bool forceWhenReady = false;         // Goes first into the bundle of the cycle in which it becomes ready.
};

// A list of the scheduler's nodes, linked through the nodes. An ordered insertion goes behind the last node that
// comes before the new one or ranks equal to it, so equal nodes keep their order of arrival.
class SCBundleNodeList {
 public:
  bool Empty() const { return !head_; }
  u32 Count() const { return count_; }
  SCBundleNode* Front() const { return head_; }
  void PushBack(SCBundleNode& node) { InsertAfter(tail_, node); }
  template <class Ranks>  // Ranks(a, b) > 0: a belongs nearer the front.
  void Insert(SCBundleNode& node, Ranks ranks) {
    SCBundleNode* after = tail_;
    while (after && ranks(*after, node) < 0) after = after->prev;
    InsertAfter(after, node);
  }
  void Remove(SCBundleNode& node) {
    (node.prev ? node.prev->next : head_) = node.next;
    (node.next ? node.next->prev : tail_) = node.prev;
    node.prev = node.next = nullptr;
    node.list = nullptr;
    --count_;
  }
  SCBundleNode* PopFront() {
    SCBundleNode* const node = head_;
    if (node) Remove(*node);
    return node;
  }

 private:
  void InsertAfter(SCBundleNode* after, SCBundleNode& node) {
    node.prev = after;
    node.next = after ? after->next : head_;
    (node.next ? node.next->prev : tail_) = &node;
    (after ? after->next : head_) = &node;
    node.list = this;
    ++count_;
  }

  SCBundleNode* head_ = nullptr;
  SCBundleNode* tail_ = nullptr;
  u32 count_ = 0;
};

// Per channel x, y, z, w: the node that owns each register's channel while it still has readers, or null.
using SCChannelOwners = std::array<std::span<SCBundleNode* const>, 4>;

}  // namespace qor::sc
