#include "compiler/cfg/io_index.h"
#include "compiler/cfg/structure/block_cleanup.h"
#include "compiler/cfg/structure/block_editing.h"
#include "compiler/il/build_unit.h"
#include "compiler/middle/ssa/build_ssa.h"
#include "compiler/target/target.h"
#include "tests/compiler/ir/unit_fixture.h"

namespace qor::sc {
namespace {

using enum IrOp;

class Unit : public UnitFixture {
 protected:
  using UnitFixture::UnitFixture;
  void TearDown() override { EXPECT_EQ(VerifyUnit(unit), "") << PrintUnit(unit); }

  SCInst* Append(IrOp op, DstRef dst, std::initializer_list<SrcRef> srcs) {
    SCInst* const inst = SCCreateInst(unit, op, dst, srcs);
    unit.AppendInst(inst, body);
    return inst;
  }

  SCIlSymbol* Symbol(RegType type, i32 number = 0) { return unit.symbols.GetOrCreate(type, number); }
};

TEST_F(Unit, SplittingAnEdgeKeepsItsPlaceAndRenewsTheOrders) {
  unit.Entry()->AddEdge(unit.Exit());
  EXPECT_EQ(unit.GetDfsOrder().size(), 3u);
  SCBlock* const middle = AddBlock();
  body->SplitEdge(unit.Exit(), middle);
  EXPECT_EQ(unit.Exit()->FindPredIndex(middle), 0);
  EXPECT_TRUE(std::ranges::equal(unit.GetDfsOrder(), std::vector<SCBlock*>{unit.Entry(), body, middle, unit.Exit()}));
}

// Post-dominators are numbered from the exit against the edges; a block from which the exit cannot be reached has no
// number, and the order leaves the forward numbers alone.
TEST_F(Unit, PostDominatorOrderWalksBackFromTheExit) {
  SCBlock* const left = AddBlock();
  SCBlock* const right = AddBlock();
  SCBlock* const stray = AddBlock();
  body->SplitEdge(unit.Exit(), left);
  body->AddEdge(right);
  right->AddEdge(unit.Exit());
  body->AddEdge(stray);
  const std::vector<SCBlock*> expected{unit.Exit(), left, body, unit.Entry(), right};
  const u32 strayNumber = (unit.GetDfsOrder(), stray->dfsNumber);
  EXPECT_TRUE(std::ranges::equal(unit.GetPostDfsOrder(), expected));
  EXPECT_EQ(stray->dfsNumber, strayNumber);

  SCBlock* const late = AddBlock();
  right->SplitEdge(unit.Exit(), late);
  const std::vector<SCBlock*> renewed{unit.Exit(), left, body, unit.Entry(), late, right};
  EXPECT_TRUE(std::ranges::equal(unit.GetPostDfsOrder(), renewed)) << "a new block drops the order";

  body->RemoveEdge(stray);
  body->RemoveEdge(right);
  late->RemoveEdge(unit.Exit());
}

// While the program is translated, the edges into the exit are made at the end.
TEST_F(Unit, BypassingABlockKeepsBothEndsOfTheEdge) {
  for (const bool translated : {false, true}) {
    unit.flags.Set(UnitFlag::Translated, translated);
    SCBlock* const middle = AddBlock();
    body->SplitEdge(unit.Exit(), middle);
    EXPECT_TRUE(middle->RetargetEdge(body, unit.Exit()));
    EXPECT_TRUE(middle->preds.empty() && middle->succs.empty());
    EXPECT_EQ(body->succs.Contains(unit.Exit()), translated);
    EXPECT_EQ(unit.Exit()->preds.Contains(body), translated);
    EXPECT_EQ(VerifyUnit(unit), "");
    if (!translated) body->AddEdge(unit.Exit());
  }
}

TEST_F(Unit, AnIfLeadsToItsThenArmAndItsElseArmInThisOrder) {
  SCIfHeaderBlock* const header = WrapInIf(NewIfTest(unit, Condition::NonZero, unit.NewTempSymbol()), body, body);
  EXPECT_EQ(VerifyUnit(unit), "");
  std::swap(header->succs[0], header->succs[1]);
  EXPECT_NE(VerifyUnit(unit).find("in this order"), std::string::npos);
  std::swap(header->succs[0], header->succs[1]);

  // Selection lays the branches out in the order of the blocks.
  SCBlock* const stray = unit.NewBlock();
  unit.InsertBlockAfter(header, stray);
  EXPECT_NE(VerifyUnit(unit).find("does not follow"), std::string::npos);
  stray->Unlink();
}

// A run of simple blocks becomes one, the instructions in their order; a block that another edge also reaches, or one
// that no edge reaches outside SSA form, stays.
TEST_F(Unit, CleaningUpJoinsARunOfSimpleBlocks) {
  SCInst* const first = Append(Undefined, unit.NewTempSymbol(), {});
  SCBlock* const second = AddBlock();
  body->SplitEdge(unit.Exit(), second);
  SCInst* const next = SCCreateInst(unit, Undefined, unit.NewTempSymbol(), {});
  unit.AppendInst(next, second);
  SCBlock* const orphan = AddBlock();
  SCBlock* const joined = AddBlock();
  second->SplitEdge(unit.Exit(), joined);
  unit.Entry()->AddEdge(joined);

  CleanupBlocks(unit);
  EXPECT_TRUE(second->IsRemoved());
  EXPECT_EQ(next->Block(), body);
  EXPECT_EQ(first->Next(), next);
  EXPECT_FALSE(orphan->IsRemoved());
  EXPECT_FALSE(joined->IsRemoved());
  EXPECT_EQ(body->GetSucc(0), joined);
  orphan->Unlink();
}

// Blocks that no edge reaches go, a chain of them at once, also one laid out against its edges, and so do the edges
// they leave; a footer stays whole while its header does, to close the construct, and so do the entry and the exit.
TEST_F(Unit, OrphanBlocksGoButAFooterStaysWithItsHeader) {
  SCBlock* const second = AddBlock();
  SCBlock* const first = AddBlock();
  first->AddEdge(second);
  second->AddEdge(unit.Exit());
  SCIfHeaderBlock* const header = WrapInIf(NewIfTest(unit, Condition::NonZero, unit.NewTempSymbol()), body, body);
  SCBlock* const footer = header->footer;
  while (!footer->preds.empty()) footer->preds.back()->RemoveEdge(footer);
  ASSERT_FALSE(footer->succs.empty());
  SCBlock* const afterFooter = footer->GetSucc(0);
  const size_t exitPreds = unit.Exit()->preds.size();
  const auto countBlocks = [&] {
    u32 count = 0;
    for ([[maybe_unused]] const SCBlock* const block : unit.Blocks()) ++count;
    return count;
  };
  const u32 removed = unit.removedBlocks, blocks = countBlocks();

  RemoveOrphanBlocks(unit);
  EXPECT_TRUE(first->IsRemoved() && second->IsRemoved()) << PrintUnit(unit);
  EXPECT_EQ(unit.removedBlocks - removed, blocks - countBlocks());
  EXPECT_FALSE(footer->IsRemoved());
  EXPECT_EQ(footer->GetSucc(0), afterFooter);
  EXPECT_FALSE(afterFooter->IsRemoved());
  EXPECT_FALSE(header->IsRemoved());
  EXPECT_FALSE(unit.Entry()->IsRemoved() || unit.Exit()->IsRemoved());
  EXPECT_LT(unit.Exit()->preds.size(), exitPreds);
  EXPECT_FALSE(unit.Exit()->preds.Contains(second));
}

// The exit stays though no edge reaches it any more, as a program that never returns has it.
TEST_F(Unit, AnExitThatNoEdgeReachesStays) {
  body->RemoveEdge(unit.Exit());
  RemoveOrphanBlocks(unit);
  EXPECT_FALSE(unit.Exit()->IsRemoved());
  EXPECT_FALSE(body->IsRemoved());
  body->AddEdge(unit.Exit());
}

// Once no edge reaches its header an if goes whole: its footer, which then closes nothing, and what only the footer
// leads to; the exit keeps no edge from them.
TEST_F(Unit, AnIfThatNoEdgeReachesGoesWithItsFooter) {
  SCIfHeaderBlock* const header = WrapInIf(NewIfTest(unit, Condition::NonZero, unit.NewTempSymbol()), body, body);
  SCBlock* const footer = header->footer;
  SCBlock* const afterFooter = footer->GetSucc(0);
  ASSERT_TRUE(afterFooter && !afterFooter->IsExit()) << PrintUnit(unit);
  SCBlock* const before = header->GetPred(0);
  ASSERT_TRUE(before && !before->IsEntry()) << PrintUnit(unit);
  unit.Entry()->RemoveEdge(before);
  unit.Entry()->AddEdge(unit.Exit());

  RemoveOrphanBlocks(unit);
  EXPECT_TRUE(before->IsRemoved() && header->IsRemoved() && body->IsRemoved()) << PrintUnit(unit);
  EXPECT_TRUE(footer->IsRemoved()) << PrintUnit(unit);
  EXPECT_TRUE(afterFooter->IsRemoved()) << PrintUnit(unit);
  EXPECT_EQ(unit.Exit()->preds.size(), 1u);
  EXPECT_EQ(unit.Exit()->GetPred(0), unit.Entry());
}

// A loop that only its own back edge reaches goes whole, with its body and footers, and what only they lead to, as
// the code behind a return outside every construct does; the values are then numbered over what the entry reaches.
TEST_F(Unit, ALoopThatOnlyItsBackEdgeReachesGoes) {
  SCLoopHeaderBlock* const loop = SCLoopHeaderBlock::NewCounted(unit, nullptr, 0);
  unit.InsertBlockBefore(unit.Exit(), loop);
  SCBlock* const inside = AddBlock();
  unit.InsertBlockBefore(unit.Exit(), loop->footer);
  SCBlock* const out = AddBlock();
  unit.InsertBlockBefore(unit.Exit(), loop->postLoopFooter);
  SCBlock* const after = AddBlock();
  loop->AddEdge(inside);
  inside->AddEdge(loop->footer);
  loop->footer->AddEdge(loop);
  loop->AddEdge(out);
  out->AddEdge(loop->postLoopFooter);
  loop->postLoopFooter->AddEdge(after);
  after->AddEdge(unit.Exit());

  RemoveOrphanBlocks(unit);
  for (const SCBlock* const block : {static_cast<SCBlock*>(loop), inside, static_cast<SCBlock*>(loop->footer), out,
                                     static_cast<SCBlock*>(loop->postLoopFooter), after}) {
    EXPECT_TRUE(block->IsRemoved()) << block->Id() << PrintUnit(unit);
  }
  EXPECT_EQ(unit.Exit()->preds.size(), 1u);
  EXPECT_EQ(unit.Exit()->GetPred(0), body);
  BuildSsaAndNumberValues(unit);
}

// A write of the kill or texture-kill state marks its block where it writes the state's symbol; one made straight to
// the register marks nothing.
TEST(UnitBlockFlags, OnlyAWriteOfAKillSymbolMarksItsBlock) {
  struct Case {
    RegType type;
    BlockFlag flag;
    bool isSymbol;
  };
  for (const auto& [type, flag, isSymbol] :
       {Case{RegType::Kill, BlockFlag::HasKill, true}, Case{RegType::Kill, BlockFlag::HasKill, false},
        Case{RegType::Txk, BlockFlag::WritesTxk, true}, Case{RegType::Txk, BlockFlag::WritesTxk, false}}) {
    test::TestCompiler compiler(14, SCStage::Pixel);
    CreateShaderUnit(compiler);
    SCShaderUnit& unit = *compiler->shader.unit;
    SCBlock* const body = unit.NewBlock();
    unit.InsertBlockBefore(unit.Exit(), body);
    unit.Entry()->AddEdge(body);
    body->AddEdge(unit.Exit());
    SCInst* const write = SCCreateInst(unit, Mov, unit.symbols.GetOrCreate(type, 0), {IntLiteral(1)});
    if (!isSymbol) write->SetDstReg(type, 0);
    body->AppendInst(write);
    BuildSsaAndNumberValues(unit);
    EXPECT_EQ(write->Block()->flags.Has(flag), isSymbol) << int(type) << " " << isSymbol << PrintUnit(unit);
  }
}

// An if footer that runs straight into another if gets one simple block, which also stands before the second header.
TEST_F(Unit, CleaningUpPutsOneSimpleBlockBetweenTwoIfs) {
  SCBlock* const second = AddBlock();
  body->SplitEdge(unit.Exit(), second);
  SCIfHeaderBlock* const one = WrapInIf(NewIfTest(unit, Condition::NonZero, unit.NewTempSymbol()), body, body);
  SCIfHeaderBlock* const two = WrapInIf(NewIfTest(unit, Condition::NonZero, unit.NewTempSymbol()), second, second);
  // The ifs come padded: take the blocks between them away.
  for (SCBlock* pad = one->footer->Next(); pad != two; pad = one->footer->Next()) {
    ASSERT_TRUE(pad->IsSimple() && !pad->HasBodyInsts()) << PrintUnit(unit);
    pad->RetargetEdge(one->footer, pad->GetSucc(0));
    pad->Unlink();
  }
  ASSERT_EQ(VerifyUnit(unit), "");

  CleanupBlocks(unit);
  SCBlock* const between = one->footer->Next();
  EXPECT_TRUE(between->IsSimple()) << PrintUnit(unit);
  EXPECT_EQ(between->Next(), two);
  EXPECT_EQ(one->footer->GetSucc(0), between);
  EXPECT_EQ(two->preds.size(), 1u);
  EXPECT_EQ(two->preds[0], between);
}

// Entering a deeper construct costs two entries of the stack, an if footer one; no depth is above 24.
TEST_F(Unit, ControlFlowStackDepthGrowsWithTheNestingAndIsCapped) {
  unit.Entry()->RemoveEdge(body);
  body->RemoveEdge(unit.Exit());
  std::vector<SCBlock*> chain{unit.Entry()};
  const auto add = [&](SCBlock* block, u32 level) {
    unit.InsertBlockBefore(unit.Exit(), block);
    block->nestingLevel = level;
    chain.back()->AddEdge(block);
    chain.push_back(block);
  };
  add(unit.NewBlock<SCIfFooterBlock>(nullptr), 1);
  add(unit.NewBlock<SCIfFooterBlock>(nullptr), 1);
  for (u32 level = 2; level < 12; ++level) add(unit.NewBlock(), level);
  chain.back()->AddEdge(unit.Exit());
  chain.push_back(unit.Exit());

  unit.ComputeCfStackDepth();
  std::vector<u32> depths;
  for (const SCBlock* const block : chain) depths.push_back(block->cfStackDepth);
  EXPECT_EQ(depths, (std::vector<u32>{4, 6, 7, 9, 11, 13, 15, 17, 19, 21, 23, 24, 24, 24}));
  EXPECT_EQ(body->cfStackDepth, 0u);

  const std::span<SCBlock* const> order = unit.GetBlocksByCfDepth();
  EXPECT_EQ(std::vector(order.begin(), order.begin() + 4), (std::vector{unit.Exit(), chain[12], chain[11], chain[10]}));
  EXPECT_EQ(order.back(), body);
}

// A block that got depth 0, below a run of ifs at the bottom of the stack, takes its depth again from the next block
// that reaches it; an absent successor is passed over. The headers are bare, which the fixture's verifier would refuse.
TEST(CfStackDepth, ABlockOfDepthZeroTakesItsDepthFromALaterPredecessor) {
  test::TestCompiler compiler;
  CreateShaderUnit(compiler);
  SCShaderUnit& unit = *compiler->shader.unit;
  const auto addBlock = [&](SCBlock* block) {
    unit.InsertBlockBefore(unit.Exit(), block);
    return block;
  };
  SCBlock* const join = addBlock(unit.NewBlock());
  SCBlock* previous = unit.Entry();
  std::vector<SCBlock*> headers;
  for (u32 i = 0; i < 5; ++i) {
    SCBlock* const header = unit.NewBlock<SCIfHeaderBlock>(BlockKind::IfHeader);
    unit.InsertBlockBefore(join, header);
    previous->AddEdge(header);
    headers.push_back(previous = header);
  }
  previous->AddEdge(join);
  previous = unit.Entry();
  for (u32 i = 0; i < 7; ++i) {
    SCBlock* const step = addBlock(unit.NewBlock());
    previous->AddEdge(step);
    previous = step;
  }
  previous->AddEdge(join);
  join->AddEdge(unit.Exit());
  // An edge vector may hold an entry that is no longer there, which the walk passes over.
  unit.Entry()->succs.push_back(nullptr);

  unit.ComputeCfStackDepth();
  std::vector<u32> depths;
  for (const SCBlock* const header : headers) depths.push_back(header->cfStackDepth);
  EXPECT_EQ(depths, (std::vector<u32>{4, 3, 2, 1, 0}));
  EXPECT_EQ(join->cfStackDepth, 4u);
  EXPECT_EQ(unit.Exit()->cfStackDepth, 4u);
}

// The walks back to a header go over whole constructs and through loops, and stop at a function's entry. The
// blocks are bare, which the fixture's verifier would refuse.
TEST(BlockWalks, FindTheIfTheJumpTableAndTheSubroutineAroundABlock) {
  test::TestCompiler compiler;
  CreateShaderUnit(compiler);
  SCShaderUnit& unit = *compiler->shader.unit;
  SCBlock* previous = unit.Entry();
  const auto chain = [&](SCBlock* block, SCBlock* from) {
    unit.InsertBlockBefore(unit.Exit(), block);
    from->AddEdge(block);
    previous = block;
    return block;
  };
  // entry; if { then } else { loop { body } after-loop; table { case 0 | case 1 } } after-if
  SCBlock* const before = chain(unit.NewBlock(), previous);
  auto* const header = unit.NewBlock<SCIfHeaderBlock>(BlockKind::IfHeader);
  chain(header, before);
  header->thenBlock = chain(unit.NewBlock(), header);
  header->footer = unit.NewBlock<SCIfFooterBlock>(header);
  header->elseBlock = chain(unit.NewBlock(), header);
  auto* const loop = unit.NewBlock<SCLoopHeaderBlock>();
  chain(loop, header->elseBlock);
  SCBlock* const body = chain(unit.NewBlock(), loop);
  loop->footer = unit.NewBlock<SCLoopFooterBlock>(BlockKind::LoopFooter, loop);
  chain(loop->footer, body);
  loop->postLoopFooter = unit.NewBlock<SCLoopFooterBlock>(BlockKind::PostLoopFooter, loop);
  chain(loop->postLoopFooter, loop->footer);
  SCBlock* const afterLoop = chain(unit.NewBlock(), loop->postLoopFooter);
  auto* const table = unit.NewBlock<SCJumpTableBlock>(nullptr);
  chain(table, afterLoop);
  SCBlock* const case0 = chain(unit.NewBlock(), table);
  SCBlock* const case1 = chain(unit.NewBlock(), table);
  SCBlock* const inCase1 = chain(unit.NewBlock(), case1);
  table->footer = unit.NewBlock<SCJumpTableFooterBlock>(table);
  chain(table->footer, inCase1);
  chain(header->footer, table->footer);
  SCBlock* const afterIf = chain(unit.NewBlock(), header->footer);
  auto* const subroutine = unit.NewBlock<SCSubrEntryBlock>(0u);
  unit.InsertBlockBefore(unit.Exit(), subroutine);
  SCBlock* const inSubroutine = chain(unit.NewBlock(), subroutine);

  struct Case {
    SCBlock* block;
    SCBlock* controllingIf;
    bool viaThen;
    SCBlock* table;
    i32 caseIndex;
    SCBlock* subroutine = nullptr;
  };
  for (const Case& c : std::initializer_list<Case>{
           {header->thenBlock, header, true, nullptr, -1},
           {header->elseBlock, header, false, nullptr, -1},
           {loop, header, false, nullptr, -1},
           {body, header, false, nullptr, -1},
           {loop->footer, header, false, nullptr, -1},
           {loop->postLoopFooter, header, false, nullptr, -1},
           {afterLoop, header, false, nullptr, -1},
           {table, header, false, nullptr, -1},
           {case0, header, false, table, 0},
           {inCase1, header, false, table, 1},
           {table->footer, header, false, nullptr, -1},
           {header, nullptr, false, nullptr, -1},
           {header->footer, nullptr, false, nullptr, -1},
           {afterIf, nullptr, false, nullptr, -1},
           {unit.Entry(), nullptr, false, nullptr, -1},
           {subroutine, nullptr, false, nullptr, -1},
           {inSubroutine, nullptr, false, nullptr, -1, subroutine},
       }) {
    bool viaThen = !c.viaThen;
    i32 caseIndex = 7;
    EXPECT_EQ(c.block->FindControllingIfHeader(&viaThen), c.controllingIf) << c.block->Id();
    EXPECT_EQ(viaThen, c.viaThen) << c.block->Id();
    EXPECT_EQ(c.block->FindControllingJumpTable(&caseIndex), c.table) << c.block->Id();
    EXPECT_EQ(caseIndex, c.caseIndex) << c.block->Id();
    EXPECT_EQ(c.block->FindEnclosingSubroutineEntry(), c.subroutine) << c.block->Id();
  }
}

// Each block adds all its instructions, markers included, to the entry of its function.
TEST_F(Unit, InstructionCountsAddUpByFunction) {
  auto* const subroutine = unit.NewBlock<SCSubrEntryBlock>(1);
  SCBlock* const inSubroutine = AddBlock();
  subroutine->exit = unit.NewBlock<SCSubrExitBlock>(subroutine);
  unit.InsertBlockBefore(inSubroutine, subroutine);
  unit.InsertBlockAfter(inSubroutine, subroutine->exit);
  subroutine->AddEdge(inSubroutine);
  inSubroutine->AddEdge(subroutine->exit);
  Append(Mov, Symbol(RegType::Temp, -1), {IntLiteral(1)});
  for (SCBlock* const block : unit.Blocks()) {
    const bool inFunction = block == subroutine || block == inSubroutine || block == subroutine->exit;
    block->functionEntry = inFunction ? static_cast<SCBlock*>(subroutine) : unit.Entry();
  }
  unit.SumFunctionInstCounts();
  EXPECT_EQ(unit.Entry()->GetInstCount(), unit.Entry()->CountInsts() + body->CountInsts() + 2);
  EXPECT_EQ(subroutine->GetInstCount(), 6u);
  EXPECT_EQ(body->GetInstCount(), 0u);
}

// The set finds a member by its id, and an instruction newer than every member joins it without a look-up.
TEST_F(Unit, TheInstructionSetHoldsEachInstructionOnceByItsId) {
  SCInst* const older = Append(Mov, Symbol(RegType::Temp, -1), {IntLiteral(1)});
  SCInst* const newer = Append(Mov, Symbol(RegType::Temp, -2), {IntLiteral(2)});
  const u32 members = unit.Roots().size();
  EXPECT_EQ(unit.FindOrAddInst(newer), newer);
  EXPECT_EQ(unit.LargestInstIdInSet(), newer->Id());
  EXPECT_EQ(unit.FindOrAddInst(older), older);
  EXPECT_EQ(unit.FindOrAddInst(newer), newer);
  EXPECT_EQ(unit.LargestInstIdInSet(), newer->Id()) << "an older id leaves the mark alone";
  EXPECT_EQ(unit.Roots().size(), members + 2);
  EXPECT_TRUE(older->Has(InstFlag::Root));

  unit.EraseInstFromSet(older);
  unit.EraseInstFromSet(older);
  EXPECT_FALSE(older->Has(InstFlag::Root));
  EXPECT_EQ(unit.Roots().size(), members + 1);
  EXPECT_EQ(unit.FindOrAddInst(older), older) << "an erased member can come back";
  EXPECT_EQ(unit.Roots().size(), members + 2);

  unit.AddToMarkedList(newer);
  unit.AddToMarkedList(older);
  unit.AddToMarkedList(newer);
  EXPECT_EQ(std::vector(unit.MarkedInsts().begin(), unit.MarkedInsts().end()), (std::vector{newer, older}));
}

// The order by depth is kept until a block is added or the depths are computed again.
TEST_F(Unit, TheOrderByDepthIsKeptUntilTheBlocksOrTheirDepthsChange) {
  unit.ComputeCfStackDepth();
  const std::span<SCBlock* const> first = unit.GetBlocksByCfDepth();
  EXPECT_EQ(unit.GetBlocksByCfDepth().data(), first.data());
  SCBlock* const late = AddBlock();
  body->SplitEdge(unit.Exit(), late);
  EXPECT_EQ(unit.GetBlocksByCfDepth().size(), first.size() + 1);
  const std::span<SCBlock* const> second = unit.GetBlocksByCfDepth();
  unit.ComputeCfStackDepth();
  EXPECT_NE(unit.GetBlocksByCfDepth().data(), second.data());
  EXPECT_EQ(unit.GetBlocksByCfDepth().front(), unit.Exit()) << "the last of the deepest comes first";
}

// Once released, sources name no symbol and the table knows none: a register asked for again is a new symbol.
TEST_F(Unit, ReleasingTheSymbolsEmptiesTheTable) {
  SCIlSymbol* const temp = Symbol(RegType::Temp, -1);
  SCInst* const move = Append(Mov, Symbol(RegType::Temp, -2), {{temp, kXXXX}});
  unit.ReleaseIlSymbols();
  EXPECT_TRUE(unit.Has(UnitFlag::SymbolsReleased));
  EXPECT_EQ(move->GetOperandSymbol(1), nullptr);
  EXPECT_EQ(move->GetSrcType(1), RegType::UnsetSource);
  EXPECT_EQ(unit.symbols.Find(RegType::Temp, -1), nullptr);
  EXPECT_EQ(unit.symbols.All()[temp->Id()], nullptr);
  SCIlSymbol* const again = Symbol(RegType::Temp, -1);
  EXPECT_NE(again, temp);
  EXPECT_EQ(unit.symbols.All()[again->Id()], again);
}

// An edge is added once; an instruction appended to the entry takes no source line, and one placed after the phis goes
// behind the last of them, or first into a block that has none.
TEST_F(Unit, BlocksKeepTheirEdgesAndPlaceTheirInstructions) {
  EXPECT_EQ(unit.Entry()->AddEdge(body), 0u);
  EXPECT_EQ(body->preds.size(), 1u);
  EXPECT_EQ(body->FindSimpleOrEntryPred(), unit.Entry());
  auto* const footer = unit.NewBlock<SCIfFooterBlock>(nullptr);
  unit.InsertBlockAfter(body, footer);
  body->MoveSuccEdge(unit.Exit(), footer);
  footer->AddEdge(unit.Exit());
  EXPECT_EQ(unit.Exit()->FindSimpleOrEntryPred(), nullptr) << "its only predecessor is an if footer";

  unit.currentPosition = {.line = 7, .column = 2};
  SCInst* const declared = SCCreateInst(unit, Mov, Symbol(RegType::Temp, -2), {IntLiteral(0)});
  unit.Entry()->AppendInst(declared);
  EXPECT_EQ(declared->position.line, SourcePosition::kUnknownLine);
  SCInst* const phi = SCCreateInst(unit, Phi, Symbol(RegType::Temp, -3), {});
  footer->AppendInst(phi);
  EXPECT_EQ(phi->position.line, 7);
  SCInst* const first = SCCreateInst(unit, Mov, Symbol(RegType::Temp, -4), {IntLiteral(0)});
  footer->InsertAfterPhis(first);
  SCInst* const second = SCCreateInst(unit, Mov, Symbol(RegType::Temp, -5), {IntLiteral(0)});
  footer->InsertAfterPhis(second);
  EXPECT_EQ(phi->Next(), second);
  EXPECT_EQ(second->Next(), first);
  // Behind the phis, an instruction goes before the first that is live.
  second->Clear(InstFlag::Live);
  SCInst* const third = SCCreateInst(unit, Mov, Symbol(RegType::Temp, -7), {IntLiteral(0)});
  footer->InsertAfterPhis(third);
  EXPECT_EQ(third->Next(), first);
  // Without phis it opens the block, and takes no line from the instruction behind it.
  SCInst* const lined = SCCreateInst(unit, Mov, Symbol(RegType::Temp, -8), {IntLiteral(0)});
  body->AppendInst(lined);
  SCInst* const plain = SCCreateInst(unit, Mov, Symbol(RegType::Temp, -6), {IntLiteral(0)});
  body->InsertAfterPhis(plain);
  EXPECT_EQ(body->BeginMarker()->Next(), plain);
  EXPECT_EQ(plain->position.line, SourcePosition::kUnknownLine);
  // The block's questions are about the instructions that are live.
  const u32 ordered = body->CountOrderedInsts();
  lined->Clear(InstFlag::Live);
  EXPECT_EQ(body->CountOrderedInsts(), ordered - 1);
  // Until a pass takes them out, which this one leaves to the fixture.
  lined->Set(InstFlag::Live);
  second->Set(InstFlag::Live);

  // A jump out of a loop stands for the line that makes it, until the program is translated.
  auto* const jump = unit.NewBlock<SCLoopJumpBlock>(BlockKind::Break, nullptr);
  EXPECT_EQ(jump->BeginMarker()->position.line, 7);
  unit.flags.Set(UnitFlag::Translated);
  auto* const late = unit.NewBlock<SCLoopJumpBlock>(BlockKind::Continue, nullptr);
  EXPECT_EQ(late->BeginMarker()->position.line, SourcePosition::kUnknownLine);
}

// The one-sided removals leave the other end to the caller: an index past the end and a block that is no successor
// remove nothing.
TEST_F(Unit, OneSidedRemovalsChangeOneEndOfAnEdge) {
  SCBlock* const other = AddBlock();
  other->AddEdge(unit.Exit());
  unit.Exit()->RemovePredAt(2);
  ASSERT_EQ(unit.Exit()->preds.size(), 2u);
  unit.Exit()->RemovePredAt(0);
  EXPECT_EQ(unit.Exit()->preds.front(), other);
  EXPECT_EQ(body->succs.front(), unit.Exit()) << "the predecessor keeps its successor";
  body->RemoveSuccOnly(other);
  body->RemoveSuccOnly(unit.Exit());
  EXPECT_TRUE(body->succs.empty());
  body->AddEdge(unit.Exit());
  EXPECT_EQ(unit.Exit()->FindPredIndex(body), 1);
}

// A loop whose control reads the declaration of a spill slot, which has a literal's form, has no constant control and
// takes its start and step from its own values.
TEST_F(Unit, OnlyALiteralGivesALoopItsValues) {
  SCLoopHeaderBlock* const loop = SCLoopHeaderBlock::NewRepeat(unit, nullptr, 5);
  loop->usesLoopCounter = true;
  loop->isRepeat = false;
  loop->valueKind = LoopValueKind::Integer;
  loop->storedStart = 3;
  loop->storedStep = 2;
  SCInst* const slot = SCCreateInst(unit, IrOp::Literal, Symbol(RegType::SpillSlot, 0), {});
  for (const u32 c : {kX, kY, kZ}) slot->Literal().Set(c, IntLiteral(7));
  unit.Entry()->AppendInst(slot);
  unit.flags.Set(UnitFlag::SsaForm);
  loop->control->SetSrcDef(1, slot);
  EXPECT_FALSE(loop->HasConstantControl());
  EXPECT_EQ(loop->GetStart(), 3);
  EXPECT_EQ(loop->GetStep(), 2);
}

// A loop's start and step come from its control literal when that has them, else from the loop's own values, which a
// copy of the header does not know.
TEST_F(Unit, LoopHeadersAnswerTheirCountStartAndStep) {
  SCLoopHeaderBlock* const five = SCLoopHeaderBlock::NewRepeat(unit, nullptr, 5);
  EXPECT_TRUE(five->HasConstantControl());
  EXPECT_EQ(five->GetCount(), 5);
  EXPECT_EQ(five->GetStart(), 0);
  EXPECT_EQ(five->GetStep(), 1);
  five->valueKind = LoopValueKind::Float;
  five->storedStart = FloatBits(2.75f);
  five->storedStep = FloatBits(-1.5f);
  EXPECT_EQ(five->GetStart(), 2);
  EXPECT_EQ(five->GetStep(), -1);
  five->valueKind = LoopValueKind::Unknown;
  EXPECT_EQ(five->GetStart(), -1);
  five->valueKind = LoopValueKind::Float;
  five->breakCount = 2;
  const auto* const copy = five->Clone()->As<SCLoopHeaderBlock>();
  EXPECT_TRUE(copy->isRepeat);
  EXPECT_EQ(copy->breakCount, 2);
  EXPECT_EQ(copy->GetStart(), i32(SCLoopHeaderBlock::kUnknownCounterValue));
  EXPECT_EQ(copy->GetStep(), i32(SCLoopHeaderBlock::kUnknownCounterValue));
  EXPECT_TRUE(copy->flags.Has(BlockFlag::LoopCopy));

  EXPECT_FALSE(SCLoopHeaderBlock::NewEndless(unit, nullptr)->HasConstantControl());

  // A count that some live literal of the integer constants already holds is taken from it.
  SCLoopHeaderBlock* const seven = SCLoopHeaderBlock::NewRepeat(unit, nullptr, 7);
  ASSERT_TRUE(seven->SetCount(5));
  EXPECT_EQ(seven->control->GetOperandSymbol(1), five->control->GetOperandSymbol(1));
  EXPECT_EQ(seven->GetCount(), 5);
  ASSERT_TRUE(seven->SetCount(3));
  EXPECT_EQ(seven->GetCount(), 3);
  EXPECT_NE(seven->control->GetOperandSymbol(1), five->control->GetOperandSymbol(1));
  SCLoopHeaderBlock* const nine = SCLoopHeaderBlock::NewRepeat(unit, nullptr, 9);
  five->control->GetOperandSymbol(1)->GetFirstDef()->Clear(InstFlag::Live);
  ASSERT_TRUE(nine->SetCount(5));
  EXPECT_NE(nine->control->GetOperandSymbol(1), five->control->GetOperandSymbol(1)) << "that literal is gone";
  EXPECT_EQ(nine->GetCount(), 5);
  five->control->GetOperandSymbol(1)->GetFirstDef()->Set(InstFlag::Live);
}

// A copy of a header keeps what the if is, and none of what the program hinted or the switch that it was a case of.
TEST_F(Unit, CopiesOfBlocksKeepTheirKindsOwnFields) {
  auto* const header = unit.NewBlock<SCIfHeaderBlock>(SCCreateInst(unit, IfTest), nullptr);
  header->isLeaf = false;
  header->knownOutcome = BranchOutcome::SecondSuccessor;
  header->flattenHint = header->branchHint = header->isCase = true;
  header->previousCase = header;
  const auto* const ifCopy = header->Clone()->As<SCIfHeaderBlock>();
  ASSERT_NE(ifCopy, nullptr);
  EXPECT_FALSE(ifCopy->isLeaf);
  EXPECT_TRUE(ifCopy->isOutermost);
  EXPECT_EQ(ifCopy->knownOutcome, BranchOutcome::SecondSuccessor);
  EXPECT_FALSE(ifCopy->flattenHint || ifCopy->branchHint || ifCopy->isCase);
  EXPECT_EQ(ifCopy->previousCase, nullptr);

  auto* const call = unit.NewBlock<SCCallBlock>(4);
  auto* const callee = unit.NewBlock<SCSubrEntryBlock>(4);
  call->callee = callee;
  call->callLevel = 3;
  const auto* const callCopy = call->Clone()->As<SCCallBlock>();
  ASSERT_NE(callCopy, nullptr);
  EXPECT_EQ(callCopy->label, 4u);
  EXPECT_EQ(callCopy->callee, callee);
  EXPECT_EQ(callCopy->callLevel, 1u) << "inlining raises the level of the calls that it moves, not of copies";
  EXPECT_EQ(unit.Entry()->Clone()->Kind(), BlockKind::Simple);
}

// Without an else-block the else tail of an if is its header; an arm's tail steps over whole constructs.
TEST_F(Unit, IfHeadersFindTheTailsOfTheirArms) {
  auto* const header = unit.NewBlock<SCIfHeaderBlock>(SCCreateInst(unit, IfTest), nullptr);
  EXPECT_EQ(header->GetElseTail(), header);
  auto* const inner = unit.NewBlock<SCIfHeaderBlock>(SCCreateInst(unit, IfTest), nullptr);
  SCBlock* const last = unit.NewBlock();
  header->thenBlock->AddEdge(inner);
  inner->footer->AddEdge(last);
  last->AddEdge(header->footer);
  EXPECT_EQ(header->GetThenTail(), header->footer);
  header->elseBlock = unit.NewBlock();
  header->AddEdge(header->elseBlock);
  header->elseBlock->AddEdge(header->footer);
  EXPECT_EQ(header->GetElseTail(), header->footer);
  EXPECT_FALSE(header->IsDiamond()) << "the then arm is more than one block";

  auto* const diamond = unit.NewBlock<SCIfHeaderBlock>(SCCreateInst(unit, IfTest), nullptr);
  diamond->elseBlock = unit.NewBlock();
  diamond->AddEdge(diamond->elseBlock);
  for (SCBlock* const arm : {diamond->thenBlock, diamond->elseBlock}) arm->AddEdge(diamond->footer);
  EXPECT_TRUE(diamond->IsDiamond());
  EXPECT_EQ(diamond->GetGuardedJump(), nullptr);

  // A write of memory in an arm counts while it is live.
  EXPECT_FALSE(diamond->HasSpecialTypeWrite());
  SCInst* const store = SCCreateInst(unit, IrOp::StoreArray);
  store->SetOperandReg(0, RegType::Global, 0);
  store->SetSrcDef(1, AddValue());
  diamond->elseBlock->AppendInst(store);
  EXPECT_TRUE(diamond->HasSpecialTypeWrite());
  store->Clear(InstFlag::Live);
  EXPECT_FALSE(diamond->HasSpecialTypeWrite());
}

// The low four bits of the declared value are a usage, the next four its index.
TEST_F(Unit, ParametersDeclaredByUsageTakeTheirPlaceOrFailTheCompile) {
  unit.io.mode = IoDeclMode::ByUsage;
  SCInst* const input = Append(PixelInput, unit.NewTempSymbol(), {});
  const auto indexOf = [&](u16 declared) {
    input->Io().channels[kX].index = declared;
    return GetFirstEnabledComponentValue(input);
  };
  EXPECT_EQ(indexOf(0x35), 3u);
  EXPECT_EQ(indexOf(0x30), 3 + 2 * (3 + 7 + 13));
  EXPECT_EQ(indexOf(0x2D), 2 + 2 * (13 + 7 + 13));
  for (const u16 declared : {0x0E, 0x1F}) {
    EXPECT_EQ(compiler->Try([&] { indexOf(declared); }), SCError::InvalidShader) << declared;
  }
}

TEST_F(Unit, ThreadIdsAreDefinedOnce) {
  unit.compute.groupSize = {8, 4, 1};
  for (const RegType type :
       {RegType::ThreadIdInGroup, RegType::FlatThreadIdInGroup, RegType::GroupId, RegType::DispatchThreadId}) {
    const SCIlSymbol* const value = Append(Mov, unit.NewTempSymbol(), {Symbol(type)})->GetOperandSymbol(1);
    EXPECT_NE(value->GetFirstDef(), nullptr) << InfoOf(type).name;
    const u32 count = unit.Entry()->CountInsts();
    Append(Mov, unit.NewTempSymbol(), {Symbol(type)});
    EXPECT_EQ(unit.Entry()->CountInsts(), count);
  }
}

TEST_F(Unit, OnlyArraysWithConstantIndicesBecomeTemporaries) {
  SCIlSymbol *const value = unit.NewTempSymbol(), *const fixed = Symbol(RegType::Array, 0),
                    *const indexed = Symbol(RegType::Array, 1);
  unit.arrays.At(0).size = 8;
  unit.arrays.At(1).size = 8;
  Append(StoreArray, fixed, {value, IntLiteral(3)});
  Append(LoadArray, value, {fixed, IntLiteral(3)});
  Append(LoadArray, value, {fixed, IntLiteral(4)});
  Append(StoreArray, indexed, {value, IntLiteral(3)});
  Append(LoadArray, value, {indexed, value});
  unit.PromoteArrays();

  std::vector<SCInst*> insts;
  std::vector<IrOp> ops;
  for (SCInst* const inst : body->Insts()) {
    insts.push_back(inst);
    ops.push_back(inst->Opcode());
  }
  ASSERT_EQ(ops, (std::vector{Mov, Mov, Mov, StoreArray, LoadArray}));
  EXPECT_EQ(insts[1]->GetOperandSymbol(1), insts[0]->GetDstSymbol());
  EXPECT_NE(insts[2]->GetOperandSymbol(1), insts[0]->GetDstSymbol());
  EXPECT_EQ(unit.arrays[0].size, 0u);
}

// A value that the client knows overwrites its component of what a load of the buffer at its vector gives, and keeps
// the others as the load gave them; other buffers, other vectors, loads that do not write the component, addresses
// whose channels name different components of the declaration and addresses that negate the declared number keep what
// they load.
TEST_F(Unit, KnownConstantsOverwriteTheComponentThatTheyGive) {
  constexpr u32 kKnown = 77;
  const SCConstantValue values[] = {{.slot = 2, .vector = 5, .component = kZ, .value = kKnown}};
  compiler.input.constantValues = values;
  SCIlSymbol* const buffer = Symbol(RegType::ConstBuffer, 2);
  struct Case {
    SCIlSymbol* buffer;
    u32 vector;
    ChannelMask written;
    bool isKnown;
    Swizzle address = Swizzle::Replicate(kX);
    bool isNegated = false;
  };
  const Case cases[] = {
      {buffer, 5, kAllChannels, true},
      {buffer, 6, kAllChannels, false},
      {Symbol(RegType::ConstBuffer, 3), 5, kAllChannels, false},
      {buffer, 5, ChannelMask::Of(kX, kY), false},
      {buffer, 5, kAllChannels, true, {Swizzle::kUnused, kX, Swizzle::kUnused, kX}},
      {buffer, 5, kAllChannels, false, {kX, kY, Swizzle::kUnused, Swizzle::kUnused}},
      {buffer, 5, kAllChannels, false, Swizzle::Replicate(kX), true},
  };
  std::vector<SCInst*> loads;
  for (const Case& c : cases) {
    loads.push_back(Append(LoadConstant, {unit.NewTempSymbol(), c.written}, {c.buffer, IntLiteral(c.vector)}));
    loads.back()->SetSwizzle(2, c.address);
    loads.back()->Operand(2).neg = c.isNegated;
  }
  unit.ApplyResourceValueList();

  for (u32 i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    const SCInst* const next = loads[i]->Next();
    const bool isMove = next && next->Is(Mov) && next->GetDstSymbol() == loads[i]->GetDstSymbol();
    ASSERT_EQ(isMove, cases[i].isKnown);
    if (!isMove) continue;
    EXPECT_EQ(next->mask, ChannelMask::Of(kZ));
    const SCInst* const literal = next->GetOperandSymbol(1)->GetFirstDef();
    EXPECT_EQ(literal->Literal().components[next->GetSwizzle(1)[kZ]].value, kKnown);
    ASSERT_TRUE(next->HasExtraSrc());
    EXPECT_EQ(next->GetOperandSymbol(next->numSrcs), loads[i]->GetDstSymbol());
  }
}

// Eighty vectors would take more registers than the file has: they stay in memory, and a small array still moves.
TEST_F(Unit, ArraysTooLargeForTheRegistersStayInMemory) {
  SCIlSymbol *const value = unit.NewTempSymbol(), *const large = Symbol(RegType::Array, 0),
                    *const small = Symbol(RegType::Array, 1);
  unit.arrays.At(0).size = 80;
  unit.arrays.At(1).size = 2;
  Append(StoreArray, large, {value, IntLiteral(3)});
  Append(StoreArray, small, {value, IntLiteral(1)});
  Append(LoadArray, value, {large, IntLiteral(3)});
  Append(LoadArray, value, {small, IntLiteral(1)});
  unit.PromoteArrays();

  std::vector<IrOp> ops;
  for (SCInst* const inst : body->Insts()) ops.push_back(inst->Opcode());
  EXPECT_EQ(ops, (std::vector{StoreArray, Mov, LoadArray, Mov}));
  EXPECT_EQ(unit.arrays[0].size, 80u);
  EXPECT_EQ(unit.arrays[1].size, 0u);
}

// Sources named by register are bound to their symbols as the instruction joins its block: each read of the sprite
// coordinate becomes an input of its own, and a constant register read through an address (a negative number) is a
// symbol like any other, not a declared literal.
TEST_F(Unit, SourcesNamedByRegisterAreBoundToTheirSymbols) {
  SCInst* const sum = SCCreateInst(unit, FAdd);
  sum->SetDst(unit.NewTempSymbol(), kAllChannels);
  sum->SetOperandReg(1, RegType::Sprite, 0);
  sum->SetOperandReg(2, RegType::Sprite, 0);
  unit.AppendInst(sum, body);
  SCIlSymbol* const first = sum->GetOperandSymbol(1);
  SCIlSymbol* const second = sum->GetOperandSymbol(2);
  ASSERT_TRUE(first && second);
  EXPECT_NE(first, second);
  EXPECT_EQ(first->Type(), RegType::Sprite);
  EXPECT_EQ(second->Type(), RegType::Sprite);
  EXPECT_EQ(first->Users().size(), 1u);
  EXPECT_EQ(second->Users().size(), 1u);

  SCInst* const move = SCCreateInst(unit, Mov);
  move->SetDst(unit.NewTempSymbol(), kAllChannels);
  move->SetOperandReg(1, RegType::Literal, -2);
  ASSERT_EQ(compiler->Try([&] { unit.AppendInst(move, body); }), SCError::None) << compiler->LastFailure();
  EXPECT_EQ(move->GetOperandSymbol(1), unit.symbols.Find(RegType::Literal, -2));
  EXPECT_EQ(move->GetOperandSymbol(1)->Users().size(), 1u);
}

TEST_F(Unit, BadOperandsAndFullTablesFailTheCompile) {
  EXPECT_EQ(compiler->Try([&] { Append(Mov, unit.NewTempSymbol(), {Symbol(RegType::Literal, 5)}); }),
            SCError::UndefinedLiteral);
  EXPECT_NE(compiler->Try([&] {
    for (i32 i = 0; i <= SCConstRegisterCursor::kEnd; ++i) unit.Target().AllocateConstRegister();
  }),
            SCError::None);
  EXPECT_EQ(QorilStageRegTypeMap::Of(compiler->Stage()).Map(il::RegType(200)), std::nullopt);
}

// The program's constant registers are bounded by the register files; the integer and boolean literals that the
// compiler makes for itself (loop counts) take the numbers that the target hands out, up to its last.
TEST_F(Unit, ConstantRegistersPastTheirFileFailTheCompile) {
  constexpr i32 kLastHandedOut = SCConstRegisterCursor::kEnd - 1;
  const struct {
    RegType type;
    i32 number;
    SCError error;
  } kCases[] = {
      {RegType::FloatConst, SCTargetRules::kMaxFloatConstants - 1, SCError::None},
      {RegType::FloatConst, SCTargetRules::kMaxFloatConstants, SCError::FloatConstantLimit},
      {RegType::BoolConst, SCTargetRules::kMaxBoolConstants - 1, SCError::None},
      {RegType::BoolConst, SCTargetRules::kMaxBoolConstants, SCError::BoolConstantLimit},
      {RegType::IntConst, SCTargetRules::kMaxIntConstants - 1, SCError::None},
      {RegType::IntConst, SCTargetRules::kMaxIntConstants, SCError::IntConstantLimit},
      {RegType::IntLiteral, kLastHandedOut, SCError::None},
      {RegType::BoolLiteral, kLastHandedOut, SCError::None},
  };
  for (const auto& [type, number, error] : kCases) {
    EXPECT_EQ(compiler->Try([&] { Symbol(type, number); }), error) << InfoOf(type).name << ' ' << number;
  }
}

class VertexUnit : public Unit {
 protected:
  VertexUnit() : Unit(SCStage::Vertex) {}
};

TEST_F(VertexUnit, WritesOfAnOutputGatherInOneExport) {
  SCIlSymbol* const position = Symbol(RegType::Position);
  const SCInst* const first = Append(Mov, {position, kChannelsXY}, {FloatLiteral(0.5f)});
  const SCInst* const second = Append(Mov, {position, kChannelsZW}, {FloatLiteral(1)});
  const SCInst* const write = position->GetDefInst();
  EXPECT_TRUE(write->Is(Export));
  EXPECT_EQ(write->Block(), unit.Exit());
  EXPECT_EQ(write->GetOperandSymbol(1), first->GetDstSymbol());
  EXPECT_EQ(write->GetOperandSymbol(1), second->GetDstSymbol());
}

TEST_F(VertexUnit, TheDeclaredPositionAndPointSizeRegistersNameThoseOutputs) {
  EXPECT_EQ(Symbol(RegType::StageIo, 3)->Type(), RegType::StageIo) << "no register is declared yet";
  SCIlSymbol* const position = Symbol(RegType::Position);
  EXPECT_EQ(unit.symbols.Find(RegType::StageIo, -1), nullptr) << "-1 stands for no declared register, and names none";
  unit.symbols.positionRegister = 4;
  unit.symbols.pointSizeRegister = 5;
  EXPECT_EQ(Symbol(RegType::StageIo, 4), position);
  EXPECT_EQ(Symbol(RegType::StageIo, 5), Symbol(RegType::PointSize));
  EXPECT_EQ(unit.symbols.Find(RegType::StageIo, 4), position);
  EXPECT_EQ(Symbol(RegType::StageIo, 6)->Type(), RegType::StageIo);
}

// Create makes a symbol even where the register has one; lookups then find the newer, and the unit keeps both.
TEST_F(VertexUnit, CreatingASymbolDoesNotLookForOne) {
  unit.symbols.positionRegister = 4;
  SCIlSymbol* const temp = Symbol(RegType::Temp, 7);
  SCIlSymbol* const second = unit.symbols.Create(RegType::Temp, 7);
  EXPECT_NE(second, temp);
  EXPECT_EQ(second->Type(), RegType::Temp);
  EXPECT_EQ(second->Number(), 7);
  EXPECT_EQ(unit.symbols.Find(RegType::Temp, 7), second);
  EXPECT_EQ(Symbol(RegType::Temp, 7), second);
  EXPECT_EQ(std::ranges::count(unit.symbols.All(), temp), 1);
  EXPECT_EQ(std::ranges::count(unit.symbols.All(), second), 1);

  SCIlSymbol* const position = unit.symbols.Create(RegType::StageIo, 4);
  EXPECT_EQ(position->Type(), RegType::Position);
  EXPECT_EQ(position->Number(), 0);
  EXPECT_EQ(Symbol(RegType::Position), position);
}

// Each symbol of a constant register is counted as it is made; other symbols are not.
TEST_F(VertexUnit, ConstantRegisterSymbolsAreCounted) {
  const u32 before = compiler->counters.limitedSymbol;
  Symbol(RegType::FloatConst, 2);
  Symbol(RegType::IntConst, 1);
  Symbol(RegType::Temp, 3);
  Symbol(RegType::FloatConst, 2);  // Found, not made again.
  EXPECT_EQ(compiler->counters.limitedSymbol, before + 2);
}

// A new unit numbers its symbols afresh, whatever an earlier unit of the compile made.
TEST_F(VertexUnit, ANewUnitNumbersItsSymbolsAfresh) {
  Symbol(RegType::FloatConst, 2);
  Symbol(RegType::Temp, 3);
  ASSERT_GT(compiler->counters.symbol, 0u);
  SCShaderUnit& next = *compiler->MiddleArena().New<SCShaderUnit>(*compiler);
  EXPECT_EQ(compiler->counters.limitedSymbol, 0u);
  EXPECT_EQ(compiler->counters.symbolTemporary, 1u);
  const u32 ids = compiler->counters.symbol;
  EXPECT_EQ(next.symbols.GetOrCreate(RegType::Temp, 9)->Id(), ids);
  EXPECT_EQ(ids, 0u);
}

// A vertex unit whose one block writes output register 1 of `type`, in `channels`, from a temporary.
struct OutputWriteUnit {
  OutputWriteUnit(RegType type, ChannelSet channels) {
    SCBlock* const body = unit.NewBlock();
    unit.InsertBlockBefore(unit.Exit(), body);
    unit.Entry()->AddEdge(body);
    body->AddEdge(unit.Exit());
    SCIlSymbol* const output = unit.symbols.GetOrCreate(type, 1);
    SCInst* const value = SCCreateInst(unit, Mov, {unit.symbols.GetOrCreate(RegType::Temp, 0)}, {FloatLiteral(2)});
    unit.AppendInst(value, body);
    unit.AppendInst(SCCreateInst(unit, Mov, {output, channels}, {value->GetDstSymbol()}), body);
    write = output->GetDefInst();
  }

  test::TestCompiler compiler{14, SCStage::Vertex};
  SCShaderUnit& unit = (CreateShaderUnit(compiler), *compiler->shader.unit);
  const SCInst* write = nullptr;
};

// Without w a write stays whole, and so does the position; with w and another channel, w goes
// apart, behind the rest. Split by channel, the writes come in channel order, the original one last. Every part
// reads what the whole write read.
TEST(OutputWrites, SplitByChannelAsAsked) {
  using Split = OutputWriteSplit;
  const ChannelSet xzw = ChannelSet::Of(kX, kZ, kW);
  const ChannelSet x = kChannelsX, z = ChannelSet::Of(kZ), w = ChannelSet::Of(kW);
  struct Case {
    Split split;
    RegType type;
    ChannelSet written;
    std::vector<ChannelSet> expected;
  };
  const Case cases[] = {
      {Split::OffW, RegType::StageIo, xzw, {ChannelSet::Of(kX, kZ), w}},
      {Split::OffW, RegType::StageIo, w, {w}},
      {Split::OffW, RegType::StageIo, kChannelsXYZ, {kChannelsXYZ}},
      {Split::OffW, RegType::Position, kAllChannels, {kAllChannels}},
      {Split::ByChannel, RegType::StageIo, xzw, {x, z, w}},
      {Split::ByChannel, RegType::Position, xzw, {x, z, w}},
      {Split::None, RegType::StageIo, xzw, {xzw}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "split " << int(c.split) << ", type " << int(c.type) << ", channels "
                                    << c.written.Bits());
    OutputWriteUnit shader(c.type, c.written);
    SplitOutputWritesBy(shader.unit, c.split);
    std::vector<ChannelSet> parts;
    const SCInst* last = nullptr;
    for (const SCInst* const inst : shader.unit.Exit()->Insts()) {
      if (!inst->IsOutputWrite() || inst->DstType() != shader.write->DstType()) continue;
      parts.push_back(inst->WrittenChannels());
      for (const u32 k : inst->Srcs()) EXPECT_EQ(inst->GetOperandSymbol(k), shader.write->GetOperandSymbol(k));
      last = inst;
    }
    EXPECT_EQ(parts, c.expected) << PrintUnit(shader.unit);
    EXPECT_EQ(last, shader.write);
    EXPECT_EQ(VerifyUnit(shader.unit), "") << PrintUnit(shader.unit);
  }
}

// A pixel shader that writes nothing writes colour 0 as zeros, taking the discard flag along where it has one; one
// that writes its depth writes nothing else. No other stage gets a pixel output.
TEST(OutputWrites, APixelShaderWithoutOutputsWritesZeroColour) {
  for (const bool discards : {false, true}) {
    SCOPED_TRACE(discards ? "discards" : "keeps every pixel");
    test::TestCompiler compiler(14, SCStage::Pixel);
    SCShaderUnit& unit = (CreateShaderUnit(compiler), *compiler->shader.unit);
    unit.Entry()->AddEdge(unit.Exit());
    SCIlSymbol* const kill = discards ? unit.symbols.GetOrCreate(RegType::Kill, 0) : nullptr;
    CompleteOutputs(unit);
    const SCInst* const write = unit.outputs.color;
    ASSERT_NE(write, nullptr) << PrintUnit(unit);
    EXPECT_EQ(write->DstType(), RegType::Color);
    EXPECT_EQ(write->Dst().regNum, 0);
    EXPECT_EQ(write->WrittenChannels(), kAllChannels);
    const SCInst* const move = write->GetOperandSymbol(1)->GetFirstDef();
    ASSERT_TRUE(move && move->Is(Mov)) << PrintUnit(unit);
    const SCInst* const zeros = move->GetOperandSymbol(1)->GetFirstDef();
    ASSERT_TRUE(zeros && zeros->IsLiteral()) << PrintUnit(unit);
    for (const u32 channel : kAllChannels) EXPECT_EQ(zeros->Literal().components[channel].value, 0u) << channel;
    EXPECT_EQ(write->GetOperandSymbol(write->numSrcs), discards ? kill : write->GetOperandSymbol(1));
  }

  test::TestCompiler compiler(14, SCStage::Pixel);
  SCShaderUnit& unit = (CreateShaderUnit(compiler), *compiler->shader.unit);
  SCBlock* const body = unit.NewBlock();
  unit.InsertBlockBefore(unit.Exit(), body);
  unit.Entry()->AddEdge(body);
  body->AddEdge(unit.Exit());
  unit.AppendInst(SCCreateInst(unit, Mov, {unit.symbols.GetOrCreate(RegType::Depth, 0)}, {FloatLiteral(1)}), body);
  CompleteOutputs(unit);
  EXPECT_EQ(unit.outputs.color, nullptr) << PrintUnit(unit);

  test::TestCompiler compute(14, SCStage::Compute);
  SCShaderUnit& computeUnit = (CreateShaderUnit(compute), *compute->shader.unit);
  computeUnit.Entry()->AddEdge(computeUnit.Exit());
  CompleteOutputs(computeUnit);
  EXPECT_EQ(computeUnit.outputs.color, nullptr);
  EXPECT_EQ(computeUnit.outputs.position, nullptr);
}

}  // namespace
}  // namespace qor::sc
