#include "compiler/middle/blocks/if_flattening.h"

#include "compiler/cfg/structure/block_cleanup.h"
#include "compiler/ir/unit/shader_unit.h"
#include "compiler/middle/blocks/dominators.h"
#include "compiler/middle/dead_insts.h"

namespace qor::sc {
namespace {

// The float select takes source 2 when source 1 is at least zero, the flag form when source 1 is zero.
constexpr IrOp kFloatSelect = IrOp::FSelectGe;
constexpr IrOp kFlagSelect = IrOp::Select;

// What the selects read as their condition, and how.
struct SelectCondition {
  SCInst* def = nullptr;
  Swizzle swizzle;
  bool neg = false;
  bool abs = false;
  IrOp select = kFloatSelect;
  bool swapsSides = false;
  bool adjusts = false;       // AdjustSelectForCondition applies.
  IrOp compare = IrOp::None;  // A compare of the test's two sources is made for the selects to read.
  bool swapsCompared = false;
};

// a < b is b > a: the compares of the set and mask forms test only these relations. The float not-equal of a test
// holds for a NaN, and the set's does not: it is the set of equality, inverted.
struct CompareForm {
  Condition condition;
  IrOp op;
  bool swapped;
  bool inverted;
};

// clang-format off
constexpr CompareForm kCompareForms[] = {
    {Condition::FEq, IrOp::FSetEq, false, false}, {Condition::FNe, IrOp::FSetEq, false, true},
    {Condition::FGt, IrOp::FSetGt, false, false}, {Condition::FGe, IrOp::FSetGe, false, false},
    {Condition::FLt, IrOp::FSetGt, true, false},  {Condition::FLe, IrOp::FSetGe, true, false},
    {Condition::Zero, IrOp::IEq, false, false},   {Condition::NonZero, IrOp::INe, false, false},
    {Condition::IEq, IrOp::IEq, false, false},    {Condition::INe, IrOp::INe, false, false},
    {Condition::IGt, IrOp::IGt, false, false},    {Condition::IGe, IrOp::IGe, false, false},
    {Condition::ILt, IrOp::IGt, true, false},     {Condition::ILe, IrOp::IGe, true, false},
    {Condition::UGt, IrOp::UGt, false, false},    {Condition::UGe, IrOp::UGe, false, false},
    {Condition::ULt, IrOp::UGt, true, false},     {Condition::ULe, IrOp::UGe, true, false},
};
// clang-format on

// A float test of a value against zero, a > 0 with a NaN included, as the float select reads it after
// AdjustSelectForCondition. Codes 2 and 4 choose the then-side for a NaN, which the compare does not.
bool SelectKeepsNaN(Condition condition) { return condition != Condition::FGt && condition != Condition::FLt; }

// The exchange of a compare's operands: a < b is b > a.
Condition Exchanged(Condition condition) {
  using enum Condition;
  switch (condition) {
    case FGt: return FLt;
    case FGe: return FLe;
    case FLt: return FGt;
    case FLe: return FGe;
    default: return condition;
  }
}

SelectCondition SourceAsCondition(const SCInst* test, u32 k) {
  return {
      .def = test->GetSrcDef(k), .swizzle = test->GetSwizzle(k), .neg = test->GetSrcNeg(k), .abs = test->GetSrcAbs(k)};
}

// A test of one value: only a test for zero is a select's choice. Integer tests take the flag form, float tests the
// float select of -|v|, which is at least zero exactly when v is a zero.
std::optional<SelectCondition> ChooseTestCondition(const SCInst* test) {
  using enum Condition;
  const Condition condition = test->GetCompareCondition();
  SelectCondition chosen = SourceAsCondition(test, 1);
  chosen.swapsSides = condition == FNe || condition == NonZero || condition == INe;
  if (condition == FEq || condition == FNe) {
    chosen.neg = chosen.abs = true;
    return chosen;
  }
  if (condition == Zero || condition == NonZero || condition == IEq || condition == INe) {
    if (chosen.neg || chosen.abs) return std::nullopt;
    chosen.select = kFlagSelect;
    return chosen;
  }
  return std::nullopt;
}

// A compare of two values: with zero on one side, a float select of the other; otherwise the selects read a compare of
// the two, which a subtraction could not stand for (it overflows, and inf - inf is a NaN).
std::optional<SelectCondition> ChooseCompareCondition(SCInst* test) {
  const Condition condition = test->GetCompareCondition();
  const bool exact = test->RequiresExactFloat();
  for (const u32 k : {2u, 1u}) {
    if (!test->IsSrcZeroLiteral(k) || !IsFloatCondition(condition)) continue;
    const Condition tested = k == 2 ? condition : Exchanged(condition);
    if (exact && !SelectKeepsNaN(tested)) return std::nullopt;
    SelectCondition chosen = SourceAsCondition(test, 3 - k);
    chosen.adjusts = true;
    if (k == 1) test->Branch().condition = tested;
    return chosen;
  }
  for (const CompareForm& form : kCompareForms) {
    if (form.condition != condition) continue;
    // The flag form takes source 2 where the compare gives zero.
    return SelectCondition{
        .select = kFlagSelect, .swapsSides = !form.inverted, .compare = form.op, .swapsCompared = form.swapped};
  }
  return std::nullopt;
}

std::optional<SelectCondition> ChooseCondition(SCInst* test) {
  if (test->Is(IrOp::IfTest)) return ChooseTestCondition(test);
  if (test->Is(IrOp::IfCompare)) return ChooseCompareCondition(test);
  return std::nullopt;
}

// At the start of `block`, after its phis and what was placed there before.
SCInst* NewInstAt(SCShaderUnit& unit, IrOp op, SCBlock* block, SCInst*& after) {
  SCInst* const inst = SCCreateInst(unit, op);
  inst->SetDstToOwnTemp();
  if (after) {
    block->InsertAfter(after, inst);
  } else {
    block->InsertAfterPhis(inst);
  }
  after = inst;
  return inst;
}

void CopySrc(SCInst* to, u32 k, const SCInst* from, u32 j) {
  to->Operand(k) = from->Operand(j);
  to->Operand(k).def = nullptr;
  to->SetSrcDefCounted(k, from->GetSrcDef(j));
}

// The compare whose result the flag-form selects read: zero where the test fails. On the scalar/vector targets a
// select reads a compare, so a plain value is compared with zero there.
SCInst* MakeCompare(SCInst* test, SelectCondition& chosen, SCBlock* block, SCInst*& after) {
  SCShaderUnit& unit = test->Unit();
  if (chosen.compare != IrOp::None) {
    SCInst* const compare = NewInstAt(unit, chosen.compare, block, after);
    compare->mask = ChannelMask::Of(kX);
    compare->numSrcs = 2;
    CopySrc(compare, 1, test, chosen.swapsCompared ? 2 : 1);
    CopySrc(compare, 2, test, chosen.swapsCompared ? 1 : 2);
    return compare;
  }
  if (chosen.select != kFlagSelect || !unit.Compiler().UsesScalarVectorBackend()) return nullptr;
  SCInst* const compare = NewInstAt(unit, IrOp::INe, block, after);
  compare->mask = ChannelMask::Of(kX);
  compare->numSrcs = 2;
  CopySrc(compare, 1, test, 1);
  compare->SetSrcLiteral(2, IntLiteral(0));
  return compare;
}

// In place, the phi becomes select(condition, value of the then-side, value of the else-side).
void MakeSelect(SCInst* phi, const SelectCondition& chosen, u32 thenOperand, const SCInst* test) {
  const SCInstOperand thenValue = phi->Operand(thenOperand), elseValue = phi->Operand(3 - thenOperand);
  phi->SetOpcode(chosen.select);
  phi->numSrcs = 3;
  phi->Operand(2) = thenValue;
  phi->Operand(3) = elseValue;
  for (const u32 k : {2u, 3u}) phi->Operand(k).neg = phi->Operand(k).abs = false;
  if (chosen.swapsSides) std::swap(phi->Operand(2), phi->Operand(3));
  phi->Operand(1) = {};
  phi->SetSrcDefCounted(1, chosen.def);
  phi->SetOperandReg(1, chosen.def->DstType(), chosen.def->Dst().regNum);
  Swizzle swizzle = chosen.swizzle;
  for (u32 position = 0; position < kNumChannels; ++position) {
    if (!phi->WrittenChannels().Has(position)) swizzle.Set(position, Swizzle::kUnused);
  }
  phi->SetSwizzle(1, swizzle);
  phi->Operand(1).neg = chosen.neg;
  phi->Operand(1).abs = chosen.abs;
  phi->Clear(InstFlag::Slotless | InstFlag::WritesNothing);
  if (chosen.adjusts) AdjustSelectForCondition(test, phi);
}

struct Sides {
  SCBlock* thenHead;
  SCBlock* thenEnd;
  SCBlock* elseHead;
  SCBlock* elseEnd;
  u32 thenOperand;  // The phi operand that the then-side brings.
};

// Whether the then-head dominates the block, by the dominator links up to the header.
bool IsOnThenSide(const SCIfHeaderBlock* header, const SCBlock* block) {
  for (; block && block != header; block = block->idom) {
    if (block == header->thenBlock) return true;
  }
  return false;
}

std::optional<Sides> FindSides(const SCIfHeaderBlock* header) {
  const SCIfFooterBlock* const footer = header->footer;
  if (footer->preds.size() != 2 || !header->thenBlock || !header->elseBlock) return std::nullopt;
  SCBlock* const second = footer->preds[1];
  const bool thenFirst = IsOnThenSide(header, second);
  return Sides{header->thenBlock, thenFirst ? second : footer->preds[0], header->elseBlock,
               thenFirst ? footer->preds[0] : second, thenFirst ? 2u : 1u};
}

// The sides run one after the other, between the block before the if and the one after it.
void ChainSides(SCIfHeaderBlock* header, const Sides& sides, SCBlock* before, SCBlock* after) {
  SCIfFooterBlock* const footer = header->footer;
  before->ReplaceSucc(header, sides.thenHead);
  sides.thenHead->ReplacePred(header, before);
  sides.thenEnd->ReplaceSucc(footer, sides.elseHead);
  sides.elseHead->ReplacePred(header, sides.thenEnd);
  sides.elseEnd->ReplaceSucc(footer, after);
  after->ReplacePred(footer, sides.elseEnd);
  sides.thenHead->idom = before;
  sides.elseHead->idom = sides.thenEnd;
  after->idom = sides.elseEnd;
}

// False, before any change, if the if stays.
bool Flatten(SCIfHeaderBlock* header, SCShaderUnit& unit) {
  SCIfFooterBlock* const footer = header->footer;
  SCInst* const test = header->condition;
  SCBlock* const before = header->GetPred(0);
  SCBlock* const after = footer->GetSucc(0);
  const std::optional<Sides> sides = FindSides(header);
  if (!test || !before || !after || header->preds.size() != 1 || footer->succs.size() != 1 || !sides) return false;
  std::optional<SelectCondition> chosen = ChooseCondition(test);
  if (!chosen) return false;

  ChainSides(header, *sides, before, after);
  SCInst* placed = nullptr;
  if (SCInst* const compare = MakeCompare(test, *chosen, after, placed)) {
    *chosen = {.def = compare, .swizzle = kXXXX, .select = kFlagSelect, .swapsSides = chosen->swapsSides};
  }
  for (SCInst* const inst : footer->InstsEarly()) {
    if (!inst->IsPhi()) break;
    MakeSelect(inst, *chosen, sides->thenOperand, test);
    if (placed) {
      after->InsertAfter(placed, inst);
    } else {
      after->InsertAfterPhis(inst);
    }
    placed = inst;
  }
  unit.EraseInstFromSet(test);
  test->Remove();
  header->condition = nullptr;
  // What the header computes runs before the sides.
  for (SCInst* const inst : header->InstsEarly()) before->AppendInst(inst);
  if (chosen->def) chosen->def->DeleteIfUnused();
  for (SCInst* const inst : footer->InstsEarly()) {
    if (placed) {
      after->InsertAfter(placed, inst);
    } else {
      after->InsertAfterPhis(inst);
    }
    placed = inst;
  }
  header->Unlink();
  footer->Unlink();
  while (before->GetSucc(0) && MergeSimpleBlocks(before, before->GetSucc(0))) {
  }
  ++unit.flattenedIfs;
  return true;
}

}  // namespace

void ConvertIfsToSelects(SCShaderUnit& unit, SCIfFlatteningCheck accepts) {
  bool converted = false;
  BuildDominatorTree(unit);
  for (SCBlock* block = unit.Blocks().First(); block;) {
    auto* const footer = block->As<SCIfFooterBlock>();
    if (!footer || footer->IsStructuredIf()) {
      block = block->Next();
      continue;
    }
    if (unit.flattenedIfs >= unit.Compiler().limits.ifConversions) break;
    SCIfHeaderBlock* const header = footer->header;
    SCBlock* const before = header->GetPred(0);
    if (header->GetGuardedJump() || !accepts(*header) || !Flatten(header, unit)) {
      block = block->Next();
      continue;
    }
    converted = true;
    block = before->Next();
  }
  if (!converted) return;
  unit.InvalidateAnalyses();
  EliminateDeadInsts(unit);
}

void AdjustSelectForCondition(const SCInst* condition, SCInst* select) {
  SCInstOperand& value = select->Operand(1);
  switch (condition->GetCompareCondition()) {
    case Condition::FEq:
      value.abs = true;
      value.neg = !value.neg;
      break;
    case Condition::FNe:
      value.abs = true;
      value.neg = !value.neg;
      std::swap(select->Operand(2), select->Operand(3));
      break;
    case Condition::FGt:
      value.neg = !value.neg;
      std::swap(select->Operand(2), select->Operand(3));
      break;
    case Condition::FLt: std::swap(select->Operand(2), select->Operand(3)); break;
    case Condition::FLe: value.neg = !value.neg; break;
    default: break;
  }
}

}  // namespace qor::sc
