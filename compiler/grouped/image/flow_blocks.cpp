// Loops, their exits and jump tables as control-flow words; and the predicate-mode register through which a loop
// or if is lowered when the hardware stack is nearly full.
#include <algorithm>

#include "compiler/core/compiler.h"
#include "compiler/grouped/image/program_builder.h"
#include "compiler/grouped/target/classic_target.h"
#include "compiler/ir/inst.h"
#include "compiler/ir/opcode_ranges.h"
#include "compiler/ir/unit/block.h"
#include "compiler/ir/unit/block_kinds.h"
#include "compiler/ir/unit/shader_unit.h"

namespace qor::sc {

namespace {

// A loop is carried in one of two ways. Normally BeginLoop writes a start word and EndLoop an end
// word, and exits between them wait in the list on top of loopStack_ until EndLoop knows their
// target. Close to the stack limit, w of a temp register holds a nesting number for each lane,
// zero meaning on, and exits and footers change that number. Begins and ends must pair up, since
// positions_, loopStack_ and the predication stack are last in, first out. Jump tables and calls
// likewise append words first and patch addresses once the target is reached.
constexpr ChannelMask kOnlyX = ChannelMask(ChannelSet::Of(kX));

// The opcodes that set the predicate, as runs of consecutive opcodes; they are never predicated themselves.
constexpr IrOpRange kPredicateSetters[] = {
    {IrOp::Op43, IrOp::Op46}, {IrOp::Op87, IrOp::Op94}, {IrOp::Op213, IrOp::Op216}, {IrOp::Op221, IrOp::Op224}};

bool SetsPredicate(IrOp op) { return InAnyRange(op, kPredicateSetters); }

// The address is left alone: the caller sets it, or PatchJumpHere does once the target is known.
u64 LoopWord(CfCode code, u32 constant) {
  u64 word = PlainWord(code);
  SetCf(word, WordField::CfConditionConstant, constant);
  return word;
}

// The integer constant that counts the loop.
u32 LoopConstant(const SCLoopHeaderBlock& header) {
  // A missing control instruction or first source gives constant 0. BeginLoop and EndLoop both ask
  // here, so the header's control must not change between them.
  const SCInst* const control = header.control;
  if (!control || control->numSrcs < 1 || !control->GetSrcDef(1)) return 0;
  return u32(SCShaderUnit::MapDestRegister(control->GetSrcDef(1)));
}

}  // namespace

// ---- Predication

void SCClassicProgramBuilder::MarkPredication(SCBlock& block, SCPredication state) {
  // An instruction put into the block after this pass is not reached. A caller that wants a new
  // instruction masked must add it first, as WritePredicateNesting does.
  for (SCInst* const inst : block.Insts()) {
    if (inst->IsLive()) inst->predication = SetsPredicate(inst->Opcode()) ? u8(SCPredication::None) : u8(state);
  }
}

// The register is allocated at first use, so a program that never asks for it spends no temp on
// it. Later calls return the same definition, which ties all readers and writers to one register.
SCInst* SCClassicProgramBuilder::GetPredicateModeRegDef() {
  if (!predicateModeReg_) {
    SCShaderUnit& unit = compiler_.Unit();
    predicateModeReg_ = SCCreateInst(unit, IrOp::SystemInput);
    predicateModeReg_->SetDstReg(RegType::Temp, i32(unit.AllocTempRegister()));
  }
  return predicateModeReg_;
}

// An instruction that writes the predicate-mode register: its w, the one channel that every reader reads.
SCInst* SCClassicProgramBuilder::PredicateModeInst(IrOp op) {
  SCInst* const inst = SCCreateInst(compiler_.Unit(), op);
  // The number comes from the cached definition, so writers share its temp. Writing w alone keeps
  // x free for the compare value that BuildBranchCompare puts in the same register.
  inst->SetDstReg(RegType::Temp, GetPredicateModeRegDef()->Operand(0).regNum);
  inst->mask = ChannelMask(ChannelSet::Of(kW));
  return inst;
}

void SCClassicProgramBuilder::ReadPredicateModeW(SCInst& inst, u32 k) {
  inst.SetSrcDef(k, GetPredicateModeRegDef());
  inst.Operand(k).swizzle = kWWWW;
}

// Built once and then handed out again: callers share one instruction object, so changing it for
// one use changes it for the others.
SCInst* SCClassicProgramBuilder::GetPredicateRestoreInst() {
  if (!predicateRestore_) {
    predicateRestore_ = PredicateModeInst(IrOp::Op94);
    ReadPredicateModeW(*predicateRestore_, 1);
  }
  return predicateRestore_;
}

// Sets the hardware predicate from the predicate-mode register: 87 for lanes whose nesting is zero under state 3,
// 88 otherwise.
SCInst* SCClassicProgramBuilder::PredicateCompare(SCPredication state) {
  // In kBranchCompares Op87 goes with equal and Op88 with not equal, so ByModeRegister tests w !=
  // 0. A lane that is on has w = 0 and fails, as the break and continue clauses need: there the
  // failing lanes leave. EndLoop passes None to get the opposite test.
  SCInst* const compare =
      SCCreateInst(compiler_.Unit(), state == SCPredication::ByModeRegister ? IrOp::Op88 : IrOp::Op87);
  compare->SetDstReg(RegType::Pred, 0);
  compare->mask = kOnlyX;
  ReadPredicateModeW(*compare, 1);
  compare->SetSrcLiteralF32(2, 0, 0, 0, 0);
  return compare;
}

// Closes the group but not the clause. A caller that wants to change the clause's word must call
// CloseClause first, because Cf().back() is still an older word until then.
void SCClassicProgramBuilder::SelectAloneInClause(SCInst& inst) {
  EmitAluInst(inst);
  ++aluGroupCount;
  clauseKind = ClauseKind::AluWithWindows;
  CloseGroup();
}

// The test is the reverse of PredicateCompare: under ByModeRegister the lanes with w = 0 pass and
// stay on after the push. The result is the index of the clause's own word, which is why
// CloseClause runs before the code is set.
u32 SCClassicProgramBuilder::EmitPredicatePushClause(SCPredication state, bool inLoop) {
  SCInst* const compare =
      SCCreateInst(compiler_.Unit(), state == SCPredication::ByModeRegister ? IrOp::Op87 : IrOp::Op88);
  compare->SetDstReg(RegType::Pred, 0);
  compare->mask = kOnlyX;
  ReadPredicateModeW(*compare, 1);
  compare->SetSrcLiteralF32(2, 0, 0, 0, 0);
  EmitAluInst(*compare);
  clauseKind = ClauseKind::AluWithWindows;
  CloseGroup();
  CloseClause();
  ++aluGroupCount;
  SetCf(Cf().back(), WordField::CfAluCode, u32(AluClauseCode::PushBefore));
  NoteStackPush(units_.push, inLoop);
  return CfCount() - 1;
}

// A call in a predicated region runs on the predicated lanes only.
u32 SCClassicProgramBuilder::EmitPredicateMaskClause(SCPredication state) {
  EmitPredicatePushClause(state, true);
  return EmitPopWord();
}

// ---- Loops

void SCClassicProgramBuilder::EmitLoopStart(u32 constant, bool loopMode, bool withLoopIndex, bool validPixel) {
  // The header's open clause has to become a word first, or the start word would come ahead of
  // instructions that must run before the loop.
  CloseClause();
  // withLoopIndex wins over loopMode when both are set.
  const CfCode op = withLoopIndex ? CfCode::LoopStartConstant : loopMode ? CfCode::LoopStartMode : CfCode::LoopStart;
  u64 word = LoopWord(op, constant);
  SetCf(word, WordField::CfPixelStageFlag, validPixel);
  AppendCf(word);
  // Records the first body word, one past the start word. EndLoop jumps back to this index and
  // finds the start word at this index minus one.
  positions_.push_back(CfCount());
}

void SCClassicProgramBuilder::EmitControlWordForInst() {
  CloseClause();
  AppendCf(LoopWord(CfCode::Nop, 0));
}

// Unlike NoteStackPush, this leaves pushDepth alone, so StackLimitReached does not count loops.
// One maximum includes the depth inherited from callers, the other is local to the current
// routine.
void SCClassicProgramBuilder::NoteLoopPush(u32 amount) {
  stackDepth += i32(amount);
  maxStackDepth = std::max(maxStackDepth, stackDepth + baseStackDepth);
  maxLocalStackDepth = std::max(maxLocalStackDepth, stackDepth);
}

// One constant register serves the whole unit, with a negative number meaning none yet. Start and
// end words therefore name the same constant however many loops ask for it.
u32 SCClassicProgramBuilder::LoopConstantIndex() {
  SCShaderUnit& unit = compiler_.Unit();
  if (unit.endlessLoopRegister < 0) unit.endlessLoopRegister = target_.AllocateConstRegister();
  return u32(unit.endlessLoopRegister);
}

void SCClassicProgramBuilder::BeginLoop(SCLoopHeaderBlock& header) {
  const bool validPixel = compiler_.Stage() == SCStage::Pixel && compiler_.IsOptionEnabled(Option::ValidPixelMode) &&
                          header.control && !header.control->Has(InstFlag::KeepsHelperLanes);
  // The list is pushed in predicate mode too, where it stays empty, because EmitPostLoopFooter
  // pops one for either kind of loop.
  loopStack_.push_back(compiler_.PassArena().New<SCArenaVector<u32>>(compiler_.PassArena()));
  MarkPredication(header, PredicationTop());
  const i32 units = StackUnitsInUse();
  const i32 size = i32(HardwareStackSize());
  const bool restart = header.flags.Has(BlockFlag::ClauseFull);

  if (!header.allowsPredicateMode) {
    // Such a loop has no fallback. With a stack of 32 units it fails once 31 are in use, before
    // its own push is counted; without loopMode it also fails above kMaxLoopNesting units.
    if (units >= size - 1 || (!header.loopMode && units > kMaxLoopNesting)) {
      compiler_.Fail(SCError::NestingTooDeep, "loops nested deeper than the control-flow stack");
    }
    NoteLoopPush(units_.loop);
    EmitInstList(header, restart);
    EmitLoopStart(LoopConstant(header), header.loopMode, false, validPixel);
    return;
  }
  // With a stack of 32 units, 29 in use still gives a hardware loop, 30 switches to predicate mode
  // and 31 fails. A PredicateMode flag that is already set is kept whatever the depth.
  if (units >= size - 2) {
    if (units >= size - 1) compiler_.Fail(SCError::NestingTooDeep, "loops nested deeper than the control-flow stack");
    header.flags.Set(BlockFlag::PredicateMode);
  }
  if (!header.flags.Has(BlockFlag::PredicateMode)) {
    NoteLoopPush(units_.loop);
    EmitInstList(header, restart);
    EmitLoopStart(LoopConstantIndex(), false, true, validPixel);
    return;
  }

  // Each lane enters the loop with its nesting, in w: lanes whose value is not zero stay off in the loop.
  SCInst* const enter = PredicateModeInst(IrOp::Op43);
  // Outside any predication the register holds no nesting that matters, so counting starts from a
  // literal zero.
  if (PredicationTop() != SCPredication::None) {
    ReadPredicateModeW(*enter, 1);
  } else {
    enter->SetSrcLiteralF32(1, 0, 0, 0, 0);
  }
  enter->SetSrcLiteralF32(2, 0, 0, 0, 0);
  // Placed ahead of the recorded position, so it runs once on entry and not on each trip.
  header.InsertBefore(header.EndMarker(), enter);
  ++aluGroupCount;
  EmitInstList(header, restart);
  CloseClause();
  // The jump back lands here. Closing the clause first makes the body start on a word of its own,
  // and the instruction below, emitted after this point, is repeated on every trip.
  positions_.push_back(CfCount());
  PushPredication(SCPredication::ByModeRegister);
  // The extra level tells a continue from a break: EndLoop takes one level off at the end of a
  // trip, which brings back the lanes that continued but not those that broke.
  if (header.predicatedExitCount > 0) {
    SCInst* const again = PredicateModeInst(IrOp::Op43);
    ReadPredicateModeW(*again, 1);
    again->SetSrcLiteralF32(2, 0, 0, 0, 0);
    PushPredication(SCPredication::ByModeRegister);
    SelectAloneInClause(*again);
  }
}

void SCClassicProgramBuilder::EndLoop(SCLoopFooterBlock& footer) {
  SCLoopHeaderBlock& header = *footer.header;
  const bool restart = header.flags.Has(BlockFlag::ClauseFull);
  if (!header.flags.Has(BlockFlag::PredicateMode)) {
    // Gives back what NoteLoopPush added. The exit list itself stays on loopStack_ until
    // EmitPostLoopFooter.
    stackDepth -= i32(units_.loop);
    MarkPredication(footer, PredicationTop());
    EmitInstList(footer, restart);
    const u32 body = positions_.back();
    positions_.pop_back();
    CloseClause();
    // Must make the same choice as BeginLoop, so that the start and end words carry one constant.
    const u32 constant = header.allowsPredicateMode ? LoopConstantIndex() : LoopConstant(header);
    u64 end = LoopWord(CfCode::LoopEnd, constant);
    SetCf(end, WordField::CfAddress, body);
    // Breaks and continues alike go to the loop's end once no lane of the trip is left; a loop without breaks may
    // still have continues, whose words would otherwise keep address 0.
    SCArenaVector<u32>& exits = *loopStack_.back();
    while (!exits.empty()) {
      // Runs before the end word is appended, so the exits receive the index of that word itself.
      PatchJumpHere(exits.back());
      exits.pop_back();
    }
    AppendCf(end);
    // With the start word at 5, body is 6. If the end word is 12, it goes back to 6 and the start
    // word gets address 13, past the whole loop.
    PatchJumpHere(body - 1);
    return;
  }

  if (header.predicatedExitCount > 0) {
    // Outside any predicated if, a lane that continued holds 1 and drops to 0, on again for the
    // footer. One that broke holds 2, drops to 1 and stays off for the remaining trips.
    SCInst* const leave = PredicateModeInst(IrOp::Op92);
    ReadPredicateModeW(*leave, 1);
    leave->SetSrcLiteralF32(2, 1, 1, 1, 1);
    leave->Set(InstFlag::GroupStart);
    PopPredication();
    SelectAloneInClause(*leave);
  }
  MarkPredication(footer, PredicationTop());
  EmitInstList(footer, restart);
  CloseClause();

  // The loop goes round while any lane is still on: a mask clause that pushes, a jump out past the jump back when
  // none is, and the jump back.
  ClearGroup();
  // None is passed for its opcode, not as the current state: it selects the test w == 0, which the
  // lanes still looping pass.
  SelectAloneInClause(*PredicateCompare(SCPredication::None));
  CloseClause();
  ++aluGroupCount;
  SetCf(Cf().back(), WordField::CfAluCode, u32(AluClauseCode::PushBefore));
  NoteStackPush(units_.push, /*inLoop=*/true);

  // If this word is 20, the jump back is 21 and the address is 22. Appending it clears the waiting
  // labels, so the second call cannot slip a no-op between the two.
  const u32 out = EmitConstantJump(false, 0, true);
  SetCf(Cf()[out], WordField::CfAddress, out + 2);
  SetCf(Cf()[out], WordField::CfPopCount, 1);
  const u32 body = positions_.back();
  positions_.pop_back();
  const u32 back = EmitConstantJump(false, 0, true);
  SetCf(Cf()[back], WordField::CfAddress, body);
  SetCf(Cf()[back], WordField::CfCondition, u32(SCCfCondition::Active));
  // Both jumps pop one entry, so the mask clause's push is undone whether the loop repeats or
  // ends. No pop word is written, hence the depths are lowered by hand below.
  SetCf(Cf()[back], WordField::CfPopCount, 1);
  stackDepth -= i32(units_.push);
  pushDepth -= i32(units_.push);
  PopPredication();

  // Undoes the level added on entry, so lanes return to the nesting they had in the enclosing
  // region. With no predication outside, nothing reads the old value and the step is left out.
  if (PredicationTop() != SCPredication::None) {
    ClearGroup();
    SCInst* const outer = PredicateModeInst(IrOp::Op92);
    ReadPredicateModeW(*outer, 1);
    outer->SetSrcLiteralF32(2, 1, 1, 1, 1);
    outer->Set(InstFlag::GroupStart);
    SelectAloneInClause(*outer);
  }
}

// ---- Leaving a loop

u32 SCClassicProgramBuilder::CountPredicatedIfs(const SCLoopJumpBlock& block) {
  u32 count = 0;
  // Climbs the dominators up to the loop header. On meeting the footer of a finished if or loop it
  // hops to that construct's header, and the step to idom then passes over it. For a break inside
  // one predicated if that follows another, the count is 1.
  for (SCBlock* b = block.idom; b && b != block.header; b = b->idom) {
    if (b->IsIfFooter()) {
      b = static_cast<SCIfFooterBlock*>(b)->header;
    } else if (b->IsPostLoopFooter()) {
      b = static_cast<SCLoopFooterBlock*>(b)->header;
    } else if (b->IsIfHeader() && b->flags.Has(BlockFlag::PredicateMode)) {
      ++count;
    }
  }
  return count;
}

void SCClassicProgramBuilder::EmitLoopExitWord(bool isContinue) {
  u64 word = LoopWord(isContinue ? CfCode::LoopContinue : CfCode::LoopBreak, 0);
  // The word has no target yet; its index waits in the innermost loop's list for EndLoop.
  loopStack_.back()->push_back(AppendCf(word));
}

// In a predicate-mode loop a lane leaves by taking a nesting that keeps it off up to the loop's end.
void SCClassicProgramBuilder::WritePredicateNesting(SCLoopJumpBlock& block, u32 nesting) {
  SCInst* const move = PredicateModeInst(IrOp::Mov);
  move->SetSrcLiteralF32(1, float(nesting), float(nesting), float(nesting), float(nesting));
  move->Set(InstFlag::GroupStart);
  block.AppendInst(move);
  // Marking follows the append so that the move is predicated too. Otherwise it would also
  // overwrite the nesting of lanes that are already off.
  MarkPredication(block, PredicationTop());
  EmitInstList(block, block.flags.Has(BlockFlag::ClauseFull));
  CloseClause();
}

void SCClassicProgramBuilder::EmitBreakBlock(SCLoopJumpBlock& block) {
  CloseClause();
  SCLoopHeaderBlock& loop = *block.header;
  const bool restart = block.flags.Has(BlockFlag::ClauseFull);
  if (loop.flags.Has(BlockFlag::PredicateMode)) {
    // Inside two predicated ifs, with predicatedExitCount above zero, this writes 2 + 1 + 1 = 4.
    // The if footers take off 2 and EndLoop 1, leaving 1, so the lane is still off at the loop's
    // final test.
    WritePredicateNesting(block, CountPredicatedIfs(block) + 1 + u32(loop.predicatedExitCount > 0));
    return;
  }
  const SCPredication state = PredicationTop();
  if (state == SCPredication::None) {
    // The block's own clause must end before the word that leaves the loop.
    EmitInstList(block, restart);
    CloseClause();
    EmitLoopExitWord(false);
    return;
  }
  // Lanes that are on fail this compare, and BreakAfter takes them out. EmitConditionalBreak pairs
  // its negated compare with the same code.
  block.AppendInst(PredicateCompare(state));
  EmitInstList(block, restart);
  CloseGroup();
  CloseClause();
  ++aluGroupCount;
  SetCf(Cf().back(), WordField::CfAluCode, u32(AluClauseCode::BreakAfter));
}

void SCClassicProgramBuilder::EmitContinueBlock(SCLoopJumpBlock& block) {
  CloseClause();
  SCLoopHeaderBlock& loop = *block.header;
  if (loop.flags.Has(BlockFlag::PredicateMode)) {
    // One level less than a break when the loop has predicated exits: the lane is back to zero
    // before the footer and takes part in the next trip.
    WritePredicateNesting(block, CountPredicatedIfs(block) + 1);
    return;
  }
  // The footer's instructions run before the loop goes round again.
  EmitInstList(block, block.flags.Has(BlockFlag::ClauseFull));
  // A second copy of the footer's instructions. The continue word goes to the loop's end word,
  // past the copy that EndLoop emits, so continuing lanes would otherwise miss them.
  EmitInstList(*loop.footer, loop.footer->flags.Has(BlockFlag::ClauseFull));
  const SCPredication state = PredicationTop();
  if (state == SCPredication::None) {
    CloseClause();
    EmitLoopExitWord(true);
    return;
  }
  // The compare gets a clause of its own after the footer's copy, so lanes leave only when those
  // instructions are done.
  SCInst* const compare = PredicateCompare(state);
  ++aluGroupCount;
  CloseClause();
  ClearGroup();
  EmitAluInst(*compare);
  clauseKind = ClauseKind::AluWithWindows;
  CloseGroup();
  CloseClause();
  SetCf(Cf().back(), WordField::CfAluCode, u32(AluClauseCode::ContinueAfter));
}

void SCClassicProgramBuilder::EmitPostLoopFooter(SCBlock& block) {
  MarkPredication(block, PredicationTop());
  EmitInstList(block, block.flags.Has(BlockFlag::ClauseFull));
  // Only now is the exit list dropped; EndLoop still needed it.
  loopStack_.pop_back();
}

// ---- Jump tables

void SCClassicProgramBuilder::EmitJumpTable(SCJumpTableBlock& block) {
  CloseClause();
  MarkPredication(block, PredicationTop());
  EmitInstList(block, block.flags.Has(BlockFlag::ClauseFull));
  const u32 cases = block.succs.size();
  i32 largest = -1;
  for (u32 i = 0; i < cases; ++i) largest = std::max(largest, i32(block.caseValues[i]));
  // Slots are indexed by case value, so values must not be negative. Values 0, 2, 2 give the slots
  // 0, -1, 2: case 1 loses its slot to case 2, and value 1 gets an empty word that keeps later
  // words at their index.
  SCArenaVector<i32> slots(compiler_.PassArena(), u32(largest + 1), -1);
  // Of two cases of one value the later takes the slot; the earlier has no word, and its body is never entered.
  for (u32 i = 0; i < cases; ++i) slots[block.caseValues[i]] = i32(i);
  SCArenaVector<u32> words(compiler_.PassArena(), cases, kNoWord);
  for (const i32 slot : slots) {
    if (slot < 0) {
      AppendCf(u64{0});
    } else {
      words[u32(slot)] = EmitJumpWord();
    }
  }
  // Pushed last to first so that case 0 is on top. ResolveJumpTableEntry pops one per case, so the
  // case blocks must be emitted in successor order.
  for (u32 i = cases; i-- > 0;) jumpTableFixups_.push_back(words[i]);
}

void SCClassicProgramBuilder::ResolveJumpTableEntry(SCBlock& block) {
  const SCBlock* const first = block.GetPred(0);
  if (!first || !first->IsJumpTable()) return;
  if (jumpTableFixups_.empty()) compiler_.Fail(SCError::Internal, "a case without its jump");
  const u32 jump = jumpTableFixups_.back();
  jumpTableFixups_.pop_back();
  // The entry is popped even when the case has no word, which keeps the remaining entries matched
  // to their cases.
  if (jump != kNoWord) PatchJumpHere(jump);
}

// Call once for each predecessor of the table's footer, which takes back exactly that many. An
// inner table has removed its own words before the outer footer runs.
void SCClassicProgramBuilder::LeaveJumpTableCase() { footerWords_.push_back(EmitJumpWord()); }

void SCClassicProgramBuilder::EmitJumpTableFooter(SCJumpTableFooterBlock& block) {
  CloseClause();
  for (u32 i = 0; i < block.preds.size(); ++i) {
    if (footerWords_.empty()) compiler_.Fail(SCError::Internal, "a case that never left");
    PatchJumpHere(footerWords_.back());
    footerWords_.pop_back();
  }
  MarkPredication(block, PredicationTop());
  EmitInstList(block, false);
}

// These chips have no word that jumps by an index: a jump table goes through its jump words.
void SCClassicProgramBuilder::EmitIndexedJump(SCInst&) {
  compiler_.Fail(SCError::Unsupported, "an indexed jump, which these chips cannot encode");
}

// ---- Subroutines

void SCClassicProgramBuilder::EmitCallBlock(SCCallBlock& call) {
  const SCPredication state = PredicationTop();
  const bool restart = call.flags.Has(BlockFlag::ClauseFull);
  u32 maskPop = kNoWord;
  if (state != SCPredication::None) {
    MarkPredication(call, state);
    EmitInstList(call, restart);
    CloseClause();
    maskPop = EmitPredicateMaskClause(state);
  } else {
    if (call.callee && call.callee->flags.Has(BlockFlag::PredicateMode)) {
      // The subroutine starts with every lane on.
      SCInst* const clear = PredicateModeInst(IrOp::Mov);
      clear->SetSrcLiteralF32(1, 0, 0, 0, 0);
      call.AppendInst(clear);
    }
    EmitInstList(call, restart);
    CloseClause();
  }
  // The call's units are added only long enough to record the maxima. The callee keeps the deepest
  // value over its call sites, and its entry starts from that as baseStackDepth.
  stackDepth += i32(units_.call);
  maxStackDepth = std::max(maxStackDepth, baseStackDepth + stackDepth);
  maxLocalStackDepth = std::max(maxLocalStackDepth, stackDepth);
  if (call.callee) call.callee->deepestCallDepth = std::max(call.callee->deepestCallDepth, baseStackDepth + stackDepth);
  stackDepth -= i32(units_.call);

  u64 word = PlainWord(CfCode::Call);
  // Right at once if the entry was written earlier. If not, EmitSubroutineEntry patches this word
  // through callWordIndex.
  SetCf(word, WordField::CfAddress, call.entryWordIndex);
  SetCf(word, WordField::CfCallCount, call.callCount);
  call.callWordIndex = i32(AppendCf(word));
  if (maskPop != kNoWord) PatchJumpHere(maskPop);
}

void SCClassicProgramBuilder::EmitSubroutineEntry(SCSubrEntryBlock& entry) {
  baseStackDepth = entry.deepestCallDepth;
  for (SCCallBlock* const call : entry.callers) {
    // Nothing of the entry has been emitted yet, so CfCount is the index of its first word.
    call->entryWordIndex = CfCount();
    if (call->callWordIndex >= 0) {
      PatchJumpHere(u32(call->callWordIndex));
    } else {
      subroutineFlag = true;  // A call still to come: its word learns the entry when it is written.
    }
  }
  const bool restart = entry.flags.Has(BlockFlag::ClauseFull);
  // Pushed here and popped in EmitSubroutineExit, so the body in between is predicated by the mode
  // register.
  if (entry.flags.Has(BlockFlag::PredicateMode)) {
    PushPredication(SCPredication::ByModeRegister);
    MarkPredication(entry, SCPredication::ByModeRegister);
  }
  EmitInstList(entry, restart);
  CloseClause();
}

void SCClassicProgramBuilder::EmitSubroutineExit(SCSubrExitBlock& exit) {
  const SCPredication state = PredicationTop();
  if (state != SCPredication::None) {
    MarkPredication(exit, state);
    // The block is marked with the state read before this pop, so its instructions still run under
    // the subroutine's predication.
    PopPredication();
  }
  EmitInstList(exit, exit.flags.Has(BlockFlag::ClauseFull));
  CloseClause();
  AppendCf(PlainWord(CfCode::Return));
}

}  // namespace qor::sc
