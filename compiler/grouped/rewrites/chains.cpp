/*
 * Regroups chains of one operation, or of integer additions and subtractions, within a block. A
 * search walks down from the root, finds the longest chain of single-use links and marks on each
 * link which source goes on. ReassociateChain then lines the links up on the root's channels,
 * folds their literals into one and, from the threshold length on, has SplitOpChain deal the links
 * out over two arms. Later steps follow the marks and count on the aligned channels, and whatever
 * removes a link has to keep the recorded length and deepest link in step.
 */
#include "compiler/grouped/rewrites/chains.h"

#include <algorithm>
#include <vector>

#include "compiler/ir/evaluate.h"
#include "compiler/ir/unit/block.h"

namespace qor::sc {
namespace {

// Follows the mark of the last search. On the deepest link this is the value that feeds the chain,
// not a further link, so walks have to stop by count or at that link.
SCInst* ChainDef(const SCInst* link) { return link->GetSrcDef(ChainSrc(link)); }
SCInst* OtherDef(const SCInst* link) { return link->GetSrcDef(OtherSrc(link)); }

// A clear flag stands for source 1, the only source through which the chain of a subtraction runs.
void SetChainSrc(SCInst* link, u32 k) { link->Set(InstFlag::ChainSrc2, k == 2); }

struct ChainSearch {
  bool mixesAddSub;
  SCInst*& deepest;
  i32& best;

  bool Continues(const SCInst* inst, u32 k, const SCInst* def) const {
    if (!def || def->Block() != inst->Block() || !IsChainableSrcDef(inst, k, def) || WritesIndexedPastItsBase(def)) {
      return false;
    }
    if (!mixesAddSub) return def->Is(inst->Opcode());
    // Source 2 of a subtraction is not followed, because the signs below it flip: in a - (b - c),
    // c is added.
    return def->Is(IrOp::IAdd, IrOp::ISub) && (k == 1 || inst->Is(IrOp::IAdd));
  }

  // The best depth after the walk below `inst`, whose parent is at `depth`. Because the best only grows, a source
  // whose walk answers more than the other's leads deeper, and on a tie source 1 does.
  i32 Walk(SCInst* inst, i32 depth) {
    const i32 own = depth + 1;
    SCInst* const a = inst->GetSrcDef(1);
    SCInst* const b = inst->GetSrcDef(2);
    i32 viaA = own, viaB = own;
    if (a != b) {
      if (Continues(inst, 1, a)) viaA = Walk(a, own);
      if (Continues(inst, 2, b)) viaB = Walk(b, own);
    }
    // A walk that went down answers at least own + 1, so an answer equal to own means that the
    // source was not followed. With one link below source 1 and two below source 2, a root at own
    // = 1 gets 2 and 3 and marks source 2.
    if (viaA != own || viaB != own) {
      SetChainSrc(inst, viaA < viaB ? 2 : 1);
      return std::max(viaA, viaB);
    }
    // A mark left by an earlier search would name the wrong operand of a subtraction as its literal.
    SetChainSrc(inst, 1);
    if (own <= best) return best;
    best = own;
    deepest = inst;
    return own;
  }
};

// The positions at which the link reads its source k.
ChannelSet SrcPositions(const SCInst* link, u32 k) {
  return IsScalarUnitOp(link) ? ChannelSet::Of(ScalarSrcPosition(k)) : link->WrittenChannels();
}

// Source k's literal values, by written channel; nothing unless a literal holds every channel read.
std::optional<ConstantVector> LinkLiteral(const SCInst* link, u32 k) {
  const ChannelSet positions = SrcPositions(link, k);
  const std::optional<ConstantVector> read = link->GetSrcLiteralValues(k, positions);
  if (!read || !read->known.HasAll(positions) || positions.Empty()) return std::nullopt;
  if (!IsScalarUnitOp(link)) return read;
  ConstantVector byChannel;
  // The one value read is spread over the written channels, so callers index by channel in both
  // modes.
  for (const u32 channel : link->WrittenChannels()) byChannel.Set(channel, read->values[ScalarSrcPosition(k)]);
  return byChannel;
}

// In scalar mode a swizzle that moves to another source moves to that source's position.
Swizzle MovedSwizzle(Swizzle swizzle, u32 from, u32 to, bool scalar) {
  if (!scalar || from == to) return swizzle;
  Swizzle moved = Swizzle::Unused();
  if (const i32 first = swizzle.FirstUsedSelector(); first >= 0) moved.Set(ScalarSrcPosition(to), u32(first));
  return moved;
}

// Source `to` of `inst` reads what source `from` of `source` did: definition, modifiers and swizzle.
void TakeOperand(SCInst* inst, u32 to, const SCInstOperand& operand, u32 from, bool scalar) {
  inst->SetSrcDef(to, operand.def);
  inst->SetOperandFrom(to, operand);
  inst->SetSwizzle(to, MovedSwizzle(operand.swizzle, from, to, scalar));
}

struct LiteralLink {
  SCInst* link;
  SCInst* above;  // Null for a root without a user.
};

// Serves one root and one Run. The steps share deepest_ and length_; the path between the root and
// the deepest link is recorded only in the marks on the links.
class ChainRewriter {
 public:
  ChainRewriter(const AtUseSite& site, ReplaceFn fold)
      : compiler_(site.compiler),
        user_(site.user),
        root_(site.inst),
        fold_(fold),
        scalar_(IsScalarUnitOp(root_)),
        threshold_(site.compiler.limits.reassociationThreshold) {}

  bool Run();

 private:
  bool IsGuardedFloatAdd() const;
  void FindChain();
  using ChainMeasure = i32 (*)(SCInst*, i32, SCInst*&, i32&);
  i32 MeasureChain(ChainMeasure measure, SCInst*& deepest) const;
  std::vector<LiteralLink> CollectLiterals();
  void AlignChannels();
  void CombineLiterals(const std::vector<LiteralLink>& literals);
  LiteralVector CombinedValues(const std::vector<LiteralLink>& literals, ChannelSet& known) const;
  void RemoveLink(SCInst* link, SCInst* above);
  void SplitMixedChain();
  bool OtherOperandComesFirst() const;

  SCCompiler& compiler_;
  SCInst* user_;
  SCInst* root_;
  ReplaceFn fold_;
  bool scalar_;
  i32 threshold_;  // Chains this long or longer are split.
  SCInst* deepest_ = nullptr;
  i32 length_ = 0;
  bool mixed_ = false;
  bool foldedRoot_ = false;
};

// With the option on, an FAdd root is left alone when a neighbouring FAdd, its user or one of its
// sources, agrees with it on being fed by a multiply. Two adds of which neither is fed agree too.
bool ChainRewriter::IsGuardedFloatAdd() const {
  if (!compiler_.IsOptionEnabled(Option::ForwardingChains) || !root_->Is(IrOp::FAdd)) return false;
  if (user_ && FloatAddsMatchMulFeed(user_, root_)) return true;
  for (const u32 k : {1u, 2u}) {
    if (const SCInst* def = root_->GetSrcDef(k); def && FloatAddsMatchMulFeed(root_, def)) return true;
  }
  return false;
}

// An ISub root skips the same-opcode search, since (a - b) - c regroups only with an addition, as
// a - (b + c). An IAdd root tries the mixed search only while its plain chain is below the
// threshold, and the mixed chain wins only when it is strictly longer.
void ChainRewriter::FindChain() {
  if (!root_->Is(IrOp::ISub)) length_ = MeasureChain(MeasureSameOpcodeChain, deepest_);
  if (root_->Is(IrOp::ISub) || (root_->Is(IrOp::IAdd) && length_ < threshold_)) {
    SCInst* deepest = nullptr;
    const i32 length = MeasureChain(MeasureIntegerAddChain, deepest);
    if (length > length_) {
      length_ = length;
      deepest_ = deepest;
      mixed_ = true;
    } else {
      MeasureChain(MeasureSameOpcodeChain, deepest_);  // The links follow the chain that is kept.
    }
  }
}

// A fresh walk from the root: its answer is the length of the longest chain.
i32 ChainRewriter::MeasureChain(ChainMeasure measure, SCInst*& deepest) const {
  i32 best = 0;
  return measure(root_, 0, deepest, best);
}

std::vector<LiteralLink> ChainRewriter::CollectLiterals() {
  std::vector<LiteralLink> literals;
  SCInst* above = user_;
  SCInst* link = root_;
  for (i32 i = 0; i < length_; ++i, above = link, link = ChainDef(link)) {
    // The deepest link of a commutative chain may hold its literal in either source. For a
    // subtraction only source 2 counts: in 5 - x the literal is the minuend and cannot join the
    // subtracted ones.
    if (link != deepest_ || link->Is(IrOp::ISub)) {
      if (LinkLiteral(link, OtherSrc(link))) literals.push_back({link, above});
      continue;
    }
    for (const u32 k : OperandIndices{1, NumOperationSrcs(link)}) {
      if (!LinkLiteral(link, k)) continue;
      // The mark points away from the literal, so that OtherSrc finds it from here on.
      SetChainSrc(link, k == 1 ? 2 : 1);
      literals.push_back({link, above});
      break;
    }
  }
  return literals;
}

// A link has a single reader, so its mask and swizzles can be changed to suit that reader.
// Afterwards the links write the root's channels and read one another straight through, which lets
// operands change places between links without composing swizzles.
void ChainRewriter::AlignChannels() {
  const ChannelMask mask = root_->mask;
  for (SCInst* link = root_; link != deepest_; link = ChainDef(link)) {
    SCInst* const next = ChainDef(link);
    const u32 k = ChainSrc(link);
    if (scalar_) {
      Swizzle swizzle = Swizzle::Unused();
      swizzle.Set(ScalarSrcPosition(k), u32(std::max(mask.SingleChannel(), 0)));
      link->SetSwizzle(k, swizzle);
    } else {
      // If the link reads next's y on its x, next's sources are rerouted so that its x computes
      // what its y did.
      for (const u32 j : {1u, 2u}) next->SetSwizzle(j, ComposeSwizzle(next->GetSwizzle(j), link->GetSwizzle(k)));
      link->SetSwizzle(k, Swizzle::IdentityOn(mask.Written()));
    }
    next->mask = mask;
  }
}

// What the literal slot of the first link must hold for the chain to keep its value; unknown channels stay out.
LiteralVector ChainRewriter::CombinedValues(const std::vector<LiteralLink>& literals, ChannelSet& known) const {
  const SCInst* const first = literals.front().link;
  const ConstantVector firstValues = *LinkLiteral(first, OtherSrc(first));
  ConstantVector sum;
  for (const u32 channel : first->WrittenChannels()) sum.Set(channel, firstValues.values[channel]);

  for (size_t i = 1; i < literals.size(); ++i) {
    const SCInst* const link = literals[i].link;
    const ConstantVector values = *LinkLiteral(link, OtherSrc(link));
    for (const u32 channel : link->WrittenChannels()) {
      if (!sum.known.Has(channel)) continue;
      std::optional<u32> result;
      if (mixed_) {
        // Signs are relative to the first literal's link. In (x + 5) - 3 the first link subtracts
        // 3, so 5 enters as -5; the slot gets -2, and x - (-2) is x + 2.
        const bool sameSign = link->Is(IrOp::ISub) == first->Is(IrOp::ISub);
        const u32 value = sameSign ? values.values[channel] : 0 - values.values[channel];
        result = Evaluate(IrOp::IAdd, value, sum.values[channel]);
      } else {
        result = Evaluate(link->Opcode(), values.values[channel], sum.values[channel]);
      }
      if (result) {
        sum.values[channel] = *result;
      } else {
        sum.known.Clear(channel);
      }
    }
  }
  known = sum.known;
  const LiteralKind kind = root_->Has(OpTrait::FloatModeSensitive) ? LiteralKind::Float : LiteralKind::Integer;
  LiteralVector components;
  for (const u32 channel : kAllChannels) components[channel] = {kind, sum.values[channel]};
  return components;
}

// Needs aligned channels, because the reader takes over the link's chain operand as it stands.
// `above` must itself be a link, so the root cannot be removed this way.
void ChainRewriter::RemoveLink(SCInst* link, SCInst* above) {
  TakeOperand(above, ChainSrc(above), link->Operand(ChainSrc(link)), ChainSrc(link), scalar_);
  if (link == deepest_) deepest_ = above;
  Forget(link);
}

void ChainRewriter::CombineLiterals(const std::vector<LiteralLink>& literals) {
  ChannelSet known;
  const LiteralVector components = CombinedValues(literals, known);
  if (known.Empty()) return;
  root_->Unit().rewrites.Count(RewriteCount::Reassociation);

  // Goes from the deepest literal up: the `above` of one entry may be the link of the entry before
  // it, which must still be there to take the operand. Four literals leave one, so length_ drops
  // by 3.
  for (size_t i = literals.size(); i-- > 1;) RemoveLink(literals[i].link, literals[i].above);
  length_ -= i32(literals.size() - 1);

  SCInst* const keeper = literals.front().link;
  const u32 k = OtherSrc(keeper);
  SCInst* const old = keeper->GetSrcDef(k);
  keeper->ResetOperand(k);
  if (scalar_) {
    Swizzle swizzle = Swizzle::Unused();
    swizzle.Set(ScalarSrcPosition(k), known.First());
    keeper->SetSwizzle(k, swizzle);
    keeper->SetSrcLiteral(k, Splat(components[known.First()]));
  } else {
    keeper->SetSwizzle(k, Swizzle::IdentityOn(known));
    keeper->SetSrcLiteral(k, components);
  }
  Forget(old);

  // The combined literal may be neutral, as in (x + 3) + -3. When the fold succeeds below the
  // root, the reader takes the keeper's source 1 and the keeper goes.
  if (!fold_ || !fold_(compiler_, keeper)) return;
  if (keeper == root_) {
    foldedRoot_ = true;
    return;
  }
  SCInst* const above = literals.front().above;
  const u32 into = ChainSrc(above);
  above->SetSrcDef(into, keeper->GetSrcDef(1));
  above->SetSwizzle(into, ComposeSwizzle(keeper->GetSwizzle(1), above->GetSwizzle(into)));
  if (keeper == deepest_) deepest_ = above;
  Forget(keeper);
  --length_;
}

// The split hands the root's added term to a subtraction further down, so the term's definition
// has to come before those that the deepest link reads.
bool ChainRewriter::OtherOperandComesFirst() const {
  const SCInst* const other = OtherDef(root_);
  if (!other) return true;
  for (const u32 k : deepest_->Srcs()) {
    const SCInst* const def = deepest_->GetSrcDef(k);
    if (def && !other->Dominates(def)) return false;
  }
  return true;
}

// a + (b - c) + d ... becomes (sum of the added terms) - (sum of the subtracted ones), then each sum is split.
void ChainRewriter::SplitMixedChain() {
  if (root_->Is(IrOp::IAdd) && !OtherOperandComesFirst()) return;

  std::vector<SCInst*> links;
  for (SCInst* link = root_; i32(links.size()) < length_; link = ChainDef(link)) links.push_back(link);
  i32 subtractions = 0;
  for (const SCInst* const link : links) subtractions += link->Is(IrOp::ISub);
  const i32 additions = length_ - subtractions;

  auto first = std::find_if(links.begin(), links.end(), [](const SCInst* link) { return link->Is(IrOp::ISub); });
  SCInst* const top = *first;
  // The root has to become the one final subtraction, so it trades terms with the first one below
  // it: ((x - c) + e) + d becomes ((x + d) + e) - c. The numbers of additions and subtractions
  // stay the same.
  if (top != root_) {
    const SCInstOperand added = root_->Operand(OtherSrc(root_));
    const SCInstOperand chain = root_->Operand(ChainSrc(root_));
    const SCInstOperand subtrahend = top->Operand(2);
    TakeOperand(top, 2, added, 2, false);
    top->SetOpcode(IrOp::IAdd);
    TakeOperand(root_, 1, chain, 1, false);
    TakeOperand(root_, 2, subtrahend, 2, false);
    root_->SetOpcode(IrOp::ISub);
    root_->Clear(InstFlag::ChainSrc2);
    if (SCInst* const moved = added.def; moved && HasSingleUse(moved) && !moved->IsPhi()) {
      top->Block()->InsertBefore(top, moved);
    }
  }

  SCInst* additionDeepest = deepest_;
  SCInst* subtractionDeepest = nullptr;
  SCInst* above = top;
  // Takes each remaining subtraction out of the additive chain and stacks its term on the root's
  // subtrahend: ((x - a) - b) - c turns first into (x - a) - (c + b), then into x - ((c + b) + a).
  for (auto it = first + 1; it != links.end(); ++it) {
    SCInst* const later = *it;
    if (!later->Is(IrOp::ISub)) {
      above = later;
      continue;
    }
    TakeOperand(above, ChainSrc(above), later->Operand(1), 1, false);
    if (later == additionDeepest) additionDeepest = above;
    const SCInstOperand subtrahend = root_->Operand(2);
    TakeOperand(later, 1, subtrahend, 1, false);
    later->SetOpcode(IrOp::IAdd);
    later->Clear(InstFlag::ChainSrc2);
    LinkSrc(root_, 2, later, Swizzle::IdentityOn(root_->WrittenChannels()));
    // The sum reads the old subtrahend and must follow its definition. Just before the root it
    // does, and successive sums keep their order.
    root_->Block()->InsertBefore(root_, later);
    if (!subtractionDeepest) subtractionDeepest = later;
  }

  if (additions != 0) SplitOpChain(root_->GetSrcDef(1), additionDeepest, additions);
  // The root keeps one subtraction, so three of them leave a chain of two additions here.
  if (subtractions > 1) SplitOpChain(root_->GetSrcDef(2), subtractionDeepest, subtractions - 1);
}

// True only when the fold rewrote the root itself; combining literals below it or splitting the
// chain answers false.
bool ChainRewriter::Run() {
  if (!compiler_.IsOptionEnabled(Option::RegroupOperands) || IsGuardedFloatAdd()) return false;
  FindChain();
  if (length_ < 2) return false;

  const std::vector<LiteralLink> literals = CollectLiterals();
  // Two literals are reason enough at length 2: (x + 3) + 4 becomes x + 7. With fewer, only the
  // threshold is.
  if (length_ < threshold_ && literals.size() < 2) return false;
  AlignChannels();
  if (literals.size() >= 2) CombineLiterals(literals);
  if (foldedRoot_) return true;

  if (length_ < threshold_) return false;
  if (mixed_) {
    SplitMixedChain();
  } else {
    SplitOpChain(root_, deepest_, length_);
  }
  return false;
}

// Order tests during the split compare scratch numbers, which the walk saves and puts back.
class BlockOrder {
 public:
  BlockOrder(SCInst* first, SCInst* last) : first_(first), last_(last) {
    u32 order = 0;
    for (SCInst* inst = first_; inst && inst != last_; inst = inst->Next()) {
      saved_.push_back(inst->passStamp);
      inst->passStamp = order++;
    }
  }
  ~BlockOrder() {
    size_t i = 0;
    for (SCInst* inst = first_; inst && inst != last_ && i < saved_.size(); inst = inst->Next())
      inst->passStamp = saved_[i++];
  }
  BlockOrder(const BlockOrder&) = delete;
  BlockOrder& operator=(const BlockOrder&) = delete;

 private:
  SCInst* first_;
  SCInst* last_;
  std::vector<u32> saved_;
};

bool IsSingleChannelLink(const SCInst* def) {
  return def && def->Has(InstFlag::InSplitChain) && def->mask.SingleChannel() >= 0;
}

// Sources fed by a link that now writes one channel read that channel on every written channel.
void ReadSingleChannelLinks(SCInst* inst) {
  for (const u32 k : {1u, 2u}) {
    const SCInst* const def = inst->GetSrcDef(k);
    if (!IsSingleChannelLink(def)) continue;
    inst->SetSwizzle(k, Swizzle::Replicate(u32(def->mask.SingleChannel())).RestrictedTo(inst->WrittenChannels()));
  }
}

}  // namespace

// A second reader of the link would see its changed value, and a modifier on the source or extra
// state on the link would not survive plain regrouping.
bool IsChainableSrcDef(const SCInst* inst, u32 k, const SCInst* def) {
  return !IsExempt(def) && HasSingleUse(def) && HasNoExtraState(def) && !inst->HasSrcModifier(k) && !def->HasExtraSrc();
}

i32 MeasureSameOpcodeChain(SCInst* inst, i32 depth, SCInst*& deepest, i32& best) {
  return ChainSearch{false, deepest, best}.Walk(inst, depth);
}
i32 MeasureIntegerAddChain(SCInst* inst, i32 depth, SCInst*& deepest, i32& best) {
  return ChainSearch{true, deepest, best}.Walk(inst, depth);
}

bool FloatAddsMatchMulFeed(const SCInst* a, const SCInst* b) {
  if (!a->Is(IrOp::FAdd) || !b->Is(IrOp::FAdd)) return false;
  const auto fedByMultiply = [](const SCInst* add) {
    for (const u32 k : {1u, 2u}) {
      if (const SCInst* def = add->GetSrcDef(k); def && def->Is(IrOp::FMulLegacy)) return true;
    }
    return false;
  };
  return fedByMultiply(a) == fedByMultiply(b);
}

bool ReassociateChain(const AtUseSite& site, ReplaceFn fold) { return ChainRewriter(site, fold).Run(); }

// Needs aligned links that still carry the marks of the search. Five links, ((((x + a) + b) + c) +
// d) + e, become ((x + a) + c) + (e + (d + b)), so the longest path falls from 5 operations to 3.
void SplitOpChain(SCInst* top, SCInst* deepest, i32 length) {
  if (length >= top->Unit().Compiler().limits.reassociationThreshold)
    top->Unit().rewrites.Count(RewriteCount::Reassociation);
  std::vector<SCInst*> links;
  for (SCInst* link = top; i32(links.size()) < length; link = ChainDef(link)) {
    link->Set(InstFlag::InSplitChain);
    links.push_back(link);
  }
  const bool scalar = IsScalarUnitOp(top);
  const ChannelSet written = top->WrittenChannels();
  const u32 rootChannel = written.Empty() ? kX : written.First();

  {
    const BlockOrder order(deepest, top);
    SCInst* upper = top;
    SCInst* left = top;
    // Each round uses up two links: `second` continues the upper arm and `first` the left one. A
    // chain of two has nothing to shorten.
    for (i32 remaining = length; remaining > 2; remaining -= 2) {
      SCInst* const first = ChainDef(upper);
      SCInst* const second = ChainDef(first);
      const u32 upperChain = ChainSrc(upper), leftOther = OtherSrc(left), firstChain = ChainSrc(first);
      // The operands are copied before the first write, since they change places in a cycle and
      // `upper` and `left` are the same instruction in the first round.
      const SCInstOperand fromFirst = first->Operand(firstChain);
      const SCInstOperand fromUpper = upper->Operand(upperChain);
      const SCInstOperand fromLeft = left->Operand(leftOther);

      TakeOperand(upper, upperChain, fromFirst, firstChain, scalar);
      TakeOperand(left, leftOther, fromUpper, upperChain, scalar);
      TakeOperand(first, firstChain, fromLeft, leftOther, scalar);

      // `first` now reads a term defined after it. It moves to just before `left`, which read that
      // term until now and so stands behind its definition.
      if (fromLeft.def && fromLeft.def->Block() == first->Block() && fromLeft.def->passStamp > first->passStamp &&
          fromLeft.def != top) {
        left->Block()->InsertBefore(left, first);
        first->passStamp = left->passStamp;
        first->TakeSourcePositionOf(*left);
      }
      upper = second;
      left = first;
    }
  }

  if (!scalar) {
    for (SCInst* inst = deepest; inst && inst != top; inst = inst->Next()) {
      if (!inst->Has(InstFlag::InSplitChain)) continue;
      const auto isScalarValue = [&](u32 k) {
        return inst->GetSwizzle(k).IsUniform() || IsSingleChannelLink(inst->GetSrcDef(k));
      };
      // Inputs that are equal on the written channels give equal results, so one channel is
      // enough. Walking in block order narrows a link before its readers are looked at.
      if (isScalarValue(1) && isScalarValue(2)) {
        inst->mask = ChannelMask(ChannelSet::Of(rootChannel));
        const u32 k = ChainSrc(inst);
        if (inst->GetSwizzle(k).IsIdentity()) {
          inst->SetSwizzle(k, Swizzle::Replicate(rootChannel));
          inst->TrimSrcSwizzle(k);
        }
      }
      ReadSingleChannelLinks(inst);
    }
    // The top link keeps its mask for its users, but has to read a narrowed link by the one
    // channel that it still writes.
    ReadSingleChannelLinks(top);
  }
  for (SCInst* const link : links) link->Clear(InstFlag::InSplitChain);
}

}  // namespace qor::sc
