// The earlier generations' rewrites for the optimiser, and their pixel-input step, keep what programs compute.
#include <cmath>

#include "compiler/cfg/symbol_builder.h"
#include "compiler/grouped/rewrites/rewrite_support.h"
#include "compiler/grouped/target/classic_target.h"
#include "tests/compiler/middle/random_program.h"
#include "tests/compiler/middle/unit_queries.h"

namespace qor::sc {
namespace {

SCInst* FindFirst(const SCShaderUnit& unit, IrOp op) {
  for (const SCBlock* const block : unit.Blocks()) {
    for (SCInst* const inst : block->Insts()) {
      if (inst->IsLive() && inst->Is(op)) return inst;
    }
  }
  return nullptr;
}

// A read of all four channels of a constant-cache entry, not yet placed in a block.
SCInst* NewConstantCacheRead(SCShaderUnit& unit, u32 buffer, u32 index) {
  SCInst* const read = SCCreateInst(unit, IrOp::SecondaryResult);
  read->SetDstToOwnTemp();
  read->Dst().regType = RegType::Kc;
  read->mask = ChannelMask(kAllChannels);
  read->ConstantCache() = {buffer, index};
  return read;
}

// Adds R4, read in `read`, to R1 by `op` and outputs the sum; answers the addition once the middle end has run.
SCInst* AddAfterTheMiddleEnd(Program& program, IrOp op, const Swizzle& read) {
  program.Emit(op, {program.R(5)}, {{program.R(4), read}, program.R(1)});
  program.Output(program.R(5));
  return program.RunMiddleEnd() ? FindFirst(program.unit, op) : nullptr;
}

// Which of the two sources of `user` the instruction of `op` defines.
u32 SourceDefinedBy(const SCInst* user, IrOp op) { return user->GetSrcDef(1) && user->GetSrcDef(1)->Is(op) ? 1 : 2; }

// r4 = !(r0 <compare> b) ? r0 + 1 : r1 ^ r0, with b r1 or a literal; the compare may be exported as well.
TEST(ClassicSimplifyHooks, AConditionOnANegatedCompareReadsTheCompareInverted) {
  struct Case {
    const char* name;
    IrOp compare;
    std::optional<LiteralComponent> second;  // In place of r1.
    IrOp negation;
    bool alsoExported;
    bool folds;
    LiteralComponent zero = IntLiteral(0);  // What x == 0 compares with.
  };
  const Case cases[] = {
      {"integer compare, x == 0", IrOp::IGt, {}, IrOp::IEq, false, true},
      // The float zero has the integer zero's bits.
      {"integer compare, x == 0.0", IrOp::IGt, {}, IrOp::IEq, false, true, FloatLiteral(0.0f)},
      {"unsigned compare, ~x", IrOp::UGe, {}, IrOp::Not, false, true},
      {"float equality", IrOp::FEq, {}, IrOp::IEq, false, true},
      // Both a > NaN and NaN >= a are false: the inverted relation would take the other arm.
      {"float order against a NaN", IrOp::FGt, FloatLiteral(NAN), IrOp::IEq, false, false},
      {"float order", IrOp::FGe, {}, IrOp::Not, false, false},
      // The compare changes in place, so another reader would see it inverted.
      {"compare read elsewhere", IrOp::IGt, {}, IrOp::IEq, true, false},
  };
  for (const Case& each : cases) {
    SCOPED_TRACE(each.name);
    Program program(SCStage::Compute, 14);
    for (const i32 number : {0, 1}) program.Input(number);
    const SCIlSource second = each.second ? SCIlSource(*each.second) : SCIlSource(program.R(1));
    program.Emit(each.compare, {program.R(2)}, {program.R(0), second});
    if (each.negation == IrOp::Not) {
      program.Emit(IrOp::Not, {program.R(3)}, {program.R(2)});
    } else {
      program.Emit(IrOp::IEq, {program.R(3)}, {program.R(2), each.zero});
    }
    if (each.alsoExported) program.Output(program.R(2));
    program.If(program.R(3), Condition::NonZero);
    program.Emit(IrOp::IAdd, {program.R(4)}, {program.R(0), IntLiteral(1)});
    program.build.OpenElse();
    program.Emit(IrOp::Xor, {program.R(4)}, {program.R(1), program.R(0)});
    program.build.CloseIf();
    program.Output(program.R(4));
    ASSERT_TRUE(program.RunMiddleEnd());
    KeepUserLists(program.unit);
    SCInst* const test = FirstIf(program.unit)->condition;
    ASSERT_EQ(test->GetSrcDef(1)->Opcode(), each.negation) << PrintUnit(program.unit);
    bool folded = false;
    ASSERT_TRUE(KeepsResults(program.unit, [&] {
      folded = SCTargetClassic::FoldInvertedCondition(test, program.unit);
      ASSERT_EQ(VerifyUnit(program.unit), "");
    }));
    EXPECT_EQ(test->GetSrcDef(1)->Opcode() != each.negation, each.folds) << PrintUnit(program.unit);
    // Unfolded, the answer says whether the condition reads a compare's result: a bitwise not is none.
    EXPECT_EQ(folded, each.folds || each.negation == IrOp::IEq);
  }
}

// r3 = float(r2 & 1) with r2 a float mask compare: the compare gives 1.0 itself, and the output reads it.
TEST(ClassicSimplifyHooks, AMaskCompareMadeANumberBecomesTheFloatCompare) {
  struct Case {
    const char* name;
    ConstantVector kept;
    bool folds;
  };
  // The middle end leaves the select writing w alone: only the channel that it writes must keep 1.
  ConstantVector zeroWhereWritten = Splatted(1);
  zeroWhereWritten.Set(kW, 0);
  ConstantVector oneWhereWritten = Splatted(0);
  oneWhereWritten.Set(kW, 1);
  const Case cases[] = {
      {"one in every channel", Splatted(1), true},
      {"two", Splatted(2), false},
      {"zero in the channel it writes", zeroWhereWritten, false},
      {"one in the channel it writes alone", oneWhereWritten, true},
  };
  for (const Case& each : cases) {
    SCOPED_TRACE(each.name);
    Program program(SCStage::Compute, 14);
    for (const i32 number : {0, 1}) program.Input(number);
    program.Emit(IrOp::FGt, {program.R(2)}, {program.R(0), program.R(1)});
    SCInst* const select = program.Emit(IrOp::And, {program.R(3)}, {program.R(2), IntLiteral(1)});
    program.Emit(IrOp::IToF, {program.R(4)}, {program.R(3)});
    program.Output(program.R(4));
    ASSERT_TRUE(program.RunMiddleEnd());
    SetIntLiteral(select, 2, each.kept);
    KeepUserLists(program.unit);
    SCInst* const compare = FindFirst(program.unit, IrOp::FGt);
    ASSERT_NE(compare, nullptr) << PrintUnit(program.unit);
    bool folded = false;
    ASSERT_TRUE(KeepsResults(program.unit, [&] {
      folded = SCTargetClassic::FoldCompareSelect(compare, program.unit);
      ASSERT_EQ(VerifyUnit(program.unit), "");
    }));
    EXPECT_EQ(folded, each.folds);
    EXPECT_EQ(compare->Is(IrOp::FSetGt), each.folds);
    EXPECT_EQ(FindFirst(program.unit, IrOp::IToF) == nullptr, each.folds) << PrintUnit(program.unit);
  }
}

// A float mask compare that nothing reads becomes the compare that gives 1.0 or 0.0 all the same, and so does one
// whose select has no reader.
TEST(ClassicSimplifyHooks, AMaskCompareWithoutReadersBecomesTheFloatCompare) {
  for (const bool selectKept : {false, true}) {
    SCOPED_TRACE(selectKept ? "a select without readers" : "no reader");
    Program program(SCStage::Compute, 14);
    for (const i32 number : {0, 1}) program.Input(number);
    program.Emit(IrOp::FGt, {program.R(2)}, {program.R(0), program.R(1)});
    program.Emit(IrOp::And, {program.R(3)}, {program.R(2), IntLiteral(1)});
    program.Emit(IrOp::IToF, {program.R(4)}, {program.R(3)});
    program.Output(program.R(4));
    ASSERT_TRUE(program.RunMiddleEnd());
    KeepUserLists(program.unit);
    SCInst* const compare = FindFirst(program.unit, IrOp::FGt);
    SCInst* const select = FindFirst(program.unit, IrOp::And);
    ASSERT_TRUE(compare && select) << PrintUnit(program.unit);
    // A second compare of the same values, and maybe a select of it, that nothing reads.
    SCInst* const unread = compare->Clone();
    unread->SetDstToOwnTemp();
    compare->Block()->InsertBefore(compare, unread);
    unread->AddSrcUses();
    program.unit.FindOrAddInst(unread);
    if (selectKept) {
      SCInst* const copy = select->Clone();
      copy->SetDstToOwnTemp();
      select->Block()->InsertBefore(select, copy);
      copy->SetOperandDef(select->GetSrcDef(1) == compare ? 1 : 2, unread);
      copy->AddSrcUses();
      program.unit.FindOrAddInst(copy);
    }
    bool folded = false;
    ASSERT_EQ(program.compiler->Try([&] { folded = SCTargetClassic::FoldCompareSelect(unread, program.unit); }),
              SCError::None);
    EXPECT_EQ(VerifyUnit(program.unit), "");
    EXPECT_TRUE(folded);
    EXPECT_TRUE(unread->Is(IrOp::FSetGt)) << PrintUnit(program.unit);
  }
}

// r2 = r0 | r1, r3 = r2 ^ r1, r4 = r3 + r1, each r1 then made the literal 0, and a kill of r4 as copy propagation
// reaches it: the kill's source and the definition that it reads are simplified where they stand, the third one down is
// not.
// A held instruction is left as it stands, and the walk goes no deeper through it.
TEST(ClassicSimplifyHooks, AKillsSourcesTwoDefinitionsDeepAreSimplified) {
  constexpr IrOp kChain[] = {IrOp::Or, IrOp::Xor, IrOp::IAdd};
  for (const bool held : {false, true}) {
    SCOPED_TRACE(held ? "the middle link held" : "nothing held");
    Program program(SCStage::Pixel, 14);
    for (const i32 number : {0, 1}) program.Input(number);
    for (i32 step = 0; step < 3; ++step) {
      program.Emit(kChain[step], {program.R(step + 2)}, {program.R(step == 0 ? 0 : step + 1), program.R(1)});
    }
    program.Output(program.R(4));
    ASSERT_TRUE(program.RunMiddleEnd());
    std::vector<SCInst*> chain;
    for (const IrOp op : kChain) {
      SCInst* const found = FindFirst(program.unit, op);
      ASSERT_NE(found, nullptr) << PrintUnit(program.unit);
      chain.push_back(found);
    }
    // The source that reads r1, whichever the middle end left it in.
    for (SCInst* const each : chain) {
      const u32 k =
          each->GetSrcDef(1)->Is(IrOp::RegisterInput) && each->GetSrcDef(1)->RegisterInput().number == 1 ? 1 : 2;
      SetIntLiteral(each, k, Splatted(0));
    }
    if (held) chain[1]->Set(InstFlag::Held);
    SCInst* const kill = SCCreateInst(program.unit, IrOp::KillZero);
    kill->SetOperandReg(0, RegType::Kill, 0);
    kill->mask = kChannelsX;
    LinkSrc(kill, 1, chain[2], kXXXX);
    kill->SetSrcLiteral(2, IntLiteral(0));
    kill->SetSwizzle(2, kXXXX);
    kill->numSrcs = 2;
    chain[2]->Block()->InsertBefore(chain[2]->Next(), kill);
    program.unit.FindOrAddInst(kill);

    ASSERT_EQ(program.compiler->Try([&] { SCTargetClassic::SimplifySource(nullptr, 0, kill, program.unit); }),
              SCError::None);
    EXPECT_EQ(VerifyUnit(program.unit), "");
    EXPECT_FALSE(chain[2]->IsLive() && chain[2]->Is(kChain[2])) << PrintUnit(program.unit);
    EXPECT_EQ(chain[1]->IsLive() && chain[1]->Is(kChain[1]), held) << PrintUnit(program.unit);
    EXPECT_TRUE(chain[0]->IsLive() && chain[0]->Is(kChain[0])) << PrintUnit(program.unit);
  }
}

// kill if r0 > -(1.0): the kill itself is simplified once what feeds it is, its negated literal becoming -1.0.
TEST(ClassicSimplifyHooks, AKillIsItselfSimplifiedAfterItsSources) {
  Program program(SCStage::Pixel, 14);
  program.Input(0);
  program.Output(program.R(0));
  ASSERT_TRUE(program.RunMiddleEnd());
  SCInst* const input = FindFirst(program.unit, IrOp::RegisterInput);
  ASSERT_NE(input, nullptr) << PrintUnit(program.unit);
  SCInst* const kill = SCCreateInst(program.unit, IrOp::FKillGt);
  kill->SetOperandReg(0, RegType::Kill, 0);
  kill->mask = kChannelsX;
  LinkSrc(kill, 1, input, kXXXX);
  kill->SetSrcLiteral(2, FloatLiteral(1.0f));
  kill->SetSwizzle(2, kXXXX);
  kill->Operand(2).neg = true;
  kill->numSrcs = 2;
  input->Block()->InsertBefore(input->Next(), kill);
  program.unit.FindOrAddInst(kill);

  ASSERT_EQ(program.compiler->Try([&] { SCTargetClassic::SimplifySource(nullptr, 0, kill, program.unit); }),
            SCError::None);
  EXPECT_EQ(VerifyUnit(program.unit), "");
  ASSERT_TRUE(kill->IsLive() && kill->Is(IrOp::FKillGt)) << PrintUnit(program.unit);
  EXPECT_FALSE(kill->GetSrcNeg(2)) << PrintUnit(program.unit);
  const std::optional<LiteralComponent> literal = kill->GetSrcLiteral(2, kChannelsX);
  ASSERT_TRUE(literal) << PrintUnit(program.unit);
  EXPECT_EQ(literal->value, FloatBits(-1.0f));
}

// r5 = load.zxwy + r1: as copy propagation reaches the add's read of the load, the load fetches in that order itself
// and the add reads it in place; with the option off the read keeps its swizzle.
TEST(ClassicSimplifyHooks, AFetchReadInAnotherOrderFetchesInThatOrder) {
  for (const bool pushes : {false, true}) {
    SCOPED_TRACE(pushes ? "pushing swizzles" : "not pushing");
    Program program(SCStage::Compute, 6);
    for (const i32 number : {0, 1}) program.Input(number);
    program.compiler->Options().Set(Option::PushSwizzles, pushes);
    SCIlSymbol* const view = program.build.Symbol(RegType::Uav, 0);
    program.unit.uavs.At(0).kind = ResourceKind::Raw;
    SCInst* const load = program.build.NewInst(IrOp::UavLoad, program.R(4), {view, program.R(0)});
    load->SetResourceSlot(0);
    program.build.Append(load);
    const Swizzle read{kZ, kX, kW, kY};
    SCInst* const add = AddAfterTheMiddleEnd(program, IrOp::IAdd, read);
    SCShaderUnit& unit = program.unit;
    ASSERT_NE(add, nullptr) << PrintUnit(unit);
    const u32 k = SourceDefinedBy(add, IrOp::UavLoad);
    SCInst* const fetch = add->GetSrcDef(k);
    ASSERT_TRUE(fetch && fetch->Is(IrOp::UavLoad) && add->GetSwizzle(k) == read) << PrintUnit(unit);
    bool changed = false;
    ASSERT_TRUE(KeepsResults(unit, [&] {
      ASSERT_EQ(program.compiler->Try([&] { changed = SCTargetClassic::SimplifySource(add, k, fetch, unit); }),
                SCError::None);
      ASSERT_EQ(VerifyUnit(unit), "");
    }));
    EXPECT_EQ(changed, pushes);
    EXPECT_EQ(fetch->GetResultSwizzle(), pushes ? read : Swizzle::Identity());
    EXPECT_EQ(add->GetSwizzle(k) == read, !pushes) << PrintUnit(unit);
  }
}

// A constant read in another order reads in that order itself, as a fetch does, whether or not the cache may serve it
// once its address is known.
TEST(ClassicSimplifyHooks, AConstantReadInAnotherOrderReadsInThatOrder) {
  for (const bool cache : {false, true}) {
    SCOPED_TRACE(cache ? "with the constant cache" : "without the constant cache");
    Program program(SCStage::Compute, 6);
    for (const i32 number : {0, 1}) program.Input(number);
    program.compiler->Options().Set(Option::ConstantCache, cache);
    SCIlSymbol* const buffer = program.build.Symbol(RegType::ConstBuffer, 0);
    program.build.Append(program.build.NewInst(IrOp::LoadConstant, program.R(4), {buffer, program.R(0)}));
    const Swizzle read{kZ, kX, kW, kY};
    SCInst* const add = AddAfterTheMiddleEnd(program, IrOp::FAdd, read);
    SCShaderUnit& unit = program.unit;
    ASSERT_NE(add, nullptr) << PrintUnit(unit);
    const u32 k = SourceDefinedBy(add, IrOp::LoadConstant);
    SCInst* const load = add->GetSrcDef(k);
    ASSERT_TRUE(load && load->Is(IrOp::LoadConstant) && add->GetSwizzle(k) == read) << PrintUnit(unit);
    bool changed = false;
    ASSERT_EQ(program.compiler->Try([&] { changed = SCTargetClassic::SimplifySource(add, k, load, unit); }),
              SCError::None)
        << program.compiler->LastFailure();
    ASSERT_EQ(VerifyUnit(unit), "");
    EXPECT_TRUE(changed);
    EXPECT_EQ(load->GetResultSwizzle(), read) << PrintUnit(unit);
    EXPECT_NE(add->GetSwizzle(k), read) << PrintUnit(unit);
  }
}

// A constant read that brings its channels in another order, served by the cache: the declaration brings each channel
// in its own place, and the reader takes the order, with no move left between them.
TEST(ClassicSimplifyHooks, AConstantCacheReadInAnotherOrderIsReadInThatOrder) {
  Program program(SCStage::Compute, 6);
  for (const i32 number : {0, 1}) program.Input(number);
  program.compiler->Options().Set(Option::ConstantCache, true);
  SCIlSymbol* const buffer = program.build.Symbol(RegType::ConstBuffer, 0);
  program.build.Append(program.build.NewInst(IrOp::LoadConstant, program.R(4), {buffer, IntLiteral(3)}));
  SCInst* const add = AddAfterTheMiddleEnd(program, IrOp::FAdd, Swizzle::Identity());
  SCShaderUnit& unit = program.unit;
  ASSERT_NE(add, nullptr) << PrintUnit(unit);
  KeepUserLists(unit);
  const u32 k = SourceDefinedBy(add, IrOp::LoadConstant);
  SCInst* const load = add->GetSrcDef(k);
  ASSERT_TRUE(load && load->Is(IrOp::LoadConstant)) << PrintUnit(unit);
  const Swizzle order{kZ, kX, kW, kY};
  load->SetResultSwizzle(order);
  ASSERT_EQ(program.compiler->Try([&] { SCTargetClassic::SimplifySource(add, k, load, unit); }), SCError::None)
      << program.compiler->LastFailure();
  ASSERT_EQ(VerifyUnit(unit), "");
  const SCInst* const declaration = add->GetSrcDef(k);
  ASSERT_TRUE(declaration && declaration->Is(IrOp::SecondaryResult)) << PrintUnit(unit);
  EXPECT_EQ(declaration->DstType(), RegType::Kc);
  EXPECT_EQ(declaration->ConstantCache().index, 3u);
  EXPECT_EQ(add->GetSwizzle(k), order) << PrintUnit(unit);
  EXPECT_EQ(FindFirst(unit, IrOp::Mov), nullptr) << PrintUnit(unit);
}

// A read of the constant cache in the entry block, taken by an add inside an if: the block of the add reads the cache
// through a copy of the read of its own, and a reader in the read's own block keeps the read.
TEST(ClassicSimplifyHooks, AConstantCacheReadTakenInAnotherBlockIsCopiedIntoIt) {
  for (const bool sameBlock : {false, true}) {
    SCOPED_TRACE(sameBlock ? "a reader in the read's block" : "a reader in another block");
    Program program(SCStage::Compute, 6);
    program.Input(0);
    if (!sameBlock) program.If(program.R(0));
    program.Emit(IrOp::FAdd, {program.R(1)}, {program.R(0), program.R(0)});
    if (!sameBlock) program.build.CloseIf();
    program.Output(program.R(1));
    ASSERT_TRUE(program.RunMiddleEnd());
    SCShaderUnit& unit = program.unit;
    KeepUserLists(unit);
    SCInst* const add = FindFirst(unit, IrOp::FAdd);
    ASSERT_NE(add, nullptr) << PrintUnit(unit);
    SCInst* const read = NewConstantCacheRead(unit, 2, 4);
    SCBlock* const home = sameBlock ? add->Block() : unit.Entry();
    if (sameBlock) {
      home->InsertBefore(add, read);
    } else {
      home->AppendInst(read);
    }
    add->SetSrcDefCounted(2, read);
    add->Operand(2).regType = RegType::Kc;
    bool changed = false;
    ASSERT_EQ(program.compiler->Try([&] { changed = SCTargetClassic::SimplifySource(add, 2, read, unit); }),
              SCError::None)
        << program.compiler->LastFailure();
    EXPECT_TRUE(changed);
    SCInst* const served = add->GetSrcDef(2);
    ASSERT_NE(served, nullptr);
    EXPECT_EQ(served == read, sameBlock) << PrintUnit(unit);
    EXPECT_EQ(served->Block(), add->Block());
    EXPECT_TRUE(served->Is(IrOp::SecondaryResult) && served->DstType() == RegType::Kc);
    EXPECT_EQ(served->ConstantCache().buffer, 2u);
    EXPECT_EQ(served->ConstantCache().index, 4u);
    EXPECT_EQ(read->GetUseCount(), sameBlock ? 1u : 0u);
  }
}

// A phi that takes a read of the constant cache on one edge reads a move of it: a phi cannot read the cache.
TEST(ClassicSimplifyHooks, APhiTakingAConstantCacheReadReadsAMoveOfIt) {
  Program program(SCStage::Compute, 6);
  program.WriteChoice(Condition::NonZero);
  ASSERT_TRUE(program.RunMiddleEnd());
  SCShaderUnit& unit = program.unit;
  KeepUserLists(unit);
  SCInst* const phi = FindFirst(unit, IrOp::Phi);
  ASSERT_NE(phi, nullptr) << PrintUnit(unit);
  SCInst* const read = NewConstantCacheRead(unit, 1, 8);
  SCBlock* const edge = phi->Block()->GetPred(0);
  edge->AppendInst(read);
  phi->SetSrcDefCounted(1, read);
  bool changed = false;
  ASSERT_EQ(program.compiler->Try([&] { changed = SCTargetClassic::SimplifySource(phi, 1, read, unit); }),
            SCError::None)
      << program.compiler->LastFailure();
  EXPECT_TRUE(changed);
  const SCInst* const move = phi->GetSrcDef(1);
  ASSERT_NE(move, nullptr);
  EXPECT_TRUE(move->Is(IrOp::Mov)) << PrintUnit(unit);
  const SCInst* const cached = move->GetSrcDef(1);
  ASSERT_NE(cached, nullptr);
  EXPECT_TRUE(cached->Is(IrOp::SecondaryResult) && cached->DstType() == RegType::Kc) << PrintUnit(unit);
  EXPECT_EQ(cached->ConstantCache().index, 8u);
}

// r5 = move of load.zxwy: a move offered without a reader is simplified in itself, the load fetching in that order.
TEST(ClassicSimplifyHooks, AMoveWithoutAReaderIsSimplifiedInItself) {
  Program program(SCStage::Compute, 6);
  program.Input(0);
  SCIlSymbol* const view = program.build.Symbol(RegType::Uav, 0);
  program.unit.uavs.At(0).kind = ResourceKind::Raw;
  SCInst* const load = program.build.NewInst(IrOp::UavLoad, program.R(4), {view, program.R(0)});
  load->SetResourceSlot(0);
  program.build.Append(load);
  const Swizzle read{kZ, kX, kW, kY};
  program.Output(program.R(4));
  ASSERT_TRUE(program.RunMiddleEnd());
  SCShaderUnit& unit = program.unit;
  SCInst* const fetch = FindFirst(unit, IrOp::UavLoad);
  SCInst* const exported = FindFirst(unit, IrOp::Export);
  ASSERT_TRUE(fetch && exported && exported->GetSrcDef(1) == fetch) << PrintUnit(unit);
  SCInst* const move = SCCreateInst(unit, IrOp::Mov);
  move->SetDstToOwnTemp();
  move->mask = ChannelMask(kAllChannels);
  LinkSrc(move, 1, fetch, read);
  fetch->Block()->InsertAfter(fetch, move);
  exported->SetSrcDef(1, move);
  exported->SetSwizzle(1, Swizzle::Identity());
  bool changed = false;
  ASSERT_TRUE(KeepsResults(unit, [&] {
    ASSERT_EQ(program.compiler->Try([&] { changed = SCTargetClassic::SimplifySource(nullptr, 0, move, unit); }),
              SCError::None);
    ASSERT_EQ(VerifyUnit(unit), "");
  }));
  EXPECT_TRUE(changed);
  EXPECT_EQ(fetch->GetResultSwizzle(), read) << PrintUnit(unit);
}

// r3 = (r0 * r1 + r1 * r1) * 2, the sum reached as the output's source: with the float rewrites on, the products take
// the scale and the sum computes none.
TEST(ClassicSimplifyHooks, AScaledSumReachedAsASourceGivesItsScaleToItsProducts) {
  for (const bool floatAlgebra : {true, false}) {
    SCOPED_TRACE(floatAlgebra ? "float rewrites on" : "float rewrites off");
    Program program(SCStage::Compute, 6);
    for (const i32 number : {0, 1}) program.Input(number);
    program.Emit(IrOp::FMulLegacy, {program.R(2)}, {program.R(0), program.R(1)});
    program.Emit(IrOp::FMulLegacy, {program.R(5)}, {program.R(1), program.R(1)});
    program.Emit(IrOp::FAdd, {program.R(3)}, {program.R(2), program.R(5)});
    program.Output(program.R(3));
    ASSERT_TRUE(program.RunMiddleEnd());
    program.compiler->Options().Set(Option::FloatAlgebra, floatAlgebra);
    SCShaderUnit& unit = program.unit;
    SCInst* const sum = FindFirst(unit, IrOp::FAdd);
    SCInst* const exported = FindFirst(unit, IrOp::Export);
    ASSERT_TRUE(sum && exported && exported->GetSrcDef(1) == sum) << PrintUnit(unit);
    sum->outputScale = 1;
    ASSERT_TRUE(KeepsResults(unit, [&] {
      ASSERT_EQ(program.compiler->Try([&] { SCTargetClassic::SimplifySource(exported, 1, sum, unit); }), SCError::None);
      ASSERT_EQ(VerifyUnit(unit), "");
    }));
    EXPECT_EQ(sum->outputScale, floatAlgebra ? 0 : 1) << PrintUnit(unit);
  }
}

// An if with nothing in its then-arm takes the else-arm's code as its then-arm, where the condition has an inverse
// that gives the same answer for every value.
TEST(ClassicSimplifyHooks, AnEmptyThenArmTakesTheElseArmWhereTheConditionInverts) {
  const std::pair<Condition, bool> cases[] = {
      {Condition::NonZero, true},
      {Condition::IGt, true},
      {Condition::FNe, true},
      {Condition::FGt, false},  // Neither x > 0 nor x <= 0 holds for a NaN.
  };
  for (const auto& [condition, swaps] : cases) {
    SCOPED_TRACE(u32(condition));
    Program program(SCStage::Compute, 14);
    for (const i32 number : {0, 1}) program.Input(number);
    program.Emit(IrOp::Mov, {program.R(2)}, {program.R(1)});
    program.If(program.R(0), condition);
    program.build.OpenElse();
    program.Emit(IrOp::Xor, {program.R(2)}, {program.R(1), program.R(0)});
    program.build.CloseIf();
    program.Output(program.R(2));
    ASSERT_TRUE(program.RunMiddleEnd());
    SCIfHeaderBlock* const header = FirstIf(program.unit);
    ASSERT_NE(header, nullptr);
    ASSERT_TRUE(KeepsResults(program.unit, [&] {
      SCTargetClassic::NormalizeEmptyThenArms(program.unit);
      ASSERT_EQ(VerifyUnit(program.unit), "");
    }));
    EXPECT_EQ(header->thenBlock->HasBodyInsts(), swaps) << PrintUnit(program.unit);
  }
}

// An empty then-arm that leads to a break rather than to the footer keeps its place, though the else-arm holds code.
TEST(ClassicSimplifyHooks, AnEmptyThenArmThatBreaksKeepsItsPlace) {
  Program program(SCStage::Compute, 14);
  for (const i32 number : {0, 1}) program.Input(number);
  program.build.OpenLoop();
  program.Emit(IrOp::IAdd, {program.R(0)}, {program.R(0), IntLiteral(1)});
  program.If(program.R(0), Condition::IGt);
  program.build.BreakLoop();
  program.build.OpenElse();
  program.Emit(IrOp::Xor, {program.R(1)}, {program.R(1), program.R(0)});
  program.build.CloseIf();
  program.build.CloseLoop();
  program.Output(program.R(1));
  ASSERT_TRUE(program.RunMiddleEnd());
  SCIfHeaderBlock* const header = FirstIf(program.unit);
  ASSERT_NE(header, nullptr) << PrintUnit(program.unit);
  const SCBlock* const then = header->thenBlock;
  const SCBlock* const otherwise = header->elseBlock;
  ASSERT_FALSE(then->HasBodyInsts()) << PrintUnit(program.unit);
  ASSERT_NE(then->GetSucc(0), header->footer) << PrintUnit(program.unit);
  const Condition condition = header->condition->Branch().condition;
  SCTargetClassic::NormalizeEmptyThenArms(program.unit);
  EXPECT_EQ(VerifyUnit(program.unit), "");
  EXPECT_EQ(header->thenBlock, then) << PrintUnit(program.unit);
  EXPECT_EQ(header->elseBlock, otherwise);
  EXPECT_EQ(header->condition->Branch().condition, condition);
}

// ---- The pixel inputs

struct PixelUnit {
  Program program{SCStage::Pixel, 6};
  SCShaderUnit& unit = program.unit;

  SCIlSymbol* Declare(RegType type) {
    SCIlSymbol* const symbol = unit.symbols.GetOrCreate(type, 0);
    EXPECT_NE(symbol->GetInputDecl(), nullptr);
    return symbol;
  }
  // Exports what the program reads of `input`.
  void Read(SCIlSymbol* input, Swizzle swizzle = {}) { program.Output(SCIlSource(input, swizzle)); }
  ChannelSemantic Semantic(SCIlSymbol* symbol, u32 channel) const {
    return symbol->GetInputDecl()->Io().channels[channel];
  }
  // The instruction that defines what the first export reads, in symbol form.
  std::vector<const SCInst*> EntryTail(u32 count) const {
    std::vector<const SCInst*> tail;
    for (const SCInst* inst = unit.Entry()->EndMarker()->Prev(); tail.size() < count; inst = inst->Prev()) {
      tail.insert(tail.begin(), inst);
    }
    return tail;
  }
};

TEST(ClassicPixelInputs, PrimitiveCoordinateAndTypeReadTheirHardwareForms) {
  PixelUnit pixel;
  SCIlSymbol* const coord = pixel.Declare(RegType::PrimitiveCoord);
  SCIlSymbol* const type = pixel.Declare(RegType::PrimitiveType);
  pixel.Read(coord);
  pixel.Read(type);
  pixel.program.EndMain();
  test::TestCompiler& compiler = pixel.program.compiler;
  ASSERT_EQ(compiler->Try([&] { compiler->ClassicTarget().FixSpecialInputs(pixel.unit); }), SCError::None);

  for (const u32 channel : kAllChannels) {
    EXPECT_EQ(pixel.Semantic(coord, channel).usage, ChannelUsage::PrimitiveCoord);
    EXPECT_EQ(pixel.Semantic(coord, channel).mode, kDeclaredByCompiler);
    EXPECT_EQ(pixel.Semantic(type, channel).usage, ChannelUsage::PrimitiveType);
  }
  const std::vector<const SCInst*> tail = pixel.EntryTail(2);
  // |zw| of the coordinate's register in xy.
  EXPECT_TRUE(tail[0]->Is(IrOp::Mov));
  EXPECT_EQ(tail[0]->GetOperandSymbol(1), coord);
  EXPECT_EQ(tail[0]->GetSwizzle(1), Swizzle(kZ, kW, kW, kW));
  EXPECT_TRUE(tail[0]->GetSrcAbs(1));
  EXPECT_EQ(tail[0]->WrittenChannels(), kChannelsXY);
  // The type is the sign of y and z of the coordinate's register, the input that the hardware fills.
  EXPECT_TRUE(tail[1]->Is(IrOp::And));
  EXPECT_EQ(tail[1]->GetOperandSymbol(1), coord);
  EXPECT_EQ(tail[1]->GetSwizzle(1), Swizzle(kY, kZ, kZ, kZ));
  // The exports read the temporaries.
  const SCInst* const first = FindFirst(pixel.unit, IrOp::Export);
  EXPECT_EQ(first->GetOperandSymbol(1), tail[0]->GetDstSymbol()) << PrintUnit(pixel.unit);
  EXPECT_EQ(first->Next()->GetOperandSymbol(1), tail[1]->GetDstSymbol());
}

// The face comes in w of its register, and the fog, where the client's word asks for it, in x: every read of either
// reads that channel alone.
TEST(ClassicPixelInputs, FogAndFaceAreReadInTheChannelThatTheHardwareFills) {
  for (const bool fogDeclared : {false, true}) {
    SCOPED_TRACE(fogDeclared ? "fog declared" : "fog left");
    PixelUnit pixel;
    pixel.program.compiler.clientState[u32(SCClientStateWord::Word21)] = fogDeclared;
    SCIlSymbol* const fog = pixel.Declare(RegType::InFog);
    SCIlSymbol* const face = pixel.Declare(RegType::Face);
    const Swizzle read(kY, kX, Swizzle::kUnused, kZ);
    pixel.Read(fog, read);
    pixel.Read(face, read);
    pixel.program.EndMain();
    test::TestCompiler& compiler = pixel.program.compiler;
    ASSERT_EQ(compiler->Try([&] { compiler->ClassicTarget().FixSpecialInputs(pixel.unit); }), SCError::None);

    const SCInst* const fogRead = FindFirst(pixel.unit, IrOp::Export);
    const SCInst* const faceRead = fogRead->Next();
    EXPECT_EQ(fogRead->GetOperandSymbol(1), fog);
    EXPECT_EQ(fogRead->GetSwizzle(1), fogDeclared ? Swizzle(kX, kX, Swizzle::kUnused, kX) : read);
    EXPECT_EQ(pixel.Semantic(fog, kX).usage, fogDeclared ? ChannelUsage::Fog : ChannelUsage::Generic);
    EXPECT_EQ(faceRead->GetOperandSymbol(1), face);
    EXPECT_EQ(faceRead->GetSwizzle(1), Swizzle(kW, kW, Swizzle::kUnused, kW));
    EXPECT_EQ(pixel.Semantic(face, kW).usage, ChannelUsage::Face);
    EXPECT_EQ(pixel.Semantic(face, kW).mode, kDeclaredByCompiler);
    EXPECT_EQ(face->Users().size(), 1u);
  }
}

TEST(ClassicPixelInputs, TheWindowPositionIsMovedAndCentredAsDeclared) {
  PixelUnit pixel;
  SCIlSymbol* const position = pixel.Declare(RegType::WindowPosition);
  IoPayload& io = position->GetInputDecl()->Io();
  io.offsetsPosition = io.centersPosition = true;
  pixel.Read(position);
  pixel.program.EndMain();
  test::TestCompiler& compiler = pixel.program.compiler;
  ASSERT_EQ(compiler->Try([&] { SCTargetClassic::FixWindowPosition(pixel.unit); }), SCError::None)
      << compiler->LastFailure();

  const std::vector<const SCInst*> tail = pixel.EntryTail(3);
  EXPECT_TRUE(tail[0]->Is(IrOp::Mov));
  EXPECT_EQ(tail[0]->GetOperandSymbol(1), position);
  EXPECT_TRUE(tail[1]->Is(IrOp::FAdd));
  EXPECT_EQ(tail[1]->WrittenChannels(), kChannelsXY);
  EXPECT_TRUE(tail[2]->Is(IrOp::FAdd));
  EXPECT_EQ(tail[2]->GetOperandSymbol(2)->GetFirstDef()->Literal().components[kX].value, FloatBits(-0.5f))
      << PrintUnit(pixel.unit);
  EXPECT_EQ(FindFirst(pixel.unit, IrOp::Export)->GetOperandSymbol(1), tail[0]->GetDstSymbol());
}

// A window position that arrives through a declaration of its own code, not the register, is adjusted there too; an
// inverted one reads -y.
TEST(ClassicPixelInputs, AnInvertedWindowPositionFoundByItsCodeReadsMinusY) {
  PixelUnit pixel;
  SCIlSymbol* const input = pixel.Declare(RegType::Face);
  IoPayload& io = input->GetInputDecl()->Io();
  io.channels.fill({0, ChannelUsage::Position, kDeclaredByCompiler});
  io.invertsPosition = true;
  pixel.Read(input);
  pixel.program.EndMain();
  test::TestCompiler& compiler = pixel.program.compiler;
  ASSERT_EQ(compiler->Try([&] { SCTargetClassic::FixWindowPosition(pixel.unit); }), SCError::None)
      << compiler->LastFailure();

  const std::vector<const SCInst*> tail = pixel.EntryTail(2);
  ASSERT_TRUE(tail[0]->Is(IrOp::Mov)) << PrintUnit(pixel.unit);
  EXPECT_EQ(tail[0]->GetOperandSymbol(1), input);
  EXPECT_EQ(tail[0]->WrittenChannels(), kAllChannels);
  ASSERT_TRUE(tail[1]->Is(IrOp::Mov));
  EXPECT_EQ(tail[1]->WrittenChannels(), ChannelSet::Of(kY));
  EXPECT_EQ(tail[1]->GetSwizzle(1)[kY], kY);
  EXPECT_TRUE(tail[1]->GetSrcNeg(1));
  EXPECT_EQ(tail[1]->GetDstSymbol(), tail[0]->GetDstSymbol());
  EXPECT_EQ(FindFirst(pixel.unit, IrOp::Export)->GetOperandSymbol(1), tail[0]->GetDstSymbol());
}

// The primitive type without a coordinate register takes its signs from its own register; the position of the
// attribute's pixel takes its code in every channel; a unit without any of these inputs is left as it is.
TEST(ClassicPixelInputs, ThePrimitiveTypeAloneAndTheAttributePositionTakeTheirCodes) {
  {
    PixelUnit pixel;
    SCIlSymbol* const type = pixel.Declare(RegType::PrimitiveType);
    SCIlSymbol* const ap = pixel.Declare(RegType::Ap);
    pixel.Read(type);
    pixel.Read(ap);
    pixel.program.EndMain();
    test::TestCompiler& compiler = pixel.program.compiler;
    ASSERT_EQ(compiler->Try([&] { compiler->ClassicTarget().FixSpecialInputs(pixel.unit); }), SCError::None);
    const SCInst* const signs = pixel.EntryTail(1)[0];
    ASSERT_TRUE(signs->Is(IrOp::And)) << PrintUnit(pixel.unit);
    EXPECT_EQ(signs->GetOperandSymbol(1), type);
    EXPECT_EQ(signs->GetSwizzle(1), Swizzle(kY, kZ, kZ, kZ));
    EXPECT_EQ(signs->WrittenChannels(), kChannelsXY);
    EXPECT_EQ(signs->GetOperandSymbol(2)->GetFirstDef()->Literal().components[kX].value, 0x80000000u);
    for (const u32 channel : kAllChannels) {
      EXPECT_EQ(pixel.Semantic(ap, channel).usage, ChannelUsage::Ap);
      EXPECT_EQ(pixel.Semantic(ap, channel).mode, kDeclaredByCompiler);
    }
    const SCInst* const first = FindFirst(pixel.unit, IrOp::Export);
    EXPECT_EQ(first->GetOperandSymbol(1), signs->GetDstSymbol());
    EXPECT_EQ(first->Next()->GetOperandSymbol(1), ap);
  }
  {
    PixelUnit pixel;
    pixel.program.compiler.clientState[u32(SCClientStateWord::Word21)] = 1;
    pixel.program.compiler.clientState[u32(SCClientStateWord::Word22)] = 1;
    pixel.Read(pixel.program.Input(1));
    pixel.program.EndMain();
    const std::string before = PrintUnit(pixel.unit);
    test::TestCompiler& compiler = pixel.program.compiler;
    ASSERT_EQ(compiler->Try([&] { compiler->ClassicTarget().FixSpecialInputs(pixel.unit); }), SCError::None);
    EXPECT_EQ(PrintUnit(pixel.unit), before);
  }
}

// Where both of the client's words ask for it, what the first colour output writes goes through Op176 first.
TEST(ClassicPixelInputs, TheFirstColourOutputPassesThroughOp176WhenBothWordsAskForIt) {
  for (const auto& [word21, word22] : {std::pair{1u, 1u}, {1u, 0u}, {0u, 1u}}) {
    SCOPED_TRACE(testing::Message() << word21 << " " << word22);
    PixelUnit pixel;
    pixel.program.compiler.clientState[u32(SCClientStateWord::Word21)] = word21;
    pixel.program.compiler.clientState[u32(SCClientStateWord::Word22)] = word22;
    SCIlSymbol* const value = pixel.program.Input(1);
    std::array<SCInst*, 2> colours{};
    for (u32 target = 0; target < 2; ++target) {
      colours[target] = pixel.program.Output(SCIlSource(value));
      colours[target]->SetDstReg(RegType::Color, i32(target));
    }
    pixel.program.EndMain();
    test::TestCompiler& compiler = pixel.program.compiler;
    ASSERT_EQ(compiler->Try([&] { compiler->ClassicTarget().FixSpecialInputs(pixel.unit); }), SCError::None);
    const bool passes = word21 != 0 && word22 != 0;
    const SCInst* const before = colours[0]->Prev();
    ASSERT_EQ(before->Is(IrOp::Op176), passes) << PrintUnit(pixel.unit);
    EXPECT_FALSE(colours[1]->Prev()->Is(IrOp::Op176)) << "only colour 0";
    if (!passes) continue;
    EXPECT_EQ(before->GetDstSymbol(), value);
    EXPECT_EQ(before->GetOperandSymbol(1), value);
  }
}

TEST(ClassicPixelInputs, TheFirstDeclarationWithTheCodeIsFound) {
  PixelUnit pixel;
  SCIlSymbol* const first = pixel.Declare(RegType::Face);
  SCIlSymbol* const second = pixel.Declare(RegType::Ap);
  first->GetInputDecl()->Io().channels[kW] = {0, ChannelUsage::SampleIndex, 1};
  second->GetInputDecl()->Io().channels[kX] = {0, ChannelUsage::SampleIndex, 1};
  const SCTargetClassic::InputDeclMatch match =
      SCTargetClassic::FindDeclByInputCode(ChannelUsage::SampleIndex, pixel.unit);
  EXPECT_EQ(match.declaration, first->GetInputDecl());
  EXPECT_EQ(match.found, ChannelSet::Of(kW));
  EXPECT_EQ(SCTargetClassic::FindDeclByInputCode(ChannelUsage::Fog, pixel.unit).declaration, nullptr);
}

// w of an input moves to w of a declaration of its own. A read of w alone reads the new one; a read of more reads a
// temporary made from both. The other channels keep their declaration.
TEST(ClassicPixelInputs, ReadsOfAMovedChannelReadItsNewDeclaration) {
  PixelUnit pixel;
  SCIlSymbol* const input = pixel.Declare(RegType::Face);
  SCInst* const declaration = input->GetInputDecl();
  for (const u32 channel : kAllChannels) declaration->Io().channels[channel] = {0, ChannelUsage::Generic, 1};
  pixel.Read(input, kWWWW);
  pixel.Read(input);
  pixel.program.EndMain();
  SCIlSymbol* const split = pixel.unit.NewTempSymbol();
  SCSymbolBuilder::AtEnd(pixel.unit.Entry()).Emit(IrOp::PixelInput, {split, ChannelMask::Of(kW)});
  SCTargetClassic::SplitDeclUses(declaration, split, ChannelSet::Of(kW), kWWWW);

  const SCInst* const alone = FindFirst(pixel.unit, IrOp::Export);
  const SCInst* const whole = alone->Next();
  EXPECT_EQ(alone->GetOperandSymbol(1), split);
  EXPECT_EQ(alone->GetSwizzle(1), kWWWW);
  SCIlSymbol* const combined = whole->GetOperandSymbol(1);
  EXPECT_NE(combined, input);
  EXPECT_NE(combined, split);
  // The moved channel is assembled first.
  const std::vector<const SCInst*> tail = pixel.EntryTail(2);
  EXPECT_EQ(tail[0]->GetOperandSymbol(1), split);
  EXPECT_EQ(tail[0]->WrittenChannels(), ChannelSet::Of(kW));
  EXPECT_EQ(tail[1]->GetOperandSymbol(1), input);
  EXPECT_EQ(tail[1]->WrittenChannels(), kChannelsXYZ);
  EXPECT_EQ(tail[0]->GetDstSymbol(), combined);
  EXPECT_EQ(tail[1]->GetDstSymbol(), combined);
  const auto readsInput = [&](const SCInst* inst) {
    return std::find(input->Users().begin(), input->Users().end(), inst) != input->Users().end();
  };
  EXPECT_TRUE(readsInput(tail[1]));
  EXPECT_FALSE(readsInput(alone));
  EXPECT_FALSE(readsInput(whole));
  for (const u32 channel : kChannelsXYZ) EXPECT_EQ(declaration->Io().channels[channel].mode, 1);
  EXPECT_EQ(declaration->Io().channels[kW].mode, 0);
}

// Where every read takes the moved channel alone, each reads the new declaration and nothing is assembled.
TEST(ClassicPixelInputs, ReadsOfTheMovedChannelAloneNeedNoTemporary) {
  PixelUnit pixel;
  SCIlSymbol* const input = pixel.Declare(RegType::Face);
  SCInst* const declaration = input->GetInputDecl();
  for (const u32 channel : kAllChannels) declaration->Io().channels[channel] = {0, ChannelUsage::Generic, 1};
  pixel.Read(input, kWWWW);
  pixel.Read(input, Swizzle({kW, kW, Swizzle::kUnused, kW}));
  // Entries of the input's users that name it in no operand: one with no operand at all, one that reads another
  // symbol. Each leaves the list all the same.
  SCInst* const bare = pixel.program.Emit(IrOp::Mov, {pixel.program.R(7), ChannelMask::Of(kX)}, {IntLiteral(1)});
  SCInst* const empty = SCCreateInst(pixel.unit, IrOp::ComputeUnitId);
  input->AddUse(1, bare);
  input->AddUse(1, empty);
  pixel.program.EndMain();
  SCIlSymbol* const split = pixel.unit.NewTempSymbol();
  SCInst* const splitDeclaration =
      SCSymbolBuilder::AtEnd(pixel.unit.Entry()).Emit(IrOp::PixelInput, {split, ChannelMask::Of(kW)});
  SCTargetClassic::SplitDeclUses(declaration, split, ChannelSet::Of(kW), kWWWW);

  EXPECT_EQ(pixel.EntryTail(1)[0], splitDeclaration) << "no move assembles a temporary";
  EXPECT_TRUE(input->Users().empty());
  const SCInst* const first = FindFirst(pixel.unit, IrOp::Export);
  for (const SCInst* const read : {first, static_cast<const SCInst*>(first->Next())}) {
    EXPECT_EQ(read->GetOperandSymbol(1), split);
    EXPECT_EQ(read->GetSwizzle(1).ChannelsRead(read->WrittenChannels()), ChannelSet::Of(kW));
  }
}

// One instruction that reads the input twice, once w alone and once w with x: the first read moves to the new
// declaration, the second to the temporary, and the instruction no longer reads the input.
TEST(ClassicPixelInputs, TwoReadsOfOneInstructionSplitEachByWhatTheyRead) {
  PixelUnit pixel;
  SCIlSymbol* const input = pixel.Declare(RegType::Face);
  SCInst* const declaration = input->GetInputDecl();
  for (const u32 channel : kAllChannels) declaration->Io().channels[channel] = {0, ChannelUsage::Generic, 1};
  SCInst* const both = pixel.program.Emit(IrOp::IAdd, {pixel.program.R(1)},
                                          {SCIlSource(input, kWWWW), SCIlSource(input, {kW, kX, kW, kX})});
  pixel.program.Output(pixel.program.R(1));
  pixel.program.EndMain();
  SCIlSymbol* const split = pixel.unit.NewTempSymbol();
  SCSymbolBuilder::AtEnd(pixel.unit.Entry()).Emit(IrOp::PixelInput, {split, ChannelMask::Of(kW)});
  SCTargetClassic::SplitDeclUses(declaration, split, ChannelSet::Of(kW), kWWWW);

  EXPECT_EQ(both->GetOperandSymbol(1), split);
  EXPECT_EQ(both->GetSwizzle(1), kWWWW);
  SCIlSymbol* const combined = both->GetOperandSymbol(2);
  EXPECT_NE(combined, input);
  EXPECT_NE(combined, split);
  EXPECT_EQ(both->GetSwizzle(2), Swizzle({kW, kX, kW, kX}));
  EXPECT_EQ(std::find(input->Users().begin(), input->Users().end(), both), input->Users().end());
  const std::vector<const SCInst*> tail = pixel.EntryTail(2);
  EXPECT_EQ(tail[0]->GetDstSymbol(), combined);
  EXPECT_EQ(tail[1]->GetDstSymbol(), combined);
}

}  // namespace
}  // namespace qor::sc
