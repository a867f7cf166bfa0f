// t1 = (a + b) + c and t2 = (a + c) + d share a + c once t1 is regrouped: two-level trees of adds or of multiplies that
// have two leaves in common are regrouped so that both read one node for the common pair. Regrouping changes how a
// float sum rounds, so it is done only where float results need not be exact. The search walks user lists, which the
// unit must keep.
#include "compiler/grouped/rewrites/rewrite_support.h"
#include "compiler/grouped/rewrites/value_rewrites.h"
#include "compiler/ir/unit/shader_unit.h"

namespace qor::sc {
namespace {

// The outer instruction of a tree and the source through which it reads its inner node.
struct Link {
  SCInst* outer;
  u32 j;

  SCInst* Inner() const { return outer->GetSrcDef(j); }
  u32 Other() const { return 3 - j; }
  bool IsAdd() const { return outer->Is(IrOp::FAdd); }
};

// One leaf as the outer instruction meets it: in which component and with which sign, at each of its positions.
struct Leaf {
  SCInst* def = nullptr;
  bool neg = false;
  bool abs = false;
  Swizzle swizzle;
};

Leaf RawLeaf(const SCInst* inst, u32 k) {
  return {inst->GetSrcDef(k), inst->GetSrcNeg(k), inst->GetSrcAbs(k), inst->GetSwizzle(k)};
}

// Source k of the inner node, read through the outer instruction's source: a sum passes the outer sign on to its
// leaves; a product keeps it on the outer source.
Leaf ComposedLeaf(const Link& link, u32 k) {
  const SCInst* const inner = link.Inner();
  Leaf leaf = RawLeaf(inner, k);
  leaf.swizzle = ComposeSwizzle(inner->GetSwizzle(k), link.outer->GetSwizzle(link.j));
  if (link.IsAdd()) leaf.neg ^= link.outer->GetSrcNeg(link.j);
  return leaf;
}

// A product's sign is repaired when a node is shared, so only a sum compares signs.
bool Alike(const Leaf& a, const Leaf& b, bool isAdd) {
  return a.def == b.def && a.abs == b.abs && (!isAdd || a.neg == b.neg);
}

bool IsShared(const SCInst* def) { return def && (def->Has(InstFlag::Needed) || def->GetUseCount() != 1); }

bool Qualifies(const SCInst* inner, const SCInst* outer) {
  return inner && inner != outer && inner->Is(outer->Opcode()) && !inner->HasExtraState() && !inner->HasExtraSrc();
}

bool MayRegroup(const SCInst* inst) { return !inst->RequiresExactFloat(); }

bool IsInnerNodePrivate(const Link& link) {
  const SCInst* const inner = link.Inner();
  const u32 uses = inner->GetUseCount();
  return !inner->HasExtraSrc() && (uses == 0 || (uses == 1 && !inner->Has(InstFlag::Needed))) &&
         !link.outer->GetSrcAbs(link.j);
}

class SharingRewriter {
 public:
  explicit SharingRewriter(SCShaderUnit& unit) : unit_(unit) {}

  std::optional<Link> FindSharingPartner(const Link& link);
  bool CommitSharing(const Link& partner, const Link& link);

 private:
  bool TryPartner(const Link& link, bool linkPrivate, SCInst* user, u32 k);
  bool TryShareOneSide(const Link& a, const Link& b, bool rewrite);
  bool TryShareBothSides(const Link& a, const Link& b, bool rewrite);
  void ShareInnerNode(const Link& kept, const Link& other);
  void RebuildInnerNode(const Link& link, const Leaf& first, const Leaf& second, const Leaf& rest);
  bool PlaceLeafDefs(const Link& link, const Leaf& first, const Leaf& second, const Leaf& rest);
  bool PlaceLeafDef(SCInst* def, SCInst* reader);
  bool CanShare(const Link& kept, const Link& other) const;

  SCShaderUnit& unit_;
};

std::optional<Link> SharingRewriter::FindSharingPartner(const Link& link) {
  SCInst* const inner = link.Inner();
  SCInst* const leaves[] = {link.outer->GetSrcDef(link.Other()), inner->GetSrcDef(1), inner->GetSrcDef(2)};
  if (std::count_if(std::begin(leaves), std::end(leaves), IsShared) < 2) return std::nullopt;
  const bool linkPrivate = IsInnerNodePrivate(link);
  for (SCInst* const leaf : leaves) {
    if (!IsShared(leaf) || !leaf->HasUses()) continue;
    for (SCInst* const user : leaf->users) {
      if (user == link.outer || user == inner || !user->Is(link.outer->Opcode()) || !MayRegroup(user)) continue;
      for (const u32 k : {2u, 1u}) {
        if (user->GetSrcDef(3 - k) != leaf) continue;
        SCInst* const other = user->GetSrcDef(k);
        if (!Qualifies(other, user) || !InstPrecedes(leaf, other, unit_)) continue;
        if (TryPartner(link, linkPrivate, user, k)) return Link{user, k};
      }
    }
  }
  return std::nullopt;
}

bool SharingRewriter::TryPartner(const Link& link, bool linkPrivate, SCInst* user, u32 k) {
  const Link candidate{user, k};
  const bool candidatePrivate = IsInnerNodePrivate(candidate);
  return (linkPrivate && TryShareOneSide(candidate, link, false)) ||
         (candidatePrivate && TryShareOneSide(link, candidate, false)) ||
         (linkPrivate && candidatePrivate && TryShareBothSides(link, candidate, false));
}

bool SharingRewriter::CommitSharing(const Link& partner, const Link& link) {
  const bool partnerPrivate = IsInnerNodePrivate(partner);
  const bool linkPrivate = IsInnerNodePrivate(link);
  bool shared = partnerPrivate && TryShareOneSide(link, partner, true);
  if (!shared && linkPrivate) shared = TryShareOneSide(partner, link, true);
  if (!shared && !(partnerPrivate && linkPrivate && TryShareBothSides(partner, link, true))) return false;
  MergeDuplicatePairs(partner.Inner(), unit_);
  return true;
}

// Keeps a's inner node, and regroups b's tree so that it reads that node.
bool SharingRewriter::TryShareOneSide(const Link& a, const Link& b, bool rewrite) {
  SCInst* const innerA = a.Inner();
  SCInst* const innerB = b.Inner();
  if (a.outer == innerB || b.outer == innerA) return false;
  const bool isAdd = a.IsAdd();
  const Leaf pair[] = {RawLeaf(innerA, 1), RawLeaf(innerA, 2)};
  const Leaf leaves[] = {ComposedLeaf(b, 1), ComposedLeaf(b, 2), RawLeaf(b.outer, b.Other())};
  const auto matches = [&](const Leaf& kept, const Leaf& leaf) {
    return Alike(kept, leaf, isAdd) && kept.swizzle.Covers(leaf.swizzle);
  };
  // The kept node must compute each channel that b's outer instruction reads of it.
  if (!innerA->WrittenChannels().HasAll(b.outer->WrittenChannels())) return false;
  std::optional<std::array<Leaf, 3>> order;
  for (u32 i = 0; i < 3 && !order; ++i) {
    const Leaf& x = leaves[i];
    const Leaf& y = leaves[(i + 1) % 3];
    const Leaf& rest = leaves[(i + 2) % 3];
    if (matches(pair[0], x) && matches(pair[1], y))
      order = {x, y, rest};
    else if (matches(pair[1], x) && matches(pair[0], y))
      order = {y, x, rest};
  }
  if (!order) return false;
  if (!rewrite) return true;
  const auto& [first, second, rest] = *order;
  if (!PlaceLeafDefs(b, first, second, rest)) return false;
  RebuildInnerNode(b, first, second, rest);
  HoistToEarliestPoint(innerA, unit_);
  if (!CanShare(a, b)) return false;
  ShareInnerNode(a, b);
  return true;
}

// Regroups both trees around a pair they have in common, and shares one of the two nodes.
bool SharingRewriter::TryShareBothSides(const Link& a, const Link& b, bool rewrite) {
  if (a.outer == b.Inner() || b.outer == a.Inner()) return false;
  const bool isAdd = a.IsAdd();
  const Leaf xs[] = {ComposedLeaf(a, 1), ComposedLeaf(a, 2), RawLeaf(a.outer, a.Other())};
  const Leaf ys[] = {ComposedLeaf(b, 1), ComposedLeaf(b, 2), RawLeaf(b.outer, b.Other())};
  const auto equivalent = [&](const Leaf& x, const Leaf& y) {
    return Alike(x, y, isAdd) && (x.swizzle.Covers(y.swizzle) || y.swizzle.Covers(x.swizzle));
  };
  std::optional<std::array<Leaf, 3>> orderA, orderB;
  for (u32 i = 0; i < 3 && !orderB; ++i) {
    const Leaf &y0 = ys[i], &y1 = ys[(i + 1) % 3], &yRest = ys[(i + 2) % 3];
    for (u32 k = 0; k < 3 && !orderB; ++k) {
      const Leaf &x0 = xs[k], &x1 = xs[(k + 1) % 3], &xRest = xs[(k + 2) % 3];
      if (equivalent(y0, x0) && equivalent(y1, x1))
        orderA = {x0, x1, xRest};
      else if (equivalent(y0, x1) && equivalent(y1, x0))
        orderA = {x1, x0, xRest};
      else
        continue;
      orderB = {y0, y1, yRest};
    }
  }
  if (!orderB) return false;
  const auto& [firstA, secondA, restA] = *orderA;
  const auto& [firstB, secondB, restB] = *orderB;
  // The kept node is the one whose leaves cover the other's.
  const bool keepsA = firstA.swizzle.Covers(firstB.swizzle) && secondA.swizzle.Covers(secondB.swizzle);
  const bool keepsB = firstB.swizzle.Covers(firstA.swizzle) && secondB.swizzle.Covers(secondA.swizzle);
  if (!keepsA && !keepsB) return false;
  if (!rewrite) return true;
  if (!PlaceLeafDefs(b, firstB, secondB, restB) || !PlaceLeafDefs(a, firstA, secondA, restA)) return false;
  RebuildInnerNode(b, firstB, secondB, restB);
  HoistToEarliestPoint(b.Inner(), unit_);
  RebuildInnerNode(a, firstA, secondA, restA);
  HoistToEarliestPoint(a.Inner(), unit_);
  const Link& kept = keepsA ? a : b;
  const Link& other = keepsA ? b : a;
  if (!CanShare(kept, other)) return false;
  ShareInnerNode(kept, other);
  return true;
}

// The kept node stands above the other tree's outer instruction and computes every channel that it reads.
bool SharingRewriter::CanShare(const Link& kept, const Link& other) const {
  const SCInst* const node = kept.Inner();
  return node != other.outer && node->Dominates(other.outer) &&
         node->WrittenChannels().HasAll(other.outer->WrittenChannels());
}

void SharingRewriter::ShareInnerNode(const Link& kept, const Link& other) {
  SCInst* const node = kept.Inner();
  SCInst* const replaced = other.Inner();
  const SCInstOperand read = other.outer->Operand(other.j);
  LinkSrc(other.outer, other.j, node, read.swizzle);
  other.outer->Operand(other.j).neg = read.neg;
  // (-a)(b) = -(ab): a product of other signs is read negated.
  const auto parity = [](const SCInst* product) { return product->GetSrcNeg(1) != product->GetSrcNeg(2); };
  if (node->Is(IrOp::FMulLegacy) && parity(node) != parity(replaced)) {
    other.outer->Operand(other.j).neg = !other.outer->Operand(other.j).neg;
  }
  if (!replaced->HasUses()) RemoveReleasingSrcs(replaced);
}

void PlaceLeaf(SCInst* inst, u32 k, const Leaf& leaf, ChannelSet positions) {
  LinkSrc(inst, k, leaf.def, leaf.swizzle.RestrictedTo(positions));
  inst->Operand(k).neg = leaf.neg;
  inst->Operand(k).abs = leaf.abs;
}

void SharingRewriter::RebuildInnerNode(const Link& link, const Leaf& first, const Leaf& second, const Leaf& rest) {
  SCInst* const inner = link.Inner();
  const ChannelSet positions = link.outer->WrittenChannels();
  PlaceLeaf(inner, 1, first, positions);
  PlaceLeaf(inner, 2, second, positions);
  PlaceLeaf(link.outer, link.Other(), rest, kAllChannels);
  inner->mask = ChannelMask((first.swizzle.UsedPositions() | second.swizzle.UsedPositions()) & positions);
  link.outer->SetSwizzle(link.j, Swizzle::IdentityOn(positions));
  // A sum's sign now lies in its leaves.
  if (link.IsAdd()) link.outer->Operand(link.j).neg = false;
}

// A leaf must be defined where its new reader stands; a constant load may move up to it.
bool SharingRewriter::PlaceLeafDef(SCInst* def, SCInst* reader) {
  if (!def || InstPrecedes(def, reader, unit_)) return true;
  if (!def->Is(IrOp::LoadConstant)) return false;
  for (const u32 k : def->Srcs()) {
    if (const SCInst* const src = def->GetSrcDef(k); src && !InstPrecedes(src, reader, unit_)) return false;
  }
  reader->Block()->InsertBefore(reader, def);
  return true;
}

bool SharingRewriter::PlaceLeafDefs(const Link& link, const Leaf& first, const Leaf& second, const Leaf& rest) {
  return PlaceLeafDef(first.def, link.Inner()) && PlaceLeafDef(second.def, link.Inner()) &&
         PlaceLeafDef(rest.def, link.outer);
}

}  // namespace

bool ReassociateForSharing(SCInst* inst, SCShaderUnit& unit) {
  if (!inst->Is(IrOp::FAdd, IrOp::FMulLegacy) || !MayRegroup(inst)) return false;
  SharingRewriter rewriter(unit);
  bool shared = false;
  for (const u32 j : {1u, 2u}) {
    const Link link{inst, j};
    if (!Qualifies(link.Inner(), inst) || !MayRegroup(link.Inner())) continue;
    const std::optional<Link> partner = rewriter.FindSharingPartner(link);
    if (partner && MayRegroup(partner->Inner()) && rewriter.CommitSharing(*partner, link)) shared = true;
  }
  return shared;
}

}  // namespace qor::sc
