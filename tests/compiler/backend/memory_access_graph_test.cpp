// The nodes and trackers of the memory access graph, built by hand: what a phi stands for, the inputs a phi keeps,
// and the byte ranges a tracker tells apart.
#include <gmock/gmock.h>

#include "compiler/backend/passes/memory_access_graph.h"
#include "compiler/backend/passes/memory_tokens.h"
#include "compiler/core/compiler.h"
#include "compiler/machine/cfg/region.h"
#include "tests/support/machine_ir_fixture.h"

namespace qor::sc {
namespace {

using enum MachineOp;

// Builds access graph nodes and token trackers by hand and checks them piece by piece, without
// running the whole memory-token pass. The fixture wraps instructions in nodes; tests link these
// with AddInput or SetInput, or let a tracker link them as it is handed loads, stores, phis and
// calls in walk order. A tracker takes a SCMemTokenOpt, so tests that need one create the pass
// first. Nodes looked up through FindNode come from GetOrCreateNode or from the tracker, not from
// the fixture's own helper. Each test gets a fresh fixture, so no node or token is shared between
// tests.
constexpr MachineReg kScratch = MachineReg::Of(OperandKind::ScratchToken, 0);
constexpr MachineReg kLds = MachineReg::Of(OperandKind::LdsToken, 0);

struct MemoryAccessGraph : testing::Test, test::MachineIrFixture {
  // Each call allocates another node from the pass arena, even for an instruction that was wrapped
  // before. The token has to name the operand that the instruction defines or reads, which is why
  // Phi hands the same one to both.
  SCMemAccessNode* NodeOf(SCMachineInst* inst, MachineReg token = kScratch) {
    return arena.New<SCMemAccessNode>(arena, inst, SCMemToken{token.kind, token.reg});
  }
  // The phi instruction gets no sources: what the node joins is only what a test adds afterwards
  // with AddInput or SetInput.
  SCMemAccessNode* Phi(MachineReg token = kScratch) { return NodeOf(b.EmitTo(token, MachineOp::Phi), token); }
  // Every store takes the fixture's initial token, so the order of the stores shows in the graph
  // only where a test links their nodes. The bytes stay unknown until the test calls Resolve.
  SCMemAccessNode* Store() {
    return NodeOf(AtByteOffset(b.EmitTo(kScratch, BufferStoreDword, 0u, 0, 0, 0, 0, initial)));
  }

  // Both members use the MachineIrFixture base, which is complete before member initialisers run.
  SCArena& arena = compiler->PassArena();
  SCMachineInst* initial = Input(kScratch);
};

TEST_F(MemoryAccessGraph, APhiStandsForTheOneValueItsInputsLeadTo) {
  SCMemAccessNode* const first = Store();
  SCMemAccessNode* const second = Store();

  SCMemAccessNode* const passOn = Phi();
  passOn->AddInput(first);
  SCMemAccessNode* const sameTwice = Phi();
  sameTwice->AddInput(passOn);
  sameTwice->AddInput(passOn);
  EXPECT_EQ(sameTwice->Representative(), first) << "both inputs lead through a one-input phi to the store";

  SCMemAccessNode* const loop = Phi();
  loop->AddInput(first);
  loop->AddInput(loop);
  EXPECT_EQ(loop->Representative(), first) << "a back edge that hands the phi back adds nothing";

  // Neither store can stand for the other, so the phi is a state of its own and represents itself.
  SCMemAccessNode* const join = Phi();
  join->AddInput(first);
  join->AddInput(second);
  EXPECT_EQ(join->Representative(), join) << "two different states meet";

  // Both inputs end at sameTwice, which has two inputs and so ends the chain. With one common end,
  // the phi can follow on from there to the store.
  SCMemAccessNode* const chained = Phi();
  chained->AddInput(sameTwice);
  chained->AddInput(sameTwice);
  EXPECT_EQ(chained->Representative(), first) << "a phi that stands for a value is followed to it";

  // Inputs are compared where their chains of one-input phis end, before what a phi there stands for is known.
  SCMemAccessNode* const mixed = Phi();
  mixed->AddInput(sameTwice);
  mixed->AddInput(first);
  // One chain ends at sameTwice and the other at the store. These are different nodes, so the phi
  // stands for itself, although sameTwice would itself lead to that store.
  EXPECT_EQ(mixed->Representative(), mixed);

  EXPECT_EQ(first->Representative(), first);
}

// A loop's header phi reads the state from before the loop and the states its own blocks made, those of a loop inside
// it included: the one from before is its outer input.
TEST_F(MemoryAccessGraph, TheOuterInputOfANodeComesFromOutsideItsRegion) {
  SCMachineBlock* const header = NewBlock();
  SCMachineBlock* const inner = NewBlock();
  SCMachineBlock* const footer = NewBlock();
  SCMachineBlock* const stray = NewBlock();
  auto* const loop = cfg.NewRegion<SCLoopRegion>(header, exit, footer);
  loop->parent = function;
  // A loop of one block: inner is both its header and its footer. Its parent is the outer loop, so
  // a node in it counts as inside both.
  auto* const innerLoop = cfg.NewRegion<SCLoopRegion>(inner, footer, inner);
  innerLoop->parent = loop;
  // The blocks get no edges and the regions claim nothing, so these assignments alone say which
  // loop holds which block.
  header->region = footer->region = loop;
  inner->region = innerLoop;
  stray->region = nullptr;
  const auto storeIn = [&](SCMachineBlock* block) {
    return NodeOf(
        AtByteOffset(MachineBuilder::AtEnd(block).EmitTo(kScratch, BufferStoreDword, 0u, 0, 0, 0, 0, initial)));
  };
  SCMemAccessNode* const before = Store();
  SCMemAccessNode* const inLoop = storeIn(footer);
  SCMemAccessNode* const inInnerLoop = storeIn(inner);
  SCMemAccessNode* const outsideEveryRegion = storeIn(stray);
  // Each call puts a new phi in the header, so one list of inputs does not leak into the next
  // check. Inputs keep the order given, which decides the result when several lie outside.
  const auto headerPhi = [&](std::initializer_list<SCMemAccessNode*> inputs) {
    SCMemAccessNode* const phi = NodeOf(MachineBuilder::AtEnd(header).EmitTo(kScratch, MachineOp::Phi));
    for (SCMemAccessNode* input : inputs) phi->AddInput(input);
    return phi;
  };

  // The first two inputs are skipped, one in the nested loop and one in the loop itself. The store
  // in the entry is the first from outside; the stray one would qualify too but comes later.
  EXPECT_EQ(headerPhi({inInnerLoop, inLoop, before, outsideEveryRegion})->FindOuterInput(), before);
  EXPECT_EQ(headerPhi({inLoop, outsideEveryRegion, before})->FindOuterInput(), outsideEveryRegion)
      << "a block that no region holds is outside every region";
  // With inputs from inside the loop only, there is no outer input and the result is null, which a
  // caller has to expect.
  EXPECT_EQ(headerPhi({inInnerLoop, inLoop})->FindOuterInput(), nullptr);
  EXPECT_EQ(storeIn(inner)->FindOuterInput(), nullptr) << "no inputs";
  SCMemAccessNode* const innerPhi = NodeOf(MachineBuilder::AtEnd(inner).EmitTo(kScratch, MachineOp::Phi));
  innerPhi->AddInput(inLoop);
  innerPhi->AddInput(inInnerLoop);
  EXPECT_EQ(innerPhi->FindOuterInput(), inLoop) << "the loop around the inner one is outside it";
}

TEST_F(MemoryAccessGraph, ANodeReadsAndWritesMemoryAsItsInstructionDoes) {
  struct Case {
    const char* what;
    SCMachineInst* inst;
    bool reads;
    bool writes;
  };
  // Phis and merges count as both reading and writing, since they take states and make a new one.
  // The two calls differ only in whether they have a token result: without one, the call reads the
  // state but leaves it as it was.
  for (const Case& c : {
           Case{"load", AtByteOffset(b.Emit(BufferLoadDword, 0u, 0, 0, 0, initial)), true, false},
           Case{"store", AtByteOffset(b.EmitTo(kScratch, BufferStoreDword, 0u, 0, 0, 0, 0, initial)), false, true},
           Case{"phi", b.EmitTo(kScratch, MachineOp::Phi, initial), true, true},
           Case{"merge of states", b.EmitTo(kScratch, MemMerge, initial, initial), true, true},
           Case{"end of the shader", b.EmitVoid(TermOpnd, initial), true, false},
           Case{"call that keeps the token", b.EmitVoid(Call, initial), true, false},
           Case{"call that defines it again", b.EmitTo(kScratch, Call, initial), true, true},
       }) {
    const SCMemAccessNode* const node = NodeOf(c.inst);
    EXPECT_EQ(node->Has(MemNodeFlag::Reads), c.reads) << c.what;
    EXPECT_EQ(node->Has(MemNodeFlag::Writes), c.writes) << c.what;
    // Building a node sets what it reads and writes but not its byte range, not even for a plain
    // load or store.
    EXPECT_FALSE(node->IsResolved()) << c.what;
    EXPECT_EQ(node->IsPhi(), c.inst->IsPhi()) << c.what;
  }
}

TEST_F(MemoryAccessGraph, AScratchPhiKeepsAnInputForEachEdgeAndAnLdsPhiEachInputOnce) {
  SCMemAccessNode* const store = Store();
  SCMemAccessNode* const other = Store();
  struct Case {
    const char* what;
    SCMemAccessNode* node;
    // The length of the list after adding store, store, other. Three means the repeat was kept,
    // two that it was dropped.
    u32 inputs;
  };
  // For a scratch phi the position of an input tells its edge: dropping the repeat would move the
  // last input from index 2 to index 1, and so to another edge.
  for (const Case& c :
       {Case{"scratch phi", Phi(kScratch), 3}, Case{"lds phi", Phi(kLds), 2}, Case{"scratch store", Store(), 2}}) {
    c.node->AddInput(store);
    c.node->AddInput(store);
    c.node->AddInput(other);
    EXPECT_EQ(c.node->inputs.size(), c.inputs) << c.what;
    EXPECT_EQ(c.node->inputs[0], store) << c.what;
    EXPECT_EQ(c.node->inputs.back(), other) << c.what;
  }
}

TEST_F(MemoryAccessGraph, LdsRangesFromDifferentBasesAreDifferentLocations) {
  SCMemTokenOpt pass(*compiler);
  SCMachineOperand* const base = Input()->GetDst();
  SCMachineOperand* const otherBase = Input()->GetDst();
  SCScratchTokenTracker scratch(pass, initial, SCMemToken::Of(*initial->GetDst()));
  // The LDS tracker needs an initial token of its own kind; the fixture's is a scratch token.
  SCMachineInst* const lds = Input(kLds);
  SCLdsTokenTracker shared(pass, lds, SCMemToken::Of(*lds->GetDst()));

  // The arguments are offset, size and base. The scratch tracker ignores the base, so asking again
  // with another one returns the same location instead of adding a second.
  SCMemLocation* const low = scratch.GetLocation(8, 4, base);
  EXPECT_EQ(scratch.GetLocation(8, 4, otherBase), low) << "scratch locations are keyed by their bytes alone";
  EXPECT_NE(scratch.GetLocation(8, 2, nullptr), low);
  EXPECT_NE(scratch.GetLocation(4, 4, nullptr), low);
  EXPECT_EQ(scratch.FindLocation(8, 4, nullptr), low);
  // A failed lookup returns null and adds nothing, so the count below is still the three that
  // GetLocation made.
  EXPECT_EQ(scratch.FindLocation(12, 4, nullptr), nullptr);
  ASSERT_EQ(scratch.locations.size(), 3u);
  // Made in the order (8, 4), (8, 2), (4, 4), the locations are held as (4, 4), (8, 2), (8, 4).
  EXPECT_EQ(scratch.locations[0]->offset, 4u) << "by offset, then size";
  EXPECT_EQ(scratch.locations[1]->size, 2u);

  SCMemLocation* const fromBase = shared.GetLocation(8, 4, base);
  SCMemLocation* const fromOther = shared.GetLocation(8, 4, otherBase);
  EXPECT_NE(fromBase, fromOther);
  EXPECT_EQ(shared.FindLocation(8, 4, base), fromBase);
  EXPECT_EQ(shared.FindLocation(8, 4, otherBase), fromOther);
  // A null base is a key like others for LDS: it does not match a location that has a base
  // register, though offset and size agree.
  EXPECT_EQ(shared.FindLocation(8, 4, nullptr), nullptr);

  // Registers that nothing defines are told apart by their numbers.
  SCMachineOperand s4{.kind = OperandKind::Sgpr, .size = 4, .reg = 4},
      s6{.kind = OperandKind::Sgpr, .size = 4, .reg = 6};
  // A copy at another address has to find the same location, so bases are compared by what they
  // hold and not by pointer.
  SCMachineOperand alsoS4 = s4;
  EXPECT_NE(shared.GetLocation(16, 4, &s4), shared.GetLocation(16, 4, &s6));
  EXPECT_EQ(shared.FindLocation(16, 4, &alsoS4), shared.FindLocation(16, 4, &s4));

  // Two results of one instruction are two bases.
  SCMachineInst* const pair = Input(MachineReg::Sgpr(20));
  pair->SetDst(1, OperandKind::Sgpr, 21, 4);
  SCMachineOperand* const first = pair->GetDst(0);
  SCMachineOperand* const second = pair->GetDst(1);
  // Which result ranks lower is left open. What counts is that swapping the operands flips the
  // sign and that the two never compare equal, as equal bases would share one LDS location.
  EXPECT_EQ(CompareOperands(first, second), -CompareOperands(second, first));
  EXPECT_NE(CompareOperands(first, second), 0);
  EXPECT_NE(shared.GetLocation(24, 4, first), shared.GetLocation(24, 4, second));
}

TEST_F(MemoryAccessGraph, OperandsRankVectorThenScalarRegistersThenFallingImmediatesThenOthersThenNull) {
  SCMachineOperand v3{.kind = OperandKind::VirtualVgpr, .size = 4, .reg = 3};
  SCMachineOperand v7{.kind = OperandKind::VirtualVgpr, .size = 4, .reg = 7};
  SCMachineOperand s1{.kind = OperandKind::VirtualSgpr, .size = 4, .reg = 1};
  SCMachineOperand s2{.kind = OperandKind::VirtualSgpr, .size = 4, .reg = 2};
  SCMachineOperand nine{.kind = OperandKind::Immediate, .size = 4, .value = 9};
  SCMachineOperand two{.kind = OperandKind::Immediate, .size = 4, .value = 2};
  // The three operands with a definition are created in the order earlier, later, vgpr, and rank
  // in the reverse order below.
  SCMachineOperand* const later = Input(MachineReg::Sgpr(8))->GetDst();
  // A register that the allocation gave is none of the virtual ones: it ranks by what defines it.
  SCMachineOperand* const vgpr = Input(MachineReg::Vgpr(0))->GetDst();
  SCMachineOperand* const earlier = initial->GetDst();
  // The expected order from lowest to highest. Of the immediates the larger value comes first, so
  // 9 ranks below 2, and null ranks above everything else.
  const SCMachineOperand* const ascending[] = {&v3, &v7, &s1, &s2, &nine, &two, vgpr, later, earlier, nullptr};
  // Compares each operand with every one in the list, itself included, so that both directions of
  // each pair and the zero for equal operands are checked. For nine at index 4 and two at index 5,
  // the result is -1, and 1 the other way round.
  for (u32 i = 0; i < std::size(ascending); ++i) {
    for (u32 j = 0; j < std::size(ascending); ++j) {
      const i32 expected = i < j ? -1 : i > j ? 1 : 0;
      EXPECT_EQ(CompareOperands(ascending[i], ascending[j]), expected) << i << " against " << j;
    }
  }
  // Immediates differ only in the dword that an address has.
  SCMachineOperand wideTwo{.kind = OperandKind::Immediate, .size = 8, .value = (u64{1} << 32) | 2};
  // The value is 2^32 + 2, whose low dword is 2. Neither the high dword nor the size of 8 makes it
  // differ from the dword immediate.
  EXPECT_EQ(CompareOperands(&wideTwo, &two), 0);
}

// Covered spreads to inputs whose known bytes hold the node's, and live to every input; an input set at a later index
// turns the single input into a list whose set holds the later inputs.
TEST_F(MemoryAccessGraph, CoveredAndLiveSpreadThroughInputsAndASecondInputMakesAList) {
  SCMemAccessNode* const wide = Store();
  // Resolve takes an offset and a size: this node holds bytes 0 to 7, while narrow and load below
  // hold 4 to 7.
  wide->Resolve(0, 8);
  SCMemAccessNode* const narrow = Store();
  narrow->Resolve(4, 4);
  SCMemAccessNode* const unknown = Store();
  SCMemAccessNode* const load = Store();
  load->Resolve(4, 4);
  load->AddInput(narrow);
  narrow->AddInput(wide);
  load->AddInput(unknown);
  SCMemAccessNode* const other = Store();
  // Bytes 0 to 3 end just where the load's begin, so this input touches the load's range without
  // holding any of it.
  other->Resolve(0, 4);
  load->AddInput(other);

  // Marking starts at the load, passes to narrow, whose bytes 4 to 7 are the load's own, and on to
  // wide, whose 0 to 7 contain them. It stops at the other two inputs.
  load->MarkCovered();
  EXPECT_TRUE(load->Has(MemNodeFlag::Covered));
  EXPECT_TRUE(narrow->Has(MemNodeFlag::Covered));
  EXPECT_TRUE(wide->Has(MemNodeFlag::Covered)) << "its bytes hold the load's";
  EXPECT_FALSE(unknown->Has(MemNodeFlag::Covered)) << "bytes not known";
  EXPECT_FALSE(other->Has(MemNodeFlag::Covered)) << "other bytes";

  // Liveness does not look at bytes: unknown and other are reached directly, and wide through
  // narrow.
  load->MarkLive();
  for (const SCMemAccessNode* node : {load, narrow, wide, unknown, other}) EXPECT_TRUE(node->live);

  SCMemAccessNode* const phi = Phi();
  phi->SetInput(0, wide);
  EXPECT_FALSE(phi->Has(MemNodeFlag::ListForm));
  phi->SetInput(1, narrow);
  EXPECT_TRUE(phi->Has(MemNodeFlag::ListForm));
  EXPECT_THAT(phi->inputs, testing::ElementsAre(wide, narrow));
  // A lookup in the set alone would miss the input at index 0, so wide has to be found through the
  // list.
  EXPECT_THAT(phi->inputSet, testing::ElementsAre(narrow)) << "the first input does not enter the set";
}

// The current definition is the one definition, else the last one whose bytes are not known; merging takes the other
// tracker's definitions once each, in the merging block.
TEST_F(MemoryAccessGraph, TheCurrentDefinitionIsTheOneOrTheLastOfUnknownBytes) {
  SCMemTokenOpt pass(*compiler);
  SCScratchTokenTracker tracker(pass, initial, SCMemToken::Of(*initial->GetDst()));
  SCScratchTokenTracker other(pass, initial, SCMemToken::Of(*initial->GetDst()));
  SCMemAccessNode* const known = Store();
  known->Resolve(0, 4);
  SCMemAccessNode* const first = Store();
  // Unknown bytes are marked by a flag of their own, which this test sets by hand because no
  // tracker has handled the node.
  first->flags.Set(MemNodeFlag::Unresolved);
  SCMemAccessNode* const last = Store();
  last->flags.Set(MemNodeFlag::Unresolved);

  EXPECT_EQ(tracker.CurrentDefinition(), nullptr);
  tracker.SetOnlyDefinition(known, entry);
  EXPECT_EQ(tracker.CurrentDefinition(), known);
  // The list becomes known, first, last, known. The answer is the node at index 2: the definition
  // after it is newer, but its bytes are known, so it cannot stand for the whole segment.
  tracker.definitions.push_back({first, entry});
  tracker.definitions.push_back({last, entry});
  tracker.definitions.push_back({known, entry});
  EXPECT_EQ(tracker.CurrentDefinition(), last);

  SCMachineBlock* const block = NewBlock();
  // Four definitions become three: the second entry for known is dropped and the others keep the
  // order in which they first appear. Their block changes from the entry to the merging block.
  other.MergeDefinitions(tracker, block);
  ASSERT_EQ(other.definitions.size(), 3u);
  EXPECT_EQ(other.definitions[0].node, known);
  EXPECT_EQ(other.definitions[1].node, first);
  EXPECT_EQ(other.definitions[2].node, last);
  for (const SCMemDefinition& definition : other.definitions) EXPECT_EQ(definition.block, block);
  SCScratchTokenTracker single(pass, initial, SCMemToken::Of(*initial->GetDst()));
  single.SetOnlyDefinition(first, entry);
  // Merging replaces what the tracker held before: the three definitions from the previous merge
  // are gone, not joined by a fourth.
  other.MergeDefinitions(single, block);
  ASSERT_EQ(other.definitions.size(), 1u) << "only the last tracker's";
  EXPECT_EQ(other.definitions[0].node, first);
}

TEST_F(MemoryAccessGraph, CandidatesCollapseToOneWriterOrTheLocationIsForgotten) {
  SCMemTokenOpt pass(*compiler);
  SCScratchTokenTracker tracker(pass, initial, SCMemToken::Of(*initial->GetDst()));
  SCMemAccessNode* const store = Store();
  SCMemAccessNode* const other = Store();
  SCMemLocation* const same = tracker.GetLocation(0, 4, nullptr);
  // The same writer twice, as when two paths bring the same store: the candidates agree and
  // collapse to one.
  same->writers.push_back(store);
  same->writers.push_back(store);
  SCMemLocation* const different = tracker.GetLocation(4, 4, nullptr);
  // Two writers that disagree leave no single state for these bytes, so the whole location goes. A
  // later load there then falls back on the live definitions instead of reading just one of the
  // two stores.
  different->writers.push_back(store);
  different->writers.push_back(other);
  SCMemLocation* const one = tracker.GetLocation(8, 4, nullptr);
  one->writers.push_back(other);

  tracker.CollapseCandidates();
  ASSERT_EQ(tracker.locations.size(), 2u);
  // The surviving locations are the same objects as before, so pointers to them stay valid after
  // the collapse.
  EXPECT_EQ(tracker.locations[0], same);
  EXPECT_THAT(same->writers, testing::ElementsAre(store));
  EXPECT_EQ(tracker.locations[1], one);
  EXPECT_THAT(one->writers, testing::ElementsAre(other));
}

// A phi met while the only live definition is a phi of its own block adds nothing; a load of bytes that no location
// covers reads every live definition.
TEST_F(MemoryAccessGraph, APhiBesideTheLiveOneAddsNothingAndAnUncoveredLoadReadsEveryDefinition) {
  SCMemTokenOpt pass(*compiler);
  const SCMemToken token = SCMemToken::Of(*initial->GetDst());
  SCScratchTokenTracker tracker(pass, initial, token);
  // Made through the pass and not by NodeOf, so that the tracker and FindNode meet this same node
  // for the instruction.
  SCMemAccessNode* const live = pass.GetOrCreateNode(b.EmitTo(kScratch, MachineOp::Phi, initial), token);
  tracker.SetOnlyDefinition(live, entry);
  SCMachineInst* const beside = b.EmitTo(kScratch, MachineOp::Phi, initial);
  // The tracker skips this phi altogether: it makes no node for it, and the earlier phi stays the
  // only definition.
  tracker.AddPhi(beside);
  EXPECT_EQ(FindNode(beside, token), nullptr);
  ASSERT_EQ(tracker.definitions.size(), 1u);
  EXPECT_EQ(tracker.definitions[0].node, live);

  SCMemAccessNode* const other =
      pass.GetOrCreateNode(AtByteOffset(b.EmitTo(kScratch, BufferStoreDword, 0u, 0, 0, 0, 0, initial)), token);
  tracker.definitions.push_back({other, entry});
  // Only bytes 0 to 3 have a known writer. The load below reads 8 to 11, which no location covers.
  tracker.GetLocation(0, 4, nullptr)->writers.push_back(other);
  SCMachineInst* const load = AtByteOffset(b.Emit(BufferLoadDword, 0u, 0, 0, 0, live->inst));
  auto* const access = load->As<SCMachineInstBuffer>();
  access->scratchAccess = true;
  access->offen = false;
  access->offset = 8;
  tracker.AddLoad(load);
  const SCMemAccessNode* const node = FindNode(load, token);
  // The load's own bytes are known, yet it still reads both definitions, since nothing says which
  // of them last wrote those bytes.
  ASSERT_TRUE(node && node->IsResolved());
  EXPECT_THAT(node->inputs, testing::UnorderedElementsAre(live, other));

  // Bytes that a location covers are read from its writer alone.
  SCMachineInst* const covered = AtByteOffset(b.Emit(BufferLoadDword, 0u, 0, 0, 0, live->inst));
  covered->As<SCMachineInstBuffer>()->scratchAccess = true;
  covered->As<SCMachineInstBuffer>()->offen = false;
  tracker.AddLoad(covered);
  // The load's token operand comes from the live phi, but its node reads only the store: inputs
  // follow the tracker's locations, not the operand.
  EXPECT_THAT(FindNode(covered, token)->inputs, testing::ElementsAre(other));
}

// The token's init node remembers the scratch offset and descriptor of the last buffer access of the segment, which
// the accesses that promotion makes take; a new walk from the init starts with none.
TEST_F(MemoryAccessGraph, TheInitNodeRemembersTheOffsetAndDescriptorOfTheLastAccess) {
  SCMemTokenOpt pass(*compiler);
  const SCMemToken token = SCMemToken::Of(*initial->GetDst());
  SCScratchTokenTracker tracker(pass, initial, token);
  tracker.AddInit(initial);
  const SCMemAccessNode* const init = FindNode(initial, token);
  ASSERT_NE(init, nullptr);
  EXPECT_EQ(init->descriptor.operand, nullptr);

  // Offset and descriptor are separate inputs for the store and again for the load, so a value
  // left over from the earlier access would show.
  SCMachineInst* const storeOffset = Input(MachineReg::NewSgpr());
  SCMachineInst* const storeDescriptor = Input(MachineReg::NewSgpr(16));
  SCMachineInst* const store =
      AtByteOffset(b.EmitTo(kScratch, BufferStoreDword, 0u, storeOffset, 7u, storeDescriptor, initial));
  store->As<SCMachineInstBuffer>()->scratchAccess = true;
  tracker.AddStore(store);
  EXPECT_EQ(init->scratchOffset, store->GetSrcSlot(1));
  // A store has its data, here 7, in slot 2, which puts the descriptor in slot 3. The load below
  // has no data, so its descriptor is in slot 2.
  EXPECT_EQ(init->descriptor, store->GetSrcSlot(3));

  SCMachineInst* const loadOffset = Input(MachineReg::NewSgpr());
  SCMachineInst* const loadDescriptor = Input(MachineReg::NewSgpr(16));
  SCMachineInst* const load = AtByteOffset(b.Emit(BufferLoadDword, 0u, loadOffset, loadDescriptor, 0, store));
  load->As<SCMachineInstBuffer>()->scratchAccess = true;
  tracker.AddLoad(load);
  EXPECT_EQ(init->scratchOffset, load->GetSrcSlot(1));
  EXPECT_EQ(init->descriptor, load->GetSrcSlot(2));

  // The pointer to the init node is still used after this call: the node is cleared in place, not
  // replaced by a new one.
  tracker.AddInit(initial);
  EXPECT_EQ(init->scratchOffset.operand, nullptr);
  EXPECT_EQ(init->descriptor.operand, nullptr);
}

// An instruction that reads the whole segment depends on every writer and live definition, and takes its origin from
// the first of these; when it writes the token too, it is all that the walk knows of the segment after it.
TEST_F(MemoryAccessGraph, AnOpaqueAccessReadsEverythingAndWhenItWritesIsAllThatIsLeft) {
  SCMemTokenOpt pass(*compiler);
  const SCMemToken token = SCMemToken::Of(*initial->GetDst());
  SCScratchTokenTracker tracker(pass, initial, token);
  tracker.AddInit(initial);
  SCMemAccessNode* const init = FindNode(initial, token);
  SCMemAccessNode* const writer =
      pass.GetOrCreateNode(AtByteOffset(b.EmitTo(kScratch, BufferStoreDword, 0u, 0, 0, 0, 0, initial)), token);
  // The writer is entered only at a location and not among the definitions, so it can reach the
  // call's inputs only if the locations are searched as well.
  tracker.GetLocation(0, 4, nullptr)->writers.push_back(writer);

  // With a token result, the call writes as well as reads. One without a result would leave the
  // segment's state unchanged.
  SCMachineInst* const call = b.EmitTo(kScratch, Call, initial);
  tracker.AddOpaque(call);
  const SCMemAccessNode* const node = FindNode(call, token);
  ASSERT_NE(node, nullptr);
  EXPECT_THAT(node->inputs, testing::UnorderedElementsAre(init, writer));
  EXPECT_EQ(node->origin, init->origin);
  // The call may have written any byte, so no earlier writer can still be named for a range. Later
  // accesses then have just the call's node to read from.
  EXPECT_TRUE(tracker.locations.empty());
  ASSERT_EQ(tracker.definitions.size(), 1u);
  EXPECT_EQ(tracker.definitions[0].node, node);
}

}  // namespace
}  // namespace qor::sc
