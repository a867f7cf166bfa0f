// The rewrites around moves and output scales keep what programs compute, and make the rewrite they name.
#include "compiler/middle/simplify/move_rewrites.h"
#include "tests/compiler/middle/program_runs.h"
#include "tests/compiler/middle/random_program.h"
#include "tests/compiler/middle/unit_queries.h"

namespace qor::sc {
namespace {

using enum IrOp;

std::vector<SCInst*> LiveInsts(const SCShaderUnit& unit) {
  std::vector<SCInst*> insts;
  for (const SCBlock* const block : unit.Blocks()) {
    for (SCInst* const inst : block->Insts()) insts.push_back(inst);
  }
  return insts;
}

// Every source of every instruction that a move defines.
void PropagateEveryMove(SCShaderUnit& unit) {
  for (SCInst* const user : LiveInsts(unit)) {
    if (!user->IsLive()) continue;
    for (u32 k = 1; k <= user->numSrcs; ++k) {
      SCInst* const def = user->GetSrcDef(k);
      bool changed = false;
      if (def && def->IsLive() && def->Has(OpTrait::MoveLike)) PropagateMoveIntoUser(user, k, def, unit, changed);
    }
  }
}

// Four inputs, and no simplification in the SSA walk: the fixtures are left as they are written.
void Prepare(Program& program) {
  program.compiler->Options().Clear(Option::SimplifyValues);
  for (i32 number = 0; number < 4; ++number) program.Input(number);
}

TEST(CopyPropagation, KeepsTheResultsOfRandomPrograms) { ExpectChangeKeepsRandomPrograms(300, PropagateEveryMove); }

// |(-v)| = |v|, and -(-v) = v.
TEST(CopyPropagation, CombinesTheModifiers) {
  struct Case {
    bool userAbs, userNeg;
    bool abs, neg;
  };
  constexpr Case kCases[] = {{true, false, true, false}, {false, true, false, false}, {true, true, true, true}};
  for (const Case& expected : kCases) {
    Program program;
    Prepare(program);
    program.Emit(Mov, program.R(1), {SCIlSource(program.R(0)).Negated()});
    SCIlSource read(program.R(1));
    read.abs = expected.userAbs;
    read.neg = expected.userNeg;
    program.Emit(FAdd, program.R(2), {read, program.R(3)});
    program.Output(program.R(2));
    ASSERT_TRUE(program.RunMiddleEnd());
    SCShaderUnit& unit = program.unit;
    SCInst* const add = FirstInst(unit, FAdd);
    ASSERT_TRUE(add && add->GetSrcDef(1)->Is(Mov));
    ASSERT_TRUE(KeepsResults(unit, [&] {
      bool changed = false;
      EXPECT_TRUE(PropagateMoveIntoUser(add, 1, add->GetSrcDef(1), unit, changed));
      EXPECT_TRUE(changed);
    }));
    EXPECT_EQ(add->GetSrcDef(1)->Opcode(), RegisterInput);
    EXPECT_EQ(add->GetSrcAbs(1), expected.abs);
    EXPECT_EQ(add->GetSrcNeg(1), expected.neg);
    EXPECT_EQ(FirstInst(unit, Mov), nullptr) << "the move had no other use";
  }
}

// A move of x.yx read through .xxy_ becomes a read of x through .yyx_; a second reader keeps the move alive until it,
// too, reads x.
TEST(CopyPropagation, ComposesSwizzlesAndKeepsAMoveWithOtherUses) {
  Program program;
  Prepare(program);
  program.Emit(Mov, program.R(7), {{program.R(0), Swizzle(kY, kX, kX, kX)}});
  program.Emit(FAdd, program.R(2), {{program.R(7), Swizzle(kX, kX, kY, kY)}, program.R(3)});
  program.Emit(FAdd, program.R(4), {{program.R(7), kYYYY}, program.R(2)});
  program.Output(program.R(4));
  ASSERT_TRUE(program.RunMiddleEnd());
  SCShaderUnit& unit = program.unit;
  SCInst* const move = FirstInst(unit, Mov);
  ASSERT_NE(move, nullptr);
  std::vector<SCInst*> users;
  for (SCInst* const inst : LiveInsts(unit)) {
    if (inst->Is(FAdd) && inst->GetSrcDef(1) == move) users.push_back(inst);
  }
  ASSERT_EQ(users.size(), 2u);
  ASSERT_TRUE(KeepsResults(unit, [&] {
    bool changed = false;
    ASSERT_TRUE(PropagateMoveIntoUser(users[0], 1, move, unit, changed));
    EXPECT_TRUE(move->IsLive());
    ASSERT_TRUE(PropagateMoveIntoUser(users[1], 1, move, unit, changed));
    EXPECT_FALSE(move->IsLive());
  }));
  EXPECT_EQ(users[0]->GetSwizzle(1).RestrictedTo(kChannelsXYZ), Swizzle(kY, kY, kX, kX).RestrictedTo(kChannelsXYZ));
}

TEST(CopyPropagation, StopsAtTheUnitsLimit) {
  Program program;
  Prepare(program);
  program.Emit(Mov, program.R(1), {program.R(0)});
  program.Emit(FAdd, program.R(2), {program.R(1), program.R(3)});
  program.Output(program.R(2));
  ASSERT_TRUE(program.RunMiddleEnd());
  program.unit.movePropagations = program.compiler->limits.copyPropagations;
  SCInst* const add = FirstInst(program.unit, FAdd);
  bool changed = false;
  EXPECT_FALSE(PropagateMoveIntoUser(add, 1, add->GetSrcDef(1), program.unit, changed));
  EXPECT_FALSE(changed);
  EXPECT_TRUE(add->GetSrcDef(1)->Is(Mov));
}

// e writes x over d, and M copies d's y and z over e: M is e, and its reader reads e.
TEST(CopyPropagation, CollapsesAPartialWritePair) {
  Program program;
  Prepare(program);
  program.Emit(FAdd, program.R(4), {program.R(0), program.R(3)});
  program.Emit(Mov, {program.R(4), kChannelsX}, {program.R(1)});
  program.Emit(Mov, {program.R(4), ChannelSet::Of(kY, kZ)}, {program.R(4)});
  program.Output(program.R(4));
  ASSERT_TRUE(program.RunMiddleEnd());
  SCShaderUnit& unit = program.unit;
  SCInst* const add = FirstInst(unit, FAdd);
  SCInst* previous = nullptr;
  SCInst* move = nullptr;
  for (SCInst* const inst : LiveInsts(unit)) {
    if (inst->Is(Mov) && inst->GetLastSrcDef() == add) previous = inst;
    if (inst->Is(Mov) && previous && inst->GetLastSrcDef() == previous) move = inst;
  }
  ASSERT_TRUE(previous && move);
  move->SetSrcDefCounted(1, add);
  previous->UncountUse();
  SCInst* const reader = FirstInst(unit, Export);
  ASSERT_EQ(reader->GetSrcDef(1), move);
  ASSERT_TRUE(KeepsResults(unit, [&] {
    bool changed = false;
    EXPECT_TRUE(PropagateMoveIntoUser(reader, 1, move, unit, changed));
  }));
  EXPECT_EQ(reader->GetSrcDef(1), previous);
  EXPECT_FALSE(move->IsLive());
}

// (a*b + c*d) * 2 = (2a)*b + (2c)*d: the scale leaves the add for the products, which the target can scale.
TEST(OutputScales, MoveFromAnAddIntoItsProducts) {
  Program program;
  Prepare(program);
  program.Emit(FMulLegacy, program.R(4), {program.R(0), program.R(1)});
  program.Emit(FMulLegacy, program.R(5), {program.R(2), program.R(3)});
  program.Emit(FAdd, program.R(6), {program.R(4), program.R(5)})->outputScale = 1;
  program.Output(program.R(6));
  ASSERT_TRUE(program.RunMiddleEnd());
  SCShaderUnit& unit = program.unit;
  SCInst* const add = FirstInst(unit, FAdd);
  ASSERT_TRUE(unit.Target().SupportsOutputScale(1, FMulLegacy));
  ASSERT_TRUE(KeepsResults(unit, [&] { EXPECT_TRUE(DistributeOutputScale(add, unit)); }));
  EXPECT_EQ(add->outputScale, 0);
  EXPECT_EQ(add->GetSrcDef(1)->outputScale, 1);
  EXPECT_EQ(add->GetSrcDef(2)->outputScale, 1);
}

// x + x: x has two uses, so neither can take the scale alone.
TEST(OutputScales, StayWhereASourceHasOtherUses) {
  Program program;
  Prepare(program);
  program.Emit(FMulLegacy, program.R(4), {program.R(0), program.R(1)});
  program.Emit(FAdd, program.R(6), {program.R(4), program.R(4)})->outputScale = 1;
  program.Output(program.R(6));
  ASSERT_TRUE(program.RunMiddleEnd());
  SCInst* const add = FirstInst(program.unit, FAdd);
  EXPECT_FALSE(DistributeOutputScale(add, program.unit));
  EXPECT_EQ(add->outputScale, 1);
  EXPECT_EQ(add->GetSrcDef(1)->outputScale, 0);
}

// A product's scale moves to whichever factor can take it; the root, a product, reports no change of its own.
TEST(OutputScales, MoveIntoTheFactorThatCanTakeThem) {
  Program program;
  Prepare(program);
  program.Emit(FAdd, program.R(4), {program.R(0), program.R(1)})->Set(InstFlag::Clamp);
  program.Emit(FAdd, program.R(5), {program.R(2), program.R(3)});
  program.Emit(FMulLegacy, program.R(6), {program.R(4), program.R(5)})->outputScale = -1;
  program.Output(program.R(6));
  ASSERT_TRUE(program.RunMiddleEnd());
  SCShaderUnit& unit = program.unit;
  SCInst* const product = FirstInst(unit, FMulLegacy);
  ASSERT_TRUE(KeepsResults(unit, [&] { EXPECT_FALSE(DistributeOutputScale(product, unit)); }));
  EXPECT_EQ(product->outputScale, 0);
  EXPECT_EQ(product->GetSrcDef(1)->outputScale, 0) << "a clamped factor takes no scale";
  EXPECT_EQ(product->GetSrcDef(2)->outputScale, -1);
}

// A multiply-add reads its factors past the identity moves that only it reads; each move loses its one use and goes,
// whether the unit keeps user lists or only counts.
TEST(OutputScales, AMultiplyAddReadsPastItsFactorsMoves) {
  for (const bool keepsLists : {true, false}) {
    SCOPED_TRACE(keepsLists);
    Program program;
    Prepare(program);
    program.Emit(Mov, program.R(4), {program.R(0)});
    program.Emit(Mov, program.R(5), {program.R(1)});
    program.Emit(FMadLegacy, program.R(6), {program.R(4), program.R(5), program.R(2)});
    program.Output(program.R(6));
    ASSERT_TRUE(program.RunMiddleEnd());
    SCShaderUnit& unit = program.unit;
    unit.flags.Set(UnitFlag::KeepsUses, keepsLists);
    SCInst* const mad = FirstInst(unit, FMadLegacy);
    ASSERT_TRUE(mad->GetSrcDef(1)->Is(Mov) && mad->GetSrcDef(2)->Is(Mov)) << PrintUnit(unit);
    ASSERT_TRUE(KeepsResults(unit, [&] { EXPECT_FALSE(DistributeOutputScale(mad, unit)); }));
    EXPECT_EQ(VerifyUnit(unit), "");
    EXPECT_EQ(mad->GetSrcDef(1)->Opcode(), RegisterInput) << PrintUnit(unit);
    EXPECT_EQ(mad->GetSrcDef(2)->Opcode(), RegisterInput);
    EXPECT_EQ(FirstInst(unit, Mov), nullptr);
  }
}

TEST(MoveSimplification, KeepsTheResultsOfRandomPrograms) {
  ExpectChangeKeepsRandomPrograms(300, [](SCShaderUnit& unit) {
    for (SCInst* const inst : LiveInsts(unit)) {
      bool changed = true;
      if (inst->IsLive()) SimplifyMoveInst(inst, unit, changed);
    }
  });
}

// A move of x * 2 over x = a * b * 2: x computes a * b * 4, and the move copies it.
TEST(MoveSimplification, SinksTheOutputScaleIntoTheDefinition) {
  Program program;
  Prepare(program);
  program.Emit(FMulLegacy, program.R(4), {program.R(0), program.R(1)})->outputScale = 1;
  program.Emit(Mov, program.R(5), {program.R(4)})->outputScale = 1;
  program.Output(program.R(5));
  ASSERT_TRUE(program.RunMiddleEnd());
  SCShaderUnit& unit = program.unit;
  SCInst* const move = FirstInst(unit, Mov);
  ASSERT_TRUE(move && unit.Target().SupportsOutputScale(2, FMulLegacy));
  ASSERT_TRUE(KeepsResults(unit, [&] { SinkOutputModifiers(move, unit); }));
  EXPECT_EQ(move->outputScale, 0);
  EXPECT_EQ(move->GetSrcDef(1)->outputScale, 2);
}

// A clamped move of a sum hands its clamp to the sum on the earlier generations as on the others: whether the sum
// takes a clamp was once asked of a target that those generations do not have, and their compile failed.
TEST(MoveSimplification, SinksTheClampIntoTheDefinitionOnEveryTarget) {
  for (const u32 generation : {1u, 6u, 14u}) {
    SCOPED_TRACE(testing::Message() << "generation " << generation);
    Program program(SCStage::Compute, generation);
    Prepare(program);
    program.Emit(FAdd, program.R(4), {program.R(0), program.R(1)});
    program.Emit(Mov, program.R(5), {program.R(4)})->Set(InstFlag::Clamp);
    program.Output(program.R(5));
    ASSERT_TRUE(program.RunMiddleEnd());
    SCShaderUnit& unit = program.unit;
    SCInst* const move = FirstInst(unit, Mov);
    ASSERT_NE(move, nullptr) << PrintUnit(unit);
    ASSERT_TRUE(KeepsResults(unit, [&] { SinkOutputModifiers(move, unit); }));
    EXPECT_TRUE(move->GetSrcDef(1)->Has(InstFlag::Clamp)) << PrintUnit(unit);
  }
}

// clamp(-v) is not -clamp(v): under a negated source the clamp stays, while the scale still moves.
TEST(MoveSimplification, KeepsTheClampOfANegatedSource) {
  Program program;
  Prepare(program);
  program.Emit(FAdd, program.R(4), {program.R(0), program.R(1)});
  SCInst* const move = program.Emit(Mov, program.R(5), {SCIlSource(program.R(4)).Negated()});
  move->outputScale = 1;
  move->Set(InstFlag::Clamp);
  program.Output(program.R(5));
  ASSERT_TRUE(program.RunMiddleEnd());
  SCShaderUnit& unit = program.unit;
  SCInst* const copy = FirstInst(unit, Mov);
  ASSERT_NE(copy, nullptr);
  ASSERT_TRUE(KeepsResults(unit, [&] { SinkOutputModifiers(copy, unit); }));
  EXPECT_TRUE(copy->Has(InstFlag::Clamp));
  EXPECT_EQ(copy->outputScale, 0);
  EXPECT_FALSE(copy->GetSrcDef(1)->Has(InstFlag::Clamp));
  EXPECT_EQ(copy->GetSrcDef(1)->outputScale, 1);
}

// -(a + 0) = -a + 0, but for the sign of a zero result, which the interpreter would see; |a + b| is not |a| + |b|, so
// nothing moves there.
TEST(MoveSimplification, FoldsSourceModifiersIntoAnAddOfZero) {
  for (const bool hasZero : {true, false}) {
    Program program;
    Prepare(program);
    program.Emit(FAdd, program.R(4), {program.R(0), hasZero ? FloatLiteral(0) : SCIlSource(program.R(1))});
    program.Emit(Mov, program.R(5), {SCIlSource(program.R(4)).Negated()});
    program.Output(program.R(5));
    ASSERT_TRUE(program.RunMiddleEnd());
    SCShaderUnit& unit = program.unit;
    SCInst* const move = FirstInst(unit, Mov);
    ASSERT_NE(move, nullptr);
    EXPECT_EQ(FoldSrcModifiersIntoDef(move, unit), hasZero);
    EXPECT_EQ(move->GetSrcNeg(1), !hasZero);
    EXPECT_EQ(move->GetSrcDef(1)->GetSrcNeg(1), hasZero);
    EXPECT_FALSE(move->GetSrcDef(1)->GetSrcNeg(2)) << PrintUnit(unit);
  }
}

// The negate of a select goes to what it chooses between, never to what it tests.
TEST(MoveSimplification, FoldsANegateIntoTheArmsOfASelect) {
  Program program;
  Prepare(program);
  program.Emit(FSelectGe, program.R(4), {program.R(0), program.R(1), program.R(2)});
  program.Emit(Mov, program.R(5), {SCIlSource(program.R(4)).Negated()});
  program.Output(program.R(5));
  ASSERT_TRUE(program.RunMiddleEnd());
  SCShaderUnit& unit = program.unit;
  SCInst* const move = FirstInst(unit, Mov);
  ASSERT_NE(move, nullptr);
  SCInst* const select = move->GetSrcDef(1);
  ASSERT_TRUE(KeepsResults(unit, [&] { EXPECT_TRUE(FoldSrcModifiersIntoDef(move, unit)); }));
  EXPECT_FALSE(select->GetSrcNeg(1));
  EXPECT_TRUE(select->GetSrcNeg(2));
  EXPECT_TRUE(select->GetSrcNeg(3));
}

// x = a + b writing y, moved to z: x is re-made in the move's place writing z, its sources read at z what they read at
// y.
TEST(MoveSimplification, RemakesASingleChannelDefinitionInTheMovesPlace) {
  Program program;
  Prepare(program);
  program.Emit(FAdd, {program.R(4), ChannelMask::Of(kY)}, {program.R(0), program.R(1)});
  program.Emit(Mov, {program.R(5), ChannelMask::Of(kZ)}, {{program.R(4), kYYYY}});
  program.Output({program.R(5), kZZZZ}, kChannelsX);
  ASSERT_TRUE(program.RunMiddleEnd());
  SCShaderUnit& unit = program.unit;
  SCInst* move = nullptr;
  for (SCInst* const inst : LiveInsts(unit)) {
    if (inst->Is(Mov) && inst->GetSrcDef(1) && inst->GetSrcDef(1)->Is(FAdd)) move = inst;
  }
  ASSERT_NE(move, nullptr);
  ASSERT_TRUE(KeepsResults(unit, [&] {
    bool changed = true;
    EXPECT_TRUE(FoldMoveIntoDef(move, unit, changed));
    EXPECT_FALSE(changed);
  }));
  EXPECT_TRUE(move->Is(FAdd));
  EXPECT_EQ(move->WrittenChannels(), ChannelSet::Of(kZ));
  EXPECT_EQ(move->GetSwizzle(1)[kZ], kY);
}

// A definition whose result is the same in every channel is re-made in the move's place with its sources as they read.
TEST(MoveSimplification, RemakesAReplicatedDefinitionWithItsSourcesAsTheyRead) {
  Program program;
  Prepare(program);
  program.Emit(Op30, {program.R(4), ChannelMask::Of(kY)}, {program.R(0), program.R(1)});
  program.Emit(Mov, {program.R(5), ChannelMask::Of(kZ)}, {{program.R(4), kYYYY}});
  program.Output({program.R(5), kZZZZ}, kChannelsX);
  ASSERT_TRUE(program.RunMiddleEnd());
  SCInst* move = nullptr;
  for (SCInst* const inst : LiveInsts(program.unit)) {
    if (inst->Is(Mov) && inst->GetSrcDef(1) && inst->GetSrcDef(1)->Is(Op30)) move = inst;
  }
  ASSERT_NE(move, nullptr) << PrintUnit(program.unit);
  const SCInst* const def = move->GetSrcDef(1);
  const Swizzle read[2] = {def->GetSwizzle(1), def->GetSwizzle(2)};
  bool changed = true;
  EXPECT_TRUE(FoldMoveIntoDef(move, program.unit, changed));
  EXPECT_TRUE(move->Is(Op30));
  EXPECT_EQ(move->WrittenChannels(), ChannelSet::Of(kZ));
  EXPECT_EQ(move->GetSwizzle(1), read[0]);
  EXPECT_EQ(move->GetSwizzle(2), read[1]);
}

// Loads r4 from raw view 0 at the address in r0, and gives the view.
SCIlSymbol* LoadRawView(Program& program) {
  SCIlSymbol* const view = program.build.Symbol(RegType::Uav, 0);
  program.unit.uavs.At(0).kind = ResourceKind::Raw;
  SCInst* const load = program.build.NewInst(UavLoad, program.R(4), {view, program.R(0)});
  load->SetResourceSlot(0);
  program.build.Append(load);
  return view;
}

// r4 = load; r5 = r4.zxwy: on the earlier generations the load fetches in that order itself. A move that only passes
// it on becomes the load, in the move's place, unless a store between them writes what the load reads; another reader
// reads it in place.
TEST(MoveSimplification, PushesAReadersSwizzleIntoTheFetchsResultSwizzle) {
  enum class Reader { Move, MoveAfterAStore, Add };
  for (const Reader kind : {Reader::Move, Reader::MoveAfterAStore, Reader::Add}) {
    const bool readByMove = kind != Reader::Add;
    SCOPED_TRACE(int(kind));
    Program program(SCStage::Compute, 6);
    Prepare(program);
    program.compiler->Options().Set(Option::PushSwizzles);
    SCIlSymbol* const view = LoadRawView(program);
    const Swizzle read{kZ, kX, kW, kY};
    if (kind == Reader::MoveAfterAStore) {
      SCInst* const store = program.build.NewInst(UavStore, view, {program.R(1), program.R(0)});
      store->SetResourceSlot(0);
      store->Uav().element = UavElement::Dword;
      store->AppendSrc(view);
      program.build.Append(store);
    }
    if (readByMove) {
      program.Emit(Mov, {program.R(5)}, {{program.R(4), read}});
    } else {
      program.Emit(IAdd, {program.R(5)}, {{program.R(4), read}, program.R(1)});
    }
    program.Output(program.R(5));
    ASSERT_TRUE(program.RunMiddleEnd());
    SCShaderUnit& unit = program.unit;
    SCInst* const reader = FirstInst(unit, readByMove ? Mov : IAdd);
    ASSERT_NE(reader, nullptr) << PrintUnit(unit);
    SCInst* const fetch = reader->GetSrcDef(1);
    ASSERT_TRUE(fetch->Is(UavLoad)) << PrintUnit(unit);
    ASSERT_TRUE(KeepsResults(unit, [&] {
      EXPECT_TRUE(PushSwizzleIntoResultSwizzle(reader, 1, unit));
      ASSERT_EQ(VerifyUnit(unit), "");
    }));
    if (kind == Reader::Move) {
      EXPECT_TRUE(reader->Is(UavLoad)) << PrintUnit(unit);
      EXPECT_FALSE(fetch->IsLive());
      EXPECT_EQ(reader->GetResultSwizzle(), read);
    } else if (kind == Reader::MoveAfterAStore) {
      EXPECT_TRUE(reader->Is(Mov) && fetch->IsLive()) << PrintUnit(unit);
      EXPECT_EQ(fetch->GetResultSwizzle(), read);
    } else {
      EXPECT_EQ(fetch->GetResultSwizzle(), read);
      EXPECT_TRUE(reader->GetSwizzle(1).IsIdentity()) << PrintUnit(unit);
    }
  }
}

// The scalar/vector targets keep no result swizzles on fetches.
TEST(MoveSimplification, LeavesResultSwizzlesAloneOnTheScalarVectorTargets) {
  Program program;
  Prepare(program);
  program.compiler->Options().Set(Option::PushSwizzles);
  LoadRawView(program);
  program.Emit(IAdd, {program.R(5)}, {{program.R(4), Swizzle{kZ, kX, kW, kY}}, program.R(1)});
  program.Output(program.R(5));
  ASSERT_TRUE(program.RunMiddleEnd());
  SCInst* const reader = FirstInst(program.unit, IAdd);
  ASSERT_NE(reader, nullptr);
  EXPECT_FALSE(PushSwizzleIntoResultSwizzle(reader, 1, program.unit));
  EXPECT_TRUE(reader->GetSrcDef(1)->GetResultSwizzle().IsIdentity());
}

}  // namespace
}  // namespace qor::sc
