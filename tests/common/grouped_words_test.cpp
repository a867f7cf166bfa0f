/*
 * Checks how fields of two-word instructions are written and read, and how their codes are looked
 * up. The field tests write a word pair under one encoding and read it back, at times under the
 * other, because a field may move, split or be absent between the two. The table tests go from a
 * row to its unit, code and predicate flag and back, and from a middle opcode to a row. They
 * compare rows by address, so a lookup must return the table's own entry, not an equal copy.
 */
#include <array>
#include <vector>

#include <gtest/gtest.h>

#include "common/grouped/hardware_codes.h"
#include "common/grouped/word_fields.h"

namespace qor::grouped {
namespace {

TEST(GroupedWordFields, WritesCutTheValueAndKeepTheRestOfTheWord) {
  std::array<u32, 2> word = {0x12345678, 0xFFFFFFFF};
  // The field is seven bits wide, at bits 23 to 29 of the second word, so 0x85 loses its top bit
  // and becomes 0x05.
  WriteField(word, WordField::CfCode, Encoding::Gen1To4, 0x85);
  EXPECT_EQ(word[1], 0xC0FFFFFFu | (0x05u << 23));
  EXPECT_EQ(word[0], 0x12345678u);
  EXPECT_EQ(ReadField(word, WordField::CfCode, Encoding::Gen1To4), 0x05u);
}

TEST(GroupedWordFields, EncodingsDifferWhereTheLaterGenerationsMoveOrLackAField) {
  std::array<u32, 2> word{};
  // The later encoding splits the count: of 9, binary 1001, the lowest bit lands at bit 10 and the
  // highest at bit 19. The earlier encoding does not look at bit 19 and reads 1.
  WriteField(word, WordField::CfFetchCount, Encoding::Gen5To6, 9);
  EXPECT_EQ(word[1], (1u << 10) | (1u << 19));
  EXPECT_EQ(ReadField(word, WordField::CfFetchCount, Encoding::Gen5To6), 9u);
  EXPECT_EQ(ReadField(word, WordField::CfFetchCount, Encoding::Gen1To4), 1u);

  word = {};
  // The later encoding has no such field: a write to it changes nothing and a read gives 0, even
  // once the earlier encoding has set the bit.
  WriteField(word, WordField::AluClauseIndexFlag, Encoding::Gen5To6, 1);
  EXPECT_EQ(word[1], 0u);
  WriteField(word, WordField::AluClauseIndexFlag, Encoding::Gen1To4, 1);
  EXPECT_EQ(ReadField(word, WordField::AluClauseIndexFlag, Encoding::Gen5To6), 0u);
  EXPECT_EQ(ReadField(word, WordField::AluClauseIndexFlag, Encoding::Gen1To4), 1u);

  word = {};
  WriteField(word, WordField::AluOpcode, Encoding::Gen1To4, u32(AluCode::Nop));
  EXPECT_EQ(word[1], 26u << 8);
  word = {};
  WriteField(word, WordField::AluOpcode, Encoding::Gen5To6, u32(AluCode::Nop));
  EXPECT_EQ(word[1], 26u << 7);
}

TEST(GroupedWordFields, TwoSourceCodesNeverLookLikeThreeSourceWords) {
  for (const CodeRow& row : CodeRows()) {
    if (row.unit != CodeUnit::Alu) continue;
    for (Encoding encoding : {Encoding::Gen1To4, Encoding::Gen5To6}) {
      std::array<u32, 2> word{};
      WriteField(word, WordField::AluOpcode, encoding, row.code);
      // The three-source field shares bits with the opcode, and zero there marks a two-source
      // word. A code that reached into it would be taken for a three-source instruction.
      EXPECT_EQ(ReadField(word, WordField::AluThreeSourceField, encoding), 0u) << row.name;
    }
  }
  for (i32 modifier : {-1, 0, 1, 2}) {
    const u32 field = EncodeThreeSourceOpcode(u16(AluThreeSourceCode::FMadLegacy), modifier);
    std::array<u32, 2> word{};
    WriteField(word, WordField::AluThreeSourceOpcode, Encoding::Gen1To4, field);
    // The modifier is part of the encoded opcode, so the field must stay non-zero with each of the
    // four modifiers.
    EXPECT_NE(ReadField(word, WordField::AluThreeSourceField, Encoding::Gen1To4), 0u);
    const ThreeSourceOpcode decoded = DecodeThreeSourceOpcode(field);
    EXPECT_EQ(decoded.code, u16(AluThreeSourceCode::FMadLegacy));
    EXPECT_EQ(decoded.outputModifier, modifier);
  }
}

// A predicate form is found only through the update-predicate bit, and each three-source field value that a row owns,
// with its modifier, reads back as that row.
TEST(GroupedHardwareCodes, EveryRowDecodesBackToItself) {
  for (const CodeRow& row : CodeRows()) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(FindCodeRow(row.unit, row.code, row.IsPredicateForm()), &row);
    if (row.IsPredicateForm()) {
      // Without the predicate flag the search may find the plain row of the same code or nothing,
      // but not this row.
      EXPECT_NE(FindCodeRow(row.unit, row.code, false), &row);
    }
    if (row.unit != CodeUnit::AluThreeSource) continue;
    // An unscaled row has no output modifier to encode, so only 0 is tried for it.
    const std::vector<i32> modifiers = row.IsUnscaled() ? std::vector<i32>{0} : std::vector<i32>{-1, 0, 1, 2};
    for (const i32 modifier : modifiers) {
      const ThreeSourceOpcode decoded = DecodeThreeSourceOpcode(EncodeThreeSourceOpcode(row.code, modifier));
      EXPECT_EQ(FindCodeRow(CodeUnit::AluThreeSource, decoded.code), &row) << modifier;
      EXPECT_EQ(decoded.outputModifier, modifier);
    }
  }
  // The plain compare and the compare that sets the predicate share a code.
  EXPECT_EQ(FindCodeRow(CodeUnit::Alu, u16(AluCode::FSetGt), true)->middleOpcode, 89);
  EXPECT_EQ(FindCodeRow(CodeUnit::Alu, u16(AluCode::FSetGt), false)->middleOpcode, 39);
  // A predicate-setting word whose code has no predicate form runs the code's own row.
  EXPECT_EQ(FindCodeRow(CodeUnit::Alu, u16(AluCode::Op92), true)->middleOpcode, 92);
}

TEST(GroupedHardwareCodes, GivenNumbersStandForTheirMiddleOpcodes) {
  // Each case is followed both ways: middle opcode 117 leads to fetch code 11, and fetch code 11
  // must lead back to the same row.
  struct Case {
    u16 middleOpcode;
    CodeUnit unit;
    u16 code;
  };
  const Case cases[] = {
      {48, CodeUnit::Alu, 25},     {92, CodeUnit::Alu, 37},     {190, CodeUnit::Alu, 24},
      {194, CodeUnit::Alu, 51},    {213, CodeUnit::Alu, 66},    {216, CodeUnit::Alu, 69},
      {12, CodeUnit::Control, 5},  {15, CodeUnit::Control, 10}, {13, CodeUnit::Control, 18},
      {14, CodeUnit::Control, 20}, {47, CodeUnit::Control, 39}, {273, CodeUnit::Control, 38},
      {117, CodeUnit::Fetch, 11},  {118, CodeUnit::Fetch, 12},
  };
  for (const Case& c : cases) {
    const CodeRow* row = FindCodeForMiddleOpcode(c.middleOpcode);
    // Stops the test here, since the checks below read through the pointer.
    ASSERT_NE(row, nullptr) << c.middleOpcode;
    EXPECT_EQ(row->unit, c.unit) << c.middleOpcode;
    EXPECT_EQ(row->code, c.code) << c.middleOpcode;
    EXPECT_EQ(row->origin, CodeOrigin::Given) << c.middleOpcode;
    EXPECT_EQ(FindCodeRow(c.unit, c.code), row);
  }
  EXPECT_EQ(FindCodeForMiddleOpcode(390), nullptr);  // no encoding on these generations
  EXPECT_EQ(FindCodeRow(CodeUnit::Alu, 2), nullptr);
}

}  // namespace
}  // namespace qor::grouped
