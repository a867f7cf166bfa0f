// Random structured programs must compute the same before and after the middle end.
#include "tests/compiler/middle/interpreter.h"
#include "tests/compiler/middle/random_program.h"

namespace qor::sc {
namespace {

// Interprets each random program on four input sets before and after the middle end and requires
// equal outputs. The expected results are taken first, because RunMiddleEnd changes the unit in
// place.
TEST(RandomPrograms, KeepTheirResults) {
  constexpr u32 kNumPrograms = 600, kNumInputs = 4;
  for (u32 seed = 0; seed < kNumPrograms; ++seed) {
    // The divisors 2, 3, 5 and 7 share no factor, so 600 seeds cover every combination: seed 35 is
    // a Pixel program with both options cleared.
    Program program(seed % 2 ? SCStage::Pixel : SCStage::Compute, seed % 3 ? 14 : 15);
    if (seed % 5 == 0) program.compiler->Options().Clear(Option::SimplifyValues);
    if (seed % 7 == 0) program.compiler->Options().Clear(Option::SymbolLiveness);
    RandomProgramWriter(program, seed).Run();

    const std::string before = PrintUnit(program.unit);
    std::vector<std::vector<u32>> expected;
    for (u32 input = 0; input < kNumInputs; ++input)
      expected.push_back(Interpreter(SmallInputs(input)).Run(program.unit));
    ASSERT_TRUE(program.RunMiddleEnd()) << "seed " << seed << "\n" << before;
    for (u32 input = 0; input < kNumInputs; ++input) {
      ASSERT_EQ(Interpreter(SmallInputs(input)).Run(program.unit), expected[input])
          << "seed " << seed << "\n"
          << before << PrintUnit(program.unit);
    }
  }
}

}  // namespace
}  // namespace qor::sc
