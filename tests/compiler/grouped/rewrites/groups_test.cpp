// The group walks and the live-range lists of the earlier generations' code generators.
#include "compiler/grouped/rewrites/groups.h"
#include "tests/compiler/grouped/rewrites/grouped_fixture.h"

namespace qor::sc {
namespace {

using enum IrOp;

class GroupTest : public GroupedFixture {};

TEST_F(GroupTest, FindsTheEndsOfABundle) {
  SCInst* const a = Input(0);
  SCInst* const b = Add(IAdd, {a, a});
  SCInst* const c = Add(IAdd, {b, a});
  SCInst* const alone = Add(IAdd, {c, a});
  a->Set(InstFlag::JoinNext);
  b->Set(InstFlag::JoinNext);
  EXPECT_EQ(GetGroupStart(c), a);
  EXPECT_EQ(GetGroupEnd(a), c);
  EXPECT_EQ(GetGroupEnd(b), c);
  EXPECT_EQ(GetGroupStart(alone), alone);
  EXPECT_EQ(GetGroupEnd(alone), alone);
  EXPECT_EQ(GetGroupStart(body->BeginMarker()), body->BeginMarker());
  EXPECT_EQ(GetGroupEnd(body->EndMarker()), body->EndMarker());
}

TEST_F(GroupTest, RunsOfBoundaryAndPinnedInstructions) {
  SCInst* const buffer = Input(0);
  SCInst* const address = Input(1);
  const auto load = [&] { return Add(LoadConstant, {buffer, address}); };
  SCInst* const first = load();
  SCInst* const second = load();
  SCInst* const third = load();
  third->Set(InstFlag::GroupStart);
  SCInst* const fourth = load();
  EXPECT_TRUE(IsGroupBoundaryOp(*first));
  EXPECT_FALSE(IsGroupBoundaryOp(*Input(2)));
  EXPECT_EQ(GetGroupStart(third), third);
  EXPECT_EQ(GetGroupStart(fourth), third);
  EXPECT_EQ(GetGroupEnd(fourth), fourth);
  EXPECT_EQ(GetGroupEnd(third), fourth);
  // The first follows an input, which is no boundary.
  EXPECT_EQ(GetGroupStart(second), first);
  EXPECT_EQ(GetGroupEnd(first), second);

  SCInst* const pinned = Add(IAdd, {Input(3), Input(4)});
  SCInst* const next = Add(IAdd, {pinned, pinned});
  pinned->Set(InstFlag::PinnedDst | InstFlag::GroupStart);
  next->Set(InstFlag::PinnedDst);
  EXPECT_EQ(GetGroupStart(next), pinned);
}

TEST_F(GroupTest, CollapsesAndCoalescesRanges) {
  SCInst* const owner = Input(0);
  owner->issueOrder = 7;
  SCRangeList list(*compiler, owner);
  ASSERT_EQ(list.Ranges().size(), 1u);
  EXPECT_EQ(list.Ranges()[0]->start, 7u);
  list.Ranges()[0]->start = 5;
  list.Ranges()[0]->end = 9;
  list.Ranges().push_back(compiler->PassArena().New<SCRange>(2u, 4u, owner));
  list.CollapseToOne();
  ASSERT_EQ(list.Ranges().size(), 1u);
  EXPECT_EQ(list.Ranges()[0]->start, 5u);
  EXPECT_EQ(list.Ranges()[0]->end, 9u);

  SCRangeList chain(*compiler, nullptr);
  EXPECT_EQ(chain.group, -1);
  for (const auto& [start, end] : {std::pair{1u, 4u}, {5u, 8u}, {8u, 8u}, {12u, 13u}}) {
    chain.Ranges().push_back(compiler->PassArena().New<SCRange>(start, end, owner));
  }
  chain.Coalesce();
  EXPECT_EQ(chain.Ranges()[0]->end, 8u);
  EXPECT_EQ(chain.Ranges()[3]->start, 12u);
  EXPECT_EQ(chain.Ranges().size(), 4u);
  EXPECT_TRUE(CompareRangeGreater(chain.Ranges()[3], chain.Ranges()[0]));
  chain.CollapseToOne();  // No owner: the span runs from the first start.
  ASSERT_EQ(chain.Ranges().size(), 1u);
  EXPECT_EQ(chain.Ranges()[0]->start, 1u);
  EXPECT_EQ(chain.Ranges()[0]->end, 13u);
  EXPECT_EQ(chain.Ranges()[0]->payload, nullptr);
}

// Per-channel lists indexed by register times four plus channel: a slot whose list names another register is looked up
// through the remap.
TEST_F(GroupTest, FindsAChannelsListThroughTheRemapWhereItsSlotNamesAnotherRegister) {
  SCArenaVector<SCRangeList*> lists(compiler->PassArena());
  SCArenaVector<u32> remap(compiler->PassArena());
  const auto listOf = [&](u32 key) {
    SCRangeList* const list = compiler->PassArena().New<SCRangeList>(*compiler, nullptr);
    list->channelKey = key;
    return list;
  };
  SCRangeList* const own = RangeAt(lists, 5) = listOf(5);
  SCRangeList* const moved = RangeAt(lists, 2) = listOf(2);
  RangeAt(lists, 6) = listOf(2);  // Register 0's list, in a slot of register 1.
  remap.resize(7, 0);
  remap[6] = 2;
  EXPECT_EQ(ResolveRange(lists, 5, remap), own);
  EXPECT_EQ(ResolveRange(lists, 6, remap), moved);
  EXPECT_EQ(ResolveRange(lists, 9, remap), nullptr);  // Past the end: the slots grow empty, the remap with zeros.
  EXPECT_EQ(lists.size(), 10u);
  EXPECT_FALSE(own->spilled || own->keepRanges);
}

}  // namespace
}  // namespace qor::sc
