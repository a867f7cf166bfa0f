// The answers that differ between the generations, and what the encoder refuses.
#include <gmock/gmock.h>

#include <functional>

#include "compiler/isa/encoder.h"
#include "compiler/isa/stage_words.h"
#include "tests/support/machine_ir_fixture.h"

namespace qor::sc {
namespace {

using enum MachineOp;
using test::MachineIrFixture;
using testing::ElementsAre;

// Pins down what the ISA tables answer per generation, how stage words are packed, and which words
// the encoder emits or refuses. The fixture is its own encoder's listener: words land in code, and
// each Advance call adds one wait state. Refusals are caught by the compiler's Try, which hands
// back the error code to compare.
struct EncoderFixture : MachineIrFixture, SCEncodeListener {
  // SetCode waits for the constructor body, when both code and encoder have been constructed.
  explicit EncoderFixture(u32 generation) : MachineIrFixture(generation) { encoder.SetCode(&code); }
  void Advance() override { ++waitStates; }

  SCArenaVector<u32> code{compiler->PassArena()};
  SCIsaEncoder encoder{isa, this};
  u32 waitStates = 0;
};

TEST(IsaTest, OpcodeCounts) {
  // The first entry spells out its type because the braced ones after it take theirs from it.
  for (const auto& [generation, expected] : {std::pair{13u, 382u}, {14, 415}, {15, 470}, {16, 474}}) {
    MachineIrFixture f(generation);
    u32 count = 0;
    // Adding or dropping support for an opcode shifts these totals, so the expected numbers must
    // move with it.
    for (u32 op = 0; op < kNumMachineOps; ++op) count += f.isa.IsOpcodeSupported(MachineOp(op));
    EXPECT_EQ(count, expected);
  }
  test::TestCompiler compiler;
  EXPECT_EQ(compiler->Try([&] { SCIsaGeneration(compiler, 12); }), SCError::UnsupportedGeneration);
}

TEST(IsaTest, InlineConstants) {
  MachineIrFixture first(13), second(15);
  // Each pair holds the code for generation 13, then 15. Integers run from 128 + 64 = 192 for 64
  // to 192 + 16 = 208 for -16; 65 and -17 fall outside and give 255, which calls for a literal.
  for (const auto& [value, codes] : {std::pair{64u, std::pair{192u, 192u}},
                                     {65, {255, 255}},
                                     {-16u, {208, 208}},
                                     {-17u, {255, 255}},
                                     {0xC0800000, {247, 247}},
                                     {0x3E22F983, {255, 248}}}) {
    EXPECT_EQ(std::pair(first.isa.EncodeInlineConstant32(value), second.isa.EncodeInlineConstant32(value)), codes);
  }
  // As a 64-bit value 0xFFFFFFFF is 4294967295, not -1, so it has no inline code.
  EXPECT_FALSE(first.isa.IsInlineConstant16(0x3C00) || first.isa.IsInlineConstant64(0xFFFFFFFF));
  EXPECT_EQ(second.isa.EncodeInlineConstant16(0x3C00), 242u);
  EXPECT_EQ(second.isa.EncodeInlineConstant16(0xFFFF), 193u);
  EXPECT_EQ(first.isa.EncodeInlineConstant64(std::bit_cast<u64>(-2.0)), 245u);
}

TEST(IsaTest, RegisterBudgets) {
  MachineIrFixture f(15);
  EXPECT_EQ(f.isa.GetWavesForVgprs(24), 10u);
  EXPECT_EQ(f.isa.GetWavesForVgprs(25), 9u);
  EXPECT_EQ(f.isa.GetAvailableSgprs(), 100u);
  EXPECT_EQ(f.isa.GetAvailableVgprs(), 256u);
  // 700 threads fill 11 waves of 64, so one of four SIMDs must hold 3; 256 / 3 is 85, which rounds
  // down to 84 in steps of four.
  f.cfg.groupThreadCount = 700;
  EXPECT_EQ(f.isa.GetAvailableVgprs(), 84u);
  f.compiler.chip.reservedSgprCount = 101;
  EXPECT_EQ(f.compiler->Try([&] { f.isa.GetAvailableSgprs(); }), SCError::OutOfRegisters);
}

TEST(IsaTest, StageWords) {
  // The fields add up as 1 + (4 << 1) + (1 << 7) + (2 << 11) + (3 << 15) = 0x19089.
  EXPECT_EQ(
      MakeCsResourceWord2({.common = {true, 4}, .loadsGroupIdX = true, .lastThreadIdComponent = 2, .ldsGranules = 3}),
      0x19089u);
  EXPECT_EQ(MakeVsStageWord({.clipMask = 0x3, .cullMask = 0x10, .miscVector = true}), 0x1E01003u);
  EXPECT_EQ(MakePsControlWord({}), 0x10u);
  // Writing memory drops the default bit 4 and sets bit 9; with early depth forced, bit 4 returns
  // beside bits 10 and 12.
  EXPECT_EQ(MakePsControlWord({.writesMemory = true}), 0x200u);
  EXPECT_EQ(MakePsControlWord({.forcesEarlyDepth = true, .writesMemory = true}), 0x1410u);
  EXPECT_EQ(MakeVsExportCountWord(3), 0x444u);
}

TEST(EncoderTest, WordsLiteralsAndWaitStates) {
  EncoderFixture f(13);
  SCIsaEncoder& e = f.encoder;
  // Source 258 is vector register 2, as vector registers start at 256; the second source field
  // takes the bare register number 3.
  e.EncodeVop2(3, 1, 258, 3);
  e.EncodeVop3a({e.Vop2ToVop3Opcode(3), 1, 258, 259});
  // The constant becomes source 255 and 1000 follows as a second word, hence the distance of 2.
  e.EncodeVop2(3, 1, e.EncodeConstant32(1000), 259);
  EXPECT_EQ(e.Position() - e.LastPosition(), 2u);
  e.EncodeSopp(e.GetHwOpcode(SNop), 3);
  e.EncodeSopp(e.GetHwOpcode(SBranch), 0);
  // Offsets count from the word after the branch: 0 - (6 + 1) = -7, stored as 0xFFF9.
  e.PatchBranchOffset(6, 0);

  u32 raw[2];
  // Until EndRawOutput words go to raw, and this nop adds nothing to code, the wait states or the
  // counts.
  e.BeginRawOutput(raw);
  e.EncodeSopp(e.GetHwOpcode(SNop), 5);
  EXPECT_EQ(e.EndRawOutput(), 1u);

  EXPECT_THAT(f.code, ElementsAre(0x06020702, 0xD2060001, 0x00020702, 0x060206FF, 1000, 0xBF800003, 0xBF82FFF9));
  // Three vector instructions and the branch take one each, and the nop with operand 3 takes four.
  EXPECT_EQ(f.waitStates, 8u);
  EXPECT_EQ(e.Counts().total, 5u);
  EXPECT_EQ(e.Counts().scalar, 2u);
}

TEST(EncoderTest, WhatCannotBeEncodedFailsTheCompile) {
  // The opcode lookups run inside the lambdas too, so a refusal there counts as well. Some cases
  // sit just past a limit: offset 4096 needs 13 bits, and a branch from 0 to 32769 needs 32768,
  // one more than a signed 16-bit field holds.
  const std::function<void(SCIsaEncoder&)> cases[] = {
      [](auto& e) { e.EncodeVop1(e.GetHwOpcode(VCeilF64), 0, 0); },
      [](auto& e) {
        e.EncodeVop3a({e.Vop2ToVop3Opcode(e.GetHwOpcode(VAddU32)), 0, 0});
      },
      [](auto& e) { e.EncodeSopc(e.Isa().GetCompareHwOpcode(SCmpI32, SCCompareCond::Ne), 0, 0); },
      [](auto& e) { e.EncodeMimg({e.GetSampleCompareVariant(33)}); },
      [](auto& e) { e.EncodeDs({e.GetAtomicOpcode(DsAtomicU32, AtomicOp::Exchange, false)}); },
      [](auto& e) { e.EncodeMubuf({e.GetAtomicOpcode(BufferAtomicU32, AtomicOp::None, false)}); },
      [](auto& e) { e.EncodeSmemImm(e.GetScalarMemoryOpcode(SLoadDwordx, 12), 0, 0, 0); },
      [](auto& e) { e.EncodeSmemImm(0, 0, 0, 1024); },
      [](auto& e) { e.EncodeMubuf({.op = 12, .offset = 4096}); },
      [](auto& e) { e.EncodeFlat({12}); },
      [](auto& e) {
        e.EncodeVop3a({321, 0, e.SetLiteral(1000)});
      },
      [](auto& e) { e.EncodeSop2(0, 0, e.SetLiteral(1000), e.SetLiteral(1001)); },
      [](auto& e) { e.EncodeVop3b({.op = 293, .vdst = 0, .src0 = 0, .clamp = true}); },
      [](auto& e) { e.PatchBranchOffset(0, 32769); },
  };
  for (const auto& encode : cases) {
    // A new fixture per case keeps a literal left pending by one failure out of the next.
    EncoderFixture f(13);
    // The index in the message relies on encode being a reference into cases; a copy would break
    // the subtraction.
    EXPECT_EQ(f.compiler->Try([&] { encode(f.encoder); }), SCError::NoEncoding) << &encode - cases;
  }
}

}  // namespace
}  // namespace qor::sc
