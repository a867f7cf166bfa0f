// Loops, ifs, exits and jump tables as the control-flow words of earlier-generation programs.
#include <gtest/gtest.h>

#include "compiler/ir/unit/block_kinds.h"
#include "tests/compiler/grouped/decoder.h"
#include "tests/compiler/grouped/image/program_fixture.h"

namespace qor::sc {
namespace {

using enum IrOp;

struct FlowFixture : ProgramFixture {
  explicit FlowFixture(u32 generation = 6, std::initializer_list<std::pair<SCClientStateWord, u32>> words = {},
                       SCStage stage = SCStage::Vertex)
      : ProgramFixture(stage, generation, words) {}

  SCShaderUnit& Unit() { return compiler->Unit(); }
  // A jump table of one case per value, each case one ALU clause leaving for the footer, emitted in order.
  SCError EmitJumpTableOf(std::initializer_list<u32> values) {
    SCJumpTableBlock& table = *Unit().NewBlock<SCJumpTableBlock>(nullptr);
    SCJumpTableFooterBlock& footer = *Unit().NewBlock<SCJumpTableFooterBlock>(&table);
    std::vector<SCBlock*> cases;
    for (const u32 value : values) {
      SCBlock* const body = Unit().NewBlock();
      table.AddEdge(body);
      table.caseValues.push_back(value);
      body->AddEdge(&footer);
      cases.push_back(body);
    }
    TestProgram& p = *program;
    return Run([&] {
      p.EmitJumpTable(table);
      for (SCBlock* const body : cases) {
        p.ResolveJumpTableEntry(*body);
        p.Alu(1);
        p.LeaveJumpTableCase();
      }
      p.EmitJumpTableFooter(footer);
    });
  }
  SCLoopHeaderBlock& Loop(bool allowsPredicateMode = false) {
    SCLoopHeaderBlock* const header = SCLoopHeaderBlock::NewCounted(Unit(), nullptr, 3);
    header->control->Clear(InstFlag::Live);  // The loop words stand for it.
    header->allowsPredicateMode = allowsPredicateMode;
    return *header;
  }
  SCLoopJumpBlock& Exit(SCLoopHeaderBlock& loop, BlockKind kind = BlockKind::Break) {
    if (kind == BlockKind::Break) ++loop.breakCount;
    return *Unit().NewBlock<SCLoopJumpBlock>(kind, &loop);
  }
  // An if on a compare of two float literals.
  SCIfHeaderBlock& If(Condition condition, bool oneSource = false) {
    SCInst* const branch = SCCreateInst(Unit(), oneSource ? IfTest : IfCompare);
    branch->Branch().condition = condition;
    branch->SetSrcLiteralF32(1, 1, 1, 1, 1);
    if (!oneSource) branch->SetSrcLiteralF32(2, 2, 2, 2, 2);
    return *Unit().NewBlock<SCIfHeaderBlock>(branch, nullptr);
  }
  // Gives the if an else arm that flows to its footer: one move, or nothing when `empty`.
  SCBlock& ElseArm(SCIfHeaderBlock& header, bool empty = false) {
    SCBlock* const arm = Unit().NewBlock();
    if (!empty) arm->AppendInst(SCCreateInst(Unit(), IrOp::Mov));
    arm->AddEdge(header.footer);
    header.elseBlock = arm;
    return *arm;
  }
  SCError Run(auto&& work) { return compiler->Try(work); }
  // A loop whose body is `before` ALU instructions, the exit block (a break or a continue) and `after` more.
  SCError RunLoopThrough(SCLoopHeaderBlock& loop, SCLoopJumpBlock& exit, BlockKind kind, u32 before, u32 after) {
    TestProgram& p = *program;
    return Run([&] {
      p.BeginLoop(loop);
      if (before) p.Alu(before);
      if (kind == BlockKind::Break) {
        p.EmitBreakBlock(exit);
      } else {
        p.EmitContinueBlock(exit);
      }
      if (after) p.Alu(after);
      p.EndLoop(*loop.footer);
      p.EmitPostLoopFooter(*loop.postLoopFooter);
    });
  }
};

TEST(FlowBlocks, AHardwareLoopJumpsBackToItsBodyAndItsBreaksToItsEnd) {
  FlowFixture f;
  TestProgram& p = *f.program;
  SCLoopHeaderBlock& loop = f.Loop();
  SCLoopJumpBlock& exit = f.Exit(loop);
  ASSERT_EQ(f.RunLoopThrough(loop, exit, BlockKind::Break, 2, 1), SCError::None);
  ASSERT_EQ(p.CfCount(), 5u);
  EXPECT_EQ(p.Op(0), CfCode::LoopStart);
  EXPECT_EQ(p.Field(0, WordField::CfAddress), 5u);
  EXPECT_EQ(p.Op(2), CfCode::LoopBreak);
  EXPECT_EQ(p.Field(2, WordField::CfAddress), 4u);
  EXPECT_EQ(p.Op(4), CfCode::LoopEnd);
  EXPECT_EQ(p.Field(4, WordField::CfAddress), 1u);
  EXPECT_EQ(p.stackDepth, 0);
  EXPECT_EQ(p.maxStackDepth, 4);  // A loop takes a whole unit of a 64-thread wave's stack.
}

// What a break block computes runs before the break word leaves the loop, in a clause of its own.
TEST(FlowBlocks, ABreakBlocksOwnInstructionsRunBeforeItLeaves) {
  for (const u32 generation : {1u, 6u}) {
    SCOPED_TRACE(testing::Message() << "generation " << generation);
    FlowFixture f(generation);
    TestProgram& p = *f.program;
    SCLoopHeaderBlock& loop = f.Loop();
    SCLoopJumpBlock& exit = f.Exit(loop);
    exit.AppendInst(SCCreateInst(f.Unit(), Mov));
    ASSERT_EQ(f.RunLoopThrough(loop, exit, BlockKind::Break, 0, 0), SCError::None);
    ASSERT_EQ(p.CfCount(), 4u);
    EXPECT_EQ(p.Op(0), CfCode::LoopStart);
    EXPECT_EQ(p.Field(1, WordField::CfWordClass), u32(CfWordClass::Alu));
    EXPECT_EQ(p.Op(2), CfCode::LoopBreak);
    EXPECT_EQ(p.Field(2, WordField::CfAddress), 3u);
    EXPECT_EQ(p.Op(3), CfCode::LoopEnd);
  }
}

TEST(FlowBlocks, LoopsNearTheTopOfTheStackGoToPredicateModeOrFail) {
  // A stack of 3 units: a loop that finds one unit in use goes to predicate mode where it may; one that finds two
  // fails.
  {
    FlowFixture f(6, {{SCClientStateWord::HardwareStackSize, 3}});
    TestProgram& p = *f.program;
    SCLoopHeaderBlock& inner = f.Loop(true);
    ASSERT_EQ(f.Run([&] {
      p.BeginLoop(f.Loop());
      p.BeginLoop(inner);
    }),
              SCError::None);
    EXPECT_TRUE(inner.flags.Has(BlockFlag::PredicateMode));
    EXPECT_EQ(p.PredicationTop(), SCPredication::ByModeRegister);
    EXPECT_EQ(p.stackDepth, 4);
  }
  {
    FlowFixture f(6, {{SCClientStateWord::HardwareStackSize, 3}});
    TestProgram& p = *f.program;
    EXPECT_EQ(f.Run([&] {
      p.BeginLoop(f.Loop());
      p.BeginLoop(f.Loop());
      p.BeginLoop(f.Loop(true));
    }),
              SCError::NestingTooDeep);
  }
}

// Every instruction that writes the predicate-mode register writes its w, the one channel that its readers read: the
// entry of a predicate-mode loop and its second entry for predicated exits, the exit from it and the restore of the
// outer predicate, and the flip at an else arm of a predicate-mode if. They once wrote x, y and z, which nothing reads.
TEST(FlowBlocks, EveryWriteOfThePredicateModeRegisterWritesItsW) {
  FlowFixture f(6, {{SCClientStateWord::HardwareStackSize, 3}});
  f.compiler->Options().Set(Option::PredicateIfs, false);
  TestProgram& p = *f.program;
  SCLoopHeaderBlock& outer = f.Loop();
  SCLoopHeaderBlock& inner = f.Loop(true);
  inner.predicatedExitCount = 1;
  SCIfHeaderBlock& header = f.If(Condition::IEq);
  header.flags.Set(BlockFlag::PredicateMode);
  SCBlock& otherwise = f.ElseArm(header);
  ASSERT_EQ(f.Run([&] {
    p.PushPredication(SCPredication::ByModeRegister);
    p.BeginLoop(outer);
    p.BeginLoop(inner);
    p.EndLoop(*inner.footer);
    p.BeginElse(header);
  }),
            SCError::None)
      << f.compiler->LastFailure();
  ASSERT_TRUE(inner.flags.Has(BlockFlag::PredicateMode));
  const i32 modeRegister = p.GetPredicateModeRegDef()->Operand(0).regNum;
  std::vector<const SCInst*> writes;
  for (const SCInst* inst : p.selected) {
    if (inst->Is(Op43, Op92)) writes.push_back(inst);
  }
  const SCInst* const flip = otherwise.BeginMarker()->Next();
  ASSERT_TRUE(flip && flip->Is(Op91));
  writes.push_back(flip);
  // Two entries, the exit and the outer restore, and the flip.
  ASSERT_EQ(writes.size(), 5u);
  for (const SCInst* inst : writes) {
    SCOPED_TRACE(testing::Message() << "opcode " << ToUnderlying(inst->Opcode()));
    EXPECT_EQ(inst->Operand(0).regNum, modeRegister);
    EXPECT_EQ(inst->WrittenChannels(), ChannelSet::Of(kW));
  }
}

// A continue leaves for the loop's end when no lane of the trip is left, also in a loop that has no break. It once kept
// address 0 there, and a wave whose lanes all continued ran the program again from its first word.
TEST(FlowBlocks, AContinueOfALoopWithoutBreaksGoesToTheLoopsEnd) {
  FlowFixture f;
  TestProgram& p = *f.program;
  SCLoopHeaderBlock& loop = f.Loop();
  SCLoopJumpBlock& exit = f.Exit(loop, BlockKind::Continue);
  ASSERT_EQ(f.RunLoopThrough(loop, exit, BlockKind::Continue, 1, 1), SCError::None);
  ASSERT_EQ(p.CfCount(), 5u);
  EXPECT_EQ(p.Op(2), CfCode::LoopContinue);
  EXPECT_EQ(p.Field(2, WordField::CfAddress), 4u);
  EXPECT_EQ(p.Op(4), CfCode::LoopEnd);
}

TEST(FlowBlocks, AContinueRunsTheFooterFirst) {
  FlowFixture f;
  TestProgram& p = *f.program;
  SCLoopHeaderBlock& loop = f.Loop();
  SCInst* const step = SCCreateInst(f.Unit(), Mov);
  loop.footer->AppendInst(step);
  SCLoopJumpBlock& exit = f.Exit(loop, BlockKind::Continue);
  ASSERT_EQ(f.Run([&] {
    p.BeginLoop(loop);
    p.EmitContinueBlock(exit);
  }),
            SCError::None);
  ASSERT_EQ(p.selected.size(), 1u);
  EXPECT_EQ(p.selected[0], step);
  EXPECT_EQ(p.Op(p.CfCount() - 1), CfCode::LoopContinue);
}

// Inside a predicated region of a hardware loop a break or continue is the clause of its block, ending in the compare
// that sets the lanes' predicate, and the clause word leaves the loop after it: no word of its own.
TEST(FlowBlocks, ALoopExitUnderPredicationLeavesAfterItsClause) {
  struct Row {
    BlockKind kind;
    SCPredication state;
    IrOp compare;
    AluClauseCode code;
  };
  const Row rows[] = {
      {BlockKind::Break, SCPredication::ByModeRegister, Op88, AluClauseCode::BreakAfter},
      {BlockKind::Break, SCPredication::EmptyElse, Op87, AluClauseCode::BreakAfter},
      {BlockKind::Continue, SCPredication::ByModeRegister, Op88, AluClauseCode::ContinueAfter},
      {BlockKind::Continue, SCPredication::EmptyElse, Op87, AluClauseCode::ContinueAfter},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << u32(row.kind) << " in state " << u32(row.state));
    FlowFixture f;
    TestProgram& p = *f.program;
    SCLoopHeaderBlock& loop = f.Loop();
    SCLoopJumpBlock& exit = f.Exit(loop, row.kind);
    exit.AppendInst(SCCreateInst(f.Unit(), Mov));
    ASSERT_EQ(f.Run([&] {
      p.BeginLoop(loop);
      p.PushPredication(row.state);
      if (row.kind == BlockKind::Break) {
        p.EmitBreakBlock(exit);
      } else {
        p.EmitContinueBlock(exit);
      }
    }),
              SCError::None)
        << f.compiler->LastFailure();
    ASSERT_FALSE(p.selected.empty());
    const SCInst& compare = *p.selected.back();
    EXPECT_EQ(compare.Opcode(), row.compare);
    EXPECT_EQ(compare.DstType(), RegType::Pred);
    EXPECT_EQ(AluCodeOf(p.Cf().back()), row.code);
    for (u32 i = 0; i < p.CfCount(); ++i) {
      EXPECT_NE(p.Op(i), CfCode::LoopBreak) << i;
      EXPECT_NE(p.Op(i), CfCode::LoopContinue) << i;
    }
  }
}

// In a predicate-mode loop a lane leaves by taking the nesting of the predicate-mode ifs around it (an inner if that
// has ended does not count), one for the loop, and for a break one more when the loop has predicated exits.
TEST(FlowBlocks, AnExitOfAPredicateModeLoopWritesTheNestingItLeavesAt) {
  for (const auto& [kind, nesting] : {std::pair{BlockKind::Break, 4.0f}, {BlockKind::Continue, 3.0f}}) {
    SCOPED_TRACE(u32(kind));
    FlowFixture f;
    f.Unit().flags.Set(UnitFlag::SsaForm);  // so that the literal sources get their definitions
    TestProgram& p = *f.program;
    SCLoopHeaderBlock& loop = f.Loop(true);
    loop.flags.Set(BlockFlag::PredicateMode);
    loop.predicatedExitCount = 1;
    SCIfHeaderBlock& outer = f.If(Condition::IEq);
    SCIfHeaderBlock& inner = f.If(Condition::INe);
    SCIfHeaderBlock& ended = f.If(Condition::IGt);
    for (SCIfHeaderBlock* header : {&outer, &inner, &ended}) header->flags.Set(BlockFlag::PredicateMode);
    SCLoopJumpBlock& exit = f.Exit(loop, kind);
    outer.idom = &loop;
    inner.idom = &outer;
    ended.idom = &inner;
    ended.footer->idom = &ended;
    exit.idom = ended.footer;
    ASSERT_EQ(f.Run([&] {
      p.PushPredication(SCPredication::ByModeRegister);
      if (kind == BlockKind::Break) {
        p.EmitBreakBlock(exit);
      } else {
        p.EmitContinueBlock(exit);
      }
    }),
              SCError::None)
        << f.compiler->LastFailure();
    const SCInst* move = nullptr;
    for (const SCInst* inst : exit.Insts()) move = inst;
    ASSERT_TRUE(move && move->Is(Mov));
    EXPECT_EQ(move->Operand(0).regNum, p.GetPredicateModeRegDef()->Operand(0).regNum);
    EXPECT_EQ(move->WrittenChannels(), ChannelSet::Of(kW));
    EXPECT_TRUE(move->Has(InstFlag::GroupStart));
    const std::optional<ConstantVector> value = move->GetSrcLiteralValues(1, ChannelSet::Of(kW));
    ASSERT_TRUE(value.has_value());
    EXPECT_EQ(value->values[kW], FloatBits(nesting));
  }
}

TEST(FlowBlocks, AJumpTableHasAWordForEachCaseValue) {
  FlowFixture f;
  TestProgram& p = *f.program;
  ASSERT_EQ(f.EmitJumpTableOf({0u, 2u, 3u}), SCError::None);
  const CfCode expected[] = {CfCode::Jump, CfCode::Nop, CfCode::Jump, CfCode::Jump};
  for (u32 i = 0; i < 4; ++i) EXPECT_EQ(p.Op(i), expected[i]) << i;
  // Each case's jump lands on its clause, and each case leaves for the footer's first word.
  EXPECT_EQ(p.Field(0, WordField::CfAddress), 4u);
  EXPECT_EQ(p.Field(2, WordField::CfAddress), 6u);
  EXPECT_EQ(p.Field(3, WordField::CfAddress), 8u);
  for (const u32 leave : {5u, 7u, 9u}) EXPECT_EQ(p.Field(leave, WordField::CfAddress), 10u) << leave;

  SCInst* const selector = SCCreateInst(f.Unit(), Mov);
  EXPECT_EQ(f.Run([&] { p.EmitIndexedJump(*selector); }), SCError::Unsupported);
}

// Of two cases of one value the later is the one the table enters; the earlier keeps its body, reached by no word.
TEST(FlowBlocks, TheLaterOfTwoCasesOfOneValueTakesItsWord) {
  FlowFixture f;
  TestProgram& p = *f.program;
  ASSERT_EQ(f.EmitJumpTableOf({1u, 0u, 1u}), SCError::None);
  ASSERT_GE(p.CfCount(), 8u);
  EXPECT_EQ(p.Op(0), CfCode::Jump);
  EXPECT_EQ(p.Op(1), CfCode::Jump);
  // Value 0 enters the second case, value 1 the third; the first case's clause (word 2) is entered by neither.
  EXPECT_EQ(p.Field(0, WordField::CfAddress), 4u);
  EXPECT_EQ(p.Field(1, WordField::CfAddress), 6u);
  for (const u32 leave : {3u, 5u, 7u}) EXPECT_EQ(p.Field(leave, WordField::CfAddress), 8u) << leave;
}

TEST(FlowBlocks, AnIfPushesAndItsFooterPops) {
  for (const bool folds : {false, true}) {
    SCOPED_TRACE(folds);
    FlowFixture f;
    f.compiler->Options().Set(Option::MinimizeControlFlow, folds);
    TestProgram& p = *f.program;
    SCIfHeaderBlock& header = f.If(Condition::FLt);
    const SCInstOperand second = header.condition->Operand(2);
    ASSERT_EQ(f.Run([&] {
      p.EmitIfHeader(header);
      p.Alu(1);
      p.EmitIfFooter(*header.footer);
    }),
              SCError::None);
    // A less-than is a greater-than with the sources exchanged.
    ASSERT_EQ(p.selected.size(), 1u);
    EXPECT_EQ(p.selected[0]->Opcode(), Op89);
    EXPECT_EQ(p.selected[0]->Operand(1).symbol, second.symbol);
    EXPECT_EQ(p.selected[0]->Operand(1).def, second.def);
    if (folds) {
      ASSERT_EQ(p.CfCount(), 2u);
      EXPECT_EQ(AluCodeOf(p.Word(0)), AluClauseCode::PushBefore);
      EXPECT_EQ(AluCodeOf(p.Word(1)), AluClauseCode::PopAfter);
    } else {
      ASSERT_EQ(p.CfCount(), 4u);
      EXPECT_EQ(p.Op(0), CfCode::Push);
      EXPECT_EQ(p.Op(3), CfCode::Pop);
      EXPECT_EQ(p.Field(0, WordField::CfAddress), 4u);
    }
    EXPECT_EQ(p.stackDepth, 0);
    EXPECT_EQ(p.maxStackDepth, 1);
  }
}

// A footer's pop folds into the word before it: a plain clause pops once after, one that pops once pops twice, a
// pop word takes one more pop. A word that jumps past the footer takes the extra pop too, so the fold is given up
// when that word already pops all it can.
TEST(FlowBlocks, AFootersPopFoldsIntoTheWordBeforeIt) {
  enum class Last { Clause, PushingClause, Pop };
  struct Row {
    const char* name;
    Option option;
    Last last;
    u32 pops;        // The pop word's count, or that of the word jumping past the footer.
    bool jumpsPast;  // A jump word lands on the word after the footer.
    bool folds;
  };
  const Row rows[] = {
      {"plain clause", Option::MinimizeControlFlow, Last::Clause, 0, false, true},
      {"clause that pushes", Option::MinimizeControlFlow, Last::PushingClause, 0, false, false},
      {"jump past the footer", Option::MinimizeControlFlow, Last::Clause, 6, true, true},
      {"jump past that pops all it can", Option::MinimizeControlFlow, Last::Clause, 7, true, false},
      {"pop word", Option::MergePops, Last::Pop, 6, false, true},
      {"pop word that pops all it can", Option::MergePops, Last::Pop, 7, false, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    FlowFixture f;
    f.compiler->Options().Set(Option::MinimizeControlFlow, row.option == Option::MinimizeControlFlow);
    f.compiler->Options().Set(Option::MergePops, row.option == Option::MergePops);
    TestProgram& p = *f.program;
    SCIfHeaderBlock& header = f.If(Condition::IEq);
    u32 jump = 0;
    ASSERT_EQ(f.Run([&] {
      if (row.last == Last::PushingClause) {
        f.compiler->Options().Set(Option::MinimizeControlFlow, true);
        p.EmitIfHeader(header);
        return;
      }
      p.EmitIfHeader(header);
      if (row.jumpsPast) jump = p.Plain(CfCode::Jump, 0, row.pops);
      if (row.last == Last::Pop) {
        p.Plain(CfCode::Pop, 0, row.pops);
      } else {
        p.Alu(1);
        p.CloseClause();
      }
      if (row.jumpsPast) p.forwardJumpIndices.push_back(jump);
    }),
              SCError::None);
    const u32 before = p.CfCount();
    const u64 last = p.Cf().back();
    const u32 foldedBefore = p.foldedFlowCount;
    ASSERT_EQ(f.Run([&] { p.EmitIfFooter(*header.footer); }), SCError::None);
    EXPECT_EQ(p.CfCount(), before + (row.folds ? 0 : 1));
    EXPECT_EQ(p.stackDepth, 0);
    if (!row.folds) {
      EXPECT_EQ(p.Op(p.CfCount() - 1), CfCode::Pop);
      EXPECT_EQ(p.Cf()[before - 1], last);
    } else if (row.last == Last::Pop) {
      EXPECT_EQ(p.Field(before - 1, WordField::CfPopCount), row.pops + 1);
      EXPECT_EQ(p.mergedPopCount, 1u);
    } else {
      EXPECT_EQ(AluCodeOf(p.Cf().back()), AluClauseCode::PopAfter);
      EXPECT_EQ(p.foldedFlowCount, foldedBefore + 1);
    }
    if (row.jumpsPast) {
      EXPECT_EQ(p.Field(jump, WordField::CfPopCount), row.pops + (row.folds ? 1 : 0));
    }
  }
}

// Two ifs ending together fold both pops into the last clause.
TEST(FlowBlocks, NestedFootersFoldTwoPopsIntoOneClause) {
  FlowFixture f;
  f.compiler->Options().Set(Option::MinimizeControlFlow, true);
  TestProgram& p = *f.program;
  SCIfHeaderBlock& outer = f.If(Condition::IEq);
  SCIfHeaderBlock& inner = f.If(Condition::INe);
  ASSERT_EQ(f.Run([&] {
    p.EmitIfHeader(outer);
    p.EmitIfHeader(inner);
    p.Alu(1);
    p.EmitIfFooter(*inner.footer);
    p.EmitIfFooter(*outer.footer);
  }),
            SCError::None);
  EXPECT_EQ(AluCodeOf(p.Cf().back()), AluClauseCode::PopTwiceAfter);
  EXPECT_EQ(p.stackDepth, 0);
  EXPECT_EQ(p.pushDepth, 0);
}

// Three predicate-mode ifs that end together, each with an empty else arm, the inner two footers reaching the next
// through an empty block: with the merge on, the outermost footer lowers the nesting by all three at once, or none
// lowers it when the ifs are the outermost predicated region (the whole state is dropped there); without the merge
// each footer lowers it by one.
TEST(FlowBlocks, PredicateModeFootersThatEndTogetherLowerTheNestingOnce) {
  struct Row {
    const char* name;
    bool merges;
    bool insideRegion;
    std::array<float, 3> lowered;  // Outermost first; 0 for a footer that lowers nothing.
  };
  const Row rows[] = {
      {"merged inside a predicated region", true, true, {3, 0, 0}},
      {"merged as the outermost region", true, false, {0, 0, 0}},
      {"not merged", false, true, {1, 1, 1}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    FlowFixture f;
    f.compiler->Options().Set(Option::PredicateIfs, row.merges);
    f.Unit().flags.Set(UnitFlag::SsaForm);  // so that the literal sources get their definitions
    TestProgram& p = *f.program;
    std::array<SCIfHeaderBlock*, 3> ifs{};
    for (SCIfHeaderBlock*& header : ifs) {
      header = &f.If(Condition::IEq);
      header->flags.Set(BlockFlag::PredicateMode);
      header->elseBlock = f.Unit().NewBlock();
      header->AddEdge(header->elseBlock);
      header->elseBlock->AddEdge(header->footer);
    }
    ifs[2]->thenBlock->AddEdge(ifs[2]->footer);
    for (u32 k = 0; k < 2; ++k) {
      SCBlock* const between = f.Unit().NewBlock();
      ifs[k + 1]->footer->AddEdge(between);
      between->AddEdge(ifs[k]->footer);
    }
    ASSERT_EQ(f.Run([&] {
      if (row.insideRegion) p.PushPredication(SCPredication::ByModeRegister);
      for (u32 k = 0; k < 3; ++k) p.PushPredication(SCPredication::ByModeRegister);
      for (u32 k = 3; k-- > 0;) p.EmitIfFooter(*ifs[k]->footer);
    }),
              SCError::None)
        << f.compiler->LastFailure();
    EXPECT_EQ(p.PredicationTop(), row.insideRegion ? SCPredication::ByModeRegister : SCPredication::None);
    for (u32 k = 0; k < 3; ++k) {
      SCOPED_TRACE(k);
      std::vector<const SCInst*> lowers;
      for (const SCInst* inst : ifs[k]->footer->Insts()) {
        if (inst->Is(Op92)) lowers.push_back(inst);
      }
      ASSERT_EQ(lowers.size(), row.lowered[k] != 0 ? 1u : 0u);
      if (lowers.empty()) continue;
      EXPECT_EQ(lowers[0], ifs[k]->footer->BeginMarker()->Next());
      EXPECT_EQ(lowers[0]->WrittenChannels(), ChannelSet::Of(kW));
      const std::optional<ConstantVector> by = lowers[0]->GetSrcLiteralValues(2, ChannelSet::Of(kW));
      ASSERT_TRUE(by.has_value());
      EXPECT_EQ(by->values[kW], FloatBits(row.lowered[k]));
    }
  }
}

TEST(FlowBlocks, AThenArmEndingInAClauseMayPerformTheElseItself) {
  FlowFixture f;
  f.compiler->Options().Set(Option::MinimizeControlFlow, true);
  TestProgram& p = *f.program;
  SCIfHeaderBlock& header = f.If(Condition::IEq);
  f.ElseArm(header);
  ASSERT_EQ(f.Run([&] {
    p.EmitIfHeader(header);
    p.Alu(1);
    p.BeginElse(header);
  }),
            SCError::None);
  EXPECT_EQ(AluCodeOf(p.Cf().back()), AluClauseCode::Clause15);
}

// An else arm that is empty and flows to the footer gets no word; a then arm whose clause could perform the else
// keeps an else word of its own when a label points at the end, since the label's word must land on a word.
TEST(FlowBlocks, AnEmptyElseArmTakesNoWordAndALabelKeepsTheElseWord) {
  {
    FlowFixture f;
    f.compiler->Options().Set(Option::MinimizeControlFlow, false);
    TestProgram& p = *f.program;
    SCIfHeaderBlock& header = f.If(Condition::IEq);
    f.ElseArm(header, true);
    u32 before = 0;
    ASSERT_EQ(f.Run([&] {
      p.EmitIfHeader(header);
      p.Alu(1);
      p.CloseClause();
      before = p.CfCount();
      p.BeginElse(header);
    }),
              SCError::None);
    EXPECT_EQ(p.CfCount(), before);
  }
  FlowFixture f;
  f.compiler->Options().Set(Option::MinimizeControlFlow, true);
  TestProgram& p = *f.program;
  SCIfHeaderBlock& header = f.If(Condition::IEq);
  f.ElseArm(header);
  ASSERT_EQ(f.Run([&] {
    p.EmitIfHeader(header);
    const u32 jump = p.Plain(CfCode::Jump);
    p.Alu(1);
    p.CloseClause();
    p.PatchJumpHere(jump);
    p.BeginElse(header);
  }),
            SCError::None);
  EXPECT_TRUE(IsPlain(p.Cf().back(), CfCode::Else));
}

// An else word jumps, when no lane is left for the else arm, to the footer's pop, or past the clause that the pop
// folds into, popping it itself; the push jumps, when no lane enters the if, past the whole if.
TEST(FlowBlocks, AnElseWordJumpsToItsFootersPopAndThePushPastTheWholeIf) {
  struct Case {
    bool folds;
    u32 elseWord;
    u32 elseTarget;
    u32 elsePops;
  };
  // Unfolded: push, compare, then, nop, else, else arm, pop. Folded: compare pushing, then, nop, else, else arm
  // popping after.
  for (const Case& c : {Case{false, 4, 6, 0}, Case{true, 3, 5, 1}}) {
    SCOPED_TRACE(c.folds);
    FlowFixture f;
    f.compiler->Options().Set(Option::MinimizeControlFlow, c.folds);
    TestProgram& p = *f.program;
    SCIfHeaderBlock& header = f.If(Condition::IEq);
    f.ElseArm(header);
    ASSERT_EQ(f.Run([&] {
      p.EmitIfHeader(header);
      p.Alu(1);
      p.Plain(CfCode::Nop);
      p.BeginElse(header);
      p.Alu(1);
      p.EmitIfFooter(*header.footer);
    }),
              SCError::None);
    ASSERT_TRUE(IsPlain(p.Word(c.elseWord), CfCode::Else));
    EXPECT_EQ(p.Field(c.elseWord, WordField::CfAddress), c.elseTarget);
    EXPECT_EQ(p.Field(c.elseWord, WordField::CfPopCount), c.elsePops);
    if (c.folds) {
      EXPECT_EQ(AluCodeOf(p.Cf().back()), AluClauseCode::PopAfter);
    } else {
      EXPECT_EQ(p.Op(c.elseTarget), CfCode::Pop);
      EXPECT_EQ(p.Field(0, WordField::CfAddress), p.CfCount());
    }
    EXPECT_EQ(p.stackDepth, 0);
  }
}

// An if on one channel of a constant-buffer element compared with zero names the element, the channel and the kind
// of compare in the stage's result; other branches name nothing.
TEST(FlowBlocks, ABranchOnAConstantElementAgainstZeroIsNamedInTheResult) {
  constexpr u32 kBuffer = 2, kElement = 5, kChannel = 2;
  struct Case {
    const char* what;
    bool oneSource;
    Condition condition;  // of the branch, or of the compare that the one-source branch tests
    float against;
    Swizzle elementRead;
    std::optional<u32> flag;
  };
  const Case cases[] = {
      {"equal", false, Condition::IEq, 0, Swizzle::Replicate(kChannel), 1},
      {"not equal", false, Condition::INe, 0, Swizzle::Replicate(kChannel), 1},
      {"at least", false, Condition::IGe, 0, Swizzle::Replicate(kChannel), 2},
      {"below", false, Condition::ILt, 0, Swizzle::Replicate(kChannel), 2},
      {"at most", false, Condition::ILe, 0, Swizzle::Replicate(kChannel), 3},
      {"above", false, Condition::IGt, 0, Swizzle::Replicate(kChannel), 3},
      {"unsigned at least", false, Condition::UGe, 0, Swizzle::Replicate(kChannel), 2},
      {"unsigned below", false, Condition::ULt, 0, Swizzle::Replicate(kChannel), 2},
      {"unsigned above", false, Condition::UGt, 0, Swizzle::Replicate(kChannel), 3},
      {"unsigned at most", false, Condition::ULe, 0, Swizzle::Replicate(kChannel), 3},
      {"a test for zero", false, Condition::Zero, 0, Swizzle::Replicate(kChannel), std::nullopt},
      {"one channel, the others unused", false, Condition::IEq, 0, Swizzle(kChannel, 4, 4, 4), 1},
      {"a float compare", false, Condition::FEq, 0, Swizzle::Replicate(kChannel), std::nullopt},
      {"against one", false, Condition::IEq, 1, Swizzle::Replicate(kChannel), std::nullopt},
      {"two channels", false, Condition::IEq, 0, Swizzle(kChannel, 1, kChannel, kChannel), std::nullopt},
      {"a tested equal compare", true, Condition::IEq, 0, Swizzle::Replicate(kChannel), 1},
      {"a tested greater compare", true, Condition::IGt, 0, Swizzle::Replicate(kChannel), 3},
      {"a tested compare against one", true, Condition::IGe, 1, Swizzle::Replicate(kChannel), std::nullopt},
      {"a tested not-equal compare", true, Condition::INe, 0, Swizzle::Replicate(kChannel), 1},
      {"a tested unsigned at-least compare", true, Condition::UGe, 0, Swizzle::Replicate(kChannel), 2},
      {"a tested unsigned greater compare", true, Condition::UGt, 0, Swizzle::Replicate(kChannel), 3},
  };
  // The compare that a one-source branch tests, by its condition.
  const std::pair<Condition, IrOp> testedCompares[] = {{Condition::IEq, IEq}, {Condition::INe, INe},
                                                       {Condition::IGt, IGt}, {Condition::IGe, IGe},
                                                       {Condition::UGt, UGt}, {Condition::UGe, UGe}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FlowFixture f;
    SCShaderUnit& unit = f.Unit();
    unit.flags.Set(UnitFlag::SsaForm);  // so that the literal sources get their definitions
    SCInst* const element = SCCreateInst(unit, SecondaryResult);
    element->SetDstToOwnTemp();
    element->Dst().regType = RegType::Kc;
    element->ConstantCache() = {kBuffer, kElement};
    SCIfHeaderBlock& header = f.If(c.condition, c.oneSource);
    SCInst* const branch = header.condition;
    SCInst* compare = branch;
    if (c.oneSource) {
      const auto tested = std::ranges::find(testedCompares, c.condition, &std::pair<Condition, IrOp>::first);
      ASSERT_NE(tested, std::end(testedCompares));
      compare = SCCreateInst(unit, tested->second);
      compare->SetDstToOwnTemp();
      branch->SetSrcDef(1, compare);
      branch->SetSwizzle(1, Swizzle::Replicate(0));
    }
    compare->SetSrcDef(1, element);
    compare->SetSwizzle(1, c.elementRead);
    compare->SetSrcLiteralF32(2, c.against, c.against, c.against, c.against);
    RecordConstantBranch(header, *f.compiler);
    const auto& bindings = f.compiler->Result().usage.bindings;
    ASSERT_EQ(bindings.count, c.flag ? 1u : 0u);
    if (!c.flag) continue;
    EXPECT_EQ(bindings.entries[0].slot, kBuffer);
    EXPECT_EQ(bindings.entries[0].index, kElement);
    EXPECT_EQ(bindings.entries[0].select, kChannel);
    EXPECT_EQ(bindings.entries[0].flag, *c.flag);
  }
}

// A stack of 3 units: an if that finds one unit in use is lowered through the predicate-mode register, one that finds
// two fails the compile.
TEST(FlowBlocks, IfsNearTheTopOfTheStackGoToPredicateModeOrFail) {
  struct Row {
    i32 depth;  // Stack entries in use; four make a unit.
    SCError error;
    bool predicateMode;
  };
  for (const Row& row : {Row{0, SCError::None, false}, Row{1, SCError::None, true}, Row{4, SCError::None, true},
                         Row{5, SCError::BranchStackOverflow, false}}) {
    SCOPED_TRACE(row.depth);
    FlowFixture f(6, {{SCClientStateWord::HardwareStackSize, 3}, {SCClientStateWord::WaveSize, 64}});
    TestProgram& p = *f.program;
    SCIfHeaderBlock& header = f.If(Condition::IEq);
    p.stackDepth = row.depth;
    ASSERT_EQ(f.Run([&] { p.EmitIfHeader(header); }), row.error);
    if (row.error != SCError::None) continue;
    EXPECT_EQ(header.flags.Has(BlockFlag::PredicateMode), row.predicateMode);
    EXPECT_EQ(header.condition, nullptr);
    EXPECT_EQ(p.PredicationTop(), row.predicateMode ? SCPredication::ByModeRegister : SCPredication::None);
    EXPECT_EQ(p.stackDepth, row.depth + (row.predicateMode ? 0 : 1));
  }
}

// In predicate mode a branch folds its outcome into the w of the predicate-mode register: a two-source branch through
// a value compare into x, which the branch then tests, a one-source branch directly. The first if of a predicated
// region starts from 0.0; an inner one folds into what the register holds.
TEST(FlowBlocks, APredicateModeBranchFoldsIntoThePredicateModeRegister) {
  struct Row {
    Condition condition;
    bool oneSource;
    std::optional<IrOp> value;  // The value compare, for two sources.
    IrOp combine;
    bool exchanges;
    Condition tested;  // What the rewritten branch tests, for two sources.
  };
  const Row rows[] = {
      {Condition::FEq, false, FSetEq, Op44, false, Condition::FNe},
      {Condition::FLt, false, FSetGt, Op44, true, Condition::FNe},
      {Condition::ILe, false, IGe, Op222, true, Condition::FNe},  // Only an equality tests its mask as an integer.
      {Condition::INe, false, INe, Op222, false, Condition::NonZero},
      {Condition::FEq, true, std::nullopt, Op43, false, Condition::FEq},
      {Condition::FNe, true, std::nullopt, Op44, false, Condition::FNe},
      {Condition::FLe, true, std::nullopt, Op46, false, Condition::FLe},
      {Condition::IEq, true, std::nullopt, Op221, false, Condition::IEq},
      {Condition::IGt, true, std::nullopt, Op223, false, Condition::IGt},
  };
  for (const Row& row : rows) {
    for (const bool inner : {false, true}) {
      SCOPED_TRACE(testing::Message() << u32(row.condition) << (row.oneSource ? " one source" : " two sources")
                                      << (inner ? " inner" : " outermost"));
      FlowFixture f;
      f.Unit().flags.Set(UnitFlag::SsaForm);  // so that the literal sources get their definitions
      TestProgram& p = *f.program;
      SCIfHeaderBlock& header = f.If(row.condition, row.oneSource);
      header.flags.Set(BlockFlag::PredicateMode);
      SCInst* const branch = header.condition;
      const SCInstOperand first = branch->Operand(1);
      const SCInstOperand second = branch->Operand(row.oneSource ? 1 : 2);
      ASSERT_EQ(f.Run([&] {
        if (inner) p.PushPredication(SCPredication::ByModeRegister);
        p.EmitIfHeader(header);
      }),
                SCError::None)
          << f.compiler->LastFailure();
      const i32 modeRegister = p.GetPredicateModeRegDef()->Operand(0).regNum;
      std::vector<const SCInst*> insts(header.Insts().begin(), header.Insts().end());
      ASSERT_EQ(insts.size(), row.value ? 2u : 1u);
      const SCInst& combine = *insts.back();
      EXPECT_EQ(combine.Opcode(), row.combine);
      EXPECT_EQ(combine.Operand(0).regNum, modeRegister);
      EXPECT_EQ(combine.WrittenChannels(), ChannelSet::Of(kW));
      if (inner) {
        EXPECT_EQ(combine.GetSrcDef(1), p.GetPredicateModeRegDef());
        EXPECT_EQ(combine.GetSwizzle(1), Swizzle::Replicate(kW));
      } else {
        const std::optional<ConstantVector> start = combine.GetSrcLiteralValues(1, ChannelSet::Of(kW));
        ASSERT_TRUE(start.has_value());
        EXPECT_EQ(start->values[kW], 0u);
      }
      EXPECT_FALSE(branch->IsLive());
      EXPECT_EQ(p.PredicationTop(), SCPredication::ByModeRegister);
      if (!row.value) {
        EXPECT_EQ(combine.GetSrcDef(2), first.def);
        continue;
      }
      const SCInst& value = *insts.front();
      EXPECT_EQ(value.Opcode(), *row.value);
      EXPECT_EQ(value.Operand(0).regNum, modeRegister);
      EXPECT_EQ(value.WrittenChannels(), ChannelSet::Of(kX));
      EXPECT_EQ(value.GetSrcDef(1), (row.exchanges ? second : first).def);
      EXPECT_EQ(value.GetSrcDef(2), (row.exchanges ? first : second).def);
      EXPECT_EQ(combine.GetSrcDef(2), &value);
      EXPECT_EQ(combine.GetSwizzle(2), Swizzle::Replicate(kX));
      EXPECT_TRUE(branch->Is(IfTest));
      EXPECT_EQ(branch->Branch().condition, row.tested);
      EXPECT_EQ(branch->GetSrcDef(1), &value);
    }
  }
}

// An if whose then arm ends with a jump of its own gets an unconditional jump after its header, resolved at the
// footer's pop. In a pixel shader with valid-pixel mode the jump leaves the helper pixels off, unless the branch
// keeps them.
TEST(FlowBlocks, AnIfWithAThenArmJumpGetsItsJumpWord) {
  struct Row {
    const char* name;
    SCStage stage;
    bool keepsHelperLanes;
    u32 validPixelFlag;
  };
  const Row rows[] = {
      {"pixel", SCStage::Pixel, false, 1},
      {"pixel, helper lanes kept", SCStage::Pixel, true, 0},
      {"vertex", SCStage::Vertex, false, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    FlowFixture f(6, {}, row.stage);
    f.compiler->Options().Set(Option::MinimizeControlFlow, false);
    f.compiler->Options().Set(Option::ValidPixelMode, true);
    TestProgram& p = *f.program;
    SCIfHeaderBlock& header = f.If(Condition::IEq);
    header.jumpsAfterThen = true;
    if (row.keepsHelperLanes) header.condition->Set(InstFlag::KeepsHelperLanes);
    u32 jump = 0;
    ASSERT_EQ(f.Run([&] {
      p.EmitIfHeader(header);
      jump = p.CfCount() - 1;
      p.Alu(1);
      p.EmitIfFooter(*header.footer);
    }),
              SCError::None)
        << f.compiler->LastFailure();
    EXPECT_EQ(p.Op(jump), CfCode::Jump);
    EXPECT_EQ(SCCfCondition(p.Field(jump, WordField::CfCondition)), SCCfCondition::Always);
    EXPECT_EQ(p.Field(jump, WordField::CfPixelStageFlag), row.validPixelFlag);
    EXPECT_EQ(p.Op(p.CfCount() - 1), CfCode::Pop);
    EXPECT_EQ(p.Field(jump, WordField::CfAddress), p.CfCount() - 1);
  }
}

TEST(FlowBlocks, UnsignedBranchConditionsFailTheCompile) {
  for (const Condition condition : {Condition::UGt, Condition::UGe, Condition::ULt, Condition::ULe}) {
    FlowFixture f;
    SCIfHeaderBlock& header = f.If(condition);
    EXPECT_EQ(f.Run([&] { f.program->EmitIfHeader(header); }), SCError::Unsupported);
  }
}

// A float "greater" does not fold through its negation: with a NaN, "not greater" is not "less or equal".
TEST(FlowBlocks, ConditionalBreaksKeepTheNanOutcomeOfFloatConditions) {
  struct Row {
    Condition condition;
    bool folds;
    IrOp compare;
  };
  const Row rows[] = {
      {Condition::FGt, false, Op89},  // As written, in a pushed region.
      {Condition::FNe, true, Op87},   // Not equal negates exactly: the clause breaks on equal.
      {Condition::IGt, true, Op215},  // Integers always negate: less or equal.
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(u32(row.condition));
    FlowFixture f;
    f.compiler->Options().Set(Option::MinimizeControlFlow);
    TestProgram& p = *f.program;
    SCLoopHeaderBlock& loop = f.Loop();
    SCIfHeaderBlock& header = f.If(row.condition);
    header.thenBlock->AddEdge(&f.Exit(loop));
    ASSERT_EQ(f.Run([&] {
      p.BeginLoop(loop);
      p.EmitConditionalBreak(header, false);
    }),
              SCError::None);
    ASSERT_FALSE(p.selected.empty());
    EXPECT_EQ(p.selected.back()->Opcode(), row.compare);
    if (row.folds) {
      EXPECT_EQ(AluCodeOf(p.Cf().back()), AluClauseCode::BreakAfter);
    } else {
      EXPECT_EQ(p.Op(1), CfCode::Push);
      EXPECT_EQ(p.Op(3), CfCode::LoopBreak);
      EXPECT_EQ(p.Op(4), CfCode::Pop);
    }
  }
}

TEST(FlowBlocks, OnlyAnIntegerCompareOfAValueWithItselfExitsAlways) {
  for (const Condition condition : {Condition::FEq, Condition::IEq}) {
    FlowFixture f;
    TestProgram& p = *f.program;
    SCLoopHeaderBlock& loop = f.Loop();
    SCIfHeaderBlock& header = f.If(condition);
    header.condition->SetSrcLiteralF32(2, 1, 1, 1, 1);
    header.condition->Operand(2) = header.condition->Operand(1);
    header.thenBlock->AddEdge(&f.Exit(loop));
    ASSERT_EQ(f.Run([&] {
      p.BeginLoop(loop);
      p.EmitConditionalBreak(header, false);
    }),
              SCError::None);
    // An equal float may be a NaN, which is not equal to itself.
    EXPECT_EQ(p.selected.empty(), condition == Condition::IEq) << u32(condition);
  }
}

TEST(FlowBlocks, ABarrierLetsTheWavesOfAGroupTakeTurns) {
  struct Row {
    u32 groupSize;
    u32 ldsDwords;  // With shared memory, more waves than a group's may run at once.
    bool takesTurns;
  };
  for (const Row row : {Row{64, 0, false}, Row{64, 1, true}}) {
    SCOPED_TRACE(row.takesTurns);
    ProgramFixture f(SCStage::Compute, 6);
    f.compiler->Unit().compute.groupSize = {row.groupSize, 1, 1};
    f.compiler->Unit().compute.ldsDwordsPerThread = row.ldsDwords;
    TestProgram& p = *f.program;
    SCInst* const barrier = SCCreateInst(f.compiler->Unit(), IrOp::Fence);
    SCBarrierBlock& block = *f.compiler->Unit().NewBlock<SCBarrierBlock>(barrier);
    ASSERT_EQ(f.Run([&] { p.EmitBarrierBlock(block); }), SCError::None);
    ASSERT_EQ(p.CfCount(), 9u);
    // Each word's address counts from its own index.
    EXPECT_EQ(p.Field(1, WordField::CfAddress), 9u);
    EXPECT_EQ(p.Field(2, WordField::CfAddress), 3u);
    EXPECT_EQ(p.Field(4, WordField::CfAddress), 8u);
    EXPECT_EQ(p.Field(5, WordField::CfAddress), 8u);
    EXPECT_EQ(p.Field(7, WordField::CfAddress), 6u);
    EXPECT_EQ(p.Field(8, WordField::CfAddress), 9u);
    EXPECT_EQ(p.Field(3, WordField::CfAluCount), row.takesTurns ? 6u : 5u);
    EXPECT_EQ(p.Field(6, WordField::CfAluCount), row.takesTurns ? 1u : 0u);
    EXPECT_EQ(p.Streams(false).alu.size(), row.takesTurns ? 10u : 8u);
    // The literal of the group's wave count, 1.0, follows the pair of predicated moves.
    const u32 literal = row.takesTurns ? 6 : 5;
    EXPECT_EQ(Low32(p.Streams(false).alu[literal]), FloatBits(1.0f));
    EXPECT_EQ(p.stackDepth, 0);
    EXPECT_EQ(p.pushDepth, 0);
  }
}

TEST(FlowBlocks, CallsLandOnTheirSubroutineAndReturn) {
  FlowFixture f;
  TestProgram& p = *f.program;
  SCSubrEntryBlock& entry = *f.Unit().NewBlock<SCSubrEntryBlock>(7);
  SCSubrExitBlock& exit = *f.Unit().NewBlock<SCSubrExitBlock>(&entry);
  SCCallBlock& call = *f.Unit().NewBlock<SCCallBlock>(7);
  call.callee = &entry;
  call.callCount = 3;
  entry.callers.push_back(&call);
  ASSERT_EQ(f.Run([&] {
    p.EmitCallBlock(call);
    p.Alu(1);
    p.CloseClause();  // The main program has ended.
    p.EmitSubroutineEntry(entry);
    p.Alu(1);
    p.EmitSubroutineExit(exit);
  }),
            SCError::None);
  ASSERT_EQ(p.CfCount(), 4u);
  EXPECT_EQ(p.Op(0), CfCode::Call);
  EXPECT_EQ(p.Field(0, WordField::CfAddress), 2u);  // The subroutine's first word.
  EXPECT_EQ(p.Field(0, WordField::CfCallCount), 3u);
  EXPECT_EQ(p.Op(3), CfCode::Return);
  EXPECT_EQ(entry.deepestCallDepth, 1);
  EXPECT_EQ(p.maxStackDepth, 1);
  EXPECT_EQ(p.stackDepth, 0);
}

// A subroutine laid out before its call: the call takes the entry's first word directly, and the depth of each call
// site counts the stack entries a call takes on that wave size.
TEST(FlowBlocks, ACallAfterItsSubroutineTakesTheEntryDirectly) {
  for (const auto& [waveSize, entries] : {std::pair{64u, 1}, {16u, 2}}) {
    SCOPED_TRACE(waveSize);
    FlowFixture f(6, {{SCClientStateWord::WaveSize, waveSize}});
    TestProgram& p = *f.program;
    SCSubrEntryBlock& entry = *f.Unit().NewBlock<SCSubrEntryBlock>(7);
    SCSubrExitBlock& exit = *f.Unit().NewBlock<SCSubrExitBlock>(&entry);
    SCCallBlock& call = *f.Unit().NewBlock<SCCallBlock>(7);
    call.callee = &entry;
    entry.callers.push_back(&call);
    ASSERT_EQ(f.Run([&] {
      p.Alu(1);
      p.CloseClause();
      p.EmitSubroutineEntry(entry);
      p.Alu(1);
      p.EmitSubroutineExit(exit);
      p.EmitCallBlock(call);
    }),
              SCError::None);
    EXPECT_TRUE(p.subroutineFlag);
    ASSERT_EQ(p.CfCount(), 4u);
    EXPECT_EQ(p.Op(3), CfCode::Call);
    EXPECT_EQ(p.Field(3, WordField::CfAddress), 1u);
    EXPECT_EQ(entry.deepestCallDepth, entries);
    EXPECT_EQ(p.maxStackDepth, entries);
    EXPECT_EQ(p.stackDepth, 0);
  }
}

// Inside a predicated region the call runs under a mask clause whose pop lands after the call. A subroutine emitted in
// predicate mode is entered with its lanes switched on, and its entry and exit push and pop that state.
TEST(FlowBlocks, CallsUnderPredicationMaskTheirLanes) {
  FlowFixture f;
  TestProgram& p = *f.program;
  SCSubrEntryBlock& entry = *f.Unit().NewBlock<SCSubrEntryBlock>(7);
  entry.flags.Set(BlockFlag::PredicateMode);
  SCSubrExitBlock& exit = *f.Unit().NewBlock<SCSubrExitBlock>(&entry);
  SCCallBlock& masked = *f.Unit().NewBlock<SCCallBlock>(7);
  SCCallBlock& plain = *f.Unit().NewBlock<SCCallBlock>(7);
  for (SCCallBlock* const call : {&masked, &plain}) {
    call->callee = &entry;
    entry.callers.push_back(call);
  }
  u32 maskedCall = 0;
  ASSERT_EQ(f.Run([&] {
    p.PushPredication(SCPredication::ByModeRegister);
    p.EmitCallBlock(masked);
    maskedCall = p.CfCount() - 1;
    p.PopPredication();
    p.EmitCallBlock(plain);
    p.CloseClause();
    p.EmitSubroutineEntry(entry);
    EXPECT_EQ(p.PredicationTop(), SCPredication::ByModeRegister);
    p.Alu(1);
    p.EmitSubroutineExit(exit);
  }),
            SCError::None)
      << f.compiler->LastFailure();
  EXPECT_EQ(p.PredicationTop(), SCPredication::None);
  EXPECT_FALSE(p.subroutineFlag);
  // The mask clause, then its pop, then the call.
  ASSERT_GE(maskedCall, 2u);
  EXPECT_EQ(p.Op(maskedCall), CfCode::Call);
  EXPECT_EQ(p.Op(maskedCall - 1), CfCode::Pop);
  EXPECT_EQ(p.Field(maskedCall - 1, WordField::CfAddress), maskedCall + 1);
  // Only the call outside the predicated region switches the lanes on, through the w of the mode register.
  const i32 modeRegister = p.GetPredicateModeRegDef()->Operand(0).regNum;
  for (SCCallBlock* const call : {&masked, &plain}) {
    const SCInst* clear = nullptr;
    for (const SCInst* inst : call->Insts()) {
      if (inst->Is(IrOp::Mov) && inst->Operand(0).regNum == modeRegister) clear = inst;
    }
    EXPECT_EQ(clear != nullptr, call == &plain);
    if (clear) {
      EXPECT_EQ(clear->mask, ChannelMask(ChannelSet::Of(kW)));
    }
  }
  const u32 entryWord = masked.entryWordIndex;
  EXPECT_EQ(plain.entryWordIndex, entryWord);
  EXPECT_EQ(p.Field(maskedCall, WordField::CfAddress), entryWord);
  EXPECT_EQ(p.Field(u32(plain.callWordIndex), WordField::CfAddress), entryWord);
  EXPECT_EQ(p.Op(p.CfCount() - 1), CfCode::Return);
}

}  // namespace
}  // namespace qor::sc

namespace qor::sc {
namespace {

// A loop around an if with an else and a conditional break, finished into an image: every word that jumps lands
// inside the program, every clause inside its area, the stack comes back to empty and only the last word ends it.
TEST(FlowBlocks, AStructuredProgramLaysOutIntoASoundImage) {
  for (const bool folds : {false, true}) {
    SCOPED_TRACE(folds);
    FlowFixture f;
    f.compiler->Options().Set(Option::MinimizeControlFlow, folds);
    TestProgram& p = *f.program;
    SCLoopHeaderBlock& loop = f.Loop();
    SCIfHeaderBlock& test = f.If(Condition::IGt);
    f.ElseArm(test);
    SCIfHeaderBlock& leave = f.If(Condition::FGe);
    leave.thenBlock->AddEdge(&f.Exit(loop));
    ASSERT_EQ(f.Run([&] {
      p.Alu(2);
      p.BeginLoop(loop);
      p.EmitIfHeader(test);
      p.Alu(1);
      p.BeginElse(test);
      p.Alu(2);
      p.EmitIfFooter(*test.footer);
      p.EmitConditionalBreak(leave, false);
      p.Alu(1);
      p.EndLoop(*loop.footer);
      p.EmitPostLoopFooter(*loop.postLoopFooter);
      p.Alu(1);
      p.EndProgram(false);
    }),
              SCError::None);
    // Before layout the clause addresses are indices into the word lists, as the decoder reads them.
    const grouped::test::DecodedProgram decoded = grouped::test::Decode(
        p.Cf(), p.Streams(false).alu, p.Streams(false).fetch, {.encoding = Encoding::Gen5To6, .requireEndMark = true});
    EXPECT_TRUE(decoded.Ok()) << decoded.FaultText();
    ASSERT_EQ(f.Run([&] {
      p.FinishProgram();
      p.EmitProgramImage(*f.result);
    }),
              SCError::None);
    EXPECT_EQ(p.stackDepth, 0);
    EXPECT_EQ(p.pushDepth, 0);
    const SCProgramLayout& layout = p.Layout(false);
    u32 ends = 0;
    for (u32 i = 0; i < p.CfCount(); ++i) {
      const u64 word = p.Word(i);
      if (IsAluClause(word)) {
        const u32 start = 8 * GetCf(word, WordField::CfAluAddress);
        EXPECT_GE(start, layout.aluStart) << i;
        EXPECT_LE(start + 8 * (GetCf(word, WordField::CfAluCount) + 1), layout.aluEnd) << i;
        continue;
      }
      ends += GetCf(word, WordField::CfEndOfProgram);
      switch (CodeOf(word)) {
        case CfCode::Jump:
        case CfCode::Push:
        case CfCode::Pop:
        case CfCode::Else:
        case CfCode::LoopStart:
        case CfCode::LoopEnd:
        case CfCode::LoopBreak: EXPECT_LT(GetCf(word, WordField::CfAddress), p.CfCount()) << i; break;
        default: break;
      }
    }
    EXPECT_EQ(ends, 1u);
    EXPECT_EQ(GetCf(p.Cf().back(), WordField::CfEndOfProgram), 1u);
    EXPECT_EQ(f.code.size, layout.ImageSize());
  }
}

// The compares that set the predicate run on every lane of the region; everything else that is live runs predicated.
TEST(FlowBlocks, PredicationStampsAllButThePredicateSettersAndTheDead) {
  FlowFixture f;
  SCBlock& block = *f.Unit().NewBlock();
  struct Row {
    IrOp op;
    bool live;
    u8 expected;
  };
  constexpr u8 kStale = 7, kMode = u8(SCPredication::ByModeRegister);
  const Row rows[] = {{Op43, true, 0},     {Op46, true, 0},        {Op87, true, 0},        {Op94, true, 0},
                      {Op213, true, 0},    {Op216, true, 0},       {Op221, true, 0},       {Op224, true, 0},
                      {Op42, true, kMode}, {FMaskEq, true, kMode}, {UKillGe, true, kMode}, {Op225, true, kMode},
                      {Mov, true, kMode},  {Mov, false, kStale}};
  std::vector<SCInst*> insts;
  for (const Row& row : rows) {
    SCInst* const inst = SCCreateInst(f.Unit(), row.op);
    inst->predication = kStale;
    block.AppendInst(inst);
    if (!row.live) inst->Clear(InstFlag::Live);
    insts.push_back(inst);
  }
  SCClassicProgramBuilder::MarkPredication(block, SCPredication::ByModeRegister);
  for (u32 i = 0; i < std::size(rows); ++i) {
    EXPECT_EQ(insts[i]->predication, rows[i].expected) << "opcode " << ToUnderlying(rows[i].op);
  }
}

}  // namespace
}  // namespace qor::sc
