// Buffers, shared memory, scratch and whole dispatches; and each kind of strictness of the shader core.
#include <numeric>

#include "tests/host/gpu/hand_encoding.h"

namespace qor::gpu {
namespace {

class Access : public GenerationTest {
 protected:
  u64 UploadCounting(u32 dwords) {
    Words words(dwords);
    // Dword i holds 100 + i, so a loaded value tells where it came from.
    std::iota(words.begin(), words.end(), 100);
    return bench.Upload(words);
  }
};
QOR_ON_EVERY_GENERATION(Access);

TEST_P(Access, BuffersAreRangeChecked) {
  const u64 address = UploadCounting(30);
  // 120 bytes in records of 12 make 10 records. Lane 9 reads byte 9 * 12 + 4 = 112, dword 28; lane
  // 10 is past the end and gets 0.
  const Wave& structured = Run(LoadDword(kIndexInVgpr | 4, 1, 0, 0), bench.BufferDescriptor(address, 120, 12));
  EXPECT_EQ(structured.Vgpr(1)[9], 128u);
  EXPECT_EQ(structured.Vgpr(1)[10], 0u);
  // The check is made for each dword: a load of two at byte 116 gets dword 29 and then 0, in the
  // vector and the scalar load alike.
  const Wave& raw =
      Run(Join({ShiftLeft(1, 2, 0), Buffer(By(13, 21), kOffsetInVgpr, 2, 1, 0), ScalarLoad(9, 4, 0, 116)}),
          bench.BufferDescriptor(address, 120));
  EXPECT_EQ((Words{raw.Vgpr(2)[29], raw.Vgpr(3)[29], raw.Sgpr(4), raw.Sgpr(5)}), (Words{129, 0, 129, 0}));
}

TEST_P(Access, TypedBuffersConvertAndSwizzle) {
  const u64 address = bench.Upload(Words{0x00FF0033, 0});
  std::array<u32, 4> bgrx = bench.BufferDescriptor(address, 8, 4);
  // The selectors give red the third stored byte, blue the first and alpha the constant 1. So
  // 0x00FF0033 loads as red 1, blue 0x33 / 255 = 0.2 and alpha 1.
  bgrx[3] = 10 << 15 | 1 << 9 | 4 << 6 | 5 << 3 | 6;
  const Wave& wave = Run(Join({Buffer(3, 0, 1, 0, 0), kWaitAll, Buffer(7, 4, 1, 0, 0)}), bgrx);
  EXPECT_EQ((Words{wave.Vgpr(1)[0], wave.Vgpr(3)[0], wave.Vgpr(4)[0]}),
            (Words{FloatBits(1), FloatBits(0.2f), FloatBits(1)}));
  // The store applies the selectors backwards. No channel maps to the fourth byte, so the constant
  // alpha is not written and the byte is 0.
  EXPECT_EQ(bench.Download(address, 2)[1], 0x00FF0033u);
}

TEST_P(Access, AtomicsRunInLaneOrder) {
  const u64 address = bench.Upload(Words{5, 7});
  // The first atomic adds the lane's number: lane 4 gets back 5 + 0 + 1 + 2 + 3 = 11. The second
  // swaps in the lane's number where memory holds that number less one. Starting from 7, lane 8 is
  // the first to match, and each later lane matches what the one before it wrote, so 63 is reached
  // only in lane order.
  const Wave& wave = Run(Join({Move(1, V(0)), Buffer(By(50, 66), kGivesOldValue, 1, 0, 0), Move(2, V(0)),
                               Add(3, Int(-1), 0), Buffer(By(49, 65), 4, 2, 0, 0)}),
                         bench.BufferDescriptor(address, 8));
  EXPECT_EQ(wave.Vgpr(1)[4], 11u);
  EXPECT_EQ(bench.Download(address, 2), (Words{5 + 63 * 32, 63}));
}

TEST_P(Access, SharedMemoryOperations) {
  // Each lane first stores its number in its own dword. The compare-and-store then turns the 3
  // into 50, which lane 1 reads as its second element, 1 + 2. The swizzle gives lane 6 the value
  // of lane 7. The append at byte 8 returns the old 2 and adds the 64 active lanes, hence 66 in
  // the last read.
  const Wave& wave =
      Run(Join({ScalarMove(kM0, Int(-1)), ShiftLeft(1, 2, 0), Shared(13, 0, 1, 0), Move(2, Int(3)), Move(3, Int(50)),
                Shared(16, 0, 1, 2, 0, 3), Shared(55, 4, 1, 0, 0x0200), Shared(By(53, 61), 6, 0, 0, 0x80F5),
                Shared(By(62, 190), 7, 0, 0, 8), Shared(54, 8, 1)}));
  EXPECT_EQ((Words{wave.Vgpr(4)[1], wave.Vgpr(5)[1], wave.Vgpr(6)[6], wave.Vgpr(7)[9], wave.Vgpr(8)[2]}),
            (Words{1, 50, 7, 2, 66}));
}

TEST_P(Access, LoadsIntoSharedMemory) {
  constexpr u32 kToShared = 1 << 16, kOffset = 8, kBase = 64, kDwords = 40;
  Words data(kDwords);
  for (u32 i = 0; i < kDwords; ++i) data[i] = i * 0x9E3779B9u;
  const auto buffer = bench.BufferDescriptor(bench.Upload(data), 4 * kDwords);
  const auto code = [&](u32 base, u32 op, const Words& after) {
    return Join({ScalarMove(kM0, kLiteral),
                 {base},
                 ShiftLeft(1, 2, 0),
                 Buffer(op, kOffsetInVgpr | kToShared | kOffset, 0, 1, 0),
                 after});
  };
  const u32 dword = By(12, 20), signedByte = By(9, 17);
  // Generation 13 must refuse the load, and the cases below do not apply to it.
  if (GetParam() == Generation::Gen13) {
    EXPECT_FAULT(Run(code(kBase, dword, kWaitAll), buffer), "generation 13 cannot load into shared memory");
    return;
  }
  // Lane i writes what its register would have got at M0 + 4i, and from generation 15 on the offset moves it too.
  const u32 first = (kBase + (IsNew() ? kOffset : 0)) / 4;
  for (const bool isSigned : {false, true}) {
    const Wave& wave = Run(code(kBase, isSigned ? signedByte : dword, kWaitAll), buffer);
    for (u32 lane = 0; lane < kWaveSize; ++lane) {
      const u32 byte = 4 * lane + kOffset;
      // Lane 37 reads the last dword, at byte 156. From lane 38 on the load is out of range, and a
      // 0 is still written to shared memory.
      const bool inRange = byte + (isSigned ? 1 : 4) <= 4 * kDwords;
      const u32 loaded = inRange ? data[byte / 4] : 0;
      ASSERT_EQ(wave.sharedMemory[first + lane], isSigned ? u32(SignExtend(loaded & 0xFF, 8)) : loaded) << lane;
    }
  }
  EXPECT_FAULT(Run(code(kBase, dword, Shared(54, 2, 1)), buffer),
               "shared memory is used before a wait covers the load into it");
  // A barrier does not stand in for a wait, and the wait that Start appends comes too late.
  EXPECT_FAULT(Run(code(kBase, dword, kBarrier), buffer), "load into shared memory that no wait covers");
  EXPECT_FAULT(Run(code(kBase, By(13, 21), kWaitAll), buffer), "only a load of one dword or less");
  // 0x7FF0 leaves 16 bytes below the limit of 32768, so lane 4 already lies outside, or lane 2
  // where the offset counts.
  EXPECT_FAULT(Run(code(0x7FF0, dword, kWaitAll), buffer), "is outside its 32768 bytes");
}

TEST_P(Access, GroupsMeetAtBarriersAndKeepTheirOwnScratch) {
  // Thread t of 100 gives t + 1000 x group to thread 99 - t, through scratch and shared memory.
  const u64 output = bench.Upload(Words(200));
  // s0 to s3 describe the output and s4 to s7 the scratch; s8 is the group and s9 the scratch
  // offset. The first barrier lets both waves write scratch before either reloads, so overlapping
  // scratch would show. The second, after a wait, makes all of the group's shared memory ready
  // before thread t reads slot 99 - t at byte 396 - 4t.
  const Words code = Join({ScalarMove(kM0, Int(-1)),
                           Sop2(By(38, 36), 10, 8, kLiteral),
                           {1000},
                           Add(1, 10, 0),
                           Buffer(28, 8, 1, 0, 4, 9),
                           kBarrier,
                           Buffer(By(12, 20), 8, 5, 0, 4, 9),
                           ShiftLeft(2, 2, 0),
                           kWaitAll,
                           Shared(13, 0, 2, 5),
                           kWaitAll,
                           kBarrier,
                           Vop2(By(38, 26), 3, kLiteral, 2),
                           {396},
                           Shared(54, 4, 3),
                           Sop2(By(38, 36), 10, 8, kLiteral),
                           {400},
                           kWaitAll,
                           Buffer(28, kOffsetInVgpr, 4, 2, 0, 10),
                           kEnd});
  const auto [scratch, ring] = bench.NewScratchRing(1);
  // 100 threads need two waves of 64 lanes, so most of the exchange crosses waves. The user data
  // count of 8 is what puts the group in s8.
  Dispatch dispatch{{bench.Upload(code), Workbench::kDefaultResourceWord1,
                     reg::program_resources2::kUsesScratch(1) | reg::program_resources2::kUserDataCount(8) |
                         reg::compute_resources2::GroupId(1)(1) | reg::compute_resources2::kSharedMemoryGranules(2),
                     ring},
                    {100, 1, 1},
                    {},
                    {1, 2, 1}};
  // The inner copy fills the first four user data words and returns where the scratch descriptor
  // goes.
  std::ranges::copy(scratch,
                    std::ranges::copy(bench.BufferDescriptor(output, 800), dispatch.stage.userData.begin()).out);
  RunDispatch(bench.machine, dispatch);
  const Words results = bench.Download(output, 200);
  // Thread 50 of group 1 is i = 150, which gives 1000 + 99 - 50 = 1049.
  for (u32 i = 0; i < 200; ++i) ASSERT_EQ(results[i], i / 100 * 1000 + 99 - i % 100) << i;

  dispatch.stage.scratchRing = 0;
  EXPECT_FAULT(RunDispatch(bench.machine, dispatch), "scratch ring");
}

TEST_P(Access, RegistersAndSharedMemoryStartAsJunk) {
  // Each lane stores its dword of shared memory, and then v3, neither of which anything has written.
  const u64 output = bench.Upload(Words(2 * kWaveSize));
  // The first 64 dwords of output take shared memory and the next 64 take v3, which is why 4 *
  // kWaveSize is added to the address.
  const Words code = Join({ScalarMove(kM0, Int(-1)),
                           ShiftLeft(2, 2, 0),
                           Shared(54, 1, 2),
                           kWaitAll,
                           Buffer(28, kOffsetInVgpr, 1, 2, 0),
                           Add(4, kLiteral, 2),
                           {4 * kWaveSize},
                           Buffer(28, kOffsetInVgpr, 3, 4, 0),
                           kEnd});
  Dispatch dispatch{{bench.Upload(code), Workbench::kDefaultResourceWord1,
                     reg::program_resources2::kUserDataCount(4) | reg::compute_resources2::kSharedMemoryGranules(1)}};
  std::ranges::copy(bench.BufferDescriptor(output, 8 * kWaveSize), dispatch.stage.userData.begin());
  RunDispatch(bench.machine, dispatch);
  const Words results = bench.Download(output, 2 * kWaveSize);
  for (u32 lane = 0; lane < kWaveSize; ++lane) {
    ASSERT_EQ(results[lane], kJunk) << lane;
    // Registers need only be nonzero in every lane; the exact junk value is checked for lane 0
    // alone.
    ASSERT_NE(results[kWaveSize + lane], 0u) << lane;
  }
  EXPECT_EQ(results[kWaveSize], kJunk);
}

TEST_P(Access, WaitsMustCoverLoads) {
  const auto buffer = bench.BufferDescriptor(UploadCounting(4), 16);
  // The wait lets one vector load stay outstanding. These loads finish in order, so v1 is ready
  // and v2 is not.
  const Words twoLoads = Join({LoadDword(0, 1, 0, 0), LoadDword(0, 2, 0, 0), Sopp(12, 0xF71)});
  EXPECT_EQ(Run(Join({twoLoads, Move(3, V(1))}), buffer).Vgpr(3)[0], 100u);
  // The offset is in bytes: two loads of two dwords and the wait make 5 * 4 = 0x14.
  EXPECT_FAULT(Run(Join({twoLoads, Move(3, V(2))}), buffer), "+0x14 (v_mov_b32 v3, v2): v2 is used before a wait");
  // Overwriting a register that a load has yet to fill counts as a use as well.
  EXPECT_FAULT(Run(Join({twoLoads, Move(2, Int(0))}), buffer), "v2 is used before a wait");
  // One scalar load may remain here too, but scalar loads can finish out of order, so even the
  // older s4 is not known to be ready.
  EXPECT_FAULT(Run(Join({ScalarLoad(8, 4, 0, 0), ScalarLoad(8, 5, 0, 0), Sopp(12, 0x17F), Move(1, 4)}), buffer),
               "s4 is used before");
  // An export reads its registers after it is issued, so they must keep their values until a wait.
  EXPECT_FAULT(Run(Join({Exp(0, 0, 0), Move(1, Int(0))})), "v1 is overwritten");

  Words fullCounter = LoadDword(0, 1, 0, 0);
  // The counter holds at most 15, so the sixteenth load cannot be issued until the first is done.
  // That makes v1 usable without a wait.
  for (u32 i = 0; i < 15; ++i) fullCounter = Join({fullCounter, LoadDword(0, 2, 0, 0)});
  EXPECT_EQ(Run(Join({fullCounter, Move(3, V(1))}), buffer).Vgpr(3)[0], 100u);
}

TEST_P(Access, FlatLoadsWaitForBothCounters) {
  if (GetParam() == Generation::Gen13) return;
  const u64 address = UploadCounting(4);
  // A flat address may lie in ordinary or shared memory, so the load raises both counters, and
  // this wait covers only the vector one.
  const Words load = Join({Move(2, kLiteral),
                           {Low32(address)},
                           Move(3, kLiteral),
                           {High32(address)},
                           {0xDC000000 | By(12, 20) << 18, 1 << 24 | 2},
                           Sopp(12, 0xF70)});
  EXPECT_FAULT(Run(Join({load, Move(4, V(1))})), "v1 is used before a wait");
  EXPECT_EQ(Run(Join({load, Sopp(12, 0x07F), Move(4, V(1))})).Vgpr(4)[0], 100u);
}

TEST_P(Access, WaitStatesAreTheProgramsJob) {
  if (!IsNew()) return;
  const auto buffer = bench.BufferDescriptor(UploadCounting(4), 16);
  // A vector instruction writes s4 and the buffer load then reads it, which takes 5 wait states
  // between them. The nop waits one state more than its operand, so `nops` must be at least 1.
  const auto code = [&](u32 nops) { return Join({Vop1(2, 4, V(0)), Sopp(0, nops - 1), Buffer(20, 0, 1, 0, 0, 4)}); };
  EXPECT_FAULT(Run(code(4), buffer), "s4 needs 1 more wait states");
  EXPECT_EQ(Run(code(5), buffer).Vgpr(1)[0], 100u);
}

TEST_P(Access, MistakesStopTheGpu) {
  EXPECT_FAULT(Run({0xFFFFFFFF}), "unknown instruction word 0xffffffff");
  EXPECT_FAULT(Run(Sopp(18, 0)), "(s_trap): the instruction is not modelled");
  // The descriptor claims 32 bytes of a 16-byte allocation, so byte 16 passes the range check and
  // the memory itself has to fault.
  EXPECT_FAULT(Run(LoadDword(16, 1, 0, 0), bench.BufferDescriptor(UploadCounting(4), 32)),
               "outside every live allocation");
  EXPECT_FAULT(Run(Shared(54, 1, 0)), "m0 is used before it is set");
  EXPECT_FAULT(Run(Join({ScalarMove(kM0, Int(16)), Shared(13, 0, 0, 0)})), "outside the 16 bytes of shared memory");
  // A resource word of 0 asks for the smallest register allocation, 4 vector and 8 scalar
  // registers, so v4 and s8 are the first ones outside.
  EXPECT_FAULT(bench.NewWave(Move(4, Int(0)), 0).RunToEnd(), "v4 is beyond the program's 4 vector registers");
  EXPECT_FAULT(bench.NewWave(Move(0, 8), 0).RunToEnd(), "s8 is beyond the program's 8 scalar registers");
  // An unset register inside the allocation is no fault: it reads as junk.
  EXPECT_EQ(Run(Move(1, 20)).Vgpr(1)[0], kJunk);
  // The branch goes back to itself. The lower limit stays on the bench, so this case comes last.
  bench.machine.stepLimit = 100;
  EXPECT_FAULT(Run(Sopp(2, -1)), "step limit");
}

}  // namespace
}  // namespace qor::gpu
