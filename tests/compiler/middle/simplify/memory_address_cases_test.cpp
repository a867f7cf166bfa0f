// A store's element address that is a byte address shifted right is rebuilt from the element index, when it can be.
#include "compiler/cfg/binding/binding.h"
#include "tests/compiler/middle/program_fixture.h"

namespace qor::sc {
namespace {

using enum IrOp;

// The steps from an index below 256 to the byte address.
enum class Bytes { ShiftedPlusOffset, ShiftedOrBits, TimesFactorPlusOffset };

struct Case {
  const char* name;
  Bytes form;
  u32 factor;  // The shift, or the multiplier.
  u32 offset;
  u32 shift;  // The right shift that makes the element address.
  bool isRebuilt;
  u32 multiplies;
  u32 leftShifts;
};

// x = (i & 0xFF); bytes = x << f + o, x << f | o, or x * f + o; a store to the element bytes >> s.
SCInst* StoreThroughByteAddress(Program& program, const Case& c) {
  SCIlTranslationContext& build = program.build;
  const SCIlSource index = build.ComputeScalar(And, {program.Input(0), IntLiteral(0xFF)});
  const IrOp scaling = c.form == Bytes::TimesFactorPlusOffset ? IMul : Shl;
  const IrOp adding = c.form == Bytes::ShiftedOrBits ? Or : IAdd;
  const SCIlSource bytes =
      build.ComputeScalar(adding, {build.ComputeScalar(scaling, {index, IntLiteral(c.factor)}), IntLiteral(c.offset)});
  SCIlSymbol* const address = build.Compute(UShr, kChannelsX, {bytes, IntLiteral(c.shift)});
  return build.Emit(UavStore, build.Symbol(RegType::Uav), {program.R(0), address});
}

TEST(MemoryAddressCases, AByteAddressBecomesAnElementAddressWhenExact) {
  const Case cases[] = {
      {"(x << 2) + 12 >> 2 is x + 3", Bytes::ShiftedPlusOffset, 2, 12, 2, true, 0, 0},
      {"(x << 3) | 4 >> 2 is (x << 1) + 1", Bytes::ShiftedOrBits, 3, 4, 2, true, 0, 1},
      {"(x << 1) | 2 is no sum", Bytes::ShiftedOrBits, 1, 2, 1, false, 0, 1},
      {"an offset of 6 is no whole element of 4", Bytes::ShiftedPlusOffset, 2, 6, 2, false, 0, 1},
      {"x * 6 >> 1 is x * 3", Bytes::TimesFactorPlusOffset, 6, 0, 1, true, 1, 0},
      {"x * 6 >> 2 leaves bits", Bytes::TimesFactorPlusOffset, 6, 0, 2, false, 1, 0},
      {"a shift by 3 is no byte address", Bytes::ShiftedPlusOffset, 3, 8, 3, false, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Program program;
    SCInst* const store = StoreThroughByteAddress(program, c);
    BindPartialWrites(program.unit);
    ASSERT_TRUE(program.RunMiddleEnd());
    EXPECT_EQ(program.Count(UShr), c.isRebuilt ? 0u : 1u) << PrintUnit(program.unit);
    EXPECT_EQ(program.Count(IMul) + program.Count(IMul24), c.multiplies) << PrintUnit(program.unit);
    EXPECT_EQ(program.Count(Shl), c.leftShifts) << PrintUnit(program.unit);
    if (c.isRebuilt && c.offset != 0) {
      EXPECT_EQ(store->GetSrcDef(2)->GetSrcLiteral(2, kChannelsX), IntLiteral(c.offset >> c.shift))
          << PrintUnit(program.unit);
    }
  }
}

// A store to a volume: x of the address is rebuilt from the element index, and y and z are read from the instructions
// that compute them, past the moves between: one move for the two where one instruction computes both, one each
// where two do, each taking what comes before it as its previous value.
TEST(MemoryAddressCases, TheOtherChannelsOfAnAddressAreReadFromWhatComputesThem) {
  for (const bool isOneDefinition : {true, false}) {
    SCOPED_TRACE(isOneDefinition ? "one definition" : "two definitions");
    Program program;
    SCResourceRecord volume;
    volume.dimension = ResourceDimension::Tex3D;
    volume.kind = ResourceKind::Typed;
    program.unit.uavs.push_back(volume);
    SCIlTranslationContext& build = program.build;
    const SCIlSource index = build.ComputeScalar(And, {program.Input(0), IntLiteral(0xFF)});
    const SCIlSource bytes =
        build.ComputeScalar(IAdd, {build.ComputeScalar(Shl, {index, IntLiteral(2)}), IntLiteral(12)});
    program.Emit(UShr, {program.R(7), kChannelsX}, {bytes, IntLiteral(2)});
    if (isOneDefinition) {
      program.Emit(Mov, {program.R(7), ChannelMask::Of(kY, kZ)}, {program.Input(1)});
    } else {
      program.Emit(Mov, {program.R(7), ChannelMask::Of(kY)}, {program.Input(1)});
      program.Emit(Mov, {program.R(7), ChannelMask::Of(kZ)}, {{program.Input(2), kXXXX}});
    }
    SCInst* const store = build.Emit(UavStore, build.Symbol(RegType::Uav), {program.R(0), program.R(7)});
    store->SetResourceSlot(0);
    ASSERT_EQ(store->GetSrcChannelUsage(2), kChannelsXYZ);
    BindPartialWrites(program.unit);
    ASSERT_TRUE(program.RunMiddleEnd());
    EXPECT_EQ(program.Count(UShr), 0u) << PrintUnit(program.unit);

    // From the store back: the moves of z and y, or of both, then x.
    std::vector<const SCInst*> moves;
    const SCInst* part = store->GetSrcDef(2);
    for (; part && part->Is(Mov); part = part->GetExtraSrcDef()) moves.push_back(part);
    ASSERT_EQ(moves.size(), isOneDefinition ? 1u : 2u) << PrintUnit(program.unit);
    EXPECT_EQ(program.Count(Mov), moves.size()) << PrintUnit(program.unit);
    ASSERT_TRUE(part && part->Is(IAdd) && part->WrittenChannels() == ChannelSet::Of(kX)) << PrintUnit(program.unit);
    EXPECT_EQ(part->GetSrcLiteral(2, kChannelsX), IntLiteral(3));
    for (u32 i = 0; i < moves.size(); ++i) {
      const SCInst* const move = moves[i];
      const u32 input = isOneDefinition ? 1 : 2 - i;
      EXPECT_EQ(move->WrittenChannels(),
                isOneDefinition ? ChannelSet::Of(kY, kZ) : ChannelSet::Of(input == 1 ? kY : kZ));
      const SCInst* const source = move->GetSrcDef(1);
      ASSERT_TRUE(source && source->Is(RegisterInput)) << PrintUnit(program.unit);
      EXPECT_EQ(source->RegisterInput().number, input);
    }
  }
}

}  // namespace
}  // namespace qor::sc
