// Packets on the graphics, compute, constant and copy engines, and draws.
#include <atomic>
#include <chrono>
#include <numeric>
#include <thread>

#include "host/gpu/command/command_processor.h"
#include "host/gpu/surface/surface.h"
#include "tests/host/gpu/hand_encoding.h"
#include "tests/support/meeting_threads.h"

namespace qor::gpu {
namespace {

Words At(u64 address) { return {Low32(address), High32(address)}; }
Words SetShader(u32 offset, const Words& values) { return Packet(0x76, Join({{offset}, values})); }
Words SetContext(ContextReg reg, const Words& values) { return Packet(0x69, Join({{u32(reg)}, values})); }
// With its header the packet takes five dwords, 20 bytes. Tests that skip over it or give its
// buffer's size by hand rely on that length.
Words WriteData(u64 address, u32 value) { return Packet(0x37, Join({{0x100500}, At(address), {value}})); }

class Engines : public GenerationTest {
 protected:
  bool IsOldest() const { return GetParam() == Generation::Gen13; }
  CommandBuffer Commands(const Words& words) { return {bench.Upload(words), u32(4 * words.size())}; }
  // `context` outlives the call, so registers set by one Submit still hold in the next; the draw
  // tests build up their state this way. The constant engine's stream is empty unless one is
  // given.
  void Submit(const Words& words, Engine engine = Engine::Graphics, const Words& constant = {}) {
    RunCommands(bench.machine, context, {0, engine, Commands(words), Commands(constant)});
  }
  void Copy(const Words& words) { RunCopyCommands(bench.machine, Commands(words)); }

  Context context;
};
QOR_ON_EVERY_GENERATION(Engines);

TEST(Gpu, ReportsFaultsAndForgetsUnmappedMemory) {
  Gpu gpu(120, 20);
  // Five dwords of packet and four of zeros make 36 bytes, mapped from 0x1000 up to 0x1024, so the
  // write to 0x1020 lands in memory[8], the last dword.
  Words memory = Join({WriteData(0x1020, 7), Words(4)});
  gpu.Map(0x1000, std::as_writable_bytes(std::span(memory)));
  EXPECT_FALSE(gpu.Run({.commands = {0x1000, 20}}));
  EXPECT_EQ(memory[8], 7u);
  // The range begins inside the mapping and ends beyond it. The packet below 0x1014 stays readable
  // while the dword at 0x1020 goes, so the second run fails at the write and not at the fetch.
  gpu.Unmap(0x1018, 0x100);
  EXPECT_EQ(gpu.Run({.commands = {0x1000, 20}})->message,
            "packet 0xc0033700 at 0x1000: write at 0x1020 is outside every live allocation");
}

TEST_P(Engines, DispatchesThroughCallsAndChains) {
  const u64 data = bench.Upload(Words{10, 20, 30, 40, 0, 0});
  const u64 code = bench.Upload(
      Join({LoadDword(kIndexInVgpr, 1, 0, 0), kWaitAll, Add(1, Int(1), 1), Buffer(28, kIndexInVgpr, 1, 0, 0), kEnd}));
  const auto buffer = bench.BufferDescriptor(data, 16, 4);
  const Words dispatch = Packet(0x15, {1, 1, 1, 1});
  const Words tail = Join({dispatch, Packet(0x47, Join({{0x528, Low32(data + 16), High32(data) | 2 << 29, 5, 6}}))});
  // A dispatch adds 1 to the first three elements and leaves the 40 alone. The called buffer
  // returns here after the first 1. Bit 20 in the second one's size makes it a chain, which does
  // not come back: its dispatch adds another 1 and its event writes 5 and 6. Had the dispatch
  // behind it run as well, the result would start with 13.
  Submit(Join({{0x80000000, 0xFFFF1000},
               SetShader(519, {3, 1, 1}),
               SetShader(524, {u32(code >> 8), 0}),
               SetShader(530, {0, 4 << 1}),
               SetShader(576, {buffer.begin(), buffer.end()}),
               Packet(0x3F, Join({At(bench.Upload(dispatch)), {5}})),
               Packet(0x3F, Join({At(bench.Upload(tail)), {u32(tail.size()) | 1 << 20}})),
               dispatch}),
         Engine::Compute);
  EXPECT_EQ(bench.Download(data, 6), (Words{12, 22, 32, 40, 5, 6}));
}

TEST_P(Engines, ConditionsAndPredicates) {
  // A begin and an end counter of 64 bits, with the top bit set to mark them as written. Both
  // counts are zero, so their difference says that no sample passed.
  const u64 data = bench.Upload(Words(4)), counters = bench.Upload(Words{0, 1u << 31, 0, 1u << 31});
  const auto predicated = [](Words packet) { return packet[0] |= 1, packet; };
  // The first packet finds 0 in data[0] and skips 5 dwords, exactly one WriteData. The next write
  // is dropped because the counters are equal. The conditional write then finds data[0] equal to 0
  // and stores 1 in the end counter. The predicate is set again to take in the new difference, and
  // the last write passes.
  Submit(Join({Packet(0x22, Join({At(data), IsOldest() ? Words{5} : Words{0, 5}})), WriteData(data + 4, 1),
               Packet(0x20, {Low32(counters), High32(counters) | 1 << 8 | 1 << 16}), predicated(WriteData(data + 8, 1)),
               Packet(0x45, Join({{0x113}, At(data), {0, ~0u}, At(counters + 8), {1}})),
               Packet(0x20, {Low32(counters), High32(counters) | 1 << 8 | 1 << 16}),
               predicated(WriteData(data + 12, 1))}));
  EXPECT_EQ(bench.Download(data, 4), (Words{0, 0, 0, 1}));
}

TEST_P(Engines, ConstantRamAndTheSaveArea) {
  const u64 table = bench.Upload(Words(2)), area = bench.Upload(Words(1036));
  // The graphics stream waits for the constant engine, which writes 3 and 4 to its RAM, dumps them
  // to the table and then raises its counter. The 9 goes round by memory: from register 0x50 it
  // reaches slot 0x50 of the area through the first 0x5F packet, which loads no register; 0x41
  // copies those 4 bytes to slot 0xD0; and the last packet loads that one register.
  Submit(Join({Packet(0x86, {0}), Packet(0x85, {0}), SetShader(0x50, {9}), Packet(0x5F, Join({At(area), {0, 0}})),
               Packet(0x41, Join({At(area + 4 * 0x50), At(area + 4 * 0xD0), {4}})),
               Packet(0x5F, Join({At(area), {0xD0, 1}}))}),
         Engine::Graphics,
         Join({Packet(0x81, {576, 3, 4}), Packet(0x83, Join({{576, 2}, At(table)})), Packet(0x84, {1})}));
  EXPECT_EQ(bench.Download(table, 2), (Words{3, 4}));
  EXPECT_EQ(context.registers.shader[0xD0], 9u);
}

// Once the state control shadows the context or the user-config registers, their writes land in the area that they
// were last loaded from; without it, the area is only read.
TEST_P(Engines, ShadowedRegistersAreMirroredIntoTheirArea) {
  constexpr u32 kUpdate = 1u << 31, kRegister = 0x206;
  struct Space {
    const char* name;
    u32 kind, load, set;
  };
  for (const Space& space : {Space{"context", 1 << 1, 0x61, 0x69}, Space{"user config", 1 << 15, 0x5E, 0x79}}) {
    if (IsOldest() && space.kind != 1 << 1) continue;  // it has no user-config registers
    for (const bool shadowed : {false, true}) {
      SCOPED_TRACE(testing::Message() << space.name << (shadowed ? ", shadowed" : ""));
      const u64 area = bench.Upload(Words(0x400));
      // The area starts as zeros and the load brings a 0 into the register, so a 0x43F found in
      // the area afterwards comes from the set packet that follows.
      Submit(Join({Packet(0x28, {kUpdate | space.kind, kUpdate | (shadowed ? space.kind : 0)}),
                   Packet(space.load, Join({At(area), {kRegister, 1}})), Packet(space.set, {kRegister, 0x43F})}));
      EXPECT_EQ(bench.Download(area + 4 * kRegister, 1), (Words{shadowed ? 0x43Fu : 0u}));
    }
  }
}

TEST_P(Engines, MistakesStopTheGpu) {
  EXPECT_FAULT(Submit(Packet(0xEE, {0})), "unknown packet");
  EXPECT_FAULT(Submit({0xC0051000}), "beyond the end of its buffer");
  EXPECT_FAULT(Submit(Packet(0x2D, {3, 2}), Engine::Compute), "this engine does not have the packet");
  EXPECT_FAULT(Submit({0x80000000}, Engine::Compute, Packet(0x84, {1})), "go to an engine without one");
  // No constant stream runs beside this one, so nothing can raise the counter that the packet
  // waits for.
  EXPECT_FAULT(Submit(Packet(0x86, {0})), "can never end");
  // The dword holds 1 and the packet waits for 2, with no other stream to change it.
  EXPECT_FAULT(Submit(Packet(0x3C, Join({{0x13}, At(bench.Upload(Words{1})), {2, ~0u, 0}}))), "can never end");
  EXPECT_FAULT(Copy({0x77777777}), "unknown packet 0x77777777");
}

TEST_P(Engines, CopiesFillsAndFences) {
  const u64 data = bench.Upload(Words{0x04030201, 0, 0, 0});
  const u32 low = Low32(data), high = High32(data);
  // The fill sets bytes 4 to 11 to 0xAA, then three bytes are copied from offset 0 to the
  // unaligned offset 5. Byte 4 stays 0xAA and bytes 5 to 7 become 1, 2 and 3, which reads as
  // 0x030201AA. In the other order the fill would wipe out the copy.
  Copy(IsOldest() ? Words{0xD0000002, low + 4, 0xAAAAAAAA, high << 16, 0x34000003, low + 5, low, high, high, 0xF0000000,
                          0x60000000, low + 13, high, 7}
                  : Words{11, low + 4, high, 0xAA, 8, 1, 3, 0, low, high, low + 5, high, 0, 5, low + 12, high, 7});
  EXPECT_EQ(bench.Download(data, 4), (Words{0x04030201, 0x030201AA, 0xAAAAAAAA, 7}));
}

class EngineThreads : public Engines {};
QOR_ON_EVERY_GENERATION(EngineThreads);

// The GPU writes an event's word whole and in release order, for a CPU thread that waits for it as the driver waits
// for a fence's value. The waiter is already reading the word when the GPU writes it.
TEST_P(EngineThreads, AThreadThatWaitsForAnEventsWordSeesItWhole) {
  constexpr u32 kValue64 = 2 << 29;
  constexpr u64 kWritten = u64{6} << 32 | 5;
  const u64 fence = bench.Upload(Words{0, 0});
  u64& word = *reinterpret_cast<u64*>(bench.machine.memory.RangeFrom(fence, "read").data());
  // Atomic because the main thread polls it while the waiter counts. `seen` and `torn` are plain,
  // so the main thread may read them only after the join.
  std::atomic<u32> reads = 0;
  u64 seen = 0;
  bool torn = false;
  std::thread waiter([&] {
    test::Await([&] {
      seen = std::atomic_ref(word).load(std::memory_order_acquire);
      // The word should go from 0 to kWritten in one step. A 5 with the upper half still 0 would
      // mean that the halves were stored apart.
      torn |= seen != 0 && seen != kWritten;
      ++reads;
      return seen == kWritten;
    });
  });
  const bool reading = test::Await([&] { return reads != 0; });
  Submit(Packet(0x47, {0x528, Low32(fence), High32(fence) | kValue64, 5, 6}), Engine::Compute);
  waiter.join();
  EXPECT_TRUE(reading);
  EXPECT_FALSE(torn);
  EXPECT_EQ(seen, kWritten);
}

TEST_P(Engines, StreamOutOffsetsAreLoadedAndSavedInDwordsOrBytes) {
  constexpr u32 kFromMemory = 2 << 1, kUnchanged = 3 << 1, kSaves = 1, kInBytes = 1 << 7, kBuffer1 = 1 << 8;
  const u64 filled = bench.Upload(Words{40}), saved = bench.Upload(Words(2));
  // The context keeps offsets in dwords: 40 loaded in bytes becomes 10, which is saved as 10
  // without kInBytes and as 40 with it.
  Submit(Join({Packet(0x34, Join({{kBuffer1 | kFromMemory | kInBytes}, At(0), At(filled)})),
               Packet(0x34, Join({{kBuffer1 | kUnchanged | kSaves}, At(saved), At(0)})),
               Packet(0x34, Join({{kBuffer1 | kUnchanged | kSaves | kInBytes}, At(saved + 4), At(0)}))}));
  EXPECT_EQ(context.streamOutOffsets[1], 10u);
  EXPECT_EQ(bench.Download(saved, 2), (Words{10, 40}));
}

TEST_P(Engines, CopiesAWindowIntoTiles) {
  Words texels(6);
  std::iota(texels.begin(), texels.end(), 1);
  const u64 linear = bench.Upload(texels), tiled = bench.Upload(Words(256));
  // Newer generations take the extents less one: 3 x 2 x 1 texels are given as 2, 1, 0 there and
  // as 3, 2, 1 before.
  const Words size = IsNew() ? Words{1 << 16 | 2, 0} : Words{2 << 16 | 3, 1};
  Copy(IsOldest() ? Join({{0x34900000, u32(tiled >> 8), 2 << 27 | 2 << 24, 1, 3, 6, 1 << 27 | 7, Low32(linear),
                           12 << 13 | High32(linear), 24},
                          size})
                  : Join({{0x501},
                          At(tiled),
                          {7 << 16 | 6, 1 << 16, 3, 1 << 8 | 2 << 3 | 2},
                          At(linear),
                          {0, 2 << 16, 5},
                          size}));
  const Surface surface(bench.machine, tiled, TiledSurface{13, 16, 16, 32});
  // The window crosses both x = 8 and y = 8. For i = 4 the texel is (7, 8), which must hold 5.
  for (u32 i = 0; i < 6; ++i) EXPECT_EQ(surface.Read({6 + i % 3, 7 + i / 3})[0], i + 1);
}

// An 8 x 8 target of four floats, and a vertex shader that fetches a position and one parameter.
class Draws : public Engines {
 protected:
  static constexpr u32 kDone = 1 << 11, kValidMask = 1 << 12;
  using Vertices = std::vector<std::array<float, 8>>;

  // `target` is initialised before this body runs, so its address can go into the registers here.
  // The viewport turns x from -1 to 1 into 0 to 8, and y = 1 into the top row. Tests change parts
  // of this state and inherit the rest.
  Draws() {
    vertexShader =
        bench.Upload(Join({Buffer(By(14, 23), kIndexInVgpr, 4, 0, 0), Buffer(By(14, 23), kIndexInVgpr | 16, 8, 0, 0),
                           kWaitAll, Exp(12, 4, kDone), Exp(32, 8, 0), kEnd}));
    const u32 four = FloatBits(4), one = FloatBits(1);
    Submit(Join(
        {SetShader(0x48, {u32(vertexShader >> 8), 0, 3, 4 << 1}), SetContext(ContextReg::ViewportControl, {0x43F}),
         SetContext(ContextReg::ViewportTransforms, {four, four, FloatBits(-4), four, one, 0}),
         SetContext(ContextReg::ViewportDepthRanges, {0, one}),
         SetContext(ContextReg::ColorTargets, {u32(target >> 8), 0, 0, 0, 7 << 8 | 14 << 2, 13}),
         SetContext(ContextReg::TargetMask, {15, 15}), SetContext(ContextReg::ColorControl, {0xCC0010}),
         SetContext(ContextReg::ColorExportFormats, {9}), SetContext(ContextReg::PixelInputsLoaded, {2, 2, 0, 1})}));
    UsePixelShader(Exp(0, 4, kDone | kValidMask));
  }

  // After code that interpolates the parameter's x into v4, in whole quads, with the live lanes in s[2:3].
  void UsePixelShader(const Words& ending) {
    const u32 interpolate = By(0xC8000000, 0xD4000000) | 4 << 18;
    // The live lanes are saved before exec is widened to whole quads; in the other order the
    // helper lanes would count as live too. `ending` has to bring its own final export.
    const u64 code = bench.Upload(Join({ScalarMove(kM0, 0),
                                        Sop1(By(4, 1), 2, kExec),
                                        Sop1(By(10, 7), kExec, kExec),
                                        {interpolate, interpolate | 1 << 16 | 1},
                                        Move(7, kOne),
                                        ending,
                                        kEnd}));
    Submit(SetShader(0x8, {u32(code >> 8), 0, 3, 0}));
  }

  // A vertex is 32 bytes: four floats of position, then four of the parameter. The descriptor goes
  // to the registers from 0x4C on, for the vertex shader's fetches. `packets` replaces the plain
  // draw, for example by an indexed one.
  void Draw(const Vertices& vertices, u32 type = 4, const Words& packets = {}) {
    const u32 bytes = u32(32 * vertices.size());
    const auto buffer =
        bench.BufferDescriptor(bench.Upload({reinterpret_cast<const u32*>(vertices.data()), bytes / 4}), bytes, 32);
    Submit(Join({SetShader(0x4C, {buffer.begin(), buffer.end()}),
                 IsOldest() ? Packet(0x68, {0x256, type}) : Packet(0x79, {0x242, type}),
                 packets.empty() ? Packet(0x2D, {u32(vertices.size()), 2}) : packets}));
  }
  // Primitive type 17 implies the fourth corner. Spanning -1 to 1 both ways, the rectangle covers
  // the whole target.
  void DrawRectangle(float z, float value) {
    Draw({{-1, 1, z, 1, value}, {1, 1, z, 1, value}, {-1, -1, z, 1, value}}, 17);
  }

  float Red(u32 x, u32 y) {
    return FloatFromBits(Surface(bench.machine, target, TiledSurface{13, 8, 8, 128}).Read({x, y})[0]);
  }

  const u64 target = bench.Upload(Words(256));
  u64 vertexShader;
};
QOR_ON_EVERY_GENERATION(Draws);

TEST_P(Draws, SharedEdgesAreCoveredOnce) {
  // Every edge runs through pixel centres, and the colours add up.
  Submit(SetContext(ContextReg::BlendControls, {1 << 30 | 1 << 8 | 1}));
  // The viewport turns -0.875 into 0.5 and 0.625 into 6.5. Centres on the left and top sides count
  // and those on the right and bottom do not, which leaves columns and rows 0 to 5, or 36 pixels.
  const float a = -0.875f, b = 0.625f;
  // The 16-bit indices read 0, 1, 2 and 1, 2, 3: two triangles with the diagonal in common. A
  // pixel there that is covered twice would read 2, and a missed one 0.
  Draw({{a, -a, 0, 1, 1}, {b, -a, 0, 1, 1}, {a, -b, 0, 1, 1}, {b, -b, 0, 1, 1}}, 4,
       Packet(0x27, Join({{6}, At(bench.Upload(Words{0x10000, 0x10002, 0x30002})), {6, 0}})));
  for (u32 i = 0; i < 64; ++i) EXPECT_EQ(Red(i % 8, i / 8), i % 8 < 6 && i / 8 < 6) << i;
  EXPECT_EQ(context.counters.samplesPassed, 36u);
}

// Positions that arrive pre-transformed are pixels, whatever the viewport says: the rectangle covers the pixels whose
// centres it holds, there and nowhere else.
TEST_P(Draws, PreTransformedPositionsArePixels) {
  Submit(SetContext(ContextReg::ViewportControl, {0x300}));
  // The fixture's viewport transform is still set. Applied to x = 2 it would give 12, off the
  // target.
  Draw({{2, 1, 0, 1, 1}, {6, 1, 0, 1, 1}, {2, 5, 0, 1, 1}}, 17);
  for (u32 i = 0; i < 64; ++i) {
    const u32 x = i % 8, y = i / 8;
    EXPECT_EQ(Red(x, y), x >= 2 && x < 6 && y >= 1 && y < 5) << i;
  }
}

TEST_P(Draws, InterpolatesWithPerspectiveAcrossClipping) {
  // z is 0 where the parameter is 0.125.
  Draw({{-1, 1, -0.25f, 1, 0}, {9, 3, 1.75f, 3, 1}, {-1, -3, -0.25f, 1, 0}});
  for (u32 x = 0; x < 8; ++x) {
    // The far corner has w = 3, so its weight is divided by 3 before normalising. Column 4 would
    // get 0.115, below 0.125, and is clipped; column 5 is the first to show, with about 0.149.
    const float screen = (x + 0.5f) / 16, expected = screen / 3 / (1 - screen + screen / 3);
    EXPECT_NEAR(Red(x, 2), expected < 0.125f ? 0 : expected, 2e-4) << x;
  }
  // With z at 0 nothing is clipped, so the tolerance can be tighter. At column 3, screen is 7/32
  // and the value (7/96) / (75/96 + 7/96) = 7/82.
  Draw({{-1, 1, 0, 1, 0}, {9, 3, 0, 3, 1}, {-1, -3, 0, 1, 0}});
  EXPECT_NEAR(Red(3, 2), 7.0 / 82, 1e-6);
}

TEST_P(Draws, HelperLanesFeedDerivativesAndKilledPixelsVanish) {
  const u32 swizzle = By(53, 61);
  // The parameter is (x + 0.5) / 8 at column x. The shader keeps pixels below 0.5, then replaces
  // the parameter by its difference across the quad, 0.125. The comparison has to come first, as
  // the subtraction overwrites v4.
  UsePixelShader(
      Join({Shared(swizzle, 5, 4, 0, 0x8055), Shared(swizzle, 6, 4, 0, 0x8000), Vopc(By(0x04, 0x44), 240, 4), kWaitAll,
            Vop2(By(4, 2), 4, V(5), 6), Sop2(By(15, 13), kExec, 2, kVcc), Exp(0, 4, kDone | kValidMask)}));
  // Column 0 is scissored off, yet column 1 needs it for the difference, so the helper lanes must
  // be interpolated too. Column 4 holds 4.5 / 8 = 0.5625 and is killed, which leaves pixels 9 to
  // 11.
  Submit(SetContext(ContextReg::TargetScissor, {1 | 1 << 16, 8 | 2 << 16}));
  Draw({{-1, 1, 0, 1, 0}, {3, 1, 0, 1, 2}, {-1, -3, 0, 1, 0}});
  for (u32 i = 0; i < 64; ++i) EXPECT_EQ(Red(i % 8, i / 8), i >= 9 && i < 12 ? 0.125f : 0) << i;
}

TEST_P(Draws, DepthTestAfterAFastClear) {
  // Depth memory holds zeros, and no draw here has a smaller z. One can pass only if the metadata
  // makes the depth read as the clear value, 0.75.
  const u64 depth = bench.Upload(Words(64)), metadata = bench.Upload(Words{0xFFFC0000});
  Submit(Join({SetContext(ContextReg::DepthTiling, {2 << 4, 1 << 29 | 4 << 20 | 3}),
               SetContext(ContextReg::DepthWriteBase, {u32(depth >> 8)}),
               SetContext(ContextReg::HierDepthBase, {u32(metadata >> 8)}),
               SetContext(ContextReg::DepthClear, {FloatBits(0.75f)}),
               SetContext(ContextReg::DepthControl, {kLess << 4 | 6})}));
  for (const auto& [z, visible] : {std::pair{0.875f, 0.0f}, {0.5f, 0.5f}, {0.625f, 0.5f}, {0.25f, 0.25f}}) {
    DrawRectangle(z, z);
    EXPECT_EQ(Red(7, 7), visible);
  }
}

TEST_P(Draws, PackedExportsReachASwappedTargetAfterAFastClear) {
  const u64 clearMask = bench.Upload(Words(32));
  UsePixelShader(Join({Vop3(By(303, 662), 4, V(4), Int(0)), Vop3(By(303, 662), 5, Int(0), kOne),
                       Exp(0, 4, 1 << 10 | kDone | kValidMask)}));
  Submit(Join({SetContext(ContextReg::ColorTargets, {u32(target >> 8), 0, 0, 0, 1 << 13 | 1 << 11 | 10 << 2, 13, 0,
                                                     u32(clearMask >> 8), 0, 0, 0, 0x11223344}),
               SetContext(ContextReg::ColorExportFormats, {4}), SetContext(ContextReg::TargetMask, {0x9})}));
  DrawRectangle(0, 0.2f);
  // Red 0.2 becomes 0x33 in bits 16 to 23, and alpha 0xFF. The mask 0x9 leaves out green and blue,
  // so their 0x33 and 0x44 must come from the clear colour and not from the zeros in memory.
  EXPECT_EQ(bench.Download(target, 64), Words(64, 0xFF333344));
}

TEST_P(Draws, PointsAndLinesClippedAtTheNearPlane) {
  constexpr u32 kOnePixel = 8 << 16 | 8;  // Half of it, in 16ths, both ways.
  Submit(SetContext(ContextReg::PointSize, {kOnePixel}));
  Draw({{0, 0, 0.5f, 1, 0.25f}}, 1);
  // The point spans 3.5 to 4.5 both ways. Centres at 3.5 count and those at 4.5 do not, which
  // leaves pixel (3, 3).
  for (u32 i = 0; i < 64; ++i) EXPECT_EQ(Red(i % 8, i / 8), i == 3 * 8 + 3 ? 0.25f : 0) << i;
  // Half of the line is in front of the near plane; the rest starts on the left corner of a pixel's diamond.
  Draw({{-1, -0.125f, -1, 1, 0}, {1, -0.125f, 1, 1, 1}}, 2);
  // The line runs along y = 4.5, through the centres of row 4, and z reaches 0 at x = 4. Column 4
  // shows 4.5 / 8 = 0.5625.
  for (u32 x = 0; x < 8; ++x) EXPECT_NEAR(Red(x, 4), x < 4 ? 0 : 0.5 + (x - 3.5) / 8, 1e-6) << x;
}

TEST_P(Draws, StreamOutTakesWholePrimitivesThatFitAndCountsThem) {
  // Stream 0 writes buffer 0, of 12 dwords and a stride of 2: room for two triangles.
  Submit(Join({SetContext(ContextReg::StreamOutConfig, {1}), SetContext(ContextReg::StreamOutBuffers, {1}),
               SetContext(ContextReg::StreamOutSize, {12, 2})}));
  const std::array<float, 8> corner = {};
  // Nine vertices make three triangles. Two of them, 6 vertices of 2 dwords, fill the 12 dwords,
  // and the third must not be written in part.
  Draw(Vertices(9, corner));
  const u64 statistics = bench.Upload(Words(4));
  Submit(Packet(0x46, Join({{3 << 8 | 0x20}, At(statistics)})));
  constexpr u32 kWritten = 1u << 31;
  EXPECT_EQ(bench.Download(statistics, 4), (Words{3, kWritten, 2, kWritten}));
  EXPECT_EQ(context.streamOutOffsets[0], 12u);
}

TEST_P(Draws, MistakesStopTheGpu) {
  EXPECT_FAULT(Draw({{}}, 8), "primitive type 8 is not modelled");
  // This shader stays bound for the rest of the test, so the stage checks below have to fail
  // before a pixel is shaded.
  UsePixelShader(Exp(0, 4, kValidMask));
  EXPECT_FAULT(DrawRectangle(0, 0), "ends without its final export");
  Submit(SetContext(ContextReg::StageEnables, {0xB0}));
  EXPECT_FAULT(DrawRectangle(0, 0), "the export stage is enabled without a program");
  for (u32 program : {0x88, 0xC8}) Submit(SetShader(program, {u32(vertexShader >> 8), 0, 3, 4 << 1}));
  EXPECT_FAULT(DrawRectangle(0, 0), "the geometry stage is enabled in geometry mode 0x0");
}

TEST_P(Draws, TessellationMistakesStopTheGpu) {
  // The context carries over from step to step: what one fault asks for is set before a later
  // draw, which then reaches the next check. The steps depend on their order.
  constexpr u32 kPatchList = 9, kAllStages = 0x45, kOffchip = 1 << 8, kTriangles = 1 | 2 << 5;
  const Vertices patch(3);
  EXPECT_FAULT(Draw(patch, kPatchList), "a patch list is drawn without the hull and domain stages");
  Submit(SetContext(ContextReg::StageEnables, {1}));
  EXPECT_FAULT(Draw(patch, kPatchList), "tessellate without all of the local, hull and domain stages");
  Submit(SetContext(ContextReg::StageEnables, {kAllStages}));
  EXPECT_FAULT(Draw(patch), "tessellation draws patch lists, not primitive type 4");

  Submit(Join({SetContext(ContextReg::HullConfig, {1 | 3 << 8 | 3 << 14}),
               SetContext(ContextReg::TessellationParameters, {kTriangles})}));
  EXPECT_FAULT(Draw(patch, kPatchList), "the local stage is enabled without a program");
  const u32 program = u32(bench.Upload(Words{kEnd}) >> 8);
  Submit(Join({SetShader(0x148, {program, 0, 0, 0}), SetShader(0x108, {program, 0, 0, 0})}));
  Submit(SetContext(ContextReg::HullConfig, {0}));
  EXPECT_FAULT(Draw(patch, kPatchList), "hull configuration 0x0 makes no group of patches");
  // The ring's size is given in dwords, so 2 means 8 bytes. A triangle patch has three outer
  // factors and one inner, 4 x 4 = 16 bytes.
  Submit(Join({SetContext(ContextReg::HullConfig, {1 | 3 << 8 | 3 << 14}),
               IsOldest() ? Packet(0x68, {0x262, 2}) : Packet(0x79, {0x24E, 2})}));
  EXPECT_FAULT(Draw(patch, kPatchList),
               "a group's 16 bytes of tessellation factors overrun the factor ring of 8 bytes");

  // Off chip, a word in front of the factors says where the patches lie.
  const auto setFactorRingDwords = [&](u32 dwords) {
    Submit(IsOldest() ? Packet(0x68, {0x262, dwords}) : Packet(0x79, {0x24E, dwords}));
  };
  Submit(SetContext(ContextReg::StageEnables, {kAllStages | kOffchip}));
  setFactorRingDwords(4);
  EXPECT_FAULT(Draw(patch, kPatchList),
               "a group's 20 bytes of tessellation factors overrun the factor ring of 16 bytes");
  // From generation 15 on, the register counts the off-chip buffers less one.
  setFactorRingDwords(8);
  if (GetParam() < Generation::Gen15) {
    EXPECT_FAULT(Draw(patch, kPatchList), "the patches of a group go off chip, but there is no off-chip buffer");
  }
}

}  // namespace
}  // namespace qor::gpu
