// Adjacency lists over disjoint sets of nodes. There is no matrix, whose size would be the square of the shader's.
#include "compiler/backend/regalloc/merge/interference_graph.h"

#include <array>
#include <cassert>

namespace qor::sc {
namespace {

// What a member's link in its set's chain leads to after the last: the chain holds 0 there.
constexpr u32 kEndOfChain = UINT32_MAX;

}  // namespace

SCInterferenceGraph::SCInterferenceGraph(SCArena& arena, u32 nodeCount)
    : links_(arena.NewSpan<Link>(nodeCount)),
      nextMember_(arena.NewSpan<u32>(nodeCount)),
      nodes_(arena),
      identity_(arena.NewSpan<u32>(nodeCount)),
      edges_(arena),
      fixedMask_(arena, nodeCount),
      mergeMask_(arena, nodeCount) {
  nodes_.reserve(nodeCount);
  for (u32 i = 0; i < nodeCount; ++i) {
    identity_[i] = i;
    links_[i].root = i;
    nodes_.push_back({.tuple = identity_.subspan(i, 1), .neighbours = SCArenaVector<u32>(arena)});
  }
}

void SCInterferenceGraph::SetNode(u32 node, SCRegClass regClass, i32 reg) {
  SCInterferenceNode& record = nodes_[node];
  record.regClass = regClass;
  record.size = 1;
  links_[node].reg = reg;
}

void SCInterferenceGraph::SetFixedRegisters(std::span<const i32> regs, u32 count) {
  assert(regs.size() <= size() && count <= regs.size());
  i32 top = kNoReg;
  for (u32 node = 0; node < regs.size(); ++node) {
    const i32 reg = regs[node] >= 0 ? i32(i16(u16(regs[node]))) : regs[node];
    links_[node].reg = reg;
    top = std::max(top, reg);
  }
  fixedCount_ = u32(top + 1);
  for (u32 node = 0; node < count; ++node) fixedMask_.Set(node);
  mergeMask_.ClearAll();
}

void SCInterferenceGraph::AddEdge(u32 a, u32 b) {
  if (a == b) return;
  ++edgeCount_;
  if (!edges_.Insert(EdgeKey(a, b)).second) return;
  if (SCArenaVector<u32>* const list = ListOf(a)) list->push_back(b);
  if (SCArenaVector<u32>* const list = ListOf(b)) list->push_back(a);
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

u32 SCInterferenceGraph::GetTupleMember(u32 node, u32 position) {
  const std::span<const u32> tuple = RootOf(node).tuple;
  assert(position < tuple.size());
  return tuple[position];
}

void SCInterferenceGraph::PinTuple(u32 node) {
  for (const u32 member : RootOf(node).tuple) fixedMask_.Set(member);
}

bool SCInterferenceGraph::IsTuplePinned(u32 node) {
  const std::span<const u32> tuple = RootOf(node).tuple;
  return std::any_of(tuple.begin(), tuple.end(), [&](u32 member) { return fixedMask_.Test(member); });
}

u32 SCInterferenceGraph::UnionNodes(u32 a, u32 b) {
  if (a == b) return a;
  assert(IsRoot(a) && IsRoot(b) && IsListed(a) && IsListed(b));
  const auto [low, high] = std::minmax(a, b);
  SCInterferenceNode& root = nodes_[low];
  SCInterferenceNode& other = nodes_[high];
  if (root.neighbours.size() < other.neighbours.size()) root.neighbours.swap(other.neighbours);
  root.neighbours.append(other.neighbours);
  other.neighbours.clear();
  if (fixedMask_.Test(high)) fixedMask_.Set(low);
  united_ = true;
  // The higher set's members name the lower root from now on, and its chain goes in after the lower root.
  u32 last = high;
  for (u32 member = high; member != kEndOfChain; member = nextMember_[member] - 1) {
    links_[member].root = low;
    last = member;
  }
  nextMember_[last] = nextMember_[low];
  nextMember_[low] = high + 1;
  return low;
}

void SCInterferenceGraph::MergeNeighbours(u32 target, u32 node) {
  const u32 root = Find(target);
  SCArenaVector<u32> moved(Arena());
  moved.swap(nodes_[node].neighbours);
  for (const u32 neighbour : moved) {
    const u32 other = Find(neighbour);
    if (other != root && !Interfere(root, other)) AddEdge(root, other);
  }
}

u32 SCInterferenceGraph::CountClassNeighbours(u32 node) {
  const SCInterferenceNode& root = RootOf(node);
  return u32(std::count_if(root.neighbours.begin(), root.neighbours.end(),
                           [&](u32 neighbour) { return ClassOf(neighbour) == root.regClass; }));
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
  const std::span<SCBitVector::Word> words = registers.Words();
  const u32 limit = registers.size();
  for (const u32 neighbour : nodes_[root].neighbours) {
    const u32 reg = u32(links_[Find(neighbour)].reg);
    if (reg < limit) words[reg / SCBitVector::kWordBits] |= SCBitVector::Word{1} << reg % SCBitVector::kWordBits;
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

// A node met at several definitions, or at a definition and by an edge of its own, came into a list more than once.
void SCInterferenceGraph::KeepEachEdgeOnce(const SCBitVector& lists) {
  SCArenaVector<u32> lastSeenBy(Arena(), size(), size());
  for (const u32 node : lists) {
    nodes_[node].neighbours.RemoveIf([&](u32 neighbour) { return std::exchange(lastSeenBy[neighbour], node) == node; });
    for (const u32 neighbour : nodes_[node].neighbours) edges_.Insert(EdgeKey(node, neighbour));
  }
}

// --- The walk that builds a graph of some lists ---

SCLiveInterference::SCLiveInterference(SCInterferenceGraph& graph)
    : graph_(graph),
      listed_(*graph.listed_),
      live_(graph.Arena(), graph.size()),
      stretchStart_(graph.Arena().NewSpan<u32>(graph.size())),
      log_(graph.Arena()),
      stretches_(graph.Arena()) {
  assert(graph.listed_ && !graph.united_);
}

void SCLiveInterference::Clear() {
  const std::span<const SCBitVector::Word> listed = listed_.Words();
  live_.ForEachWord([&](u32 word, SCBitVector::Word bits) {
    for (bits &= listed[word]; bits != 0; bits &= bits - 1)
      EndStretch(word * SCBitVector::kWordBits + u32(std::countr_zero(bits)));
  });
  live_.Clear();
}

// Before any union each node is its own root, so a listed node's own edges go straight into its list, and the others'
// into the log.
void SCLiveInterference::Define(u32 node, u32 except) {
  log_.push_back({node, except});
  const auto isOther = [&](u32 other) { return other != except && other != node; };
  if (listed_.Test(node)) {
    SCArenaVector<u32>& own = graph_.nodes_[node].neighbours;
    own.reserve(own.size() + live_.Count());
    live_.ForEachMember([&](u32 other) {
      if (isOther(other)) own.push_back(other);
    });
  }
  graph_.edgeCount_ += live_.Count() - u32(live_.Contains(node)) - u32(except != node && live_.Contains(except));
}

void SCLiveInterference::Finish() {
  Clear();
  // Each list grows once, to room for all its stretches; the stretches' starts are no longer needed.
  const std::span<u32> added = stretchStart_;
  for (const Stretch& stretch : stretches_) added[stretch.node] = 0;
  for (const Stretch& stretch : stretches_) added[stretch.node] += stretch.end - stretch.first;
  for (const Stretch& stretch : stretches_) {
    SCArenaVector<u32>& list = graph_.nodes_[stretch.node].neighbours;
    list.reserve(list.size() + std::exchange(added[stretch.node], 0u));
    const u32 start = list.size();
    list.resize(start + stretch.end - stretch.first);
    u32* next = list.data() + start;
    for (const Definition& definition : std::span(log_).subspan(stretch.first, stretch.end - stretch.first)) {
      *next = definition.node;
      next += definition.node != stretch.node && definition.except != stretch.node;
    }
    list.erase(next, list.end());
  }
  graph_.KeepEachEdgeOnce(listed_);
}

// --- The two-class colouring ---

// Each class's k starts above its pinned registers, which no node of the class could take anyway.
std::array<u32, kRegClassCount> SCInterferenceGraph::PinnedTops() const {
  std::array<u32, kRegClassCount> tops{};
  for (u32 node = 0; node < size(); ++node) {
    if (links_[node].reg < 0) continue;
    u32& top = tops[u32(nodes_[node].regClass)];
    top = std::max(top, u32(links_[node].reg) + nodes_[node].size);
  }
  return tops;
}

// The select stack of one class: roots without a register whose degree, in neighbours of the class, is below k go
// onto a worklist, and from it onto the stack, lowering their neighbours' degrees; k rises by one whenever the
// worklist runs dry with roots left.
SCArenaVector<u32> SCInterferenceGraph::SimplifyClass(SCRegClass regClass, u32 k) {
  SCArenaVector<u32> degrees(Arena(), size()), stack(Arena()), worklist(Arena()), waiting(Arena());
  SCBitVector queued(Arena(), size());
  const auto queue = [&](u32 node) {
    if (queued.Insert(node)) worklist.push_back(node);
  };
  for (u32 node = u32(std::max(firstUncoloured_, 0)); node < size(); ++node) {
    if (!IsRoot(node) || links_[node].reg >= 0 || nodes_[node].regClass != regClass) continue;
    degrees[node] = CountClassNeighbours(node);
    if (degrees[node] == 0) {
      queued.Set(node);
      stack.push_back(node);
    } else {
      if (degrees[node] < k) queue(node);
      waiting.push_back(node);
    }
  }
  for (u32 remaining = u32(waiting.size()); remaining != 0;) {
    if (worklist.empty()) {
      ++k;
      for (const u32 node : waiting) {
        if (degrees[node] < k) queue(node);
      }
      continue;
    }
    const u32 node = worklist.back();
    worklist.pop_back();
    stack.push_back(node);
    --remaining;
    for (const u32 neighbour : nodes_[node].neighbours) {
      if (nodes_[neighbour].regClass != regClass || degrees[neighbour] == 0) continue;
      if (--degrees[neighbour] == k - 1) queue(neighbour);
    }
  }
  return stack;
}

// A preferred node's run where it is wholly free, else the lowest free run.
i32 SCInterferenceGraph::SelectRun(u32 node, u32 limit, std::span<const SCArenaVector<u32>> preferences) {
  const SCInterferenceNode& record = nodes_[node];
  SCBitVector used(Arena(), limit);
  for (const u32 neighbour : record.neighbours) {
    const i32 reg = links_[neighbour].reg;
    if (reg < 0 || nodes_[neighbour].regClass != record.regClass) continue;
    used.SetRangeWords(u32(reg), std::min(nodes_[neighbour].size, limit - std::min(u32(reg), limit)));
  }
  for (const u32 partner : node < preferences.size() ? preferences[node] : std::span<const u32>()) {
    const i32 wanted = RegOf(partner);
    if (wanted >= 0 && u32(wanted) + record.size <= limit && used.IsRangeFree(u32(wanted), record.size)) return wanted;
  }
  const std::optional<u32> run = used.FindClearRun(0, record.size, 1);
  return run ? i32(*run) : kNoReg;
}

void SCInterferenceGraph::Colour(const std::array<u32, kRegClassCount>& limits,
                                 std::span<const SCArenaVector<u32>> preferences) {
  assert(!listed_);
  RemoveRepeatedNeighbours();
  firstUncoloured_ = -1;
  for (u32 node = 0; node < size() && firstUncoloured_ < 0; ++node) {
    if (links_[node].reg < 0) firstUncoloured_ = i32(node);
  }
  if (firstUncoloured_ < 0) return;
  const std::array<u32, kRegClassCount> tops = PinnedTops();
  for (u32 regClass = 0; regClass < kRegClassCount; ++regClass) {
    const SCArenaVector<u32> stack = SimplifyClass(SCRegClass(regClass), tops[regClass]);
    for (const u32 node : Reversed(stack)) links_[node].reg = SelectRun(node, limits[regClass], preferences);
  }
  for (u32 node = u32(firstUncoloured_); node < size(); ++node) links_[node].reg = RegOf(node);
}

}  // namespace qor::sc
