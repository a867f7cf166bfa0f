// The regions, branches and loop counters that selection makes of structured control flow.
#include "compiler/machine/ir/builder.h"
#include "compiler/machine/ir/verifier.h"
#include "compiler/middle/blocks/dominators.h"
#include "compiler/select/block_selector.h"
#include "compiler/select/descriptor_loads.h"
#include "compiler/select/merges.h"
#include "compiler/select/select_instructions.h"
#include "compiler/select/values.h"
#include "tests/compiler/select/selector_fixture.h"

namespace qor::sc {
namespace {

using Op = MachineOp;

void Chain(std::initializer_list<SCBlock*> blocks) {
  for (auto block = blocks.begin(); block + 1 != blocks.end(); ++block) block[0]->AddEdge(block[1]);
}

// body; repeat 5 { if (value) { break } else {} }; after
class ControlFlow : public SelectorFixture {
 protected:
  ControlFlow() {
    EnterSsaForm();
    loop->control->SetSrcLiteral(1, IntLiteral(5));
    value = Add(IrOp::CountBits);
    value->mask = kChannelsX;
    value->SetSrcLiteral(1, IntLiteral(3));
    inLoop->AppendInst(value);
    branch->condition->Branch().condition = Condition::NonZero;
    branch->condition->SetSrcDef(1, value);

    SCBlock* const jump = unit.NewBlock<SCLoopJumpBlock>(BlockKind::Break, loop);
    SCBlock* const otherwise = unit.NewBlock();
    for (SCBlock* const block :
         std::initializer_list<SCBlock*>{loop, inLoop, branch, branch->thenBlock, jump, otherwise, branch->footer,
                                         loop->footer, loop->postLoopFooter, after}) {
      unit.InsertBlockBefore(unit.Exit(), block);
    }
    body->RemoveEdge(unit.Exit());
    Chain({body, loop, inLoop, branch, branch->thenBlock, jump, loop->postLoopFooter, after, unit.Exit()});
    Chain({branch, otherwise, branch->footer, loop->footer, loop, loop->postLoopFooter});
  }

  SCMachineInst* FindInst(Op op) const {
    for (const SCMachineBlock* block : compiler->Cfg().Blocks()) {
      for (SCMachineInst* const mi : block->Insts()) {
        if (mi->Is(op)) return mi;
      }
    }
    return nullptr;
  }

  SCLoopHeaderBlock* loop = SCLoopHeaderBlock::NewRepeat(unit, nullptr, 5);
  SCBlock* inLoop = unit.NewBlock();
  SCIfHeaderBlock* branch = unit.NewBlock<SCIfHeaderBlock>(SCCreateInst(unit, IrOp::IfTest), nullptr);
  SCBlock* after = unit.NewBlock();
  SCInst* value = nullptr;
};

TEST_F(ControlFlow, ACountedLoopWithABreak) {
  SelectInstructions(compiler);
  EXPECT_EQ(VerifyMachineIr(compiler->Cfg(), MachineIrForm::Ssa), "");

  const SCMachineInst* const count = FindInst(Op::IfWvU32)->GetSrcDef(0);
  ASSERT_TRUE(count->IsPhi());
  EXPECT_EQ(count->GetSrcDef(0)->GetSrc(0)->Imm32(), 5u);
  EXPECT_TRUE(count->GetSrcDef(1)->Block()->IsLoopFooter());

  const SCMachineInst* const test = FindInst(Op::IfThBit1);
  EXPECT_EQ(test->GetSrcDef(0)->GetCondition(), SCCompareCond::Ne);
  EXPECT_TRUE(test->Block()->region->IsIfThen());
  EXPECT_EQ(test->Block()->region->parent, count->Block()->region);
  EXPECT_EQ(test->Block()->GetLoopDepth(), 1u);
}

// An if that a break leaves keeps the shader's hints in its own region, as an if whose arms both reach its join does.
TEST_F(ControlFlow, AnIfThatABreakLeavesKeepsTheShadersHints) {
  branch->flattenHint = branch->branchHint = true;
  SelectInstructions(compiler);
  const SCMachineInst* const test = FindInst(Op::IfThBit1);
  ASSERT_NE(test, nullptr);
  ASSERT_TRUE(test->Block()->region->IsIfThen());
  const SCIfRegion* const region = test->Block()->region->As<SCIfRegion>();
  EXPECT_TRUE(region->flatten);
  EXPECT_TRUE(region->doNotFlatten);
}

// body; loop i2 { inside }; after: a loop of the earlier model, whose count, first index and step are integer
// constants of the client, in dwords 0 to 2 of their vector in the buffer of loop constants.
TEST_F(SelectorFixture, ACountedLoopReadsItsControlFromTheLoopConstants) {
  constexpr i32 kRegister = 2;
  EnterSsaForm();
  SCLoopHeaderBlock* const loop = SCLoopHeaderBlock::NewCounted(unit, nullptr, kRegister);
  SCInst* const constant = SCCreateInst(unit, IrOp::SymbolDef);
  constant->SetOperandReg(0, RegType::IntConst, kRegister);
  body->AppendInst(constant);
  loop->control->SetSrcDef(1, constant);
  SCBlock* const inside = unit.NewBlock();
  SCBlock* const after = unit.NewBlock();
  for (SCBlock* const block :
       std::initializer_list<SCBlock*>{loop, inside, loop->footer, loop->postLoopFooter, after}) {
    unit.InsertBlockBefore(unit.Exit(), block);
  }
  body->RemoveEdge(unit.Exit());
  Chain({body, loop, inside, loop->footer, loop});
  Chain({loop, loop->postLoopFooter, after, unit.Exit()});
  // A dead read at the loop's index, of a list that has no registers, and an instruction of the footer's own.
  SCInst* const list = SCCreateInst(unit, IrOp::Mov);
  list->SetSrcDef(1, SCCreateInst(unit, IrOp::Mov));
  SCInst* const deadRead = SCCreateInst(unit, IrOp::LoopIndexedRead);
  deadRead->SetSrcDef(1, constant);
  deadRead->SetSrcDef(2, list);
  deadRead->SetOperandReg(0, RegType::ConstLoopIndexed, 0);
  deadRead->mask = kChannelsX;
  loop->PrependInst(deadRead);
  SCInst* const own = SCCreateInst(unit, IrOp::Mov);
  own->SetDstToOwnTemp();
  own->SetSrcLiteral(1, IntLiteral(3));
  own->mask = kChannelsX;
  loop->footer->AppendInst(own);

  SCSelector& s = Start();
  deadRead->Clear(InstFlag::Live);
  SCUsageEntry& buffer = s.usage.GetEntry(UsageKind::ConstantBuffer, compiler.chip.loopConstantsBuffer);
  buffer.entryId = UserDataId::ConstantBuffer;
  buffer.used = buffer.placed = true;
  buffer.SetSize(4);
  const SCMachineInst* const descriptor = buffer.inst =
      s.AtEntry().EmitTo(MachineReg::Sgpr(0, kBufferDescriptorBytes), Op::InitOpnd);
  BlockSelector blocks(s);
  ASSERT_EQ(compiler->Try([&] {
    for (SCBlock* const block : unit.Blocks()) blocks.Select(block);
  }),
            SCError::None);
  EXPECT_EQ(VerifyMachineIr(s.cfg, MachineIrForm::Ssa), "");

  const SCMachineBlock* const header = s.BlockOf(loop);
  // The loop constant's own declaration stands at the head of its block, before the read.
  const SCMachineInst* load = header->GetPred(0)->GetFirstInst();
  while (load && load->Is(Op::InitOpnd)) load = load->Next();
  ASSERT_TRUE(load && load->Is(Op::SBufferLoadDwordx));
  EXPECT_EQ(load->GetSrcDef(0), descriptor);
  EXPECT_EQ(FindConstant(Src(load, 1)), 16u * kRegister);
  EXPECT_EQ(load->GetDst()->size, 16u);

  const SCMachineInst* const test = header->GetLastInst();
  ASSERT_TRUE(test->Is(Op::IfWvU32));
  EXPECT_EQ(test->GetCondition(), SCCompareCond::Gt);
  EXPECT_TRUE(s.cfg.HoldsOperand(test));
  const SCMachineInst* const count = test->GetSrcDef(0);
  const SCMachineInst* const index = header->region->As<SCLoopRegion>()->loopIndexInst;
  ASSERT_TRUE(count->IsPhi() && index && index->IsPhi());
  EXPECT_EQ(count->GetSrcSlot(0), (SCMachineSrcSlot{load->GetDst(), 4, 0}));
  EXPECT_EQ(index->GetSrcSlot(0), (SCMachineSrcSlot{load->GetDst(), 4, 4}));

  const SCMachineInst* const down = count->GetSrcDef(1);
  const SCMachineInst* const step = index->GetSrcDef(1);
  ASSERT_TRUE(down->Is(Op::SSubI32) && step->Is(Op::SAddI32));
  EXPECT_EQ(down->Block(), s.BlockOf(loop->footer));
  EXPECT_EQ(FindConstant(Src(down, 1)), 1u);
  EXPECT_EQ(step->GetSrcSlot(1), (SCMachineSrcSlot{load->GetDst(), 4, 8}));
  EXPECT_EQ(s.BlockOf(loop->footer)->GetFirstInst(), down);
  EXPECT_EQ(down->Next(), step);
  ASSERT_TRUE(s.ResultOperand(own));
  EXPECT_EQ(s.ResultOperand(own)->def->Block(), s.BlockOf(loop->footer));
  EXPECT_NE(s.BlockOf(loop->footer)->GetLastInst(), step) << "the footer's own instructions follow the steps";
}

// A counted loop whose footer never goes back runs once: its index is the first one, which the loop constants hold in
// dword 1 of their vector. It is a register of its own, since a reader of the index takes the first dword of what
// holds it, and the whole vector starts with the count.
TEST_F(SelectorFixture, ALoopThatRunsOnceHasItsFirstIndexInARegisterOfItsOwn) {
  constexpr i32 kRegister = 2;
  EnterSsaForm();
  SCLoopHeaderBlock* const loop = SCLoopHeaderBlock::NewCounted(unit, nullptr, kRegister);
  SCInst* const constant = SCCreateInst(unit, IrOp::SymbolDef);
  constant->SetOperandReg(0, RegType::IntConst, kRegister);
  body->AppendInst(constant);
  loop->control->SetSrcDef(1, constant);
  SCBlock* const inside = unit.NewBlock();
  SCBlock* const after = unit.NewBlock();
  for (SCBlock* const block :
       std::initializer_list<SCBlock*>{loop, inside, loop->footer, loop->postLoopFooter, after}) {
    unit.InsertBlockBefore(unit.Exit(), block);
  }
  body->RemoveEdge(unit.Exit());
  Chain({body, loop, inside, loop->footer});
  Chain({loop, loop->postLoopFooter, after, unit.Exit()});

  SCSelector& s = Start();
  SCUsageEntry& buffer = s.usage.GetEntry(UsageKind::ConstantBuffer, compiler.chip.loopConstantsBuffer);
  buffer.entryId = UserDataId::ConstantBuffer;
  buffer.used = buffer.placed = true;
  buffer.SetSize(4);
  buffer.inst = s.AtEntry().EmitTo(MachineReg::Sgpr(0, kBufferDescriptorBytes), Op::InitOpnd);
  BlockSelector blocks(s);
  ASSERT_EQ(compiler->Try([&] { blocks.Select(loop); }), SCError::None) << compiler->LastFailure();

  const SCMachineBlock* const header = s.BlockOf(loop);
  const SCMachineInst* const load = header->GetPred(0)->GetFirstInst();
  ASSERT_TRUE(load && load->Is(Op::SBufferLoadDwordx));
  EXPECT_EQ(load->GetDst()->size, 16u);
  const SCMachineInst* const index = header->region->As<SCLoopRegion>()->loopIndexInst;
  ASSERT_TRUE(index && index->Is(Op::SMovB32)) << (index ? index->Info().name : "no index");
  EXPECT_EQ(index->GetSrcSlot(0), (SCMachineSrcSlot{load->GetDst(), 4, 4}));
  EXPECT_EQ(index->GetDst()->size, 4u);
  const SCMachineInst* const test = header->GetLastInst();
  ASSERT_TRUE(test->Is(Op::IfWvU32)) << test->Info().name;
  EXPECT_EQ(test->GetSrcSlot(0), (SCMachineSrcSlot{load->GetDst(), 4, 0}));
}

// A write at the loop's index moves each channel to the output that the index, four dwords a register, names; a
// reader of the outputs that it may have written gives each move the output's value before it.
TEST_F(ControlFlow, AWriteAtTheLoopsIndexMovesEachChannelThere) {
  SCSelector& s = Start();
  s.curBlock = s.BlockOf(inLoop);
  SCLoopRegion* const region = s.BlockOf(loop)->region->As<SCLoopRegion>();
  region->loopIndexInst = s.AtEntry().EmitTo(MachineReg::NewSgpr(4), Op::SysInput);
  const auto vector = [&] {
    SCInst* const inst = SCCreateInst(unit, IrOp::Mov);
    inst->SetDstToOwnTemp();
    inLoop->AppendInst(inst);
    s.SetResultOperand(inst, s.AtEntry().EmitTo(MachineReg::NewVgpr(16), Op::Undefined)->GetDst());
    return inst;
  };
  SCInst* const write = SCCreateInst(unit, IrOp::Mov);
  write->SetOperandReg(0, RegType::OutputLoopIndexed, 0);
  write->mask = ChannelSet::Of(kX, kW);
  write->SetSrcDef(1, vector());
  inLoop->AppendInst(write);
  SelectInst(s, write);

  const SCMachineInst* const second = s.curBlock->GetLastInst();
  const SCMachineInst* const first = second->Prev();
  const SCMachineInst* const offset = first->Prev();
  ASSERT_TRUE(first->Is(Op::VMovreldB32) && second->Is(Op::VMovreldB32));
  ASSERT_TRUE(offset->Is(Op::SLshlB32));
  EXPECT_EQ(offset->GetSrcDef(0), region->loopIndexInst);
  EXPECT_EQ(offset->GetSrc(1)->Imm32(), 2u);
  for (const SCMachineInst* const move : {first, second}) EXPECT_EQ(move->GetSrcDef(1), offset);
  EXPECT_EQ(first->GetSrcSlot(0).offset, 0u);
  EXPECT_EQ(second->GetSrcSlot(0).offset, 12u);

  SCInst* const before = vector();
  SCInst* const reader = SCCreateInst(unit, IrOp::SecondaryResult);
  reader->SetDstToOwnTemp();
  reader->mask = ChannelSet::Of(kX, kW);
  reader->SetSrcDef(1, write);
  reader->SetSrcDef(2, before);
  inLoop->AppendInst(reader);
  SelectInst(s, reader);
  for (const auto& [move, c] : {std::pair{first, kX}, std::pair{second, kW}}) {
    SCOPED_TRACE(c);
    ASSERT_EQ(move->GetNumDsts(), 2u);
    EXPECT_EQ(s.ResultOperand(reader, c), move->GetDst(1));
    ASSERT_EQ(move->GetNumSrcSlots(), 3u);
    EXPECT_EQ(move->GetSrcSlot(2), (SCMachineSrcSlot{s.ResultOperand(before), 4, u16(4 * c)}));
  }
}

// A read at the loop's index opens the loop's body, from whichever block of the loop it comes, ahead of what the body
// holds already.
TEST_F(ControlFlow, AReadAtTheLoopsIndexOpensTheLoopsBody) {
  SCSelector& s = Start();
  s.BlockOf(loop)->region->As<SCLoopRegion>()->loopIndexInst = s.AtEntry().EmitTo(MachineReg::NewSgpr(4), Op::SysInput);
  SCMachineBlock* const loopBody = s.BlockOf(loop)->GetSucc(0);
  ASSERT_EQ(loopBody, s.BlockOf(inLoop));
  const SCMachineInst* const earlier = MachineBuilder::AtEnd(loopBody).Emit(Op::SMovB32, 7);

  SCInst* const input = SCCreateInst(unit, IrOp::Mov);
  input->SetOperandReg(0, RegType::Temp, 2);
  body->AppendInst(input);
  s.SetResultOperand(input, s.AtEntry().EmitTo(MachineReg::NewVgpr(16), Op::Undefined)->GetDst());
  SCInst* const list = SCCreateInst(unit, IrOp::InputList);
  list->SetSrcDef(1, input);
  list->numSrcs = 1;
  body->AppendInst(list);
  s.curBlock = s.BlockOf(body);
  SelectInst(s, list);

  SCInst* const read = SCCreateInst(unit, IrOp::LoopIndexedRead);
  read->SetOperandReg(0, RegType::InputLoopIndexed, 0);
  read->SetSrcDef(2, list);
  read->mask = kChannelsX;
  read->indexBase = 2;
  branch->thenBlock->AppendInst(read);
  s.curBlock = s.BlockOf(branch->thenBlock);
  SelectInst(s, read);

  EXPECT_TRUE(s.curBlock->Insts().empty());
  const SCMachineInst* const move = s.ResultOperand(read, kX)->def;
  ASSERT_TRUE(move->Is(Op::VMovrelsB32)) << move->Info().name;
  EXPECT_EQ(move->Block(), loopBody);
  const SCMachineInst* const dwords = move->GetSrcDef(1);
  ASSERT_TRUE(dwords->Is(Op::SLshlB32)) << dwords->Info().name;
  EXPECT_EQ(loopBody->GetFirstInst(), dwords);
  EXPECT_EQ(dwords->Next(), move);
  EXPECT_EQ(move->Next(), earlier);
}

TEST_F(ControlFlow, FindsWhatIsReadBehindItsLoop) {
  SCSelector& s = Start();
  EXPECT_FALSE(FindValuesOutlivingLoops(s).Test(value->Id()));
  after->AppendInst(Add(IrOp::Mov, {value}));
  EXPECT_TRUE(FindValuesOutlivingLoops(s).Test(value->Id()));
}

// body; loop { if { table { if { break } else {} } } else {} }; a break leaves every if up to its loop, a table between
// them or not, and each footer closes its own header.
class Regions : public SelectorFixture {
 protected:
  SCLoopHeaderBlock* loop = SCLoopHeaderBlock::NewEndless(unit, nullptr);
  SCJumpTableBlock* table = unit.NewBlock<SCJumpTableBlock>(nullptr);
  SCIfHeaderBlock* outer = unit.NewBlock<SCIfHeaderBlock>(SCCreateInst(unit, IrOp::IfTest), nullptr, table);
  SCBlock* jump = unit.NewBlock<SCLoopJumpBlock>(BlockKind::Break, loop);
  SCIfHeaderBlock* inner = unit.NewBlock<SCIfHeaderBlock>(SCCreateInst(unit, IrOp::IfTest), outer, jump);
  SCBlock* innerElse = unit.NewBlock();
  SCBlock* outerElse = unit.NewBlock();

  Regions() {
    table->footer = unit.NewBlock<SCJumpTableFooterBlock>(table);
    table->AddEdge(inner);
    jump->AddEdge(loop->postLoopFooter);
    for (SCBlock* const block :
         std::initializer_list<SCBlock*>{loop, outer, table, inner, jump, innerElse, inner->footer, table->footer,
                                         outerElse, outer->footer, loop->footer, loop->postLoopFooter}) {
      unit.InsertBlockBefore(unit.Exit(), block);
    }
  }
};

TEST_F(Regions, ABreakInsideATableLeavesTheIfsAroundTheTable) {
  SCSelector& s = Start();
  const auto regionOf = [&](const SCBlock* block) { return s.BlockOf(block)->region; };
  EXPECT_TRUE(regionOf(inner)->IsIfThen());
  EXPECT_TRUE(regionOf(outer)->IsIfThen());
  EXPECT_EQ(regionOf(inner)->exit, s.BlockOf(inner->footer));
  EXPECT_EQ(regionOf(outer)->exit, s.BlockOf(outer->footer));
  EXPECT_EQ(regionOf(table)->exit, s.BlockOf(table->footer));
  EXPECT_EQ(regionOf(inner)->parent, regionOf(table));
  EXPECT_EQ(regionOf(table)->parent, regionOf(outer));
  EXPECT_EQ(regionOf(outer)->parent, regionOf(loop));
  EXPECT_EQ(regionOf(loop)->exit, s.BlockOf(loop->postLoopFooter));
}

// A case without a value of its own takes 0.
TEST_F(Regions, ATableGivesItsRegionAValueForEachCase) {
  table->AddEdge(table->footer);
  table->caseValues.push_back(7);
  SCSelector& s = Start();
  BlockSelector blocks(s);
  blocks.Select(table);
  const auto& values = s.BlockOf(table)->region->As<SCSwitchRegion>()->caseValues;
  EXPECT_EQ(std::vector<u32>(values.begin(), values.end()), (std::vector<u32>{7, 0}));
}

// The region's values go with the table's successors by position, so the successors stay in the order of the cases:
// in the order of the layout, the first case would take the block of the second.
TEST_F(Regions, ATableKeepsItsSuccessorsInTheOrderOfItsCases) {
  table->RemoveEdge(inner);
  table->AddEdge(table->footer);
  table->AddEdge(inner);
  for (const u32 value : {3u, 5u}) table->caseValues.push_back(value);
  SCSelector& s = Start();
  const SCArenaVector<SCMachineBlock*>& succs = s.BlockOf(table)->succs;
  ASSERT_LT(s.BlockOf(inner)->Id(), s.BlockOf(table->footer)->Id());
  EXPECT_EQ(std::vector<SCMachineBlock*>(succs.begin(), succs.end()),
            (std::vector<SCMachineBlock*>{s.BlockOf(table->footer), s.BlockOf(inner)}));
  BlockSelector(s).Select(table);
  const auto& values = s.BlockOf(table)->region->As<SCSwitchRegion>()->caseValues;
  EXPECT_EQ(std::vector<u32>(values.begin(), values.end()), (std::vector<u32>{3, 5}));
}

// body; loop { loop { if { loop {} } else {} } }: each loop counts the loops around it, an if between them or not.
TEST_F(SelectorFixture, LoopsCountTheirDepthFromTheOutsideIn) {
  SCLoopHeaderBlock* const outer = SCLoopHeaderBlock::NewEndless(unit, nullptr);
  SCLoopHeaderBlock* const middle = SCLoopHeaderBlock::NewEndless(unit, outer);
  SCIfHeaderBlock* const branch = unit.NewBlock<SCIfHeaderBlock>(SCCreateInst(unit, IrOp::IfTest), nullptr);
  SCLoopHeaderBlock* const inner = SCLoopHeaderBlock::NewEndless(unit, middle);
  SCBlock* const otherwise = unit.NewBlock();
  for (SCBlock* const block : std::initializer_list<SCBlock*>{
           outer, middle, branch, inner, inner->footer, inner->postLoopFooter, otherwise, branch->footer,
           middle->footer, middle->postLoopFooter, outer->footer, outer->postLoopFooter}) {
    unit.InsertBlockBefore(unit.Exit(), block);
  }

  SCSelector& s = Start();
  const auto depthOf = [&](const SCBlock* block) { return s.BlockOf(block)->GetLoopDepth(); };
  EXPECT_EQ(depthOf(body), 0u);
  EXPECT_EQ(depthOf(outer), 1u);
  EXPECT_EQ(depthOf(middle), 2u);
  EXPECT_EQ(depthOf(branch), 2u);
  EXPECT_EQ(depthOf(inner), 3u);
  EXPECT_EQ(depthOf(inner->postLoopFooter), 3u);
  EXPECT_EQ(depthOf(otherwise), 2u);
  EXPECT_EQ(s.BlockOf(inner)->region->parent, s.BlockOf(branch)->region);
}

// A loop that only a break ends has no counter: its header passes on the unroll hint alone, where "none" asks for no
// unrolling and 0 says nothing.
TEST_F(SelectorFixture, AnEndlessLoopPassesOnItsUnrollHintAlone) {
  struct Case {
    i32 hint, unrollCount;
  };
  const Case cases[] = {{SCLoopHeaderBlock::kNoUnrollHint, 0}, {0, -1}, {3, 3}};
  std::vector<SCLoopHeaderBlock*> loops;
  for (const Case& c : cases) {
    SCLoopHeaderBlock* const loop = loops.emplace_back(SCLoopHeaderBlock::NewEndless(unit, nullptr));
    loop->unrollHint = c.hint;
    for (SCBlock* const block : std::initializer_list<SCBlock*>{loop, loop->footer, loop->postLoopFooter}) {
      unit.InsertBlockBefore(unit.Exit(), block);
    }
  }

  SCSelector& s = Start();
  BlockSelector blocks(s);
  for (u32 i = 0; i < loops.size(); ++i) {
    SCOPED_TRACE(cases[i].hint);
    blocks.Select(loops[i]);
    EXPECT_EQ(s.curBlock->region->As<SCLoopRegion>()->unrollCount, cases[i].unrollCount);
    EXPECT_TRUE(s.curBlock->Insts().empty());
  }
}

// A loop's header whose machine block stands in no loop, or has no block ahead of the loop to load its control in,
// fails with a reason.
TEST_F(ControlFlow, ALoopHeaderOutsideItsLoopFailsTheCompile) {
  SCSelector& s = Start();
  BlockSelector blocks(s);
  SCMachineBlock* const header = s.BlockOf(loop);
  header->region = header->region->parent;
  EXPECT_EQ(compiler->Try([&] { blocks.Select(loop); }), SCError::InvalidShader);
}

TEST_F(ControlFlow, ALoopHeaderWithNothingAheadOfTheLoopFailsTheCompile) {
  SCSelector& s = Start();
  BlockSelector blocks(s);
  s.BlockOf(loop)->preds.clear();
  EXPECT_EQ(compiler->Try([&] { blocks.Select(loop); }), SCError::InvalidShader);
}

// A read of the loop constants at the loop's index needs the buffer that its list chose; without one it is refused.
TEST_F(ControlFlow, AConstantReadAtTheLoopsIndexWithoutItsBufferIsRefused) {
  SCSelector& s = Start();
  s.BlockOf(loop)->region->As<SCLoopRegion>()->loopIndexInst = s.AtEntry().EmitTo(MachineReg::NewSgpr(4), Op::SysInput);
  s.curBlock = s.BlockOf(branch->thenBlock);
  for (const bool hasList : {false, true}) {
    SCOPED_TRACE(hasList);
    SCInst* const read = SCCreateInst(unit, IrOp::LoopIndexedRead);
    read->SetOperandReg(0, RegType::ConstLoopIndexed, 0);
    if (hasList) read->SetSrcDef(2, SCCreateInst(unit, IrOp::Mov));
    read->mask = kChannelsX;
    branch->thenBlock->AppendInst(read);
    EXPECT_EQ(compiler->Try([&] { SelectInst(s, read); }), SCError::InvalidAddressing);
  }
}

// body; if { then } else { otherwise }; footer
class Hoisting : public SelectorFixture {
 protected:
  explicit Hoisting(IrOp test = IrOp::IfTest)
      : branch(unit.NewBlock<SCIfHeaderBlock>(SCCreateInst(unit, test), nullptr)) {
    for (SCBlock* const block : std::initializer_list<SCBlock*>{branch, branch->thenBlock, otherwise, branch->footer}) {
      unit.InsertBlockBefore(unit.Exit(), block);
    }
    body->RemoveEdge(unit.Exit());
    Chain({body, branch, branch->thenBlock, branch->footer, unit.Exit()});
    Chain({branch, otherwise, branch->footer});
    BuildDominatorTree(unit);
  }

  SCIfHeaderBlock* branch;
  SCBlock* otherwise = unit.NewBlock();
};

// The same if, of a test of a boolean constant's bit.
class BooleanIf : public Hoisting {
 protected:
  BooleanIf() : Hoisting(IrOp::IfBool) {}
};

// What every lane decides alike branches the wave as a whole, unless the shader asks to flatten the if; a lane mask
// decides each lane without a compare. Only the relations of a test with zero and of floats have a branch. Each branch
// is registered with the graph.
TEST_F(Hoisting, AnIfBranchesTheWaveOrEachLaneAsItsConditionAllows) {
  SCSelector& s = Start();
  BlockSelector blocks(s);
  SCInst* const test = branch->condition;
  const SCMachineBlock* const header = s.BlockOf(branch);
  const auto select = [&] {
    blocks.Select(branch);
    return header->GetLastInst();
  };

  test->Branch().condition = Condition::NonZero;
  test->SetSrcLiteral(1, IntLiteral(3));
  // A test of a generated line: a branch of each lane and its compare take the position, one of the wave does not.
  test->position = {SourcePosition::kGeneratedLine, 5};
  const SCMachineInst* const uniform = select();
  ASSERT_TRUE(uniform->Is(Op::IfWvU32)) << uniform->Info().name;
  EXPECT_EQ(uniform->origin.line, MachineOrigin::kUnknownLine);
  test->position = {9, 2};
  EXPECT_EQ(select()->origin.line, 9);
  test->position = {SourcePosition::kGeneratedLine, 5};
  EXPECT_EQ(uniform->GetCondition(), SCCompareCond::Ne);
  EXPECT_EQ(uniform->GetSrc(1)->Imm32(), 0u);
  EXPECT_EQ(uniform->GetDstKind(), OperandKind::None);
  EXPECT_TRUE(s.cfg.HoldsOperand(uniform));

  branch->flattenHint = true;
  const SCMachineInst* const flattened = select();
  ASSERT_TRUE(flattened->Is(Op::IfThBit1)) << flattened->Info().name;
  EXPECT_TRUE(s.cfg.HoldsOperand(flattened));
  const SCMachineInst* const compare = flattened->GetSrcDef(0);
  ASSERT_TRUE(compare->Is(Op::VCmpU32));
  for (const SCMachineInst* const mi : {flattened, compare}) {
    EXPECT_EQ((std::pair{mi->origin.line, mi->origin.column}), (std::pair{MachineOrigin::kGeneratedLine, 5}));
  }
  EXPECT_EQ(compare->GetCondition(), SCCompareCond::Ne);
  EXPECT_EQ(compare->GetDstKind(), OperandKind::LaneMask);
  EXPECT_TRUE(header->region->As<SCIfRegion>()->flatten);

  SCInst* const mask = Add(IrOp::Mov);
  SCMachineInst* const lanes = s.AtEntry().EmitTo(MachineReg::NewSgpr(8), Op::Undefined);
  s.SetResultOperand(mask, lanes->SetNewDst(0, OperandKind::LaneMask, 8));
  test->SetSrcDef(1, mask);
  test->Branch().condition = Condition::Zero;
  const SCMachineInst* const byMask = select();
  ASSERT_TRUE(byMask->Is(Op::IfThBit0)) << byMask->Info().name;
  EXPECT_TRUE(s.cfg.HoldsOperand(byMask));
  EXPECT_EQ(byMask->GetSrcDef(0), lanes);
  EXPECT_EQ(byMask->Prev()->Is(Op::VCmpU32), false);

  test->Branch().condition = Condition::IEq;
  EXPECT_EQ(compiler->Try([&] { select(); }), SCError::UnsupportedOpcode);
}

// A value loaded at a literal place of a constant buffer that the shader declares is alike in every lane; one loaded
// through a descriptor fetch is not taken to be, whatever index chose the buffer.
TEST_F(Hoisting, AConstantLoadIsUniformOnlyFromADeclaredBuffer) {
  SCSelector& s = Start();
  BlockSelector blocks(s);
  SCInst* const test = branch->condition;
  const SCMachineBlock* const header = s.BlockOf(branch);
  test->Branch().condition = Condition::NonZero;
  SCInst* const buffer = Add(IrOp::SymbolDef);
  buffer->SetOperandReg(0, RegType::ConstBuffer, 2);
  SCInst* const fetch = Add(IrOp::FetchDescriptor351);
  fetch->SetSrcLiteral(1, IntLiteral(0));
  fetch->SetSrcDef(2, buffer);
  SCInst* const load = Add(IrOp::LoadConstant);
  load->SetSrcLiteral(2, IntLiteral(1));
  s.SetResultOperand(load, s.AtEntry().EmitTo(MachineReg::NewSgpr(4), Op::Undefined)->GetDst());
  test->SetSrcDef(1, load);
  for (const auto& [source, uniform] : {std::pair{buffer, true}, std::pair{fetch, false}}) {
    SCOPED_TRACE(uniform);
    load->SetSrcDef(1, source);
    blocks.Select(branch);
    const SCMachineInst* const mi = header->GetLastInst();
    EXPECT_EQ(mi->Is(Op::IfWvU32), uniform) << mi->Info().name;
    EXPECT_EQ(mi->Is(Op::IfThBit1), !uniform) << mi->Info().name;
  }
}

// A constant load that lacks its buffer or its place is not taken to be alike in every lane.
TEST_F(Hoisting, AConstantLoadWithoutItsBufferOrPlaceIsNotUniform) {
  SCSelector& s = Start();
  BlockSelector blocks(s);
  SCInst* const test = branch->condition;
  const SCMachineBlock* const header = s.BlockOf(branch);
  test->Branch().condition = Condition::NonZero;
  SCInst* const buffer = Add(IrOp::SymbolDef);
  buffer->SetOperandReg(0, RegType::ConstBuffer, 2);
  for (const bool hasBuffer : {false, true}) {
    SCOPED_TRACE(hasBuffer);
    SCInst* const load = Add(IrOp::LoadConstant);
    if (hasBuffer) {
      load->SetSrcDef(1, buffer);
    } else {
      load->SetSrcLiteral(2, IntLiteral(1));
    }
    s.SetResultOperand(load, s.AtEntry().EmitTo(MachineReg::NewSgpr(4), Op::Undefined)->GetDst());
    test->SetSrcDef(1, load);
    blocks.Select(branch);
    EXPECT_TRUE(header->GetLastInst()->Is(Op::IfThBit1)) << header->GetLastInst()->Info().name;
  }
}

// A header whose machine block stands in no region of its kind fails with a reason.
TEST_F(Hoisting, AnIfOutsideItsRegionFailsTheCompile) {
  SCSelector& s = Start();
  BlockSelector blocks(s);
  branch->condition->Branch().condition = Condition::NonZero;
  branch->condition->SetSrcLiteral(1, IntLiteral(3));
  SCMachineBlock* const header = s.BlockOf(branch);
  header->region = header->region->parent;
  EXPECT_EQ(compiler->Try([&] { blocks.Select(branch); }), SCError::InvalidShader);
}

// A test of a boolean constant branches the wave on the constant's bit, the register's number; the shader's hints are
// for the ifs whose test may differ from lane to lane, and its region takes none of them.
TEST_F(BooleanIf, ATestOfABooleanConstantTakesNoHints) {
  SCSelector& s = Start();
  ASSERT_TRUE(branch->IsStructuredIf());
  SCInst* const test = branch->condition;
  test->Branch().condition = Condition::FNe;
  SCInst* const bits = Add(IrOp::Mov);
  s.SetResultOperand(bits, s.AtEntry().EmitTo(MachineReg::NewSgpr(4), Op::Undefined)->GetDst());
  SCInst* const constant = Add(IrOp::Mov);
  constant->SetOperandReg(0, RegType::BoolConst, 3);
  test->SetSrcDef(1, bits);
  test->SetSrcDef(2, constant);
  branch->flattenHint = branch->branchHint = true;

  BlockSelector(s).Select(branch);
  const SCMachineBlock* const header = s.BlockOf(branch);
  const SCMachineInst* const mi = header->GetLastInst();
  ASSERT_TRUE(mi->Is(Op::IfWvBit1)) << mi->Info().name;
  EXPECT_TRUE(s.cfg.HoldsOperand(mi));
  EXPECT_EQ(mi->GetSrcDef(0), s.ResultOperand(bits)->def);
  EXPECT_EQ(FindConstant(Src(mi, 1)), 3u);
  const SCIfRegion* const region = header->region->As<SCIfRegion>();
  EXPECT_FALSE(region->flatten);
  EXPECT_FALSE(region->doNotFlatten);
}

TEST_F(Hoisting, AnInstructionLeavesItsIfOnlyForWhereAllItsSourcesAre) {
  SCSelector& s = Start();
  SCMachineBlock* const outside = s.BlockOf(body);
  SCMachineBlock* const header = s.BlockOf(branch);
  SCMachineBlock* const inside = s.curBlock = s.BlockOf(branch->thenBlock);
  SCMachineInst* const early = MachineBuilder::AtEnd(outside).Emit(Op::VMovB32, 1);
  SCMachineInst* const inHeader = MachineBuilder::AtEnd(header).Emit(Op::VMovB32, 2);
  SCMachineInst* const inBranch = MachineBuilder::AtEnd(inside).Emit(Op::VMovB32, 3);
  SCMachineInst* const symbol = MachineBuilder::AtEnd(inside).Emit(Op::VNop);
  symbol->SetDstSymbol(0, nullptr);

  struct Case {
    SCMachineInst* second;
    SCMachineInst* third;
    bool isWholeQuad;
    SCMachineBlock* expected;
  };
  const Case cases[] = {
      {nullptr, nullptr, false, outside},  // Every source is outside all constructs.
      {inBranch, nullptr, false, inside},  // One is made inside the if.
      {inHeader, nullptr, false, inside},  // One is made in the header, which is inside the if's region.
      {inHeader, nullptr, true, header},   // ... but where whole quads run, it may go.
      // Not to the first whole-quad block when a later one makes another source: that would read it unmade.
      {inHeader, inBranch, true, inside},
      // A reference to components is no value that has to be made first.
      {symbol, nullptr, false, outside},
  };
  for (const Case& c : cases) {
    for (SCMachineBlock* const block : {header, inside}) {
      block->flags.Clear(MachineBlockFlag::WholeQuad);
      if (c.isWholeQuad) block->flags.Set(MachineBlockFlag::WholeQuad);
    }
    MachineBuilder b = s.AtEnd();
    SCMachineInst* const merge = c.third    ? b.Emit(Op::Merge, early, c.second, c.third)
                                 : c.second ? b.Emit(Op::Merge, early, c.second)
                                            : b.Emit(Op::Merge, early, 7);
    HoistToOperandBlock(s, merge);
    EXPECT_EQ(merge->Block(), c.expected);
    EXPECT_EQ(merge->Block()->GetBranch() ? merge->Next() : nullptr, merge->Block()->GetBranch());
  }
}

// Inside an if a derivative gets a block of its own, which runs with whole quads, and the arm goes on behind it;
// outside all ifs it stays where it is. Each written channel is a difference of two quad swizzles.
TEST_F(Hoisting, ADerivativeInsideAnIfRunsInABlockOfItsOwn) {
  SCSelector& s = Start();
  SCInst* const value = Add(IrOp::Mov);
  s.SetResultOperand(value, s.AtEntry().EmitTo(MachineReg::NewVgpr(16), Op::Undefined)->GetDst());
  const auto derive = [&](SCMachineBlock* block) {
    s.curBlock = block;
    SCInst* const derivative = Add(IrOp::DerivX);
    derivative->mask = ChannelSet::Of(kX, kZ);
    derivative->SetSrcDef(1, value);
    SelectInst(s, derivative);
  };
  const auto count = [](const SCMachineBlock* block, Op op) {
    return std::ranges::count_if(block->Insts(), [op](const SCMachineInst* mi) { return mi->Is(op); });
  };

  SCMachineBlock* const outside = s.BlockOf(body);
  derive(outside);
  EXPECT_EQ(s.curBlock, outside);
  EXPECT_EQ(count(outside, Op::DsSwizzleB32), 4);
  // Each pair reads lane 1 and then lane 0 of the quad, from the same source, and both carry the derivative's mark.
  std::vector<const SCMachineInstDsAtomic*> swizzles;
  for (const SCMachineInst* mi : outside->Insts()) {
    if (mi->Is(Op::DsSwizzleB32)) swizzles.push_back(&mi->Cast<SCMachineInstDsAtomic>());
  }
  ASSERT_EQ(swizzles.size(), 4u);
  for (u32 i = 0; i < swizzles.size(); ++i) {
    EXPECT_EQ(swizzles[i]->offset0, i % 2 ? 0x8000u : 0x8055u);
    EXPECT_EQ(swizzles[i]->extraByte, 1u);
    EXPECT_EQ(swizzles[i]->GetSrc(0), swizzles[i & ~1u]->GetSrc(0));
    EXPECT_EQ(swizzles[i]->GetSrcSlot(0).offset, swizzles[i & ~1u]->GetSrcSlot(0).offset);
  }
  EXPECT_NE(swizzles[0]->GetSrcSlot(0).offset, swizzles[2]->GetSrcSlot(0).offset);

  SCMachineBlock* const arm = s.BlockOf(branch->thenBlock);
  derive(arm);
  ASSERT_EQ(arm->succs.size(), 1u);
  SCMachineBlock* const own = arm->succs[0];
  EXPECT_TRUE(own->flags.Has(MachineBlockFlag::WholeQuad));
  EXPECT_EQ(count(own, Op::DsSwizzleB32), 4);
  EXPECT_EQ(count(own, Op::VSubF32), 2);
  EXPECT_EQ(count(arm, Op::DsSwizzleB32), 0);
  ASSERT_EQ(own->succs.size(), 1u);
  EXPECT_EQ(s.curBlock, own->succs[0]);
  EXPECT_EQ(s.curBlock->succs[0], s.BlockOf(branch->footer));
  EXPECT_EQ(s.curBlock->region, arm->region);
  EXPECT_EQ(VerifyMachineIr(s.cfg, MachineIrForm::Ssa), "");
}

// In the header of an if the derivative's block comes between the header and the block that goes on with the header's
// code: that block takes the branch, the arms and the header's place in the if, and what came before it runs ahead
// of the if.
TEST_F(Hoisting, ADerivativeInTheHeaderOfAnIfLeavesTheBranchToTheBlockBehindIt) {
  SCSelector& s = Start();
  SCInst* const value = Add(IrOp::Mov);
  s.SetResultOperand(value, s.AtEntry().EmitTo(MachineReg::NewVgpr(16), Op::Undefined)->GetDst());
  SCInst* const derivative = Add(IrOp::DerivY);
  derivative->mask = ChannelSet::Of(kX);
  derivative->SetSrcDef(1, value);
  branch->AppendInst(derivative);
  branch->condition->Branch().condition = Condition::NonZero;
  branch->condition->SetSrcLiteral(1, IntLiteral(3));
  SCMachineBlock* const header = s.BlockOf(branch);
  SCRegion* const region = header->region;
  ASSERT_TRUE(region->IsIf());

  BlockSelector(s).Select(branch);
  ASSERT_EQ(header->succs.size(), 1u);
  SCMachineBlock* const own = header->succs[0];
  EXPECT_TRUE(own->flags.Has(MachineBlockFlag::WholeQuad));
  EXPECT_EQ(std::ranges::count_if(own->Insts(), [](const SCMachineInst* mi) { return mi->Is(Op::DsSwizzleB32); }), 2);
  ASSERT_EQ(own->succs.size(), 1u);
  SCMachineBlock* const rest = own->succs[0];
  EXPECT_EQ(s.curBlock, rest);
  EXPECT_NE(rest->GetBranch(), nullptr);
  EXPECT_EQ(std::vector<SCMachineBlock*>(rest->succs.begin(), rest->succs.end()),
            (std::vector<SCMachineBlock*>{s.BlockOf(branch->thenBlock), s.BlockOf(otherwise)}));
  EXPECT_EQ(region->header, rest);
  EXPECT_EQ(rest->region, region);
  EXPECT_EQ(header->region, region->parent);
  EXPECT_EQ(own->region, region->parent);
  EXPECT_EQ(rest->Idom(), own);
  EXPECT_EQ(s.BlockOf(branch->footer)->Idom(), rest);
  EXPECT_EQ(VerifyMachineIr(s.cfg, MachineIrForm::Ssa), "");
}

TEST_F(Hoisting, OnlyTheArmsOfTheIfMissTheWayToTheExit) {
  SCSelector& s = Start();
  for (const SCBlock* block : unit.Blocks()) {
    const bool isArm = block == branch->thenBlock || block == otherwise;
    EXPECT_EQ(s.BlockOf(block)->flags.Has(MachineBlockFlag::DominatesExit), !isArm) << block->Id();
  }
}

// The middle IR may list a predecessor twice, with a phi source for each; the machine graph has the edge once.
TEST_F(Hoisting, APredecessorListedTwiceGivesOneEdge) {
  EnterSsaForm();
  SCInst* const values[2] = {Add(IrOp::CountBits), Add(IrOp::CountBits)};
  for (u32 i = 0; i < 2; ++i) {
    values[i]->mask = kChannelsX;
    values[i]->SetSrcLiteral(1, IntLiteral(3 + i));
  }
  branch->condition->Branch().condition = Condition::NonZero;
  branch->condition->SetSrcDef(1, values[0]);
  SCBlock* const join = branch->footer;
  join->preds.push_back(branch->thenBlock);

  SCInst* const phi = SCCreateInst(unit, IrOp::Phi);
  phi->SetDstToOwnTemp();
  phi->mask = kChannelsX;
  const SCInst* const sources[] = {values[0], values[1], values[0]};
  for (u32 k = 1; k <= 3; ++k) phi->SetSrcDef(k, const_cast<SCInst*>(sources[k - 1]));
  phi->numSrcs = 3;
  join->PrependInst(phi);
  SCInst* const use = SCCreateInst(unit, IrOp::CountBits);
  use->SetDstToOwnTemp();
  use->mask = kChannelsX;
  use->SetSrcDef(1, phi);
  join->AppendInst(use);

  SelectInstructions(compiler);
  EXPECT_EQ(VerifyMachineIr(compiler->Cfg(), MachineIrForm::Ssa), "");
  const SCMachineBlock* machineJoin = nullptr;
  const SCMachineInst* machinePhi = nullptr;
  for (const SCMachineBlock* block : compiler->Cfg().Blocks()) {
    for (const SCMachineInst* mi : block->Insts()) {
      if (mi->IsPhi()) std::tie(machineJoin, machinePhi) = std::pair{block, mi};
    }
  }
  ASSERT_NE(machinePhi, nullptr);
  ASSERT_EQ(machineJoin->preds.size(), 2u);
  EXPECT_NE(machineJoin->preds[0], machineJoin->preds[1]);
  ASSERT_EQ(machinePhi->GetNumSrcSlots(), 2u);
  for (const SCMachineBlock* pred : machineJoin->preds) {
    EXPECT_EQ(std::ranges::count(pred->succs, machineJoin), 1);
  }
  EXPECT_NE(machinePhi->GetSrc(0), machinePhi->GetSrc(1));
}

// A block split off before the then-block is numbered after it, yet the then-block is the deeper of the two.
TEST_F(Hoisting, AnInstructionGoesBehindTheLastOfItsSources) {
  SCSelector& s = Start();
  SCMachineBlock* const header = s.BlockOf(branch);
  SCMachineBlock* const then = s.BlockOf(branch->thenBlock);
  SCMachineBlock* const before = header->SplitEdge(then, false);
  s.curBlock = then->SplitEdge(then->succs[0], true);
  ASSERT_GT(before->Id(), then->Id());
  before->flags.Set(MachineBlockFlag::WholeQuad);
  then->flags.Set(MachineBlockFlag::WholeQuad);

  SCMachineInst* const first = MachineBuilder::AtEnd(before).Emit(Op::VMovB32, 1);
  SCMachineInst* const second = MachineBuilder::AtEnd(then).Emit(Op::VMovB32, 2);
  SCMachineInst* const merge = s.AtEnd().Emit(Op::Merge, second, first);
  HoistToOperandBlock(s, merge);
  EXPECT_EQ(merge->Block(), then);
  EXPECT_EQ(merge->Prev(), second);
}

}  // namespace
}  // namespace qor::sc
