// QORIL programs compiled for the earlier generations run on the executor of their images to the exports that their
// middle IR gives on the interpreter, with the same constants, and their images decode word by word; also when a
// register limit forces spills.
#include <algorithm>
#include <bit>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <set>
#include <span>
#include <tuple>

#include <gtest/gtest.h>

#include "common/grouped/hardware_codes.h"
#include "common/grouped/ring_layout.h"
#include "common/grouped/word_fields.h"
#include "compiler/api/classic_result.h"
#include "compiler/api/client_state.h"
#include "compiler/grouped/emission/code_generator.h"
#include "compiler/grouped/target/classic_target.h"
#include "compiler/ir/inst.h"
#include "compiler/ir/printer.h"
#include "compiler/ir/unit/block_kinds.h"
#include "compiler/ir/unit/shader_unit.h"
#include "compiler/machine/isa/descriptor_fields.h"
#include "driver/formats/format_info.h"
#include "host/grouped/executor.h"
#include "host/jobs/job.h"
#include "tests/compiler/grouped/decoder.h"
#include "tests/compiler/grouped/earlier_programs.h"
#include "tests/compiler/middle/program_runs.h"
#include "tests/support/dxbc_samples.h"
#include "tests/support/test_compiler.h"
#include "tests/support/test_files.h"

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
// As the driver states it for a thread group of one wave.
constexpr u32 kWholeRegisterPool = 128;
// The nested program needs one register more: a phi's incoming copy waits in its register while the other phi's copy
// is put together channel by channel from reloads, one register for the reload and one for the channels kept.
constexpr u32 kNestedSpillingPool = 3;

// These ALUs read and write a denormal as zero, which the interpreter does not model: the constants and the views'
// dwords are normal numbers, or zero, so that both compute alike. A word with no exponent takes that of 1.0, not the
// least one, whose fractions (the turns of a sine's angle) would already be denormals.
u32 WithoutDenormal(u32 word) {
  constexpr u32 kExponent = 0x7F800000, kExponentOfOne = 0x3F800000;
  return (word & kExponent) == 0 && (word & ~0x80000000u) != 0 ? word | kExponentOfOne : word;
}

Machine WithoutDenormals(Machine machine) {
  const auto normal = WithoutDenormal;
  machine.constant = [constant = machine.constant, normal](u32 buffer, u32 dword) {
    return normal(constant(buffer, dword));
  };
  for (auto& [resource, dwords] : machine.resources) std::ranges::transform(dwords, dwords.begin(), normal);
  return machine;
}

// The executor's constant buffers are the machine's first ones, as long as the executor keeps them; a read past them
// gives 0 on both.
Machine WithExecutorConstantBuffers(Machine machine) {
  machine.constant = [constant = machine.constant](u32 buffer, u32 dword) {
    return buffer < kBuffers && dword < kBufferDwords ? constant(buffer, dword) : 0u;
  };
  return machine;
}

// A view's descriptor counts its dwords, as the executor's does, and holds nothing else.
void GiveViewsTheirCounts(Machine& machine) {
  machine.descriptorField = [&machine](i32 resource, DescriptorField field) {
    const auto view = machine.resources.find(resource);
    const bool counted = field.dword == descriptor_field::kBufferRecordCount.dword;
    return counted && view != machine.resources.end() ? u32(view->second.size()) : 0u;
  };
}

// The trip count, the counter's start and its step of each counted loop, by its integer constant: the program defines
// it, and the client gives it.
using LoopCounts = std::map<u32, exec::LoopConstant>;

// A typed view's format: in the format table's terms for the interpreter, and as the executor's descriptor gives it.
struct ViewFormat {
  DxgiFormat format;
  exec::ElementFormat element;
};
using ViewFormats = std::map<i32, ViewFormat>;

// An element of a typed view as the format table unpacks it: fractions and floats as floats, integers as their own
// bits. Past the view's end every channel is 0.
std::array<u32, kNumChannels> UnpackedElement(DxgiFormat format, std::span<const u32> dwords, u32 element) {
  const FormatInfo& info = StaticFormatInfo(format);
  const u32 bytes = info.bitsPerElement / 8;
  const u64 first = u64{element} * bytes;
  if (first + bytes > dwords.size_bytes()) return {};
  std::array<u32, kNumChannels> words{};
  std::memcpy(words.data(), std::as_bytes(dwords).data() + first, bytes);
  std::array<u32, kNumChannels> channels{};
  if (!info.Has(FormatFlag::Integer)) {
    Rgba color{};
    info.Unpack(words.data(), color);
    for (u32 c = 0; c < kNumChannels; ++c) channels[c] = FloatBits(color[c]);
    return channels;
  }
  for (u32 c = 0; c < kNumChannels; ++c) {
    const FormatChannel& channel = info.channels[c];
    if (!channel.IsPresent()) {
      channels[c] = channel.position == FormatChannel::kOne ? 1 : 0;
      continue;
    }
    const u32 code = ExtractBits(words[channel.firstBit / 32], channel.firstBit % 32, channel.width);
    channels[c] = info.Has(FormatFlag::Signed) ? u32(SignExtend(code, channel.width)) : code;
  }
  return channels;
}

// The machine's typed views are its views of those resources, in their formats.
void GiveTypedViews(Machine& machine, const ViewFormats& formats) {
  machine.typedElement = [views = machine.resources, formats](i32 resource, u32 element) {
    const auto view = views.find(resource);
    const auto format = formats.find(resource);
    if (view == views.end() || format == formats.end()) return std::array<u32, kNumChannels>{};
    return UnpackedElement(format->second.format, view->second, element);
  };
}

// The driver's buffer of a dispatch's vectors: the count of groups, then the size of a group, an element of four
// unsigned words each.
exec::Buffer DispatchVectorsBuffer(const DispatchVectors& dispatch) {
  exec::Buffer buffer{.format = exec::ElementFormat{{32, 32, 32, 32}, exec::NumberKind::Uint}};
  for (const std::array<u32, 3>& vector : {dispatch.groupCount, dispatch.groupSize}) {
    buffer.dwords.insert(buffer.dwords.end(), vector.begin(), vector.end());
    buffer.dwords.push_back(0);
  }
  return buffer;
}

// The inputs read the machine where the wave runs, so it must outlive them.
exec::WaveInputs InputsOf(const Machine&&, const LoopCounts&, const ViewFormats& = {}) = delete;

// The machine's constants, as constant buffers of the executor; a counted loop runs its count, every other loop as
// long as the program needs.
exec::WaveInputs InputsOf(const Machine& machine, const LoopCounts& counts, const ViewFormats& formats = {}) {
  exec::WaveInputs inputs;
  inputs.lanes = kLanes;
  inputs.registers = [&machine](u32, u32 reg, u32 channel) { return machine.registerInput(reg, channel); };
  for (u32 buffer = 0; buffer < kBuffers; ++buffer) {
    for (u32 dword = 0; dword < kBufferDwords; ++dword) {
      inputs.constantBuffers[buffer].push_back(machine.constant(buffer, dword));
    }
  }
  for (const auto& [resource, texture] : machine.textures)
    inputs.textures[u32(resource)] = {
        .width = texture.width, .height = texture.height, .slices = texture.slices, .texels = texture.texels};
  for (const auto& [resource, dwords] : machine.resources) {
    const auto stride = machine.viewStrides.find(resource);
    inputs.buffers[u32(resource)] = {dwords, stride == machine.viewStrides.end() ? 0 : stride->second * 4};
  }
  for (const auto& [resource, format] : formats) inputs.buffers[u32(resource)].format = format.element;
  if (machine.dispatch) inputs.buffers[SCTargetBase::kDispatchVectorsBuffer] = DispatchVectorsBuffer(*machine.dispatch);
  for (exec::LoopConstant& loop : inputs.loops) loop.count = kLoopTrips;
  for (const auto& [constant, loop] : counts) inputs.loops.at(constant) = loop;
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

// The random machines of a program's middle IR, and what it does on each of them on the interpreter.
struct Expectations {
  std::vector<Machine> machines;
  std::vector<Outcome> outcomes;
  LoopCounts loopCounts;
  // The declared input that the hardware writes into each of these registers, where the program does not read its
  // inputs from the registers of their own numbers.
  std::map<u32, u32> inputOfRegister;
  // Of each machine that binds typed views.
  std::map<u32, ViewFormats> viewFormats;
  // The machines' textures that their descriptors make cubes.
  std::set<u32> cubes;
};

LoopCounts CountedLoopsOf(const SCShaderUnit& unit) {
  LoopCounts counts;
  for (const SCBlock* const block : unit.Blocks()) {
    const SCLoopHeaderBlock* const header = block->As<SCLoopHeaderBlock>();
    if (!header || !header->control || !header->control->Is(IrOp::LoopControl)) continue;
    const SCInst* const literal = header->control->GetSrcDef(1);
    counts[u32(SCShaderUnit::MapDestRegister(literal))] = {
        .count = u32(header->GetCount()), .start = u32(header->GetStart()), .step = u32(header->GetStep())};
  }
  return counts;
}

// The counted loops of the image, by the integer literals that its compile lists: each loop constant's count, start
// and step. A retry may unroll fewer loops than the run through to the middle IR's last form did, whose loops are
// then not the image's. An endless loop's count, all ones, is left to the bound of the test, as that of a loop
// without a constant.
constexpr u32 kEndlessLoopCount = UINT32_MAX;

LoopCounts LoopCountsOfImage(const TestCompiler& compiler) {
  LoopCounts counts;
  for (const SCLiteralComponentEntry& entry : compiler.result.usage.integerComponents) {
    if (entry.kind != SCLiteralComponentEntry::kInteger) continue;
    exec::LoopConstant& loop = counts[entry.registerId];
    switch (entry.component) {
      case 0: loop.count = entry.value; break;
      case 1: loop.start = entry.value; break;
      case 2: loop.step = entry.value; break;
      default: break;
    }
  }
  std::erase_if(counts, [](const auto& pair) { return pair.second.count == kEndlessLoopCount; });
  return counts;
}

// What a test gives a random machine beyond what it makes up.
using MachineSetUp = std::function<void(Machine& machine, u32 seed)>;

// Runs the program through to its middle IR's last form before allocation and on the interpreter for every machine.
Expectations ExpectationsOf(TestCompiler& compiler, std::span<const u32> program, const MachineSetUp& setUp = {}) {
  Expectations expected;
  if (compiler.RunThrough(program, "BuildExportCollectors") != SCError::None) {
    ADD_FAILURE() << compiler->LastFailure();
    return expected;
  }
  for (u32 seed = 0; seed < kSeeds; ++seed) {
    expected.machines.push_back(WithExecutorConstantBuffers(WithoutDenormals(RandomMachine(seed, compiler->Unit()))));
    if (setUp) setUp(expected.machines.back(), seed);
    expected.outcomes.push_back(RunOn(compiler->Unit(), expected.machines.back()));
    EXPECT_EQ(expected.outcomes.back().refusal, "");
  }
  expected.loopCounts = CountedLoopsOf(compiler->Unit());
  return expected;
}

// The image's words decoded, the areas where its control flow puts them.
grouped::test::DecodedProgram DecodeAreas(std::span<const u32> code, const exec::ProgramImage& image, u32 registers) {
  return grouped::test::DecodeFinishedImage(code, grouped::EncodingOfGeneration(image.generation), registers);
}

std::optional<exec::ProgramImage> ImageOf(std::span<const u32> code, u32 generation, u32 registers) {
  const std::optional<exec::ProgramImage> image = exec::LocateAreas(generation, code, registers);
  if (!image) {
    ADD_FAILURE() << "no end mark in the image";
    return std::nullopt;
  }
  const grouped::test::DecodedProgram decoded = DecodeAreas(code, *image, registers);
  EXPECT_TRUE(decoded.Ok()) << decoded.FaultText();
  return image;
}

// Room for the components of the integer literals that a compile lists.
constexpr u32 kListedIntegerComponents = 256;

// The image of the compiled program.
std::optional<exec::ProgramImage> CompileToImage(TestCompiler& compiler, std::span<const u32> program, u32 generation) {
  compiler.integerComponents.resize(kListedIntegerComponents);
  if (compiler.Compile(program) != SCResultCode::Ok) {
    ADD_FAILURE() << SCDescribeLastFailure(*compiler);
    return std::nullopt;
  }
  return ImageOf(compiler.Code(), generation, compiler.result.statistics.vgprs);
}

// The fetches of these generations read the immediate constants through resource 143: the executor's buffer 15.
constexpr u32 kImmediateConstantsBuffer = 143 - 128;

// The data that the compile embeds beside the image, which the client binds as the immediate constants' buffer.
std::vector<u32> EmbeddedData(const TestCompiler& compiler) {
  const auto* const data = static_cast<const u32*>(compiler.data.address);
  return data ? std::vector<u32>(data, data + compiler.data.size / sizeof(u32)) : std::vector<u32>{};
}

// The constant buffers that the client binds besides the machine's, by the executor's number.
using BoundBuffers = std::map<u32, std::vector<u32>>;

// Runs the image on a machine; every lane exports what the middle IR exports there.
std::optional<exec::RunResult> RunToTheExportsOf(const exec::ProgramImage& image, const Expectations& expected,
                                                 u32 seed, const BoundBuffers& bound = {}) {
  const Machine& machine = expected.machines[seed];
  const auto formats = expected.viewFormats.find(seed);
  exec::WaveInputs inputs =
      InputsOf(machine, expected.loopCounts, formats == expected.viewFormats.end() ? ViewFormats{} : formats->second);
  for (const auto& [buffer, dwords] : bound) inputs.constantBuffers[buffer] = dwords;
  for (const u32 cube : expected.cubes) inputs.textures.at(cube).isCube = true;
  if (!expected.inputOfRegister.empty()) {
    inputs.registers = [&machine, &places = expected.inputOfRegister](u32, u32 reg, u32 channel) {
      const auto input = places.find(reg);
      return machine.registerInput(input == places.end() ? reg : input->second, channel);
    };
  }
  exec::RunResult run = exec::Execute(image, inputs);
  if (run.refusal) {
    ADD_FAILURE() << exec::FaultName(run.refusal->fault) << " at word " << run.refusal->controlWord << ": "
                  << run.refusal->what;
    return std::nullopt;
  }
  // The machine's lanes all read the same values, so a kill takes all of them or none; what a killed lane exports
  // counts for nothing.
  EXPECT_EQ(run.killedLanes, expected.outcomes[seed].killed ? LowMask<u64>(kLanes) : 0) << "seed " << seed;
  for (u32 lane = 0; lane < kLanes; ++lane) {
    if (run.killedLanes >> lane & 1) continue;
    EXPECT_EQ(LaneExports(run, lane), Sorted(expected.outcomes[seed].exports)) << "seed " << seed << ", lane " << lane;
  }
  return run;
}

// What a test reads of an image while its compiler still holds it.
using ImageCheck = std::function<void(const exec::ProgramImage& image, u32 generation)>;

// Compiles a program with a pool of `pool` registers, the options `off` switched off and `on` switched on, decodes its
// image and runs it for every machine, to which `setUp` gives what the test chooses.
void RunToTheExports(const std::vector<u32>& program, u32 pool, std::initializer_list<Option> off = {},
                     const ImageCheck& check = {}, const MachineSetUp& setUp = {},
                     std::initializer_list<Option> on = {}, u32 inlineDepth = 0) {
  for (const u32 generation : kEarlierGenerations) {
    SCOPED_TRACE(testing::Message() << "generation " << generation << ", a pool of " << pool << " registers");
    TestCompiler compiler(generation, SCStage::Vertex);
    compiler.clientState[u32(SCClientStateWord::RegisterPool)] = pool;
    compiler.chip.tuning.inlineDepth = inlineDepth;
    for (const Option option : off) compiler.Disable(option);
    for (const Option option : on) compiler.Enable(option);
    const Expectations expected = ExpectationsOf(compiler, program, setUp);
    const std::optional<exec::ProgramImage> image = CompileToImage(compiler, program, generation);
    ASSERT_TRUE(image);
    EXPECT_EQ(SpillsToScratch(*image), pool < kRegisterPool);
    for (u32 seed = 0; seed < expected.machines.size(); ++seed) RunToTheExportsOf(*image, expected, seed);
    if (check) check(*image, generation);
  }
}

// The plain control-flow words of one code in an image.
u32 CountControlWords(const exec::ProgramImage& image, u32 generation, grouped::CfCode code) {
  u32 count = 0;
  for (u32 word = 0; 8 * word < image.controlFlowEnd; ++word) {
    const std::array<u32, 2> dwords{image.dwords[2 * word], image.dwords[2 * word + 1]};
    // The code field holds the word's class with its code.
    count +=
        grouped::ReadField(dwords, grouped::WordField::CfCode, grouped::EncodingOfGeneration(generation)) == u32(code);
  }
  return count;
}

TEST(EarlierImages, RunToTheExportsOfTheirMiddleIr) { RunToTheExports(earlier::FlowProgram(), kRegisterPool); }

// The channels of these generations stay together until code generation: with vector splitting switched off the
// program's ifs still merge, on the user lists that dead-channel elimination builds, and it computes the same.
TEST(EarlierImages, ProgramsWithoutVectorSplittingRunToTheExportsOfTheirMiddleIr) {
  RunToTheExports(earlier::FlowProgram(), kRegisterPool, {Option::SplitVectors});
}

TEST(EarlierImages, RunToTheExportsOfTheirMiddleIrWhenRegistersSpill) {
  RunToTheExports(earlier::FlowProgram(true), kSpillingPool);
}

// Every channel of a vector operation apart, as a client may ask: the pieces still give the program's exports.
TEST(EarlierImages, ProgramsSplitIntoScalarsRunToTheExportsOfTheirMiddleIr) {
  for (const std::vector<u32>& program : {earlier::FlowProgram(), earlier::NestedFlowProgram()}) {
    RunToTheExports(program, kRegisterPool, {}, {}, {}, {Option::SplitIntoScalars});
  }
}

// Values carried round the loop keep registers of their own through ifs inside ifs, a continue, a break and a
// counted loop in an else arm.
TEST(EarlierImages, NestedIfsAndLoopsRunToTheExportsOfTheirMiddleIr) {
  RunToTheExports(earlier::NestedFlowProgram(), kRegisterPool);
}

// The same under a pool that spills: the sum that the else arm's counted loop carries, which the arm's end merges, is
// stored on both edges out of the loop's header.
TEST(EarlierImages, NestedIfsAndLoopsRunToTheExportsOfTheirMiddleIrWhenRegistersSpill) {
  RunToTheExports(earlier::NestedFlowProgram(), kNestedSpillingPool);
}

// The selects that an if becomes read their values as any instruction does: the values stay live up to them, and the
// result of the if of work made after them takes a register of its own. The selects once kept the phi's marks of a
// declaration: the liveness ended the values that they choose between at their definitions, and the work overwrote
// them; and a select that tests a constant read in its own block was placed after that read but the read before its
// declaration ("a source's definition does not dominate it").
TEST(EarlierImages, ASelectThatAnIfBecameKeepsTheValuesItReadsLiveUpToIt) {
  for (const bool testsAConstant : {false, true}) {
    SCOPED_TRACE(testsAConstant ? "a constant tested" : "a value tested");
    RunToTheExports(earlier::SelectOfEarlierValuesProgram(testsAConstant), kRegisterPool);
  }
}

// A constant read before an if and read only in its arms: once the optimiser is done, each block reads the cache
// through a declaration of its own, which a group of that block can name; and the program runs to the exports of its
// middle IR.
TEST(EarlierImages, AConstantReadInOtherBlocksIsDeclaredInEachOfThem) {
  const std::vector<u32> program = earlier::ConstantReadInBothArmsProgram();
  const auto isCacheRead = [](const SCInst* def) {
    return def && def->Is(IrOp::SecondaryResult) && (def->DstType() == RegType::Kc || def->DstType() == RegType::KcAl);
  };
  for (const u32 generation : kEarlierGenerations) {
    SCOPED_TRACE(testing::Message() << "generation " << generation);
    TestCompiler compiler(generation, SCStage::Vertex);
    ASSERT_EQ(compiler.RunThrough(program, "RunOptimizerPasses"), SCError::None) << compiler->LastFailure();
    const SCShaderUnit& unit = compiler->Unit();
    std::set<const SCBlock*> readingBlocks;
    for (const SCBlock* const block : unit.Blocks()) {
      for (const SCInst* const inst : block->Insts()) {
        if (!inst->IsLive() || inst->IsPhi()) continue;
        for (const u32 k : inst->Srcs()) {
          if (!isCacheRead(inst->GetSrcDef(k))) continue;
          EXPECT_EQ(inst->GetSrcDef(k)->Block(), block) << PrintInst(inst) << " in\n" << PrintUnit(unit);
          readingBlocks.insert(block);
        }
      }
    }
    // The block before the if and both arms.
    EXPECT_EQ(readingBlocks.size(), 3u) << PrintUnit(unit);
  }
  RunToTheExports(program, kRegisterPool);
}

// Single channels of one value written in the arms of nested ifs and loops keep the others, with registers to spare
// and when they spill.
TEST(EarlierImages, NestedChannelWritesRunToTheExportsOfTheirMiddleIr) {
  for (const u32 pool : {kRegisterPool, kSpillingPool}) RunToTheExports(earlier::NestedChannelWritesProgram(), pool);
}
// A clause that reads four constant buffers has an extended word in front, which carries its windows 2 and 3; with a
// no-op beside every word the two still stand together. The no-op once went between them, the image did not decode,
// and the clause read nothing through windows 2 and 3.
TEST(EarlierImages, AClauseOfFourConstantWindowsRunsToTheExportsOfItsMiddleIr) {
  const std::vector<u32> program = earlier::FourBuffersProgram();
  for (const bool noOps : {false, true}) {
    for (const u32 generation : kEarlierGenerations) {
      SCOPED_TRACE(testing::Message() << "generation " << generation << (noOps ? ", a no-op beside every word" : ""));
      TestCompiler compiler(generation, SCStage::Vertex);
      compiler.clientState[u32(SCClientStateWord::RegisterPool)] = kRegisterPool;
      if (noOps) compiler.Enable(Option::SqCfFetchFifoOverflow);
      const Expectations expected = ExpectationsOf(compiler, program);
      const std::optional<exec::ProgramImage> image = CompileToImage(compiler, program, generation);
      ASSERT_TRUE(image);
      u32 extendedWords = 0;
      for (u32 word = 0; 8 * word < image->controlFlowEnd; ++word) {
        const std::array<u32, 2> dwords{image->dwords[2 * word], image->dwords[2 * word + 1]};
        const auto field = [&](grouped::WordField f) {
          return grouped::ReadField(dwords, f, grouped::Encoding::Gen1To4);
        };
        extendedWords += field(grouped::WordField::CfWordClass) >= u32(grouped::CfWordClass::Alu) &&
                         field(grouped::WordField::CfAluCode) == u32(grouped::AluClauseCode::Extended);
      }
      EXPECT_EQ(extendedWords, 1u);
      for (u32 seed = 0; seed < expected.machines.size(); ++seed) RunToTheExportsOf(*image, expected, seed);
    }
  }
}

// Ifs on the client's boolean constants run the arm that the constant chooses: the header's jump passes over the
// then arm where the constant is clear, and the else's over the else arm where it is set. The header's jump once
// took the else's condition, and a set constant ran the else arm, a clear one both.
TEST(EarlierImages, IfsOnBooleanConstantsRunTheArmsThatTheyChoose) {
  const std::vector<u32> program = earlier::BooleanIfsProgram();
  struct Row {
    bool first, second;
    float exported;
  };
  constexpr Row kRows[] = {{true, false, 1.0f}, {true, true, 2.0f}, {false, false, 3.0f}, {false, true, 4.0f}};
  for (const u32 generation : kEarlierGenerations) {
    SCOPED_TRACE(testing::Message() << "generation " << generation);
    TestCompiler compiler(generation, SCStage::Vertex);
    compiler.clientState[u32(SCClientStateWord::RegisterPool)] = kRegisterPool;
    const std::optional<exec::ProgramImage> image = CompileToImage(compiler, program, generation);
    ASSERT_TRUE(image);
    for (const Row& row : kRows) {
      SCOPED_TRACE(testing::Message() << "b0 " << row.first << ", b1 " << row.second);
      const Machine machine{};
      exec::WaveInputs inputs = InputsOf(machine, {});
      inputs.booleans[0] = row.first;
      inputs.booleans[1] = row.second;
      const exec::RunResult run = exec::Execute(*image, inputs);
      ASSERT_FALSE(run.refusal) << run.refusal->what;
      const auto position = std::ranges::find(run.exports, exec::ExportKind::Position, &exec::ExportRecord::kind);
      ASSERT_NE(position, run.exports.end());
      const u32 bits = FloatBits(row.exported);
      for (u32 lane = 0; lane < kLanes; ++lane) EXPECT_EQ(position->lanes[lane], (exec::Vec4{bits, bits, bits, bits}));
    }
  }
}

// A subroutine called inside an if and after it, which the image places after the main program's end mark, and a
// switch, each kept as control flow. These generations inline every call that they may, whatever the options say:
// the wrapper, within the inline depth of 1, is copied to both calls, and the subroutine that it calls, at depth 2,
// stays a subroutine.
TEST(EarlierImages, SubroutinesAfterTheEndRunToTheExportsOfTheirMiddleIr) {
  std::vector<u32> calls, returns;
  RunToTheExports(
      earlier::CallsAndSwitchProgram(), kRegisterPool,
      {Option::InlineCalls, Option::IfConversion, Option::FlattenLaneIfs},
      [&](const exec::ProgramImage& image, u32 generation) {
        calls.push_back(CountControlWords(image, generation, grouped::CfCode::Call));
        returns.push_back(CountControlWords(image, generation, grouped::CfCode::Return));
      },
      {}, {Option::SelectiveInline}, /*inlineDepth=*/1);
  EXPECT_EQ(calls, (std::vector<u32>{2, 2}));
  EXPECT_EQ(returns, (std::vector<u32>{1, 1}));
}

// The remainder and the float-to-unsigned conversion run in the fifth slot.
TEST(EarlierImages, RemaindersAndUnsignedConversionsRunToTheExportsOfTheirMiddleIr) {
  RunToTheExports(earlier::RemaindersAndUnsignedConversionsProgram(), kRegisterPool);
}

// The unsigned quotient runs in the fifth slot; the bit-field operations and the select of bits are three-source words
// that no output modifier scales.
TEST(EarlierImages, QuotientsBitFieldsAndHalvesRunToTheExportsOfTheirMiddleIr) {
  RunToTheExports(earlier::QuotientsFieldsAndHalvesProgram(), kRegisterPool);
}

// The carry, the borrow and the high half of a product run as their middle IR computes them, on constants that reach
// the edges of the unsigned range.
TEST(EarlierImages, CarriesBorrowsAndHighProductsRunToTheExportsOfTheirMiddleIr) {
  RunToTheExports(earlier::CarriesBorrowsAndHighProductsProgram(), kRegisterPool);
}

// A conversion to a double takes the two slots of its channel pair: the even word reads the float, and its partner
// keeps the high half.
// Constant buffer 0 holds `values` from a place that each seed moves `step` dwords on, so that each seed puts other
// values in each channel.
MachineSetUp ConstantsFrom(std::vector<u32> values, u32 step) {
  return [values = std::move(values), step](Machine& machine, u32 seed) {
    machine.constant = [values, seed, step](u32 buffer, u32 dword) {
      return buffer == 0 && dword < kBufferDwords ? values[(dword + step * seed) % values.size()] : 0u;
    };
  };
}

// The halves of each double, the low one first.
std::vector<u32> HalvesOf(std::initializer_list<double> values) {
  std::vector<u32> halves;
  for (const double value : values) {
    const u64 bits = std::bit_cast<u64>(value);
    halves.push_back(u32(bits));
    halves.push_back(u32(bits >> 32));
  }
  return halves;
}

// The integers of doubles and their quotients read both halves over their channel pair and land in every channel,
// as their middle IR computes them: NaNs, infinities, values past either end of both ranges, negative values and
// fractions, denormals, and quotients by zero.
TEST(EarlierImages, DoubleIntegersAndQuotientsRunToTheExportsOfTheirMiddleIr) {
  constexpr double kInfinity = std::numeric_limits<double>::infinity();
  const std::vector<u32> values = HalvesOf({std::numeric_limits<double>::quiet_NaN(),
                                            2.75,
                                            -2.75,
                                            kInfinity,
                                            -kInfinity,
                                            3e9,
                                            -3e9,
                                            2147483647.0,
                                            2147483648.0,
                                            -2147483648.0,
                                            -2147483649.0,
                                            4294967295.0,
                                            4294967296.0,
                                            -1.0,
                                            -0.5,
                                            1e300,
                                            std::numeric_limits<double>::denorm_min(),
                                            -0.0,
                                            0.0,
                                            7.0,
                                            1.0 / 3,
                                            1e-300});
  constexpr u32 kThreeDoubles = 6;
  RunToTheExports(earlier::DoubleIntegersAndQuotientsProgram(), kRegisterPool, {}, {},
                  ConstantsFrom(values, kThreeDoubles));
}

// A mask's width and offset each count modulo 32, so that a width of 32 gives no bits.
TEST(EarlierImages, BitMasksRunToTheExportsOfTheirMiddleIr) {
  RunToTheExports(earlier::BitMasksProgram(), kRegisterPool, {}, {},
                  ConstantsFrom({0, 1, 31, 32, 33, 5, 40, 0xFFFFFFFF, 16, 29, 64, 3}, 3));
}

// The wave size is the one that these chips' target states, and a fence that orders shared memory in a vertex program
// keeps nothing alive of its own: neither is a question for the later generations' target.
TEST(EarlierImages, AFencedProgramOfItsWaveSizeRunsToTheExportsOfItsMiddleIr) {
  RunToTheExports(earlier::FencedProgram(), kRegisterPool);
}

TEST(EarlierImages, DoublesOfFloatsRunToTheExportsOfTheirMiddleIr) {
  RunToTheExports(earlier::DoublesOfFloatsProgram(), kRegisterPool);
}

// Doubles are added, multiplied and moved over channel pairs, the product over all four slots, as their middle IR
// computes them.
TEST(EarlierImages, DoubleArithmeticRunsToTheExportsOfItsMiddleIr) {
  RunToTheExports(earlier::DoubleArithmeticProgram(), kRegisterPool);
}

// Integers become doubles in each word of their pair; the minimum, the maximum, the float of a double and the
// compares read both halves of both operands over their pair, and the compares' masks and the floats land in the
// channels they write, as their middle IR computes them.
TEST(EarlierImages, DoubleConversionsAndComparesRunToTheExportsOfTheirMiddleIr) {
  RunToTheExports(earlier::DoubleConversionsAndComparesProgram(), kRegisterPool);
}

// A read through a range of constant buffers at a known register reads the hardware buffer of that register.
TEST(EarlierImages, ReadsThroughRangesOfConstantBuffersRunToTheExportsOfTheirMiddleIr) {
  RunToTheExports(earlier::RangeReadsProgram(), kRegisterPool);
}

// A constant buffer that the program chooses at run time is read through the index register that its fetches add to
// the buffer they name, at a literal element and at one in a register. Kept in program order, the position export
// shares its group with its collector, which takes no slot and still comes before it.
TEST(EarlierImages, ReadsOfConstantBuffersChosenAtRunTimeRunToTheExportsOfTheirMiddleIr) {
  RunToTheExports(earlier::ChosenBufferReadsProgram(), kRegisterPool);
  RunToTheExports(earlier::ChosenBufferReadsProgram(), kSpillingPool);
  RunToTheExports(earlier::ChosenBufferReadsProgram(), kRegisterPool, {Option::OptimizerPasses});
  RunToTheExports(earlier::ChosenBufferReadsProgram(), kRegisterPool, {Option::Schedule});
}

// The conversion to a half keeps to the largest half and makes denormal halves of the smallest values.
TEST(EarlierImages, FloatsBecomeHalvesRoundedTowardZeroAsTheirMiddleIrHasThem) {
  RunToTheExports(earlier::FloatsToHalvesProgram(), kRegisterPool);
}

// A table of immediate constants leaves the compile as the image's embedded data, which the client binds as the
// buffer that the table's fetches name; read there at computed indices, with registers to spare and when they
// spill, it gives what the middle IR reads in the table. The fetch once had the table copied into a register first,
// which no word can read.
TEST(EarlierImages, ATableOfImmediateConstantsIsReadFromTheEmbeddedData) {
  const std::vector<u32> program = earlier::ImmediateTableProgram();
  const std::vector<u32> table(std::begin(earlier::kImmediateTable), std::end(earlier::kImmediateTable));
  for (const u32 generation : kEarlierGenerations) {
    for (const u32 pool : {kRegisterPool, kSpillingPool}) {
      SCOPED_TRACE(testing::Message() << "generation " << generation << ", a pool of " << pool << " registers");
      TestCompiler compiler(generation, SCStage::Vertex);
      compiler.clientState[u32(SCClientStateWord::RegisterPool)] = pool;
      const Expectations expected = ExpectationsOf(compiler, program);
      const std::optional<exec::ProgramImage> image = CompileToImage(compiler, program, generation);
      ASSERT_TRUE(image);
      EXPECT_EQ(SpillsToScratch(*image), pool < kRegisterPool);
      const std::vector<u32> embedded = EmbeddedData(compiler);
      EXPECT_EQ(embedded, table);
      for (u32 seed = 0; seed < expected.machines.size(); ++seed) {
        RunToTheExportsOf(*image, expected, seed, {{kImmediateConstantsBuffer, embedded}});
      }
    }
  }
}

// The scratch that the result tells the client to give each thread holds the area that every scratch word of the
// image names as its array, four dwords to an element; a program without arrays or spills needs none, and nor does
// one whose arrays live in registers. The result once said nothing of it, and a client sized no scratch for a
// program that spills.
TEST(EarlierImages, TheResultGivesEachThreadTheScratchThatItsWordsName) {
  struct Case {
    const char* name;
    std::vector<u32> program;
    SCStage stage;
    u32 pool;
    bool arraysInRegisters;
    bool scratch;
  };
  const std::vector<u32> localArray =
      QorilOf(test::LoadDxbc(test::TestFile("jobs/scratch_array_in_loops.cs.dxbc")).program);
  const Case cases[] = {
      {"a flow program with registers to spare", earlier::FlowProgram(), SCStage::Vertex, kRegisterPool, true, false},
      {"a flow program that spills", earlier::FlowProgram(true), SCStage::Vertex, kSpillingPool, true, true},
      {"a local array in memory", localArray, SCStage::Compute, kRegisterPool, false, true},
      {"a local array in registers", localArray, SCStage::Compute, kRegisterPool, true, false},
  };
  for (const Case& c : cases) {
    for (const u32 generation : kEarlierGenerations) {
      SCOPED_TRACE(testing::Message() << c.name << ", generation " << generation);
      TestCompiler compiler(generation, c.stage);
      compiler.clientState[u32(SCClientStateWord::RegisterPool)] = c.pool;
      if (!c.arraysInRegisters) compiler.Disable(Option::PromoteScratchArrays);
      const std::optional<exec::ProgramImage> image = CompileToImage(compiler, c.program, generation);
      ASSERT_TRUE(image);
      const grouped::test::DecodedProgram decoded =
          DecodeAreas(compiler.Code(), *image, compiler.result.statistics.vgprs);
      ASSERT_TRUE(decoded.Ok()) << decoded.FaultText();
      std::set<u32> named;
      for (const grouped::test::DecodedCf& word : decoded.cf) {
        if (!word.row || word.row->unit != grouped::CodeUnit::Control) continue;
        const auto code = grouped::CfCode(word.row->code);
        if (code == grouped::CfCode::StoreArray || code == grouped::CfCode::LoadArray) {
          named.insert(kNumChannels * (word.arraySize + 1));
        }
      }
      ASSERT_EQ(named.empty(), !c.scratch);
      EXPECT_EQ(compiler.result.scratchDwords, c.scratch ? *named.begin() : 0u);
      EXPECT_LE(named.size(), 1u) << "one area for all the scratch words";
    }
  }
}

// With the client's words 21 and 22 a colour goes through opcode 176 before its export, and on generations 1 to 4 the
// fifth slot of that group copies the register above all that allocation gave out onto itself. The colour passes
// through unchanged, and the image exports what its middle IR exports.
TEST(EarlierImages, AColourPassedThroughOpcode176CopiesTheReservedRegisterOnTheEarliestGenerations) {
  const std::vector<u32> program = earlier::ColourSumProgram();
  for (const u32 generation : kEarlierGenerations) {
    SCOPED_TRACE(testing::Message() << "generation " << generation);
    TestCompiler compiler(generation, SCStage::Pixel);
    compiler.clientState[u32(SCClientStateWord::RegisterPool)] = kRegisterPool;
    compiler.clientState[u32(SCClientStateWord::Word21)] = 1;
    compiler.clientState[u32(SCClientStateWord::Word22)] = 1;
    const Expectations expected = ExpectationsOf(compiler, program);
    ASSERT_EQ(compiler.Compile(program), SCResultCode::Ok) << SCDescribeLastFailure(*compiler);
    const u32 registers = compiler.result.statistics.vgprs;
    const std::optional<exec::ProgramImage> image = exec::LocateAreas(generation, compiler.Code(), registers);
    ASSERT_TRUE(image) << "no end mark in the image";
    const grouped::test::DecodedProgram decoded = DecodeAreas(compiler.Code(), *image, registers);
    ASSERT_TRUE(decoded.Ok()) << decoded.FaultText();
    u32 passes = 0, copies = 0;
    for (const grouped::test::DecodedCf& clause : decoded.cf) {
      for (const grouped::test::DecodedGroup& group : clause.groups) {
        bool passed = false;
        for (const grouped::test::DecodedAluWord& word : group.words) {
          passed = passed || word.row->middleOpcode == ToUnderlying(IrOp::Op176);
          if (!word.reservedCopy) continue;
          ++copies;
          EXPECT_EQ(word.row->middleOpcode, ToUnderlying(IrOp::Mov));
          EXPECT_EQ(word.dstChannel, 0u);
          EXPECT_EQ(word.sources[0].selector, word.dstReg);
          EXPECT_EQ(word.sources[0].channel, 0u);
          EXPECT_EQ(word.sources[1].selector, u32(grouped::AluSelector::Zero));
          EXPECT_EQ(word.dstReg + 1, registers) << "the register above the others, counted";
          EXPECT_TRUE(passed) << "in the group of opcode 176, after it";
        }
        passes += passed;
      }
    }
    EXPECT_EQ(passes, 1u);
    EXPECT_EQ(copies, generation <= 4 ? 1u : 0u);
    for (u32 seed = 0; seed < expected.machines.size(); ++seed) RunToTheExportsOf(*image, expected, seed);
  }
}

// Without folding into ALU clauses, every push, else, pop and exit is a word of its own. The inner loop runs one trip,
// which the loops unrolled in SSA form would take apart with its if: the loops are kept here.
TEST(EarlierImages, NestedIfsAndLoopsRunWithStackOperationsInWordsOfTheirOwn) {
  using grouped::CfCode;
  using Counts = std::vector<std::pair<u32, u32>>;
  // The push and pop words of each generation's image.
  const auto stackWords = [](std::initializer_list<Option> off) {
    Counts counts;
    RunToTheExports(earlier::NestedFlowProgram(), kRegisterPool, off,
                    [&](const exec::ProgramImage& image, u32 generation) {
                      counts.emplace_back(CountControlWords(image, generation, CfCode::Push),
                                          CountControlWords(image, generation, CfCode::Pop));
                    });
    return counts;
  };
  constexpr Option kLoopsKept = Option::UnrollMachineLoops;
  EXPECT_EQ(stackWords({kLoopsKept}), (Counts{{0, 1}, {0, 1}}));
  EXPECT_EQ(stackWords({kLoopsKept, Option::MinimizeControlFlow}), (Counts{{5, 5}, {5, 5}}));
  EXPECT_EQ(stackWords({kLoopsKept, Option::MinimizeControlFlow, Option::MergePops}), (Counts{{5, 5}, {5, 5}}));
}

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
    Expectations expected;
    std::map<bool, std::vector<std::map<std::tuple<exec::ExportKind, u32, u32, u32>, u32>>> places;
    for (const bool combine : {false, true}) {
      SCOPED_TRACE(combine ? "combined" : "apart");
      TestCompiler compiler(generation, SCStage::Pixel);
      compiler.clientState[u32(SCClientStateWord::RegisterPool)] = kRegisterPool;
      if (!combine) compiler.Disable(Option::CombineColourExports);
      if (expected.machines.empty()) expected = ExpectationsOf(compiler, program);
      const std::optional<exec::ProgramImage> image = CompileToImage(compiler, program, generation);
      ASSERT_TRUE(image);
      std::vector<u32> bursts = ExportBursts(*image, generation);
      std::sort(bursts.begin(), bursts.end());
      const std::vector<u32> expectedBursts = combine ? std::vector<u32>{0, 2} : std::vector<u32>{0, 0, 0, 0};
      EXPECT_EQ(bursts, expectedBursts);
      for (u32 seed = 0; seed < expected.machines.size(); ++seed) {
        const std::optional<exec::RunResult> run = RunToTheExportsOf(*image, expected, seed);
        ASSERT_TRUE(run);
        places[combine].push_back(ExportsByPlace(*run));
      }
    }
    EXPECT_EQ(places[true], places[false]);
  }
}

// A lone colour export, and exports to targets that are not consecutive, each leave alone.
TEST(EarlierImages, ColourExportsLeaveAloneWithoutANextTarget) {
  const struct {
    std::vector<u32> program;
    std::vector<u32> bursts;
  } cases[] = {{earlier::ColourProgramOf({0}), {0}}, {earlier::ColourProgramOf({0, 2}), {0, 0}}};
  for (const u32 generation : kEarlierGenerations) {
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message() << "generation " << generation << ", " << c.bursts.size() << " exports");
      TestCompiler compiler(generation, SCStage::Pixel);
      compiler.clientState[u32(SCClientStateWord::RegisterPool)] = kRegisterPool;
      const std::optional<exec::ProgramImage> image = CompileToImage(compiler, c.program, generation);
      ASSERT_TRUE(image);
      EXPECT_EQ(ExportBursts(*image, generation), c.bursts);
    }
  }
}

// What the interpreter exported, by the output and channel it went to. Only for programs without branches, whose
// exports run in the order in which they stand.
std::map<std::pair<u32, u32>, u32> InterpretedExportsByPlace(const SCShaderUnit& unit, const Outcome& outcome) {
  std::map<std::pair<u32, u32>, u32> places;
  u32 next = 0;
  for (const SCBlock* const block : unit.Blocks()) {
    for (const SCInst* const inst : block->Insts()) {
      if (!inst->IsLive() || !inst->Is(IrOp::Export)) continue;
      for (u32 k = 0; k <= inst->Io().burst; ++k) {
        for (const u32 channel : inst->WrittenChannels())
          places[{inst->Io().index + k, channel}] = outcome.exports.at(next++);
      }
    }
  }
  EXPECT_EQ(next, outcome.exports.size());
  return places;
}

// A time as o0 and o2 of the clock program carry it: the low half in x, the high half in the other channels.
struct ExportedTime {
  u64 time;
  bool halvesAgree;  // Every channel past x carries the same high half.
};

ExportedTime TimeOf(const std::function<u32(u32 channel)>& word) {
  return {u64{word(kY)} << 32 | word(kX), word(kY) == word(kZ) && word(kY) == word(kW)};
}

// The clock that the image reads is one time for every lane of the wave, and the later read reads a later time. The
// middle IR's clock says the same of its reads: its times and the wave's need not be equal, as they count different
// steps, but each read's halves go where its swizzle sends them and the later read is not below the earlier; what the
// program exports besides is equal.
TEST(EarlierImages, ClockReadsWriteOneTimeForTheWaveThatMovesForward) {
  constexpr u32 kFirstRead = 0, kConstant = 1, kSecondRead = 2;
  for (const auto& [generation, clock] : {std::pair{1u, 0u}, std::pair{1u, 1u}, std::pair{6u, 0u}, std::pair{6u, 1u}}) {
    SCOPED_TRACE(testing::Message() << "generation " << generation << ", clock " << clock);
    const std::vector<u32> program = earlier::ClockProgram(clock);
    TestCompiler compiler(generation, SCStage::Pixel);
    compiler.clientState[u32(SCClientStateWord::RegisterPool)] = kRegisterPool;
    const Expectations expected = ExpectationsOf(compiler, program);
    ASSERT_FALSE(expected.outcomes.empty());
    std::vector<std::map<std::pair<u32, u32>, u32>> interpreted;
    for (const Outcome& outcome : expected.outcomes) {
      interpreted.push_back(InterpretedExportsByPlace(compiler->Unit(), outcome));
    }
    const std::optional<exec::ProgramImage> image = CompileToImage(compiler, program, generation);
    ASSERT_TRUE(image);
    for (u32 seed = 0; seed < expected.machines.size(); ++seed) {
      SCOPED_TRACE(testing::Message() << "seed " << seed);
      const exec::RunResult run = exec::Execute(*image, InputsOf(expected.machines[seed], {}));
      ASSERT_FALSE(run.refusal) << run.refusal->what;
      const auto places = ExportsByPlace(run);
      const auto laneTime = [&](u32 target, u32 lane) {
        return TimeOf([&](u32 channel) { return places.at({exec::ExportKind::Pixel, target, lane, channel}); });
      };
      const auto interpretedTime = [&](u32 target) {
        return TimeOf([&](u32 channel) { return interpreted[seed].at({target, channel}); });
      };
      for (u32 lane = 0; lane < kLanes; ++lane) {
        SCOPED_TRACE(testing::Message() << "lane " << lane);
        for (const u32 target : {kFirstRead, kSecondRead}) {
          EXPECT_TRUE(laneTime(target, lane).halvesAgree) << "output " << target;
          EXPECT_EQ(laneTime(target, lane).time, laneTime(target, 0).time) << "output " << target;
        }
        EXPECT_LT(laneTime(kFirstRead, lane).time, laneTime(kSecondRead, lane).time);
        for (const u32 channel : kAllChannels) {
          EXPECT_EQ(places.at({exec::ExportKind::Pixel, kConstant, lane, channel}),
                    Canonical(interpreted[seed].at({kConstant, channel})));
        }
      }
      EXPECT_TRUE(interpretedTime(kFirstRead).halvesAgree && interpretedTime(kSecondRead).halvesAgree);
      EXPECT_LT(interpretedTime(kFirstRead).time, interpretedTime(kSecondRead).time);
    }
  }
}

// The memory words of one code that an image writes with: each word's burst count, in order.
std::vector<u32> WriteBursts(const exec::ProgramImage& image, u32 generation, grouped::CfCode code) {
  constexpr u32 kReadType = 2;
  std::vector<u32> bursts;
  const grouped::Encoding encoding = grouped::EncodingOfGeneration(generation);
  for (u32 word = 0; 8 * word < image.controlFlowEnd; ++word) {
    const std::array<u32, 2> dwords{image.dwords[2 * word], image.dwords[2 * word + 1]};
    const u32 type = grouped::ReadField(dwords, grouped::WordField::MemWriteType, encoding);
    const bool writes =
        grouped::ReadField(dwords, grouped::WordField::MemCompMask, encoding) != 0 &&
        ((type & kReadType) == 0 || grouped::ReadField(dwords, grouped::WordField::MemAcknowledged, encoding) != 0);
    if (grouped::ReadField(dwords, grouped::WordField::CfCode, encoding) == u32(code) && writes) {
      bursts.push_back(grouped::ReadField(dwords, grouped::WordField::MemBurst, encoding));
    }
  }
  std::sort(bursts.begin(), bursts.end());
  return bursts;
}

using MemoryByDword = std::map<u32, Interpreter::MemoryElement>;

// What one lane left in a memory of the executor.
MemoryByDword LaneMemory(const std::map<u32, exec::MemoryElement>& memory, u32 lane) {
  MemoryByDword values;
  for (const auto& [dword, element] : memory) {
    for (const u32 channel : SetBits(element.channels))
      values[dword][channel] = Canonical(element.lanes[lane][channel]);
  }
  return values;
}

MemoryByDword Canonical(MemoryByDword memory) {
  for (auto& [dword, element] : memory) {
    for (std::optional<u32>& value : element) {
      if (value) value = Canonical(*value);
    }
  }
  return memory;
}

// Writes that a combining step joins, and where the image and the interpreter keep what they wrote.
struct CombinedWrites {
  std::vector<u32> program;
  SCStage stage;
  u32 vertexStateMode;
  Option option;
  grouped::CfCode code;
  std::vector<u32> burstsCombined, burstsApart;
  size_t elements;  // that the program writes
  MemoryByDword (Interpreter::*expected)() const;
  std::map<u32, exec::MemoryElement> exec::RunResult::*memory;
};

// With the option the writes leave in the words of the bursts given, without it each alone; every image decodes, and
// every lane's memory and exports are those of the middle IR on the interpreter, both ways.
void LeavesTogether(const CombinedWrites& writes) {
  for (const u32 generation : kEarlierGenerations) {
    SCOPED_TRACE(testing::Message() << "generation " << generation);
    Expectations expected;
    std::vector<MemoryByDword> expectedMemory;
    for (const bool combine : {false, true}) {
      SCOPED_TRACE(combine ? "combined" : "apart");
      TestCompiler compiler(generation, writes.stage);
      compiler.clientState[u32(SCClientStateWord::RegisterPool)] = kRegisterPool;
      compiler.clientState[u32(SCClientStateWord::VertexStateMode)] = writes.vertexStateMode;
      if (!combine) compiler.Disable(writes.option);
      if (expected.machines.empty()) {
        expected = ExpectationsOf(compiler, writes.program);
        for (const Machine& machine : expected.machines) {
          Interpreter interpreter(machine);
          interpreter.Run(compiler->Unit());
          expectedMemory.push_back(Canonical((interpreter.*writes.expected)()));
          ASSERT_EQ(expectedMemory.back().size(), writes.elements);
        }
      }
      const std::optional<exec::ProgramImage> image = CompileToImage(compiler, writes.program, generation);
      ASSERT_TRUE(image);
      EXPECT_EQ(WriteBursts(*image, generation, writes.code), combine ? writes.burstsCombined : writes.burstsApart);
      for (u32 seed = 0; seed < expected.machines.size(); ++seed) {
        const std::optional<exec::RunResult> run = RunToTheExportsOf(*image, expected, seed);
        ASSERT_TRUE(run);
        for (u32 lane = 0; lane < kLanes; ++lane) {
          EXPECT_EQ(LaneMemory((*run).*writes.memory, lane), expectedMemory[seed])
              << "seed " << seed << ", lane " << lane;
        }
      }
    }
  }
}

// Whole-value stores to consecutive elements leave as stores of consecutive registers, and the two halves of one
// element as one store. So do those of a raw view, whose memory words count dwords: each register of a burst goes
// four dwords past the one before, the four that the store it took over wrote.
TEST(EarlierImages, StoresToConsecutiveElementsLeaveTogether) {
  for (const bool raw : {false, true}) {
    SCOPED_TRACE(raw ? "a raw view" : "a structured view");
    LeavesTogether({.program = earlier::MemoryProgram(raw),
                    .stage = SCStage::Vertex,
                    .vertexStateMode = 0,
                    .option = Option::CombineMemoryWrites,
                    .code = grouped::CfCode::MemoryG,
                    .burstsCombined = {2, 3},
                    .burstsApart = {0, 0, 0, 0, 0, 0, 0, 0},
                    .elements = 7,
                    .expected = &Interpreter::GlobalMemory,
                    .memory = &exec::RunResult::globalMemory});
  }
}

// What the middle IR leaves in global memory on each machine.
std::vector<MemoryByDword> MemoryOf(const SCShaderUnit& unit, const Expectations& expected) {
  std::vector<MemoryByDword> memory;
  for (const Machine& machine : expected.machines) {
    Interpreter interpreter(machine);
    interpreter.Run(unit);
    memory.push_back(Canonical(interpreter.GlobalMemory()));
  }
  return memory;
}

void ExpectTheMemoryOf(const exec::RunResult& run, const MemoryByDword& expected, u32 seed) {
  for (u32 lane = 0; lane < kLanes; ++lane) {
    EXPECT_EQ(LaneMemory(run.globalMemory, lane), expected) << "seed " << seed << ", lane " << lane;
  }
}

// Where the option asks for acknowledged writes, on generations 5 and 6, every store to global memory has the high
// type bit and the mark that tells it from a read of its code, and stores what the middle IR stores; on generation 1
// the stores stay plain.
TEST(EarlierImages, AcknowledgedStoresStoreWhatTheirMiddleIrStores) {
  const std::vector<u32> program = earlier::MemoryProgram();
  for (const u32 generation : kEarlierGenerations) {
    SCOPED_TRACE(testing::Message() << "generation " << generation);
    const bool acknowledged = generation >= 5;
    TestCompiler compiler(generation, SCStage::Vertex);
    compiler.clientState[u32(SCClientStateWord::RegisterPool)] = kRegisterPool;
    compiler.Enable(Option::WriteAckWorkaround);
    const Expectations expected = ExpectationsOf(compiler, program);
    const std::vector<MemoryByDword> expectedMemory = MemoryOf(compiler->Unit(), expected);
    const std::optional<exec::ProgramImage> image = CompileToImage(compiler, program, generation);
    ASSERT_TRUE(image);
    const grouped::Encoding encoding = grouped::EncodingOfGeneration(generation);
    u32 stores = 0;
    for (u32 word = 0; 8 * word < image->controlFlowEnd; ++word) {
      const std::array<u32, 2> dwords{image->dwords[2 * word], image->dwords[2 * word + 1]};
      if (grouped::ReadField(dwords, grouped::WordField::CfCode, encoding) != u32(grouped::CfCode::MemoryG)) continue;
      ++stores;
      const u32 type = grouped::ReadField(dwords, grouped::WordField::MemWriteType, encoding);
      EXPECT_EQ(type, acknowledged ? 2u : 0u) << "word " << word;
      EXPECT_EQ(grouped::ReadField(dwords, grouped::WordField::MemAcknowledged, encoding), u32(acknowledged));
    }
    EXPECT_GT(stores, 0u);
    for (u32 seed = 0; seed < expected.machines.size(); ++seed) {
      const std::optional<exec::RunResult> run = RunToTheExportsOf(*image, expected, seed);
      ASSERT_TRUE(run);
      ExpectTheMemoryOf(*run, expectedMemory[seed], seed);
    }
  }
}

// The vertex program compiled with a register pool of each size stores on every machine what its middle IR stores,
// and spills to scratch exactly when the pool is smaller than the one with registers to spare.
void StoresWhatItsMiddleIrStores(std::span<const u32> program, std::initializer_list<u32> pools) {
  for (const u32 generation : kEarlierGenerations) {
    for (const u32 pool : pools) {
      SCOPED_TRACE(testing::Message() << "generation " << generation << ", a pool of " << pool << " registers");
      TestCompiler compiler(generation, SCStage::Vertex);
      compiler.clientState[u32(SCClientStateWord::RegisterPool)] = pool;
      const Expectations expected = ExpectationsOf(compiler, program);
      const std::vector<MemoryByDword> expectedMemory = MemoryOf(compiler->Unit(), expected);
      const std::optional<exec::ProgramImage> image = CompileToImage(compiler, program, generation);
      ASSERT_TRUE(image);
      EXPECT_EQ(SpillsToScratch(*image), pool < kRegisterPool);
      for (u32 seed = 0; seed < expected.machines.size(); ++seed) {
        const std::optional<exec::RunResult> run = RunToTheExportsOf(*image, expected, seed);
        ASSERT_TRUE(run);
        ExpectTheMemoryOf(*run, expectedMemory[seed], seed);
      }
    }
  }
}

// Stores and loads of global memory whose addresses lie in other channels than x store and read, with registers to
// spare and when they spill in a pool of three, the elements that their middle IR does. Their words name the index
// register alone, whose x gives the address; the words once named the address's register, and wrote and read where x
// said.
TEST(EarlierImages, MemoryAddressesBesideChannelXReachTheElementsOfTheirMiddleIr) {
  // In a pool of two the compile runs out of registers, as it did before the addresses were copied.
  constexpr u32 kPoolOfThree = 3;
  StoresWhatItsMiddleIrStores(earlier::AddressesBesideChannelXProgram(), {kRegisterPool, kPoolOfThree});
}

// A raw view's accesses reach the dwords from their addresses on, so one at another address can write a dword that
// another reads or writes. The compute program stores on the executor what its middle IR stores before the optimiser
// has touched an access, and so does the middle IR that the image comes from. A load of y once named the state before
// a store of x to the dword after its address, as if the two could not meet, and was scheduled above that store with
// the load before it that it matched.
TEST(EarlierImages, OverlappingDwordAccessesStoreWhatTheirMiddleIrStoresUnoptimised) {
  const std::vector<u32> program = earlier::OverlappingDwordsProgram();
  for (const u32 generation : kEarlierGenerations) {
    SCOPED_TRACE(testing::Message() << "generation " << generation);
    TestCompiler unoptimised(generation, SCStage::Compute);
    unoptimised.clientState[u32(SCClientStateWord::RegisterPool)] = kRegisterPool;
    unoptimised.Disable(Option::OptimizerPasses);
    const Expectations expected = ExpectationsOf(unoptimised, program);
    const std::vector<MemoryByDword> expectedMemory = MemoryOf(unoptimised->Unit(), expected);
    TestCompiler compiler(generation, SCStage::Compute);
    compiler.clientState[u32(SCClientStateWord::RegisterPool)] = kRegisterPool;
    ASSERT_EQ(compiler.RunThrough(program, "BuildExportCollectors"), SCError::None) << compiler->LastFailure();
    EXPECT_EQ(MemoryOf(compiler->Unit(), expected), expectedMemory);
    const std::optional<exec::ProgramImage> image = CompileToImage(compiler, program, generation);
    ASSERT_TRUE(image);
    for (u32 seed = 0; seed < expected.machines.size(); ++seed) {
      const exec::RunResult run = exec::Execute(*image, InputsOf(expected.machines[seed], expected.loopCounts));
      ASSERT_FALSE(run.refusal) << exec::FaultName(run.refusal->fault) << ": " << run.refusal->what;
      ExpectTheMemoryOf(run, expectedMemory[seed], seed);
    }
  }
}

// A view's address counts bytes, where the memory's index counts elements of four dwords or, for a view that is not
// of such elements, single dwords: each store lands in the dword of its byte (a raw view), or of its element and the
// byte in it (eight dwords each here), and not in the element that its address would count.
TEST(EarlierImages, ViewStoresLandInTheDwordsOfTheirBytes) {
  // Element and channel of each store: bytes 4, 16 and 100; element 1 and byte 4, element 2 and byte 28.
  const std::set<std::pair<u32, u32>> raw = {{0, kY}, {1, kX}, {6, kY}}, structured = {{2, kY}, {5, kW}};
  for (const bool isRaw : {true, false}) {
    SCOPED_TRACE(isRaw ? "a raw view" : "a view of eight-dword elements");
    const std::vector<u32> program = earlier::ViewPlacesProgram(isRaw);
    for (const u32 generation : kEarlierGenerations) {
      SCOPED_TRACE(testing::Message() << "generation " << generation);
      TestCompiler compiler(generation, SCStage::Compute);
      compiler.clientState[u32(SCClientStateWord::RegisterPool)] = kRegisterPool;
      const Expectations expected = ExpectationsOf(compiler, program);
      const std::optional<exec::ProgramImage> image = CompileToImage(compiler, program, generation);
      ASSERT_TRUE(image);
      const exec::RunResult run = exec::Execute(*image, InputsOf(expected.machines[0], expected.loopCounts));
      ASSERT_FALSE(run.refusal) << exec::FaultName(run.refusal->fault) << ": " << run.refusal->what;
      std::set<std::pair<u32, u32>> written;
      for (const auto& [element, stored] : run.globalMemory) {
        for (const u32 channel : SetBits(stored.channels)) written.insert({element, channel});
      }
      EXPECT_EQ(written, isRaw ? raw : structured);
    }
  }
}

// Two writes that keep a channel which their own group computes take it in a group after that one, and store what
// the middle IR stores, with registers to spare and when they spill.
TEST(EarlierImages, PartialWritesKeepingAChannelOfTheirGroupStoreWhatTheirMiddleIrStores) {
  StoresWhatItsMiddleIrStores(earlier::KeptChannelsOfOneSumProgram(), {kRegisterPool, kSpillingPool});
}

// A vertex stage that feeds a geometry stage writes its outputs into a ring: outputs 0 and 1, of one mask, leave in
// one write of two registers.
TEST(EarlierImages, RingWritesOfAnEvenOutputAndTheNextLeaveTogether) {
  LeavesTogether({.program = earlier::FlowProgram(),
                  .stage = SCStage::Vertex,
                  .vertexStateMode = 1,
                  .option = Option::CombineOutputWrites,
                  .code = grouped::CfCode::RingWrite,
                  .burstsCombined = {1},
                  .burstsApart = {0, 0},
                  .elements = 2,
                  .expected = &Interpreter::RingMemory,
                  .memory = &exec::RunResult::ringMemory});
}

// One lane's ring as dwords, as the copy program reads it.
std::vector<u32> LaneRing(const std::map<u32, exec::MemoryElement>& ring, u32 lane, u32 dwords) {
  std::vector<u32> words(dwords);
  for (const auto& [first, element] : ring) {
    for (const u32 channel : SetBits(element.channels)) {
      if (first + channel < dwords) words[first + channel] = element.lanes[lane][channel];
    }
  }
  return words;
}

// Runs a copy program with one lane for each vertex of the ring: each exports as its position the first output of
// its vertex, which the middle IR wrote there.
void CopiesTheVertices(const exec::ProgramImage& copy, std::vector<u32> ring, u32 vertices, u32 vertexDwords,
                       const MemoryByDword& expected) {
  exec::WaveInputs inputs;
  inputs.lanes = vertices;
  inputs.ring = std::move(ring);
  inputs.registers = [vertexDwords](u32 lane, u32 reg, u32 channel) {
    return reg == 0 && channel == kX ? lane * vertexDwords : 0u;
  };
  const exec::RunResult run = exec::Execute(copy, inputs);
  ASSERT_FALSE(run.refusal) << exec::FaultName(run.refusal->fault) << ": " << run.refusal->what;
  const auto position = std::find_if(run.exports.begin(), run.exports.end(), [](const exec::ExportRecord& record) {
    return record.kind == exec::ExportKind::Position;
  });
  ASSERT_NE(position, run.exports.end());
  for (u32 vertex = 0; vertex < vertices; ++vertex) {
    const Interpreter::MemoryElement& written = expected.at(vertex * vertexDwords);
    for (u32 channel = 0; channel < kNumChannels; ++channel) {
      if (written[channel]) {
        EXPECT_EQ(Canonical(position->lanes[vertex][channel]), *written[channel]) << vertex;
      }
    }
  }
}

// A geometry program writes each vertex into the ring at the dwords that its emits counted, through a write at an
// address in a register that ends where the ring of the declared vertices ends; each output takes an element, where
// the copy program reads it. Its second vertex lies in an if or not; in the if, its emit first kills the lanes whose
// ring is full, which none is. Every lane's ring and emits are the middle IR's, with the optimiser and without; the
// copy program then reads each emitted vertex back from that lane's ring, one lane per vertex, and exports it as the
// position. A program that declares its one stream and emits to it by name is such a program too.
TEST(EarlierImages, GeometryVerticesLeaveIntoTheRingWhereTheirEmitsCountedThem) {
  constexpr u32 kOutputs = 1, kBase = 0;
  // Register 0 holds the vertex's first ring dword, and each output's ring register is read into the next.
  constexpr u32 kCopyRegisters = kOutputs + 1;
  const u32 vertexDwords = kOutputs * grouped::kRingLayout.outputDwords;
  const u32 ringDwords = kOutputs * earlier::kGeometryMaxVertices * SCTargetClassic::GetRingScale();
  for (const u32 generation : kEarlierGenerations) {
    struct Case {
      bool secondInIf, optimised, namesStream;
    };
    constexpr Case kCases[] = {{false, true, false}, {false, false, false}, {true, true, false},
                               {true, false, false}, {false, true, true},   {true, false, true}};
    for (const auto& [secondInIf, optimised, namesStream] : kCases) {
      SCOPED_TRACE(testing::Message() << "generation " << generation << (secondInIf ? ", in an if" : "")
                                      << (optimised ? ", optimised" : "") << (namesStream ? ", a named stream" : ""));
      const std::vector<u32> program = earlier::GeometryProgram(secondInIf, namesStream);
      TestCompiler compiler(generation, SCStage::Geometry);
      compiler.clientState[u32(SCClientStateWord::RegisterPool)] = kRegisterPool;
      if (!optimised) compiler.Disable(Option::OptimizerPasses);
      Expectations expected = ExpectationsOf(compiler, program);
      // The first machine's condition, x of constant 1, is 0: it skips the if.
      constexpr u32 kConditionDword = 4;
      expected.machines[0].constant = [constant = expected.machines[0].constant](u32 buffer, u32 dword) {
        return buffer == 0 && dword == kConditionDword ? 0u : constant(buffer, dword);
      };
      expected.outcomes[0] = RunOn(compiler->Unit(), expected.machines[0]);
      std::vector<MemoryByDword> expectedRing;
      std::set<u32> verticesSeen;
      for (const Machine& machine : expected.machines) {
        Interpreter interpreter(machine);
        interpreter.Run(compiler->Unit());
        expectedRing.push_back(Canonical(interpreter.RingMemory()));
        std::vector<u32> dwords;
        for (const auto& [dword, element] : expectedRing.back()) dwords.push_back(dword);
        const std::vector<u32> vertices = {0, vertexDwords};
        if (!secondInIf) {
          EXPECT_EQ(dwords, vertices);
        }
        verticesSeen.insert(u32(dwords.size()));
      }
      // The machines take the if both ways.
      if (secondInIf) {
        EXPECT_EQ(verticesSeen, (std::set<u32>{1, 2}));
      }

      const std::optional<exec::ProgramImage> image = CompileToImage(compiler, program, generation);
      ASSERT_TRUE(image);
      const grouped::Encoding encoding = grouped::EncodingOfGeneration(generation);
      u32 indexedWrites = 0;
      for (u32 word = 0; 8 * word < image->controlFlowEnd; ++word) {
        const std::array<u32, 2> dwords{image->dwords[2 * word], image->dwords[2 * word + 1]};
        const auto read = [&](grouped::WordField field) { return grouped::ReadField(dwords, field, encoding); };
        if (read(grouped::WordField::CfCode) != u32(grouped::CfCode::RingWrite)) continue;
        if (read(grouped::WordField::MemWriteType) != u32(MemoryWriteType::Register)) continue;
        ++indexedWrites;
        EXPECT_EQ(read(grouped::WordField::MemArrayBase), kBase * grouped::kRingLayout.outputDwords) << "word " << word;
        EXPECT_EQ(read(grouped::WordField::MemArraySize), ringDwords - kBase - 1) << "word " << word;
        EXPECT_EQ(read(grouped::WordField::MemElemSize), grouped::kRingLayout.outputDwords - 1) << "word " << word;
      }
      EXPECT_EQ(indexedWrites, 2u);
      const std::optional<exec::ProgramImage> copy = ImageOf(
          {static_cast<const u32*>(compiler.copyShaderCode.address), compiler.copyShaderCode.size / sizeof(u32)},
          generation, kCopyRegisters);
      ASSERT_TRUE(copy);

      for (u32 seed = 0; seed < expected.machines.size(); ++seed) {
        const std::optional<exec::RunResult> run = RunToTheExportsOf(*image, expected, seed);
        ASSERT_TRUE(run);
        EXPECT_EQ(run->killedLanes, 0u);
        const u32 vertices = u32(expectedRing[seed].size()) / kOutputs;
        // An emit in an arm that no lane takes runs with none.
        u32 emitted = 0;
        for (const exec::StreamEvent& event : run->streamEvents) {
          EXPECT_TRUE(event.emits && !event.cuts);
          if (event.lanes == 0) continue;
          EXPECT_EQ(event.lanes, LowMask<u64>(kLanes));
          ++emitted;
        }
        EXPECT_EQ(emitted, vertices);
        for (u32 lane = 0; lane < kLanes; ++lane) {
          EXPECT_EQ(LaneMemory(run->ringMemory, lane), expectedRing[seed]) << "seed " << seed << ", lane " << lane;
          CopiesTheVertices(*copy, LaneRing(run->ringMemory, lane, vertices * vertexDwords), vertices, vertexDwords,
                            expectedRing[seed]);
        }
      }
    }
  }
}

// Twenty inputs declared near the register limit go into one array in two stores of consecutive registers, 16 and 4,
// and the program reads them back from it to what its middle IR exports.
TEST(EarlierImages, DeclaredRegistersNearTheLimitLeaveForTheirArrayTogether) {
  constexpr u32 kInputs = 20, kPool = 32;
  const std::vector<u32> program = earlier::SumOfInputs(kInputs, true);
  for (const u32 generation : kEarlierGenerations) {
    SCOPED_TRACE(testing::Message() << "generation " << generation);
    TestCompiler compiler(generation, SCStage::Pixel);
    compiler.clientState[u32(SCClientStateWord::RegisterPool)] = kPool;
    compiler.Enable(Option::Option145);
    const Expectations expected = ExpectationsOf(compiler, program);
    const std::optional<exec::ProgramImage> image = CompileToImage(compiler, program, generation);
    ASSERT_TRUE(image);
    std::vector<u32> bursts = WriteBursts(*image, generation, grouped::CfCode::StoreArray);
    std::sort(bursts.begin(), bursts.end());
    EXPECT_EQ(bursts, (std::vector<u32>{3, 15}));
    for (u32 seed = 0; seed < expected.machines.size(); ++seed) RunToTheExportsOf(*image, expected, seed);
  }
}

// Compiles a pixel program within the register pool, with the result's record for its pixel words.
std::optional<exec::ProgramImage> CompilePixelProgram(TestCompiler& compiler, std::span<const u32> program,
                                                      u32 generation, SCClassicStageResult& record) {
  compiler.clientState[u32(SCClientStateWord::RegisterPool)] = kRegisterPool;
  compiler.result.classicStage = &record;
  return CompileToImage(compiler, program, generation);
}

// Compiles a pixel program within the register pool for each earlier generation, and hands `check` the image and the
// result's record of its pixel words.
void ForEachPixelImage(
    std::span<const u32> program,
    const std::function<void(const exec::ProgramImage& image, const SCClassicStageResult& record)>& check) {
  for (const u32 generation : kEarlierGenerations) {
    SCOPED_TRACE(testing::Message() << "generation " << generation);
    TestCompiler compiler(generation, SCStage::Pixel);
    SCClassicStageResult record{};
    const std::optional<exec::ProgramImage> image = CompilePixelProgram(compiler, program, generation, record);
    ASSERT_TRUE(image);
    check(*image, record);
  }
}

// Runs the image with the registers that the hardware fills before it starts, and expects every lane to export
// `expected`, in any order.
void ExpectEachLaneExports(const exec::ProgramImage& image, const std::function<u32(u32 reg, u32 channel)>& registers,
                           const std::vector<u32>& expected, u32 seed) {
  const Machine machine{};
  exec::WaveInputs inputs = InputsOf(machine, {});
  inputs.registers = [&registers](u32, u32 reg, u32 channel) { return registers(reg, channel); };
  const exec::RunResult run = exec::Execute(image, inputs);
  ASSERT_FALSE(run.refusal) << run.refusal->what;
  for (u32 lane = 0; lane < kLanes; ++lane) {
    EXPECT_EQ(LaneExports(run, lane), Sorted(expected)) << "seed " << seed << ", lane " << lane;
  }
}

// Where the stage's pixel words tell the hardware to write the values it supplies itself.
struct HardwareValueRegisters {
  std::optional<u32> position, face, sampleIndex;
  u32 faceChannel = 0;

  explicit HardwareValueRegisters(const SCClassicPixelResult& pixel) {
    if (pixel.exportWordA & 1u << 8) position = pixel.exportWordA >> 10 & 0x1F;
    if (pixel.exportWordB & 1u << 8) {
      face = pixel.exportWordB >> 12 & 0x1F;
      faceChannel = pixel.exportWordB >> 9 & 0x3;
    }
    if (pixel.exportWordB & 1u << 24) sampleIndex = pixel.exportWordB >> 25 & 0x1F;
  }
};

// The registers of a pixel shader as the hardware fills them before it starts: each channel that an entry of the
// compile result's input table selects gets the value of that entry's semantic, and `sampleIndexRegister`, when there
// is one, gets the sample index in w; the rest stay zero.
struct PixelInputValues {
  const SCClassicPixelResult& pixel;
  std::optional<u32> sampleIndexRegister;
  std::function<u32(const SCClassicPixelInputEntry& entry, u32 channel)> semantic;
  u32 sampleIndex = 0;

  u32 operator()(u32 reg, u32 channel) const {
    if (reg == sampleIndexRegister && channel == kW) return sampleIndex;
    for (const SCClassicPixelInputEntry& entry : std::span(pixel.inputs.entries).first(pixel.inputs.count)) {
      const u32 selector = entry.selectors[channel];
      if (entry.regByte == reg && selector < kNumChannels) return semantic(entry, selector);
    }
    return 0;
  }
};

// The sample index comes in w of a declaration of its own; the interpolated input in x of its register keeps its
// declaration, and every read of either, alone or together, gets what the hardware delivers.
TEST(EarlierImages, TheSampleIndexBesideAnInputOfItsRegisterReadsWhatTheHardwareDelivers) {
  const std::vector<u32> program = earlier::SampleIndexBesideAnInputProgram();
  ForEachPixelImage(program, [](const exec::ProgramImage& image, const SCClassicStageResult& record) {
    const std::optional<u32> sampleIndexRegister = HardwareValueRegisters(record.pixel).sampleIndex;
    ASSERT_TRUE(sampleIndexRegister);
    for (u32 seed = 0; seed < kSeeds; ++seed) {
      const u32 input = RandomWord(seed, 1), index = RandomWord(seed, 2) % 8;
      const PixelInputValues values{
          .pixel = record.pixel,
          .sampleIndexRegister = sampleIndexRegister,
          .semantic =
              [input](const SCClassicPixelInputEntry& entry, u32 channel) {
                return entry.kind == u8(il::Usage::Generic) && entry.id == 0 && channel == kX ? input : 0u;
              },
          .sampleIndex = index};
      ExpectEachLaneExports(image, values,
                            {input, input, input, input, index, index, index, index, input, index, input, index}, seed);
    }
  });
}

// The rasterizer's pattern lies where the client's words say: its count of samples in x of its element of the
// sample-information buffer and the entry of its first position in z, the positions in the other buffer from there
// on, and a sample past the count reads the centre of the pixel, the buffer's first entry.
TEST(EarlierImages, TheRasterizerSamplesComeFromTheBuffersThatTheClientNames) {
  constexpr u32 kInfoBuffer = 2, kPositionBuffer = 3, kMaxSamples = 8, kPatternEntries = 48;
  constexpr u32 kPatternDword = kNumChannels * SCTargetClassic::kRasterizerSampleVector;
  const std::vector<u32> program = earlier::RasterizerSamplesProgram();
  for (const u32 generation : kEarlierGenerations) {
    SCOPED_TRACE(testing::Message() << "generation " << generation);
    TestCompiler compiler(generation, SCStage::Pixel);
    compiler.clientState[u32(SCClientStateWord::RegisterPool)] = kRegisterPool;
    compiler.clientState[u32(SCClientStateWord::SampleInfoConstBuffer)] = kInfoBuffer;
    compiler.clientState[u32(SCClientStateWord::SamplePositionConstBuffer)] = kPositionBuffer;
    Expectations expected = ExpectationsOf(compiler, program);
    std::set<bool> pastTheCount;
    for (u32 seed = 0; seed < expected.machines.size(); ++seed) {
      Machine& machine = expected.machines[seed];
      const u32 count = 1 + RandomWord(seed, 1) % kMaxSamples, first = RandomWord(seed, 2) % kPatternEntries;
      const std::function<u32(u32, u32)> random = machine.constant;
      machine.constant = [=](u32 buffer, u32 dword) {
        if (buffer == kInfoBuffer && dword == kPatternDword + kX) return count;
        return buffer == kInfoBuffer && dword == kPatternDword + kZ ? first : random(buffer, dword);
      };
      expected.outcomes[seed] = RunOn(compiler->Unit(), machine);
      ASSERT_EQ(expected.outcomes[seed].refusal, "");
      const u32 sample = random(0, kX) & 7, entry = sample < count ? first + sample : 0;
      pastTheCount.insert(sample >= count);
      const u32 positionX = random(kPositionBuffer, kNumChannels * entry + kX);
      const u32 positionY = random(kPositionBuffer, kNumChannels * entry + kY);
      EXPECT_EQ(Sorted(expected.outcomes[seed].exports),
                Sorted({FloatBits(float(count)), 0, 0, 0, positionX, positionY, 0, 0}))
          << "seed " << seed;
    }
    EXPECT_EQ(pastTheCount, (std::set<bool>{false, true})) << "samples within the count and past it";
    const std::optional<exec::ProgramImage> image = CompileToImage(compiler, program, generation);
    ASSERT_TRUE(image);
    for (u32 seed = 0; seed < expected.machines.size(); ++seed) RunToTheExportsOf(*image, expected, seed);
  }
}

// A raw buffer's size is in bytes and a structured one's in elements, where these chips' descriptors count dwords: the
// image reads each view's descriptor where its loads read the view, and exports what the middle IR computes from
// the same counts. So also for views named through ranges at index 0, as the driver names views, and without the
// optimiser, which would fold the index away: a typed one is counted in elements by its descriptor.
TEST(EarlierImages, BufferSizesAreInBytesOrElementsAsInTheirMiddleIr) {
  using earlier::QueryForm;
  constexpr u32 kRawView = 0, kSecondView = 1, kMaxDwords = 64;
  constexpr u32 kStrideDwords = earlier::kBufferSizesStrideBytes / sizeof(u32);
  for (const auto& [generation, form, optimised] : {std::tuple{1u, QueryForm::ByNumber, true},
                                                    {6u, QueryForm::ByNumber, true},
                                                    {1u, QueryForm::ThroughRange, true},
                                                    {6u, QueryForm::ThroughRange, true},
                                                    {1u, QueryForm::ThroughRange, false},
                                                    {6u, QueryForm::ThroughRange, false}}) {
    SCOPED_TRACE(testing::Message() << "generation " << generation
                                    << (form == QueryForm::ThroughRange ? ", through a range" : "")
                                    << (optimised ? "" : ", without the optimiser"));
    const std::vector<u32> program = earlier::BufferSizesProgram(form);
    TestCompiler compiler(generation, SCStage::Vertex);
    compiler.clientState[u32(SCClientStateWord::RegisterPool)] = kRegisterPool;
    if (!optimised) compiler.UseLevel0();
    Expectations expected = ExpectationsOf(compiler, program);
    for (u32 seed = 0; seed < expected.machines.size(); ++seed) {
      Machine& machine = expected.machines[seed];
      // Views of different sizes, so that a read of one view's descriptor for the other's shows.
      const u32 rawDwords = 1 + RandomWord(seed, 1) % kMaxDwords;
      const u32 secondDwords = rawDwords + kStrideDwords * (1 + RandomWord(seed, 2) % kMaxDwords);
      machine.resources[kRawView] = std::vector<u32>(rawDwords, RandomWord(seed, 3));
      machine.resources[kSecondView] = std::vector<u32>(secondDwords, RandomWord(seed, 4));
      machine.viewStrides[kSecondView] = kStrideDwords;
      GiveViewsTheirCounts(machine);
      expected.outcomes[seed] = RunOn(compiler->Unit(), machine);
      const u32 elements = form == QueryForm::ThroughRange ? secondDwords : secondDwords / kStrideDwords;
      EXPECT_EQ(Sorted(expected.outcomes[seed].exports), Sorted({rawDwords * u32(sizeof(u32)), elements, 0, 0}))
          << "seed " << seed;
    }
    const std::optional<exec::ProgramImage> image = CompileToImage(compiler, program, generation);
    ASSERT_TRUE(image);
    for (u32 seed = 0; seed < expected.machines.size(); ++seed) RunToTheExportsOf(*image, expected, seed);
  }
}

// The result's words name the registers where the hardware writes the face, the position and the sample index (in w),
// and a program run with those registers filled there exports them.
TEST(EarlierImages, TheHardwareWritesItsOwnValuesWhereTheResultSays) {
  const std::vector<u32> program = earlier::HardwareValuesProgram();
  ForEachPixelImage(program, [](const exec::ProgramImage& image, const SCClassicStageResult& record) {
    const HardwareValueRegisters where(record.pixel);
    ASSERT_TRUE(where.position && where.face && where.sampleIndex);
    EXPECT_NE(*where.position, *where.face);
    EXPECT_NE(*where.position, *where.sampleIndex);
    for (u32 seed = 0; seed < kSeeds; ++seed) {
      const u32 face = RandomWord(seed, 1), index = RandomWord(seed, 2) % 8;
      const std::array<u32, kNumChannels> position{RandomWord(seed, 3), RandomWord(seed, 4), RandomWord(seed, 5),
                                                   RandomWord(seed, 6)};
      const auto registers = [&](u32 reg, u32 channel) {
        if (reg == where.face && channel == where.faceChannel) return face;
        if (reg == where.sampleIndex && channel == kW) return index;
        return reg == where.position ? position[channel] : 0u;
      };
      ExpectEachLaneExports(
          image, registers,
          {face, face, face, face, position[0], position[1], position[2], position[3], index, index, index, index},
          seed);
    }
  });
}

// A geometry program reads each vertex of its triangle from the ring at the dword that the hardware gives it in its
// own channel of registers 0 and 1, a register four dwords on from the one before, also with the vertex and the
// register chosen at run time: that vertex's offset is read through its index from the registers that the program
// copies the offsets to, which no other value may take. Every lane's ring is what the middle IR writes, with the
// optimiser and without, for a triangle and for one with its neighbours, whose six offsets two lists keep.
TEST(EarlierImages, GeometryProgramsReadTheirVerticesFromTheRing) {
  constexpr u32 kInputRingDwords = 256, kOffsetLimit = 64, kValueLimit = 1000;
  constexpr std::pair<il::InputPrimitive, u32> kPrimitives[] = {{il::InputPrimitive::Triangle, 3},
                                                                {il::InputPrimitive::TriangleAdj, 6}};
  for (const u32 generation : kEarlierGenerations) {
    for (const auto& [primitive, vertices] : kPrimitives) {
      const std::vector<u32> program = earlier::VertexReadingProgram(primitive, vertices);
      for (const bool optimised : {true, false}) {
        SCOPED_TRACE(testing::Message() << "generation " << generation << ", " << vertices << " vertices"
                                        << (optimised ? ", optimised" : ""));
        TestCompiler compiler(generation, SCStage::Geometry);
        compiler.clientState[u32(SCClientStateWord::RegisterPool)] = kRegisterPool;
        if (!optimised) compiler.Disable(Option::OptimizerPasses);
        Expectations expected = ExpectationsOf(compiler, program);
        std::vector<std::vector<u32>> rings;
        rings.reserve(expected.machines.size());
        std::vector<MemoryByDword> expectedRing;
        for (u32 seed = 0; seed < expected.machines.size(); ++seed) {
          Machine& machine = expected.machines[seed];
          const auto offset = [seed](u32 reg, u32 channel) {
            return reg <= 1 ? RandomWord(seed, u64{reg} << 16 | u64{channel} << 8) % kOffsetLimit : 0u;
          };
          machine.registerInput = offset;
          machine.systemInput = [offset](const SCInst& input, u32 channel) {
            return offset(u32(input.Dst().regNum), channel);
          };
          std::vector<u32>& ring = rings.emplace_back();
          for (u32 dword = 0; dword < kInputRingDwords; ++dword) {
            ring.push_back(FloatBits(float(RandomWord(seed, u64{1} << 32 | dword) % kValueLimit)));
          }
          machine.inputRing = [&ring](u32 dword) { return dword < ring.size() ? ring[dword] : 0u; };
          Interpreter interpreter(machine);
          interpreter.Run(compiler->Unit());
          expectedRing.push_back(Canonical(interpreter.RingMemory()));
          ASSERT_EQ(expectedRing.back().size(), vertices + 1) << "a vertex for each emit";
        }

        const std::optional<exec::ProgramImage> image = CompileToImage(compiler, program, generation);
        ASSERT_TRUE(image);
        for (u32 seed = 0; seed < expected.machines.size(); ++seed) {
          exec::WaveInputs inputs = InputsOf(expected.machines[seed], expected.loopCounts);
          inputs.ring = rings[seed];
          const exec::RunResult run = exec::Execute(*image, inputs);
          ASSERT_FALSE(run.refusal) << exec::FaultName(run.refusal->fault) << ": " << run.refusal->what;
          for (u32 lane = 0; lane < kLanes; ++lane) {
            EXPECT_EQ(LaneMemory(run.ringMemory, lane), expectedRing[seed]) << "seed " << seed << ", lane " << lane;
          }
        }
      }
    }
  }
}

// Texels of random words, the last channel of each its place.
MachineTexture RandomTexture(u32 width, u32 height, u32 slices, u32 seed) {
  MachineTexture made{width, height, slices, {}};
  for (u32 k = 0; k < width * height * slices; ++k)
    made.texels.push_back({RandomWord(seed, 4 * k), RandomWord(seed, 4 * k + 1), RandomWord(seed, 4 * k + 2), k});
  return made;
}

// The machine's constant buffer 0 begins with `constants`.
void LeadConstantBufferWith(Machine& machine, std::vector<u32> constants) {
  machine.constant = [constants = std::move(constants), constant = machine.constant](u32 buffer, u32 dword) {
    return buffer == 0 && dword < constants.size() ? constants[dword] : constant(buffer, dword);
  };
}

// The pixel program reads through texture clauses on the executor the texels that its middle IR reads on the
// interpreter, on machines that `setUp` gives their textures and coordinates; the textures of `cubes` are cubes.
void SamplesWhatItsMiddleIrSamples(std::span<const u32> program, const MachineSetUp& setUp,
                                   const std::set<u32>& cubes = {}, std::initializer_list<Option> off = {}) {
  for (const u32 generation : kEarlierGenerations) {
    SCOPED_TRACE(testing::Message() << "generation " << generation);
    TestCompiler compiler(generation, SCStage::Pixel);
    compiler.clientState[u32(SCClientStateWord::RegisterPool)] = kRegisterPool;
    for (const Option option : off) compiler.Disable(option);
    Expectations expected = ExpectationsOf(compiler, program, setUp);
    expected.cubes = cubes;
    SCClassicStageResult record{};
    const std::optional<exec::ProgramImage> image = CompilePixelProgram(compiler, program, generation, record);
    ASSERT_TRUE(image);
    EXPECT_GE(CountControlWords(*image, generation, grouped::CfCode::TextureFetchClause), 1u);
    for (u32 seed = 0; seed < expected.machines.size(); ++seed) RunToTheExportsOf(*image, expected, seed);
  }
}

// Samples and loads of a two-dimensional texture and of an array of them read, on the executor, the texels that the
// middle IR reads on the interpreter: coordinates inside and outside each texture, slices rounded, loads outside it
// and at another level giving 0.
TEST(EarlierImages, TextureFetchesReadTheTexelsOfTheirMiddleIr) {
  const std::vector<u32> program = earlier::TextureProgram();
  const auto floats = [](std::initializer_list<float> values) {
    std::vector<u32> words;
    for (const float value : values) words.push_back(FloatBits(value));
    return words;
  };
  // The four coordinate vectors of each machine: a sample's, a load's, a sample's of the array and a load's of it.
  const std::vector<std::vector<u32>> coordinates[] = {
      {floats({0.1f, 0.6f, 0, 0}), {1, 2, 0, 0}, floats({0.9f, 0.2f, 1.4f, 0}), {3, 1, 2, 0}},
      {floats({-0.5f, 1.5f, 0, 0}), {4, 0, 0, 0}, floats({0.5f, 0.9f, 2.6f, 0}), {0, 0, 3, 0}},
      {floats({0.99f, 0.01f, 0, 0}), {0, 3, 0, 1}, floats({0.3f, -2.0f, -1.0f, 0}), {u32(-1), 0, 0, 0}},
      {floats({0.5f, 0.5f, 0, 0}), {3, 3, 0, 0}, floats({0.6f, 0.6f, 0.5f, 0}), {2, 0, 1, 0}},
  };
  SamplesWhatItsMiddleIrSamples(program, [&](Machine& machine, u32 seed) {
    machine.textures[0] = RandomTexture(4, 4, 1, seed);
    machine.textures[1] = RandomTexture(4, 2, 3, seed + kSeeds);
    std::vector<u32> constants;
    for (const std::vector<u32>& vector : coordinates[seed % std::size(coordinates)])
      constants.insert(constants.end(), vector.begin(), vector.end());
    LeadConstantBufferWith(machine, constants);
  });
}

// A sample at programmable offsets reads, on the executor, the texels that its middle IR reads: its offsets word
// moves it by whole texels, inside the texture and past its edges, and leaves the plain sample after it where it is.
TEST(EarlierImages, AnOffsetSampleReadsTheTexelsItsOffsetsMoveItTo) {
  const i32 offsets[][2] = {{1, 2}, {-1, 0}, {3, -3}, {0, 0}};
  SamplesWhatItsMiddleIrSamples(earlier::OffsetSampleProgram(), [&](Machine& machine, u32 seed) {
    machine.textures[0] = RandomTexture(4, 4, 1, seed);
    const i32* const offset = offsets[seed % std::size(offsets)];
    LeadConstantBufferWith(
        machine, {FloatBits(0.1f + 0.05f * float(seed)), FloatBits(0.6f), 0, 0, u32(offset[0]), u32(offset[1]), 0, 0});
  });
}

// Fetches that choose their resource and sampler through indices of 0 read the texels of the resource that they
// name, whether the optimiser folds the indices away or leaves them to the fetch word, which names its resource and
// its sampler by number. A sampler index that is not 0 is made part of the fetch's own sampler number, also without
// the optimiser, where it was once refused.
TEST(EarlierImages, FetchesThroughIndicesOfZeroReadTheirOwnResource) {
  const auto setUp = [](Machine& machine, u32 seed) {
    machine.textures[0] = RandomTexture(4, 4, 1, seed);
    machine.textures[1] = RandomTexture(4, 2, 3, seed + kSeeds);
    LeadConstantBufferWith(machine, {FloatBits(0.1f * float(seed)), FloatBits(0.6f), 0, 0, FloatBits(0.9f),
                                     FloatBits(0.2f * float(seed)), FloatBits(float(seed % 3)), 0});
  };
  for (const u32 samplerIndex : {0u, 1u}) {
    for (const bool optimised : {true, false}) {
      SCOPED_TRACE(testing::Message() << (optimised ? "optimised" : "not optimised") << ", sampler index "
                                      << samplerIndex);
      SamplesWhatItsMiddleIrSamples(
          earlier::IndexedTextureProgram(samplerIndex), setUp, {},
          optimised ? std::initializer_list<Option>{} : std::initializer_list{Option::OptimizerPasses});
    }
  }
}

// A texture's size, as integers and as floats, is what the middle IR finds on the interpreter: at its one level the
// width, the height and, of an array, its slices, and at the level past it nothing but the count of levels.
TEST(EarlierImages, TextureSizesAreThoseOfTheirMiddleIr) {
  SamplesWhatItsMiddleIrSamples(earlier::TextureSizeProgram(), [](Machine& machine, u32 seed) {
    machine.textures[0] = RandomTexture(1 + seed, 5 - seed % 4, 1, seed);
    machine.textures[1] = RandomTexture(3, 1 + seed % 3, 2 + seed, seed + kSeeds);
    LeadConstantBufferWith(machine, {seed % 3 == 2 ? 1u : 0u});
  });
}

// A cube sample finds the face and the place on it through the four slots of one group, and an array's cube moves the
// face by eight slices a cube; on the executor, the texels are those of the middle IR's samples. Each machine's two
// directions point at other faces, ties between axes among them.
TEST(EarlierImages, CubeSamplesReadTheTexelsOfTheirMiddleIr) {
  const std::vector<u32> program = earlier::CubeProgram();
  constexpr u32 kSize = 4, kCubesOfTheArray = 2, kSlicesPerCube = 8;
  const std::array<float, 4> directions[][2] = {
      {{0.9f, -0.3f, 0.2f, 0}, {-0.8f, 0.5f, -0.1f, 1.2f}},  {{0.1f, 0.7f, -0.4f, 0}, {0.2f, -0.9f, 0.6f, 0.4f}},
      {{-0.3f, 0.2f, 0.95f, 0}, {0.5f, 0.1f, -0.7f, 1.6f}},  {{0.5f, 0.5f, 0.5f, 0}, {-0.6f, -0.6f, 0.1f, 0}},
      {{-0.25f, -0.5f, 0.1f, 0}, {0.7f, 0.7f, -0.2f, 0.9f}}, {{0.4f, -0.4f, -0.4f, 0}, {-1.0f, 0.0f, 0.0f, 1.0f}},
      {{2.0f, 1.0f, -1.99f, 0}, {0.3f, -0.2f, 0.31f, 0.2f}}, {{-0.1f, 0.3f, -0.3f, 0}, {0.01f, 0.02f, -0.5f, 1.4f}},
  };
  const auto setUp = [&](Machine& machine, u32 seed) {
    machine.textures[0] = RandomTexture(kSize, kSize, 6, seed);
    machine.textures[1] = RandomTexture(kSize, kSize, kSlicesPerCube * kCubesOfTheArray, seed + kSeeds);
    std::vector<u32> constants;
    for (const std::array<float, 4>& direction : directions[seed % std::size(directions)])
      for (const float value : direction) constants.push_back(FloatBits(value));
    LeadConstantBufferWith(machine, constants);
  };
  SamplesWhatItsMiddleIrSamples(program, setUp, {0, 1});
}

// Inputs read through the loop counter take consecutive registers, and none past the register limit: the attempt
// fails for want of registers, unless it lifts the limits.
TEST(EarlierImages, LoopIndexedInputsStopAtTheRegisterLimit) {
  for (const u32 generation : kEarlierGenerations) {
    SCOPED_TRACE(testing::Message() << "generation " << generation);
    TestCompiler compiler(generation, SCStage::Pixel);
    compiler.clientState[u32(SCClientStateWord::RegisterPool)] = kRegisterPool;
    ASSERT_EQ(compiler.RunThrough(earlier::LoopIndexedInputProgram(2), "BindPixelInputs"), SCError::None)
        << compiler->LastFailure();
    const u32 limit = compiler->StageTarget().GetMaxTempRegisters();
    const u32 first = u32(compiler->Unit().io.paramShift);
    for (const u32 inputs : {limit - first, limit - first + 1}) {
      const SCError error = compiler.RunThrough(earlier::LoopIndexedInputProgram(inputs), "BindPixelInputs");
      EXPECT_EQ(error, inputs + first > limit ? SCError::OutOfRegisters : SCError::None) << inputs;
    }
    compiler.Enable(Option::Option145);
    EXPECT_EQ(compiler.RunThrough(earlier::LoopIndexedInputProgram(limit - first + 1), "BindPixelInputs"),
              SCError::None)
        << compiler->LastFailure();
    // Each input's register is recorded as its own, past the thirty-second too.
    const IoRanges& io = compiler->Unit().io;
    EXPECT_EQ(io.highestInputRegister, i32(limit));
    EXPECT_EQ(io.inputRegisters.count(), limit - first + 1);
    EXPECT_TRUE(io.inputRegisters.test(limit));
  }
}

// Inputs read through a loop's counter are bound to registers in their order. Once the loop is unrolled nothing reads
// them through the counter, and their declarations give those registers up in the middle end; a loop that stays
// keeps them.
TEST(EarlierImages, UnrolledInputReadsReleaseTheInputRegisters) {
  const std::vector<u32> program = earlier::LoopIndexedInputProgram(3);
  const std::array<u32, 4> loop[1] = {{2, 0, 1, 0}};
  for (const bool unrolled : {true, false}) {
    SCOPED_TRACE(unrolled ? "unrolled" : "a loop");
    TestCompiler compiler(kEarlierGenerations[0], SCStage::Pixel);
    compiler.clientState[u32(SCClientStateWord::RegisterPool)] = kRegisterPool;
    compiler.input.constants.integers = loop;
    if (!unrolled) {
      for (const Option option : {Option::UnrollLoops, Option::LoopInduction, Option::RemoveSingleIterationLoops}) {
        compiler.Disable(option);
      }
    }
    // The registers of the declarations, where they have them.
    const auto boundRegisters = [&](std::string_view pass) {
      std::vector<i32> bound;
      EXPECT_EQ(compiler.RunThrough(program, pass), SCError::None) << pass << ": " << compiler->LastFailure();
      for (const SCInst* const inst : compiler->Unit().Entry()->Insts()) {
        if (inst->IsLive() && inst->Has(OpTrait::InputDeclaration) && inst->Has(InstFlag::TargetDstReg)) {
          bound.push_back(inst->Dst().regNum);
        }
      }
      return bound;
    };
    const std::vector<i32> before = boundRegisters("RunOptimizerPasses");
    ASSERT_FALSE(before.empty()) << PrintUnit(compiler->Unit());
    const std::vector<i32> after = boundRegisters("ReleaseEntryDeclarations");
    if (!unrolled) {
      EXPECT_EQ(after, before) << PrintUnit(compiler->Unit());
      continue;
    }
    EXPECT_TRUE(after.empty()) << PrintUnit(compiler->Unit());
    for (const i32 reg : before) EXPECT_TRUE(compiler->Unit().freeRegisters.Test(u32(reg))) << "r" << reg;
  }
}

// A loop reads the inputs through its counter: each trip, the input at the counter plus the read's base, in the
// registers where the stage's record puts them. The loop stays a loop, so that the reads go through the counter. The
// counter's copy into a register once read a register through the counter before the loop.
TEST(EarlierImages, LoopIndexedInputReadsSumTheInputsOfTheirMiddleIr) {
  constexpr u32 kInputs = 5;
  const std::vector<u32> program = earlier::LoopIndexedInputProgram(kInputs);
  // Count, start and step: inputs 1 to 3, then 2 and 4.
  const std::array<u32, 4> loops[][1] = {{{3, 0, 1, 0}}, {{2, 1, 2, 0}}};
  for (const u32 generation : kEarlierGenerations) {
    for (const auto& loop : loops) {
      SCOPED_TRACE(testing::Message() << "generation " << generation << ", start " << loop[0][1]);
      TestCompiler compiler(generation, SCStage::Pixel);
      compiler.clientState[u32(SCClientStateWord::RegisterPool)] = kRegisterPool;
      compiler.Disable(Option::UnrollLoops);
      compiler.Disable(Option::LoopInduction);
      compiler.Disable(Option::RemoveSingleIterationLoops);
      compiler.input.constants.integers = loop;
      Expectations expected = ExpectationsOf(compiler, program, [](Machine& machine, u32) {
        // The ALUs read a denormal as zero, which the interpreter does not model.
        machine.registerInput = [input = machine.registerInput](u32 reg, u32 channel) {
          const u32 word = input(reg, channel);
          return (word & 0x7F800000) == 0 ? 0u : word;
        };
      });
      ASSERT_EQ(expected.loopCounts.size(), 1u);
      SCClassicStageResult record{};
      const std::optional<exec::ProgramImage> image = CompilePixelProgram(compiler, program, generation, record);
      ASSERT_TRUE(image);
      EXPECT_EQ(CountControlWords(*image, generation, grouped::CfCode::LoopEnd), 1u);
      for (const SCClassicPixelInputEntry& input : record.pixel.inputs)
        expected.inputOfRegister[input.regByte] = input.id;
      for (u32 seed = 0; seed < expected.machines.size(); ++seed) RunToTheExportsOf(*image, expected, seed);
    }
  }
}

// The lanes of one wave, each with inputs of its own, part at ifs, leave a loop at trips of their own or continue it,
// and each exports what its middle IR exports for its inputs: the pushes, pops and elses and the loop's breaks and
// continues keep each lane's way through the program. Every other wave's lanes share their inputs, so that they all
// take one way at once, where a break or continue word goes to its address. Some lanes' v1 is NaN, which takes a float
// compare and its negation the same way.
void RunLanesApart(const std::vector<u32>& program, u32 pool, const std::vector<Option>& off = {},
                   const std::vector<Option>& on = {}) {
  constexpr u32 kNaN = 0x7FC00000;
  for (const u32 generation : kEarlierGenerations) {
    SCOPED_TRACE(testing::Message() << "generation " << generation << ", a pool of " << pool << " registers");
    TestCompiler compiler(generation, SCStage::Pixel);
    for (const Option option : on) compiler.Enable(option);
    for (const Option option : off) compiler.Disable(option);
    compiler.clientState[u32(SCClientStateWord::RegisterPool)] = pool;
    ASSERT_EQ(compiler.RunThrough(program, "BuildExportCollectors"), SCError::None) << compiler->LastFailure();
    std::vector<std::vector<Machine>> waves(kSeeds);
    std::vector<std::vector<Outcome>> outcomes(kSeeds);
    for (u32 seed = 0; seed < kSeeds; ++seed) {
      for (u32 lane = 0; lane < kLanes; ++lane) {
        const u32 source = seed % 2 == 0 ? lane : 0;
        Machine machine = RandomMachine(seed * kLanes + source, compiler->Unit());
        // v1.x is NaN in every fourth lane from lane 1, v1.z in the two after it. The ALUs read a denormal as zero,
        // which the interpreter does not model.
        const u32 nanChannel = source % 4 == 0 ? kNumChannels : source % 4 == 1 ? kX : kZ;
        machine.registerInput = [input = machine.registerInput, nanChannel](u32 reg, u32 channel) {
          if (reg == 1 && channel == nanChannel) return kNaN;
          const u32 word = input(reg, channel);
          return (word & 0x7F800000) == 0 ? 0u : word;
        };
        outcomes[seed].push_back(RunOn(compiler->Unit(), machine));
        ASSERT_EQ(outcomes[seed].back().refusal, "");
        waves[seed].push_back(std::move(machine));
      }
    }
    SCClassicStageResult record{};
    compiler.result.classicStage = &record;
    const std::optional<exec::ProgramImage> image = CompileToImage(compiler, program, generation);
    ASSERT_TRUE(image);
    const LoopCounts loopCounts = LoopCountsOfImage(compiler);
    EXPECT_EQ(SpillsToScratch(*image), pool < kRegisterPool);
    std::map<u32, u32> inputOfRegister;
    for (const SCClassicPixelInputEntry& input : record.pixel.inputs) inputOfRegister[input.regByte] = input.id;
    for (u32 seed = 0; seed < kSeeds; ++seed) {
      const Machine machine{};
      exec::WaveInputs inputs = InputsOf(machine, loopCounts);
      inputs.registers = [&](u32 lane, u32 reg, u32 channel) {
        const auto input = inputOfRegister.find(reg);
        return waves[seed][lane].registerInput(input == inputOfRegister.end() ? reg : input->second, channel);
      };
      const exec::RunResult run = exec::Execute(*image, inputs);
      ASSERT_FALSE(run.refusal) << exec::FaultName(run.refusal->fault) << ": " << run.refusal->what;
      for (u32 lane = 0; lane < kLanes; ++lane) {
        // What a killed lane exports counts for nothing.
        const bool killed = (run.killedLanes >> lane & 1) != 0;
        EXPECT_EQ(killed, outcomes[seed][lane].killed) << "seed " << seed << ", lane " << lane;
        if (killed) continue;
        EXPECT_EQ(LaneExports(run, lane), Sorted(outcomes[seed][lane].exports)) << "seed " << seed << ", lane " << lane;
      }
    }
  }
}

// With the control flow's words folded into clauses and without, with a no-op beside every word, with registers that
// spill, and with the loops' breaks and continues kept as they are written rather than turned into flags. A continue
// of a loop without breaks once kept address 0, and a wave whose lanes all continued ran the program again from its
// first word.
TEST(EarlierImages, LanesThatPartRunToTheExportsOfTheirMiddleIr) {
  constexpr u32 kLanesApartSpillingPool = 4;
  for (const std::vector<u32>& program :
       {earlier::LanesApartProgram(), earlier::LanesApartCallsProgram(), earlier::LanesApartNestingProgram()}) {
    RunLanesApart(program, kRegisterPool);
    RunLanesApart(program, kRegisterPool, {Option::MinimizeControlFlow, Option::MergePops});
    RunLanesApart(program, kRegisterPool, {}, {Option::SqCfFetchFifoOverflow});
    // The calls program's outer loop runs one trip, which unrolled leaves nothing to spill: its loops are kept.
    RunLanesApart(program, kLanesApartSpillingPool, {Option::UnrollMachineLoops});
    for (const bool folded : {true, false}) {
      SCOPED_TRACE(folded ? "exits kept, folded" : "exits kept, not folded");
      std::vector<Option> off{Option::StructureLoopContinues, Option::StructureLoopBreaks};
      if (!folded) off.push_back(Option::MinimizeControlFlow);
      RunLanesApart(program, kRegisterPool, off);
    }
  }
}

// clang-format off
const std::vector<std::string> kJobPixelShaders = {
    "derivatives", "export_chain", "geometry", "gs_adjacency", "gs_instances", "gs_lines", "gs_sparse", "gs_streams",
    "instancing", "patch_streams", "pixel_inputs", "stream_out", "tess_bezier", "tess_geometry", "tess_isolines", "tess_quad",
    "tess_stream_out", "tess_tri", "tessellation", "textured_blend", "textured_quad", "triangle", "vertex_arrays",
    "vertex_formats_float", "vertex_formats_instanced", "vertex_formats_integer", "vertex_formats_integer_instanced"};
// clang-format on

// The jobs' pixel shaders that these generations compile, translated as the driver translates them, run on the
// executor to the exports of their middle IR on the interpreter: each texture that they read a random one of 4 x 4
// texels, and each input in the register that the stage's record gives it. (discard_in_loop's loop ends only where
// its position is positive, which a random machine does not keep to.)
void RunPixelShadersToTheExportsOfTheirMiddleIr(const std::vector<std::string>& names,
                                                std::span<const Option> disabled = {}) {
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    const dxbc::Container shader = test::LoadDxbc(test::TestFile("jobs/" + name + ".ps.dxbc"));
    const std::vector<u32> program = QorilOf(shader.program);
    for (const u32 generation : kEarlierGenerations) {
      SCOPED_TRACE(testing::Message() << "generation " << generation);
      TestCompiler compiler(generation, SCStage::Pixel);
      for (const Option option : disabled) compiler.Disable(option);
      compiler.clientState[u32(SCClientStateWord::RegisterPool)] = kRegisterPool;
      Expectations expected = ExpectationsOf(compiler, program);
      for (u32 seed = 0; seed < expected.machines.size(); ++seed) {
        Machine& machine = expected.machines[seed];
        // The executor flushes denormal inputs of float operations, as the chips do, and the interpreter does not.
        machine.registerInput = [input = machine.registerInput](u32 reg, u32 channel) {
          return WithoutDenormal(input(reg, channel));
        };
        for (const SCBlock* const block : compiler->Unit().Blocks()) {
          for (const SCInst* const inst : block->Insts()) {
            if (inst->Has(OpTrait::TexResource) && !inst->Has(OpTrait::QuadDerivative))
              machine.textures[inst->Image().resource] = RandomTexture(4, 4, 1, seed);
          }
        }
        expected.outcomes[seed] = RunOn(compiler->Unit(), machine);
        ASSERT_EQ(expected.outcomes[seed].refusal, "");
      }
      SCClassicStageResult record{};
      const std::optional<exec::ProgramImage> image = CompilePixelProgram(compiler, program, generation, record);
      ASSERT_TRUE(image);
      for (const SCClassicPixelInputEntry& input : record.pixel.inputs)
        expected.inputOfRegister[input.regByte] = input.id;
      for (u32 seed = 0; seed < expected.machines.size(); ++seed) RunToTheExportsOf(*image, expected, seed);
    }
  }
}

TEST(EarlierImages, TheJobsPixelShadersRunToTheExportsOfTheirMiddleIr) {
  RunPixelShadersToTheExportsOfTheirMiddleIr(kJobPixelShaders);
}

// Where the scheduler leaves the registers to allocation, a value that allocation puts where an indexed input is read
// from, in the same channel, was once read by one read cycle for both, the plain and the indexed read: pixel_inputs
// met a read-port conflict.
TEST(EarlierImages, PixelShadersRunToTheirMiddleIrWithASchedulerOptionSwitchedOff) {
  constexpr Option kAllocationAlone[] = {Option::ScheduleAllocatesRegisters};
  RunPixelShadersToTheExportsOfTheirMiddleIr({"pixel_inputs"}, kAllocationAlone);
}

// clang-format off
const std::vector<std::string> kJobComputeShaders = {
    "bit_operations", "constant_tables", "conversions", "converted_loop_counters", "float_arithmetic", "gravity",
    "half_select", "integer_arithmetic", "integer_division", "loop_bound_past_start", "output_scales",
    "root_arguments", "swapped_values", "thread_ids", "transcendentals", "sha256", "raw_buffers", "loops",
    "scratch_array_in_loops", "add_one", "two_dword_elements", "raw_eight_byte_steps"};
// clang-format on

// The thread ids that a machine gives a compute program, by the register that the hardware writes them into.
using HardwareIds = std::map<u32, exec::Vec4>;

std::vector<HardwareIds> HardwareIdsOf(const SCShaderUnit& unit, const std::vector<Machine>& machines) {
  std::vector<HardwareIds> ids(machines.size());
  for (const SCBlock* const block : unit.Blocks()) {
    for (const SCInst* const inst : block->Insts()) {
      if (!inst->Is(IrOp::SystemInput)) continue;
      for (u32 seed = 0; seed < machines.size(); ++seed) {
        for (u32 c = 0; c < kNumChannels; ++c)
          ids[seed][u32(inst->Dst().regNum)][c] = machines[seed].systemInput(*inst, c);
      }
    }
  }
  return ids;
}

// A view's descriptor has the stride that the program reads it with.
void GiveViewsTheirStrides(const SCShaderUnit& unit, std::vector<Machine>& machines) {
  for (const SCBlock* const block : unit.Blocks()) {
    for (const SCInst* const inst : block->Insts()) {
      if (!inst->Is(IrOp::StructuredLoad, IrOp::StructuredLoadIndexed) || inst->Buffer().stride == 0) continue;
      for (Machine& machine : machines) machine.viewStrides[inst->Buffer().resource] = inst->Buffer().stride;
    }
  }
}

// The typed views that a unit reads, each of four floats an element, as the jobs bind theirs; the driver binds the
// dispatch's vectors.
ViewFormats FloatViewsOf(const SCShaderUnit& unit) {
  ViewFormats formats;
  for (const SCBlock* const block : unit.Blocks()) {
    for (const SCInst* const inst : block->Insts()) {
      if (!inst->Is(IrOp::BufferLoad, IrOp::BufferLoadIndexed)) continue;
      if (inst->Buffer().resource == i32(SCTargetBase::kDispatchVectorsBuffer)) continue;
      formats[inst->Buffer().resource] = {DxgiFormat::R32G32B32A32Float, {{32, 32, 32, 32}, exec::NumberKind::Float}};
    }
  }
  return formats;
}

// The jobs' compute shaders that these generations compile run on the executor and store, lane by lane, what their
// middle IR stores on the interpreter: the views that they read random dwords, typed ones as four floats an element,
// the hardware's thread ids in registers 0 and 1. Reads of a local array once took a reader's swizzle that their memory
// words cannot carry, and local_array stored zeros. The interpreter once kept a program's arrays in one memory, so that
// one array's stores overwrote another's and scratch_array_indexing's middle IR stored what neither the image nor the
// reference stores. A constant fetch once ignored its result swizzle, and the edges_carry shaders stored a constant's y
// where their middle IR reads its x. The machines once differed from the executor's inputs: the immediate constants
// were not bound, constants past the executor's buffers and the views' sizes were random, and the least normal numbers
// turned denormal in a sine's turns. raw_buffers' store once named the register of an address that lay in channel y,
// and wrote where x said.
// (The loops of counted_loops end only on some machines. A product or a difference of normal numbers in
// half_arithmetic can be a denormal, which these ALUs write as zero and the interpreter keeps. half_packing and
// texture_blur store through a typed view, which these generations refuse.)
// The scratch stores of a compute program's image with the whole pool: those of its arrays, which an image whose
// values spill passes.
u32 ArrayStoresWithTheWholePool(const std::vector<u32>& program, u32 generation) {
  TestCompiler compiler(generation, SCStage::Compute);
  compiler.clientState[u32(SCClientStateWord::RegisterPool)] = kRegisterPool;
  const std::optional<exec::ProgramImage> image = CompileToImage(compiler, program, generation);
  return image ? CountControlWords(*image, generation, grouped::CfCode::StoreArray) : 0;
}

// Where the values are to spill, the image has scratch stores besides those of its arrays.
enum class Spilling : bool { Free, Required };

void StoreWhatTheirMiddleIrStores(const std::vector<std::string>& names, u32 pool,
                                  std::span<const u32> generations = kEarlierGenerations,
                                  Spilling spilling = Spilling::Free, std::span<const Option> disabled = {},
                                  std::span<const Option> enabled = {}) {
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    const dxbc::Container shader = test::LoadDxbc(test::TestFile("jobs/" + name + ".cs.dxbc"));
    const std::vector<u32> program = QorilOf(shader.program);
    for (const u32 generation : generations) {
      SCOPED_TRACE(testing::Message() << "generation " << generation << ", a pool of " << pool << " registers");
      TestCompiler compiler(generation, SCStage::Compute);
      for (const Option option : disabled) compiler.Disable(option);
      for (const Option option : enabled) compiler.Enable(option);
      compiler.clientState[u32(SCClientStateWord::RegisterPool)] = pool;
      ViewFormats formats;
      Expectations expected = ExpectationsOf(compiler, program, [&](Machine& machine, u32) {
        formats = FloatViewsOf(compiler->Unit());
        GiveTypedViews(machine, formats);
      });
      for (Machine& machine : expected.machines) GiveViewsTheirCounts(machine);
      const std::vector<MemoryByDword> expectedMemory = MemoryOf(compiler->Unit(), expected);
      const std::vector<HardwareIds> hardwareIds = HardwareIdsOf(compiler->Unit(), expected.machines);
      GiveViewsTheirStrides(compiler->Unit(), expected.machines);
      const std::optional<exec::ProgramImage> image = CompileToImage(compiler, program, generation);
      ASSERT_TRUE(image);
      const LoopCounts loopCounts = LoopCountsOfImage(compiler);
      if (spilling == Spilling::Required) {
        EXPECT_GT(CountControlWords(*image, generation, grouped::CfCode::StoreArray),
                  ArrayStoresWithTheWholePool(program, generation))
            << "no value spills";
      }
      for (u32 seed = 0; seed < expected.machines.size(); ++seed) {
        const Machine& machine = expected.machines[seed];
        exec::WaveInputs inputs = InputsOf(machine, loopCounts, formats);
        inputs.constantBuffers[kImmediateConstantsBuffer] = EmbeddedData(compiler);
        inputs.registers = [&machine, &ids = hardwareIds[seed]](u32, u32 reg, u32 channel) {
          const auto id = ids.find(reg);
          return id == ids.end() ? machine.registerInput(reg, channel) : id->second[channel];
        };
        const exec::RunResult run = exec::Execute(*image, inputs);
        ASSERT_FALSE(run.refusal) << exec::FaultName(run.refusal->fault) << ": " << run.refusal->what;
        ExpectTheMemoryOf(run, expectedMemory[seed], seed);
      }
    }
  }
}

// Scheduled for registers with 4 of them, converted_loop_counters' loops unrolled whole find too few three times, and
// the attempt after unrolls none: its image loops by the counts of its own loops, which the middle IR run through to
// its last form, on the first attempt's settings, no longer has. The image once ran those loops the test's bound.
TEST(EarlierImages, AnImageWhoseRetryUnrollsFewerLoopsRunsItsOwnLoopCounts) {
  constexpr u32 kFirstGeneration[] = {1};
  constexpr Option kPressureMode[] = {Option::ScheduleForRegisters};
  StoreWhatTheirMiddleIrStores({"converted_loop_counters"}, 4, kFirstGeneration, Spilling::Free, {}, kPressureMode);
}

TEST(EarlierImages, TheJobsComputeShadersStoreWhatTheirMiddleIrStores) {
  StoreWhatTheirMiddleIrStores(kJobComputeShaders, kRegisterPool);
}

// A compute program's entry fetches the dispatch's vectors where its ids need them, a level of fetches in front of
// every access that the ids address. Joined to the first block of code, that level once took these shaders past the
// four levels that generation 1 chains, and they were refused: the attempt after keeps the entry's instructions in a
// block of their own.
TEST(EarlierImages, AnEntryThatChainsTheFirstBlockTooDeepIsScheduledApart) {
  StoreWhatTheirMiddleIrStores(
      {"promoted_array_copy", "scratch_array_indexing", "scratch_carried_from_store", "scratch_loop_invariants"},
      kRegisterPool);
}

// Where the scheduler leaves the registers to allocation, a value that an array held in registers takes at a constant
// index was once given the array's register where it was made, ahead of a read of the array at a computed index: the
// read took the new value, and scratch_array_constant_fill stored wrong words.
//
// Without the channels split ahead, a clause of sha256 on generation 6 fills sooner than the scheduler reckoned, and
// the group after it, which read results of the group before straight from it, read four registers in one channel:
// one of its members now goes into a group of its own after the others.
TEST(EarlierImages, ComputeShadersStoreWhatTheirMiddleIrStoresWithASchedulerOptionSwitchedOff) {
  constexpr Option kAllocationAlone[] = {Option::ScheduleAllocatesRegisters};
  StoreWhatTheirMiddleIrStores({"scratch_array_constant_fill"}, kRegisterPool, kEarlierGenerations, Spilling::Free,
                               kAllocationAlone);
  constexpr u32 kLastGeneration[] = {6};
  constexpr Option kNoPresplit[] = {Option::PresplitChannels};
  StoreWhatTheirMiddleIrStores({"sha256"}, kWholeRegisterPool, kLastGeneration, Spilling::Free, kNoPresplit);
}

// Without the numbering walk, the jobs' accesses still name their views by literal indices, which these generations'
// fetch words cannot take: they were refused, until the copy propagation made them direct accesses as the walk would.
TEST(EarlierImages, TheJobsComputeShadersStoreWhatTheirMiddleIrStoresWithoutTheNumberingWalk) {
  constexpr Option kNoWalk[] = {Option::BranchCodeMotion};
  StoreWhatTheirMiddleIrStores(kJobComputeShaders, kRegisterPool, kEarlierGenerations, Spilling::Free, kNoWalk);
}

// Without the optimiser the accesses that name their views by literal indices are made direct before the optimiser's
// place. gravity's dot products stay whole, and their expansion for the groups pools a zero while the unit is in SSA
// form: a branch's compare with zero after allocation once took that literal by its symbol, which it has none of, and
// the compile crashed.
TEST(EarlierImages, TheJobsComputeShadersStoreWhatTheirMiddleIrStoresWithoutTheOptimiser) {
  constexpr Option kNoOptimiser[] = {Option::OptimizerPasses};
  StoreWhatTheirMiddleIrStores(kJobComputeShaders, kRegisterPool, kEarlierGenerations, Spilling::Free, kNoOptimiser);
}

// The same with few registers, where the values that loops carry and their breaks leave with spill. A value that a
// loop's header merges was once also stored after the loop's end, for the edge that skips the loop, where every lane
// that leaves the loop passes: it overwrote what a break had stored for the value after the loop, and
// loop_break_counts stored the count of steps one short. A value made before a loop and merged inside it, as an inner
// loop's first count, was once stored only where it was made: from the second trip on the merge read what another
// edge had stored, and scratch_array_nested_counts stored wrong sums with 9 to 12 registers. What a loop's back edge
// brings to its header's merge was once stored where it was made, in the trip, into the slot from which the rest of
// the trip still read the merge's value: long_mixing_loops with 5 registers and scratch_array_constant_fill with 4
// stored wrong words.
TEST(EarlierImages, TheJobsComputeShadersStoreWhatTheirMiddleIrStoresWhenRegistersSpill) {
  constexpr Spilling kSpills = Spilling::Required;
  // These two fit their values into the fewest registers that they compile with, 4 and 3, without a spill.
  StoreWhatTheirMiddleIrStores({"converted_loop_counters", "loop_bound_past_start"}, 4);
  StoreWhatTheirMiddleIrStores({"loop_break_counts"}, 4, kEarlierGenerations, kSpills);
  StoreWhatTheirMiddleIrStores({"long_mixing_loops"}, 5, kEarlierGenerations, kSpills);
  constexpr u32 kFirstGeneration[] = {1};
  constexpr u32 kLastGeneration[] = {6};
  // Generation 1 finds too few registers for it with 4: its place in the dispatch comes through a division by the
  // count of groups.
  StoreWhatTheirMiddleIrStores({"scratch_array_constant_fill"}, 4, kLastGeneration, kSpills);
  StoreWhatTheirMiddleIrStores({"scratch_array_constant_fill"}, 5, kFirstGeneration, kSpills);
  // A merge after swapped_values' loop takes one channel of a pair that its header merges, and shares its slot with
  // the pair for that channel alone. The pair once took that slot as its own, and a reload of the other channel read
  // what was never stored there: with 5 registers on generation 1 and with 4 on generation 6, which the first finds
  // too few for.
  StoreWhatTheirMiddleIrStores({"swapped_values"}, 5, kFirstGeneration, kSpills);
  StoreWhatTheirMiddleIrStores({"swapped_values"}, 4, kLastGeneration, kSpills);
  StoreWhatTheirMiddleIrStores({"scratch_array_nested_counts"}, 12, kEarlierGenerations, kSpills);
  // With 32 registers sha256's first attempt finds too few, and the next leaves the registers to allocation. The
  // scheduler then once moved a channel of a vector that a chain of partial writes builds to a channel that another
  // link wrote, and every word stored was wrong.
  StoreWhatTheirMiddleIrStores({"sha256"}, 32);
  // Without value simplification sha256's clauses read constants that an earlier clause declared, through a window
  // slot that the reading clause gives other constants: the read takes the clause's window that holds its constant,
  // or the free slot, and once read through the other window and failed.
  constexpr Option kNoSimplification[] = {Option::SimplifyValues};
  StoreWhatTheirMiddleIrStores({"sha256"}, 32, kFirstGeneration, Spilling::Free, kNoSimplification);
  // Without it long_mixing_loops with 5 registers spills the loop's count, which the back edge brings to the header's
  // merge in the merge's slot, stored at the head of the footer. A read of the new count later in the trip once took
  // the merge's slot as the count's own and read the old count from it: the count's reloads take a slot of their own.
  StoreWhatTheirMiddleIrStores({"long_mixing_loops"}, 5, kEarlierGenerations, kSpills, kNoSimplification);
  // Views counted in dwords beside the scratch of the spilled values, which counts elements; generation 6 finds too
  // few registers for two_dword_elements with 5.
  StoreWhatTheirMiddleIrStores({"two_dword_elements", "raw_eight_byte_steps"}, 4, kFirstGeneration, kSpills);
  StoreWhatTheirMiddleIrStores({"two_dword_elements", "raw_eight_byte_steps"}, 6, kLastGeneration, kSpills);
  // A structured read takes the byte of its element as a literal of its word. With 6 registers, the move of that
  // literal, spilled with the element's index beside it, was once reloaded from memory, and the read was refused.
  StoreWhatTheirMiddleIrStores({"scratch_array_in_loops"}, 6, kEarlierGenerations, kSpills);
  // With 19 registers the array of each fits in registers, and the values beside it then do not: the attempt gives
  // the registers back and the next keeps the array in memory, where spilling makes room.
  StoreWhatTheirMiddleIrStores({"scratch_array_in_loops", "scratch_array_nested_counts"}, 19, kEarlierGenerations,
                               kSpills);
  // With 3 registers loops spills the merges of its nested loops and of the ifs in them.
  StoreWhatTheirMiddleIrStores({"loops"}, 3, kEarlierGenerations, kSpills);
  // Where the continues are left as they are, a loop's footer merges what they bring. Such a merge that spills was
  // once refused for want of a place for its store: it is stored after the footer's merges, where the trip goes on.
  constexpr Option kContinuesLeft[] = {Option::StructureLoopContinues};
  StoreWhatTheirMiddleIrStores({"loops"}, 3, kEarlierGenerations, kSpills, kContinuesLeft);
  StoreWhatTheirMiddleIrStores({"loop_break_counts"}, 4, kEarlierGenerations, kSpills, kContinuesLeft);
  // With 3 registers loop_break_counts spills a merge of an if whose two values are both made before the if: each is
  // stored at the end of its arm, where once the later one, stored where it was made, stood for either.
  StoreWhatTheirMiddleIrStores({"loop_break_counts"}, 3, kEarlierGenerations, kSpills);
  // With 7 and 8 registers the vector that the edges_carry shaders store last in a loop is read whole by its store to
  // the view, its channels spilled and one of them computed again. The store was once taken for one of spilling's
  // own, whose value the reloads do not serve: the reloads were made and left unread, the copy kept the spilled
  // writer as its previous value, and with the writer removed the store wrote the copy's one channel and garbage.
  StoreWhatTheirMiddleIrStores({"edges_carry_usubb"}, 7, kFirstGeneration, kSpills);
  StoreWhatTheirMiddleIrStores({"edges_carry_uaddc"}, 8, kFirstGeneration, kSpills);
}

// With few registers these jobs' shaders are refused by name, where the compile once failed inside itself. The
// hardware loads a compute thread's identities into register 0, and the program computes the ids that it reads from
// there: a pool of one register leaves no room beside it (add_one), and thread_ids, which reads every id, finds too few
// with 2 registers on generation 1 and 3 on generation 6. matrix_multiply's reads of the data share that a clause
// boundary moved before it once filled one group with six moves; it is refused for the data share's writes, which have
// no encoding.
TEST(EarlierImages, JobsWithFewRegistersAreRefusedByName) {
  const struct {
    const char* job;
    u32 generation;
    u32 pool;
    std::string_view failure;
  } kCases[] = {
      {"add_one", 1, 1, "OutOfRegisters"},
      {"add_one", 6, 1, "OutOfRegisters"},
      {"thread_ids", 1, 2, "OutOfRegisters"},
      {"thread_ids", 6, 3, "OutOfRegisters"},
      {"matrix_multiply", 6, 6, "Unsupported: LdsWrite"},
      {"matrix_multiply", 6, 7, "Unsupported: LdsWrite"},
  };
  for (const auto& [job, generation, pool, failure] : kCases) {
    SCOPED_TRACE(testing::Message() << job << " on generation " << generation << ", a pool of " << pool);
    const dxbc::Container shader = test::LoadDxbc(test::TestFile(std::string("jobs/") + job + ".cs.dxbc"));
    TestCompiler compiler(generation, SCStage::Compute);
    compiler.clientState[u32(SCClientStateWord::RegisterPool)] = pool;
    EXPECT_NE(compiler.Compile(QorilOf(shader.program)), SCResultCode::Ok);
    EXPECT_TRUE(SCDescribeLastFailure(*compiler).starts_with(failure)) << SCDescribeLastFailure(*compiler);
  }
}

// clang-format off
// The jobs' compute shaders with one writable view, which their stores address by element where its elements are four
// dwords, and by dword where they are of another size or the view is raw. (A second view has no form on these
// generations, whose views share one memory, and is refused. array_unread_parts fetches deeper than generation 1
// allows, register_pressure deeper than either allows, and doubles takes a fused product and sum of doubles, which has
// no code.)
const std::vector<std::string> kJobsWithReferences = {
    "bit_operations", "constant_tables", "conversions", "converted_loop_counters", "counted_loops", "float_arithmetic",
    "gravity", "half_arithmetic", "integer_arithmetic", "integer_division", "live_across_branches",
    "long_mixing_loops", "loop_bound_past_start", "loop_break_counts", "loop_spills", "output_scales", "partial_load",
    "root_arguments", "scratch_array_constant_fill", "scratch_array_nested_counts", "swapped_values", "thread_ids",
    "transcendentals", "sha256", "loops", "scratch_array_in_loops", "add_one", "two_dword_elements",
    "raw_eight_byte_steps", "edges_integer", "store_past_stride"};
// clang-format on

// The views that the unit reads, by resource, in the order of their registers as the translator numbers them; the
// driver's buffer of the dispatch's vectors is none of them.
std::vector<i32> ReadViewsOf(const SCShaderUnit& unit) {
  std::set<i32> views;
  for (const SCBlock* const block : unit.Blocks()) {
    for (const SCInst* const inst : block->Insts()) {
      if (inst->GetResourceNumber() >= 0 && inst->GetResourceSlot() < 0) views.insert(inst->GetResourceNumber());
    }
  }
  views.erase(i32(SCTargetBase::kDispatchVectorsBuffer));
  return {views.begin(), views.end()};
}

// What the client must know of a compute unit to run it: its group's size, the setup of its identities that its
// descriptor asks the hardware for, and the views that it reads.
struct ComputeShape {
  Size3 groupSize;
  u32 setupWord = 0;
  u32 waveSize = 0;
  std::vector<i32> views;
  LoopCounts loopCounts;
};

// Register 0 as the hardware fills it for a thread of the dispatch. The padded setup holds the thread's place in a
// dispatch whose groups are rounded up to whole waves; the plain one its place in its group in x, in the dispatch in
// y, and its group's place in w.
exec::Vec4 FlatIdsOf(const ComputeShape& shape, u32 flatGroup, u32 flatThread) {
  const u32 threads = shape.groupSize.Product();
  switch (shape.setupWord) {
    case SCTargetClassic::kFastComputeSetup:
      return {flatGroup * AlignUp(threads, shape.waveSize) + flatThread, 0, 0, 0};
    case SCTargetClassic::kSlowComputeSetup: return {flatThread, flatGroup * threads + flatThread, 0, flatGroup};
    default: throw std::logic_error("no setup of the identities has this word");
  }
}

// The client's constants, views and embedded immediate constants for one thread of a group, on a wave of one lane:
// each lane's memory is its own, and a lane of a wide wave would not tell which lane wrote an element. The driver
// binds the dispatch's vectors.
exec::WaveInputs JobInputs(const host::Job& job, const ComputeShape& shape, const TestCompiler& compiler, u32 flatGroup,
                           u32 flatThread) {
  exec::WaveInputs inputs;
  inputs.lanes = 1;
  inputs.registers = [ids = FlatIdsOf(shape, flatGroup, flatThread)](u32, u32 reg, u32 channel) {
    return reg == 0 ? ids[channel] : 0u;
  };
  // A loop that only a break ends reads the count that the program defines for it, one that never runs out.
  for (exec::LoopConstant& loop : inputs.loops) loop.count = UINT32_MAX;
  for (const auto& [constant, loop] : shape.loopCounts) inputs.loops.at(constant) = loop;
  u32 view = 0;
  for (const auto& [reg, binding] : job.bindings) {
    if (reg.kind == 'b') inputs.constantBuffers[reg.index] = host::WordsOf(binding.data);
    if (reg.kind == 't' && view < shape.views.size())
      inputs.buffers[u32(shape.views[view++])] = {host::WordsOf(binding.data), binding.stride};
  }
  const Size3 size = shape.groupSize;
  inputs.buffers[SCTargetBase::kDispatchVectorsBuffer] =
      DispatchVectorsBuffer({.groupCount = *job.dispatch, .groupSize = {size.x, size.y, size.z}});
  inputs.constantBuffers[kImmediateConstantsBuffer] = EmbeddedData(compiler);
  return inputs;
}

// The one view that a job's compute shader writes.
host::Register WritableViewOf(const host::Job& job) {
  const auto writable = std::find_if(job.bindings.begin(), job.bindings.end(),
                                     [](const auto& binding) { return binding.first.kind == 'u'; });
  return writable == job.bindings.end() ? host::Register{'u', 0} : writable->first;
}

// These jobs' shaders give on the executor, with the client's own constants and views, the words of their
// references: a check of the middle IR too, which the check above takes as it stands. Counted loops once took the
// whole number above a float bound whatever the compare, and converted_loop_counters stored, image and middle IR
// alike, sums of a trip too many or too few. They do so in both setups of the identities, which their descriptors
// name to the hardware.
TEST(EarlierImages, TheJobsComputeShadersGiveTheirReferenceWords) {
  constexpr u32 kElementDwords = 4;
  constexpr u32 kPastEveryView = 0xFFFFFFF0;
  const struct {
    Option option;
    u32 setupWord;
  } kSetups[] = {{Option::CsFastSetup, SCTargetClassic::kFastComputeSetup},
                 {Option::CsSlowSetup, SCTargetClassic::kSlowComputeSetup}};
  for (const std::string& name : kJobsWithReferences) {
    SCOPED_TRACE(name);
    const host::Job job = host::ReadJob(test::TestFile("jobs/" + name + ".json"));
    const std::optional<dxbc::Container> shader = dxbc::ParseContainer(job.shaders.at("cs"));
    ASSERT_TRUE(shader && job.dispatch);
    const std::vector<u32> program = QorilOf(shader->program);
    for (const u32 generation : kEarlierGenerations) {
      for (const auto& [option, setupWord] : kSetups) {
        SCOPED_TRACE(testing::Message() << "generation " << generation << ", setup " << setupWord);
        TestCompiler compiler(generation, SCStage::Compute);
        compiler.clientState[u32(SCClientStateWord::RegisterPool)] = kRegisterPool;
        compiler.Enable(option);
        ASSERT_EQ(compiler.RunThrough(program, "BuildExportCollectors"), SCError::None) << compiler->LastFailure();
        const SCShaderUnit& unit = compiler->Unit();
        const ComputeShape shape{.groupSize = unit.compute.Shape(),
                                 .setupWord = setupWord,
                                 .waveSize = compiler.clientState[u32(SCClientStateWord::WaveSize)],
                                 .views = ReadViewsOf(unit),
                                 .loopCounts = CountedLoopsOf(unit)};
        SCClassicStageResult record{};
        compiler.result.classicStage = &record;
        const std::optional<exec::ProgramImage> image = CompileToImage(compiler, program, generation);
        ASSERT_TRUE(image);
        EXPECT_EQ(record.compute.csMode, setupWord);
        const u32 threads = shape.groupSize.Product();
        const host::Register view = WritableViewOf(job);
        std::vector<u32> written = host::WordsOf(job.bindings.at(view).data);
        const std::array<u32, 3> groups = *job.dispatch;
        for (u32 group = 0; group < groups[0] * groups[1] * groups[2]; ++group) {
          for (u32 thread = 0; thread < threads; ++thread) {
            const exec::RunResult run = exec::Execute(*image, JobInputs(job, shape, compiler, group, thread));
            ASSERT_FALSE(run.refusal) << exec::FaultName(run.refusal->fault) << ": " << run.refusal->what;
            for (const auto& [element, stored] : run.globalMemory) {
              for (const u32 channel : SetBits(stored.channels)) {
                const u32 dword = element * kElementDwords + channel;
                // An index from -16 on reaches no view: the store is dropped.
                if (dword >= kPastEveryView) continue;
                ASSERT_LT(dword, written.size()) << "a store past the view";
                written[dword] = stored.lanes[0][channel];
              }
            }
          }
        }
        EXPECT_NO_THROW(host::CheckResults(job, {{view.Name(), host::BytesOf(written)}}));
      }
    }
  }
}

// Reads of a raw view and of a structured one, whose elements are three dwords, read on the executor the dwords that
// their middle IR reads on the interpreter: four at a byte of the raw view, two at a byte inside an element, and
// nothing past either view's end.
TEST(EarlierImages, ViewReadsReadTheDwordsOfTheirMiddleIr) {
  const std::vector<u32> program = earlier::ViewReadingProgram();
  for (const u32 generation : kEarlierGenerations) {
    SCOPED_TRACE(testing::Message() << "generation " << generation);
    TestCompiler compiler(generation, SCStage::Vertex);
    compiler.clientState[u32(SCClientStateWord::RegisterPool)] = kRegisterPool;
    Expectations expected = ExpectationsOf(compiler, program);
    for (u32 seed = 0; seed < expected.machines.size(); ++seed) {
      Machine& machine = expected.machines[seed];
      machine.viewStrides[earlier::kStructuredView] = earlier::kStructuredElementBytes / sizeof(u32);
      expected.outcomes[seed] = RunOn(compiler->Unit(), machine);
      ASSERT_EQ(expected.outcomes[seed].refusal, "");
    }
    const std::optional<exec::ProgramImage> image = CompileToImage(compiler, program, generation);
    ASSERT_TRUE(image);
    for (u32 seed = 0; seed < expected.machines.size(); ++seed) RunToTheExportsOf(*image, expected, seed);
  }
}

// Loads of typed views read on the executor what their middle IR reads on the interpreter: each element in the format
// of its view's descriptor, fractions, floats, halves and signed integers of several widths, and nothing past a
// view's end.
TEST(EarlierImages, TypedViewReadsReadTheElementsOfTheirMiddleIr) {
  using enum exec::NumberKind;
  const std::vector<ViewFormat> formatsOfView[] = {
      {{DxgiFormat::R8G8B8A8Unorm, {{8, 8, 8, 8}, Unorm}},
       {DxgiFormat::R32G32B32A32Float, {{32, 32, 32, 32}, Float}},
       {DxgiFormat::R16G16B16A16Float, {{16, 16, 16, 16}, Float}}},
      {{DxgiFormat::R16G16B16A16Sint, {{16, 16, 16, 16}, Sint}}, {DxgiFormat::R8G8Sint, {{8, 8, 0, 0}, Sint}}},
      {{DxgiFormat::R16G16Float, {{16, 16, 0, 0}, Float}}, {DxgiFormat::R32G32Uint, {{32, 32, 0, 0}, Uint}}},
  };
  // Fewer dwords than the elements that the program reaches, in every format.
  constexpr u32 kViewDwords = 40;
  const std::vector<u32> program = earlier::TypedViewReadingProgram();
  for (const u32 generation : kEarlierGenerations) {
    SCOPED_TRACE(testing::Message() << "generation " << generation);
    TestCompiler compiler(generation, SCStage::Vertex);
    compiler.clientState[u32(SCClientStateWord::RegisterPool)] = kRegisterPool;
    std::map<u32, ViewFormats> formatsOfSeed;
    Expectations expected = ExpectationsOf(compiler, program, [&](Machine& machine, u32 seed) {
      ViewFormats& formats = formatsOfSeed[seed];
      for (const u32 view : {earlier::kFloatView, earlier::kSignedView, earlier::kHalfView}) {
        const std::vector<ViewFormat>& choices = formatsOfView[view];
        formats[i32(view)] = choices[seed % choices.size()];
        machine.resources.at(i32(view)).resize(kViewDwords);
      }
      GiveTypedViews(machine, formats);
    });
    expected.viewFormats = formatsOfSeed;
    const std::optional<exec::ProgramImage> image = CompileToImage(compiler, program, generation);
    ASSERT_TRUE(image);
    for (u32 seed = 0; seed < expected.machines.size(); ++seed) RunToTheExportsOf(*image, expected, seed);
  }
}

// A pixel program that discards where its condition is not zero takes every lane out on the machines whose condition
// holds, as the middle IR's kill says, and on no other; either way the exports are the middle IR's.
TEST(EarlierImages, ADiscardKillsTheLanesWhereTheMiddleIrKills) {
  const std::vector<u32> program = earlier::DiscardProgram();
  for (const u32 generation : kEarlierGenerations) {
    SCOPED_TRACE(testing::Message() << "generation " << generation);
    TestCompiler compiler(generation, SCStage::Pixel);
    compiler.clientState[u32(SCClientStateWord::RegisterPool)] = kRegisterPool;
    Expectations expected = ExpectationsOf(compiler, program);
    u32 kills = 0;
    for (u32 seed = 0; seed < expected.machines.size(); seed += 2) {
      Machine& machine = expected.machines[seed];
      machine.constant = [constant = machine.constant](u32 buffer, u32 dword) {
        return buffer == 0 && dword == 0 ? 0u : constant(buffer, dword);
      };
      expected.outcomes[seed] = RunOn(compiler->Unit(), machine);
    }
    for (const Outcome& outcome : expected.outcomes) kills += outcome.killed;
    EXPECT_EQ(kills, kSeeds / 2);
    SCClassicStageResult record{};
    const std::optional<exec::ProgramImage> image = CompilePixelProgram(compiler, program, generation, record);
    ASSERT_TRUE(image);
    for (u32 seed = 0; seed < expected.machines.size(); ++seed) RunToTheExportsOf(*image, expected, seed);
  }
}

}  // namespace
}  // namespace qor::sc
