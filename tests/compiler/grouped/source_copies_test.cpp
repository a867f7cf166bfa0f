// Constant-cache windows and the source copies of the earlier generations' group legalisation.
#include <gtest/gtest.h>

#include "compiler/grouped/groups/equal_inst.h"
#include "compiler/grouped/groups/group_model.h"
#include "compiler/grouped/target/classic_target.h"
#include "compiler/ir/inst.h"
#include "compiler/ir/unit/block.h"
#include "compiler/ir/unit/shader_unit.h"
#include "compiler/pipeline/hand_over.h"
#include "tests/support/test_compiler.h"

namespace qor::sc {
namespace {

class SourceCopiesTest : public testing::Test {
 protected:
  SourceCopiesTest() {
    compiler.clientState[u32(SCClientStateWord::WindowSharing)] = 0;
    compiler.clientState[u32(SCClientStateWord::CompatibleWindowBuffers) + 3] = 1u << 4;
    compiler->ClassicTarget().ResetForCompile();
  }
  SCTargetModel& Model() { return compiler->ClassicTarget().Model(); }

  SCInst* Append(SCInst* inst) {
    unit.Entry()->AppendInst(inst);
    return inst;
  }
  SCInst* Value() {
    SCInst* const def = SCCreateInst(unit, IrOp::FAdd);
    def->SetDstToOwnTemp();
    return Append(def);
  }
  SCInst* Reader(SCInst* value, Swizzle swizzle, IrOp op = IrOp::FAdd) {
    SCInst* const inst = SCCreateInst(unit, op);
    inst->SetDstToOwnTemp();
    inst->SetSrcDef(1, value);
    inst->SetSwizzle(1, swizzle);
    inst->SetSrcDef(2, value);
    return Append(inst);
  }
  SCInst* CacheRead(u32 buffer, u32 index, RegType type = RegType::Kc) {
    SCInst* const read = SCCreateInst(unit, IrOp::SecondaryResult);
    read->SetOperandReg(0, type, i32(index));
    read->ConstantCache() = {buffer, index};
    return read;
  }

  test::TestCompiler compiler{6, SCStage::Pixel};
  SCShaderUnit& unit = (CreateShaderUnit(compiler), *compiler->shader.unit);
};

TEST_F(SourceCopiesTest, ConstantCacheWindows) {
  using Kind = SCAccessWindow::Kind;
  struct Case {
    SCAccessWindow window;  // The first of two entries; the second is free.
    u32 buffer, index;
    RegType type;
    bool served;
    SCAccessWindow after;  // Of the entry that serves the read.
    u32 entry;
  };
  const Case cases[] = {
      {{0, 16, 16, Kind::Plain}, 0, 20, RegType::Kc, true, {0, 16, 16, Kind::Plain}, 0},
      {{0, 16, 16, Kind::Plain}, 0, 40, RegType::Kc, true, {0, 16, 32, Kind::Plain}, 0},
      {{0, 16, 16, Kind::Plain}, 0, 8, RegType::Kc, true, {0, 0, 32, Kind::Plain}, 0},
      {{0, 16, 16, Kind::Plain}, 0, 50, RegType::Kc, true, {0, 48, 16, Kind::Plain}, 1},
      // A loop-indexed read never uses a plain window, nor does a window of those grow.
      {{0, 16, 16, Kind::Plain}, 0, 20, RegType::KcAl, true, {0, 16, 16, Kind::LoopIndexed}, 1},
      {{0, 16, 16, Kind::LoopIndexed}, 0, 40, RegType::KcAl, true, {0, 32, 16, Kind::LoopIndexed}, 1},
      // Buffer 4 may read through buffer 3's windows, but the client does not let them share.
      {{3, 16, 16, Kind::Plain}, 4, 20, RegType::Kc, false, {3, 16, 16, Kind::Plain}, 0},
      {{3, 16, 16, Kind::Plain}, 5, 20, RegType::Kc, true, {5, 16, 16, Kind::Plain}, 1},
  };
  for (const Case& test : cases) {
    std::array<SCAccessWindow, 2> windows{test.window, {}};
    SCInst* const read = CacheRead(test.buffer, test.index, test.type);
    EXPECT_EQ(Model().TryAddAccessWindow(*read, windows), test.served) << test.index;
    const SCAccessWindow& w = windows[test.entry];
    EXPECT_EQ(w.buffer, test.after.buffer) << test.index;
    EXPECT_EQ(w.start, test.after.start) << test.index;
    EXPECT_EQ(w.size, test.after.size) << test.index;
    EXPECT_EQ(w.kind, test.after.kind) << test.index;
  }
  std::array<SCAccessWindow, 1> full{SCAccessWindow{0, 0, 16, Kind::Plain}};
  EXPECT_FALSE(Model().TryAddAccessWindow(*CacheRead(1, 0), full));
}

TEST_F(SourceCopiesTest, ACopyHoldsWhatTheSourceReads) {
  SCInst* const value = Value();
  SCInst* const reader = Reader(value, Swizzle(kY, kW, kY, kW));
  reader->Operand(1).neg = true;
  SCInst* const copy = Model().InsertSourceCopy(*reader, 1, false);
  EXPECT_EQ(copy->Opcode(), IrOp::Mov);
  EXPECT_EQ(copy->WrittenChannels(), ChannelSet::Of(kY, kW));
  EXPECT_EQ(copy->GetSrcDef(1), value);
  EXPECT_EQ(copy->GetSwizzle(1), Swizzle::IdentityOn(ChannelSet::Of(kY, kW)));
  EXPECT_EQ(copy->usedChannels, ChannelSet::Of(kY, kW));
  EXPECT_TRUE(copy->GetSrcNeg(1));
  EXPECT_FALSE(reader->GetSrcNeg(1));
  EXPECT_EQ(reader->GetSrcDef(1), copy);
  EXPECT_EQ(reader->GetSwizzle(1), Swizzle(kY, kW, kY, kW));
  EXPECT_EQ(copy->Next(), reader);

  // The same copy for another reader is shared; a masked copy packs what it reads from x on.
  SCInst* const other = Reader(value, Swizzle(kY, kW, kY, kW));
  other->Operand(1).neg = true;
  EXPECT_EQ(Model().InsertSourceCopy(*other, 1, false), copy);
  EXPECT_EQ(unit.sourceCopies, 1u);
  SCInst* const masked = Reader(value, Swizzle(kY, kW, Swizzle::kUnused, Swizzle::kUnused));
  SCInst* const packed = Model().InsertMaskedSourceCopy(*masked, 1);
  EXPECT_EQ(packed->WrittenChannels(), kChannelsXY);
  EXPECT_EQ(packed->GetSwizzle(1), Swizzle(kY, kW, Swizzle::kUnused, Swizzle::kUnused));
  EXPECT_EQ(masked->GetSwizzle(1), Swizzle::IdentityOn(kChannelsXY));
}

// A pair operation reads its high pair through a copy that moves z and w into x and y, whose readers take x and y:
// the group reshaping keeps a piece split off the copy out of those channels too.
TEST_F(SourceCopiesTest, APairCopyOfTheHighPairIsReadInItsLowChannels) {
  SCInst* const value = Value();
  SCInst* const reader = Reader(value, Swizzle(kZ, kW, kZ, kW), IrOp::DAdd);
  SCInst* const copy = Model().InsertSourceCopy(*reader, 1, false);
  EXPECT_EQ(copy->Opcode(), IrOp::DMov);
  EXPECT_EQ(copy->GetSwizzle(1), Swizzle(kZ, kW, Swizzle::kUnused, Swizzle::kUnused));
  EXPECT_EQ(copy->WrittenChannels(), kChannelsZW);
  EXPECT_EQ(copy->usedChannels, kChannelsXY);
  EXPECT_EQ(copy->Clone()->usedChannels, kChannelsXY);
}

// A masked copy rewrites the copy it is given. When that copy is shared, its other readers must keep their values.
TEST_F(SourceCopiesTest, AMaskedCopyLeavesASharedCopyAlone) {
  SCInst* const value = Value();
  SCInst* const first = Reader(value, kXXXX);
  SCInst* const shared = Model().InsertSourceCopy(*first, 1, false);
  SCInst* const second = Reader(value, Swizzle(Swizzle::kUnused, kX, Swizzle::kUnused, Swizzle::kUnused));
  SCInst* const own = Model().InsertMaskedSourceCopy(*second, 1);
  EXPECT_NE(own, shared);
  EXPECT_EQ(first->GetSrcDef(1), shared);
  EXPECT_EQ(shared->WrittenChannels(), kChannelsX);
  EXPECT_EQ(shared->GetSwizzle(1), Swizzle::IdentityOn(kChannelsX));
  EXPECT_EQ(second->GetSrcDef(1), own);
  EXPECT_EQ(own->WrittenChannels(), ChannelSet::Of(kY));
  EXPECT_EQ(own->GetSrcDef(1), value);
  EXPECT_EQ(own->GetSwizzle(1), Swizzle(Swizzle::kUnused, kX, Swizzle::kUnused, Swizzle::kUnused));
}

// The table gives the first equal entry, or keeps the instruction in its first free entry; a move that reads one
// channel elsewhere is another, and a full table hands the instruction back without keeping it.
TEST_F(SourceCopiesTest, EqualInstructionsShareOneEntryOfTheTable) {
  SCInst* const value = Value();
  const auto move = [&](Swizzle swizzle) {
    SCInst* const inst = SCCreateInst(unit, IrOp::Mov);
    inst->SetDstToOwnTemp();
    inst->numSrcs = 1;
    inst->SetSrcDef(1, value);
    inst->SetSwizzle(1, swizzle);
    return inst;
  };
  std::array<SCInst*, 32> table{};
  SCInst* const first = move(Swizzle(kX, kY, kZ, kW));
  EXPECT_EQ(FindEqualInstruction(table, *first), first);
  EXPECT_EQ(FindEqualInstruction(table, *move(Swizzle(kX, kY, kZ, kW))), first);
  SCInst* const other = move(Swizzle(kX, kY, kZ, Swizzle::kUnused));
  EXPECT_EQ(FindEqualInstruction(table, *other), other);
  EXPECT_EQ(table[1], other);
  SCInst* const negated = move(Swizzle(kX, kY, kZ, kW));
  negated->Operand(1).neg = true;
  EXPECT_EQ(FindEqualInstruction(table, *negated), negated);

  for (SCInst*& entry : table) entry = entry ? entry : first;
  const std::array<SCInst*, 32> full = table;
  SCInst* const unmatched = move(Swizzle(kY, kY, kY, kY));
  unmatched->Operand(1).abs = true;
  EXPECT_EQ(FindEqualInstruction(table, *unmatched), unmatched);
  EXPECT_EQ(table, full);
}

// The shared copy may be one that another source of the same instruction reads: that source keeps its value too.
TEST_F(SourceCopiesTest, AMaskedCopyLeavesACopyThatAnotherSourceReadsAlone) {
  SCInst* const value = Value();
  SCInst* const reader = Reader(value, Swizzle::Identity());
  reader->SetSwizzle(2, Swizzle(kW, kZ, kY, kX));
  reader->Operand(1).neg = reader->Operand(2).neg = true;
  SCInst* const first = Model().InsertMaskedSourceCopy(*reader, 1);
  SCInst* const second = Model().InsertMaskedSourceCopy(*reader, 2);
  // What each source reads of the value, through its copy.
  const auto readOf = [&](u32 k) {
    const SCInst* const copy = reader->GetSrcDef(k);
    EXPECT_EQ(copy->GetSrcDef(1), value) << k;
    EXPECT_TRUE(copy->GetSrcNeg(1)) << k;
    EXPECT_FALSE(reader->GetSrcNeg(k)) << k;
    return ComposeSwizzle(copy->GetSwizzle(1), reader->GetSwizzle(k));
  };
  EXPECT_EQ(reader->GetSrcDef(1), first);
  EXPECT_EQ(reader->GetSrcDef(2), second);
  EXPECT_EQ(readOf(1), Swizzle::Identity());
  EXPECT_EQ(readOf(2), Swizzle(kW, kZ, kY, kX));
}

TEST_F(SourceCopiesTest, SplittingPerChannelChainsThePiecesThroughTheExtraSources) {
  unit.flags.Set(UnitFlag::SsaForm | UnitFlag::KeepsUses);
  SCInst* const value = Value();
  SCInst* const move = SCCreateInst(unit, IrOp::Mov);
  move->SetDstToOwnTemp();
  move->SetSrcDef(1, value);
  move->SetSwizzle(1, Swizzle(kW, kZ, kY, kX));
  Append(move);
  SCInst* const add = Reader(move, Swizzle(kX, kY, kZ, kZ));
  add->mask = kChannelsXYZ;
  SCInst* const first = Model().SplitPerChannel(*add);
  ASSERT_NE(first, nullptr);
  SCInst* const second = first->Next();
  ASSERT_EQ(second->Next(), add);
  EXPECT_EQ(first->WrittenChannels(), kChannelsX);
  EXPECT_EQ(second->WrittenChannels(), ChannelSet::Of(kY));
  EXPECT_EQ(add->WrittenChannels(), ChannelSet::Of(kZ));
  // Each piece keeps what the one before it wrote, and reads through the move.
  EXPECT_FALSE(first->HasExtraSrc());
  EXPECT_EQ(second->GetExtraSrcDef(), first);
  EXPECT_EQ(add->GetExtraSrcDef(), second);
  EXPECT_EQ(add->GetSwizzle(add->numSrcs), Swizzle::Unused());
  EXPECT_EQ(first->GetSrcDef(1), value);
  EXPECT_EQ(first->GetSwizzle(1), Swizzle(kW, Swizzle::kUnused, Swizzle::kUnused, Swizzle::kUnused));
  EXPECT_EQ(add->GetSrcDef(1), value);
  EXPECT_EQ(add->GetSwizzle(1), Swizzle(Swizzle::kUnused, Swizzle::kUnused, kY, Swizzle::kUnused));
  EXPECT_EQ(second->GetSrcDef(2), value);
  EXPECT_EQ(second->GetSwizzle(2), Swizzle(Swizzle::kUnused, kZ, Swizzle::kUnused, Swizzle::kUnused));
}

TEST_F(SourceCopiesTest, ADotProductBecomesFourProductsInPlace) {
  unit.flags.Set(UnitFlag::SsaForm | UnitFlag::KeepsUses);
  SCInst* const a = Value();
  SCInst* const b = Value();
  SCInst* const dot = SCCreateInst(unit, IrOp::Dot3Legacy);
  dot->SetDstToOwnTemp();
  dot->mask = kChannelsX;
  dot->SetSrcDef(1, a);
  dot->SetSrcDef(2, b);
  dot->SetSwizzle(2, Swizzle(kZ, kY, kX, kX));
  dot->Operand(2).neg = true;
  Append(dot);
  Model().ExpandDotProduct(*dot);
  EXPECT_EQ(dot->Opcode(), IrOp::DotPairsLegacy);
  ASSERT_EQ(dot->numSrcs, 8u);
  for (u32 k = 0; k < 3; ++k) {
    EXPECT_EQ(dot->GetSrcDef(2 * k + 1), a);
    EXPECT_EQ(dot->GetSrcDef(2 * k + 2), b);
    EXPECT_TRUE(dot->GetSrcNeg(2 * k + 2));
    EXPECT_EQ(dot->GetSwizzle(2 * k + 2), Swizzle(kZ, kY, kX, kX));
  }
  for (u32 k = 7; k <= 8; ++k) {
    ASSERT_NE(dot->GetSrcDef(k), nullptr);
    EXPECT_TRUE(dot->GetSrcDef(k)->IsLiteral());
  }
  EXPECT_EQ(a->GetUseCount(), 3u);
  EXPECT_EQ(Model().GetReductionWidth(*dot), 2u);  // The zero product does not count.
}

}  // namespace
}  // namespace qor::sc
