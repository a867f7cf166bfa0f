// The instructions, edges and dominator links of a machine block.
#include "compiler/machine/cfg/cfg.h"

#include <algorithm>

namespace qor::sc {
namespace {

using BlockVector = SCMachineBlock::BlockVector;

// Phi sources have no holes, so for [A, null, B] the answer for B is 1. ReplaceEntry needs the raw
// position instead, 2 here, and therefore uses IndexOf.
i32 IndexSkippingHoles(const BlockVector& blocks, const SCMachineBlock* block) {
  i32 index = 0;
  for (const SCMachineBlock* const entry : blocks) {
    if (entry == block) return index;
    if (entry) ++index;
  }
  return -1;
}

// Overwrites in place, which keeps the order of the edges and so the numbering of phi sources.
// Nothing happens if `old` is not there.
void ReplaceEntry(BlockVector& blocks, SCMachineBlock* old, SCMachineBlock* replacement) {
  if (const i32 index = blocks.IndexOf(old); index >= 0) blocks[u32(index)] = replacement;
}

// The dominator tree, or the post-dominator tree.
struct Tree {
  DomTreeLinks SCMachineBlock::*links;
  BlockVector SCMachineBlock::*inEdges;

  // The link of the parent's chain of children that holds `child`; for null, the link that ends the chain.
  SCMachineBlock*& LinkTo(SCMachineBlock* parent, const SCMachineBlock* child) const {
    // Yields the link itself rather than the block in it, so callers can overwrite it without
    // treating the first child apart from later siblings.
    SCMachineBlock** link = &(parent->*links).firstChild;
    while (*link && *link != child) link = &((*link)->*links).nextSibling;
    return *link;
  }

  // Appends behind the existing children. It does not detach the child from an earlier parent and
  // it clears the sibling link, so a child that is still in a chain must go through MoveUnder.
  void AddChild(SCMachineBlock* parent, SCMachineBlock* child) const {
    (child->*links).parent = parent;
    (child->*links).nextSibling = nullptr;
    if (parent) LinkTo(parent, nullptr) = child;
  }

  void MoveUnder(SCMachineBlock* parent, SCMachineBlock* child) const {
    // The old chain must be closed first, because AddChild clears the sibling link that is needed
    // to close it.
    if (SCMachineBlock* const old = (child->*links).parent) LinkTo(old, child) = (child->*links).nextSibling;
    AddChild(parent, child);
  }

  // Only the place among parent and siblings passes over. The children of `old` stay with it, and
  // its own links keep their former values until the caller resets them.
  void TakePlaceOf(SCMachineBlock* old, SCMachineBlock* replacement) const {
    SCMachineBlock* const parent = (old->*links).parent;
    if (parent) LinkTo(parent, old) = replacement;
    (replacement->*links).parent = parent;
    (replacement->*links).nextSibling = (old->*links).nextSibling;
  }

  // Whether every other edge into `block` comes from below it in the tree, as the back edge of a loop does.
  bool IsOnlyWayIn(const SCMachineBlock* entrance, const SCMachineBlock* block) const {
    // Climbs from each other source until it meets `block`, its parent or the root. A loop's
    // footer climbs to the header and does no harm; a source that reaches the parent first has
    // found a way around `block`.
    for (const SCMachineBlock* other : block->*inEdges) {
      if (other == entrance) continue;
      while (other && other != block && other != (block->*links).parent) other = (other->*links).parent;
      if (other != block) return false;
    }
    return true;
  }

  // `middle` has just been put on the edge between the two.
  void InsertOnEdge(SCMachineBlock* from, SCMachineBlock* middle, SCMachineBlock* to) const {
    if (!(to->*links).parent) return;
    // If A leads to J both directly and through T, splitting the direct edge leaves J under A,
    // since T climbs to A; the new block becomes a leaf under A. If the new block is the only way
    // in, it slips between the two.
    if ((to->*links).parent == from && IsOnlyWayIn(middle, to)) {
      TakePlaceOf(to, middle);
      AddChild(middle, to);
    } else {
      AddChild(from, middle);
    }
  }
};
constexpr Tree kDominators{&SCMachineBlock::dom, &SCMachineBlock::preds};
// Post-dominance is dominance with the edges reversed, so the successors act as incoming edges
// here.
constexpr Tree kPostDominators{&SCMachineBlock::postDom, &SCMachineBlock::succs};

}  // namespace

SCMachineBlock::SCMachineBlock(SCCfg& cfg, u32 id)
    : succs(cfg.Arena()),
      preds(cfg.Arena()),
      secondarySuccs(cfg.Arena()),
      secondaryPreds(cfg.Arena()),
      cfg_(cfg),
      id_(id) {}

SCMachineInst* SCMachineBlock::GetFirstNonPhi() const {
  SCMachineInst* inst = GetFirstInst();
  while (inst && inst->IsPhi()) inst = inst->Next();
  return inst;
}

SCMachineInst* SCMachineBlock::GetFirstAfterEntryPseudos() const {
  SCMachineInst* inst = GetFirstInst();
  while (inst && inst->IsEntryPseudo()) inst = inst->Next();
  return inst;
}

// Walks backwards, so a terminator-like instruction further up does not count. Null when the block
// ends in something else, which InsertBefore then takes as the end.
SCMachineInst* SCMachineBlock::GetFirstTerminator() const {
  SCMachineInst* first = nullptr;
  for (SCMachineInst* inst = GetLastInst(); inst && inst->IsTerminator(); inst = inst->Prev()) first = inst;
  return first;
}

SCMachineInst* SCMachineBlock::GetBranch() const {
  SCMachineInst* const last = GetLastInst();
  return last && last->IsBranch() ? last : nullptr;
}

void SCMachineBlock::InsertBefore(SCMachineInst* where, SCMachineInst* inst) {
  assert(!where || where->block_ == this);
  where ? inst->LinkBefore(where) : insts_.Append(inst);
  inst->block_ = this;
}

void SCMachineBlock::AppendInstsFrom(SCMachineInst* first) {
  if (!first) return;
  // The source list is found through the block of `first`, so the owners may change only after the
  // splice. The loop then runs to the end of this block's list.
  insts_.SpliceTail(first->block_->insts_, first);
  for (SCMachineInst* inst = first; inst; inst = inst->Next()) inst->block_ = this;
}

void SCMachineBlock::AddEdge(SCMachineBlock* to) {
  succs.push_back(to);
  to->preds.push_back(this);
}

void SCMachineBlock::RemoveEdge(SCMachineBlock* to) {
  succs.Remove(to);
  to->preds.Remove(this);
}

i32 SCMachineBlock::FindSuccIndex(const SCMachineBlock* succ) const { return IndexSkippingHoles(succs, succ); }
i32 SCMachineBlock::FindPredIndex(const SCMachineBlock* pred) const { return IndexSkippingHoles(preds, pred); }
i32 SCMachineBlock::FindSecondaryPredIndex(const SCMachineBlock* pred) const {
  return IndexSkippingHoles(secondaryPreds, pred);
}

// Without the edge there is nothing to take from the phis.
void SCMachineBlock::RemoveEdgeAndPhiSrcs(SCMachineBlock* to) {
  // The index must be read before RemoveEdge, which takes this block out of the predecessors it is
  // counted in. The loop relies on the phis standing at the head of `to`.
  const i32 index = to->FindPredIndex(this);
  if (index < 0) return;
  for (SCMachineInst* phi = to->GetFirstInst(); phi && phi->IsPhi(); phi = phi->Next()) phi->RemoveSrc(u32(index));
  RemoveEdge(to);
}

void SCMachineBlock::AddSecondaryEdge(SCMachineBlock* to) {
  if (to->secondaryPreds.Contains(this)) return;
  secondarySuccs.push_back(to);
  to->secondaryPreds.push_back(this);
}

void SCMachineBlock::ReplaceSuccEntry(SCMachineBlock* old, SCMachineBlock* replacement) {
  ReplaceEntry(succs, old, replacement);
}

void SCMachineBlock::ReplacePredEntry(SCMachineBlock* old, SCMachineBlock* replacement) {
  ReplaceEntry(preds, old, replacement);
}

void SCMachineBlock::ReplaceSucc(SCMachineBlock* oldSucc, SCMachineBlock* newSucc) {
  newSucc->preds.push_back(this);
  ReplaceSuccEntry(oldSucc, newSucc);
  oldSucc->preds.Remove(this);
}

void SCMachineBlock::MoveEdgeSource(SCMachineBlock* oldPred, SCMachineBlock* newPred) {
  newPred->succs.push_back(this);
  ReplacePredEntry(oldPred, newPred);
  oldPred->succs.Remove(this);
}

SCMachineBlock* SCMachineBlock::SplitEdge(SCMachineBlock* to, bool placeAfterThis) {
  SCMachineBlock* const middle = placeAfterThis ? cfg_.InsertBlockAfter(this) : cfg_.InsertBlockBefore(to);
  middle->origin = origin;
  // If this block is the exit of its region, an edge out of it already lies outside, so the new
  // block goes to the parent region.
  middle->region = region && region->exit == this ? region->parent : region;
  middle->preds.push_back(this);
  middle->succs.push_back(to);
  // Both entries are replaced in place: the arms of an if keep their order, and the phis of `to`
  // still match their sources by position.
  ReplaceSuccEntry(to, middle);
  to->ReplacePredEntry(this, middle);
  // The edge vectors must already name `middle`, since the tree code walks them and skips it. For
  // the post-dominators the edge is read backwards, hence the swapped ends.
  kDominators.InsertOnEdge(this, middle, to);
  kPostDominators.InsertOnEdge(to, middle, this);
  return middle;
}

bool SCMachineBlock::CanMergeWith(const SCMachineBlock* next) const {
  // The two must be neighbours in the layout, joined by the sole ordinary edge out of one and into
  // the other. The last block of the layout is never absorbed.
  if (!next || !next->Next() || succs.size() != 1 || succs[0] != next || next->preds.size() != 1) return false;
  if (callee || next->callee || loopBody || next->loopBody || GetBranch()) return false;
  if (flags.Has(MachineBlockFlag::WholeQuad) != next->flags.Has(MachineBlockFlag::WholeQuad)) return false;
  // An if's join is its exit; any other region must have an exit that the next block is not.
  return region && region == next->region && region->header != this && region->exit != next &&
         (region->exit || region->IsIf());
}

bool SCMachineBlock::MergeWithNext() {
  SCMachineBlock* const next = Next();
  if (!CanMergeWith(next)) return false;
  AppendInstsFrom(next->GetFirstInst());

  // Taking over the whole vector keeps the order of the successors, and replacing the entries on
  // the other side keeps the phi sources there in step.
  succs = next->succs;
  for (SCMachineBlock* succ : succs) succ->ReplacePredEntry(next, this);
  for (SCMachineBlock* succ : next->secondarySuccs) {
    succ->secondaryPreds.Remove(next);
    AddSecondaryEdge(succ);
  }
  for (SCMachineBlock* pred : next->secondaryPreds) {
    pred->secondarySuccs.Remove(next);
    // A secondary edge from this block to the absorbed one would become an edge to itself, so it
    // is dropped.
    if (pred != this) pred->AddSecondaryEdge(this);
  }

  // In both trees one of the two is the other's only child.
  dom.firstChild = next->dom.firstChild;
  for (SCMachineBlock* child = dom.firstChild; child; child = child->dom.nextSibling) child->dom.parent = this;
  // In the dominator tree the next block hangs under this one, so only its children move up. Here
  // it is the parent, so this block takes its place and keeps its own children.
  kPostDominators.TakePlaceOf(next, this);

  // CanMergeWith made sure that both blocks share one region, so the footer can be set through
  // this block's.
  if (next->IsLoopFooter()) region->As<SCLoopRegion>()->footer = this;
  next->Unlink();
  return true;
}

void SCMachineBlock::RemoveFromCallSites() {
  if (callee) callee->callSites.Remove(this);
}

i32 LoopBodyRecord::FindBlockIndex(const SCMachineBlock* block) const {
  const auto found = std::ranges::find(blocks, block);
  return found == blocks.end() ? -1 : i32(found - blocks.begin());
}

void SCMachineBlock::RemoveFromLoop() {
  if (loopBody) loopBody->blocks.Remove(this);
}

void SCMachineBlock::AddDomChild(SCMachineBlock* parent, SCMachineBlock* child) { kDominators.AddChild(parent, child); }
void SCMachineBlock::AddPostDomChild(SCMachineBlock* parent, SCMachineBlock* child) {
  kPostDominators.AddChild(parent, child);
}
void SCMachineBlock::SetIdom(SCMachineBlock* parent) { kDominators.MoveUnder(parent, this); }
void SCMachineBlock::SetIpdom(SCMachineBlock* parent) { kPostDominators.MoveUnder(parent, this); }

// A mark is the number of the walk that set it, so starting a new walk invalidates the old marks
// without visiting the blocks.
bool SCMachineBlock::IsVisited() const { return visitEpoch_ == cfg_.VisitEpoch(); }
void SCMachineBlock::MarkVisited() { visitEpoch_ = cfg_.VisitEpoch(); }

}  // namespace qor::sc
