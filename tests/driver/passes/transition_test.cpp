#include "tests/driver/passes/pass_fixture.h"

namespace qor::test {
namespace {

using enum ddi::ResourceState;

class Transitions : public PassTest {
 protected:
  std::vector<u32> Barriers(std::initializer_list<ddi::BarrierSplit> splits) {
    std::vector<ddi::ResourceBarrier> barriers;
    for (ddi::BarrierSplit split : splits) {
      barriers.push_back({ddi::BarrierType::Transition, split, {{Buffer(Bytes(16)), 0, UnorderedAccess, CopySource}}});
    }
    host::CommandList list(Device());
    return Recorded(list, [&] { list.Call(&Funcs::resourceBarrier, u32(barriers.size()), barriers.data()); });
  }
};
QOR_ON_EACH_CHIP(Transitions);

TEST_P(Transitions, TheEndOfASplitBarrierIsSkippedAndNoMore) {
  using enum ddi::BarrierSplit;
  EXPECT_TRUE(Barriers({EndOnly}).empty());
  EXPECT_FALSE(Barriers({None}).empty());
  EXPECT_EQ(Barriers({EndOnly, None}).size(), Barriers({None}).size());
}

TEST_P(Transitions, ASettingSwitchesThemOff) {
  SetSetting(&DdiSettings::uavBarrierMode, "0");
  EXPECT_TRUE(Barriers({ddi::BarrierSplit::None}).empty());
}

}  // namespace
}  // namespace qor::test
