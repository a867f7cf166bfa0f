// The order of the simplifier's steps, and the reuse of values that are there already.
#include "compiler/middle/numbering/simplify_instruction.h"

#include <algorithm>

#include "compiler/ir/unit/shader_unit.h"
#include "compiler/middle/channels/tracked_channels.h"
#include "compiler/middle/numbering/compare_facts.h"
#include "compiler/middle/numbering/dot_products.h"
#include "compiler/middle/numbering/move_propagation.h"
#include "compiler/middle/numbering/sampling_forms.h"
#include "compiler/middle/numbering/simplify_context.h"
#include "compiler/middle/simplify/simplifiers.h"

namespace qor::sc {
namespace {

// The simplifiers set most sources without their uses, and a few through setters that keep them. With user lists
// kept, the instruction's entries in the lists of the definitions it read or reads are made again from its operands.
void LeaveUserLists(SCInst* inst, std::span<SCInst* const> before) {
  const auto leave = [&](SCInst* def) {
    while (def && def->users.Remove(inst)) def->UncountUse();
  };
  for (SCInst* const def : before) leave(def);
  for (const u32 k : inst->Srcs()) leave(inst->GetSrcDef(k));
}

void RemakeUserEntries(SCInst* inst, std::span<SCInst* const> before) {
  LeaveUserLists(inst, before);
  inst->AddSrcUses();
}

// Without lists a count may come out too high, which only keeps an instruction a while longer; one that comes out too
// low would free a value still read. So a definition that the instruction reads now and did not before gains a use,
// and none loses one.
void CountNewSrcs(SCInst* inst, std::span<SCInst* const> before) {
  SCArenaVector<SCInst*> unmatched(inst->Unit().Compiler().PassArena(), before);
  for (const u32 k : inst->Srcs()) {
    SCInst* const def = inst->GetSrcDef(k);
    if (!def) continue;
    const auto found = std::find(unmatched.begin(), unmatched.end(), def);
    if (found != unmatched.end()) {
      *found = nullptr;
    } else {
      def->CountUse();
    }
  }
}

// What the simplifiers put next to the instruction, before or after it.
void RecountNewInstUses(SCInst* from, u32 firstNewId, bool forward) {
  for (SCInst* inst = forward ? from->Next() : from->Prev(); inst && inst->Id() >= firstNewId;
       inst = forward ? inst->Next() : inst->Prev()) {
    if (inst->IsLive()) RecountSrcUses(inst, {});
  }
}

}  // namespace

bool MayRemoveRedundant(const SCShaderUnit& unit) {
  return unit.numbering.removedRedundant < unit.Compiler().limits.removedInsts;
}

void CountRemoval(SCNumberingCounts& counts, const SCInst* inst) {
  ++counts.removedRedundant;
  if (inst->IsPhi()) ++counts.removedPhis;
}

void RecountSrcUses(SCInst* inst, std::span<SCInst* const> before) {
  if (inst->Unit().KeepsUses()) {
    RemakeUserEntries(inst, before);
  } else {
    CountNewSrcs(inst, before);
  }
}

void SplitWChannel(SCSimplifyContext& context) {
  const SCInst* const inst = context.Inst();
  // A write of the memory ring is one export of all its channels.
  if (inst->DstType() == RegType::Memory || !inst->IsPurePerChannel()) return;
  if (inst->mask.Writes(kW) && inst->WrittenChannels().Count() > 1) {
    context.SplitInstForChannel(kW);
  }
}

namespace {

// Constants come first, so that a rule has to look for them in one place only.
void CanonicalizeCommutedSrcs(SCSimplifyContext& context) {
  SCInst* const inst = context.Inst();
  if (!inst->IsCommutative()) return;
  for (const u32 position : inst->GetSrcChannelUsage(1)) {
    const ValueNumber first = context.SrcValue(1, position), second = context.SrcValue(2, position);
    if (first == second) continue;
    if (second < first) inst->SwapOperands(1, 2);
    return;
  }
}

void RunOpcodeSimplifiers(SCSimplifyContext& context) {
  ResolveIndexedSrcs(context);
  PropagateMoveSources(context);
  FoldImplicitGradients(context);
  FoldZeroLevel(context);
  CanonicalizeSrcSwizzles(context);
  ForwardStoresToLoad(context);
  SimplifyMemoryAddress(context);
  if (SimplifyByOpcode(context)) PropagateMoveSources(context);
  SimplifyMoveSwizzleAndSaturate(context);
  SimplifySrcModifiers(context);
  CanonicalizeCommutedSrcs(context);
}

void ExpandCompositeOperations(SCSimplifyContext& context) {
  const SCInst* const inst = context.Inst();
  if (context.Has(Option::SimplifyValues) && context.Has(Option::SplitOffW)) SplitWChannel(context);
  if (context.Has(Option::SimplifyValues) && inst->Has(TargetOpFlag::Reduction)) SimplifyDotProduct(context);
  ExpandDotProduct(context);
}

void FoldModifiersIntoLiterals(SCSimplifyContext& context) {
  SCInst* const inst = context.Inst();
  for (const u32 k : inst->FixedSrcs()) {
    if (!inst->HasSrcModifier(k)) continue;
    const std::optional<ConstantVector> values = inst->GetSrcLiteralValues(k, kAllChannels, context.SrcWidth(k));
    if (values && !values->known.Empty() && values->known == inst->GetSwizzle(k).UsedPositions()) {
      SetSrcConstants(inst, k, *values);
    }
  }
}

// A clamp goes where every constant that the move writes, or that a select of a constant condition chooses, lies in
// [0, 1] once scaled.
void DropRedundantClamp(SCSimplifyContext& context) {
  SCInst* const inst = context.Inst();
  if (!inst->Has(InstFlag::Clamp) || (!inst->Has(OpTrait::MoveLike) && !inst->Has(OpTrait::ChannelSelect))) return;
  for (const u32 channel : inst->mask.Computed()) {
    const u32 k = context.PassedSrc(channel);
    const std::optional<u32> bits = k != 0 ? context.SrcConstant(k, channel) : std::nullopt;
    if (!bits || ApplyResultModifiers(inst, *bits) != ScaleResult(inst, *bits)) return;
  }
  inst->Clear(InstFlag::Clamp);
}

// saturate(x) == x where the classes of the result before its clamp lie within [0, 1], but for the sign of a zero and
// a NaN, which a result whose floats need not be exact may change.
void DropClampOfBoundedResult(SCSimplifyContext& context) {
  SCInst* const inst = context.Inst();
  if (!inst->Has(InstFlag::Clamp) || inst->Has(OpTrait::MoveLike) || inst->mask.Computed().Empty()) return;
  if (context.IsExact()) return;
  if (!context.Numbering().buildsSsa || !context.FoldedChannels().known.Empty()) return;
  for (const u32 channel : inst->mask.Computed()) {
    bool clampChanged = true;
    ComputeResultClasses(context, channel, &clampChanged);
    if (clampChanged) return;
  }
  inst->Clear(InstFlag::Clamp);
}

void Rewrite(SCSimplifyContext& context) {
  SCInst* const inst = context.Inst();
  ExpandCompositeOperations(context);
  if (context.Has(Option::SimplifyValues)) RunOpcodeSimplifiers(context);

  // Source 3 is the result for any divisor.
  if (inst->Is(IrOp::UDivByConstant, IrOp::UModByConstant)) context.ReplaceBySrc(3);
  if (inst->Is(IrOp::IfTest, IrOp::IfCompare)) DecideBranch(context);
  if (inst->Is(IrOp::IfTest)) AnnotateCompare(context);

  FoldModifiersIntoLiterals(context);
  DropRedundantClamp(context);
  DropClampOfBoundedResult(context);
  const bool overwritesAll = inst->WrittenChannels() == kAllChannels && !inst->ReadsIndexedOutput();
  if (inst->HasExtraSrc() && HasChannelTrackedDst(inst) && overwritesAll) inst->RemoveExtraSrc();
}

bool IsReplaceable(const SCSimplifyContext& context) {
  const SCInst* const inst = context.Inst();
  return inst->IsFlaggedTypeDst() && !inst->flags.HasAny(InstFlag::Root | InstFlag::Held | InstFlag::TargetDstReg) &&
         !context.HasSecondaryResult();
}

// A dominating instruction of the same function that writes the value.
SCInst* FindHolder(const SCSimplifyContext& context, ValueNumber value) {
  SCInst* const holder = value > 0 ? context.Table().RecordOf(value).holder.def : nullptr;
  return holder && holder->Block()->functionEntry == context.Inst()->Block()->functionEntry ? holder : nullptr;
}

bool Covers(const SCChannelValues& offered, const SCChannelValues& wanted) {
  for (const u32 channel : kAllChannels) {
    if (wanted.numbers[channel] != kNoValue && wanted.numbers[channel] != offered.numbers[channel]) return false;
  }
  return true;
}

SCInst* FindSameValueInst(const SCSimplifyContext& context, const SCChannelValues& values) {
  for (const u32 channel : context.Inst()->WrittenChannels()) {
    SCInst* const holder = FindHolder(context, values.numbers[channel]);
    if (holder && Covers(context.Numbering().ValuesOf(holder), values) && MayStandFor(holder, context.Inst())) {
      return holder;
    }
  }
  return nullptr;
}

// How the holder yields the values of these channels.
std::optional<Swizzle> LocateValues(const SCChannelValues& held, const SCChannelValues& wanted, ChannelSet channels) {
  Swizzle swizzle = Swizzle::Unused();
  for (const u32 channel : channels) {
    const auto found = std::find(held.numbers.begin(), held.numbers.end(), wanted.numbers[channel]);
    if (found == held.numbers.end()) return std::nullopt;
    swizzle.Set(channel, u32(found - held.numbers.begin()));
  }
  return swizzle;
}

// A move that takes its values from an earlier result may be forwarded, removing the instruction in the end.
bool MayReuseValues(const SCSimplifyContext& context) {
  const SCLimits& limits = context.Unit().Compiler().limits;
  return context.Unit().numbering.rewrites < limits.rewrites &&
         context.Unit().numbering.widenedOrReused < limits.reusedValues && MayRemoveRedundant(context.Unit());
}

void CountReuse(SCNumberingCounts& counts, const Swizzle& swizzle, ChannelSet channels) {
  ++counts.widenedOrReused;
  ++(swizzle.Covers(Swizzle::IdentityOn(channels)) ? counts.reusedInPlace : counts.reusedSwizzled);
}

// Turns the instruction into a move, if an earlier one has all that it computes.
void TryReuseValues(SCSimplifyContext& context, const SCChannelValues& values) {
  const SCInst* const inst = context.Inst();
  SCValueNumbering& numbering = context.Numbering();
  if (inst->IsPhi() || inst->Has(OpTrait::MoveLike) || !context.Has(Option::SimplifyValues)) return;
  if (!MayReuseValues(context)) return;

  for (const u32 channel : inst->mask.Computed()) {
    SCInst* const holder = FindHolder(context, values.numbers[channel]);
    if (!holder) return;
    if (const std::optional<Swizzle> swizzle =
            LocateValues(numbering.ValuesOf(holder), values, inst->mask.Computed())) {
      ++context.Unit().numbering.rewrites;
      CountReuse(context.Unit().numbering, *swizzle, inst->mask.Computed());
      if (inst->Has(OpTrait::MemoryLoad)) holder->Set(InstFlag::Reused);
      return context.ReplaceByDef(holder, *swizzle);
    }
  }
}

// One value in every written channel: the channels that the previous value holds it in already may be written too,
// and once all four are the previous value is read no more.
void WidenPartialWrite(SCSimplifyContext& context, const SCChannelValues& values) {
  SCInst* const inst = context.Inst();
  const TargetOpInfo& target = TargetInfoOf(inst->Opcode());
  if (!context.Numbering().buildsSsa || !inst->HasExtraSrc() || !HasChannelTrackedDst(inst)) return;
  if (!target.Has(TargetOpFlag::Replicated) || target.Has(TargetOpFlag::ScalarLayout)) return;
  if (inst->Has(OpTrait::MoveLike) || inst->ReadsIndexedOutput() || inst->mask.Computed().Empty()) return;

  const ValueNumber value = values.numbers[inst->mask.Computed().First()];
  SCNumberingCounts& counts = context.Unit().numbering;
  const i32 limit = context.Unit().Compiler().limits.reusedValues;
  ChannelSet widened;
  for (const u32 channel : inst->mask.Unwritten()) {
    if (channel == kW && context.Has(Option::SplitOffW)) continue;
    if (value == kNoValue || values.numbers[channel] != value || counts.widenedOrReused >= limit) continue;
    ++counts.widenedOrReused;
    widened.Set(channel);
  }
  if (widened.Empty()) return;
  inst->mask.Add(widened);
  context.Numbering().TakeOverChannels(inst, widened);
  if (inst->WrittenChannels() != kAllChannels) return;
  ++counts.widenedOrReused;
  inst->RemoveExtraSrc();
}

// A phi offers only what it merges itself. What its sources agree on may have been computed under divergence.
void RecordValues(const SCSimplifyContext& context, const SCChannelValues& values) {
  SCInst* const inst = context.Inst();
  for (const u32 channel : inst->mask.Computed()) {
    const ValueNumber value = values.numbers[channel];
    if (value <= 0 || FindHolder(context, value)) continue;
    const bool isPassedOn =
        inst->IsPhi() && inst->Block()->IsIfFooter() && context.Table().RecordOf(value).phi.def != inst;
    if (!isPassedOn) context.Table().SetHolder(value, {inst, channel});
  }
}

SCInst* ReplaceBy(SCSimplifyContext& context, SCInst* earlier) {
  if (context.Inst()->Has(OpTrait::MemoryLoad)) earlier->Set(InstFlag::Reused);
  context.Numbering().Replace(context.Inst(), earlier);
  return earlier;
}

// Whether the outputs still hold what the earlier write put there: no write through an index register has come since,
// or, where the index is known, none that may reach the output that this one writes.
bool OutputsHoldEarlierWrite(const SCSimplifyContext& context, const SCInst* earlier) {
  SCValueNumbering& numbering = context.Numbering();
  const std::optional<u32> output = KnownOutputIndex(numbering, context.Inst());
  const std::span<SCInst* const> writes = numbering.IndexedWrites();
  for (const SCInst* const write : Reversed(writes)) {
    if (write == earlier) return true;
    const std::optional<u32> other = output ? KnownOutputIndex(numbering, write) : std::nullopt;
    if (!other || *other == *output) return false;
  }
  return false;
}

// A second write of a value through one index load writes nothing new where the outputs hold the first still.
SCInst* SimplifyIndexedWrite(SCSimplifyContext& context, const SCChannelValues& values) {
  SCInst* const inst = context.Inst();
  const bool isLeftInPlace = !context.Has(Option::SimplifyValues);
  const bool mayLookUp = !inst->flags.HasAny(InstFlag::Root | InstFlag::Held) && !inst->mask.HasConstantChannel() &&
                         (isLeftInPlace || MayRemoveRedundant(context.Unit()));
  SCInst* const earlier = mayLookUp ? FindSameValueInst(context, values) : nullptr;
  if (earlier && OutputsHoldEarlierWrite(context, earlier)) {
    if (isLeftInPlace) return earlier;
    CountRemoval(context.Unit().numbering, inst);
    return ReplaceBy(context, earlier);
  }
  RecordValues(context, values);
  context.Numbering().NoteIndexedWrite(inst);
  return inst;
}

}  // namespace

SCInst* SimplifyInstruction(SCValueNumbering& numbering, SCInst* inst) {
  SCSimplifyContext context(numbering, inst);
  // A move is forwarded as it reads, before its sources are followed through the moves they read.
  if (SCInst* const source = !inst->IsPhi() && IsReplaceable(context) ? ForwardMove(context) : nullptr) {
    return ReplaceBy(context, source);
  }
  if (!inst->IsPhi()) Rewrite(context);
  const bool isReplaceable = IsReplaceable(context);

  const SCChannelValues& values = numbering.Number(context);
  WidenPartialWrite(context, values);
  if (inst->IsIndexedOutputWrite()) return SimplifyIndexedWrite(context, values);
  if (!isReplaceable) return inst;
  // Without value simplification an instruction whose values an earlier one has stays where it is, and takes nothing
  // from the limit on removals: its readers read the earlier one, and dead-code elimination takes it.
  const bool isLeftInPlace = !inst->IsPhi() && !context.Has(Option::SimplifyValues);
  const bool mayLookUp = isLeftInPlace || MayRemoveRedundant(context.Unit());
  SCInst* const earlier = mayLookUp ? FindSameValueInst(context, values) : nullptr;
  if (earlier && isLeftInPlace) {
    if (inst->Has(OpTrait::MemoryLoad)) earlier->Set(InstFlag::Reused);
    return earlier;
  }
  if (earlier) {
    CountRemoval(context.Unit().numbering, inst);
    return ReplaceBy(context, earlier);
  }
  TryReuseValues(context, values);
  RecordValues(context, values);
  return inst;
}

void SimplifyInPlace(SCValueNumbering& numbering, SCInst* inst) {
  SCSimplifyContext context(numbering, inst);
  if (!inst->IsPhi()) {
    Rewrite(context);
    SimplifyFixedRegisterWrites(context);
  }
  if (inst->IsLive()) numbering.Number(context);
}

void SimplifyInPlaceCountingUses(SCValueNumbering& numbering, SCInst* inst, SCArenaVector<SCInst*>& srcDefs) {
  const u32 firstNewId = inst->Unit().NumInstIds();
  srcDefs.clear();
  for (const u32 k : inst->Srcs()) srcDefs.push_back(inst->GetSrcDef(k));
  SimplifyInPlace(numbering, inst);
  // A removed instruction reads nothing; without lists, what it read keeps a use too many for a while.
  if (!inst->IsLive()) {
    if (inst->Unit().KeepsUses()) LeaveUserLists(inst, srcDefs);
    return;
  }
  RecountSrcUses(inst, srcDefs);
  RecountNewInstUses(inst, firstNewId, false);
  RecountNewInstUses(inst, firstNewId, true);
}

}  // namespace qor::sc
