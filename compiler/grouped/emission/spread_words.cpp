// Instructions spread over several slots of a group: the interpolation family, the operations on channel pairs (the
// two halves of a wide value in x and y, or z and w), and the operations on the x and y of one source, placed in the
// fifth slot or replicated over x, y and z.
#include "compiler/core/compiler.h"
#include "compiler/grouped/emission/code_generator.h"
#include "compiler/grouped/target/classic_target.h"
#include "compiler/ir/inst.h"
#include "compiler/ir/unit/shader_unit.h"

namespace qor::sc {
namespace {

using grouped::AluSelector;

// How the two words of a channel pair read their sources: operand and component per source, or an inline zero.
struct PairRead {
  u32 operand = 0;  // 0: the inline zero
  u32 component = kX;
};
struct PairLayout {
  std::array<PairRead, 2> first, second;  // word p, word p + 1: sources 0 and 1
};

constexpr PairRead Zero{};
constexpr PairRead Op(u32 operand, u32 component) { return {operand, component}; }

std::optional<PairLayout> PairLayoutOf(IrOp op) {
  switch (ToUnderlying(op)) {
    case 64:
    case 359:
    case 365:
    case 366:
    case 367:
    case 369:
    case 370:
    case 462:
    case 463:
    case 464:
    case 465: return PairLayout{{Op(1, kY), Op(2, kY)}, {Op(1, kX), Op(2, kX)}};
    case 361:
    case 364:
    case 547:
    case 548: return PairLayout{{Op(1, kY), Zero}, {Op(1, kX), Zero}};
    case 363: return PairLayout{{Op(1, kY), Op(2, kX)}, {Op(1, kX), Op(2, kX)}};
    case 362: return PairLayout{{Op(1, kX), Zero}, {Zero, Zero}};
    case 466: return PairLayout{{Op(1, kX), Zero}, {Op(1, kY), Zero}};
    default: return std::nullopt;
  }
}

// The three that use all four slots: slot 3 reads the x halves, the others the y halves (358 alternates y, x).
bool SpansFourSlots(IrOp op) { return op == IrOp::Op358 || op == IrOp::DMul || op == IrOp::DFma; }

}  // namespace

void SCCodeGeneratorClassic::NoteSlotResult(u32 slot, const SCInst& inst, i32 reg, const SourceAddressing& dest,
                                            u32 channel) {
  if (reg >= 0 && !dest.relative && inst.IsFlaggedTypeDst()) {
    SetGroupSlotDest(slot, reg, i32(channel));
  } else {
    curSlotReg_[slot] = curSlotChan_[slot] = kNoRegister;
  }
}

void SCCodeGeneratorClassic::SetPairSource(SCWord& word, u32 position, const SCInst& inst, u32 operand, u32 component,
                                           std::optional<grouped::AluIndexMode>& indexMode) {
  constexpr WordField kSelect[] = {WordField::AluSrc0Select, WordField::AluSrc1Select, WordField::AluSrc2Select};
  constexpr WordField kChannel[] = {WordField::AluSrc0Chan, WordField::AluSrc1Chan, WordField::AluSrc2Chan};
  constexpr WordField kAbs[] = {WordField::AluSrc0Abs, WordField::AluSrc1Abs};
  if (operand == 0) {
    fields_.Set(word, kSelect[position], u32(AluSelector::Zero));
    fields_.Set(word, kChannel[position], 0);
    return;
  }
  SetAluSource(word, position, inst, operand, component, indexMode);
  if (position < 2 && !IsThreeSourceCode(inst.Opcode())) fields_.Set(word, kAbs[position], inst.GetSrcAbs(operand));
}

void SCCodeGeneratorClassic::EmitClass10Inst(SCInst& inst) {
  const IrOp op = inst.Opcode();
  const u32 code = HwOpcodeOf(op);
  const bool threeSource = IsThreeSourceCode(op);
  const u32 modifier = OutputModifierOf(inst);
  const ChannelSet written = inst.WrittenChannels();
  const bool xyWritten = written.Has(0) || written.Has(1), zwWritten = written.Has(2) || written.Has(3);
  const u32 p = zwWritten && !xyWritten ? 2 : 0;

  // The four-slot forms read the x halves in slot 3, so all four words go out whichever pair is kept.
  u32 slots = SpansFourSlots(op) ? 0xF : 0;
  if (xyWritten) slots |= 0x3;
  if (zwWritten) slots |= 0xC;
  slotMask_ |= slots;
  for (u32 slot = 0; slot < 4; ++slot) {
    if (slots & (1u << slot)) slotWords_[slot] = 0;
  }

  std::optional<grouped::AluIndexMode> indexMode;
  if (const std::optional<PairLayout> layout = PairLayoutOf(op)) {
    for (u32 position = 0; position < 2; ++position) {
      SetPairSource(slotWords_[p], position, inst, layout->first[position].operand, layout->first[position].component,
                    indexMode);
      SetPairSource(slotWords_[p + 1], position, inst, layout->second[position].operand,
                    layout->second[position].component, indexMode);
    }
  } else if (SpansFourSlots(op)) {
    // Sources are derived once per operand and copied into the words that read the same half.
    for (u32 slot = 0; slot < 4; ++slot) {
      const u32 half = op == IrOp::Op358 ? (slot % 2 == 0 ? kY : kX) : (slot == 3 ? kX : kY);
      SCWord& word = slotWords_[slot];
      SetPairSource(word, 0, inst, 1, half, indexMode);
      SetPairSource(word, 1, inst, op == IrOp::Op358 ? 0 : 2, half, indexMode);
      if (op == IrOp::DFma) {
        SetPairSource(word, 2, inst, 3, half, indexMode);
        fields_.Set(word, WordField::AluSrc0Abs, 0);
        fields_.Set(word, WordField::AluSrc1Abs, 0);
      }
    }
  }

  const i32 reg = written.Empty() ? kNoRegister : DestRegisterOf(inst);
  const SourceAddressing dest = written.Empty() ? SourceAddressing{} : ClassifySource(inst, 0);
  if (dest.indexMode) indexMode = dest.indexMode;
  for (u32 c = 0; c < 4; ++c) {
    if (!(slots & (1u << c))) continue;
    SCWord& word = slotWords_[c];
    bool writes = false;
    if (!written.Has(c) || reg < 0) {
      curSlotReg_[c] = curSlotChan_[c] = kNoRegister;
      if (threeSource) fields_.Set(word, WordField::AluDstReg, ClauseTemporary(0));
    } else {
      // A pair's result in the first clause temporary is read only from the next group's previous results.
      const bool forwardedOnly = !threeSource && u32(reg) == ClauseTemporary(0) && !inst.IsSharedRegDst();
      writes = !HasRegisterlessDest(inst) && !forwardedOnly;
      fields_.Set(word, WordField::AluDstReg, writes ? u32(reg) : 0);
      fields_.Set(word, WordField::AluDstRel, dest.relative);
      NoteSlotResult(c, inst, reg, dest, c);
    }
    fields_.Set(word, WordField::AluPredSel, PredSelectOf(inst));
    fields_.Set(word, WordField::AluDstChan, c);
    const bool even = c % 2 == 0;
    if (even) fields_.Set(word, WordField::AluClamp, inst.Has(InstFlag::Clamp));
    if (threeSource) {
      fields_.Set(word, WordField::AluThreeSourceOpcode, ThreeSourceOpcodeField(op, code, modifier));
    } else {
      if (even) fields_.Set(word, WordField::AluOutputModifier, modifier);
      fields_.Set(word, WordField::AluOpcode, code);
      fields_.Set(word, WordField::AluWriteFlag, writes);
      fields_.Set(word, WordField::AluUpdatePred, UpdatesPredicate(op));
      fields_.Set(word, WordField::AluUpdateExec, UpdatesExecMask(op));
    }
    if (indexMode) fields_.Set(word, WordField::AluIndexMode, u32(*indexMode));
  }
}

void SCCodeGeneratorClassic::EmitClass11Inst(SCInst& inst) {
  const u32 modifier = OutputModifierOf(inst);
  SCWord word = 0;
  std::optional<grouped::AluIndexMode> indexMode;
  SetPairSource(word, 0, inst, 1, kY, indexMode);
  SetPairSource(word, 1, inst, 1, kX, indexMode);
  fields_.Set(word, WordField::AluOpcode, HwOpcodeOf(inst.Opcode()));
  fields_.Set(word, WordField::AluUpdatePred, UpdatesPredicate(inst.Opcode()));
  fields_.Set(word, WordField::AluUpdateExec, UpdatesExecMask(inst.Opcode()));
  fields_.Set(word, WordField::AluPredSel, PredSelectOf(inst));

  const ChannelSet written = inst.WrittenChannels();
  const i32 reg = written.Empty() ? kNoRegister : DestRegisterOf(inst);
  const bool forwardedOnly = IsClauseTemporary(reg) && !inst.IsSharedRegDst();
  const SourceAddressing dest = written.Empty() ? SourceAddressing{} : ClassifySource(inst, 0);
  if (dest.indexMode) indexMode = dest.indexMode;
  if (indexMode) fields_.Set(word, WordField::AluIndexMode, u32(*indexMode));
  const bool writesRegister = reg >= 0 && !HasRegisterlessDest(inst) && !forwardedOnly;
  fields_.Set(word, WordField::AluDstReg, writesRegister ? u32(reg) : 0);
  fields_.Set(word, WordField::AluDstRel, dest.relative);

  if (inst.Has(InstFlag::TransPlaced)) {
    slotMask_ |= 1u << kFifthSlot;
    if (written.Empty()) {
      curSlotReg_[kFifthSlot] = curSlotChan_[kFifthSlot] = kNoRegister;
    } else {
      NoteSlotResult(kFifthSlot, inst, reg, dest, written.First());
      fields_.Set(word, WordField::AluDstChan, written.First());
    }
    fields_.Set(word, WordField::AluWriteFlag, !written.Empty() && writesRegister);
    fields_.Set(word, WordField::AluClamp, inst.Has(InstFlag::Clamp));
    fields_.Set(word, WordField::AluOutputModifier, modifier);
    slotWords_[kFifthSlot] = word;
    return;
  }
  slotMask_ |= 0x7;
  for (u32 c = 0; c < 3; ++c) {
    SCWord& slotWord = slotWords_[c];
    slotWord = word;
    fields_.Set(slotWord, WordField::AluDstChan, c);
    const bool writes = written.Has(c) && reg >= 0;
    fields_.Set(slotWord, WordField::AluWriteFlag, writes && writesRegister);
    NoteSlotResult(c, inst, writes ? reg : kNoRegister, dest, c);
  }
  fields_.Set(slotWords_[0], WordField::AluClamp, inst.Has(InstFlag::Clamp));
  fields_.Set(slotWords_[0], WordField::AluOutputModifier, modifier);
}

void SCCodeGeneratorClassic::EmitInterpGroup(SCInst& inst) {
  // The family's read swizzle; its constant form reads no coordinates.
  constexpr u32 kInterpBankSwizzle = 5;
  const bool constant = inst.Is(IrOp::InterpConstant);
  const u32 modifier = OutputModifierOf(inst);
  const u32 code = HwOpcodeOf(inst.Opcode());
  const ChannelSet written = inst.WrittenChannels();
  const i32 reg = written.Empty() ? kNoRegister : DestRegisterOf(inst);
  for (u32 c = 0; c < 4; ++c) {
    if (constant && !written.Has(c)) continue;
    slotMask_ |= 1u << c;
    SCWord& word = slotWords_[c];
    word = 0;
    curSlotReg_[c] = curSlotChan_[c] = kNoRegister;
    fields_.Set(word, WordField::AluOpcode, code);
    fields_.Set(word, WordField::AluBankSwizzle, constant ? 0 : kInterpBankSwizzle);
    fields_.Set(word, WordField::AluDstChan, c);
    fields_.Set(word, WordField::AluPredSel, PredSelectOf(inst));
    if (written.Has(c) && reg >= 0 && !HasRegisterlessDest(inst)) {
      // A result in the clause temporary is not written: the next group reads it from the previous results.
      if (u32(reg) != ClauseTemporary(0)) {
        fields_.Set(word, WordField::AluDstReg, u32(reg));
        fields_.Set(word, WordField::AluWriteFlag, 1);
      }
      if (!ClassifySource(inst, 0).relative && inst.IsFlaggedTypeDst()) SetGroupSlotDest(c, reg, i32(c));
    }
    if (constant || c % 2 == 0) {
      fields_.Set(word, WordField::AluOutputModifier, modifier);
      fields_.Set(word, WordField::AluClamp, inst.Has(InstFlag::Clamp));
    }
    if (constant) continue;
    // The odd slots read the coordinate's first channel, the even ones its second.
    const EncodedSource source = EncodeAluSource(inst, 2, c % 2 == 1 ? 0 : 1);
    fields_.Set(word, WordField::AluSrc0Select, source.selector);
    fields_.Set(word, WordField::AluSrc0Chan, source.channel);
  }
}

}  // namespace qor::sc
