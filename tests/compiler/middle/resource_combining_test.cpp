// Single-channel loads of neighbouring dwords of a raw view become one wide load, which moves take apart.
#include "compiler/middle/resource_combining.h"
#include "tests/compiler/middle/program_runs.h"
#include "tests/compiler/middle/random_program.h"

namespace qor::sc {
namespace {

using enum IrOp;

// Builds small programs that load from or store to a raw view, takes them through the middle end,
// and then runs one combining pass directly. Tables give the offsets and channels of the accesses
// and how many must be left. Each table case runs with literal addresses and with a base plus
// constants, and must keep its results and pass the verifier. The other tests start from the first
// case, four neighbours, and change one condition that stops some or all of the combining.
constexpr i32 kView = 0, kOtherView = 1;

// Sets the record's kind and storage again on each call, so a test that wants other storage has to
// change the record after the program is built.
SCIlSymbol* RawView(Program& p, i32 slot) {
  SCResourceRecord& record = p.unit.uavs.At(u32(slot));
  record.kind = ResourceKind::Raw;
  record.storage = ResourceStorage::Uniform;
  return p.build.Symbol(RegType::Uav, slot);
}

void LoadView(Program& p, i32 slot, const SCIlDest& dst, const SCIlSource& address) {
  SCInst* const load = p.build.NewInst(UavLoad, dst, {RawView(p, slot), address});
  load->SetResourceSlot(slot);
  p.build.Append(load);
}

// The view is both the destination, whose mask tells which dwords are written, and the last
// source, after data and address. Position y at offset 0 is the dword at byte 4.
void StoreView(Program& p, i32 slot, const SCIlSource& address, const SCIlSource& data,
               ChannelSet written = kAllChannels) {
  SCIlSymbol* const view = RawView(p, slot);
  SCInst* const store = p.build.NewInst(UavStore, {view, written}, {data, address});
  store->SetResourceSlot(slot);
  store->Uav().element = UavElement::Dword;
  store->AppendSrc(view);
  p.build.Append(store);
}

// One load of the program: the channel it writes, and its offset from the shared base in bytes.
struct Load {
  u32 channel;
  u32 offset;
  // Also writes the channel after `channel`, which therefore has to come before w.
  bool writesTwo = false;
};

struct Case {
  const char* name;
  std::vector<Load> loads;
  bool storeBetween;  // A store to another view after the first load.
  u32 loadsLeft;
};

// A load reads the dword at offset / 4 plus its channel. In the second case z at 0 is dword 2,
// while x at 4 and y at 0 are both dword 1, so one wide load serves all three.
const Case kCases[] = {
    {"four neighbours", {{kX, 0}, {kX, 4}, {kX, 8}, {kX, 12}}, false, 1},
    {"neighbours out of order, in other channels", {{kZ, 0}, {kX, 4}, {kY, 0}}, false, 1},
    {"a store keeps them apart", {{kX, 0}, {kX, 4}}, true, 2},
    {"one dword twice", {{kX, 8}, {kX, 8}}, false, 1},
    {"y at 0 reads the dword of x at 4", {{kY, 0}, {kX, 4}}, false, 1},
    {"no neighbour", {{kX, 0}, {kX, 12}}, false, 2},
    {"two of a group, one apart", {{kX, 0}, {kX, 4}, {kX, 16}}, false, 2},
    {"a load of two channels stays out", {{kX, 0, true}, {kX, 8}}, false, 2},
    {"five neighbours make two groups", {{kX, 0}, {kX, 4}, {kX, 8}, {kX, 12}, {kX, 16}}, false, 2},
};

// r0 fills the view's first dwords from the base at r1 & 12, or at 0; then each load reads into a register of its own,
// which is exported.
void BuildLoads(Program& p, const Case& each, bool literalBase) {
  SCIlSymbol* const data = p.Input(0);
  SCIlSymbol* const base = p.R(2);
  // Masking with 12 leaves 0, 4, 8 or 12, so the base stays aligned to a dword.
  p.Emit(And, {base, kChannelsX}, {p.Input(1), IntLiteral(12)});
  // Three stores of 16 bytes fill dwords 0 to 11 from the base. The furthest load in the table, at
  // offset 16, reads dword 4 and so finds stored data.
  for (u32 k = 0; k < 3; ++k) {
    const SCIlSource at = literalBase ? SCIlSource(IntLiteral(16 * k)) : SCIlSource(p.R(20 + i32(k)), kXXXX);
    if (!literalBase) p.Emit(IAdd, {p.R(20 + i32(k)), kChannelsX}, {{base, kXXXX}, IntLiteral(16 * k)});
    StoreView(p, kView, at, data);
  }
  for (u32 n = 0; n < each.loads.size(); ++n) {
    const Load& load = each.loads[n];
    const i32 dst = 30 + i32(n);
    SCIlSource address = IntLiteral(load.offset);
    if (!literalBase) {
      p.Emit(IAdd, {p.R(40 + i32(n)), kChannelsX}, {{base, kXXXX}, IntLiteral(load.offset)});
      address = {p.R(40 + i32(n)), kXXXX};
    }
    const ChannelSet written =
        load.writesTwo ? ChannelSet::Of(load.channel, load.channel + 1) : ChannelSet::Of(load.channel);
    LoadView(p, kView, {p.R(dst), written}, address);
    // Writes the other slot, not the one being loaded, and the case still expects the two loads to
    // stay apart.
    if (n == 0 && each.storeBetween) StoreView(p, kOtherView, IntLiteral(0), data);
    // The export is the only reader of the loaded register, so it is what makes a wrong dword or
    // channel show in the results.
    p.Output(p.R(dst), written);
  }
}

TEST(CombineResourceLoads, CombinesNeighbouringDwordsAndKeepsResults) {
  for (const Case& each : kCases) {
    for (const bool literalBase : {true, false}) {
      SCOPED_TRACE(std::string(each.name) + (literalBase ? ", literal addresses" : ", a base plus constants"));
      Program p;
      BuildLoads(p, each, literalBase);
      ASSERT_TRUE(p.RunMiddleEnd());
      EXPECT_TRUE(KeepsResults(p.unit, [&] {
        ASSERT_EQ(p.compiler->Try([&] { CombineResourceLoads(p.unit); }), SCError::None);
        ASSERT_EQ(VerifyUnit(p.unit), "");
      }));
      EXPECT_EQ(p.Count(UavLoad), each.loadsLeft);
    }
  }
}

TEST(CombineResourceLoads, NothingChangesWhenTheAttemptForbidsIt) {
  Program p;
  BuildLoads(p, kCases[0], true);
  ASSERT_TRUE(p.RunMiddleEnd());
  // This case otherwise ends with one load, so a count of four shows that the setting stopped the
  // pass, and that the middle end had not combined them before.
  p.compiler->Retry().Settings().combineResourceLoads = false;
  CombineResourceLoads(p.unit);
  EXPECT_EQ(p.Count(UavLoad), 4u);
}

// A view that the arena is reached through, or that is neither uniform nor of the second kind, is left alone.
TEST(CombineResourceLoads, OnlyCombinesViewsOfTheCombiningKinds) {
  for (const bool marked : {false, true}) {
    Program p;
    BuildLoads(p, kCases[0], true);
    ASSERT_TRUE(p.RunMiddleEnd());
    SCResourceRecord& record = p.unit.uavs.At(u32(kView));
    // Each round changes one property only: the marked view keeps its uniform storage, and the
    // global one stays unmarked.
    if (marked)
      record.marked = true;
    else
      record.storage = ResourceStorage::Global;
    CombineResourceLoads(p.unit);
    EXPECT_EQ(p.Count(UavLoad), 4u);
  }
}

TEST(CombineResourceLoads, LoadsThatBypassTheCacheDifferentlyStayApart) {
  Program p;
  BuildLoads(p, kCases[0], true);
  ASSERT_TRUE(p.RunMiddleEnd());
  for (SCBlock* const block : p.unit.Blocks()) {
    for (SCInst* const inst : block->Insts()) {
      if (inst->Is(UavLoad) && inst->mask.Written() == kChannelsX) {
        inst->Uav().isCoherent = true;
        // Leaves only the inner loop, but the program has no branches, so a single load is marked.
        // It stays alone while the other three combine: two loads left.
        break;
      }
    }
  }
  CombineResourceLoads(p.unit);
  EXPECT_EQ(p.Count(UavLoad), 2u);
}

// One store of the program: the positions it writes, the data register and swizzle, and its byte offset.
struct Store {
  ChannelSet positions;
  // Position c takes the data channel selectors[c] and goes to byte offset + 4 * c.
  Swizzle selectors;
  u32 offset;
  i32 data = 0;
};

struct StoreCase {
  const char* name;
  std::vector<Store> stores;
  u32 storesLeft;
  bool strided = false;
  bool loadAfterFirst = false;  // Reads the view that the first store leaves.
};

// Defined ahead of the table that copies them, since objects in one source file that need
// initializing at run time are initialized in order of definition.
const ChannelSet kOnlyX = ChannelSet::Of(kX), kOnlyY = ChannelSet::Of(kY);

// Without strides, dwords 0, 1 and 3 may share a store but 0, 2 and 3 leave two; with strides the
// latter also become one. In the store of two, Swizzle(kW, kZ, kY, kX) puts r1.w in dword 0 and
// r1.z in dword 1, and the next store adds r0.x as dword 2.
const StoreCase kStoreCases[] = {
    {"four neighbours", {{kOnlyX, kXXXX, 0}, {kOnlyX, kYYYY, 4, 1}, {kOnlyX, kXXXX, 8, 2}, {kOnlyX, kWWWW, 12}}, 1},
    {"a store alone", {{kChannelsXY, Swizzle(), 4}}, 1},
    {"the later of two stores to one dword", {{kOnlyX, kXXXX, 0}, {kOnlyX, kYYYY, 0, 1}, {kOnlyY, kZZZZ, 0}}, 1},
    {"dwords 0, 1 and 3", {{kOnlyX, kXXXX, 0}, {kOnlyX, kXXXX, 4, 1}, {kOnlyX, kXXXX, 12, 2}}, 1},
    {"dwords 0, 2 and 3", {{kOnlyX, kXXXX, 0}, {kOnlyX, kXXXX, 8, 1}, {kOnlyX, kXXXX, 12, 2}}, 2},
    {"dwords 0, 2 and 3 with strides", {{kOnlyX, kXXXX, 0}, {kOnlyX, kXXXX, 8, 1}, {kOnlyX, kXXXX, 12, 2}}, 1, true},
    {"dwords 1024 apart", {{kOnlyX, kXXXX, 0}, {kOnlyX, kXXXX, 4096, 1}}, 2, true},
    {"channels crossed in one source", {{kOnlyX, kYYYY, 0}, {kOnlyY, kXXXX, 0}}, 1},
    {"channels crossed, and a third store", {{kOnlyX, kYYYY, 0}, {kOnlyY, kXXXX, 0}, {kOnlyX, kWWWW, 8}}, 1},
    {"a store of two and one of one", {{kChannelsXY, Swizzle(kW, kZ, kY, kX), 0, 1}, {kOnlyX, kXXXX, 8}}, 1},
    {"a store of four starts no chain", {{kAllChannels, Swizzle(), 0}, {kOnlyX, kYYYY, 16, 1}}, 2},
    {"a load between", {{kOnlyX, kXXXX, 0}, {kOnlyX, kXXXX, 4, 1}}, 2, false, true},
    {"five neighbours",
     {{kOnlyX, kXXXX, 0}, {kOnlyX, kXXXX, 4, 1}, {kOnlyX, kXXXX, 8, 2}, {kOnlyX, kZZZZ, 12}, {kOnlyX, kXXXX, 16, 1}},
     2},
};

// r2 is a base of r1 & 12 or none; each store writes its data register at its offset from there. A load of the view
// after the stores is exported, so that what follows x still reads x.
void BuildStores(Program& p, const StoreCase& each, bool literalBase) {
  for (i32 data = 0; data < 3; ++data) p.Input(data);
  SCIlSymbol* const base = p.R(5);
  p.Emit(And, {base, kChannelsX}, {p.Input(4), IntLiteral(12)});
  for (u32 n = 0; n < each.stores.size(); ++n) {
    const Store& store = each.stores[n];
    SCIlSource address = IntLiteral(store.offset);
    if (!literalBase) {
      // Each address gets a register of its own, from r40 up, so no later store overwrites one
      // that an earlier store used.
      p.Emit(IAdd, {p.R(40 + i32(n)), kChannelsX}, {{base, kXXXX}, IntLiteral(store.offset)});
      address = {p.R(40 + i32(n)), kXXXX};
    }
    StoreView(p, kView, address, {p.R(store.data), store.selectors}, store.positions);
    if (n == 0 && each.loadAfterFirst) {
      // Byte 64 lies beyond what the stores of this case reach: the furthest starts at 4 + 12 =
      // 16. The load still has to keep them apart.
      LoadView(p, kView, {p.R(30), kChannelsX}, IntLiteral(64));
      p.Output(p.R(30), kChannelsX);
    }
  }
  // With literal addresses this shows which of two stores to dword 0 won: in that case r1.y must
  // replace r0.x.
  LoadView(p, kView, {p.R(31), kChannelsX}, IntLiteral(0));
  p.Output(p.R(31), kChannelsX);
}

u32 CountStores(const Program& p) { return p.Count(UavStore); }

TEST(CombineResourceStores, CombinesNeighbouringDwordsAndKeepsResults) {
  for (const StoreCase& each : kStoreCases) {
    for (const bool literalBase : {true, false}) {
      SCOPED_TRACE(std::string(each.name) + (literalBase ? ", literal addresses" : ", a base plus constants"));
      Program p;
      // Each round has a new Program, so the option does not carry over to the next case.
      if (each.strided) p.compiler->Options().Set(Option::StridedFetchGroups);
      BuildStores(p, each, literalBase);
      ASSERT_TRUE(p.RunMiddleEnd());
      EXPECT_TRUE(KeepsResults(p.unit, [&] {
        ASSERT_EQ(p.compiler->Try([&] { CombineResourceStores(p.unit); }), SCError::None);
        ASSERT_EQ(VerifyUnit(p.unit), "");
      })) << PrintUnit(p.unit);
      EXPECT_EQ(CountStores(p), each.storesLeft) << PrintUnit(p.unit);
    }
  }
}

TEST(CombineResourceStores, NothingChangesWhenTheAttemptForbidsIt) {
  Program p;
  BuildStores(p, kStoreCases[0], true);
  ASSERT_TRUE(p.RunMiddleEnd());
  // The same four stores become one when the setting is left on, so the count of four depends on
  // this line.
  p.compiler->Retry().Settings().combineResourceStores = false;
  CombineResourceStores(p.unit);
  EXPECT_EQ(CountStores(p), 4u);
}

}  // namespace
}  // namespace qor::sc
