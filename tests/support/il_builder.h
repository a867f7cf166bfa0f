// Writes QORIL programs by hand.
#pragma once

#include <vector>

#include "common/il/tokens.h"

namespace qor::test {

using IlWords = std::vector<u32>;

inline IlWords IlOperand(il::RegType type, u32 number, u32 modifier) {
  return {il::OperandToken(type, number).Word() | il::OperandToken::kHasModifier(true), modifier};
}

// A temporary as a destination, and as a source.
inline IlWords IlDst(u32 number, u32 mask = il::kMaskAll, u32 moreModifierBits = 0) {
  il::DstModifier modifier(moreModifierBits);
  modifier.SetWriteMask(mask);
  return IlOperand(il::RegType::Temp, number, modifier.Word());
}
inline IlWords IlSrc(u32 number, u32 modifier = il::SrcModifier().Word()) {
  return IlOperand(il::RegType::Temp, number, modifier);
}

// IlBuilder().Add(Opcode::Mov, {IlDst(0), IlSrc(1)}).Finish()
class IlBuilder {
 public:
  explicit IlBuilder(il::ShaderType type = il::ShaderType::Compute)
      : words_{ToUnderlying(il::Language::Compute), il::VersionToken(type)} {}

  IlBuilder& Add(il::Opcode opcode, std::initializer_list<IlWords> operands = {}, u32 control = 0) {
    words_.push_back(ToUnderlying(opcode) | control << il::InstToken::kOpcode.count);
    for (const IlWords& operand : operands) words_.insert(words_.end(), operand.begin(), operand.end());
    return *this;
  }

  // The instructions of another program.
  IlBuilder& Append(const IlBuilder& other) {
    words_.insert(words_.end(), other.words_.begin() + il::kHeaderTokens, other.words_.end());
    return *this;
  }

  IlWords Finish() const { return IlBuilder(*this).Add(il::Opcode::End).words_; }

 private:
  IlWords words_;
};

}  // namespace qor::test
