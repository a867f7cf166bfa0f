// What the result builder and the selector take from the declarations before the first instruction is selected.
#include "tests/compiler/machine/select/selector_fixture.h"

namespace qor::sc {
namespace {

struct RingCase {
  bool usesStreams;
  bool ringInLds;
  std::array<u32, kMaxStreams> offsets;  // In bytes.
  u32 ringSize;                          // In dwords for each lane.
};

// A geometry shader that emits at most three vertices, with eight registers in each of streams 0 and 1 and three
// outputs in all.
class GeometryRings : public SelectorFixture, public testing::WithParamInterface<RingCase> {
 protected:
  GeometryRings() : SelectorFixture(SCStage::Geometry, 15) {
    unit.flags.Set(UnitFlag::UsesStreams, GetParam().usesStreams);
    compiler.chip.flags.Set(SCChipFlag::GeometryRingInLds, GetParam().ringInLds);
    compiler->Options().Set(Option::AvoidGsBankConflicts);
    unit.geometry.maxOutputVertices = 3;
    SCStageState& state = compiler->Target().state;
    state.maxOutputIndex = 2;
    for (const u32 stream : {0, 1}) {
      state.streams[stream].isDeclared = true;
      state.streams[stream].highestRegister = 7;
    }
  }
};

// Each stream takes its registers for every vertex, in stream order; one that is not declared takes no room but still
// gets the offset where it would begin.
TEST_P(GeometryRings, EachStreamBeginsWhereThoseBeforeItEnd) {
  SCSelector& s = Start();
  SetUpStageResult(s);
  EXPECT_EQ(s.streamRingOffsets, GetParam().offsets);
  EXPECT_EQ(s.builder.geometry.ringSize, GetParam().ringSize);
}

INSTANTIATE_TEST_SUITE_P(Streams, GeometryRings,
                         testing::Values(RingCase{true, false, {0, 384, 768, 768}, 192},
                                         // An odd stride spreads the lanes over the banks of LDS.
                                         RingCase{true, true, {0, 384, 768, 768}, 193},
                                         // Without streams, stream 0 holds every output of the shader.
                                         RingCase{false, false, {0, 144, 144, 144}, 36}));

}  // namespace
}  // namespace qor::sc
