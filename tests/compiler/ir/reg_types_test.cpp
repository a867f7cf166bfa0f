// The register-type table: each type's printed name, property flags, class number and indexing.
#include <gtest/gtest.h>

#include "compiler/ir/reg_types.h"

namespace qor::sc {
namespace {

struct RegTypeRow {
  const char* name;
  u16 flags;
  u8 classNumber;
  u16 indexing;
};

// By register type; the flag words as the table of the translation gives them.
constexpr RegTypeRow kExpectedRows[] = {
    {"R", 0x201, 0, 0x0},                     // 0
    {"Rt", 0x201, 0, 0x0},                    // 1
    {"C", 0x2d0, 1, 0x0},                     // 2
    {"B", 0x40, 0, 0x0},                      // 3
    {"I", 0x40, 0, 0x0},                      // 4
    {"SLOT", 0x802, 0, 0x0},                  // 5
    {"EP", 0x2, 0, 0x0},                      // 6
    {"ES", 0x2, 0, 0x0},                      // 7
    {"EZ", 0x2, 0, 0x0},                      // 8
    {"EZS", 0x2, 0, 0x0},                     // 9
    {"EC", 0x2, 0, 0x0},                      // 10
    {"EM", 0x2, 0, 0x0},                      // 11
    {"F", 0x40, 0, 0x0},                      // 12
    {"K", 0x2c0, 2, 0x0},                     // 13
    {"KI", 0x2c0, 2, 0x0},                    // 14
    {"KB", 0xc0, 2, 0x0},                     // 15
    {"BARY_HOS", 0x101, 0, 0x0},              // 16
    {"PRIM", 0x101, 0, 0x0},                  // 17
    {"QUAD", 0x101, 0, 0x0},                  // 18
    {"P", 0x201, 0, 0x0},                     // 19
    {"AP", 0x103, 0, 0x0},                    // 20
    {"AV", 0x101, 0, 0x0},                    // 21
    {"PARAM", 0x3, 0, 0x0},                   // 22
    {"IN", 0xb03, 0, 0x0},                    // 23
    {"INTEX", 0xb03, 0, 0x0},                 // 24
    {"INC0", 0x703, 0, 0x0},                  // 25
    {"INC1", 0x703, 0, 0x0},                  // 26
    {"INFOG", 0x903, 0, 0x0},                 // 27
    {"INS", 0x103, 0, 0x0},                   // 28
    {"V", 0x1, 0, 0x0},                       // 29
    {"FACE", 0x301, 0, 0x0},                  // 30
    {"SPRITE", 0x301, 0, 0x0},                // 31
    {"LOD", 0x0, 0, 0x0},                     // 32
    {"GRAD", 0x0, 0, 0x0},                    // 33
    {"ZU", 0x1, 0, 0x0},                      // 34
    {"A", 0x0, 0, 0x0},                       // 35
    {"KN", 0x0, 0, 0x0},                      // 36
    {"MFN", 0x0, 0, 0x0},                     // 37
    {"WP", 0x301, 0, 0x0},                    // 38
    {"PRIMC", 0x301, 0, 0x0},                 // 39
    {"PRIMT", 0x301, 0, 0x0},                 // 40
    {"PIVO", 0xb03, 0, 0x0},                  // 41
    {"SA", 0x1, 0, 0x0},                      // 42
    {"CBI", 0x2c0, 4, 0x402},                 // 43
    {"LOOP", 0x80, 0, 0x301},                 // 44
    {"CLI", 0x2c0, 3, 0x401},                 // 45
    {"VLI", 0x300, 0, 0x201},                 // 46
    {"OLI", 0x2, 0, 0x101},                   // 47
    {"ADDR", 0x0, 0, 0x0},                    // 48
    {"MEM", 0x0, 0, 0x0},                     // 49
    {"IC_RSC", 0x0, 0, 0x0},                  // 50
    {"P_RSC", 0x0, 0, 0x0},                   // 51
    {"M_RSC", 0x0, 0, 0x0},                   // 52
    {"TXK", 0x0, 0, 0x0},                     // 53
    {"U", 0x40, 0, 0x0},                      // 54
    {"ENC", 0xc0, 2, 0x0},                    // 55
    {"FP", 0x2c0, 2, 0x0},                    // 56
    {"PRED", 0x0, 0, 0x0},                    // 57
    {"Mix", 0x0, 0, 0x0},                     // 58
    {"Vx", 0x340, 0, 0x0},                    // 59
    {"Call_RSC", 0x0, 0, 0x0},                // 60
    {"BLK", 0x0, 0, 0x0},                     // 61
    {"TBI", 0x0, 0, 0x302},                   // 62
    {"SMB", 0x0, 0, 0x0},                     // 63
    {"SMI", 0x0, 0, 0x0},                     // 64
    {"cb", 0x0, 0, 0x0},                      // 65
    {"indexed_cb", 0x0, 0, 0x0},              // 66
    {"RTA", 0x2, 0, 0x0},                     // 67
    {"CLD", 0x2, 0, 0x0},                     // 68
    {"CUD", 0x2, 0, 0x0},                     // 69
    {"VPA", 0x2, 0, 0x0},                     // 70
    {"TPL", 0x0, 0, 0x0},                     // 71
    {"icb", 0x80, 0, 0x0},                    // 72
    {"kc", 0x80, 0, 0x0},                     // 73
    {"kc_al", 0x80, 0, 0x401},                // 74
    {"CK", 0x0, 0, 0x0},                      // 75
    {"ORI", 0x2, 0, 0x102},                   // 76
    {"TRI", 0x0, 0, 0x301},                   // 77
    {"OMSK", 0x2, 0, 0x0},                    // 78
    {"P", 0x0, 0, 0x0},                       // 79
    {"G", 0x0, 0, 0x0},                       // 80
    {"SR", 0x200, 0, 0x0},                    // 81
    {"I_TID", 0x1, 0, 0x0},                   // 82
    {"I_TIDF", 0x1, 0, 0x0},                  // 83
    {"A_TID", 0x1, 0, 0x0},                   // 84
    {"A_TIDF", 0x1, 0, 0x0},                  // 85
    {"T_BID", 0x1, 0, 0x0},                   // 86
    {"T_BIDF", 0x1, 0, 0x0},                  // 87
    {"F_T", 0x0, 0, 0x0},                     // 88
    {"LDS", 0x0, 0, 0x0},                     // 89
    {"GDS", 0x0, 0, 0x0},                     // 90
    {"TF_BUF", 0x0, 0, 0x0},                  // 91
    {"CF_INDEX", 0x0, 0, 0x0},                // 92
    {"AR", 0x0, 0, 0x600},                    // 93
    {"SBI", 0x0, 0, 0x502},                   // 94
    {"UAV", 0x0, 0, 0x0},                     // 95
    {"RBUF", 0x0, 0, 0x0},                    // 96
    {"WAVE_ID", 0x40, 0, 0x0},                // 97
    {"SIMD_ID", 0x40, 0, 0x0},                // 98
    {"SE_ID", 0x40, 0, 0x0},                  // 99
    {"AC_MASK", 0x40, 0, 0x0},                // 100
    {"LDS_Q", 0x0, 0, 0x0},                   // 101
    {"LDS_PARAM", 0x0, 0, 0x0},               // 102
    {"BARY_COORD", 0x101, 0, 0x0},            // 103
    {"DOMAIN", 0x101, 0, 0x0},                // 104
    {"OCP_ID", 0x101, 0, 0x0},                // 105
    {"PHASE_IID", 0x1, 0, 0x0},               // 106
    {"GS_INSTANCE_ID", 0x1, 0, 0x0},          // 107
    {"THIS", 0x40, 0, 0x0},                   // 108
    {"LOAD_STORE_OFFSET", 0x40, 0, 0x0},      // 109
    {"EF", 0x2, 0, 0x0},                      // 110
    {"EZLE", 0x2, 0, 0x0},                    // 111
    {"EZGE", 0x2, 0, 0x0},                    // 112
    {"Coverage_Mask", 0x101, 0, 0x0},         // 113
    {"LDS_PARAM_BASE", 0x40, 0, 0x0},         // 114
    {"NEW_PRIM_MASK_PIXQUAD", 0x40, 0, 0x0},  // 115
    {"NEW_PRIM_MASK_PIXEL", 0x40, 0, 0x0},    // 116
    {"TIMER", 0x40, 0, 0x0},                  // 117
    {"LINE_STIPPLE", 0x301, 0, 0x0},          // 118
    {"SAMPLE_RETURN_CODE", 0x1, 0, 0x0},      // 119
    {"STENCIL_OP", 0x2, 0, 0x0},              // 120
    {"UD", 0x0, 0, 0x0},                      // 121
    {"IMG_DESC", 0x0, 0, 0x0},                // 122
    {"SAMPLER_DESC", 0x0, 0, 0x0},            // 123
    {"BUF_DESC", 0x0, 0, 0x0},                // 124
    {"IMG_UAV_DESC", 0x0, 0, 0x0},            // 125
    {"BUF_UAV_DESC", 0x0, 0, 0x0},            // 126
    {"CBR", 0x0, 0, 0x0},                     // 127
    {"REGTYPE_UNSET", 0x0, 0, 0x0},           // 128
};

TEST(RegTypeTable, EveryRowHasItsNameFlagsClassAndIndexing) {
  static_assert(std::size(kExpectedRows) == ToUnderlying(RegType::Unset) + 1);
  for (u32 type = 0; type < std::size(kExpectedRows); ++type) {
    const RegTypeRow& expected = kExpectedRows[type];
    const SCIlRegTypeInfo& info = InfoOf(RegType(type));
    SCOPED_TRACE(type);
    EXPECT_STREQ(info.name, expected.name);
    EXPECT_EQ(info.flags.Bits(), expected.flags);
    EXPECT_EQ(info.classNumber, expected.classNumber);
    EXPECT_EQ(ToUnderlying(info.indexing), expected.indexing);
  }
}

}  // namespace
}  // namespace qor::sc
