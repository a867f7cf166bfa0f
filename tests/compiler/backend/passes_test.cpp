// The back end's smaller passes, on machine IR written by hand.
#include <gmock/gmock.h>

#include "compiler/backend/calls/compile_hooks.h"
#include "compiler/backend/calls/stack_addresses.h"
#include "compiler/backend/cleanup/copy_forwarding.h"
#include "compiler/backend/control_flow/exec_mask_lowering.h"
#include "compiler/backend/passes/float_mode.h"
#include "compiler/backend/passes/long_branches.h"
#include "compiler/backend/passes/move_reuse.h"
#include "compiler/backend/passes/store_range_masks.h"
#include "compiler/machine/cfg/block_order.h"
#include "compiler/machine/cfg/dominators.h"
#include "compiler/machine/cfg/function_interface.h"
#include "compiler/machine/cfg/region_builders.h"
#include "compiler/machine/cfg/waterfall.h"
#include "compiler/machine/encode/final_code.h"
#include "compiler/machine/legalize/source_copies.h"
#include "compiler/machine/result/result_builder.h"
#include "tests/support/machine_ir_fixture.h"

namespace qor::sc {
namespace {

using enum MachineOp;
using testing::ElementsAre;
using testing::IsEmpty;

struct BackEnd : testing::Test, test::MachineIrFixture {
  BackEnd() {
    compiler->shader.builder = &builder;
    BuildDominators(cfg);
  }

  static SCMachineInst* Kept(SCMachineInst* inst) {
    inst->SetKept();
    return inst;
  }

  SCIfRegion* PerLaneIf() {
    SCMachineInst* const condition = b.Compare(VCmpU32, SCCompareCond::Ne, 0, x);
    SCIfRegion* const region = CreateIfElseBefore(b.Emit(VMovB32, 0));
    Kept(MachineBuilder::AtEnd(region->header).Emit(IfThBit1, condition));
    return region;
  }

  SCShaderResultBuilder builder{compiler};
  SCMachineInst* x = Input();
};

TEST_F(BackEnd, SourcesLookThroughCopiesOnlyWhereTheValueStays) {
  SCMachineInst* const pair = b.Emit(Merge, x, 0x12348001);
  SCMachineInst* const negated = b.Emit(VMovB32, Neg(Lo(pair)));
  SCMachineInst* const byte = b.Emit(VMovB32, Part(x, 1, 1));
  SCMachineInst* const add = Kept(b.Emit(VAddF32, Neg(negated), Neg(b.Emit(VMovB32, 1.0f))));
  SCMachineInst* const bits = Kept(b.Emit(VAndB32, negated, Part(pair, 4, 2, SrcExtension::Sign)));
  SCMachineInst* const parts = Kept(b.Emit(VOrB32, byte, Part(byte, 2, 2)));
  cfg.EliminateDeadCode();

  EXPECT_EQ(add->GetSrcDef(0), x);
  EXPECT_EQ(add->AsValu()->negMask, 0);
  EXPECT_EQ(add->GetSrc(1)->value, 0xBF800000);
  EXPECT_EQ(bits->GetSrcDef(0), negated);  // An integer operation cannot negate.
  EXPECT_EQ(bits->GetSrc(1)->value, 0xFFFF8001);
  EXPECT_EQ(parts->GetSrcSlot(0), (SCMachineSrcSlot{x->GetDst(), 1, 1}));
  EXPECT_EQ(parts->GetSrcDef(1), byte);  // The zeros above the byte are not in x.
  EXPECT_FALSE(pair->IsLinked());
}

// Where the walk back from a source stops, and what the source reads then.
TEST_F(BackEnd, ASourceIsForwardedOnlyThroughCopiesOfTheWholeValueItReads) {
  SCMachineInst* const y = Input();
  SCMachineInst* const scalar = Input(MachineReg::NewSgpr());
  SCMachineInst* const pair = b.Emit(Merge, x, y);
  SCMachineInst* const negated = b.Emit(VMovB32, Neg(x));
  SCMachineInst* const readScalar = b.Emit(VReadfirstlaneB32, scalar);
  SCMachineInst* const readLane = b.Emit(VReadfirstlaneB32, scalar);
  readScalar->flags.Clear(
      MachineInstFlag::CrossLane);  // Every one is made with the mark; a pass that knows better clears it.
  MachineBuilder atExit = MachineBuilder::AtEnd(exit);
  SCMachineInst* const fives = atExit.Emit(Phi, 5, 5);
  SCMachineInst* const fiveOrSix = atExit.Emit(Phi, 5, 6);
  SCMachineInst* const scalarOfVector = atExit.EmitTo(MachineReg::NewSgpr(), Phi, x, x);
  struct Case {
    const char* what;
    SCMachineInst* reader;
    bool forwarded;
    SCMachineSrcSlot reads;  // Source 0 afterwards.
  };
  const Case cases[] = {
      {"the high part of a merge", b.Emit(VAddU32, Part(pair, 4, 4), 1), true, {y->GetDst(), 4, 0}},
      {"a read across the parts of a merge", b.Emit(VAddU32, Part(pair, 2, 4), 1), false, {pair->GetDst(), 4, 2}},
      {"a negated move into an instruction that cannot negate",
       b.Emit(VMadakF32, negated, x, 1.0f),
       false,
       {negated->GetDst(), 4, 0}},
      {"a lane read of a scalar", b.Emit(SAddU32, readScalar, 1), true, {scalar->GetDst(), 4, 0}},
      {"a lane read that depends on the active lanes", b.Emit(SAddU32, readLane, 1), false, {readLane->GetDst(), 4, 0}},
      {"an immediate", b.Emit(VAddU32, 7, 1), false, {}},
      {"a physical register", b.Emit(VAddU32, Input(MachineReg::Of(OperandKind::Vgpr, 3)), 1), false, {}},
      {"a phi of one literal", b.Emit(VAddU32, fives, 1), true, {}},
      {"a phi of two literals", b.Emit(VAddU32, fiveOrSix, 1), false, {fiveOrSix->GetDst(), 4, 0}},
      {"a scalar phi of a vector, into an ALU",
       b.Emit(SAddU32, scalarOfVector, 1),
       false,
       {scalarOfVector->GetDst(), 4, 0}},
      {"a scalar phi of a vector, into a phi",
       atExit.EmitTo(MachineReg::NewSgpr(), Phi, scalarOfVector),
       true,
       {x->GetDst(), 4, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const SCMachineSrcSlot before = c.reader->GetSrcSlot(0);
    EXPECT_EQ(ForwardCopiesIntoSource(c.reader, 0), c.forwarded) << PrintMachineInst(c.reader);
    const SCMachineSrcSlot after = c.reader->GetSrcSlot(0);
    if (!c.forwarded) {
      EXPECT_EQ(after, before);
    }
    if (c.reads.operand) {
      EXPECT_EQ(after, c.reads);
    }
  }
  EXPECT_EQ(FindTrivialPhiSource(fives), 0);
  EXPECT_EQ(FindTrivialPhiSource(fiveOrSix), -1);
  EXPECT_EQ(cases[7].reader->GetSrc(0)->value, 5);
}

// The sign bit is that of the source's own width; absolute value comes before negation. A source of another width
// keeps its modifiers for the hardware to apply.
TEST_F(BackEnd, ModifiersOfAnImmediateAreAppliedToItsBits) {
  struct Case {
    MachineOp opcode;
    u64 value;
    bool neg, abs;
    u64 folded;
    bool kept = false;  // The modifiers stay on the source.
  };
  for (const auto& [opcode, value, neg, abs, folded, kept] : {
           Case{VAddF32, 0x3F800000, true, false, 0xBF800000},
           {VAddF32, 0x3F800000, true, true, 0xBF800000},
           {VAddF32, 0xBF800000, false, true, 0x3F800000},
           {VAddF16, 0x12343C00, true, false, 0x1234BC00},  // The upper half is not the source's.
           {VAddF64, 0x3FF0000000000000, true, false, 0xBFF0000000000000},
           {VAddF64, 0xBFF0000000000000, true, true, 0xBFF0000000000000},
           {VPkAddU8, 0x01020384, true, false, 0x01020384, true},
           {VPkAddU8, 0x01020384, false, true, 0x01020384, true},
       }) {
    MachineSrc immediate = value;
    if (abs) immediate = Abs(immediate);
    if (neg) immediate = Neg(immediate);
    SCMachineInst* const add = b.Emit(opcode, x, immediate);
    add->FoldImmediateSourceModifiers(1);
    EXPECT_EQ(add->GetSrc(1)->value, folded) << PrintMachineInst(add);
    EXPECT_EQ(add->AsValu()->GetSrcNeg(1), neg && kept) << PrintMachineInst(add);
    EXPECT_EQ(add->AsValu()->GetSrcAbs(1), abs && kept) << PrintMachineInst(add);
  }
}

// Source 2 of a buffer access is its descriptor, an offset into the table that source 3 points to, or an address.
TEST_F(BackEnd, ADescriptorIsLoadedFromWhereTheSourcePoints) {
  SCMachineInst* const table = Input(MachineReg::NewSgpr(8));
  SCMachineInst* const offset = Input(MachineReg::NewSgpr(4));
  SCMachineInst* const address = Input(MachineReg::NewVgpr(8));
  SCMachineInst* const direct = AtByteOffset(b.Emit(BufferLoadDword, x, 0, Input(MachineReg::NewSgpr(16))));
  SCMachineInst* const inTable = AtByteOffset(b.Emit(BufferLoadDword, x, 0, offset, table));
  SCMachineInst* const atAddress = AtByteOffset(b.Emit(BufferLoadDword, x, 0, address));
  SCMachineInst* const misfit = AtByteOffset(b.Emit(BufferLoadDword, x, 0, Input(MachineReg::NewSgpr(12))));

  EXPECT_FALSE(LoadIndirectDescriptor(direct, 2, 16));
  ASSERT_TRUE(LoadIndirectDescriptor(inTable, 2, 16));
  const SCMachineInst* const fromTable = inTable->GetSrcDef(2);
  ASSERT_TRUE(fromTable->Is(SLoadDwordx));
  EXPECT_EQ(fromTable->GetDst()->size, 16);
  EXPECT_EQ(fromTable->GetSrcDef(0), table);
  EXPECT_EQ(fromTable->GetSrcDef(1), offset);

  ASSERT_TRUE(LoadIndirectDescriptor(atAddress, 2, 16));
  const SCMachineInst* const fromAddress = atAddress->GetSrcDef(2);
  ASSERT_TRUE(fromAddress->Is(SLoadDwordx));
  const SCMachineInst* const firstLane = fromAddress->GetSrcDef(0);
  ASSERT_TRUE(firstLane->Is(Merge));
  EXPECT_EQ(firstLane->GetSrcDef(1)->Opcode(), VReadfirstlaneB32);
  EXPECT_EQ(firstLane->GetSrcDef(1)->GetSrcSlot(0), (SCMachineSrcSlot{address->GetDst(), 4, 4}));
  EXPECT_EQ(fromAddress->GetSrc(1)->value, 0);

  EXPECT_EQ(compiler->Try([&] { LoadIndirectDescriptor(misfit, 2, 16); }), SCError::Internal);
}

// The reads of the first lane come one to a dword, with a merge of them for more than one; the list that the caller
// gives gets them in order, and nothing of what it held before.
TEST_F(BackEnd, TheFirstLaneIsReadADwordAtATime) {
  SCArenaVector<SCMachineInst*> made(cfg.Arena());
  made.push_back(x);
  SCMachineInst* const wide = AtByteOffset(b.Emit(BufferLoadDword, x, 0, Input(MachineReg::NewVgpr(16))));
  const SCMachineInst* const merge = ReadVgprIntoSgprs(wide, 2, MachineBuilder::Before(wide), &made);
  ASSERT_EQ(made.size(), 5u);
  EXPECT_EQ(made[4], merge);
  EXPECT_TRUE(merge->Is(Merge) && merge->GetDst()->size == 16 && merge->GetDstKind() == OperandKind::VirtualSgpr);
  for (u32 i = 0; i < 4; ++i) {
    EXPECT_TRUE(made[i]->Is(VReadfirstlaneB32));
    EXPECT_EQ(made[i]->Next(), made[i + 1]);
    EXPECT_EQ(made[i]->GetSrcSlot(0).offset, 4 * i);
    EXPECT_EQ(merge->GetSrcDef(i), made[i]);
  }
  EXPECT_EQ(merge->Next(), wide);
  EXPECT_EQ(wide->GetSrcDef(2), merge);

  SCMachineInst* const narrow =
      AtByteOffset(b.Emit(BufferLoadDword, Input(MachineReg::NewVgpr()), 0, Input(MachineReg::NewSgpr(16))));
  const SCMachineInst* const read = ReadVgprIntoSgprs(narrow, 0, MachineBuilder::Before(narrow), &made);
  ASSERT_EQ(made.size(), 1u);
  EXPECT_EQ(made[0], read);
  EXPECT_TRUE(read->Is(VReadfirstlaneB32));
  EXPECT_EQ(narrow->GetSrcDef(0), read);
}

// A source that reads half of a register reads the same half of the first lane's copy of the whole dword.
TEST_F(BackEnd, AHalfOfTheFirstLaneIsTheSameHalfOfItsDword) {
  for (const u32 offset : {0u, 2u}) {
    SCMachineOperand* const value = Input()->GetDst();
    SCMachineInst* const half = b.Emit(VCvtF32F16, Part(value, offset, 2));
    const SCMachineInst* const read = ReadVgprIntoSgprs(half, 0, MachineBuilder::Before(half));
    ASSERT_TRUE(read->Is(VReadfirstlaneB32));
    EXPECT_EQ(read->GetSrcSlot(0), (SCMachineSrcSlot{value, 4, 0})) << offset;
    EXPECT_EQ(half->GetSrcSlot(0), (SCMachineSrcSlot{read->GetDst(), 2, u16(offset)})) << offset;
  }
}

// Two loops, one inside the other, that hand a value round unchanged: the outer phi's back edge carries the inner phi,
// which starts from the outer one, so the outer phi is trivial only once the inner one is seen through, and the
// reader after them reads the value itself.
TEST_F(BackEnd, PhisThatOnlyCarryAValueRoundGiveWayToIt) {
  SCMachineInst* const user = Kept(b.Emit(VNotB32, x));
  SCLoopRegion* const outer = CreateLoopBefore(user);
  SCMachineBlock* const outerBody = outer->header->succs[0];
  CreateBreakIfInLoop(outer, outerBody);
  SCMachineInst* const outerPhi = MachineBuilder::AtEnd(outer->header).Emit(Phi, x, x);
  SCLoopRegion* const inner = CreateLoopBefore(MachineBuilder::AtEnd(outerBody).Emit(VMovB32, 0));
  CreateBreakIfInLoop(inner, inner->header->succs[0]);
  SCMachineInst* const innerPhi = MachineBuilder::AtEnd(inner->header).Emit(Phi, outerPhi, outerPhi);
  innerPhi->SetSrc(1, innerPhi->GetDst());
  outerPhi->SetSrc(1, innerPhi->GetDst());
  user->SetSrc(0, outerPhi->GetDst());
  cfg.EliminateDeadCode();

  EXPECT_EQ(user->GetSrcDef(0), x);
  EXPECT_FALSE(outerPhi->IsLinked());
  EXPECT_FALSE(innerPhi->IsLinked());
  EXPECT_EQ(VerifyMachineIr(cfg), "");
}

// What must stay stays with what it reads, though nothing reads it, even a phi; with no such instruction nothing
// is live. A call that goes is no longer one of its callee's call sites.
TEST_F(BackEnd, DeadCodeIsWhatNoKeptInstructionNeeds) {
  SCMachineBlock* const start = cfg.AppendBlock();
  SCMachineBlock* const end = cfg.AppendBlock();
  start->AddEdge(end);
  auto* const callee = cfg.NewRegion<SCFunctionRegion>(start, end);
  cfg.functions.push_back(callee);
  SCMachineInst* const call = b.EmitVoid(Call, 0);
  entry->callee = callee;
  callee->callSites.push_back(entry);
  SCMachineInst* const keptPhi = Kept(MachineBuilder::AtEnd(exit).Emit(Phi, x));
  SCMachineInst* const unread = b.Emit(VAddF32, x, 1.0f);
  cfg.EliminateDeadCode();

  EXPECT_TRUE(keptPhi->IsLinked());
  EXPECT_TRUE(x->IsLinked());
  EXPECT_FALSE(unread->IsLinked());
  EXPECT_FALSE(call->IsLinked());
  EXPECT_THAT(callee->callSites, IsEmpty());

  keptPhi->SetKept(false);
  cfg.EliminateDeadCode();
  for (const SCMachineBlock* block : cfg.Blocks()) EXPECT_EQ(block->GetFirstInst(), nullptr) << PrintMachineIr(cfg);
}

// entry -> header -> (body -> footer -> header | after -> exit), and a block `side` that only a secondary edge of the
// header reaches, on to the exit.
struct LoopOrders : test::MachineIrFixture {
  LoopOrders() : header(NewBlock()), body(NewBlock()), footer(NewBlock()), after(NewBlock()), side(NewBlock()) {
    entry->RemoveEdge(exit);
    for (auto [from, to] : {std::pair{entry, header},
                            {header, body},
                            {header, after},
                            {body, footer},
                            {footer, header},
                            {after, exit},
                            {side, exit}}) {
      from->AddEdge(to);
    }
    header->AddSecondaryEdge(side);
    auto* const loop = cfg.NewRegion<SCLoopRegion>(header, after, footer);
    loop->parent = function;
    for (SCMachineBlock* block : {header, body, footer, after}) block->region = loop;
  }

  std::vector<const SCMachineBlock*> PostOrder(EdgeSet edges, LoopOrder loops, const SCMachineBlock* stop) {
    SCMachineBlock::BlockVector out(compiler->PassArena());
    const u32 count = CollectRegionPostOrder(edges, entry, stop, out, loops);
    EXPECT_EQ(count, out.size());
    return {out.begin(), out.end()};
  }

  SCMachineBlock* header;
  SCMachineBlock* body;
  SCMachineBlock* footer;
  SCMachineBlock* after;
  SCMachineBlock* side;
};

TEST(BlockOrder, ALoopIsListedTogetherOnlyWhenAskedAndSecondaryEdgesLast) {
  LoopOrders f;
  using V = std::vector<const SCMachineBlock*>;
  EXPECT_EQ(f.PostOrder(EdgeSet::Ordinary, LoopOrder::Any, f.exit),
            (V{f.footer, f.body, f.exit, f.after, f.header, f.entry}));
  EXPECT_EQ(f.PostOrder(EdgeSet::Ordinary, LoopOrder::Together, f.exit),
            (V{f.exit, f.after, f.footer, f.body, f.header, f.entry}));
  EXPECT_EQ(f.PostOrder(EdgeSet::WithSecondary, LoopOrder::Together, f.exit),
            (V{f.exit, f.after, f.footer, f.body, f.side, f.header, f.entry}));
  // The stop block ends the walk: what lies beyond it is not listed.
  EXPECT_EQ(f.PostOrder(EdgeSet::Ordinary, LoopOrder::Any, f.after), (V{f.footer, f.body, f.after, f.header, f.entry}));

  // Once the loop's way out has been walked, the header's first unvisited successor after its body is a secondary one.
  f.after->RemoveEdge(f.exit);
  f.entry->AddEdge(f.after);
  std::swap(f.entry->succs[0], f.entry->succs[1]);
  EXPECT_EQ(f.PostOrder(EdgeSet::WithSecondary, LoopOrder::Together, f.exit),
            (V{f.after, f.exit, f.side, f.footer, f.body, f.header, f.entry}));
}

// Every climb from a predecessor stops at the join's immediate dominator, and a block the climbs share lists the
// join once.
TEST(BlockOrder, AJoinIsOnceInTheFrontierOfEachBlockAboveItsPredecessors) {
  test::MachineIrFixture f;
  SCMachineBlock* const split = f.NewBlock();
  SCMachineBlock* const left = f.NewBlock();
  SCMachineBlock* const right = f.NewBlock();
  SCMachineBlock* const join = f.NewBlock();
  f.entry->RemoveEdge(f.exit);
  for (auto [from, to] : {std::pair{f.entry, split},
                          {f.entry, join},
                          {split, left},
                          {split, right},
                          {left, join},
                          {right, join},
                          {join, f.exit}}) {
    from->AddEdge(to);
  }
  BuildDominators(f.cfg);
  const auto frontiers = ComputeDominanceFrontiers(EdgeSet::Ordinary, f.cfg, false);
  for (const SCMachineBlock* block : {split, left, right}) EXPECT_THAT(frontiers[block->Id()], ElementsAre(join));
  EXPECT_THAT(frontiers[f.entry->Id()], IsEmpty());
  EXPECT_THAT(frontiers[join->Id()], IsEmpty());
}

// A split only makes a block where the instruction cannot start one on a plain edge; the new block takes the end of
// the old one, with the header of the if that the old one heads. Phis stay at the start of their block.
TEST_F(BackEnd, ABlockIsSplitOnlyWhereTheInstructionCannotStartOne) {
  SCMachineInst* const phi = MachineBuilder::AtEnd(exit).Emit(Phi, x);
  SCMachineInst* const first = b.Emit(VMovB32, 1);
  SCMachineInst* const second = b.Emit(VMovB32, 2);
  SCMachineBlock* const start = SplitBlockBefore(entry, x);  // The entry has no predecessor to start on.
  EXPECT_NE(start, entry);
  SCMachineBlock* const middle = SplitBlockBefore(start, first);
  EXPECT_EQ(SplitBlockBefore(middle, first), middle);
  SCMachineBlock* const last = SplitBlockBefore(middle, second);
  EXPECT_EQ(SplitBlockBefore(middle, nullptr), last);
  EXPECT_EQ(SplitBlockBefore(last, nullptr), exit);
  EXPECT_EQ(x->Block(), start);
  EXPECT_EQ(first->Block(), middle);
  EXPECT_EQ(second->Block(), last);
  EXPECT_EQ(last->Idom(), middle);
  EXPECT_EQ(phi->Block(), exit);
  EXPECT_EQ(exit->GetFirstInst(), phi);

  SCIfRegion* const region = CreateIfElseBefore(second);
  SCMachineBlock* const oldHeader = region->header;
  SCMachineBlock* const newHeader = SplitBlockBefore(oldHeader, nullptr);
  EXPECT_NE(newHeader, oldHeader);
  EXPECT_EQ(region->header, newHeader);
  EXPECT_NE(oldHeader->region, region);
  EXPECT_THAT(newHeader->succs,
              ElementsAre(region->exit->preds[1], region->exit->preds[0]));  // Else first at the join.
  EXPECT_EQ(VerifyMachineIr(cfg), "");
}

// A diamond's header branches to the then arm first; the else arm, whose edge into the join stays from the chain the
// diamond is cut from, is the join's first predecessor.
TEST_F(BackEnd, ADiamondListsItsElseArmFirstAtTheJoin) {
  SCMachineInst* const after = b.Emit(VMovB32, 1);
  const SCIfRegion* const region = CreateIfElseBefore(after);
  SCMachineBlock* const header = region->header;
  ASSERT_EQ(header->succs.size(), 2u);
  SCMachineBlock* const thenArm = header->succs[0];
  SCMachineBlock* const elseArm = header->succs[1];
  SCMachineBlock* const join = region->exit;
  EXPECT_THAT(join->preds, ElementsAre(elseArm, thenArm));
  EXPECT_THAT(thenArm->succs, ElementsAre(join));
  EXPECT_THAT(elseArm->succs, ElementsAre(join));
  EXPECT_THAT(join->succs, ElementsAre(after->Block()));
  EXPECT_EQ(header->Next(), thenArm);
  EXPECT_EQ(thenArm->Next(), elseArm);
  EXPECT_EQ(elseArm->Next(), join);
  EXPECT_EQ(join->Next(), after->Block());
  for (const SCMachineBlock* child : {thenArm, elseArm, join}) EXPECT_EQ(child->Idom(), header);
  EXPECT_EQ(thenArm->region, region);
  EXPECT_EQ(elseArm->region, region);
  EXPECT_EQ(VerifyMachineIr(cfg), "");
}

// What a split takes from a region's exit runs after the region, and a structure put in front of a region's header
// runs before it: neither is inside that region, nor as deep in loops as it is.
TEST_F(BackEnd, NothingBeforeAHeaderOrBehindAnExitIsInsideTheRegion) {
  SCMachineInst* const user = Kept(b.Emit(VNotB32, x));
  SCLoopRegion* const loop = CreateLoopBefore(user);
  CreateBreakIfInLoop(loop, loop->header->succs[0]);
  MachineBuilder atExit = MachineBuilder::AtEnd(loop->exit);
  atExit.Emit(VMovB32, 1);
  SCMachineInst* const afterLoop = atExit.Emit(VMovB32, 2);
  SCMachineBlock* const behindExit = SplitBlockBefore(loop->exit, afterLoop);
  EXPECT_EQ(loop->exit->region, loop);
  EXPECT_EQ(behindExit->region, loop->parent);
  EXPECT_EQ(behindExit->GetLoopDepth(), 0u);

  const SCIfRegion* const outer = CreateIfElseBefore(user);
  SCMachineInst* const inHeader = MachineBuilder::AtEnd(outer->header).Emit(VMovB32, 3);
  const SCIfRegion* const before = CreateIfElseBefore(inHeader);
  EXPECT_EQ(inHeader->Block(), outer->header);  // Already on a plain edge: nothing is split.
  EXPECT_EQ(before->parent, outer->parent);
  EXPECT_THAT(before->exit->succs, ElementsAre(outer->header));
  EXPECT_EQ(VerifyMachineIr(cfg), "");
}

// The roles that belong to the end of a block pass to the new block: a loop's back edge, and a function's end. A
// latch that continues reach is both the target of their edges and the source of the back edge, which two blocks
// cannot share: splitting it is refused.
TEST_F(BackEnd, ASplitLatchOrFunctionExitGivesItsEndToTheNewBlock) {
  SCMachineInst* const user = Kept(b.Emit(VNotB32, x));
  SCLoopRegion* const loop = CreateLoopBefore(user);
  CreateBreakIfInLoop(loop, loop->header->succs[0]);
  SCMachineBlock* const latch = loop->footer;
  MachineBuilder atLatch = MachineBuilder::AtEnd(latch);
  atLatch.Emit(VMovB32, 1);
  SCMachineBlock* const newLatch = SplitBlockBefore(latch, atLatch.Emit(VMovB32, 2));
  EXPECT_EQ(loop->footer, newLatch);
  EXPECT_THAT(newLatch->succs, ElementsAre(loop->header));
  EXPECT_THAT(latch->succs, ElementsAre(newLatch));
  EXPECT_EQ(newLatch->region, loop);
  EXPECT_EQ(latch->region, loop);

  ASSERT_TRUE(exit->IsFunctionExit());
  MachineBuilder atExit = MachineBuilder::AtEnd(exit);
  atExit.Emit(VMovB32, 3);
  SCMachineBlock* const newExit = SplitBlockBefore(exit, atExit.Emit(VMovB32, 4));
  EXPECT_TRUE(newExit->IsFunctionExit());
  EXPECT_FALSE(exit->IsFunctionExit());
  EXPECT_EQ(newExit->region, exit->region);
  EXPECT_EQ(VerifyMachineIr(cfg), "");

  loop->header->AddEdge(newLatch);  // A continue.
  EXPECT_EQ(compiler->Try([&] { SplitBlockBefore(newLatch, nullptr); }), SCError::Internal);
}

// A loop of one block is its own header and latch: its predecessors are the way in and the back edge, and no continue
// reaches it. Split, it keeps the header and gives the back edge to the new block.
TEST_F(BackEnd, ALoopOfOneBlockIsSplitIntoHeaderAndLatch) {
  SCMachineBlock* const body = NewBlock();
  entry->ReplaceSucc(exit, body);
  body->AddEdge(exit);
  body->AddEdge(body);
  auto* const loop = cfg.NewRegion<SCLoopRegion>(body, exit, body);
  loop->parent = function;
  loop->depth = 1;
  body->region = loop;
  MachineBuilder inBody = MachineBuilder::AtEnd(body);
  inBody.Emit(VMovB32, 1);
  SCMachineInst* const second = inBody.Emit(VMovB32, 2);

  SCMachineBlock* latch = nullptr;
  ASSERT_EQ(compiler->Try([&] { latch = SplitBlockBefore(body, second); }), SCError::None) << compiler->LastFailure();
  EXPECT_EQ(loop->header, body);
  EXPECT_EQ(loop->footer, latch);
  EXPECT_EQ(latch->region, loop);
  EXPECT_THAT(body->succs, ElementsAre(latch));
  EXPECT_THAT(body->preds, ElementsAre(entry, latch));
  EXPECT_THAT(latch->succs, ElementsAre(exit, body));
  EXPECT_EQ(second->Block(), latch);
}

// The new block carries the end of the old one: its call, with the place among the callee's call sites; the whole-quad
// mark; and the location of its first instruction, or, empty, of what follows. A loop keeps its header when that is
// split, where an if gives its header to the new block.
TEST_F(BackEnd, ASplitGivesTheNewBlockTheEndOfTheOldOne) {
  SCMachineBlock* const start = cfg.AppendBlock();
  SCMachineBlock* const end = cfg.AppendBlock();
  start->AddEdge(end);
  auto* const callee = cfg.NewRegion<SCFunctionRegion>(start, end);
  cfg.functions.push_back(callee);
  SCMachineInst* const before = b.Emit(VMovB32, 1);
  before->origin = {5, 1};
  SCMachineInst* const call = Kept(b.EmitVoid(Call, 0));
  call->origin = {7, 3};
  entry->callee = callee;
  callee->callSites.push_back(entry);
  entry->flags |= MachineBlockFlag::WholeQuad;
  exit->origin = {9, 0};

  SCMachineBlock* const callBlock = SplitBlockBefore(entry, call);
  EXPECT_EQ(call->Block(), callBlock);
  EXPECT_EQ(callBlock->callee, callee);
  EXPECT_EQ(entry->callee, nullptr);
  EXPECT_THAT(callee->callSites, ElementsAre(callBlock));
  EXPECT_TRUE(callBlock->flags.Has(MachineBlockFlag::WholeQuad));
  EXPECT_EQ(callBlock->origin.line, 7);
  EXPECT_EQ(callBlock->origin.column, 3);

  // Split at its end, a block that ends in a call stays its callee's call site.
  SCMachineBlock* const afterCall = SplitBlockBefore(callBlock, nullptr);
  EXPECT_NE(afterCall, callBlock);
  EXPECT_EQ(callBlock->callee, callee);
  EXPECT_EQ(afterCall->GetFirstInst(), nullptr);
  EXPECT_EQ(afterCall->origin.line, 9);

  SCLoopRegion* const loop = CreateLoopBefore(MachineBuilder::AtEnd(afterCall).Emit(VMovB32, 2));
  SCMachineBlock* const header = loop->header;
  MachineBuilder atHeader = MachineBuilder::AtEnd(header);
  SCMachineInst* const phi = atHeader.Emit(Phi, x, x);
  SCMachineInst* const inHeader = atHeader.Emit(VMovB32, phi);
  SCMachineBlock* const afterHeader = SplitBlockBefore(header, inHeader);
  EXPECT_NE(afterHeader, header);
  EXPECT_EQ(phi->Block(), header);
  EXPECT_EQ(loop->header, header);
  EXPECT_EQ(afterHeader->region, loop);
  EXPECT_EQ(afterHeader->Idom(), header);
}

// A new loop is left only once a break is added, and that break's block dominates the exit.
TEST_F(BackEnd, ALoopIsLeftThroughTheBreakThatIsAddedToIt) {
  SCMachineInst* const user = Kept(b.Emit(VNotB32, x));
  SCLoopRegion* const loop = CreateLoopBefore(user);
  SCMachineBlock* const header = loop->header;
  EXPECT_THAT(loop->exit->preds, IsEmpty());
  EXPECT_EQ(loop->exit->Idom(), nullptr);
  EXPECT_EQ(loop->depth, 1u);
  EXPECT_EQ(loop->footer->succs[0], header);

  SCMachineBlock* const body = header->succs[0];
  const SCIfRegion* const exitIf = CreateBreakIfInLoop(loop, body);
  SCMachineBlock* const thenArm = exitIf->header->succs[0];
  EXPECT_THAT(loop->exit->preds, ElementsAre(thenArm));
  EXPECT_EQ(loop->exit->Idom(), thenArm);
  EXPECT_EQ(exitIf->parent, loop);
  EXPECT_EQ(SplitBlockBefore(header, nullptr)->region, loop);
  EXPECT_EQ(loop->header, header);  // A loop keeps its header.
  EXPECT_EQ(VerifyMachineIr(cfg), "");
}

// The first lane's value is read a dword at a time and compared with every lane's two dwords at a time; the branch
// that runs the instruction for the lanes that match is kept, and keeps the reads and compares with it.
TEST_F(BackEnd, AWaterfallLoopRunsTheInstructionForTheLanesOfTheFirstLanesValue) {
  SCMachineInst* const descriptor = Input(MachineReg::NewVgpr(16));
  SCMachineInst* const scalarDescriptor = Input(MachineReg::NewSgpr(16));
  SCMachineInst* const load = Kept(AtByteOffset(b.Emit(BufferLoadDword, x, 0, descriptor)));
  SCMachineInst* const scalarLoad = Kept(AtByteOffset(b.Emit(BufferLoadDword, x, 0, scalarDescriptor)));
  EXPECT_FALSE(BuildWaterfallLoop(scalarLoad, 2));
  ASSERT_TRUE(BuildWaterfallLoop(load, 2));
  cfg.EliminateDeadCode();

  const auto count = [&](MachineOp opcode) {
    u32 n = 0;
    for (const SCMachineBlock* block : cfg.Blocks()) {
      for (const SCMachineInst* inst : block->Insts()) n += inst->Is(opcode);
    }
    return n;
  };
  EXPECT_EQ(count(VReadfirstlaneB32), 4u);
  EXPECT_EQ(count(Merge), 1u);
  EXPECT_EQ(count(VCmpU64), 2u);
  EXPECT_EQ(count(VCmpU32), 0u);
  EXPECT_EQ(count(SAndB64), 1u);
  const SCMachineInst* const merge = load->GetSrcDef(2);
  ASSERT_TRUE(merge->Is(Merge));
  EXPECT_EQ(merge->GetDst()->size, 16);
  EXPECT_TRUE(merge->GetDst()->IsSgpr());

  const SCMachineBlock* const test = load->Block()->preds[0];
  const SCMachineInst* const branch = test->GetLastInst();
  ASSERT_TRUE(branch->Is(IfThBit1));
  EXPECT_TRUE(branch->IsKept());
  EXPECT_TRUE(branch->GetSrcDef(0)->Is(SAndB64));
  EXPECT_TRUE(test->IsIfHeader());
  EXPECT_TRUE(load->Block()->succs[0]->IsLoopExit());
  EXPECT_EQ(scalarLoad->Block(), load->Block()->succs[0]->succs[0]);
  EXPECT_EQ(VerifyMachineIr(cfg), "");
}

TEST_F(BackEnd, AScalarOfALoopIsNotReadAfterIt) {
  SCMachineInst* const user = Kept(b.Emit(VNotB32, x));
  SCLoopRegion* const loop = CreateLoopBefore(user);
  SCMachineBlock* const body = loop->header->succs[0];
  CreateBreakIfInLoop(loop, body);
  SCMachineInst* const invariant = MachineBuilder::AtEnd(loop->header).Emit(Phi, x, x);
  invariant->SetSrc(1, invariant->GetDst());
  b = MachineBuilder::AtEnd(body);
  SCMachineInst* const first = b.Emit(VReadfirstlaneB32, invariant);
  SCMachineInst* const copy = b.Emit(VMovB32, first);
  user->SetSrc(0, copy->GetDst());
  cfg.EliminateDeadCode();

  EXPECT_EQ(user->GetSrcDef(0), copy);
  EXPECT_EQ(first->GetSrcDef(0), x);
  EXPECT_FALSE(invariant->IsLinked());
  EXPECT_EQ(VerifyMachineIr(cfg), "");
  EXPECT_THAT(ComputeDominanceFrontiers(EdgeSet::Ordinary, cfg, true)[loop->header->Id()], ElementsAre(loop->header));
  EXPECT_THAT(ComputeDominanceFrontiers(EdgeSet::Ordinary, cfg, false)[loop->header->Id()], IsEmpty());
}

TEST_F(BackEnd, TheFloatModeOfAThenArmDoesNotLeakIntoTheElseArm) {
  const SCIfRegion* const region = PerLaneIf();
  b = MachineBuilder::AtEnd(region->header->succs[0]);
  SCMachineInst* const down[] = {b.Emit(VAddF32, x, x), b.Emit(VMulF32, x, x)};
  for (SCMachineInst* inst : down) inst->AsValu()->roundMode = RoundMode::Down;
  SCMachineInst* const nearest = MachineBuilder::AtEnd(region->header->succs[1]).Emit(VAddF32, x, x);
  LowerExecMask(cfg);

  ASSERT_EQ(SetFloatModes(cfg), 2);
  EXPECT_EQ(down[0]->Prev()->GetSrc(0)->value, 0x3801);
  EXPECT_EQ(down[0]->Prev()->GetSrc(1)->value, builder.floatMode | 2);
  EXPECT_EQ(nearest->Prev()->GetSrc(1)->value, builder.floatMode);
}

// Each generation writes the mode once for a run of instructions that need the same: from an immediate where it can,
// else from a scalar register that a move fills.
TEST(FloatModes, AModeChangeIsWrittenOnceInTheFormTheGenerationHas) {
  for (const u32 generation : {13u, 14u}) {
    test::MachineIrFixture f(generation);
    SCShaderResultBuilder builder{f.compiler};
    f.compiler->shader.builder = &builder;
    SCMachineInst* const x = f.Input();
    SCMachineInst* const down[] = {f.b.Emit(VAddF32, x, x), f.b.Emit(VMulF32, x, x)};
    for (SCMachineInst* inst : down) {
      inst->AsValu()->roundMode = RoundMode::Down;
      inst->SetKept();
    }

    ASSERT_EQ(SetFloatModes(f.cfg), 1) << generation;
    const SCMachineInst* const write = down[0]->Prev();
    EXPECT_EQ(write->GetSrc(0)->value, 0x3801) << generation;
    EXPECT_EQ(down[1]->Prev(), down[0]) << generation;
    if (generation >= 14) {
      ASSERT_TRUE(write->Is(SSetregImm32B32)) << generation;
      EXPECT_EQ(write->GetSrc(1)->value, builder.floatMode | 2) << generation;
      continue;
    }
    ASSERT_TRUE(write->Is(SSetregB32)) << generation;
    const SCMachineInst* const move = write->GetSrcDef(1);
    ASSERT_TRUE(move && move->Is(SMovB32)) << generation;
    EXPECT_EQ(move->GetDstKind(), OperandKind::VirtualSgpr) << generation;
    EXPECT_EQ(move->GetSrc(0)->value, builder.floatMode | 2) << generation;
  }
}

// A pixel shader's colour export runs in the mode that the shader began with; what needs another mode after it sets
// that mode again.
TEST(FloatModes, AColourExportRunsInTheStartingMode) {
  test::MachineIrFixture f(14, SCStage::Pixel);
  SCShaderResultBuilder builder{f.compiler};
  f.compiler->shader.builder = &builder;
  SCMachineInst* const x = f.Input();
  const auto roundDown = [&] {
    SCMachineInst* const add = f.b.Emit(VAddF32, x, x);
    add->AsValu()->roundMode = RoundMode::Down;
    add->SetKept();
    return add;
  };
  SCMachineInst* const before = roundDown();
  SCMachineInst* const exp = f.b.EmitTo(MachineReg::Of(OperandKind::ColorExport), Exp, before, before, before, before);
  exp->SetKept();
  SCMachineInst* const after = roundDown();

  ASSERT_EQ(SetFloatModes(f.cfg), 3);
  EXPECT_EQ(before->Prev()->GetSrc(1)->value, builder.floatMode | 2);
  ASSERT_TRUE(exp->Prev()->Is(SSetregImm32B32));
  EXPECT_EQ(exp->Prev()->GetSrc(1)->value, builder.floatMode);
  EXPECT_EQ(after->Prev()->GetSrc(1)->value, builder.floatMode | 2);
}

// An output modifier is ignored while denormal results are kept, so a scaled result flushes them; the transcendental
// and legacy opcodes never keep them, and run in the mode in force.
TEST(FloatModes, AScaledResultFlushesDenormalsExceptForOpcodesThatNeverKeepThem) {
  for (const auto& [opcode, keeps] : {std::pair{VAddF32, false}, std::pair{VRcpF32, true}}) {
    test::MachineIrFixture f;
    SCShaderResultBuilder builder{f.compiler};
    f.compiler->shader.builder = &builder;
    builder.floatMode = 0xF0;  // Denormals kept everywhere, rounding to nearest.
    SCMachineInst* const x = f.Input();
    SCMachineInst* const scaled = opcode == VRcpF32 ? f.b.Emit(opcode, x) : f.b.Emit(opcode, x, x);
    scaled->AsValu()->omod = OutputModifier::Times2;
    scaled->AsValu()->denormMode = DenormMode::KeepDstFlushSrc;
    scaled->SetKept();

    ASSERT_EQ(SetFloatModes(f.cfg), keeps ? 0 : 1) << PrintMachineInst(scaled);
    if (!keeps) {
      EXPECT_EQ(scaled->Prev()->GetSrc(1)->value, 0xC0u);  // Single precision flushes both ways.
    }
  }
}

TEST_F(BackEnd, OnlyTheBranchOverALongArmIsMarked) {
  const SCIfRegion* const region = PerLaneIf();
  MachineBuilder::AtEnd(region->header->succs[1]).Emit(VMovB32, 0);
  for (u32 i = 0; i < 4096; ++i) MachineBuilder::AtEnd(region->header->succs[0]).Emit(VMovB32, 0);
  LowerExecMask(cfg);

  EXPECT_TRUE(MarkLongBranches(cfg));
  EXPECT_EQ(region->header->GetBranch()->GetDstKind(), OperandKind::VirtualSgpr);
  EXPECT_EQ(region->header->succs[1]->GetBranch()->GetDstKind(), OperandKind::None);
}

// The branch over a then arm reaches the else arm only within 8191 words forwards, or 4095 when the allocation
// aims at occupancy; each instruction is estimated at two words.
TEST_F(BackEnd, ABranchIsMarkedOnceItsTargetLiesAtTheLimit) {
  for (const bool forOccupancy : {false, true}) {
    test::MachineIrFixture f;
    f.compiler->shader.builder = &builder;
    f.compiler->Options().Set(Option::AllocateForOccupancy, forOccupancy);
    BuildDominators(f.cfg);
    SCMachineInst* const condition = f.b.Compare(VCmpU32, SCCompareCond::Ne, 0, f.Input());
    SCIfRegion* const region = CreateIfElseBefore(f.b.Emit(VMovB32, 0));
    Kept(MachineBuilder::AtEnd(region->header).Emit(IfThBit1, condition));
    MachineBuilder::AtEnd(region->header->succs[0]).Emit(VMovB32, 0);
    MachineBuilder::AtEnd(region->header->succs[1]).Emit(VMovB32, 0);
    LowerExecMask(f.cfg);

    SCMachineInst* const branch = region->header->GetBranch();
    const SCMachineBlock* const target = NamedBlock(*branch);
    i32 distance = 0;
    for (const SCMachineBlock* block = region->header->Next(); block != target; block = block->Next()) {
      distance += 2 * i32(block->Insts().Count());
    }
    const i32 limit = forOccupancy ? 4096 : 8192;
    MachineBuilder arm = MachineBuilder::BeforeBranch(region->header->succs[0]);
    for (; distance < limit - 2; distance += 2) arm.Emit(VMovB32, 0);
    EXPECT_FALSE(MarkLongBranches(f.cfg)) << forOccupancy;
    EXPECT_EQ(branch->GetDstKind(), OperandKind::None);

    arm.Emit(VMovB32, 0);
    EXPECT_TRUE(MarkLongBranches(f.cfg)) << forOccupancy;
    EXPECT_EQ(branch->GetDstKind(), OperandKind::VirtualSgpr);
  }
}

// Once the shader is too large for every branch to be short, a jump of a switch takes the long form however near its
// target lies.
TEST_F(BackEnd, AJumpOfASwitchIsMarkedOnceTheShaderIsLarge) {
  for (const bool inSwitch : {false, true}) {
    test::MachineIrFixture f;
    f.compiler->shader.builder = &builder;
    BuildDominators(f.cfg);
    SCMachineInst* const condition = f.b.Compare(VCmpU32, SCCompareCond::Ne, 0, f.Input());
    SCIfRegion* const region = CreateIfElseBefore(f.b.Emit(VMovB32, 0));
    Kept(MachineBuilder::AtEnd(region->header).Emit(IfThBit1, condition));
    for (u32 i = 0; i < 4096; ++i) MachineBuilder::AtEnd(region->header->succs[0]).Emit(VMovB32, 0);
    MachineBuilder::AtEnd(region->header->succs[1]).Emit(VMovB32, 0);
    LowerExecMask(f.cfg);

    // A short jump on to the next block, as a compare chain has.
    SCMachineBlock* jumping = nullptr;
    for (SCMachineBlock* block : f.cfg.Blocks()) {
      if (!jumping && !block->GetBranch() && block->Next() && block->Insts().Count() < 8) jumping = block;
    }
    ASSERT_NE(jumping, nullptr);
    MachineBuilder::AtEnd(jumping).EmitVoid(SBranch, jumping->Next());
    if (inSwitch) f.cfg.NewRegion<SCSwitchRegion>(jumping, jumping);
    EXPECT_TRUE(MarkLongBranches(f.cfg));
    EXPECT_EQ(jumping->GetBranch()->GetDstKind(), inSwitch ? OperandKind::VirtualSgpr : OperandKind::None);
  }
}

// Where the client asks, a fork that jumps back gets the register of its long form however near its target, keeping
// its own result as the second; a shader of three blocks has no branch long enough to mark.
TEST_F(BackEnd, AForkBackIsMarkedWhereTheClientAsks) {
  struct Case {
    const char* what;
    bool forksBackLong;
    bool jumpsBack;
    u32 extraBlocks;
    bool marked;
  };
  for (const Case& c : {
           Case{"back, asked", true, true, 2, true},
           Case{"back, not asked", false, true, 2, false},
           Case{"on, asked", true, false, 2, false},
           Case{"back, asked, three blocks", true, true, 1, false},
       }) {
    test::MachineIrFixture f;
    f.compiler->shader.builder = &builder;
    f.compiler->Options().Set(Option::ForkBackJumpWorkaround, c.forksBackLong);
    SCMachineBlock* fork = nullptr;
    for (u32 i = 0; i < c.extraBlocks; ++i) fork = f.NewBlock();
    const MachineReg saved = MachineReg::Sgpr(22, 8);
    SCMachineInst* const branch = MachineBuilder::AtEnd(fork).EmitTo(saved, SCbranchFork, MachineReg::Sgpr(20, 8));
    branch->SetSrcBlock(1, c.jumpsBack ? f.entry : f.exit);

    EXPECT_EQ(MarkLongBranches(f.cfg), c.marked) << c.what;
    if (!c.marked) {
      EXPECT_EQ(branch->GetDstKind(), OperandKind::Sgpr) << c.what;
      continue;
    }
    EXPECT_EQ(branch->GetDstKind(), OperandKind::VirtualSgpr) << c.what;
    EXPECT_EQ(branch->GetDst()->size, 8u) << c.what;
    ASSERT_EQ(branch->GetNumDsts(), 3u) << c.what;
    EXPECT_EQ(branch->GetDst(1)->kind, OperandKind::Sgpr) << c.what;
    EXPECT_EQ(branch->GetDst(1)->reg, 22) << c.what;
    EXPECT_EQ(branch->GetDst(2)->kind, OperandKind::Vcc) << c.what;
  }
}

TEST_F(BackEnd, ANarrowStoreRunsOnlyInTheLanesInRange) {
  SCMachineInst* const descriptor = Input(MachineReg::NewSgpr(16));
  SCMachineInst* const store = AtByteOffset(b.Emit(BufferStoreDword, x, 0, x, descriptor));
  AddBufferStoreRangeMasks(cfg);
  LowerExecMask(cfg);

  ASSERT_TRUE(store->Prev()->Is(SAndSaveexecB64));
  EXPECT_EQ(store->Prev()->GetSrcDef(0)->GetSrcSlot(0), (SCMachineSrcSlot{descriptor->GetDst(), 4, 8}));
  EXPECT_EQ(store->Next()->GetSrcDef(0), store->Prev());
  EXPECT_EQ(store->GetNumSrcSlots(), 4);
}

// The lanes in range are those whose record index (or, without one, byte offset) lies below the descriptor's record
// count. The scalar and immediate offsets do not enter the test: the hardware checks neither against the records of
// a structured buffer, and a mask that counted them would drop stores that the hardware keeps.
TEST_F(BackEnd, ARangeMaskComparesTheRecordCountWithTheIndexOrOffset) {
  SCMachineInst* const descriptor = Input(MachineReg::NewSgpr(16));
  SCMachineInst* const address = b.Emit(Merge, x, Input());
  SCMachineInst* const scalarOffset = Input(MachineReg::NewSgpr());
  struct Case {
    const char* what;
    MachineOp opcode;
    bool idxen, offen, addr64;
    bool scratch;
    bool masked;
    SCMachineSrcSlot position;
  };
  const SCMachineSrcSlot index{x->GetDst(), 4, 0};
  const Case cases[] = {
      {"only the immediate offset", BufferStoreDword, false, false, false, false, false, {}},
      {"an index", BufferStoreDword, true, false, false, false, true, index},
      {"an offset", BufferStoreDword, false, true, false, false, true, index},
      {"an index and an offset", BufferStoreDword, true, true, false, false, true, {address->GetDst(), 4, 0}},
      {"8 bytes of data", BufferStoreDwordx2, true, false, false, false, false, {}},
      {"a 64-bit address", BufferStoreDword, false, true, true, false, false, {}},
      {"a scratch store", BufferStoreDword, false, true, false, true, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const MachineSrc data = c.opcode == BufferStoreDwordx2 ? MachineSrc(address) : MachineSrc(x);
    SCMachineInst* const store =
        b.Emit(c.opcode, c.idxen && c.offen ? MachineSrc(address) : MachineSrc(x), scalarOffset, data, descriptor);
    auto& buffer = store->Cast<SCMachineInstBuffer>();
    buffer.idxen = c.idxen;
    buffer.offen = c.offen;
    buffer.addr64 = c.addr64;
    buffer.offset = 16;
    if (c.scratch) store->SetDst(0, OperandKind::ScratchToken, 0, 4);
    EXPECT_EQ(NeedsBufferStoreRangeMask(store), c.masked);
    const u32 sources = store->GetNumSrcSlots();
    AddBufferStoreRangeMasks(cfg);
    ASSERT_EQ(store->GetNumSrcSlots(), sources + (c.masked ? 1 : 0));
    if (!c.masked) continue;
    const SCMachineInst* const compare = store->GetSrcDef(sources);
    ASSERT_TRUE(compare->Is(VCmpU32));
    EXPECT_EQ(store->Prev(), compare);
    EXPECT_EQ(compare->GetCondition(), SCCompareCond::Gt);
    EXPECT_EQ(compare->GetSrcSlot(0), (SCMachineSrcSlot{descriptor->GetDst(), 4, 8}));
    EXPECT_EQ(compare->GetSrcSlot(1), c.position);
    store->Unlink();  // Each store has one run of the pass.
  }
}

// The inputs of the entry block come first, in their order, and the rest behind them in theirs; a shader that names
// no EXEC input gets one behind the others. The main function ends the program, with the instruction that the graph
// names its last.
TEST(ExecMaskLowering, EntryInputsGatherAtTheHeadWithAnExecBehindThem) {
  test::MachineIrFixture f;
  SCMachineInst* const first = f.b.EmitTo(MachineReg::NewVgpr(), InitOpnd);
  SCMachineInst* const x = f.b.Emit(VMovB32, first);
  SCMachineInst* const second = f.b.EmitTo(MachineReg::NewSgpr(), InitOpnd);
  SCMachineInst* const y = f.b.Emit(VMovB32, second);
  for (SCMachineInst* inst : {x, y}) inst->SetKept();
  BuildDominators(f.cfg);
  LowerExecMask(f.cfg);

  std::vector<SCMachineInst*> order;
  for (SCMachineInst* inst : f.entry->Insts()) order.push_back(inst);
  ASSERT_EQ(order.size(), 5u) << PrintMachineIr(f.cfg);
  EXPECT_TRUE(order[2]->Is(SysInput) && order[2]->GetDstKind() == OperandKind::Exec);
  EXPECT_THAT(order, ElementsAre(first, second, order[2], x, y));
  const SCMachineInst* const end = f.exit->GetLastInst();
  ASSERT_TRUE(end && end->Is(SEndpgm)) << PrintMachineIr(f.cfg);
  EXPECT_TRUE(end->flags.Has(MachineInstFlag::Essential));
  EXPECT_EQ(f.cfg.finalInst, end);
}

// A kill becomes one that kills the lanes of its mask, which reaches no lane outside EXEC: a constant mask kills all
// lanes or none, a vector compare's mask is within EXEC already, and any other mask is cut to EXEC first.
TEST(ExecMaskLowering, AKillsMaskNeverReachesBeyondExec) {
  enum class Mask { Zero, AllOnes, Compare, Register };
  enum class Becomes { Exec, Zero, Mask, AndExec, AndNotExec };
  struct Case {
    MachineOp kill;
    Mask mask;
    Becomes becomes;
  };
  for (const Case& c : {Case{Killz, Mask::Zero, Becomes::Exec}, Case{Killz, Mask::AllOnes, Becomes::Zero},
                        Case{Killnz, Mask::AllOnes, Becomes::Exec}, Case{Killnz, Mask::Zero, Becomes::Zero},
                        Case{Killnz, Mask::Compare, Becomes::Mask}, Case{Killnz, Mask::Register, Becomes::AndExec},
                        Case{Killz, Mask::Compare, Becomes::AndNotExec}}) {
    SCOPED_TRACE(testing::Message() << ToUnderlying(c.kill) << " of mask " << u32(c.mask));
    test::MachineIrFixture f(14, SCStage::Pixel);
    SCShaderResultBuilder builder(f.compiler);
    f.compiler->shader.builder = &builder;
    SCMachineInst* mask = nullptr;
    MachineSrc lanes = u64{0};
    if (c.mask == Mask::AllOnes) lanes = ~u64{0};
    if (c.mask == Mask::Compare) lanes = mask = f.b.Compare(VCmpU32, SCCompareCond::Ne, 0, f.Input());
    if (c.mask == Mask::Register) lanes = mask = f.Input(MachineReg::NewLaneMask());
    SCMachineInst* const kill =
        f.b.EmitTo(MachineReg::Of(OperandKind::LiveMask), c.kill, lanes, MachineReg::Of(OperandKind::LiveMask));
    kill->SetKept();
    BuildDominators(f.cfg);
    LowerExecMask(f.cfg);

    ASSERT_TRUE(kill->Is(Killnz)) << PrintMachineIr(f.cfg);
    const SCMachineOperand& killed = *kill->GetSrc(0);
    switch (c.becomes) {
      case Becomes::Exec: EXPECT_EQ(killed.kind, OperandKind::Exec); break;
      case Becomes::Zero: EXPECT_TRUE(killed.IsImmediate() && killed.value == 0); break;
      case Becomes::Mask: EXPECT_EQ(kill->GetSrcDef(0), mask); break;
      case Becomes::AndExec:
      case Becomes::AndNotExec: {
        const SCMachineInst* const cut = kill->GetSrcDef(0);
        ASSERT_TRUE(cut && cut->Is(c.becomes == Becomes::AndExec ? SAndB64 : SAndn2B64)) << PrintMachineIr(f.cfg);
        EXPECT_EQ(cut->GetSrcKind(0), OperandKind::Exec);
        EXPECT_EQ(cut->GetSrcDef(1), mask);
        break;
      }
    }
  }
}

// A geometry shader's emit names the lanes that emit; the hardware takes them from EXEC.
TEST(ExecMaskLowering, AnEmitRunsInTheLanesThatItNames) {
  test::MachineIrFixture f(14, SCStage::Geometry);
  BuildDominators(f.cfg);
  SCMachineInst* const m0 = f.Input(MachineReg::NewSgpr());
  SCMachineInst* const some = f.b.Compare(VCmpU32, SCCompareCond::Ne, 0, f.Input());
  const auto emit = [&](MachineSrc lanes) {
    SCMachineInst* const message = f.b.Emit(SSendmsg, m0, 0, lanes);
    message->Cast<SCMachineInstSopp>().message = MessageKind::GsEmit;
    message->SetKept();
    return message;
  };
  SCMachineInst* const partial = emit(some);
  SCMachineInst* const whole = emit(~u64{0});
  LowerExecMask(f.cfg);

  ASSERT_TRUE(partial->Prev()->Is(SAndSaveexecB64));
  EXPECT_EQ(partial->Prev()->GetSrcDef(0), some);
  EXPECT_EQ(partial->Prev()->GetDstKind(1), OperandKind::Exec);
  ASSERT_TRUE(partial->Next()->Is(SMovB64));
  EXPECT_EQ(partial->Next()->GetDstKind(), OperandKind::Exec);
  EXPECT_EQ(partial->Next()->GetSrcDef(0), partial->Prev());
  EXPECT_EQ(whole->Prev(), partial->Next());  // All lanes: nothing around it.
  EXPECT_EQ(whole->Next(), nullptr);
  EXPECT_EQ(partial->GetNumSrcSlots(), 2);
  EXPECT_EQ(whole->GetNumSrcSlots(), 2);
}

// With option 95 every lane of the wave copies the control points, and EXEC is given back afterwards.
TEST(ExecMaskLowering, AHullShaderCopiesWithTheWholeWave) {
  test::MachineIrFixture f(14, SCStage::Hull);
  f.compiler->Options().Set(Option::HullCopyFullWave);
  SCMachineInst* const copy = f.b.Emit(VMovB32, f.Input());
  copy->SetKept();
  f.cfg.laneLimitedFirst = f.cfg.laneLimitedLast = f.entry;
  BuildDominators(f.cfg);
  LowerExecMask(f.cfg);

  SCMachineInst* const save = copy->Prev()->Prev();
  ASSERT_TRUE(save->Is(SMovB64));
  EXPECT_EQ(save->GetSrcKind(0), OperandKind::Exec);
  EXPECT_EQ(copy->Prev()->GetDstKind(), OperandKind::Exec);
  EXPECT_EQ(copy->Prev()->GetSrc(0)->value, ~u64{0});
  ASSERT_TRUE(copy->Next()->Is(SMovB64));
  EXPECT_EQ(copy->Next()->GetDstKind(), OperandKind::Exec);
  EXPECT_EQ(copy->Next()->GetSrcDef(0), save);
}

// The function's own slots, also one that holds an address that its caller passed, lie below its stack base, not
// below its frame top.
TEST_F(BackEnd, AnArgumentSlotLiesBelowTheStackBase) {
  compiler->Options().Set(Option::CallStack);
  cfg.hasCalls = true;
  cfg.scratchDescriptorInput = Input(MachineReg::NewSgpr(16));
  cfg.scratchOffsetInput = Input(MachineReg::NewSgpr());
  function->interface = cfg.NewAnalysisRecord();
  function->interface->argumentArea->size = 12;
  function->interface->callArea->size = 16;
  struct Address {
    const SCMachineOperand* waveOffset;
    const SCMachineOperand* laneOffset;
  };
  const auto addressOf = [&](StackObjectKind kind, u64 fromTop) {
    SCStackObject* const slot = cfg.NewStackObject();
    slot->kind = kind;
    slot->size = 4;
    slot->offset = fromTop;
    slot->fromTop = true;
    function->interface->argumentArea->InsertChild(slot);
    SCMachineInst* const addrOf = b.EmitTo(MachineReg::NewSgpr(16), AddrOf);
    addrOf->SetSrcStackObject(0, slot);
    return Address{addrOf->SetNewDst(1, OperandKind::VirtualSgpr, 4),
                   addrOf->SetNewDst(2, OperandKind::VirtualVgpr, 4)};
  };
  const Address argument = addressOf(StackObjectKind::OwnArguments, 0);
  const Address holder = addressOf(StackObjectKind::AddressHolder, 4);

  ASSERT_TRUE(LowerAddrOf(cfg));
  for (const Address& address : {argument, holder}) {
    EXPECT_EQ(address.waveOffset->def->GetSrc(1)->value, 12 * 64);
    const SCMachineInst* const base = address.waveOffset->def->GetSrcDef(0);
    ASSERT_TRUE(base && base->Is(StackAlloc));
    EXPECT_EQ(base->Cast<SCMachineInstStackAlloc>().level, ToUnderlying(StackLevel::Frame));
  }
  EXPECT_EQ(argument.laneOffset->def->GetSrc(0)->value, 8);
  EXPECT_EQ(holder.laneOffset->def->GetSrc(0)->value, 4);
  EXPECT_EQ(VerifyMachineIr(cfg), "");
}

// The shader's stack base is computed from its wave offset as soon as that is read, ahead of the inputs that follow it;
// an address of an object of a kind that has no place on the stack is left for a later pass to reject.
TEST_F(BackEnd, TheShadersStackBaseFollowsItsWaveOffsetAndAnUnknownObjectKeepsItsAddrOf) {
  compiler->Options().Set(Option::CallStack);
  cfg.hasCalls = true;
  cfg.scratchDescriptorInput = Input(MachineReg::NewSgpr(16));
  cfg.scratchOffsetInput = Input(MachineReg::NewSgpr());
  SCMachineInst* const later = Input(MachineReg::NewSgpr());
  function->interface = cfg.NewAnalysisRecord();
  const auto addrOf = [&](StackObjectKind kind) {
    SCStackObject* const object = cfg.NewStackObject();
    object->kind = kind;
    object->size = 4;
    function->interface->frame->InsertChild(object);
    SCMachineInst* const inst = b.EmitTo(MachineReg::NewSgpr(16), AddrOf);
    inst->SetSrcStackObject(0, object);
    inst->SetNewDst(1, OperandKind::VirtualSgpr, 4);
    inst->SetNewDst(2, OperandKind::VirtualVgpr, 4);
    return inst;
  };
  SCMachineInst* const unknown = addrOf(StackObjectKind(8));
  SCMachineInst* const none = addrOf(StackObjectKind::None);
  SCMachineInst* const local = addrOf(StackObjectKind::Locals);

  ASSERT_TRUE(LowerAddrOf(cfg));
  SCMachineInst* const base = cfg.scratchOffsetInput->Next();
  ASSERT_TRUE(base->Is(StackAlloc));
  EXPECT_EQ(base->Cast<SCMachineInstStackAlloc>().level, ToUnderlying(StackLevel::Frame));
  EXPECT_EQ(base->GetSrcDef(0), cfg.scratchOffsetInput);
  EXPECT_TRUE(base->Next()->Is(StackAlloc));
  EXPECT_EQ(base->Next()->Next(), later);
  for (SCMachineInst* kept : {unknown, none}) {
    EXPECT_TRUE(kept->IsLinked());
    EXPECT_TRUE(kept->Is(AddrOf));
  }
  EXPECT_FALSE(local->IsLinked());
}

// A called function receives the scratch inputs that its shader has: without a ring table there is no descriptor to
// pass, and a call stack, which lives in scratch memory, cannot be had.
TEST_F(BackEnd, ACalledFunctionReceivesOnlyTheScratchInputsThatItsShaderHas) {
  SCMachineBlock* const calleeEntry = cfg.AppendBlock();
  SCMachineBlock* const calleeExit = cfg.AppendBlock();
  SCFunctionRegion* const callee = cfg.NewRegion<SCFunctionRegion>(calleeEntry, calleeExit);
  calleeEntry->region = calleeExit->region = callee;
  calleeEntry->AddEdge(calleeExit);
  cfg.functions.push_back(callee);
  cfg.scratchOffsetInput = Input(MachineReg::NewSgpr());
  const auto inputKinds = [&] {
    std::vector<u32> kinds;
    for (const SCMachineInst* inst : calleeEntry->Insts()) {
      if (inst->Is(InitOpnd)) kinds.push_back(inst->Cast<SCMachineInstInitValue>().inputKind);
    }
    return kinds;
  };

  compiler->Options().Set(Option::RegisterSpilling);
  ASSERT_TRUE(LowerAddrOf(cfg));
  EXPECT_THAT(inputKinds(), ElementsAre(ToUnderlying(LinkageInput::ScratchOffset)));

  compiler->Options().Set(Option::CallStack);
  cfg.hasCalls = true;
  EXPECT_EQ(compiler->Try([&] { LowerAddrOf(cfg); }), SCError::ScratchLimit);
}

TEST_F(BackEnd, ScalarArgumentsAreAlignedAndCopiesAreAssignedAnew) {
  SCFunctionInterface& interface = *cfg.NewAnalysisRecord();
  SCMachineInst* const inputs = b.EmitTo(MachineReg::NewSgpr(4), InitArgs);
  inputs->SetNewDst(1, OperandKind::VirtualSgpr, 8);
  inputs->SetNewDst(2, OperandKind::VirtualVgpr, 4);
  for (u32 i = 0; i < 3; ++i)
    interface.arguments.push_back(cfg.Arena().New<SCArgLocation>(0u, ArgLocationKind::Unassigned));
  SCBitVector forArguments(cfg.Arena(), 8), forResults(cfg.Arena(), 8);

  ASSERT_TRUE(interface.AssignArgRegisters(*function, ArgLocationKind::Scalar, forArguments, forResults));
  // A value returned through memory: the copy's location names the copy of its slot.
  SCStackObject* const slot = cfg.NewStackObject();
  slot->size = 4;
  interface.argumentArea->InsertChild(slot);
  interface.returnValues.push_back(cfg.Arena().New<SCArgLocation>(
      SCArgLocation{.tag = 1, .kind = ArgLocationKind::Stack, .size = 4, .object = slot}));

  interface.schedVectorRegs = 12;
  const SCFunctionInterface& copy = *interface.Clone(cfg);
  ASSERT_EQ(interface.arguments[1]->reg, 2);
  EXPECT_EQ(copy.arguments[1]->reg, 0);
  EXPECT_EQ(copy.arguments[1]->kind, ArgLocationKind::Scalar);
  EXPECT_EQ(copy.arguments[1]->size, 8);
  EXPECT_EQ(copy.arguments[2]->kind, ArgLocationKind::Unassigned);
  EXPECT_EQ(copy.schedVectorRegs, 0u);
  ASSERT_EQ(copy.argumentArea->children.size(), 1u);
  EXPECT_NE(copy.argumentArea, interface.argumentArea);
  EXPECT_EQ(copy.returnValues[0]->object, copy.argumentArea->children[0]);
}

// A vector argument takes the first free run of its size wherever it starts; with no run free it keeps its register and
// the assignment says that it failed.
TEST_F(BackEnd, AVectorArgumentTakesTheFirstFreeRunOrFails) {
  SCFunctionInterface& interface = *cfg.NewAnalysisRecord();
  SCMachineInst* const inputs = b.EmitTo(MachineReg::NewVgpr(12), InitArgs);
  SCArgLocation& argument = *cfg.Arena().New<SCArgLocation>();
  interface.arguments.push_back(&argument);
  for (const bool isFull : {false, true}) {
    SCOPED_TRACE(isFull);
    argument = {.kind = ArgLocationKind::Unassigned, .reg = 5};
    SCBitVector forArguments(cfg.Arena(), 8), forResults(cfg.Arena(), 8);
    if (isFull) {
      forArguments.SetRange(0, 8);
    } else {
      forArguments.Set(0);
      forArguments.Set(2);
    }
    EXPECT_EQ(interface.AssignArgRegisters(*function, ArgLocationKind::Vector, forArguments, forResults), !isFull);
    EXPECT_EQ(argument.reg, isFull ? 5u : 3u);
    EXPECT_EQ(argument.kind, isFull ? ArgLocationKind::Unassigned : ArgLocationKind::Vector);
    EXPECT_EQ(argument.size, isFull ? 0u : 12u);
  }
  EXPECT_EQ(inputs->GetDst()->Dwords(), 3u);
}

// A vertex shader of `generation` whose client asks for it as a subroutine, or does not.
struct VertexShaderFixture : test::MachineIrFixture {
  explicit VertexShaderFixture(u32 generation = 14, bool isAsked = true,
                               SCHardwareStage hardwareStage = SCHardwareStage::Vertex, SCStage stage = SCStage::Vertex)
      : MachineIrFixture(generation, stage) {
    compiler.chip.hardwareStage = hardwareStage;
    compiler->Options().Set(Option::DispatchDraw, isAsked);
    compiler->shader.builder = &builder;
  }

  SCShaderResultBuilder builder{compiler};
};

// Only a vertex shader of generation 14 or 15 that the client asks for as a subroutine, and that feeds neither a hull
// nor a geometry shader, takes the form. Elsewhere the hooks return no registers, and the conversion changes nothing.
TEST(VertexSubroutine, IsTakenOnlyWhereTheClientAsksAndTheGenerationHasIt) {
  struct Case {
    u32 generation;
    SCStage stage;
    bool isAsked;
    SCHardwareStage hardwareStage;
    bool takesForm;
  };
  for (const Case& each : {Case{14, SCStage::Vertex, true, SCHardwareStage::Vertex, true},
                           Case{15, SCStage::Vertex, true, SCHardwareStage::Vertex, true},
                           Case{13, SCStage::Vertex, true, SCHardwareStage::Vertex, false},
                           Case{16, SCStage::Vertex, true, SCHardwareStage::Vertex, false},
                           Case{14, SCStage::Vertex, false, SCHardwareStage::Vertex, false},
                           Case{14, SCStage::Pixel, true, SCHardwareStage::Pixel, false},
                           Case{14, SCStage::Vertex, true, SCHardwareStage::Local, false},
                           Case{14, SCStage::Vertex, true, SCHardwareStage::Export, false}}) {
    SCOPED_TRACE(testing::Message() << each.generation << " " << int(each.stage) << " " << each.isAsked << " "
                                    << int(each.hardwareStage));
    VertexShaderFixture f(each.generation, each.isAsked, each.hardwareStage, each.stage);
    EXPECT_EQ(UsesVertexSubroutineForm(*f.compiler), each.takesForm);
    SCCompileHooks& hooks = f.compiler->Hooks();
    EXPECT_EQ(hooks.ReturnCountA(), each.takesForm ? 2u : 0u);
    EXPECT_EQ(hooks.ReturnCountB(), each.takesForm ? 4u : 0u);
    EXPECT_FALSE(hooks.KeepsSecondSystemInput());
    EXPECT_EQ(hooks.GetFirst(), nullptr);
    if (each.takesForm) continue;

    SCMachineInst* const x = f.Input();
    SCMachineInst* const position = f.b.EmitTo(MachineReg::Of(OperandKind::PositionExport), Exp, x, x, x, x);
    position->SetKept();
    f.builder.userRegisterCount = 5;
    EXPECT_FALSE(hooks.ConvertToSubroutine(f.cfg));
    EXPECT_TRUE(position->IsKept());
    EXPECT_EQ(f.exit->GetFirstInst(), nullptr);
    EXPECT_EQ(f.builder.userRegisterCount, 5u);
  }
}

TEST(VertexSubroutine, ReturnsItsPositionInPlaceOfItsExports) {
  VertexShaderFixture f;
  f.builder.userRegisterCount = 4;
  SCMachineInst* const x = f.Input();
  f.b.EmitTo(MachineReg::Of(OperandKind::PositionExport), Exp, x, x, x, x)->SetKept();
  SCMachineInst* const parameter = f.b.EmitTo(MachineReg::Of(OperandKind::ParamExport), Exp, x, x, x, x);
  parameter->SetKept();
  ASSERT_TRUE(f.compiler->Hooks().ConvertToSubroutine(f.cfg));
  f.cfg.EliminateDeadCode();

  EXPECT_FALSE(parameter->IsLinked());
  EXPECT_EQ(f.function->interface->returnValues.size(), 4);
  EXPECT_EQ(f.exit->GetLastInst()->GetSrc(0)->reg, 4);
  EXPECT_EQ(f.builder.userRegisterCount, 6);
}

// The subroutine returns the four components of its first position export from v1 on and exports nothing; a later
// position export (clip distances) and the parameters go. It jumps back to the address that follows its user SGPRs,
// which is there before the first block's own code, with no exports too, and then reports no change.
TEST(VertexSubroutine, ReturnsItsPositionAndJumpsBack) {
  for (const bool hasExports : {true, false}) {
    SCOPED_TRACE(hasExports ? "exports" : "none");
    VertexShaderFixture f;
    SCShaderResultBuilder& builder = f.builder;
    builder.userRegisterCount = 5;
    SCMachineInst* const x = f.Input();
    SCMachineInst* const code = f.b.Emit(SMovB32, 7);
    std::array<SCMachineInst*, 4> components{};
    for (u32 i = 0; i < components.size(); ++i) components[i] = f.b.Emit(VAddU32, x, i);
    std::vector<SCMachineInst*> gone;
    if (hasExports) {
      f.b.EmitTo(MachineReg::Of(OperandKind::PositionExport), Exp, components[0], components[1], components[2],
                 components[3])
          ->SetKept();
      for (const OperandKind kind : {OperandKind::PositionExport, OperandKind::ParamExport, OperandKind::ParamExport}) {
        gone.push_back(f.b.EmitTo(MachineReg::Of(kind, i32(gone.size() + 1)), Exp, x, x, x, x));
        gone.back()->SetKept();
      }
    }
    EXPECT_EQ(f.compiler->Hooks().ConvertToSubroutine(f.cfg), hasExports);
    const SCMachineInst* const address = f.exit->GetLastInst()->GetSrcDef(0);
    ASSERT_TRUE(address && address->Is(InitOpnd));
    EXPECT_EQ(address->Block(), f.entry);
    const SCMachineInst* after = address;
    while (after && after != code) after = after->Next();
    EXPECT_EQ(after, code) << PrintMachineIr(f.cfg);
    f.cfg.EliminateDeadCode();

    for (const SCMachineInst* inst : gone) EXPECT_FALSE(inst->IsLinked());
    for (const SCMachineBlock* block : f.cfg.Blocks()) {
      for (const SCMachineInst* inst : block->Insts()) EXPECT_FALSE(inst->IsExport()) << PrintMachineInst(inst);
    }
    const SCMachineInst* const jump = f.exit->GetLastInst();
    ASSERT_TRUE(jump->Is(SSetpcB64));
    EXPECT_EQ(jump->GetSrcSlot(0).FirstReg(), 5);
    EXPECT_EQ(jump->GetSrcDef(0)->Opcode(), InitOpnd);
    EXPECT_EQ(builder.userRegisterCount, 7u);
    EXPECT_EQ(builder.vertex.dispatchDraw.returnAddressSgpr, 5u);
    const size_t returnedCount = f.function->interface ? f.function->interface->returnValues.size() : 0;
    ASSERT_EQ(returnedCount, hasExports ? 4u : 0u);
    if (!hasExports) continue;
    const auto& returned = f.function->interface->returnValues;
    const SCMachineInst* const results = jump->Prev();
    ASSERT_TRUE(results->Is(RetValues));
    for (u32 i = 0; i < components.size(); ++i) {
      EXPECT_EQ(results->GetSrcDef(i), components[i]);
      EXPECT_EQ(returned[i]->reg, SCIsaGeneration::kFirstReturnVgpr + i);
      EXPECT_EQ(returned[i]->kind, ArgLocationKind::Vector);
    }
    const auto& vgprs = builder.vertex.dispatchDraw.returned;
    EXPECT_EQ(std::pair(vgprs[0].first, vgprs[0].count), std::pair(u16(SCIsaGeneration::kFirstReturnVgpr), u16(2)));
    EXPECT_EQ(std::pair(vgprs[1].first, vgprs[1].count), std::pair(u16(SCIsaGeneration::kFirstReturnVgpr), u16(4)));
  }
}

// What operand legalization would leave: a removable move of the value, read by an addition.
SCMachineInst* LegalizationCopy(MachineBuilder& b, MachineOp opcode, MachineReg reg, MachineSrc value) {
  return MarkAsLegalizationCopy(b.EmitTo(reg, opcode, value));
}

TEST_F(BackEnd, RemovableMovesOfARecentValueGiveWayToIt) {
  SCMachineInst* const scalar = Input(MachineReg::NewSgpr(4));
  const auto vectorCopy = [&](MachineSrc value) { return LegalizationCopy(b, VMovB32, MachineReg::NewVgpr(), value); };
  const auto scalarCopy = [&](u32 value) { return LegalizationCopy(b, SMovB32, MachineReg::NewSgpr(), value); };
  const auto read = [&](SCMachineInst* move) { return Kept(b.Emit(VAddU32, x, move)); };

  SCMachineInst* const first = vectorCopy(100);
  SCMachineInst* const second = vectorCopy(100);
  SCMachineInst* const fromScalar = vectorCopy(scalar);
  SCMachineInst* const ofScalar = vectorCopy(scalar);
  SCMachineInst* const kept = b.Emit(VMovB32, 100);  // Not a legalization copy: it stays.
  SCMachineInst* const wide = LegalizationCopy(b, VMovB64, MachineReg::NewVgpr(8), u64{0x100000001});
  SCMachineInst* const wideAgain = LegalizationCopy(b, VMovB64, MachineReg::NewVgpr(8), u64{0x100000001});
  const std::array readers = {read(first), read(second), read(fromScalar), read(ofScalar), read(kept)};
  SCMachineInst* const wideReader = Kept(b.Emit(Merge, Hi(wideAgain), Lo(wideAgain), wide));  // Split in two.

  // The scalar window holds two moves, the vector window three.
  SCMachineInst* const one = scalarCopy(1);
  scalarCopy(2), scalarCopy(3);
  SCMachineInst* const oneAgain = scalarCopy(1);
  SCMachineInst* const scalarReader = Kept(b.Emit(SAddU32, one, oneAgain));
  vectorCopy(5), vectorCopy(6);
  SCMachineInst* const seven = vectorCopy(7);
  SCMachineInst* const sevenAgain = vectorCopy(7);
  SCMachineInst* const vectorReader = Kept(b.Emit(VAddU32, seven, sevenAgain));

  EXPECT_EQ(ReuseMoves(cfg), 5u);  // Each source that reads another move.
  EXPECT_EQ(readers[1]->GetSrcDef(1), first);
  EXPECT_EQ(readers[3]->GetSrcDef(1), fromScalar);
  EXPECT_EQ(readers[4]->GetSrcDef(1), kept);
  EXPECT_EQ(wideReader->GetSrcSlot(0), (SCMachineSrcSlot{wide->GetDst(), 4, 4}));
  EXPECT_EQ(wideReader->GetSrcSlot(1), (SCMachineSrcSlot{wide->GetDst(), 4, 0}));
  EXPECT_EQ(scalarReader->GetSrcDef(1), oneAgain);
  EXPECT_EQ(vectorReader->GetSrcDef(1), seven);
  for (SCMachineInst* const gone : {second, ofScalar, wideAgain, sevenAgain}) EXPECT_FALSE(gone->IsLinked());
  EXPECT_FALSE(first->Has(MachineInstFlag::LegalizationCopy));  // Its value is shared now.
  EXPECT_TRUE(oneAgain->IsLinked());
}

// Lanes that come on after the first move have not been written by it.
TEST_F(BackEnd, MovesAreNotReusedAcrossAWriteOfTheExecMask) {
  SCMachineInst* const first = LegalizationCopy(b, VMovB32, MachineReg::NewVgpr(), 100);
  b.EmitTo(kExecReg, SMovB64, ~u64{0});
  SCMachineInst* const second = LegalizationCopy(b, VMovB32, MachineReg::NewVgpr(), 100);
  Kept(b.Emit(VAddU32, first, second));
  EXPECT_EQ(ReuseMoves(cfg), 0u);
  EXPECT_TRUE(second->IsLinked());
}

TEST_F(BackEnd, AConstantBufferAddressReadsANearbyConstantWithTheDifferenceInItsOffset) {
  struct Case {
    u32 earlier, address, offset;
    bool folds;
  };
  for (const auto& [earlierValue, addressValue, offset, folds] : {
           Case{0x1000, 0x1100, 16, true},
           {0x1000, 0x1FF0, 15, true},
           {0x1000, 0x1FF0, 16, false},  // 4096 is beyond the offset field.
           {0x1100, 0x1000, 0, false},   // Below the nearby constant.
       }) {
    SCOPED_TRACE(addressValue);
    MachineBuilder here = MachineBuilder::AtEnd(NewBlock());
    SCMachineInst* const earlier = LegalizationCopy(here, VMovB32, MachineReg::NewVgpr(), earlierValue);
    Kept(here.Emit(VAddU32, x, earlier));
    SCMachineInst* const address = LegalizationCopy(here, VMovB32, MachineReg::NewVgpr(), addressValue);
    auto& load = AtByteOffset(here.Emit(BufferLoadDword, address, 0, Input(MachineReg::NewSgpr(16))))
                     ->Cast<SCMachineInstBuffer>();
    load.offset = offset;
    Kept(here.Emit(VAddU32, x, &load));

    EXPECT_EQ(ReuseMoves(cfg), folds ? 1u : 0u);
    EXPECT_EQ(load.GetSrcDef(0), folds ? earlier : address);
    EXPECT_EQ(load.offset, folds ? offset + addressValue - earlierValue : offset);
    EXPECT_EQ(address->IsLinked(), !folds);
  }
}

}  // namespace
}  // namespace qor::sc
