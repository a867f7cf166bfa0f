// The answers that differ between the generations, and what the encoder refuses.
#include <gmock/gmock.h>

#include <functional>

#include "compiler/machine/ir/source_positions.h"
#include "compiler/machine/isa/encoder.h"
#include "compiler/machine/isa/stage_words.h"
#include "tests/support/machine_ir_fixture.h"

namespace qor::sc {
namespace {

using enum MachineOp;
using test::MachineIrFixture;
using testing::ElementsAre;

// Stands on both sides of the encoder: it is the machine IR fixture that supplies the compiler and
// the ISA, and the listener that the encoder reports to. The base is built first, so the member
// initialisers below can already use its compiler and isa; the constructor's body then gives the
// encoder its code vector. A test emits through encoder and reads the words back from code.
struct EncoderFixture : MachineIrFixture, SCEncodeListener {
  explicit EncoderFixture(u32 generation) : MachineIrFixture(generation) { encoder.SetCode(&code); }
  // Called by the encoder once for each wait state, not once for each instruction, so an s_nop
  // with an immediate of 3 adds four.
  void Advance() override { ++waitStates; }

  // Takes its memory from the compiler's pass arena, so it must not outlive the compiler in the
  // base. The encoder writes here until a raw output is begun.
  SCArenaVector<u32> code{compiler->PassArena()};
  SCIsaEncoder encoder = isa.CreateEncoder(this);
  u32 waitStates = 0;
};

// A count catches an opcode that is gained or lost by accident in a generation's table. Adding a
// machine opcode on purpose changes the expected number of every generation that supports it.
TEST(IsaTest, OpcodeCounts) {
  // The first pair fixes the element type of the list, so the later entries can be plain braces.
  // The same holds for the other braced lists in this file.
  for (const auto& [generation, expected] : {std::pair{13u, 382u}, {14, 415}, {15, 470}, {16, 474}}) {
    MachineIrFixture f(generation);
    u32 count = 0;
    for (u32 op = 0; op < kNumMachineOps; ++op) count += f.isa.IsOpcodeSupported(MachineOp(op));
    EXPECT_EQ(count, expected);
    // The first family's opcodes all have a short form, and stay below the second family's bound of the opcodes
    // that have none, so that what a later generation keeps of an earlier one answers alike under either bound.
    if (f.isa.IsSecondFamily()) continue;
    // The true argument asks whether the opcode exists in the VOP3 form alone. In the first family
    // the answer must be no for the whole table, and the hardware opcode of what is supported must
    // stay below 448.
    for (u32 op = 0; op < kNumMachineOps; ++op) {
      EXPECT_FALSE(f.isa.IsOpcodeSupported(MachineOp(op), true)) << generation << " " << op;
      if (f.isa.IsOpcodeSupported(MachineOp(op))) {
        EXPECT_LT(f.isa.GetHwOpcode(MachineOp(op)), 448u) << op;
      }
    }
  }
  // The constructor itself rejects the generation, so the test needs a bare compiler: Try runs the
  // lambda and returns the error that ended it. Twelve lies just below the first generation that
  // the tests use.
  test::TestCompiler compiler;
  EXPECT_EQ(compiler->Try([&] { SCIsaGeneration(compiler, 12); }), SCError::UnsupportedGeneration);
}

// An operand code of 255 means that the value has no inline code and needs a literal dword.
// Integers 0 to 64 take 128 to 192, and -1 to -16 take 193 to 208, so 64 gives 192, -16 gives 208,
// and their neighbours 65 and -17 give 255.
TEST(IsaTest, InlineConstants) {
  MachineIrFixture first(13), second(15);
  // The inner pair holds the code on generation 13, then on 15. 0xC0800000 is -4.0 and has the
  // code 247 on both, while 0x3E22F983 is 1/(2 pi), which is inline as 248 on generation 15 alone.
  for (const auto& [value, codes] : {std::pair{64u, std::pair{192u, 192u}},
                                     {65, {255, 255}},
                                     {-16u, {208, 208}},
                                     {-17u, {255, 255}},
                                     {0xC0800000, {247, 247}},
                                     {0x3E22F983, {255, 248}}}) {
    EXPECT_EQ(std::pair(first.isa.EncodeInlineConstant32(value), second.isa.EncodeInlineConstant32(value)), codes);
  }
  // 0x3C00 is 1.0 as a half, which generation 13 has no inline code for. The 64-bit value
  // 0xFFFFFFFF is 4294967295 and not -1, so a test of its low dword alone would wrongly accept it.
  EXPECT_FALSE(first.isa.IsInlineConstant16(0x3C00) || first.isa.IsInlineConstant64(0xFFFFFFFF));
  EXPECT_EQ(second.isa.EncodeInlineConstant16(0x3C00), 242u);
  // At 16 bits 0xFFFF is -1, so the sign must be taken from bit 15; read as the unsigned 65535 the
  // value would need a literal.
  EXPECT_EQ(second.isa.EncodeInlineConstant16(0xFFFF), 193u);
  EXPECT_EQ(first.isa.EncodeInlineConstant64(std::bit_cast<u64>(-2.0)), 245u);
  // The last value has a low dword of zero: were the value cut to 32 bits, it would pass for the
  // inline constant 0 instead of answering 255.
  for (const auto& [value, code] :
       {std::pair{u64{64}, 192u}, {65, 255}, {~u64{0}, 193}, {u64(-16), 208}, {u64(-17), 255}, {u64{1} << 32, 255}}) {
    EXPECT_EQ(first.isa.EncodeInlineConstant64(value), code) << value;
  }
  // The integer limits again at 16 bits: 0xFFF0 is -16 and inline, 0xFFEF is -17 and not. 0x3118
  // and 0xC400 are the halves nearest 1/(2 pi) and equal to -4.0, and share the codes 248 and 247
  // with their 32-bit counterparts.
  for (const auto& [value, code] :
       {std::pair{u16{64}, 192u}, {0xFFF0, 208}, {0xFFEF, 255}, {0x3118, 248}, {0xC400, 247}}) {
    EXPECT_EQ(second.isa.EncodeInlineConstant16(value), code) << value;
  }
}

// Registers are handed out in granules, so both directions round against the wave: a request
// rounds up before it divides the file, and a share rounds down after the division.
TEST(IsaTest, RegisterBudgets) {
  MachineIrFixture f(15);
  // 256 / 24 is 10.6, which gives ten waves. A request of 25 takes 28 registers, and 256 / 28 is
  // 9.1, which gives nine.
  EXPECT_EQ(f.isa.GetWavesForVgprs(24), 10u);
  EXPECT_EQ(f.isa.GetWavesForVgprs(25), 9u);
  // The 102 SGPRs of the generation less the pair that GetExtraSgprs counts when no option is set.
  EXPECT_EQ(f.isa.GetAvailableSgprs(), 100u);
  EXPECT_EQ(f.isa.GetAvailableVgprs(), 256u);
  f.cfg.groupThreadCount = 700;
  // 700 threads fill eleven waves of 64, so one of the four SIMDs must hold three of them. 256 / 3
  // is 85, rounded down to the granule of four: 84.
  EXPECT_EQ(f.isa.GetAvailableVgprs(), 84u);
  // One register of the 102 is left, fewer than the extra pair needs. The compile must fail here,
  // since an unsigned difference would wrap to a huge budget.
  f.compiler.chip.reservedSgprCount = 101;
  EXPECT_EQ(f.compiler->Try([&] { f.isa.GetAvailableSgprs(); }), SCError::OutOfRegisters);
}

// The VGPRs that the client keeps come off each wave's share, which stays a multiple of four and, where they take it
// all, leaves none rather than wrapping round to a count that no file holds.
TEST(IsaTest, ReservedVgprsComeOffTheShareOfEachWave) {
  MachineIrFixture f(14);
  f.cfg.groupThreadCount = 700;  // Eleven waves, three on some SIMD: 85 VGPRs each.
  // From a share of 85: nothing reserved rounds down to 84, 6 reserved leave 79 and so 76, and 85
  // leave exactly none. With 90 the difference would be negative, and must answer 0.
  for (const auto& [reserved, available] : {std::pair{0u, 84u}, {6, 76}, {85, 0}, {90, 0}}) {
    f.compiler.chip.reservedVgprCount = reserved;
    EXPECT_EQ(f.isa.GetAvailableVgprs(), available) << reserved;
  }
  // A group whose size only the dispatch knows may be the largest: sixteen waves, four on each SIMD.
  f.compiler.chip.reservedVgprCount = 0;
  f.cfg.groupThreadCount = f.isa.GetMaxGroupThreads(1);
  // 256 / 4 is 64, already a multiple of four, so nothing is lost to the granule.
  EXPECT_EQ(f.isa.GetAvailableVgprs(), 64u);

  // With a limit of 128 for one wave, a request of 128 still lets two waves share the file of 256.
  // A count of zero must not reach the division: it answers the cap of ten waves.
  f.compiler.chip.vgprLimit = 128;
  EXPECT_EQ(f.isa.GetWavesForVgprs(128), 2u);
  EXPECT_EQ(f.isa.GetWavesForVgprs(129), 1u);  // More than a wave may have.
  EXPECT_EQ(f.isa.GetWavesForVgprs(0), 10u);
}

// What the chip's description gives is answered as it stands, on every generation.
TEST(IsaTest, AnswersTheWordsOfTheChipDescription) {
  // Every generation gets a fixture of its own, so the chip values set below do not carry over
  // from one pass of the loop to the next.
  for (const u32 generation : {13u, 14u, 15u, 16u}) {
    MachineIrFixture f(generation);
    // The chip is changed through this reference after the ISA has been built, so the test also
    // requires the ISA to read the description when it is asked, and not to keep a copy from its
    // construction.
    SCChipInfo& chip = f.compiler.chip;
    chip.waveSize = 32;
    chip.shaderEngineCount = 4;
    chip.userDataLimit = 32;
    chip.constantDataBuffer = 9;
    // The flag decides whether constantDataBuffer counts at all: with the flag clear the index is
    // the 9 set above, and with it set the answer is ~0u although the 9 is still in place.
    chip.layoutFlags.Clear(SCLayoutFlag::ClientRangeLayout);
    EXPECT_EQ((std::array{f.isa.GetWaveSize(), f.isa.GetShaderEngineCount(), f.isa.GetUserDataRegisterLimit(),
                          f.isa.GetConstantDataInputIndex()}),
              (std::array{32u, 4u, 32u, 9u}))
        << generation;
    chip.layoutFlags.Set(SCLayoutFlag::ClientRangeLayout);
    EXPECT_EQ(f.isa.GetConstantDataInputIndex(), ~0u) << generation;
  }
}

// The schedule's limits come from the client's tuning where it gives them, with the option that starts the schedule
// from the live registers; the client's allocation mode chooses the granule.
TEST(IsaTest, RegisterBudgetRecordAndAllocationGranule) {
  MachineIrFixture f(13);
  const SCRegisterBudget& first = f.isa.CreateRegisterBudget();
  // The wrapper is dereferenced before its address is taken, so this compares the identity of the
  // compiler itself and not of the test's wrapper around it.
  EXPECT_EQ(&first.compiler, &*f.compiler);
  EXPECT_EQ(first.recordWord, 1u);
  // Without a tuned limit the SGPR bound is whatever GetAvailableSgprs answers, so a change of the
  // reserved registers moves both. The VGPR bound has a default of its own, 128.
  EXPECT_EQ(first.sgprLimit, f.isa.GetAvailableSgprs());
  EXPECT_EQ(first.vgprLimit, 128u);
  EXPECT_EQ((std::array{first.carriedSgpr, first.carriedVgpr, first.carriedMaxSgpr, first.carriedMaxVgpr}),
            (std::array{0, 0, 0, 0}));
  EXPECT_FALSE(first.scheduleByLiveness);
  EXPECT_EQ(f.compiler->shader.registerBudget, &first);
  // The tuning is set after the first record was made, so the second record must pick it up while
  // the first keeps the limits it was created with.
  f.compiler.chip.tuning.schedulerSgprLimit = 40;
  f.compiler.chip.tuning.schedulerVgprLimit = 200;
  f.compiler->Options().Set(Option::ScheduleByLiveness);
  const SCRegisterBudget& second = f.isa.CreateRegisterBudget();
  EXPECT_EQ((std::array{second.sgprLimit, second.vgprLimit}), (std::array{40u, 200u}));
  EXPECT_TRUE(second.scheduleByLiveness);
  // Each run of the scheduler takes a record of its own; the compiler keeps the newest.
  EXPECT_NE(&second, &first);
  // The compiler holds a plain pointer to the newest record, while a reference to an earlier one
  // stays usable. The next check reads the first record again: its 128 must not have become 200.
  EXPECT_EQ(f.compiler->shader.registerBudget, &second);
  EXPECT_EQ(first.vgprLimit, 128u);
  EXPECT_EQ(f.isa.GetArrayVgprRoom(), 100u);

  // The late passes' contexts carry the compiler, and the one of the exec clean-ups its flag.
  for (SCLatePassContext* context : {&f.isa.CreateLatePassA(), &f.isa.CreateLatePassB(false),
                                     &f.isa.CreateLatePassB(true), &f.isa.CreateLatePassC()}) {
    EXPECT_EQ(&context->compiler, &*f.compiler);
  }
  // These calls create further contexts rather than reading the ones above, so the flag must
  // follow the argument of each call and not stay set after CreateLatePassB(true).
  EXPECT_EQ((std::array{f.isa.CreateLatePassA().flag, f.isa.CreateLatePassB(false).flag,
                        f.isa.CreateLatePassB(true).flag, f.isa.CreateLatePassC().flag}),
            (std::array{false, false, true, false}));

  // The granule is four for Default and Mode5 and eight for the other modes listed. The casts
  // reach the values 1 and 6 by number.
  for (const auto& [mode, granule] : {std::pair{SCAllocatorMode::Default, 4u},
                                      {SCAllocatorMode(1), 8u},
                                      {SCAllocatorMode::FewestRegisters, 8u},
                                      {SCAllocatorMode::FewestCopies, 8u},
                                      {SCAllocatorMode::Mode5, 4u},
                                      {SCAllocatorMode(6), 8u}}) {
    f.compiler.chip.tuning.allocatorMode = mode;
    EXPECT_EQ(f.isa.GetAllocationGranule(), granule) << i32(mode);
  }
}

// The options that give each wave a fixed SGPR allocation, or keep 16 SGPRs for a trap handler, and the pairs that the
// hardware takes from a wave's allocation.
TEST(IsaTest, ScalarRegisterBudgetsFollowTheirOptions) {
  MachineIrFixture f(15);                      // 102 SGPRs, none reserved.
  // The request rounds up to a multiple of eight, here 104, before it divides the file of 800: 7.7
  // gives seven waves.
  EXPECT_EQ(f.isa.GetWavesForSgprs(100), 7u);  // 800 / 104
  f.compiler->Options().Set(Option::TrapSgprs);
  EXPECT_EQ(f.isa.GetWavesForSgprs(100), 6u);  // 800 / 120
  // A small request costs far less than the 80 SGPRs that ten waves could each have, even with the
  // 16 for the trap handler, so the cap of ten decides.
  EXPECT_EQ(f.isa.GetWavesForSgprs(20), 10u);
  f.compiler->Options().Set(Option::SgprWrapWorkaround);
  // TrapSgprs is still set here. The fixed allocation of 96 does not grow by its 16 registers, so
  // 800 / 96 gives eight waves where the same 20 SGPRs gave ten above.
  EXPECT_EQ(f.isa.GetWavesForSgprs(20), 8u);  // 800 / 96, whatever the count
  // No SGPRs at all is answered with the cap before the fixed allocation comes into play.
  EXPECT_EQ(f.isa.GetWavesForSgprs(0), 10u);
  // The wrap workaround is still on, so what is available must fit the fixed 96 registers, of
  // which a trap handler takes 16. Reserving 2 leaves 98, too many. Reserving 6 leaves 94, which
  // fits 96 but not the 80 left beside a trap handler. Reserving 20 leaves 80, which just fits
  // with one.
  for (const auto& [reserved, trap, fits] :
       {std::tuple{2u, false, false}, {2u, true, false}, {6u, false, true}, {6u, true, false}, {20u, true, true}}) {
    f.compiler->Options().Set(Option::TrapSgprs, trap);
    f.compiler.chip.reservedSgprCount = reserved;
    // Assigned inside the lambda, so it keeps its 0 when the query fails; the value is compared
    // only in the rows that are expected to fit.
    u32 available = 0;
    const SCError error = f.compiler->Try([&] { available = f.isa.GetAvailableSgprs(); });
    EXPECT_EQ(error == SCError::None, fits) << reserved << (trap ? " with a trap handler" : "");
    if (fits) {
      EXPECT_EQ(available, 100u - reserved);
    }
  }

  // The three figures build on each other, since the option stays set when the flat scratch is
  // added. Generation 13 has neither extra pair, 14 gains one for the flat scratch, and 15 gains
  // one for each: 2, then 4, then 6.
  for (const u32 generation : {13u, 14u, 15u}) {
    MachineIrFixture g(generation);
    const u32 extra = g.isa.GetExtraSgprs();
    g.compiler->Options().Set(Option::Xnack);
    const u32 withRetries = g.isa.GetExtraSgprs();
    // The presence of this instruction in cfg is what asks for the flat scratch pair; no option is
    // involved.
    g.cfg.flatScratchInit = g.Create(InitFlatScratch);
    const u32 withFlatScratch = g.isa.GetExtraSgprs();
    EXPECT_EQ((std::array{extra, withRetries, withFlatScratch}), (generation == 13   ? std::array{2u, 2u, 2u}
                                                                  : generation == 14 ? std::array{2u, 2u, 4u}
                                                                                     : std::array{2u, 4u, 6u}))
        << generation;
  }
}

// Groups that share the LDS of a compute unit, their waves spread over its SIMDs; the limits that an occupancy sets.
TEST(IsaTest, WavesForLdsAndRegisterLimitsForWaves) {
  MachineIrFixture f(15);
  // No LDS sets no limit, and neither does a group that takes all 65536 bytes of the compute unit:
  // both answer the cap of ten. Between them the limit is the number of groups that fit, times the
  // waves of a group, spread over four SIMDs.
  EXPECT_EQ(f.isa.GetWavesForLds(0), 10u);
  EXPECT_EQ(f.isa.GetWavesForLds(65536), 10u);
  EXPECT_EQ(f.isa.GetWavesForLds(16384), 1u);  // Four groups of one wave.
  f.cfg.groupThreadCount = 256;
  EXPECT_EQ(f.isa.GetWavesForLds(16384), 4u);  // Four groups of four waves.
  // Sixteen groups of four waves are 64 waves, sixteen on each SIMD, which the cap brings down to
  // ten.
  EXPECT_EQ(f.isa.GetWavesForLds(4096), 10u);
  f.cfg.groupThreadCount = f.isa.GetMaxGroupThreads(1);
  f.cfg.groupSizeAtDispatch = true;  // Then one wave a group, whatever the largest group is.
  EXPECT_EQ(f.isa.GetWavesForLds(16384), 1u);
  // Sixteen groups fit, counted at one wave each, so four waves on each SIMD. Counting the sixteen
  // waves of the largest group would give far more than a small dispatch can reach.
  EXPECT_EQ(f.isa.GetWavesForLds(4096), 4u);
  // Puts back a known size, so that the register limits below do not depend on the dispatch-sized
  // group.
  f.cfg.groupThreadCount = 256;
  f.cfg.groupSizeAtDispatch = false;
  // The inverse of GetWavesForVgprs: how many registers a wave may use if this many are to fit.
  // Zero waves give the whole file, three give 256 / 3 = 85 and so 84, and twenty count as ten,
  // which gives 25 and so 24.
  EXPECT_EQ(f.isa.GetVgprLimitForWaves(0), 256u);
  EXPECT_EQ(f.isa.GetVgprLimitForWaves(3), 84u);
  EXPECT_EQ(f.isa.GetVgprLimitForWaves(20), 24u);
  // An SGPR limit is bounded twice, by the share of the file and by the 102 that one wave can
  // address. Eight waves give 800 / 8 = 100, rounded down to 96; three would give 266, so the 102
  // holds.
  EXPECT_EQ(f.isa.GetSgprLimitForWaves(0), 102u);
  EXPECT_EQ(f.isa.GetSgprLimitForWaves(8), 96u);
  EXPECT_EQ(f.isa.GetSgprLimitForWaves(3), 102u);
}

TEST(IsaTest, WideLiteralsAndBufferDescriptors) {
  using Q = SCIsaGeneration;
  // A 64-bit operand is built from one literal dword, and the type says how. For a double the
  // dword is the upper half and the lower half reads as zero, so 1.0 fits and the next double
  // above it does not. An answer of 0 means that no literal will do.
  EXPECT_EQ(Q::GetLiteralForWide(DataType::Float, 0x3FF0000000000000), 0x3FF00000u);
  EXPECT_EQ(Q::GetLiteralForWide(DataType::Float, 0x3FF0000000000001), 0u);
  // An unsigned literal is extended with zeros, so the largest value that fits is 0xFFFFFFFF and
  // 2^32 is the first that does not.
  EXPECT_EQ(Q::GetLiteralForWide(DataType::Uint, 0xFFFFFFFF), 0xFFFFFFFFu);
  EXPECT_EQ(Q::GetLiteralForWide(DataType::Uint, u64{1} << 32), 0u);
  EXPECT_EQ(Q::GetLiteralForWide(DataType::Int, ~u64{0}), 0xFFFFFFFFu);
  EXPECT_EQ(Q::GetLiteralForWide(DataType::Int, 0x80000000), 0u);  // Not the sign extension of its low dword.
  // Even a small value gets no literal under this type, so a caller must treat 0 as a refusal and
  // not as the value zero.
  EXPECT_EQ(Q::GetLiteralForWide(DataType::Bits, 5), 0u);

  MachineIrFixture first(13), later(14);
  constexpr u64 kAddress = 0x0000'1234'89AB'CDEF;
  // The first two words are the address, low dword first, and the third is all ones. On generation
  // 13 the last word stays at its base value although the second argument is true.
  EXPECT_EQ(first.isa.BuildBufferDescriptor(kAddress, true, 0),
            (std::array<u32, 4>{0x89ABCDEF, 0x1234, 0xFFFFFFFF, 0x00027FAC}));
  // From generation 14 on a true second argument sets bit 24 and puts a type, looked up from the
  // code, at bit 27. Code 0 gives type 3 and so 0x19027FAC. The types do not follow the order of
  // the codes, and code 4 shares type 0 with code 2.
  for (const auto& [code, type] : {std::pair{0u, 3u}, {1, 2}, {2, 0}, {3, 1}, {4, 0}}) {
    EXPECT_EQ(later.isa.BuildBufferDescriptor(kAddress, true, code)[3], 0x00027FAC | 1u << 24 | type << 27) << code;
  }
  // With the argument false neither bit 24 nor the type is added, whatever the code.
  EXPECT_EQ(later.isa.BuildBufferDescriptor(kAddress, false, 4)[3], 0x00027FACu);
}

// The answers of each generation, 13 to 16, to the questions whose answer is a constant of the generation.
TEST(IsaTest, AnswersOfEachGeneration) {
  using Q = SCIsaGeneration;
  // One question and its four answers. The text of query appears in a failure; ask is a
  // std::function so that a row can name a member function directly or wrap a call with arguments
  // in a lambda. Boolean answers arrive as 0 or 1.
  struct Row {
    const char* query;
    std::function<u32(const Q&)> ask;
    // Indexed by generation less 13, so the order must match that of the generations array below.
    std::array<u32, kNumIsaGenerations> answers;
  };
  // Rows that ask several questions pack the answers into one word, so a mismatch has to be
  // decoded by the shifts in the lambda. Where two limits meet the smaller wins: for 100 SGPRs and
  // 40 VGPRs generation 13 gives 512 / 104 = 4 waves, while on generation 15 the SGPRs would allow
  // 7 and the VGPRs decide with 256 / 40 = 6.
  const Row rows[] = {
      {"LdsFenceWaitsVm", &Q::LdsFenceWaitsVm, {0, 1, 1, 1}},
      {"AllowsLdsLoad", &Q::AllowsLdsLoad, {0, 1, 1, 1}},
      {"LdsLoadAddsBufferOffset", &Q::LdsLoadAddsBufferOffset, {0, 0, 1, 1}},
      {"SupportsBufferAddr64", &Q::SupportsBufferAddr64, {1, 1, 0, 0}},
      {"VmemStoreCountsExp", &Q::VmemStoreCountsExp, {1, 0, 0, 0}},
      {"HasHazardWindows", &Q::HasHazardWindows, {0, 1, 1, 1}},
      {"SkipsVmemSgprWait", &Q::SkipsVmemSgprWait, {1, 1, 0, 0}},
      {"NeedsM0Wait", &Q::NeedsM0Wait, {0, 0, 1, 1}},
      {"PacksMemory16BitData", &Q::PacksMemory16BitData, {0, 0, 0, 1}},
      {"NeedsFloorFract", &Q::NeedsFloorFract, {1, 0, 0, 0}},
      {"NeedsClampedFract", &Q::NeedsClampedFract, {0, 1, 0, 0}},
      {"NeedsDivScaleMaskFix", &Q::NeedsDivScaleMaskFix, {1, 0, 0, 0}},
      {"QsadNeedsEarlySources", &Q::QsadNeedsEarlySources, {0, 1, 1, 1}},
      {"NeedsScalarBufferStrideClear", &Q::NeedsScalarBufferStrideClear, {0, 0, 1, 1}},
      {"UsesLargeRecordCounts", &Q::UsesLargeRecordCounts, {0, 0, 1, 1}},
      {"HasHalfPrecision", &Q::HasHalfPrecision, {0, 0, 1, 1}},
      {"HasSubDwordForms", &Q::HasSubDwordForms, {0, 0, 1, 1}},
      {"Keeps16BitResults", &Q::Keeps16BitResults, {0, 0, 0, 0}},
      {"MinMaxHonorsDenormMode", [](const Q& q) { return q.MinMaxHonorsDenormMode(false); }, {0, 0, 0, 0}},
      {"MinMaxHonorsDenormMode, 16-bit", [](const Q& q) { return q.MinMaxHonorsDenormMode(true); }, {0, 0, 0, 0}},
      {"LdsNeedsM0", &Q::LdsNeedsM0, {1, 1, 1, 1}},
      {"packed 16-bit forms",
       [](const Q& q) { return q.HasSubDwordFeature(SubDwordFeature::VgprSelects); },
       {0, 0, 1, 1}},
      {"scalar sub-dword sources",
       [](const Q& q) { return q.HasSubDwordFeature(SubDwordFeature::ScalarSources); },
       {0, 0, 0, 0}},
      {"sub-dword DPP", [](const Q& q) { return q.HasSubDwordFeature(SubDwordFeature::Dpp); }, {0, 0, 1, 1}},
      {"capability 4", [](const Q& q) { return q.TestCapabilityMask(4); }, {0, 0, 1, 1}},
      {"capability 2", [](const Q& q) { return q.TestCapabilityMask(2); }, {1, 1, 1, 1}},
      {"flat offset 0", [](const Q& q) { return q.IsLegalFlatOffset(0); }, {0, 1, 1, 1}},
      {"flat offset 4", [](const Q& q) { return q.IsLegalFlatOffset(4); }, {0, 0, 0, 0}},
      {"global offset 0", [](const Q& q) { return q.IsLegalGlobalOffset(0); }, {0, 0, 0, 0}},
      {"scratch offset 0", [](const Q& q) { return q.IsLegalScratchOffset(0); }, {0, 0, 0, 0}},
      {"SMEM load, literal offset",
       [](const Q& q) { return q.SmemLoadAcceptsForm(SmemOffsetForm::Literal); },
       {0, 1, 0, 0}},
      {"SMEM load, register offset",
       [](const Q& q) { return q.SmemLoadAcceptsForm(SmemOffsetForm::Register); },
       {1, 1, 1, 1}},
      {"SMEM store, literal offset",
       [](const Q& q) { return q.SmemStoreAcceptsForm(SmemOffsetForm::Literal); },
       {0, 1, 0, 0}},
      {"SMEM offset 1020", [](const Q& q) { return q.IsScalarMemOffsetValid(1020); }, {1, 1, 1, 1}},
      {"SMEM offset 1022", [](const Q& q) { return q.IsScalarMemOffsetValid(1022); }, {0, 0, 1, 1}},
      {"SMEM offset 6", [](const Q& q) { return q.IsScalarMemOffsetValid(6); }, {0, 0, 1, 1}},
      {"SMEM offset 1024", [](const Q& q) { return q.IsScalarMemOffsetValid(1024); }, {0, 0, 1, 1}},
      {"SMEM offset 0xFFFFF", [](const Q& q) { return q.IsScalarMemOffsetValid(0xFFFFF); }, {0, 0, 1, 1}},
      {"ds_read_b32 offset fold", [](const Q& q) { return q.AllowsLdsAddressFold(DsReadB32, false); }, {0, 1, 1, 1}},
      {"GDS offset fold", [](const Q& q) { return q.AllowsLdsAddressFold(DsReadB32, true); }, {0, 0, 1, 1}},
      {"ds_read2st64_b32 offset fold",
       [](const Q& q) { return q.AllowsLdsAddressFold(DsRead2st64B32, false); },
       {0, 0, 1, 1}},
      {"LDS bytes", &Q::GetLdsBytesPerComputeUnit, {32768, 65536, 65536, 65536}},
      {"LDS granule", &Q::GetLdsGranuleLog2, {8, 9, 9, 9}},
      {"SGPR file", &Q::GetSgprFileSize, {512, 512, 800, 800}},
      {"export sequence", &Q::GetExportSequenceWords, {4, 4, 6, 6}},
      {"engine field width", [](const Q& q) { return q.GetHwIdFieldWidth(HwIdField::Engine); }, {1, 2, 2, 2}},
      {"engine field mask",
       [](const Q& q) { return q.GetHwIdFieldMask(HwIdField::Engine); },
       {0x2000, 0x6000, 0x6000, 0x6000}},
      {"VMEM VGPR", [](const Q& q) { return q.GetHazardWaitStates(Hazard::VmemVgpr); }, {3, 2, 2, 2}},
      {"export VGPR", [](const Q& q) { return q.GetHazardWaitStates(Hazard::ExportVgpr); }, {2, 0, 0, 0}},
      {"VALU SGPR to lane", [](const Q& q) { return q.GetHazardWaitStates(Hazard::ValuSgprToLane); }, {5, 5, 5, 5}},
      {"VALU VGPR to DPP", [](const Q& q) { return q.GetHazardWaitStates(Hazard::ValuVgprToDpp); }, {0, 0, 2, 2}},
      {"EXEC to DPP", [](const Q& q) { return q.GetHazardWaitStates(Hazard::ExecToDpp); }, {0, 0, 5, 5}},
      {"hardware register", [](const Q& q) { return q.GetHazardWaitStates(Hazard::HwRegister); }, {0, 1, 2, 2}},
      {"VALU SGPR to VMEM", [](const Q& q) { return q.GetHazardWaitStates(Hazard::ValuSgprToVmem); }, {0, 0, 5, 5}},
      {"wide store data", [](const Q& q) { return q.GetHazardWaitStates(Hazard::WideStoreData); }, {0, 1, 1, 1}},
      {"v_ceil_f64", [](const Q& q) { return q.IsOpcodeSupported(VCeilF64); }, {0, 1, 1, 1}},
      {"v_rcp_legacy_f32", [](const Q& q) { return q.IsOpcodeSupported(VRcpLegacyF32); }, {1, 1, 0, 0}},
      {"v_mad_legacy_f32, VOP3 only",
       [](const Q& q) { return q.IsOpcodeSupported(VMadLegacyF32, true); },
       {0, 0, 1, 1}},
      {"v_cvt_pknorm_i16_f16",
       [](const Q& q) { return q.GetHwOpcode(VCvtPknormI16F16); },
       {kNoHwOpcode, kNoHwOpcode, kNoHwOpcode, 665}},
      {"v_mad_u64_u32 exists", [](const Q& q) { return q.HasOpcode(VMadU64U32); }, {0, 1, 1, 1}},
      {"v_cmp_f32 lg",
       [](const Q& q) { return q.GetCompareHwOpcode(VCmpF32, SCCompareCond::Lg); },
       {0x05, 0x05, 0x45, 0x45}},
      {"v_cmp_i32 lg",
       [](const Q& q) { return q.GetCompareHwOpcode(VCmpI32, SCCompareCond::Lg); },
       {kNoHwOpcode, kNoHwOpcode, kNoHwOpcode, kNoHwOpcode}},
      {"v_cmpx_u16 le",
       [](const Q& q) { return q.GetCompareHwOpcode(VCmpxU16, SCCompareCond::Le); },
       {kNoHwOpcode, kNoHwOpcode, 0xBB, 0xBB}},
      {"v_cmp_class_f64",
       [](const Q& q) { return q.GetCompareHwOpcode(VCmpClassF64, SCCompareCond::Eq); },
       {0xA8, 0xA8, 0x12, 0x12}},
      {"v_cmp_class_f32 under a condition past the class test",
       [](const Q& q) { return q.GetCompareHwOpcode(VCmpClassF32, SCCompareCond(14)); },
       {kNoHwOpcode, kNoHwOpcode, kNoHwOpcode, kNoHwOpcode}},
      {"s_cmp_u32 ge", [](const Q& q) { return q.GetCompareHwOpcode(SCmpU32, SCCompareCond::Ge); }, {9, 9, 9, 9}},
      {"s_cmp_i32 ne",
       [](const Q& q) { return q.GetCompareHwOpcode(SCmpI32, SCCompareCond::Ne); },
       {kNoHwOpcode, kNoHwOpcode, kNoHwOpcode, kNoHwOpcode}},
      // Which half of the mode register governs a value; the second family's half precision shares the double half.
      {"v_cvt_f16_f32 honours the float mode",
       [](const Q& q) { return q.IsFloatModeOpcode(VCvtF16F32); },
       {0, 0, 1, 1}},
      {"v_add_f32 honours the float mode", [](const Q& q) { return q.IsFloatModeOpcode(VAddF32); }, {1, 1, 1, 1}},
      {"v_and_b32 honours the float mode", [](const Q& q) { return q.IsFloatModeOpcode(VAndB32); }, {0, 0, 0, 0}},
      {"v_cvt_f32_f16 source mode", [](const Q& q) { return u32(q.GetSrcFloatModeClass(VCvtF32F16)); }, {1, 1, 2, 2}},
      // A packed source holds halves, which share the double-precision field where the generation has them.
      {"v_pk_add_f16 source mode", [](const Q& q) { return u32(q.GetSrcFloatModeClass(VPkAddF16)); }, {1, 1, 2, 2}},
      {"v_cvt_f16_f32 result mode", [](const Q& q) { return u32(q.GetDstFloatModeClass(VCvtF16F32)); }, {1, 1, 2, 2}},
      {"v_cvt_f64_f32 modes",
       [](const Q& q) {
         // The source class goes to the upper digit and the result class to the lower: 0x12 is a
         // single-precision source, class 1, and a double result, class 2. Class 0 in the rows
         // below stands for a value that no field governs.
         return u32(q.GetSrcFloatModeClass(VCvtF64F32)) << 4 | u32(q.GetDstFloatModeClass(VCvtF64F32));
       },
       {0x12, 0x12, 0x12, 0x12}},
      // The export's four components have no field of the mode register.
      {"exp result mode", [](const Q& q) { return u32(q.GetDstFloatModeClass(Exp)); }, {0, 0, 0, 0}},
      {"v_and_b32 modes",
       [](const Q& q) { return u32(q.GetSrcFloatModeClass(VAndB32)) << 4 | u32(q.GetDstFloatModeClass(VAndB32)); },
       {0, 0, 0, 0}},
      {"v_add_u32 clamps", [](const Q& q) { return q.SupportsIntegerClamp(VAddU32); }, {0, 0, 1, 1}},
      {"v_mqsad_u32_u8 clamps", [](const Q& q) { return q.SupportsIntegerClamp(VMqsadU32U8); }, {0, 0, 1, 1}},
      {"v_mul_lo_u32 clamps", [](const Q& q) { return q.SupportsIntegerClamp(VMulLoU32); }, {0, 0, 0, 0}},
      {"state field",
       [](const Q& q) { return q.GetHwIdFieldOffset(HwIdField::State) << 8 | q.GetHwIdFieldWidth(HwIdField::State); },
       {27 << 8 | 3, 27 << 8 | 3, 27 << 8 | 3, 27 << 8 | 3}},
      {"queue field mask",
       [](const Q& q) { return q.GetHwIdFieldMask(HwIdField::Queue); },
       {0x7000000, 0x7000000, 0x7000000, 0x7000000}},
      {"no such field", [](const Q& q) { return q.GetHwIdFieldMask(HwIdField(9)); }, {0, 0, 0, 0}},
      {"reads of hardware registers",
       [](const Q&) { return Q::EncodeHwIdRead(4, 8) << 16 | Q::EncodeModeRead(3, 29); },
       {0x1A041741, 0x1A041741, 0x1A041741, 0x1A041741}},
      {"constants A to E, mode field",
       [](const Q& q) {
         // Read from the top, 0x0D0D7233 is A and B of 0x0D, then C = 7, D = 2, E = 3 and a mode
         // field of size 3. The offset has no digit of its own: if it is not 29, the last digit
         // turns into 0xF and the row fails.
         return q.GetGenerationConstantA() << 24 | q.GetGenerationConstantB() << 16 | q.GetGenerationConstantC() << 12 |
                q.GetGenerationConstantD() << 8 | q.GetGenerationConstantE() << 4 | q.GetModeFieldSize() |
                (q.GetModeFieldOffset() == 29 ? 0 : 0xF);
       },
       {0x0D0D7233, 0x0D0D7233, 0x0D0D7233, 0x0D0D7233}},
      {"constants F, G, J, K, M and operand kinds 35-39",
       [](const Q& q) {
         // Everything is combined with OR, so the row passes only if each answer is zero, and a
         // failure shows the stray bits but not which query gave them.
         u32 any = q.GetGenerationConstantF() | q.GetGenerationConstantG() | q.GetGenerationConstantJ() |
                   q.GetGenerationConstantK() | q.GetGenerationConstantM() | q.GetHazardWaitStatesI();
         for (u32 kind = 35; kind <= 39; ++kind) any |= q.GetOperandKindEncoding(kind);
         return any | u32(q.HasFeatureAC()) | u32(q.HasFeatureAD()) | u32(q.HasPackedHalfResults()) |
                u32(q.UsesStrictMinMax());
       },
       {0, 0, 0, 0}},
      {"result constants", [](const Q& q) { return q.GetResultConstantA() << 4 | q.GetResultConstantB(); },
       {0x84, 0x94, 0x96, 0x96}},
      {"triple constants",
       [](const Q& q) {
         // One byte for each constant, so 0x041B04 reads as 4, 27 and 4.
         const auto [a, b, c] = q.GetTripleConstants();
         return a << 16 | b << 8 | c;
       },
       {0x041B04, 0x041B04, 0x041B04, 0x041B04}},
      {"component masks",
       [](const Q& q) {
         // One hexadecimal digit for each argument from 0 to 3: 0xF, 0xF, 7 and 0.
         return q.GetComponentMask(0) << 12 | q.GetComponentMask(1) << 8 | q.GetComponentMask(2) << 4 |
                q.GetComponentMask(3);
       },
       {0xFF70, 0xFF70, 0xFF70, 0xFF70}},
      {"flag B of v_sad_u8, of v_add_f32",
       [](const Q& q) { return u32(q.HasOpcodeFlagB(VSadU8)) << 1 | u32(q.HasOpcodeFlagB(VAddF32)); },
       {0, 0, 2, 2}},
      {"features H, I, J, P, Q, R, V",
       [](const Q& q) {
         // H is bit 6 and V is bit 0, so 0x9 means P and V, and the 0x49 of generation 16 adds H.
         return u32(q.HasFeatureH()) << 6 | u32(q.HasFeatureI()) << 5 | u32(q.HasFeatureJ()) << 4 |
                u32(q.HasFeatureP()) << 3 | u32(q.HasFeatureQ()) << 2 | u32(q.HasFeatureR()) << 1 |
                u32(q.HasFeatureV());
       },
       {0x9, 0x9, 0x9, 0x49}},
      {"features A, B, C, D, G, K, L, O, U",
       [](const Q& q) {
         u32 answers = 0;
         for (const bool answer : {q.HasFeatureA(), q.HasFeatureB(), q.HasFeatureC(), q.HasFeatureD(), q.HasFeatureG(),
                                   q.HasFeatureK(), q.HasFeatureL(), q.HasFeatureO(), q.HasFeatureU()}) {
           // Shifting in from the right leaves the first feature of the list in the highest of the
           // nine bits. 0b110100010 for generation 13 therefore reads as A, B, D and O; a feature
           // inserted into the list moves the bits of those before it.
           answers = answers << 1 | u32(answer);
         }
         return answers;
       },
       {0b110100010, 0b101101000, 0b001001101, 0b001011101}},
      {"feature AB, extra SGPR option",
       [](const Q& q) { return u32(q.HasFeatureAB(VAddF32)) << 1 | u32(q.HasExtraSgprOption()); },
       {2, 2, 1, 1}},
      {"waves for 100 SGPRs and 40 VGPRs", [](const Q& q) { return q.GetWavesForRegisters(100, 40); }, {4, 4, 6, 6}},
      {"output modifiers, and none for an exponent that no modifier has",
       [](const Q&) {
         using enum OutputModifier;
         // Two bits for each modifier. 0xC6 reads as 3 for Half, 0 for None, 1 for Times2 and 2
         // for Times4, and the two exponents outside the enumerators leave the bits above that at
         // zero.
         return Q::EncodeOutputModifier(OutputModifier(-2)) << 10 | Q::EncodeOutputModifier(OutputModifier(5)) << 8 |
                Q::EncodeOutputModifier(Half) << 6 | Q::EncodeOutputModifier(None) << 4 |
                Q::EncodeOutputModifier(Times2) << 2 | Q::EncodeOutputModifier(Times4);
       },
       {0xC6, 0xC6, 0xC6, 0xC6}},
      {"size limit A", &Q::GetSizeLimitA, {32768, 65536, 65536, 65536}},
      {"size limit B", &Q::GetSizeLimitB, {512, 512, 800, 800}},
      {"tests of masks 1, 4 and 5 and of a zero",
       [](const Q& q) {
         u32 answers = 0;
         for (const u32 mask : {1u, 4u, 5u}) {
           // One digit for each mask, holding four tests. The 1, 4 and 5 of generation 13 say that
           // mask 1 passes the capability test alone, mask 4 the bit 2 test alone, and mask 5
           // both.
           answers = answers << 4 | u32(q.TestMaskBits05(mask)) << 3 | u32(q.TestBit2(mask)) << 2 |
                     u32(q.TestBit0(mask)) << 1 | u32(q.TestCapabilityMask(mask));
         }
         // The two lowest bits are IsZero of 0 and of 1. Generation 13 answers false even for 0,
         // which is why its expected value lacks the 2 that the other generations have.
         return answers << 2 | u32(q.IsZero(0)) << 1 | u32(q.IsZero(1));
       },
       {0x145 << 2, 0x747 << 2 | 2, 0x9DD << 2 | 2, 0x9DD << 2 | 2}},
      {"1/(2 pi) as a double",
       [](const Q& q) { return q.EncodeInlineConstant64(0x3FC45F306DC9C882); },
       {255, 255, 248, 248}},
  };

  // Built once and shared by all rows, since a fixture holds a whole compiler. The order must stay
  // 13 to 16, because the loop below pairs the index with the column of answers.
  MachineIrFixture generations[] = {MachineIrFixture(13), MachineIrFixture(14), MachineIrFixture(15),
                                    MachineIrFixture(16)};
  for (const Row& row : rows) {
    std::array<u32, kNumIsaGenerations> got;
    for (u32 g = 0; g < kNumIsaGenerations; ++g) got[g] = row.ask(generations[g].isa);
    // Comparing the whole array shows all four generations in one failure, with the query as its
    // label.
    EXPECT_EQ(got, row.answers) << row.query;
  }
}

// Exchanging the sources of a compare twice gives the compare back; the orders map onto each other, equality onto
// itself.
TEST(IsaTest, SwappedCompares) {
  for (const u32 generation : {13u, 15u}) {
    MachineIrFixture f(generation);
    u32 swappable = 0;
    for (u32 hwOpcode = 0; hwOpcode < 256; ++hwOpcode) {
      const u32 swapped = f.isa.GetSwappedCompare(hwOpcode);
      // Opcodes that are no compare are left out of the count and of the check that a second swap
      // leads back.
      if (swapped == kNoHwOpcode) continue;
      ++swappable;
      EXPECT_EQ(f.isa.GetSwappedCompare(swapped), hwOpcode) << hwOpcode;
    }
    // A float type has 16 conditions and an integer type 8, each as v_cmp and v_cmpx. Generation
    // 13 has two float types, 2 x 2 x 16 = 64, and four integer types, 4 x 2 x 8 = 64, together
    // 128. The 16-bit floats add 32 on generation 15; the 16-bit integer compares are not in the
    // table.
    EXPECT_EQ(swappable, generation == 13 ? 128u : 160u);
    // An entry holds its own opcode, or no compare in either field.
    for (u32 hwOpcode = 0; hwOpcode < SCIsaGeneration::kCompareTableSize; ++hwOpcode) {
      const SCIsaGeneration::VopcCompareEntry& entry = f.isa.GetCompareEntry(hwOpcode);
      const bool isCompare = entry.opcode != SCIsaGeneration::VopcCompareEntry::kNoCompare;
      // For an entry that is no compare this holds trivially, so the line tests only that a
      // compare sits at the index of its own opcode.
      EXPECT_EQ(isCompare ? entry.opcode : hwOpcode, hwOpcode);
      EXPECT_EQ(isCompare, entry.swapped != SCIsaGeneration::VopcCompareEntry::kNoCompare) << hwOpcode;
      EXPECT_EQ(isCompare, !entry.name.empty()) << hwOpcode;
    }
    // The marker for no opcode is a legal argument and comes back unchanged, so the swap lambda
    // below can pass on a failed lookup without checking it first.
    EXPECT_EQ(f.isa.GetSwappedCompare(kNoHwOpcode), kNoHwOpcode);
    const auto swap = [&](MachineOp op, SCCompareCond condition) {
      return f.isa.GetSwappedCompare(f.isa.GetCompareHwOpcode(op, condition));
    };
    using enum SCCompareCond;
    EXPECT_EQ(swap(VCmpF32, Lt), f.isa.GetCompareHwOpcode(VCmpF32, Gt));
    EXPECT_EQ(swap(VCmpxI64, Le), f.isa.GetCompareHwOpcode(VCmpxI64, Ge));
    // A negated order swaps to the negated opposite order, not to the plain one: not (a >= b) is
    // the same as not (b <= a), which stays true when an operand is a NaN, whereas b > a would be
    // false.
    EXPECT_EQ(swap(VCmpF64, Nge), f.isa.GetCompareHwOpcode(VCmpF64, Nle));
    EXPECT_EQ(swap(VCmpU32, Eq), f.isa.GetCompareHwOpcode(VCmpU32, Eq));
  }
}

// Each condition takes its place in the block of the compare's type; a condition that a type has not answers none.
TEST(IsaTest, CompareOpcodesOfEachCondition) {
  constexpr u32 kNone = kNoHwOpcode;
  struct ConditionCase {
    u32 generation;
    MachineOp op;
    std::array<u32, 13> opcodes;  // By condition, 0 to 12.
  };
  // A vector opcode is the base of the type's block plus an offset for the condition: on
  // generation 15 v_cmpx of f64 starts at 0x70, and its offsets repeat those of the f32 row. Ne
  // becomes 0xD for floats and 5 for integers. The scalar rows answer no opcode for Ne; Eq, Gt,
  // Ge, Lt and Le are 0, 2, 3, 4 and 5 past the base, which is 6 for the unsigned row. An op that
  // is no compare answers none throughout.
  for (const auto& [generation, op, opcodes] : {
           ConditionCase{13, VCmpF32, {0x0, 0x2, 0xD, 0x4, 0x6, 0x1, 0x3, 0x5, 0xB, 0x9, 0xE, 0xC, 0xA}},
           {15, VCmpxF64, {0x70, 0x72, 0x7D, 0x74, 0x76, 0x71, 0x73, 0x75, 0x7B, 0x79, 0x7E, 0x7C, 0x7A}},
           {14, VCmpU32, {0xC0, 0xC2, 0xC5, 0xC4, 0xC6, 0xC1, 0xC3, kNone, kNone, kNone, kNone, kNone, kNone}},
           {16, VCmpI16, {0xA0, 0xA2, 0xA5, 0xA4, 0xA6, 0xA1, 0xA3, kNone, kNone, kNone, kNone, kNone, kNone}},
           {13, VCmpF16, {kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone}},
           {13, SCmpselI32, {kNone, 0, kNone, 2, 3, 4, 5, kNone, kNone, kNone, kNone, kNone, kNone}},
           {15, SCmpselU32B64, {kNone, 6, kNone, 8, 9, 10, 11, kNone, kNone, kNone, kNone, kNone, kNone}},
           {15, VAddF32, {kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone}},
       }) {
    MachineIrFixture f(generation);
    for (u32 condition = 0; condition < opcodes.size(); ++condition) {
      EXPECT_EQ(f.isa.GetCompareHwOpcode(op, SCCompareCond(condition)), opcodes[condition])
          << generation << " " << InfoOf(op).name << " " << condition;
    }
  }
}

// Each compare of the table is named for its kind, condition and type; what lies outside the table has no name.
TEST(IsaTest, CompareNames) {
  struct NameCase {
    u32 generation, hwOpcode;
    std::string_view name;
  };
  // The opcode splits into a block and a condition: 0x1E on generation 13 is condition 0xE, nlt,
  // in the v_cmpx f32 block at 0x10, and 0x85 is condition 5, ne, in the i32 block at 0x80. An
  // integer block has eight entries, so 0x88 has no name. The same number can mean another
  // compare, or none, in the other family, as 0x10 does.
  for (const auto& [generation, hwOpcode, name] : {
           NameCase{13, 0x01, "v_cmp_lt_f32"},
           {13, 0x1E, "v_cmpx_nlt_f32"},
           {13, 0x29, "v_cmp_nge_f64"},
           {13, 0x85, "v_cmp_ne_i32"},
           {13, 0xF7, "v_cmpx_t_u64"},
           {13, 0x88, ""},
           {13, 0x40, ""},
           {15, 0x3F, "v_cmpx_tru_f16"},
           {15, 0x45, "v_cmp_lg_f32"},
           {15, 0xCF, "v_cmp_t_u32"},
           {15, 0xDA, "v_cmpx_eq_u32"},
           {15, 0xA0, ""},
           {15, 0x10, ""},
       }) {
    MachineIrFixture f(generation);
    EXPECT_EQ(f.isa.GetCompareName(hwOpcode), name) << generation << " " << hwOpcode;
    // Names and swaps come from the same entries, so an opcode must have both or neither.
    EXPECT_EQ(f.isa.GetCompareName(hwOpcode).empty(), f.isa.GetSwappedCompare(hwOpcode) == kNoHwOpcode);
  }
}

TEST(IsaTest, StageWords) {
  // The sum of the fields: 1 for the flag, 4 << 1 for the count beside it, 0x80 for the group id,
  // 2 << 11 for the last thread id component and 3 << 15 for the LDS granules give 0x19089.
  EXPECT_EQ(
      MakeCsResourceWord2({.common = {true, 4}, .loadsGroupIdX = true, .lastThreadIdComponent = 2, .ldsGranules = 3}),
      0x19089u);
  // The clip mask fills the lowest byte and the cull mask the next one, 0x10 << 8 = 0x1000. The
  // remaining 0x1E00000 is bits 21 to 24, flags that the packer derives from the fields given.
  EXPECT_EQ(MakeVsStageWord({.clipMask = 0x3, .cullMask = 0x10, .miscVector = true}), 0x1E01003u);
  EXPECT_EQ(MakePsControlWord({}), 0x10u);
  // Writing memory replaces the default 0x10 by 0x200 instead of adding to it. With early depth
  // forced, as in the next check, the 0x10 stays, and the write shows as 0x400 beside the 0x1000
  // of the forced test.
  EXPECT_EQ(MakePsControlWord({.writesMemory = true}), 0x200u);
  EXPECT_EQ(MakePsControlWord({.forcesEarlyDepth = true, .writesMemory = true}), 0x1410u);
  // One digit of 4 for each export counted. There is room for four, so the count of 9 in the next
  // test gives 0x4444.
  EXPECT_EQ(MakeVsExportCountWord(3), 0x444u);
}

// Every packer of a stage register, each field in its place: what a flag leaves out, and values cut to their fields.
TEST(IsaTest, StageWordsOfEveryRegister) {
  // Each row pairs a packed word with its value. The first adds up as 0xB for the common part,
  // 0x80 for off-chip tessellation, 0xA << 8 for the buffer mask, 0x1000 for the stream output and
  // bit 24 for the dispatch draw. In MakePsInputWord the count is the low field and the fog slot
  // starts at bit 7: with five inputs, slot 5 and a count of 6 give 5 << 7 | 0x40 | 6 = 0x2C6.
  const std::pair<u32, u32> words[] = {
      {MakeVsResourceWord2({.common = {true, 5},
                            .offChipTessellation = true,
                            .streamOut = true,
                            .streamOutBufferMask = 0xA,
                            .dispatchDraw = true}),
       0x1001A8B},
      // The buffers count only with the stream output; the stream-output information is loaded also without it.
      {MakeVsResourceWord2({.streamOutBufferMask = 0xF, .loadsStreamOutInfo = true}), 0x1000},
      {MakeGsResourceWord2({true, 31}), 0x3F},
      {MakeHsResourceWord2({false, 2}, true, true), 0x184},
      {MakePsResourceWord2({true, 3}, true, 0x81), 0x8187},
      {MakeVsStageWord({.pointSize = true, .edgeFlag = true, .renderTargetIndex = true, .viewportIndex = true}),
       0xF0000},
      {MakeVsStageWord({.pointSize = true, .edgeFlag = true, .renderTargetIndex = true}, true), 0x40000},
      {MakeVsExportCountWord(0), 0},
      {MakeVsExportCountWord(1), 0x4},
      {MakeVsExportCountWord(9), 0x4444},
      {MakeVsParamExportWord(33), 0x2},
      {MakeGsStreamWord(std::array{1u, 2u, 3u, 63u}, true), 0x8FC30201},
      {MakeGsWord(3), 13},
      {MakeGsWord(130), 9},
      {MakeGsWord(0), 0},
      {MakeGsWord(-2), 0},
      {MakeStreamOutWord({.streamMask = 0xF, .rasterizedStream = 5}), 0x5F},
      {MakeStreamOutWord({.streamMask = 3, .rasterizedStream = 5, .useRasterizedMask = true, .rasterizedMask = 0xC}),
       0x80000C03},
      // A fog slot after the inputs takes the next one and counts with them.
      {MakePsInputWord(true, true, -1, 5), 0x2C6},
      {MakePsInputWord(false, true, 3, 5), 0x185},
      {MakePsInputWord(true, false, 3, 5), 0x45},
      {MakePsExportFormatCode(0x37), 7},
      {MakeColorExportFormatWord(std::array{1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u}), 0x87654321},
      {MakePsControlWord({.retestsDepth = true}), 0x30},
      {MakePsControlWord({.writesMemory = true, .retestsDepth = true}), 0x200},
      {MakePsControlWord({.forcesEarlyDepth = true}), 0x1010},
      {MakePsControlWord({.exportsDepth = true, .depthOnlyDecreases = true}), 0x2011},
      {MakePsControlWord({.exportsDepth = true, .depthOnlyIncreases = true}), 0x4011},
      {MakePsControlWord({.depthOnlyDecreases = true}), 0x10},  // Without a depth there is no direction.
      {MakePsControlWord({.exportsSampleMask = true}), 0x910},
      {MakePsControlWord({.exportsStencilValue = true, .exportsStencilOp = true, .kills = true}), 0x56},
  };
  for (size_t i = 0; i < std::size(words); ++i) {
    // The row is named by its index, so a row inserted in the middle renumbers the ones after it
    // in the messages.
    EXPECT_EQ(words[i].first, words[i].second) << "row " << i;
  }
}

// Follows five instructions through everything the encoder keeps: the words, the held literal, the
// positions, the wait states and the counts. The opcodes are plain numbers of generation 13, so
// the expected words hold for that generation.
TEST(EncoderTest, WordsLiteralsAndWaitStates) {
  EncoderFixture f(13);
  SCIsaEncoder& e = f.encoder;
  // In a nine-bit source field VGPRs start at 256, so 258 is v2, while the second source of VOP2
  // is a bare VGPR number. The word is 3 << 25 | 1 << 17 | 3 << 9 | 258 = 0x06020702.
  e.EncodeVop2(3, 1, 258, 3);
  // The VOP3 form numbers the same opcode 256 higher, 0x103, and has nine bits for the second
  // source as well, so v3 must be given as 259 here.
  e.EncodeVop3a({e.Vop2ToVop3Opcode(3), 1, 258, 259});
  // 1000 has no inline code, so EncodeConstant32 answers 255 and holds the value until the
  // instruction has been written; the literal then follows as the next dword. The 259 lands in the
  // VGPR field as 3.
  e.EncodeVop2(3, 1, e.EncodeConstant32(1000), 259);
  // LastPosition is where the latest instruction began, so the difference is its length, the
  // literal included.
  EXPECT_EQ(e.Position() - e.LastPosition(), 2u);
  e.EncodeSopp(e.GetHwOpcode(SNop), 3);
  e.EncodeSopp(e.GetHwOpcode(SBranch), 0);
  // The offset counts dwords from the one after the branch: from position 6 to target 0 it is 0 -
  // 7, stored in the low 16 bits as 0xFFF9.
  e.PatchBranchOffset(6, 0);

  u32 raw[2];
  // Between the two calls words go to the caller's array. EndRawOutput returns how many were
  // written, and the code, the wait states and the counts below must not show the s_nop 5.
  e.BeginRawOutput(raw);
  e.EncodeSopp(e.GetHwOpcode(SNop), 5);
  EXPECT_EQ(e.EndRawOutput(), 1u);

  EXPECT_THAT(f.code, ElementsAre(0x06020702, 0xD2060001, 0x00020702, 0x060206FF, 1000, 0xBF800003, 0xBF82FFF9));
  // One for each of the three vector instructions, four for s_nop 3 and one for the branch. The
  // raw s_nop 5 would have added six more.
  EXPECT_EQ(f.waitStates, 8u);
  EXPECT_EQ(e.Counts().total, 5u);
  EXPECT_EQ(e.Counts().scalar, 2u);
}

// A branch patched beyond the end of the code makes room for itself; a message the hardware has no code for is 0.
TEST(EncoderTest, PatchesBranchesAheadAndEncodesEveryMessage) {
  EncoderFixture f(13);
  SCIsaEncoder& e = f.encoder;
  // The code is still empty, so patching dword 10 must first grow it to 11 words, with the gap
  // filled by zeros. The offset is 4 - 11 = -7; since no branch has been written there yet, the
  // word holds nothing but those 16 bits.
  e.PatchBranchOffset(10, 4);
  ASSERT_EQ(f.code.size(), 11u);
  EXPECT_EQ(f.code[10], 0xFFF9u);
  EXPECT_EQ(f.code[9], 0u);
  struct MessageCase {
    MessageKind kind;
    u32 stream, immediate;
  };
  // The message number is in the low four bits, the operation at bit 4 and the stream at bit 8, so
  // an emit on stream 1 is 1 << 8 | 2 << 4 | 2 = 0x122. None drops its stream: the whole immediate
  // is 0 even for stream 1.
  for (const auto& [kind, stream, immediate] : {
           MessageCase{MessageKind::GsDone, 0, 3},
           {MessageKind::GsEmit, 1, 0x122},
           {MessageKind::GsCut, 2, 0x212},
           {MessageKind::GsEmitCut, 3, 0x332},
           {MessageKind::Interrupt, 0, 1},
           {MessageKind::None, 1, 0},
           {MessageKind::Kind7, 0, 0},
       }) {
    EXPECT_EQ(e.EncodeSendMsg(kind, stream), immediate) << u32(kind);
  }
}

// Only a typed access has a natural data format: one 32-bit channel for each component, the 16-bit forms included.
TEST(EncoderTest, NaturalBufferDataFormats) {
  using enum BufferDataFormat;
  struct FormatCase {
    BufferDataFormat format;
    MachineOp op;
    u32 hw;
  };
  // Natural is resolved from the number of components: 4, 11, 13 and 14 for one to four. A format
  // given outright wins over the instruction, so X32Y32 stays 11 on a load of four components and
  // is used even for an untyped load.
  for (const auto& [format, op, hw] : {
           FormatCase{Natural, TbufferLoadFormatX, 4},
           {Natural, TbufferLoadFormatD16X, 4},
           {Natural, TbufferStoreFormatD16X, 4},
           {Natural, TbufferStoreFormatXy, 11},
           {Natural, TbufferLoadFormatD16Xyz, 13},
           {Natural, TbufferStoreFormatXyzw, 14},
           {Natural, BufferLoadDwordx4, 0},
           {Natural, BufferStoreDword, 0},
           {Natural, SLoadDwordx, 0},
           {X32Y32, TbufferLoadFormatXyzw, 11},
           {X32Y32Z32W32, BufferLoadDword, 14},
       }) {
    EXPECT_EQ(SCIsaEncoder::GetBufferDataFormat(format, op), hw) << InfoOf(op).name << ' ' << u32(format);
  }
}

// The second ALU source's modifiers follow the three control sources, and only an instruction that has one sets them.
TEST(EncoderTest, CrossLaneWordTakesSecondSourceModifiersOnlyFromTwoSources) {
  constexpr u32 kNeg1 = 1u << 22, kAbs1 = 1u << 23;
  for (const MachineOp op : {VReadOtherB32, VAluOtherF32}) {
    EncoderFixture f(15);
    // The modifiers are set on the instruction in both passes, though the first op has no second
    // source, so the encoder must drop them there by looking at the operands and not at the flags.
    const bool twoSources = op == VAluOtherF32;
    SCMachineInst* const inst = twoSources ? f.b.Emit(op, MachineReg::Vgpr(2), 3, 5, 0x1B, MachineReg::Vgpr(4))
                                           : f.b.Emit(op, MachineReg::Vgpr(2), 3, 5, 0x1B);
    auto& crossLane = inst->Cast<SCMachineInstValuCrossLane>();
    crossLane.SetSrcNeg(kDppSecondAluSrc);
    crossLane.SetSrcAbs(kDppSecondAluSrc);
    // EncodeDpp answers the code for the first source and holds the control word, which EncodeVop1
    // writes behind its own: hence two words.
    f.encoder.EncodeVop1(1, 1, f.encoder.EncodeDpp(crossLane));
    ASSERT_EQ(f.code.size(), 2u);
    EXPECT_EQ(f.code[1] & (kNeg1 | kAbs1), twoSources ? kNeg1 | kAbs1 : 0u) << InfoOf(op).name;
    // Everything but the two modifiers must be equal in both passes: v2 in the low byte, 0x1B
    // above it, then bit 19, and the masks 3 and 5 in the two highest digits.
    EXPECT_EQ(f.code[1] & ~(kNeg1 | kAbs1), 0x53081B02u) << InfoOf(op).name;
  }
}

TEST(EncoderTest, WhatCannotBeEncodedFailsTheCompile) {
  // Each case must fail on generation 13. Some lack an opcode, and the missing opcode must survive
  // the conversion from VOP2 to VOP3. Others exceed a field: an SMEM offset of 1024 where 1020 is
  // the last valid one, a MUBUF offset of 4096 in 12 bits, or a branch to 32769, which is 32768
  // dwords from the next instruction and one too many for a signed 16-bit offset.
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
        // 1000 needs a literal, which a VOP3 instruction cannot carry here. The next case offers
        // two different literals to an instruction that has room for one.
        e.EncodeVop3a({321, 0, e.SetLiteral(1000)});
      },
      [](auto& e) { e.EncodeSop2(0, 0, e.SetLiteral(1000), e.SetLiteral(1001)); },
      [](auto& e) { e.EncodeVop3b({.op = 293, .vdst = 0, .src0 = 0, .clamp = true}); },
      [](auto& e) { e.PatchBranchOffset(0, 32769); },
  };
  for (const auto& encode : cases) {
    // A fresh fixture for each case, so that a literal held or an error raised by one cannot
    // affect the next.
    EncoderFixture f(13);
    EXPECT_EQ(f.compiler->Try([&] { encode(f.encoder); }), SCError::NoEncoding) << &encode - cases;
  }
}

}  // namespace
}  // namespace qor::sc
