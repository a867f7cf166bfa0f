// The data-share accesses of generations 5 and 6: partial writes of one location become one write, equal reads one
// read, and reads are marked where their address is uniform or strides oddly from lane to lane.
#include <gtest/gtest.h>

#include "compiler/grouped/target/classic_target.h"
#include "compiler/ir/inst.h"
#include "compiler/ir/printer.h"
#include "tests/compiler/grouped/middle_block_bench.h"

namespace qor::sc {
namespace {

struct Bench : MiddleBlockBench {
  explicit Bench(u32 generation = 6) : MiddleBlockBench(generation, SCStage::Compute, /*keepsUses=*/true) {}

  // Writes `channels` of location `offset` from `value`, keeping the rest of `kept`.
  SCInst* Write(u32 offset, ChannelSet channels, SCInst* value, SCInst* kept) {
    SCInst* const write = Op(IrOp::ShareWrite, channels, {value});
    write->SetOperandReg(0, RegType::Lds, 0);
    write->AddExtraSrc(kept);
    write->SetSwizzle(2, Swizzle::IdentityOn(~channels));
    write->Share().dwordOffset = offset;
    return write;
  }
  SCInst* Read(ChannelSet channels, SCInst* memory, SCInst* address, Swizzle swizzle = kXXXX) {
    SCInst* const read = Op(IrOp::ShareRead, channels, {memory, address});
    read->SetSwizzle(2, swizzle);
    return read;
  }
  SCInst* Use(SCInst* value) { return Op(IrOp::FAdd, kAllChannels, {value, value}); }
  void Sink() {
    ASSERT_EQ(compiler->Try([&] { compiler->ClassicTarget().SinkCopies(unit()); }), SCError::None)
        << compiler->LastFailure();
  }
};

// x, then y of one location, read: one write of x and y, whose value a move gathers with y from the later value and
// x kept from the earlier one. Only generations 5 and 6 merge; another location, or a write that something else reads
// too, stays.
TEST(ShareMerging, PartialWritesOfOneLocationBecomeOneWrite) {
  struct Case {
    const char* what;
    u32 generation;
    u32 secondOffset;
    bool firstReadElsewhere;
    bool merges;
  };
  const Case cases[] = {
      {"generation 6", 6, 5, false, true},
      {"generation 5", 5, 5, false, true},
      {"generation 4", 4, 5, false, false},
      {"another location", 6, 6, false, false},
      {"the first write read elsewhere", 6, 5, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bench bench(c.generation);
    SCInst* const state = bench.Value();
    SCInst* const a = bench.Value();
    SCInst* const b = bench.Value();
    SCInst* const first = bench.Write(5, kChannelsX, a, state);
    first->SetSwizzle(1, kZZZZ);
    if (c.firstReadElsewhere) bench.Use(bench.Read(kChannelsX, first, bench.IntLiteral(0)));
    SCInst* const second = bench.Write(c.secondOffset, ChannelSet::Of(kY), b, first);
    second->SetSwizzle(1, kWWWW);
    bench.Use(bench.Read(kChannelsXY, second, bench.IntLiteral(0)));
    bench.Sink();

    EXPECT_EQ(!first->IsLive(), c.merges) << PrintUnit(bench.unit());
    if (!c.merges) {
      EXPECT_EQ(second->GetSrcDef(2), first);
      EXPECT_EQ(second->WrittenChannels(), ChannelSet::Of(kY));
      continue;
    }
    EXPECT_EQ(second->WrittenChannels(), kChannelsXY);
    EXPECT_EQ(second->GetSrcDef(2), state);
    EXPECT_EQ(second->GetSwizzle(1), Swizzle::IdentityOn(kChannelsXY));
    const SCInst* const gather = second->GetSrcDef(1);
    ASSERT_TRUE(gather && gather->Is(IrOp::Mov));
    EXPECT_EQ(gather->Next(), second);
    EXPECT_EQ(gather->WrittenChannels(), ChannelSet::Of(kY));
    EXPECT_EQ(gather->GetSrcDef(1), b);
    EXPECT_EQ(gather->GetSwizzle(1), kWWWW);
    const SCInst* const earlier = gather->GetExtraSrcDef();
    ASSERT_TRUE(earlier && earlier->Is(IrOp::Mov));
    EXPECT_EQ(earlier->GetSrcDef(1), a);
    EXPECT_EQ(earlier->GetSwizzle(1), kZZZZ);
    EXPECT_EQ(earlier->WrittenChannels(), kChannelsX);
    EXPECT_EQ(gather->GetSwizzle(gather->numSrcs), Swizzle::IdentityOn(kChannelsX));
  }
}

// Two reads of one memory at one address, whose swizzles agree in the two address channels, become the earlier one,
// which writes the channels of both and which the later one's readers read.
TEST(ShareMerging, ReadsOfOneAddressBecomeOne) {
  for (const auto& [laterSwizzle, merges] :
       {std::pair{Swizzle(kX, kY, kW, kW), true}, {Swizzle(kX, kZ, kZ, kW), false}}) {
    SCOPED_TRACE(merges);
    Bench bench;
    SCInst* const memory = bench.Value();
    SCInst* const address = bench.Value();
    SCInst* const earlier = bench.Read(kChannelsX, memory, address, Swizzle(kX, kY, kZ, kW));
    bench.Use(earlier);
    SCInst* const later = bench.Read(ChannelSet::Of(kZ), memory, address, laterSwizzle);
    later->Share().oddStride = true;
    SCInst* const reader = bench.Use(later);
    bench.Sink();

    EXPECT_EQ(!later->IsLive(), merges) << PrintUnit(bench.unit());
    EXPECT_EQ(reader->GetSrcDef(1), merges ? earlier : later);
    EXPECT_EQ(earlier->WrittenChannels(), merges ? ChannelSet::Of(kX, kZ) : kChannelsX);
    EXPECT_EQ(earlier->Share().oddStride, merges);
  }
}

TEST(ShareMerging, FollowsAChannelThroughMovesAndKeptValues) {
  Bench bench;
  SCInst* const value = bench.Value();
  SCInst* const move = bench.Op(IrOp::Mov, kAllChannels, {value});
  move->SetSwizzle(1, Swizzle(kW, kZ, kY, kX));
  // Writes x only: y comes from the move.
  SCInst* const partial = bench.Op(IrOp::IAdd, kChannelsX, {value, value});
  partial->AddExtraSrc(move);
  partial->SetSwizzle(partial->numSrcs, Swizzle::IdentityOn(~kChannelsX));
  SCInst* const converted = bench.Op(IrOp::FToI, kAllChannels, {value});
  converted->SetSwizzle(1, kYYYY);
  SCInst* const mixed = bench.Op(IrOp::FToI, kAllChannels, {value});
  mixed->SetSwizzle(1, Swizzle(kX, kY, kX, kX));

  struct Case {
    const char* what;
    SCInst* from;
    u32 component;
    SCInst* def;
    u32 ends;
  };
  const Case cases[] = {
      {"through a move", move, kY, value, kZ},
      {"a channel that a partial write keeps", partial, kY, value, kZ},
      {"a channel that it writes", partial, kX, partial, kX},
      {"a conversion of one channel", converted, kZ, value, kY},
      {"a conversion of mixed channels", mixed, kX, nullptr, 0},
      {"no channel", value, Swizzle::kUnused, nullptr, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    u32 component = c.component;
    EXPECT_EQ(SCTargetClassic::FollowComponentDef(c.from, component), c.def);
    if (c.def) {
      EXPECT_EQ(component, c.ends);
    }
  }
}

// Literals and constant loads are uniform, and plain integer operations of uniform values; a value met again while
// it is examined is not.
TEST(ShareMerging, AUniformSourceIsBuiltOfLiteralsByIntegerOperations) {
  Bench bench;
  SCInst* const sum = bench.Op(IrOp::IAdd, kAllChannels, {bench.IntLiteral(1), bench.IntLiteral(2)});
  for (const u32 k : {1u, 2u}) sum->SetSwizzle(k, kXXXX);
  SCInst* const lane = bench.Value();
  SCInst* const varying = bench.Op(IrOp::IAdd, kAllChannels, {sum, lane});
  SCInst* const negated = bench.Op(IrOp::IAdd, kAllChannels, {sum, sum});
  negated->Operand(2).neg = true;
  SCInst* const cyclic = bench.Op(IrOp::IAdd, kAllChannels, {nullptr, sum});
  cyclic->SetSrcDef(1, cyclic);
  SCInst* const floatSum = bench.Op(IrOp::FAdd, kAllChannels, {sum, sum});

  EXPECT_TRUE(SCTargetClassic::IsComponentUniformSource(bench.unit(), sum, kY));
  EXPECT_FALSE(SCTargetClassic::IsComponentUniformSource(bench.unit(), varying, kX));
  EXPECT_FALSE(SCTargetClassic::IsComponentUniformSource(bench.unit(), negated, kX));
  EXPECT_FALSE(SCTargetClassic::IsComponentUniformSource(bench.unit(), cyclic, kX));
  EXPECT_FALSE(SCTargetClassic::IsComponentUniformSource(bench.unit(), floatSum, kX));
  EXPECT_FALSE(SCTargetClassic::IsComponentUniformSource(bench.unit(), sum, Swizzle::kUnused));
}

// address = (u + lane × f1 × f2) & 3, u uniform: the read is marked for an odd product of the factors. A factor read
// through a swizzle of two channels is none, and the walk stops there.
TEST(ShareMerging, AReadStridingOddlyByLaneIsMarked) {
  struct Case {
    const char* what;
    u32 f1, f2;
    bool mixedSwizzle;
    bool marked;
  };
  const Case cases[] = {
      {"3 × 5", 3, 5, false, true},
      {"2 × 3", 2, 3, false, false},
      {"a factor of two channels", 3, 5, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bench bench;
    SCInst* const lane = bench.Value();
    lane->Set(InstFlag::LaneSequential);
    SCInst* const inner = bench.Op(IrOp::IMul, kAllChannels, {lane, bench.IntLiteral(c.f1)});
    inner->SetSwizzle(1, kXXXX);
    inner->SetSwizzle(2, c.mixedSwizzle ? Swizzle(kX, kY, kX, kX) : kXXXX);
    SCInst* const outer = bench.Op(IrOp::IMul, kAllChannels, {bench.IntLiteral(c.f2), inner});
    for (const u32 k : {1u, 2u}) outer->SetSwizzle(k, kXXXX);
    SCInst* const base = bench.IntLiteral(64);
    SCInst* const sum = bench.Op(IrOp::IAdd, kAllChannels, {base, outer});
    sum->SetSwizzle(1, kXXXX);
    SCInst* const address = bench.Op(IrOp::And, kAllChannels, {sum, bench.IntLiteral(3)});
    address->SetSwizzle(2, kXXXX);
    SCInst* const read = bench.Read(kAllChannels, bench.Value(), address);
    read->Share().mayBeUniform = true;
    bench.Use(read);
    bench.Sink();
    EXPECT_EQ(read->Share().oddStride, c.marked) << PrintUnit(bench.unit());
    EXPECT_FALSE(read->Share().uniformAddress);
  }
}

// A read whose maker allows it, at an address of literals, is marked uniform; without that leave, or at a lane's
// address, it is not.
TEST(ShareMerging, AReadAtAUniformAddressIsMarkedWhereItsMakerAllows) {
  for (const auto& [allowed, uniformAddress, marked] :
       {std::tuple{true, true, true}, {false, true, false}, {true, false, false}}) {
    Bench bench;
    SCInst* const address = uniformAddress ? bench.IntLiteral(8) : bench.Value();
    SCInst* const read = bench.Read(kAllChannels, bench.Value(), address);
    read->Share().mayBeUniform = allowed;
    bench.Use(read);
    bench.Sink();
    EXPECT_EQ(read->Share().uniformAddress, marked) << allowed << uniformAddress;
  }
}

}  // namespace
}  // namespace qor::sc
