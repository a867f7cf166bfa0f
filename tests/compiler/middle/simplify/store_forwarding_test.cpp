// A load from an array takes what the stores before it wrote there.
#include "compiler/cfg/binding/binding.h"
#include "compiler/middle/ssa/reaching_defs.h"
#include "tests/compiler/middle/interpreter.h"
#include "tests/compiler/middle/program_fixture.h"

namespace qor::sc {
namespace {

using enum IrOp;

struct Store {
  ChannelSet channels;
  u32 element;
  u32 input;  // The input register whose value is stored.
};

// What the load of element 1 gives, run before and after the middle end, and whether a load is left.
std::pair<bool, bool> ForwardInto(ChannelSet loaded, const std::vector<Store>& stores) {
  Program program;
  // Memory that nothing wrote reads as zero in the interpreter; so does a temporary here.
  program.compiler->Options().Set(Option::UndefinedIsZero, true);
  SCIlSymbol* const array = program.build.Symbol(RegType::Array, 0);
  for (const Store& store : stores) {
    program.build.Emit(StoreArray, {array, store.channels},
                       {program.Input(i32(store.input)), IntLiteral(store.element)});
  }
  program.Emit(LoadArray, {program.R(9), loaded}, {array, IntLiteral(1)});
  program.Output(program.R(9), loaded);
  program.EndMain();
  const auto input = [](u32 number, u32 channel) { return 100 * number + channel; };
  const std::vector<u32> before = Interpreter(input).Run(program.unit);
  BindPartialWrites(program.unit);
  EXPECT_TRUE(program.RunMiddleEnd());
  return {Interpreter(input).Run(program.unit) == before, program.Count(LoadArray) != 0};
}

TEST(StoreForwarding, ALoadBecomesTheChannelsOfTheLatestStoresToItsElement) {
  struct Case {
    ChannelSet loaded;
    std::vector<Store> stores;
  };
  const Case cases[] = {
      {kChannelsXY, {{kAllChannels, 1, 0}}},
      // The latest store gives x and y, the one before it z and w.
      {kAllChannels, {{kChannelsZW, 1, 0}, {kChannelsXY, 1, 1}}},
      {kAllChannels, {{kAllChannels, 1, 0}, {kChannelsXY, 1, 1}}},
      // A store to another known element is passed.
      {kAllChannels, {{kAllChannels, 1, 0}, {kAllChannels, 2, 1}}},
      // What no store wrote the element holds from the start.
      {kAllChannels, {}},
      {kAllChannels, {{kAllChannels, 2, 1}}},
      {kAllChannels, {{kChannelsXY, 1, 0}}},
  };
  for (const Case& c : cases) {
    const auto [keepsResults, keepsLoad] = ForwardInto(c.loaded, c.stores);
    EXPECT_TRUE(keepsResults);
    EXPECT_FALSE(keepsLoad);
  }
}

// An element that this thread never wrote holds the value of a temporary that was never written. Another thread of the
// group may have written a data share, so a read of one stays.
TEST(StoreForwarding, ANeverWrittenElementOfAPrivateArrayHoldsTheDefaultValue) {
  for (const bool isDataShare : {false, true}) {
    Program program;
    program.unit.tempDefaults = {DefaultValue::Zero, DefaultValue::One, DefaultValue::Undefined, DefaultValue::One};
    if (isDataShare) {
      program.Output(program.build.ComputeScalar(LdsRead, {IntLiteral(8)}));
    } else {
      program.Emit(LoadArray, program.R(9), {program.build.Symbol(RegType::Array, 0), IntLiteral(1)});
      program.Output(program.R(9));
    }
    ASSERT_TRUE(program.RunMiddleEnd("BuildSsaAndNumberValues")) << isDataShare;
    EXPECT_EQ(program.Count(LdsRead), isDataShare ? 1u : 0u);
    EXPECT_EQ(program.Count(LoadArray), 0u);
    if (isDataShare) continue;

    // The export reads the default's constants, and its undefined value in z.
    const SCInst* value = nullptr;
    for (const SCBlock* const block : program.unit.Blocks()) {
      for (const SCInst* const inst : block->Insts()) {
        if (inst->Is(Export)) value = inst->GetSrcDef(1);
      }
    }
    ASSERT_TRUE(value);
    EXPECT_EQ(value, GetDefaultValueDef(program.unit));
    EXPECT_EQ(value->mask.Computed(), ChannelMask::Of(kX, kY, kW).Computed());
  }
}

}  // namespace
}  // namespace qor::sc
