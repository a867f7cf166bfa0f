// Lays the tuples of a copy's sources against that of its destination, and finds registers that suit them all.
#include "compiler/backend/regalloc/merge/tuple_merger.h"

#include <array>

namespace qor::sc {
namespace {

constexpr u32 kEmpty = UINT32_MAX;

}  // namespace

// Two rows of slots, the destination's tuple in one and the sources' in the other. A merge unites each column. The
// destination starts in the middle, so that a source's tuple can reach out on either side.
struct SCTupleMerger::Layout {
  using Row = std::array<u32, 2 * kMaxTupleSize>;
  static constexpr u32 kOrigin = kMaxTupleSize;

  u32 size() const { return end - begin; }
  Side Destination() const { return Side(destination).subspan(begin, size()); }
  Side Sources() const { return Side(sources).subspan(begin, size()); }

  Row destination, sources;
  u32 begin = kOrigin;
  u32 end = kOrigin;
  u32 alignment = 1;  // Of the register of slot `begin`.
  u32 placedParts = 0;
  bool sourcesPinned = false;
};

SCTupleMerger::SCTupleMerger(SCInterferenceGraph& graph, SCConflictMatrix& conflicts, const SCBitVector& forbidden)
    : graph_(graph),
      conflicts_(conflicts),
      forbidden_(forbidden),
      taken_(graph.Arena(), forbidden.size()),
      blockedBases_(graph.Arena(), forbidden.size()) {}

bool SCTupleMerger::PlaceSource(Layout& layout, const CopiedRun& part) {
  const SCInterferenceNode& source = graph_.RootOf(part.from);
  const SCInterferenceNode& destination = graph_.RootOf(part.to);
  if (source.tuple[0] == destination.tuple[0]) return source.tuplePos == destination.tuplePos;
  if (source.tuple.size() > kMaxTupleSize) return false;

  const u32 start = Layout::kOrigin + destination.tuplePos - source.tuplePos;
  const u32 begin = std::min(layout.begin, start);
  const u32 end = std::max(layout.end, start + u32(source.tuple.size()));
  if (end - begin > kMaxTupleSize) return false;
  if (layout.sources[start] == source.tuple[0]) return true;
  if ((start - begin) % source.alignment != 0 || (layout.begin - begin) % layout.alignment != 0) return false;

  const auto slots = layout.sources.begin() + start;
  if (std::count(slots, slots + source.tuple.size(), kEmpty) != std::ssize(source.tuple)) return false;
  if (std::count(layout.sources.begin(), layout.sources.end(), source.tuple[0]) != 0) return false;
  std::copy(source.tuple.begin(), source.tuple.end(), slots);
  layout.begin = begin;
  layout.end = end;
  layout.alignment = std::max<u32>(layout.alignment, source.alignment);
  layout.sourcesPinned |= graph_.IsTuplePinned(part.from);
  return true;
}

// A part whose tuple does not fit with those before it is left out.
SCTupleMerger::Layout SCTupleMerger::LayOut(std::span<const CopiedRun> parts) {
  Layout layout;
  layout.destination.fill(kEmpty);
  layout.sources.fill(kEmpty);
  const SCInterferenceNode& value = graph_.RootOf(parts[0].to);
  if (value.tuple.size() > kMaxTupleSize) return layout;
  std::copy(value.tuple.begin(), value.tuple.end(), layout.destination.begin() + Layout::kOrigin);
  layout.end += u32(value.tuple.size());
  layout.alignment = value.alignment;
  for (const CopiedRun& part : parts) layout.placedParts += PlaceSource(layout, part);
  return layout;
}

// The register of slot 0 that would leave all the side's nodes where they are.
std::optional<u32> SCTupleMerger::BaseOf(Side side) {
  std::optional<u32> base;
  for (u32 i = 0; i < side.size(); ++i) {
    if (side[i] == kEmpty) continue;
    const i32 implied = graph_.RegOf(side[i]) - i32(i);
    if (implied < 0 || (base && *base != u32(implied))) return std::nullopt;
    base = u32(implied);
  }
  return base;
}

// The nodes of the layout end up in different slots or are known not to interfere, so they are no obstacle.
void SCTupleMerger::BlockBases(Side side, const Layout& layout) {
  std::array<u32, 2 * kMaxTupleSize> members;
  static_assert(members.size() <= SCInterferenceGraph::kMaxExcluded);
  std::copy_n(layout.Sources().begin(), layout.size(),
              std::copy_n(layout.Destination().begin(), layout.size(), members.begin()));
  for (u32 i = 0; i < side.size(); ++i) {
    if (side[i] == kEmpty) continue;
    taken_.CopyFrom(forbidden_);
    graph_.CollectNeighbourRegisters(side[i], Side(members).first(2 * layout.size()), taken_);
    conflicts_.UnionRows(side[i], 1, taken_);
    blockedBases_.OrShiftedFrom(taken_, i);
  }
}

bool SCTupleMerger::IsFreeBase(std::optional<u32> base, const Layout& layout) const {
  return base && *base % layout.alignment == 0 && *base < blockedBases_.size() && !blockedBases_.Test(*base);
}

void SCTupleMerger::Merge(const Layout& layout, u32 base) {
  const std::span<u32> roots = graph_.Arena().NewSpan<u32>(layout.size());
  for (u32 i = 0; i < roots.size(); ++i) {
    const auto [low, high] = std::minmax({layout.Destination()[i], layout.Sources()[i]});
    if (high != kEmpty) conflicts_.MergeRows(low, high);
    roots[i] = high == kEmpty ? low : graph_.UnionNodes(low, high);
    graph_.SetReg(roots[i], i32(base + i));
  }
  graph_.SetTuple(roots, layout.alignment);
}

void SCTupleMerger::MergeRegisterTuples(const CopiedRun& run) {
  const Layout layout = LayOut({&run, 1});
  const std::optional<u32> base = BaseOf(layout.Destination());
  if (layout.placedParts == 1 && base) return Merge(layout, *base);
  graph_.PinTuple(run.to);
  graph_.PinTuple(run.from);
}

CoalesceResult SCTupleMerger::CoalesceRegisterTuples(std::span<const CopiedRun> parts) {
  using enum CoalesceResult;
  const Layout layout = LayOut(parts);
  if (layout.placedParts == 0) return Misaligned;

  u32 pairs = 0, agreeing = 0;
  for (u32 i = 0; i < layout.size(); ++i) {
    const u32 a = layout.Destination()[i], b = layout.Sources()[i];
    if (a == kEmpty || b == kEmpty) continue;
    if (graph_.Interfere(a, b)) return Interferes;
    ++pairs;
    agreeing += graph_.RegOf(a) == graph_.RegOf(b);
  }
  if (pairs == 0) return NothingToMerge;
  const std::optional<u32> own = BaseOf(layout.Destination());
  if (agreeing == pairs && own) {
    Merge(layout, *own);
    return AlreadyAgreed;
  }

  const bool isPinned = graph_.IsTuplePinned(parts[0].to);
  if (isPinned && layout.sourcesPinned) return BothPinned;
  const auto mergeAt = [&](u32 base) {
    Merge(layout, base);
    return layout.placedParts == parts.size() ? Merged : MergedInPart;
  };

  // Whichever side stays where it is needs no check.
  blockedBases_.ClearAll();
  if (!layout.sourcesPinned) {
    BlockBases(layout.Sources(), layout);
    if (IsFreeBase(own, layout)) return mergeAt(*own);
    if (isPinned) return DestinationPinned;
  }
  if (2 * agreeing > pairs) return NoGain;
  BlockBases(layout.Destination(), layout);
  if (const std::optional<u32> theirs = BaseOf(layout.Sources()); IsFreeBase(theirs, layout)) return mergeAt(*theirs);
  if (layout.sourcesPinned) return SourcePinned;
  const std::optional<u32> free = blockedBases_.FindClearRun(0, 1, layout.alignment);
  return free ? mergeAt(*free) : NoFreeRegisters;
}

}  // namespace qor::sc
