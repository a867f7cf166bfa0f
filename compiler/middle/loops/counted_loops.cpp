/*
 * Finds loops that only a break ends, whose counter starts at a known value and moves by a literal
 * step, and turns them into loops with a fixed count and no exit test. For each component of the
 * induction search, OnComponent resets the description, then checks the loop's shape, start, step
 * and exit test in that order, as the later checks read fields that the earlier ones fill.
 * ConvertLoop works out the count and rewrites the blocks only once nothing can refuse any more.
 * Removed phis are noted in replacements_, and a last walk over the unit points their readers at
 * live values.
 */
#include "compiler/middle/loops/counted_loops.h"

#include <cmath>

#include "common/one_of.h"
#include "compiler/cfg/structure/block_editing.h"
#include "compiler/cfg/structure/structuring.h"
#include "compiler/ir/unit/shader_unit.h"
#include "compiler/middle/copy_propagation.h"
#include "compiler/middle/loops/trip_count.h"
#include "compiler/target/target.h"

namespace qor::sc {
namespace {

using enum IrOp;

// The counts that a loop control gives a loop that only a break ends.
constexpr i32 kEndlessCounts[] = {255, 65535};

// More exit values than this and the loop's cost is weighed before it is converted.
constexpr u32 kMaxFreeExitValues = 30;

std::optional<LiteralComponent> LiteralChannel(const SCInst* def, u32 channel) {
  if (!def || !IsLiteralLike(def) || !def->IsDeclChannelSet(channel)) return std::nullopt;
  return def->Literal().components[channel];
}

bool IsNan(u32 bits) { return std::isnan(FloatFromBits(bits)); }

// Makes the bits of -0.0 those of +0.0, so that a plain compare of the bits with 0 finds both
// zeros.
u32 PositiveZero(u32 bits) { return bits == 0x80000000u ? 0 : bits; }

bool IsFloatStep(const SCInst* inst) { return inst->Is(FAdd, FAdd50); }

bool IsCompare(const SCInst* inst) {
  return inst->Is(FSetEq, FSetGt, FSetGe, FSetNe, FMaskEq, FMaskGt, FMaskGe, FMaskNe, FEq, FGt, FGe, FNe, IEq, IGt, IGe,
                  UGt, UGe, INe);
}

bool IsGreaterOrEqual(Condition code) { return IsOneOf(code, Condition::FGe, Condition::IGe, Condition::UGe); }
bool IsGreater(Condition code) { return IsOneOf(code, Condition::FGt, Condition::IGt, Condition::UGt); }
bool IsEquality(Condition code) { return IsOneOf(code, Condition::FEq, Condition::IEq); }

bool HoldsNothing(const SCBlock* block) { return !block->HasBodyInsts(); }

// A read of a constant buffer through an index, whose value only the program's constants know.
bool IsIndexedConstantRead(const SCInst* inst) {
  const SCInst* const table = inst ? inst->GetSrcDef(1) : nullptr;
  return inst && inst->DstType() == RegType::KcAl && table && table->Is(SymbolDef) &&
         table->DstType() == RegType::IndexedConstBuffer;
}

// Below this magnitude every integer converts to float exactly, and a counter past it converts to a float past the
// bound, so comparing the counter as a float and as an integer agree.
constexpr float kExactFloatIntegers = 0x1p24f;

// The whole bound with which an integer compare of the counter says what the float compare of its conversion with
// `bound` says: i >= 10.5 as i >= 11, i > 10.5 as i > 10, and with the counter second 10.5 >= i as 10 >= i and
// 10.5 > i as 11 > i. A counter never equals a bound that is not whole. The bound is operand `limitOperand`.
std::optional<i32> IntegerBoundOf(float bound, Condition code, u32 limitOperand) {
  // Turning away NaN and large bounds first also keeps the casts to i32 below within range.
  if (std::isnan(bound) || std::abs(bound) >= kExactFloatIntegers) return std::nullopt;
  const bool counterFirst = limitOperand == 2;
  if (IsGreaterOrEqual(code)) return i32(counterFirst ? std::ceil(bound) : std::floor(bound));
  if (IsGreater(code)) return i32(counterFirst ? std::floor(bound) : std::ceil(bound));
  // An equality with a bound such as 10.5 gives no bound, and the loop then stays as it is.
  if (bound != std::trunc(bound)) return std::nullopt;
  return i32(bound);
}

// The selector of `swizzle` at `position`, which must name a channel.
std::optional<u32> SelectorAt(Swizzle swizzle, u32 position) {
  // The position is checked before it is used as an index, so callers may pass one that an earlier
  // lookup produced; a selector that names no channel ends the trace.
  return position < kNumChannels && swizzle[position] < kNumChannels ? std::optional(swizzle[position]) : std::nullopt;
}

}  // namespace

SCMiddleCountedLoops::SCMiddleCountedLoops(SCShaderUnit& unit)
    : SCMiddleLoopInduction(unit), replacements_(unit.Compiler().PassArena()) {}

void SCMiddleCountedLoops::Init() {
  // One entry per instruction id that exists at this point. Instructions cloned later may have ids
  // past the end, so ForwardReplacedUses compares an id with the size before it reads.
  PrepareSearch();
  replacements_.assign(Unit().NumInstIds(), nullptr);
}

// Every component starts from this state, so nothing found for one loop leaks into the next.
// headerPhi and stepInst are null afterwards and have to be filled before FindStart and FindStep,
// which use them unchecked.
void SCMiddleCountedLoops::ResetDescription() {
  headerPhi = stepInst = exitBranch = loopControl = startInst = nullptr;
  header = nullptr;
  startValue = stepValue = limitValue = kUnknownValue;
  valueType = ValueType::Integer;
  testsSteppedValue = compareIsSet = conditionSense = startIsConstant = startIsZero = limitIsLiteral = false;
  limitIsIndexed = false;
  compareKind = Condition::None;
  limitOperand = 2;
  loopCountLiteral = -1;
  breakBlock = nullptr;
  exitBlock = nullptr;
  loopHeader = nullptr;
}

void SCMiddleCountedLoops::OnComponent() {
  ResetDescription();
  // A counter needs at least its phi and its step, so a component of one member cannot be one.
  if (component.size() < 2 || !IsHeaderPhi(component[0])) return;
  for (SCInst* const member : component) LeaderOf(member) = component[0];
  if (!IsInductionComponent()) return;
  // FindStart reads the kind of the step instruction, and FindStep sets valueType, by which the
  // exit test's analysis reads the limit as an integer or a float.
  if (!CheckLoopShape(header) || !FindStart(headerPhi->GetSrcDef(1)) || !FindStep()) return;
  SCIfHeaderBlock* const ifHeader = FindExitIf();
  if (!ifHeader) return;
  exitBranch = ifHeader->condition;
  bool leftOnElse = false;
  if (!AnalyzeExitTest(exitBranch, ifHeader, leftOnElse)) return;
  if (ConvertLoop(leftOnElse)) {
    ++convertedLoops_;
    changed = true;
  }
}

// ---- The description

bool SCMiddleCountedLoops::CheckLoopShape(SCBlock* block) {
  SCLoopHeaderBlock* const loop = block->As<SCLoopHeaderBlock>();
  // With exactly two ways into the header, source 1 of its phis is the value on entry and source 2
  // the one carried round. A loop that ConvertLoop has converted has isRepeat set and is refused
  // here, so it is not counted twice.
  if (!loop || loop->preds.size() != 2 || loop->isRepeat || !loop->control || !loop->control->IsLive()) return false;
  loopHeader = loop;
  header = loop;
  SCInst* const control = loop->control;
  if (control->Is(EndlessLoopControl)) {
    loopControl = control;
    loopCountLiteral = -1;
    return true;
  }
  const std::optional<LiteralComponent> count = LiteralChannel(control->GetSrcDef(1), kX);
  if (!control->Is(LoopControl) || !count || count->kind != LiteralKind::Integer) return false;
  loopCountLiteral = i32(count->value);
  // A control that counts to 255 or 65535 is taken as endless. Any other literal, such as 16, may
  // end the loop before its break does, so such a loop is left alone.
  if (std::find(std::begin(kEndlessCounts), std::end(kEndlessCounts), loopCountLiteral) == std::end(kEndlessCounts))
    return false;
  loopControl = control;
  return true;
}

// Follows the value on entry back through moves, keeping track of the channel that holds it. It
// ends in one of three ways: a literal, which sets startIsConstant if its value is known; an ALU
// result, kept in startInst; or an indexed constant. Anything else refuses the loop.
bool SCMiddleCountedLoops::FindStart(SCInst* def) {
  const std::optional<u32> channel = SelectorAt(headerPhi->GetSwizzle(1), u32(ivChannel));
  if (!channel) return false;
  startChannel = *channel;
  while (def && def->Has(OpTrait::MoveLike)) {
    // A move that does not write the channel passes on the value of its extra source, in the same
    // channel.
    if (!def->mask.Writes(startChannel) && def->HasExtraSrc()) {
      def = def->GetExtraSrcDef();
      continue;
    }
    const bool passesOn = def->IsPlainMove() && !def->flags.HasAny(InstFlag::PinnedDst | InstFlag::HasExtraSrc) &&
                          !IsOneOf(def->DstType(), RegType::ThreadIdInGroup, RegType::Uav) &&
                          !IsOneOf(def->GetSrcType(1), RegType::ThreadIdInGroup, RegType::Uav);
    const std::optional<u32> next = SelectorAt(def->GetSwizzle(1), startChannel);
    // A plain move may change the channel. A move that is merely forwardable is followed only
    // where the channel stays the same.
    if (!next || !(passesOn || (def->IsForwardableMove() && *next == startChannel))) break;
    startChannel = *next;
    def = def->GetSrcDef(1);
  }
  if (!def) return false;
  if (IsLiteralLike(def)) {
    const std::optional<LiteralComponent> literal = LiteralChannel(def, startChannel);
    // A start in a constant register, whose value is not known here, needs the loop's bounds at run time.
    if (!literal) return true;
    startIsConstant = true;
    startValue = literal->value;
    if (IsFloatStep(stepInst)) {
      // A float start of -0.0 counts as zero; the same bits under an integer add are -2147483648
      // and do not.
      startIsZero = PositiveZero(startValue) == 0;
    } else if (stepInst->Is(IAdd)) {
      startIsZero = startValue == 0;
    } else {
      return false;
    }
    return true;
  }
  if (def->Has(OpTrait::AluClass)) {
    // A start that is computed can be counted from only if the limit is that same instruction plus
    // a constant, which AnalyzeBreakOnCondition checks.
    startInst = def;
    return true;
  }
  // Like a constant register, known only at run time.
  return IsIndexedConstantRead(def);
}

bool SCMiddleCountedLoops::FindStep() {
  std::optional<u32> channel = SelectorAt(headerPhi->GetSwizzle(2), u32(ivSourceChannel));
  SCInst* def = headerPhi->GetSrcDef(2);
  // Only moves without modifiers may lie between the step and the phi; a negation on the way would
  // make the counter something other than a plain sum.
  while (channel && def && def != stepInst && IsPlainMoveNoMods(def)) {
    channel = SelectorAt(def->GetSwizzle(1), *channel);
    def = def->GetSrcDef(1);
  }
  if (!channel || def != stepInst || !stepInst->mask.Computed().Has(*channel)) return false;
  // One operand of the step has to be a literal with a known value. The second is looked at first,
  // and the first is taken if the second is no literal.
  const u32 k = IsLiteralLike(stepInst->GetSrcDef(2)) ? 2 : 1;
  const std::optional<u32> stepChannel = SelectorAt(stepInst->GetSwizzle(k), *channel);
  const std::optional<LiteralComponent> literal =
      stepChannel ? LiteralChannel(stepInst->GetSrcDef(k), *stepChannel) : std::nullopt;
  if (!literal) return false;
  u32 step = literal->value;
  if (IsFloatStep(stepInst)) {
    valueType = ValueType::Float;
    // The absolute value is taken before the sign is flipped, so both modifiers together give
    // -|x|: a literal of 1.0, 0x3F800000, becomes 0xBF800000, which is -1.0.
    if (stepInst->GetSrcAbs(k)) step &= 0x7FFFFFFFu;
    if (stepInst->GetSrcNeg(k)) step ^= 0x80000000u;
  } else {
    valueType = ValueType::Integer;
    // Widening to 64 bits keeps the absolute value of -2147483648 defined; it comes back as
    // 0x80000000.
    if (stepInst->GetSrcAbs(k)) step = u32(std::abs(i64(i32(step))));
    // The unsigned subtraction wraps as the counter does: a step of 1 becomes 0xFFFFFFFF, which is
    // -1.
    if (stepInst->GetSrcNeg(k)) step = 0u - step;
  }
  stepValue = step;
  return true;
}

// The if whose then or else side breaks out of the loop, found from the break through the blocks above it.
SCIfHeaderBlock* SCMiddleCountedLoops::FindExitIf() {
  SCBlock* const exit = loopHeader->postLoopFooter;
  if (!exit) return nullptr;
  // The exit has two ways in, the break and the loop's own end, and the break may be either of
  // them.
  SCBlock* const jump = exit->GetPred(0) && exit->GetPred(0)->IsBreak() ? exit->GetPred(0) : exit->GetPred(1);
  if (!jump || !jump->IsBreak()) return nullptr;
  // The nearest dominator that is not a simple block has to be the if that decides on the break.
  SCBlock* block = jump->idom;
  while (block && block->IsSimple()) block = block->idom;
  SCIfHeaderBlock* const ifHeader = block ? block->As<SCIfHeaderBlock>() : nullptr;
  if (!ifHeader) return nullptr;
  if (ifHeader != loopHeader->GetSucc(0)) {
    SCBlock* const testBlock = ifHeader->GetPred(0);
    // Where the if is not the first block of the body, it has to dominate the loop's footer.
    // Otherwise some rounds would go by without the test, and the count of tests would not be the
    // count of rounds.
    if (!domQuery->Dominates(ifHeader, loopHeader->footer) || !testBlock || !testBlock->IsSimple()) return nullptr;
    // The test's compares in the forms that the analysis knows.
    for (SCInst* const inst : testBlock->Insts()) {
      if (inst->IsLive() && inst->Is(FSetGe, FSetNe)) FoldCompareSelect(inst, Unit());
    }
  }
  if (!ifHeader->condition || !ifHeader->condition->GetSrcDef(1)) return nullptr;
  return ifHeader;
}

bool SCMiddleCountedLoops::AnalyzeExitTest(SCInst* branch, SCIfHeaderBlock* ifHeader, bool& leftOnElse) {
  const Condition code = branch->GetCompareCondition();
  // The target decides which exits can be counted. An integer mask test that it turns down may
  // still go on to the analysis below.
  if (!SCTarget::ClaimCountedLoopExit(Unit().Compiler(), branch)) {
    const SCInst* const tested = branch->GetSrcDef(1);
    const bool isMaskTest = branch->Is(IfTest) && IsOneOf(code, Condition::Zero, Condition::NonZero) &&
                            valueType == ValueType::Integer && tested && tested->Is(And);
    if (!isMaskTest) return false;
  }
  if (branch->Is(IfCompare)) {
    if (!AnalyzeCompareAndBreak(branch)) return false;
  } else if (!branch->Is(IfTest) || !AnalyzeBreakOnCondition(branch, ifHeader)) {
    return false;
  }
  return FindExitSide(ifHeader, leftOnElse);
}

// Compare and break: the counter against a register, or a float sum against zero.
bool SCMiddleCountedLoops::AnalyzeCompareAndBreak(SCInst* branch) {
  compareKind = branch->GetCompareCondition();
  // Two forms are accepted: the counter itself compared with a register, or the sum of the counter
  // and a literal compared with zero. The first leaves limitIsLiteral false, so ConvertLoop treats
  // its limit as one known only at run time.
  if (branch->GetSrcDef(1) == headerPhi) {
    // The limit is a register, whatever its value.
    const SCInst* const limit = branch->GetSrcDef(2);
    const std::optional<u32> channel = SelectorAt(branch->GetSwizzle(2), u32(ivChannel));
    if (!IsLiteralLike(limit) || !IsGreaterOrEqual(compareKind) || !channel) return false;
    limitChannel = *channel;
    // A float constant register is read through the program's constant that holds its value.
    if (const std::optional<LiteralComponent> value = LiteralChannel(limit, limitChannel);
        value && limit->DstType() == RegType::Fp) {
      Swizzle swizzle = Swizzle::Replicate(limitChannel);
      if (!Unit().literals.FindWithValues({value->value, value->value, value->value, value->value}, swizzle)) {
        return false;
      }
      limitChannel = swizzle[kX];
    }
    return true;
  }
  const std::optional<u32> c = SelectorAt(branch->GetSwizzle(1), u32(ivChannel));
  const std::optional<LiteralComponent> zero = c ? LiteralChannel(branch->GetSrcDef(2), *c) : std::nullopt;
  if (!zero || zero->kind != LiteralKind::Float || PositiveZero(zero->value) != 0) return false;
  SCInst* const tested = branch->GetSrcDef(1);
  if (!tested || !tested->Has(InstFlag::OwnCondition)) return false;
  // The sum may also arrive through a move that yields -|sum|.
  const bool isNegatedMove = tested->Is(Mov) && tested->GetSrcNeg(1) && tested->GetSrcAbs(1) && tested->GetSrcDef(1) &&
                             tested->GetSrcDef(1)->Is(FAdd);
  if (!tested->Is(FAdd) && !isNegatedMove) return false;
  SCInst* const sum = tested->Is(FAdd) ? tested : tested->GetSrcDef(1);
  testsSteppedValue = false;
  if (sum->GetSrcDef(1) != headerPhi || !IsLiteralLike(sum->GetSrcDef(2))) return false;
  // Where such a move lies between, the channel goes through its swizzle first and through the
  // sum's after that.
  const std::optional<u32> d = tested == sum ? c : SelectorAt(tested->GetSwizzle(1), u32(ivChannel));
  const std::optional<u32> channel = d ? SelectorAt(sum->GetSwizzle(2), *d) : std::nullopt;
  if (!channel) return false;
  limitChannel = *channel;
  const std::optional<LiteralComponent> limit = LiteralChannel(sum->GetSrcDef(2), limitChannel);
  if (!limit) return true;
  if (limit->kind == LiteralKind::Float) {
    limitIsLiteral = !IsNan(limit->value);
    limitValue = PositiveZero(limit->value);
    return true;
  }
  if (limit->kind != LiteralKind::Integer) return false;
  limitIsLiteral = true;
  limitValue = limit->value;
  return true;
}

bool SCMiddleCountedLoops::AnalyzeBreakOnCondition(SCInst* branch, SCIfHeaderBlock* /*ifHeader*/) {
  const Condition code = branch->GetCompareCondition();
  if (IsOneOf(code, Condition::FEq, Condition::Zero, Condition::IEq)) {
    // True where the branch is taken when the tested flag is zero, so that the compare behind the
    // flag has to be negated: for (i < 10) == 0 the branch is taken at i >= 10. CountTrips applies
    // this only where compareIsSet.
    conditionSense = true;
  } else if (IsOneOf(code, Condition::FNe, Condition::NonZero, Condition::INe)) {
    conditionSense = false;
  } else {
    return false;
  }
  const std::optional<u32> tested = SelectorAt(branch->GetSwizzle(1), kX);
  if (!tested) return false;
  SCInst* def = branch->GetSrcDef(1);
  bool throughFlagPhi = false;
  if (def && def->Is(And)) {
    const u32 literalSide = IsLiteralLike(def->GetSrcDef(1)) ? 1 : IsLiteralLike(def->GetSrcDef(2)) ? 2 : 0;
    if (!literalSide) return false;
    // The operands are numbered 1 and 2, so 3 minus the literal's number is the other one.
    SCInst* const compared = def->GetSrcDef(3 - literalSide);
    const std::optional<u32> maskChannel = SelectorAt(def->GetSwizzle(literalSide), *tested);
    const std::optional<LiteralComponent> mask =
        maskChannel ? LiteralChannel(def->GetSrcDef(literalSide), *maskChannel) : std::nullopt;
    if (!compared || !IsCompare(compared) || !mask || (mask->value & 0x7FFFFFFFu) == 0) return false;
    def = compared;
  } else if (def && def->IsPhi()) {
    // The flag was computed in the round before and is carried in by a phi. Its value on entry has
    // to lead back to a literal, and its compare is looked for on the carried side.
    throughFlagPhi = true;
    std::optional<u32> channel = SelectorAt(def->GetSwizzle(1), *tested);
    SCInst* initial = def->GetSrcDef(1);
    while (channel && initial && IsPlainMoveNoMods(initial)) {
      channel = SelectorAt(initial->GetSwizzle(1), *channel);
      initial = initial->GetSrcDef(1);
    }
    if (!channel || !LiteralChannel(initial, *channel)) return false;
    def = def->GetSrcDef(2);
  }
  std::optional<u32> channel = tested;
  while (channel && def && IsPlainMoveNoMods(def)) {
    channel = SelectorAt(def->GetSwizzle(1), *channel);
    def = def->GetSrcDef(1);
  }
  if (!channel || !def) return false;
  limitChannel = *channel;
  SCInst* const compare = def;
  // The test is the step itself, another add or mask, or a compare of exactly two sources.
  if (!compare->Is(FAdd50, FAdd, IAdd, And) &&
      (compare->GetCompareCondition() == Condition::None || compare->GetNumFixedSrcs() != 2)) {
    return false;
  }

  // Each side, through moves and a conversion to float.
  struct Side {
    SCInst* def;
    std::optional<u32> channel;
    // Set if an integer-to-float conversion lies on the way. For the counter's side it means that
    // the literal limit is a float, which IntegerBoundOf has to turn into a whole number.
    bool convertsToFloat = false;
  };
  Side sides[2];
  for (const u32 s : {1u, 2u}) {
    Side side{compare->GetSrcDef(s), SelectorAt(compare->GetSwizzle(s), limitChannel)};
    while (side.channel && side.def && (IsPlainMoveNoMods(side.def) || side.def->Is(IToF))) {
      side.convertsToFloat |= side.def->Is(IToF);
      const Swizzle swizzle =
          side.def->HasScalarLayout() ? side.def->GetSwizzle(1).WithUnusedFilled() : side.def->GetSwizzle(1);
      side.channel = SelectorAt(swizzle, *side.channel);
      side.def = side.def->GetSrcDef(1);
    }
    sides[s - 1] = side;
  }
  testsSteppedValue = false;
  // The side that leads back into the component is the counter, and the other is the limit. If the
  // first side does not, the second is tried and then checked.
  const u32 ivSide = sides[0].def && IsInComponent(sides[0].def) ? 0 : 1;
  if (!sides[ivSide].def || !IsInComponent(sides[ivSide].def)) return false;
  const Side& limitSide = sides[1 - ivSide];
  if (!limitSide.channel) return false;
  limitOperand = ivSide == 0 ? 2 : 1;
  limitChannel = *limitSide.channel;
  // A flag that comes through a phi belongs to the round before, so the value is taken as the one
  // before this round's step. Otherwise the stepped value is tested if the compare is the step
  // itself or its counter side does not end at the header phi.
  testsSteppedValue = !throughFlagPhi && (compare == stepInst || sides[ivSide].def != headerPhi);

  // The limit, which may be the start plus a constant: then the count does not depend on the start.
  SCInst* limit = limitSide.def;
  // With a start s, a limit of s + 10 and a step of 1, the start cancels out: the loop is counted
  // as though it ran from 0 to 10. This holds only if the add reads the very instruction that
  // FindStart stopped at.
  if (limit && limit->Is(FAdd, FAdd50, IAdd)) {
    const u32 k = IsLiteralLike(limit->GetSrcDef(2)) ? 2 : IsLiteralLike(limit->GetSrcDef(1)) ? 1 : 0;
    if (!k) return false;
    const std::optional<u32> channel = SelectorAt(limit->GetSwizzle(k), limitChannel);
    if (!channel) return false;
    limitChannel = *channel;
    SCInst* start = limit->GetSrcDef(3 - k);
    while (start && IsPlainMoveNoMods(start)) start = start->GetSrcDef(1);
    if (!start || start != startInst) return false;
    limit = limit->GetSrcDef(k);
    startValue = 0;
    startIsConstant = startIsZero = true;
  } else if (startInst) {
    // A computed start with an unrelated limit gives no distance to count, so the loop is refused.
    return false;
  }
  const std::optional<LiteralComponent> literal = LiteralChannel(limit, limitChannel);
  limitIsLiteral = literal && !(valueType == ValueType::Float && IsNan(literal->value));
  const bool both = limitIsLiteral && startIsConstant;

  if (compare == stepInst) {
    compareKind = code;
  } else if (compare->Is(And)) {
    // A mask test is counted as a compare. Going up from 0 by 1, i & 8 is first nonzero at i = 8,
    // the round in which i >= 8 first holds.
    if (!both || stepValue != 1) return false;
    compareKind = Condition::IGe;
    compareIsSet = true;
  } else {
    compareKind = compare->GetCompareCondition();
    compareIsSet = true;
  }
  if (!both && !IsEquality(compareKind)) {
    // Without both ends known, only i >= n and n > i are taken: each changes its result exactly
    // when i reaches n, so that the number of rounds can be the limit itself.
    if (limitOperand == 2 ? !IsGreaterOrEqual(compareKind) : !IsGreater(compareKind)) return false;
  }
  if (compare == stepInst) {
    // The step's own result is tested against zero, so the limit is a literal 0 whatever the add's
    // operands are.
    limitIsLiteral = true;
    limitValue = 0;
    return true;
  }
  if (!limit || !IsLiteralLike(limit)) {
    // Only an indexed constant can be the limit of a count that is made at run time.
    if (limit && limit->Is(LoadConstant) && Unit().Compiler().IsOptionEnabled(Option::ConstantCache) &&
        limit->GetSrcDef(2) && IsOneOf(limit->GetSrcDef(2)->DstType(), RegType::IntLiteral, RegType::Fp)) {
      limit = limit->GetSrcDef(1);
    }
    limitIsIndexed = IsIndexedConstantRead(limit);
    return limitIsIndexed && !IsEquality(compareKind);
  }
  if (!literal) {
    limitIsLiteral = false;
    return !IsEquality(compareKind);
  }
  if (valueType == ValueType::Integer) {
    if (sides[ivSide].convertsToFloat) {
      // For a counter read as a float, i >= 10.5 becomes i >= 11, and the trips are then counted
      // in integers.
      const std::optional<i32> bound = IntegerBoundOf(FloatFromBits(literal->value), compareKind, limitOperand);
      if (!bound) return false;
      limitValue = u32(*bound);
    } else {
      limitValue = literal->value;
      // The mask may hold one bit at most: 8 & 7 is 0 and passes, while 12 & 11 is 8 and is
      // refused.
      if (compare->Is(And) && (limitValue & (limitValue - 1)) != 0) return false;
    }
  } else {
    limitIsLiteral = !IsNan(literal->value);
    limitValue = PositiveZero(literal->value);
  }
  return true;
}

bool SCMiddleCountedLoops::FindExitSide(SCIfHeaderBlock* ifHeader, bool& leftOnElse) {
  SCBlock* const thenBlock = ifHeader->thenBlock;
  SCBlock* const elseBlock = ifHeader->elseBlock;
  // The else side is looked at first; if it does not lead to a break, the then side has to.
  if (elseBlock && elseBlock->GetSucc(0) && elseBlock->GetSucc(0)->IsBreak()) leftOnElse = true;
  SCBlock* const side = leftOnElse ? elseBlock : thenBlock;
  // RemoveBreakStructure unlinks this side along with the break, so anything that it computed
  // would be lost.
  if (!side || !HoldsNothing(side) || !side->GetSucc(0) || !side->GetSucc(0)->IsBreak()) return false;
  exitBlock = ifHeader;
  breakBlock = side->GetSucc(0);
  return true;
}

// ---- The conversion

i32 SCMiddleCountedLoops::CountTrips(bool leftOnElse) const {
  const SCTripCountTest test{
      .startValue = startValue,
      .stepValue = stepValue,
      .limitValue = limitValue,
      .code = u32(compareKind),
      .limitOperand = limitOperand,
      .testAfterStep = testsSteppedValue,
      .negate = compareIsSet && conditionSense,
  };
  switch (valueType) {
    case ValueType::Integer: return CountTripsInt(test, leftOnElse);
    case ValueType::Float: return CountTripsFloat(test, leftOnElse);
  }
  return 0;
}

// The values that leave the loop only through its exit phis, and that are known before the test, live on in the
// copy of the part before the test. Only when there are many is the loop weighed as though its body were repeated
// `count` times.
bool SCMiddleCountedLoops::IsTooLarge(u32 count) const {
  // Up to 30 exit values, the loop passes whatever its cost, and no block is weighed.
  if (CountExitValues() <= kMaxFreeExitValues) return false;
  const SCBlock* const lastBodyBlock = loopHeader->footer->GetPred(0);
  i64 bodyCost = 0;
  for (const SCBlock* block = loopHeader->Next(); block; block = block->Next()) {
    bodyCost += SCTarget::GetBlockCost(block);
    if (block == lastBodyBlock) break;
  }
  i64 unitCost = 0;
  for (const SCBlock* const block : Unit().Blocks()) unitCost += SCTarget::GetBlockCost(block);
  // The unit's cost already contains one body, so only count - 1 are added: a body of 100 in a
  // unit of 500, run 10 times, gives 900 + 500 = 1400. The widening to i64 comes before the
  // subtraction, so a count of 0 gives -1 rather than wrapping.
  return IsUnrollTooLarge(Unit().Compiler(), *loopHeader, bodyCost * count, (i64{count} - 1) * bodyCost + unitCost,
                          bodyCost, UnitForm::Ssa);
}

// Header phis read once, by a phi after the loop, with a loop-carried value computed before the exit test.
u32 SCMiddleCountedLoops::CountExitValues() const {
  SCArenaVector<bool> isCandidate(Unit().Compiler().PassArena(), Unit().NumInstIds(), false);
  for (const SCInst* const phi : loopHeader->Insts()) {
    if (!phi->IsLive() || !phi->IsPhi() || phi->GetUseCount() != 1) continue;
    const SCInst* const carried = phi->GetSrcDef(2);
    // A carried value that dominates the exit test is ready when the test runs, so a copy of the
    // part before the test can supply it.
    if (carried && domQuery->Dominates(carried->Block(), exitBlock)) isCandidate[phi->Id()] = true;
  }
  u32 count = 0;
  for (SCBlock* const block : Unit().Blocks()) {
    if (!block->IsPostLoopFooter()) continue;
    for (const SCInst* const inst : block->Insts()) {
      if (!inst->IsLive()) continue;
      for (const u32 k : inst->Srcs()) {
        const SCInst* const def = inst->GetSrcDef(k);
        if (def && def->Id() < isCandidate.size() && isCandidate[def->Id()]) {
          // Cleared at the first hit, so that a phi is counted once. The footers of all loops in
          // the unit are walked.
          isCandidate[def->Id()] = false;
          ++count;
        }
      }
    }
  }
  return count;
}

// A count made at run time is the limit itself: the first value tested must be 0, and each round adds 1.
bool SCMiddleCountedLoops::CountsUpFromZero() const {
  if (!startIsConstant) return true;
  switch (valueType) {
    // Where the test comes after the step, the first value tested is one step on: a start of -1
    // passes, since -1 + 1 is 0.
    case ValueType::Integer: return stepValue == 1 && startValue + (testsSteppedValue ? 1 : 0) == 0;
    case ValueType::Float: {
      const float first = FloatFromBits(startValue) + (testsSteppedValue ? FloatFromBits(stepValue) : 0.0f);
      return FloatFromBits(stepValue) == 1.0f && first == 0.0f;
    }
  }
  return startIsZero;
}

// Walks the blocks in layout order from the test to the loop's footer. The answer decides how
// ConvertLoop treats the last round, which leaves at the test and so runs only the part before it.
bool SCMiddleCountedLoops::HasWorkAfterTest() const {
  for (const SCBlock* block = exitBlock->Next(); block && block != loopHeader->footer; block = block->Next()) {
    if (!HoldsNothing(block)) return true;
  }
  return false;
}

bool SCMiddleCountedLoops::ConvertLoop(bool leftOnElse) {
  // The exit phis stand for the values at the break; another way out of the loop would bring others.
  if (loopHeader->postLoopFooter->preds.size() != 2) return false;
  if (!limitIsLiteral) {
    // No count is made for such a limit. Loops that do not qualify are left as they are, and one
    // that does is reported as unsupported.
    if (!CountsUpFromZero() || IsTooLarge(0)) return false;
    if (limitIsIndexed && !Unit().Compiler().IsOptionEnabled(Option::Option35)) return false;
    Unit().Compiler().Fail(SCError::Unsupported, "counting a loop up to a limit that is known only at run time");
  }
  if (!startIsConstant) return false;
  i32 count = CountTrips(leftOnElse);
  // A negative count means that the trips could not be worked out.
  if (count < 0 || u32(count) > kMaxCountedTrips) return false;
  if (IsTooLarge(u32(count))) return false;
  const bool copiesBody = HasWorkAfterTest();
  // Say 9 rounds pass the test and the tenth breaks. With nothing after the test, the tenth is a
  // whole round, and the count becomes 10. Otherwise it stays 9, and a copy of the part before the
  // test runs once behind the loop.
  if (!copiesBody) ++count;
  // The last check that may refuse. From here on the unit is changed, and there is no way back.
  if (!loopHeader->SetCount(count)) return false;

  loopControl->SetOpcode(LoopControl);
  loopHeader->isEndless = false;
  loopHeader->isRepeat = true;
  SCHashMap<const SCInst*, SCInst*> copies(Unit().Compiler().PassArena());
  // The copy has to come first: ReplaceExitPhis looks up the copied values, and
  // RemoveBreakStructure unlinks the test block by which the range is found.
  if (copiesBody) CopyPartBeforeTest(copies);
  ReplaceExitPhis(copies);
  RemoveBreakStructure();
  ForwardReplacedUses();
  // Blocks and edges have changed, and the components still to come ask the dominator tree, so it
  // is built and numbered again at once.
  Unit().InvalidateAnalyses();
  domQuery->Build();
  domQuery->NumberTree();
  return true;
}

// The copy runs behind the loop: X -> copy of the part before the test -> what followed X.
void SCMiddleCountedLoops::CopyPartBeforeTest(SCHashMap<const SCInst*, SCInst*>& copies) {
  SCBlock* const exit = loopHeader->postLoopFooter;
  SCBlock* const last = exitBlock->GetPred(0);
  SCBlock* const after = exit->GetSucc(0);
  const BlockRange copy = CloneBlockRange({loopHeader->Next(), last}, exit, copies);
  // What followed the exit now follows the copy, and the exit leads into the copy's first block.
  after->MovePredEdge(exit, copy.last);
  exit->AddEdge(copy.first);
}

void SCMiddleCountedLoops::ReplaceExitPhis(const SCHashMap<const SCInst*, SCInst*>& copies) {
  SCBlock* const exit = loopHeader->postLoopFooter;
  const i32 k = exit->FindPredIndex(breakBlock);
  for (SCInst* const phi : exit->Insts()) {
    if (!phi->IsLive() || !phi->IsPhi()) continue;
    // Sources count from 1 and predecessors from 0. If the break is predecessor 0, its value is
    // source 1 and the other is source 2 - 0 = 2; if it is predecessor 1, they are sources 2 and
    // 1. This relies on the exit having exactly two predecessors.
    SCInst* const atBreak = phi->GetSrcDef(u32(k) + 1);
    SCInst* const copy = copies.Get(atBreak, nullptr);
    // A value that was copied is read from the copy. Without a copy, the value is the one with
    // which the loop ends by its count.
    replacements_.At(phi->Id()) = copy ? copy : phi->GetSrcDef(u32(2 - k));
    phi->Remove();
  }
}

void SCMiddleCountedLoops::RemoveBreakStructure() {
  SCShaderUnit& unit = Unit();
  // The if's footer: its phis have the else side as their only source.
  SCIfFooterBlock* const footer = exitBlock->footer;
  for (SCInst* const phi : footer->Insts()) {
    if (!phi->IsLive()) continue;
    if (!phi->IsPhi()) unit.Compiler().Fail(SCError::Internal, "an if footer that computes");
    // The replacement is noted before the phi goes; its readers are changed later, in
    // ForwardReplacedUses.
    replacements_.At(phi->Id()) = phi->GetSrcDef(1);
    phi->Remove();
  }
  SCBlock* const beforeFooter = footer->GetPred(0);
  SCBlock* const afterFooter = footer->GetSucc(0);
  footer->RemoveEdge(afterFooter);
  beforeFooter->RemoveEdge(footer);
  beforeFooter->AddEdge(afterFooter);
  footer->Unlink();

  breakBlock->RemoveEdge(loopHeader->postLoopFooter);
  // Goes up from the break to the test and unlinks each block on the way. The predecessor is read
  // first, because removing the edge would lose it.
  for (SCBlock* block = breakBlock; block != exitBlock;) {
    SCBlock* const pred = block->GetPred(0);
    pred->RemoveEdge(block);
    block->Unlink();
    block = pred;
  }
  --loopHeader->breakCount;

  SCBlock* const last = exitBlock->GetPred(0);
  // With the break's side gone, the first successor left is the side that stays in the loop.
  SCBlock* const remaining = exitBlock->GetSucc(0);
  exitBlock->RemoveEdge(remaining);
  last->RemoveEdge(exitBlock);
  last->AddEdge(remaining);
  // What else the if's header computes runs before the test's place.
  for (SCInst* const inst : exitBlock->InstsEarly()) {
    if (inst != exitBranch) last->AppendInst(inst);
  }
  unit.EraseInstFromSet(exitBranch);
  exitBranch->Remove();
  exitBlock->condition = nullptr;
  exitBlock->Unlink();
}

void SCMiddleCountedLoops::ForwardReplacedUses() {
  // A replacement may itself be a phi that was removed, so the notes are followed until a live
  // instruction, or one without a note, is reached.
  const auto liveEnd = [&](SCInst* def) {
    while (def && !def->IsLive() && def->Id() < replacements_.size() && replacements_[def->Id()]) {
      def = replacements_[def->Id()];
    }
    return def;
  };
  for (SCBlock* const block : Unit().Blocks()) {
    for (SCInst* const inst : block->Insts()) {
      if (!inst->IsLive()) continue;
      for (const u32 k : inst->Srcs()) {
        SCInst* const def = inst->GetSrcDef(k);
        // The counted setter keeps the use counts right, which CountExitValues reads for the loops
        // that follow.
        if (SCInst* const live = liveEnd(def); live != def) inst->SetSrcDefCounted(k, live);
      }
    }
  }
}

u32 ConvertCountedLoops(SCShaderUnit& unit) {
  SCMiddleCountedLoops* const pass = unit.Compiler().PassArena().New<SCMiddleCountedLoops>(unit);
  pass->Run();
  return pass->ConvertedLoops();
}

}  // namespace qor::sc
