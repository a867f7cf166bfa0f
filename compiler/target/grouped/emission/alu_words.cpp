// ALU words: the slot of each written channel, the destination, the opcode and modifiers, and each source as an ALU
// source selector (a register, an inline constant, a literal, a constant window, or the previous group's result).
#include <bit>
#include <cmath>

#include "compiler/cfg/shader_unit.h"
#include "compiler/core/compiler.h"
#include "compiler/ir/inst.h"
#include "compiler/target/classic/classic_target.h"
#include "compiler/target/grouped/emission/code_generator.h"

namespace qor::sc {
namespace {

using grouped::AluSelector;

// Raw bits are compared, not float values, so a negative zero (0x80000000) matches none of the
// inline tests in EncodeLiteral and takes a literal slot.
constexpr u32 kFloatOne = 0x3F800000, kFloatHalf = 0x3F000000, kFloatMinusOne = 0xBF800000,
              kFloatMinusHalf = 0xBF000000;

constexpr u32 Selector(AluSelector selector) { return u32(selector); }

// The output modifier codes: x1, x2, x4, /2; a result scale of 2^k picks the one for k.
u32 OutputModifierOf(const SCInst& inst) {
  // A scale outside -1 to 2 gives ~0u, which EmitAluInst must turn into a failure before it uses
  // the code as an index into kModifierAddend.
  switch (inst.outputScale) {
    case 0: return 0;
    case 1: return 1;
    case 2: return 2;
    case -1: return 3;
    default: return ~0u;
  }
}
// Indexed by the modifier code, not by the scale: a scale of -1 gives code 3, and entry 3 gives -1
// back.
constexpr i32 kModifierAddend[] = {0, 1, 2, -1};  // what the three-source opcode field adds for each code

// Both ends of each range count as inside.
bool IsOpcodeIn(u32 op, std::initializer_list<std::pair<u32, u32>> ranges) {
  for (auto [first, last] : ranges) {
    if (op >= first && op <= last) return true;
  }
  return false;
}

}  // namespace

// The ranges are numeric values of IrOp, so inserting or renumbering an opcode in that enumeration
// shifts which operations set the predicate bit.
bool UpdatesPredicate(IrOp op) { return IsOpcodeIn(ToUnderlying(op), {{43, 46}, {87, 94}, {213, 216}, {221, 224}}); }
// Both ranges lie within those of UpdatesPredicate: 87 to 90 set both bits of the word, while 91
// to 94 set the predicate bit alone.
bool UpdatesExecMask(IrOp op) { return IsOpcodeIn(ToUnderlying(op), {{87, 90}, {213, 216}}); }

// Takes the row only if it belongs to the unit that the caller is about to encode for, since a
// code means something only within its unit. Fail must not return, because the row is read right
// after it.
u32 SCCodeGeneratorClassic::CodeOf(IrOp op, grouped::CodeUnit unit) const {
  const grouped::CodeRow* row = grouped::FindCodeForMiddleOpcode(u16(ToUnderlying(op)));
  if (!row || row->unit != unit) {
    compiler_.Fail(SCError::Unsupported, "an operation without an encoding on the earlier generations");
  }
  return row->code;
}

// Accepts a row of whatever unit, unlike CodeOf, so the caller has to choose the matching opcode
// field itself; EmitAluInst does so with IsThreeSource.
u32 SCCodeGeneratorClassic::HwOpcodeOf(IrOp op) const {
  const grouped::CodeRow* row = grouped::FindCodeForMiddleOpcode(u16(ToUnderlying(op)));
  if (!row) compiler_.Fail(SCError::Unsupported, "an operation without an encoding on the earlier generations");
  // With the option on, both multiply-adds take the code of Fma. CodeOf insists on the
  // three-source unit here because EmitAluInst chooses the word layout from the row of the
  // original opcode, and the replacement has to fit that layout.
  if (op == IrOp::FMadLegacy || op == IrOp::FMad) {
    if (compiler_.IsOptionEnabled(Option::FmaForMad)) return CodeOf(IrOp::Fma, grouped::CodeUnit::AluThreeSource);
  }
  return row->code;
}

u32 SCCodeGeneratorClassic::HwThreeSourceOpcodeOf(IrOp op) const { return HwOpcodeOf(op); }

// An opcode without a row counts as not three-source; EmitAluInst still stops on it when it calls
// HwOpcodeOf.
static bool IsThreeSource(IrOp op) {
  const grouped::CodeRow* row = grouped::FindCodeForMiddleOpcode(u16(ToUnderlying(op)));
  return row && row->unit == grouped::CodeUnit::AluThreeSource;
}

// Keeps a count, one past the highest register used: register 5 raises it to at least 6. Negative
// numbers and selectors above the last register leave it alone.
void SCCodeGeneratorClassic::NoteRegister(i32 reg) {
  if (reg >= 0 && reg <= i32(grouped::AluSelector::LastRegister)) maxRegister_ = std::max(maxRegister_, u32(reg) + 1);
}

// Any result of 0 or more makes EmitAluInst treat the instruction as writing. The kinds that
// answer 0 have no general register of their own, and since they fail IsFlaggedTypeDst, they are
// not recorded as a result that the next group could read.
i32 SCCodeGeneratorClassic::DestRegisterOf(const SCInst& inst) {
  if (inst.IsFlaggedTypeDst()) {
    const i32 reg = SCShaderUnit::MapDestRegister(&inst);
    NoteRegister(reg);
    return reg;
  }
  if (inst.Is(IrOp::Undefined)) return i32(Selector(AluSelector::Zero));
  switch (inst.DstType()) {
    case RegType::Grad:
    case RegType::Memory:
    case RegType::Pred:
    case RegType::SpillSlot:
    case RegType::ResourceIndex:
    case RegType::Ar:
    case RegType::A: return 0;
    // EmitInstList sees this flag before the next group and, in an ALU clause, ends the clause
    // there.
    case RegType::Kill: clauseUsesKn_ = true; return 0;
    default: return kNoRegister;
  }
}

// Notes each selector and channel once per group, so two sources reading the same constant channel
// cost one entry; the first reader's value is kept. CloseGroup works through the list and then
// empties it.
void SCCodeGeneratorClassic::RecordConstantRead(u32 selector, u32 channel, std::optional<u32> value, bool inFile) {
  for (u32 i = 0; i < constReadCount_; ++i) {
    if (constReads_[i].selector == selector && constReads_[i].channel == channel) return;
  }
  if (constReadCount_ == constReads_.size()) compiler_.Fail(SCError::Internal, "too many constant reads in a group");
  constReads_[constReadCount_++] = {.selector = selector, .channel = channel, .value = value, .inFile = inFile};
}

// Answers the index that goes into the source's channel field. Equal values share a slot only if
// both are relocatable or both are not, because CloseGroup records a relocation for the whole slot
// and a plain reader must not share it.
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

// An empty result has two meanings that EncodeAluSource tells apart by the definition's type: the
// channel is not defined, or a client constant has a value that no inline selector gives.
std::optional<EncodedSource> SCCodeGeneratorClassic::EncodeLiteral(const SCInst& inst, const SCInst& def, u32 channel) {
  if (!def.Literal().defined.Has(channel)) return std::nullopt;
  const LiteralComponent component = def.Literal().components[channel];
  const u32 bits = component.value;
  const bool floatRules = !inst.Has(TargetOpFlag::Integer) && component.kind != LiteralKind::Integer;
  // The bits alone do not decide. 0x3F800000 becomes the inline One under float rules but a
  // literal for an integer operation, and 1 becomes IntOne for an integer operation but a literal
  // under float rules. Negative floats reuse the positive selector: 0xBF000000 is Half with the
  // negate bit.
  if (floatRules) {
    if (bits == 0) return EncodedSource{Selector(AluSelector::Zero), 0, false};
    if (bits == kFloatOne) return EncodedSource{Selector(AluSelector::One), 0, false};
    if (bits == kFloatHalf) return EncodedSource{Selector(AluSelector::Half), 0, false};
    if (bits == kFloatMinusOne) return EncodedSource{Selector(AluSelector::One), 0, true};
    if (bits == kFloatMinusHalf) return EncodedSource{Selector(AluSelector::Half), 0, true};
  } else {
    if (bits == 0) return EncodedSource{Selector(AluSelector::Zero), 0, false};
    if (bits == 1) return EncodedSource{Selector(AluSelector::IntOne), 0, false};
    if (bits == 0xFFFFFFFF) return EncodedSource{Selector(AluSelector::IntMinusOne), 0, false};
  }
  // Client constants with an inline value have returned above, so those never occupy the constant
  // file or a literal slot.
  if (def.DstType() == RegType::FloatConst) return std::nullopt;  // a constant-file read, unless the file is full
  return EncodedSource{Selector(AluSelector::Literal), TakeLiteralSlot(bits, false), false};
}

u32 SCCodeGeneratorClassic::WindowSelector(u32 bank, u32 constant) {
  constexpr u32 kLine = 16;
  const u32 line = constant / kLine * kLine;
  for (u32 i = 0; i < grouped::kConstantWindowCount; ++i) {
    ClauseWindow& window = windows_[i];
    // Windows with a nonzero index are passed over, even if their bank and lines match.
    if (window.mode == grouped::WindowMode::Unused || window.bank != bank || window.index != 0) continue;
    const u32 size = window.mode == grouped::WindowMode::OneLine ? kLine : 2 * kLine;
    if (constant >= window.start && constant < window.start + size) {
      return grouped::kWindowSelectorBase[i] + constant - window.start;
    }
    if (window.mode == grouped::WindowMode::OneLine && line == window.start + kLine) {
      window.mode = grouped::WindowMode::TwoLines;
      return grouped::kWindowSelectorBase[i] + constant - window.start;
    }
  }
  // A new window is opened only after every open one has been tried, because the clause has just
  // kConstantWindowCount of them.
  for (u32 i = 0; i < grouped::kConstantWindowCount; ++i) {
    ClauseWindow& window = windows_[i];
    if (window.mode != grouped::WindowMode::Unused) continue;
    window = {.bank = bank, .start = line, .mode = grouped::WindowMode::OneLine, .index = 0};
    return grouped::kWindowSelectorBase[i] + constant - line;
  }
  compiler_.Fail(SCError::Internal, "a constant read with no free window in its clause");
}

// Operands count from 1, as in SCInst. The sources are tried in a fixed order: the previous
// group's result, a register, an undefined value, a literal, then the constants. Encoding has side
// effects, since it may take a literal slot, open a window or record a constant read, so it should
// run once per source that is really emitted.
EncodedSource SCCodeGeneratorClassic::EncodeAluSource(const SCInst& inst, u32 operand, u32 component) {
  const SCInstOperand& source = inst.Operand(operand);
  // An operation that computes one value reads each source at one fixed position, whatever channel it writes.
  const bool fixedPosition = inst.HasScalarLayout() && OpcodeClassOf(inst.Opcode()) != OpcodeClass::PairedXy;
  u32 channel = source.swizzle[fixedPosition ? ScalarSrcPosition(operand) : component];
  // A swizzle entry that names no channel falls back to channel 0, which keeps the lookups below
  // in range.
  if (channel >= kNumChannels) channel = 0;
  const SCInst* const def = source.def;
  if (!def) compiler_.Fail(SCError::Internal, "an ALU source without a definition");

  if (def->IsFlaggedTypeDst()) {
    const i32 reg = SCShaderUnit::MapDestRegister(def);
    // If the previous group wrote this register and channel, the value is read from that group's
    // result. A vector slot is named by its number: a match in slot 2 gives PreviousVector with
    // channel 2. The fifth slot has a selector of its own and no channel. ForgetSlotRegisters
    // empties the table when a clause ends, so a match never reaches across clauses.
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
  // Client constants go on to the switch when EncodeLiteral gives nothing; for other literals the
  // same answer means an undefined channel.
  if (def->IsLiteral()) {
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
      // The value is not known here, so the read is recorded without one, and marked as not coming
      // from the constant file.
      const u32 selector = WindowSelector(def->ConstantCache().buffer, def->ConstantCache().index);
      stats_.constBufferMask |= 1u << (def->ConstantCache().buffer & 31);
      RecordConstantRead(selector, channel, std::nullopt, false);
      return {selector, channel, false};
    }
    default: compiler_.Fail(SCError::Unsupported, "an ALU source of a kind the earlier generations' words cannot read");
  }
}

// Builds one word for each written channel in slotWords_, leaving CloseGroup to append them to the
// stream. ClearGroup must have run before the group's first member, since members find free slots
// through slotMask_.
void SCCodeGeneratorClassic::EmitAluInst(SCInst& inst) {
  const grouped::CodeRow* const row = grouped::FindCodeForMiddleOpcode(u16(ToUnderlying(inst.Opcode())));
  const bool fifthOnly = row && row->IsFifthSlotOnly();
  const bool mustTakeFifth = fifthOnly || inst.Has(InstFlag::TransPlaced);
  const bool threeSource = IsThreeSource(inst.Opcode());
  const u32 numSrcs = inst.GetNumFixedSrcs();
  const u32 modifier = OutputModifierOf(inst);
  if (modifier == ~0u) compiler_.Fail(SCError::Unsupported, "a result scale that no output modifier gives");

  // An instruction that writes nothing still runs on the channels its first source reads.
  ChannelSet channels = inst.WrittenChannels();
  const bool writesNothing = channels.Empty();
  // The channels picked here decide only which slots run; the words carry no destination. Without
  // a used source position, channel 0 stands in, so that at least one word is made.
  if (writesNothing) {
    channels = numSrcs > 0 ? inst.GetSwizzle(1).UsedPositions() : ChannelSet{};
    if (channels.Empty()) channels.Set(0);
  }
  const i32 reg = writesNothing ? kNoRegister : DestRegisterOf(inst);
  const u32 code = HwOpcodeOf(inst.Opcode());

  for (u32 c : channels) {
    // A channel goes to its own slot, or to the fifth if that one is taken: a second write of z
    // finds slot 2 occupied and moves over. An instruction bound to the fifth slot can therefore
    // have only one channel, as the second would fail on the next line.
    u32 slot = mustTakeFifth || (slotMask_ & (1u << c)) ? kFifthSlot : c;
    if (slotMask_ & (1u << slot)) compiler_.Fail(SCError::Internal, "two instructions of a group in one slot");
    slotMask_ |= 1u << slot;
    // Tells CloseGroup that the fifth slot holds an operation that could also have run in its
    // channel's slot.
    if (slot == kFifthSlot && !fifthOnly) fifthSlotShared_ = true;
    SCWord& word = slotWords_[slot];
    word = 0;

    const bool writes = reg >= 0;
    fields_.Set(word, WordField::AluDstReg, writes ? u32(reg) : 0);
    fields_.Set(word, WordField::AluDstChan, c);
    fields_.Set(word, WordField::AluClamp, inst.Has(InstFlag::Clamp));
    // Only real registers may be matched by the next group's sources. Other slots are cleared, or
    // the entry of an earlier group would pass for this one's result.
    if (writes && inst.IsFlaggedTypeDst()) {
      SetGroupSlotDest(slot, reg, i32(c));
    } else {
      curSlotReg_[slot] = curSlotChan_[slot] = kNoRegister;
    }

    if (threeSource) {
      // This layout has no separate modifier field here, so the scale is folded into the opcode:
      // scale 2 gives code 2, which adds 2.
      fields_.Set(word, WordField::AluThreeSourceOpcode,
                  grouped::EncodeThreeSourceOpcode(u16(code), kModifierAddend[modifier]));
      if (!writes) fields_.Set(word, WordField::AluDstReg, 0);
    } else {
      fields_.Set(word, WordField::AluWriteFlag, writes);
      fields_.Set(word, WordField::AluOutputModifier, modifier);
      fields_.Set(word, WordField::AluOpcode, code);
      fields_.Set(word, WordField::AluUpdatePred, UpdatesPredicate(inst.Opcode()));
      fields_.Set(word, WordField::AluUpdateExec, UpdatesExecMask(inst.Opcode()));
      if (numSrcs >= 1) fields_.Set(word, WordField::AluSrc0Abs, inst.GetSrcAbs(1));
      if (numSrcs >= 2) fields_.Set(word, WordField::AluSrc1Abs, inst.GetSrcAbs(2));
    }

    struct SourceFields {
      WordField select, channel, negate;
    };
    constexpr SourceFields kSources[] = {
        {WordField::AluSrc0Select, WordField::AluSrc0Chan, WordField::AluSrc0Neg},
        {WordField::AluSrc1Select, WordField::AluSrc1Chan, WordField::AluSrc1Neg},
        {WordField::AluSrc2Select, WordField::AluSrc2Chan, WordField::AluSrc2Neg},
    };
    const u32 sourceSlots = threeSource ? 3 : 2;
    if (!threeSource && numSrcs > 2) compiler_.Fail(SCError::Unsupported, "a two-source word with three sources");
    for (u32 k = 0; k < sourceSlots; ++k) {
      const SourceFields& f = kSources[k];
      // The word starts as zero and selector 0 is register 0, so an unused source is pointed at
      // the inline Zero to avoid a false register read.
      if (k >= numSrcs) {
        fields_.Set(word, f.select, Selector(AluSelector::Zero));
        continue;
      }
      const EncodedSource source = EncodeAluSource(inst, k + 1, c);
      // An absolute value cancels the sign of a negated inline constant before the operand's own negation.
      const bool abs = inst.GetSrcAbs(k + 1);
      if (abs && threeSource) compiler_.Fail(SCError::Unsupported, "an absolute value in a three-source word");
      fields_.Set(word, f.select, source.selector);
      fields_.Set(word, f.channel, source.channel);
      // The two signs cancel: literal -0.5 comes as Half with negate, and an operand negation
      // turns it into plain Half. With an absolute value, only the operand's own negation remains.
      fields_.Set(word, f.negate, (source.negate && !abs) != inst.GetSrcNeg(k + 1));
    }
  }
}

// Encodes the whole instruction as one word in slot 0, whatever channels it has, with each source
// read at component 0. The opcode goes through the three-source field even though the word names
// no destination register.
void SCCodeGeneratorClassic::EmitAluSingle(SCInst& inst) {
  slotMask_ |= 1u;
  SCWord& word = slotWords_[0];
  word = 0;
  // Slot 0 leaves no register result, so the next group must not match it as a previous result.
  curSlotReg_[0] = curSlotChan_[0] = kNoRegister;
  fields_.Set(word, WordField::AluDstChan, 0);
  fields_.Set(word, WordField::AluThreeSourceOpcode, HwOpcodeOf(inst.Opcode()));
  constexpr WordField kSelect[] = {WordField::AluSrc0Select, WordField::AluSrc1Select, WordField::AluSrc2Select};
  constexpr WordField kChannel[] = {WordField::AluSrc0Chan, WordField::AluSrc1Chan, WordField::AluSrc2Chan};
  const u32 numSrcs = inst.GetNumFixedSrcs();
  for (u32 k = 0; k < 3; ++k) {
    const EncodedSource source = k < numSrcs ? EncodeAluSource(inst, k + 1, 0) : EncodedSource{};
    fields_.Set(word, kSelect[k], source.selector);
    fields_.Set(word, kChannel[k], source.channel);
  }
}

}  // namespace qor::sc
