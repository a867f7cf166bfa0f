// QORIL programs compiled for the earlier generations run on the executor of their images to the exports that their
// middle IR gives on the interpreter, with the same constants, and their images decode word by word; also when a
// register limit forces spills.
#include <map>
#include <tuple>

#include <gtest/gtest.h>

#include "common/grouped/hardware_codes.h"
#include "common/grouped/word_fields.h"
#include "compiler/api/client_state.h"
#include "compiler/cfg/shader_unit.h"
#include "host/grouped/executor.h"
#include "tests/compiler/middle/program_runs.h"
#include "tests/compiler/target/earlier_programs.h"
#include "tests/compiler/target/grouped/decoder.h"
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
// The registers that the waves of a thread group share, which the client states: enough for the program's values, and
// too few, so that they spill.
constexpr u32 kRegisterPool = 64, kSpillingPool = 2;

// These ALUs read and write a denormal as zero, which the interpreter does not model: the constants are normal
// numbers, or zero, so that both compute alike.
Machine WithoutDenormalConstants(Machine machine) {
  constexpr u32 kExponent = 0x7F800000, kLowestExponent = 0x00800000;
  machine.constant = [constant = machine.constant](u32 buffer, u32 dword) {
    const u32 word = constant(buffer, dword);
    return (word & kExponent) == 0 && (word & ~0x80000000u) != 0 ? word | kLowestExponent : word;
  };
  return machine;
}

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

// A NaN is one value, whatever its bits: the interpreter and the executor make theirs apart.
u32 Canonical(u32 word) {
  constexpr u32 kExponent = 0x7F800000, kMantissa = 0x007FFFFF, kQuietNaN = 0x7FC00000;
  return (word & kExponent) == kExponent && (word & kMantissa) != 0 ? kQuietNaN : word;
}

// What a lane exported, in no particular order: the interpreter numbers its exports by instruction, the image by
// export word, and the two need not agree on the order.
std::vector<u32> LaneExports(const exec::RunResult& run, u32 lane) {
  std::vector<u32> words;
  for (const exec::ExportRecord& record : run.exports) {
    for (const u32 channel : SetBits(record.channels)) words.push_back(Canonical(record.lanes[lane][channel]));
  }
  std::sort(words.begin(), words.end());
  return words;
}

std::vector<u32> Sorted(std::vector<u32> words) {
  for (u32& word : words) word = Canonical(word);
  std::sort(words.begin(), words.end());
  return words;
}

// Whether the image writes scratch memory.
bool SpillsToScratch(const exec::ProgramImage& image) {
  for (u32 word = 0; 8 * word < image.controlFlowEnd; ++word) {
    const std::array<u32, 2> dwords{image.dwords[2 * word], image.dwords[2 * word + 1]};
    // The code field holds the word's class with its code.
    const u32 code = grouped::ReadField(dwords, grouped::WordField::CfCode, grouped::Encoding::Gen1To4);
    if (code == u32(grouped::CfCode::StoreArray)) return true;
  }
  return false;
}

// Compiles the flow program with a pool of `pool` registers, decodes its image and runs it for every machine.
void RunToTheExports(u32 pool) {
  const std::vector<u32> program = earlier::FlowProgram();
  for (const u32 generation : kEarlierGenerations) {
    SCOPED_TRACE(testing::Message() << "generation " << generation << ", a pool of " << pool << " registers");
    TestCompiler compiler(generation, SCStage::Vertex);
    compiler.clientState[u32(SCClientStateWord::RegisterPool)] = pool;
    ASSERT_EQ(compiler.RunThrough(program, "BuildExportCollectors"), SCError::None) << compiler->LastFailure();
    std::vector<Machine> machines;
    std::vector<Outcome> expected;
    for (u32 seed = 0; seed < kSeeds; ++seed) {
      machines.push_back(WithoutDenormalConstants(RandomMachine(seed, compiler->Unit())));
      expected.push_back(RunOn(compiler->Unit(), machines.back()));
      ASSERT_EQ(expected.back().refusal, "");
    }

    ASSERT_EQ(compiler.Compile(program), SCResultCode::Ok) << SCDescribeLastFailure(*compiler);
    const u32 registers = compiler.result.statistics.vgprs;
    const std::optional<exec::ProgramImage> image = exec::LocateAreas(generation, compiler.Code(), registers);
    ASSERT_TRUE(image) << "no end mark in the image";
    EXPECT_EQ(SpillsToScratch(*image), pool == kSpillingPool);
    const u32 aluStart = (image->controlFlowEnd + 255) / 256 * 256;
    const grouped::test::DecodedProgram decoded = grouped::test::DecodeImage(
        compiler.Code(), {image->controlFlowEnd / 8, image->aluEnd ? (image->aluEnd - aluStart) / 8 : 0, 0},
        {.encoding = grouped::EncodingOfGeneration(generation), .registerCount = registers, .requireEndMark = true});
    EXPECT_TRUE(decoded.Ok()) << decoded.FaultText();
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

TEST(EarlierImages, RunToTheExportsOfTheirMiddleIr) { RunToTheExports(kRegisterPool); }

TEST(EarlierImages, RunToTheExportsOfTheirMiddleIrWhenRegistersSpill) { RunToTheExports(kSpillingPool); }

// The export words of an image, with their burst counts.
std::vector<u32> ExportBursts(const exec::ProgramImage& image, u32 generation) {
  std::vector<u32> bursts;
  for (u32 word = 0; 8 * word < image.controlFlowEnd; ++word) {
    const std::array<u32, 2> dwords{image.dwords[2 * word], image.dwords[2 * word + 1]};
    const grouped::Encoding encoding = grouped::EncodingOfGeneration(generation);
    const u32 code = grouped::ReadField(dwords, grouped::WordField::CfCode, encoding);
    if (code == u32(grouped::CfCode::Export) || code == u32(grouped::CfCode::FinalExport)) {
      bursts.push_back(grouped::ReadField(dwords, grouped::WordField::MemBurst, encoding));
    }
  }
  return bursts;
}

// Each exported channel of each lane, by where it went.
std::map<std::tuple<exec::ExportKind, u32, u32, u32>, u32> ExportsByPlace(const exec::RunResult& run) {
  std::map<std::tuple<exec::ExportKind, u32, u32, u32>, u32> places;
  for (const exec::ExportRecord& record : run.exports) {
    for (u32 lane = 0; lane < kLanes; ++lane) {
      for (const u32 channel : SetBits(record.channels)) {
        places[{record.kind, record.index, lane, channel}] = Canonical(record.lanes[lane][channel]);
      }
    }
  }
  return places;
}

// Colour exports to consecutive targets with one mask leave in one export of consecutive registers, and every target
// receives what it received from its own export, which is also what the middle IR exports.
TEST(EarlierImages, ColourExportsToConsecutiveTargetsLeaveTogether) {
  const std::vector<u32> program = earlier::ColourProgram();
  for (const u32 generation : kEarlierGenerations) {
    SCOPED_TRACE(testing::Message() << "generation " << generation);
    std::vector<Machine> machines;
    std::vector<Outcome> expected;
    std::map<bool, std::vector<std::map<std::tuple<exec::ExportKind, u32, u32, u32>, u32>>> places;
    for (const bool combine : {false, true}) {
      SCOPED_TRACE(combine ? "combined" : "apart");
      TestCompiler compiler(generation, SCStage::Pixel);
      compiler.clientState[u32(SCClientStateWord::RegisterPool)] = kRegisterPool;
      if (!combine) compiler.Disable(Option::CombineColourExports);
      if (machines.empty()) {
        ASSERT_EQ(compiler.RunThrough(program, "BuildExportCollectors"), SCError::None) << compiler->LastFailure();
        for (u32 seed = 0; seed < kSeeds; ++seed) {
          machines.push_back(WithoutDenormalConstants(RandomMachine(seed, compiler->Unit())));
          expected.push_back(RunOn(compiler->Unit(), machines.back()));
          ASSERT_EQ(expected.back().refusal, "");
        }
      }
      ASSERT_EQ(compiler.Compile(program), SCResultCode::Ok) << SCDescribeLastFailure(*compiler);
      const u32 registers = compiler.result.statistics.vgprs;
      const std::optional<exec::ProgramImage> image = exec::LocateAreas(generation, compiler.Code(), registers);
      ASSERT_TRUE(image) << "no end mark in the image";
      std::vector<u32> bursts = ExportBursts(*image, generation);
      std::sort(bursts.begin(), bursts.end());
      const std::vector<u32> expectedBursts = combine ? std::vector<u32>{0, 2} : std::vector<u32>{0, 0, 0, 0};
      EXPECT_EQ(bursts, expectedBursts);
      const u32 aluStart = (image->controlFlowEnd + 255) / 256 * 256;
      const grouped::test::DecodedProgram decoded = grouped::test::DecodeImage(
          compiler.Code(), {image->controlFlowEnd / 8, image->aluEnd ? (image->aluEnd - aluStart) / 8 : 0, 0},
          {.encoding = grouped::EncodingOfGeneration(generation), .registerCount = registers, .requireEndMark = true});
      EXPECT_TRUE(decoded.Ok()) << decoded.FaultText();
      for (u32 seed = 0; seed < kSeeds; ++seed) {
        const exec::RunResult run = exec::Execute(*image, InputsOf(machines[seed]));
        ASSERT_FALSE(run.refusal) << exec::FaultName(run.refusal->fault) << " at word " << run.refusal->controlWord
                                  << ": " << run.refusal->what;
        for (u32 lane = 0; lane < kLanes; ++lane) {
          EXPECT_EQ(LaneExports(run, lane), Sorted(expected[seed].exports)) << "seed " << seed << ", lane " << lane;
        }
        places[combine].push_back(ExportsByPlace(run));
      }
    }
    EXPECT_EQ(places[true], places[false]);
  }
}

// The stores to global memory that an image makes: each store word's burst count.
std::vector<u32> StoreBursts(const exec::ProgramImage& image, u32 generation) {
  constexpr u32 kReadType = 2;
  std::vector<u32> bursts;
  const grouped::Encoding encoding = grouped::EncodingOfGeneration(generation);
  for (u32 word = 0; 8 * word < image.controlFlowEnd; ++word) {
    const std::array<u32, 2> dwords{image.dwords[2 * word], image.dwords[2 * word + 1]};
    const u32 code = grouped::ReadField(dwords, grouped::WordField::CfCode, encoding);
    const u32 type = grouped::ReadField(dwords, grouped::WordField::MemWriteType, encoding);
    if (code == u32(grouped::CfCode::MemoryG) && (type & kReadType) == 0) {
      bursts.push_back(grouped::ReadField(dwords, grouped::WordField::MemBurst, encoding));
    }
  }
  std::sort(bursts.begin(), bursts.end());
  return bursts;
}

using GlobalMemory = std::map<u32, Interpreter::MemoryElement>;

// What one lane left in global memory.
GlobalMemory LaneMemory(const exec::RunResult& run, u32 lane) {
  GlobalMemory memory;
  for (const auto& [dword, element] : run.globalMemory) {
    for (const u32 channel : SetBits(element.channels)) memory[dword][channel] = element.lanes[lane][channel];
  }
  return memory;
}

// Whole-value stores to consecutive elements leave as stores of consecutive registers, and the two halves of one
// element as one store; every lane's memory is what the middle IR leaves on the interpreter, with the option and
// without it.
TEST(EarlierImages, StoresToConsecutiveElementsLeaveTogether) {
  const std::vector<u32> program = earlier::MemoryProgram();
  for (const u32 generation : kEarlierGenerations) {
    SCOPED_TRACE(testing::Message() << "generation " << generation);
    std::vector<Machine> machines;
    std::vector<Outcome> expected;
    std::vector<GlobalMemory> expectedMemory;
    std::map<bool, std::vector<std::map<u32, exec::MemoryElement>>> memories;
    for (const bool combine : {false, true}) {
      SCOPED_TRACE(combine ? "combined" : "apart");
      TestCompiler compiler(generation, SCStage::Vertex);
      compiler.clientState[u32(SCClientStateWord::RegisterPool)] = kRegisterPool;
      if (!combine) compiler.Disable(Option::CombineMemoryWrites);
      if (machines.empty()) {
        ASSERT_EQ(compiler.RunThrough(program, "BuildExportCollectors"), SCError::None) << compiler->LastFailure();
        for (u32 seed = 0; seed < kSeeds; ++seed) {
          machines.push_back(WithoutDenormalConstants(RandomMachine(seed, compiler->Unit())));
          expected.push_back(RunOn(compiler->Unit(), machines.back()));
          ASSERT_EQ(expected.back().refusal, "");
          Interpreter interpreter(machines.back());
          interpreter.Run(compiler->Unit());
          expectedMemory.push_back(interpreter.GlobalMemory());
          ASSERT_EQ(expectedMemory.back().size(), 7u);
        }
      }
      ASSERT_EQ(compiler.Compile(program), SCResultCode::Ok) << SCDescribeLastFailure(*compiler);
      const u32 registers = compiler.result.statistics.vgprs;
      const std::optional<exec::ProgramImage> image = exec::LocateAreas(generation, compiler.Code(), registers);
      ASSERT_TRUE(image) << "no end mark in the image";
      const std::vector<u32> expectedBursts =
          combine ? std::vector<u32>{2, 3} : std::vector<u32>{0, 0, 0, 0, 0, 0, 0, 0};
      EXPECT_EQ(StoreBursts(*image, generation), expectedBursts);
      const u32 aluStart = (image->controlFlowEnd + 255) / 256 * 256;
      const grouped::test::DecodedProgram decoded = grouped::test::DecodeImage(
          compiler.Code(), {image->controlFlowEnd / 8, image->aluEnd ? (image->aluEnd - aluStart) / 8 : 0, 0},
          {.encoding = grouped::EncodingOfGeneration(generation), .registerCount = registers, .requireEndMark = true});
      EXPECT_TRUE(decoded.Ok()) << decoded.FaultText();
      for (u32 seed = 0; seed < kSeeds; ++seed) {
        const exec::RunResult run = exec::Execute(*image, InputsOf(machines[seed]));
        ASSERT_FALSE(run.refusal) << exec::FaultName(run.refusal->fault) << " at word " << run.refusal->controlWord
                                  << ": " << run.refusal->what;
        for (u32 lane = 0; lane < kLanes; ++lane) {
          EXPECT_EQ(LaneExports(run, lane), Sorted(expected[seed].exports)) << "seed " << seed << ", lane " << lane;
          EXPECT_EQ(LaneMemory(run, lane), expectedMemory[seed]) << "seed " << seed << ", lane " << lane;
        }
        memories[combine].push_back(run.globalMemory);
      }
    }
    ASSERT_EQ(memories[true].size(), memories[false].size());
    for (u32 seed = 0; seed < kSeeds; ++seed) {
      for (u32 lane = 0; lane < kLanes; ++lane) {
        EXPECT_EQ(LaneMemory({.globalMemory = memories[true][seed]}, lane),
                  LaneMemory({.globalMemory = memories[false][seed]}, lane));
      }
    }
  }
}

}  // namespace
}  // namespace qor::sc
