// The fetch groups of generations 5 and 6: where runs of fetches start and end, in each block and over the unit.
#include <gtest/gtest.h>

#include "compiler/grouped/schedule/phi_copy_pairing.h"
#include "compiler/grouped/target/classic_target.h"
#include "compiler/grouped/target/instruction_groups.h"
#include "compiler/ir/inst.h"
#include "compiler/ir/printer.h"
#include "compiler/ir/unit/block.h"
#include "compiler/ir/unit/shader_unit.h"
#include "compiler/pipeline/hand_over.h"
#include "tests/support/test_compiler.h"

namespace qor::sc {
namespace {

// The view that has a count; every other has none.
constexpr i32 kCountedView = 3;

struct GroupsBench {
  explicit GroupsBench(u32 generation = 6) : compiler(generation, SCStage::Compute) {
    unit.uavs.resize(12);
    unit.uavs[kCountedView].resourceCount = 1;
    unit.flags.Set(UnitFlag::SsaForm);
  }

  SCBlock* AddBlock(SCBlock* after) {
    SCBlock* const block = unit.NewBlock();
    unit.InsertBlockBefore(unit.Exit(), block);
    after->AddEdge(block);
    return block;
  }
  SCInst* Append(SCBlock* block, IrOp op) {
    SCInst* const inst = SCCreateInst(unit, op);
    inst->SetDstToOwnTemp();
    block->AppendInst(inst);
    return inst;
  }
  // A store to a view: a fetch of a group when the view has no count.
  SCInst* Store(SCBlock* block, i32 view) {
    SCInst* const store = Append(block, IrOp::UavStore);
    store->Uav().resource = view;
    return store;
  }
  // A load of a view: it closes a group when the view has no count, and reads the view whatever its count.
  SCInst* Load(SCBlock* block, i32 view) {
    SCInst* const load = Append(block, IrOp::UavLoad);
    load->Uav().resource = view;
    return load;
  }
  // A read of a texture that the view gives.
  SCInst* ImageRead(SCBlock* block, i32 view) {
    SCInst* const read = Append(block, IrOp::Op109);
    read->Image().resource = view;
    read->Image().isUav = true;
    return read;
  }
  // A store to an array in memory, at a literal address.
  SCInst* ArrayStore(SCBlock* block, u32 address) {
    SCInst* const store = Append(block, IrOp::StoreArray);
    store->numSrcs = 2;
    store->SetSrcLiteral(2, IntLiteral(address));
    return store;
  }

  test::TestCompiler compiler;
  SCShaderUnit& unit = (CreateShaderUnit(compiler), *compiler->shader.unit);
  SCBlock* entry = unit.Entry();
};

struct Marks {
  bool start, end, tail, breaks;
};

void ExpectMarks(const SCInst* inst, Marks marks) {
  EXPECT_EQ(inst->fetchGroup.start, marks.start) << PrintInst(inst);
  EXPECT_EQ(inst->fetchGroup.end, marks.end) << PrintInst(inst);
  EXPECT_EQ(inst->fetchGroup.tail, marks.tail) << PrintInst(inst);
  EXPECT_EQ(inst->Has(InstFlag::GroupStart), marks.breaks) << PrintInst(inst);
}

constexpr Marks kNone{false, false, false, false};
constexpr Marks kEnd{false, true, false, false};
constexpr Marks kTail{false, false, true, false};
constexpr Marks kStartsGroup{true, false, false, false};
constexpr Marks kBreaks{true, false, false, true};

TEST(FetchGroups, TheClassesFollowTheViewsCount) {
  GroupsBench bench;
  SCBlock* const block = bench.entry;
  EXPECT_TRUE(IsFetchForGroup(*bench.Store(block, 0), SCGroupMode::Plain));
  EXPECT_FALSE(IsFetchForGroup(*bench.Store(block, kCountedView), SCGroupMode::Plain));
  EXPECT_TRUE(IsFetchForGroup(*bench.Store(block, kCountedView), SCGroupMode::Extended));
  EXPECT_TRUE(IsFetchForGroup(*bench.ArrayStore(block, 0), SCGroupMode::Plain));
  EXPECT_FALSE(IsFetchForGroup(*bench.ArrayStore(block, 0), SCGroupMode::Extended));
  EXPECT_TRUE(IsConsumerForGroup(*bench.Load(block, 0), SCGroupMode::Plain));
  EXPECT_FALSE(IsConsumerForGroup(*bench.Load(block, kCountedView), SCGroupMode::Plain));
  EXPECT_TRUE(IsConsumerForGroup(*bench.Load(block, kCountedView), SCGroupMode::Extended));
  EXPECT_TRUE(IsConsumerForGroup(*bench.Append(block, IrOp::Op389), SCGroupMode::Extended));
  EXPECT_FALSE(IsConsumerForGroup(*bench.Append(block, IrOp::FAdd), SCGroupMode::Plain));
  SCInst* const exempt = bench.Load(block, 0);
  exempt->fetchGroup.exempt = true;
  EXPECT_FALSE(IsConsumerForGroup(*exempt, SCGroupMode::Plain));
}

// Per block: a consumer closes the run of fetches before it, the last fetch of a block ends its group, and a store to
// one of the views 8 to 10 starts a group of its own.
TEST(FetchGroups, EachBlockClosesItsRunsOfFetches) {
  GroupsBench bench;
  bench.compiler->Options().Set(Option::Option178);
  SCBlock* const block = bench.entry;
  SCInst* const first = bench.Store(block, 0);
  SCInst* const second = bench.Store(block, 1);
  SCInst* const consumer = bench.Load(block, 0);
  SCInst* const alu = bench.Append(block, IrOp::FAdd);
  SCInst* const arrayStore = bench.ArrayStore(block, 4);
  SCInst* const consumerOfArray = bench.Load(block, 1);
  SCInst* const third = bench.Store(block, 2);
  SCInst* const ownGroup = bench.Store(block, 9);
  SCInst* const last = bench.Store(block, 1);
  SCBlock* const fetchesOnly = bench.AddBlock(block);
  SCInst* const only = bench.Store(fetchesOnly, 0);
  SCInst* const lastOfTwo = bench.Store(fetchesOnly, 0);
  fetchesOnly->AddEdge(bench.unit.Exit());
  bench.compiler->ClassicTarget().FormGroups(bench.unit);

  ExpectMarks(first, kNone);
  ExpectMarks(second, kEnd);
  ExpectMarks(consumer, kBreaks);
  ExpectMarks(alu, kNone);
  ExpectMarks(arrayStore, kTail);
  ExpectMarks(consumerOfArray, kBreaks);
  ExpectMarks(third, kEnd);
  ExpectMarks(ownGroup, kStartsGroup);
  ExpectMarks(last, kEnd);
  ExpectMarks(only, kNone);
  ExpectMarks(lastOfTwo, kEnd);
}

// Over the unit, an open group flows into the blocks after it: a consumer there closes it, and so does an instruction
// that reads a view that one of its fetches wrote, or one of the views 8 to 10; a read of another view does not.
TEST(FetchGroups, OpenGroupsFlowIntoTheBlocksAfterThem) {
  GroupsBench bench;
  SCInst* const writesFive = bench.Store(bench.entry, 5);
  SCBlock* const next = bench.AddBlock(bench.entry);
  SCInst* const readsSix = bench.ImageRead(next, 6);
  SCInst* const readsFive = bench.ImageRead(next, 5);
  SCInst* const fetch = bench.Store(next, 0);
  SCBlock* const last = bench.AddBlock(next);
  SCInst* const consumer = bench.Load(last, 1);
  SCInst* const readsNine = bench.ImageRead(last, 9);
  last->AddEdge(bench.unit.Exit());
  bench.compiler->ClassicTarget().FormGroups(bench.unit);

  ExpectMarks(writesFive, kEnd);
  ExpectMarks(readsSix, kNone);
  ExpectMarks(readsFive, kBreaks);
  ExpectMarks(fetch, kEnd);
  ExpectMarks(consumer, kBreaks);
  ExpectMarks(readsNine, kBreaks);
}

// Two stores to the views 8 to 10 in a row start a new group where the view changes.
TEST(FetchGroups, AChangeAmongTheViewsWithGroupsOfTheirOwnStartsAGroup) {
  GroupsBench bench;
  SCInst* const first = bench.Store(bench.entry, 8);
  SCInst* const same = bench.Store(bench.entry, 8);
  SCInst* const other = bench.Store(bench.entry, 10);
  bench.entry->AddEdge(bench.unit.Exit());
  bench.compiler->ClassicTarget().FormGroups(bench.unit);
  ExpectMarks(first, kNone);
  ExpectMarks(same, kEnd);
  ExpectMarks(other, kStartsGroup);
}

// The pairing of the copies into joins, the last step before the earlier generations' code generation, ends by
// forming the groups.
TEST(FetchGroups, ThePairingOfJoinCopiesFormsTheGroups) {
  GroupsBench bench;
  SCInst* const store = bench.Store(bench.entry, 0);
  SCInst* const last = bench.Store(bench.entry, 1);
  SCInst* const consumer = bench.Load(bench.entry, 0);
  bench.entry->AddEdge(bench.unit.Exit());
  ASSERT_EQ(bench.compiler->Try([&] { MarkChannelPairs(bench.unit); }), SCError::None);
  ExpectMarks(store, kNone);
  ExpectMarks(last, kEnd);
  ExpectMarks(consumer, kBreaks);
}

// The generations before 5 issue fetches one by one.
TEST(FetchGroups, TheFirstGenerationsFormNoGroups) {
  GroupsBench bench(1);
  SCInst* const store = bench.Store(bench.entry, 0);
  SCInst* const consumer = bench.Load(bench.entry, 0);
  bench.compiler->ClassicTarget().FormGroups(bench.unit);
  ExpectMarks(store, kNone);
  ExpectMarks(consumer, kNone);
}

// A fence that orders global memory closes the open group, in each form, and carries the index flag; one that orders
// only the data share, and a timer, leave the group open.
TEST(FetchGroups, AFenceOnGlobalMemoryClosesTheGroup) {
  for (const bool perBlock : {true, false}) {
    SCOPED_TRACE(perBlock ? "per block" : "over the unit");
    GroupsBench bench;
    bench.compiler->Options().Set(Option::Option178, perBlock);
    SCInst* const first = bench.Store(bench.entry, 0);
    SCInst* const onLds = bench.Append(bench.entry, IrOp::Fence);
    onLds->Fence() = {.ordersLds = true};
    SCInst* const timer = bench.Append(bench.entry, IrOp::ReadClock);
    SCInst* const last = bench.Store(bench.entry, 1);
    SCInst* const onGlobal = bench.Append(bench.entry, IrOp::Fence);
    onGlobal->Fence() = {.ordersGlobal = true};
    bench.entry->AddEdge(bench.unit.Exit());
    ASSERT_EQ(bench.compiler->Try([&] { bench.compiler->ClassicTarget().FormGroups(bench.unit); }), SCError::None);
    EXPECT_FALSE(IsConsumerForGroup(*onLds, SCGroupMode::Plain));
    EXPECT_FALSE(IsConsumerForGroup(*timer, SCGroupMode::Plain));
    ExpectMarks(first, kNone);
    ExpectMarks(onLds, kNone);
    ExpectMarks(timer, kNone);
    ExpectMarks(last, kEnd);
    ExpectMarks(onGlobal, {.start = false, .end = false, .tail = false, .breaks = true});
    EXPECT_TRUE(onGlobal->fetchGroup.index);
  }
}

// Fetches conflict when their opcodes differ, unless one is a plain view store; array stores at two literal
// addresses do not, nor do two that write no channel in common; otherwise the addresses decide.
TEST(FetchGroups, FetchesConflictUnlessTheirAddressesAreKnownApart) {
  GroupsBench bench;
  SCBlock* const block = bench.entry;
  EXPECT_FALSE(FetchesConflict(*bench.Store(block, 0), *bench.Append(block, IrOp::UavAtomic)));
  EXPECT_TRUE(FetchesConflict(*bench.ArrayStore(block, 0), *bench.Append(block, IrOp::UavAtomic)));
  SCInst* const at4 = bench.ArrayStore(block, 4);
  SCInst* const at8 = bench.ArrayStore(block, 8);
  SCInst* const at4x = bench.ArrayStore(block, 4);
  SCInst* const at4y = bench.ArrayStore(block, 4);
  at4x->mask = ChannelMask::Of(kX);
  at4y->mask = ChannelMask::Of(kY);
  EXPECT_FALSE(FetchesConflict(*at4, *at8));
  EXPECT_FALSE(FetchesConflict(*at4x, *at4y));
  // At one literal address, and written in common: nothing decomposes the addresses, which are then not known apart.
  EXPECT_TRUE(FetchesConflict(*at4, *at4x));

  // (base >> 2) and (base >> 3) differ; two stores at (base >> 2) conflict.
  const auto shifted = [&](SCInst* base, u32 offset) {
    SCInst* const shift = bench.Append(block, IrOp::UShr);
    shift->mask = ChannelMask::Of(kX);
    shift->SetSrcDef(1, base);
    shift->SetSrcLiteral(2, IntLiteral(offset));
    SCInst* const store = bench.Append(block, IrOp::StoreArray);
    store->numSrcs = 2;
    store->SetSrcDef(2, shift);
    return store;
  };
  SCInst* const base = bench.Append(block, IrOp::FAdd);
  SCInst* const byTwo = shifted(base, 2);
  const std::optional<SCFetchAddress> address = DecomposeFetchAddress(*byTwo);
  ASSERT_TRUE(address);
  EXPECT_EQ(address->base, base);
  EXPECT_EQ(address->offset, 2u);
  EXPECT_EQ(address->scale, 0u);
  EXPECT_TRUE(FetchesConflict(*byTwo, *shifted(base, 3)));
  EXPECT_TRUE(FetchesConflict(*byTwo, *shifted(base, 2)));
  EXPECT_TRUE(FetchesConflict(*byTwo, *shifted(bench.Append(block, IrOp::FAdd), 2)));

  // The scale of an add of a literal asks a test of the add's operands that is not known: refused by name.
  SCInst* const sum = bench.Append(block, IrOp::IAdd);
  sum->SetSrcDef(1, base);
  sum->SetSrcLiteral(2, IntLiteral(16));
  SCInst* const scaled = shifted(sum, 2);
  EXPECT_EQ(bench.compiler->Try([&] { DecomposeFetchAddress(*scaled); }), SCError::Unsupported);
}

}  // namespace
}  // namespace qor::sc
