// The register-type table: each type's printed name, the class of its symbols, property flags, class number and
// indexing.
#include <gtest/gtest.h>

#include "compiler/ir/reg_types.h"

namespace qor::sc {
namespace {

// Checks the compiler's register-type table row by row against a second, handwritten copy of the
// expected values. The position of a row is its only key: row n describes the register type whose
// number is n, and the number after each row is there just for the reader. The test first has the
// compiler match the row count to the enum, then walks the rows, fetches the real entry through
// InfoOf and compares the five fields one at a time. Rows are filled by position, so the order of
// the members here must match the order of the values in each row.
struct RegTypeRow {
  // Not unique, so it can't serve as a lookup key: "P" is both type 19, a FixedRegister, and type
  // 79, a Memory symbol. Case matters too, as in "Rt" and "icb".
  const char* name;
  // Doesn't determine the other fields. Limited rows, for instance, carry flags 0x40, 0xc0, 0x2c0
  // or 0x2d0, and class numbers 0, 1 or 2, so each row spells everything out.
  SymbolClass symbolClass;
  // The whole flag word as a raw number, so the expectation doesn't lean on the flag names used by
  // the table under test. The largest value here, 0xb03, needs twelve bits and would not fit in a
  // u8.
  u16 flags;
  // Zero for most types; C has 1, CLI has 3, CBI has 4, and K, KI, KB, ENC and FP share 2. As the
  // rows are brace-initialized constants, a value above 255 placed here by mistake, such as an
  // indexing value of 0x402, is a narrowing error and stops the build.
  u8 classNumber;
  // The raw value of the table's indexing enum, zero for types without one. Nonzero values aren't
  // confined to the Indexed and LoopIndexed classes: LOOP is Plain with 0x301, and kc_al and AR
  // are Keyed with 0x401 and 0x600. Types can also share a value, as CLI and kc_al do with 0x401.
  u16 indexing;
};

// By register type. Loop counters and export addresses are plain symbols, each with its own hardware register.
constexpr RegTypeRow kExpectedRows[] = {
    {"R", SymbolClass::Temp, 0x201, 0, 0x0},                        // 0
    {"Rt", SymbolClass::Temp, 0x201, 0, 0x0},                       // 1
    {"C", SymbolClass::Limited, 0x2d0, 1, 0x0},                     // 2
    {"B", SymbolClass::Limited, 0x40, 0, 0x0},                      // 3
    {"I", SymbolClass::Limited, 0x40, 0, 0x0},                      // 4
    {"SLOT", SymbolClass::Keyed, 0x802, 0, 0x0},                    // 5
    {"EP", SymbolClass::Output, 0x2, 0, 0x0},                       // 6
    {"ES", SymbolClass::Output, 0x2, 0, 0x0},                       // 7
    {"EZ", SymbolClass::Output, 0x2, 0, 0x0},                       // 8
    {"EZS", SymbolClass::Output, 0x2, 0, 0x0},                      // 9
    {"EC", SymbolClass::Output, 0x2, 0, 0x0},                       // 10
    {"EM", SymbolClass::Output, 0x2, 0, 0x0},                       // 11
    {"F", SymbolClass::Limited, 0x40, 0, 0x0},                      // 12
    {"K", SymbolClass::Limited, 0x2c0, 2, 0x0},                     // 13
    {"KI", SymbolClass::Limited, 0x2c0, 2, 0x0},                    // 14
    {"KB", SymbolClass::Limited, 0xc0, 2, 0x0},                     // 15
    {"BARY_HOS", SymbolClass::SystemValue, 0x101, 0, 0x0},          // 16
    {"PRIM", SymbolClass::SystemValue, 0x101, 0, 0x0},              // 17
    {"QUAD", SymbolClass::SystemValue, 0x101, 0, 0x0},              // 18
    {"P", SymbolClass::FixedRegister, 0x201, 0, 0x0},               // 19
    {"AP", SymbolClass::Input, 0x103, 0, 0x0},                      // 20
    {"AV", SymbolClass::Input, 0x101, 0, 0x0},                      // 21
    {"PARAM", SymbolClass::Input, 0x3, 0, 0x0},                     // 22
    {"IN", SymbolClass::Input, 0xb03, 0, 0x0},                      // 23
    {"INTEX", SymbolClass::Input, 0xb03, 0, 0x0},                   // 24
    {"INC0", SymbolClass::Input, 0x703, 0, 0x0},                    // 25
    {"INC1", SymbolClass::Input, 0x703, 0, 0x0},                    // 26
    {"INFOG", SymbolClass::Input, 0x903, 0, 0x0},                   // 27
    {"INS", SymbolClass::Input, 0x103, 0, 0x0},                     // 28
    {"V", SymbolClass::Temp, 0x1, 0, 0x0},                          // 29
    {"FACE", SymbolClass::Input, 0x301, 0, 0x0},                    // 30
    {"SPRITE", SymbolClass::Input, 0x301, 0, 0x0},                  // 31
    {"LOD", SymbolClass::Keyed, 0x0, 0, 0x0},                       // 32
    {"GRAD", SymbolClass::Keyed, 0x0, 0, 0x0},                      // 33
    {"ZU", SymbolClass::SystemValue, 0x1, 0, 0x0},                  // 34
    {"A", SymbolClass::Keyed, 0x0, 0, 0x0},                         // 35
    {"KN", SymbolClass::Keyed, 0x0, 0, 0x0},                        // 36
    {"MFN", SymbolClass::Keyed, 0x0, 0, 0x0},                       // 37
    {"WP", SymbolClass::Input, 0x301, 0, 0x0},                      // 38
    {"PRIMC", SymbolClass::Input, 0x301, 0, 0x0},                   // 39
    {"PRIMT", SymbolClass::Input, 0x301, 0, 0x0},                   // 40
    {"PIVO", SymbolClass::Input, 0xb03, 0, 0x0},                    // 41
    {"SA", SymbolClass::Temp, 0x1, 0, 0x0},                         // 42
    {"CBI", SymbolClass::Indexed, 0x2c0, 4, 0x402},                 // 43
    {"LOOP", SymbolClass::Plain, 0x80, 0, 0x301},                   // 44
    {"CLI", SymbolClass::LoopIndexed, 0x2c0, 3, 0x401},             // 45
    {"VLI", SymbolClass::LoopIndexed, 0x300, 0, 0x201},             // 46
    {"OLI", SymbolClass::LoopIndexed, 0x2, 0, 0x101},               // 47
    {"ADDR", SymbolClass::Plain, 0x0, 0, 0x0},                      // 48
    {"MEM", SymbolClass::Memory, 0x0, 0, 0x0},                      // 49
    {"IC_RSC", SymbolClass::Keyed, 0x0, 0, 0x0},                    // 50
    {"P_RSC", SymbolClass::Keyed, 0x0, 0, 0x0},                     // 51
    {"M_RSC", SymbolClass::Keyed, 0x0, 0, 0x0},                     // 52
    {"TXK", SymbolClass::Keyed, 0x0, 0, 0x0},                       // 53
    {"U", SymbolClass::Limited, 0x40, 0, 0x0},                      // 54
    {"ENC", SymbolClass::Limited, 0xc0, 2, 0x0},                    // 55
    {"FP", SymbolClass::Limited, 0x2c0, 2, 0x0},                    // 56
    {"PRED", SymbolClass::Keyed, 0x0, 0, 0x0},                      // 57
    {"Mix", SymbolClass::Keyed, 0x0, 0, 0x0},                       // 58
    {"Vx", SymbolClass::Vx, 0x340, 0, 0x0},                         // 59
    {"Call_RSC", SymbolClass::Keyed, 0x0, 0, 0x0},                  // 60
    {"BLK", SymbolClass::Keyed, 0x0, 0, 0x0},                       // 61
    {"TBI", SymbolClass::Indexed, 0x0, 0, 0x302},                   // 62
    {"SMB", SymbolClass::Memory, 0x0, 0, 0x0},                      // 63
    {"SMI", SymbolClass::Memory, 0x0, 0, 0x0},                      // 64
    {"cb", SymbolClass::Memory, 0x0, 0, 0x0},                       // 65
    {"indexed_cb", SymbolClass::Keyed, 0x0, 0, 0x0},                // 66
    {"RTA", SymbolClass::Memory, 0x2, 0, 0x0},                      // 67
    {"CLD", SymbolClass::Memory, 0x2, 0, 0x0},                      // 68
    {"CUD", SymbolClass::Memory, 0x2, 0, 0x0},                      // 69
    {"VPA", SymbolClass::Memory, 0x2, 0, 0x0},                      // 70
    {"TPL", SymbolClass::Keyed, 0x0, 0, 0x0},                       // 71
    {"icb", SymbolClass::ConstantTable, 0x80, 0, 0x0},              // 72
    {"kc", SymbolClass::Keyed, 0x80, 0, 0x0},                       // 73
    {"kc_al", SymbolClass::Keyed, 0x80, 0, 0x401},                  // 74
    {"CK", SymbolClass::Keyed, 0x0, 0, 0x0},                        // 75
    {"ORI", SymbolClass::LoopIndexed, 0x2, 0, 0x102},               // 76
    {"TRI", SymbolClass::LoopIndexed, 0x0, 0, 0x301},               // 77
    {"OMSK", SymbolClass::Output, 0x2, 0, 0x0},                     // 78
    {"P", SymbolClass::Memory, 0x0, 0, 0x0},                        // 79
    {"G", SymbolClass::Memory, 0x0, 0, 0x0},                        // 80
    {"SR", SymbolClass::Shared, 0x200, 0, 0x0},                     // 81
    {"I_TID", SymbolClass::ThreadId, 0x1, 0, 0x0},                  // 82
    {"I_TIDF", SymbolClass::ThreadId, 0x1, 0, 0x0},                 // 83
    {"A_TID", SymbolClass::ThreadId, 0x1, 0, 0x0},                  // 84
    {"A_TIDF", SymbolClass::ThreadId, 0x1, 0, 0x0},                 // 85
    {"T_BID", SymbolClass::ThreadId, 0x1, 0, 0x0},                  // 86
    {"T_BIDF", SymbolClass::ThreadId, 0x1, 0, 0x0},                 // 87
    {"F_T", SymbolClass::Keyed, 0x0, 0, 0x0},                       // 88
    {"LDS", SymbolClass::Memory, 0x0, 0, 0x0},                      // 89
    {"GDS", SymbolClass::Memory, 0x0, 0, 0x0},                      // 90
    {"TF_BUF", SymbolClass::Memory, 0x0, 0, 0x0},                   // 91
    {"CF_INDEX", SymbolClass::Keyed, 0x0, 0, 0x0},                  // 92
    {"AR", SymbolClass::Keyed, 0x0, 0, 0x600},                      // 93
    {"SBI", SymbolClass::Indexed, 0x0, 0, 0x502},                   // 94
    {"UAV", SymbolClass::Memory, 0x0, 0, 0x0},                      // 95
    {"RBUF", SymbolClass::Memory, 0x0, 0, 0x0},                     // 96
    {"WAVE_ID", SymbolClass::Limited, 0x40, 0, 0x0},                // 97
    {"SIMD_ID", SymbolClass::Limited, 0x40, 0, 0x0},                // 98
    {"SE_ID", SymbolClass::Limited, 0x40, 0, 0x0},                  // 99
    {"AC_MASK", SymbolClass::Limited, 0x40, 0, 0x0},                // 100
    {"LDS_Q", SymbolClass::Memory, 0x0, 0, 0x0},                    // 101
    {"LDS_PARAM", SymbolClass::Input, 0x0, 0, 0x0},                 // 102
    {"BARY_COORD", SymbolClass::Input, 0x101, 0, 0x0},              // 103
    {"DOMAIN", SymbolClass::SystemValue, 0x101, 0, 0x0},            // 104
    {"OCP_ID", SymbolClass::SystemValue, 0x101, 0, 0x0},            // 105
    {"PHASE_IID", SymbolClass::Temp, 0x1, 0, 0x0},                  // 106
    {"GS_INSTANCE_ID", SymbolClass::SystemValue, 0x1, 0, 0x0},      // 107
    {"THIS", SymbolClass::Limited, 0x40, 0, 0x0},                   // 108
    {"LOAD_STORE_OFFSET", SymbolClass::Limited, 0x40, 0, 0x0},      // 109
    {"EF", SymbolClass::Output, 0x2, 0, 0x0},                       // 110
    {"EZLE", SymbolClass::Output, 0x2, 0, 0x0},                     // 111
    {"EZGE", SymbolClass::Output, 0x2, 0, 0x0},                     // 112
    {"Coverage_Mask", SymbolClass::Input, 0x101, 0, 0x0},           // 113
    {"LDS_PARAM_BASE", SymbolClass::Limited, 0x40, 0, 0x0},         // 114
    {"NEW_PRIM_MASK_PIXQUAD", SymbolClass::Limited, 0x40, 0, 0x0},  // 115
    {"NEW_PRIM_MASK_PIXEL", SymbolClass::Limited, 0x40, 0, 0x0},    // 116
    {"TIMER", SymbolClass::Limited, 0x40, 0, 0x0},                  // 117
    {"LINE_STIPPLE", SymbolClass::Input, 0x301, 0, 0x0},            // 118
    {"SAMPLE_RETURN_CODE", SymbolClass::Temp, 0x1, 0, 0x0},         // 119
    {"STENCIL_OP", SymbolClass::Output, 0x2, 0, 0x0},               // 120
    {"UD", SymbolClass::Temp, 0x0, 0, 0x0},                         // 121
    {"IMG_DESC", SymbolClass::Temp, 0x0, 0, 0x0},                   // 122
    {"SAMPLER_DESC", SymbolClass::Temp, 0x0, 0, 0x0},               // 123
    {"BUF_DESC", SymbolClass::Temp, 0x0, 0, 0x0},                   // 124
    {"IMG_UAV_DESC", SymbolClass::Temp, 0x0, 0, 0x0},               // 125
    {"BUF_UAV_DESC", SymbolClass::Temp, 0x0, 0, 0x0},               // 126
    {"CBR", SymbolClass::Memory, 0x0, 0, 0x0},                      // 127
    {"REGTYPE_UNSET", SymbolClass::Plain, 0x0, 0, 0x0},             // 128
};

// The expectations are non-fatal, so one run reports every mismatching field of every row instead
// of stopping at the first. To add a type, put its row at the index equal to its enum value; all
// later rows then move up by one together with the enum.
TEST(RegTypeTable, EveryRowHasItsNameSymbolClassFlagsClassNumberAndIndexing) {
  // Ties the row count to the enum at compile time: Unset is 128, so 129 rows are required,
  // Unset's own included. A type added before Unset without a row here breaks the build. This only
  // counts rows; two swapped rows pass it and are caught by the comparisons below. It also relies
  // on Unset staying the highest-numbered type.
  static_assert(std::size(kExpectedRows) == ToUnderlying(RegType::Unset) + 1);
  // Runs from 0 to 128 inclusive, so the Unset entry is checked like the others.
  for (u32 type = 0; type < std::size(kExpectedRows); ++type) {
    const RegTypeRow& expected = kExpectedRows[type];
    // The counter is converted to the enum and passed to InfoOf, so index and type number must
    // agree. At 43, for example, the entry must read CBI, Indexed, 0x2c0, 4 and 0x402.
    const SCIlRegTypeInfo& info = InfoOf(RegType(type));
    // Adds the type number to each failure message in this iteration. Without it, a flags or class
    // number mismatch would show two values and no hint of which row they came from.
    SCOPED_TRACE(type);
    // Compares the characters; EXPECT_EQ on two C strings would compare their addresses. A null
    // name in the table is reported as a mismatch, not dereferenced.
    EXPECT_STREQ(info.name, expected.name);
    EXPECT_EQ(info.symbolClass, expected.symbolClass);
    // An exact match of all bits, so an extra flag fails just as a missing one does. KB with 0xc0
    // and K with 0x2c0 differ only in bit 0x200, and a test of selected bits could miss that.
    EXPECT_EQ(info.flags.Bits(), expected.flags);
    EXPECT_EQ(info.classNumber, expected.classNumber);
    // The table holds an enum while the row holds a plain u16, so the enum is unwrapped to its
    // number before comparing.
    EXPECT_EQ(ToUnderlying(info.indexing), expected.indexing);
  }
}

}  // namespace
}  // namespace qor::sc
