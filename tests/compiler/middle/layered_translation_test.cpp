// The layered road's translator against the jobs' references: each compute job's shader goes through it into middle
// IR, whose threads then run on the interpreter over the job's own buffers, group after group, and must leave in its
// views what the job expects.
#include <gmock/gmock.h>

#include "common/il/printer.h"
#include "driver/shader/translator_a/translator.h"
#include "host/jobs/job.h"
#include "tests/compiler/middle/interpreter.h"
#include "tests/support/dxbc_builder.h"
#include "tests/support/dxbc_samples.h"
#include "tests/support/test_compiler.h"
#include "tests/support/test_files.h"

namespace qor::sc {
namespace {

// The job's buffers by register. Constants are read by their dword.
Machine MachineOf(const host::Job& job) {
  using Kind = host::Binding::Kind;
  Machine machine;
  std::map<u32, std::vector<u32>> constants;
  for (const auto& [reg, binding] : job.bindings) {
    if (binding.kind != Kind::Constants && binding.kind != Kind::Raw && binding.kind != Kind::Structured) {
      throw std::runtime_error("only buffers of constants, raw and structured buffers are modelled");
    }
    if (binding.counter) throw std::runtime_error("hidden counters are not modelled");
    const std::vector<u32> words = host::WordsOf(binding.data);
    if (reg.kind == 'b') constants[reg.index] = words;
    if (reg.kind == 't') machine.resources[i32(reg.index)] = words;
    if (reg.kind == 't' && binding.kind == Kind::Structured) machine.viewStrides[i32(reg.index)] = binding.stride / 4;
    if (reg.kind == 'u') machine.uavs[i32(reg.index)] = words;
  }
  machine.constant = [constants](u32 buffer, u32 dword) {
    const auto found = constants.find(buffer);
    return found != constants.end() && dword < found->second.size() ? found->second[dword] : 0u;
  };
  return machine;
}

// Threads run one after the other, which is what the job's result must not depend on without shared memory.
host::JobResults RunThreads(const SCShaderUnit& unit, const host::Job& job) {
  if (unit.compute.ldsBytes != 0) throw std::runtime_error("memory shared between threads is not modelled");
  if (unit.arrays.size() > 1) throw std::runtime_error("the elements of several arrays are not told apart");
  const Size3 size = unit.compute.Shape();
  const auto [groupsX, groupsY, groupsZ] = *job.dispatch;
  Machine machine = MachineOf(job);
  for (u32 group = 0; group < groupsX * groupsY * groupsZ; ++group) {
    const std::array<u32, 3> groupId{group % groupsX, group / groupsX % groupsY, group / (groupsX * groupsY)};
    for (u32 thread = 0; thread < size.Product(); ++thread) {
      const std::array<u32, 3> threadId{thread % size.x, thread / size.x % size.y, thread / (size.x * size.y)};
      machine.systemInput = [&](const SCInst& input, u32 channel) {
        if (channel >= 3) return 0u;
        if (input.Has(InstFlag::ThreadIdInGroup)) return threadId[channel];
        if (input.Has(InstFlag::GroupId)) return groupId[channel];
        throw std::runtime_error("a system value other than the thread's ids: " + PrintInst(&input));
      };
      Interpreter interpreter(machine);
      interpreter.Run(unit);
      machine.uavs = interpreter.After().uavs;
    }
  }
  host::JobResults results;
  for (const auto& [slot, words] : machine.uavs) {
    const auto* const bytes = reinterpret_cast<const u8*>(words.data());
    results["u" + std::to_string(slot)] = host::Bytes(bytes, bytes + words.size() * sizeof(u32));
  }
  return results;
}

// What the interpreter does not model (images, typed views, shared memory, counters, doubles and divides, several
// arrays, views chosen at run time) is left out, and so are the draws; every other compute job must give its reference.
TEST(LayeredTranslation, ComputeJobsGiveTheirReferences) {
  u32 ran = 0;
  std::vector<std::string> unmodelled, refused;
  for (const std::filesystem::path& path : test::TestFiles("jobs", ".json")) {
    const host::Job job = host::ReadJob(path);
    if (!job.dispatch || !job.shaders.contains("cs")) continue;
    SCOPED_TRACE(path.filename().string());
    const std::optional<dxbc::Container> container = dxbc::ParseContainer(job.shaders.at("cs"));
    ASSERT_TRUE(container);
    const Owned<IlTranslationResult> translation = TranslateShader({}, container->program);
    if (!translation) {
      refused.push_back(path.filename().string());
      continue;
    }
    const std::vector<u32> tokens(translation->Tokens().begin(), translation->Tokens().end());
    test::TestCompiler compiler;
    ASSERT_EQ(compiler.RunThrough(tokens, "BindLaterPartialWrites"), SCError::None) << compiler->LastFailure() << "\n"
                                                                                    << il::PrintProgram(tokens);
    host::JobResults results;
    try {
      results = RunThreads(compiler->Unit(), job);
    } catch (const std::runtime_error& error) {
      unmodelled.push_back(path.filename().string() + ": " + error.what());
      continue;
    }
    try {
      host::CheckResults(job, results);
    } catch (const std::exception& error) {
      ADD_FAILURE() << error.what() << "\n" << il::PrintProgram(tokens);
    }
    ++ran;
  }
  std::cout << ran << " jobs ran\n";
  EXPECT_GE(ran, 30u);
  EXPECT_THAT(refused, testing::IsEmpty());
  for (const std::string& line : unmodelled) std::cout << "not modelled: " << line << '\n';
}

// With the temporaries in the debug array, a temporary that indexes is read from its element as it is when the
// instruction runs: here the element that the move before it wrote.
TEST(LayeredTranslation, AnIndexInTheDebugArrayIsReadWhereItIsUsed) {
  using enum dxbc::Opcode;
  using dxbc::OperandType;
  const auto temp = [](u32 number) { return test::DxbcArg(OperandType::Temp, {number}); };
  const test::DxbcArg element(OperandType::ConstantBuffer, {0, test::DxbcArgIndex(temp(0).Swizzle("x"))});
  test::DxbcBuilder program(dxbc::ProgramType::Compute);
  program.Add(DclConstantBuffer, {test::DxbcArg(OperandType::ConstantBuffer, {0, 4})})
      .Add(DclUavRaw, {test::DxbcArg(OperandType::Uav, {0})})
      .Add(DclThreadGroup, {}, {.trailing = {1, 1, 1}})
      .Add(Mov, {temp(0).Mask("xyzw"), test::ImmediateArg({2, 2, 2, 2})})
      .Add(Mov, {temp(1).Mask("xyzw"), element.Swizzle("xyzw")})
      .Add(StoreRaw, {test::DxbcArg(OperandType::Uav, {0}).Mask("x"), test::ImmediateArg({0}), temp(1).Swizzle("x")})
      .Add(Ret);
  const Owned<IlTranslationResult> translation = TranslateShader({.debugArrayMode = true}, program.Words());
  ASSERT_TRUE(translation);
  const std::vector<u32> tokens(translation->Tokens().begin(), translation->Tokens().end());
  test::TestCompiler compiler;
  ASSERT_EQ(compiler.RunThrough(tokens, "BindLaterPartialWrites"), SCError::None) << compiler->LastFailure() << "\n"
                                                                                  << il::PrintProgram(tokens);
  Machine machine;
  machine.constant = [](u32 buffer, u32 dword) { return buffer == 0 ? 0x100 + dword : 0u; };
  machine.uavs[0] = {0};
  Interpreter interpreter(machine);
  interpreter.Run(compiler->Unit());
  EXPECT_EQ(interpreter.After().uavs.at(0), std::vector<u32>{0x100 + 2 * 4}) << il::PrintProgram(tokens);
}

// It exports its first input's x, whatever the other channels hold.
TEST(LayeredTranslation, TheDefaultPixelShaderPassesItsInputOn) {
  const Owned<IlTranslationResult> translation = TranslateShader({}, test::kDefaultPixelShader);
  ASSERT_TRUE(translation);
  const std::vector<u32> tokens(translation->Tokens().begin(), translation->Tokens().end());
  test::TestCompiler compiler(14, SCStage::Pixel);
  ASSERT_EQ(compiler.RunThrough(tokens, "BindLaterPartialWrites"), SCError::None) << compiler->LastFailure();
  for (const u32 value : {0u, FloatBits(0.25f), 0x7FC00000u}) {
    const std::vector<u32> exports = Interpreter([&](u32 number, u32 channel) {
                                       return number == 0 && channel == kX ? value : ~value;
                                     }).Run(compiler->Unit());
    ASSERT_FALSE(exports.empty());
    EXPECT_EQ(exports[0], value);
  }
}

}  // namespace
}  // namespace qor::sc
