// The register set against std::set, in every pairing of its two forms.
#include "compiler/backend/reg_set.h"

#include <gmock/gmock.h>

#include <random>
#include <set>

#include "tests/support/test_compiler.h"

namespace qor::sc {
namespace {

using testing::ElementsAre;
using testing::ElementsAreArray;

// Keeps the order of the set's own walk. The tests compare it with ascending sequences, so a walk
// out of order fails just as a wrong member does.
std::vector<u32> MembersOf(const SCRegSet& set) {
  std::vector<u32> members;
  for (u32 reg : set) members.push_back(reg);
  return members;
}

struct Mirrored {
  SCRegSet set;
  std::set<u32> model;
};

TEST(RegSet, OperationsMatchTheModel) {
  constexpr u32 kUniverse = 1100;
  test::TestCompiler compiler;
  std::mt19937 random(1);
  const auto make = [&] {
    const auto form = random() % 3 == 0 ? SCRegSet::Form::Dense : SCRegSet::Form::Sparse;
    Mirrored made{SCRegSet(compiler->PassArena(), kUniverse, form), {}};
    for (u32 count = random() % 40; count > 0; --count) {
      // One of 50 multiples of 22, at most 49 * 22 = 1078 and so inside the universe. With so few
      // candidates, repeats within a set and overlaps between sets are common.
      const u32 reg = random() % 50 * 22;
      EXPECT_EQ(made.set.Insert(reg), made.model.insert(reg).second);
    }
    return made;
  };

  for (u32 round = 0; round < 3000; ++round) {
    Mirrored dst = make(), a = make(), b = make();
    const size_t before = dst.model.size();
    // Adds the wanted members of a to the model and tells whether it grew, which is what the set's
    // own operation must return.
    const auto addFromA = [&](auto wanted) {
      std::ranges::copy_if(a.model, std::inserter(dst.model, dst.model.end()), wanted);
      return dst.model.size() != before;
    };
    switch (round % 5) {
      case 0: EXPECT_EQ(dst.set.Union(a.set), addFromA([](u32) { return true; })); break;
      case 1:
        EXPECT_EQ(dst.set.UnionWithIntersection(a.set, b.set), addFromA([&](u32 reg) { return b.model.count(reg); }));
        break;
      case 2:
        EXPECT_EQ(dst.set.UnionWithDifference(a.set, b.set), addFromA([&](u32 reg) { return !b.model.count(reg); }));
        break;
      case 3:
        dst.set.Subtract(a.set);
        std::erase_if(dst.model, [&](u32 reg) { return a.model.count(reg); });
        break;
      default: dst.set.Assign(a.set); dst.model = a.model;
    }
    ASSERT_THAT(MembersOf(dst.set), ElementsAreArray(dst.model)) << "round " << round;
    EXPECT_EQ(dst.set.Count(), dst.model.size());

    const u32 first = random() % kUniverse, count = random() % 30;
    // The two bounds coincide when no member lies in [first, first + count). An empty range is
    // thus free, and a range may run past the universe, up to 1099 + 29 = 1128.
    EXPECT_EQ(dst.set.IsRangeFree(first, count), dst.model.lower_bound(first) == dst.model.lower_bound(first + count));
  }
}

TEST(RegSet, TurnsDenseOnlyPastItsLimit) {
  test::TestCompiler compiler;
  SCRegSet set(compiler->PassArena(), 100);
  set.InsertRange(7, 3);
  // 8 is already in the range 7, 8, 9. A repeat must not count, since three members just fill the
  // array.
  set.Insert(8);
  EXPECT_FALSE(set.IsDense());
  set.Insert(99);
  EXPECT_TRUE(set.IsDense());

  // A union that reaches the limit leaves the array at once, where inserts would have filled it.
  SCRegSet two(compiler->PassArena(), 100);
  SCRegSet one(compiler->PassArena(), 100);
  two.InsertRange(1, 2);
  one.Insert(3);
  EXPECT_TRUE(two.Union(one));
  EXPECT_TRUE(two.IsDense());
  EXPECT_THAT(MembersOf(two), ElementsAre(1, 2, 3));

  SCRegSet smaller(compiler->PassArena(), 9);
  // The target's universe ends at 8, so 9 and 99 are dropped.
  smaller.Assign(set);
  EXPECT_THAT(MembersOf(smaller), ElementsAre(7, 8));
}

// The array holds half of the smallest power of two above the universe's word count, less one; at least 3.
TEST(RegSet, TheLimitGrowsWithTheUniverse) {
  test::TestCompiler compiler;
  // Counting 32-bit words rounded down, 255 has 7, which gives 8 / 2 - 1 = 3, and 256 has 8, which
  // gives 16 / 2 - 1 = 7.
  for (const auto& [universe, limit] : {std::pair{255u, 3u}, {256u, 7u}, {511u, 7u}, {512u, 15u}, {1024u, 31u}}) {
    SCRegSet set(compiler->PassArena(), universe);
    for (u32 reg = 0; reg < limit; ++reg) set.Insert(reg);
    EXPECT_FALSE(set.IsDense()) << universe;
    set.Insert(limit);
    EXPECT_TRUE(set.IsDense()) << universe;
  }
}

TEST(RegSet, WalkSurvivesChanges) {
  test::TestCompiler compiler;
  SCRegSet set(compiler->PassArena(), 300);
  for (u32 reg : {10, 20, 30, 40}) set.Insert(reg);
  std::vector<u32> seen;
  // The limit for 300 is 7. Removing 10 and adding 5 leaves four members, and 0 to 4 make nine, so
  // the set turns dense in mid-walk, at 30. The walk must still reach 40 and not turn back for
  // smaller members.
  for (u32 reg : set) {
    seen.push_back(reg);
    if (reg == 10) set.Remove(10);
    if (reg == 20) set.Insert(5);
    if (reg == 30) set.InsertRange(0, 5);
  }
  EXPECT_TRUE(set.IsDense());
  EXPECT_THAT(seen, ElementsAre(10, 20, 30, 40));
}

}  // namespace
}  // namespace qor::sc
