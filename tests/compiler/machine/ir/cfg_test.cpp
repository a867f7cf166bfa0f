// The machine control-flow graph: placing instructions, editing blocks, regions and dominance.
#include <gmock/gmock.h>

#include <random>
#include <set>

#include "compiler/machine/cfg/dominators.h"
#include "tests/support/machine_ir_fixture.h"

namespace qor::sc {
namespace {

using enum MachineOp;
using test::MachineIrFixture;

// By the definition: `a` dominates `b` when no path from the root reaches `b` around it.
bool ReachesAround(SCMachineBlock* root, const SCMachineBlock* a, const SCMachineBlock* b, bool forward) {
  // Blocks already walked are remembered, so cycles in the graph cannot keep the search running.
  std::set<SCMachineBlock*> seen;
  for (std::vector open{root}; !open.empty();) {
    SCMachineBlock* const block = open.back();
    open.pop_back();
    // `a` is tested before `b`, so a block is never reached around itself and counts as its own
    // dominator. A block the root cannot reach also gives false, so the comparison below expects
    // each block to be reachable from the entry and to reach the exit.
    if (block == a || !seen.insert(block).second) continue;
    if (block == b) return true;
    // Post-dominance is the same question with the edges turned round: the walk starts at the exit
    // and follows predecessors.
    for (SCMachineBlock* next : forward ? block->succs : block->preds) open.push_back(next);
  }
  return false;
}

// Checks both trees as the block links hold them now, without building them first, so callers can
// run it after an edit to see whether the edit kept the links right. A failed ASSERT only returns
// from this helper, which is why callers wrap it in ASSERT_NO_FATAL_FAILURE.
void ExpectTreesMatchTheEdges(MachineIrFixture& f) {
  for (const bool forward : {true, false}) {
    SCDomTreeQuery query(f.cfg, forward ? DomTreeKind::Dominators : DomTreeKind::PostDominators);
    const auto links = forward ? &SCMachineBlock::dom : &SCMachineBlock::postDom;
    u32 children = 0;
    for (SCMachineBlock* a : f.cfg.Blocks()) {
      for (SCMachineBlock* child = (a->*links).firstChild; child; child = (child->*links).nextSibling, ++children) {
        ASSERT_EQ((child->*links).parent, a);
      }
      for (SCMachineBlock* b : f.cfg.Blocks()) {
        ASSERT_EQ(query.Dominates(a, b), !ReachesAround(forward ? f.entry : f.exit, a, b, forward));
        // The expected common dominator is found the slow way: climb from `a` until the block
        // dominates `b`. The climb ends at the root at the latest, because the root dominates each
        // block here.
        SCMachineBlock* common = a;
        while (!query.Dominates(common, b)) common = (common->*links).parent;
        ASSERT_EQ(query.NearestCommonDominator(a, b), common);
      }
    }
    // Each block except the root must hang below one parent, so n blocks give n - 1 children. A
    // block missing from the sibling lists shows up here, though the parent check above would pass
    // it.
    ASSERT_EQ(children + 1, f.cfg.Blocks().Count());
  }
}

TEST(MachineCfgTest, DominanceOnRandomGraphsSurvivesSplittingAndMerging) {
  // The seed is fixed, so a failing round comes back when the same binary is run again.
  std::mt19937 random(7);
  for (u32 round = 0; round < 100; ++round) {
    MachineIrFixture f;
    f.entry->RemoveEdge(f.exit);
    std::vector blocks{f.entry};
    // Draws 2 to 11 new blocks. Each one gets an edge from a block already in the list, so all of
    // them are reachable from the entry.
    for (u32 count = 2 + random() % 10; count > 0; --count) {
      SCMachineBlock* const from = blocks[random() % blocks.size()];
      from->AddEdge(blocks.emplace_back(f.NewBlock()));
    }
    for (SCMachineBlock* block : blocks) {
      // Leaves get an edge to the exit. Following the first-made edges from a block always ends at
      // such a leaf, so each block also reaches the exit, as the post-dominator check needs.
      if (block->succs.empty()) block->AddEdge(f.exit);
      // Index 0 is skipped, so the entry never gains a predecessor. The block itself may be drawn,
      // which gives a self-loop; the Contains test keeps a second copy of the same edge out.
      SCMachineBlock* const other = blocks[1 + random() % (blocks.size() - 1)];
      if (random() % 2 && !block->succs.Contains(other)) block->AddEdge(other);
    }
    // The trees are built only this once per round. The splits and merges below have to update the
    // links themselves for the later checks to pass.
    BuildDominators(f.cfg);
    BuildPostDominators(f.cfg);
    ASSERT_NO_FATAL_FAILURE(ExpectTreesMatchTheEdges(f));

    // `blocks` leaves out the exit, so each block here has at least one successor and the modulus
    // is never zero.
    for (SCMachineBlock* block : blocks) block->SplitEdge(block->succs[random() % block->succs.size()], random() % 2);
    ASSERT_NO_FATAL_FAILURE(ExpectTreesMatchTheEdges(f));
    // The result is ignored: a block that cannot merge simply stays, and the trees must match the
    // edges either way.
    for (SCMachineBlock* block : f.cfg.Blocks()) block->MergeWithNext();
    ASSERT_NO_FATAL_FAILURE(ExpectTreesMatchTheEdges(f));
    ASSERT_EQ(VerifyMachineIr(f.cfg), "");
  }
}

TEST(MachineCfgTest, EachFunctionHasItsOwnTree) {
  MachineIrFixture f;
  SCMachineBlock* const entry = f.cfg.AppendBlock();
  SCMachineBlock* const exit = f.cfg.AppendBlock();
  SCMachineBlock* const unreached = f.NewBlock();
  entry->AddEdge(exit);
  // This edge enters f.exit from a block that no function entry reaches. It must not count as a
  // second way in, so f.exit keeps f.entry as its immediate dominator.
  unreached->AddEdge(f.exit);
  // Listing the region among the functions makes its entry the root of a tree of its own.
  f.cfg.functions.push_back(f.cfg.NewRegion<SCFunctionRegion>(entry, exit));
  BuildDominators(f.cfg);

  SCDomTreeQuery query(f.cfg);
  EXPECT_EQ(exit->Idom(), entry);
  EXPECT_EQ(f.exit->Idom(), f.entry);
  EXPECT_EQ(entry->Idom(), nullptr);
  EXPECT_FALSE(query.Dominates(f.entry, exit) || query.Dominates(f.entry, unreached));
  // The two blocks lie in different trees, so no common dominator exists and the answer is null.
  EXPECT_EQ(query.NearestCommonDominator(exit, f.exit), nullptr);

  // The unreached block stands alone: a tree of one.
  EXPECT_TRUE(query.Dominates(unreached, unreached));
  EXPECT_FALSE(query.Dominates(unreached, f.exit) || query.Dominates(f.exit, unreached));
  EXPECT_EQ(query.GetDepth(unreached), 0u);
  EXPECT_EQ(query.NearestCommonDominator(unreached, unreached), unreached);
  // Null acts as the neutral value, so a caller can fold a list of blocks starting from nullptr.
  EXPECT_EQ(query.NearestCommonDominator(nullptr, exit), exit);
  EXPECT_FALSE(query.Dominates(exit, entry));
}

// A builder computes its tree without touching the blocks' links; only writing them replaces the old tree.
TEST(MachineCfgTest, BuildersLeaveTheLinksUntilWritten) {
  MachineIrFixture f;
  BuildDominators(f.cfg);
  BuildPostDominators(f.cfg);
  // Made after both builds, so this block has no links yet; the edge changes below leave the links
  // as they were.
  SCMachineBlock* const middle = f.NewBlock();
  f.entry->RemoveEdge(f.exit);
  f.entry->AddEdge(middle);
  middle->AddEdge(f.exit);

  const SCMachineDomTreeBuilder dominators(f.cfg);
  const SCMachineDomTreeBuilder postDominators(f.cfg, DomTreeKind::PostDominators);
  EXPECT_EQ(dominators.GetIdom(f.exit), middle);
  EXPECT_EQ(postDominators.GetIdom(f.entry), middle);
  EXPECT_EQ(f.exit->Idom(), f.entry);
  EXPECT_EQ(f.entry->Ipdom(), f.exit);
  EXPECT_EQ(middle->Idom(), nullptr);
  // A query made from a builder answers from the computed tree, even while the links still
  // describe the old one.
  EXPECT_TRUE(SCDomTreeQuery(f.cfg, dominators).Dominates(middle, f.exit));

  dominators.WriteLinks();
  postDominators.WriteLinks();
  EXPECT_EQ(f.exit->Idom(), middle);
  EXPECT_EQ(f.entry->Ipdom(), middle);
}

// A tree asked for again is kept only while the edges and its links are as its last build left them; any edit, through
// the edge operations or straight on the lists and links, has it made again.
TEST(MachineCfgTest, AKeptTreeIsMadeAgainAfterAnyEdit) {
  // The edits capture nothing, so plain function pointers can hold the lambdas; `what` names the
  // case in a failure message.
  struct Edit {
    const char* what;
    void (*apply)(MachineIrFixture& f, SCMachineBlock* middle);
  };
  const Edit edits[] = {
      {"nothing", [](MachineIrFixture&, SCMachineBlock*) {}},
      {"an edge added", [](MachineIrFixture& f, SCMachineBlock* middle) { f.entry->AddEdge(middle); }},
      {"an edge written into the lists",
       [](MachineIrFixture& f, SCMachineBlock* middle) {
         // An edge is stored at both of its ends, so both lists are written. No edge operation
         // runs here, so the change has to be noticed from the lists themselves.
         f.entry->succs.push_back(middle);
         middle->preds.push_back(f.entry);
       }},
      {"a link moved", [](MachineIrFixture& f, SCMachineBlock* middle) { middle->SetIdom(f.entry); }},
      {"a post-dominator link moved", [](MachineIrFixture& f, SCMachineBlock* middle) { middle->SetIpdom(f.entry); }},
      {"the links cleared",
       [](MachineIrFixture& f, SCMachineBlock*) {
         // Only the dominator links are cleared; the post-dominator links stay as built.
         for (SCMachineBlock* block : f.cfg.Blocks()) block->dom = {};
       }},
  };
  for (const Edit& edit : edits) {
    SCOPED_TRACE(edit.what);
    MachineIrFixture f;
    SCMachineBlock* const side = f.NewBlock();
    SCMachineBlock* const middle = f.NewBlock();
    // The graph becomes the chain entry -> side -> middle -> exit, where side immediately
    // dominates middle. The added edge entry -> middle moves that to entry, while a moved link
    // must come back as side because the edges did not change.
    f.entry->RemoveEdge(f.exit);
    f.entry->AddEdge(side);
    side->AddEdge(middle);
    middle->AddEdge(f.exit);
    BuildDominators(f.cfg);
    BuildPostDominators(f.cfg);
    edit.apply(f, middle);
    BuildDominators(f.cfg);
    BuildPostDominators(f.cfg);
    // Fresh builders compute from the edges and serve as the reference for whatever the second
    // requests left in the links.
    const SCMachineDomTreeBuilder dominators(f.cfg);
    const SCMachineDomTreeBuilder postDominators(f.cfg, DomTreeKind::PostDominators);
    for (SCMachineBlock* block : f.cfg.Blocks()) {
      EXPECT_EQ(block->Idom(), dominators.GetIdom(block));
      EXPECT_EQ(block->Ipdom(), postDominators.GetIdom(block));
    }
    ASSERT_NO_FATAL_FAILURE(ExpectTreesMatchTheEdges(f));
  }
}

// What a kept tree hands out is what a build would give, and stays as it was for the pass that holds it after the graph
// has changed and a later request has made the tree again.
TEST(MachineCfgTest, AKeptTreesQueryAndOrderOutliveALaterBuild) {
  MachineIrFixture f;
  SCMachineBlock* const middle = f.NewBlock();
  f.entry->RemoveEdge(f.exit);
  f.entry->AddEdge(middle);
  middle->AddEdge(f.exit);
  const SCDomTreeView before = GetDomTree(f.cfg);
  // The order is copied out now, so that the view can be compared with its earlier contents after
  // the graph has changed.
  const std::vector<SCMachineBlock*> order(before.postOrder.begin(), before.postOrder.end());
  EXPECT_THAT(order, ::testing::ElementsAreArray(SCMachineDomTreeBuilder(f.cfg).GetPostOrder()));
  // The same address shows that the second request returned the kept tree and did not make
  // another.
  EXPECT_EQ(&GetDomTree(f.cfg).query, &before.query);

  // The new edge goes past middle, so middle stops dominating the exit in the new tree but still
  // does in the old one.
  f.entry->AddEdge(f.exit);
  const SCDomTreeView after = GetDomTree(f.cfg);
  EXPECT_NE(&after.query, &before.query);
  EXPECT_FALSE(after.query.Dominates(middle, f.exit));
  EXPECT_TRUE(before.query.Dominates(middle, f.exit));
  EXPECT_THAT(std::vector(before.postOrder.begin(), before.postOrder.end()), ::testing::ElementsAreArray(order));
  EXPECT_THAT(std::vector(after.postOrder.begin(), after.postOrder.end()),
              ::testing::ElementsAreArray(SCMachineDomTreeBuilder(f.cfg).GetPostOrder()));
}

TEST(MachineCfgTest, InstructionsLandBetweenEntryPseudosAndTerminators) {
  MachineIrFixture f;
  for (MachineOp op : {Phi, SysInput, VNop, RetValues, Ret}) f.entry->Append(f.Create(op));
  // Lands directly before Ret and so behind RetValues, while the next call goes before the whole
  // closing group of RetValues, TermOpnd and Ret.
  f.entry->InsertBeforeBranch(f.Create(TermOpnd));
  f.entry->InsertBeforeTerminators(f.Create(SNop));
  f.entry->InsertAfterPhis(f.Create(InitOpnd));
  // Passes Phi, InitOpnd and SysInput, so the result depends on InitOpnd having been placed first.
  f.entry->InsertAfterEntryPseudos(f.Create(SSleep));
  std::vector<MachineOp> order;
  for (const SCMachineInst* inst : f.entry->Insts()) order.push_back(inst->Opcode());
  EXPECT_THAT(order, testing::ElementsAre(Phi, InitOpnd, SysInput, SSleep, VNop, SNop, RetValues, TermOpnd, Ret));
}

// loop { if (...) break; tail; }
TEST(MachineCfgTest, BlocksKnowTheirRoles) {
  MachineIrFixture f;
  f.entry->RemoveEdge(f.exit);
  std::array<SCMachineBlock*, 8> blocks;
  for (SCMachineBlock*& block : blocks) block = f.NewBlock();
  const auto [header, test, leave, stay, join, tail, footer, after] = blocks;
  for (auto [from, to] : {std::pair{f.entry, header},
                          {header, test},
                          {test, leave},
                          {test, stay},
                          {leave, after},
                          {stay, join},
                          {join, tail},
                          {tail, footer},
                          {footer, header},
                          {after, f.exit}}) {
    from->AddEdge(to);
  }
  auto* const loop = f.cfg.NewRegion<SCLoopRegion>(header, after, footer);
  auto* const branch = f.cfg.NewRegion<SCIfRegion>(RegionKind::IfThen, test, join);
  // The nesting is filled in by hand: parents, loop depth and the region of the inner blocks are
  // what the role queries below are checked against.
  loop->parent = f.function;
  loop->depth = 1;
  branch->parent = tail->region = loop;
  leave->region = stay->region = branch;
  BuildDominators(f.cfg);

  EXPECT_TRUE(leave->IsBreakBlock() && stay->IsElseBlock() && join->IsIfJoin() && tail->IsContinueBlock());
  // The only way out runs through test and leave. The path through stay goes back to the header,
  // so stay does not dominate the exit.
  EXPECT_TRUE(test->DominatesFunctionExit() && !stay->DominatesFunctionExit());
  EXPECT_EQ(loop->CountExitEdges(), 1u);
  EXPECT_EQ(stay->GetLoopDepth(), 1u);
  EXPECT_EQ(stay->FindDominatingHeader(), test);
  // test still dominates tail, but its if closes at join, so the enclosing header is the loop's.
  EXPECT_EQ(tail->FindDominatingHeader(), header);
  EXPECT_EQ(f.exit->FindDominatingHeader(), nullptr);
  EXPECT_EQ(join->SplitEdge(tail, true)->region, loop);

  // The edges alone would allow this merge, since stay and join have only each other on that edge,
  // but join ends the if region. tail and footer share the loop, so they merge and tail takes over
  // as footer.
  EXPECT_FALSE(stay->MergeWithNext());
  EXPECT_TRUE(tail->MergeWithNext());
  EXPECT_TRUE(tail->IsLoopFooter());

  // The table is indexed by the id of the old block and stays null for blocks without a copy. The
  // loop's header, footer and exit get copies; the if's blocks do not, so no clone of the branch
  // is found.
  std::vector<SCMachineBlock*> copies(f.cfg.BlockCount());
  for (SCMachineBlock* block : {header, tail, after}) copies[block->Id()] = f.NewBlock();
  EXPECT_EQ(loop->Clone(copies)->GetLoopDepth(), 1u);
  EXPECT_TRUE(copies[tail->Id()]->IsLoopFooter());
  EXPECT_EQ(branch->FindClone(copies), nullptr);
}

// Edge vectors may hold holes, which the indices of the find operations skip; a walk's marks start unvisited; a
// dominator child may be left without a parent; and a region without an exit merges nothing.
TEST(MachineCfgTest, EdgesAndMarksKeepTheirRulesAtTheirEnds) {
  MachineIrFixture f;
  f.entry->RemoveEdge(f.exit);
  SCMachineBlock *const a = f.NewBlock(), *const b = f.NewBlock(), *const c = f.NewBlock();
  for (auto [from, to] : {std::pair{f.entry, a}, {f.entry, b}, {f.entry, c}, {a, f.exit}, {b, f.exit}, {c, f.exit}}) {
    from->AddEdge(to);
  }
  // The edge entry -> a is blanked in place. The successors become {null, b, c}, and counting only
  // the filled entries gives b index 0 and c index 1.
  f.entry->ReplaceSuccEntry(a, nullptr);
  f.exit->ReplacePredEntry(a, nullptr);
  EXPECT_EQ(f.entry->FindSuccIndex(b), 0);
  EXPECT_EQ(f.entry->FindSuccIndex(c), 1);
  EXPECT_EQ(f.exit->FindPredIndex(c), 1);
  EXPECT_EQ(f.exit->FindPredIndex(a), -1);

  // Removing an edge that is not there leaves the phis of its target whole.
  SCMachineInst* const phi = MachineBuilder::AtEnd(f.exit).EmitTo(MachineReg::NewVgpr(), Phi, 0, 1);
  a->RemoveEdgeAndPhiSrcs(f.exit);
  EXPECT_EQ(phi->GetNumSrcSlots(), 2u);

  EXPECT_FALSE(b->IsVisited()) << "no walk has visited it";
  // A block counts as visited only when its mark equals the current epoch, so moving the epoch on
  // clears the marks of earlier walks without touching the blocks.
  f.cfg.NextVisitEpoch();
  EXPECT_FALSE(b->IsVisited());
  b->MarkVisited();
  EXPECT_TRUE(b->IsVisited());
  b->SetVisitMark(f.cfg.VisitEpoch() - 1);
  EXPECT_FALSE(b->IsVisited());

  SCMachineBlock::AddDomChild(f.entry, b);
  SCMachineBlock::AddDomChild(nullptr, c);
  EXPECT_EQ(b->Idom(), f.entry);
  EXPECT_EQ(f.entry->dom.firstChild, b);
  EXPECT_EQ(c->Idom(), nullptr);
  // c was added without a parent, so it must not have been chained on as a sibling of b.
  EXPECT_EQ(b->dom.nextSibling, nullptr);

  // A chain b -> d inside a loop whose exit is not known yet stays apart.
  SCMachineBlock* const d = f.cfg.InsertBlockAfter(b);
  b->RemoveEdge(f.exit);
  b->AddEdge(d);
  d->AddEdge(f.exit);
  auto* const loop = f.cfg.NewRegion<SCLoopRegion>(f.entry, f.exit, d);
  loop->parent = f.function;
  b->region = d->region = loop;
  loop->exit = nullptr;
  EXPECT_FALSE(b->MergeWithNext());
  loop->exit = f.exit;
  EXPECT_TRUE(b->MergeWithNext());
}

// A block in a loop body is never merged; leaving the body takes it out of the record's blocks only.
TEST(MachineCfgTest, ALoopBodyKeepsItsBlocksApart) {
  MachineIrFixture f;
  f.entry->RemoveEdge(f.exit);
  SCMachineBlock *const a = f.NewBlock(), *const b = f.NewBlock();
  f.entry->AddEdge(a);
  a->AddEdge(b);
  b->AddEdge(f.exit);
  LoopBodyRecord body(f.cfg.Arena());
  body.blocks.push_back(a);
  body.blocks.push_back(b);
  // Membership is held twice, in the record's list and in each block's pointer, and the test sets
  // both.
  a->loopBody = b->loopBody = &body;
  EXPECT_EQ(body.FindBlockIndex(b), 1);
  b->RemoveFromLoop();
  EXPECT_EQ(body.FindBlockIndex(b), -1);
  EXPECT_EQ(body.FindBlockIndex(a), 0);
  EXPECT_FALSE(a->MergeWithNext());
  a->loopBody = nullptr;
  // Either block's pointer is enough to stop a merge. RemoveFromLoop left b's pointer set, so
  // clearing a's alone changes nothing.
  EXPECT_FALSE(a->MergeWithNext()) << "the next block is still in the body";
  b->loopBody = nullptr;
  EXPECT_TRUE(a->MergeWithNext());
}

// The kept inputs are registered by their ids: registering one twice keeps one entry, and the input that another
// replaces leaves the table.
TEST(MachineCfgTest, TheGraphRegistersItsKeptInputsByTheirIds) {
  MachineIrFixture f;
  SCMachineInst *const first = f.Create(SMovB32), *const second = f.Create(SMovB32);
  EXPECT_FALSE(f.cfg.HoldsOperand(first));
  EXPECT_EQ(f.cfg.AddOperand(first), first);
  EXPECT_EQ(f.cfg.AddOperand(first), first);
  EXPECT_EQ(f.cfg.NumOperands(), 1u);
  // Both instructions have the same opcode, yet holding one says nothing about the other.
  EXPECT_FALSE(f.cfg.HoldsOperand(second));
  f.cfg.RemoveOperand(first);
  EXPECT_EQ(f.cfg.NumOperands(), 0u);

  f.cfg.SetScratchOffsetInput(first);
  EXPECT_TRUE(f.cfg.HoldsOperand(first) && first->IsKept());
  // Replacing the input also clears the kept mark of the old one, and the count stays at one.
  f.cfg.SetScratchOffsetInput(second);
  EXPECT_FALSE(f.cfg.HoldsOperand(first) || first->IsKept());
  EXPECT_TRUE(f.cfg.HoldsOperand(second) && second->IsKept());
  EXPECT_EQ(f.cfg.NumOperands(), 1u);

  EXPECT_EQ(f.cfg.FindFirstFlaggedRegionHeader(), f.entry);
  // The entry was found through this flag, so without it no region header qualifies.
  f.function->isMain = false;
  EXPECT_EQ(f.cfg.FindFirstFlaggedRegionHeader(), nullptr);
  f.function->isMain = true;
}

// loop { if (...) break; ... } where the if is the loop's first block: leaving from the header's own arm is the loop's
// test, not a break.
TEST(MachineCfgTest, AnExitStraightFromTheLoopHeaderIsNoBreak) {
  MachineIrFixture f;
  f.entry->RemoveEdge(f.exit);
  std::array<SCMachineBlock*, 5> blocks;
  for (SCMachineBlock*& block : blocks) block = f.NewBlock();
  const auto [header, early, body, footer, after] = blocks;
  for (auto [from, to] : {std::pair{f.entry, header},
                          {header, early},
                          {header, body},
                          {early, after},
                          {body, footer},
                          {footer, header},
                          {after, f.exit}}) {
    from->AddEdge(to);
  }
  auto* const loop = f.cfg.NewRegion<SCLoopRegion>(header, after, footer);
  loop->parent = f.function;
  loop->depth = 1;
  // early is placed directly in the loop with no if region around it, unlike the breaking block of
  // the roles test, so its edge to after is not counted as an exit edge.
  early->region = body->region = loop;

  EXPECT_FALSE(early->IsBreakBlock());
  EXPECT_EQ(loop->CountExitEdges(), 0u);
  EXPECT_EQ(body->GetLoopDepth(), 1u);
  EXPECT_EQ(f.entry->GetLoopDepth(), 0u);
}

}  // namespace
}  // namespace qor::sc
