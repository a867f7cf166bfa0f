// Ifs as control-flow words: the branch becomes a compare that sets the predicate, the if opens with a push (or a
// clause that pushes), its else with an else word and its footer with a pop; near the top of the stack, through the
// predicate-mode register instead. Conditional breaks and continues at an if header are one such if folded.
#include "compiler/core/compiler.h"
#include "compiler/grouped/image/program_builder.h"
#include "compiler/grouped/target/classic_target.h"
#include "compiler/ir/inst.h"
#include "compiler/ir/unit/block.h"
#include "compiler/ir/unit/block_kinds.h"
#include "compiler/ir/unit/shader_unit.h"

namespace qor::sc {

namespace {

using enum IrOp;

constexpr ChannelMask kOnlyX = ChannelMask(ChannelSet::Of(kX));

// The compares of one condition: the one that sets the predicate, the one that gives a value, the one that folds
// a value into the predicate-mode register, and the one that a one-source branch folds in predicate mode.
struct BranchCompares {
  IrOp predicateSet;
  IrOp value;
  IrOp combine;
  IrOp oneSourceCombine;
  bool exchangesSources;
};

// By condition, 0 to 13. The unsigned conditions, 14 to 17, have no compare on these chips.
constexpr BranchCompares kBranchCompares[] = {
    {Op87, FSetEq, Op44, Op43, false},  // FEq
    {Op88, FSetNe, Op44, Op44, false},  // FNe
    {Op89, FSetGt, Op44, Op45, false},  // FGt
    {Op90, FSetGe, Op44, Op46, false},  // FGe
    {Op89, FSetGt, Op44, Op45, true},   // FLt
    {Op90, FSetGe, Op44, Op46, true},   // FLe
    {Op213, IEq, Op222, Op221, false},  // Zero
    {Op216, INe, Op222, Op222, false},  // NonZero
    {Op213, IEq, Op222, Op221, false},  // IEq
    {Op216, INe, Op222, Op222, false},  // INe
    {Op214, IGt, Op222, Op223, false},  // IGt
    {Op215, IGe, Op222, Op224, false},  // IGe
    {Op214, IGt, Op222, Op223, true},   // ILt
    {Op215, IGe, Op222, Op224, true},   // ILe
};

// The condition that holds exactly when `condition` does not.
constexpr Condition kNegated[] = {
    Condition::FNe,     Condition::FEq,  Condition::FLe, Condition::FLt, Condition::FGe, Condition::FGt,
    Condition::NonZero, Condition::Zero, Condition::INe, Condition::IEq, Condition::ILe, Condition::ILt,
    Condition::IGe,     Condition::IGt,  Condition::ULe, Condition::ULt, Condition::UGe, Condition::UGt,
};

// Where a float operand is NaN, "not greater" is not "less or equal": such a condition cannot be negated.
bool NegatesExactly(Condition condition) {
  return !IsFloatCondition(condition) || condition == Condition::FEq || condition == Condition::FNe;
}

bool IsRealInst(const SCInst& inst) {
  return inst.IsLive() && !inst.Is(Phi) && !inst.Is(BlockBegin) && !inst.Is(BlockEnd);
}

bool HoldsRealInst(const SCBlock& block) {
  for (const SCInst* const inst : block.Insts()) {
    if (IsRealInst(*inst)) return true;
  }
  return false;
}

bool IsEmpty(const SCBlock& block) { return !block.HasBodyInsts(); }

bool OnDominatorChain(const SCBlock* from, const SCBlock* target) {
  for (const SCBlock* b = from; b; b = b->idom) {
    if (b == target) return true;
  }
  return false;
}

const BranchCompares& ComparesOf(SCCompiler& compiler, Condition condition) {
  if (u32(condition) >= std::size(kBranchCompares)) {
    compiler.Fail(SCError::Unsupported, "an unsigned branch condition, which these chips cannot compare");
  }
  return kBranchCompares[u32(condition)];
}

}  // namespace

SCInst* SCClassicProgramBuilder::BuildBranchCompare(SCInst& branch, SCBlock& header) {
  SCShaderUnit& unit = compiler_.Unit();
  const Condition condition = branch.Branch().condition;
  const BranchCompares& compares = ComparesOf(compiler_, condition);
  const bool predicateMode = header.flags.Has(BlockFlag::PredicateMode);
  const bool oneSource = branch.Is(IfTest);
  const u32 first = compares.exchangesSources ? 2 : 1;
  const u32 second = compares.exchangesSources ? 1 : 2;

  if (predicateMode && !oneSource) {
    SCInst* const value = SCCreateInst(unit, compares.value);
    value->CopyOperand(1, &branch, first);
    value->CopyOperand(2, &branch, second);
    value->SetDstReg(RegType::Temp, GetPredicateModeRegDef()->Operand(0).regNum);
    value->mask = kOnlyX;
    header.InsertBefore(&branch, value);
    branch.SetOpcode(IfTest);
    branch.Branch().condition = value->Is(IEq) || value->Is(INe) ? Condition::NonZero : Condition::FNe;
    branch.SetSrcDef(1, value);
    SCInst* const combine = PredicateModeInst(compares.combine);
    if (PredicationTop() != SCPredication::None) {
      ReadPredicateModeW(*combine, 1);
    } else {
      combine->SetSrcLiteralF32(1, 0, 0, 0, 0);
    }
    combine->SetSrcDef(2, value);
    combine->Operand(2).swizzle = kXXXX;
    return combine;
  }
  if (predicateMode) {
    SCInst* const combine = PredicateModeInst(compares.oneSourceCombine);
    if (PredicationTop() != SCPredication::None) {
      ReadPredicateModeW(*combine, 1);
    } else {
      combine->SetSrcLiteralF32(1, 0, 0, 0, 0);
    }
    combine->SetSrcDef(2, branch.GetSrcDef(1));
    combine->Operand(2).swizzle = branch.Operand(1).swizzle;
    combine->Operand(2).neg = branch.Operand(1).neg;
    return combine;
  }
  SCInst* const compare = SCCreateInst(unit, compares.predicateSet);
  compare->SetDstReg(RegType::Pred, 0);
  compare->mask = kOnlyX;
  if (oneSource) {
    compare->SetOperandFrom(1, branch.Operand(1));
    compare->SetSrcLiteralF32(2, 0, 0, 0, 0);
  } else {
    compare->SetOperandFrom(1, branch.Operand(first));
    compare->SetOperandFrom(2, branch.Operand(second));
  }
  return compare;
}

void SCClassicProgramBuilder::RemoveBranch(SCIfHeaderBlock& header) {
  SCInst* const branch = header.condition;
  header.DetachInst(branch);
  branch->Clear(InstFlag::Live);
  header.condition = nullptr;
}

void SCClassicProgramBuilder::EmitIfHeader(SCIfHeaderBlock& header) {
  RecordConstantBranch(header, compiler_);
  CloseClause();
  MarkPredication(header, PredicationTop());
  const i32 units = StackUnitsInUse();
  const i32 size = i32(HardwareStackSize());
  if (units >= size - 2) {
    if (units >= size - 1) compiler_.Fail(SCError::BranchStackOverflow, "ifs nested deeper than the stack");
    header.flags.Set(BlockFlag::PredicateMode);
  }
  SCInst& branch = *header.condition;
  const bool restart = header.flags.Has(BlockFlag::ClauseFull);

  if (header.flags.Has(BlockFlag::PredicateMode)) {
    SCInst* const compare = BuildBranchCompare(branch, header);
    RemoveBranch(header);
    if (!header.thenBlock || !HoistToBlockHead(*header.thenBlock, *compare)) header.AppendInst(compare);
    ++aluGroupCount;
    if (header.HasBodyInsts()) {
      EmitInstList(header, restart);
      CloseClause();
    }
    PushPredication(SCPredication::ByModeRegister);
    return;
  }

  SCInst* const compare = BuildBranchCompare(branch, header);
  header.AppendInst(compare);
  if (branch.Has(InstFlag::KeepsHelperLanes)) header.flags.Set(BlockFlag::NoValidPixelMode);
  RemoveBranch(header);
  ++aluGroupCount;
  SCIfRecord* const record = compiler_.PassArena().New<SCIfRecord>();
  const bool inLoop = header.nestingLevel > 0;
  const bool foldsPush =
      compiler_.IsOptionEnabled(Option::MinimizeControlFlow) && !StackLimitReached() &&
      (!compiler_.IsOptionEnabled(Option::BranchInNestedLoopsWorkaround) || header.nestingLevel <= 1);
  if (!foldsPush) record->pushWord = EmitPushWord(inLoop);
  ifStack_.push_back(record);
  EmitInstList(header, restart);
  CloseClause();
  if (foldsPush) {
    SetCf(Cf().back(), WordField::CfAluCode, u32(AluClauseCode::PushBefore));
    ++foldedFlowCount;
    NoteStackPush(units_.push, inLoop);
  }
  if (header.jumpsAfterThen) {
    record->jumpWord = EmitConstantJump(false, 0, true);
    if (ValidPixelMode(header)) SetCf(Cf()[record->jumpWord], WordField::CfPixelStageFlag, 1);
  }
}

bool SCClassicProgramBuilder::ValidPixelMode(const SCBlock& header) const {
  return compiler_.Stage() == SCStage::Pixel && compiler_.IsOptionEnabled(Option::ValidPixelMode) &&
         !header.flags.Has(BlockFlag::NoValidPixelMode);
}

void SCClassicProgramBuilder::EmitIfHeaderS(SCIfHeaderBlock& header) {
  EmitInstList(header, header.flags.Has(BlockFlag::ClauseFull));
  PushBranch(EmitStaticJump(header, /*pastThenArm=*/true));
}

// A jump on the boolean constant that the structured if tests: at the header past the then arm, taken where the test
// fails; at the else past the else arm, taken where it holds. A jump word goes on with the lanes for which its
// condition holds and jumps when none is left, so each jump's condition is the case that falls through.
u32 SCClassicProgramBuilder::EmitStaticJump(SCIfHeaderBlock& header, bool pastThenArm) {
  CloseClause();
  const SCInst& test = *header.condition;
  const bool thenWhenSet = test.Branch().condition == Condition::FNe;
  const bool fallsThroughWhenClear = pastThenArm ? !thenWhenSet : thenWhenSet;
  const u32 constant = u32(SCShaderUnit::MapDestRegister(test.GetSrcDef(1)));
  return EmitConstantJump(fallsThroughWhenClear, constant, false);
}

void SCClassicProgramBuilder::BeginElse(SCIfHeaderBlock& header) {
  SCBlock* const start = header.elseBlock;
  SCBlock* arm = start;
  while (arm && arm->IsSimple() && !arm->HasBodyInsts() && arm->succs.size() == 1 && arm != header.footer) {
    arm = arm->GetSucc(0);
  }
  if (!arm || arm == header.footer || (IsEmpty(*arm) && arm->GetSucc(0) == header.footer)) return;

  if (header.IsStructuredIf()) {
    const u32 jump = EmitStaticJump(header, /*pastThenArm=*/false);
    PatchJumpHere(PopBranch());
    PushBranch(jump);
    return;
  }
  if (header.flags.Has(BlockFlag::PredicateMode)) {
    if (compiler_.IsOptionEnabled(Option::PredicateIfs) && arm->GetSucc(0) == header.footer &&
        PredicationDepth() == 2) {
      SetPredicationTop(SCPredication::EmptyElse);
      return;
    }
    SCInst* const flip = PredicateModeInst(Op91);
    ReadPredicateModeW(*flip, 1);
    if (!HoistToBlockHead(*start, *flip)) {
      start->InsertAfter(start->BeginMarker(), flip);
      flip->Set(InstFlag::GroupStart);
    }
    ++aluGroupCount;
    return;
  }

  // The else word is the if's jump to its footer: there it lands on the pop, or takes the pop itself when the pop
  // folds into the else arm's last clause. The push jumps past the whole if, pop included.
  CloseClause();
  SCIfRecord& record = *ifStack_.back();
  if (record.jumpWord != kNoWord) PatchJumpHere(record.jumpWord);
  // The if's header wrote a word at least: its push, or the clause that pushes.
  u64& last = Cf().back();
  if (compiler_.IsOptionEnabled(Option::MinimizeControlFlow) && !StackLimitReached() && IsAluClause(last) &&
      GetCf(last, WordField::CfAluCode) == u32(AluClauseCode::Clause) && forwardJumpIndices.empty()) {
    SetCf(last, WordField::CfAluCode, u32(AluClauseCode::Clause15));
    ++foldedFlowCount;
    return;
  }
  record.jumpWord = EmitElseWord();
  if (ValidPixelMode(header)) SetCf(Cf()[record.jumpWord], WordField::CfPixelStageFlag, 1);
}

// ---- Footers

SCIfFooterBlock* SCClassicProgramBuilder::FindInnerIfFooter(const SCIfFooterBlock& footer) {
  const SCIfHeaderBlock& header = *footer.header;
  const SCBlock* const elseArm = header.elseBlock;
  if (footer.preds.empty()) return nullptr;
  const SCBlock* elseSide = footer.GetPred(0);
  const SCBlock* thenSide = nullptr;
  if (footer.preds.size() == 1) {
    if (elseSide != elseArm && !OnDominatorChain(elseSide, elseArm)) return nullptr;
  } else {
    const SCBlock* p0 = footer.GetPred(0);
    const SCBlock* p1 = footer.GetPred(1);
    if (!(p1 == elseArm || OnDominatorChain(p1, elseArm))) std::swap(p0, p1);
    elseSide = p1;
    thenSide = p0;
  }
  if (!IsEmpty(*elseSide)) return nullptr;
  SCBlock* q = elseSide->GetPred(0);
  if (!q) return nullptr;
  if (!q->IsIfFooter()) {
    if (q != &header || !thenSide || !IsEmpty(*thenSide)) return nullptr;
    q = thenSide->GetPred(0);
    if (!q || !q->IsIfFooter()) return nullptr;
  }
  return HoldsRealInst(*q) ? nullptr : static_cast<SCIfFooterBlock*>(q);
}

SCIfFooterBlock* SCClassicProgramBuilder::FindEnclosingIfFooter(const SCIfFooterBlock& footer) {
  if (HoldsRealInst(footer)) return nullptr;
  const SCBlock* const next = footer.GetSucc(0);
  if (!next || !next->IsSimple() || !IsEmpty(*next)) return nullptr;
  SCBlock* const outer = next->GetSucc(0);
  if (!outer || !outer->IsIfFooter()) return nullptr;
  SCIfFooterBlock* const enclosing = static_cast<SCIfFooterBlock*>(outer);
  const SCBlock* const elseArm = enclosing->header->elseBlock;
  if (&footer == elseArm || OnDominatorChain(&footer, elseArm)) return enclosing;
  return elseArm && IsEmpty(*elseArm) && elseArm->GetSucc(0) == enclosing ? enclosing : nullptr;
}

void SCClassicProgramBuilder::EmitIfFooter(SCIfFooterBlock& footer) {
  CloseClause();
  const SCIfHeaderBlock& header = *footer.header;
  if (header.flags.Has(BlockFlag::PredicateMode)) {
    EmitPredicateModeFooter(footer);
    return;
  }
  SCIfRecord& record = *ifStack_.back();
  ifStack_.pop_back();
  if (record.jumpWord != kNoWord) PatchJumpHere(record.jumpWord);

  bool folds = false;
  const bool lastIsClause = CfCount() > 0 && IsAluClause(Cf().back());
  const bool lastIsPop = CfCount() > 0 && IsPlain(Cf().back(), CfCode::Pop);
  if (compiler_.IsOptionEnabled(Option::MinimizeControlFlow) && lastIsClause) {
    const u32 op = GetCf(Cf().back(), WordField::CfAluCode);
    folds =
        (op == u32(AluClauseCode::Clause) || op == u32(AluClauseCode::PopAfter)) && !PrevClauseBlocksMerge(Cf().back());
  } else if (compiler_.IsOptionEnabled(Option::MergePops) && lastIsPop) {
    folds = GetCf(Cf().back(), WordField::CfPopCount) < PopLimit(Cf().back());
  }
  // A word that jumps past the pop takes one more pop itself, if it can.
  for (const u32 j : forwardJumpIndices) {
    if (folds && GetCf(Cf()[j], WordField::CfPopCount) == PopLimit(Cf()[j])) folds = false;
  }
  if (folds) {
    stackDepth -= i32(units_.push);
    pushDepth -= i32(units_.push);
    for (const u32 j : forwardJumpIndices)
      SetCf(Cf()[j], WordField::CfPopCount, GetCf(Cf()[j], WordField::CfPopCount) + 1);
    u64& last = Cf().back();
    if (!lastIsPop) {
      const bool once = GetCf(last, WordField::CfAluCode) == u32(AluClauseCode::Clause);
      SetCf(last, WordField::CfAluCode, u32(once ? AluClauseCode::PopAfter : AluClauseCode::PopTwiceAfter));
      ++foldedFlowCount;
    } else {
      SetCf(last, WordField::CfPopCount, GetCf(last, WordField::CfPopCount) + 1);
      ++mergedPopCount;
    }
  } else {
    EmitPopWord();
  }
  if (record.pushWord != kNoWord) PatchJumpHere(record.pushWord);
  MarkPredication(footer, PredicationTop());
  EmitInstList(footer, false);
}

// Lanes leave a predicate-mode if by lowering their nesting; footers that end together lower it at once.
void SCClassicProgramBuilder::EmitPredicateModeFooter(SCIfFooterBlock& footer) {
  PopPredication();
  const SCPredication state = PredicationTop();
  MarkPredication(footer, state);
  const bool merges = compiler_.IsOptionEnabled(Option::PredicateIfs);
  const SCIfFooterBlock* const enclosing = FindEnclosingIfFooter(footer);
  const bool lowersLater =
      merges && (state == SCPredication::None || (enclosing && enclosing->header->flags.Has(BlockFlag::PredicateMode)));
  if (!lowersLater) {
    u32 levels = 1;
    if (merges) {
      for (const SCIfFooterBlock* inner = FindInnerIfFooter(footer);
           inner && inner->header->flags.Has(BlockFlag::PredicateMode); inner = FindInnerIfFooter(*inner)) {
        ++levels;
      }
    }
    SCInst* const lower = PredicateModeInst(Op92);
    ReadPredicateModeW(*lower, 1);
    lower->SetSrcLiteralF32(2, float(levels), float(levels), float(levels), float(levels));
    footer.InsertAfter(footer.BeginMarker(), lower);
    ++aluGroupCount;
  }
  EmitInstList(footer, footer.flags.Has(BlockFlag::ClauseFull));
}

// ---- Conditional exits

namespace {

// An exit under `branch` is taken always when the branch compares one value with itself for equality. Only an
// integer compare: a float is not equal to itself when it is NaN.
bool IsTriviallyTrue(const SCInst& branch) {
  if (!branch.Is(IfCompare) || branch.Branch().condition != Condition::IEq) return false;
  const SCInstOperand& a = branch.Operand(1);
  const SCInstOperand& b = branch.Operand(2);
  return a.def == b.def && a.symbol == b.symbol && a.regNum == b.regNum && a.regType == b.regType &&
         a.swizzle == b.swizzle && a.neg == b.neg && a.abs == b.abs;
}

}  // namespace

bool SCClassicProgramBuilder::EmitConditionalBreak(SCIfHeaderBlock& header, bool isContinue) {
  SCInst& branch = *header.condition;
  SCLoopJumpBlock& exit = *static_cast<SCLoopJumpBlock*>(header.thenBlock->GetSucc(0));
  const bool trivial = IsTriviallyTrue(branch);
  const Condition condition = branch.Branch().condition;
  SCInst* asWritten = nullptr;
  SCInst* negated = nullptr;
  if (!trivial) {
    asWritten = BuildBranchCompare(branch, header);
    branch.Branch().condition = kNegated[u32(branch.Branch().condition)];
    if (NegatesExactly(condition)) negated = BuildBranchCompare(branch, header);
  }
  if (branch.Has(InstFlag::KeepsHelperLanes)) header.flags.Set(BlockFlag::NoValidPixelMode);
  RemoveBranch(header);
  MarkPredication(header, PredicationTop());
  CloseClause();
  const auto leave = [&] { isContinue ? EmitContinueBlock(exit) : EmitBreakBlock(exit); };
  if (trivial) {
    leave();
    return true;
  }

  const SCLoopHeaderBlock& loop = *exit.header;
  const bool restart = header.flags.Has(BlockFlag::ClauseFull);
  const bool folds = negated && compiler_.IsOptionEnabled(Option::MinimizeControlFlow) && !StackLimitReached() &&
                     !header.flags.Has(BlockFlag::PredicateMode) && !loop.flags.Has(BlockFlag::PredicateMode) &&
                     (!isContinue || !HoldsRealInst(*loop.footer));
  if (folds) {
    EmitInstList(exit, exit.flags.Has(BlockFlag::ClauseFull));
    CloseClause();
    header.AppendInst(negated);
    EmitInstList(header, restart);
    CloseGroup();
    CloseClause();
    ++aluGroupCount;
    SetCf(Cf().back(), WordField::CfAluCode,
          u32(isContinue ? AluClauseCode::ContinueAfter : AluClauseCode::BreakAfter));
    ++foldedFlowCount;
    return true;
  }
  const u32 push = EmitPushWord(header.nestingLevel > 0);
  header.AppendInst(asWritten);
  EmitInstList(header, restart);
  ++aluGroupCount;
  CloseGroup();
  CloseClause();
  leave();
  EmitPopWord();
  PatchJumpHere(push);
  return true;
}

}  // namespace qor::sc
