// What the GPU counts of its waves, and the time that the timing model gives them. Every program here is short enough
// to count by hand: a wave issues at most once every 4 cycles, and the fixture ends each program with s_waitcnt and
// s_endpgm, which take an issue each.
#include "host/gpu/shader/cost_model.h"
#include "tests/host/gpu/hand_encoding.h"

namespace qor::gpu {
namespace {

namespace resources = reg::program_resources1;

// A nop that holds the wave for eight issues.
const Words kNop7 = Sopp(0, 7);

class Cost : public GenerationTest {
 protected:
  const ShaderStatistics& Counted() const { return bench.machine.statistics.shaders.begin()->second; }

  WorkTiming Finish() {
    bench.machine.FinishWork();
    return bench.machine.statistics.work.back();
  }
  // One wave of the fixture's program, alone on the GPU.
  WorkTiming Alone(const Words& code, std::span<const u32> sgprs = {}) {
    Run(code, sgprs);
    return Finish();
  }
  // `count` waves of `code` on one compute unit, each without shared memory unless it asks for some.
  WorkTiming Flood(u32 count, const Words& code, u32 resourceWord1, bool sharedMemory = false) {
    bench.machine.computeUnits = 1;
    for (u32 i = 0; i < count; ++i) {
      Wave& wave = bench.NewWave(Join({code, kWaitAll, kEnd}), resourceWord1);
      if (!sharedMemory) wave.sharedMemory = {};
      wave.RunToEnd();
    }
    return Finish();
  }

  std::array<u32, 4> Descriptor() { return bench.BufferDescriptor(bench.Upload(std::vector<u32>(64, 5)), 256); }
};
QOR_ON_EVERY_GENERATION(Cost);

using enum IssueClass;

TEST_P(Cost, InstructionsAreCountedByClass) {
  const u64 address = bench.Upload(Words{5});
  const u32 sgprs[] = {Low32(address), High32(address)};
  // s_load_dword, v_mov, v_rcp, v_mul_lo_u32, s_mov, s_waitcnt, s_branch over an s_nop, then the fixture's two.
  Run(Join({ScalarLoad(0, 4, 0, 0), Move(1, V(0)), Vop1(By(42, 34), 2, V(1)), Vop3(By(361, 645), 3, V(1), V(1)),
            ScalarMove(5, Int(1)), kWaitAll, Sopp(2, 1), Sopp(0, 0)}),
      sgprs);
  const std::array<u64, kIssueClassCount> expected = {1, 1, 1, 1, 1, 0, 0, 0, 2, 2};
  EXPECT_EQ(Counted().instructions, expected);
}

// The cycles of one wave, from its first issue until it has ended and what it sent has arrived.
TEST_P(Cost, ALoneWaveTakesWhatItsInstructionsTake) {
  struct Case {
    const char* rule;
    Words code;
    u64 cycles;
    u64 stallCycles;
  };
  const Case cases[] = {
      // Scalar moves at 0, 4, 8, the wait at 12, the end at 16.
      {"a wave issues once every 4 cycles", Join({ScalarMove(4, Int(1)), ScalarMove(5, Int(2)), ScalarMove(6, Int(3))}),
       20, 0},
      // The add reads the move's result at the next issue.
      {"a vector instruction takes 4 cycles", Join({Move(1, V(0)), Add(2, V(1), 1)}), 16, 0},
      {"a 24-bit multiply runs at the full rate", Join({Vop2(By(11, 8), 1, V(0), 0), Add(2, V(1), 1)}), 16, 0},
      // The multiply keeps the ALU and its result for 16 cycles; the add issues at 16.
      {"a 32-bit multiply runs at a quarter of the rate", Join({Vop3(By(361, 645), 1, V(0), V(0)), Add(2, V(1), 1)}),
       28, 12},
      {"a transcendental runs at a quarter of the rate", Join({Vop1(By(42, 34), 1, V(0)), Add(2, V(1), 1)}), 28, 12},
      {"a double runs at a quarter of the rate", Join({Vop3(By(356, 640), 2, V(0), V(0)), Add(4, V(2), 2)}), 28, 12},
      // Scalar moves fill the issues while the multiply holds the ALU.
      {"a scalar instruction issues while the ALU is busy",
       Join({Vop3(By(361, 645), 1, V(0), V(0)), ScalarMove(4, Int(1)), ScalarMove(5, Int(2)), Add(2, V(1), 1)}), 28, 4},
      // The branch at 0 sends the wave past the s_nop; the refill holds it until 12.
      {"a taken branch refills for 8 cycles", Join({Sopp(2, 1), Sopp(0, 0)}), 20, 8},
      {"an s_nop holds the wave for each of its wait states", Sopp(0, 3), 24, 12},
      // The wait issues at 128, the end at 132.
      {"an s_sleep holds the wave for 64 cycles a unit", Sopp(14, 2), 136, 124},
      {"an s_sleep 0 holds the wave for one issue", Sopp(14, 0), 12, 0},
      // Four dwords arrive 32 + 16 cycles after the export; the wait issues at 48.
      {"an export takes its latency and 4 cycles a dword", Exp(kExportNull, 1, 0), 56, 44},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.rule);
    const WorkTiming timing = Alone(test.code);
    EXPECT_EQ(timing.cycles, test.cycles);
    EXPECT_EQ(timing.stallCycles, test.stallCycles);
    EXPECT_EQ(timing.wavesPerSimd, 1u);
  }
}

// A load's data come after its latency and the transfer of every lane's dwords; s_waitcnt issues at the first issue
// after that, the end 4 cycles later.
TEST_P(Cost, ALoadTakesItsLatencyAndItsWidth) {
  const std::array<u32, 4> descriptor = Descriptor();
  // One dword: 4 cycles of data and 128 of latency, so the wait issues at 132.
  EXPECT_EQ(Alone(Buffer(By(12, 20), 0, 1, 0, 0), descriptor).cycles, 140u);
  // Four dwords: 16 cycles of data.
  EXPECT_EQ(Alone(Buffer(By(14, 23), 0, 4, 0, 0), descriptor).cycles, 152u);
  EXPECT_EQ(bench.machine.statistics.work.back().stallCycles, 144u - 4);
}

TEST_P(Cost, SharedMemoryTakesItsLatencyAndItsWidth) {
  const Words address = Join({ScalarMove(kM0, Int(-1)), ShiftLeft(1, 4, 0)});
  // The read issues at 8; one dword is 2 cycles of data and 64 of latency, so the wait issues at 76 (74 rounded up).
  EXPECT_EQ(Alone(Join({address, Shared(54, 2, 1)})).cycles, 84u);
  // ds_read2_b64 brings four dwords: 8 cycles, and the wait issues at 80.
  EXPECT_EQ(Alone(Join({address, Shared(119, 2, 1, 0, 0x0100)})).cycles, 88u);
}

// A wave ends once what it sent has arrived, so its end shows a scalar load's arrival to the cycle.
TEST_P(Cost, AScalarLoadTakesItsLatencyAndItsWidth) {
  const u64 address = bench.Upload(std::vector<u32>(16, 5));
  for (const auto& [op, dwords, cycles] : {std::tuple{0u, 1u, 33u}, {4u, 16u, 36u}}) {
    Wave& wave = bench.NewWave(Join({ScalarLoad(op, 4, 0, 0), kEnd}));
    wave.PushSgpr(Low32(address));
    wave.PushSgpr(High32(address));
    wave.RunToEnd();
    EXPECT_EQ(Finish().cycles, cycles) << dwords << " dwords";
  }
}

TEST_P(Cost, AWaitForAllButOneLoadWaitsForTheOldest) {
  const Words waitAllButOneVectorLoad = {0xBF8C0F71};
  // The loads keep the compute unit's memory path busy at 0 and 4, and arrive at 132 and 136; the first wait issues
  // at 132, the fixture's at 136.
  const WorkTiming timing = Alone(
      Join({Buffer(By(12, 20), 0, 1, 0, 0), Buffer(By(12, 20), 0, 2, 0, 0), waitAllButOneVectorLoad}), Descriptor());
  EXPECT_EQ(timing.cycles, 144u);
  EXPECT_EQ(Counted().instructions[size_t(VectorMemory)], 2u);
}

// A counter holds 15 vector-memory, 15 shared- or scalar-memory and 7 export operations: the next one that would count
// on a full counter waits until the oldest has arrived. Each program sends one more than its counter holds, each to a
// register of its own, so nothing but the counter holds the last one back.
TEST_P(Cost, AFullCounterHoldsTheNextAccessUntilItsOldestArrives) {
  const auto repeat = [](u32 count, const auto& make) {
    Words code;
    for (u32 i = 0; i < count; ++i) code = Join({code, make(i)});
    return code;
  };
  const std::array<u32, 4> descriptor = Descriptor();
  // Loads issue at 0, 4, ..., 56, each with the memory path to itself for its 4 cycles, and the oldest arrives at
  // 132: the sixteenth issues then, not at 60, and arrives at 264. The wait issues at 264, the end at 268.
  const WorkTiming loads = Alone(repeat(16, [&](u32 i) { return LoadDword(0, 1 + i, 0, 0); }), descriptor);
  EXPECT_EQ(loads.cycles, 272u);
  EXPECT_EQ(loads.stallCycles, 272u - 4 * (15 + 3));

  // The reads issue from 8, after the address; the oldest arrives at 8 + 2 + 64 = 74, so the sixteenth issues at 76,
  // not at 68, and arrives at 142. The wait issues at 144 and the end at 148.
  const Words address = Join({ScalarMove(kM0, Int(-1)), ShiftLeft(1, 4, 0)});
  EXPECT_EQ(Alone(Join({address, repeat(16, [&](u32 i) { return Shared(54, 2 + i, 1); })})).cycles, 152u);

  // Exports of four dwords issue at 0, 4, ..., 24 and arrive 48 cycles later: the eighth issues at 48, not at 28, and
  // arrives at 96. The wait issues at 96 and the end at 100.
  EXPECT_EQ(Alone(repeat(8, [&](u32) { return Exp(kExportNull, 1, 0); })).cycles, 104u);
}

// Alone, each wave takes 40 cycles: the nop at 0, the wait at 32, the end at 36.
TEST_P(Cost, WavesShareTheirSimdsAndOneIssuesAtATime) {
  const u32 wholeFile = resources::kVectorGranules(63) | resources::kScalarGranules(1);
  const u32 halfFile = resources::kVectorGranules(31) | resources::kScalarGranules(1);
  // Four waves of 256 registers fill the four SIMDs; the fifth starts when the first ends.
  WorkTiming timing = Flood(5, kNop7, wholeFile);
  EXPECT_EQ(timing.cycles, 80u);
  EXPECT_EQ(timing.wavesPerSimd, 1u);
  // Of 128 registers, the fifth shares the first SIMD: it issues its nop at 4, once the first has issued, and runs
  // while the first waits. At 36 the older one's end goes first, so its wait issues at 40 and its end at 44.
  timing = Flood(5, kNop7, halfFile);
  EXPECT_EQ(timing.cycles, 48u);
  EXPECT_EQ(timing.wavesPerSimd, 2u);
}

// The most waves that each limit lets a SIMD hold, of a flood of waves more than enough to reach it.
TEST_P(Cost, RegistersAndWaveSlotsLimitTheWavesOfASimd) {
  const u32 scalarFileWaves = GetParam() >= Generation::Gen15 ? 800 / 104 : 512 / 104;
  const struct {
    const char* limit;
    u32 resourceWord1;
    u32 waves;
  } cases[] = {
      {"vector registers by granules of 4", resources::kVectorGranules(20) | resources::kScalarGranules(0), 3},
      {"scalar registers by granules of 8", resources::kVectorGranules(0) | resources::kScalarGranules(12),
       scalarFileWaves},
      {"wave slots", resources::kVectorGranules(0) | resources::kScalarGranules(0), 10},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.limit);
    EXPECT_EQ(Flood(44, kNop7, test.resourceWord1).wavesPerSimd, test.waves);
  }
}

// Each wave takes 32 KB of shared memory: a compute unit has 64 KB from generation 14, 32 KB before. The waves of one
// round run side by side on different SIMDs.
TEST_P(Cost, SharedMemoryLimitsTheGroupsOfAComputeUnit) {
  const u32 small = resources::kVectorGranules(0) | resources::kScalarGranules(0);
  const u32 rounds = GetParam() == Generation::Gen13 ? 8 : 4;
  EXPECT_EQ(Flood(8, kNop7, small, true).cycles, 40u * rounds);
}

// The second wave reaches the barrier at once; both leave it when the first reaches it at 32.
TEST_P(Cost, TheWavesOfAGroupMeetAtBarriers) {
  Wave& first = bench.NewWave(Join({kNop7, kBarrier, kWaitAll, kEnd}));
  Wave& second = bench.NewWave(Join({kBarrier, kWaitAll, kEnd}));
  second.JoinGroupOf(first);
  for (Wave* wave : {&first, &second}) {
    wave->sharedMemory = {};
    wave->RunToEnd();
  }
  EXPECT_EQ(Finish().cycles, 44u);
}

// A pixel wave may read what the vertex waves before it wrote: it starts when they have ended.
TEST_P(Cost, AWaveStartsOnceTheWavesOfEarlierStagesHaveEnded) {
  const Words code = Join({kNop7, kWaitAll, kEnd});
  for (const auto& [stage, cycles] : {std::pair{PipelineStage::Pixel, 80u}, {PipelineStage::Compute, 40u}}) {
    bench.NewWave(code, Workbench::kDefaultResourceWord1, PipelineStage::Vertex).RunToEnd();
    bench.NewWave(code, Workbench::kDefaultResourceWord1, stage).RunToEnd();
    EXPECT_EQ(Finish().cycles, cycles);
  }
}

TEST_P(Cost, AGroupThatCannotFitOnAComputeUnitStopsTheGpu) {
  bench.machine.computeUnits = 1;
  Wave& first = bench.NewWave(Join({kWaitAll, kEnd}));
  first.RunToEnd();
  for (u32 i = 0; i < 4; ++i) {
    Wave& wave = bench.NewWave(Join({kWaitAll, kEnd}));
    wave.JoinGroupOf(first);
    wave.RunToEnd();
  }
  EXPECT_FAULT(Finish(), "a group of 5 waves");
}

TEST_P(Cost, TheCodeEndsAtTheEndBeyondEveryBranchTarget) {
  // s_cbranch_scc0 over an s_endpgm to a v_mov into v7 that reads s9, then the fixture's s_waitcnt and s_endpgm.
  Run(Join({ScalarMove(9, Int(1)), Sopc(0, 9, Int(1)), Sopp(4, 1), kEnd, Move(7, 9)}));
  const ShaderSize& size = Counted().size;
  EXPECT_EQ(size.codeBytes, 7 * 4u);
  EXPECT_EQ(size.vectorRegisters, 8u);
  EXPECT_EQ(size.scalarRegisters, 10u);
}

}  // namespace
}  // namespace qor::gpu
