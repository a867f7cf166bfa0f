#include <array>

#include <gtest/gtest.h>

#include "common/grouped/hardware_codes.h"
#include "common/grouped/word_fields.h"

namespace qor::grouped {
namespace {

TEST(GroupedWordFields, WritesCutTheValueAndKeepTheRestOfTheWord) {
  std::array<u32, 2> word = {0x12345678, 0xFFFFFFFF};
  WriteField(word, WordField::CfCode, Encoding::Gen1To4, 0x85);
  EXPECT_EQ(word[1], 0xC0FFFFFFu | (0x05u << 23));
  EXPECT_EQ(word[0], 0x12345678u);
  EXPECT_EQ(ReadField(word, WordField::CfCode, Encoding::Gen1To4), 0x05u);
}

TEST(GroupedWordFields, EncodingsDifferWhereTheLaterGenerationsMoveOrLackAField) {
  std::array<u32, 2> word{};
  WriteField(word, WordField::CfFetchCount, Encoding::Gen5To6, 9);
  EXPECT_EQ(word[1], (1u << 10) | (1u << 19));
  EXPECT_EQ(ReadField(word, WordField::CfFetchCount, Encoding::Gen5To6), 9u);
  EXPECT_EQ(ReadField(word, WordField::CfFetchCount, Encoding::Gen1To4), 1u);

  word = {};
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
      EXPECT_EQ(ReadField(word, WordField::AluThreeSourceField, encoding), 0u) << row.name;
    }
  }
  for (i32 modifier : {-1, 0, 1, 2}) {
    const u32 field = EncodeThreeSourceOpcode(u16(AluThreeSourceCode::FMadLegacy), modifier);
    std::array<u32, 2> word{};
    WriteField(word, WordField::AluThreeSourceOpcode, Encoding::Gen1To4, field);
    EXPECT_NE(ReadField(word, WordField::AluThreeSourceField, Encoding::Gen1To4), 0u);
    const ThreeSourceOpcode decoded = DecodeThreeSourceOpcode(field);
    EXPECT_EQ(decoded.code, u16(AluThreeSourceCode::FMadLegacy));
    EXPECT_EQ(decoded.outputModifier, modifier);
  }
}

TEST(GroupedHardwareCodes, GivenNumbersStandForTheirMiddleOpcodes) {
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
