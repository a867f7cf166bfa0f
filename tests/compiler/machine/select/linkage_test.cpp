// Subroutines: their regions, and the values that cross their calls.
#include "compiler/cfg/component_liveness.h"
#include "compiler/cfg/machine/function_interface.h"
#include "compiler/machine/ir/verifier.h"
#include "compiler/machine/select/finish.h"
#include "tests/compiler/machine/select/selector_fixture.h"

namespace qor::sc {
namespace {

using Op = MachineOp;

// The body calls `outer`, which calls `inner`.
class Linkage : public SelectorFixture {
 protected:
  // A region with a single block between its entry and its exit; the exit is reached through
  // `entry->exit`.
  struct Subroutine {
    SCSubrEntryBlock* entry;
    SCBlock* body;
  };

  // Lays out entry, body and exit at the end of the unit and joins them in that order. The
  // subroutine has no callers until AddCall registers one.
  Subroutine AddSubroutine(u32 label) {
    auto* const entry = unit.NewBlock<SCSubrEntryBlock>(label);
    SCBlock* const block = unit.NewBlock();
    entry->exit = unit.NewBlock<SCSubrExitBlock>(entry);
    for (SCBlock* const added : {static_cast<SCBlock*>(entry), block, static_cast<SCBlock*>(entry->exit)}) {
      unit.AppendBlock(added);
      added->functionEntry = entry;
    }
    entry->AddEdge(block);
    block->AddEdge(entry->exit);
    return {entry, block};
  }

  // The block where the caller goes on.
  SCBlock* AddCall(SCBlock* before, SCSubrEntryBlock* callee) {
    // Turns the edge before -> next into before -> call -> after -> next, in the block order as
    // well as in the edges.
    auto* const call = unit.NewBlock<SCCallBlock>(callee->label);
    call->callee = callee;
    callee->callers.push_back(call);
    SCBlock* const after = unit.NewBlock();
    unit.InsertBlockAfter(before, call);
    unit.InsertBlockAfter(call, after);
    // Read before the first split, which replaces this successor of `before` with the call.
    SCBlock* const next = before->GetSucc(0);
    before->SplitEdge(next, call);
    call->SplitEdge(next, after);
    return after;
  }

  // Members are initialized in declaration order, so both subroutines must stand above the calls
  // that use their entries and bodies.
  Subroutine outer = AddSubroutine(1);
  Subroutine inner = AddSubroutine(2);
  SCBlock* afterOuter = AddCall(body, outer.entry);
  SCBlock* afterInner = AddCall(outer.body, inner.entry);
};

TEST_F(Linkage, ValuesPassThroughNestedCalls) {
  SCSelector& s = Start();
  const auto at = [&](const SCBlock* block) { return MachineBuilder::AtEnd(s.BlockOf(block)); };
  SCMachineInst* const constant = at(body).Emit(Op::VMovB32, 7);
  SCMachineInst* const value = at(body).Emit(Op::VAddU32, constant, 1);
  // Reads two values that are defined two calls further out, in the caller's body.
  SCMachineInst* const sum = at(inner.body).Emit(Op::VAddU32, value, constant);
  // The result climbs one call at a time: `passedOn` takes it into outer, and a second Callrtn
  // takes it from there to the caller.
  SCMachineInst* const passedOn = at(afterInner).Emit(Op::Callrtn, sum);
  SCMachineInst* const user = at(afterOuter).Emit(Op::VNotB32, at(afterOuter).Emit(Op::Callrtn, passedOn));
  LinkSubroutines(s);

  EXPECT_EQ(VerifyMachineIr(s.cfg, MachineIrForm::Ssa), "");
  EXPECT_TRUE(sum->GetSrcDef(0)->Is(Op::InitArgs));
  EXPECT_EQ(sum->GetSrcDef(1)->Block(), s.BlockOf(inner.entry));
  const SCMachineInst* const innerCall = s.BlockOf(afterInner)->GetPred(0)->GetBranch();
  // outer has to receive the value at its own entry before it can hand it on to inner.
  EXPECT_EQ(innerCall->GetSrcDef(2)->Block(), s.BlockOf(outer.entry));

  const SCMachineInst* const outerCall = user->GetSrcDef(0);
  ASSERT_TRUE(outerCall->Is(Op::Call));
  EXPECT_EQ(outerCall->GetSrcDef(2), value);
  // Two values are read inside, yet only `value` may become an argument; the constant must not
  // take a second place.
  EXPECT_EQ(outerCall->GetSrc(1)->function->arguments.size(), 1u);
  EXPECT_EQ(outerCall->GetSrc(1)->function->returnValues.size(), 1u);
}

TEST_F(Linkage, ComponentsAreLiveIntoTheSubroutinesThatReadThem) {
  SCInst* const value = Add(IrOp::FAdd);
  SCInst* const reader = Add(IrOp::Mov, {value});
  // Only y of the value is read, so x must stay dead everywhere.
  reader->SetSwizzle(1, kYYYY);
  inner.body->AppendInst(reader);

  const SCComponentLiveness liveness(unit);
  // Each value owns kNumChannels consecutive bits, one for each channel.
  const u32 first = kNumChannels * value->Id();
  EXPECT_TRUE(liveness.LiveOut(body).Test(first + kY));
  EXPECT_FALSE(liveness.LiveOut(body).Test(first + kX));
  EXPECT_FALSE(liveness.LiveIn(body).Test(first + kY));
  // Past the call to inner nothing reads the value, so it is dead there although outer is still
  // running.
  EXPECT_FALSE(liveness.LiveIn(afterInner).Test(first + kY));
}

}  // namespace
}  // namespace qor::sc
