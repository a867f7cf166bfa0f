#include <gtest/gtest.h>

#include <vector>

#include "common/il/instruction.h"

namespace qor::il {
namespace {

constexpr u32 kLongNumber = 0x12345;

// A move into a temporary whose number needs the second word, and whose modifier follows that word.
constexpr u32 kLongDst = OperandToken(RegType::Temp, kLongNumber & 0xffff).Word() | OperandToken::kHasLongNumber(true) |
                         OperandToken::kHasModifier(true);
constexpr u32 kDstModifier = 0x1b;  // x one, y zero, z the result, w untouched
constexpr u32 kSrcModifier = 0x0123;

TEST(IlOperands, ModifiersFollowTheLongNumberWordOrStandForTheIdentity) {
  const u32 plainSrc = OperandToken(RegType::Temp, 1).Word();
  const u32 modifiedSrc = plainSrc | OperandToken::kHasModifier(true);
  const u32 words[] = {
      ToUnderlying(Opcode::Op14), kLongDst, kLongNumber >> 16, kDstModifier, modifiedSrc, kSrcModifier};
  const std::optional<Instruction> mov = ParseInstruction(words);
  ASSERT_TRUE(mov);
  EXPECT_EQ(mov->destination->first.number, kLongNumber);
  const DstModifier dst = mov->destination->AsDestination();
  EXPECT_EQ(dst.Write(0), ChannelWrite::One);
  EXPECT_EQ(dst.Write(1), ChannelWrite::Zero);
  EXPECT_EQ(dst.Write(2), ChannelWrite::Result);
  EXPECT_EQ(dst.Write(3), ChannelWrite::Skip);
  const SrcModifier src = mov->sources[0].AsSource();
  for (u32 c = 0; c < kChannels; ++c) EXPECT_EQ(src.Selects(c), Select(3 - c));

  // Without a modifier word a destination writes the result to every channel and a source reads each channel itself.
  const u32 plainWords[] = {ToUnderlying(Opcode::Op14), OperandToken(RegType::Temp, 0).Word(), plainSrc};
  const std::optional<Instruction> plain = ParseInstruction(plainWords);
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->length, 3u);
  for (u32 c = 0; c < kChannels; ++c) {
    EXPECT_EQ(plain->destination->AsDestination().Write(c), ChannelWrite::Result);
    EXPECT_EQ(plain->sources[0].AsSource().Selects(c), Select(c));
  }
}

// A source's words follow its first token's bits: a relative index is a whole source operand, then its offset; a
// second dimension has neither modifier nor further dimension, whatever its bits say; a temporary's number may be
// negative.
TEST(IlOperands, ASourceTakesTheWordsItsTokensAnnounce) {
  using Token = OperandToken;
  const u32 relative = Token::kIndexMode(ToUnderlying(IndexMode::Relative));
  const u32 index = Token(RegType::Temp, 7).Word() | Token::kHasModifier(true);
  struct Case {
    const char* what;
    std::vector<u32> source;
    u32 number, offset, secondNumber;
    size_t relativeWords;
  };
  const Case cases[] = {
      {"a relative index with an offset",
       {Token(RegType::Temp, 0).Word() | relative | Token::kHasOffset(true), index, 0x0000, 5},
       0,
       5,
       0,
       2},
      {"a second dimension that says it has a modifier and a dimension",
       {Token(RegType::ConstantBuffer, 2).Word() | Token::kHasSecondDimension(true),
        Token(RegType::ConstantBuffer, 9).Word() | Token::kHasModifier(true) | Token::kHasSecondDimension(true)},
       2,
       0,
       9,
       0},
      {"a second dimension with a relative index and an offset",
       {Token(RegType::ConstantBuffer, 2).Word() | Token::kHasSecondDimension(true),
        Token(RegType::ConstantBuffer, 0).Word() | relative | Token::kHasOffset(true), index, 0x1111, 3},
       2,
       0,
       0,
       0},
      {"a negative temporary", {Token(RegType::Temp, 0xfffe).Word() | Token::kNegativeNumber(true)}, u32(-2), 0, 0, 0},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    std::vector<u32> words = {ToUnderlying(Opcode::Mov), OperandToken(RegType::Temp, 0).Word()};
    words.insert(words.end(), test.source.begin(), test.source.end());
    words.push_back(ToUnderlying(Opcode::End));
    const std::optional<Instruction> mov = ParseInstruction(words);
    ASSERT_TRUE(mov);
    EXPECT_EQ(mov->length, 2 + test.source.size());
    const Operand& source = mov->sources[0];
    EXPECT_EQ(source.first.number, test.number);
    EXPECT_EQ(source.first.offset, test.offset);
    EXPECT_EQ(source.first.relative.size(), test.relativeWords);
    EXPECT_EQ(source.second.number, test.secondNumber);
    if (test.relativeWords != 0) {
      EXPECT_EQ(ParseRelativeIndex(source.first).first.number, 7u);
    }
  }
}

// How far an instruction without operands reaches follows from its opcode's row and the bits of its token.
TEST(IlOperands, AnInstructionsLengthFollowsItsRowAndItsFlags) {
  constexpr u32 kFlags = InstToken::kHasFlags(1), kSecondFlags = InstToken::kHasSecondFlags(1);
  const auto token = [](Opcode opcode, u32 control = 0, u32 bits = 0) {
    return ToUnderlying(opcode) | InstToken::kControl(control) | bits;
  };
  struct Case {
    const char* what;
    std::vector<u32> words;  // With one word of the next instruction behind.
    Opcode opcode;
    u32 length;
    u32 trailing;
  };
  const Case cases[] = {
      {"a comment counts its text", {token(Opcode::Comment), 3, 7, 7, 7, 0}, Opcode::Comment, 5, 3},
      {"a buffer's data after its count",
       {token(Opcode::DclConstantBuffer, 0, kFlags), 2, 9, 9, 0},
       Opcode::DclConstantBuffer,
       4,
       2},
      {"sizes in the control bits", {token(Opcode::DclThreadGroup, 3), 8, 8, 1, 0}, Opcode::DclThreadGroup, 4, 3},
      {"one control word", {token(Opcode::DclUavTyped), 5, 0}, Opcode::DclUavTyped, 2, 0},
      {"two control words", {token(Opcode::DclUavWithExtent), 5, 6, 0}, Opcode::DclUavWithExtent, 3, 0},
      {"a call's label", {token(Opcode::Call), 4, 0}, Opcode::Call, 2, 1},
      {"both flag words before the label",
       {token(Opcode::Call, 0, kFlags | kSecondFlags), 1, 2, 4, 0},
       Opcode::Call,
       4,
       1},
      {"an escaped opcode", {token(Opcode::Escape, 2), 0}, Opcode::Op796, 1, 0},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    const std::optional<Instruction> inst = ParseInstruction(test.words);
    ASSERT_TRUE(inst);
    EXPECT_EQ(inst->Op(), test.opcode);
    EXPECT_EQ(inst->length, test.length);
    EXPECT_EQ(inst->trailing.size(), test.trailing);
    // Cut short by a word, the instruction is not there.
    EXPECT_FALSE(ParseInstruction(std::span(test.words).first(test.length - 1)));
  }
}

}  // namespace
}  // namespace qor::il
