// Reads through an index register whose value turns out to be a constant read the register that it names.
#include "tests/compiler/middle/interpreter.h"
#include "tests/compiler/middle/program_fixture.h"

namespace qor::sc {
namespace {

using enum IrOp;

constexpr u32 kIndexBase = 3;
constexpr i32 kFirstListed = 4, kLastListed = 7;

// A pixel input that an index reaches, read into the output; the inputs 4 to 7 are listed, the access's base is 3.
// The unknown index is register 0.
struct IndexedRead {
  IndexedRead(const std::function<SCIlSource(Program&)>& index, SecondaryResultPayload form,
              Swizzle entrySwizzle = Swizzle::Identity()) {
    SCIlTranslationContext& build = program.build;
    SCIlSymbol* const list = build.Symbol(RegType::InputList, 0);
    // As the binding of indexed inputs leaves them: each keeps its register, which the index names.
    for (i32 number = kFirstListed; number <= kLastListed; ++number) {
      SCIlSymbol* const input = build.Symbol(RegType::StageIo, number);
      input->hwReg = number;
      input->hasFixedRegister = true;
      build.Emit(PixelInput, input, {})->Io().index = u32(number);
    }
    SCInst* const inputs = build.Emit(InputList, list, {});
    for (i32 number = kFirstListed; number <= kLastListed; ++number) {
      inputs->AppendSrc(build.Symbol(RegType::StageIo, number));
      inputs->SetSwizzle(inputs->numSrcs, entrySwizzle);
    }
    SCIlSymbol* const access = build.Symbol(RegType::InputIndexed, 1);
    SCInst* const declaration = build.Emit(SecondaryResult, access, {index(program), list});
    declaration->SecondaryResult() = form;
    declaration->indexBase = kIndexBase;
    program.Emit(Mov, program.R(2), {access});
    program.Output(program.R(2));
  }

  // The input that the output reads, when it reads one directly.
  std::optional<u32> ReadInput() const {
    for (const SCBlock* const block : program.unit.Blocks()) {
      for (const SCInst* const inst : block->Insts()) {
        if (!inst->Is(Export)) continue;
        const SCInst* def = inst->GetSrcDef(1);
        while (def && def->Is(Mov) && def->numSrcs == 1) def = def->GetSrcDef(1);
        if (def && def->Is(PixelInput)) return def->Io().index;
      }
    }
    return std::nullopt;
  }

  Program program{SCStage::Pixel};
};

// Each input's channel c holds 16 * register + c.
std::vector<u32> InputValues(u32 number, Swizzle swizzle = Swizzle::Identity()) {
  std::vector<u32> values;
  for (const u32 c : kAllChannels) values.push_back(16 * number + swizzle[c]);
  return values;
}

std::function<SCIlSource(Program&)> Constant(u32 bits) {
  return [bits](Program&) { return SCIlSource(IntLiteral(bits)); };
}

std::vector<u32> RunWithInputs(const SCShaderUnit& unit) {
  return Interpreter([](u32 number, u32 channel) { return 16 * number + channel; }).Run(unit);
}

// A float index goes down, or to the nearest integer where the write rounds it; an integer index is taken as it is.
// An index that names no listed input reads the first one.
TEST(IndexedSourceCases, AConstantIndexNamesItsInput) {
  struct Case {
    const char* name;
    u32 index;
    SecondaryResultPayload form;
    u32 input;
  };
  const Case cases[] = {
      {"2.7 down", FloatBits(2.7f), {}, kIndexBase + 2},
      {"2.7 to the nearest", FloatBits(2.7f), {.roundsIndex = true}, kIndexBase + 3},
      {"2.2 to the nearest", FloatBits(2.2f), {.roundsIndex = true}, kIndexBase + 2},
      {"0.5 to the nearest", FloatBits(0.5f), {.roundsIndex = true}, kIndexBase + 1},
      {"an integer", 4, {.isIntegerIndex = true}, kIndexBase + 4},
      {"an integer's bits, not its float", FloatBits(1.0f), {.isIntegerIndex = true}, kFirstListed},
      {"past the list", 100, {.isIntegerIndex = true}, kFirstListed},
      {"below the list", 0, {.isIntegerIndex = true}, kFirstListed},
      {"-1.5 down", FloatBits(-1.5f), {}, kFirstListed},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    IndexedRead read(Constant(test.index), test.form);
    ASSERT_TRUE(read.program.RunMiddleEnd());
    EXPECT_EQ(read.program.Count(SecondaryResult), 0u) << PrintUnit(read.program.unit);
    EXPECT_EQ(read.ReadInput(), test.input) << PrintUnit(read.program.unit);
    EXPECT_EQ(RunWithInputs(read.program.unit), InputValues(test.input));
  }
}

// The reader's swizzle goes through the one that the list gives its entry.
TEST(IndexedSourceCases, TheEntrysSwizzleIsKept) {
  const Swizzle kEntry = {kW, kZ, kY, kX};
  IndexedRead read(Constant(2), {.isIntegerIndex = true}, kEntry);
  ASSERT_TRUE(read.program.RunMiddleEnd());
  EXPECT_EQ(read.program.Count(SecondaryResult), 0u) << PrintUnit(read.program.unit);
  EXPECT_EQ(RunWithInputs(read.program.unit), InputValues(kIndexBase + 2, kEntry));
}

// An index that is not known, or a unit that has used up its rewrites, keeps the indexed read.
TEST(IndexedSourceCases, AnUnknownIndexOrTheRewriteLimitKeepsTheRead) {
  for (const bool atLimit : {false, true}) {
    SCOPED_TRACE(atLimit ? "at the rewrite limit" : "an unknown index");
    const auto unknown = [](Program& program) { return SCIlSource(program.Input(0), kXXXX); };
    IndexedRead read(atLimit ? Constant(1) : unknown, {.isIntegerIndex = true});
    if (atLimit) read.program.compiler->limits.rewrites = 0;
    ASSERT_TRUE(read.program.RunMiddleEnd());
    EXPECT_EQ(read.program.Count(SecondaryResult), 1u) << PrintUnit(read.program.unit);
    EXPECT_EQ(read.ReadInput(), std::nullopt);
  }
}

}  // namespace
}  // namespace qor::sc
