// A source modifier that the sign of its value makes idle is dropped, and one on a constant goes into the literal.
#include "compiler/cfg/binding/binding.h"
#include "tests/compiler/middle/interpreter.h"
#include "tests/compiler/middle/program_fixture.h"

namespace qor::sc {
namespace {

using enum IrOp;

struct Modifiers {
  bool abs;
  bool neg;
};

SCIlSource WithModifiers(SCIlSource source, Modifiers modifiers) {
  source.abs = modifiers.abs;
  source.neg = modifiers.neg;
  return source;
}

bool HasAbsoluteSource(const SCShaderUnit& unit) {
  for (const SCBlock* const block : unit.Blocks()) {
    for (const SCInst* const inst : block->Insts()) {
      for (const u32 k : inst->Srcs()) {
        if (inst->GetSrcAbs(k)) return true;
      }
    }
  }
  return false;
}

// m(v) + y for v = (a >= b) + 1, which is positive, or its negation.
std::pair<bool, bool> Simplify(bool isPositive, Modifiers modifiers) {
  Program program;
  program.compiler->Options().Set(Option::NonIeeeMath);
  program.Emit(FSetGe, {program.R(1), kChannelsX}, {{program.Input(0), kXXXX}, {program.Input(1), kXXXX}});
  program.Emit(FAdd, {program.R(2), kChannelsX}, {{program.R(1), kXXXX}, FloatLiteral(1)});
  SCIlSource v(program.R(2), kXXXX);
  v.neg = !isPositive;
  program.Emit(FMul, {program.R(3), kChannelsX}, {v, FloatLiteral(1)});
  program.Emit(FAdd, {program.R(4), kChannelsX},
               {WithModifiers({program.R(3), kXXXX}, modifiers), {program.Input(5), kXXXX}});
  program.Output(program.R(4), kChannelsX);
  program.EndMain();
  const auto run = [&] {
    std::vector<u32> results;
    for (const float value : {-3.0f, -0.5f, 0.5f, 3.0f}) {
      const auto input = [&](u32 number, u32) { return FloatBits(value * float(number)); };
      results.push_back(Interpreter(input).Run(program.unit)[0]);
    }
    return results;
  };
  const std::vector<u32> before = run();
  BindPartialWrites(program.unit);
  EXPECT_TRUE(program.RunMiddleEnd("BuildSsaAndNumberValues"));
  const std::vector<u32> after = run();
  return {before == after, HasAbsoluteSource(program.unit)};
}

TEST(SourceModifiers, TheSignOfAValueMakesItsAbsoluteValueIdle) {
  struct Case {
    bool isPositive;
    Modifiers read;
    bool keepsAbsolute;
  };
  // |v| == v for v > 0, -|v| == v for v < 0, and |v| == -v for v < 0.
  const Case cases[] = {
      {true, {true, false}, false},
      {true, {true, true}, false},
      {false, {true, true}, false},
      {false, {true, false}, false},
  };
  for (const Case& c : cases) {
    const auto [keepsResults, hasAbsolute] = Simplify(c.isPositive, c.read);
    EXPECT_TRUE(keepsResults) << c.isPositive << c.read.neg;
    EXPECT_EQ(hasAbsolute, c.keepsAbsolute) << c.isPositive << c.read.neg;
  }
}

// |-2| reads 2, whether floats must be exact or not.
TEST(SourceModifiers, ModifiersOfAConstantGoIntoItsLiteral) {
  for (const bool isExact : {false, true}) {
    Program program;
    program.compiler->Options().Set(Option::NonIeeeMath, !isExact);
    const SCIlSource x(program.Input(0), kXXXX);
    program.Emit(FMul, {program.R(1), kChannelsX}, {x, WithModifiers(FloatLiteral(-2.0f), {true, false})});
    program.Output(program.R(1), kChannelsX);
    EXPECT_TRUE(program.RunMiddleEnd("BuildSsaAndNumberValues"));
    const auto input = [](u32, u32) { return FloatBits(3.0f); };
    EXPECT_EQ(Interpreter(input).Run(program.unit)[0], FloatBits(6.0f)) << isExact;
  }
}

// An element index that becomes a literal and lies outside its array of four keeps every array of the attempt in
// memory.
TEST(SourceModifiers, AKnownIndexOutsideItsArrayKeepsTheArraysInMemory) {
  for (const i32 index : {-1, 0, 3, 4, 1000}) {
    Program program;
    program.compiler->Retry().Settings().promoteScratchArrays = true;
    program.unit.arrays.push_back({.size = 4});
    SCIlSymbol* const array = program.build.Symbol(RegType::Array, 0);
    // A store at an index that nothing knows keeps the load.
    program.build.Emit(StoreArray, {array, kAllChannels}, {program.Input(0), {program.Input(1), kXXXX}});
    program.Emit(Mov, program.R(2), {IntLiteral(u32(index))});
    SCInst* const load = program.Emit(LoadArray, program.R(3), {array, {program.R(2), kXXXX}});
    program.Output(program.R(3));
    ASSERT_TRUE(program.RunMiddleEnd("BuildSsaAndNumberValues")) << index;
    ASSERT_TRUE(load->Is(LoadArray) && load->GetSrcLiteral(2, ChannelSet::Of(kX))) << PrintUnit(program.unit);
    EXPECT_EQ(program.compiler->Attempt().promoteScratchArrays, index >= 0 && index < 4) << index;
  }
}

}  // namespace
}  // namespace qor::sc
