// Values of one channel spread over the four, their readers following, whatever the program computes.
#include "compiler/middle/channels/channel_passes.h"
#include "tests/compiler/grouped/rewrites/grouped_fixture.h"
#include "tests/compiler/middle/random_program.h"

namespace qor::sc {
namespace {

TEST(ReassignScalarChannels, KeepsTheResultsOfRandomPrograms) {
  u32 moved = 0;
  for (u32 seed = 0; seed < 300; ++seed) {
    for (const bool writesW : {true, false}) {
      Program program(SCStage::Compute, 14);
      RandomProgramWriter(program, seed).Run();
      ASSERT_TRUE(program.RunMiddleEnd());
      const std::string before = PrintUnit(program.unit);
      const auto reassign = [&] {
        const auto run = [&] { ReassignScalarChannels(program.unit, {.scalarUnitWritesW = writesW}); };
        ASSERT_EQ(program.compiler->Try(run), SCError::None);
        ASSERT_EQ(VerifyUnit(program.unit), "");
      };
      ASSERT_TRUE(KeepsResults(program.unit, reassign)) << "seed " << seed;
      moved += PrintUnit(program.unit) != before;
    }
  }
  EXPECT_GT(moved, 0u);
}

class ScalarChannels : public GroupedFixture {};

// Four values of channel x, live together, take four channels; their reader reads each where it went.
TEST_F(ScalarChannels, ValuesLiveTogetherTakeDifferentChannels) {
  SCInst* const input = Input(0);
  std::vector<SCInst*> values;
  for (u32 i = 0; i < kNumChannels; ++i) {
    SCInst* const value = Add(IrOp::IAdd, {input, input});
    value->mask = ChannelMask::Of(kX);
    value->SetSwizzle(1, Swizzle::IdentityOn(kChannelsX));
    value->SetSwizzle(2, Swizzle::Replicate(i).RestrictedTo(kChannelsX));
    values.push_back(value);
  }
  SCInst* const sum = Add(IrOp::IAdd, {values[0], values[1]});
  SCInst* const other = Add(IrOp::IAdd, {values[2], values[3]});
  for (SCInst* const inst : {sum, other}) {
    inst->mask = ChannelMask::Of(kX);
    for (const u32 k : {1u, 2u}) inst->SetSwizzle(k, Swizzle::IdentityOn(kChannelsX));
  }
  Export(sum);
  Export(other);
  const std::vector<u32> expected = Results();
  ReassignScalarChannels(unit);
  EXPECT_EQ(VerifyUnit(unit), "") << PrintUnit(unit);
  ChannelSet used;
  for (const SCInst* const value : values) used |= value->WrittenChannels();
  EXPECT_GT(used.Count(), 1u) << PrintUnit(unit);
  EXPECT_EQ(Results(), expected);
}

// Loads of one channel, live together, spread as values do; each takes the element's channel that it read along, in
// its result swizzle, and its reader reads it where it went.
TEST_F(ScalarChannels, ResourceLoadsMoveWithTheirResultSwizzles) {
  SCInst* const address = Input(0);
  std::vector<SCInst*> loads;
  for (u32 i = 0; i < kNumChannels; ++i) {
    SCInst* const load = Add(IrOp::RawLoad, {address});
    load->mask = ChannelMask::Of(kX);
    load->SetSwizzle(1, Swizzle::IdentityOn(kChannelsX));
    load->SetResultSwizzle(Swizzle::Replicate(i));
    loads.push_back(load);
  }
  std::vector<SCInst*> sums;
  for (const u32 i : {0u, 2u}) {
    SCInst* const sum = Add(IrOp::IAdd, {loads[i], loads[i + 1]});
    sum->mask = ChannelMask::Of(kX);
    for (const u32 k : {1u, 2u}) sum->SetSwizzle(k, Swizzle::IdentityOn(kChannelsX));
    Export(sum);
    sums.push_back(sum);
  }
  ReassignScalarChannels(unit);
  EXPECT_EQ(VerifyUnit(unit), "") << PrintUnit(unit);
  ChannelSet used;
  for (u32 i = 0; i < kNumChannels; ++i) {
    const u32 channel = loads[i]->WrittenChannels().First();
    used.Set(channel);
    EXPECT_EQ(loads[i]->GetResultSwizzle()[channel], i) << PrintUnit(unit);
    EXPECT_EQ(sums[i / 2]->GetSwizzle(1 + i % 2)[sums[i / 2]->WrittenChannels().First()], channel) << PrintUnit(unit);
  }
  EXPECT_GT(used.Count(), 1u) << PrintUnit(unit);
}

// Half-precision operations compute each channel from the same position of their sources, as the others of one channel
// do: a conversion that moves reads its source in its new channel.
TEST_F(ScalarChannels, HalfPrecisionValuesReadTheirSourcesWhereTheyGo) {
  SCInst* const input = Input(0);
  std::vector<SCInst*> halves;
  for (u32 i = 0; i < kNumChannels; ++i) {
    SCInst* const half = Add(IrOp::FToHTowardZero, {input});
    half->mask = ChannelMask::Of(kX);
    half->SetSwizzle(1, Swizzle::Replicate(i).RestrictedTo(kChannelsX));
    halves.push_back(half);
  }
  for (const u32 i : {0u, 2u}) {
    SCInst* const sum = Add(IrOp::IAdd, {halves[i], halves[i + 1]});
    sum->mask = ChannelMask::Of(kX);
    for (const u32 k : {1u, 2u}) sum->SetSwizzle(k, Swizzle::IdentityOn(kChannelsX));
    Export(sum);
  }
  const std::vector<u32> expected = Results();
  ReassignScalarChannels(unit);
  EXPECT_EQ(VerifyUnit(unit), "") << PrintUnit(unit);
  ChannelSet used;
  for (const SCInst* const half : halves) used |= half->WrittenChannels();
  EXPECT_GT(used.Count(), 1u) << PrintUnit(unit);
  EXPECT_EQ(Results(), expected) << PrintUnit(unit);
}

// A value's last reader lowers the live count of its own kind only: four loads fill the four channels, an addition
// that stays in x reads the one in z for the last time, and the next load goes where the turn of the loads says, to
// w, not to the z that only the count of the additions has free.
TEST_F(ScalarChannels, ALastReaderFreesItsChannelOnlyForItsOwnKind) {
  SCInst* const address = Input(0);
  const auto load = [&] {
    SCInst* const inst = Add(IrOp::RawLoad, {address});
    inst->mask = ChannelMask::Of(kX);
    inst->SetSwizzle(1, Swizzle::IdentityOn(kChannelsX));
    return inst;
  };
  std::vector<SCInst*> loads;
  for (u32 i = 0; i < kNumChannels; ++i) loads.push_back(load());
  SCInst* const last = Add(IrOp::IAdd, {loads[1], loads[1]});
  last->mask = ChannelMask::Of(kX);
  for (const u32 k : {1u, 2u}) last->SetSwizzle(k, Swizzle::IdentityOn(kChannelsX));
  Export(last);
  loads.push_back(load());
  for (const auto& [a, b] : {std::pair{0u, 2u}, std::pair{3u, 4u}}) {
    SCInst* const sum = Add(IrOp::IAdd, {loads[a], loads[b]});
    sum->mask = ChannelMask::Of(kX);
    for (const u32 k : {1u, 2u}) sum->SetSwizzle(k, Swizzle::IdentityOn(kChannelsX));
    Export(sum);
  }
  Export(address);
  ReassignScalarChannels(unit);
  ASSERT_EQ(VerifyUnit(unit), "") << PrintUnit(unit);
  ASSERT_EQ(loads[1]->WrittenChannels(), ChannelSet::Of(kZ)) << PrintUnit(unit);
  EXPECT_EQ(loads[4]->WrittenChannels(), ChannelSet::Of(kW)) << PrintUnit(unit);
}

class ScalarUnitChannels : public ScalarChannels, public testing::WithParamInterface<bool> {};

// Values of the scalar unit, live together, spread over x to z where that unit cannot write w, and over all four where
// it can.
TEST_P(ScalarUnitChannels, WithoutWTheScalarUnitsValuesTakeXToZ) {
  const bool writesW = GetParam();
  SCInst* const input = Input(0);
  std::vector<SCInst*> values;
  for (u32 i = 0; i < kNumChannels; ++i) {
    SCInst* const value = Add(IrOp::Exp2, {input});
    value->mask = ChannelMask::Of(kX);
    value->SetSwizzle(1, Swizzle::Replicate(i));
    values.push_back(value);
  }
  for (SCInst* const value : values) Export(value);
  ReassignScalarChannels(unit, {.scalarUnitWritesW = writesW});
  ChannelSet used;
  for (const SCInst* const value : values) used |= value->WrittenChannels();
  EXPECT_EQ(used.Has(kW), writesW) << PrintUnit(unit);
  EXPECT_GT(used.Count(), 2u) << PrintUnit(unit);
}

INSTANTIATE_TEST_SUITE_P(WritesW, ScalarUnitChannels, testing::Bool());

struct PinningReader {
  const char* name;
  IrOp opcode;
  bool streamedOut;  // The target streams out the output that the reader writes.
  bool noStreamOut;  // The write itself is not streamed out.
  bool keepsChannel;
};

class ScalarChannelPinning : public ScalarChannels, public testing::WithParamInterface<PinningReader> {};

// A lone value of channel x moves to the channel that the turn gives first, w, unless an array access, a view's write,
// a ring write or an output that is streamed out reads it: those read their sources where they are. A sample, a kill
// and an output that is not streamed out read through their swizzles, which follow the value.
TEST_P(ScalarChannelPinning, OnlyReadersThatReadInPlaceKeepAValuesChannel) {
  const PinningReader& reader = GetParam();
  SCInst* const input = Input(0);
  SCInst* const value = Add(IrOp::IAdd, {input, input});
  value->mask = ChannelMask::Of(kX);
  for (const u32 k : {1u, 2u}) value->SetSwizzle(k, Swizzle::IdentityOn(kChannelsX));
  SCInst* const user = SCCreateInst(unit, reader.opcode);
  body->AppendInst(user);
  user->SetSrcDef(1, value);
  user->SetSwizzle(1, Swizzle::IdentityOn(kChannelsX));
  user->mask = ChannelMask::Of(kX);
  if (user->IsOutputWrite()) {
    user->Io().index = 3;
    user->Io().noStreamOut = reader.noStreamOut;
  }
  ReassignScalarChannels(unit, {.isStreamedOut = [&](u32 id) { return reader.streamedOut && id == 3; }});
  const u32 channel = reader.keepsChannel ? kX : kW;
  EXPECT_EQ(value->WrittenChannels(), ChannelSet::Of(channel)) << PrintUnit(unit);
  EXPECT_EQ(user->GetSwizzle(1)[kX], channel) << PrintUnit(unit);
}

INSTANTIATE_TEST_SUITE_P(
    Readers, ScalarChannelPinning,
    testing::Values(PinningReader{"ArrayLoad", IrOp::LoadArray, false, false, true},
                    PinningReader{"ArrayStore", IrOp::StoreArray, false, false, true},
                    PinningReader{"ViewStore", IrOp::UavStore, false, false, true},
                    PinningReader{"ViewAtomic", IrOp::UavAtomic, false, false, true},
                    PinningReader{"RingWrite", IrOp::RingWrite, false, false, true},
                    PinningReader{"StreamedOutput", IrOp::Export, true, false, true},
                    PinningReader{"StreamedOutputOfTheOtherForm", IrOp::Export105, true, false, true},
                    PinningReader{"OutputNotStreamed", IrOp::Export, false, false, false},
                    PinningReader{"OutputThatDeclinesStreaming", IrOp::Export, true, true, false},
                    PinningReader{"Sample", IrOp::Sample, false, false, false},
                    PinningReader{"ViewLoad", IrOp::UavLoad, false, false, false},
                    PinningReader{"Kill", IrOp::FKillEq, false, false, false}),
    [](const testing::TestParamInfo<PinningReader>& info) { return std::string(info.param.name); });

class ScalarChannelProducers : public ScalarChannels, public testing::WithParamInterface<IrOp> {};

// What the opcode's descriptor counts as arithmetic moves, whether or not the target computes it in a vector slot.
TEST_P(ScalarChannelProducers, ArithmeticOfTheDescriptorMoves) {
  SCInst* const input = Input(0);
  SCInst* const value = Add(GetParam(), {input});
  value->mask = ChannelMask::Of(kX);
  value->SetSwizzle(1, Swizzle::IdentityOn(kChannelsX));
  SCInst* const user = Add(IrOp::IAdd, {value, value});
  user->mask = ChannelMask::Of(kX);
  for (const u32 k : {1u, 2u}) user->SetSwizzle(k, Swizzle::IdentityOn(kChannelsX));
  ReassignScalarChannels(unit);
  EXPECT_EQ(value->WrittenChannels(), ChannelSet::Of(kW)) << PrintUnit(unit);
  EXPECT_EQ(user->GetSwizzle(1)[user->WrittenChannels().First()], kW) << PrintUnit(unit);
}

INSTANTIATE_TEST_SUITE_P(Opcodes, ScalarChannelProducers, testing::Values(IrOp::Floor, IrOp::ReadFirstLane));

// A value that sets its one channel to zero or one, rather than computing it, keeps that channel and its kind of write.
TEST_F(ScalarChannels, ConstantWritesKeepTheirChannel) {
  SCInst* const input = Input(0);
  std::vector<SCInst*> values;
  for (const ChannelWrite write : {ChannelWrite::Zero, ChannelWrite::One}) {
    SCInst* const value = Add(IrOp::IAdd, {input, input});
    value->mask = ChannelMask(ChannelSet{});
    value->mask.Set(kX, write);
    for (const u32 k : {1u, 2u}) value->SetSwizzle(k, Swizzle::IdentityOn(kChannelsX));
    values.push_back(value);
  }
  SCInst* const sum = Add(IrOp::IAdd, {values[0], values[1]});
  sum->mask = ChannelMask::Of(kX);
  for (const u32 k : {1u, 2u}) sum->SetSwizzle(k, Swizzle::IdentityOn(kChannelsX));
  Export(sum);
  const std::vector<u32> expected = Results();
  const std::vector<ChannelMask> masks = {values[0]->mask, values[1]->mask};
  ReassignScalarChannels(unit);
  EXPECT_EQ(VerifyUnit(unit), "") << PrintUnit(unit);
  for (u32 i = 0; i < values.size(); ++i) EXPECT_EQ(values[i]->mask, masks[i]) << i << PrintUnit(unit);
  EXPECT_EQ(Results(), expected) << PrintUnit(unit);
}

// A view's load that also returns its status lays its result out by that status: it keeps its channel.
TEST_F(ScalarChannels, ALoadThatReturnsItsStatusKeepsItsChannel) {
  SCInst* const address = Input(0);
  SCInst* const load = Add(IrOp::UavLoad, {address});
  load->mask = ChannelMask::Of(kX);
  load->SetSwizzle(1, Swizzle::IdentityOn(kChannelsX));
  load->SetReturnsStatus(true);
  ASSERT_TRUE(load->ReturnsStatus());
  SCInst* const user = Add(IrOp::IAdd, {load, load});
  user->mask = ChannelMask::Of(kX);
  for (const u32 k : {1u, 2u}) user->SetSwizzle(k, Swizzle::IdentityOn(kChannelsX));
  ReassignScalarChannels(unit);
  EXPECT_EQ(load->mask, ChannelMask::Of(kX)) << PrintUnit(unit);
  EXPECT_EQ(user->GetSwizzle(1)[user->WrittenChannels().First()], kX) << PrintUnit(unit);
}

// An array access reads its sources where they are whatever register type they write: a value of the second temporary
// type that it reads keeps its channel.
TEST_F(ScalarChannels, AnArrayAccessPinsValuesOfEveryRegisterType) {
  SCInst* const input = Input(0);
  SCInst* const value = Add(IrOp::IAdd, {input, input});
  value->Dst().regType = RegType::Rt;
  value->mask = ChannelMask::Of(kX);
  for (const u32 k : {1u, 2u}) value->SetSwizzle(k, Swizzle::IdentityOn(kChannelsX));
  ASSERT_TRUE(value->IsFlaggedTypeDst());
  SCInst* const access = SCCreateInst(unit, IrOp::LoadArray);
  body->AppendInst(access);
  access->SetSrcDef(1, value);
  access->SetSwizzle(1, Swizzle::IdentityOn(kChannelsX));
  access->mask = ChannelMask::Of(kX);
  ReassignScalarChannels(unit);
  EXPECT_EQ(value->mask, ChannelMask::Of(kX)) << PrintUnit(unit);
  EXPECT_EQ(access->GetSwizzle(1)[kX], kX) << PrintUnit(unit);
}

// An array access that reads one source of a phi keeps the whole class where it is: the phi and its other source too.
TEST_F(ScalarChannels, AnArrayAccessOfAPhisSourcePinsThePhi) {
  SCInst* const input = Input(0);
  std::vector<SCInst*> values;
  for (u32 i = 0; i < 2; ++i) {
    SCInst* const value = Add(IrOp::Floor, {input});
    value->mask = ChannelMask::Of(kX);
    value->SetSwizzle(1, Swizzle::IdentityOn(kChannelsX));
    values.push_back(value);
  }
  SCInst* const access = SCCreateInst(unit, IrOp::StoreArray);
  body->AppendInst(access);
  access->SetSrcDef(1, values[0]);
  access->SetSwizzle(1, Swizzle::IdentityOn(kChannelsX));
  access->mask = ChannelMask::Of(kX);
  SCInst* const phi = Add(IrOp::Phi, {values[0], values[1]});
  phi->numSrcs = 2;
  phi->mask = ChannelMask::Of(kX);
  for (const u32 k : {1u, 2u}) phi->SetSwizzle(k, Swizzle::IdentityOn(kChannelsX));
  SCInst* const user = Add(IrOp::IAdd, {phi, phi});
  user->mask = ChannelMask::Of(kX);
  for (const u32 k : {1u, 2u}) user->SetSwizzle(k, Swizzle::IdentityOn(kChannelsX));
  ReassignScalarChannels(unit);
  for (const SCInst* const inst : {values[0], values[1], phi}) {
    EXPECT_EQ(inst->mask, ChannelMask::Of(kX)) << PrintUnit(unit);
  }
  EXPECT_EQ(user->GetSwizzle(1)[user->WrittenChannels().First()], kX) << PrintUnit(unit);
}

// A value of two channels stays where it is but counts in both: the value of one channel after it, whose turn gives w
// first, takes the x that is free, its own channel, and it and its reader are left as they are.
TEST_F(ScalarChannels, AWideValueCountsInEachOfItsChannels) {
  SCInst* const input = Input(0);
  SCInst* const wide = Add(IrOp::IAdd, {input, input});
  wide->mask = ChannelMask::Of(kZ, kW);
  SCInst* const value = Add(IrOp::Floor, {input});
  value->mask = ChannelMask::Of(kX);
  value->SetSwizzle(1, Swizzle::IdentityOn(kChannelsX));
  SCInst* const sum = Add(IrOp::IAdd, {wide, value});
  sum->mask = ChannelMask::Of(kX);
  sum->SetSwizzle(1, Swizzle::Replicate(kW).RestrictedTo(kChannelsX));
  sum->SetSwizzle(2, Swizzle::IdentityOn(kChannelsX));
  Export(sum);
  ReassignScalarChannels(unit);
  EXPECT_EQ(wide->mask, ChannelMask::Of(kZ, kW)) << PrintUnit(unit);
  EXPECT_EQ(value->mask, ChannelMask::Of(kX)) << PrintUnit(unit);
  EXPECT_EQ(sum->GetSwizzle(2)[sum->WrittenChannels().First()], kX) << PrintUnit(unit);
}

}  // namespace
}  // namespace qor::sc
