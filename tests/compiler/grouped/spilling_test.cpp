// Spilling of the earlier generations: programs coloured under a register limit that forces spills keep what they
// compute, run in registers against their SSA form; and the stores and reloads land where the reads need them.
#include "compiler/grouped/allocation/spilling.h"

#include <set>

#include "compiler/grouped/allocation/scratch_slots.h"
#include "compiler/grouped/rewrites/groups.h"
#include "tests/compiler/grouped/allocation_fixture.h"

namespace qor::sc {
namespace {

constexpr u32 kAllocationIterations = 64;

struct SpillRun {
  u32 iterations = 0;
  u32 registersUsed = 0;
};

// A write of some channels keeps the others of its previous value in the same register.
void MergePartialWrites(SCShaderUnit& unit, SCRegisterColorer& colorer) {
  for (SCBlock* const block : unit.Blocks()) {
    for (SCInst* const inst : block->Insts()) {
      const SCInst* const previous = inst->GetExtraSrcDef();
      if (!inst->IsLive() || !inst->IsFlaggedTypeDst() || !previous || !previous->IsLive()) continue;
      if (inst->WrittenChannels() == kAllChannels) continue;
      const u32 a = colorer.Find(u32(inst->Dst().regNum)), b = colorer.Find(u32(previous->Dst().regNum));
      colorer.Coalesce(a, b);
    }
  }
}

// Values that spilling made, or spilled before, are the last to go to memory again: their reads are near.
void KeepSpillCodeInRegisters(SCShaderUnit& unit, SCRegisterColorer& colorer) {
  colorer.ComputeSpillCosts(unit);
  for (SCBlock* const block : unit.Blocks()) {
    for (SCInst* const inst : block->Insts()) {
      if (!inst->IsLive() || !inst->IsFlaggedTypeDst()) continue;
      const bool nearReads = inst->Has(InstFlag::AllocatorMarked) || inst->scratchSlot;
      SCColourNode& node = colorer.Node(colorer.Find(u32(inst->Dst().regNum)));
      if (nearReads)
        node.cost = SCColourNode::kNeverSpill;
      else if (node.cost != SCColourNode::kNeverSpill)
        node.cost += 1;
    }
  }
}

// Colours the unit into `registers` hardware registers, spilling after each colouring that fails, and gives every
// value its colour.
SpillRun ColourWithSpills(Program& program, u32 registers, const SCSpillTarget& target) {
  SCShaderUnit& unit = program.unit;
  unit.classic.temporaries = unit.classic.registerCount = CountRegisters(unit);
  program.compiler->Options().Set(Option::RegisterSpilling);
  for (u32 iteration = 1; iteration <= kAllocationIterations; ++iteration) {
    SCArena arena(*program.compiler);
    SCRegisterTables tables(arena, unit.classic.registerCount, 1, registers);
    tables.classOf.assign(tables.classOf.size(), 0);
    tables.classBegin[0] = 0;
    tables.classEnd[0] = registers;
    tables.registerBudget = registers;
    SCRegisterColorer colorer(*program.compiler, tables);
    SCChannelLiveness liveness(unit, colorer);
    liveness.Compute(false);
    BuildInterferenceGraph(colorer, liveness, unit, false, 0);
    MergePartialWrites(unit, colorer);
    KeepSpillCodeInRegisters(unit, colorer);
    if (colorer.Colour(true)) {
      // Every register of a spilled web is spilled.
      SCBitVector spilled(arena, colorer.size());
      for (u32 reg = 0; reg < colorer.size(); ++reg) spilled.Set(reg, colorer.SpillSet().Test(colorer.Find(reg)));
      InsertSpillCode(unit, spilled, target);
      continue;
    }
    return {iteration, AssignColours(unit, tables)};
  }
  ADD_FAILURE() << "no colouring within " << kAllocationIterations << " iterations\n" << PrintUnit(unit);
  return {};
}

// Values that can be computed again anywhere: of the program's inputs alone.
void MarkRematerialisable(SCShaderUnit& unit) {
  for (SCBlock* const block : unit.Blocks()) {
    for (SCInst* const inst : block->Insts()) {
      if (!inst->IsLive() || !inst->Has(OpTrait::AluClass) || inst->HasExtraSrc()) continue;
      bool ofInputs = true;
      for (const u32 k : inst->Srcs()) ofInputs &= inst->GetSrcDef(k) && inst->GetSrcDef(k)->Is(IrOp::RegisterInput);
      if (ofInputs) inst->Set(InstFlag::Rematerialisable);
    }
  }
}

u32 CountLive(const SCShaderUnit& unit, bool (*counts)(const SCInst&)) {
  u32 count = 0;
  for (const SCBlock* const block : unit.Blocks()) {
    for (const SCInst* const inst : block->Insts()) count += inst->IsLive() && counts(*inst);
  }
  return count;
}

// Spills the registers of `values`, in a program given a register for every value, which computes what it did.
void SpillTheRegistersOf(Program& program, const std::vector<SCInst*>& values) {
  program.unit.classic.temporaries = program.unit.classic.registerCount = CountRegisters(program.unit);
  ASSERT_TRUE(KeepsResults(program.unit, [&] {
    ASSERT_EQ(program.compiler->Try([&] {
      SCArena arena(*program.compiler);
      SCBitVector spilled(arena, program.unit.classic.registerCount);
      for (const SCInst* const value : values) spilled.Set(u32(value->Dst().regNum));
      InsertSpillCode(program.unit, spilled, {});
    }),
              SCError::None)
        << program.compiler->LastFailure();
  }));
}

// An if on r0 whose arms move `thenValue` and `elseValue` into r4, which a group four after the if reads, taken
// through the middle end: the merge of the two at the if's footer.
SCInst* MergeReadFourGroupsLater(Program& program, const SCIlSource& thenValue, const SCIlSource& elseValue) {
  program.If(program.R(0), Condition::NonZero);
  program.Emit(IrOp::Mov, {program.R(4)}, {thenValue});
  program.build.OpenElse();
  program.Emit(IrOp::Mov, {program.R(4)}, {elseValue});
  program.build.CloseIf();
  program.Emit(IrOp::And, {program.R(5)}, {program.R(0), program.R(1)});
  program.Emit(IrOp::Or, {program.R(6)}, {program.R(5), program.R(1)});
  program.Emit(IrOp::Xor, {program.R(7)}, {program.R(6), program.R(0)});
  program.Emit(IrOp::IAdd, {program.R(8)}, {program.R(7), program.R(4)});
  program.Output(program.R(8));
  const testing::AssertionResult ran = program.RunMiddleEnd();
  EXPECT_TRUE(ran);
  if (!ran) return nullptr;
  SCInst* merge = nullptr;
  for (SCBlock* const block : program.unit.Blocks()) {
    for (SCInst* const inst : block->Insts()) {
      if (inst->IsLive() && inst->IsPhi() && block->IsIfFooter()) merge = inst;
    }
  }
  return merge;
}

bool IsReloadInst(const SCInst& inst) { return inst.Has(InstFlag::Reload); }
bool IsCopyInst(const SCInst& inst) { return inst.Has(InstFlag::SpillCopy); }
bool IsStoreInst(const SCInst& inst) { return IsScratchStore(inst); }

TEST(Spilling, ProgramsColouredUnderARegisterLimitKeepWhatTheyCompute) {
  struct Config {
    const char* name;
    bool reloadsPerChannel;
    bool placesStores;
  };
  const Config configs[] = {
      {"whole-vector reloads", false, false},
      {"per-channel reloads", true, false},
      {"stores placed and joined", false, true},
  };
  std::mt19937 random(30176);
  for (const Config& config : configs) {
    SCOPED_TRACE(config.name);
    u32 reloads = 0, copies = 0, stores = 0, narrowReloads = 0, spilledPrograms = 0;
    for (u32 seed = 0; seed < 30; ++seed) {
      SCOPED_TRACE(seed);
      Program program(SCStage::Compute, 14);
      MakeRandomProgram(program, random, 20 + seed % 20);
      ASSERT_TRUE(program.RunMiddleEnd());
      JoinIndependentNeighbours(program.unit, random);
      MarkRematerialisable(program.unit);
      program.compiler->Options().Set(Option::PlaceScratchStores, config.placesStores);
      const u32 limit = 8;
      SpillRun run;
      ASSERT_TRUE(KeepsResults(program.unit, [&] {
        ASSERT_EQ(program.compiler->Try([&] { run = ColourWithSpills(program, limit, {config.reloadsPerChannel}); }),
                  SCError::None)
            << program.compiler->LastFailure() << "\n"
            << PrintUnit(program.unit);
      }));
      EXPECT_LE(run.registersUsed, limit);
      spilledPrograms += run.iterations > 1;
      reloads += CountLive(program.unit, IsReloadInst);
      copies += CountLive(program.unit, IsCopyInst);
      stores += CountLive(program.unit, IsStoreInst);
      for (const SCBlock* const block : program.unit.Blocks()) {
        for (const SCInst* const inst : block->Insts()) {
          narrowReloads += inst->IsLive() && IsReloadInst(*inst) && inst->WrittenChannels() != kAllChannels;
        }
      }
    }
    // The limit does force spills, served both ways; only targets that reload channels one by one reload less than
    // a whole vector.
    EXPECT_GE(spilledPrograms, 5u);
    EXPECT_EQ(narrowReloads > 0, config.reloadsPerChannel);
    EXPECT_GT(reloads, 0u);
    EXPECT_GT(stores, 0u);
    EXPECT_GT(copies, 0u);
  }
}

// v is read by the group after its own and again four groups later; w only by the group after. Both spilled: v's near
// read stays, its far read takes a reload of the slot that its store fills; w needs no slot, which goes again.
TEST(Spilling, ReadsNearTheirWriterStayAndSlotsThatNothingReloadsGo) {
  Program program(SCStage::Compute, 14);
  program.Input(0);
  program.Input(1);
  program.Emit(IrOp::IAdd, {program.R(4)}, {program.R(0), program.R(1)});
  program.Emit(IrOp::Xor, {program.R(5)}, {program.R(0), program.R(1)});
  program.Emit(IrOp::And, {program.R(6)}, {program.R(4), program.R(5)});
  program.Emit(IrOp::Or, {program.R(7)}, {program.R(0), program.R(6)});
  program.Emit(IrOp::Xor, {program.R(8)}, {program.R(1), program.R(7)});
  program.Emit(IrOp::IAdd, {program.R(9)}, {program.R(8), program.R(4)});
  program.Output(program.R(9));
  ASSERT_TRUE(program.RunMiddleEnd());
  SCInst *v = nullptr, *w = nullptr, *near = nullptr, *far = nullptr;
  for (SCBlock* const block : program.unit.Blocks()) {
    for (SCInst* const inst : block->Insts()) {
      if (!inst->IsLive() || !inst->Has(OpTrait::AluClass)) continue;
      if (inst->Is(IrOp::IAdd) && !v)
        v = inst;
      else if (inst->Is(IrOp::IAdd))
        far = inst;
      if (inst->Is(IrOp::Xor) && !w) w = inst;
      if (inst->Is(IrOp::And)) near = inst;
    }
  }
  ASSERT_TRUE(v && w && near && far && far->GetSrcDef(1) == v) << PrintUnit(program.unit);
  ASSERT_NO_FATAL_FAILURE(SpillTheRegistersOf(program, {v, w}));
  EXPECT_EQ(near->GetSrcDef(1), v);
  EXPECT_EQ(near->GetSrcDef(2), w);
  SCInst* const reload = far->GetSrcDef(1);
  ASSERT_TRUE(reload->Has(InstFlag::Reload)) << PrintUnit(program.unit);
  EXPECT_EQ(reload->GetSrcDef(2), v->scratchSlot);
  SCInst* const store = v->Next();
  EXPECT_TRUE(IsScratchStore(*store) && store->GetSrcDef(1) == v && store->GetSrcDef(2) == v->scratchSlot);
  EXPECT_EQ(CountLive(program.unit, IsStoreInst), 1u);
  EXPECT_FALSE(w->scratchSlot && w->scratchSlot->IsLive());
  EXPECT_EQ(program.unit.classic.scratchSlotsInUse, 1u);
  EXPECT_EQ(program.unit.classic.spillStores, 1u);
  EXPECT_EQ(program.unit.classic.spilledChannels, 4u);
}

// v and w are made before an if whose arms take one each as r, which a group four after the if reads. With r's
// register spilled, v and w would both go to r's slot where they are made, ahead of the if, and the later one would
// stand for either arm: each is stored at the end of the arm that brings it, and the unit keeps its results.
TEST(Spilling, AMergeOfTwoValuesMadeBeforeItsIfIsStoredInItsArms) {
  Program program(SCStage::Compute, 14);
  program.Input(0);
  program.Input(1);
  program.Emit(IrOp::IAdd, {program.R(2)}, {program.R(0), program.R(1)});
  program.Emit(IrOp::Xor, {program.R(3)}, {program.R(0), program.R(1)});
  SCInst* const merge = MergeReadFourGroupsLater(program, program.R(2), program.R(3));
  ASSERT_TRUE(merge && merge->GetSrcDef(1)->Is(IrOp::IAdd, IrOp::Xor) && merge->GetSrcDef(2)->Is(IrOp::IAdd, IrOp::Xor))
      << PrintUnit(program.unit);
  const SCBlock* const footer = merge->Block();
  std::set<const SCBlock*> arms;
  for (u32 edge = 0; edge < footer->preds.size(); ++edge) arms.insert(footer->GetPred(edge));
  ASSERT_NO_FATAL_FAILURE(SpillTheRegistersOf(program, {merge}));
  std::set<const SCInst*> stored;
  for (const SCBlock* const block : program.unit.Blocks()) {
    for (const SCInst* const inst : block->Insts()) {
      if (!inst->IsLive() || !IsScratchStore(*inst) || inst->GetSrcDef(2) != merge->scratchSlot) continue;
      EXPECT_TRUE(arms.contains(block)) << PrintUnit(program.unit);
      EXPECT_EQ(inst->Next(), block->EndMarker()) << PrintUnit(program.unit);
      stored.insert(inst->GetSrcDef(1));
    }
  }
  EXPECT_EQ(stored, (std::set<const SCInst*>{merge->GetSrcDef(1), merge->GetSrcDef(2)})) << PrintUnit(program.unit);
}

// One arm of an if brings a constant to the merge straight from its declaration, the other a sum made before the if;
// with the merge's register spilled, a move on the constant's arm puts the constant in a register for its store, and
// the unit keeps its results.
TEST(Spilling, AConstantThatAnEdgeBringsToASpilledMergeIsStoredOnTheEdge) {
  for (const bool placesStores : {false, true}) {
    SCOPED_TRACE(placesStores ? "placed stores" : "stores after their values");
    Program program(SCStage::Compute, 14);
    program.compiler->Options().Set(Option::PlaceScratchStores, placesStores);
    program.Input(0);
    program.Input(1);
    program.Emit(IrOp::IAdd, {program.R(2)}, {program.R(0), program.R(1)});
    SCInst* const merge = MergeReadFourGroupsLater(program, IntLiteral(7), program.R(2));
    ASSERT_TRUE(merge) << PrintUnit(program.unit);
    u32 constantEdge = 0;
    for (u32 k = 1; k <= merge->numSrcs; ++k) {
      SCInst* const move = merge->GetSrcDef(k);
      if (!move->Is(IrOp::Mov) || !move->GetSrcDef(1) || !move->GetSrcDef(1)->IsLiteral()) continue;
      merge->SetSrcDef(k, move->GetSrcDef(1));
      constantEdge = k;
    }
    ASSERT_NE(constantEdge, 0u) << PrintUnit(program.unit);
    const SCBlock* const arm = merge->Block()->GetPred(constantEdge - 1);
    ASSERT_NO_FATAL_FAILURE(SpillTheRegistersOf(program, {merge}));
    // A placed store reads a move of its own, of the constant's move.
    const SCInst* stored = nullptr;
    for (const SCInst* const inst : arm->Insts()) {
      if (inst->IsLive() && IsScratchStore(*inst) && inst->GetSrcDef(2) == merge->scratchSlot)
        stored = inst->GetSrcDef(1);
    }
    ASSERT_TRUE(stored) << PrintUnit(program.unit);
    if (placesStores) stored = stored->GetSrcDef(1);
    EXPECT_TRUE(stored->Is(IrOp::Mov) && stored->Block() == arm && stored->GetSrcDef(1)->IsLiteral())
        << PrintUnit(program.unit);
  }
}

// An array read whose address names x of a far move of a literal and y of a spilled sum, though the read takes only
// channel x as its address: the sum's channel is served from memory, and then the move folds into the read, which
// reads at the literal itself. The array element that the program wrote is what the read still finds.
TEST(Spilling, AFarLiteralMoveFoldsIntoTheAddressOfAnArrayRead) {
  Program program(SCStage::Compute, 14);
  program.compiler->Options().Clear(Option::SimplifyValues);
  SCIlSymbol* const array = program.build.Symbol(RegType::Array, 0);
  program.Input(0);
  program.Input(1);
  SCInst* const store = program.build.NewInst(IrOp::StoreArray, {array, kAllChannels},
                                              {{program.R(1), Swizzle::Identity()}, IntLiteral(1)});
  store->AppendSrc(array);
  program.build.Append(store);
  program.Emit(IrOp::Mov, {program.R(4), ChannelMask::Of(kX)}, {IntLiteral(1)});
  program.Emit(IrOp::IAdd, {program.R(4), ChannelMask::Of(kY)}, {program.R(0), program.R(1)});
  program.Emit(IrOp::And, {program.R(5)}, {program.R(0), program.R(1)});
  program.Emit(IrOp::Or, {program.R(6)}, {program.R(5), program.R(1)});
  program.Emit(IrOp::Xor, {program.R(7)}, {program.R(6), program.R(0)});
  program.Emit(IrOp::LoadArray, program.R(8), {array, {program.R(4), Swizzle(kX, kY, kY, kY)}});
  program.Emit(IrOp::IAdd, {program.R(9)}, {program.R(8), program.R(7)});
  program.Output(program.R(9));
  // Only into SSA form: the middle end would trim the address to the channel that the read takes.
  ASSERT_TRUE(program.RunMiddleEnd("BuildSsaAndNumberValues"));
  SCInst *move = nullptr, *sum = nullptr, *read = nullptr;
  for (SCBlock* const block : program.unit.Blocks()) {
    for (SCInst* const inst : block->Insts()) {
      if (!inst->IsLive()) continue;
      if (inst->Is(IrOp::Mov) && inst->GetSrcDef(1) && inst->GetSrcDef(1)->IsLiteral()) move = inst;
      if (inst->Is(IrOp::IAdd) && inst->WrittenChannels() == ChannelSet::Of(kY)) sum = inst;
      if (inst->Is(IrOp::LoadArray)) read = inst;
    }
  }
  ASSERT_TRUE(move && sum && read) << PrintUnit(program.unit);
  ASSERT_EQ(read->GetSrcDef(2), sum) << PrintUnit(program.unit);
  move->Set(InstFlag::Rematerialisable);
  ASSERT_NO_FATAL_FAILURE(SpillTheRegistersOf(program, {sum}));
  const SCInst* const address = read->GetSrcDef(2);
  ASSERT_TRUE(address && address->IsLiteral()) << PrintUnit(program.unit);
  EXPECT_EQ(address->Literal().components[read->GetSwizzle(2)[0]].value, 1u) << PrintUnit(program.unit);
  EXPECT_EQ(CountLive(program.unit, IsReloadInst), 1u) << PrintUnit(program.unit);
}

// A value written one channel at a time and read whole four groups later, its four writers spilled: they share one
// slot, each storing its channel there, so that one reload serves the read. With a slot each, the read took four
// reloads of whole vectors, a register for each, where the value itself held one.
TEST(Spilling, TheWritersOfOneValueShareOneSlotAndOneReload) {
  Program program(SCStage::Compute, 14);
  program.Input(0);
  program.Input(1);
  program.Emit(IrOp::IAdd, {program.R(4), ChannelMask::Of(kX)}, {program.R(0), program.R(1)});
  program.Emit(IrOp::Xor, {program.R(4), ChannelMask::Of(kY)}, {program.R(0), program.R(1)});
  program.Emit(IrOp::And, {program.R(4), ChannelMask::Of(kZ)}, {program.R(0), program.R(1)});
  program.Emit(IrOp::Or, {program.R(4), ChannelMask::Of(kW)}, {program.R(0), program.R(1)});
  program.Emit(IrOp::IAdd, {program.R(5)}, {program.R(0), program.R(1)});
  program.Emit(IrOp::Xor, {program.R(6)}, {program.R(5), program.R(1)});
  program.Emit(IrOp::And, {program.R(7)}, {program.R(6), program.R(0)});
  program.Emit(IrOp::ISub, {program.R(8)}, {program.R(4), program.R(7)});
  program.Output(program.R(8));
  ASSERT_TRUE(program.RunMiddleEnd());
  SCInst* reader = nullptr;
  for (SCBlock* const block : program.unit.Blocks()) {
    for (SCInst* const inst : block->Insts()) {
      if (inst->IsLive() && inst->Is(IrOp::ISub)) reader = inst;
    }
  }
  ASSERT_NE(reader, nullptr) << PrintUnit(program.unit);
  std::vector<SCInst*> writers;
  for (SCInst* writer = reader->GetSrcDef(1); writer && !writer->Is(IrOp::Undefined); writer = writer->GetExtraSrcDef())
    writers.push_back(writer);
  ASSERT_EQ(writers.size(), 4u) << PrintUnit(program.unit);
  ASSERT_NO_FATAL_FAILURE(SpillTheRegistersOf(program, writers));
  EXPECT_EQ(CountLive(program.unit, IsReloadInst), 1u) << PrintUnit(program.unit);
  EXPECT_EQ(CountLive(program.unit, IsStoreInst), 4u) << PrintUnit(program.unit);
  for (const SCInst* const writer : writers) EXPECT_EQ(writer->scratchSlot, writers.front()->scratchSlot);
  EXPECT_EQ(program.unit.classic.scratchSlotsInUse, 1u);
  EXPECT_EQ(program.unit.classic.spilledChannels, 4u);
}

// The same program spilled by live ranges: v's channels are spilled from a position between its two readers on, so
// only the far one reloads, even though it lies close; the reload takes the first register after those the records
// describe, and records of its own from its place to its reader.
TEST(Spilling, ByRangesReadersFromTheSpillPositionOnReload) {
  Program program(SCStage::Compute, 14);
  program.Input(0);
  program.Input(1);
  program.Emit(IrOp::IAdd, {program.R(4)}, {program.R(0), program.R(1)});
  program.Emit(IrOp::And, {program.R(5)}, {program.R(4), program.R(1)});
  program.Emit(IrOp::Or, {program.R(6)}, {program.R(4), program.R(5)});
  program.Output(program.R(6));
  ASSERT_TRUE(program.RunMiddleEnd());
  SCInst *v = nullptr, *near = nullptr, *far = nullptr;
  u32 position = 0;
  for (SCBlock* const block : program.unit.Blocks()) {
    for (SCInst* const inst : block->Insts()) {
      inst->issueOrder = position += 2;
      if (inst->Is(IrOp::IAdd)) v = inst;
      if (inst->Is(IrOp::And)) near = inst;
      if (inst->Is(IrOp::Or)) far = inst;
    }
  }
  ASSERT_TRUE(v && near && far) << PrintUnit(program.unit);
  // The source by which each reader reads v, which the middle end may have swapped.
  const u32 nearK = near->GetSrcDef(1) == v ? 1 : 2, farK = far->GetSrcDef(1) == v ? 1 : 2;
  ASSERT_TRUE(near->GetSrcDef(nearK) == v && far->GetSrcDef(farK) == v) << PrintUnit(program.unit);
  const u32 registers = CountRegisters(program.unit);
  SCArenaVector<SCRangeList*> records(program.compiler->PassArena());
  SCArenaVector<u32> channelIndex(program.compiler->PassArena());
  for (u32 channel = 0; channel < registers * kNumChannels; ++channel) {
    SCRangeList* const record = program.compiler->PassArena().New<SCRangeList>(*program.compiler, nullptr);
    record->channelKey = channel;
    record->spilled = channel / kNumChannels == u32(v->Dst().regNum);
    record->spillPosition = near->issueOrder + 1;
    records.push_back(record);
  }
  ASSERT_TRUE(KeepsResults(program.unit, [&] {
    ASSERT_EQ(program.compiler->Try([&] { InsertSpillCodeByRanges(program.unit, records, channelIndex, {}); }),
              SCError::None)
        << program.compiler->LastFailure();
  }));
  EXPECT_EQ(near->GetSrcDef(nearK), v);
  SCInst* const reload = far->GetSrcDef(farK);
  ASSERT_TRUE(reload->Has(InstFlag::Reload)) << PrintUnit(program.unit);
  EXPECT_EQ(reload->Dst().regNum, i32(registers));
  ASSERT_GE(records.size(), (registers + 1) * kNumChannels);
  for (u32 component = 0; component < kNumChannels; ++component) {
    SCRangeList* const record = records[registers * kNumChannels + component];
    EXPECT_EQ(record->channelKey, registers * kNumChannels + component);
    ASSERT_EQ(record->Ranges().size(), 1u);
    EXPECT_EQ(record->Owner(), reload);
    EXPECT_EQ(record->Ranges()[0]->start, reload->Prev()->issueOrder);
    EXPECT_EQ(record->Ranges()[0]->end, far->issueOrder);
  }
}

// A store placed after a value walks on over moves and earlier stores into the slots: it joins one of other channels,
// and otherwise goes in at the first other instruction or, with nothing else before it, at the block's end.
TEST(Spilling, PlacedStoresJoinStoresOfOtherChannelsAndStopAtTheBlocksEnd) {
  struct Case {
    const char* name;
    ChannelSet earlierStoreChannels;
    bool joins;
  };
  const Case cases[] = {
      {"other channels", ChannelSet::Of(kY), true},
      {"the same channel", kChannelsX, false},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    Program program(SCStage::Compute, 14);
    program.Input(0);
    program.Emit(IrOp::IAdd, {program.R(4), kChannelsX}, {program.R(0), program.R(0)});
    program.Emit(IrOp::Xor, {program.R(5)}, {program.R(0), program.R(0)});
    program.Output(program.R(4), kChannelsX);
    program.Output(program.R(5));
    ASSERT_TRUE(program.RunMiddleEnd());
    SCInst *value = nullptr, *other = nullptr;
    for (SCBlock* const block : program.unit.Blocks()) {
      for (SCInst* const inst : block->Insts()) {
        if (inst->Is(IrOp::IAdd)) value = inst;
        if (inst->Is(IrOp::Xor)) other = inst;
      }
    }
    ASSERT_TRUE(value && other && value->Block() == other->Block()) << PrintUnit(program.unit);
    SCInst* const lastExport = value->Block()->EndMarker()->Prev();
    ASSERT_TRUE(lastExport->Is(IrOp::Export)) << PrintUnit(program.unit);
    ASSERT_EQ(program.compiler->Try([&] {
      SCScratchSlots& slots = ScratchSlotsOf(program.unit);
      SCInst* const otherSlot = slots.Assign(*other);
      SCInst* const earlier = CreateScratchStore(other, slots.Symbol(), lastExport, otherSlot,
                                                 Swizzle::IdentityOn(test.earlierStoreChannels));
      SCInst* const valueSlot = slots.Assign(*value);
      PlaceScratchStore(value, slots.Symbol(), lastExport, valueSlot, slots,
                        Swizzle::IdentityOn(value->WrittenChannels()));
      SCInst* const placed = lastExport->Next();
      if (test.joins) {
        EXPECT_EQ(placed->Next(), earlier) << PrintUnit(program.unit);
        EXPECT_TRUE(placed->Is(IrOp::Mov) && placed->GetSrcDef(1) == value && placed->GetExtraSrcDef() == other);
        EXPECT_EQ(earlier->GetSrcDef(1), placed);
        EXPECT_EQ(earlier->WrittenChannels(), kChannelsXY);
        EXPECT_EQ(SlotIndexOf(*valueSlot), SlotIndexOf(*otherSlot));
        EXPECT_EQ(slots.CountInUse(), 1u);
      } else {
        ASSERT_TRUE(placed->Is(IrOp::Mov) && placed->GetSrcDef(1) == value) << PrintUnit(program.unit);
        SCInst* const store = placed->Next();
        EXPECT_TRUE(IsScratchStore(*store) && store->GetSrcDef(1) == placed && store->GetSrcDef(2) == valueSlot);
        EXPECT_EQ(store->WrittenChannels(), kChannelsX);
        EXPECT_EQ(store->Next(), earlier);
        EXPECT_EQ(earlier->WrittenChannels(), kChannelsX);
        EXPECT_EQ(slots.CountInUse(), 2u);
      }
    }),
              SCError::None)
        << program.compiler->LastFailure();
  }
}

}  // namespace
}  // namespace qor::sc
