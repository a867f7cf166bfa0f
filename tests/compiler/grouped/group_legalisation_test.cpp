// Before the groups form, each instruction is made readable within one group: the copies that a fetch, an index
// register, a modified operand or too many constants need, and the rewritten shapes.
#include <gtest/gtest.h>

#include "compiler/grouped/groups/group_model.h"
#include "compiler/grouped/target/classic_target.h"
#include "compiler/ir/inst.h"
#include "compiler/ir/printer.h"
#include "compiler/ir/unit/block_kinds.h"
#include "tests/compiler/grouped/earlier_programs.h"
#include "tests/compiler/grouped/middle_block_bench.h"

namespace qor::sc {
namespace {

struct Bench : MiddleBlockBench {
  explicit Bench(u32 generation = 6) : MiddleBlockBench(generation, SCStage::Pixel) {}

  // A constant-cache read, as the special load of the constant declares it.
  SCInst* CacheRead(RegType type, u32 index) {
    SCInst* const read = SCCreateInst(unit(), IrOp::SecondaryResult);
    read->SetOperandReg(0, type, i32(read->Id()));
    read->ConstantCache() = {.buffer = 0, .index = index};
    block->AppendInst(read);
    return read;
  }
  bool Legalize(SCInst* inst) {
    bool changed = false;
    EXPECT_EQ(compiler->Try([&] { changed = compiler->ClassicTarget().Model().LegalizeForGroup(*inst); }),
              SCError::None)
        << compiler->LastFailure();
    return changed;
  }
  // Whether source k reads a new copy of `def`.
  static bool ReadsCopyOf(const SCInst* inst, u32 k, const SCInst* def) {
    const SCInst* const copy = inst->GetSrcDef(k);
    return copy && copy != def && copy->Is(IrOp::Mov) && copy->GetSrcDef(1) == def;
  }
};

// A fetch's literal address offset below 0x2000 fits the fetch's own field; from 0x2000 on it goes through a register.
TEST(GroupLegalisation, AFetchKeepsALiteralOffsetThatFitsItsField) {
  for (const auto& [offset, copied] : {std::pair{0x1FFFu, false}, {0x2000u, true}}) {
    SCOPED_TRACE(offset);
    Bench bench;
    SCInst* const literal = bench.IntLiteral(offset);
    SCInst* const load = bench.Op(IrOp::LoadArray, kAllChannels, {bench.Value(), literal});
    load->SetSwizzle(2, kXXXX);
    bench.Legalize(load);
    EXPECT_EQ(Bench::ReadsCopyOf(load, 2, literal), copied) << PrintUnit(bench.unit());
    EXPECT_EQ(load->GetSrcDef(2) == literal, !copied);
  }
}

// A literal address that a load or store does not read in x alone is read in x alone: from the literal itself where
// the component it names is the one in x, otherwise from a pooled literal that holds that component.
TEST(GroupLegalisation, ALiteralAddressIsReadInChannelX) {
  struct Case {
    IrOp op;
    Swizzle swizzle;
    bool isChanged;
    u32 address;  // Of the literal read in x.
  };
  const Case cases[] = {
      {IrOp::LoadArray, Swizzle(kY, kY, kY, kY), true, 7},
      {IrOp::StoreArray, Swizzle(kZ, kX, kX, kX), true, 5},
      {IrOp::LoadArray, Swizzle(kX, kY, kY, kY), true, 5},
      {IrOp::LoadArray, kXXXX, false, 5},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(&test - cases);
    Bench bench;
    bench.unit().flags.Set(UnitFlag::SsaForm);
    SCInst* const literal = bench.IntLiteral(5);
    literal->Literal().Set(kY, {LiteralKind::Integer, 7});
    literal->Literal().Set(kZ, {LiteralKind::Integer, 5});
    SCInst* const access = bench.Op(test.op, kAllChannels, {bench.Value(), literal});
    access->SetSwizzle(2, test.swizzle);
    bench.Legalize(access);
    const SCInst* const address = access->GetSrcDef(2);
    ASSERT_TRUE(address && address->IsLiteral()) << PrintUnit(bench.unit());
    const Swizzle read = access->GetSwizzle(2);
    EXPECT_EQ(read, test.isChanged ? Swizzle::Replicate(read[kX]) : test.swizzle);
    EXPECT_EQ(address->Literal().components[read[kX]].value, test.address);
    EXPECT_EQ(address == literal, !test.isChanged || test.address == 5);
  }
}

// A constant load's literal address that names one channel is read as it is; one that names two becomes a literal
// of the component that the first names. The load then takes its address through a copy, as a fetch takes any
// constant.
TEST(GroupLegalisation, AConstantLoadReadsTheFirstNamedComponentOfALiteralAddress) {
  for (const auto& [swizzle, isKept] : {std::pair{Swizzle(kY, kY, kY, kY), true}, {Swizzle(kY, kX, kY, kY), false}}) {
    SCOPED_TRACE(isKept);
    Bench bench;
    bench.unit().flags.Set(UnitFlag::SsaForm);
    SCInst* const literal = bench.IntLiteral(5);
    literal->Literal().Set(kY, {LiteralKind::Integer, 7});
    SCInst* const access = bench.Op(IrOp::LoadConstant, kAllChannels, {bench.Value(), literal});
    access->SetSwizzle(2, swizzle);
    bench.Legalize(access);
    const SCInst* const copy = access->GetSrcDef(2);
    ASSERT_TRUE(copy && copy->Is(IrOp::Mov)) << PrintUnit(bench.unit());
    const SCInst* const address = copy->GetSrcDef(1);
    ASSERT_TRUE(address && address->IsLiteral()) << PrintUnit(bench.unit());
    EXPECT_EQ(address == literal, isKept);
    const Swizzle read = access->GetSwizzle(2);
    EXPECT_EQ(read, Swizzle::Replicate(read[kX]));
    EXPECT_EQ(address->Literal().components[copy->GetSwizzle(1)[read[kX]]].value, 7u);
  }
}

// One group loads one index register: an instruction that writes the constant index register reads no constant
// through the loop index, whose kind differs, without a copy; a plain cache read keeps its window.
TEST(GroupLegalisation, AnIndexWriterCopiesAConstantOfAnotherIndexKind) {
  for (const auto& [type, copied] : {std::pair{RegType::KcAl, true}, {RegType::Kc, false}}) {
    SCOPED_TRACE(ToUnderlying(type));
    Bench bench;
    SCInst* const read = bench.CacheRead(type, 5);
    SCInst* const writer = bench.Op(IrOp::Mov, kChannelsX, {read});
    writer->SetOperandReg(0, RegType::ConstIndexed, 0);
    bench.Legalize(writer);
    EXPECT_EQ(Bench::ReadsCopyOf(writer, 1, read), copied) << PrintUnit(bench.unit());
  }
}

// A cache read of another block is read through a clone before its reader, which takes the reader's source line.
TEST(GroupLegalisation, AReadOfAnotherBlocksCacheReadIsClonedWithTheReadersLine) {
  Bench bench;
  SCInst* const read = bench.CacheRead(RegType::Kc, 5);
  read->Block()->DetachInst(read);
  bench.unit().Entry()->AppendInst(read);
  SCInst* const reader = bench.Op(IrOp::FAdd, kChannelsX, {read, bench.Value()});
  reader->position = {.line = 7, .column = 3};
  bench.Legalize(reader);
  const SCInst* const clone = reader->GetSrcDef(1);
  ASSERT_NE(clone, read) << PrintUnit(bench.unit());
  EXPECT_EQ(clone->Block(), reader->Block());
  EXPECT_EQ(clone->position.line, 7);
  EXPECT_EQ(clone->position.column, 3u);
}

// An export copies a constant first: a cache read of another block, which the copy placed before the export would
// read outside its clause, is read through a clone in the export's block.
TEST(GroupLegalisation, AnExportCopiesACacheReadOfAnotherBlockThroughAClone) {
  Bench bench;
  SCInst* const read = bench.CacheRead(RegType::Kc, 5);
  read->Block()->DetachInst(read);
  bench.unit().Entry()->AppendInst(read);
  SCInst* const exported = bench.Op(IrOp::Export, kAllChannels, {read});
  EXPECT_TRUE(bench.Legalize(exported));
  const SCInst* const copy = exported->GetSrcDef(1);
  ASSERT_TRUE(copy && copy->Is(IrOp::Mov)) << PrintUnit(bench.unit());
  const SCInst* const clone = copy->GetSrcDef(1);
  ASSERT_NE(clone, read) << PrintUnit(bench.unit());
  EXPECT_TRUE(clone->Is(IrOp::SecondaryResult));
  EXPECT_EQ(clone->Block(), exported->Block());
  EXPECT_EQ(clone->Next(), copy);
}

// A previous value read from the constant cache goes through a move before the instruction. The extra source names
// no channel of its own, so the move copies those that the instruction leaves.
TEST(GroupLegalisation, APreviousValueInTheCacheIsMovedForTheChannelsThatTheInstructionLeaves) {
  Bench bench;
  SCInst* const read = bench.CacheRead(RegType::Kc, 5);
  SCInst* const partial = bench.Op(IrOp::FAdd, kChannelsX, {bench.Value(), bench.Value()});
  partial->AddExtraSrc(read);
  ASSERT_EQ(partial->GetSwizzle(partial->numSrcs), Swizzle::Unused());
  EXPECT_TRUE(bench.Legalize(partial));
  const SCInst* const move = partial->GetExtraSrcDef();
  ASSERT_TRUE(move && move != read && move->Is(IrOp::Mov)) << PrintUnit(bench.unit());
  EXPECT_EQ(move->GetSrcDef(1), read);
  EXPECT_EQ(move->WrittenChannels(), ChannelSet::Of(kY, kZ, kW));
  EXPECT_EQ(move->Next(), partial);
}

// An operation of three sources reads no absolute value: that source goes through a copy, which takes the modifier;
// a negated source stays.
TEST(GroupLegalisation, ThreeSourceOperationsCopyAbsoluteSourcesOnly) {
  Bench bench;
  SCInst* const a = bench.Value();
  SCInst* const b = bench.Value();
  SCInst* const c = bench.Value();
  SCInst* const mad = bench.Op(IrOp::FMadLegacy, kChannelsX, {a, b, c});
  mad->Operand(2).neg = true;
  mad->Operand(3).abs = true;
  EXPECT_TRUE(bench.Legalize(mad));
  EXPECT_EQ(mad->GetSrcDef(2), b);
  EXPECT_TRUE(mad->GetSrcNeg(2));
  ASSERT_TRUE(Bench::ReadsCopyOf(mad, 3, c)) << PrintUnit(bench.unit());
  EXPECT_FALSE(mad->GetSrcAbs(3));
  EXPECT_TRUE(mad->GetSrcDef(3)->GetSrcAbs(1));
  EXPECT_EQ(mad->GetSrcDef(3)->Next(), mad);
}

// A dot product becomes its products in place, before its constants are counted.
TEST(GroupLegalisation, ADotProductIsExpandedInPlace) {
  Bench bench;
  SCInst* const a = bench.Value();
  SCInst* const dot = bench.Op(IrOp::Dot3Legacy, kChannelsX, {a, a});
  SCInst* const before = dot->Prev();
  EXPECT_TRUE(bench.Legalize(dot));
  EXPECT_TRUE(dot->Is(IrOp::DotPairsLegacy));
  EXPECT_EQ(dot->Prev(), before);
}

// Three constant-file reads in three pairs of channels do not fit a generation-6 group, which reads two pairs: all but
// the first go through copies. Generation 1 reads its constants one by one, and a one-channel operation fits.
TEST(GroupLegalisation, ConstantsBeyondAGroupGoThroughCopies) {
  for (const auto& [generation, copies] : {std::pair{6u, 2u}, {1u, 0u}}) {
    SCOPED_TRACE(generation);
    Bench bench(generation);
    SCInst* const mad = bench.Op(IrOp::FMadLegacy, kChannelsX, {nullptr, nullptr, nullptr});
    for (u32 k = 1; k <= 3; ++k) {
      mad->SetOperandReg(k, RegType::FloatConst, i32(k));
      mad->SetSwizzle(k, kXXXX);
    }
    bench.Legalize(mad);
    u32 copied = 0;
    for (u32 k = 1; k <= 3; ++k) copied += mad->GetSrcDef(k) != nullptr;
    EXPECT_EQ(copied, copies) << PrintUnit(bench.unit());
    EXPECT_EQ(mad->GetSrcDef(1), nullptr);
  }
}

// A fetch clause neither clamps nor scales: the fetch moves to a clone, and the instruction becomes a move of its
// result that keeps the clamp, so that its readers are unchanged.
TEST(GroupLegalisation, AClampedFetchLeavesTheClampToAMove) {
  Bench bench;
  SCInst* const address = bench.Value();
  SCInst* const load = bench.Op(IrOp::LoadArray, kChannelsXY, {bench.Value(), address});
  load->SetSwizzle(2, kXXXX);
  load->Set(InstFlag::Clamp);
  SCInst* const reader = bench.Op(IrOp::FAdd, kChannelsX, {load, load});
  EXPECT_TRUE(bench.Legalize(load));
  EXPECT_TRUE(load->Is(IrOp::Mov));
  EXPECT_TRUE(load->Has(InstFlag::Clamp));
  EXPECT_EQ(load->WrittenChannels(), kChannelsXY);
  SCInst* const fetch = load->GetSrcDef(1);
  ASSERT_NE(fetch, nullptr);
  EXPECT_TRUE(fetch->Is(IrOp::LoadArray));
  EXPECT_FALSE(fetch->HasExtraState());
  EXPECT_EQ(fetch->GetSrcDef(2), address);
  EXPECT_EQ(fetch->Next(), load);
  EXPECT_EQ(load->GetSwizzle(1), Swizzle::IdentityOn(kChannelsXY));
  EXPECT_EQ(reader->GetSrcDef(1), load);
}

}  // namespace
// Under option 121 an if whose branch diverges runs in predicate mode, unless a memory access or a loop jump beneath
// it needs the branch: the walk up the dominators from there takes the mode off the ifs on the way.
TEST(GroupLegalisation, DivergentIfsRunInPredicateModeUnlessWhatTheyHoldNeedsTheBranch) {
  enum class Access { None, InThenArm, AtTheExit };
  for (const auto& [access, detached] :
       {std::pair{Access::None, false}, {Access::InThenArm, false}, {Access::AtTheExit, false}, {Access::None, true}}) {
    SCOPED_TRACE(testing::Message() << int(access) << (detached ? ", the break without its loop" : ""));
    test::TestCompiler compiler(6, SCStage::Vertex);
    compiler.clientState[u32(SCClientStateWord::RegisterPool)] = 64;
    ASSERT_EQ(compiler.RunThrough(earlier::FlowProgram(), "ReassignScalarChannels"), SCError::None)
        << compiler->LastFailure();
    SCShaderUnit& unit = compiler->Unit();
    // The last if, after the loop: the first holds the loop's break, whose jump needs the branch.
    SCIfHeaderBlock* header = nullptr;
    SCIfHeaderBlock* breaking = nullptr;
    for (SCBlock* const block : unit.Blocks()) {
      if (SCIfHeaderBlock* const found = block->As<SCIfHeaderBlock>()) {
        if (!breaking) breaking = found;
        header = found;
      }
    }
    ASSERT_NE(header, breaking) << PrintUnit(unit);
    // Only the access that the case puts in the then arm: one after the if, as the exports are, needs its branch too.
    for (SCBlock* const block : unit.Blocks()) block->flags.Clear(BlockFlag::HasMemAccess);
    breaking->flags.Set(BlockFlag::SinkingRefused);
    ASSERT_NE(header, nullptr) << PrintUnit(unit);
    header->flags.Set(BlockFlag::SinkingRefused);
    header->thenBlock->flags.Set(BlockFlag::HasMemAccess, access == Access::InThenArm);
    unit.Exit()->flags.Set(BlockFlag::HasMemAccess, access == Access::AtTheExit);
    // A jump whose loop link is lost still needs the branches above it.
    if (detached) {
      for (SCBlock* const block : unit.Blocks()) {
        if (SCLoopJumpBlock* const jump = block->As<SCLoopJumpBlock>()) jump->header = nullptr;
      }
    }
    compiler->Options().Set(Option::MarkPredicatedIfs);
    SCTargetModel& model = compiler->ClassicTarget().Model();
    ASSERT_EQ(compiler->Try([&] { model.PrepareUnitForGroups(unit); }), SCError::None) << compiler->LastFailure();
    EXPECT_EQ(header->flags.Has(BlockFlag::PredicateMode), access == Access::None) << PrintUnit(unit);
    EXPECT_FALSE(breaking->flags.Has(BlockFlag::PredicateMode)) << "its break needs the branch";
  }
}

}  // namespace qor::sc
