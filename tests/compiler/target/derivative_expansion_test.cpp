// Where the hardware's derivatives are not to be used, each written channel of a derivative becomes an exchange
// between the pixels of a quad through one window of shared memory.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compiler/cfg/expansions.h"
#include "compiler/ir/printer.h"
#include "compiler/ir/unit/block.h"
#include "compiler/ir/unit/shader_unit.h"
#include "compiler/target/target.h"
#include "tests/compiler/grouped/earlier_programs.h"
#include "tests/support/il_builder.h"
#include "tests/support/test_compiler.h"

namespace qor::sc {
namespace {

using test::TestCompiler;
using namespace earlier;

// o0 = d/dx v0, o1 = d/dy v0.
std::vector<u32> TwoDerivatives(u32 control = 0) {
  const u32 generic = (il::io::kUsage(il::Usage::Generic) | il::io::kInterpolation(il::Interpolation::Linear)) >>
                      il::InstToken::kOpcode.count;
  test::IlBuilder builder(SCStage::Pixel);
  builder.Add(Opcode::DclInput, {IlOperand(il::RegType::Input, 0, IlDst(0)[1])}, generic);
  builder.Add(Opcode::DclOutput, {Output(0)}, u32(il::Usage::Generic));
  builder.Add(Opcode::DclOutput, {Output(1)}, u32(il::Usage::Generic));
  builder.Add(Opcode::DerivX, {Output(0), Input(0)}, control);
  builder.Add(Opcode::DerivY, {Output(1), Input(0)}, control);
  return builder.Finish();
}

struct Found {
  u32 derivatives = 0;
  u32 exchanges = 0;
};

Found Count(const SCShaderUnit& unit) {
  Found found;
  for (const SCBlock* const block : unit.Blocks()) {
    for (const SCInst* const inst : block->Insts()) {
      if (!inst->IsLive()) continue;
      found.derivatives += inst->Is(IrOp::DerivX, IrOp::DerivY);
      found.exchanges += inst->Is(IrOp::QuadDifference);
    }
  }
  return found;
}

// Two derivatives of four channels each: eight exchanges, in one window of 256 bytes taken at the first; without the
// option the derivatives stay.
TEST(DerivativeExpansion, EachWrittenChannelIsExchangedThroughOneWindow) {
  for (const bool software : {true, false}) {
    SCOPED_TRACE(software ? "software" : "hardware");
    TestCompiler compiler(14, SCStage::Pixel);
    if (software) compiler.Enable(Option::SwGradient);
    ASSERT_EQ(compiler.RunThrough(TwoDerivatives(), "ExpandDerivatives"), SCError::None) << compiler->LastFailure();
    const SCShaderUnit& unit = compiler->Unit();
    const Found found = Count(unit);
    EXPECT_EQ(found.derivatives, software ? 0u : 2u) << PrintUnit(unit);
    EXPECT_EQ(found.exchanges, software ? 8u : 0u) << PrintUnit(unit);
    EXPECT_EQ(unit.compute.ldsBytes, software ? 256u : 0u);
  }
}

// A window that would reach past the shared memory fails the compile.
TEST(DerivativeExpansion, AWindowPastTheSharedMemoryFails) {
  TestCompiler compiler(14, SCStage::Pixel);
  compiler.Enable(Option::SwGradient);
  ASSERT_EQ(compiler.RunThrough(TwoDerivatives(), "InterpolateInputs"), SCError::None) << compiler->LastFailure();
  SCShaderUnit& unit = compiler->Unit();
  unit.compute.ldsBytes = sizeof(u32) * unit.StageTarget().GetLdsLimitDwords() - 100;
  EXPECT_EQ(compiler->Try([&] { ExpandDerivatives(unit); }), SCError::ScratchLimit);
}

// A coarse derivative starts from the quad's first pixel; a fine one from the first of its row (d/dx) or column
// (d/dy).
TEST(DerivativeExpansion, AFineDerivativeStartsFromItsOwnRowOrColumn) {
  for (const bool fine : {false, true}) {
    SCOPED_TRACE(fine ? "fine" : "coarse");
    TestCompiler compiler(14, SCStage::Pixel);
    compiler.Enable(Option::SwGradient);
    const std::vector<u32> program = TwoDerivatives(fine ? il::alu::kFineDerivative : 0);
    ASSERT_EQ(compiler.RunThrough(program, "ExpandDerivatives"), SCError::None) << compiler->LastFailure();
    const std::string printed = PrintUnit(compiler->Unit());
    const std::vector<std::string> masks =
        fine ? std::vector<std::string>{"{0xFFFFFFF8}", "{0xFFFFFFF4}"} : std::vector<std::string>{"{0xFFFFFFF0}"};
    for (const std::string& mask : masks) {
      EXPECT_NE(printed.find(mask), std::string::npos) << mask << printed;
    }
    EXPECT_EQ(printed.find("{0xFFFFFFF0}") != std::string::npos, !fine) << printed;
  }
}

}  // namespace
}  // namespace qor::sc
