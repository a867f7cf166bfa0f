// Dominators by Lengauer and Tarjan's method, with path compression, and queries over the finished tree.
#include "compiler/machine/cfg/dominators.h"

#include "common/bits.h"
#include "compiler/core/compiler.h"

namespace qor::sc {
namespace {

DomTreeLinks& LinksOf(SCMachineBlock* block, DomTreeKind kind) {
  return kind == DomTreeKind::Dominators ? block->dom : block->postDom;
}
const DomTreeLinks& LinksOf(const SCMachineBlock* block, DomTreeKind kind) {
  return kind == DomTreeKind::Dominators ? block->dom : block->postDom;
}

// Enough for a block with two edges each way, and some to spare for the roots.
constexpr u32 kStampWordsPerBlock = 10;

uintptr_t Word(const void* address) { return reinterpret_cast<uintptr_t>(address); }

// Calls `take` on each word of the stamp of the tree of `kind`, in order, while it returns true; returns whether every
// call did. The stamp holds what a build reads (the count of blocks, the roots, and both edge lists of every block) and
// the links it leaves, and ends in a null block. Each count and the null block tell what the next word is, so a stamp
// that matches another up to some word also has a word there.
template <typename Take>
bool WalkStamp(const SCCfg& cfg, DomTreeKind kind, Take&& take) {
  const auto takeList = [&](const SCMachineBlock::BlockVector& blocks) {
    if (!take(blocks.size())) return false;
    for (const SCMachineBlock* block : blocks) {
      if (!take(Word(block))) return false;
    }
    return true;
  };
  if (!take(cfg.BlockCount()) || !take(cfg.functions.size())) return false;
  for (const SCFunctionRegion* function : cfg.functions) {
    if (!take(Word(kind == DomTreeKind::Dominators ? function->header : function->exit))) return false;
  }
  for (SCMachineBlock* block : cfg.Blocks()) {
    const DomTreeLinks& links = LinksOf(block, kind);
    if (!take(Word(block)) || !takeList(block->succs) || !takeList(block->preds) || !take(Word(links.parent)) ||
        !take(Word(links.firstChild)) || !take(Word(links.nextSibling))) {
      return false;
    }
  }
  return take(Word(nullptr));
}

// Whether the graph and the links still give `stamp`, word for word. The blocks are taken from the stamp and checked
// against the layout's links one at a time, rather than found by following those links: so the loads of one block do
// not wait for those of the block before it.
bool MatchesStamp(const SCCfg& cfg, DomTreeKind kind, const uintptr_t* at) {
  const auto matchList = [&](const SCMachineBlock::BlockVector& blocks) {
    if (*at++ != blocks.size()) return false;
    for (const SCMachineBlock* block : blocks) {
      if (*at++ != Word(block)) return false;
    }
    return true;
  };
  if (*at++ != cfg.BlockCount() || *at++ != cfg.functions.size()) return false;
  for (const SCFunctionRegion* function : cfg.functions) {
    if (*at++ != Word(kind == DomTreeKind::Dominators ? function->header : function->exit)) return false;
  }
  for (const SCMachineBlock* expected = cfg.Blocks().First();; expected = expected->Next()) {
    const auto* const block = reinterpret_cast<const SCMachineBlock*>(*at++);
    if (block != expected) return false;
    if (!block) return true;
    const DomTreeLinks& links = LinksOf(block, kind);
    if (!matchList(block->succs) || !matchList(block->preds) || *at++ != Word(links.parent) ||
        *at++ != Word(links.firstChild) || *at++ != Word(links.nextSibling)) {
      return false;
    }
  }
}

}  // namespace

// What the last build of a tree saw and made. Its records are in the attempt arena: a query or an order handed out
// stays as it is after a later build.
class SCKeptDomTree {
 public:
  explicit SCKeptDomTree(SCArena& arena) : stamp_(arena) {}

  std::span<SCMachineBlock* const> PostOrder() const { return postOrder_; }
  void SetPostOrder(std::span<SCMachineBlock* const> postOrder) {
    SCMachineBlock** const copy = stamp_.Arena().NewArray<SCMachineBlock*>(postOrder.size());
    std::copy(postOrder.begin(), postOrder.end(), copy);
    postOrder_ = {copy, postOrder.size()};
    query_ = nullptr;
  }

  SCDomTreeQuery& Query(const SCCfg& cfg, DomTreeKind kind) {
    if (!query_) query_ = stamp_.Arena().New<SCDomTreeQuery>(cfg, kind, stamp_.Arena());
    return *query_;
  }

  bool IsCurrent(const SCCfg& cfg, DomTreeKind kind) const {
    return !stamp_.empty() && MatchesStamp(cfg, kind, stamp_.data());
  }

  void Take(const SCCfg& cfg, DomTreeKind kind) {
    stamp_.clear();
    stamp_.reserve(kStampWordsPerBlock * cfg.BlockCount());
    WalkStamp(cfg, kind, [&](uintptr_t word) {
      stamp_.push_back(word);
      return true;
    });
  }

 private:
  SCArenaVector<uintptr_t> stamp_;
  std::span<SCMachineBlock* const> postOrder_;
  SCDomTreeQuery* query_ = nullptr;  // Made when first asked for.
};

namespace {

SCKeptDomTree& BuildTree(SCCfg& cfg, DomTreeKind kind) {
  SCKeptDomTree*& kept = cfg.keptDomTrees[ToUnderlying(kind)];
  const bool current = kept && kept->IsCurrent(cfg, kind);
  if (current && !kCheckedBuild) return *kept;
  const SCMachineDomTreeBuilder tree(cfg, kind);
  tree.WriteLinks();
  if (current) {
    // A checked build makes every kept tree afresh, and what it makes must be what it found.
    const std::span<SCMachineBlock* const> order = tree.GetPostOrder();
    if (!kept->IsCurrent(cfg, kind) || !std::ranges::equal(order, kept->PostOrder())) {
      cfg.Compiler().Fail(SCError::Internal, "a kept dominator tree is stale");
    }
    return *kept;
  }
  if (!kept) kept = cfg.Arena().New<SCKeptDomTree>(cfg.Arena());
  kept->Take(cfg, kind);
  kept->SetPostOrder(tree.GetPostOrder());
  return *kept;
}

}  // namespace

void BuildDominators(SCCfg& cfg) { BuildTree(cfg, DomTreeKind::Dominators); }

void BuildPostDominators(SCCfg& cfg) { BuildTree(cfg, DomTreeKind::PostDominators); }

SCDomTreeView GetDomTree(SCCfg& cfg, DomTreeKind kind) {
  SCKeptDomTree& kept = BuildTree(cfg, kind);
  return {.query = kept.Query(cfg, kind), .postOrder = kept.PostOrder()};
}

namespace {

// A root for each function: its entry for the dominators, its exit for the post-dominators.
std::span<SCMachineBlock* const> RootsOf(const SCCfg& cfg, DomTreeKind kind) {
  const std::span<SCMachineBlock*> roots = cfg.Compiler().PassArena().NewSpan<SCMachineBlock*>(cfg.functions.size());
  for (u32 i = 0; i < roots.size(); ++i) {
    roots[i] = kind == DomTreeKind::Dominators ? cfg.functions[i]->header : cfg.functions[i]->exit;
  }
  return roots;
}

}  // namespace

SCMachineDomTreeBuilder::SCMachineDomTreeBuilder(const SCCfg& cfg, DomTreeKind kind)
    : cfg_(cfg), graph_{kind}, search_(cfg.Compiler().PassArena(), graph_, cfg.BlockCount(), RootsOf(cfg, kind)) {}

void SCMachineDomTreeBuilder::WriteLinks() const {
  const DomTreeKind kind = graph_.kind;
  for (SCMachineBlock* block : cfg_.Blocks()) LinksOf(block, kind) = {};
  search_.ForEachInReverseNumberOrder([&](SCMachineBlock* block, SCMachineBlock* parent) {
    if (!parent) return;
    DomTreeLinks& links = LinksOf(block, kind);
    links.parent = parent;
    links.nextSibling = std::exchange(LinksOf(parent, kind).firstChild, block);
  });
}

SCDomTreeQuery::SCDomTreeQuery(const SCCfg& cfg, DomTreeKind kind)
    : SCDomTreeQuery(cfg, kind, cfg.Compiler().PassArena()) {}

SCDomTreeQuery::SCDomTreeQuery(const SCCfg& cfg, DomTreeKind kind, SCArena& arena)
    : nodes_(arena, cfg.BlockCount()), minima_(arena) {
  Number(cfg, [kind](const SCMachineBlock* block) { return LinksOf(block, kind).parent; });
}

SCDomTreeQuery::SCDomTreeQuery(const SCCfg& cfg, const SCMachineDomTreeBuilder& tree)
    : nodes_(cfg.Compiler().PassArena(), cfg.BlockCount()), minima_(nodes_.Arena()) {
  Number(cfg, [&tree](const SCMachineBlock* block) { return tree.GetIdom(block); });
}

// A block's descendants directly follow it in the preorder. The blocks are looked at once, for their ids and parents;
// the numbering then works on ids alone.
template <typename ParentOf>
void SCDomTreeQuery::Number(const SCCfg& cfg, ParentOf parentOf) {
  struct Children {
    u32 first = kNoBlock;
    u32 next = kNoBlock;  // The parent's next child.
  };
  // The walk keeps its stack and the preorder in plain arrays of a block each: the counts it stores into the nodes
  // would otherwise have the compiler load vector sizes again.
  SCArena& scratch = cfg.Compiler().PassArena();
  SCArenaVector<Children> children(scratch, nodes_.size());
  u32* const open = scratch.Alloc<u32>(nodes_.size());
  u32* const preorder = scratch.Alloc<u32>(nodes_.size());
  Node* const nodes = nodes_.data();
  u32 openCount = 0;
  for (const SCMachineBlock* block : cfg.Blocks()) {
    const u32 id = block->Id();
    Node& node = nodes[id];
    node.parent = parentOf(block);
    if (node.parent) {
      node.parentId = node.parent->Id();
      children[id].next = std::exchange(children[node.parentId].first, id);
    } else {
      open[openCount++] = id;
    }
  }
  u32 count = 0;
  while (openCount != 0) {
    const u32 id = open[--openCount];
    Node& node = nodes[id];
    node.depth = node.parentId != kNoBlock ? nodes[node.parentId].depth + 1 : 0;
    node.preorder = count;
    preorder[count++] = id;
    for (u32 child = children[id].first; child != kNoBlock; child = children[child].next) open[openCount++] = child;
  }
  for (u32 i = count; i-- != 0;) {
    const Node& node = nodes[preorder[i]];
    if (node.parentId != kNoBlock) nodes[node.parentId].descendants += node.descendants + 1;
  }
  rowLength_ = count;
  minima_.append({preorder, count});
}

bool SCDomTreeQuery::Dominates(const SCMachineBlock* a, const SCMachineBlock* b) const {
  return nodes_[b->Id()].preorder - nodes_[a->Id()].preorder <= nodes_[a->Id()].descendants;
}

void SCDomTreeQuery::BuildRangeMinima() {
  const u32 length = rowLength_;
  minima_.resize(size_t{length} * (Log2(length) + 1));
  u32* const minima = minima_.data();
  for (u32 row = 1; row <= Log2(length); ++row) {
    const u32* const halves = minima + (row - 1) * length;
    for (u32 i = 0; i + (1u << row) <= length; ++i) {
      minima[row * length + i] = Shallower(halves[i], halves[i + (1u << (row - 1))]);
    }
  }
}

// Of the blocks after the earlier of the two in the preorder, up to the later, the shallowest is a child of the answer.
SCMachineBlock* SCDomTreeQuery::NearestCommonDominator(SCMachineBlock* a, SCMachineBlock* b) {
  if (!a || a == b) return b;
  if (minima_.size() == rowLength_) BuildRangeMinima();
  const auto [first, last] = std::minmax(nodes_[a->Id()].preorder, nodes_[b->Id()].preorder);
  const u32 level = Log2(last - first);
  const u32* const row = &minima_[level * rowLength_];
  return nodes_[Shallower(row[first + 1], row[last + 1 - (1u << level)])].parent;
}

}  // namespace qor::sc
