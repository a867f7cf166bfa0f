// QORIL programs compiled for the earlier generations run on the executor of their images to the exports that their
// middle IR gives on the interpreter, with the same constants; also when a register limit forces spills.
#include <gtest/gtest.h>

#include "compiler/api/client_state.h"
#include "compiler/cfg/shader_unit.h"
#include "host/grouped/executor.h"
#include "tests/compiler/middle/program_runs.h"
#include "tests/compiler/target/earlier_programs.h"
#include "tests/support/test_compiler.h"

namespace qor::sc {
namespace {

using test::TestCompiler;
namespace exec = grouped::exec;

constexpr u32 kEarlierGenerations[] = {1, 6};
constexpr u32 kSeeds = 8;
constexpr u32 kLanes = 16;
constexpr u32 kBuffers = 4;
constexpr u32 kBufferDwords = 1024;
constexpr u32 kLoopTrips = 255;
// Registers withheld from the 128 of a thread: what is left is too few for the program's values.
constexpr u32 kNoLimit = 0, kSpillingLimit = 122;
// The registers that the waves of a thread group share, which the client states.
constexpr u32 kRegisterPool = 64;

// The machine's constants, as constant buffers of the executor; every loop may run as long as the program needs.
exec::WaveInputs InputsOf(const Machine& machine) {
  exec::WaveInputs inputs;
  inputs.lanes = kLanes;
  inputs.registers = [&machine](u32, u32 reg, u32 channel) { return machine.registerInput(reg, channel); };
  for (u32 buffer = 0; buffer < kBuffers; ++buffer) {
    for (u32 dword = 0; dword < kBufferDwords; ++dword) {
      inputs.constantBuffers[buffer].push_back(machine.constant(buffer, dword));
    }
  }
  for (exec::LoopConstant& loop : inputs.loops) loop.count = kLoopTrips;
  return inputs;
}

// What a lane exported, in no particular order: the interpreter numbers its exports by instruction, the image by
// export word, and the two need not agree on the order.
std::vector<u32> LaneExports(const exec::RunResult& run, u32 lane) {
  std::vector<u32> words;
  for (const exec::ExportRecord& record : run.exports) {
    for (const u32 channel : SetBits(record.channels)) words.push_back(record.lanes[lane][channel]);
  }
  std::sort(words.begin(), words.end());
  return words;
}

std::vector<u32> Sorted(std::vector<u32> words) {
  std::sort(words.begin(), words.end());
  return words;
}

// Runs once the code generator of these generations hands back images.
TEST(EarlierImages, DISABLED_RunToTheExportsOfTheirMiddleIr) {
  const std::vector<u32> program = earlier::FlowProgram();
  for (const u32 generation : kEarlierGenerations) {
    for (const u32 reserved : {kNoLimit, kSpillingLimit}) {
      SCOPED_TRACE(testing::Message() << "generation " << generation << ", " << reserved << " registers withheld");
      TestCompiler compiler(generation, SCStage::Vertex);
      compiler.clientState[u32(SCClientStateWord::RegisterPool)] = kRegisterPool;
      compiler.clientState[u32(SCClientStateWord::ReservedRegisters)] = reserved;
      ASSERT_EQ(compiler.RunThrough(program, "BuildExportCollectors"), SCError::None) << compiler->LastFailure();
      std::vector<Machine> machines;
      std::vector<Outcome> expected;
      for (u32 seed = 0; seed < kSeeds; ++seed) {
        machines.push_back(RandomMachine(seed, compiler->Unit()));
        expected.push_back(RunOn(compiler->Unit(), machines.back()));
        ASSERT_EQ(expected.back().refusal, "");
      }

      ASSERT_EQ(compiler.Compile(program), SCResultCode::Ok) << SCDescribeLastFailure(*compiler);
      const u32 registers = compiler.result.statistics.vgprs;
      const std::optional<exec::ProgramImage> image = exec::LocateAreas(generation, compiler.Code(), registers);
      ASSERT_TRUE(image) << "no end mark in the image";
      for (u32 seed = 0; seed < kSeeds; ++seed) {
        const exec::RunResult run = exec::Execute(*image, InputsOf(machines[seed]));
        ASSERT_FALSE(run.refusal) << exec::FaultName(run.refusal->fault) << " at word " << run.refusal->controlWord
                                  << ": " << run.refusal->what;
        for (u32 lane = 0; lane < kLanes; ++lane) {
          EXPECT_EQ(LaneExports(run, lane), Sorted(expected[seed].exports)) << "seed " << seed << ", lane " << lane;
        }
      }
    }
  }
}

}  // namespace
}  // namespace qor::sc
