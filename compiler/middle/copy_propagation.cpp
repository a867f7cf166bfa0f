#include "compiler/middle/copy_propagation.h"

#include <array>

#include "compiler/ir/opcode_groups.h"
#include "compiler/ir/unit/shader_unit.h"
#include "compiler/middle/numbering/resource_index_folding.h"
#include "compiler/middle/optimizer_passes.h"
#include "compiler/middle/simplify/move_rewrites.h"
#include "compiler/middle/simplify/register_writes.h"

namespace qor::sc {
namespace {

// ---- Compare folding

constexpr u32 kFloatSignBit = 0x80000000;

// Source k reads the float `value` at every channel that the instruction writes, modifiers applied.
bool SrcIsLiteralValue(const SCInst* inst, u32 k, float value) {
  const std::optional<LiteralComponent> literal = inst->GetSrcLiteral(k, inst->WrittenChannels());
  return literal && literal->kind == LiteralKind::Float && literal->value == FloatBits(value);
}

// A compare reads one definition at a source and the literal 0.0 at the other.
struct CompareShape {
  IrOp op;
  u32 defSrc;
};

struct LiteralSrc {
  u32 k;
  float value;
};

// The definition d that the compare reads is a select or set of the values 0.0 and 1.0 over e, one of its sources;
// the compare of d with 0.0 is then a compare of e with 0.0. Where a NaN e makes d read as true, the compare of e
// does not agree, and the rewrite needs float refactoring.
struct CompareSelectRule {
  CompareShape compare;
  IrOp def;
  std::array<LiteralSrc, 2> literals;  // k = 0: none.
  u32 eSrc;
  bool eTakesAbs;  // e is read with absolute value alone; otherwise without modifiers.
  IrOp result;
  bool eFirst;  // e becomes source 1 and the literal source 2; otherwise the other way round.
  bool keepsNaN;
};

constexpr CompareShape kNotZero = {IrOp::FSetNe, 1};     // d != 0.0
constexpr CompareShape kAtMostZero = {IrOp::FSetGe, 2};  // 0.0 >= d

// clang-format off
constexpr CompareSelectRule kCompareSelectRules[] = {
    // (e >= 0 ? 0 : 1) != 0        is 0 > e
    {kNotZero,   IrOp::FSelectGe, {{{2, 0.0f}, {3, 1.0f}}}, 1, false, IrOp::FSetGt, false, false},
    // 0 >= (e == 0 ? 0 : 1)        is e == 0
    {kAtMostZero, IrOp::FSelectEq, {{{2, 0.0f}, {3, 1.0f}}}, 1, false, IrOp::FSetEq, true, true},
    // 0 >= (e == 0 ? 1 : 0)        is e != 0
    {kAtMostZero, IrOp::FSelectEq, {{{2, 1.0f}, {3, 0.0f}}}, 1, false, IrOp::FSetNe, true, false},
    // 0 >= (|e| > 0)               is e == 0
    {kAtMostZero, IrOp::FSetGt,    {{{2, 0.0f}, {0, 0.0f}}}, 1, true,  IrOp::FSetEq, true, false},
    // 0 >= (0 > e)                 is e >= 0
    {kAtMostZero, IrOp::FSetGt,    {{{1, 0.0f}, {0, 0.0f}}}, 2, false, IrOp::FSetGe, true, false},
    // 0 >= (e >= 0 ? 0 : 1)        is e >= 0
    {kAtMostZero, IrOp::FSelectGe, {{{2, 0.0f}, {3, 1.0f}}}, 1, false, IrOp::FSetGe, true, true},
    // 0 >= (e > 0)                 is 0 >= e
    {kAtMostZero, IrOp::FSetGt,    {{{2, 0.0f}, {0, 0.0f}}}, 1, false, IrOp::FSetGe, false, false},
    // 0 >= (e > 0 ? 1 : 0)         is 0 >= e
    {kAtMostZero, IrOp::FSelectGt, {{{2, 1.0f}, {3, 0.0f}}}, 1, false, IrOp::FSetGe, false, false},
};
// clang-format on

bool MayRefactor(const SCInst* inst) { return !inst->RequiresExactFloat(); }

bool IsPlainDef(const SCInst* def) { return def && def->IsLive() && !def->HasExtraSrc(); }

bool Matches(const CompareSelectRule& rule, const SCInst* inst, const SCInst* d) {
  if (!inst->Is(rule.compare.op) || !d->Is(rule.def)) return false;
  if (!rule.keepsNaN && !MayRefactor(inst)) return false;
  for (const LiteralSrc& literal : rule.literals) {
    if (literal.k != 0 && !SrcIsLiteralValue(d, literal.k, literal.value)) return false;
  }
  if (rule.eTakesAbs) return d->GetSrcAbs(rule.eSrc) && !d->GetSrcNeg(rule.eSrc);
  return !d->HasSrcModifier(rule.eSrc);
}

// One operand of the compare that is being built: a definition read through a swizzle, or the literal 0.0.
struct NewSrc {
  SCInst* def = nullptr;
  Swizzle swizzle;
};

// e = a + -b compared with 0.0 is a compared with b; e = a + L with a declared literal is a compared with -L. Only
// where float refactoring is allowed: inf - inf is a NaN, which compares false with anything.
std::optional<std::array<NewSrc, 2>> SplitSubtraction(SCInst* inst, const NewSrc& e, SCShaderUnit& unit) {
  SCInst* const add = e.def;
  // A clamp or scale of the difference would change how it compares with zero.
  if (!add->Is(IrOp::FAdd) || !IsPlainDef(add) || add->HasExtraState() || add->HasSrcModifier(1) || add->GetSrcAbs(2)) {
    return std::nullopt;
  }
  if (!MayRefactor(inst) || !MayRefactor(add)) return std::nullopt;
  SCInst* subtrahend = add->GetSrcDef(2);
  Swizzle subtrahendSwizzle = add->GetSwizzle(2);
  if (!add->GetSrcNeg(2)) {
    const ChannelSet read = add->GetSwizzle(2).ChannelsRead(add->WrittenChannels());
    const std::optional<ConstantVector> values = add->GetSrcLiteralValues(2, add->WrittenChannels());
    if (!subtrahend || !subtrahend->IsLiteral() || !subtrahend->Literal().defined.HasAll(read) || !values) {
      return std::nullopt;
    }
    ConstantVector negated;
    for (const u32 position : add->WrittenChannels()) negated.Set(position, values->values[position] ^ kFloatSignBit);
    subtrahend = unit.literals.FindOrCreateFloat(negated, add->WrittenChannels());
    if (!subtrahend) return std::nullopt;
    subtrahendSwizzle = Swizzle::Identity();
  }
  return std::array<NewSrc, 2>{NewSrc{add->GetSrcDef(1), ComposeSwizzle(add->GetSwizzle(1), e.swizzle)},
                               NewSrc{subtrahend, ComposeSwizzle(subtrahendSwizzle, e.swizzle)}};
}

// Points source k of inst, plain, at the new source, or at the literal 0.0.
void SetCompareSrc(SCInst* inst, u32 k, const NewSrc& src) {
  inst->ReleaseOperand(k);
  inst->Operand(k).neg = inst->Operand(k).abs = false;
  if (src.def) {
    inst->SetSrcDefCounted(k, src.def);
    inst->SetOperandReg(k, src.def->DstType(), src.def->Dst().regNum);
    inst->SetSwizzle(k, src.swizzle);
  } else {
    inst->SetOperandDef(k, nullptr);
    inst->SetSrcLiteral(k, FloatLiteral(0.0f));
  }
}

// The definitions that the compare read before go when nothing else reads them; `e` is one that only `d` read.
void RebuildCompare(SCInst* inst, IrOp op, std::array<NewSrc, 2> srcs, SCInst* d, SCInst* e = nullptr) {
  for (const u32 k : {1u, 2u}) SetCompareSrc(inst, k, srcs[k - 1]);
  inst->SetOpcode(op);
  if (d->DeleteIfUnused() && e) e->DeleteIfUnused();
}

bool ApplyCompareSelectRules(SCInst* inst, SCShaderUnit& unit) {
  for (const CompareSelectRule& rule : kCompareSelectRules) {
    const u32 defSrc = rule.compare.defSrc, literalSrc = 3 - defSrc;
    SCInst* const d = inst->GetSrcDef(defSrc);
    if (!inst->Is(rule.compare.op) || !IsPlainDef(d) || inst->HasSrcModifier(defSrc)) continue;
    if (!SrcIsLiteralValue(inst, literalSrc, 0.0f) || !Matches(rule, inst, d)) continue;
    const NewSrc e{d->GetSrcDef(rule.eSrc), ComposeSwizzle(d->GetSwizzle(rule.eSrc), inst->GetSwizzle(defSrc))};
    if (!e.def) continue;
    std::array<NewSrc, 2> srcs{e, NewSrc{}};
    const auto split = SplitSubtraction(inst, e, unit);
    if (split) srcs = *split;
    if (!rule.eFirst) std::swap(srcs[0], srcs[1]);
    RebuildCompare(inst, rule.result, srcs, d, split ? e.def : nullptr);
    return true;
  }
  return false;
}

// 0.0 >= 1.0 - (a > b) is a > b, where the set computes one value at every channel that it writes.
bool FoldComplementedSet(SCInst* inst) {
  if (!inst->Is(IrOp::FSetGe) || inst->HasSrcModifier(2) || !SrcIsLiteralValue(inst, 1, 0.0f)) return false;
  SCInst* const d = inst->GetSrcDef(2);
  if (!IsPlainDef(d) || !d->Is(IrOp::FAdd) || d->HasExtraState()) return false;
  u32 x = 0;
  for (const u32 k : {1u, 2u}) {
    const u32 other = 3 - k;
    if (SrcIsLiteralValue(d, other, 1.0f) && d->GetSrcNeg(k) && !d->GetSrcAbs(k) && !d->HasSrcModifier(other)) x = k;
  }
  SCInst* const e = x ? d->GetSrcDef(x) : nullptr;
  if (!e || !e->IsLive() || !e->Is(IrOp::FSetGt) || e->HasExtraState() || e->HasSrcModifier(1) ||
      e->HasSrcModifier(2)) {
    return false;
  }
  const ChannelSet written = e->WrittenChannels();
  if (written.Empty()) return false;
  const u32 first = *written.begin();
  for (const u32 channel : written) {
    if (e->GetSwizzle(1)[channel] != e->GetSwizzle(1)[first] || e->GetSwizzle(2)[channel] != e->GetSwizzle(2)[first]) {
      return false;
    }
  }
  // What the compare reads of d must be what d computes from what e computes.
  const Swizzle readOfE = ComposeSwizzle(d->GetSwizzle(x), inst->GetSwizzle(2));
  for (const u32 position : inst->WrittenChannels()) {
    const u32 dChannel = inst->GetSwizzle(2)[position];
    if (dChannel >= kNumChannels || !d->WrittenChannels().Has(dChannel) || !written.Has(readOfE[position])) {
      return false;
    }
  }
  std::array<NewSrc, 2> srcs;
  for (const u32 k : {1u, 2u}) {
    Swizzle swizzle = Swizzle::Unused();
    for (const u32 position : inst->WrittenChannels()) swizzle.Set(position, e->GetSwizzle(k)[first]);
    srcs[k - 1] = {e->GetSrcDef(k), swizzle};
    if (!srcs[k - 1].def) return false;
  }
  RebuildCompare(inst, IrOp::FSetGt, srcs, d, e);
  return true;
}

// A move into source 2 of 0.0 >= d is first taken out of the way, so that the rules see d.
void ForwardMoveIntoCompare(SCInst* inst, SCShaderUnit& unit) {
  SCInst* const move = inst->GetSrcDef(2);
  if (!move || !move->Has(OpTrait::MoveLike)) return;
  bool changed = false;
  SimplifyMoveInst(move, unit, changed);
  SCInst* const still = inst->GetSrcDef(2);
  if (still && still->IsLive() && still->Has(OpTrait::MoveLike)) PropagateMoveIntoUser(inst, 2, still, unit, changed);
}

// ---- The walk

// The order in which the walk visits an instruction's sources: by the use counts of their definitions, fewest
// first, for up to four; in operand order beyond.
class SourceOrder {
 public:
  SourceOrder() = default;
  explicit SourceOrder(const SCInst* inst) : count_(inst->numSrcs) {
    if (count_ > kSorted) return;
    for (u32 i = 0; i < count_; ++i) order_[i] = u8(i + 1);
    if (count_ == 2) {
      if (UsesOf(inst, 2) <= UsesOf(inst, 1)) std::swap(order_[0], order_[1]);
      return;
    }
    for (u32 pass = 0; pass < count_; ++pass) {
      for (u32 i = 0; i + 1 < count_; ++i) {
        if (UsesOf(inst, order_[i]) > UsesOf(inst, order_[i + 1])) std::swap(order_[i], order_[i + 1]);
      }
    }
  }

  u32 Current() const { return count_ > kSorted ? position_ + 1 : order_[position_]; }
  bool IsLast() const { return position_ + 1 >= count_; }
  void Advance() { ++position_; }

 private:
  static constexpr u32 kSorted = 4;

  static u32 UsesOf(const SCInst* inst, u32 k) {
    const SCInst* const def = inst->GetSrcDef(k);
    return def ? def->GetUseCount() : 0;
  }

  std::array<u8, kSorted> order_{};
  u32 count_ = 0;
  u32 position_ = 0;
};

class SCCopyPropagation {
 public:
  SCCopyPropagation(SCShaderUnit& unit, SCOptimizerHooks& hooks)
      : unit_(unit), hooks_(hooks), path_(unit.Compiler().PassArena()), stamp_(unit.NewVisitMark()) {}

  void Run() {
    for (SCInst* const root : unit_.Roots()) {
      if (root->IsLive()) Walk(root);
    }
  }

 private:
  struct Step {
    SCInst* inst;
    SourceOrder order;
  };

  // The user on the path and the source through which the walk came from it.
  std::pair<SCInst*, u32> Parent() const {
    if (path_.empty()) return {nullptr, 0};
    return {path_.back().inst, path_.back().order.Current()};
  }

  void Walk(SCInst* root) {
    SCInst* next = root;
    for (;;) {
      if (next && Enter(next)) {
        path_.push_back({next, SourceOrder(next)});
        next = path_.back().inst->GetSrcDef(path_.back().order.Current());
        continue;
      }
      // Back up to the first instruction on the path with a source left; those passed are finished.
      for (;;) {
        if (path_.empty()) return;
        Step& top = path_.back();
        if (!top.order.IsLast()) {
          top.order.Advance();
          next = top.inst->GetSrcDef(top.order.Current());
          break;
        }
        SCInst* const finished = top.inst;
        path_.pop_back();
        const auto [user, k] = Parent();
        PropagateIntoUser(finished, user, k);
      }
    }
  }

  // Marks the instruction; true when its sources are to be walked. A move is offered again to every user that
  // reaches it, since each may take its source in the move's place.
  bool Enter(SCInst* inst) {
    const bool seen = inst->passStamp == stamp_;
    if (seen && !inst->Has(OpTrait::MoveLike)) return false;
    inst->passStamp = stamp_;
    if (!seen && inst->numSrcs != 0 && inst->GetSrcDef(1)) return true;
    const auto [user, k] = Parent();
    PropagateIntoUser(inst, user, k);
    return false;
  }

  void PropagateIntoUser(SCInst* inst, SCInst* user, u32 k) {
    if (!inst->IsLive()) return;
    if (user && (!user->IsLive() || user->numSrcs < k)) return;
    if (!hooks_.SupportsIndexedResources()) ReadLiteralIndicesThroughIndexRegisters(inst);
    if ((InOpcodeGroupC(*inst) || InOpcodeGroupB(*inst)) && !hooks_.SupportsIndexedResources() &&
        !FoldLiteralResourceIndex(unit_, inst)) {
      unit_.Compiler().Fail(SCError::Unsupported, "resource instructions with an index source on this target");
    }
    if (user && user->GetSrcDef(k) != inst) k = FirstSrcDefinedBy(user, inst);
    if (user && k == 0) return;
    FoldCompareSelect(inst, unit_);
    if (user && hooks_.RewriteUse(user, k, inst, unit_) && !inst->Has(OpTrait::MoveLike)) {
      inst->passStamp = stamp_ - 1;
    }
    MergeFixedRegisterWrites(inst, unit_);
  }

  static u32 FirstSrcDefinedBy(const SCInst* user, const SCInst* def) {
    for (const u32 k : user->Srcs()) {
      if (user->GetSrcDef(k) == def) return k;
    }
    return 0;
  }

  SCShaderUnit& unit_;
  SCOptimizerHooks& hooks_;
  SCArenaVector<Step> path_;
  u32 stamp_;
};

}  // namespace

bool FoldCompareSelect(SCInst* inst, SCShaderUnit& unit) {
  if (!inst->Is(IrOp::FSetNe, IrOp::FSetGe)) return false;
  if (inst->Is(IrOp::FSetGe)) ForwardMoveIntoCompare(inst, unit);
  return ApplyCompareSelectRules(inst, unit) || FoldComplementedSet(inst);
}

void RunCopyPropagation(SCShaderUnit& unit, SCOptimizerHooks& hooks) { SCCopyPropagation(unit, hooks).Run(); }

}  // namespace qor::sc
