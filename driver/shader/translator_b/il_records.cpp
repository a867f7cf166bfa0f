// Turns QORIL operands and instructions into tokens.
#include "driver/shader/translator_b/il_records.h"

#include <cassert>

#include "common/il/controls.h"

namespace qor::translator {

IlSrcOperand IlRegister::Channel(Select select) const {
  return IlSrcOperand(*this).Swizzled(select, select, select, select);
}

IlDstOperand IlRegister::Masked(u32 mask) const { return IlDstOperand(*this).Masked(mask); }

// Works on a copy, so one translated operand can be read through several selections.
IlSrcOperand IlSrcOperand::Swizzled(Select x, Select y, Select z, Select w) const {
  IlSrcOperand result = *this;
  // From here on the operand costs a modifier token, even if the selection is the identity.
  if (!modifier) result.modifier.emplace();
  u32 channel = 0;
  for (Select select : {x, y, z, w}) result.modifier->SetSelect(channel++, select);
  return result;
}

IlSrcOperand IlSrcOperand::Swizzled(const std::array<u8, 4>& channels) const {
  return Swizzled(Select(channels[0]), Select(channels[1]), Select(channels[2]), Select(channels[3]));
}

IlDstOperand IlDstOperand::Masked(u32 mask) const {
  IlDstOperand result = *this;
  if (!modifier) result.modifier.emplace();
  result.modifier->SetWriteMask(mask);
  return result;
}

// Turning it off returns the operand as it is: no modifier is added, and a saturation set earlier
// stays.
IlDstOperand IlDstOperand::Saturated(bool on) const {
  if (!on) return *this;
  IlDstOperand result = *this;
  if (!modifier) result.modifier.emplace();
  result.modifier->SetSaturate(true);
  return result;
}

IlInst::IlInst(IlOp opcode, const IlDstOperand& destination, std::initializer_list<IlSrcOperand> sources)
    : IlInst(opcode) {
  Dst(destination);
  for (const IlSrcOperand& source : sources) Src(source);
}

// Replaces the earlier mask, while control bits and flags accumulate.
IlInst& IlInst::Precise(u32 mask) {
  preciseMask_ = mask;
  return *this;
}

// Bits can be added but not cleared, so giving one field two different values would merge them.
IlInst& IlInst::Control(u32 bits) {
  token_ |= bits;
  return *this;
}

// Zero changes nothing, and flags given before it stay announced.
IlInst& IlInst::Flags(u32 bits) {
  flags_ |= bits;
  return Control(il::InstToken::kHasFlags(bits != 0));
}

IlInst& IlInst::Word(u32 word) {
  assert(size_ < kMaxTokens);
  tokens_[size_++] = word;
  return *this;
}

IlInst& IlInst::Words(std::span<const u32> words) {
  for (u32 word : words) Word(word);
  return *this;
}

IlInst& IlInst::Dst(const IlDstOperand& destination) {
  AddOperand(destination.reg, destination.modifier ? std::optional(destination.modifier->Word()) : std::nullopt);
  return *this;
}

IlInst& IlInst::Src(const IlSrcOperand& source) {
  AddOperand(source.reg, source.modifier ? std::optional(source.modifier->Word()) : std::nullopt);
  return *this;
}

// Fills the head backwards from index 2, so that it ends up directly before the body. With neither
// flags nor a precise mask the instruction token lands at 2 and the span starts there; with both,
// the flags are at 2, the token at 1 and the prefix at 0. The members stay unchanged, so a second
// call gives the same tokens.
std::span<const u32> IlInst::Tokens() {
  u32 start = kHeadTokens;
  if (il::InstToken::kHasFlags.Get(token_)) tokens_[--start] = flags_;
  tokens_[--start] = token_;
  if (preciseMask_ != 0) tokens_[--start] = ToUnderlying(IlOp::Precise) | il::precise::kMask(preciseMask_);
  return std::span(tokens_).subspan(start, size_ - start);
}

// The modifier belongs to the operand as a whole and follows the first dimension's token.
void IlInst::AddOperand(const IlRegister& reg, std::optional<u32> modifier) {
  AddDimension(reg.type, reg.first, modifier, reg.second.has_value());
  if (reg.second) AddDimension(reg.type, *reg.second, std::nullopt, reg.second->marksSecond);
}

// Writes the token, then the parts it announces in a fixed order: high number, modifier, relative
// index, offset. With everything present the first dimension takes 7 words and the second, having
// no modifier, 6, which makes the 13 of kMaxOperandTokens.
void IlInst::AddDimension(RegType type, const IlDimension& dimension, std::optional<u32> modifier, bool hasSecond) {
  using Token = il::OperandToken;
  // Temporaries and literals are never reused, so a very long program outgrows the token's number field.
  const u32 highNumber = dimension.number >> Token::kNumber.count;
  Word(Token(type, dimension.number).Word() | Token::kHasLongNumber(highNumber != 0) |
       Token::kHasModifier(modifier.has_value()) |
       Token::kIndexMode(dimension.relative ? il::IndexMode::Relative : il::IndexMode::Direct) |
       Token::kHasOffset(dimension.offset.has_value()) | Token::kHasSecondDimension(hasSecond));
  if (highNumber != 0) Word(highNumber);
  if (modifier) Word(*modifier);
  // The index register has no index or offset of its own, so the recursion stops after one level.
  if (const auto& index = dimension.relative) AddDimension(index->type, {index->number}, index->modifier.Word(), false);
  if (dimension.offset) Word(*dimension.offset);
}

}  // namespace qor::translator
