#include <gtest/gtest.h>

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

}  // namespace
}  // namespace qor::il
