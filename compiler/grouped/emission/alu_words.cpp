// ALU words: the slot of each written channel, the destination, the opcode and modifiers, and each source as an ALU
// source selector (a register, an inline constant, a literal, a constant window, or the previous group's result).
#include <bit>
#include <cmath>
#include <string>

#include "common/one_of.h"
#include "compiler/core/compiler.h"
#include "compiler/grouped/emission/code_generator.h"
#include "compiler/grouped/groups/group_traits.h"
#include "compiler/grouped/target/classic_target.h"
#include "compiler/ir/inst.h"
#include "compiler/ir/symbols/symbol.h"
#include "compiler/ir/unit/shader_unit.h"

namespace qor::sc {
namespace {

using grouped::AluSelector;

constexpr u32 kFloatOne = 0x3F800000, kFloatHalf = 0x3F000000, kFloatMinusOne = 0xBF800000,
              kFloatMinusHalf = 0xBF000000;

constexpr u32 Selector(AluSelector selector) { return u32(selector); }

bool IsOpcodeIn(u32 op, std::initializer_list<std::pair<u32, u32>> ranges) {
  for (auto [first, last] : ranges) {
    if (op >= first && op <= last) return true;
  }
  return false;
}

}  // namespace

bool HasRegisterlessDest(const SCInst& inst) {
  using enum RegType;
  return !inst.IsFlaggedTypeDst() && IsOneOf(inst.DstType(), Grad, Memory, Pred, SpillSlot, ResourceIndex, Ar, A, Kill);
}

bool UpdatesPredicate(IrOp op) { return IsOpcodeIn(ToUnderlying(op), {{43, 46}, {87, 94}, {213, 216}, {221, 224}}); }
bool UpdatesExecMask(IrOp op) { return IsOpcodeIn(ToUnderlying(op), {{87, 90}, {213, 216}}); }

// An instruction that decides its own condition runs on every lane.
u32 PredSelectOf(const SCInst& inst) { return inst.Has(InstFlag::OwnCondition) ? 0 : inst.predication; }

// The data-share operations of the ALU have no word here: these generations reach their data share only through the
// share reads and writes of fetch words.
void SCCodeGeneratorClassic::FailWithoutEncoding(IrOp op) const {
  const char* const name = InfoOf(op).name;
  const std::string why = InfoOf(op).Has(OpTrait::Lds) ? ", whose data share is read and written by fetch words" : "";
  compiler_.Fail(SCError::Unsupported,
                 std::string(name ? name : "an operation") + " has no encoding on the earlier generations" + why);
}

u32 SCCodeGeneratorClassic::CodeOf(IrOp op, grouped::CodeUnit unit) const {
  const grouped::CodeRow* row = grouped::FindCodeForMiddleOpcode(u16(ToUnderlying(op)));
  if (!row || row->unit != unit) FailWithoutEncoding(op);
  return row->code;
}

u32 SCCodeGeneratorClassic::HwOpcodeOf(IrOp op) const {
  const grouped::CodeRow* row = grouped::FindCodeForMiddleOpcode(u16(ToUnderlying(op)));
  if (!row) FailWithoutEncoding(op);
  // A chip whose revision renames codes keeps its multiply-adds: the fused code stands in only where nothing is
  // renamed.
  if ((op == IrOp::FMadLegacy || op == IrOp::FMad) && target_.GetRevisionFlags() == 0 &&
      compiler_.IsOptionEnabled(Option::FmaForMad)) {
    return CodeOf(IrOp::Fma, grouped::CodeUnit::AluThreeSource);
  }
  return RevisedCode(*row);
}

// The chip's revision renames some two-source codes.
u32 SCCodeGeneratorClassic::RevisedCode(const grouped::CodeRow& row) const {
  const u32 revision = target_.GetRevisionFlags();
  if (row.unit == grouped::CodeUnit::Alu && revision != 0) return SCIsaFieldAccess::RemapOpcode(revision, row.code);
  return row.code;
}

// Each of the two index registers has a load of its own; a load into any other register keeps its own code.
u32 SCCodeGeneratorClassic::IndexLoadCodeOf(const SCInst& load) const {
  // The middle-IR opcodes of the loads of index registers 0 and 1.
  constexpr u16 kLoadOfIndexRegister[] = {348, 349};
  const i32 reg = load.Dst().regNum;
  if (reg < 0 || u32(reg) >= std::size(kLoadOfIndexRegister)) return HwOpcodeOf(load.Opcode());
  const grouped::CodeRow* const row = grouped::FindCodeForMiddleOpcode(kLoadOfIndexRegister[reg]);
  if (!row) FailWithoutEncoding(load.Opcode());
  return RevisedCode(*row);
}

u32 SCCodeGeneratorClassic::OutputModifierOf(const SCInst& inst) const {
  switch (inst.outputScale) {
    case 0: return 0;
    case 1: return 1;
    case 2: return 2;
    case -1: return 3;
    default: compiler_.Fail(SCError::Unsupported, "a result scale that no output modifier gives");
  }
}

// An unscaled code owns one value of the field, so its word has no room for a scale.
u32 SCCodeGeneratorClassic::ThreeSourceOpcodeField(IrOp op, u32 code, u32 modifier) const {
  const grouped::CodeRow* const row = grouped::FindCodeRow(grouped::CodeUnit::AluThreeSource, u16(code));
  if (row && row->IsUnscaled() && modifier != 0) {
    const char* const name = InfoOf(op).name;
    compiler_.Fail(SCError::Unsupported, std::string(name ? name : "an operation") + " with a result scale");
  }
  return grouped::EncodeThreeSourceOpcode(u16(code), kModifierAddend[modifier]);
}

bool IsThreeSourceCode(IrOp op) {
  const grouped::CodeRow* row = grouped::FindCodeForMiddleOpcode(u16(ToUnderlying(op)));
  return row && row->unit == grouped::CodeUnit::AluThreeSource;
}

// The clause temporaries are not the thread's: they hold values only within a clause, outside its register count.
void SCCodeGeneratorClassic::NoteRegister(i32 reg) {
  if (reg >= 0 && reg <= i32(grouped::AluSelector::LastRegister) && !IsClauseTemporary(reg))
    wordRegisters = std::max(wordRegisters, u32(reg) + 1);
}

void SCCodeGeneratorClassic::RecordConstantRead(u32 selector, u32 channel, std::optional<u32> value, bool inFile) {
  for (u32 i = 0; i < constReadCount_; ++i) {
    if (constReads_[i].selector == selector && constReads_[i].channel == channel) return;
  }
  if (constReadCount_ == constReads_.size()) compiler_.Fail(SCError::Internal, "too many constant reads in a group");
  constReads_[constReadCount_++] = {.selector = selector, .channel = channel, .value = value, .inFile = inFile};
}

u32 SCCodeGeneratorClassic::TakeLiteralSlot(u32 value, bool relocatable) {
  for (u32 i = 0; i < literalCount_; ++i) {
    if (literals_[i].value == value && literals_[i].relocatable == relocatable) return i;
  }
  // A group has four literal slots; a fifth value has no place to be read from.
  if (literalCount_ == grouped::kMaxGroupLiterals) {
    compiler_.Fail(SCError::OutOfLiteralRegisters, "a group that reads more than four literals");
  }
  literals_[literalCount_] = {value, relocatable};
  return literalCount_++;
}

std::optional<EncodedSource> SCCodeGeneratorClassic::EncodeLiteral(const SCInst& inst, const SCInst& def, u32 channel) {
  if (!def.Literal().defined.Has(channel)) return std::nullopt;
  const LiteralComponent component = def.Literal().components[channel];
  const u32 bits = component.value;
  const bool floatRules = !ReadsLiteralAsInteger(inst, component);
  if (floatRules) {
    if (bits == 0) return EncodedSource{Selector(AluSelector::Zero), 0, false};
    if (bits == kFloatOne) return EncodedSource{Selector(AluSelector::One), 0, false};
    if (bits == kFloatHalf) return EncodedSource{Selector(AluSelector::Half), 0, false};
    if (TakesNegatedInlines(inst)) {
      if (bits == kFloatMinusOne) return EncodedSource{Selector(AluSelector::One), 0, true};
      if (bits == kFloatMinusHalf) return EncodedSource{Selector(AluSelector::Half), 0, true};
    }
  } else {
    if (bits == 0) return EncodedSource{Selector(AluSelector::Zero), 0, false};
    if (bits == 1) return EncodedSource{Selector(AluSelector::IntOne), 0, false};
    if (bits == 0xFFFFFFFF) return EncodedSource{Selector(AluSelector::IntMinusOne), 0, false};
  }
  if (def.DstType() == RegType::FloatConst) return std::nullopt;  // a constant-file read, unless the file is full
  return EncodedSource{Selector(AluSelector::Literal), TakeLiteralSlot(bits, false), false};
}

namespace {

constexpr u32 kWindowLine = 16;

// The constants that an open window shows: one line or two.
u32 WindowConstants(grouped::WindowMode mode) {
  return mode == grouped::WindowMode::OneLine ? kWindowLine : 2 * kWindowLine;
}

}  // namespace

// Windows 0 and 1 open for different buffers over overlapping constants: the target keeps the pair.
void SCCodeGeneratorClassic::NoteWindowConflict() {
  const ClauseWindow& first = windows_[0];
  const ClauseWindow& second = windows_[1];
  if (first.mode == grouped::WindowMode::Unused || second.mode == grouped::WindowMode::Unused ||
      first.bank == second.bank) {
    return;
  }
  if (first.start < second.start + WindowConstants(second.mode) &&
      second.start < first.start + WindowConstants(first.mode)) {
    target_.NoteWindowConflict(first.bank, second.bank);
  }
}

u32 SCCodeGeneratorClassic::WindowSelector(u32 bank, u32 constant) {
  const u32 line = constant / kWindowLine * kWindowLine;
  for (u32 i = 0; i < grouped::kConstantWindowCount; ++i) {
    ClauseWindow& window = windows_[i];
    if (window.mode == grouped::WindowMode::Unused || window.bank != bank || window.index != 0) continue;
    const u32 size = WindowConstants(window.mode);
    if (constant >= window.start && constant < window.start + size) {
      return grouped::kWindowSelectorBase[i] + constant - window.start;
    }
    if (window.mode == grouped::WindowMode::OneLine && line == window.start + kWindowLine) {
      window.mode = grouped::WindowMode::TwoLines;
      return grouped::kWindowSelectorBase[i] + constant - window.start;
    }
  }
  for (u32 i = 0; i < grouped::kConstantWindowCount; ++i) {
    ClauseWindow& window = windows_[i];
    if (window.mode != grouped::WindowMode::Unused) continue;
    window = {.bank = bank, .start = line, .mode = grouped::WindowMode::OneLine, .index = 0};
    return grouped::kWindowSelectorBase[i] + constant - line;
  }
  compiler_.Fail(SCError::Internal, "a constant read with no free window in its clause");
}

// A plain copy holds its source's value: reading through it finds the inline constant, the literal or the previous
// group's result that the copy hides. Only where that reads the same value: the source is a constant, or the copy
// left it in the same register and channel.
const SCInst* SCCodeGeneratorClassic::FollowCopies(const SCInst* def, u32& channel) const {
  while (def->Is(IrOp::Mov) && def->IsPlainMove() && !def->HasExtraSrc() && def->WrittenChannels().Has(channel) &&
         !def->IsSharedRegDst()) {
    const SCInst* const source = def->GetSrcDef(1);
    const u32 read = def->GetSwizzle(1)[channel];
    if (!source || read >= kNumChannels || source->IsSharedRegDst()) break;
    const bool sameValue = source->IsFlaggedTypeDst()
                               ? def->IsFlaggedTypeDst() && read == channel &&
                                     SCShaderUnit::MapDestRegister(source) == SCShaderUnit::MapDestRegister(def)
                               : source->IsLiteral() && source->DstType() != RegType::FloatConst;
    if (!sameValue) break;
    channel = read;
    def = source;
  }
  return def;
}

EncodedSource SCCodeGeneratorClassic::EncodeAluSource(const SCInst& inst, u32 operand, u32 component) {
  const SCInstOperand& source = inst.Operand(operand);
  // An operation that computes one value reads each source at one fixed position, whatever channel it writes.
  const bool fixedPosition = inst.HasScalarLayout() && OpcodeClassOf(inst.Opcode()) != OpcodeClass::PairedXy;
  u32 channel = source.swizzle[fixedPosition ? ScalarSrcPosition(operand) : component];
  if (channel >= kNumChannels) channel = 0;
  // Instructions that control flow makes once the unit has left SSA form name their literals by symbol.
  const SCInst* named = source.def;
  if (!named && source.symbol && source.symbol->GetFirstDef() && source.symbol->GetFirstDef()->IsLiteral()) {
    named = source.symbol->GetFirstDef();
  }
  if (!named) compiler_.Fail(SCError::Internal, "an ALU source without a definition");
  const SCInst* const def = FollowCopies(named, channel);

  if (def->IsFlaggedTypeDst()) {
    const i32 reg = AluRegisterOf(*def);
    for (u32 s = 0; s < grouped::kGroupSlots; ++s) {
      if (prevSlotReg_[s] == reg && prevSlotChan_[s] == i32(channel)) {
        return s == kFifthSlot ? EncodedSource{Selector(AluSelector::PreviousFifth), 0, false}
                               : EncodedSource{Selector(AluSelector::PreviousVector), s, false};
      }
    }
    NoteRegister(reg);
    return {u32(reg), channel, false};
  }
  if (def->Is(IrOp::Undefined)) return {Selector(AluSelector::Zero), 0, false};
  // Whatever value it holds now, the image writes the one it stands for.
  if (def == unit_.classic.relocatableLiteral) {
    return {Selector(AluSelector::Literal), TakeLiteralSlot(0, true), false};
  }
  // The timer has no value before the program runs: its definition is a literal that defines no channel.
  if (def->IsLiteral() && def->DstType() != RegType::Timer) {
    if (const std::optional<EncodedSource> literal = EncodeLiteral(inst, *def, channel)) return *literal;
    if (def->DstType() != RegType::FloatConst) {
      compiler_.Fail(SCError::UndefinedLiteral, "an ALU source reads a literal channel that is not defined");
    }
  }
  switch (def->DstType()) {
    case RegType::FloatConst: {
      // A client constant is read from the constant file, even where its value is known: the group carries it as a
      // literal only when the file has no room left for it.
      const u32 selector = Selector(AluSelector::ConstantFile) + u32(def->Dst().regNum);
      std::optional<u32> value;
      if (def->IsLiteral() && def->Literal().defined.Has(channel)) value = def->Literal().components[channel].value;
      RecordConstantRead(selector, channel, value, true);
      return {selector, channel, false};
    }
    case RegType::Kc:
    case RegType::KcAl: {
      const SCInst* const chooser = def->GetSrcDef(1);
      if (chooser && chooser->DstType() == RegType::ResourceIndex &&
          SCTargetClassic::KnownChosenBuffer(chooser) != def->ConstantCache().buffer) {
        compiler_.Fail(SCError::Unsupported, "a constant window of a buffer other than the one its index chose");
      }
      const u32 selector = WindowSelector(def->ConstantCache().buffer, def->ConstantCache().index);
      NoteWindowConflict();
      // A buffer that an index load chose could be any of them.
      stats_.constBufferMask |=
          chooser && chooser->Is(IrOp::FetchDescriptor) ? ~0u : 1u << (def->ConstantCache().buffer & 31);
      RecordConstantRead(selector, channel, std::nullopt, false);
      return {selector, channel, false};
    }
    default: return EncodeSpecialSource(*def, channel);
  }
}

namespace {

struct SourceFields {
  WordField select, relative, channel, negate;
};
constexpr SourceFields kSourceFields[] = {
    {WordField::AluSrc0Select, WordField::AluSrc0Rel, WordField::AluSrc0Chan, WordField::AluSrc0Neg},
    {WordField::AluSrc1Select, WordField::AluSrc1Rel, WordField::AluSrc1Chan, WordField::AluSrc1Neg},
    {WordField::AluSrc2Select, WordField::AluSrc2Rel, WordField::AluSrc2Chan, WordField::AluSrc2Neg},
};

}  // namespace

void SCCodeGeneratorClassic::SetAluSource(SCWord& word, u32 position, const SCInst& inst, u32 operand, u32 component,
                                          std::optional<grouped::AluIndexMode>& indexMode) {
  const SourceFields& f = kSourceFields[position];
  const EncodedSource source = EncodeAluSource(inst, operand, component);
  const SourceAddressing addressing = ClassifySource(inst, operand);
  // An absolute value cancels the sign of a negated inline constant before the operand's own negation.
  const bool abs = inst.GetSrcAbs(operand);
  fields_.Set(word, f.select, source.selector);
  fields_.Set(word, f.relative, addressing.relative);
  fields_.Set(word, f.channel, source.channel);
  fields_.Set(word, f.negate, (source.negate && !abs) != inst.GetSrcNeg(operand));
  if (addressing.indexMode) indexMode = addressing.indexMode;
}

namespace {

// An instruction that writes nothing still runs on the channels its first source reads, or on x.
ChannelSet AluWordChannels(const SCInst& inst, u32 numSrcs) {
  ChannelSet channels = inst.WrittenChannels();
  if (!channels.Empty()) return channels;
  channels = numSrcs > 0 ? inst.GetSwizzle(1).UsedPositions() : ChannelSet{};
  if (channels.Empty()) channels.Set(0);
  return channels;
}

}  // namespace

void SCCodeGeneratorClassic::EmitAluInst(SCInst& inst) {
  // A clock read is a move from the timer's selects.
  const IrOp op = inst.Has(OpTrait::Timer) ? IrOp::Mov : inst.Opcode();
  const grouped::CodeRow* const row = grouped::FindCodeForMiddleOpcode(u16(ToUnderlying(op)));
  // Without a code, neither form of the word says what the operation does.
  if (!row) FailWithoutEncoding(op);
  if (inst.Has(OpTrait::Kill)) clauseKills_ = true;
  // What the hardware takes for a source that its own group computes is nowhere written down.
  if (inst.flags.HasAny(InstFlag::ForwardedSrcA | InstFlag::ForwardedSrcB)) {
    compiler_.Fail(SCError::Unsupported, "an operation that reads a result of its own group");
  }
  const bool fifthOnly = row->IsFifthSlotOnly();
  const bool mustTakeFifth = fifthOnly || inst.Has(InstFlag::TransPlaced);
  const bool threeSource = row->unit == grouped::CodeUnit::AluThreeSource;
  const u32 numSrcs = inst.GetNumFixedSrcs();
  const u32 modifier = OutputModifierOf(inst);
  if (!threeSource && numSrcs > 2) compiler_.Fail(SCError::Unsupported, "a two-source word with three sources");

  const bool writesNothing = inst.WrittenChannels().Empty();
  const ChannelSet channels = AluWordChannels(inst, numSrcs);
  const i32 reg = writesNothing ? kNoRegister : DestRegisterOf(inst);
  const SourceAddressing dest = writesNothing ? SourceAddressing{} : ClassifySource(inst, 0);
  const bool sharedDest = inst.IsSharedRegDst();
  // A two-source result in a clause temporary is read only by the next group, through the previous-result selects:
  // the word need not write it.
  const bool forwardedOnly = !threeSource && IsClauseTemporary(reg) && !sharedDest;
  const bool writes = reg >= 0 && !forwardedOnly && !HasRegisterlessDest(inst);
  const bool loadsIndex = inst.Is(IrOp::FetchDescriptor);
  const u32 code = loadsIndex ? IndexLoadCodeOf(inst) : HwOpcodeOf(op);
  if (loadsIndex) clauseLoadsIndex_ = true;

  for (u32 c : channels) {
    u32 slot = mustTakeFifth || (slotMask_ & (1u << c)) ? kFifthSlot : c;
    if (slotMask_ & (1u << slot)) compiler_.Fail(SCError::Internal, "two instructions of a group in one slot");
    slotMask_ |= 1u << slot;
    // Every instruction that reaches a word here is bound to a channel: in the fifth slot it still holds its
    // channel's slot.
    if (slot == kFifthSlot) fifthSlotShared_ = true;
    SCWord& word = slotWords_[slot];
    word = 0;

    // The fifth slot's result in the second clause temporary lands in the first vector channel that the group uses.
    u32 dstChannel = c;
    if (slot == kFifthSlot && reg >= 0 && u32(reg) == ClauseTemporary(1) && !sharedDest) {
      dstChannel = slotMask_ & 0xF ? u32(std::countr_zero(slotMask_ & 0xF)) : 0;
    }
    fields_.Set(word, WordField::AluDstReg, writes ? u32(reg) : 0);
    fields_.Set(word, WordField::AluDstRel, dest.relative);
    fields_.Set(word, WordField::AluDstChan, dstChannel);
    fields_.Set(word, WordField::AluClamp, inst.Has(InstFlag::Clamp));
    fields_.Set(word, WordField::AluPredSel, PredSelectOf(inst));
    // The next group finds the result by the channel that it computes, whatever channel the word names.
    NoteSlotResult(slot, inst, reg, dest, c);

    if (threeSource) {
      fields_.Set(word, WordField::AluThreeSourceOpcode, ThreeSourceOpcodeField(op, code, modifier));
    } else {
      fields_.Set(word, WordField::AluWriteFlag, writes);
      fields_.Set(word, WordField::AluOutputModifier, modifier);
      fields_.Set(word, WordField::AluOpcode, code);
      fields_.Set(word, WordField::AluUpdatePred, UpdatesPredicate(inst.Opcode()));
      fields_.Set(word, WordField::AluUpdateExec, UpdatesExecMask(inst.Opcode()));
      if (numSrcs >= 1) fields_.Set(word, WordField::AluSrc0Abs, inst.GetSrcAbs(1));
      if (numSrcs >= 2) fields_.Set(word, WordField::AluSrc1Abs, inst.GetSrcAbs(2));
    }

    std::optional<grouped::AluIndexMode> indexMode = dest.indexMode;
    SetAluWordSources(word, inst, threeSource, WidensOneValue(op) ? kX : c, indexMode);
    if (indexMode) fields_.Set(word, WordField::AluIndexMode, u32(*indexMode));
  }

  if (inst.Is(IrOp::Op189)) MirrorIndexLoad();
}

// The sources of one slot's word, each reading `component` of its operand; the slots past the operands read the
// inline zero.
void SCCodeGeneratorClassic::SetAluWordSources(SCWord& word, const SCInst& inst, bool threeSource, u32 component,
                                               std::optional<grouped::AluIndexMode>& indexMode) {
  const u32 numSrcs = inst.GetNumFixedSrcs();
  const u32 sourceSlots = threeSource ? 3 : 2;
  for (u32 k = 0; k < sourceSlots; ++k) {
    if (k >= numSrcs) {
      fields_.Set(word, kSourceFields[k].select, Selector(AluSelector::Zero));
      continue;
    }
    if (threeSource && inst.GetSrcAbs(k + 1)) {
      compiler_.Fail(SCError::Unsupported, "an absolute value in a three-source word");
    }
    SetAluSource(word, k, inst, k + 1, component, indexMode);
  }
}

// Where the target asks for it, the index load in the fifth slot is mirrored by the index-register load in slot 0.
void SCCodeGeneratorClassic::MirrorIndexLoad() {
  if (!(target_.featureFlags & SCTargetClassic::kFeatureBit3) || !(slotMask_ & (1u << kFifthSlot))) return;
  if (slotMask_ & 1u) compiler_.Fail(SCError::Internal, "an index load whose mirror finds slot x taken");
  SCWord copy = slotWords_[kFifthSlot];
  fields_.Set(copy, WordField::AluOpcode, HwOpcodeOf(IrOp::Op190));
  slotWords_[0] = copy;
  slotMask_ |= 1u;
  curSlotReg_[0] = curSlotChan_[0] = kNoRegister;
  if (RelativeReadsMarkTheClause()) constIndexFlag_ = true;
}

void SCCodeGeneratorClassic::EmitAluSingle(SCInst& inst) {
  slotMask_ |= 1u;
  SCWord& word = slotWords_[0];
  word = 0;
  curSlotReg_[0] = curSlotChan_[0] = kNoRegister;
  fields_.Set(word, WordField::AluDstChan, 0);
  fields_.Set(word, WordField::AluPredSel, PredSelectOf(inst));
  fields_.Set(word, WordField::AluThreeSourceOpcode, HwOpcodeOf(inst.Opcode()));
  const u32 numSrcs = inst.GetNumFixedSrcs();
  std::optional<grouped::AluIndexMode> indexMode;
  for (u32 k = 0; k < 3; ++k) {
    if (k < numSrcs) {
      SetAluSource(word, k, inst, k + 1, 0, indexMode);
    } else {
      fields_.Set(word, kSourceFields[k].select, Selector(AluSelector::Zero));
    }
  }
  if (indexMode) fields_.Set(word, WordField::AluIndexMode, u32(*indexMode));
}

}  // namespace qor::sc
