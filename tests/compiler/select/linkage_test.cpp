// Subroutines: their regions, and the values that cross their calls.
#include "compiler/cfg/component_liveness.h"
#include "compiler/machine/cfg/function_interface.h"
#include "compiler/machine/ir/printer.h"
#include "compiler/machine/ir/verifier.h"
#include "compiler/select/finish.h"
#include "compiler/select/phi_values.h"
#include "tests/compiler/select/selector_fixture.h"

namespace qor::sc {
namespace {

using Op = MachineOp;

// The body calls `outer`, which calls `inner`. As the translation places them, the subroutines follow the exit, each
// with an edge from the block before it.
class Linkage : public SelectorFixture {
 protected:
  struct Subroutine {
    SCSubrEntryBlock* entry;
    SCBlock* body;
  };

  Subroutine AddSubroutine(u32 label) {
    auto* const entry = unit.NewBlock<SCSubrEntryBlock>(label);
    SCBlock* const block = unit.NewBlock();
    entry->exit = unit.NewBlock<SCSubrExitBlock>(entry);
    tail->AddEdge(entry);
    tail = entry->exit;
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
    auto* const call = unit.NewBlock<SCCallBlock>(callee->label);
    call->callee = callee;
    callee->callers.push_back(call);
    SCBlock* const after = unit.NewBlock();
    unit.InsertBlockAfter(before, call);
    unit.InsertBlockAfter(call, after);
    SCBlock* const next = before->GetSucc(0);
    before->SplitEdge(next, call);
    call->SplitEdge(next, after);
    return after;
  }

  SCBlock* tail = unit.Exit();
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
  SCMachineInst* const sum = at(inner.body).Emit(Op::VAddU32, value, constant);
  SCMachineInst* const passedOn = at(afterInner).Emit(Op::Callrtn, sum);
  SCMachineInst* const user = at(afterOuter).Emit(Op::VNotB32, at(afterOuter).Emit(Op::Callrtn, passedOn));
  LinkSubroutines(s);

  EXPECT_EQ(VerifyMachineIr(s.cfg, MachineIrForm::Ssa), "");
  EXPECT_TRUE(sum->GetSrcDef(0)->Is(Op::InitArgs));
  EXPECT_EQ(sum->GetSrcDef(1)->Block(), s.BlockOf(inner.entry));
  const SCMachineInst* const innerCall = s.BlockOf(afterInner)->GetPred(0)->GetBranch();
  EXPECT_EQ(innerCall->GetSrcDef(2)->Block(), s.BlockOf(outer.entry));

  const SCMachineInst* const outerCall = user->GetSrcDef(0);
  ASSERT_TRUE(outerCall->Is(Op::Call));
  EXPECT_EQ(outerCall->GetSrcDef(2), value);
  EXPECT_EQ(outerCall->GetSrc(1)->function->arguments.size(), 1u);
  EXPECT_EQ(outerCall->GetSrc(1)->function->returnValues.size(), 1u);
}

TEST_F(Linkage, WhatASubroutineMakesInASplitOffBlockStaysInside) {
  SCSelector& s = Start();
  SCMachineBlock* const block = s.BlockOf(inner.body);
  SCMachineBlock* const split = block->SplitEdge(block->succs[0], true);
  ASSERT_GT(split->Id(), s.BlockOf(inner.entry->exit)->Id());
  SCMachineInst* const value = MachineBuilder::AtEnd(split).Emit(Op::VMovB32, 1);
  SCMachineInst* const reader = MachineBuilder::AtEnd(s.BlockOf(inner.entry->exit)).Emit(Op::VNotB32, value);
  LinkSubroutines(s);

  EXPECT_EQ(VerifyMachineIr(s.cfg, MachineIrForm::Ssa), "");
  EXPECT_EQ(reader->GetSrcDef(0), value);
}

// Each call site has the region of the subroutine that it calls: those that the subroutine lists in the order of its
// callers, and one that it does not list after them.
TEST_F(Linkage, ACallThatItsSubroutineDoesNotListIsACallSiteAfterTheListedOnes) {
  const SCBlock* const unlisted = AddCall(body, inner.entry)->GetPred(0);
  SCArenaVector<SCCallBlock*>& callers = inner.entry->callers;
  ASSERT_EQ(callers.size(), 2u);
  const SCBlock* const listed = callers[0];
  callers.pop_back();
  SCSelector& s = Start();

  const SCFunctionRegion* const function = s.BlockOf(inner.entry)->region->As<SCFunctionRegion>();
  ASSERT_EQ(function->callSites.size(), 2u);
  EXPECT_EQ(function->callSites[0], s.BlockOf(listed));
  EXPECT_EQ(function->callSites[1], s.BlockOf(unlisted));
  for (const SCBlock* const call : {listed, unlisted}) EXPECT_EQ(s.BlockOf(call)->callee, function);
  EXPECT_TRUE(s.cfg.hasCalls);
}

// A call asks for its place where what it calls holds an access that does, its own or one behind a call it makes, and
// it joins its caller's list of such accesses. A subroutine that only makes calls to subroutines without any asks for
// nothing.
class CallPlacement : public Linkage, public testing::WithParamInterface<bool> {};

TEST_P(CallPlacement, ACallAsksForItsPlaceWhereItsSubroutineHoldsAnAccessThatDoes) {
  const bool innerOrders = GetParam();
  SCSelector& s = Start();
  const auto functionOf = [&](const SCBlock* block) { return s.BlockOf(block)->region->Enclosing<SCFunctionRegion>(); };
  if (innerOrders) {
    SCMachineInst* const access = MachineBuilder::AtEnd(s.BlockOf(inner.body)).Emit(Op::VMovB32, 1);
    access->flags.Set(MachineInstFlag::AsksPlacement);
    functionOf(inner.body)->placedAccesses.push_back(access);
  }
  LinkSubroutines(s);

  SCMachineInst* const innerCall = s.BlockOf(afterInner)->GetPred(0)->GetBranch();
  SCMachineInst* const outerCall = s.BlockOf(afterOuter)->GetPred(0)->GetBranch();
  for (SCMachineInst* const call : {innerCall, outerCall}) {
    ASSERT_TRUE(call->Is(Op::Call)) << call->Info().name;
    EXPECT_EQ(call->Has(MachineInstFlag::AsksPlacement), innerOrders);
  }
  EXPECT_EQ(std::ranges::count(functionOf(outer.body)->placedAccesses, innerCall), innerOrders);
  EXPECT_EQ(std::ranges::count(functionOf(body)->placedAccesses, outerCall), innerOrders);
}

INSTANTIATE_TEST_SUITE_P(Linkage, CallPlacement, testing::Bool());

// `inner` is also called from the body, after its call from `outer`, so that its two calls can pass different values.
TEST_F(Linkage, EachKindOfValueCrossesTheCalls) {
  AddCall(body, inner.entry);
  SCSelector& s = Start();
  const auto at = [&](const SCBlock* block) { return MachineBuilder::AtEnd(s.BlockOf(block)); };
  SCMachineBlock* const entry = s.BlockOf(inner.entry);
  const SCArenaVector<SCMachineBlock*>& sites = entry->region->As<SCFunctionRegion>()->callSites;
  ASSERT_EQ(sites.size(), 2u);

  const std::array<SCMachineInst*, 2> passed = {MachineBuilder::AtEnd(sites[0]).Emit(Op::VMovB32, 10),
                                                MachineBuilder::AtEnd(sites[1]).Emit(Op::VMovB32, 11)};
  SCMachineInst* const shared = at(body).Emit(Op::VAddU32, passed[1], 1);
  SCMachineInst* const differing = at(inner.entry).Emit(Op::Phi, passed[0], passed[1]);
  SCMachineInst* const same = at(inner.entry).Emit(Op::Phi, shared, shared);
  SCMachineInst* const token = s.AtEntry().EmitTo(MachineReg::Of(OperandKind::LdsToken), Op::InitOpnd);
  SCMachineInst* const fixed = at(body).EmitTo(MachineReg::Vgpr(3), Op::VMovB32, 9);

  SCMachineInst* const sum = at(inner.body).Emit(Op::VAddU32, differing, same);
  SCMachineInst* const remade = at(inner.body).Emit(Op::VAddU32, s.GetUndefinedValue(), fixed);
  SCMachineInst* const state = at(inner.body).EmitTo(MachineReg::Of(OperandKind::LdsToken), Op::Merge, token);
  const MachineReg segmentReg = MachineReg::Of(OperandKind::ScratchToken, 2);
  SCMachineInst* const segment = s.AtEntry().EmitTo(segmentReg, Op::InitOpnd);
  SCMachineInst* const array = at(inner.body).EmitTo(segmentReg, Op::Merge, segment);
  SCMachineInst* const wide = at(inner.body).EmitTo(MachineReg::NewVgpr(8), Op::Merge, sum, remade);
  SCBlock* const afterSecond = body->GetSucc(0)->GetSucc(0);
  SCMachineInst* const constant = at(afterSecond).Emit(Op::Callrtn, 5);
  SCMachineInst* const high = at(afterSecond).Emit(Op::Callrtn, Dword(wide, 1));
  SCMachineInst* const results = at(afterSecond).Emit(Op::VAddU32, constant, high);
  SCMachineInst* const inHardware = at(inner.body).EmitTo(MachineReg::Vgpr(5), Op::VMovB32, 6);
  SCMachineInst* const fromHardware = at(afterSecond).Emit(Op::VNotB32, at(afterSecond).Emit(Op::Callrtn, inHardware));
  SCMachineInst* const stateAfter = at(afterSecond).EmitTo(MachineReg::Of(OperandKind::LdsToken), Op::Callrtn, state);
  // Another number of the kind is in use already.
  const i32 nextLdsToken = NewVirtualRegister(s.compiler, OperandKind::LdsToken) + 1;
  LinkSubroutines(s);
  ASSERT_EQ(VerifyMachineIr(s.cfg, MachineIrForm::Ssa), "");

  // Where the calls differ, the phi is an argument; where they agree, the value is read from outside.
  const std::array<const SCMachineInst*, 2> calls = {sites[0]->GetBranch(), sites[1]->GetBranch()};
  EXPECT_TRUE(sum->GetSrcDef(0)->Is(Op::InitArgs));
  for (u32 i = 0; i < 2; ++i) EXPECT_EQ(calls[i]->GetSrcDef(2), passed[i]);
  const SCMachineInst* const copy = sum->GetSrcDef(1);
  ASSERT_TRUE(copy->Is(Op::Merge));
  EXPECT_TRUE(copy->GetSrcDef(0)->Is(Op::InitArgs));
  EXPECT_EQ(calls[1]->GetSrcDef(3), shared);
  EXPECT_EQ(calls[0]->GetSrcDef(3)->Block(), s.BlockOf(outer.entry));

  // What is cheaper to make again is made inside, in a register of the subroutine's own.
  for (const u32 i : {0u, 1u}) {
    const SCMachineInst* const made = remade->GetSrcDef(i);
    EXPECT_EQ(made->Block(), entry);
    EXPECT_TRUE(made->GetDst()->IsVirtual());
  }
  EXPECT_TRUE(remade->GetSrcDef(0)->Is(Op::Undefined));
  EXPECT_TRUE(remade->GetSrcDef(1)->Is(Op::VMovB32));

  // A memory state is passed after the arguments, into a register of its kind of the subroutine's own.
  ASSERT_TRUE(state->GetSrcDef(0)->Is(Op::InitOpnd));
  EXPECT_EQ(state->GetSrcDef(0)->Block(), entry);
  EXPECT_EQ(state->GetSrcDef(0)->GetDstRegister(), nextLdsToken);
  EXPECT_EQ(calls[1]->GetSrc(calls[1]->GetNumSrcSlots() - 2), token->GetDst());
  // A scratch token names its array's segment, inside the subroutine too.
  ASSERT_TRUE(array->GetSrcDef(0)->Is(Op::InitOpnd));
  EXPECT_EQ(array->GetSrcDef(0)->GetDstRegister(), 2);
  EXPECT_EQ(calls[1]->GetSrc(calls[1]->GetNumSrcSlots() - 1), segment->GetDst());

  // A constant result needs no return value; a part of one is read from the call's destination.
  EXPECT_TRUE(results->GetSrcDef(0)->Is(Op::Merge));
  EXPECT_TRUE(results->GetSrcDef(0)->IsSrcImmediate(0));
  const SCMachineInst* const part = results->GetSrcDef(1);
  ASSERT_TRUE(part->Is(Op::Merge));
  EXPECT_EQ(part->GetSrcSlot(0), (SCMachineSrcSlot{calls[1]->GetDst(1), 4, 4}));
  EXPECT_EQ(calls[1]->GetDst(1)->size, 8u);
  // A result that the subroutine leaves in a hardware register is copied out of it after the call: a callrtn writes
  // nothing, so one left in place would leave its register unwritten.
  const SCMachineInst* const copied = fromHardware->GetSrcDef(0);
  ASSERT_TRUE(copied->Is(Op::Merge));
  EXPECT_EQ(copied->GetSrc(0), inHardware->GetDst());
  EXPECT_EQ(copied->Block(), s.BlockOf(afterSecond));

  // A state that the subroutine leaves is ended at its exit and defined again by the calls.
  SCMachineBlock* const exit = s.BlockOf(inner.entry->exit);
  const auto ends = std::ranges::find_if(
      exit->Insts(), [&](const SCMachineInst* mi) { return mi->Is(Op::TermOpnd) && mi->GetSrc(0) == state->GetDst(); });
  ASSERT_NE(ends, exit->Insts().end());
  EXPECT_FALSE(stateAfter->IsLinked());
  const SCMachineInst* const secondCall = s.BlockOf(afterSecond)->GetPred(0)->GetBranch();
  const SCMachineOperand* const defined = secondCall->GetDst(secondCall->GetNumDsts() - 1);
  EXPECT_TRUE(defined->kind == OperandKind::LdsToken && defined->def == secondCall) << PrintMachineInst(secondCall);
  // The linkage is kept, and the graph registers it among its kept inputs.
  u32 registered = 0;
  for (SCMachineBlock* const block : s.cfg.Blocks()) {
    for (const SCMachineInst* const mi : block->Insts()) {
      if (!mi->Is(Op::Call, Op::InitArgs, Op::InitRetAddr, Op::RetValues, Op::TermOpnd)) continue;
      EXPECT_TRUE(mi->IsKept() && s.cfg.HoldsOperand(mi)) << PrintMachineInst(mi);
      ++registered;
    }
  }
  EXPECT_EQ(registered, 3u + 3u * 2u + 1u);  // Three calls; the prologues and returns of two subroutines; one end.
}

// The arguments follow the order in which a depth-first walk of the subroutine finishes its blocks, so what its exit
// reads comes first; every undefined value from outside is one value of its own.
TEST_F(Linkage, ImplicitArgumentsAreNumberedInPostOrder) {
  SCSelector& s = Start();
  const auto at = [&](const SCBlock* block) { return MachineBuilder::AtEnd(s.BlockOf(block)); };
  SCMachineInst* const early = at(body).Emit(Op::VNotB32, at(body).Emit(Op::VMovB32, 1));
  SCMachineInst* const late = at(body).Emit(Op::VNotB32, early);
  SCMachineInst* const otherUndefined = at(body).EmitTo(MachineReg::NewVgpr(4), Op::Undefined);
  SCMachineInst* const first = at(inner.body).Emit(Op::VAddU32, early, s.GetUndefinedValue());
  SCMachineInst* const second = at(inner.entry->exit).Emit(Op::VAddU32, late, otherUndefined);
  LinkSubroutines(s);
  ASSERT_EQ(VerifyMachineIr(s.cfg, MachineIrForm::Ssa), "");

  const SCMachineInst* const initArgs = first->GetSrcDef(0);
  ASSERT_TRUE(initArgs->Is(Op::InitArgs));
  EXPECT_EQ(initArgs->GetDst(0), second->GetSrc(0));
  EXPECT_EQ(initArgs->GetDst(1), first->GetSrc(0));
  const SCMachineInst* const undefined = first->GetSrcDef(1);
  EXPECT_TRUE(undefined->Is(Op::Undefined));
  EXPECT_EQ(undefined->Block(), s.BlockOf(inner.entry));
  EXPECT_EQ(second->GetSrc(1), first->GetSrc(1));
}

TEST_F(Linkage, ComponentsAreLiveIntoTheSubroutinesThatReadThem) {
  SCInst* const value = Add(IrOp::FAdd);
  SCInst* const reader = Add(IrOp::Mov, {value});
  reader->SetSwizzle(1, kYYYY);
  inner.body->AppendInst(reader);

  const SCComponentLiveness liveness(unit);
  const u32 first = kNumChannels * value->Id();
  EXPECT_TRUE(liveness.LiveOut(body).Test(first + kY));
  EXPECT_FALSE(liveness.LiveOut(body).Test(first + kX));
  EXPECT_FALSE(liveness.LiveIn(body).Test(first + kY));
  EXPECT_FALSE(liveness.LiveIn(afterInner).Test(first + kY));
}

// The edge behind an exit leads to the next subroutine and carries nothing: the program's exit has nothing live, and
// a subroutine's exit has what its return points have, once the calls are known.
TEST_F(Linkage, WhatIsLiveAfterAnExitIsWhereItReturnsTo) {
  SCInst* const value = Add(IrOp::FAdd);
  SCInst* const later = Add(IrOp::FAdd);
  SCInst* const reader = Add(IrOp::Mov, {value});
  reader->SetSwizzle(1, kXXXX);
  inner.body->AppendInst(reader);
  SCInst* const laterReader = Add(IrOp::Mov, {later});
  laterReader->SetSwizzle(1, kZZZZ);
  afterOuter->AppendInst(laterReader);

  const SCComponentLiveness liveness(unit);
  const u32 read = kNumChannels * u32(value->Dst().regNum) + kX;
  const u32 readAfter = kNumChannels * u32(later->Dst().regNum) + kZ;
  const SCBlock* const notReading[] = {unit.Exit(), outer.entry->exit, afterOuter, afterInner};
  for (const SCBlock* block : notReading) {
    EXPECT_FALSE(liveness.LiveIn(block).Test(read)) << block->Id();
  }
  EXPECT_TRUE(liveness.LiveIn(inner.entry).Test(read));
  EXPECT_TRUE(liveness.LiveOut(body).Test(read));
  EXPECT_EQ(liveness.LiveIn(unit.Exit()).Count(), 0u);
  EXPECT_TRUE(liveness.LiveOut(outer.entry->exit).Test(readAfter));
  EXPECT_TRUE(liveness.LiveOut(inner.entry->exit).Test(readAfter));
  EXPECT_FALSE(liveness.LiveOut(afterOuter).Test(readAfter));
}

// Subroutine entries that are not yet linked: each is a function region of its own, whose phis have one source a call.
class ArgumentPhis : public SelectorFixture {
 protected:
  SCMachineInst* AddPhi(std::initializer_list<SCMachineSrcSlot> srcs) {
    SCMachineBlock* const entry = s().cfg.AppendBlock();
    entry->region = s().cfg.Arena().New<SCFunctionRegion>(entry, entry);
    entry->region->ClaimBlocks();
    u32 size = 0;
    for (const SCMachineSrcSlot src : srcs) size = std::max<u32>(size, src.size);
    SCMachineInst* const phi = MachineBuilder::AtEnd(entry).EmitTo(MachineReg::NewVgpr(size), Op::Phi);
    for (const SCMachineSrcSlot src : srcs) MachineSrc(src).StoreIn(phi, phi->Srcs().size());
    return phi;
  }
  SCSelector& s() { return selector ? *selector : *(selector = &Start()); }
  SCMachineSrcSlot Whole(const SCMachineInst* inst) { return {inst->GetDst(), inst->GetDst()->size}; }

  SCSelector* selector = nullptr;
};

TEST_F(ArgumentPhis, APhiStandsForWhatEveryCallPasses) {
  SCMachineInst* const wide = MachineBuilder::AtEnd(s().BlockOf(body)).Emit(Op::VMovB64, u64{7});
  const SCMachineSrcSlot low{wide->GetDst(), 4, 0};
  const SCMachineSrcSlot high{wide->GetDst(), 4, 4};
  PhiValues values(s().arena);
  const SCMachineInst* const same = AddPhi({low, low});
  const SCMachineInst* const differ = AddPhi({low, high});
  EXPECT_EQ(values.Lookup(same), low);
  EXPECT_EQ(values.Lookup(differ), Whole(differ));
  // Through an argument that a call passes on; part of an argument is a value of its own.
  const SCMachineInst* const passedOn = AddPhi({Whole(same), low});
  const SCMachineInst* const partOf = AddPhi({{same->GetDst(), 2, 0}, {same->GetDst(), 2, 0}});
  EXPECT_EQ(values.Lookup(passedOn), low);
  EXPECT_EQ(values.Lookup(partOf), (SCMachineSrcSlot{same->GetDst(), 2, 0}));
}

// Each call of a deep chain of subroutines passes its own argument on.
TEST_F(ArgumentPhis, ALongChainIsWalkedOnceWithoutDeepRecursion) {
  const SCMachineInst* const value = MachineBuilder::AtEnd(s().BlockOf(body)).Emit(Op::VMovB32, 7);
  constexpr u32 kDepth = 300000;
  std::vector<const SCMachineInst*> chain{AddPhi({Whole(value), Whole(value)})};
  for (u32 i = 1; i < kDepth; ++i) chain.push_back(AddPhi({Whole(chain.back())}));
  PhiValues values(s().arena);
  EXPECT_EQ(values.Lookup(chain.back()), Whole(value));
  for (const SCMachineInst* const phi : {chain.front(), chain[kDepth / 2]}) EXPECT_EQ(values.Lookup(phi), Whole(value));
}

// Phis that lead back to one another end the walk: the first of them stands for itself, and so for the others.
TEST_F(ArgumentPhis, PhisThatReadOneAnotherEndTheWalk) {
  const SCMachineInst* const value = MachineBuilder::AtEnd(s().BlockOf(body)).Emit(Op::VMovB32, 7);
  SCMachineInst* const first = AddPhi({Whole(value)});
  const SCMachineInst* const second = AddPhi({Whole(first)});
  MachineSrc(Whole(second)).StoreIn(first, 1);
  PhiValues values(s().arena);
  EXPECT_EQ(values.Lookup(second), Whole(first));
  EXPECT_EQ(values.Lookup(first), Whole(first));
}

}  // namespace
}  // namespace qor::sc
