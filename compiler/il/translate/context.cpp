// Making and placing instructions during the translation.
#include "compiler/il/translate/context.h"

#include "compiler/il/reader/reader.h"

namespace qor::sc {

// Turns QORIL opcodes into middle-IR ones and builds, marks and places the instructions of a
// translation. An instruction is first built unlinked, so that a caller can fill in or split it,
// and then goes through AppendTo, which hands it to the unit for a given block, by default
// currentBlock. Those queued by AppendAfter wait in pendingAfter until FlushPendingInsts. Precise
// marks come from preciseChannels and either cover a whole instruction or divide it in two.
IrOp GetIrOpcode(il::Opcode opcode) {
  // Rows are taken in the order of the list and `number` is ignored, so the lookup holds only
  // while the list runs in order of opcode value, without gaps.
  static constexpr IrOp kIrOpcodes[] = {
#define QOR_IL_OP(name, number, category, form, destinations, sources, trailingWords, irOpcode) IrOp::irOpcode,
#include "common/il/opcodes.def"
#undef QOR_IL_OP
  };
  return kIrOpcodes[ToUnderlying(opcode)];
}

SCIlTranslationContext::SCIlTranslationContext(SCCompiler& compiler, SCIlReader& reader, SCIlResourceState& resources,
                                               SCIlStageState& stage)
    : compiler(compiler),
      unit(compiler.Unit()),
      reader(reader),
      inst(reader.Current()),
      resources(resources),
      stage(stage),
      currentBlock(unit.Entry()),
      loopStack(compiler.PassArena()),
      ifStack(compiler.PassArena()),
      switchStack(compiler.PassArena()),
      pendingAfter(compiler.PassArena()),
      subroutinesByLabel(compiler.PassArena()),
      functionTables(compiler.PassArena()),
      interfaces(compiler.PassArena()) {
  // Has to run while currentBlock is still the entry: the edge made here gives the entry the first
  // successor that SetupBlock returns.
  NewSimpleBlock();
}

void SCIlTranslationContext::FailUnsupported() const {
  compiler.Fail(SCError::Unsupported, il::GetInfo(inst.Op()).name);
}

SCInst* SCIlTranslationContext::NewInst(IrOp op, const SCIlDest& dst, Sources srcs) const {
  return NewIlInst(unit, op, dst, srcs);
}

namespace {

// A load from a buffer that the chip does not have would read whatever lies where its number points.
void RequireDriverBuffer(SCCompiler& compiler, u32 buffer) {
  if (buffer == SCTargetBase::kNoDriverBuffer) {
    compiler.Fail(SCError::UnsupportedGeneration, "a load from a driver buffer that these chips do not have");
  }
}

}  // namespace

SCInst* SCIlTranslationContext::NewCbLoadInst(const SCIlDest& dst, u32 buffer, const SCIlSource& index) const {
  RequireDriverBuffer(compiler, buffer);
  // The buffer's number is kept twice, in the symbol of the first source and in the memory fields;
  // the two must agree.
  SCInst* const load = NewInst(IrOp::LoadConstant, dst, {Symbol(RegType::ConstBuffer, i32(buffer)), index.Channel(kX)});
  load->Memory().buffer = buffer;
  return load;
}

SCInst* SCIlTranslationContext::EmitCbLoadAt(SCIlSymbol* dst, const SCIlSource& index, u32 buffer, Swizzle channels) {
  RequireDriverBuffer(compiler, buffer);
  if (!compiler.UsesScalarVectorBackend()) {
    SCInst* const fetch = NewCbLoadInst(dst, buffer, index);
    fetch->SetResultSwizzle(channels);
    return Append(fetch);
  }
  ChannelMask mask;
  for (u32 channel = 0; channel < kNumChannels; ++channel) {
    // Checked before the cast, so that a selector above One fails the compile instead of ending up
    // in the mask.
    if (channels[channel] > u32(ChannelWrite::One)) compiler.Fail(SCError::Internal, "no such channel write");
    mask.Set(channel, ChannelWrite(channels[channel]));
  }
  return Append(NewCbLoadInst({dst, mask}, buffer, index));
}

SCInst* SCIlTranslationContext::AppendTo(SCBlock* block, SCInst* inst) {
  unit.AppendInst(inst, block);
  return inst;
}

SCIlSymbol* SCIlTranslationContext::Compute(IrOp op, ChannelMask mask, Sources srcs) {
  SCIlSymbol* const result = NewTemp();
  Emit(op, {result, mask}, srcs);
  return result;
}

SCInst* SCIlTranslationContext::AppendAfter(SCInst* inst) {
  pendingAfter.push_back(inst);
  return inst;
}

void SCIlTranslationContext::FlushPendingInsts() {
  // They go in queue order to the block that is current now, which need not be the one that was
  // current when they were queued.
  for (SCInst* const pending : pendingAfter) Append(pending);
  pendingAfter.clear();
}

// One marked channel is enough: with only x precise, an instruction that writes xyzw is marked
// whole. SplitByChannelMarks is the finer way.
SCInst* SCIlTranslationContext::MarkIfPrecise(SCInst* inst) const {
  if (!preciseChannels.Empty()) inst->Set(InstFlag::Precise);
  return inst;
}

namespace {

// Whether the channels left to `inst` read any of `written` in its own destination. Before it is linked, a source may
// name its register by number alone.
bool ReadsFromOwnDestination(const SCInst& inst, ChannelSet left, ChannelSet written) {
  const SCInstOperand& dst = inst.Dst();
  for (const u32 k : inst.Srcs()) {
    const SCInstOperand& src = inst.Operand(k);
    const bool isDst = src.symbol ? src.symbol == dst.symbol : src.regType == dst.regType && src.regNum == dst.regNum;
    if (!isDst) continue;
    for (const u32 position : left) {
      // A selector of kNumChannels or more names no channel of the register, so it cannot read
      // what the copy wrote.
      if (src.swizzle[position] < kNumChannels && written.Has(src.swizzle[position])) return true;
    }
  }
  return false;
}

}  // namespace

// An integer operation is exact in every channel, and one that computes a single value is precise or not as a whole.
// A copy that writes some of the channels goes first, so an instruction that would then read what the copy wrote is
// marked whole instead.
SCInst* SCIlTranslationContext::SplitByChannelMarks(SCInst* inst, ChannelSet marked) const {
  const ChannelSet computed = inst->mask.Computed();
  if (marked.Empty() || inst->mask.Written().Empty()) return nullptr;
  if (inst->Has(TargetOpFlag::Integer) || inst->Has(TargetOpFlag::Flag80000)) {
    inst->Set(InstFlag::Precise);
    return nullptr;
  }
  if (inst->Has(TargetOpFlag::ScalarLayout) || inst->Has(TargetOpFlag::Replicated)) {
    const i32 channel = inst->mask.SingleChannel();
    if (channel >= 0 && marked.Has(u32(channel))) inst->Set(InstFlag::Precise);
    return nullptr;
  }
  // If xyzw are computed and xy are marked, the copy computes xy and is precise, and `inst` keeps
  // zw. If zw were to read x of the destination, `inst` would stay whole and be marked.
  const ChannelSet split = computed & marked;
  if (split == computed || ReadsFromOwnDestination(*inst, computed - split, split)) {
    inst->Set(InstFlag::Precise);
    return nullptr;
  }
  SCInst* const copy = inst->Clone();
  // Takes away only the computed channels that are left to `inst`; whatever else the mask holds
  // stays in the copy.
  copy->mask = inst->mask.RestrictedTo(~(computed - split));
  copy->Set(InstFlag::Precise);
  inst->mask = inst->mask.RestrictedTo(~split);
  return copy;
}

void SwapPairedDestinations(std::span<SCInst* const> insts) {
  // Written as i + 1 < size, because size - 1 would wrap around for an empty span. Of three
  // instructions only 0 and 1 are exchanged.
  for (u32 i = 0; i + 1 < insts.size(); i += 2) {
    SCInst* const first = insts[i];
    SCInst* const second = insts[i + 1];
    // Both symbols are read before either destination changes, and each definition is removed from
    // its old symbol before it is added to the new one.
    SCIlSymbol* const firstSymbol = first->GetDstSymbol();
    SCIlSymbol* const secondSymbol = second->GetDstSymbol();
    firstSymbol->RemoveDef(first);
    secondSymbol->RemoveDef(second);
    second->SetDst(firstSymbol, first->mask);
    first->SetOperandSymbol(0, secondSymbol);
    secondSymbol->AddDef(first);
    firstSymbol->AddDef(second);
  }
}

// With the selector kUnused, channel 2 and value 1, ofUnread[2] becomes 1; with any other
// selector, ofRead[2] does.
void SetChannelClass(u32 selector, u32 channel, u32 value, SCChannelClasses& classes) {
  if (value >= SCChannelClasses::kClassCount) return;
  (selector == Swizzle::kUnused ? classes.ofUnread : classes.ofRead)[channel] = value;
}

SCInst* SCIlTranslationContext::AppendSplitByPrefix(SCInst* inst, ChannelSet marked) {
  // The copy must come first: the split was checked only for `inst` reading what the copy writes,
  // not for the reverse.
  if (SCInst* const copy = SplitByChannelMarks(inst, marked)) Append(copy);
  return Append(inst);
}

SCInst* SCIlTranslationContext::NewTest(Condition condition, const SCIlSource& value) const {
  SCInst* const test = SCCreateInst(unit, IrOp::IfTest);
  // Operand 0 is the place of a destination, so the tested value goes into operand 1.
  value.Channel(kX).BindTo(test, 1);
  test->Branch().condition = condition;
  return test;
}

SCInst* SCIlTranslationContext::NewCompare(Relation relation, const SCIlSource& a, const SCIlSource& b) {
  const auto [op, swaps] = SCTarget::GetCompareOpcode(relation, true);
  // Where `swaps` is set, the opcode expects its operands exchanged, as when a < b is computed as
  // b > a. The compare is emitted into the current block at once, while the test is returned
  // unlinked.
  return NewTest(Condition::NonZero, ComputeScalar(op, {swaps ? b : a, swaps ? a : b}));
}

}  // namespace qor::sc
