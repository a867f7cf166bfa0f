// Integer addition and subtraction, bitwise logic, and the opcodes whose only rewrite is the chain reassociation.
#include "compiler/grouped/rewrites/chains.h"
#include "compiler/grouped/rewrites/opcode_rewrites.h"
#include "compiler/target/target.h"

namespace qor::sc {
namespace {

constexpr u32 kAllOnes = 0xFFFFFFFF;

// Source k of `inst` is a subtraction from zero whose subtrahend it can read directly.
SCInst* NegationAt(const SCInst* inst, u32 k) {
  // Null when source k is no such subtraction, so callers test the pointer and then take the
  // subtrahend from source 2 of the returned instruction.
  SCInst* const sub = CoveringDefOf(inst, k, IrOp::ISub);
  return sub && ReadsLiteral(sub, 1, 0) ? sub : nullptr;
}

// a + (0 - y) -> a - y
bool AddOfNegationToSub(SCCompiler&, SCInst* inst) {
  // Addition commutes, so the negation may sit in either source. The identity holds modulo 2^32,
  // so a wrapping y needs no special case.
  for (const u32 k : {1u, 2u}) {
    SCInst* const sub = NegationAt(inst, k);
    if (!sub) continue;
    inst->ChangeOpcode(IrOp::ISub);
    TakeSrc(inst, k, sub, 2, inst->GetSwizzle(k));
    // With the negation in source 1 the instruction now reads y - a, so the operands swap to give
    // a - y. For k = 2 the minuend is already in place.
    if (k == 1) inst->SwapOperands(1, 2);
    Forget(sub);
    return true;
  }
  return false;
}

// Takes null, so the result of GetSrcDef can be passed unchecked.
bool IsMaskCompare(const SCInst* inst) { return inst && inst->Is(IrOp::FEq, IrOp::FGt, IrOp::FGe, IrOp::FNe); }

// A compare yields all ones or zero, so a + (c & 1) = a - c.
bool AddOfMaskedCompareToSub(SCCompiler&, SCInst* inst) {
  // With c all ones, c & 1 is 1 and c itself is -1 as an integer: 5 + 1 and 5 - (-1) are both 6.
  // With c zero, both forms give a.
  for (const u32 k : {1u, 2u}) {
    SCInst* const masked = CoveringDefOf(inst, k, IrOp::And);
    if (!masked || !ReadsLiteralOfKind(masked, 2, LiteralKind::Integer, 1)) continue;
    SCInst* const compare = masked->GetSrcDef(1);
    // Each channel that the mask reads must come from the compare itself. A channel that the
    // compare does not write could hold some other value, for which c & 1 and -c differ.
    if (!IsMaskCompare(compare) || !compare->WrittenChannels().HasAll(masked->GetSrcRegChannelsRead(1))) continue;
    const Swizzle outer = inst->GetSwizzle(k);
    inst->ChangeOpcode(IrOp::ISub);
    // The addend sits in source 2 here and has to move to source 1 before the next line overwrites
    // source 2. The swizzle of source k is saved above for the same reason.
    if (k == 1) TakeSrc(inst, 1, inst, 2, Swizzle::Identity());
    TakeSrc(inst, 2, masked, 1, outer);
    inst->Operand(2).abs = inst->Operand(2).neg = false;
    Forget(masked);
    return true;
  }
  return false;
}

// 0 - (0 - y) -> y
bool SubOfDoubleNegationToMove(SCCompiler&, SCInst* inst) {
  SCInst* const sub = NegationAt(inst, 2);
  if (!sub || !ReadsLiteral(inst, 1, 0)) return false;
  // The literal's definition is fetched before source 1 is replaced, because afterwards the
  // instruction no longer leads to it and it could not be passed to Forget.
  SCInst* const zero = inst->GetSrcDef(1);
  TakeSrc(inst, 1, sub, 2, inst->GetSwizzle(2));
  inst->ChangeOpcode(IrOp::Mov);
  Forget(zero);
  Forget(sub);
  return true;
}

// x - (0 - y) -> x + y
bool SubOfNegationToAdd(SCCompiler&, SCInst* inst) {
  SCInst* const sub = NegationAt(inst, 2);
  if (!sub) return false;
  inst->ChangeOpcode(IrOp::IAdd);
  TakeSrc(inst, 2, sub, 2, inst->GetSwizzle(2));
  Forget(sub);
  return true;
}

// 0 - (a - b) -> b - a
bool NegatedSubToSwappedSub(SCCompiler&, SCInst* inst) {
  // For a = 7 and b = 3, 0 - (7 - 3) and 3 - 7 are both -4.
  SCInst* const sub = CoveringDefOf(inst, 2, IrOp::ISub);
  if (!sub || !ReadsLiteral(inst, 1, 0)) return false;
  SCInst* const zero = inst->GetSrcDef(1);
  // Both operands of the inner subtraction are seen through this one swizzle. It is read before
  // source 2, which carries it, is replaced.
  const Swizzle outer = inst->GetSwizzle(2);
  TakeSrc(inst, 1, sub, 2, outer);
  TakeSrc(inst, 2, sub, 1, outer);
  Forget(zero);
  Forget(sub);
  return true;
}

// Stops at the first success, because that rewrite may have changed the opcode for which the rest
// of the list was written. This relies on each rewrite finishing its checks before it touches the
// instruction, so that false means unchanged.
bool TryInOrder(SCCompiler& compiler, SCInst* inst, std::initializer_list<Rewrite> rewrites) {
  for (const Rewrite rewrite : rewrites) {
    if (rewrite(compiler, inst)) return true;
  }
  return false;
}

// The chain is rewritten from its top: a use by another link of the same operation is not the place.
bool IsInnerLinkUse(const AtUseSite& site, std::initializer_list<IrOp> chainOps) {
  // A source index beyond the instruction's sources also counts as not the place, which keeps the
  // chain rewrite away from it.
  if (site.srcIndex > site.inst->numSrcs) return true;
  return site.user && std::find(chainOps.begin(), chainOps.end(), site.user->Opcode()) != chainOps.end();
}

// The last resort of the add, subtract, and, or handlers: they come here only when no local
// pattern has matched.
Flags<AtUseResult> Reassociate(const AtUseSite& site) {
  return ReassociateChain(site, nullptr) ? kRunAgain : kNoChange;
}

// ---- Logic

// The literal of source k holds every channel selected on the written ones: its values there.
std::optional<ConstantVector> MaskLiteral(const SCInst* inst, u32 k) { return CoveringLiteral(inst, k); }

// 0x0F passes, since 0x0F & 0x10 is 0; 0x0C fails, since 0x0C & 0x0D is 0x0C. Zero passes, and so
// does all ones, where m + 1 wraps to 0; callers that cannot use these two must exclude them.
constexpr bool IsLowBitMask(u32 m) { return (m & (m + 1)) == 0; }

// The value that source k of `inst` reads through `def`'s source 1, the swizzles composed: definition and swizzle.
struct Base {
  SCInst* def;
  Swizzle swizzle;
  friend bool operator==(const Base&, const Base&) = default;
};

// The swizzle of the outer read picks channels of `def`, and the swizzle of `def` then maps those
// to channels of its source. An inner yzwx read through wwww gives xxxx.
Base BaseOf(const SCInst* inst, u32 k, const SCInst* def) {
  return {def->GetSrcDef(1), ComposeSwizzle(def->GetSwizzle(1), inst->GetSwizzle(k))};
}

// or(and(x1, m1), and(x2, m2))
bool MergeMaskedOr(SCCompiler&, SCInst* inst) {
  // With one base the masks are united: (x & 0x0F) | (x & 0xF0) becomes x & 0xFF. With two bases
  // the masks must be exact complements, and the result is a bit select. Both sides being the same
  // instruction is refused, as it would be forgotten twice below.
  SCInst* ands[2] = {CoveringDefOf(inst, 1, IrOp::And), CoveringDefOf(inst, 2, IrOp::And)};
  if (!ands[0] || !ands[1] || ands[0] == ands[1]) return false;
  std::optional<ConstantVector> masks[2];
  Base bases[2];
  for (const u32 side : {0u, 1u}) {
    if (ands[side]->HasSrcModifier(1) || ands[side]->HasSrcModifier(2) || ands[side]->HasExtraState()) return false;
    masks[side] = MaskLiteral(ands[side], 2);
    if (!masks[side]) return false;
    bases[side] = BaseOf(inst, side + 1, ands[side]);
  }
  // Two reads that look different may still reach the same value, so each base is traced back to
  // its source before the comparison. A trace that passes an abs or neg is not adopted, because
  // the traced definition then holds a different value.
  if (!(bases[0] == bases[1])) {
    for (Base& base : bases) {
      const TracedValue traced = base.def->FindChannelSource(base.swizzle, false);
      if (!traced.abs && !traced.neg) base = {traced.def, traced.swizzle};
    }
  }
  const bool common = bases[0] == bases[1];
  // Without a common base the bit select is the only form left, so a target that lacks it ends the
  // attempt here.
  if (!common && !SCTarget::SupportsOpcode(IrOp::BitSelect)) return false;

  ConstantVector merged;
  ConstantVector first;
  bool allOnes = true;
  for (const u32 channel : inst->WrittenChannels()) {
    // Each mask is indexed by the channels of its own `and`, so the swizzle of the `or` selects
    // the entry that reaches this channel.
    const u32 m1 = masks[0]->values[inst->GetSwizzle(1)[channel]];
    const u32 m2 = masks[1]->values[inst->GetSwizzle(2)[channel]];
    // A bit set in both masks would need the OR of two bases, and a bit set in neither would need
    // a zero; a select can give neither of these. 0xFFFF0000 with 0x0000FFFF passes.
    if (!common && m2 != ~m1) return false;
    merged.Set(channel, m1 | m2);
    first.Set(channel, m1);
    allOnes &= (m1 | m2) == kAllOnes;
  }
  if (inst->HasSrcModifier(1) || inst->HasSrcModifier(2)) return false;

  // Masks that together cover all 32 bits in each written channel leave the base unchanged, so no
  // mask is needed.
  if (common && allOnes) {
    inst->ChangeOpcode(IrOp::Mov);
    LinkSrc(inst, 1, bases[0].def, bases[0].swizzle);
  } else if (common) {
    inst->ChangeOpcode(IrOp::And);
    LinkSrc(inst, 1, bases[0].def, bases[0].swizzle);
    SetIntLiteral(inst, 2, merged);
  } else {
    inst->ChangeOpcode(IrOp::BitSelect);
    LinkSrc(inst, 2, bases[0].def, bases[0].swizzle);
    LinkSrc(inst, 3, bases[1].def, bases[1].swizzle);
    // The first mask is the selector: its set bits take the first base, in source 2, and its clear
    // bits take the second, in source 3. The second mask is implied as its complement.
    SetIntLiteral(inst, 1, first);
  }
  Forget(ands[0]);
  Forget(ands[1]);
  return true;
}

// `to` holds exactly when `from` does not, provided that the operands are swapped as well.
struct Inversion {
  IrOp from;
  IrOp to;
};

// not(a op b) = b op' a for the compares that yield all ones or zero. Ordered float compares are missing: they are
// false for NaN either way round; so are those that yield 1.0, whose bits do not invert to 0.0.
constexpr Inversion kInvertedCompares[] = {
    {IrOp::FEq, IrOp::FNe}, {IrOp::FNe, IrOp::FEq}, {IrOp::IEq, IrOp::INe}, {IrOp::INe, IrOp::IEq},
    {IrOp::IGt, IrOp::IGe}, {IrOp::IGe, IrOp::IGt}, {IrOp::UGt, IrOp::UGe}, {IrOp::UGe, IrOp::UGt},
};

// Handles not(not x) as a plain copy of x, and otherwise looks the compare up in the table; an
// opcode that is not listed leaves the instruction alone.
bool NotOfCompareToCompare(SCCompiler&, SCInst* inst) {
  SCInst* const compare = inst->GetSrcDef(1);
  if (!compare || !compare->WrittenChannels().HasAll(inst->GetSrcRegChannelsRead(1))) return false;
  const Swizzle outer = inst->GetSwizzle(1);
  if (compare->Is(IrOp::Not)) {
    inst->Unit().rewrites.Count(RewriteCount::CompareRewrite);
    inst->ChangeOpcode(IrOp::Mov106);
    TakeSrc(inst, 1, compare, 1, outer);
    Forget(compare);
    return true;
  }
  const auto inversion = std::find_if(std::begin(kInvertedCompares), std::end(kInvertedCompares),
                                      [&](const Inversion& each) { return compare->Is(each.from); });
  if (inversion == std::end(kInvertedCompares)) return false;
  inst->Unit().rewrites.Count(RewriteCount::CompareRewrite);
  inst->ChangeOpcode(inversion->to);
  // The swap is what makes the ordered rows right: not(3 > 5) is true, and so is 5 >= 3, whereas 3
  // >= 5 is not. Equal operands work too: not(4 > 4) and 4 >= 4 are both true.
  TakeSrc(inst, 1, compare, 2, outer);
  TakeSrc(inst, 2, compare, 1, outer);
  Forget(compare);
  return true;
}

// and(c, bits of 1.0), c all ones or zero -> the compare that yields 1.0 or 0.0
bool AndOfCompareWithOneToFloatCompare(SCCompiler& compiler, SCInst* inst) {
  SCInst* const compare = inst->GetSrcDef(1);
  // All ones & 0x3F800000 is the bit pattern of 1.0, and zero stays 0.0. Only sources 1 and 2 of
  // the compare are carried over, so a compare with an extra source is left as it is.
  if (!ReadsLiteralOfKind(inst, 2, LiteralKind::Integer, FloatBits(1.0f)) || !compare ||
      !IsCompareGroupA(compare->Opcode()) || compare->Has(TargetOpFlag::Integer) || inst->HasExtraState() ||
      compare->HasSrcModifier(1) || compare->HasSrcModifier(2) || compare->HasExtraSrc()) {
    return false;
  }
  // Nothing has been modified yet, so a compare without a matching opcode can still be turned
  // down.
  const IrOp op = SetCompareOf(compiler, compare);
  if (op == IrOp::None) return false;
  const Swizzle outer = inst->GetSwizzle(1);
  SCInst* const one = inst->GetSrcDef(2);
  inst->Unit().rewrites.Count(RewriteCount::CompareRewrite);
  inst->ChangeOpcode(op);
  TakeSrc(inst, 1, compare, 1, outer);
  TakeSrc(inst, 2, compare, 2, outer);
  Forget(one);
  Forget(compare);
  return true;
}

// The literal amounts or masks of source 2 by written channel.
std::optional<ConstantVector> Amounts(const SCInst* inst) { return CoveringLiteral(inst, 2); }

// For literals that belong to the definition behind source k. They are indexed by that
// definition's channels, so the reader's swizzle is applied first: with xxzw, channel y reads
// values[0]. An instruction's own literals from Amounts are indexed by its written channel
// directly.
u32 ValueAt(const ConstantVector& values, const SCInst* reader, u32 k, u32 channel) {
  return values.values[reader->GetSwizzle(k)[channel]];
}

// Two patterns: a left shift under a mask of all ones becomes the shift itself, and a left shift
// undone by an arithmetic right shift drops out from under the mask.
bool AndOfShiftToMask(SCCompiler&, SCInst* inst) {
  const std::optional<ConstantVector> masks = Amounts(inst);
  if (!masks || !IsCoveredByDef(inst, 1) || inst->HasSrcModifier(1)) return false;
  for (const u32 channel : inst->WrittenChannels()) {
    if (!IsLowBitMask(masks->values[channel])) return false;
  }
  SCInst* const shift = inst->GetSrcDef(1);
  if (shift->Is(IrOp::Shl) && !IsScalarUnitOp(shift)) {
    // A low-bit mask of all ones keeps everything.
    for (const u32 channel : inst->WrittenChannels()) {
      if (masks->values[channel] != kAllOnes) return false;
    }
    // The shift is taken over only with literal amounts.
    if (!Amounts(shift) || !IsCoveredByDef(shift, 1)) return false;
    SCInst* const mask = inst->GetSrcDef(2);
    const Swizzle outer = inst->GetSwizzle(1);
    inst->ChangeOpcode(IrOp::Shl);
    TakeSrc(inst, 1, shift, 1, outer);
    TakeSrc(inst, 2, shift, 2, outer);
    Forget(mask);
    Forget(shift);
    return true;
  }
  if (!shift->Is(IrOp::IShr) || IsScalarUnitOp(shift)) return false;
  const std::optional<ConstantVector> right = Amounts(shift);
  SCInst* const left = CoveringDefOf(shift, 1, IrOp::Shl);
  const std::optional<ConstantVector> leftAmounts = left ? Amounts(left) : std::nullopt;
  if (!right || !leftAmounts || shift->HasSrcModifier(1) || left->HasSrcModifier(1)) return false;
  for (const u32 channel : inst->WrittenChannels()) {
    const u32 position = inst->GetSwizzle(1)[channel];
    const u32 s = right->values[position] & 31;
    // Amounts count modulo 32. The left shift is reached through two swizzles, so the channel is
    // mapped once by the `and` and once more by the right shift.
    const u32 t = ValueAt(*leftAmounts, shift, 1, position) & 31;
    // The pair of shifts keeps the low 32 - s bits of x and fills the rest with sign copies, so
    // the mask must not reach those. For s = 8, 0xFF passes, while 0x1FFFFFF >> 24 is 1 and fails.
    // The test for s = 0 avoids a shift by 32, which C++ leaves undefined.
    if (s != t || (s != 0 && (masks->values[channel] >> (32 - s)) != 0)) return false;
  }
  // and(ishr(shl(x, s), s), m) keeps the low bits that the shifts keep.
  const Swizzle outer = ComposeSwizzle(shift->GetSwizzle(1), inst->GetSwizzle(1));
  // The opcode and the mask stay; only the masked value changes, to the x below both shifts.
  TakeSrc(inst, 1, left, 1, outer);
  Forget(shift);
  return true;
}

// and(and(x, m1), m2) -> and(x, m1 & m2)
bool AndOfAndToAnd(SCCompiler&, SCInst* inst) {
  const std::optional<ConstantVector> outerMasks = Amounts(inst);
  SCInst* const inner = CoveringDefOf(inst, 1, IrOp::And);
  const std::optional<ConstantVector> innerMasks = inner ? Amounts(inner) : std::nullopt;
  if (!outerMasks || !innerMasks || inst->HasSrcModifier(1) || inner->HasSrcModifier(1)) return false;
  ConstantVector merged;
  for (const u32 channel : inst->WrittenChannels()) {
    // For example, 0xFF and 0x3C merge to 0x3C. This must be done before TakeSrc, which replaces
    // the swizzle that ValueAt reads.
    merged.Set(channel, outerMasks->values[channel] & ValueAt(*innerMasks, inst, 1, channel));
  }
  TakeSrc(inst, 1, inner, 1, inst->GetSwizzle(1));
  SetIntLiteral(inst, 2, merged);
  Forget(inner);
  return true;
}

// and(shr(x, s), 2^w - 1) -> extract(x, s, w)
bool AndOfShiftRightToExtract(SCCompiler&, SCInst* inst) {
  if (!SCTarget::SupportsOpcode(IrOp::UBitExtract)) return false;
  const std::optional<ConstantVector> masks = Amounts(inst);
  SCInst* shift = inst->GetSrcDef(1);
  // Both right shifts qualify, because the width check below confines the field to bits that come
  // from x, where the two agree.
  if (!masks || !shift || !shift->Is(IrOp::IShr, IrOp::UShr) || !IsCoveredByDef(inst, 1) || inst->HasSrcModifier(1) ||
      shift->HasSrcModifier(1)) {
    return false;
  }
  const std::optional<ConstantVector> amounts = Amounts(shift);
  if (!amounts) return false;
  ConstantVector offsets, widths;
  for (const u32 channel : inst->WrittenChannels()) {
    const u32 m = masks->values[channel];
    // A zero mask would be a field of width 0 and all ones a field of width 32; neither is turned
    // into an extract.
    if (m == 0 || m == kAllOnes || !IsLowBitMask(m)) return false;
    const u32 w = u32(std::popcount(m));
    const u32 s = ValueAt(*amounts, inst, 1, channel) & 31;
    // With s = 28 and w = 8, an arithmetic shift leaves sign copies in bits 4 to 7, where the
    // extract would give zeros. A shift of 8 with mask 0xFF becomes offset 8, width 8.
    if (w + s > 32) return false;
    offsets.Set(channel, s);
    widths.Set(channel, w);
  }
  SCInst* const mask = inst->GetSrcDef(2);
  inst->ChangeOpcode(IrOp::UBitExtract);
  TakeSrc(inst, 1, shift, 1, inst->GetSwizzle(1));
  SetIntLiteral(inst, 2, offsets);
  SetIntLiteral(inst, 3, widths);
  Forget(mask);
  Forget(shift);
  return true;
}

// and(ibfe(x, o, w), 2^w - 1) -> ubfe(x, o, w)
bool AndOfSignedExtractToExtract(SCCompiler&, SCInst* inst) {
  // The mask cuts away precisely the sign copies above the field, for instance 0xFF for a width of
  // 8, which leaves the unsigned extract.
  const std::optional<ConstantVector> masks = Amounts(inst);
  SCInst* const extract = CoveringDefOf(inst, 1, IrOp::IBitExtract);
  if (!masks || !extract || inst->HasSrcModifier(1) || extract->HasSrcModifier(1)) return false;
  const std::optional<ConstantVector> offsets = CoveringLiteral(extract, 2);
  const std::optional<ConstantVector> widths = CoveringLiteral(extract, 3);
  if (!offsets || !widths) return false;
  ConstantVector newOffsets, newWidths;
  for (const u32 channel : inst->WrittenChannels()) {
    const u32 w = ValueAt(*widths, inst, 1, channel) & 31;
    const u32 o = ValueAt(*offsets, inst, 1, channel) & 31;
    // A signed field that runs past bit 31 fills the mask's top bits with copies of that bit, an unsigned one with 0.
    if (masks->values[channel] != (1u << w) - 1 || o + w > 32) return false;
    newOffsets.Set(channel, ValueAt(*offsets, inst, 1, channel));
    newWidths.Set(channel, ValueAt(*widths, inst, 1, channel));
  }
  SCInst* const mask = inst->GetSrcDef(2);
  inst->ChangeOpcode(IrOp::UBitExtract);
  TakeSrc(inst, 1, extract, 1, inst->GetSwizzle(1));
  SetIntLiteral(inst, 2, newOffsets);
  SetIntLiteral(inst, 3, newWidths);
  Forget(mask);
  Forget(extract);
  return true;
}

}  // namespace

// The ranges rely on the order of the IrOp enumerators: an opcode inserted between two ends joins
// the group.
bool IsCompareGroupA(IrOp op) {
  return (op >= IrOp::FEq && op <= IrOp::FNe) || (op >= IrOp::IEq && op <= IrOp::INe) || op == IrOp::FClass ||
         op == IrOp::DClass;
}

// Depends on the enumerator order in the same way.
bool IsCompareGroupB(IrOp op) {
  return (op >= IrOp::FSetEq && op <= IrOp::FSetNe) || (op >= IrOp::FMaskEq && op <= IrOp::FMaskNe);
}

// The local patterns are tried at any use, even an inner link of a chain; only the reassociation
// waits for the top.
Flags<AtUseResult> IntAddSimplifyAtUse(const AtUseSite& site) {
  if (TryInOrder(site.compiler, site.inst, {AddOfNegationToSub, AddOfMaskedCompareToSub})) return kChangedRunAgain;
  if (IsInnerLinkUse(site, {IrOp::IAdd})) return kNoChange;
  return Reassociate(site);
}

Flags<AtUseResult> IntSubSimplifyAtUse(const AtUseSite& site) {
  // The order matters, since 0 - (0 - y) matches all three: the first gives a plain move, while
  // the others would leave 0 + y or y - 0.
  if (TryInOrder(site.compiler, site.inst, {SubOfDoubleNegationToMove, SubOfNegationToAdd, NegatedSubToSwappedSub}))
    return kChangedRunAgain;
  if (IsInnerLinkUse(site, {IrOp::ISub, IrOp::IAdd})) return kNoChange;
  return Reassociate(site);
}

Flags<AtUseResult> PlainReassocSimplifyAtUse(const AtUseSite& site) {
  // The chain here consists of links with the instruction's own opcode, so a user with that opcode
  // takes over the rewrite.
  if (IsInnerLinkUse(site, {site.inst->Opcode()})) return kNoChange;
  return Reassociate(site);
}

Flags<AtUseResult> OrSimplifyAtUse(const AtUseSite& site) {
  if (site.compiler.IsOptionEnabled(Option::IntegerAlgebra) && MergeMaskedOr(site.compiler, site.inst))
    return kRunAgain;
  return PlainReassocSimplifyAtUse(site);
}

Flags<AtUseResult> NotSimplifyAtUse(const AtUseSite& site) {
  return NotOfCompareToCompare(site.compiler, site.inst) ? kRunAgain : kNoChange;
}

Flags<AtUseResult> AndSimplifyAtUse(const AtUseSite& site) {
  SCCompiler& compiler = site.compiler;
  if (compiler.IsOptionEnabled(Option::MergeCompareSelects) && AndOfCompareWithOneToFloatCompare(compiler, site.inst))
    return kRunAgain;
  // AndOfShiftToMask goes before the extract rewrite because both can match: ishr(shl(x, 8), 8) &
  // 0xFF becomes x & 0xFF with the first, but an extract that still needs the left shift with the
  // other.
  if (compiler.IsOptionEnabled(Option::IntegerAlgebra) &&
      TryInOrder(compiler, site.inst,
                 {AndOfShiftToMask, AndOfAndToAnd, AndOfShiftRightToExtract, AndOfSignedExtractToExtract})) {
    return kChanged;
  }
  return PlainReassocSimplifyAtUse(site);
}

}  // namespace qor::sc
