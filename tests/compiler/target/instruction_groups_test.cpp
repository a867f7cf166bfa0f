// Whether a source is computed within the group of the instruction that reads it.
#include <gtest/gtest.h>

#include "compiler/target/target.h"
#include "tests/compiler/ir/unit_fixture.h"

namespace qor::sc {
namespace {

using enum IrOp;

class InstructionGroups : public UnitFixture {
 protected:
  InstructionGroups() { EnterSsaForm(); }

  SCInst* Input() { return Add(RegisterInput); }
};

TEST_F(InstructionGroups, ASourceIsInTheGroupWhenAMemberBeforeComputesIt) {
  SCInst* const outside = Input();
  SCInst* const first = Add(IAdd, {outside, outside});
  SCInst* const second = Add(IAdd, {first, outside});
  SCInst* const last = Add(IAdd, {first, second});
  first->Set(InstFlag::JoinNext);
  second->Set(InstFlag::JoinNext);
  EXPECT_TRUE(SCTarget::SrcDefInInstGroup(1, last));
  EXPECT_TRUE(SCTarget::SrcDefInInstGroup(2, last));
  EXPECT_TRUE(SCTarget::SrcDefInInstGroup(1, second));
  EXPECT_FALSE(SCTarget::SrcDefInInstGroup(2, second));
  // The group ends at the first instruction before it that does not join the next; the block's start ends it too.
  EXPECT_FALSE(SCTarget::SrcDefInInstGroup(1, first));
  outside->Set(InstFlag::JoinNext);
  EXPECT_TRUE(SCTarget::SrcDefInInstGroup(1, first));
  first->Clear(InstFlag::JoinNext);
  EXPECT_FALSE(SCTarget::SrcDefInInstGroup(1, last));
  EXPECT_TRUE(SCTarget::SrcDefInInstGroup(2, last));
}

TEST_F(InstructionGroups, ARemovedOrAbsentDefinitionIsNotInTheGroup) {
  SCInst* const outside = Input();
  SCInst* const dead = Add(IAdd, {outside, outside});
  SCInst* const reader = Add(IAdd, {dead, outside});
  dead->Set(InstFlag::JoinNext);
  ASSERT_TRUE(SCTarget::SrcDefInInstGroup(1, reader));
  dead->Clear(InstFlag::Live);
  EXPECT_FALSE(SCTarget::SrcDefInInstGroup(1, reader));
  // A source past the fixed ones, which has no definition.
  EXPECT_FALSE(SCTarget::SrcDefInInstGroup(5, reader));
}

}  // namespace
}  // namespace qor::sc
