// Adjacency lists over a union-find forest. There is no matrix, whose size would be the square of the shader's.
#include "compiler/backend/regalloc/merge/interference_graph.h"

#include <array>
#include <cassert>

namespace qor::sc {

SCInterferenceGraph::SCInterferenceGraph(SCArena& arena, u32 nodeCount)
    : links_(arena.NewSpan<Link>(nodeCount)), nodes_(arena), identity_(arena.NewSpan<u32>(nodeCount)) {
  nodes_.reserve(nodeCount);
  for (u32 i = 0; i < nodeCount; ++i) {
    identity_[i] = i;
    links_[i].parent = i;
    nodes_.push_back({.tuple = identity_.subspan(i, 1), .neighbours = SCArenaVector<u32>(arena)});
  }
}

u32 SCInterferenceGraph::FindAbove(u32 node) {
  while (!IsRoot(node)) node = links_[node].parent = links_[links_[node].parent].parent;
  return node;
}

void SCInterferenceGraph::AddEdge(u32 a, u32 b) {
  if (a == b) return;
  if (SCArenaVector<u32>* const list = ListOf(a)) list->push_back(b);
  if (SCArenaVector<u32>* const list = ListOf(b)) list->push_back(a);
  ++edgeCount_;
}

void SCInterferenceGraph::AddEdgesToSet(u32 node, u32 except, const SCNodeSet& others) {
  if (united_ || !listed_) {
    return AddEdges(node, except, [&](auto add) { others.ForEachMember(add); });
  }
  // Before any union each node is its own root, and no other list is the node's own: its entries can be listed first
  // and the others' after, each list getting them in the order that AddEdges gives.
  const auto isOther = [&](u32 other) { return other != except && other != node; };
  if (IsListed(node)) {
    SCArenaVector<u32>& own = nodes_[node].neighbours;
    own.reserve(own.size() + others.Count());
    others.ForEachMember([&](u32 other) {
      if (isOther(other)) own.push_back(other);
    });
  }
  const std::span<const SCBitVector::Word> listed = std::as_const(*listed_).Words();
  others.ForEachWord([&](u32 word, SCBitVector::Word bits) {
    for (bits &= listed[word]; bits != 0; bits &= bits - 1) {
      const u32 other = word * SCBitVector::kWordBits + u32(std::countr_zero(bits));
      if (isOther(other)) nodes_[other].neighbours.push_back(node);
    }
  });
  edgeCount_ += others.Count() - u32(others.Contains(node)) - u32(except != node && others.Contains(except));
}

bool SCInterferenceGraph::Interfere(u32 a, u32 b) {
  assert(IsListed(Find(a)) && IsListed(Find(b)));
  if (RootOf(a).neighbours.size() > RootOf(b).neighbours.size()) std::swap(a, b);
  const SCArenaVector<u32>& neighbours = RootOf(a).neighbours;
  work_ += neighbours.size();
  return std::any_of(neighbours.begin(), neighbours.end(), [this, root = Find(b)](u32 n) { return Find(n) == root; });
}

void SCInterferenceGraph::SetTuple(std::span<const u32> roots, u32 alignment) {
  for (u32 i = 0; i < roots.size(); ++i) {
    SCInterferenceNode& member = nodes_[roots[i]];
    member.tuple = roots;
    member.tuplePos = i;
    member.alignment = u8(alignment);
  }
}

void SCInterferenceGraph::PinTuple(u32 node) {
  for (const u32 member : RootOf(node).tuple) nodes_[member].pinned = true;
}

bool SCInterferenceGraph::IsTuplePinned(u32 node) {
  const std::span<const u32> tuple = RootOf(node).tuple;
  return std::any_of(tuple.begin(), tuple.end(), [&](u32 member) { return nodes_[member].pinned; });
}

u32 SCInterferenceGraph::UnionNodes(u32 a, u32 b) {
  if (a == b) return a;
  assert(IsListed(a) && IsListed(b));
  const auto [low, high] = std::minmax(a, b);
  SCInterferenceNode& root = nodes_[low];
  SCInterferenceNode& other = nodes_[high];
  if (root.neighbours.size() < other.neighbours.size()) root.neighbours.swap(other.neighbours);
  root.neighbours.append(other.neighbours);
  other.neighbours.clear();
  root.pinned |= other.pinned;
  united_ = true;
  return links_[high].parent = low;
}

// The excluded roots lose their registers for the walk, which then has no test to mispredict but the register's range.
void SCInterferenceGraph::CollectNeighbourRegisters(u32 root, std::span<const u32> exclude, SCBitVector& registers) {
  assert(IsListed(root));
  work_ += nodes_[root].neighbours.size();
  std::array<i32, kMaxExcluded> hidden;
  assert(exclude.size() <= hidden.size());
  for (u32 i = 0; i < exclude.size(); ++i) {
    if (exclude[i] >= size() || !IsRoot(exclude[i])) continue;
    hidden[i] = std::exchange(links_[exclude[i]].reg, kNoReg);
  }
  for (const u32 neighbour : nodes_[root].neighbours) {
    const u32 reg = u32(links_[Find(neighbour)].reg);
    if (reg < registers.size()) registers.Set(reg);
  }
  for (u32 i = u32(exclude.size()); i-- > 0;) {
    if (exclude[i] >= size() || !IsRoot(exclude[i])) continue;
    links_[exclude[i]].reg = hidden[i];
  }
}

void SCInterferenceGraph::RemoveRepeatedNeighbours() {
  SCArenaVector<u32> lastSeenBy(Arena(), size(), size());
  for (u32 i = 0; i < size(); ++i) {
    lastSeenBy[i] = i;
    for (u32& neighbour : nodes_[i].neighbours) neighbour = Find(neighbour);
    nodes_[i].neighbours.RemoveIf([&](u32 neighbour) { return std::exchange(lastSeenBy[neighbour], i) == i; });
  }
}

// Takes out the roots with fewer than k neighbours left, and raises k only when there is none.
SCArenaVector<u32> SCInterferenceGraph::SimplifyOrder() {
  SCArenaVector<u32> degrees(Arena(), size()), waiting(Arena()), order(Arena());
  for (u32 i = 0; i < size(); ++i) {
    if (!IsRoot(i) || links_[i].reg >= 0) continue;
    degrees[i] = nodes_[i].neighbours.size();
    waiting.push_back(i);
  }
  SCBitVector taken(Arena(), size());
  for (u32 k = 1, done = 0; !waiting.empty(); ++k) {
    const auto takeIfLow = [&](u32 node) {
      if (degrees[node] < k && taken.Insert(node)) order.push_back(node);
    };
    for (const u32 node : waiting) takeIfLow(node);
    for (; done < order.size(); ++done) {
      for (const u32 neighbour : nodes_[order[done]].neighbours) {
        if (degrees[neighbour] == 0) continue;
        --degrees[neighbour];
        takeIfLow(neighbour);
      }
    }
    waiting.RemoveIf([&](u32 node) { return taken.Test(node); });
  }
  return order;
}

void SCInterferenceGraph::Colour(u32 limit, std::span<const SCArenaVector<u32>> preferences) {
  assert(!listed_);
  RemoveRepeatedNeighbours();
  const SCArenaVector<u32> order = SimplifyOrder();
  SCBitVector used(Arena(), limit);
  for (const u32 node : Reversed(order)) {
    used.ClearAll();
    CollectNeighbourRegisters(node, {}, used);
    u32 reg = used.FindFirstClear();
    for (const u32 partner : node < preferences.size() ? preferences[node] : std::span<const u32>()) {
      const u32 wanted = u32(RegOf(partner));
      if (wanted >= limit || used.Test(wanted)) continue;
      reg = wanted;
      break;
    }
    links_[node].reg = reg == SCBitVector::kNone ? kNoReg : i32(reg);
  }
}

}  // namespace qor::sc
