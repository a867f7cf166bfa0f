// The rules' own examples of what fires and what does not, which a test that draws immediates cannot tell from a
// condition that is stricter than it should be.
#include <set>

#include "compiler/select/values.h"
#include "tests/compiler/peephole/pattern_program.h"

namespace qor::test {
namespace {

struct RuleExample {
  u32 number;
  std::vector<std::pair<std::string_view, u64>> immediates;
  bool fires;
  std::optional<u64> written = std::nullopt;  // The immediate that the replacement's last source gets, all its bytes.
  PatternVariant variant = {};
  u32 generation = 14;
};

// Byte permutes need a generation of the second family.
constexpr u32 kPermGeneration = 15;
// So do packed halves.
constexpr u32 kPackedGeneration = 15;

// Alternatives of the narrow-load merges.
constexpr u32 kFlatSbyte = 4, kFlatUbyte = 10, kBufferSshort = 18, kBufferUshort = 22, kDsReadI8 = 3, kDsReadU8 = 5;

// clang-format off
const RuleExample kExamples[] = {
    {3, {{"k", 0x40000000}}, true},
    {7, {{"k", 0x80000000}}, true},
    {7, {{"k", 0x3F800000}}, false},
    {9, {{"k", 0x3F800000}}, true},
    {10, {{"k", 0x80000000'00000000}}, true},
    {10, {{"k", 0x3FF00000'00000000}}, false},
    {14, {{"k1", 0x3FC00000}, {"k2", 0x40100000}}, true, 0x40700000},
    {16, {{"k1", 0x40000000}, {"k2", 0x3F000000}}, true, 0x3F800000},
    {24, {{"k1", 0x40000000}, {"k2", 0x3F000000}}, true},
    {25, {{"k", 5}}, true, std::nullopt, {.alternative = 4, .condition = SCCompareCond::Gt}},
    {29, {{"k1", 1}, {"k2", 0}, {"k3", 0}}, true},
    {29, {{"k1", 0}, {"k2", 1}, {"k3", 0}}, false},
    {29, {{"k1", 5}, {"k2", 7}, {"k3", 0}}, false},
    {30, {{"k1", 0}, {"k2", 1}, {"k3", 0}}, true},
    {30, {{"k1", 5}, {"k2", 7}, {"k3", 0}}, false},
    {31, {{"k1", 5}, {"k2", 7}, {"k3", 3}}, true, std::nullopt, {.condition = SCCompareCond::Gt}},
    {31, {{"k1", 5}, {"k2", 7}, {"k3", 6}}, false, std::nullopt, {.condition = SCCompareCond::Gt}},
    {32, {{"k1", 5}, {"k2", 7}, {"k3", 6}}, false, std::nullopt, {.condition = SCCompareCond::Gt}},
    // A denormal arm equals 0.0 where the compare flushes it: a mode that leaves that open may be read as flushing.
    {31, {{"k1", 1}, {"k2", 1}, {"k3", 0}}, true, std::nullopt, {.alternative = 2, .condition = SCCompareCond::Eq}},
    {31, {{"k1", 1}, {"k2", 1}, {"k3", 0}}, true, std::nullopt,
     {.alternative = 2, .anyFloatMode = true, .condition = SCCompareCond::Eq}},
    {31, {{"k1", 1}, {"k2", 1}, {"k3", 0}}, false, std::nullopt,
     {.alternative = 2, .keepsDenormals = true, .condition = SCCompareCond::Eq}},
    {31, {{"k1", 0}, {"k2", 0x80000000}, {"k3", 0}}, true, std::nullopt,
     {.alternative = 2, .anyFloatMode = true, .condition = SCCompareCond::Eq}},
    {32, {{"k1", 1}, {"k2", 1}, {"k3", 0}}, false, std::nullopt,
     {.alternative = 2, .anyFloatMode = true, .condition = SCCompareCond::Eq}},
    {32, {{"k1", 1}, {"k2", 1}, {"k3", 0}}, true, std::nullopt,
     {.alternative = 2, .keepsDenormals = true, .condition = SCCompareCond::Eq}},
    {33, {{"k", 1}}, true},
    {33, {{"k", 0x1'00000000}}, false},
    {33, {{"k", 1}, {"d.lanemask", 1}}, false},  // A mask that selection made of a value reads as a whole.
    {35, {{"k", 1}}, true},
    {35, {{"k", 1}, {"d.lanemask", 1}}, false},
    {34, {{"k1", 0x80000000}, {"k2", 0x7FC00000}, {"k3", 0}, {"k4", 0}}, true},
    {34, {{"k1", 0}, {"k2", 0}, {"k3", 0}, {"k4", 0}}, false},
    {42, {{"a0", 0}, {"a1", 1}, {"b0", 0}, {"b1", 1}}, true},  // eq: xnor
    {42, {{"a0", 0}, {"a1", 1}, {"b0", 0}, {"b1", 1}}, false, std::nullopt, {.condition = SCCompareCond::Lt}},
    {43, {{"a0", 0}, {"a1", 1}, {"b0", 0}, {"b1", 1}}, true, std::nullopt, {.condition = SCCompareCond::Lt}},
    {64, {{"k1", 0x0000FFFF}, {"k2", 0x00FF00FF}}, true, 0x000000FF},
    {71, {{"k1", 5}, {"k2", 6}}, true},
    {71, {{"k1", 5}, {"k2", 7}}, false},
    {71, {{"k1", 0x7FFFFFFF}, {"k2", 0x80000000}}, false},
    {71, {{"k1", 0xFFFFFFFF}, {"k2", 0}}, false, std::nullopt, {.alternative = 1}},
    {82, {}, true},
    {82, {}, true, std::nullopt, {.alternative = 1}},
    {83, {}, true},
    {85, {}, true, std::nullopt, {.alternative = 4}},
    {85, {}, false, std::nullopt, {.alternative = 4, .extraUses = true}},  // The compare has a second reader.
    {85, {}, true, std::nullopt, {.alternative = 4, .partialExec = true}},
    {86, {{"k", 64}}, true, std::nullopt, {.alternative = 4}},
    {86, {{"k", 65}}, false, std::nullopt, {.alternative = 4}},
    {87, {{"k", 5}}, true, 0xFFFFFFFA, {.condition = SCCompareCond::Lt}},
    {88, {{"k1", 10}, {"k2", 3}}, true, 0xFFFFFFF9},
    {88, {{"k1", 10}, {"k2", 3}}, false, std::nullopt, {.condition = SCCompareCond::Lt}},
    {97, {{"k", 5}, {"k2", 5ull << 32 | 16}}, true, 16, {.condition = SCCompareCond::Gt}},
    {97, {{"k", 5}, {"k2", 6ull << 32 | 16}}, false, std::nullopt, {.condition = SCCompareCond::Gt}},
    {98, {{"k", 7}, {"k2", 0xFFFFFFFF'00000007}}, true, 0xFFFFFFFF, {.condition = SCCompareCond::Lt}},
    {99, {{"k1", 3}, {"k2", 5}}, true, std::nullopt, {.condition = SCCompareCond::Gt}},
    {99, {{"k1", 3}, {"k2", 5}}, false, std::nullopt, {.condition = SCCompareCond::Lt}},
    {100, {{"k1", 3}, {"k2", 5}}, true, std::nullopt, {.condition = SCCompareCond::Lt}},
    {106, {{"k1", 0x0F}, {"k2", 0xF0}, {"k3", 0x3C}}, true, 0x30},
    {110, {{"k1", 0xFFFFFFFF}, {"k2", 1}, {"k3", 1}}, true, 2},
    {111, {{"k1", 3}, {"k2", 4}, {"k3", 10}}, true, 0xFFFFFFFA},
    {112, {{"k1", 3}, {"k2", 4}, {"k3", 10}}, true, 6},
    {113, {{"k1", 0x3F800000}, {"k2", 0x40000000}, {"k3", 0x3F000000}}, true, 0x3F800000, {.alternative = 1}},
    // A denormal constant is folded as the add treats it: flushed where the mode may flush, kept where it keeps.
    {113, {{"k1", 0}, {"k2", 1}, {"k3", 0}}, true, 0, {.anyFloatMode = true}},
    {113, {{"k1", 0}, {"k2", 1}, {"k3", 0}}, true, 1, {.keepsDenormals = true}},
    {114, {{"k1", 2}, {"k2", 0xFFFFFFFF}}, true, 0xBF800000},
    {115, {{"k1", 2}, {"k2", 0xFFFFFFFF}}, true, 0x4F800000},
    {125, {{"k1", 1}, {"k2", 2}, {"k3", 33}}, true, 4},
    {126, {{"k1", 16}, {"k2", 0x80000000}, {"k3", 4}}, true, 0x08000000},
    {127, {{"k1", 16}, {"k2", 0x80000000}, {"k3", 4}}, true, 0xF8000000},
    {128, {{"k1", 0}, {"k2", 0xF0}, {"k3", 4}, {"k4", 4}}, true, 0xFFFFFFFF},
    {128, {{"k1", 0}, {"k2", 0x80000000}, {"k3", 28}, {"k4", 8}}, true, 0xFFFFFFF8},
    {129, {{"k1", 0}, {"k2", 0xF0}, {"k3", 4}, {"k4", 4}}, true, 15},
    {129, {{"k1", 0}, {"k2", 0x80000000}, {"k3", 28}, {"k4", 8}}, true, 8},
    {129, {{"k1", 0}, {"k2", 0xF0}, {"k3", 4}, {"k4", 0}}, true, 0},
    // The IEEE multiply by 1.0 is exact only where the mode lets denormals pass, kept or left open on each side; the
    // legacy one makes +0.0 of -0.0.
    {138, {}, true, std::nullopt, {.keepsDenormals = true}},
    {138, {}, true, std::nullopt, {.anyFloatMode = true}},
    {139, {}, true, std::nullopt, {.denormMode = DenormMode::KeepDstAnySrc}},
    {139, {}, true, std::nullopt, {.denormMode = DenormMode::AnyDstKeepSrc}},
    {139, {}, false, std::nullopt, {.denormMode = DenormMode::FlushDstKeepSrc}},
    {139, {}, false, std::nullopt, {.denormMode = DenormMode::AnyDstFlushSrc}},
    {138, {}, false},
    {138, {}, false, std::nullopt, {.alternative = 1, .keepsDenormals = true}},
    {140, {}, true, std::nullopt, {.condition = SCCompareCond::Lt}},
    {140, {}, false, std::nullopt, {.condition = SCCompareCond::Eq}},
    {142, {{"k", 0x7F800000}}, true, 0x7F800000, {.condition = SCCompareCond::Ge}},
    {142, {{"k", 0x7FC00000}}, false, std::nullopt, {.condition = SCCompareCond::Ge}},
    {143, {{"k1", 0x20}, {"k2", 0xFFFFFFF0}}, true, 0x20},
    {143, {{"k1", 0x24}, {"k2", 0xFFFFFFF0}}, false},
    {143, {{"k1", 0x24}, {"k2", 0xFF00FFFF}}, false},
    {143, {{"k1", 0x24}, {"k2", 0xFFFFFFFF}}, true},
    {143, {{"k1", 0}, {"k2", 0}}, true},
    {143, {{"k1", 1}, {"k2", 0}}, false},
    {143, {{"k1", 0x20}, {"k2", 0xFFFFFFF0}}, true, 0x20, {.permutation = 2}},  // The mask in the and's first source.
    {144, {{"k", 3}, {"s", 4}}, true, 48},
    {144, {{"k", 1}, {"s", 33}}, true, 2},
    // The 32-bit add must not wrap.
    {149, {{"k", 16}}, true},
    {149, {{"k", 0x80000000}}, false},
    {151, {{"k1", 3}, {"k2", 5}}, true, 15},
    // The narrow multiplies distribute only where a and a + k1 fit their operands.
    {152, {{"k1", 3}, {"k2", 0x00FFFFFF}}, true, 0xFFFFFFFD},
    {152, {{"k1", 0x00800000}, {"k2", 2}}, false},
    {153, {{"k1", 2}, {"k2", 0x01000005}}, true, 10},
    {153, {{"k1", 0x00800000}, {"k2", 2}}, false},
    // Data-share offsets: 16 bits for one address, 8 bits of elements for two.
    {154, {{"c", 16}, {"r.offset", 8}}, true},
    {154, {{"c", 65528}, {"r.offset", 8}}, false},
    {154, {{"c", 0xFFFFFFF0}, {"r.offset", 32}}, true},
    {155, {{"c", 0x100}, {"r.offset", 4}}, true, std::nullopt, {.alternative = 5}},
    {155, {{"c", 0}}, false},
    {155, {{"c", 0x10000}}, false},
    {158, {{"c", 8}, {"r.offset0", 1}, {"r.offset1", 3}}, true, std::nullopt, {.alternative = 2}},
    {158, {{"c", 6}, {"r.offset0", 1}, {"r.offset1", 3}}, false, std::nullopt, {.alternative = 2}},
    {158, {{"c", 1020}}, true, std::nullopt, {.alternative = 2}},
    {158, {{"c", 1024}}, false, std::nullopt, {.alternative = 2}},
    {158, {{"c", 512}, {"r.offset0", 1}, {"r.offset1", 2}}, true},
    {158, {{"c", 128}, {"r.offset0", 1}, {"r.offset1", 2}}, false},
    {158, {{"c", 0xFFFFFFFC}, {"r.offset0", 2}, {"r.offset1", 5}}, true, std::nullopt, {.alternative = 2}},
    {158, {{"c", 0xFFFFFFFC}, {"r.offset1", 5}}, false, std::nullopt, {.alternative = 2}},
    {159, {{"c", 16}, {"r.offset1", 1}}, true, std::nullopt, {.alternative = 3}},
    {159, {{"c", 0}}, false, std::nullopt, {.alternative = 3}},
    {160, {{"c", 5}, {"r.offset", 65530}}, true, std::nullopt, {.alternative = 35}},
    {160, {{"c", 6}, {"r.offset", 65530}}, false, std::nullopt, {.alternative = 35}},
    {160, {{"c", 0xFFFFFFF8}, {"r.offset", 8}}, true, std::nullopt, {.alternative = 35}},
    {160, {{"c", 4}}, false},                                                // ds_append reads no address.
    {160, {{"c", 4}}, false, std::nullopt, {.alternative = 7}},             // A src2 form's offset is a distance.
    {160, {{"c", 4}}, false, std::nullopt, {.alternative = 33}},            // Two offsets.
    {161, {{"c", 4}}, true, std::nullopt, {.alternative = 11}},
    // The exchanges of two elements count their offsets in elements, as the hardware does.
    {162, {{"c", 12}}, true, std::nullopt, {.alternative = 2}},
    {162, {{"c", 6}}, false, std::nullopt, {.alternative = 2}},
    {162, {{"c", 1024}}, false, std::nullopt, {.alternative = 2}},
    {163, {{"c", 8}}, true, std::nullopt, {.alternative = 3}},
    {164, {{"s", 2}}, true},
    {164, {{"s", 32}}, false},
    {164, {{"s", 67}}, true},
    {164, {{"s", 2}}, false, std::nullopt, {.extraUses = true}},  // The high half is read.
    // Buffer offsets: 12 bits, and a sum that leaves them does not wrap into them.
    {166, {{"c", 95}, {"r.offset", 4000}}, true},
    {166, {{"c", 96}, {"r.offset", 4000}}, false},
    {166, {{"c", 0xFFFFFFF0}, {"r.offset", 16}}, true},
    {166, {{"c", 0xFFFFFFEF}, {"r.offset", 16}}, false},
    {166, {{"c", 0x80000000}, {"r.offset", 4095}}, false},
    {167, {{"c", 0xFFFFFFFF'FFFFFFF0}, {"r.offset", 16}}, true},
    {167, {{"c", 0x00000000'FFFFFFF0}, {"r.offset", 16}}, false},
    // The adds of address arithmetic fold also as their scalar twins, a 64-bit add as well as a 32-bit one.
    {166, {{"c", 95}, {"r.offset", 4000}}, true, std::nullopt, {.scalarTwins = true}},
    {167, {{"c", 0xFFFFFFFF'FFFFFFF0}, {"r.offset", 16}}, true, std::nullopt, {.scalarTwins = true}},
    {174, {{"c", 16}, {"r.offset", 4}}, true, std::nullopt, {.scalarTwins = true}},
    {178, {{"c", 16}, {"r.offset", 4}}, true, std::nullopt, {.scalarTwins = true}},
    {172, {{"c", 4096}}, true, std::nullopt, {.scalarTwins = true}},
    {168, {{"c", 95}, {"r.offset", 4000}}, true},
    {168, {{"c", 96}, {"r.offset", 4000}}, false},
    {170, {{"c", 3}}, true},
    {170, {{"c", 40}}, true},  // Equal modulo 2^64 for every shift amount.
    {171, {{"c1", 4}, {"c2", 2}}, true, std::nullopt},
    {171, {{"c1", 4}, {"c2", 31}}, false},
    {172, {{"c", 4096}}, true},
    {172, {{"c", 4095}}, false},
    {172, {{"c", 0xFFFFFFFF'FFFFFFFF}}, true},
    {176, {{"c", 16}, {"r.offset", 4}}, true},
    {183, {{"c", 100}, {"r.offset", 20}}, true, std::nullopt, {.alternative = 4}},
    {186, {{"c", 0xFFFFFFFF'FFFFFFF0}, {"r.offset", 32}}, true, std::nullopt, {.alternative = 4}},
    {188, {{"c", 96}, {"r.offset", 4000}}, false},
    {189, {{"c", 0x1000}, {"o", 0x20}}, true},
    {189, {{"c", 0xFFFFFFFF}, {"o", 1}}, false},
    {189, {{"c", 0xFFFFFFFF'FFFFFFF8}, {"o", 8}}, true},
    {189, {{"c", 2}, {"o", 2}}, false},  // The hardware drops the low bits of the base and the offset apart.
    // Masks and extensions that a narrow access makes redundant.
    {190, {{"m", 0x1FF}}, true},
    {190, {{"m", 0xFE}}, false},
    {191, {{"w", 8}}, true},
    {191, {{"w", 7}}, false},
    {191, {{"w", 33}}, false},
    {192, {{"m", 0xFFFF}}, true, std::nullopt, {.alternative = 1}},
    {194, {{"m", 0x1234FFFF}}, true},
    {194, {{"m", 0xFFFE}}, false},
    {195, {{"w", 31}}, true},
    {195, {{"w", 47}}, false},
    {198, {{"m", 0xFF}}, true},
    {198, {{"m", 0x1FF}}, false},
    {198, {{"m", 0xFF}}, false, std::nullopt, {.extraUses = true}},  // The load has a second reader.
    {198, {{"m", 0xFF}}, false, std::nullopt, {.storeBetween = true}},
    {200, {{"m", 0xFFFF}}, false, std::nullopt, {.storeBetween = true}},
    {199, {{"m", 0x12FF}}, true},
    {199, {{"m", 0xFE}}, false},
    {200, {{"m", 0xFFFF}}, true},
    {200, {{"m", 0xFFFFFFFF}}, false},
    // Uniform loads; the 16-bit ones at the whole address, the scalar offset in it.
    {203, {}, true, std::nullopt, {.alternative = 1}},
    {204, {{"s", 0}, {"r.offset", 8}}, true},
    {204, {{"s", 0}, {"r.offset", 6}}, false},
    {204, {{"s", 2}, {"r.offset", 0}}, false},
    {205, {{"s", 0}, {"r.offset", 6}}, true},
    {205, {{"s", 2}, {"r.offset", 0}}, true},
    {205, {{"s", 0}, {"r.offset", 5}}, false},
    {206, {{"r.stride", 16}}, true},
    {206, {{"r.stride", 0}}, false},
    {209, {{"r.stride", 0}}, true},
    {209, {{"r.stride", 16}}, false},
    {212, {{"r.stride", 16}, {"r.offset", 8}}, true},
    {214, {{"r.offset", 8}}, true},
    {216, {{"r.offset", 4095}}, false},  // A typed load reads its bytes unaligned; a scalar load cannot.
    // Nor where a register of the address may be 2 more than a multiple of 4; an untyped load reads whole dwords.
    {202, {}, false, std::nullopt, {.halfAligned = true}},
    {203, {}, true, std::nullopt, {.alternative = 1, .halfAligned = true}},
    {206, {{"r.stride", 16}}, false, std::nullopt, {.halfAligned = true}},
    {208, {{"r.stride", 0}}, true},
    {210, {}, false, std::nullopt, {.halfAligned = true}},
    {211, {}, true, std::nullopt, {.halfAligned = true}},
    {214, {{"r.offset", 8}}, false, std::nullopt, {.halfAligned = true}},
    {216, {}, true},
    {216, {}, false, std::nullopt, {.halfAligned = true}},
    {217, {{"r.offset", 4095}}, true},
    {218, {}, true},
    {219, {}, true},
    // A selected component is loaded alone, unless a store may have changed it after the load.
    {220, {}, true},
    {220, {}, false, std::nullopt, {.storeBetween = true}},
    {221, {}, true, std::nullopt, {.alternative = 1}},
    {222, {{"l0.offset", 16}, {"l1.offset", 20}, {"l2.offset", 24}, {"l3.offset", 28}}, true},
    {222, {{"l0.offset", 16}, {"l1.offset", 20}, {"l2.offset", 28}, {"l3.offset", 24}}, false},
    {223, {{"l0.offset", 16}, {"l1.offset", 20}, {"l2.offset", 24}, {"l3.offset", 28}}, false, std::nullopt,
     {.storeBetween = true}},
    {224, {}, true},
    {224, {}, true, std::nullopt, {.alternative = 1}},
    // Lane-indexed stores of loaded dwords become loads into LDS, where the generation has them and nothing may change
    // what the load reads before the store.
    {225, {}, true},
    {225, {}, true, std::nullopt, {.alternative = 6, .permutation = 1}},
    {225, {}, false, std::nullopt, {.storeBetween = true}},
    {225, {}, false, std::nullopt, {.extraUses = true}},  // The loaded value has a second reader.
    {225, {}, false, std::nullopt, {}, 13},
    {226, {}, true, std::nullopt, {.alternative = 2}},
    {226, {}, false, std::nullopt, {}, 13},
    {227, {}, true, std::nullopt, {.permutation = 1}},
    {227, {}, false, std::nullopt, {.storeBetween = true}},
    {228, {}, true},
    {229, {{"s", 0}}, true, 0xFFFFFFFF},
    {229, {{"s", 33}}, true, 0x7FFFFFFF},
    {229, {{"s", 31}}, true, 1},
    {230, {{"s", 4}}, true, 0xFFFFFFF0},
    {230, {{"s", 4}}, true, 0xFFFFFFF0, {.alternative = 1}},  // After an arithmetic shift.
    {231, {{"s", 0}, {"m", 0xFFFFFFFF}}, true},
    {231, {{"s", 8}, {"m", 0x00FFFFFF}}, true},
    {231, {{"s", 8}, {"m", 0x01000000}}, false},
    {231, {{"s", 40}, {"m", 0x01000000}}, false},
    {232, {{"s", 4}, {"m", 0xF000000F}}, true, 0x000000F0},
    {233, {{"s", 0}, {"m", 0xFFFFFFFF}}, true},
    {233, {{"s", 0}, {"m", 0xFFFFFFFE}}, false},
    {233, {{"s", 16}, {"m", 0x1234FFFF}}, true},
    {233, {{"s", 16}, {"m", 0xFFFF7FFF}}, false},
    {234, {{"s", 16}, {"m", 0xFFFF0000}}, true},
    {234, {{"s", 16}, {"m", 0x7FFF0000}}, false},
    {235, {{"s", 0}, {"m", 0}}, true},
    {235, {{"s", 24}, {"m", 0xFFFFFF00}}, true},
    {235, {{"s", 24}, {"m", 0x00000080}}, false},
    {236, {{"s", 8}, {"m", 0x000000FF}}, true},
    {236, {{"s", 8}, {"m", 0x00000100}}, false},
    {241, {{"s1", 8}, {"s2", 24}, {"m", 0x00FFFFFF}}, true},
    {241, {{"s1", 8}, {"s2", 24}, {"m", 0x01FFFFFF}}, false},
    {241, {{"s1", 8}, {"s2", 16}, {"m", 0x000000FF}}, false},
    {241, {{"s1", 40}, {"s2", 24}, {"m", 0x00FFFFFF}}, true},
    {241, {{"s1", 0}, {"s2", 32}, {"m", 0x000000FF}}, false},
    {242, {{"s1", 8}, {"s2", 24}, {"m", 0xFF000000}}, true},
    {242, {{"s1", 8}, {"s2", 24}, {"m", 0xFF800000}}, false},
    {242, {{"s1", 40}, {"s2", 24}, {"m", 0xFF000000}}, false},
    {243, {{"a", 1}, {"b", 33}}, true, 2},
    {243, {{"a", 0x80000001}, {"b", 1}}, true, 2},
    {244, {{"a", 1}, {"b", 33}}, true},
    {245, {{"a", 0x80000000}, {"b", 31}}, true, 1},
    {246, {{"a", 0x80000000}, {"b", 31}}, true, 0xFFFFFFFF},
    {246, {{"a", 0xFFFFFFFFFFFFFFF0}, {"b", 4}}, true, 0xFFFFFFFF},
    {247, {{"a", 1}, {"b", 63}}, true, 0x80000000'00000000},
    {247, {{"a", 1}, {"b", 64}}, true, 1},
    {248, {{"a", 0x8000000000000000}, {"b", 63}}, true, 1},
    {248, {{"a", 0xF0000000'00000000}, {"b", 4}}, true, 0x0F000000'00000000},
    {249, {{"a", 0x8000000000000000}, {"b", 63}}, true, 0xFFFFFFFF'FFFFFFFF},
    {249, {{"a", 0x80000000'00000000}, {"b", 4}}, true, 0xF8000000'00000000},
    {250, {{"s", 4}}, true, 4},
    {250, {{"s", 68}}, true, 4},
    {250, {{"s", 36}}, false},
    {253, {{"s", 40}}, true},
    {253, {{"s", 31}}, false},
    {254, {{"s", 63}}, true},
    {254, {{"s", 4}}, false},
    {255, {{"s", 0}}, true},
    {255, {{"s", 4}}, false},  // An input that nothing bounds may lose bits.
    {255, {{"s", 32}}, false},
    // A modified high dword is a modified 64-bit move only where neither width quiets or flushes anything.
    {261, {{"a", 0x3F800000}}, true},
    {261, {{"a", 0x7F800001}}, false},  // A signalling NaN, quieted at bit 22, is a normal double's high dword.
    {261, {{"a", 0x7FF00000}}, false},  // Quiet as a single, a signalling NaN as a double.
    {261, {{"a", 0x00000100}}, false},  // A denormal single, but a normal double.
    {261, {{"a", 0x80000000}}, false},  // Beside a low dword that is not 0, a denormal double.
    {262, {{"a", 0xFF800000}}, true},
    {262, {{"a", 0xFFC00000}}, false},
    {263, {{"a", 0x00800000}}, true},
    {263, {{"a", 0x007FFFFF}}, false},
    {264, {{"s", 24}, {"m", 0xFF}}, true, 8},
    {264, {{"s", 24}, {"m", 0xFF}}, true, 8, {.alternative = 1}},
    {264, {{"s", 56}, {"m", 0xFF}}, true, 8},
    {264, {{"s", 25}, {"m", 0xFF}}, false},
    {264, {{"s", 0}, {"m", 0}}, false},
    {264, {{"s", 0}, {"m", 0xFE}}, false},
    {264, {{"s", 0}, {"m", 0xFFFFFFFF}}, false},
    {265, {{"m", 0xFF00}, {"s", 8}}, true, 8},
    {265, {{"m", 0xFFFF0000}, {"s", 16}}, true, 16},
    {265, {{"m", 0xFF00}, {"s", 9}}, false},
    {265, {{"m", 0xF0F0}, {"s", 4}}, false},
    {265, {{"m", 0xFFFFFFFF}, {"s", 0}}, false},  // A field of 32 bits is a width of 0.
    {266, {{"s1", 24}, {"s2", 24}}, true, 8},
    {266, {{"s1", 24}, {"s2", 24}}, true, 8, {.alternative = 1}},
    {266, {{"s1", 8}, {"s2", 4}}, false},
    {266, {{"s1", 0}, {"s2", 0}}, false},
    {267, {{"m", 0x7F}, {"o", 0}, {"w", 8}}, true},
    {267, {{"m", 0xFF}, {"o", 0}, {"w", 8}}, false},
    {267, {{"m", 0xFF}, {"o", 0}, {"w", 8}}, true, std::nullopt, {.alternative = 1}},
    {267, {{"m", 0x7F}, {"o", 1}, {"w", 8}}, false},
    {267, {{"m", 0x7F}, {"o", 0}, {"w", 40}}, false},  // The extract would keep only 8 bits.
    {267, {{"m", 0x7F}, {"o", 0}, {"w", 72}}, true},   // A width of 8, modulo 64 as modulo 32.
    {267, {{"m", 0xFF}, {"o", 0}, {"w", 72}}, false},  // The signed extract: bit 7 is its sign.
    {268, {{"m", 0xFF00}, {"o", 8}, {"w", 8}}, true},
    {268, {{"m", 0x7F00}, {"o", 8}, {"w", 8}}, false},
    {269, {{"m", 0xFF}, {"o", 8}, {"w", 8}}, true},
    {269, {{"m", 0x100}, {"o", 8}, {"w", 8}}, false},
    {270, {{"w", 8}, {"m", 0xFF}}, true},
    {270, {{"w", 72}, {"m", 0xFF}}, true},
    {270, {{"w", 72}, {"m", 0x1FF}}, false},
    {270, {{"w", 8}, {"m", 0x1FF}}, false},
    {270, {{"w", 32}, {"m", 0xFF}}, false},
    {271, {{"o", 4}, {"w", 8}, {"m", 0xFF}}, true},
    {271, {{"o", 4}, {"w", 8}, {"m", 0xFFFF}}, true, std::nullopt, {.alternative = 1}},
    {271, {{"o", 4}, {"w", 8}, {"m", 0xFFFF}}, false},
    {271, {{"o", 16}, {"w", 24}, {"m", 0x00FFFFFF}}, false},  // The field runs past bit 31: sign copies.
    {271, {{"o", 16}, {"w", 24}, {"m", 0x00FFFFFF}}, true, std::nullopt, {.alternative = 1}},
    {272, {{"s", 8}, {"o", 4}, {"w", 8}}, true, 8},
    {272, {{"s", 8}, {"o", 4}, {"w", 24}}, false},
    {273, {{"s", 16}, {"o", 0}, {"w", 16}}, true, 16, {.alternative = 1}},
    {274, {{"s", 8}, {"o", 12}, {"w", 4}}, true, 4},
    {274, {{"s", 8}, {"o", 4}, {"w", 4}}, false},
    {274, {{"s", 8}, {"o", 24}, {"w", 16}}, false},  // Past bit 31 the extract is t >> o.
    {275, {{"o", 4}, {"w", 12}, {"s", 4}}, true, 8, {.alternative = 1}},
    {275, {{"o", 4}, {"w", 12}, {"s", 12}}, false},
    {275, {{"o", 24}, {"w", 16}, {"s", 8}}, false},  // The new offset would be 32.
    {276, {{"o", 4}, {"w1", 8}, {"w2", 16}}, true, 8},
    {276, {{"o", 4}, {"w1", 8}, {"w2", 4}}, false},
    {277, {{"o", 4}, {"w1", 8}, {"w2", 4}}, true, 4},
    {277, {{"o", 4}, {"w1", 8}, {"w2", 16}}, true, 8},
    {278, {{"o", 8}, {"w", 8}}, true, 8, {.alternative = 1}},
    {280, {{"c1", 0x80004}, {"c2", 0x80000}}, true, 0x80004, {.alternative = 1}},
    {280, {{"c1", 0x80004}, {"c2", 0x80020}}, true, 0x80004, {.alternative = 1}},
    {280, {{"c1", 0x80004}, {"c2", 0x80020}}, false, std::nullopt, {.alternative = 3}},
    {280, {{"c1", 0x80004}, {"c2", 0x100000}}, false, std::nullopt, {.alternative = 1}},
    {281, {{"o", 8}, {"w", 8}, {"s", 8}}, true, 0xFF00},
    {281, {{"o", 8}, {"w", 8}, {"s", 40}}, true, 0xFF00},
    {281, {{"o", 24}, {"w", 16}, {"s", 24}}, true, 0xFF000000},
    {281, {{"o", 8}, {"w", 8}, {"s", 9}}, false},
    {282, {{"o", 8}, {"w", 8}}, true},
    {282, {{"o", 40}, {"w", 8}}, true},
    {282, {{"o", 16}, {"w", 16}}, true, std::nullopt, {.alternative = 1}},
    {282, {{"o", 4}, {"w", 8}}, false},
    {282, {{"o", 8}, {"w", 16}}, false},
    {282, {{"o", 0}, {"w", 24}}, false},
    {283, {{"m", 0xFF}}, true},
    {283, {{"m", 0xFF00}}, false},
    {283, {{"m", 0x7F}}, false},
    {284, {{"s", 16}}, true},
    {284, {{"s", 8}}, false},
    {284, {{"s", 48}}, false},
    {286, {{"m1", 0xFF}, {"m2", 0xF00}}, true, 0},
    {287, {{"m1", 0xFF}, {"m2", 0xF0F}}, true, 0xFFF},
    {288, {{"m1", 0xFF}, {"m2", 0xF0F}}, false},
    {288, {{"m1", 0xFF00}, {"m2", 0xFF}}, true, 0xFFFF},
    {289, {{"o", 8}, {"w", 8}, {"s", 8}, {"m", 0xFF}}, true, 0xFFFF},
    {289, {{"o", 8}, {"w", 8}, {"s", 40}, {"m", 0xFF}}, true, 0xFFFF},
    {289, {{"o", 8}, {"w", 8}, {"s", 16}, {"m", 0xFF}}, false},
    {289, {{"o", 8}, {"w", 32}, {"s", 8}, {"m", 0xFF}}, true, 0xFF},
    {289, {{"o", 28}, {"w", 8}, {"s", 28}, {"m", 0}}, true, 0xF0000000},
    {290, {{"m1", 0xFF}, {"s", 8}, {"m2", 0xF00}}, true, 0xF00},
    {290, {{"m1", 0xFF}, {"s", 36}, {"m2", 0xF00}}, true, 0xF00},
    {292, {{"m1", 0xFFFF0000}, {"m2", 0xFFFF}}, true},
    {292, {{"m1", 0xFFFF0000}, {"m2", 0xFFFE}}, false},
    {319, {{"w", 8}, {"m", 0xFF}}, true, 0xFF},
    {319, {{"w", 8}, {"m", 0x1FF}}, false},
    {319, {{"w", 0}, {"m", 0}}, true, 0},
    {319, {{"w", 0}, {"m", 1}}, false},
    {319, {{"w", 40}, {"m", 0xFF}}, false},  // The extract keeps 8 bits, not all 32.
    {319, {{"w", 72}, {"m", 0xFF}}, true, 0xFF},  // A width of 8, modulo 64 as modulo 32.
    {319, {{"w", 72}, {"m", 0x1FF}}, false},
    {320, {{"s", 4}, {"p", 4}, {"m", 0xFFFFFFF0}}, true},
    {320, {{"s", 4}, {"p", 4}, {"m", 0xFFFFFFF8}}, false},
    {320, {{"s", 4}, {"p", 8}, {"m", 0xFFFFFF00}}, true, std::nullopt, {.alternative = 1}},
    {320, {{"s", 4}, {"p", 8}, {"m", 0xFFFFFFF0}}, false},
    {320, {{"s", 8}, {"p", 4}, {"m", 0x0FFFFFF0}}, true, std::nullopt, {.alternative = 1}},
    {320, {{"s", 36}, {"p", 8}, {"m", 0xF}}, true},
    {320, {{"s", 36}, {"p", 8}, {"m", 0x1F}}, false},
    {321, {{"s", 4}, {"p", 8}, {"m", 0xFFFFFF00}}, true},
    {321, {{"s", 4}, {"p", 8}, {"m", 0xFFFFFFF0}}, false},
    {326, {{"s", 8}, {"p", 24}, {"m", 0xFF000000}}, true},
    {326, {{"s", 8}, {"p", 24}, {"m", 0xFFFF0000}}, false},
    {326, {{"s", 8}, {"p", 23}, {"m", 0xFF000000}}, false},
    {326, {{"s", 16}, {"p", 16}, {"m", 0xFFFF0000}}, true},
    {327, {{"m", 0xFFFFFFC0}}, true},
    {327, {{"m", 0xFFFFFFBF}}, true},
    {327, {{"m", 0xFFFFFFBE}}, false},
    {327, {{"m", 0xFFFFFFF0}}, false},
    {327, {{"m", 0xC0FFFFFF}}, true},
    {328, {{"s", 10}, {"p", 21}}, true, 31},
    {328, {{"s", 16}, {"p", 16}}, false},
    {328, {{"s", 16}, {"p", 16}}, false, std::nullopt, {.alternative = 2}},
    {328, {{"s", 33}, {"p", 2}}, true, 3},
    // Either minimum may read the other's result as either source; the inner one may be the scalar twin.
    {417, {}, true, std::nullopt, {.alternative = 2, .permutation = 2}},
    {417, {}, true, std::nullopt, {.alternative = 1, .scalarTwins = true}},
    // The three-operand forms of 16 bits only the generation with every opcode has.
    {423, {}, true, std::nullopt, {.alternative = 3}, kEveryOpcodeGeneration},
    {429, {{"c1", 0x8000}, {"c2", 0x7FFF}}, true, 0x7FFF, {}, kEveryOpcodeGeneration},
    {429, {{"c1", 0x10001}, {"c2", 2}}, true, 2, {}, kEveryOpcodeGeneration},
    {429, {{"c1", 0x7FFF}, {"c2", 0x8000}}, false, std::nullopt, {}, kEveryOpcodeGeneration},
    {430, {{"c1", 0x10005}, {"c2", 6}}, true, 6, {}, kEveryOpcodeGeneration},
    {431, {{"c1", 0xC000}, {"c2", 0xBC00}}, true, 0xBC00, {}, kEveryOpcodeGeneration},  // -2.0 < -1.0
    {431, {{"c1", 0xBC00}, {"c2", 0xC000}}, false, std::nullopt, {}, kEveryOpcodeGeneration},
    {431, {{"c1", 0}, {"c2", 0x7E00}}, false, std::nullopt, {}, kEveryOpcodeGeneration},
    {436, {{"c1", 0x7FFF}, {"c2", 0x8000}}, true, 0x8000, {}, kEveryOpcodeGeneration},
    {437, {{"c1", 0x7FFF}, {"c2", 0x8000}}, false, std::nullopt, {}, kEveryOpcodeGeneration},
    {438, {{"c1", 0xBC00}, {"c2", 0xC000}}, true, 0xC000, {}, kEveryOpcodeGeneration},
    // Bounds in order make a median, in the number type of the instructions; equal ones do not.
    {425, {{"c1", 0xFFFFFFFB}, {"c2", 3}}, true, 3},
    {425, {{"c1", 3}, {"c2", 0xFFFFFFFB}}, false},
    {425, {{"c1", 3}, {"c2", 3}}, false},
    {425, {{"c1", 0xFFFFFFFB}, {"c2", 3}}, true, 3, {.scalarTwins = true}},
    {426, {{"c1", 0xFFFFFFFB}, {"c2", 3}}, false},
    {426, {{"c1", 3}, {"c2", 0xFFFFFFFB}}, true, 0xFFFFFFFB},
    {427, {{"c1", 0}, {"c2", 0x3F800000}}, true, 0x3F800000},
    {427, {{"c1", 0}, {"c2", 0x3F800000}}, true, 0x3F800000, {.permutation = 1}},  // The bound first.
    {427, {{"c1", 0}, {"c2", 0x7FC00000}}, false},
    {427, {{"c1", 0x80000000}, {"c2", 0}}, false},  // The two zeros are equal.
    {432, {{"lo", 0xFFFFFFF0}, {"hi", 0xFFFFFFFF}}, true},
    {432, {{"lo", 0}, {"hi", 0x3FF00000}}, true},
    {432, {{"lo", 64}, {"hi", 0}}, true},
    {432, {{"lo", 65}, {"hi", 0}}, false},
    {432, {{"lo", 0}, {"hi", 0x3F800000}}, false},  // The single 1.0 in the high dword is no double.
    {433, {{"c1", 3}, {"c2", 0xFFFFFFFB}}, true, 0xFFFFFFFB},
    {433, {{"c1", 3}, {"c2", 3}}, false},
    {434, {{"c1", 3}, {"c2", 0xFFFFFFFB}}, false},
    {435, {{"c1", 0x3F800000}, {"c2", 0}}, true, 0},
    {435, {{"c1", 0x7FC00000}, {"c2", 0}}, false},
    {439, {{"c1", 0x3F800000}, {"c2", 0xBF800000}}, true, 0xBF800000},
    {439, {{"c1", 0xBF800000}, {"c2", 0x3F800000}}, false},
    {440, {{"c1", 0xBF800000}, {"c2", 0x3F800000}}, true, 0x3F800000},
    {440, {{"c1", 0x3F800000}, {"c2", 0x3F800000}}, false},
    // Bounds that meet or cross leave the second; the tests include equality.
    {446, {{"c1", 7}, {"c2", 7}}, true, 7},
    {446, {{"c1", 10}, {"c2", 3}}, true, 3},
    {446, {{"c1", 3}, {"c2", 10}}, false},
    {446, {{"c1", 0xFFFFFFFF}, {"c2", 5}}, false},
    {447, {{"c1", 0xFFFFFFFF}, {"c2", 5}}, true, 5},
    {448, {{"c1", 0x80000000}, {"c2", 0}}, true, 0},
    {448, {{"c1", 0x7FC00000}, {"c2", 0}}, false},
    {449, {{"c1", 3}, {"c2", 10}}, true, 10},
    {449, {{"c1", 10}, {"c2", 3}}, false},
    {450, {{"c1", 5}, {"c2", 0xFFFFFFFF}}, true, 0xFFFFFFFF},
    {450, {{"c1", 0xFFFFFFFF}, {"c2", 5}}, false},
    {451, {{"c1", 0}, {"c2", 0x3F800000}}, true, 0x3F800000},
    {451, {{"c1", 0}, {"c2", 0x7FC00000}}, false},
    {461, {{"c", 256}}, true, 8},
    {461, {{"c", 128}}, false},
    {461, {{"c", 768}}, false},
    {461, {{"c", 0x400000}}, true, 22},
    {461, {{"c", 0x800000}}, false},  // Negative to the signed 24-bit multiply.
    {461, {{"c", 0x800000}}, true, 23, {.alternative = 1}},
    {461, {{"c", 0x1000000}}, false, std::nullopt, {.alternative = 1}},  // Past the 24 bits that it reads.
    {462, {{"c0", 0x1000003}, {"c1", 5}}, true, 15},
    {462, {{"c0", 0xFFFFFF}, {"c1", 0xFFFFFF}}, true, 0xFE000001},
    {468, {{"c", 1ull << 63}}, true, 63},
    {468, {{"c", 6}}, false},
    {469, {{"c", 5ull << 32}}, true},
    {469, {{"c", 1ull << 32}}, false},
    {469, {{"c", (1ull << 32) + 1}}, false},
    {471, {{"c", 1}}, true, 0},
    {471, {{"c", 0x80000000}}, true, 31},
    {471, {{"c", 6}}, false},
    {471, {{"c", 0}}, false},
    {471, {{"c", 16}}, true, 4, {.permutation = 1}},  // The factor in the first source.
    {471, {{"c", 6}}, false, std::nullopt, {.permutation = 1}},
    {472, {{"c", 4}}, true, 30},
    {472, {{"c", 1}}, false},           // Would shift by 32.
    {472, {{"c", 0x80000000}}, false},  // Negative to the signed multiply.
    {472, {{"c", 0x80000000}}, true, 1, {.alternative = 1}},
    {473, {{"c", 8}}, true, 3},
    {476, {{"c", 3}, {"s", 4}}, true, 48},
    {476, {{"c", 3}, {"s", 33}}, true, 6},
    {476, {{"c", 0x80000001}, {"s", 1}}, true, 2},
    {477, {{"c0", 2}, {"c1", 3}}, true},
    {477, {{"c0", 1}, {"c1", 3}}, false},
    {477, {{"c0", 3}, {"c1", 1}}, false},
    // Uniform values to the scalar unit.
    {490, {}, false},  // Both addends differ between lanes.
    {490, {}, true, std::nullopt, {.scalarTwins = true}},
    {500, {}, true, std::nullopt, {.condition = SCCompareCond::Ge}},
    {500, {}, false, std::nullopt, {.condition = SCCompareCond::Ne}},
    {501, {}, true},
    // Chains of compare-selects: the second decides as the first where it tells the two values apart.
    {502, {{"i2", 1}, {"i3", 0}, {"k", 0}}, true, std::nullopt, {.condition = SCCompareCond::Ne}},
    {502, {{"i2", 1}, {"i3", 0}, {"k", 0}}, false, std::nullopt, {.condition = SCCompareCond::Eq}},
    {506, {{"i2", 1}, {"i3", 0}, {"k", 0}}, true, std::nullopt, {.condition = SCCompareCond::Eq}},
    {504, {{"i2", 1}, {"i3", 0}, {"k", 0}}, true, std::nullopt, {.condition = SCCompareCond::Lt}},
    {502, {{"i2", 5}, {"i3", 5}, {"k", 0}}, false, std::nullopt, {.condition = SCCompareCond::Ne}},
    {502, {{"i2", 0xFFFFFFFF}, {"i3", 0}, {"k", 0}}, true, std::nullopt,  // The second compare is unsigned.
     {.alternative = 1, .condition = SCCompareCond::Gt}},
    {502, {{"i2", 0xFFFFFFFF}, {"i3", 0}, {"k", 0}}, false, std::nullopt, {.condition = SCCompareCond::Gt}},
    {510, {{"i0", 3}, {"i1", 5}}, true, std::nullopt, {.condition = SCCompareCond::Lt}},
    {511, {{"i0", 3}, {"i1", 5}}, false, std::nullopt, {.condition = SCCompareCond::Lt}},
    {511, {{"i0", 0xFFFFFFFF}, {"i1", 5}}, true, std::nullopt, {.alternative = 1, .condition = SCCompareCond::Lt}},
    {512, {{"i2", 255}, {"i3", 15}, {"k", 12}}, true, 12},
    {512, {{"i2", 255}, {"i3", 15}, {"k", 12}}, false, std::nullopt, {.alternative = 1}},  // 8-byte values.
    {513, {{"i2", 0xF0}, {"i3", 1}, {"k", 6}}, true, 7, {.alternative = 2}},
    {514, {{"i2", 0xFFFFFFFF}, {"i3", 1}, {"k", 1}}, true, 2, {.alternative = 2}},
    {514, {{"i2", 0xFFFFFFFF}, {"i3", 1}, {"k", 1}}, false, std::nullopt, {.alternative = 3}},
    // Three-operand forms, which only the generation with every opcode has.
    {515, {}, true, std::nullopt, {}, kEveryOpcodeGeneration},
    {515, {}, false, std::nullopt, {.extraUses = true}, kEveryOpcodeGeneration},  // The XOR is read again.
    {516, {}, false, std::nullopt, {.scalarTwins = true}, kEveryOpcodeGeneration},  // Uniform: the scalar unit's.
    {522, {{"s", 4}}, true, std::nullopt, {}, kEveryOpcodeGeneration},
    {522, {{"s", 0}}, false, std::nullopt, {}, kEveryOpcodeGeneration},
    {522, {{"s", 5}}, false, std::nullopt, {}, kEveryOpcodeGeneration},
    {482, {}, true, std::nullopt, {}, kEveryOpcodeGeneration},
    // Data-share addresses as 24-bit multiply-adds: the signed form tests the add's own first source.
    {523, {}, true},
    {523, {}, false, std::nullopt, {.permutation = 2}},  // The add lists the product first.
    {525, {}, true, std::nullopt, {.permutation = 2}},
    {523, {}, false, std::nullopt, {.extraUses = true}},  // The sum is read as a value too.
    {524, {{"r.offset0", 3}, {"r.offset1", 9}}, true, std::nullopt, {.alternative = 1}},
    {527, {}, true, std::nullopt, {.permutation = 1}},
    {532, {{"p", 0x5040100}}, true, std::nullopt, {}, kPermGeneration},
    {532, {{"p", 0x1000504}}, true, std::nullopt, {}, kPermGeneration},
    {532, {{"p", 0x1000100}}, true, std::nullopt, {}, kPermGeneration},
    {532, {{"p", 0x5040302}}, false, std::nullopt, {}, kPermGeneration},
    {533, {{"p", 0x7060302}}, true, std::nullopt, {}, kPermGeneration},
    {533, {{"p", 0x5040302}}, false, std::nullopt, {}, kPermGeneration},
    {534, {{"m", 0xFFFF}}, true},
    {534, {{"m", 0xFFFFFFFF}}, true},
    {534, {{"m", 0x7FFF}}, false},
    {535, {{"m", 0xFFFF}}, true},
    {535, {{"m", 0xFF}}, false},
    {547, {{"s0", 8}, {"s1", 0}, {"s2", 0}, {"s3", 24}}, true, 0x2010007, {}, kPermGeneration},
    {547, {{"s0", 16}, {"s1", 0}, {"s2", 0}, {"s3", 16}}, true, 0x1000706, {}, kPermGeneration},
    {547, {{"s0", 8}, {"s1", 0}, {"s2", 0}, {"s3", 16}}, false, std::nullopt, {}, kPermGeneration},  // Overlap.
    {547, {{"s0", 12}, {"s1", 0}, {"s2", 0}, {"s3", 20}}, false, std::nullopt, {}, kPermGeneration},
    {547, {{"s0", 32}, {"s1", 0}, {"s2", 0}, {"s3", 24}}, false, std::nullopt, {}, kPermGeneration},
    {548, {{"s0", 8}, {"s1", 0}, {"m", 0xFF}}, true, 0x02010004, {}, kPermGeneration},
    {548, {{"s0", 0}, {"s1", 16}, {"m", 0xFF0000}}, true, 0x0C060302, {}, kPermGeneration},
    {548, {{"s0", 8}, {"s1", 0}, {"m", 0xF0}}, false, std::nullopt, {}, kPermGeneration},
    {548, {{"s0", 8}, {"s1", 0}, {"m", 0xFF00}}, false, std::nullopt, {}, kPermGeneration},
    {549, {{"p", 0x0C0C0100}, {"m", 0xFF0000}}, true, 0x0C060100, {}, kPermGeneration},
    {549, {{"p", 0x0C0C0104}, {"m", 0xFF0000}}, false, std::nullopt, {}, kPermGeneration},
    {550, {{"p", 0x0C0C0504}, {"m", 0xFF0000}}, true, 0x0C060100, {}, kPermGeneration},
    {550, {{"p", 0x0C0C0500}, {"m", 0xFF0000}}, false, std::nullopt, {}, kPermGeneration},
    {551, {{"p", 0x0C0C0100}, {"q", 0x01000C0C}}, true, 0x01000504, {}, kPermGeneration},
    {551, {{"p", 0x0C0C0100}, {"q", 0x01000C00}}, false, std::nullopt, {}, kPermGeneration},
    {552, {{"c0", 0x44332211}, {"c1", 0x88776655}, {"p", 0x0C0D0407}}, true, 0x00FF1144, {}, kPermGeneration},
    {552, {{"c0", 0x80FF7F01}, {"c1", 0x00800000}, {"p", 0x0B0A0908}}, true, 0xFF000000, {}, kPermGeneration},
    {553, {{"c", 0xFF00FF00}, {"p", 0x0C060100}}, true, 0x0C0C0100, {}, kPermGeneration},
    {553, {{"c", 0xFF00FF00}, {"p", 0x0C050100}}, false, std::nullopt, {}, kPermGeneration},
    {553, {{"c", 0xFF00FF00}, {"p", 0x0C020100}}, false, std::nullopt, {}, kPermGeneration},
    {554, {{"s", 8}, {"p", 0x07060504}}, true, 0x0C030201, {}, kPermGeneration},
    {554, {{"s", 16}, {"p", 0x03070206}}, true, 0x030C020C, {}, kPermGeneration},
    {554, {{"s", 0}, {"p", 0x07060504}}, false, std::nullopt, {}, kPermGeneration},
    {554, {{"s", 12}, {"p", 0x07060504}}, false, std::nullopt, {}, kPermGeneration},
    {554, {{"s", 8}, {"p", 0x07060508}}, false, std::nullopt, {}, kPermGeneration},
    {555, {{"s", 16}, {"p", 0x07060100}}, true, 0x05040100, {}, kPermGeneration},
    {555, {{"s", 40}, {"p", 0x07060100}}, false, std::nullopt, {}, kPermGeneration},
    {556, {{"s0", 24}, {"s1", 8}, {"p", 0x05040100}}, true, 0x04030201, {}, kPermGeneration},
    {556, {{"s0", 24}, {"s1", 4}, {"p", 0x05040100}}, false, std::nullopt, {}, kPermGeneration},
    {557, {{"p", 0x07060100}, {"q", 0x05040100}}, true, 0x01000100, {}, kPermGeneration},
    {557, {{"p", 0x07060108}, {"q", 0x05040100}}, false, std::nullopt, {}, kPermGeneration},
    {558, {{"p", 0x0C070300}}, true, 0x0C030704, {}, kPermGeneration},
    {558, {{"p", 0x0C070308}}, false, std::nullopt, {}, kPermGeneration},
    {559, {{"p", 0x07060100}, {"q", 0x05040302}, {"u", 0x05040100}}, true, 0x01000302, {}, kPermGeneration},
    {560, {{"p", 0x07020504}}, true, std::nullopt, {}, kPermGeneration},
    {560, {{"p", 0x03020001}}, false, std::nullopt, {}, kPermGeneration},
    // Shorter image operands: halves stored packed only where the generation packs them, levels of 0 dropped from
    // addresses of the dimensions that have them last.
    {540, {}, true, std::nullopt, {}, 16},
    {540, {}, false, std::nullopt, {}, kPermGeneration},
    {541, {}, true},
    {542, {}, true},
    {543, {}, true},
    {544, {}, true},
    {545, {{"r.dim", 2}}, true},
    {545, {{"r.dim", 8}}, true},
    {545, {{"r.dim", 5}}, false},
    {546, {{"r.dim", 4}}, true},
    {546, {{"r.dim", 13}}, true},
    {546, {{"r.dim", 2}}, false},
    // Lane-index masks keep the reader's group of 32, in fields of five bits.
    {562, {{"a", 31}, {"o", 2}, {"x", 5}}, false},
    {562, {{"a", 64}, {"o", 2}, {"x", 5}}, false},
    {562, {{"a", 63}, {"o", 32}, {"x", 5}}, false},
    {567, {{"a", 32}}, true},
    {573, {{"x", 0}}, true},
    {573, {{"x", 32}}, false},
    {580, {{"x", 7}, {"m", 7}}, true, std::nullopt, {}, kPermGeneration},
    {580, {{"x", 7}, {"m", 15}}, false, std::nullopt, {}, kPermGeneration},
    {580, {{"x", 3}, {"m", 3}}, false, std::nullopt, {}, kPermGeneration},
    {581, {{"m", 32}}, true, std::nullopt, {}, kPermGeneration},
    {581, {{"m", 16}}, false, std::nullopt, {}, kPermGeneration},
    {581, {{"m", 63}}, false, std::nullopt, {}, kPermGeneration},
    {583, {{"p1", 2}, {"p2", 2}, {"a", 0}, {"b", 3}, {"c", 1}}, false},
    {584, {{"p", 2}, {"a", 4}, {"b", 3}}, false},
    {585, {{"a", 4}}, false},
    {586, {{"n", 3}, {"k", 13}}, true, std::nullopt, {}, kPermGeneration},
    {586, {{"n", 3}, {"k", 12}}, false, std::nullopt, {}, kPermGeneration},
    {586, {{"n", 0}, {"k", 16}}, false, std::nullopt, {}, kPermGeneration},
    {586, {{"n", 16}, {"k", 0}}, false, std::nullopt, {}, kPermGeneration},
    {588, {{"n", 16}}, false, std::nullopt, {}, kPermGeneration},
    {590, {{"n", 15}}, true, std::nullopt, {}, kPermGeneration},
    {590, {{"n", 0}}, false, std::nullopt, {}, kPermGeneration},
    // The rotating swizzle is a feature of the second family.
    {591, {{"n", 1}, {"m", 3}}, true, std::nullopt, {}, kPermGeneration},
    {591, {{"n", 1}, {"m", 3}}, false},
    {591, {{"n", 32}, {"m", 3}}, false, std::nullopt, {}, kPermGeneration},
    {591, {{"n", 1}, {"m", 0}}, false, std::nullopt, {}, kPermGeneration},
    {592, {{"n", 31}, {"m", 31}}, true, std::nullopt, {}, kPermGeneration},
    // The mask of the active lanes is a compare that selection made of a value.
    {593, {}, false},
    {593, {{"e.lanemask", 1}}, true},
    {594, {{"s.offset", 0x80E4}}, true, std::nullopt, {}, kPermGeneration},
    {594, {{"s.offset", 0x001F}}, false, std::nullopt, {}, kPermGeneration},
    {594, {{"s.offset", 0x81E4}}, false, std::nullopt, {}, kPermGeneration},
    {594, {{"s.offset", 0xC0E4}}, false, std::nullopt, {}, kPermGeneration},
    // A select of 0 goes only where the swizzle or the read gives 0 already: it reads the lane of the index, and the
    // lanes that the select clears have no lane to read.
    {595, {{"s.offset", 0x041F}}, true},
    {595, {{"s.offset", 0x001F}}, false},
    {596, {{"y", 0}, {"t.lanes", 1}, {"t.direction", 1}}, true, std::nullopt, {}, kPermGeneration},
    {596, {{"y", 0}, {"t.lanes", 1}, {"t.direction", 1}, {"t.bounded", 1}}, false, std::nullopt, {}, kPermGeneration},
    {596, {{"y", 0}, {"t.lanes", 1}, {"t.direction", 0}}, false, std::nullopt, {}, kPermGeneration},
    {597, {{"y", 0}, {"t.lanes", 1}, {"t.direction", 0}}, true, std::nullopt, {}, kPermGeneration},
    {597, {{"y", 0}, {"t.lanes", 1}, {"t.direction", 1}}, false, std::nullopt, {}, kPermGeneration},
    {598, {{"y", 0}, {"t.lanes", 1}}, true, std::nullopt, {}, kPermGeneration},
    {598, {{"y", 1}, {"t.lanes", 2}}, true, std::nullopt, {}, kPermGeneration},
    {598, {{"y", 0}, {"t.lanes", 0}}, false, std::nullopt, {}, kPermGeneration},
    {599, {{"y", 0}, {"t.lanes", 1}}, true, std::nullopt, {}, kPermGeneration},
    {599, {{"y", 0}, {"t.lanes", 3}}, false, std::nullopt, {}, kPermGeneration},
    // A zero-extended byte or half under its own mask, the other value shifted just above it.
    {600, {{"n", 8}, {"m", 0xFF}}, true, std::nullopt, {.alternative = kFlatUbyte}},
    {600, {{"n", 40}, {"m", 0xFF}}, true, std::nullopt, {.alternative = kFlatUbyte}},
    {600, {{"n", 9}, {"m", 0xFF}}, false, std::nullopt, {.alternative = kFlatUbyte}},
    {600, {{"n", 8}, {"m", 0x1FF}}, false, std::nullopt, {.alternative = kFlatUbyte}},
    {600, {{"n", 8}, {"m", 0xFF}}, false, std::nullopt, {.alternative = kFlatSbyte}},
    {601, {{"n", 16}, {"m", 0xFFFF}}, true, std::nullopt, {.alternative = kBufferUshort}},
    {601, {{"n", 8}, {"m", 0xFFFF}}, false, std::nullopt, {.alternative = kBufferUshort}},
    {601, {{"n", 16}, {"m", 0xFF}}, false, std::nullopt, {.alternative = kBufferUshort}},
    {601, {{"n", 16}, {"m", 0xFFFF}}, false, std::nullopt, {.alternative = kBufferSshort}},
    {602, {{"n", 8}, {"m", 0xFF}}, true, std::nullopt, {.alternative = kDsReadU8}},
    {602, {{"n", 8}, {"m", 0xFF}}, false, std::nullopt, {.alternative = kDsReadI8}},
    // Packed halves: operands made of two halves, and a packed product fused into the add of its lanes.
    {606, {}, true, std::nullopt, {}, kPackedGeneration},
    {608, {}, true, std::nullopt, {.alternative = 1}, kPackedGeneration},
    // A product that keeps its denormals cannot be fused; one whose mode leaves them open can.
    {610, {}, false, std::nullopt, {.keepsDenormals = true}, kPackedGeneration},
    {610, {}, true, std::nullopt, {.anyFloatMode = true}, kPackedGeneration},
    {610, {}, true, std::nullopt, {.flushesDenormals = true}, kPackedGeneration},
    {611, {}, true, std::nullopt, {.flushesDenormals = true}, kPackedGeneration},
    {612, {}, true, std::nullopt, {}, kPackedGeneration},
    // A half-precision product and sum become a multiply-add, which flushes denormals, where their modes admit that.
    {5, {}, true, std::nullopt, {.flushesDenormals = true}, kPackedGeneration},
    {5, {}, true, std::nullopt, {.anyFloatMode = true}, kPackedGeneration},
    {5, {}, false, std::nullopt, {.keepsDenormals = true}, kPackedGeneration},
    {4, {}, true, std::nullopt, {.flushesDenormals = true}},
    {4, {}, true, std::nullopt, {.anyFloatMode = true}},
    {606, {}, false},  // No packed halves on the generation.
    {632, {{"k1", 0x4000}, {"k2", 0x3800}}, true, std::nullopt, {.flushesDenormals = true}, kPackedGeneration},
    // The multiply-add flushes the denormals that the product of the other lane keeps; an open mode admits the flush.
    {632, {{"k1", 0x4000}, {"k2", 0x3800}}, false, std::nullopt, {.keepsDenormals = true}, kPackedGeneration},
    {632, {{"k1", 0x4000}, {"k2", 0x3800}}, true, std::nullopt, {.anyFloatMode = true}, kPackedGeneration},
    // Output modifiers and clamps. The median of 368 clamps; the move of 369 doubles, and so does its add.
    {363, {{"c", 0x40000000}}, true},
    {363, {{"c", 0x41000000}}, false},  // 8.0
    {363, {{"c", 0xC0000000}}, false},  // -2.0
    {365, {{"b1", 0x3F800000}, {"b2", 0}}, true},
    {365, {{"b1", 0x80000000}, {"b2", 0x3F800000}}, true},  // -0.0 counts as 0.0.
    {365, {{"b1", 0}, {"b2", 0x3F7D70A4}}, false},          // 0.99
    {365, {{"b1", 0}, {"b2", 0x7FC00000}}, false},
    {367, {{"b1", 0x3F800000}, {"b2", 0}}, true},
    {368, {{"b1", 0xC0A00000}, {"b2", 0x40400000}}, true},  // -5.0 and 3.0 under the clamp.
    {368, {{"b1", 0}, {"b2", 0x7FC00000}}, false},
    // (a * 2 + 3.0) * 2 == (a + 1.5) * 4: the add keeps its own scale, also where it may keep denormals.
    {369, {{"c", 0x40400000}}, true, 0x3FC00000, {.anyFloatMode = true}},
    {369, {{"c", 0x40400000}}, false, std::nullopt, {.keepsDenormals = true}},  // A scale flushes.
    // Add and shift chains.
    {381, {{"c1", 5}, {"c2", 0xFFFFFFFB}}, true},
    {381, {{"c1", 6}, {"c2", 0xFFFFFFFB}}, false},
    {382, {{"c1", 100}, {"c2", 1}}, true, 101},
    {383, {{"c1", 0xFFFFFFFF'FFFFFFFF}, {"c2", 1}}, true, 0},
    {384, {{"c1", 3}, {"c2", 5}}, true, 15, {.alternative = 1}},
    {384, {{"c1", 3}, {"c2", 5}}, true, 8},
    {386, {{"s", 4}, {"c", 3}, {"p", 8}}, true, 768},
    {386, {{"s", 16}, {"c", 3}, {"p", 16}}, false},
    {386, {{"s", 33}, {"c", 0xF0000001}, {"p", 2}}, true, 0xC0000004},
    {389, {{"c", 4095}}, true},
    {389, {{"c", 4096}}, false},
    {389, {{"c", 1ull << 32}}, false},
    {391, {{"c", 4096}}, false},
    // Additive identities.
    {392, {{"s", 4}, {"c", 0xF}}, true},
    {392, {{"s", 4}, {"c", 0x10}}, false},
    {392, {{"s", 36}, {"c", 0xF}}, true},
    {392, {{"s", 0}, {"c", 1}}, false},
    {392, {{"s", 4}, {"c", 0xFFFFFFFF'0000000F}}, true},
    {393, {{"k", 1}, {"s", 3}}, true},
    {401, {{"c1", 0xFFFFFFFF}, {"c2", 1}}, true, 0},
    {405, {{"c1", 3}, {"c2", 5}}, true, 0xFFFFFFFE},
    // Multiplies that only the generation with every opcode has.
    {474, {{"c", 3}}, true, std::nullopt, {}, kEveryOpcodeGeneration},
    {474, {{"c", 9}}, true, std::nullopt, {}, kEveryOpcodeGeneration},
    {474, {{"c", 33}}, false, std::nullopt, {}, kEveryOpcodeGeneration},
    {474, {{"c", 7}}, false, std::nullopt, {}, kEveryOpcodeGeneration},
    {474, {{"c", 17}}, false},  // No served generation has the shift-and-add.
    {475, {{"c", 3}}, true, std::nullopt, {}, kEveryOpcodeGeneration},
    {475, {{"c", 0x40000001}}, true, std::nullopt, {}, kEveryOpcodeGeneration},
    {475, {{"c", 2}}, false, std::nullopt, {}, kEveryOpcodeGeneration},
    {475, {{"c", 0x80000001}}, false, std::nullopt, {}, kEveryOpcodeGeneration},
    {478, {{"c0", 0x10002}, {"c1", 3}}, true, std::nullopt, {}, kEveryOpcodeGeneration},
    {478, {{"c0", 1}, {"c1", 3}}, false, std::nullopt, {}, kEveryOpcodeGeneration},
    {478, {{"c0", 3}, {"c1", 1}}, false, std::nullopt, {}, kEveryOpcodeGeneration},
    // A factor moved out of a product where another product of the same outer operand shares the rest.
    {633, {}, true},
    {634, {}, true},
    {635, {}, true},
    {636, {}, true},
};
// clang-format on

TEST(PatternRules, FireOnTheirOwnExamples) {
  for (const RuleExample& example : kExamples) {
    MachineIrFixture fixture;
    const SCPeepholePattern& pattern = PatternProgram::FindPattern(fixture.compiler, example.number);
    std::map<u32, u64> immediates;
    for (const auto& [name, value] : example.immediates) {
      // "r.offset" names a field of the instruction that defines r.
      if (const size_t dot = name.find('.'); dot != std::string_view::npos) {
        const std::optional<u32> key = PatternProgram::FieldKeyOf(pattern, name.substr(0, dot), name.substr(dot + 1));
        ASSERT_TRUE(key.has_value()) << example.number << " has no " << name;
        immediates[*key] = value;
        continue;
      }
      const SCPatternName* const named = pattern.FindName(name);
      ASSERT_NE(named, nullptr) << example.number << " has no " << name;
      immediates[PatternOperandOf(named->operand)->id] = value;
    }
    PatternProgram program(example.generation, example.number, example.variant, immediates, /*flattensLaneIfs=*/true);
    const bool fired = program.ApplyPattern() != 0;
    EXPECT_EQ(fired, example.fires) << "pattern " << example.number << " with "
                                    << (example.immediates.empty() ? 0 : example.immediates[0].second);
    if (!fired || !example.written) continue;
    const SCMachineInst* const store = program.p.entry->GetLastInst();
    const SCMachineInst* const replacement = store->GetSrcDef(2);
    const u32 last = replacement->GetNumSrcSlots() - 1;
    ASSERT_TRUE(replacement->IsSrcImmediate(last)) << example.number;
    const SCMachineOperand& immediate = *replacement->GetSrc(last);
    const u64 value = immediate.size > sizeof(u32) ? immediate.value : immediate.Imm32();
    EXPECT_EQ(value, *example.written) << "pattern " << example.number;
  }
}

SCMachineInst* FindInst(PatternProgram& program, MachineOp opcode) {
  for (SCMachineInst* inst : program.p.entry->Insts()) {
    if (inst->Is(opcode)) return inst;
  }
  return nullptr;
}

// The half multiplier of a multiply-add whose negation moved into it is a dword immediate.
TEST(PatternRules, NegatedHalfMultipliersAreDwordImmediates) {
  MachineIrFixture fixture;
  const SCPeepholePattern& pattern = PatternProgram::FindPattern(fixture.compiler, 9);
  const std::map<u32, u64> immediates = {{PatternOperandOf(pattern.FindName("k")->operand)->id, 0x3C00}};
  PatternProgram program(kPackedGeneration, 9, {.alternative = 1}, immediates, /*flattensLaneIfs=*/true);
  ASSERT_NE(program.ApplyPattern(), 0u);
  const SCMachineInst* const mad = FindInst(program, MachineOp::VMadF16);
  ASSERT_NE(mad, nullptr);
  constexpr u32 kMultiplier = 1;
  ASSERT_TRUE(mad->IsSrcImmediate(kMultiplier));
  EXPECT_EQ(mad->GetSrc(kMultiplier)->size, sizeof(u32));
  EXPECT_EQ(mad->GetSrc(kMultiplier)->Imm32(), 0xBC00u);
}

// A receive of a uniform value gives it in every lane, also in one that reads an inactive lane, where a read across
// lanes gives 0: the read stands for it only where the receive's own select gives such lanes their fallback.
void ReceiveAUniformValue(PatternProgram& program, bool checksActiveLanes) {
  for (SCMachineBlock* block : program.p.cfg.Blocks()) {
    for (SCMachineInst* inst : block->Insts()) {
      auto* const receive = inst->As<SCMachineInstVreceivelane>();
      if (!receive) continue;
      Lo(program.p.scalars[0]).StoreIn(receive, 0);
      receive->mode =
          checksActiveLanes ? SCMachineInstVreceivelane::kChecksActiveLanes : SCMachineInstVreceivelane::kReadsAnyLane;
      if (!checksActiveLanes) return;
      // As selection makes it.
      SCMachineInst* const laneActive = receive->CreateLaneActive();
      const bool hasMask = !receive->IsSrcImmediate(3) || receive->GetSrc(3)->value != 0;
      receive->CreateCndmaskSelect(laneActive, hasMask ? receive->CreateLaneMaskOrn2(laneActive) : SCMachineSrcSlot{});
      receive->hasDefaultSelect = true;
      return;
    }
  }
  ADD_FAILURE() << "no receive";
}

TEST(PatternRules, LaneReadsTakeAUniformValueWhereInactiveLanesGetTheFallback) {
  std::mt19937_64 random(7);
  std::vector<Inputs> lanes(gpu::kWaveSize);
  for (Inputs& lane : lanes) {
    for (u64& input : lane) input = random();
  }
  for (const u32 number : {574u, 576u, 581u, 585u, 588u}) {
    MachineIrFixture fixture;
    const SCPeepholePattern& pattern = PatternProgram::FindPattern(fixture.compiler, number);
    std::map<u32, u64> immediates;
    if (const SCPatternName* const n = pattern.FindName("n")) immediates[PatternOperandOf(n->operand)->id] = 1;
    if (const SCPatternName* const a = pattern.FindName("a")) immediates[PatternOperandOf(a->operand)->id] = 2;
    if (const SCPatternName* const m = pattern.FindName("m")) immediates[PatternOperandOf(m->operand)->id] = 48;
    for (const bool checksActiveLanes : {false, true}) {
      const PatternVariant variant = {.partialExec = true};
      PatternProgram after(kPermGeneration, number, variant, immediates, /*flattensLaneIfs=*/true);
      PatternProgram before(kPermGeneration, number, variant, immediates, /*flattensLaneIfs=*/false);
      ReceiveAUniformValue(after, checksActiveLanes);
      ReceiveAUniformValue(before, checksActiveLanes);
      EXPECT_EQ(after.ApplyPattern(), checksActiveLanes ? 1u : 0u) << "pattern " << number;
      const PatternRun expected = before.Run(lanes);
      const PatternRun actual = after.Run(lanes);
      ASSERT_EQ(expected.failure, "");
      ASSERT_EQ(actual.failure, "");
      EXPECT_EQ(actual.outputs, expected.outputs) << "pattern " << number;
    }
  }
}

// A multiply that keeps its denormal results fuses with an add that flushes its sources: the add never saw those
// results, and the multiply-add, which flushes its product, gives what the add gave.
TEST(PatternRules, MultiplyAddsFlushTheProductsThatTheirAddFlushed) {
  constexpr u64 kValues[] = {0x1C800000, 0x9C800000, 0x1F000000, 0x00800000, 0x80800000, 0x3F800000};
  std::vector<Inputs> lanes;
  for (const u64 a : kValues) {
    for (const u64 b : kValues) {
      for (const u64 c : kValues) lanes.push_back({a * 0x1'00000001, b * 0x1'00000001, c * 0x1'00000001});
    }
  }
  lanes.resize(gpu::kWaveSize, lanes.back());
  const auto build = [](PatternProgram& program) {
    FindInst(program, MachineOp::VMulF32)->AsValu()->denormMode = DenormMode::KeepDstFlushSrc;
    FindInst(program, MachineOp::VAddF32)->AsValu()->denormMode = DenormMode::Flush;
  };
  PatternProgram after(14, 4, {.alternative = 1}, {}, /*flattensLaneIfs=*/true);
  PatternProgram before(14, 4, {.alternative = 1}, {}, /*flattensLaneIfs=*/true);
  build(after);
  build(before);
  ASSERT_EQ(after.ApplyPattern(), 1u);
  const PatternRun expected = before.Run(lanes);
  const PatternRun actual = after.Run(lanes);
  ASSERT_EQ(expected.failure, "");
  ASSERT_EQ(actual.failure, "");
  EXPECT_EQ(actual.outputs, expected.outputs);
}

// A double-precision multiply and add fuse only where their float modes have one between them, which the fused
// multiply-add takes.
TEST(PatternRules, DoubleMultiplyAddsTakeTheModeBetweenTheirParts) {
  using enum DenormMode;
  const struct {
    DenormMode multiply, add;
    std::optional<DenormMode> fused;
  } kCases[] = {{Flush, FlushDstKeepSrc, std::nullopt}, {Any, KeepDstFlushSrc, KeepDstFlushSrc}, {Unset, Unset, Unset}};
  for (const auto& c : kCases) {
    PatternProgram program(14, 6, {}, {}, /*flattensLaneIfs=*/true);
    FindInst(program, MachineOp::VMulF64)->AsValu()->denormMode = c.multiply;
    FindInst(program, MachineOp::VAddF64)->AsValu()->denormMode = c.add;
    const u32 applied = program.ApplyPattern();
    EXPECT_EQ(applied != 0, c.fused.has_value()) << "modes " << u32(c.multiply) << ", " << u32(c.add);
    if (!applied || !c.fused) continue;
    const SCMachineInst* const fused = FindInst(program, MachineOp::VFmaF64);
    ASSERT_NE(fused, nullptr);
    EXPECT_EQ(fused->AsValu()->denormMode, *c.fused) << "modes " << u32(c.multiply) << ", " << u32(c.add);
  }
  // A product read elsewhere too stays, and costs more than the fusion gains.
  PatternProgram shared(14, 6, {.extraUses = true}, {}, /*flattensLaneIfs=*/true);
  EXPECT_EQ(shared.ApplyPattern(), 0u);
}

// A multiply and an add of singles or halves fuse only where they round alike, halves only where they treat overflow
// alike; an unset mode asks nothing of denormals, so it fuses too.
TEST(PatternRules, SingleAndHalfMultiplyAddsFuseOnlyWhereTheirPartsAgree) {
  using enum MachineOp;
  struct Case {
    u32 number, generation;
    MachineOp multiply, add;
    void (*change)(SCMachineInstValu& multiply, SCMachineInstValu& add);
    bool fuses;
  };
  const Case kCases[] = {
      {4, 14, VMulLegacyF32, VAddF32, [](SCMachineInstValu&, SCMachineInstValu&) {}, true},
      {4, 14, VMulLegacyF32, VAddF32, [](SCMachineInstValu& mul, SCMachineInstValu&) { mul.roundMode = RoundMode::Up; },
       false},
      {4, 14, VMulLegacyF32, VAddF32,
       [](SCMachineInstValu& mul, SCMachineInstValu& add) { mul.denormMode = add.denormMode = DenormMode::Unset; },
       true},
      {4, 14, VMulLegacyF32, VAddF32,
       [](SCMachineInstValu&, SCMachineInstValu& add) { add.denormMode = DenormMode::Unset; }, true},
      {5, kPackedGeneration, VMulF16, VAddF16, [](SCMachineInstValu&, SCMachineInstValu&) {}, true},
      {5, kPackedGeneration, VMulF16, VAddF16,
       [](SCMachineInstValu& mul, SCMachineInstValu&) { mul.halfResultMode = HalfResultMode::ClampOverflow; }, false},
      {5, kPackedGeneration, VMulF16, VAddF16,
       [](SCMachineInstValu&, SCMachineInstValu& add) { add.roundMode = RoundMode::TowardZero; }, false},
  };
  for (const Case& c : kCases) {
    PatternProgram program(c.generation, c.number, {.flushesDenormals = true}, {}, /*flattensLaneIfs=*/true);
    SCMachineInst* const multiply = FindInst(program, c.multiply);
    SCMachineInst* const add = FindInst(program, c.add);
    ASSERT_NE(multiply, nullptr);
    ASSERT_NE(add, nullptr);
    c.change(*multiply->AsValu(), *add->AsValu());
    EXPECT_EQ(program.ApplyPattern() != 0, c.fuses) << "pattern " << c.number << ", case " << (&c - kCases);
  }
}

// Lanes of every pair of the values, each replicated over the dword or the halves of the input.
std::vector<Inputs> PairLanes(std::span<const u64> values, u64 replicate) {
  std::vector<Inputs> lanes;
  for (const u64 a : values) {
    for (const u64 b : values) lanes.push_back({a * replicate, b * replicate, 0});
  }
  lanes.resize(gpu::kWaveSize, lanes.back());
  return lanes;
}

// The mode with each side that it leaves open, or that an unset mode leaves, given the treatment: one that it admits.
DenormMode SettingOpenSides(DenormMode mode, Denormals treatment) {
  const auto setting = [&](Denormals side) { return side == Denormals::Any ? treatment : side; };
  const DenormalSides sides = DenormalSidesOf(mode);
  return DenormModeOf({.src = setting(sides.src), .dst = setting(sides.dst)});
}

DenormMode FlushingOpenSides(DenormMode mode) { return SettingOpenSides(mode, Denormals::Flush); }

// Where conversions honour their float mode, a widened half becomes a source of the mixed multiply-add, which widens
// exactly, only where the conversion's mode does not flush its source: kept, open and unset sources mix, and give
// what the conversion gives with an open side kept.
TEST(PatternRules, WidenedHalvesMixWhereTheConversionMayKeepDenormals) {
  using enum MachineOp;
  constexpr u64 kHalves[] = {0x0001, 0x8201, 0x03FF, 0x0400, 0x3C00, 0xB800};
  const std::vector<Inputs> lanes = PairLanes(kHalves, 0x0001'0001'0001'0001);
  constexpr u32 kFlushingSources = 0b1'0000'1010;
  for (u32 p = 0; p <= u32(DenormMode::AnyDstKeepSrc); ++p) {
    const DenormMode mode = DenormMode(p);
    const std::string what = "conversion mode " + std::to_string(p);
    PatternProgram after(kEveryOpcodeGeneration, 613, {}, {}, /*flattensLaneIfs=*/true);
    PatternProgram before(kEveryOpcodeGeneration, 613, {}, {}, /*flattensLaneIfs=*/true);
    FindInst(after, VCvtF32F16)->AsValu()->denormMode = mode;
    FindInst(before, VCvtF32F16)->AsValu()->denormMode = SettingOpenSides(mode, Denormals::Keep);
    const bool fired = after.ApplyPattern() != 0;
    EXPECT_EQ(fired, !(kFlushingSources >> p & 1)) << what;
    if (!fired) continue;
    const PatternRun expected = before.Run(lanes);
    const PatternRun actual = after.Run(lanes);
    ASSERT_EQ(expected.failure, "");
    ASSERT_EQ(actual.failure, "");
    EXPECT_EQ(actual.outputs, expected.outputs) << what;
  }
}

// A multiply and an add fuse where the multiply's mode admits flushing its sources (0, 1, 3, 5, 6, 7 or 8) and the
// add's admits flushing both sides (0, 1, 5, 6 or 8). The multiply-add flushes its sources, its product and its sum,
// so the fused result is the pair's bits where those sides are set, and where a mode leaves a side open it is what
// the pair gives with that side flushed, which the mode admits. Halves start with their denormals kept, so there an
// open side run as the mode register stands gives other bits, which the mode admits as well.
TEST(PatternRules, MultiplyAddsFuseWhereTheModesAdmitTheFlushOfTheMultiplyAdd) {
  using enum MachineOp;
  struct Case {
    u32 number, generation;
    MachineOp multiply, add;
    std::vector<u64> values;
    u64 replicate;
    bool openSidesDiffer;  // Some open side run as the mode register stands gives other bits than the flushed one.
  };
  const Case kCases[] = {
      {4,
       14,
       VMulLegacyF32,
       VAddF32,
       {0x00000001, 0x80400001, 0x00800000, 0x3F800000, 0xBF000000, 0x1F800000},
       0x0000'0001'0000'0001,
       false},
      {5,
       kPackedGeneration,
       VMulF16,
       VAddF16,
       {0x0001, 0x8201, 0x0400, 0x3C00, 0xBC00, 0x1400, 0x2800},
       0x0001'0001'0001'0001,
       true},
      {610,
       kPackedGeneration,
       VPkMulF16,
       VPkAddF16,
       {0x0001, 0x8201, 0x0400, 0x3C00, 0xBC00, 0x1400, 0x2800},
       0x0001'0001'0001'0001,
       true},
      {611,
       kPackedGeneration,
       VPkMulF16,
       VPkAddF16,
       {0x0001, 0x8201, 0x0400, 0x3C00, 0xBC00, 0x1400, 0x2800},
       0x0001'0001'0001'0001,
       true},
  };
  constexpr u32 kFusableProducts = 0b1'1110'1011, kFusableSums = 0b1'0110'0011;
  for (const Case& c : kCases) {
    const std::vector<Inputs> lanes = PairLanes(c.values, c.replicate);
    const auto program = [&](DenormMode productMode, DenormMode sumMode) {
      auto made = std::make_unique<PatternProgram>(c.generation, c.number, PatternVariant{}, std::map<u32, u64>{},
                                                   /*flattensLaneIfs=*/true);
      FindInst(*made, c.multiply)->AsValu()->denormMode = productMode;
      FindInst(*made, c.add)->AsValu()->denormMode = sumMode;
      return made;
    };
    bool openSidesDiffer = false;
    for (u32 p = 0; p <= u32(DenormMode::AnyDstKeepSrc); ++p) {
      for (u32 q = 0; q <= u32(DenormMode::AnyDstKeepSrc); ++q) {
        const DenormMode productMode = DenormMode(p), sumMode = DenormMode(q);
        const std::string what =
            "pattern " + std::to_string(c.number) + ", modes " + std::to_string(p) + " and " + std::to_string(q);
        const auto after = program(productMode, sumMode);
        const bool fired = after->ApplyPattern() != 0;
        EXPECT_EQ(fired, (kFusableProducts >> p & 1) && (kFusableSums >> q & 1)) << what;
        if (!fired) continue;
        const PatternRun actual = after->Run(lanes);
        const PatternRun asRegister = program(productMode, sumMode)->Run(lanes);
        const PatternRun flushed = program(FlushingOpenSides(productMode), FlushingOpenSides(sumMode))->Run(lanes);
        ASSERT_EQ(actual.failure, "");
        ASSERT_EQ(asRegister.failure, "");
        ASSERT_EQ(flushed.failure, "");
        EXPECT_EQ(actual.outputs, flushed.outputs) << what;
        openSidesDiffer |= asRegister.outputs != flushed.outputs;
      }
    }
    EXPECT_EQ(openSidesDiffer, c.openSidesDiffer) << "pattern " << c.number;
  }
}

// A rule that may change float results treats denormals as the instruction that it replaces did, where a new
// instruction could give a result far from that one's, and rounds as that one did where its rule says so.
TEST(PatternRules, FloatRewritesKeepTheModesOfWhatTheyReplace) {
  using enum MachineOp;
  struct Case {
    u32 number;
    MachineOp root, made;
    bool keepsDenormMode, keepsRoundMode;  // Else the made instruction has its template's.
  };
  constexpr Case kCases[] = {{17, VMadF32, VMadF32, true, true},   {19, VMulF32, VMulF32, true, false},
                             {21, VMadF32, VAddF32, false, false}, {22, VMadF32, VAddF32, false, false},
                             {23, VMadF32, VMadF32, false, false}, {24, VExpF32, VExpF32, true, true}};
  for (const Case& c : kCases) {
    MachineIrFixture fixture;
    const SCPeepholePattern& pattern = PatternProgram::FindPattern(fixture.compiler, c.number);
    const SCMachineInstValu& made_template = *pattern.targets.back()->AsValu();
    std::map<u32, u64> immediates;
    for (const u32 id : PatternProgram::ImmediateIds(pattern)) immediates[id] = 0x3F800000;
    PatternProgram program(14, c.number, {}, immediates, /*flattensLaneIfs=*/true);
    SCMachineInst* const root = FindInst(program, c.root);
    ASSERT_NE(root, nullptr) << "pattern " << c.number;
    root->AsValu()->roundMode = RoundMode::TowardZero;
    root->AsValu()->denormMode = DenormMode::Keep;
    ASSERT_EQ(program.ApplyPattern(), 1u) << "pattern " << c.number;
    const SCMachineInst* const made = FindInst(program, c.made);
    ASSERT_NE(made, nullptr) << "pattern " << c.number;
    EXPECT_EQ(made->AsValu()->roundMode, c.keepsRoundMode ? RoundMode::TowardZero : made_template.roundMode)
        << "pattern " << c.number;
    EXPECT_EQ(made->AsValu()->denormMode, c.keepsDenormMode ? DenormMode::Keep : made_template.denormMode)
        << "pattern " << c.number;
  }
}

// The two multiplies of a factored chain become one, which treats denormals and rounds as the first did: the chain is
// factored only where the second agrees with it.
TEST(PatternRules, FactoredChainsNeedMultipliesThatAgree) {
  using enum MachineOp;
  const std::pair<void (*)(SCMachineInstValu&), bool> kCases[] = {
      {[](SCMachineInstValu&) {}, true},
      {[](SCMachineInstValu& second) { second.denormMode = DenormMode::Keep; }, false},
      {[](SCMachineInstValu& second) { second.roundMode = RoundMode::TowardZero; }, false},
  };
  for (const auto& [change, fires] : kCases) {
    PatternProgram program(14, 17, {.flushesDenormals = true}, {}, /*flattensLaneIfs=*/true);
    SCMachineInst* const mad = FindInst(program, VMadF32);
    ASSERT_NE(mad, nullptr);
    SCMachineInst* const second = mad->GetSrcDef(2);
    ASSERT_TRUE(second && second->Is(VMulF32));
    change(*second->AsValu());
    EXPECT_EQ(program.ApplyPattern() != 0, fires) << "case " << (&change - &kCases[0].first);
  }
}

// A denormal that a product or a square root keeps, times a large factor or under a reciprocal, gives a result far
// from what the flushed 0 gives: the rewrites of multiplies keep it where the match did, two multiplies that treat
// denormals differently do not fold, and nor does a square root that keeps a denormal into a reciprocal one.
TEST(PatternRules, FloatFoldsKeepTheDenormalsThatTheyReplaceKept) {
  using enum DenormMode;
  constexpr u64 kValues[] = {0x00000001, 0x001FCC00, 0x807FFFFF, 0x00800000,
                             0x3F800000, 0xF8B9816D, 0x44822DA5, 0x7F000000};
  std::vector<Inputs> lanes;
  for (const u64 a : kValues) {
    for (const u64 b : kValues) lanes.push_back({a * 0x1'00000001, b * 0x1'00000001, 0x3F800000});
  }
  lanes.resize(gpu::kWaveSize, lanes.back());
  struct Case {
    u32 number;
    std::vector<std::pair<std::string_view, u64>> immediates;
    DenormMode first, second;  // Of the matched instructions that compute floats, in program order.
    bool fires;
  };
  const Case kCases[] = {
      // The reciprocal square root runs in the mode around it, which may flush what the square root kept.
      {12, {}, Keep, Keep, false},
      {12, {}, KeepDstFlushSrc, Keep, true},
      {12, {}, Flush, Keep, true},  // The reciprocal of a normal square root is normal.
      {16, {{"k1", 0x71800000}, {"k2", 0x49800000}}, Keep, Keep, true},  // (a * 2^100) * 2^20
      {16, {{"k1", 0x71800000}, {"k2", 0x49800000}}, Keep, Flush, false},
      {16, {{"k1", 0x71800000}, {"k2", 0x49800000}}, Flush, Keep, false},
      {19, {}, Keep, Keep, true},
  };
  for (const Case& c : kCases) {
    MachineIrFixture fixture;
    const SCPeepholePattern& pattern = PatternProgram::FindPattern(fixture.compiler, c.number);
    std::map<u32, u64> immediates;
    for (const auto& [name, value] : c.immediates)
      immediates[PatternOperandOf(pattern.FindName(name)->operand)->id] = value;
    const auto build = [&](PatternProgram& program) {
      u32 seen = 0;
      for (SCMachineInst* inst : program.p.entry->Insts()) {
        SCMachineInstValu* const valu = inst->AsValu();
        if (valu && inst->Info().dstType == DataType::Float) valu->denormMode = seen++ == 0 ? c.first : c.second;
      }
    };
    PatternProgram after(14, c.number, {}, immediates, /*flattensLaneIfs=*/true);
    PatternProgram before(14, c.number, {}, immediates, /*flattensLaneIfs=*/true);
    build(after);
    build(before);
    const u32 applied = after.ApplyPattern();
    EXPECT_EQ(applied, c.fires ? 1u : 0u)
        << "pattern " << c.number << " in modes " << u32(c.first) << ", " << u32(c.second);
    if (applied == 0) continue;
    const PatternRun expected = before.Run(lanes);
    const PatternRun actual = after.Run(lanes);
    ASSERT_EQ(expected.failure, "");
    ASSERT_EQ(actual.failure, "");
    for (size_t i = 0; i < expected.outputs.size(); ++i) {
      const float want = std::bit_cast<float>(expected.outputs[i]), got = std::bit_cast<float>(actual.outputs[i]);
      // The reciprocal square root rounds once where the reciprocal of a square root rounds twice.
      const bool near = want == got || (std::isnan(want) && std::isnan(got)) ||
                        (std::isfinite(want) && std::isfinite(got) && std::abs(want - got) <= 1e-6f * std::abs(want));
      if (!near) {
        ADD_FAILURE() << "pattern " << c.number << ", lane " << i << ": " << got << ", not " << want;
        break;
      }
    }
  }
}

// A load into LDS starts its block at M0: the base of the first lane plus the store's offset, less the load's where the
// generation adds that to M0 itself.
TEST(PatternRules, LoadsIntoLdsStartTheirBlockAtM0) {
  struct Case {
    u32 generation, loadOffset, storeOffset, m0Offset;
  };
  constexpr Case kCases[] = {{14, 16, 64, 64}, {15, 16, 64, 48}, {16, 16, 64, 48}, {15, 16, 0, 0xFFFFFFF0}};
  for (const Case& c : kCases) {
    for (const u32 number : {225u, 226u, 227u}) {
      MachineIrFixture fixture;
      const SCPeepholePattern& pattern = PatternProgram::FindPattern(fixture.compiler, number);
      const std::map<u32, u64> fields = {{*PatternProgram::FieldKeyOf(pattern, "l", "offset"), c.loadOffset},
                                         {*PatternProgram::FieldKeyOf(pattern, "r", "offset"), c.storeOffset}};
      PatternProgram program(c.generation, number, {}, fields, /*flattensLaneIfs=*/true);
      ASSERT_EQ(program.ApplyPattern(), 1u) << "pattern " << number;
      const auto& insts = program.p.entry->Insts();
      const auto add = std::ranges::find_if(insts, [](const SCMachineInst* inst) {
        return inst->Is(MachineOp::SAddI32) && inst->GetDstKind() == OperandKind::VirtualM0;
      });
      ASSERT_NE(add, insts.end()) << "pattern " << number;
      EXPECT_EQ((*add)->GetSrc(1)->Imm32(), c.m0Offset) << "pattern " << number << " on " << c.generation;
    }
  }
}

// M0 takes the base from the first lane, so a base that differs between lanes stays in the store's address.
TEST(PatternRules, LoadsIntoLdsNeedTheSameBaseInEveryLane) {
  for (const u32 number : {225u, 227u}) {
    PatternProgram program(14, number, {}, {}, /*flattensLaneIfs=*/true);
    const auto& insts = program.p.entry->Insts();
    const MachineOp opcode = number == 225 ? MachineOp::VAddU32 : MachineOp::VMadU32U24;
    const auto address = std::ranges::find_if(insts, [&](const SCMachineInst* inst) { return inst->Is(opcode); });
    ASSERT_NE(address, insts.end()) << "pattern " << number;
    program.p.x.StoreIn(*address, number == 225 ? 0 : 2);
    EXPECT_EQ(program.ApplyPattern(), 0u) << "pattern " << number;
  }
}

// Only a base that an instruction defines is known to be the same in every lane: one that nothing defines stays in the
// store's address, of either register file.
TEST(PatternRules, LoadsIntoLdsTakeNoBaseThatNothingDefines) {
  for (const u32 number : {225u, 227u}) {
    for (const OperandKind kind : {OperandKind::Sgpr, OperandKind::Vgpr}) {
      PatternProgram program(14, number, {}, {}, /*flattensLaneIfs=*/true);
      SCMachineOperand undefined{.kind = kind, .size = 4, .reg = 7};
      const MachineOp opcode = number == 225 ? MachineOp::VAddU32 : MachineOp::VMadU32U24;
      SCMachineInst* const address = FindInst(program, opcode);
      ASSERT_NE(address, nullptr) << "pattern " << number;
      address->SetSrc(number == 225 ? 0 : 2, &undefined);
      EXPECT_EQ(program.ApplyPattern(), 0u) << "pattern " << number << ", register kind " << u32(kind);
    }
  }
}

// The three-operand form treats denormals as both of the instructions that it replaces allow, and is not made where
// they allow nothing in common.
TEST(PatternRules, FusedMinMaxTakesTheSharedDenormMode) {
  using enum DenormMode;
  const struct {
    DenormMode inner, outer;
    std::optional<DenormMode> fused;
  } kCases[] = {
      {FlushDstAnySrc, AnyDstFlushSrc, Flush},
      {FlushDstAnySrc, KeepDstAnySrc, std::nullopt},
      {Any, KeepDstFlushSrc, KeepDstFlushSrc},
      {Unset, Unset, Unset},
      {Unset, Flush, std::nullopt},
  };
  for (const auto& c : kCases) {
    PatternProgram program(14, 418, {}, {}, /*flattensLaneIfs=*/true);
    std::vector<SCMachineInstValu*> maxima;
    for (SCMachineInst* inst : program.p.entry->Insts()) {
      if (inst->Is(MachineOp::VMaxF32)) maxima.push_back(inst->AsValu());
    }
    ASSERT_EQ(maxima.size(), 2u);
    maxima[0]->denormMode = c.inner;
    maxima[1]->denormMode = c.outer;
    EXPECT_EQ(program.ApplyPattern() != 0, c.fused.has_value()) << u32(c.inner) << ", " << u32(c.outer);
    const SCMachineInst* const fused = FindInst(program, MachineOp::VMax3F32);
    if (c.fused && fused) {
      EXPECT_EQ(fused->AsValu()->denormMode, *c.fused) << u32(c.inner) << ", " << u32(c.outer);
    }
  }
}

// The half-precision medians let the 16-bit mode differ from the pattern's, but not between the two instructions.
TEST(PatternRules, HalfMediansKeepOneHalfResultMode) {
  for (const u32 number : {431u, 438u}) {
    for (const bool sameMode : {true, false}) {
      MachineIrFixture fixture;
      const SCPeepholePattern& pattern = PatternProgram::FindPattern(fixture.compiler, number);
      const u64 lower = 0xBC00, upper = 0x3C00;  // -1.0 and 1.0
      const std::map<u32, u64> immediates = {
          {PatternOperandOf(pattern.FindName("c1")->operand)->id, number == 431 ? lower : upper},
          {PatternOperandOf(pattern.FindName("c2")->operand)->id, number == 431 ? upper : lower}};
      PatternProgram program(kEveryOpcodeGeneration, number, {}, immediates, /*flattensLaneIfs=*/true);
      const MachineOp outer = number == 431 ? MachineOp::VMinF16 : MachineOp::VMaxF16;
      SCMachineInstValu* const root = FindInst(program, outer)->AsValu();
      const HalfResultMode mode = sameMode ? root->halfResultMode : HalfResultMode::ClampOverflow;
      for (SCMachineInst* inst : program.p.entry->Insts()) {
        if (inst->Is(MachineOp::VMinF16, MachineOp::VMaxF16)) inst->AsValu()->halfResultMode = mode;
      }
      if (!sameMode) root->halfResultMode = HalfResultMode::OverflowToInfinity;
      EXPECT_EQ(program.ApplyPattern() != 0, sameMode) << "pattern " << number;
      if (const SCMachineInst* const median = FindInst(program, MachineOp::VMed3F16)) {
        EXPECT_EQ(median->AsValu()->halfResultMode, mode) << "pattern " << number;
      }
    }
  }
}

// Folds that change some float results are refused unless float results may change: a product by a select of 0.0,
// which is -0.0 or a NaN where the select gives +0.0; a minimum or maximum of one value, which flushes the denormals
// that a move of it with its sign modifiers keeps; 0.0 - 0.0, which is +0.0 where -0.0 is not; and the legacy minimum
// and maximum, which keep a NaN or a -0.0 where the median or the clamp would not.
TEST(PatternRules, FoldsThatChangeFloatResultsNeedRelaxedFloats) {
  const struct {
    u32 number;
    u64 c1, c2;  // For the medians, in the order that each wants.
  } kCases[] = {{135},
                {136},
                {137},
                {370},
                {371},
                {372},
                {373},
                {374},
                {375},
                {376},
                {377},
                {378},
                {439, 0x3F800000, 0},
                {440, 0, 0x3F800000},
                {441},
                {442},
                {443}};
  for (const auto& c : kCases) {
    MachineIrFixture fixture;
    const SCPeepholePattern& pattern = PatternProgram::FindPattern(fixture.compiler, c.number);
    std::map<u32, u64> immediates;
    for (const auto& [name, value] : {std::pair{"c1", c.c1}, std::pair{"c2", c.c2}}) {
      if (const SCPatternName* const named = pattern.FindName(name))
        immediates[PatternOperandOf(named->operand)->id] = value;
    }
    for (const bool relaxed : {false, true}) {
      PatternProgram program(14, c.number, {}, immediates, /*flattensLaneIfs=*/true);
      if (!relaxed) program.p.compiler->Options().Clear(Option::NonIeeeMath);
      EXPECT_EQ(program.ApplyPattern() != 0, relaxed) << "pattern " << c.number << (relaxed ? " relaxed" : " exact");
    }
  }
}

// Under exact floats a mode that keeps denormals does not make a product by a select exact: 0.0 times an infinity or a
// NaN is a NaN and 0.0 times a negative value is -0.0, where the select gives +0.0; and the legacy multiply makes +0.0
// of 1.0 times -0.0. Whatever the rules do there, the program gives the results it gave.
TEST(PatternRules, ProductsBySelectsKeepTheirResultsUnderExactFloatsWhateverTheFloatMode) {
  constexpr u32 kLegacy = 1;
  const struct {
    u32 number, alternative;
  } kCases[] = {{135, 0}, {135, kLegacy}, {136, 0},       {136, kLegacy},
                {137, 0}, {137, kLegacy}, {138, kLegacy}, {139, kLegacy}};
  constexpr u64 kEdges[] = {0, 0xFFFFFFFF, 0x80000000, 0x3F800000, 0xBF800000, 0x7F800000, 0xFF800000, 0x00000001};
  // The select masks are scalar inputs, which lane 0 gives: the first has the lower half of the lanes, the second every
  // other four. Every lane reads one of the edges as its vector inputs.
  std::vector<Inputs> lanes;
  for (u32 lane = 0; lane < gpu::kWaveSize; ++lane) {
    lanes.push_back({kEdges[lane % 8], kEdges[lane / 8 % 8], kEdges[(lane + lane / 8) % 8]});
  }
  lanes[0][0] = 0x00000000'FFFFFFFF;
  lanes[0][1] = 0x0F0F0F0F'0F0F0F0F;
  for (const auto& c : kCases) {
    for (const DenormMode mode :
         {DenormMode::Keep, DenormMode::Any, DenormMode::KeepDstAnySrc, DenormMode::AnyDstKeepSrc}) {
      const PatternVariant variant{.alternative = c.alternative, .denormMode = mode};
      PatternProgram after(14, c.number, variant, {}, /*flattensLaneIfs=*/true);
      PatternProgram before(14, c.number, variant, {}, /*flattensLaneIfs=*/false);
      after.p.compiler->Options().Clear(Option::NonIeeeMath);
      before.p.compiler->Options().Clear(Option::NonIeeeMath);
      after.ApplyPattern();
      for (size_t first = 0; first < lanes.size(); first += gpu::kWaveSize) {
        const auto wave = std::span(lanes).subspan(first, std::min<size_t>(gpu::kWaveSize, lanes.size() - first));
        const PatternRun expected = before.Run(wave), actual = after.Run(wave);
        ASSERT_EQ(expected.failure, "");
        ASSERT_EQ(actual.failure, "");
        for (u32 lane = 0; lane < wave.size(); ++lane) {
          const u32 want = expected.outputs[lane], got = actual.outputs[lane];
          const bool bothNaN = std::isnan(std::bit_cast<float>(want)) && std::isnan(std::bit_cast<float>(got));
          EXPECT_TRUE(want == got || bothNaN)
              << "pattern " << c.number << ", alternative " << c.alternative << ", float mode " << u32(mode)
              << ", inputs " << std::hex << wave[lane][0] << ", " << wave[lane][1] << ", " << wave[lane][2] << ": "
              << got << ", not " << want;
        }
      }
    }
  }
}

// --- Ifs whose lanes all go one way. ---

using MaskMaker = SCMachineInst* (*)(LoweredProgram& p, MachineBuilder& b);

// The wave branch must keep the compare's handling of denormals.
constexpr DenormMode kCompareDenormMode = DenormMode::KeepDstFlushSrc;

// Runs only `number` of the library over the program, and gives how many times it rewrote.
u32 AppliedCountOf(LoweredProgram& p, u32 number) {
  u32 applied = 0;
  EXPECT_EQ(p.compiler->Try([&] {
    SCPatternMatcherPass matcher(p.compiler);
    matcher.RestrictTo(number);
    matcher.Run();
    applied = matcher.AppliedCount();
  }),
            SCError::None)
      << p.compiler->LastFailure();
  return applied;
}

// Whether only `number` of the library rewrote anything in the program.
bool AppliesOnly(LoweredProgram& p, u32 number) { return AppliedCountOf(p, number) != 0; }

// A widened half times a single-precision value becomes a mixed multiply-add whose zero addend keeps the sign of a
// zero product in each rounding mode: +0.0 toward -infinity, where zeros of opposite signs sum to -0, and -0.0 in the
// others, where they sum to +0.
TEST(PatternRules, WidenedHalfProductsKeepTheSignOfZeroInEveryRoundingMode) {
  using enum MachineOp;
  constexpr u64 kHalves[] = {0x0000, 0x8000, 0x3C00, 0xB800};
  constexpr u64 kSingles[] = {0x00000000, 0x80000000, 0x3F800000, 0xC0400000};
  std::vector<Inputs> lanes;
  for (const u64 half : kHalves) {
    for (const u64 single : kSingles) lanes.push_back({half, single, 0});
  }
  for (const RoundMode round : {RoundMode::NearestEven, RoundMode::Up, RoundMode::Down, RoundMode::TowardZero}) {
    const std::string what = "rounding mode " + std::to_string(u32(round));
    std::vector<u32> results[2];
    for (const bool rewrite : {false, true}) {
      LoweredProgram p(kEveryOpcodeGeneration);
      p.compiler->Options().Clear(Option::Peephole);
      SCMachineInstValu& widen = *p.b.Emit(VCvtF32F16, p.x)->AsValu();
      SCMachineInstValu& product = *p.b.Emit(VMulF32, &widen, p.y)->AsValu();
      widen.roundMode = product.roundMode = round;
      p.Output(&product);
      if (rewrite) {
        ASSERT_TRUE(AppliesOnly(p, 619)) << what;
        const auto mix =
            std::ranges::find_if(p.entry->Insts(), [](const SCMachineInst* inst) { return inst->Is(VMadMixF32); });
        ASSERT_NE(mix, p.entry->Insts().end()) << what;
        EXPECT_EQ((*mix)->GetSrc(2)->Imm32(), round == RoundMode::Down ? 0u : 0x80000000u) << what;
      }
      ASSERT_NO_FATAL_FAILURE(p.Execute(lanes)) << what;
      for (u32 lane = 0; lane < lanes.size(); ++lane) results[rewrite].push_back(p.Result(0, lane));
    }
    EXPECT_EQ(results[true], results[false]) << what;
  }
}

// A merge of the low dword of a register and the high dword of a 64-bit move of that register is the move, also where
// it takes only the first bytes of either dword: a merge copies whole dwords, so a part that begins a dword brings the
// bytes beside it as the move does. The register is read from its first dword and from its second. A merge of the
// move's low dword, or of a dword of the register that the move does not begin with, stays.
TEST(PatternRules, AMergeOfTheHalvesOfAMoveIsTheMoveWhereItsPartsBeginDwords) {
  struct Case {
    u16 offset, lowBytes, moveOffset, highOffset, highBytes;
    bool applies;
  };
  constexpr Case kCases[] = {
      {0, 4, 0, 4, 4, true},  {0, 1, 0, 4, 4, true},  {0, 2, 0, 4, 4, true},  {0, 3, 0, 4, 4, true},
      {0, 4, 0, 4, 2, true},  {0, 4, 0, 4, 1, true},  {4, 4, 4, 4, 4, true},  {4, 1, 4, 4, 1, true},
      {0, 4, 0, 0, 4, false}, {0, 4, 0, 0, 2, false}, {0, 4, 4, 4, 4, false}, {4, 4, 0, 4, 4, false},
  };
  std::vector<Inputs> lanes;
  for (u64 i = 0; i < gpu::kWaveSize; ++i) lanes.push_back({i * 0x9E3779B97F4A7C15, ~i * 0xC2B2AE3D27D4EB4F, 0});
  for (const Case& c : kCases) {
    const std::string what = "a part of " + std::to_string(c.lowBytes) + " bytes from byte " +
                             std::to_string(c.offset) + ", the move's from byte " + std::to_string(c.moveOffset) +
                             ", a part of " + std::to_string(c.highBytes) + " bytes of its result from byte " +
                             std::to_string(c.highOffset);
    std::vector<u32> results[2];
    for (const bool rewrite : {false, true}) {
      LoweredProgram p(kEveryOpcodeGeneration);
      p.compiler->Options().Clear(Option::Peephole);
      SCMachineInst* const wide = p.b.EmitTo(MachineReg::NewVgpr(16), MachineOp::Merge, p.vectors[0], p.vectors[1]);
      SCMachineInst* const move = p.b.Emit(MachineOp::VMovB64, Part(wide, c.moveOffset, 8));
      const u32 merged = p.Output(p.b.EmitTo(MachineReg::NewVgpr(8), MachineOp::Merge, Part(wide, c.offset, c.lowBytes),
                                             Part(move, c.highOffset, c.highBytes)));
      if (rewrite) {
        ASSERT_EQ(AppliesOnly(p, 260), c.applies) << what;
      }
      ASSERT_NO_FATAL_FAILURE(p.Execute(lanes)) << what;
      for (u32 lane = 0; lane < lanes.size(); ++lane) {
        for (const u32 dword : {merged, merged + 1}) results[rewrite].push_back(p.Result(dword, lane));
      }
    }
    EXPECT_EQ(results[true], results[false]) << what;
  }
}

// A move with a negate or an absolute value is a float operation of its own width, which flushes and quiets what that
// width has to flush or quiet: a merge of a dword and a modified move of the next one, or of the high dword of a
// modified 64-bit move, is no 64-bit move. The lanes hold singles and doubles that either width would change.
TEST(PatternRules, AMergeOfAModifiedMoveStaysAMerge) {
  constexpr u64 kValues[] = {0x7F800001'00000000, 0x00000001'00000000, 0x3FF00000'00000000,
                             0x7FF00000'00000001, 0x000FFFFF'FFFFFFFF, 0x80000000'00000000};
  std::vector<Inputs> lanes;
  for (const u64 value : kValues) lanes.push_back({value, 0, 0});
  enum class Modifier { None, Neg, Abs };
  for (const u32 number : {259u, 260u}) {
    for (const Modifier modifier : {Modifier::None, Modifier::Neg, Modifier::Abs}) {
      const std::string what = "pattern " + std::to_string(number) + ", modifier " + std::to_string(int(modifier));
      std::vector<u32> results[2];
      for (const bool rewrite : {false, true}) {
        LoweredProgram p(kEveryOpcodeGeneration);
        p.compiler->Options().Clear(Option::Peephole);
        SCMachineInst* const wide = p.vectors[0];
        SCMachineInst* const move =
            number == 259 ? p.b.Emit(MachineOp::VMovB32, Part(wide, 4, 4)) : p.b.Emit(MachineOp::VMovB64, wide);
        move->AsValu()->SetSrcNeg(0, modifier == Modifier::Neg);
        move->AsValu()->SetSrcAbs(0, modifier == Modifier::Abs);
        const u32 merged = p.Output(p.b.EmitTo(MachineReg::NewVgpr(8), MachineOp::Merge, Part(wide, 0, 4),
                                               Part(move, number == 259 ? 0 : 4, 4)));
        if (rewrite) {
          ASSERT_EQ(AppliesOnly(p, number), modifier == Modifier::None) << what;
        }
        ASSERT_NO_FATAL_FAILURE(p.Execute(lanes)) << what;
        for (u32 lane = 0; lane < lanes.size(); ++lane) results[rewrite].push_back(p.Result(merged + 1, lane));
      }
      EXPECT_EQ(results[true], results[false]) << what;
    }
  }
}

// A shader that lets the results of its instructions that are not marked precise differ lets the products by selects
// fold where the multiply is not marked; a marked multiply stays, and so does a marked select, which the rules do not
// match.
TEST(PatternRules, ProductsBySelectsFollowThePreciseMarksOfTheShader) {
  constexpr u32 kOne = 0x3F800000;
  const struct {
    u32 number;
    bool preciseSelect, preciseProduct, fires;
  } kCases[] = {{135, false, false, true}, {135, false, true, false}, {135, true, false, false},
                {136, false, false, true}, {136, false, true, false}, {136, true, false, false},
                {137, false, false, true}, {137, false, true, false}};
  for (const auto& c : kCases) {
    LoweredProgram p(14);
    p.builder.restrictsRewrites = true;
    SCMachineInst* const mask = p.b.Compare(VCmpU32, SCCompareCond::Lt, p.x, Lo(p.scalars[0]));
    const bool onesFirst = c.number == 137;
    SCMachineInst* const select = p.b.Emit(VCndmaskB32, mask, onesFirst ? kOne : 0u, onesFirst ? 0u : kOne);
    select->AsValu()->precise = c.preciseSelect;
    MachineSrc factor = p.y;
    if (c.number == 135) {
      SCMachineInst* const other = p.b.Compare(VCmpU32, SCCompareCond::Gt, p.y, Lo(p.scalars[1]));
      factor = p.b.Emit(VCndmaskB32, other, 0u, p.x);
    }
    SCMachineInst* const product = p.b.Emit(VMulF32, select, factor);
    product->AsValu()->precise = c.preciseProduct;
    p.Output(product);
    EXPECT_EQ(AppliedCountOf(p, c.number) != 0, c.fires)
        << "pattern " << c.number << ", precise select " << c.preciseSelect << ", precise product " << c.preciseProduct;
  }
}

SCMachineInst* FloatCompareOfScalars(LoweredProgram& p, MachineBuilder& b) {
  SCMachineInst* const compare = b.Compare(VCmpF32, SCCompareCond::Lt, Lo(p.scalars[0]), Lo(p.scalars[1]));
  compare->AsValu()->denormMode = kCompareDenormMode;
  return compare;
}
SCMachineInst* SignedCompareOfScalars(LoweredProgram& p, MachineBuilder& b) {
  return b.Compare(VCmpI32, SCCompareCond::Gt, Lo(p.scalars[0]), Lo(p.scalars[1]));
}
SCMachineInst* WideCompareOfScalars(LoweredProgram& p, MachineBuilder& b) {
  return b.Compare(VCmpU64, SCCompareCond::Eq, p.scalars[0], p.scalars[1]);
}
SCMachineInst* CompareOfLanes(LoweredProgram& p, MachineBuilder& b) {
  return b.Compare(VCmpU32, SCCompareCond::Lt, p.x, p.y);
}
SCMachineInst* AndOfUniformCompares(LoweredProgram& p, MachineBuilder& b) {
  return b.EmitMask(SAndB64, SignedCompareOfScalars(p, b),
                    b.Compare(VCmpU32, SCCompareCond::Ne, Lo(p.scalars[0]), Hi(p.scalars[1])));
}
// Sets the bits of the lanes that are off.
SCMachineInst* NotOfUniformCompare(LoweredProgram& p, MachineBuilder& b) {
  return b.EmitMask(SNotB64, SignedCompareOfScalars(p, b));
}

// The carry rules take an add-with-carry with or without its carry-out, which they neither read nor define; a subtract
// from the select, and a select of an increment of another value, are not theirs.
TEST(PatternRules, SelectsBecomeCarryOperationsOnlyOfTheirOwnValues) {
  using Build = void (*)(LoweredProgram & p);
  const struct {
    std::string_view name;
    std::vector<u32> numbers;
    Build build;
    bool fires;
  } kCases[] = {
      {"a select of b - 1 and an add-with-carry of b without its carry-out",
       {124},
       [](LoweredProgram& p) {
         SCMachineInst* const c = CompareOfLanes(p, p.b);
         SCMachineInst* const m = p.b.EmitMask(SAndB64, c, SignedCompareOfScalars(p, p.b));
         SCMachineInst* const d = p.b.Emit(VAddcCoU32, p.x, 0u, m);
         SCMachineInst* const e = p.b.Emit(VAddU32, p.x, 0xFFFFFFFFu);
         p.Output(p.b.Emit(VCndmaskB32, c, e, d));
       },
       true},
      {"the select minus a",
       {116, 117, 118, 119},
       [](LoweredProgram& p) {
         SCMachineInst* const t = p.b.Emit(VCndmaskB32, CompareOfLanes(p, p.b), 0u, 1u);
         p.Output(p.b.Emit(VSubU32, t, p.x));
       },
       false},
      {"a select of b + 1 and another value",
       {120, 121},
       [](LoweredProgram& p) {
         SCMachineInst* const t = p.b.Emit(VAddU32, p.y, 1u);
         p.Output(p.b.Emit(VCndmaskB32, CompareOfLanes(p, p.b), t, p.x));
         p.Output(p.b.Emit(VCndmaskB32, SignedCompareOfScalars(p, p.b), p.x, t));
       },
       false},
  };
  for (const auto& c : kCases) {
    for (const u32 number : c.numbers) {
      LoweredProgram p(14);
      c.build(p);
      EXPECT_EQ(AppliesOnly(p, number), c.fires) << "pattern " << number << ": " << c.name;
    }
  }
}

// A compare that turns a value into a lane mask is read as a whole mask, and writes no bit of a lane that is off; the
// masks of the selects that feed it may have such bits. Where they do, the and of those masks, or all ones, would
// count lanes that the compare did not, so no rule turns such a compare into lane-mask operations. The same compare
// without the mark is theirs.
TEST(PatternRules, MasksMadeOfValuesKeepTheBitsOfTheLanesThatAreOff) {
  for (const u32 number : {31u, 33u, 35u}) {
    for (const bool madeOfValue : {false, true}) {
      u32 counts[2] = {}, applied = 0;
      for (const bool rewrite : {false, true}) {
        LoweredProgram p(14);
        p.compiler->Options().Clear(Option::Peephole);
        SCMachineInst* compared = p.b.Emit(VCndmaskB32, p.scalars[0], number == 31 ? 2u : 0u, 1u);
        if (number == 33) compared = p.b.Emit(VCndmaskB32, p.scalars[1], 0u, compared);
        if (number == 35) compared = p.b.Emit(VCndmaskB32, p.scalars[1], compared, 0u);
        SCMachineInst* const mask = p.b.Compare(VCmpU32, SCCompareCond::Ne, compared, 0u);
        if (madeOfValue) mask->flags.Set(MachineInstFlag::MaskFromValue);
        p.Output(p.b.Emit(VMovB32, p.b.Emit(SBcnt1I32B64, mask)));
        if (rewrite) applied = AppliedCountOf(p, number);
        // Every bit of the select masks is set (35 reads the second inverted), only some of the exec mask.
        const Inputs lanes[] = {{~u64{0}, number == 35 ? 0 : ~u64{0}, 0}};
        const u64 someLanes = 0x00FF00FF'0000FFF0;
        ASSERT_NO_FATAL_FAILURE(p.Execute(lanes, {}, someLanes));
        counts[rewrite] = p.Result(0, 4);
      }
      EXPECT_EQ(applied != 0, !madeOfValue) << "pattern " << number << (madeOfValue ? ", made of a value" : "");
      if (madeOfValue) {
        EXPECT_EQ(counts[1], counts[0]) << "pattern " << number;
      }
    }
  }
}

// A compare of two selects is an operation of their masks only in the lanes that are on: the operation sets bits of
// lanes that are off where the compare clears them. So a compare whose bits are read as a value, as a ballot reads
// them, stays; one that only guards lanes becomes the operation. Each mask input is tried all set and all clear.
TEST(PatternRules, ComparesOfSelectPairsKeepTheBitsOfTheLanesThatAreOff) {
  const struct {
    u32 number;
    u32 a0, a1, b0, b1;  // x = c0 ? a1 : a0, y = c1 ? b1 : b0, and the compare is x == y.
  } cases[] = {
      {42, 0, 1, 0, 1}, {42, 0, 1, 2, 1}, {42, 0, 1, 0, 2}, {43, 0, 1, 2, 0}, {44, 0, 0, 1, 1},
      {45, 0, 0, 0, 0}, {46, 0, 1, 1, 1}, {47, 0, 0, 1, 0}, {48, 0, 1, 0, 0}, {49, 0, 0, 0, 1},
  };
  const u64 someLanes = 0x00FF00FF'0000FFF0;
  for (const auto& c : cases) {
    for (const bool madeOfValue : {false, true}) {
      for (const u64 c0 : {~u64{0}, u64{0}}) {
        for (const u64 c1 : {~u64{0}, u64{0}}) {
          u32 counts[2] = {}, applied = 0;
          for (const bool rewrite : {false, true}) {
            LoweredProgram p(14);
            p.compiler->Options().Clear(Option::Peephole);
            SCMachineInst* const x = p.b.Emit(VCndmaskB32, p.scalars[0], c.a0, c.a1);
            SCMachineInst* const y = p.b.Emit(VCndmaskB32, p.scalars[1], c.b0, c.b1);
            SCMachineInst* const mask = p.b.Compare(VCmpU32, SCCompareCond::Eq, x, y);
            if (madeOfValue) mask->flags.Set(MachineInstFlag::MaskFromValue);
            p.Output(p.b.Emit(VMovB32, p.b.Emit(SBcnt1I32B64, mask)));
            if (rewrite) applied = AppliedCountOf(p, c.number);
            const Inputs lanes[] = {{c0, c1, 0}};
            ASSERT_NO_FATAL_FAILURE(p.Execute(lanes, {}, someLanes));
            counts[rewrite] = p.Result(0, 4);
          }
          SCOPED_TRACE(testing::Message() << "pattern " << c.number << (madeOfValue ? ", made of a value" : "")
                                          << ", masks " << std::hex << c0 << " " << c1);
          // Only the zero of a compare that is never true agrees with it in the lanes that are off.
          const bool exactInEveryLane = c.number == 44;
          EXPECT_EQ(applied != 0, !madeOfValue || exactInEveryLane);
          if (madeOfValue) {
            EXPECT_EQ(counts[1], counts[0]);
          }
        }
      }
    }
  }
}

// The multiplies of selects take only their own shapes: a product guarded by a test of its other factor against zero
// that differs, a scalar product, selects of the constants in the other order or of -0.0, and a multiply with a clamp
// or an output scale stay.
TEST(PatternRules, MultipliesOfSelectsTakeOnlyTheirOwnShapes) {
  static constexpr u32 kOne = 0x3F800000, kMinusZero = 0x80000000;
  using Build = SCMachineInst* (*)(LoweredProgram & p);
  const struct {
    std::string_view name;
    std::vector<u32> numbers;
    Build build;
    bool fires;
  } kCases[] = {
      {"a * (a != 0 ? x : y)",
       {130},
       [](LoweredProgram& p) {
         SCMachineInst* const t = p.b.Emit(VCndmaskB32, p.b.Compare(VCmpI32, SCCompareCond::Ne, p.x, 0u), p.y, p.z);
         return p.b.Emit(VMulLoI32, t, p.x);
       },
       true},
      {"a * (a == 0 ? x : y)",
       {130},
       [](LoweredProgram& p) {
         SCMachineInst* const t = p.b.Emit(VCndmaskB32, p.b.Compare(VCmpI32, SCCompareCond::Eq, p.x, 0u), p.y, p.z);
         return p.b.Emit(VMulLoI32, p.x, t);
       },
       false},
      {"a * (a != 1 ? x : y)",
       {131},
       [](LoweredProgram& p) {
         SCMachineInst* const t = p.b.Emit(VCndmaskB32, p.b.Compare(VCmpU32, SCCompareCond::Ne, p.x, 1u), p.y, p.z);
         return p.b.Emit(VMulLoU32, p.x, t);
       },
       false},
      {"a * (b != 0 ? x : y)",
       {132},
       [](LoweredProgram& p) {
         SCMachineInst* const t = p.b.Emit(VCndmaskB32, p.b.Compare(VCmpI32, SCCompareCond::Ne, p.y, 0u), p.y, p.z);
         return p.b.Emit(VMulI32I24, p.x, t);
       },
       false},
      {"a scalar product",
       {130, 131},
       [](LoweredProgram& p) {
         const MachineSrc a = Lo(p.scalars[0]);
         SCMachineInst* const t = p.b.Emit(VCndmaskB32, p.b.Compare(VCmpI32, SCCompareCond::Ne, a, 0u), p.y, p.z);
         return p.b.Emit(VMovB32, p.b.Emit(SMulI32, a, t));
       },
       false},
      {"(c1 ? 0.0 : 1.0) * (c2 ? 1.0 : 0.0)",
       {134, 135},
       [](LoweredProgram& p) {
         SCMachineInst* const s = p.b.Emit(VCndmaskB32, CompareOfLanes(p, p.b), kOne, 0u);
         SCMachineInst* const t = p.b.Emit(VCndmaskB32, SignedCompareOfScalars(p, p.b), 0u, kOne);
         return p.b.Emit(VMulF32, s, t);
       },
       false},
      {"(c ? 1.0 : -0.0) * b",
       {136},
       [](LoweredProgram& p) {
         return p.b.Emit(VMulF32, p.b.Emit(VCndmaskB32, CompareOfLanes(p, p.b), kMinusZero, kOne), p.z);
       },
       false},
      {"(c ? 1.0 : 0.0) * b",
       {136},
       [](LoweredProgram& p) {
         return p.b.Emit(VMulF32, p.b.Emit(VCndmaskB32, CompareOfLanes(p, p.b), 0u, kOne), p.z);
       },
       true},
      {"(c ? 1.0 : 0.0) * b, clamped",
       {136},
       [](LoweredProgram& p) {
         SCMachineInst* const product = p.b.Emit(VMulF32, p.b.Emit(VCndmaskB32, CompareOfLanes(p, p.b), 0u, kOne), p.z);
         product->AsValu()->clamp = true;
         return product;
       },
       false},
      {"(c ? 0.0 : 1.0) * b, doubled",
       {137},
       [](LoweredProgram& p) {
         SCMachineInst* const product = p.b.Emit(VMulF32, p.b.Emit(VCndmaskB32, CompareOfLanes(p, p.b), kOne, 0u), p.z);
         product->AsValu()->omod = OutputModifier::Times2;
         return product;
       },
       false},
  };
  for (const auto& c : kCases) {
    for (const u32 number : c.numbers) {
      LoweredProgram p(14);
      p.compiler->Options().Set(Option::NonIeeeMath);
      p.Output(c.build(p));
      EXPECT_EQ(AppliesOnly(p, number), c.fires) << "pattern " << number << ": " << c.name;
    }
  }
}

struct UniformIfCase {
  u32 number;
  MaskMaker mask;
  MachineOp branch;
  bool fires;
  MachineOp wave = MachineOp::None;  // The branch that the rewrite makes, with its condition.
  SCCompareCond condition = SCCompareCond::False;
  bool laneMaskHint = false;
};

// A value that the then arm makes, and 0 in lanes that do not take it.
struct UniformIfProgram {
  UniformIfProgram(const UniformIfCase& c, bool rewrite) : p(14) {
    p.compiler->Options().Clear(Option::Peephole);
    SCMachineInst* const result = p.b.Emit(VMovB32, 0u);
    MachineBuilder before = MachineBuilder::Before(result);
    SCMachineInst* const mask = c.mask(p, before);
    p.MoveFromBranch(
        result, mask, [&](MachineBuilder& arm) { return arm.Emit(VAddU32, p.x, 7u); }, 0u);
    header = mask->Block()->succs[0];
    header->GetLastInst()->SetOpcode(c.branch);
    header->region->As<SCIfRegion>()->flatten = c.laneMaskHint;
    p.b = MachineBuilder::AtEnd(result->Block());
    p.Output(result);
    if (!rewrite) return;
    applied = AppliedCountOf(p, c.number);
  }

  LoweredProgram p;
  SCMachineBlock* header = nullptr;
  u32 applied = 0;
};

// Lane 0 gives the scalar inputs: each makes the compares go one way or the other.
constexpr Inputs kUniformIfInputs[] = {
    {0, 1, 0}, {1, 0, 0}, {5, 5, 0}, {0x80000000, 1, 0}, {0xBF800000, 0x3F800000, 0}, {0x7FC00000, 0, 0}};
constexpr u64 kAllLanes = ~u64{0}, kSomeLanes = 0x00FF00FF'0000FFF0;

TEST(PatternRules, UniformIfsBecomeWaveBranches) {
  const UniformIfCase kCases[] = {
      {497, FloatCompareOfScalars, IfThBit1, true, IfWvF32, SCCompareCond::Lt},
      {498, FloatCompareOfScalars, IfThBit0, true, IfWvF32, SCCompareCond::Nlt},
      {498, SignedCompareOfScalars, IfThBit0, true, IfWvI32, SCCompareCond::Le},
      {498, WideCompareOfScalars, IfThBit0, true, IfWvU64, SCCompareCond::Ne},
      {497, CompareOfLanes, IfThBit1, false},
      {497, SignedCompareOfScalars, IfThBit1, false, None, SCCompareCond::False, /*laneMaskHint=*/true},
      {499, AndOfUniformCompares, IfThBit1, true, IfWvVccnz},
      {499, AndOfUniformCompares, IfThBit0, true, IfWvVccz},
      {499, CompareOfLanes, IfThBit0, false},
      // A wave branch would see the bits of the lanes that are off.
      {499, NotOfUniformCompare, IfThBit1, false},
      {499, NotOfUniformCompare, IfThBit0, false},
      {499, AndOfUniformCompares, IfThBit1, false, None, SCCompareCond::False, /*laneMaskHint=*/true},
  };
  for (const UniformIfCase& c : kCases) {
    UniformIfProgram before(c, false), after(c, true);
    const std::string what = "pattern " + std::to_string(c.number) + " on " + std::string(InfoOf(c.branch).name);
    ASSERT_EQ(after.applied != 0, c.fires) << what;
    if (!c.fires) continue;
    SCMachineInst* const branch = after.header->GetLastInst();
    EXPECT_EQ(branch->Opcode(), c.wave) << what;
    if (c.condition != SCCompareCond::False) {
      EXPECT_EQ(branch->GetCondition(), c.condition) << what;
      if (c.mask == FloatCompareOfScalars) {
        EXPECT_EQ(branch->AsControl()->denormMode, kCompareDenormMode) << what;
      }
    }
    for (const u64 exec : {kAllLanes, kSomeLanes}) {
      for (const Inputs& inputs : kUniformIfInputs) {
        const Inputs lanes[] = {inputs};
        before.p.Execute(lanes, {}, exec);
        after.p.Execute(lanes, {}, exec);
        ASSERT_EQ(after.p.results, before.p.results)
            << what << ", exec " << std::hex << exec << ", inputs " << inputs[0] << ", " << inputs[1];
      }
    }
  }
}

// A compare and a select become a scalar compare-select only when every value that they read is the same in all lanes.
TEST(PatternRules, ScalarCompareSelectsNeedEveryInputScalar) {
  struct Case {
    u32 number;
    SCCompareCond condition;
    bool vectorCompared, vectorSelected, fires;
  };
  const Case kCases[] = {
      {500, SCCompareCond::Ge, false, false, true}, {500, SCCompareCond::Ge, true, false, false},
      {500, SCCompareCond::Ge, false, true, false}, {500, SCCompareCond::Ne, false, false, false},
      {501, SCCompareCond::Ne, false, false, true}, {501, SCCompareCond::Ne, true, false, false},
      {501, SCCompareCond::Ne, false, true, false},
  };
  for (const Case& c : kCases) {
    LoweredProgram p(14);
    p.compiler->Options().Clear(Option::Peephole);
    const MachineSrc a = c.vectorCompared ? p.x : Lo(p.scalars[0]);
    SCMachineInst* const mask = p.b.Compare(VCmpU32, c.condition, a, Lo(p.scalars[1]));
    const MachineSrc x = c.vectorSelected ? p.y : Lo(p.scalars[2]);
    p.Output(p.b.Emit(VCndmaskB32, mask, x, 5u));
    const u32 applied = AppliedCountOf(p, c.number);
    EXPECT_EQ(applied != 0, c.fires) << "pattern " << c.number << ", vector compared " << c.vectorCompared
                                     << ", vector selected " << c.vectorSelected;
  }
}

// A shader that allows refactoring lets the results of its instructions that are not marked precise differ, whatever
// the options of the compile; one that does not leaves that to the option. An output scale (363) is such a relaxation.
TEST(PatternRules, RelaxedRulesFollowThePreciseMarksOfTheShader) {
  struct Case {
    bool refactoringAllowed;
    bool precise;
    bool nonIeeeMath;
    bool fires;
  };
  const Case kCases[] = {
      {true, false, false, true},
      {true, true, false, false},
      {false, false, false, false},
      {false, false, true, true},
  };
  for (const Case& c : kCases) {
    LoweredProgram p(14);
    p.builder.restrictsRewrites = c.refactoringAllowed;
    if (c.nonIeeeMath) p.compiler->Options().Set(Option::NonIeeeMath);
    SCMachineInst* const product = p.b.Emit(VMulF32, p.x, 0x40000000u);  // 2.0
    product->AsValu()->precise = c.precise;
    p.Output(product);
    const u32 applied = AppliedCountOf(p, 363);
    EXPECT_EQ(applied != 0, c.fires) << "refactoring " << c.refactoringAllowed << ", precise " << c.precise
                                     << ", relaxed option " << c.nonIeeeMath;
  }
}

// A coherent load reads what other waves stored; the scalar cache may hold an older copy.
TEST(PatternRules, CoherentLoadsStayVectorLoads) {
  for (const u32 number : {202u, 203u, 204u, 209u, 210u, 215u, 217u, 218u}) {
    MachineIrFixture fixture;
    const SCPeepholePattern& pattern = PatternProgram::FindPattern(fixture.compiler, number);
    std::map<u32, u64> immediates;
    for (const u32 id : PatternProgram::ImmediateIds(pattern)) immediates[id] = 0;
    for (const bool coherent : {false, true}) {
      PatternProgram program(14, number, {}, immediates, /*flattensLaneIfs=*/true);
      for (SCMachineInst* inst : program.p.entry->Insts()) {
        if (!inst->IsLoad()) continue;
        if (auto* buffer = inst->As<SCMachineInstBuffer>()) buffer->glc = coherent;
        if (auto* flat = inst->As<SCMachineInstFlatAddress>()) flat->glc = coherent;
      }
      EXPECT_EQ(program.ApplyPattern() != 0, !coherent) << "pattern " << number << (coherent ? " with glc" : "");
    }
  }
}

// A constant part of a buffer address moves into the offset of the access whatever its glc, slc, scope and
// ordering, which the replacement keeps, as it keeps a load's tfe and an atomic's results, one or two; an access that
// indexes where the pattern's does not, a store or atomic with tfe, and a load into LDS stay as they are.
TEST(PatternRules, BufferOffsetFoldsKeepTheAttributesOfTheAccess) {
  enum class Change { None, Coherent, Tfe, Idxen, NoOffen, ToLds, OneResult };
  for (const u32 number : {166u, 167u, 168u, 169u, 173u, 174u, 175u, 176u, 177u, 178u, 179u}) {
    MachineIrFixture fixture;
    const SCPeepholePattern& pattern = PatternProgram::FindPattern(fixture.compiler, number);
    std::map<u32, u64> immediates;
    immediates[PatternOperandOf(pattern.FindName("c")->operand)->id] = 16;
    immediates[*PatternProgram::FieldKeyOf(pattern, "r", "offset")] = 4;
    const SCMachineInstBuffer& root = pattern.root->Cast<SCMachineInstBuffer>();
    const bool isLoad = pattern.root->IsLoad();
    for (const Change change : {Change::None, Change::Coherent, Change::Tfe, Change::Idxen, Change::NoOffen,
                                Change::ToLds, Change::OneResult}) {
      if (change == Change::Idxen && (root.idxen || root.addr64)) continue;
      if (change == Change::NoOffen && !(root.idxen && root.offen)) continue;
      if (change == Change::ToLds && !isLoad) continue;
      if (change == Change::OneResult && pattern.root->GetNumDsts() < 2) continue;
      SCOPED_TRACE(testing::Message() << "pattern " << number << ", change " << int(change));
      PatternProgram program(14, number, {}, immediates, /*flattensLaneIfs=*/true);
      SCMachineInst* access = nullptr;
      for (SCMachineInst* inst : program.p.entry->Insts()) {
        if (inst->Class() == pattern.root->Class()) access = inst;
      }
      ASSERT_NE(access, nullptr);
      auto& buffer = access->Cast<SCMachineInstBuffer>();
      ASSERT_EQ(access->GetNumDsts(), pattern.root->GetNumDsts());
      switch (change) {
        case Change::None: break;
        case Change::Coherent:
          buffer.glc = buffer.slc = true;
          buffer.scope = MemoryScope::Device;
          buffer.ordering = MemoryOrdering::Acquire;
          break;
        case Change::Tfe: buffer.tfe = true; break;
        case Change::Idxen: buffer.idxen = true; break;
        case Change::NoOffen: buffer.offen = false; break;
        case Change::ToLds: access->Cast<SCMachineInstBufferLoad>().toLds = true; break;
        case Change::OneResult: access->TruncateDsts(1); break;
      }
      const u32 results = access->GetNumDsts();
      const bool glc = buffer.glc, slc = buffer.slc;
      const MemoryScope scope = buffer.scope;
      const MemoryOrdering ordering = buffer.ordering;
      const bool folds = change == Change::None || change == Change::Coherent || change == Change::OneResult ||
                         (change == Change::Tfe && isLoad);
      ASSERT_EQ(program.ApplyPattern() != 0, folds);
      if (!folds) continue;
      const SCMachineInstBuffer* made = nullptr;
      for (SCMachineInst* inst : program.p.entry->Insts()) {
        if (inst->Class() == pattern.root->Class()) made = &inst->Cast<SCMachineInstBuffer>();
      }
      ASSERT_NE(made, nullptr);
      EXPECT_EQ(made->offset, 20u);
      EXPECT_EQ(made->glc, glc);
      EXPECT_EQ(made->slc, slc);
      EXPECT_EQ(made->scope, scope);
      EXPECT_EQ(made->ordering, ordering);
      EXPECT_EQ(made->tfe, change == Change::Tfe);
      EXPECT_EQ(made->GetNumDsts(), results);
    }
  }
}

// The regroupings of 64-bit address sums keep the gains that they are built with, whatever their instructions cost.
// A shifted sum regroups only where the sum is known to stay within the bits that the shift leaves: never for a loaded
// value.
TEST(PatternRules, AddressSumsRegroupWithTheirOwnGainsWhereTheSumIsBounded) {
  MachineIrFixture fixture;
  for (const auto& [number, gain] : {std::pair{170u, 2}, {171u, 2}, {172u, 1}}) {
    EXPECT_EQ(PatternProgram::FindPattern(fixture.compiler, number).cost, gain) << number;
  }
  for (const bool loaded : {false, true}) {
    LoweredProgram p(14);
    p.compiler->Options().Clear(Option::Peephole);
    using enum MachineOp;
    const MachineSrc value =
        loaded ? MachineSrc(AtByteOffset(p.b.Emit(BufferLoadDword, p.x, 0, p.Input(MachineReg::NewSgpr(16)), 0)))
               : MachineSrc(p.b.Emit(VAndB32, p.x, 0xFFu));
    SCMachineInst* const sum = p.b.Emit(VAddU32, value, 4u);
    SCMachineInst* const wide = p.b.EmitTo(MachineReg::NewVgpr(8), Merge, sum, 0u);
    SCMachineInst* const shifted = p.b.EmitTo(MachineReg::NewVgpr(8), VLshlB64, wide, 2u);
    p.Output(Lo(p.b.EmitTo(MachineReg::NewVgpr(8), VAddCoU64, p.vectors[1], shifted)));
    EXPECT_EQ(AppliedCountOf(p, 171) != 0, !loaded) << (loaded ? "a loaded value" : "a masked value");
  }
}

// A uniform load becomes a scalar load only as a plain read: a load with tfe, addr64, a format of its own or a copy
// into LDS, one that may differ between lanes, one ordered after stores, or any while loads must stay range checked,
// stays a vector load; slc does not stop it. Each rule takes its own address form, and a load with another index or
// offset register than its rule's stays. A 16-bit load needs an immediate scalar offset, and zero extends.
TEST(PatternRules, UniformLoadsBecomeScalarLoadsOnlyAsPlainReads) {
  constexpr u32 kFurtherSrc = 3;
  enum class Change {
    None,
    Slc,
    Tfe,
    Addr64,
    DataFormat,
    NumberFormat,
    ToLds,
    RangeCheck,
    LaneAddress,
    RegisterOffset,
    OrderedAfterStores,
    OtherIndexing,
    OtherOffsetting,
    SignExtending,
  };
  struct LoadCase {
    u32 number;
    u32 stride;
  };
  for (const auto& [number, stride] :
       {LoadCase{202, 0}, {203, 0}, {204, 0}, {205, 0}, {206, 16}, {209, 0}, {210, 0}, {212, 16}, {215, 0}}) {
    MachineIrFixture fixture;
    const SCPeepholePattern& pattern = PatternProgram::FindPattern(fixture.compiler, number);
    std::map<u32, u64> immediates;
    for (const u32 id : PatternProgram::ImmediateIds(pattern)) immediates[id] = 0;
    if (const std::optional<u32> key = PatternProgram::FieldKeyOf(pattern, "r", "stride")) immediates[*key] = stride;
    if (number == 205) immediates[PatternOperandOf(pattern.FindName("s")->operand)->id] = 2;
    const bool typed = number % 2 == 0 && number != 204;
    for (const Change change :
         {Change::None, Change::Slc, Change::Tfe, Change::Addr64, Change::DataFormat, Change::NumberFormat,
          Change::ToLds, Change::RangeCheck, Change::LaneAddress, Change::RegisterOffset, Change::OrderedAfterStores,
          Change::OtherIndexing, Change::OtherOffsetting, Change::SignExtending}) {
      const bool isShort = number == 204 || number == 205;
      if ((change == Change::DataFormat || change == Change::NumberFormat) && !typed) continue;
      if (change == Change::ToLds && typed) continue;
      if ((change == Change::RegisterOffset || change == Change::SignExtending) && !isShort) continue;
      SCOPED_TRACE(testing::Message() << "pattern " << number << ", change " << int(change));
      PatternProgram program(14, number, {}, immediates, /*flattensLaneIfs=*/true);
      SCMachineInst* load = nullptr;
      for (SCMachineInst* inst : program.p.entry->Insts()) {
        if (inst->IsLoad() && inst->As<SCMachineInstBuffer>()) load = inst;
      }
      ASSERT_NE(load, nullptr);
      auto& buffer = load->Cast<SCMachineInstBuffer>();
      switch (change) {
        case Change::None: break;
        case Change::Slc: buffer.slc = true; break;
        case Change::Tfe: buffer.tfe = true; break;
        case Change::Addr64: buffer.addr64 = true; break;
        case Change::DataFormat: load->Cast<SCMachineInstTbuffer>().dataFormat = BufferDataFormat::X8; break;
        case Change::NumberFormat: load->Cast<SCMachineInstTbuffer>().numberFormat = BufferNumberFormat::Uint; break;
        case Change::ToLds: load->Cast<SCMachineInstBufferLoad>().toLds = true; break;
        case Change::RangeCheck: program.p.compiler->Options().Set(Option::ScalarLoadRangeCheck); break;
        // Without an index or offset register the address register is unread, but it still makes the load one that
        // may differ between lanes.
        case Change::LaneAddress: load->SetSrc(0, program.p.vectors[0]->GetDst()); break;
        case Change::RegisterOffset: Lo(program.p.scalars[0]).StoreIn(load, 1); break;
        case Change::OrderedAfterStores:
          load->SetSrc(kFurtherSrc, program.p.Input(MachineReg::Of(OperandKind::UavToken))->GetDst());
          break;
        case Change::OtherIndexing: buffer.idxen = !buffer.idxen; break;
        case Change::OtherOffsetting: buffer.offen = !buffer.offen; break;
        case Change::SignExtending: load->SetOpcode(MachineOp::BufferLoadSshort); break;
      }
      const bool stays = change != Change::None && change != Change::Slc;
      EXPECT_EQ(program.ApplyPattern() != 0, !stays);
    }
  }
}

// A typed load reads its bytes where they lie, a scalar load whole dwords: each term of the address is checked on its
// own, and a load whose terms are all multiples of 4 but one stays a vector load. An index is checked through its
// stride, so one that a known stride of 16 scales is aligned whatever it is.
TEST(PatternRules, TypedUniformLoadsStayWhereAnyOneTermOfTheAddressIsNotAMultipleOf4) {
  enum class Term { ImmediateOffset, ScalarOffset, Index, OffsetRegister, AddressLow };
  struct TermCase {
    u32 number;
    u32 stride;
    Term term;
    bool checked;  // Whether 2 more than a multiple of 4 in that term alone keeps the vector load.
  };
  const TermCase cases[] = {
      {202, 0, Term::ImmediateOffset, true}, {202, 0, Term::ScalarOffset, true},   {206, 16, Term::Index, false},
      {208, 0, Term::Index, true},           {210, 0, Term::OffsetRegister, true}, {212, 16, Term::Index, false},
      {212, 16, Term::OffsetRegister, true}, {214, 0, Term::Index, true},          {214, 0, Term::OffsetRegister, true},
      {216, 0, Term::ScalarOffset, true},    {216, 0, Term::AddressLow, true},
  };
  constexpr u32 kAlignedMask = 0x3C, kHalfAlignedMask = 0x3E;
  for (const TermCase& c : cases) {
    for (const bool aligned : {true, false}) {
      SCOPED_TRACE(testing::Message() << "pattern " << c.number << ", term " << int(c.term)
                                      << (aligned ? ", a multiple of 4" : ", 2 more than one"));
      MachineIrFixture fixture;
      const SCPeepholePattern& pattern = PatternProgram::FindPattern(fixture.compiler, c.number);
      std::map<u32, u64> immediates;
      for (const u32 id : PatternProgram::ImmediateIds(pattern)) immediates[id] = 0;
      if (const std::optional<u32> key = PatternProgram::FieldKeyOf(pattern, "r", "stride"))
        immediates[*key] = c.stride;
      PatternProgram program(14, c.number, {}, immediates, /*flattensLaneIfs=*/true);
      SCMachineInst* load = nullptr;
      for (SCMachineInst* inst : program.p.entry->Insts()) {
        if (inst->IsLoad() && inst->As<SCMachineInstBuffer>()) load = inst;
      }
      ASSERT_NE(load, nullptr);
      ASSERT_TRUE(load->Cast<SCMachineInstBuffer>().IsTyped());
      const u32 mask = aligned ? kAlignedMask : kHalfAlignedMask;
      MachineBuilder b = MachineBuilder::Before(load);
      // The same in every lane, as the load's address must be.
      const auto vector = [&](u32 bits) { return b.Emit(VAndB32, program.p.Input(MachineReg::NewSgpr(4)), bits); };
      const auto pair = [&](MachineSrc low, MachineSrc high) {
        return b.EmitTo(MachineReg::NewVgpr(8), Merge, low, high);
      };
      switch (c.term) {
        case Term::ImmediateOffset: load->Cast<SCMachineInstBuffer>().offset = aligned ? 4 : 2; break;
        case Term::ScalarOffset:
          load->SetSrc(1, b.Emit(SAndB32, program.p.Input(MachineReg::NewSgpr(4)), mask)->GetDst());
          break;
        case Term::Index:
          load->SetSrc(0,
                       c.number >= 212 ? pair(vector(mask), vector(kAlignedMask))->GetDst() : vector(mask)->GetDst());
          break;
        case Term::OffsetRegister:
          load->SetSrc(0,
                       c.number == 210 ? vector(mask)->GetDst() : pair(vector(kAlignedMask), vector(mask))->GetDst());
          break;
        case Term::AddressLow: load->SetSrc(0, pair(vector(mask), 0u)->GetDst()); break;
      }
      EXPECT_EQ(program.ApplyPattern() != 0, aligned || !c.checked);
    }
  }
}

// An index and an offset in one address are its two dwords, index first: each lane read takes its own.
TEST(PatternRules, UniformIndexAndOffsetLoadsReadEachDwordOfTheAddress) {
  for (const u32 number : {212u, 215u}) {
    MachineIrFixture fixture;
    const SCPeepholePattern& pattern = PatternProgram::FindPattern(fixture.compiler, number);
    std::map<u32, u64> immediates;
    if (const std::optional<u32> key = PatternProgram::FieldKeyOf(pattern, "r", "stride")) {
      immediates[*key] = number == 212 ? 16 : 0;
    }
    PatternProgram program(14, number, {}, immediates, /*flattensLaneIfs=*/true);
    u32 begin = 0;
    for (SCMachineInst* inst : program.p.entry->Insts()) {
      if (inst->IsLoad() && inst->As<SCMachineInstBuffer>()) begin = inst->GetSrcSlot(0).offset;
    }
    ASSERT_EQ(program.ApplyPattern(), 1u) << number;
    std::vector<u32> reads;
    for (SCMachineInst* inst : program.p.entry->Insts()) {
      if (!inst->Is(MachineOp::VReadfirstlaneB32)) continue;
      EXPECT_EQ(inst->GetSrcSlot(0).size, 4u) << number;
      reads.push_back(inst->GetSrcSlot(0).offset);
    }
    EXPECT_EQ(reads, (std::vector<u32>{begin, begin + 4})) << number;
  }
}

// A load whose descriptor source is still the address of its descriptor, or the descriptor's offset in the table that
// the further source names, has no descriptor yet that a scalar load could read: the expansion of the load loads it.
TEST(PatternRules, LoadsWhoseDescriptorIsNotLoadedYetStayVectorLoads) {
  enum class Descriptor { Whole, Address, TableOffset };
  for (const u32 number : {202u, 204u, 209u, 210u, 216u}) {
    MachineIrFixture fixture;
    const SCPeepholePattern& pattern = PatternProgram::FindPattern(fixture.compiler, number);
    std::map<u32, u64> immediates;
    for (const u32 id : PatternProgram::ImmediateIds(pattern)) immediates[id] = 0;
    for (const Descriptor form : {Descriptor::Whole, Descriptor::Address, Descriptor::TableOffset}) {
      PatternProgram program(14, number, {}, immediates, /*flattensLaneIfs=*/true);
      std::vector<SCMachineInst*> loads;
      for (SCMachineInst* inst : program.p.entry->Insts()) {
        if (inst->IsLoad() && inst->GetResourceSrcIndex() >= 0) loads.push_back(inst);
      }
      ASSERT_FALSE(loads.empty()) << "pattern " << number;
      for (SCMachineInst* load : loads) {
        if (form == Descriptor::Whole) break;
        const u32 descriptor = u32(load->GetResourceSrcIndex());
        const u32 bytes = form == Descriptor::Address ? 8 : 4;
        load->SetSrc(descriptor, program.p.Input(MachineReg::NewSgpr(bytes))->GetDst());
        if (form == Descriptor::TableOffset)
          load->SetSrc(descriptor + 1, program.p.Input(MachineReg::NewSgpr(8))->GetDst());
      }
      EXPECT_EQ(program.ApplyPattern() != 0, form == Descriptor::Whole)
          << "pattern " << number << " form " << int(form);
    }
  }
}

// A buffer load takes no source after its descriptor but the slot that selection gives it for the table of its
// descriptor, which holds 0 where the descriptor is whole: one with anything else there, and a flat load with any
// source after its offset, stays a vector load.
TEST(PatternRules, UniformLoadsTakeNoFurtherSourceButTheEmptyTableSlot) {
  enum class Further { EmptyTableSlot, OtherImmediate, ScalarRegister, OrderToken };
  constexpr u32 kKnownStride = 16, kHighHalf = 2, kTableAddressBytes = 8;
  for (const u32 number : {202u, 203u, 204u, 205u, 207u, 208u, 211u, 213u, 214u, 216u, 217u, 218u, 219u}) {
    MachineIrFixture fixture;
    const SCPeepholePattern& pattern = PatternProgram::FindPattern(fixture.compiler, number);
    std::map<u32, u64> immediates;
    for (const u32 id : PatternProgram::ImmediateIds(pattern)) immediates[id] = 0;
    if (const std::optional<u32> key = PatternProgram::FieldKeyOf(pattern, "r", "stride")) {
      immediates[*key] = number == 207 || number == 213 ? kKnownStride : 0;
    }
    if (number == 205) immediates[PatternOperandOf(pattern.FindName("s")->operand)->id] = kHighHalf;
    const bool flat = number >= 218;
    for (const Further further :
         {Further::EmptyTableSlot, Further::OtherImmediate, Further::ScalarRegister, Further::OrderToken}) {
      SCOPED_TRACE(testing::Message() << "pattern " << number << ", further source " << int(further));
      PatternProgram program(14, number, {}, immediates, /*flattensLaneIfs=*/true);
      SCMachineInst* load = nullptr;
      for (SCMachineInst* inst : program.p.entry->Insts()) {
        if (inst->IsLoad() && (inst->As<SCMachineInstBuffer>() || inst->As<SCMachineInstFlatAddress>())) load = inst;
      }
      ASSERT_NE(load, nullptr);
      // A flat load has no descriptor, so no table either: its further source comes after its offset.
      const u32 slot = flat ? load->GetNumSrcSlots() : u32(load->GetResourceBaseSrcIndex());
      if (!flat) {
        ASSERT_TRUE(load->IsSrcImmediate(slot) && load->GetSrc(slot)->value == 0);
      }
      switch (further) {
        case Further::EmptyTableSlot: break;
        case Further::OtherImmediate: MachineSrc(4u).StoreIn(load, slot); break;
        case Further::ScalarRegister:
          load->SetSrc(slot, program.p.Input(MachineReg::NewSgpr(kTableAddressBytes))->GetDst());
          break;
        case Further::OrderToken:
          load->SetSrc(slot, program.p.Input(MachineReg::Of(OperandKind::UavToken))->GetDst());
          break;
      }
      EXPECT_EQ(program.ApplyPattern() != 0, further == Further::EmptyTableSlot);
    }
  }
}

// A flat load is scalar through a 64-bit address where the shader's flat addresses take two dwords, and through its
// low dword with a zero high half where they take one; either way its address register alone is the address, so one
// with an offset, or a second source other than 0, stays.
TEST(PatternRules, UniformFlatLoadsFollowTheShadersAddressWidthAndTakeNoOffset) {
  enum class Change { None, Offset, SecondSource };
  constexpr u32 kOffset = 16;
  for (const u32 number : {218u, 219u}) {
    for (const bool address32 : {false, true}) {
      for (const Change change : {Change::None, Change::Offset, Change::SecondSource}) {
        SCOPED_TRACE(testing::Message() << "pattern " << number << (address32 ? ", 32-bit" : ", 64-bit")
                                        << " addresses, change " << int(change));
        PatternProgram program(14, number, {}, {}, /*flattensLaneIfs=*/true);
        program.p.builder.flatAddressIs32Bit = address32;
        SCMachineInst* load = nullptr;
        for (SCMachineInst* inst : program.p.entry->Insts()) {
          if (inst->IsLoad() && inst->As<SCMachineInstFlatAddress>()) load = inst;
        }
        ASSERT_NE(load, nullptr);
        switch (change) {
          case Change::None: break;
          case Change::Offset: load->Cast<SCMachineInstFlatAddress>().offset = kOffset; break;
          case Change::SecondSource: MachineSrc(kOffset).StoreIn(load, 1); break;
        }
        const bool widthFits = address32 == (number == 219);
        EXPECT_EQ(program.ApplyPattern() != 0, widthFits && change == Change::None);
      }
    }
  }
}

// A move hands its source's definer its clamp, and the clamping of half overflows, the one 16-bit mode that a move
// stands for; the other mode asks for nothing and does not stop the clamp from going.
TEST(PatternRules, MovesHandOverTheirClampWhateverTheirOtherHalfMode) {
  using enum HalfResultMode;
  for (const HalfResultMode moveMode : {None, ClampOverflow, OverflowToInfinity}) {
    LoweredProgram p(14);
    p.compiler->Options().Clear(Option::Peephole);
    SCMachineInst* const sum = p.b.Emit(VAddF64, p.x, p.y);
    SCMachineInst* const move = p.b.Emit(VMovB64, sum);
    move->AsValu()->clamp = true;
    move->AsValu()->halfResultMode = moveMode;
    p.Output(move);
    const u32 applied = AppliedCountOf(p, 362);
    // No instruction of this back end keeps a half result, so none can take the clamping of its overflows.
    const bool folds = moveMode != ClampOverflow;
    EXPECT_EQ(applied, folds ? 1u : 0u) << u32(moveMode);
    EXPECT_EQ(sum->AsValu()->clamp, folds) << u32(moveMode);
    EXPECT_EQ(sum->AsValu()->halfResultMode, None) << u32(moveMode);
  }
}

// A move that scales and clamps hands both to the vector operation that computes its source, and stays as a plain
// move; where the source is read elsewhere too, or a load writes it, nothing changes.
TEST(PatternRules, MovesHandTheirScaleAndClampOnlyToASoleVectorDefiner) {
  enum class Source { Sum, SumReadElsewhere, Load };
  for (const Source source : {Source::Sum, Source::SumReadElsewhere, Source::Load}) {
    LoweredProgram p(14);
    p.compiler->Options().Clear(Option::Peephole);
    SCMachineInst* const value =
        source == Source::Load ? AtByteOffset(p.b.Emit(BufferLoadDword, p.x, 0, p.Input(MachineReg::NewSgpr(16)), 0))
                               : p.b.Emit(VAddF32, p.x, p.y);
    SCMachineInst* const move = p.b.Emit(VMovB32, value);
    move->AsValu()->omod = OutputModifier(1);
    move->AsValu()->clamp = true;
    p.Output(move);
    const SCMachineInst* const store = p.entry->GetLastInst();
    if (source == Source::SumReadElsewhere) p.Output(value);
    const bool folds = source == Source::Sum;
    EXPECT_EQ(AppliedCountOf(p, 361), folds ? 1u : 0u) << int(source);
    const SCMachineInstValu& left = *store->GetSrcDef(2)->AsValu();
    EXPECT_TRUE(left.Is(VMovB32)) << int(source);
    EXPECT_EQ(left.GetSrcDef(0), value) << int(source);
    EXPECT_EQ(left.omod, folds ? OutputModifier::None : OutputModifier(1)) << int(source);
    EXPECT_EQ(left.clamp, !folds) << int(source);
    if (source == Source::Load) continue;
    EXPECT_EQ(value->AsValu()->omod, folds ? OutputModifier(1) : OutputModifier::None) << int(source);
    EXPECT_EQ(value->AsValu()->clamp, folds) << int(source);
  }
}

// A multiply by a power of two, a + a and a unit median become moves that scale or clamp. A move that a rewrite
// builds is no root of its own in the same run, so the scale or clamp stays on the move that reads the sum, and the
// sum keeps none.
TEST(PatternRules, ScalesAndClampsMadeFromOperationsStayOnTheMovesTheyBecome) {
  struct Case {
    const char* name;
    u32 constant;  // Of the multiply; 0 for a + a, and for a median between 0.0 and 1.0.
    bool median;
    OutputModifier omod;
    bool clamp;
  };
  const Case cases[] = {
      {"times 2", 0x40000000, false, OutputModifier(1), false},
      {"times 4", 0x40800000, false, OutputModifier(2), false},
      {"times 0.5", 0x3F000000, false, OutputModifier(-1), false},
      {"doubled", 0, false, OutputModifier(1), false},
      {"unit median", 0, true, OutputModifier::None, true},
  };
  for (const Case& c : cases) {
    LoweredProgram p(14);
    p.compiler->Options().Clear(Option::Peephole);
    p.compiler->Options().Set(Option::NonIeeeMath);
    SCMachineInst* const sum = p.b.Emit(VAddF32, p.x, p.y);
    SCMachineInst* const scaled = c.median     ? p.b.Emit(VMed3F32, sum, 0u, 0x3F800000u)
                                  : c.constant ? p.b.Emit(VMulF32, sum, c.constant)
                                               : p.b.Emit(VAddF32, sum, sum);
    p.Output(scaled);
    ASSERT_EQ(p.compiler->Try([&] { SCPatternMatcherPass(p.compiler).Run(); }), SCError::None)
        << p.compiler->LastFailure();
    const SCMachineInstValu& made = *p.entry->GetLastInst()->GetSrcDef(2)->AsValu();
    EXPECT_TRUE(made.Is(VMovB32)) << c.name;
    EXPECT_EQ(made.GetSrcDef(0), sum) << c.name;
    EXPECT_EQ(made.omod, c.omod) << c.name;
    EXPECT_EQ(made.clamp, c.clamp) << c.name;
    EXPECT_EQ(sum->AsValu()->omod, OutputModifier::None) << c.name;
    EXPECT_FALSE(sum->AsValu()->clamp) << c.name;
  }
}

// A multiply by 0.5, 1.0, 2.0 or 4.0, and a + a, become a move whose output modifier adds the factor's to the
// operation's own, where the sum is one that the modifier has; the clamp goes with it.
TEST(PatternRules, MultipliesByPowersOfTwoBecomeScalingMovesWhereTheModifierReaches) {
  struct Case {
    const char* name;
    u32 number;
    u32 factor;  // Of the multiply.
    i8 log2;
    bool clamp, fires;
    i8 madeLog2 = 0;
  };
  const Case cases[] = {
      {"times 2", 363, 0x40000000, 0, false, true, 1},
      {"times 4 on a doubling", 363, 0x40800000, 1, false, false},
      {"times 0.5, clamped", 363, 0x3F000000, 0, true, true, -1},
      {"times 1 on a quadrupling", 363, 0x3F800000, 2, false, true, 2},
      {"a doubled quadrupling", 364, 0, 2, false, false},
      {"a doubled halving", 364, 0, -1, false, true, 0},
      {"a clamped doubling", 364, 0, 0, true, true, 1},
  };
  for (const Case& c : cases) {
    MachineIrFixture fixture;
    const SCPeepholePattern& pattern = PatternProgram::FindPattern(fixture.compiler, c.number);
    std::map<u32, u64> immediates;
    if (c.number == 363) immediates[PatternOperandOf(pattern.FindName("c")->operand)->id] = c.factor;
    PatternProgram program(14, c.number, {}, immediates, /*flattensLaneIfs=*/true);
    const SCMachineInst* const store = program.p.entry->GetLastInst();
    SCMachineInstValu& root = *store->GetSrcDef(2)->AsValu();
    root.omod = OutputModifier(c.log2);
    root.clamp = c.clamp;
    const u32 applied = program.ApplyPattern();
    EXPECT_EQ(applied, c.fires ? 1u : 0u) << c.name;
    if (applied == 0) continue;
    const SCMachineInstValu& made = *store->GetSrcDef(2)->AsValu();
    EXPECT_TRUE(made.Is(MachineOp::VMovB32)) << c.name;
    EXPECT_EQ(made.omod, OutputModifier(c.madeLog2)) << c.name;
    EXPECT_EQ(made.clamp, c.clamp) << c.name;
  }
}

// The factor of a multiply may stand first: (4.0 * a) scales like (a * 4.0), and is left alone where the sum of the
// two scales is beyond what the output modifier has.
TEST(PatternRules, MultipliesByAPowerOfTwoWrittenFirstBecomeScalingMoves) {
  struct Case {
    u32 factor;
    i8 log2;
    bool fires;
    i8 madeLog2 = 0;
  };
  const Case cases[] = {{0x40000000, 0, true, 1}, {0x40800000, 0, true, 2}, {0x40800000, 1, false}};
  for (const Case& c : cases) {
    LoweredProgram p(14);
    p.compiler->Options().Clear(Option::Peephole);
    p.compiler->Options().Set(Option::NonIeeeMath);
    SCMachineInst* const sum = p.b.Emit(VAddF32, p.x, p.y);
    SCMachineInst* const product = p.b.Emit(VMulF32, c.factor, sum);
    product->AsValu()->omod = OutputModifier(c.log2);
    p.Output(product);
    const SCMachineInst* const store = p.entry->GetLastInst();
    EXPECT_EQ(AppliedCountOf(p, 363), c.fires ? 1u : 0u) << c.factor << " " << int(c.log2);
    const SCMachineInstValu& made = *store->GetSrcDef(2)->AsValu();
    if (!c.fires) {
      EXPECT_EQ(&made, product->AsValu());
      continue;
    }
    EXPECT_TRUE(made.Is(VMovB32)) << c.factor;
    EXPECT_EQ(made.GetSrcDef(0), sum) << c.factor;
    EXPECT_EQ(made.omod, OutputModifier(c.madeLog2)) << c.factor;
  }
}

// A median that clamps becomes a clamped move where it flushes denormals as the move does; one that may keep them,
// or leaves them to the mode of the shader, is left: the median of a denormal and the unit bounds that keeps it gives
// it back, and the clamped move would give 0.
TEST(PatternRules, ClampedUnitMediansBecomeClampedMovesOnlyWhereTheyFlushAsTheMoveDoes) {
  using enum DenormMode;
  const std::pair<DenormMode, bool> cases[] = {
      {Flush, true},          {Any, true},           {FlushDstAnySrc, true},   {AnyDstFlushSrc, true},
      {Keep, false},          {Unset, false},        {FlushDstKeepSrc, false}, {KeepDstFlushSrc, false},
      {KeepDstAnySrc, false}, {AnyDstKeepSrc, false}};
  for (const auto& [mode, fires] : cases) {
    LoweredProgram p(14);
    p.compiler->Options().Clear(Option::Peephole);
    SCMachineInst* const sum = p.b.Emit(VAddF32, p.x, p.y);
    SCMachineInst* const median = p.b.Emit(VMed3F32, 0u, 0x3F800000u, sum);
    median->AsValu()->clamp = true;
    median->AsValu()->denormMode = mode;
    p.Output(median);
    const SCMachineInst* const store = p.entry->GetLastInst();
    EXPECT_EQ(AppliedCountOf(p, 368), fires ? 1u : 0u) << u32(mode);
    const SCMachineInstValu& left = *store->GetSrcDef(2)->AsValu();
    EXPECT_EQ(left.Is(VMovB32), fires) << u32(mode);
    EXPECT_TRUE(left.clamp) << u32(mode);
  }
}

// A median between 0.0 and the bound that the median's output modifier turns into 1.0 is a clamped move with that
// modifier; a median that neither scales nor clamps is left to the rule that needs relaxed floats.
TEST(PatternRules, ScaledMediansOfTheUnitBoundsBecomeClampedScalingMoves) {
  struct Case {
    const char* name;
    u32 number;
    u32 hi;
    i8 log2;
    bool fires;
  };
  const Case cases[] = {
      {"a doubling median to 0.5", 368, 0x3F000000, 1, true}, {"a doubling median to 1.0", 368, 0x3F800000, 1, false},
      {"a halving median to 2.0", 368, 0x40000000, -1, true}, {"a plain median", 368, 0x3F800000, 0, false},
      {"a plain median, relaxed", 367, 0x3F800000, 0, true},  {"a doubling median, relaxed", 367, 0x3F000000, 1, false},
      {"a doubling median first", 365, 0x3F000000, 1, true},  {"a doubling median between", 366, 0x3F000000, 1, true},
  };
  for (const Case& c : cases) {
    MachineIrFixture fixture;
    const SCPeepholePattern& pattern = PatternProgram::FindPattern(fixture.compiler, c.number);
    const std::map<u32, u64> immediates = {{PatternOperandOf(pattern.FindName("b1")->operand)->id, 0},
                                           {PatternOperandOf(pattern.FindName("b2")->operand)->id, c.hi}};
    PatternProgram program(14, c.number, {}, immediates, /*flattensLaneIfs=*/true);
    const SCMachineInst* const store = program.p.entry->GetLastInst();
    SCMachineInstValu& median = *store->GetSrcDef(2)->AsValu();
    median.omod = OutputModifier(c.log2);
    median.clamp = false;
    const u32 applied = program.ApplyPattern();
    EXPECT_EQ(applied, c.fires ? 1u : 0u) << c.name;
    if (applied == 0) continue;
    const SCMachineInstValu& made = *store->GetSrcDef(2)->AsValu();
    EXPECT_TRUE(made.Is(MachineOp::VMovB32)) << c.name;
    EXPECT_EQ(made.omod, OutputModifier(c.log2)) << c.name;
    EXPECT_TRUE(made.clamp) << c.name;
  }
}

// (a * 2^k + c) * 2^m == (a + c / 2^k) * 2^(k + m): a move that scales folds into the add of a constant that reads it,
// where the add's denormal mode lets the sum be scaled and lets the constant be read as the add reads it.
TEST(PatternRules, ScalingMovesFoldIntoTheAddOfAConstantWhereItsModeAllows) {
  using enum DenormMode;
  struct Case {
    const char* name;
    DenormMode mode;  // Of the add.
    i8 moveLog2, addLog2;
    u32 c;
    bool fires;
    u32 c2 = 0;
    i8 sumLog2 = 0;
    DenormMode made = Unset;
  };
  const Case cases[] = {
      {"a scale under any mode", Any, 1, 0, 0x40400000, true, 0x3FC00000, 1, FlushDstAnySrc},
      // The scale of the add stays on the sum, also where the add may keep denormal results: a scaled result is
      // flushed, so the add's scale was never dropped.
      {"two scales", Any, 1, 1, 0x40400000, true, 0x3FC00000, 2, FlushDstAnySrc},
      {"a halving move", Any, -1, 0, 0x40400000, true, 0x40C00000, -1, FlushDstAnySrc},
      // The add's scale undoes the move's: the sum is not scaled, and keeps the add's mode.
      {"a scale that the add undoes", Any, 1, -1, 0x40400000, true, 0x3FC00000, 0, Any},
      {"a scale where the add keeps denormal results of flushed sources", KeepDstFlushSrc, 1, 0, 0x40400000, false},
      {"a scale where the add keeps denormal sources", FlushDstKeepSrc, 1, 0, 0x40400000, false},
      {"a scale where the add keeps denormal results", Keep, 1, 0, 0x40400000, false},
      {"a denormal constant that the add flushes", AnyDstFlushSrc, 0, 0, 0x00000001, true, 0, 0, AnyDstFlushSrc},
      {"a negative one", AnyDstFlushSrc, 0, 0, 0x80000001, true, 0x80000000, 0, AnyDstFlushSrc},
      {"a denormal constant that the add keeps", Any, 0, 0, 0x00000001, true, 0x00000001, 0, Any},
      // 2^-126 / 2 is a denormal, which an add that flushes its sources would read as 0.
      {"a constant that turns denormal", AnyDstFlushSrc, 1, 0, 0x00800000, false},
      {"a sum of scales beyond 4", Any, 2, 1, 0x40400000, false},
      // No constant divided by the move's scale stands for a scale that no output modifier has, whatever the sum.
      {"a move scaled beyond 4", FlushDstAnySrc, 3, -1, 0x40400000, false},
  };
  for (const Case& c : cases) {
    MachineIrFixture fixture;
    const SCPeepholePattern& pattern = PatternProgram::FindPattern(fixture.compiler, 369);
    const std::map<u32, u64> immediates = {{PatternOperandOf(pattern.FindName("c")->operand)->id, c.c}};
    PatternProgram program(14, 369, {}, immediates, /*flattensLaneIfs=*/true);
    const SCMachineInst* const store = program.p.entry->GetLastInst();
    SCMachineInstValu& add = *store->GetSrcDef(2)->AsValu();
    ASSERT_TRUE(add.Is(MachineOp::VAddF32)) << c.name;
    SCMachineInstValu& move = *add.GetSrcDef(0)->AsValu();
    ASSERT_TRUE(move.Is(MachineOp::VMovB32)) << c.name;
    move.omod = OutputModifier(c.moveLog2);
    add.omod = OutputModifier(c.addLog2);
    add.denormMode = c.mode;
    const u32 applied = program.ApplyPattern();
    EXPECT_EQ(applied, c.fires ? 1u : 0u) << c.name;
    if (applied == 0) continue;
    const SCMachineInstValu& made = *store->GetSrcDef(2)->AsValu();
    ASSERT_TRUE(made.IsSrcImmediate(1)) << c.name;
    EXPECT_EQ(made.GetSrc(1)->Imm32(), c.c2) << c.name;
    EXPECT_EQ(made.omod, OutputModifier(c.sumLog2)) << c.name;
    EXPECT_EQ(made.denormMode, c.made) << c.name;
  }
}

// A scaling move that is read elsewhere too stays, and an add that took its scale would cost what the add costs now:
// the add of a constant is left alone. Read only by the add, the move folds into it.
TEST(PatternRules, AScalingMoveFoldsIntoTheAddOfAConstantOnlyWhereItGoes) {
  for (const bool readElsewhere : {false, true}) {
    LoweredProgram p(14);
    p.compiler->Options().Clear(Option::Peephole);
    p.compiler->Options().Set(Option::NonIeeeMath);
    SCMachineInst* const move = p.b.Emit(VMovB32, p.x);
    move->AsValu()->omod = OutputModifier(1);
    SCMachineInst* const add = p.b.Emit(VAddF32, move, 0x40400000u);
    add->AsValu()->denormMode = DenormMode::Any;
    p.Output(readElsewhere ? p.b.Emit(VSubF32, add, move) : add);
    EXPECT_EQ(AppliedCountOf(p, 369), readElsewhere ? 0u : 1u) << readElsewhere;
  }
}

// The constant of the add may stand first: (c + a * 2^k) folds like (a * 2^k + c).
TEST(PatternRules, AScalingMoveFoldsIntoTheAddOfAConstantWrittenFirst) {
  LoweredProgram p(14);
  p.compiler->Options().Clear(Option::Peephole);
  p.compiler->Options().Set(Option::NonIeeeMath);
  SCMachineInst* const sum = p.b.Emit(VAddF32, p.x, p.y);
  SCMachineInst* const move = p.b.Emit(VMovB32, sum);
  move->AsValu()->omod = OutputModifier(1);
  SCMachineInst* const add = p.b.Emit(VAddF32, 0x40400000u, move);
  add->AsValu()->denormMode = DenormMode::Any;
  p.Output(add);
  const SCMachineInst* const store = p.entry->GetLastInst();
  EXPECT_EQ(AppliedCountOf(p, 369), 1u);
  const SCMachineInstValu& made = *store->GetSrcDef(2)->AsValu();
  EXPECT_TRUE(made.Is(VAddF32));
  EXPECT_EQ(made.GetSrcDef(0), sum);
  ASSERT_TRUE(made.IsSrcImmediate(1));
  EXPECT_EQ(made.GetSrc(1)->Imm32(), 0x3FC00000u);  // 3.0 / 2
  EXPECT_EQ(made.omod, OutputModifier(1));
}

// The add's output modifier is never dropped, whatever the add asks of its denormal results: an instruction that
// scales its result runs with denormal results flushed. So the sum of the two scales is what the folded add takes, on
// the software GPU as in the rule, also where the add's mode would keep denormal results.
TEST(PatternRules, AScalingMoveFoldedIntoAnAddKeepsTheAddsScale) {
  using enum DenormMode;
  const struct {
    DenormMode mode;
    i8 moveLog2, addLog2;
    bool fires;
  } cases[] = {
      {Any, 1, 1, true},
      {FlushDstAnySrc, 1, 1, true},
      {AnyDstFlushSrc, -1, 1, true},
      {KeepDstFlushSrc, 1, -1, true},
      {KeepDstAnySrc, 1, -1, true},
      {KeepDstAnySrc, -1, 1, true},
      {Keep, 0, 1, false},
      {KeepDstFlushSrc, 0, 1, false},
  };
  for (const auto& c : cases) {
    u32 results[2] = {}, applied = 0;
    for (const bool rewrite : {false, true}) {
      LoweredProgram p(14);
      p.compiler->Options().Clear(Option::Peephole);
      p.compiler->Options().Set(Option::NonIeeeMath);
      SCMachineInst* const sum = p.b.Emit(VAddF32, p.x, p.y);
      SCMachineInst* const move = p.b.Emit(VMovB32, sum);
      move->AsValu()->omod = OutputModifier(c.moveLog2);
      SCMachineInst* const add = p.b.Emit(VAddF32, move, 0x40400000u);  // 3.0
      add->AsValu()->omod = OutputModifier(c.addLog2);
      add->AsValu()->denormMode = c.mode;
      p.Output(add);
      if (rewrite) applied = AppliedCountOf(p, 369);
      const Inputs lanes[] = {{std::bit_cast<u32>(1.25f), std::bit_cast<u32>(0.5f), 0}};
      ASSERT_NO_FATAL_FAILURE(p.Execute(lanes));
      results[rewrite] = p.Result(0, 0);
    }
    SCOPED_TRACE(testing::Message() << "mode " << u32(c.mode) << ", scales " << i32(c.moveLog2) << " "
                                    << i32(c.addLog2));
    EXPECT_EQ(applied, c.fires ? 1u : 0u);
    EXPECT_EQ(std::bit_cast<float>(results[1]), std::bit_cast<float>(results[0]));
    // (1.75 * 2^k + 3) * 2^m
    EXPECT_EQ(std::bit_cast<float>(results[0]), std::ldexp(std::ldexp(1.75f, c.moveLog2) + 3.0f, c.addLog2));
  }
}

// A uniform merge becomes a scalar merge and a copy of it; a merge of one source is such a copy already, and rewriting
// it would only add a merge.
TEST(PatternRules, UniformMergesMoveToTheScalarUnitOnce) {
  for (const u32 sources : {1u, 2u}) {
    LoweredProgram p(14);
    p.compiler->Options().Clear(Option::Peephole);
    SCMachineInst* const merge = sources == 1 ? p.b.EmitTo(MachineReg::NewVgpr(4), Merge, Lo(p.scalars[0]))
                                              : p.b.EmitTo(MachineReg::NewVgpr(8), Merge, Lo(p.scalars[0]), 7u);
    p.Output(p.b.Emit(VAddU32, Lo(merge), 1u));
    const u32 applied = AppliedCountOf(p, 495);
    EXPECT_EQ(applied, sources - 1) << sources << " sources";
  }
}

// (a + b) + c becomes a + (b + c) with b + c on the scalar unit, for the wide adds that selection makes, which write no
// carry of their own. A carry that is read stays where it was: the carry of a + (b + c) is not that of (a + b) + c.
TEST(PatternRules, WideUniformAddendsSumOnTheScalarUnitWhereNoCarryIsRead) {
  using enum MachineOp;
  struct Case {
    std::string_view what;
    bool innerCarry, outerCarry, fires;
  };
  constexpr Case kCases[] = {
      {"no carry", false, false, true},
      {"the inner add's carry read", true, false, false},
      {"the outer add's carry read", false, true, false},
  };
  for (const Case& c : kCases) {
    LoweredProgram p(14);
    p.compiler->Options().Clear(Option::Peephole);
    SCMachineInst* const inner = p.b.Emit(VAddCoU64, p.vectors[0], p.scalars[1]);
    if (c.innerCarry) inner->SetNewDst(1, OperandKind::LaneMask, 8);
    SCMachineInst* const outer = p.b.Emit(VAddCoU64, inner, p.scalars[2]);
    if (c.outerCarry) outer->SetNewDst(1, OperandKind::LaneMask, 8);
    const u32 sum = p.Output(outer);
    const SCMachineInst* const carrier = c.innerCarry ? inner : c.outerCarry ? outer : nullptr;
    const u32 carry = carrier ? p.Output(p.b.Emit(VCndmaskB32, Carry(carrier), 0u, 1u)) : 0;
    ASSERT_EQ(AppliedCountOf(p, 493), c.fires ? 1u : 0u) << c.what;
    if (c.fires) {
      const SCMachineInst* sumDef = nullptr;
      for (const SCMachineInst* inst : p.entry->Insts()) {
        if (inst->Is(VAddCoU64)) sumDef = inst;
      }
      ASSERT_NE(sumDef, nullptr) << c.what;
      ASSERT_TRUE(sumDef->Is(VAddCoU64)) << c.what;
      EXPECT_EQ(sumDef->GetNumDsts(), 1u) << c.what << ": the rewritten add writes no carry of its own";
      EXPECT_TRUE(sumDef->GetSrc(1)->IsSgpr()) << c.what;
    }
    constexpr u64 kHalf = u64{1} << 63;
    const Inputs kLanes[] = {{kHalf, kHalf, 5}, {kHalf, 1, kHalf}, {~u64{0}, 1, 0}, {7, ~u64{0}, 2}};
    ASSERT_NO_FATAL_FAILURE(p.Execute(kLanes)) << c.what;
    for (u32 lane = 0; lane < std::size(kLanes); ++lane) {
      const u64 a = kLanes[lane][0], b = kLanes[0][1], d = kLanes[0][2];
      EXPECT_EQ(p.Result64(sum, lane), a + b + d) << c.what << ", lane " << lane;
      if (!carrier) continue;
      const u64 partial = c.innerCarry ? a : a + b, addend = c.innerCarry ? b : d;
      EXPECT_EQ(p.Result(carry, lane), u32(partial + addend < partial)) << c.what << ", lane " << lane;
    }
  }
}

// A 64-bit left shift of `value` zero-extended.
MachineSrc ZeroExtendedShift(LoweredProgram& p, MachineSrc value, u32 amount) {
  using enum MachineOp;
  return p.b.Emit(VLshlB64, p.b.EmitTo(MachineReg::NewVgpr(8), Merge, value, 0u), amount);
}

// A 64-bit sum of the first two inputs, with its carry.
// With its carry left implicit, or written to a mask of its own.
SCMachineInst* WideSum(LoweredProgram& p, bool namesCarry = false) {
  SCMachineInst* const sum = p.b.Emit(MachineOp::VAddCoU64, p.vectors[0], p.vectors[1]);
  if (namesCarry) sum->SetNewDst(1, OperandKind::LaneMask, 8);
  return sum;
}

// Wide shifts and sums become dword ones only where no reader needs the bytes that they drop and the value loses no
// bit; what they become gives each lane what they gave.
TEST(PatternRules, WideOperationsNarrowOnlyWhereNothingIsLost) {
  using enum MachineOp;
  using Build = MachineSrc (*)(LoweredProgram & p);
  struct Case {
    std::string_view what;
    u32 number;
    bool fires;
    Build build;
  };
  const Case kCases[] = {
      {"a constant that keeps its bits", 255, true,
       [](LoweredProgram& p) { return ZeroExtendedShift(p, 0x0FFFFFFFu, 4); }},
      {"a constant that loses its top bit", 255, false,
       [](LoweredProgram& p) { return ZeroExtendedShift(p, 0x10000000u, 4); }},
      {"any constant, not shifted", 255, true, [](LoweredProgram& p) { return ZeroExtendedShift(p, 0xFFFFFFFFu, 0); }},
      {"a half shifted by 16", 255, true,
       [](LoweredProgram& p) { return ZeroExtendedShift(p, p.b.Emit(MachineOp::VAndB32, p.x, 0xFFFFu), 16); }},
      {"a half shifted by 17", 255, false,
       [](LoweredProgram& p) { return ZeroExtendedShift(p, p.b.Emit(MachineOp::VAndB32, p.x, 0xFFFFu), 17); }},
      {"the low dword of a sum", 251, true, [](LoweredProgram& p) { return Lo(WideSum(p)); }},
      {"the high dword of a sum", 251, false, [](LoweredProgram& p) { return Hi(WideSum(p)); }},
      {"a whole sum", 251, false, [](LoweredProgram& p) { return MachineSrc(WideSum(p)); }},
      // The template names one destination, which a sum that writes its carry as well has more than.
      {"the low dword of a sum with its carry", 251, false, [](LoweredProgram& p) { return Lo(WideSum(p, true)); }},
      {"the low dword of a wide constant shifted", 250, true,
       [](LoweredProgram& p) { return Lo(p.b.Emit(VLshlB64, u64{0x12345678'9ABCDEF0}, 4u)); }},
  };
  const std::vector<Inputs> lanes = {{0x00000001'FFFFFFFF, 0x00000001'00000001, 0},
                                     {0xFFFFFFFF'80000000, 0x7FFFFFFF'80000000, 0},
                                     {0x12345678'9ABCDEF0, 0xFEDCBA98'76543210, 0}};
  for (const Case& c : kCases) {
    std::vector<u32> results[2];
    for (const bool rewrite : {false, true}) {
      LoweredProgram p(14);
      p.compiler->Options().Clear(Option::Peephole);
      p.Output(c.build(p));
      u32 applied = 0;
      if (rewrite) {
        applied = AppliedCountOf(p, c.number);
        EXPECT_EQ(applied != 0, c.fires) << c.what;
      }
      ASSERT_NO_FATAL_FAILURE(p.Execute(lanes)) << c.what;
      for (u32 output = 0; output < p.outputCount; ++output) {
        for (u32 lane = 0; lane < lanes.size(); ++lane) results[rewrite].push_back(p.Result(output, lane));
      }
    }
    EXPECT_EQ(results[true], results[false]) << c.what;
  }
}

// The adds and the scalar logic of these rules leave their carry or SCC unnamed. Where something reads it, the
// instruction that writes it is not lost: the rule does not fire, or that instruction stays.
TEST(PatternRules, ReadCarriesKeepTheirWriters) {
  using enum MachineOp;
  constexpr MachineOp kWriters[] = {VAddCoU64, VSubCoU64,  SAddI32,    SAddU32,   SSubI32,     SSubU32, SAddU64,
                                    SSubU64,   VAddcCoU32, VSubbCoU32, SAndB32,   SAndB64,     SOrB32,  SOrB64,
                                    SXorB32,   SXorB64,    SNandB32,   SNandB64,  SNorB32,     SNorB64, SXnorB32,
                                    SXnorB64,  SAndn2B32,  SAndn2B64,  SOrn2B32,  SOrn2B64,    SNotB32, SNotB64,
                                    SLshlB32,  SMulI32,    VAddCoU32,  VSubCoU32, VSubrevCoU32};
  // The regrouped address sums give the last add another carry.
  std::vector<u32> numbers = {0, 1, 2, 170, 171, 172, 228, 452, 453, 454, 455};
  for (u32 logic = 329; logic <= 351; ++logic) numbers.push_back(logic);
  for (u32 sum = 379; sum <= 406; ++sum) numbers.push_back(sum);
  for (u32 scalar = 479; scalar <= 489; ++scalar) numbers.push_back(scalar);
  for (u32 folded = 512; folded <= 522; ++folded) numbers.push_back(folded);
  for (const u32 number : numbers) {
    MachineIrFixture fixture;
    const SCPeepholePattern& pattern = PatternProgram::FindPattern(fixture.compiler, number);
    std::map<u32, u64> immediates;
    for (const u32 id : PatternProgram::ImmediateIds(pattern)) immediates[id] = 1;
    for (u32 nth = 0;; ++nth) {
      PatternProgram program(14, number, {}, immediates, /*flattensLaneIfs=*/true);
      std::vector<SCMachineInst*> writers;
      for (SCMachineInst* inst : program.p.entry->Insts()) {
        if (std::ranges::count(kWriters, inst->Opcode()) != 0) writers.push_back(inst);
      }
      if (nth == writers.size()) break;
      SCMachineInst* const writer = writers[nth];
      MachineBuilder after = MachineBuilder::After(writer);
      SCMachineInst* reader = nullptr;
      if (writer->IsSalu()) {
        writer->SetDst(1, OperandKind::Scc, 0, 4);
        reader = after.Emit(SCselectB32, 1u, 2u);
        reader->SetSrc(2, writer->GetDst(1));
      } else {
        writer->SetNewDst(1, OperandKind::LaneMask, 8);
        reader = after.Emit(VCndmaskB32, writer->GetDst(1), 0u, 1u);
      }
      program.p.Output(reader);
      program.ApplyPattern();
      EXPECT_TRUE(reader->GetSrcDef(reader->IsSalu() ? 2 : 0)->IsLinked())
          << "pattern " << number << ", writer " << nth << ": the carry lost its writer";
    }
  }
}

// Sign modifiers that a rule lets differ go with the value that carries them, also where the match exchanged the
// sources of a commutative instruction; the rewritten program computes what the original did.
struct ModifierEdit {
  MachineOp opcode;
  u32 src;
  bool neg;
  bool abs;
  std::optional<u32> immediate = std::nullopt;  // Made the source's value.
};

struct ModifiedExample {
  u32 number;
  PatternVariant variant;
  std::vector<ModifierEdit> edits;
  u32 generation = kPackedGeneration;
};

void ApplyEdits(PatternProgram& program, const std::vector<ModifierEdit>& edits) {
  for (SCMachineInst* inst : program.p.entry->Insts()) {
    for (const ModifierEdit& edit : edits) {
      if (!inst->Is(edit.opcode)) continue;
      if (edit.immediate) inst->SetSrcImm32(edit.src, *edit.immediate);
      inst->AsValu()->SetSrcNeg(edit.src, edit.neg);
      inst->AsValu()->SetSrcAbs(edit.src, edit.abs);
    }
  }
}

constexpr u32 kHalfOne = 0x3C00;

bool IsHalfNaN(u32 half) { return (half & 0x7C00) == 0x7C00 && (half & 0x3FF) != 0; }

// Each half equal, or a NaN in both.
bool AreSameHalves(u32 a, u32 b) {
  for (const u32 shift : {0u, 16u}) {
    const u32 x = (a >> shift) & 0xFFFF, y = (b >> shift) & 0xFFFF;
    if (x != y && !(IsHalfNaN(x) && IsHalfNaN(y))) return false;
  }
  return true;
}

// An add of 0 after an and-not gives way to the and-not only where the add writes no carry of its own.
TEST(PatternRules, AddsOfZeroWithACarryStayAfterAnAndNot) {
  for (const bool withCarry : {false, true}) {
    PatternProgram program(14, 228, {}, {}, /*flattensLaneIfs=*/true);
    SCMachineInst* const add = FindInst(program, MachineOp::SAddI32);
    ASSERT_NE(add, nullptr);
    if (withCarry) add->SetDst(1, OperandKind::Scc, 0, 4);
    EXPECT_EQ(program.ApplyPattern() != 0, !withCarry) << (withCarry ? "with" : "without") << " a carry";
  }
}

TEST(PatternRules, ModifiersFollowTheirValues) {
  using enum MachineOp;
  const ModifiedExample kModified[] = {
      {610,
       {.flushesDenormals = true},
       {{VPkAddF16, 0, true, false}, {VPkMulF16, 1, false, true}, {VPkMulF16, 2, true, false}}},
      {610, {.flushesDenormals = true}, {{VPkAddF16, 1, true, false}, {VPkAddF16, 3, true, true}}},
      {611,
       {.flushesDenormals = true},
       {{VPkAddF16, 3, true, false}, {VPkAddF16, 0, false, true}, {VPkMulF16, 0, true, false}}},
      {632, {.permutation = 1, .flushesDenormals = true}, {{VMulF16, 1, true, false}, {VMadF16, 0, false, true}}},
      {632, {.permutation = 2, .flushesDenormals = true}, {{VMulF16, 0, false, true}, {VMadF16, 1, true, false}}},
      // A widened immediate half, negated, is the single-precision value that the conversion made.
      {613, {}, {{VCvtF32F16, 0, true, false, kHalfOne}}, kEveryOpcodeGeneration},
      {618, {}, {{VCvtF32F16, 0, true, true, kHalfOne}}, kEveryOpcodeGeneration},
  };
  std::mt19937_64 random(5);
  std::vector<Inputs> lanes(gpu::kWaveSize);
  // Halves of modest size, of both signs, so that sums and products stay finite.
  constexpr u64 kModestHalves = 0x3FFF3FFF'3FFF3FFF, kSigns = 0x80008000'80008000;
  for (Inputs& lane : lanes) {
    for (u64& input : lane) input = (random() & kModestHalves) | (random() & kSigns);
  }
  for (const ModifiedExample& example : kModified) {
    MachineIrFixture fixture;
    const SCPeepholePattern& pattern = PatternProgram::FindPattern(fixture.compiler, example.number);
    std::map<u32, u64> immediates;
    for (const u32 id : PatternProgram::ImmediateIds(pattern)) immediates[id] = 0x3C00;  // 1.0
    PatternProgram after(example.generation, example.number, example.variant, immediates, /*flattensLaneIfs=*/true);
    PatternProgram before(example.generation, example.number, example.variant, immediates, /*flattensLaneIfs=*/true);
    ApplyEdits(after, example.edits);
    ApplyEdits(before, example.edits);
    ASSERT_NE(after.ApplyPattern(), 0u) << "pattern " << example.number;
    const PatternRun expected = before.Run(lanes);
    const PatternRun actual = after.Run(lanes);
    ASSERT_EQ(expected.failure, "");
    ASSERT_EQ(actual.failure, "");
    for (size_t i = 0; i < expected.outputs.size(); ++i) {
      ASSERT_TRUE(AreSameHalves(expected.outputs[i], actual.outputs[i]))
          << "pattern " << example.number << ", output word " << i << ": " << std::hex << actual.outputs[i] << ", not "
          << expected.outputs[i];
    }
  }
}

// Two half results paired as one operand of a packed instruction become one packed instruction only where both ask
// for one 16-bit mode: the pair takes the first one's, the root's replacement keeps the root's.
TEST(PatternRules, PackedHalfPairsKeepOneHalfResultMode) {
  using enum MachineOp;
  for (const u32 number : {606u, 607u, 608u, 609u, 612u}) {
    for (const bool sameMode : {true, false}) {
      PatternProgram program(kPackedGeneration, number, {}, {}, /*flattensLaneIfs=*/true);
      SCMachineInstValu* first = nullptr;
      SCMachineInstValu* root = nullptr;
      for (SCMachineInst* inst : program.p.entry->Insts()) {
        if (inst->Is(VMulF16, VAddF16)) {
          inst->AsValu()->halfResultMode = !first || sameMode ? HalfResultMode::ClampOverflow : HalfResultMode::None;
          if (!first) first = inst->AsValu();
        }
        if (inst->Is(VPkMulF16, VPkAddF16, VPkMadF16)) root = inst->AsValu();
      }
      ASSERT_NE(first, nullptr);
      ASSERT_NE(root, nullptr);
      root->halfResultMode = HalfResultMode::OverflowToInfinity;
      EXPECT_EQ(program.ApplyPattern() != 0, sameMode) << "pattern " << number;
      if (!sameMode) continue;
      const SCMachineInst* const pair = FindInst(program, number <= 607 || number == 612 ? VPkMulF16 : VPkAddF16);
      ASSERT_NE(pair, nullptr);
      EXPECT_EQ(pair->AsValu()->halfResultMode, HalfResultMode::ClampOverflow) << "pattern " << number;
      const SCMachineInst* const replaced = program.p.entry->GetLastInst()->GetSrcDef(2);
      ASSERT_NE(replaced, nullptr);
      EXPECT_EQ(replaced->AsValu()->halfResultMode, HalfResultMode::OverflowToInfinity) << "pattern " << number;
    }
  }
}

// A half multiply-add of two products by constants splits into a packed product where the lone product's mode admits
// flushing its sources, as the multiply-add flushes them: the packed product flushes a source side that the mode
// leaves open, and gives what the pair gives with that side flushed. A product that keeps its sources is refused: the
// packed product would keep a denormal that the multiply-add read as 0.
TEST(PatternRules, SplitProductsFlushTheSourcesThatTheMultiplyAddFlushed) {
  using enum MachineOp;
  constexpr u32 kSplit = 632;
  constexpr u64 kScale = 0x7000;  // 8192: a denormal times it is normal.
  constexpr u64 kHalves[] = {0x0001, 0x8200, 0x03FF, 0x0400, 0x3C00, 0xB800};
  const std::vector<Inputs> lanes = PairLanes(kHalves, 0x0001'0001'0001'0001);
  MachineIrFixture fixture;
  std::map<u32, u64> immediates;
  for (const u32 id : PatternProgram::ImmediateIds(PatternProgram::FindPattern(fixture.compiler, kSplit))) {
    immediates[id] = kScale;
  }
  for (u32 p = 0; p <= u32(DenormMode::AnyDstKeepSrc); ++p) {
    const DenormMode productMode = DenormMode(p);
    const std::string what = "product mode " + std::to_string(p);
    PatternProgram before(kPackedGeneration, kSplit, {}, immediates, /*flattensLaneIfs=*/true);
    PatternProgram after(kPackedGeneration, kSplit, {}, immediates, /*flattensLaneIfs=*/true);
    FindInst(before, VMulF16)->AsValu()->denormMode = FlushingOpenSides(productMode);
    FindInst(after, VMulF16)->AsValu()->denormMode = productMode;
    const bool fired = after.ApplyPattern() != 0;
    EXPECT_EQ(fired, DenormalRunsOf(productMode).src != DenormalRun::Kept) << what;
    const PatternRun expected = before.Run(lanes);
    ASSERT_EQ(expected.failure, "");
    if (!fired) {
      // Split as the product's mode alone would have it: the packed product takes that mode.
      FindInst(after, VMulF16)->AsValu()->denormMode = DenormMode::Flush;
      ASSERT_NE(after.ApplyPattern(), 0u) << what;
      FindInst(after, VPkMulF16)->AsValu()->denormMode = productMode;
    }
    const PatternRun actual = after.Run(lanes);
    ASSERT_EQ(actual.failure, "");
    EXPECT_EQ(actual.outputs == expected.outputs, fired) << what;
    // Left open on the packed product, the side would keep the denormals that the multiply-add flushed.
    if (fired && DenormalSidesOf(productMode).src == Denormals::Any) {
      PatternProgram open(kPackedGeneration, kSplit, {}, immediates, /*flattensLaneIfs=*/true);
      FindInst(open, VMulF16)->AsValu()->denormMode = productMode;
      ASSERT_NE(open.ApplyPattern(), 0u) << what;
      FindInst(open, VPkMulF16)->AsValu()->denormMode = productMode;
      EXPECT_NE(open.Run(lanes).outputs, expected.outputs) << what;
    }
  }
  // The sum of the two products flushes them and itself, as the multiply-add did: the products by 0.5 of the least
  // normal half are denormals, which a product that keeps its results keeps and the multiply-add reads as 0; an add
  // that kept them would give other bits.
  for (auto& [id, value] : immediates) value = 0x3800;
  const auto split = [&](DenormMode sumMode) {
    PatternProgram program(kPackedGeneration, kSplit, {}, immediates, /*flattensLaneIfs=*/true);
    FindInst(program, VMulF16)->AsValu()->denormMode = DenormMode::KeepDstFlushSrc;
    EXPECT_NE(program.ApplyPattern(), 0u);
    SCMachineInstValu& sum = *FindInst(program, VAddF16)->AsValu();
    EXPECT_EQ(sum.denormMode, DenormMode::Flush);
    sum.denormMode = sumMode;
    return program.Run(lanes).outputs;
  };
  PatternProgram before(kPackedGeneration, kSplit, {}, immediates, /*flattensLaneIfs=*/true);
  FindInst(before, VMulF16)->AsValu()->denormMode = DenormMode::KeepDstFlushSrc;
  const PatternRun expected = before.Run(lanes);
  EXPECT_EQ(split(DenormMode::Flush), expected.outputs);
  EXPECT_NE(split(DenormMode::Keep), expected.outputs);
}

// The add must read the product's low lane and then its high lane, of the one product, and take neither's absolute
// value; an immediate factor that the fused instruction negates or takes the absolute value of absorbs both.
TEST(PatternRules, PackedProductsFuseOnlyInLaneOrder) {
  using enum MachineOp;
  enum class Edit { None, SwapLanes, AbsFirstLane, AbsSecondLane, ImmediateFactor };
  for (const u32 number : {610u, 611u}) {
    const u32 lanes = number == 610 ? 0 : 2;
    for (const Edit edit :
         {Edit::None, Edit::SwapLanes, Edit::AbsFirstLane, Edit::AbsSecondLane, Edit::ImmediateFactor}) {
      PatternProgram program(kPackedGeneration, number, {.flushesDenormals = true}, {}, /*flattensLaneIfs=*/true);
      SCMachineInstValu& sum = *FindInst(program, VPkAddF16)->AsValu();
      SCMachineInstValu& product = *FindInst(program, VPkMulF16)->AsValu();
      if (edit == Edit::SwapLanes) {
        sum.MutableSrcSlot(lanes).offset = 2;
        sum.MutableSrcSlot(lanes + 1).offset = 0;
      }
      if (edit == Edit::AbsFirstLane) sum.SetSrcAbs(lanes, true);
      if (edit == Edit::AbsSecondLane) sum.SetSrcAbs(lanes + 1, true);
      if (edit == Edit::ImmediateFactor) {
        product.SetSrcImm32(lanes, kHalfOne);
        product.SetSrcAbs(lanes, true);
        sum.SetSrcNeg(lanes, true);
      }
      const bool fires = edit == Edit::None || edit == Edit::ImmediateFactor;
      EXPECT_EQ(program.ApplyPattern() != 0, fires) << "pattern " << number << ", edit " << u32(edit);
      if (edit != Edit::ImmediateFactor) continue;
      const SCMachineInstValu* const mad = FindInst(program, VPkMadF16)->AsValu();
      ASSERT_TRUE(mad->IsSrcImmediate(lanes));
      EXPECT_FALSE(mad->GetSrcNeg(lanes) || mad->GetSrcAbs(lanes)) << "pattern " << number;
      EXPECT_EQ(mad->GetSrc(lanes)->Imm32() & 0xFFFF, 0xBC00u) << "pattern " << number << ": -|1.0|";
    }
  }
}

// A widened lane of a packed multiply-add becomes a mixed multiply-add of that lane's halves only where the widening
// keeps denormals and reads the lane as it stands, and the packed instruction reads no immediate.
TEST(PatternRules, WidenedPackedLanesMixOnlyWhereTheWideningIsPlain) {
  using enum MachineOp;
  enum class Edit { None, FlushingWidening, OpenWidening, NegatedLane, AbsoluteLane, ImmediateAddend };
  for (const u32 number : {616u, 617u}) {
    for (const Edit edit : {Edit::None, Edit::FlushingWidening, Edit::OpenWidening, Edit::NegatedLane,
                            Edit::AbsoluteLane, Edit::ImmediateAddend}) {
      PatternProgram program(kEveryOpcodeGeneration, number, {.keepsDenormals = true}, {}, /*flattensLaneIfs=*/true);
      SCMachineInstValu& widen = *FindInst(program, VCvtF32F16)->AsValu();
      SCMachineInstValu& packed = *FindInst(program, VPkMadF16)->AsValu();
      if (edit == Edit::FlushingWidening) widen.denormMode = DenormMode::Flush;
      if (edit == Edit::OpenWidening) widen.denormMode = DenormMode::AnyDstFlushSrc;
      if (edit == Edit::NegatedLane) widen.SetSrcNeg(0, true);
      if (edit == Edit::AbsoluteLane) widen.SetSrcAbs(0, true);
      if (edit == Edit::ImmediateAddend) packed.SetSrcImm32(5, kHalfOne);
      // The mixed multiply-add reads the lane's factors and addend where the packed instruction read them.
      const u32 lane = number == 616 ? 0 : 1;
      std::array<SCMachineSrcSlot, 3> halves;
      for (u32 k = 0; k < 3; ++k) halves[k] = packed.GetSrcSlot(2 * k + lane);
      const bool fires = edit == Edit::None;
      EXPECT_EQ(program.ApplyPattern() != 0, fires) << "pattern " << number << ", edit " << u32(edit);
      if (!fires) continue;
      const SCMachineInst* const mix = FindInst(program, VMadMixF32);
      ASSERT_NE(mix, nullptr);
      for (u32 k = 0; k < 3; ++k) {
        const SCMachineSrcSlot slot = mix->GetSrcSlot(k);
        EXPECT_EQ(slot.operand, halves[k].operand) << "pattern " << number << ", source " << k;
        EXPECT_EQ(slot.offset, halves[k].offset) << "pattern " << number << ", source " << k;
        EXPECT_EQ(slot.size, 2u) << "pattern " << number << ", source " << k;
      }
    }
  }
}

// The software GPU runs no interpolation outside a pixel shader, so these rules are shown by what they make: the lanes'
// attributes and first steps in order, the shared coordinate and operand, and each lane's half of its attribute.
TEST(PatternRules, PackedInterpolationKeepsEachLane) {
  using enum MachineOp;
  for (const u32 number : {620u, 621u}) {
    for (const u8 halves : {1, 2, 3}) {
      MachineIrFixture fixture;
      PatternProgram program(kEveryOpcodeGeneration, number, {}, {}, /*flattensLaneIfs=*/true);
      std::vector<SCMachineInst*> steps;
      for (SCMachineInst* inst : program.p.entry->Insts()) {
        if (inst->Is(VInterpP2F16)) steps.push_back(inst);
      }
      ASSERT_EQ(steps.size(), 2u);
      const std::array<SCMachineOperand*, 6> expected = {steps[0]->GetSrc(0), steps[1]->GetSrc(0), steps[0]->GetSrc(2),
                                                         steps[1]->GetSrc(2), steps[0]->GetSrc(1), steps[0]->GetSrc(3)};
      for (const u32 lane : {0u, 1u}) steps[lane]->Cast<SCMachineInstVintrp>().highHalf = halves >> lane & 1;
      ASSERT_NE(program.ApplyPattern(), 0u) << "pattern " << number;
      const auto packed = std::ranges::find_if(program.p.entry->Insts(),
                                               [](const SCMachineInst* inst) { return inst->Is(VPkInterpP2F16); });
      ASSERT_NE(packed, program.p.entry->Insts().end()) << "pattern " << number;
      EXPECT_EQ((*packed)->Cast<SCMachineInstVintrp>().highHalf, halves) << "pattern " << number;
      for (u32 i = 0; i < expected.size(); ++i) {
        EXPECT_EQ((*packed)->GetSrc(i), expected[i]) << "pattern " << number << ", source " << i;
      }
    }
  }
}

// Two interpolated halves packed, on the software GPU: the packed interpolation that the rule makes, which the
// generations without it take apart again, gives the same word for each lane.
struct PackedInterpolationProgram {
  PackedInterpolationProgram(u32 number, u8 highHalves, bool rewrite) : p(kEveryOpcodeGeneration) {
    using enum MachineOp;
    p.compiler->Options().Clear(Option::Peephole);
    SCMachineInst* const m0 = EmitM0Copy(p.b, gpu::kPrimitiveWord);
    std::array<SCMachineInst*, 2> halves{};
    for (const u32 lane : {0u, 1u}) {
      const MachineReg reg = MachineReg::Of(OperandKind::Attribute,
                                            i32(kChannels * kAttributes[lane].attribute + kAttributes[lane].channel));
      SCMachineInst* const attribute = MachineBuilder::AfterEntryPseudos(p.entry).EmitTo(reg, SysInput);
      auto& first = p.b.Emit(VInterpP1llF16, attribute, p.x, m0)->Cast<SCMachineInstVintrp>();
      auto& second = p.b.Emit(VInterpP2F16, attribute, p.y, &first, m0)->Cast<SCMachineInstVintrp>();
      first.highHalf = second.highHalf = highHalves >> lane & 1;
      halves[lane] = &second;
    }
    p.Output(number == 620 ? p.b.Emit(VPermB32, halves[0], halves[1], 0x01000504u)
                           : p.b.Emit(VPackB32F16, halves[0], halves[1]));
    if (!rewrite) return;
    applied = AppliedCountOf(p, number);
  }

  // Lane i interpolates at the coordinates of `lanes[i]`.
  std::vector<u32> Run(std::span<const Inputs> lanes) {
    EXPECT_EQ(p.TryCompile(), SCError::None) << p.compiler->LastFailure();
    gpu::Wave& wave = p.Start();
    wave.attributes = kVertexValues;
    const u64 address = p.BindBuffer(wave, 0, std::vector<u32>(p.outputCount * gpu::kWaveSize));
    for (u32 lane = 0; lane < gpu::kWaveSize; ++lane) {
      wave.VgprForWrite(2)[lane] = u32(lanes[lane % lanes.size()][0]);
      wave.VgprForWrite(4)[lane] = u32(lanes[lane % lanes.size()][1]);
    }
    p.Run(wave);
    return p.bench.Download(address, p.outputCount * gpu::kWaveSize);
  }

  struct AttributeChannel {
    u32 attribute, channel;
  };
  static constexpr u32 kChannels = 4;
  static constexpr AttributeChannel kAttributes[] = {{0, 1}, {1, 2}};
  // Each vertex holds two halves: attribute 0 channel 1 and attribute 1 channel 2 differ in both.
  static constexpr gpu::Attribute kVertexValues[] = {
      {{{}, {0x3C00'4000, 0xBC00'4400, 0x4200'3800}, {}, {}}},
      {{{}, {}, {0x4500'B800, 0x3400'C000, 0x4900'3C00}, {}}},
  };

  LoweredProgram p;
  u32 applied = 0;
};

TEST(PatternRules, PackedInterpolationGivesEachLaneItsHalf) {
  std::mt19937_64 random(11);
  std::uniform_real_distribution<float> weight(0.0f, 1.0f);
  std::vector<Inputs> lanes(gpu::kWaveSize);
  for (Inputs& lane : lanes) lane = {std::bit_cast<u32>(weight(random)), std::bit_cast<u32>(weight(random)), 0};
  for (const u32 number : {620u, 621u}) {
    for (const u8 highHalves : {0, 1, 2, 3}) {
      PackedInterpolationProgram before(number, highHalves, false), after(number, highHalves, true);
      ASSERT_NE(after.applied, 0u) << "pattern " << number;
      EXPECT_EQ(after.Run(lanes), before.Run(lanes)) << "pattern " << number << ", high halves " << u32(highHalves);
    }
  }
}

}  // namespace
}  // namespace qor::test

namespace qor::test {
namespace {

// A round trip from half to single precision and back is the half itself where the two conversions pass denormals
// through, or where the producer of the half can be made to flush its own denormal results; generations whose
// conversions ignore their float mode need neither.
TEST(PatternRules, HalfRoundTripsBecomeMasksWhereNoDenormalIsLost) {
  using enum DenormMode;
  constexpr u32 kRoundTrip = 536;
  const struct {
    u32 generation;
    MachineOp producer;
    DenormMode producerMode, widenMode, narrowMode;
    bool negated, fires;
    DenormMode producerModeAfter;
  } kCases[] = {
      {14, MachineOp::VAddF32, Keep, Flush, Flush, false, true, Keep},
      {14, MachineOp::VAddF32, Keep, Flush, Flush, true, false, Keep},
      {15, MachineOp::VAddF32, Any, Any, Any, false, true, Any},
      {15, MachineOp::VAddF32, Any, Flush, Any, false, true, FlushDstAnySrc},
      {16, MachineOp::VAddF32, Any, Any, Flush, false, true, FlushDstAnySrc},
      {15, MachineOp::VAddF32, KeepDstAnySrc, Flush, Any, false, false, KeepDstAnySrc},
      {15, MachineOp::VMaxF32, Any, Flush, Any, false, false, Any},
  };
  for (const auto& c : kCases) {
    LoweredProgram p(c.generation);
    p.compiler->Options().Clear(Option::Peephole);
    SCMachineInstValu& producer = *p.b.Emit(c.producer, p.x, p.y)->AsValu();
    SCMachineInstValu& widen = *p.b.Emit(MachineOp::VCvtF32F16, &producer)->AsValu();
    SCMachineInstValu& narrow = *p.b.Emit(MachineOp::VCvtF16F32, &widen)->AsValu();
    p.Output(&narrow);
    producer.denormMode = c.producerMode;
    widen.denormMode = c.widenMode;
    narrow.denormMode = c.narrowMode;
    widen.SetSrcNeg(0, c.negated);
    const std::string what = "generation " + std::to_string(c.generation) + ", modes " +
                             std::to_string(u32(c.producerMode)) + " " + std::to_string(u32(c.widenMode)) + " " +
                             std::to_string(u32(c.narrowMode));
    EXPECT_EQ(AppliesOnly(p, kRoundTrip), c.fires) << what;
    EXPECT_EQ(producer.denormMode, c.producerModeAfter) << what;
  }
}

// The round trip into a packed half with a zero high half needs both conversions to have a float mode where it is
// honoured; two conversions toward zero packed by a shift and an OR take the mode that both allow, or the input
// setting that both allow where the generation's conversions ignore their float mode.
TEST(PatternRules, HalfConversionsPackUnderTheModesThatBothAllow) {
  using enum DenormMode;
  for (const auto& [generation, widenMode, fires] :
       {std::tuple{15u, Unset, false}, std::tuple{15u, Any, true}, std::tuple{14u, Unset, true}}) {
    LoweredProgram p(generation);
    p.compiler->Options().Clear(Option::Peephole);
    SCMachineInstValu& widen = *p.b.Emit(MachineOp::VCvtF32F16, p.x)->AsValu();
    SCMachineInstValu& pack = *p.b.Emit(MachineOp::VCvtPkrtzF16F32, &widen, 0u)->AsValu();
    p.Output(&pack);
    widen.denormMode = widenMode;
    pack.denormMode = Any;
    EXPECT_EQ(AppliesOnly(p, 537), fires) << generation << ", mode " << u32(widenMode);
  }

  const struct {
    u32 generation;
    DenormMode low, high;
    RoundMode round;
    std::optional<DenormMode> packed;
  } kCases[] = {
      {15, FlushDstAnySrc, AnyDstKeepSrc, RoundMode::TowardZero, FlushDstKeepSrc},
      {15, FlushDstAnySrc, KeepDstAnySrc, RoundMode::TowardZero, std::nullopt},
      {14, FlushDstAnySrc, KeepDstAnySrc, RoundMode::TowardZero, Any},
      {14, FlushDstAnySrc, AnyDstKeepSrc, RoundMode::TowardZero, AnyDstKeepSrc},
      {15, Any, Any, RoundMode::NearestEven, std::nullopt},
  };
  for (const auto& c : kCases) {
    PatternProgram program(c.generation, 539, {}, {}, /*flattensLaneIfs=*/true);
    std::vector<SCMachineInstValu*> halves;
    for (SCMachineInst* inst : program.p.entry->Insts()) {
      if (inst->Is(MachineOp::VCvtF16F32)) halves.push_back(inst->AsValu());
    }
    ASSERT_EQ(halves.size(), 2u);
    for (SCMachineInstValu* half : halves) half->roundMode = c.round;
    halves[0]->denormMode = c.low;
    halves[1]->denormMode = c.high;
    const std::string what = "generation " + std::to_string(c.generation) + ", modes " + std::to_string(u32(c.low)) +
                             " " + std::to_string(u32(c.high));
    EXPECT_EQ(program.ApplyPattern() != 0, c.packed.has_value()) << what;
    const SCMachineInst* const made = FindInst(program, MachineOp::VCvtPkrtzF16F32);
    if (c.packed && made) {
      EXPECT_EQ(made->AsValu()->denormMode, *c.packed) << what;
    }
  }
}

// Two conversions toward zero packed by a shift and an OR fold on every generation when their results are halves,
// and give the bits that the pair gave. A conversion written as a whole dword is not the half that the rule takes.
TEST(PatternRules, HalfConversionsPackOnEveryGenerationWhenTheirResultsAreHalves) {
  const std::vector<Inputs> lanes = {{0x3F800000'40490FDB, 0xC2F6E979'00000000, 0},
                                     {0x477FE000'387FC000, 0x80000000'7F800000, 0}};
  for (const u32 generation : {13u, 14u, 15u, 16u}) {
    for (const u32 bytes : {2u, 4u}) {
      const std::string what = "generation " + std::to_string(generation) + ", " + std::to_string(bytes) + " bytes";
      std::vector<u32> results[2];
      for (const bool rewrite : {false, true}) {
        LoweredProgram p(generation);
        p.compiler->Options().Clear(Option::Peephole);
        const auto half = [&](MachineSrc value) {
          SCMachineInstValu& convert = *p.b.EmitTo(MachineReg::NewVgpr(bytes), MachineOp::VCvtF16F32, value)->AsValu();
          convert.roundMode = RoundMode::TowardZero;
          convert.denormMode = DenormMode::Any;
          return &convert;
        };
        SCMachineInstValu* const low = half(p.x);
        SCMachineInstValu* const high = half(p.y);
        p.Output(p.b.Emit(MachineOp::VOrB32, low, p.b.Emit(MachineOp::VLshlB32, high, 16u)));
        if (rewrite) {
          EXPECT_EQ(AppliesOnly(p, 539), bytes == 2) << what;
        }
        ASSERT_NO_FATAL_FAILURE(p.Execute(lanes)) << what;
        for (u32 lane = 0; lane < lanes.size(); ++lane) results[rewrite].push_back(p.Result(0, lane));
      }
      EXPECT_EQ(results[true], results[false]) << what;
    }
  }
}

// Permutes that read parts of one register fold wherever in the register those parts lie, and give the same bytes: one
// of a dword and the dword after it trades its sources, and one of a qword shifted right by whole bytes and of that
// qword's low dword reads the qword's two dwords.
TEST(PatternRules, PermutesOfPartsOfARegisterFoldWhereverThePartsLie) {
  using Build = MachineSrc (*)(LoweredProgram & p, SCMachineInst * wide, u16 first, u16 second);
  const Build swap = [](LoweredProgram& p, SCMachineInst* wide, u16 low, u16 high) {
    return MachineSrc(p.b.Emit(MachineOp::VPermB32, Part(wide, low, 4), Part(wide, high, 4), 0x0C070300u));
  };
  const Build shifted = [](LoweredProgram& p, SCMachineInst* wide, u16 qword, u16 dword) {
    SCMachineInst* const shift = p.b.Emit(MachineOp::VLshrB64, Part(wide, qword, 8), 16u);
    return MachineSrc(p.b.Emit(MachineOp::VPermB32, Lo(shift), Part(wide, dword, 4), 0x07060100u));
  };
  const struct {
    u32 number;
    Build build;
    u16 first, second;
    bool fires;
  } kCases[] = {
      {558, swap, 0, 4, true},     {558, swap, 8, 12, true},    {558, swap, 4, 8, true},    {558, swap, 0, 8, false},
      {558, swap, 4, 0, false},    {555, shifted, 0, 0, true},  {555, shifted, 8, 8, true}, {555, shifted, 4, 4, true},
      {555, shifted, 8, 0, false}, {555, shifted, 0, 4, false},
  };
  const std::vector<Inputs> lanes = {{0x44332211'88776655, 0xCCBBAA99'00FFEEDD, 0},
                                     {0x01234567'89ABCDEF, 0xFEDCBA98'76543210, 0}};
  for (const auto& c : kCases) {
    const std::string what =
        "pattern " + std::to_string(c.number) + " at " + std::to_string(c.first) + ", " + std::to_string(c.second);
    std::vector<u32> results[2];
    for (const bool rewrite : {false, true}) {
      LoweredProgram p(kPermGeneration);
      p.compiler->Options().Clear(Option::Peephole);
      SCMachineInst* const wide = p.b.Emit(MachineOp::Merge, p.vectors[0], p.vectors[1]);
      p.Output(c.build(p, wide, c.first, c.second));
      if (rewrite) {
        EXPECT_EQ(AppliesOnly(p, c.number), c.fires) << what;
      }
      ASSERT_NO_FATAL_FAILURE(p.Execute(lanes)) << what;
      for (u32 lane = 0; lane < lanes.size(); ++lane) results[rewrite].push_back(p.Result(0, lane));
    }
    EXPECT_EQ(results[true], results[false]) << what;
  }
}

// A qword shifted on the scalar unit folds into the permute that reads it as one shifted on the vector unit does, and
// gives the same bytes: one shift and the qword's low dword, two shifts of one qword, or one of each kind.
TEST(PatternRules, PermutesOfScalarQwordShiftsReadTheQwordsDwords) {
  using enum MachineOp;
  const struct {
    std::string_view what;
    u32 number;
    MachineOp first, second;
  } kCases[] = {
      {"a scalar shift and the low dword", 555, SLshrB64, SLshrB64},
      {"two scalar shifts", 556, SLshrB64, SLshrB64},
      {"a scalar and a vector shift", 556, SLshrB64, VLshrB64},
      {"a vector and a scalar shift", 556, VLshrB64, SLshrB64},
  };
  const std::vector<Inputs> lanes = {{0x44332211'88776655, 0xCCBBAA99'00FFEEDD, 0},
                                     {0x01234567'89ABCDEF, 0xFEDCBA98'76543210, 0}};
  for (const auto& c : kCases) {
    std::vector<u32> results[2];
    for (const bool rewrite : {false, true}) {
      LoweredProgram p(kPermGeneration);
      p.compiler->Options().Clear(Option::Peephole);
      SCMachineInst* const wide = p.b.Emit(Merge, p.scalars[0], p.scalars[1]);
      const MachineSrc qword = Part(wide, 8, 8);
      SCMachineInst* const shift = p.b.Emit(c.first, qword, c.number == 555 ? 16u : 24u);
      SCMachineInst* const permute =
          c.number == 555 ? p.b.Emit(VPermB32, Lo(shift), Part(wide, 8, 4), 0x07060100u)
                          : p.b.Emit(VPermB32, Lo(shift), Lo(p.b.Emit(c.second, qword, 8u)), 0x05040100u);
      p.Output(permute);
      if (rewrite) {
        EXPECT_TRUE(AppliesOnly(p, c.number)) << c.what;
      }
      ASSERT_NO_FATAL_FAILURE(p.Execute(lanes)) << c.what;
      for (u32 lane = 0; lane < lanes.size(); ++lane) results[rewrite].push_back(p.Result(0, lane));
    }
    EXPECT_EQ(results[true], results[false]) << c.what;
  }
}

// The exclusive or of a 64-bit value with itself moves a zero of eight bytes, that of a dword one of four.
TEST(PatternRules, XorsOfAValueWithItselfMoveAZeroOfTheirWidth) {
  for (const u32 alternative : {0u, 1u}) {
    MachineIrFixture fixture;
    PatternProgram program(14, 351, {.alternative = alternative}, {}, /*flattensLaneIfs=*/true);
    ASSERT_NE(program.ApplyPattern(), 0u) << alternative;
    const MachineOp move = alternative == 0 ? MachineOp::SMovB32 : MachineOp::SMovB64;
    const auto moves = std::ranges::count_if(program.p.entry->Insts(), [&](const SCMachineInst* inst) {
      return inst->Opcode() == move && inst->IsSrcImmediate(0) && inst->GetSrc(0)->value == 0 &&
             inst->GetSrc(0)->size == (alternative == 0 ? 4 : 8);
    });
    EXPECT_EQ(moves, 1) << alternative;
  }
}

// The scalar operations that combine lane masks; the other 64-bit scalar operations read plain values.
bool CombinesMasks(const SCMachineInst& inst) {
  using enum MachineOp;
  return inst.Is(SAndB64, SOrB64, SXorB64, SXnorB64, SAndn2B64, SOrn2B64, SNandB64, SNorB64, SNotB64);
}

// A mask that a rewrite makes and a select, a carry or a mask operation reads is a lane mask: divergence follows lane
// masks through the scalar unit, and a mask kept as a plain scalar would pass for one value in every lane.
TEST(PatternRules, FreshMasksAreLaneMasks) {
  MachineIrFixture fixture;
  std::vector<std::string> wrong;
  EXPECT_EQ(fixture.compiler->Try([&] {
    for (const SCPeepholePattern* pattern : GetPatternRegistry(fixture.compiler).Patterns()) {
      std::set<const SCMachineOperand*> fresh;
      for (const SCMachineInst* tmpl : pattern->targets) {
        for (u32 i = 0; i < tmpl->GetNumSrcSlots(); ++i) {
          const SCMachineOperand* const source = tmpl->GetSrc(i);
          const bool readsMask = tmpl->IsScalar() ? CombinesMasks(*tmpl) : tmpl->IsSrcLaneMask(i);
          if (!fresh.contains(source) || !readsMask || source->kind == OperandKind::LaneMask) continue;
          wrong.push_back(std::to_string(pattern->number) + " " + std::string(tmpl->Info().name));
        }
        for (const SCMachineOperand* dst : tmpl->Dsts()) fresh.insert(dst);
      }
    }
  }),
            SCError::None)
      << fixture.compiler->LastFailure();
  EXPECT_EQ(wrong, std::vector<std::string>{});
}

}  // namespace
}  // namespace qor::test
