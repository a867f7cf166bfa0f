// The words that change where a program goes: jumps, pushes, pops and elses, with the labels that wait for the next
// word and the accounting of the hardware control-flow stack.
#include "compiler/core/compiler.h"
#include "compiler/grouped/image/program_builder.h"
#include "compiler/grouped/target/classic_target.h"

namespace qor::sc {

namespace {

// Control-flow words are appended to one list, and a word that jumps forward gets its address
// later, when PatchJumpHere is called at the target. Such a word stays in forwardJumpIndices until
// another word is appended, which lets an if footer still add pops to it. Pushes and pops also
// move stackDepth and pushDepth, whose maxima are kept. Most emitters that can follow instructions
// close the open clause first, since a label or word would otherwise fall ahead of them.
u64 ConditionalWord(CfCode code, SCCfCondition condition) {
  u64 word = PlainWord(code);
  SetCf(word, WordField::CfCondition, u32(condition));
  return word;
}

}  // namespace

// A wave of 64 gives granule 4, loop 4 and call 1; 32 gives 8, 8 and 1; 16 gives 8, 8 and 2. A
// loop thus takes one whole granule.
SCStackUnits SCStackUnits::ForWaveSize(u32 threadsPerWave) {
  SCStackUnits units;
  units.granule = threadsPerWave == 64 ? 4 : 8;
  units.loop = units.granule;
  units.call = threadsPerWave == 16 ? 2 : 1;
  return units;
}

// The predication stack starts with one None entry, so its top can be read outside any region and
// one open region means depth 2. Only geometry shaders get the second set of streams.
SCClassicProgramBuilder::SCClassicProgramBuilder(SCCompiler& compiler, SCTargetClassic& target)
    : forwardJumpIndices(compiler.PassArena()),
      killingClauses(compiler.PassArena()),
      literalRelocs(compiler.PassArena()),
      compiler_(compiler),
      target_(target),
      units_(SCStackUnits::ForWaveSize(target.GetWaveSize())),
      encoding_(grouped::EncodingOfGeneration(target.Family())),
      main_(compiler.PassArena()),
      branches_(compiler.PassArena()),
      positions_(compiler.PassArena()),
      loopStack_(compiler.PassArena()),
      ifStack_(compiler.PassArena()),
      jumpTableFixups_(compiler.PassArena()),
      footerWords_(compiler.PassArena()),
      predicationStack_(compiler.PassArena(), {u8(SCPredication::None)}) {
  if (compiler.Stage() == SCStage::Geometry) copy_ = compiler.PassArena().New<SCProgramStreams>(compiler.PassArena());
}

u32 SCClassicProgramBuilder::FetchCodeOf(IrOp op) const {
  const grouped::CodeRow* const row = grouped::FindCodeForMiddleOpcode(ToUnderlying(op));
  if (!row || row->unit != grouped::CodeUnit::Fetch) compiler_.Fail(SCError::Unsupported, "a fetch without a code");
  return row->code;
}

u32 SCClassicProgramBuilder::AppendCf(u64 word) { return AppendCf(main_.cf, word); }

// Once a word is in the main list, the waiting labels have landed on it and are dropped. Appending
// to another list must leave them, because their indices refer to main_.cf.
u32 SCClassicProgramBuilder::AppendCf(SCArenaVector<u64>& list, u64 word) {
  if (&list == &main_.cf) forwardJumpIndices.clear();
  list.push_back(word);
  return list.size() - 1;
}

// The target is the next word to be written, so close any open clause before calling.
void SCClassicProgramBuilder::PatchJumpHere(u32 index) {
  SetCf(main_.cf[index], WordField::CfAddress, CfCount());
  forwardJumpIndices.push_back(index);
}

// The branch written last is resolved first, so branches must nest properly.
u32 SCClassicProgramBuilder::PopBranch() {
  if (branches_.empty()) compiler_.Fail(SCError::Internal, "a branch resolved that was never written");
  const u32 index = branches_.back();
  branches_.pop_back();
  return index;
}

u32 SCClassicProgramBuilder::EmitJumpWord() {
  CloseClause();
  return AppendCf(ConditionalWord(CfCode::Jump, SCCfCondition::Active));
}

// Use the returned index rather than a CfCount taken before the call, because a no-op may come
// first. An unconditional jump ignores negate.
u32 SCClassicProgramBuilder::EmitConstantJump(bool negate, u32 constant, bool unconditional) {
  CloseClause();
  // The older encoding cannot land a label on a jump: the labels get a no-op of their own.
  if (target_.Family() <= 4 && !forwardJumpIndices.empty()) AppendCf(u64{0});
  const SCCfCondition condition = unconditional ? SCCfCondition::Always
                                  : negate      ? SCCfCondition::BoolFalse
                                                : SCCfCondition::BoolTrue;
  u64 word = ConditionalWord(CfCode::Jump, condition);
  SetCf(word, WordField::CfConditionConstant, constant);
  return AppendCf(word);
}

void SCClassicProgramBuilder::ResolveForwardJump() {
  // Closing first puts the pending instructions before the label, not behind it.
  CloseClause();
  PatchJumpHere(PopBranch());
}

// ---- The stack

u32 SCClassicProgramBuilder::EmitPushWord(bool inLoop) {
  // Does not close the clause, which is up to the caller. The if footer patches the address past
  // the pop.
  NoteStackPush(units_.push, inLoop);
  return AppendCf(PlainWord(CfCode::Push));
}

u32 SCClassicProgramBuilder::EmitPopWord() {
  stackDepth -= i32(units_.push);
  pushDepth -= i32(units_.push);
  u64 word = PlainWord(CfCode::Pop);
  SetCf(word, WordField::CfPopCount, 1);
  // The count is read before the append, so a pop written as word 9 gets address 10, the word
  // after it.
  SetCf(word, WordField::CfAddress, CfCount() + 1);
  return AppendCf(word);
}

u32 SCClassicProgramBuilder::EmitElseWord() { return AppendCf(PlainWord(CfCode::Else)); }

// How many pops a word can carry. Clauses, loop words and calls give 0, which stops EmitIfFooter
// from folding a pop while one of them waits for its label.
u32 SCClassicProgramBuilder::PopLimit(u64 word) const {
  if (GetCf(word, WordField::CfWordClass) != u32(CfWordClass::Plain)) return 0;
  switch (CfCode(GetCf(word, WordField::CfCode))) {
    case CfCode::Else: return 1;
    case CfCode::Push:
    case CfCode::Pop:
    case CfCode::Jump: return units_.maxPopCount;
    default: return 0;
  }
}

void SCClassicProgramBuilder::NoteStackPush(u32 amount, bool inLoop) {
  stackDepth += i32(amount);
  pushDepth += i32(amount);
  maxStackDepth = std::max(maxStackDepth, baseStackDepth + stackDepth);
  maxLocalStackDepth = std::max(maxLocalStackDepth, stackDepth);
  // Extra units are kept as a maximum and not summed, so nested pushes do not add to them.
  maxExtraStackUnits = std::max(maxExtraStackUnits, i32(inLoop ? units_.extraInLoop : units_.extraOutsideLoop));
}

bool SCClassicProgramBuilder::StackLimitReached() const {
  if (!compiler_.IsOptionEnabled(Option::CfAluStackEntryWorkaround)) return false;
  // Reached at a depth of 3 with granule 4 and of 7 with granule 8. EmitIfHeader then writes a
  // separate push word instead of folding the push into the clause.
  return baseStackDepth + pushDepth >= i32(units_.granule) - 1;
}

i32 SCClassicProgramBuilder::StackUnitsInUse() const {
  const i32 granule = i32(units_.granule);
  // Rounds up: a depth of 5 with granule 4 gives (5 + 3) / 4 = 2 units.
  return (baseStackDepth + stackDepth + granule - 1) / granule;
}

u32 SCClassicProgramBuilder::HardwareStackSize() const { return target_.GetHardwareStackSize(); }

}  // namespace qor::sc
