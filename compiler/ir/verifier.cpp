// Checks the invariants of the middle IR.
#include "compiler/ir/verifier.h"

#include <algorithm>
#include <vector>

#include "compiler/ir/printer.h"
#include "compiler/ir/unit/shader_unit.h"

namespace qor::sc {
namespace {

// Dominance by an algorithm of its own, so that a fault in the compiler's tree shows.
class Dominance {
 public:
  // The steps depend on each other: dominators are found by comparing post-order numbers, and the
  // tree is numbered from the dominators. The entry finishes last, so it is the last node and has
  // the highest number.
  explicit Dominance(const SCShaderUnit& unit) : number_(unit.NumBlockIds(), kUnreached) {
    NumberInPostOrder(unit.Entry());
    FindImmediateDominators();
    NumberTree();
  }

  bool IsReached(const SCBlock* block) const { return number_[block->Id()] != kUnreached; }

  // Each subtree occupies a contiguous run of tree numbers that starts at its root. If `a` has
  // number 3 and size 4, it dominates numbers 3 to 6, itself included. For a `b` at 2 the unsigned
  // difference wraps to a huge value, and the test fails.
  bool Dominates(const SCBlock* a, const SCBlock* b) const {
    // An unreached block counts as dominated by every block, but dominates no reached one.
    if (!IsReached(a) || !IsReached(b)) return !IsReached(b);
    const Node& outer = nodes_[number_[a->Id()]];
    return nodes_[number_[b->Id()]].treeNumber - outer.treeNumber < outer.treeSize;
  }

 private:
  static constexpr u32 kUnreached = UINT32_MAX;

  // Nodes are indexed by post-order number, and `idom` is such an index too. The entry keeps
  // kUnreached there, because it has no dominator above it.
  struct Node {
    const SCBlock* block;
    u32 idom = kUnreached;
    u32 treeSize = 1;
    u32 treeNumber = 0;
    // The total size of the child subtrees numbered so far, which is the offset of the next child.
    u32 numberedBelow = 0;
  };

  void NumberInPostOrder(const SCBlock* entry) {
    std::vector<std::pair<const SCBlock*, u32>> stack{{entry, 0}};
    // A provisional number marks the block as reached while it is on the stack, so a back edge
    // does not push it again. The final number replaces it once all successors are done.
    number_[entry->Id()] = 0;
    while (!stack.empty()) {
      // These references go stale when the stack grows, so `nextSucc` is advanced before a
      // successor is pushed, and neither is used after that.
      auto& [block, nextSucc] = stack.back();
      if (const SCBlock* const succ = block->GetSucc(nextSucc++); !succ) {
        number_[block->Id()] = u32(nodes_.size());
        nodes_.push_back({block});
        stack.pop_back();
      } else if (!IsReached(succ)) {
        number_[succ->Id()] = 0;
        stack.emplace_back(succ, 0);
      }
    }
  }

  // The control flow is structured, so back edges change nothing and one sweep is enough.
  void FindImmediateDominators() {
    // The decrement in the condition skips the entry at the last index. Going from high to low is
    // reverse post-order, so the predecessors that are not on back edges have their dominators by
    // the time they are needed.
    for (u32 n = u32(nodes_.size()) - 1; n-- > 0;) {
      u32& idom = nodes_[n].idom;
      for (const SCBlock* const pred : Reversed(nodes_[n].block->preds)) {
        u32 other = number_[pred->Id()];
        // A predecessor numbered no higher than the block lies on a back edge, or is the block
        // itself, and has no dominator yet.
        if (other == kUnreached || other <= n) continue;
        if (idom == kUnreached) idom = other;
        // Both indices climb the tree until they meet. In a diamond with the entry at 3, the arms
        // at 2 and 1 and the join at 0, both arms climb to 3, which becomes the join's dominator.
        // The entry has the highest number, so it is never the one that has to climb.
        while (idom != other) {
          // A reference to whichever variable is smaller, so the assignment moves either the
          // node's own `idom` or the local `other`.
          u32& lower = idom < other ? idom : other;
          lower = nodes_[lower].idom;
        }
      }
    }
  }

  void NumberTree() {
    // A dominator has a higher number than the blocks below it, so in ascending order each size is
    // complete before it is added to the parent. The entry is left out, as it has no parent.
    for (const Node& node : std::span(nodes_).first(nodes_.size() - 1)) nodes_[node.idom].treeSize += node.treeSize;
    for (u32 n = u32(nodes_.size()) - 1; n-- > 0;) {
      Node& parent = nodes_[nodes_[n].idom];
      // Descending order numbers parents first. Under a parent numbered 5, a first child with a
      // subtree of size 3 gets 6, and the next child gets 5 + 1 + 3 = 9.
      nodes_[n].treeNumber = parent.treeNumber + 1 + parent.numberedBelow;
      parent.numberedBelow += nodes_[n].treeSize;
    }
  }

  std::vector<u32> number_;  // By block id.
  std::vector<Node> nodes_;
};

// The block that closes the construct which this one opens, or null.
const SCBlock* FooterOf(const SCBlock* block) {
  if (const auto* const header = block->As<SCIfHeaderBlock>()) return header->footer;
  // A loop closes at its post-loop footer, not at `footer`, which lies within the construct.
  if (const auto* const header = block->As<SCLoopHeaderBlock>()) return header->postLoopFooter;
  if (const auto* const header = block->As<SCJumpTableBlock>()) return header->footer;
  return nullptr;
}

// The way back from a footer, with which CheckNesting confirms that both ends name each other.
// Null for other kinds of block, which makes that comparison fail.
const SCBlock* HeaderOf(const SCBlock* block) {
  if (const auto* const footer = block->As<SCIfFooterBlock>()) return footer->header;
  if (const auto* const footer = block->As<SCLoopFooterBlock>()) return footer->header;
  if (const auto* const footer = block->As<SCJumpTableFooterBlock>()) return footer->header;
  return nullptr;
}

class Verifier {
 public:
  explicit Verifier(const SCShaderUnit& unit) : unit_(unit), order_(unit.NumInstIds(), 0) {}

  std::string Run() {
    // The order matters, as later checks follow links that earlier ones have verified: the
    // dominance walk needs sound edges, and CheckDefs needs the positions that CheckInsts fills
    // in. After a fault the remaining checks are skipped.
    for (const auto check :
         {&Verifier::CheckEdges, &Verifier::CheckKinds, &Verifier::CheckNesting, &Verifier::CheckInsts,
          &Verifier::CheckDefs, &Verifier::CheckUses, &Verifier::CheckGroups}) {
      if (fault_.empty()) (this->*check)();
    }
    return fault_;
  }

 private:
  // Keeps only the first fault and does not stop the caller, so a check that would go on to follow
  // a bad pointer has to return by itself.
  void Require(bool holds, const SCBlock* block, const char* fault) {
    if (!holds && fault_.empty())
      fault_ = std::string(fault) + ": B" + std::to_string(block->Id()) + " " + block->GetKindName();
  }

  void Require(bool holds, const SCInst* inst, const char* fault) {
    if (!holds && fault_.empty()) fault_ = std::string(fault) + ": " + PrintInst(inst);
  }

  template <typename Visit>
  void ForEachInst(Visit visit) {
    for (const SCBlock* const block : unit_.Blocks()) {
      for (const SCInst* const inst : block->Insts()) visit(inst);
    }
  }

  // An edge is recorded once at each end, so that the index of a predecessor names one source of each phi.
  void CheckEdges() {
    Require(unit_.Blocks().First() == unit_.Entry(), unit_.Entry(), "the entry block is not the first");
    Require(unit_.Entry()->preds.empty(), unit_.Entry(), "the entry block has a predecessor");
    for (SCBlock* const block : unit_.Blocks()) {
      for (const SCBlock* const succ : block->succs) {
        Require(succ && !succ->IsRemoved(), block, "a successor was removed");
        // Without this return, the next line would dereference a successor that may be null.
        if (!fault_.empty()) return;
        Require(succ->preds.Contains(block), block, "a successor does not know its predecessor");
      }
      for (const SCBlock* const pred : block->preds) {
        Require(pred && !pred->IsRemoved(), block, "a predecessor was removed");
        if (!fault_.empty()) return;
        Require(pred->succs.Contains(block), block, "a predecessor does not know its successor");
      }
      // Together with the two loops above, this makes each edge appear exactly once at both ends.
      // The pointers have been checked by now, so HasRepeats can read their ids.
      Require(!HasRepeats(block->succs) && !HasRepeats(block->preds), block, "an edge is recorded twice");
    }
  }

  // By id, so that a join of many breaks costs no more than sorting its edges.
  static bool HasRepeats(const SCArenaVector<SCBlock*>& edges) {
    std::vector<u32> ids;
    ids.reserve(edges.size());
    for (const SCBlock* const block : edges) ids.push_back(block->Id());
    std::sort(ids.begin(), ids.end());
    // Sorting brings equal ids together: 4, 7, 4 becomes 4, 4, 7, and the neighbours match.
    return std::adjacent_find(ids.begin(), ids.end()) != ids.end();
  }

  // The links between the blocks of one construct, and between calls and subroutines, agree with each other.
  void CheckKinds() {
    for (SCBlock* const block : unit_.Blocks()) {
      if (const auto* const loop = block->As<SCLoopHeaderBlock>()) {
        Require(IsIn(loop->control, block), block, "the loop has no control instruction");
        Require(loop->footer && loop->footer->header == loop, block, "the loop footer belongs to another loop");
        Require(loop->postLoopFooter && loop->postLoopFooter->header == loop, block,
                "the post-loop footer belongs to another loop");
      } else if (const auto* const footer = block->As<SCLoopFooterBlock>()) {
        Require(footer->header && !footer->header->IsRemoved(), block, "the footer's loop was removed");
      } else if (const auto* const jump = block->As<SCLoopJumpBlock>()) {
        Require(jump->header && !jump->header->IsRemoved(), block, "the loop that it leaves was removed");
      } else if (const auto* const table = block->As<SCJumpTableBlock>()) {
        // Case values and successors are parallel arrays, one value for each edge.
        Require(table->caseValues.size() == table->succs.size(), block, "a case value is missing or left over");
        Require(!table->selector || IsIn(table->selector, block), block, "the selector is elsewhere");
      } else if (SCCallBlock* const call = block->As<SCCallBlock>()) {
        // A call may have no callee, but one that it names must list it among its callers. The
        // branch for subroutine entries checks the opposite direction.
        Require(!call->callee || (!call->callee->IsRemoved() && call->callee->callers.Contains(call)), block,
                "the subroutine does not know the call");
      } else if (const auto* const entry = block->As<SCSubrEntryBlock>()) {
        Require(entry->exit && entry->exit->entry == entry, block, "the subroutine's exit belongs to another");
        for (const SCCallBlock* const call : entry->callers) {
          Require(!call->IsRemoved() && call->callee == entry, block, "a call of the subroutine was removed");
        }
      }
    }
  }

  // False for null as well, so callers need no test of their own where the instruction is
  // mandatory.
  static bool IsIn(const SCInst* inst, const SCBlock* block) {
    return inst && inst->IsLive() && inst->Block() == block;
  }

  // A footer that nothing reaches may have been removed.
  void CheckNesting() {
    // The footers still expected, innermost last. Since only the top is ever popped, constructs
    // must close in the reverse of the order in which they opened.
    std::vector<const SCBlock*> open;
    for (const SCBlock* const block : unit_.Blocks()) {
      // A footer that comes too early does not match the top and is not popped later. With A
      // opened before B, meeting A first leaves it on the stack, and the check after the loop
      // reports it.
      if (!open.empty() && open.back() == block) open.pop_back();
      const SCBlock* const footer = FooterOf(block);
      // A removed footer never turns up in the block list, so pushing it would leave the stack
      // blocked.
      if (footer && !footer->IsRemoved()) {
        Require(HeaderOf(footer) == block, block, "the footer belongs to another header");
        open.push_back(footer);
      }
      if (const auto* const header = block->As<SCIfHeaderBlock>()) {
        Require(IsIn(header->condition, block), block, "the if has no condition");
        Require(
            header->succs.size() == 2 && header->succs[0] == header->thenBlock && header->succs[1] == header->elseBlock,
            block, "the if does not lead to its then-arm and its else-arm, in this order");
        Require(block->Next() == header->thenBlock, block, "the then-arm does not follow the if");
      }
    }
    if (!open.empty()) Require(false, open.back(), "the footer is out of place");
  }

  void CheckInsts() {
    // Incremented before use, so positions start at 1 and 0 is left to mean that an instruction is
    // in no block.
    u32 position = 0;
    for (const SCBlock* const block : unit_.Blocks()) {
      Require(block->BeginMarker()->Is(IrOp::BlockBegin) && block->EndMarker()->Is(IrOp::BlockEnd), block,
              "a marker is missing");
      for (const SCInst* const inst : block->Insts()) {
        order_[inst->Id()] = ++position;
        Require(inst->IsLive() && !inst->IsMarker(), inst, "a removed instruction or a marker is in the list");
        Require(inst->Block() == block, inst, "the instruction names another block");
        // A lower bound only. An instruction with two fixed sources and an extra one needs at
        // least three, while one with variable sources needs just the extra, if it has it.
        Require(inst->numSrcs >= (inst->Has(OpTrait::VariableSrcs) ? 0 : inst->GetNumFixedSrcs()) + inst->HasExtraSrc(),
                inst, "a source is missing");
      }
    }
  }

  // Where values enter and leave subroutines, the edges do not tell the whole story.
  void CheckDefs() {
    if (!unit_.IsSsaForm()) return;
    // One subroutine entry anywhere turns off the dominance test for the whole unit; missing and
    // removed definitions are still reported.
    const bool hasCalls = std::any_of(unit_.Blocks().begin(), unit_.Blocks().end(),
                                      [](const SCBlock* block) { return block->IsSubrEntry(); });
    const Dominance dominance(unit_);
    ForEachInst([&](const SCInst* inst) {
      // Code that the entry does not reach is not checked, as dominance says nothing useful about
      // it.
      if (!dominance.IsReached(inst->Block())) return;
      // A phi at a subroutine's entry is exempt from having one source for each predecessor.
      const bool followsEdges = inst->IsPhi() && !inst->Block()->IsSubrEntry();
      Require(!followsEdges || inst->GetNumSrcsBeforeExtra() == inst->Block()->preds.size(), inst,
              "the phi does not match the predecessors");
      for (const u32 k : inst->Srcs()) {
        const SCInst* const def = inst->GetSrcDef(k);
        if (!def) {
          Require(!NeedsDef(inst, k), inst, "a source has no definition");
        } else if (order_[def->Id()] == 0) {
          Require(false, inst, "a source's definition was removed");
        } else if (!hasCalls) {
          Require(Reaches(dominance, def, inst, k), inst, "a source's definition does not dominate it");
        }
      }
    });
  }

  // A definition may be absent for variable sources, for an extra source past the fixed ones, and
  // for a source that reads no register channel.
  static bool NeedsDef(const SCInst* inst, u32 k) {
    return !inst->Has(OpTrait::VariableSrcs) && k <= inst->GetNumFixedSrcs() && !inst->GetSrcRegChannelsRead(k).Empty();
  }

  bool Reaches(const Dominance& dominance, const SCInst* def, const SCInst* user, u32 k) const {
    if (user->IsPhi()) {
      // A phi reads its value at the end of the matching predecessor, so a loop phi may take a
      // value defined further down in the loop. Sources count from 1 and predecessors from 0. The
      // extra source has no predecessor and passes.
      const SCBlock* const pred = k <= user->GetNumSrcsBeforeExtra() ? user->Block()->GetPred(k - 1) : nullptr;
      return !pred || dominance.Dominates(def->Block(), pred);
    }
    // Strictly earlier, so an instruction other than a phi cannot read its own result.
    if (def->Block() == user->Block()) return order_[def->Id()] < order_[user->Id()];
    return dominance.Dominates(def->Block(), user->Block());
  }

  // A use count that is too high only keeps dead code, so it passes.
  void CheckUses() {
    if (!unit_.IsSsaForm() || !unit_.KeepsUses()) return;
    // The sum of hashed user ids does not depend on order, so it can be compared with the user
    // list without sorting either. An instruction that reads a value through two sources counts
    // twice in both fields, and must be listed twice.
    struct Recount {
      u32 uses = 0;
      u64 fingerprint = 0;
    };
    std::vector<Recount> recounts(unit_.NumInstIds());
    ForEachInst([&](const SCInst* inst) {
      for (const u32 k : inst->Srcs()) {
        if (const SCInst* const def = inst->GetSrcDef(k)) {
          ++recounts[def->Id()].uses;
          recounts[def->Id()].fingerprint += SCHashU32(inst->Id());
        }
      }
    });
    // A second pass, because a count is final only after every instruction has been seen: a phi
    // can use a value that is defined later.
    ForEachInst([&](const SCInst* inst) {
      const Recount& recount = recounts[inst->Id()];
      u64 fingerprint = 0;
      for (const SCInst* const user : inst->users) fingerprint += SCHashU32(user->Id());
      Require(inst->users.size() == recount.uses && fingerprint == recount.fingerprint, inst, "the user list is wrong");
      Require(inst->GetUseCount() >= recount.uses, inst, "the use count is too low");
    });
  }

  // The members of a scheduled group read their sources before any of them writes: one that read another member's
  // result would read what the register held before the group. The value that a partial write extends is no read:
  // the channels that it keeps stay in the register.
  void CheckGroups() {
    if (!unit_.IsSsaForm() || !unit_.Has(UnitFlag::BundlesScheduled)) return;
    std::vector<const SCInst*> group;
    for (const SCBlock* const block : unit_.Blocks()) {
      for (const SCInst* const inst : block->Insts()) {
        if (inst->Has(OpTrait::AluClass) || inst->Has(InstFlag::TransPlaced)) group.push_back(inst);
        // The flag ties an instruction to the next one, so the group is complete at the first
        // instruction without it.
        if (inst->Has(InstFlag::JoinNext)) continue;
        CheckGroupReads(group);
        group.clear();
      }
      // A group does not carry over from one block to the next.
      group.clear();
    }
  }

  void CheckGroupReads(const std::vector<const SCInst*>& group) {
    for (const SCInst* const member : group) {
      for (u32 k = 1; k <= member->GetNumSrcsBeforeExtra(); ++k) {
        const SCInst* const def = member->GetSrcDef(k);
        // A null definition never matches, since the group holds only real instructions. A member
        // that names itself is not counted as reading another.
        const bool inGroup = def != member && std::find(group.begin(), group.end(), def) != group.end();
        Require(!inGroup, member, "a member of a group reads the result of another member");
      }
    }
  }

  const SCShaderUnit& unit_;
  std::vector<u32> order_;  // By instruction id; 0 for one that is in no block of the unit.
  std::string fault_;
};

}  // namespace

// An empty string means that no check found a fault. Otherwise the text describes the first fault
// and names its block or prints its instruction.
std::string VerifyUnit(const SCShaderUnit& unit) { return Verifier(unit).Run(); }

}  // namespace qor::sc
