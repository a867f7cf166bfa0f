// The dependence graph of a block for the bundle scheduler. Every source gets a producer node, also a value from
// outside the block (a live-in node, which counts as scheduled). Edges carry the order that the hardware needs:
// results before their readers, writes of one ordered resource in program order, barriers after clause work.
#include "compiler/core/compiler.h"
#include "compiler/core/hash_table.h"
#include "compiler/grouped/groups/clause_model.h"
#include "compiler/grouped/groups/group_model.h"
#include "compiler/grouped/groups/group_traits.h"
#include "compiler/grouped/schedule/bundle_scheduler.h"
#include "compiler/grouped/target/classic_target.h"
#include "compiler/ir/inst.h"
#include "compiler/ir/reg_types.h"
#include "compiler/ir/unit/block.h"
#include "compiler/ir/unit/shader_unit.h"

namespace qor::sc {
namespace {

std::array<bool, 4> ChannelBytes(ChannelSet channels) {
  return {channels.Has(kX), channels.Has(kY), channels.Has(kZ), channels.Has(kW)};
}

bool IsDeclaration(const SCInst& inst) { return HasGroupTrait(inst.Opcode(), GroupTrait::SpecialLoad); }

bool IsDeclarationOf(const SCInst* inst, std::initializer_list<RegType> types) {
  if (!inst || !IsDeclaration(*inst)) return false;
  for (RegType type : types) {
    if (inst->DstType() == type) return true;
  }
  return false;
}

// The declarations that load an index register, whose own sources the reader waits for too.
constexpr std::initializer_list<RegType> kIndexDeclarations = {
    RegType::ConstIndexed, RegType::OutputIndexed, RegType::SharedIndexed, RegType::InputIndexed, RegType::Ar};

bool WritesSpecialRegister(const SCInst& inst) {
  return inst.DstType() == RegType::Shared || (inst.Has(OpTrait::MoveLike) && inst.DstType() == RegType::SharedIndexed);
}

// Instructions that the scheduler leaves where they are: they take no group.
bool TakesNoNode(const SCInst& inst) {
  // StripBlock leaves instructions in the block by the same test, markers aside, and the two must
  // agree. One that StripBlock detaches but that gets no node here would join no group, and the
  // check at the end of ScheduleBlock, which walks the nodes, would not notice it.
  return inst.IsMarker() || inst.IsPhi() || inst.Is(IrOp::RegisterInput) ||
         (inst.Has(InstFlag::Slotless) && !inst.Has(OpTrait::ExportCollector) && inst.numSrcs == 0);
}

// The type goes into the upper half and the register number into the lower. The number is cut to
// 32 unsigned bits first: a register of -1 gives a lower half of 0xFFFFFFFF, where a direct
// widening would set the upper bits too and blot out the type.
u64 ResourceKey(const SCInst& inst) { return u64(ToUnderlying(inst.DstType())) << 32 | u32(inst.Dst().regNum); }

}  // namespace

// Writes to a resource whose order the program fixes: memories, special registers, kills, fixed registers.
bool WritesOrderedResource(const SCInst& inst) {
  using enum RegType;
  if (!inst.Has(InstFlag::DstIsSymbol)) return false;
  if (inst.Has(OpTrait::ExportCollector) || inst.Has(InstFlag::TargetDstReg) || WritesSpecialRegister(inst)) {
    return true;
  }
  for (RegType type :
       {A, Mfn, Array, Global, Fence, Lds, Gds, TessFactorBuffer, ResourceIndex, Ar, RegType::Uav, ReturnBuffer}) {
    if (inst.DstType() == type) return true;
  }
  return false;
}

SCBundleNode* SCBundleScheduler::NodeOf(const SCInst& inst) const {
  return inst.Id() < nodeOf_.size() ? nodeOf_[inst.Id()] : nullptr;
}

void SCBundleScheduler::ForgetBlockNodes() {
  for (SCBundleNode* node : nodes_) nodeOf_[node->inst->Id()] = nullptr;
  nodes_.clear();
  liveIns_.clear();
}

// The index is the node's place in nodes_, but the push is left to the caller. Two calls without a
// push between them would give two nodes one index, and the producer test in ProducerOf and the
// tables of MarkChainsThatShareARegister rest on it.
SCBundleNode* SCBundleScheduler::MakeNode(SCInst& inst) {
  SCBundleNode* const node = arena_.New<SCBundleNode>(arena_, &inst, nodes_.size());
  node->position = nodes_.size();
  if (inst.Id() >= nodeOf_.size()) nodeOf_.resize(std::max(unit_.NumInstIds(), inst.Id() + 1), nullptr);
  nodeOf_[inst.Id()] = node;
  return node;
}

SCBundleNode* SCBundleScheduler::GetLiveInNode(SCInst& def) {
  for (SCBundleNode* node : liveIns_) {
    if (node->inst == &def) return node;
  }
  SCBundleNode* const node = arena_.New<SCBundleNode>(arena_, &def, liveIns_.size());
  // Cycle 0 lies before a block's first cycle, which ScheduleBlock sets to 1, so the value counts
  // as placed. The node's index comes from liveIns_ and can equal that of a block node; code that
  // compares indexes must tell the two apart.
  node->scheduledCycle = 0;
  liveIns_.push_back(node);
  return node;
}

// The new instruction takes the priorities and program position of `model`, while its unit kind is
// worked out from the instruction itself. No edges are made, so linking the node is left to the
// caller.
SCBundleNode* SCBundleScheduler::NewNodeForInst(SCInst& inst, const SCBundleNode& model, i32 cycle) {
  SCBundleNode* const node = MakeNode(inst);
  node->fetchDepth = model.fetchDepth;
  node->position = model.position;
  node->height = model.height;
  node->depth = model.depth;
  node->relatedCounts = model.relatedCounts;
  node->earliestCycle = cycle;
  node->unitKind = model_.GetUnitKind(inst);
  node->eitherUnit = compiler_.IsOptionEnabled(Option::ScheduleSwapsSlots) && model_.CanUseEitherUnit(inst);
  nodes_.push_back(node);
  model_.AddCounts(*node);
  return node;
}

SCBundleEdge* SCBundleScheduler::NewEdge(SCBundleNode& from, SCBundleNode& to, SCBundleEdgeKind kind, u32 latency) {
  SCBundleEdge* const edge = arena_.New<SCBundleEdge>();
  edge->from = &from;
  edge->to = &to;
  edge->kind = kind;
  edge->latency = latency;
  return edge;
}

SCBundleEdge* SCBundleScheduler::AddEdge(SCBundleNode& from, SCBundleNode& to, SCBundleEdgeKind kind) {
  SCBundleEdge* const edge = NewEdge(from, to, kind, EdgeLatency(*from.inst, *to.inst, kind));
  from.successors.push_back(edge);
  to.predecessors.push_back(edge);
  // ReleaseSuccessors lowers this count once for each edge when the producer is placed. A producer
  // placed already will not do so again, so counting it would leave the node waiting for good.
  if (graphBuilt_ && from.scheduledCycle == SCBundleNode::kUnscheduled) ++to.unscheduledPredecessors;
  return edge;
}

// Later edges move down one place, so both lists keep their order. The counts that AddEdge and
// AddDataEdge raise are not lowered here; a caller that unlinks a node during scheduling has to
// settle unscheduledPredecessors and pendingReaders itself.
void SCBundleScheduler::RemoveEdge(SCBundleEdge* edge) {
  const auto drop = [edge](SCArenaVector<SCBundleEdge*>& edges) {
    for (u32 k = 0; k < edges.size(); ++k) {
      if (edges[k] != edge) continue;
      for (u32 j = k + 1; j < edges.size(); ++j) edges[j - 1] = edges[j];
      edges.pop_back();
      return;
    }
  };
  drop(edge->from->successors);
  drop(edge->to->predecessors);
}

bool SCBundleScheduler::HasEdge(const SCBundleNode& from, const SCBundleNode& to) const {
  for (const SCBundleEdge* edge : from.successors) {
    if (edge->to == &to) return true;
  }
  return false;
}

SCBundleEdge* SCBundleScheduler::AddDataEdge(SCBundleNode& from, SCBundleNode& to, u32 source, u32 subSource,
                                             ChannelSet channels) {
  SCBundleEdge* const edge = AddEdge(from, to, SCBundleEdgeKind::Data);
  edge->source = source;
  edge->subSource = subSource;
  edge->channels = ChannelBytes(channels);
  edge->fromRestartClass = SCClauseModel::RestartsClause(*from.inst);
  if (graphBuilt_) {
    for (u32 channel : channels) ++from.pendingReaders[channel];
  }
  return edge;
}

void SCBundleScheduler::AddFirstSourceEdge(SCBundleNode& node) {
  SCInst* const def = node.inst->GetSrcDef(1);
  SCBundleNode* const producer = def && def->Block() == block_ ? NodeOf(*def) : nullptr;
  if (!producer) return;
  AddDataEdge(*producer, node, 1, 0, node.inst->GetSwizzle(1).ChannelsRead());
}

// An order edge puts the later node at least one cycle on. The other kinds besides data allow the
// same cycle, though ReleaseSuccessors raises a partial write to 1 when the slots would not come
// out in order. For data, the target's fixed latency wins over the cases below it, and 1 is the
// default.
u32 SCBundleScheduler::EdgeLatency(const SCInst& from, const SCInst& to, SCBundleEdgeKind kind) const {
  if (kind == SCBundleEdgeKind::Order) return 1;
  if (kind != SCBundleEdgeKind::Data) return 0;
  SCTargetModel::FixedLatency fixed{};
  if (model_.GetFixedLatency(from, to, fixed)) return u32(fixed);
  if (from.Has(OpTrait::ExportCollector)) return 0;
  if (IsDeclaration(to) && !from.Is(IrOp::FetchDescriptor) && !to.IsIndexRegDst()) return 0;
  if (IsDeclarationOf(&from, {RegType::Kc, RegType::KcAl})) return 0;
  return 1;
}

// A definition that has no node, such as a phi or one no longer live, is treated like a value from
// outside and gets a live-in node. A definition in the block that does not come before the reader
// gives null, so that no edge points backwards and closes a cycle.
SCBundleNode* SCBundleScheduler::ProducerOf(SCInst* def, const SCBundleNode& node) {
  if (!def) return nullptr;
  if (def->Block() == block_ && def->IsLive() && !TakesNoNode(*def)) {
    SCBundleNode* const producer = NodeOf(*def);
    return producer && producer->index < node.index ? producer : nullptr;
  }
  return GetLiveInNode(*def);
}

// Source k of `inst` (j = 0), or source j of the index declaration `inst` that node's instruction reads through its
// source k.
void SCBundleScheduler::AddSourceEdges(SCBundleNode& node, SCInst& inst, u32 k, u32 j) {
  const u32 operand = j == 0 ? k : j;
  SCInst* def = inst.GetSrcDef(operand);
  if (!def) return;
  // The previous value goes first. Merging partial writes into one register as they are placed would let the order
  // go, but that merge is not built: without it an extension placed before its previous value reads nothing.
  if (inst.HasExtraSrc() && operand == inst.numSrcs) {
    SCBundleNode* const producer = ProducerOf(def, node);
    if (producer) {
      AddEdge(*producer, node, SCBundleEdgeKind::PartialWrite)->channels = ChannelBytes(inst.WrittenChannels());
    }
    return;
  }
  if (operand > inst.GetNumFixedSrcs()) {
    if (SCBundleNode* const producer = ProducerOf(def, node)) {
      AddDataEdge(*producer, node, k, j, def->WrittenChannels());
    }
    return;
  }
  ChannelSet read = inst.GetSwizzle(operand).ChannelsRead();
  if (j > 0) read = inst.GetSwizzle(j).ChannelsRead(node.inst->GetSwizzle(k).UsedPositions());
  SCArenaVector<SCBundleEdge*> made(compiler_.PassArena());
  // Walks from the newest partial write to the older ones and credits each channel to the first
  // member that writes it. Say the source reads xy, the definition writes y and its previous value
  // writes xy: the first step meets y and leaves x, the second meets x and ends the walk. Two
  // edges result.
  for (SCInst* member = def; member;) {
    const ChannelSet met = read & member->WrittenChannels();
    if (!met.Empty()) {
      if (SCBundleNode* const producer = ProducerOf(member, node)) {
        // The edge carries every channel that the member writes, not just those met here. In the
        // example the second edge holds xy although x alone is taken from it, so a check that goes
        // by the edge's channels, such as ChainKeepsOneRegister, may see more readers than there
        // are.
        SCBundleEdge* const edge = AddDataEdge(*producer, node, k, j, member->WrittenChannels());
        const bool followsSource =
            IsDeclaration(*member) && member->numSrcs > 0 &&
            !IsDeclarationOf(member, {RegType::ConstIndexed, RegType::InputIndexed, RegType::Kc, RegType::KcAl,
                                      RegType::OutputIndexed, RegType::Ar, RegType::SharedIndexed});
        if (followsSource && !inst.Has(InstFlag::Slotless) && member->GetSrcDef(1)) {
          edge->fromRestartClass = SCClauseModel::RestartsClause(*member->GetSrcDef(1));
        }
        // The newest members may write nothing that is read. The source is then pointed at the
        // first member that does, which changes the instruction itself, not just the graph.
        if (made.empty() && member != def) inst.SetSrcDef(operand, member);
        made.push_back(edge);
      }
      read = read & ~met;
    }
    if (read.Empty() || !member->HasExtraSrc()) break;
    SCInst* const previous = member->GetExtraSrcDef();
    if (!previous || HasGroupTrait(previous->Opcode(), GroupTrait::NoScalarSplit)) break;
    member = previous;
  }
  // The older of two overlapping partial writes goes first.
  for (u32 newer = 0; newer < made.size(); ++newer) {
    // `made` runs from newest to oldest, so the larger index is the older write. In the example
    // above both members write y, and the edge from the older to the newer carries y alone.
    for (u32 older = newer + 1; older < made.size(); ++older) {
      const ChannelSet overlap =
          made[newer]->from->inst->WrittenChannels() & made[older]->from->inst->WrittenChannels();
      if (overlap.Empty()) continue;
      AddEdge(*made[older]->from, *made[newer]->from, SCBundleEdgeKind::PartialWrite)->channels = ChannelBytes(overlap);
    }
  }
}

// Nodes are made in program order and pushed once their source edges are in, so a producer found
// in the block has the lower index. The order pass needs the finished list; the cut into segments
// comes last because its boundary nodes are appended with indexes that no longer follow the
// program.
void SCBundleScheduler::BuildDependenceGraph(SCBlock& block) {
  ForgetBlockNodes();
  block_ = &block;
  graphBuilt_ = false;
  model_.Counts() = {};
  indexSlotCount_ = limits_.indexSlots;
  const bool chainsOrder = !compiler_.IsOptionEnabled(Option::Schedule);
  bool writesOrdered = false;
  SCArenaVector<SCBundleNode*> barriers(compiler_.PassArena());
  SCArenaVector<SCBundleNode*> pinned(compiler_.PassArena());
  SCArenaVector<SCBundleNode*> kills(compiler_.PassArena());
  SCBundleNode* specialWriter = nullptr;

  for (SCInst* inst : block.Insts()) {
    if (!inst->IsLive()) continue;
    if (TakesNoNode(*inst)) {
      // An instruction without a node is never placed, so no placement can give it a register. It
      // gets its number here, unless that is fixed or the scheduler gives out registers in this
      // attempt and the value is not marked KeepGeneral.
      const bool scheduleNames = !inst->Has(InstFlag::KeepGeneral) && compiler_.Attempt().scheduleAllocatesRegisters;
      if (inst->IsFlaggedTypeDst() && !inst->Has(InstFlag::TargetDstReg) && !scheduleNames) {
        inst->Dst().regNum = compiler_.TakeValueRegister();
      }
      continue;
    }
    inst->Clear(InstFlag::GroupStart);
    writesOrdered = writesOrdered || WritesOrderedResource(*inst);
    if (inst->DstType() == RegType::InputIndexed || inst->DstType() == RegType::SharedIndexed) indexSlotCount_ = 1;
    SCBundleNode* const node = MakeNode(*inst);

    bool readsSpecial = false;
    for (u32 k : inst->Srcs()) {
      AddSourceEdges(*node, *inst, k, 0);
      SCInst* const def = inst->GetSrcDef(k);
      if (IsDeclarationOf(def, kIndexDeclarations)) {
        // The reader waits for what feeds the index too. If its source 2 reads a declaration whose
        // source 1 is defined by D, the edge from D to the reader has source 2 and subSource 1.
        for (u32 j : def->Srcs()) AddSourceEdges(*node, *def, k, j);
      }
      readsSpecial = readsSpecial || (def && WritesSpecialRegister(*def));
    }
    // This comes before the update below: an instruction that both reads and writes the special
    // register must wait for the writer before it, not for itself.
    if (readsSpecial && specialWriter) AddEdge(*specialWriter, *node, SCBundleEdgeKind::Special);
    if (WritesSpecialRegister(*inst)) specialWriter = node;

    if (IsIndexedByRegister(InfoOf(inst->DstType()).indexing) && !IsDeclaration(*inst)) {
      SCBundleNode* declaration = nullptr;
      for (const SCBundleEdge* edge : node->predecessors) {
        if (IsDeclarationOf(edge->from->inst, kIndexDeclarations)) {
          declaration = edge->from;
          break;
        }
      }
      // Putting the other producers before the declaration means that, once the index is loaded,
      // the instruction that uses it is not held back by a value still to be placed.
      if (declaration) {
        const u32 count = node->predecessors.size();
        for (u32 e = 0; e < count; ++e) {
          SCBundleNode* const producer = node->predecessors[e]->from;
          if (producer != declaration) AddEdge(*producer, *declaration, SCBundleEdgeKind::Index);
        }
      }
    }
    if (inst->Has(OpTrait::ExportCollector)) barriers.push_back(node);
    if (inst->Has(InstFlag::PinnedDst)) pinned.push_back(node);
    if (IsKill(*inst)) kills.push_back(node);
    if (chainsOrder && !nodes_.empty() && !nodes_.back()->inst->Has(OpTrait::ExportCollector)) {
      AddEdge(*nodes_.back(), *node, SCBundleEdgeKind::Order);
    }
    nodes_.push_back(node);
  }
  if (writesOrdered) AddResourceOrder(barriers, pinned, kills);
  if (!chainsOrder && nodes_.size() >= kSegmentThreshold) SegmentBlock();
}

// Backwards, so that the table holds the next writer of each ordered resource.
void SCBundleScheduler::AddResourceOrder(const SCArenaVector<SCBundleNode*>& barriers,
                                         const SCArenaVector<SCBundleNode*>& pinned,
                                         const SCArenaVector<SCBundleNode*>& kills) {
  SCHashMap<u64, SCInst*> nextWriter(compiler_.PassArena());
  SCArenaVector<SCBundleNode*> laterIndexInputs(compiler_.PassArena());
  SCBundleNode* nextSpecialWriter = nullptr;
  const auto reads = [](const SCInst& reader, const SCInst* def) {
    for (u32 k : reader.Srcs()) {
      if (reader.GetSrcDef(k) == def) return true;
    }
    return false;
  };
  const auto nodeForOrder = [&](SCInst* writer) -> SCBundleNode* {
    // A declaration stands for the instruction that supplies its register.
    if (IsDeclaration(*writer) && writer->DstType() != RegType::Ar && writer->Block() == block_) {
      if (SCInst* const source = writer->GetSrcDef(1); source && NodeOf(*source)) return NodeOf(*source);
    }
    return NodeOf(*writer);
  };

  for (u32 i = nodes_.size(); i-- > 0;) {
    SCBundleNode& node = *nodes_[i];
    SCInst& inst = *node.inst;
    // Take three writers A, B and C of one key. C finds no entry and is stored; B finds C, gets an
    // edge to it and replaces the entry; A then finds B. The order of A and C follows from the two
    // edges. No edge is added where the later writer reads the value or an edge exists already.
    if (WritesOrderedResource(inst)) {
      const u64 key = ResourceKey(inst);
      if (SCInst* const* later = nextWriter.Find(key)) {
        SCInst* target = *later;
        if (IsDeclaration(*target) &&
            (target->GetSrcType(1) == RegType::OutputLoopIndexed || target->GetSrcType(1) == RegType::OutputIndexed) &&
            target->GetSrcDef(1)) {
          target = target->GetSrcDef(1);
          if (target->DstType() == RegType::InputIndexed && target->GetSrcDef(2)) target = target->GetSrcDef(2);
        }
        SCBundleNode* const targetNode = NodeOf(*target);
        if (targetNode && targetNode != &node && !reads(*target, &inst) && !HasEdge(node, *targetNode)) {
          AddEdge(node, *targetNode, SCBundleEdgeKind::Order);
        }
      }
      *nextWriter.Emplace(key, &inst).first = &inst;
    }
    // An index picks its register at run time, so a write to a fixed temporary register goes
    // before all InputIndexed instructions that follow it, whatever its number.
    if (inst.DstType() == RegType::Temp && inst.Has(InstFlag::TargetDstReg)) {
      for (SCBundleNode* later : laterIndexInputs) AddEdge(node, *later, SCBundleEdgeKind::Order);
    }
    if (inst.DstType() == RegType::InputIndexed) laterIndexInputs.push_back(&node);

    for (u32 k : inst.Srcs()) {
      SCInst* def = inst.GetSrcDef(k);
      if (def && IsDeclaration(*def) && def->GetSrcDef(1) && def->GetSrcDef(1)->Is(IrOp::FetchDescriptor)) {
        def = def->GetSrcDef(1);
      }
      if (!def || !WritesOrderedResource(*def)) continue;
      // Going backwards, the table holds the nearest write after this reader, and the reader must
      // go first or it would see the new contents. If the instruction writes the resource itself,
      // the entry is its own, and its edge as a writer covers the later ones.
      SCInst* const* later = nextWriter.Find(ResourceKey(*def));
      if (!later || *later == &inst) continue;
      if (SCBundleNode* const writer = nodeForOrder(*later); writer && writer != &node) {
        AddEdge(node, *writer, SCBundleEdgeKind::Resource);
      }
    }
    const bool restartClass = SCClauseModel::RestartsClause(inst);
    // Only later barriers and pinned instructions: an edge back to an earlier one would close a cycle.
    if (restartClass) {
      for (SCBundleNode* barrier : barriers) {
        if (barrier->index > node.index) AddEdge(node, *barrier, SCBundleEdgeKind::Clause);
      }
    }
    // A kill reaches a kill by itself; what it reads of the special register still keeps the order below.
    if (IsKill(inst)) {
      for (SCBundleNode* later : pinned) {
        if (later->index > node.index) AddEdge(node, *later, SCBundleEdgeKind::Order);
      }
      node.reachesKill = true;
    } else {
      for (const SCBundleEdge* edge : node.successors) node.reachesKill = node.reachesKill || edge->to->reachesKill;
      // Such an instruction waits for all kills in the list, also those later in the program. The
      // flag is needed for that: a node with a path to a kill would close a cycle if it waited for
      // the kill as well.
      if (restartClass && !node.reachesKill) {
        for (SCBundleNode* kill : kills) AddEdge(*kill, node, SCBundleEdgeKind::Resource);
      }
    }
    if (nextSpecialWriter) {
      bool readsSpecial = false;
      for (u32 k = 1; k <= inst.GetNumSrcsBeforeExtra(); ++k) {
        const SCInst* const def = inst.GetSrcDef(k);
        readsSpecial = readsSpecial || (def && WritesSpecialRegister(*def));
      }
      if (WritesSpecialRegister(inst) || readsSpecial) AddEdge(node, *nextSpecialWriter, SCBundleEdgeKind::Special);
    }
    if (WritesSpecialRegister(inst)) nextSpecialWriter = &node;
  }
}

// A block too long to order as a whole is cut into pieces, each closed by an instruction that writes nothing: what a
// piece leaves open waits for its boundary, and the next piece waits for that.
void SCBundleScheduler::SegmentBlock() {
  // The count is taken before boundaries are appended. The division rounds down and the last piece
  // takes the remainder: with pieces of 100, 250 nodes would give two, 0 to 99 and 100 to 249.
  const u32 count = nodes_.size();
  const u32 segments = count / kSegmentSize;
  SCBundleNode* previousBoundary = nullptr;
  u32 first = 0;
  for (u32 segment = 0; segment < segments; ++segment) {
    u32 end = segment + 1 == segments ? count : std::min(count, first + kSegmentSize);
    // A reader of the previous result must not be parted from the instruction that leaves it, so
    // the cut moves on past such readers. This can use up the block before the planned number of
    // pieces is reached, hence the break at the end.
    while (end < count) {
      const SCInst& next = *nodes_[end]->inst;
      bool readsPrevious = false;
      for (u32 k : next.Srcs()) readsPrevious = readsPrevious || next.IsSourceFromPrevious(k);
      if (!readsPrevious) break;
      ++end;
    }
    SCInst* const boundaryInst = SCCreateInst(unit_, IrOp::Undefined);
    boundaryInst->SetOperandReg(0, RegType::Temp, i32(boundaryInst->Id()));
    boundaryInst->mask = ChannelMask::None();
    block_->InsertAfter(nodes_[end - 1]->inst, boundaryInst);
    SCBundleNode* const boundary = MakeNode(*boundaryInst);
    for (u32 i = first; i < end; ++i) {
      SCBundleNode& node = *nodes_[i];
      bool predecessorInside = false, successorInside = false;
      for (const SCBundleEdge* edge : node.predecessors) {
        // A live-in node is numbered in a list of its own, so its index may fall into this range;
        // its cycle of 0 keeps it from being taken for a node of the piece. Boundary nodes have
        // indexes of at least `count` and drop out by the range.
        predecessorInside = predecessorInside || (edge->from->index >= first && edge->from->index < end &&
                                                  edge->from->scheduledCycle == SCBundleNode::kUnscheduled);
      }
      for (const SCBundleEdge* edge : node.successors) {
        successorInside = successorInside || (edge->to->index > i && edge->to->index < end);
      }
      // Edges at the ends of the piece are enough. In a chain A, B, C, A waits for the previous
      // boundary and the new boundary waits for C; B is ordered through them.
      if (previousBoundary && !predecessorInside) AddEdge(*previousBoundary, node, SCBundleEdgeKind::Order);
      if (!successorInside) AddEdge(node, *boundary, SCBundleEdgeKind::Order);
    }
    nodes_.push_back(boundary);
    previousBoundary = boundary;
    first = end;
    if (first >= count) break;
  }
}

// A partial-write chain of the block may keep one register while the scheduler gives registers out: each member then
// writes its channels into the register that already holds the rest. That is sound only where the chain starts in the
// block, does not fork and is read in no other block before its end; a channel that a later member writes again must
// have no reader left but the chain up to that member, or a reader that can take a copy. Any other chain is left to
// the allocator of the whole program.
void SCBundleScheduler::MarkChainsThatShareARegister() {
  const u32 count = nodes_.size();
  SCArenaVector<SCBundleNode*> extension(compiler_.PassArena(), count, nullptr);
  SCArenaVector<u32> extensions(compiler_.PassArena(), count, 0u);
  for (SCBundleNode* node : nodes_) {
    const SCInst* const previous = node->inst->HasExtraSrc() ? node->inst->GetExtraSrcDef() : nullptr;
    SCBundleNode* const producer = previous && previous->Block() == block_ ? NodeOf(*previous) : nullptr;
    if (!producer || producer->inst != previous) continue;
    ++extensions[producer->index];
    extension[producer->index] = node;
  }
  SCArenaVector<SCBundleNode*> chain(compiler_.PassArena());
  for (SCBundleNode* root : nodes_) {
    // A member with a previous value is no root, so a chain that starts in another block is not
    // walked. A count of 0 means that nothing extends the value, and more than 1 that the chain
    // forks at once.
    if (root->inst->HasExtraSrc() || extensions[root->index] != 1) continue;
    chain.clear();
    bool forks = false;
    for (SCBundleNode* member = root; member; member = extension[member->index]) {
      chain.push_back(member);
      forks = forks || extensions[member->index] > 1;
    }
    if (forks || !ChainKeepsOneRegister(chain)) continue;
    for (SCBundleNode* member : chain) member->sharesChainRegister = true;
  }
}

// While the scheduler gives registers, a later member that would write over a channel still to be read waits for
// its reader or, failing that, has the reader read a copy (`CopyValuesForLateReaders`); that serves a reader that
// takes the value through a source of its own.
bool SCBundleScheduler::MayReadThroughCopy(const SCBundleEdge& edge) const {
  const SCInst& reader = *edge.to->inst;
  return compiler_.Attempt().scheduleAllocatesRegisters && edge.subSource == 0 && edge.source >= 1 &&
         edge.source <= reader.GetNumFixedSrcs() && reader.GetSrcDef(edge.source) &&
         reader.GetSrcDef(edge.source)->Block() == block_;
}

bool SCBundleScheduler::ChainKeepsOneRegister(std::span<SCBundleNode* const> chain) const {
  for (u32 i = 0; i < chain.size(); ++i) {
    const SCInst& inst = *chain[i]->inst;
    if (!inst.IsFlaggedTypeDst() || inst.flags.HasAny(InstFlag::KeepGeneral | InstFlag::TargetDstReg) ||
        inst.DstType() != RegType::Temp) {
      return false;
    }
    if (i + 1 < chain.size() && ReadElsewhere(inst)) return false;
  }
  const auto positionOf = [&](const SCBundleNode* node) {
    const auto found = std::find(chain.begin(), chain.end(), node);
    return found == chain.end() ? -1 : i32(found - chain.begin());
  };
  for (u32 i = 0; i < chain.size(); ++i) {
    for (const SCBundleEdge* edge : chain[i]->successors) {
      if (edge->kind != SCBundleEdgeKind::Data) continue;
      for (u32 channel = 0; channel < kNumChannels; ++channel) {
        if (!edge->channels[channel]) continue;
        // Say A writes xy, B writes z and C writes x. For a read of A's x the search stops at C,
        // place 2. Readers B and C pass, as neither comes after the overwriter; a reader outside
        // the chain has place -1 and passes only if it can take a copy. Nothing overwrites y, so
        // that channel sets no condition.
        u32 overwriter = i + 1;
        while (overwriter < chain.size() && !chain[overwriter]->inst->WrittenChannels().Has(channel)) ++overwriter;
        if (overwriter == chain.size()) continue;
        const i32 reader = positionOf(edge->to);
        if ((reader < 0 || u32(reader) > overwriter) && !MayReadThroughCopy(*edge)) return false;
      }
    }
  }
  return true;
}

void SCRegisterWeb::Join(SCBundleNode& member) {
  // Joining twice would count the member's channels twice in writerCounts, while Leave takes them
  // out once.
  if (member.web == this) return;
  if (member.web) member.web->Leave(member);
  member.web = this;
  members.push_back(&member);
  for (u32 channel : member.inst->WrittenChannels()) {
    writtenChannels[channel] = true;
    ++writerCounts[channel];
  }
}

// The channels stay recorded as the web's: a member placed before may still hold them in the web's register.
void SCRegisterWeb::Leave(SCBundleNode& member) {
  if (!members.Remove(&member)) return;
  member.web = nullptr;
  for (u32 channel : member.inst->WrittenChannels()) {
    if (writerCounts[channel] > 0) --writerCounts[channel];
  }
}

// Values that feed the same source of one reader belong in one register, and the work list carries
// this on: if A and B feed one source and B and C another, all three share a web. The chain marks
// decide which partial writes join as well, so they must be made first.
void SCBundleScheduler::BuildRegisterWebs() {
  MarkChainsThatShareARegister();
  SCArenaVector<SCBundleNode*> work(compiler_.PassArena());
  for (SCBundleNode* start : nodes_) {
    const SCInst& inst = *start->inst;
    // Fixed and kept values start no web, but the sibling search below can draw them in, and
    // live-in nodes too. For a live-in with a fixed register, TakeLiveIns then sets the register
    // of its web.
    if (start->web || !inst.IsFlaggedTypeDst() || inst.flags.HasAny(InstFlag::KeepGeneral | InstFlag::TargetDstReg)) {
      continue;
    }
    SCRegisterWeb* const web = arena_.New<SCRegisterWeb>(arena_);
    const auto join = [&](SCBundleNode& member) {
      web->Join(member);
      work.push_back(&member);
    };
    join(*start);
    while (!work.empty()) {
      SCBundleNode* const member = work.pop_back();
      if (member->sharesChainRegister) {
        web->holdsChain = true;
        // Both directions are followed because the walk may enter the chain at a middle member.
        for (const auto* edges : {&member->successors, &member->predecessors}) {
          for (const SCBundleEdge* edge : *edges) {
            SCBundleNode* const other = edge->from == member ? edge->to : edge->from;
            if (edge->kind == SCBundleEdgeKind::PartialWrite && other->sharesChainRegister && !other->web) join(*other);
          }
        }
      }
      for (const SCBundleEdge* edge : member->successors) {
        if (edge->kind != SCBundleEdgeKind::Data) continue;
        for (const SCBundleEdge* sibling : edge->to->predecessors) {
          if (sibling->kind == SCBundleEdgeKind::Data && sibling->source == edge->source &&
              sibling->subSource == edge->subSource && !sibling->from->web) {
            join(*sibling->from);
          }
        }
      }
    }
    // A web of one value ties nothing together, so the node goes back to having none.
    if (web->members.size() == 1) web->Leave(*start);
  }
}

}  // namespace qor::sc
