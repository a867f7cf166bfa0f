// Loads skip stores that cannot have written what they read, and stores to one address merge into the last.
#include "compiler/middle/memory_chains.h"
#include "tests/compiler/middle/program_runs.h"
#include "tests/compiler/middle/random_program.h"

namespace qor::sc {
namespace {

using enum IrOp;

constexpr i32 kVariable = -1;  // An address that r4 & 16 gives: 0 or 16.

// A store of the array: the channels of the element it writes, the data's swizzle, and its index.
struct ArrayStore {
  ChannelSet channels;
  Swizzle selectors;
  i32 index;
};

struct ChainCase {
  const char* name;
  std::vector<ArrayStore> stores;
  bool loadAfterFirst = false;  // The element at 16 is read between the first store and the second.
  u32 storesLeft;
  bool loadSkips = false;  // The last load reads the state from before the last store.
};

const ChannelSet kOnlyX = ChannelSet::Of(kX), kOnlyY = ChannelSet::Of(kY);

// Every program stores these into array 0, and then loads element 16 and adds one to it.
const ChainCase kChainCases[] = {
    {"a store elsewhere in front of the load",
     {{kAllChannels, Swizzle(), 16}, {kAllChannels, Swizzle(), 32}},
     false,
     1,
     true},
    {"a store at a variable address in front", {{kAllChannels, Swizzle(), 16}, {kOnlyX, kXXXX, kVariable}}, false, 2},
    {"a store of channels the load does not read", {{kOnlyX, kXXXX, 16}, {kOnlyY, kYYYY, 16}}, false, 1},
    {"a store that the next one overwrites", {{kChannelsXY, Swizzle(), 16}, {kAllChannels, kWWWW, 16}}, false, 1},
    {"two stores to one address",
     {{kOnlyX, kZZZZ, 16},
      {kChannelsXY, Swizzle(kY, kW, kX, kX), 16},
      {kOnlyY, kXXXX, 16},
      {ChannelSet::Of(kZ, kW), kWWWW, 16}},
     false,
     1},
    {"a store at a variable address between",
     {{kOnlyX, kYYYY, 16}, {kOnlyX, kXXXX, kVariable}, {kOnlyY, kZZZZ, 16}},
     false,
     3},
    {"a store at another constant between", {{kOnlyX, kYYYY, 16}, {kOnlyX, kXXXX, 32}, {kOnlyY, kZZZZ, 16}}, false, 2},
    {"a load between", {{kOnlyX, kXXXX, 16}, {kOnlyY, kYYYY, 16}}, true, 2},
};

// The store takes the memory's state before it as its previous value, whatever channels it writes.
void FollowingStore(Program& p, IrOp op, const SCIlDest& memory, SCIlTranslationContext::Sources srcs) {
  SCInst* const store = p.build.NewInst(op, memory, srcs);
  store->AppendSrc(memory.symbol);
  p.build.Append(store);
}

// Each store writes an input register of its own; the loads are exported plus one, as the load's only use.
void BuildChain(Program& p, const ChainCase& each) {
  SCIlSymbol* const array = p.build.Symbol(RegType::Array, 0);
  p.Emit(And, {p.R(10), kChannelsX}, {{p.Input(4), kXXXX}, IntLiteral(16)});
  auto readAt16 = [&](i32 dst) {
    p.Emit(LoadArray, p.R(dst), {array, IntLiteral(16)});
    p.Emit(IAdd, p.R(dst + 1), {p.R(dst), IntLiteral(1)});
    p.Output(p.R(dst + 1));
  };
  for (u32 n = 0; n < each.stores.size(); ++n) {
    const ArrayStore& store = each.stores[n];
    const SCIlSource index =
        store.index == kVariable ? SCIlSource(p.R(10), kXXXX) : SCIlSource(IntLiteral(store.index));
    FollowingStore(p, StoreArray, {array, store.channels}, {{p.Input(i32(n % 4)), store.selectors}, index});
    if (n == 0 && each.loadAfterFirst) readAt16(20);
  }
  readAt16(30);
}

// Without the simplifier, which would forward the stores to the loads itself.
testing::AssertionResult RunToSsa(Program& p) {
  p.compiler->Options().Clear(Option::SimplifyValues);
  return p.RunMiddleEnd("EliminateDeadInsts");
}

const SCInst* LastLoad(const Program& p) {
  const SCInst* last = nullptr;
  for (const SCBlock* const block : p.unit.Blocks()) {
    for (const SCInst* const inst : block->Insts()) last = inst->Is(LoadArray) ? inst : last;
  }
  return last;
}

TEST(ShortenMemoryChains, ShortensChainsAndKeepsResults) {
  for (const ChainCase& each : kChainCases) {
    SCOPED_TRACE(each.name);
    Program p;
    BuildChain(p, each);
    ASSERT_TRUE(RunToSsa(p));
    const SCInst* const lastStore = LastLoad(p)->GetSrcDef(1);
    EXPECT_TRUE(KeepsResults(p.unit, [&] {
      ASSERT_EQ(p.compiler->Try([&] { ShortenMemoryChains(p.unit); }), SCError::None);
      ASSERT_EQ(VerifyUnit(p.unit), "");
    }));
    EXPECT_EQ(p.Count(StoreArray), each.storesLeft) << PrintUnit(p.unit);
    if (each.loadSkips) {
      EXPECT_NE(LastLoad(p)->GetSrcDef(1), lastStore) << PrintUnit(p.unit);
    }
  }
}

// A load that two readers read keeps its state when either reads a channel that a store in between may write: here
// y, which a store at a variable address writes after the element at 16 was stored whole.
TEST(ShortenMemoryChains, ALoadOfSeveralReadersSkipsOnlyStoresThatNoneOfThemSees) {
  const struct {
    const char* name;
    Swizzle secondRead;
    bool loadSkips;
  } kCases[] = {{"both read x", kXXXX, true}, {"the second reads y", kYYYY, false}};
  for (const auto& each : kCases) {
    SCOPED_TRACE(each.name);
    Program p;
    SCIlSymbol* const array = p.build.Symbol(RegType::Array, 0);
    p.Emit(And, {p.R(10), kChannelsX}, {{p.Input(4), kXXXX}, IntLiteral(16)});
    FollowingStore(p, StoreArray, {array, kAllChannels}, {{p.Input(0), Swizzle()}, IntLiteral(16)});
    FollowingStore(p, StoreArray, {array, kOnlyY}, {{p.Input(1), kYYYY}, {p.R(10), kXXXX}});
    p.Emit(LoadArray, p.R(30), {array, IntLiteral(16)});
    p.Emit(IAdd, p.R(31), {{p.R(30), kXXXX}, IntLiteral(1)});
    p.Emit(IAdd, p.R(32), {{p.R(30), each.secondRead}, IntLiteral(2)});
    p.Emit(IAdd, p.R(33), {p.R(31), p.R(32)});
    p.Output(p.R(33));
    ASSERT_TRUE(RunToSsa(p));
    ASSERT_EQ(LastLoad(p)->GetUseCount(), 2u);
    const SCInst* const lastStore = LastLoad(p)->GetSrcDef(1);
    EXPECT_TRUE(KeepsResults(p.unit, [&] {
      ASSERT_EQ(p.compiler->Try([&] { ShortenMemoryChains(p.unit); }), SCError::None);
      ASSERT_EQ(VerifyUnit(p.unit), "");
    }));
    EXPECT_EQ(LastLoad(p)->GetSrcDef(1) != lastStore, each.loadSkips) << PrintUnit(p.unit);
  }
}

// Global memory addressed by dword: each channel reaches the dword after the one before, so that accesses at other
// addresses still meet where their dwords do. The stores write at dword addresses, and the load reads one channel at
// dword 16.
struct DwordChainCase {
  const char* name;
  std::vector<ArrayStore> stores;
  u32 loadChannel;
  u32 storesLeft;
  u32 stateRead;  // The store whose state the load reads afterwards.
};

const DwordChainCase kDwordChainCases[] = {
    {"x of the dword that the load's y reads", {{kAllChannels, Swizzle(), 16}, {kOnlyX, kXXXX, 17}}, kY, 2, 1},
    {"a dword past the load's", {{kAllChannels, Swizzle(), 16}, {kOnlyX, kXXXX, 20}}, kY, 2, 0},
    {"x of the dword whose write would move past it",
     {{kChannelsXY, Swizzle(), 16}, {kOnlyX, kXXXX, 17}, {kOnlyX, kZZZZ, 16}},
     kX,
     3,
     2},
    {"a dword past the write that moves",
     {{kChannelsXY, Swizzle(), 16}, {kOnlyX, kXXXX, 20}, {kOnlyX, kZZZZ, 16}},
     kX,
     2,
     2},
};

TEST(ShortenMemoryChains, AccessesByDwordMeetWhereTheirDwordsDo) {
  for (const DwordChainCase& each : kDwordChainCases) {
    SCOPED_TRACE(each.name);
    Program p;
    SCIlSymbol* const memory = p.build.Symbol(RegType::Global, 0);
    std::vector<SCInst*> stores;
    for (u32 n = 0; n < each.stores.size(); ++n) {
      const ArrayStore& store = each.stores[n];
      SCInst* const write = p.build.NewInst(StoreArray, {memory, store.channels},
                                            {{p.Input(i32(n % 4)), store.selectors}, IntLiteral(u32(store.index))});
      write->AppendSrc(memory);
      write->Memory().dwordUnits = true;
      p.build.Append(write);
      stores.push_back(write);
    }
    p.Emit(LoadArray, p.R(30), {memory, IntLiteral(16)})->Memory().dwordUnits = true;
    p.Emit(IAdd, p.R(31), {{p.R(30), Swizzle::Replicate(each.loadChannel)}, IntLiteral(1)});
    p.Output(p.R(31));
    ASSERT_TRUE(RunToSsa(p));
    EXPECT_TRUE(KeepsResults(p.unit, [&] {
      ASSERT_EQ(p.compiler->Try([&] { ShortenMemoryChains(p.unit); }), SCError::None);
      ASSERT_EQ(VerifyUnit(p.unit), "");
    }));
    EXPECT_EQ(p.Count(StoreArray), each.storesLeft) << PrintUnit(p.unit);
    EXPECT_EQ(LastLoad(p)->GetSrcDef(1), stores[each.stateRead]) << PrintUnit(p.unit);
  }
}

// Two writes of LDS to one address leave the later; one to another address keeps them apart unless both are known.
TEST(ShortenMemoryChains, DropsOverwrittenLdsWrites) {
  struct Case {
    bool knownBetween;
    u32 writesLeft;
  };
  for (const Case each : {Case{true, 2}, Case{false, 3}}) {
    Program p;
    SCIlSymbol* const lds = p.build.Symbol(RegType::Lds);
    p.Emit(And, {p.R(10), kChannelsX}, {{p.Input(4), kXXXX}, IntLiteral(16)});
    const SCIlSource between = each.knownBetween ? SCIlSource(IntLiteral(32)) : SCIlSource(p.R(10), kXXXX);
    FollowingStore(p, LdsWrite, lds, {IntLiteral(16), {p.Input(0), kXXXX}});
    FollowingStore(p, LdsWrite, lds, {between, {p.Input(1), kXXXX}});
    FollowingStore(p, LdsWrite, lds, {IntLiteral(16), {p.Input(2), kXXXX}});
    p.Output(p.build.ComputeScalar(LdsRead, {IntLiteral(16), lds}));
    p.Output(p.build.ComputeScalar(LdsRead, {IntLiteral(32), lds}));
    ASSERT_TRUE(RunToSsa(p));
    EXPECT_TRUE(KeepsResults(p.unit, [&] {
      ASSERT_EQ(p.compiler->Try([&] { ShortenMemoryChains(p.unit); }), SCError::None);
      ASSERT_EQ(VerifyUnit(p.unit), "");
    }));
    EXPECT_EQ(p.Count(LdsWrite), each.writesLeft) << PrintUnit(p.unit);
  }
}

}  // namespace
}  // namespace qor::sc
