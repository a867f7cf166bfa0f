// Immediate dominators by Lengauer and Tarjan's method, with path compression, over any graph of blocks: the machine
// graph and the middle IR's blocks both give their trees through it. A graph describes itself by a policy:
//
//   using Block = ...;
//   u32 Id(const Block*) const;            below the id count that the search is made for
//   Range Succs(const Block*) const;       of Block*; a null entry is skipped
//   Range Preds(const Block*) const;
#pragma once

#include <span>

#include "compiler/core/arena_vector.h"

namespace qor::sc {

template <typename Graph>
class SCDominatorSearch {
 public:
  using Block = typename Graph::Block;

  // Numbers what each root reaches, depth first, a root before what it reaches and each search after those of the
  // roots before it; a root that an earlier search reached is numbered again. The storage is in the arena.
  SCDominatorSearch(SCArena& arena, const Graph& graph, u32 idCount, std::span<Block* const> roots)
      : graph_(graph), numbers_(arena, idCount), postOrder_(arena) {
    // Every block once, a root again where an earlier search reached it, and the virtual root.
    const u32 mostVertices = idCount + u32(roots.size()) + 1;
    Vertex* const vertices = arena.Alloc<Vertex>(mostVertices);
    path_ = arena.Alloc<u32>(mostVertices);
    postOrder_.reserve(idCount);
    new (vertices + kVirtualRoot) Vertex{};
    u32 count = kVirtualRoot + 1;
    for (Block* const root : roots) count = NumberFrom(vertices, root, count);
    vertices_ = {vertices, count};
    FindSemidominators();
    for (Vertex& vertex : vertices_) {
      if (vertex.idom != vertex.semi) vertex.idom = vertices_[vertex.idom].idom;
    }
  }

  bool IsReached(const Block* block) const { return numbers_[graph_.Id(block)] != kVirtualRoot; }
  // Null for a root and for a block that no root reaches.
  Block* GetIdom(const Block* block) const { return vertices_[vertices_[numbers_[graph_.Id(block)]].idom].block; }
  // The reached blocks, each after those that the search reached through it.
  std::span<Block* const> GetPostOrder() const { return postOrder_; }
  u32 GetNumVertices() const { return u32(vertices_.size()) - 1; }

  // Each reached block with its immediate dominator (null for a root), in the order of their numbers.
  template <typename Visit>
  void ForEachInNumberOrder(Visit visit) const {
    for (const Vertex& vertex : vertices_.subspan(1)) visit(vertex.block, vertices_[vertex.idom].block);
  }
  // The same, from the last number to the first.
  template <typename Visit>
  void ForEachInReverseNumberOrder(Visit visit) const {
    for (u32 number = u32(vertices_.size()); --number != kVirtualRoot;) {
      visit(vertices_[number].block, vertices_[vertices_[number].idom].block);
    }
  }

 private:
  // Vertex 0 is the parent of all roots.
  static constexpr u32 kVirtualRoot = 0;
  struct Vertex {
    Block* block;
    u32 parent, semi, label;
    u32 ancestor, idom, bucket, nextInBucket;
  };

  // The search and Eval below work through plain pointers into storage that is large enough already: with vectors,
  // each count that they store would have the compiler load the vectors' sizes again.
  u32 NumberFrom(Vertex* vertices, Block* root, u32 count) {
    u32* const numbers = numbers_.data();
    u32* const tried = path_;  // How many successors of each open vertex have been tried.
    u32 depth = 0;
    const auto enter = [&](Block* block, u32 parent) {
      const u32 number = numbers[graph_.Id(block)] = count++;
      new (vertices + number) Vertex{.block = block, .parent = parent, .semi = number, .label = number};
      tried[depth++] = 0;
      return number;
    };

    for (u32 current = enter(root, kVirtualRoot); current != kVirtualRoot;) {
      Block* const block = vertices[current].block;
      const auto& succs = graph_.Succs(block);
      if (u32& next = tried[depth - 1]; next < succs.size()) {
        Block* const succ = succs[next++];
        if (succ && numbers[graph_.Id(succ)] == kVirtualRoot) current = enter(succ, current);
      } else {
        postOrder_.push_back(block);
        --depth;
        current = vertices[current].parent;
      }
    }
    return count;
  }

  // Leaves in `idom` either the immediate dominator or a vertex that has the same one.
  void FindSemidominators() {
    for (u32 number = u32(vertices_.size()) - 1; number != kVirtualRoot; --number) {
      Vertex& vertex = vertices_[number];
      vertex.semi = vertex.parent;
      for (const Block* pred : graph_.Preds(vertex.block)) {
        if (pred && IsReached(pred)) {
          vertex.semi = std::min(vertex.semi, vertices_[Eval(numbers_[graph_.Id(pred)])].semi);
        }
      }
      vertex.nextInBucket = std::exchange(vertices_[vertex.semi].bucket, number);
      vertex.ancestor = vertex.parent;

      for (u32 waiting = std::exchange(vertices_[vertex.parent].bucket, 0); waiting != 0;) {
        const u32 lowest = Eval(waiting);
        vertices_[waiting].idom = vertices_[lowest].semi < vertices_[waiting].semi ? lowest : vertex.parent;
        waiting = vertices_[waiting].nextInBucket;
      }
    }
  }

  // The vertex with the lowest semidominator on the way up from `number`, among those linked so far.
  u32 Eval(u32 number) {
    Vertex* const vertices = vertices_.data();
    u32* const path = path_;
    u32 depth = 0;
    for (u32 v = number; vertices[vertices[v].ancestor].ancestor != 0; v = vertices[v].ancestor) path[depth++] = v;
    while (depth != 0) {
      Vertex& vertex = vertices[path[--depth]];
      const Vertex& ancestor = vertices[vertex.ancestor];
      if (vertices[ancestor.label].semi < vertices[vertex.label].semi) vertex.label = ancestor.label;
      vertex.ancestor = ancestor.ancestor;
    }
    return vertices[number].label;
  }

  const Graph& graph_;
  std::span<Vertex> vertices_;
  SCArenaVector<u32> numbers_;  // By block id; kVirtualRoot for a block that no root reached.
  SCArenaVector<Block*> postOrder_;
  u32* path_;  // Scratch room for the search and for Eval, a vertex each.
};

}  // namespace qor::sc
