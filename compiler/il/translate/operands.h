// Turns the operands of QORIL instructions into operands that a middle-IR instruction can take as they are.
#pragma once

#include <array>
#include <optional>
#include <span>

#include "common/il/instruction.h"
#include "compiler/ir/symbols/symbol_operands.h"

namespace qor::sc {

class SCIlTranslationContext;

bool HasDoubleResult(il::Opcode opcode);

// Fails the compile for a register type that the stage does not have.
RegType MapIlRegisterType(SCIlTranslationContext& context, il::RegType type);
// The register type of a whole source operand: a read through the loop counter, or one through an address register
// where the target indexes constants so, names the type of the index registers that stand for such reads.
RegType MapIlRegisterType(SCIlTranslationContext& context, const il::Operand& operand);

// What the modifier of an operand says. The selectors of the constants become Swizzle::kZero and kOne.
Swizzle SwizzleOf(const il::Operand& source);
inline ChannelSet WriteMaskOf(const il::Operand& destination) {
  return ChannelSet::FromBits(destination.AsDestination().WriteMask());
}

// Source `index`, from 0, of an instruction of `op` takes the negate of its y channel for all its channels: a double
// is negated as a whole.
bool UsesSingleSrcNegate(il::Opcode op, u32 index);
// Source `index` of an instruction of `op` is negated as an integer, 0 - value: a 16-bit one from IToF16 on.
bool NegatesAsInteger(il::Opcode op, u32 index);

// Source `index`, from 0, of the current instruction. Loads, index arithmetic and the modifiers that the middle IR does
// not have are appended to the current block at once.
SCIlSource DecodeSrcOperand(SCIlTranslationContext& context, u32 index);
// The same for a source that the instruction reads as an integer whatever its opcode, as an index is: its negate is
// 0 - value.
SCIlSource DecodeIntegerSrcOperand(SCIlTranslationContext& context, u32 index);

// The element that one dimension of an operand chooses, shifted left, in all channels: an immediate, or the index
// register plus the offset.
SCIlSource DecodeIndex(SCIlTranslationContext& context, const il::OperandDimension& dimension, u32 shift = 0);

// For instructions that cannot negate or take the absolute value: a move does that first.
SCIlSource WithoutModifiers(SCIlTranslationContext& context, const SCIlSource& source);

// An unmodified temporary whose `positions` read their own channels.
bool IsPlainTempRead(const SCIlSource& source, ChannelSet positions);

// The source itself if it is an unmodified temporary that `positions` read in place; else a copy that is.
SCIlSource ToPlainTemp(SCIlTranslationContext& context, const SCIlSource& source, ChannelSet positions = kAllChannels);

// Where the current instruction puts its result. Whatever carries it on from there (scale, clamp, constant channels, a
// store to an array or a stage's output) waits in the context and follows the instruction. Call it once. The clamp is
// left to the instruction only if `op` is given and can do it.
SCIlDest DecodeDstOperand(SCIlTranslationContext& context, IrOp op = IrOp::None);

// The operands of an instruction that is translated one for one.
struct SCIlInstOperands {
  static constexpr u32 kMaxSources = 4;

  std::span<const SCIlSource> Sources() const { return std::span(sources).first(numSources); }

  std::optional<SCIlDest> destination;
  std::array<SCIlSource, kMaxSources> sources;
  u32 numSources = 0;
};

// Decodes the current instruction's destination, as DecodeDstOperand with `op`, and then its sources in order. Their
// loads and index arithmetic are in the current block when it returns; the destination's follow-ups wait in the
// context.
SCIlInstOperands DecodeInstOperands(SCIlTranslationContext& context, IrOp op);

// Decodes the current instruction's destination and moves the value there.
void EmitMoveToIlDst(SCIlTranslationContext& context, const SCIlSource& value);

}  // namespace qor::sc
