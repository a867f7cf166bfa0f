// What the GPU counts of a wave, and what the latency model makes of it.
#include "host/gpu/shader/cost_model.h"
#include "tests/host/gpu/hand_encoding.h"

namespace qor::gpu {
namespace {

class Cost : public GenerationTest {
 protected:
  const ShaderStatistics& Counted() const { return bench.machine.statistics.shaders.begin()->second; }
  static u32 Issue(IssueClass kind) { return CostOf(kind).issueCycles; }
  static u32 Latency(IssueClass kind) { return CostOf(kind).resultLatency; }
};
QOR_ON_EVERY_GENERATION(Cost);

using enum IssueClass;

TEST_P(Cost, ClassesIssueInOrderAndAWaitStallsUntilTheLoadArrives) {
  const u64 address = bench.Upload(Words{5});
  const u32 sgprs[] = {Low32(address), High32(address)};
  // s_load_dword, v_mov, v_rcp, s_mov, s_waitcnt, s_branch over an s_nop, then the fixture's s_waitcnt, s_endpgm.
  Run(Join({ScalarLoad(0, 4, 0, 0), Move(1, V(0)), Vop1(By(42, 34), 2, V(1)), ScalarMove(5, Int(1)), kWaitAll,
            Sopp(2, 1), Sopp(0, 0)}),
      sgprs);

  const ShaderStatistics& counted = Counted();
  const std::array<u64, kIssueClassCount> expected = {1, 1, 1, 1, 0, 0, 0, 2, 2};
  EXPECT_EQ(counted.instructions, expected);
  const u32 beforeWait = Issue(ScalarMemory) + Issue(VectorAlu) + Issue(Transcendental) + Issue(ScalarAlu);
  ASSERT_LT(beforeWait, Latency(ScalarMemory));
  EXPECT_EQ(counted.stallCycles, Latency(ScalarMemory) - beforeWait);
  EXPECT_EQ(counted.cycles, Latency(ScalarMemory) + 2 * Issue(Wait) + 2 * Issue(Branch) + kBranchRefillCycles);
}

TEST_P(Cost, AWaitForAllButOneLoadStallsForTheOldest) {
  const u64 address = bench.Upload(Words{5, 6});
  const std::array<u32, 4> descriptor = bench.BufferDescriptor(address, 8);
  const Words waitAllButOneVectorLoad = {0xBF8C0F71};
  Run(Join({LoadDword(0, 1, 0, 0), LoadDword(0, 2, 0, 0), waitAllButOneVectorLoad}), descriptor);

  // The first load arrives while the second issues and the first wait stalls; the second arrives one issue later.
  const u32 firstStall = Latency(VectorMemory) - 2 * Issue(VectorMemory);
  const u32 secondStall = Issue(VectorMemory) - Issue(Wait);
  EXPECT_EQ(Counted().stallCycles, firstStall + secondStall);
  EXPECT_EQ(Counted().instructions[size_t(VectorMemory)], 2u);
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
