// DXBC to machine code on a reused compiler, as `qorc` does it.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <deque>
#include <set>

#include "host/jobs/job.h"
#include "platform/posix/testing.h"
#include "tests/support/dxbc_builder.h"
#include "tests/support/test_files.h"
#include "tools/qorc/offline_compiler.h"

namespace qor {
namespace {

constexpr u32 kGeneration = 14;

// The jobs that the driver was first measured on. Those written later to find faults, on edge values and random
// programs, are left out, so that the figure stays comparable.
// clang-format off
constexpr const char* kMeasuredJobs[] = {
    "add_one", "atomics", "bit_operations", "bitonic_sort", "branches", "buffer_counter",
    "constant_tables", "conversions", "derivatives", "descriptor_arrays", "doubles", "float_arithmetic",
    "geometry", "gravity", "instancing", "integer_arithmetic", "integer_division", "lit_sphere",
    "local_array", "loops", "matrix_multiply", "prefix_sum", "raw_buffers", "register_pressure",
    "root_arguments", "sha256", "subroutines", "switch", "tessellation", "texture_blur",
    "texture_sampling", "textured_quad", "thread_ids", "transcendentals", "triangle", "typed_buffers",
};
// clang-format on

struct Shader {
  explicit Shader(std::span<const u8> dxbc) : Shader(dxbc::ParseContainer(dxbc).value()) {}
  explicit Shader(dxbc::Container program)
      : container(std::move(program)), bindings(container.program, container.inputs) {}

  dxbc::Container container;
  qorc::InventedBindings bindings;
};

void CompileShaders(benchmark::State& state, const std::deque<Shader>& shaders) {
  qorc::OfflineCompiler compiler(kGeneration, sc::SCOptimizationLevel::O2);
  const auto compile = [&](const Shader& shader) {
    TranslatedIl il;
    return TranslateDxbcToIl(shader.bindings.InputFor(shader.container.program), il) == TranslateResult::Ok &&
           compiler.Compile(il.tokens, shader.bindings);
  };

  if (!std::ranges::all_of(shaders, compile)) return state.SkipWithError("a shader was refused");
  const size_t bytesBefore = platform::testing::ResetPeakHeapBytes();
  for (auto _ : state) std::ranges::for_each(shaders, compile);

  // The arenas are most of it; the rest is the compiler's output.
  state.counters["heap_peak"] = benchmark::Counter(double(platform::testing::PeakHeapBytes() - bytesBefore),
                                                   benchmark::Counter::kDefaults, benchmark::Counter::kIs1024);
}

void CompileAll(benchmark::State& state, const std::vector<host::Bytes>& dxbcs) {
  CompileShaders(state, std::deque<Shader>(dxbcs.begin(), dxbcs.end()));
}

void Compile(benchmark::State& state, const char* file) { CompileAll(state, {host::ReadFile(test::TestFile(file))}); }
BENCHMARK_CAPTURE(Compile, lit_sphere, "jobs/lit_sphere.ps.dxbc")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Compile, sha256, "jobs/sha256.cs.dxbc")->Unit(benchmark::kMillisecond);
// The same program, with ten times as many rounds of its loop unrolled.
BENCHMARK_CAPTURE(Compile, growth_1x, "../bench/shaders/growth_12.cs.dxbc")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Compile, growth_10x, "../bench/shaders/growth_120.cs.dxbc")->Unit(benchmark::kMillisecond);

// A compute shader that loads a dword, passes it through `blocks` blocks in a row and stores it. Each block tests the
// value that the one before it made, so that no two can be merged: `if_nz r0.y; iadd r0.y, r0.y, l(3); endif`, or
// with loops `loop; breakc_nz r0.y; iadd r0.y, r0.y, l(3); endloop`.
enum class BlockKind { If, Loop };

dxbc::Container BranchyShader(BlockKind kind, u32 blocks) {
  using enum dxbc::Opcode;
  using dxbc::OperandType;
  using test::DxbcArg, test::ImmediateArg, test::TempArg;
  test::DxbcBuilder program(dxbc::ProgramType::Compute);
  const DxbcArg view = program.Bind(DclUavRaw, OperandType::Uav, 0, {});
  const DxbcArg threadId = DxbcArg(OperandType::ThreadId).Mask("x");
  const DxbcArg address = TempArg(0).Mask("x"), value = TempArg(0).Mask("y");
  const test::DxbcBuilder::Extras nonZero{.controls = dxbc::opcode_token::kTestsNonZero(true)};
  program.Add(DclInput, {threadId}).Add(DclTemps, {}, {.trailing = {1}});
  program.Add(DclThreadGroup, {}, {.trailing = {64, 1, 1}});
  program.Add(IShl, {address, DxbcArg(OperandType::ThreadId).Swizzle("x"), ImmediateArg({2})});
  program.Add(LdRaw, {value, TempArg(0).Swizzle("x"), view.Swizzle("x")});
  for (u32 block = 0; block < blocks; ++block) {
    const std::vector<DxbcArg> add = {value, TempArg(0).Swizzle("y"), ImmediateArg({3})};
    if (kind == BlockKind::If) {
      program.Add(If, {TempArg(0).Swizzle("y")}, nonZero).Add(IAdd, add).Add(EndIf);
    } else {
      program.Add(Loop).Add(BreakC, {TempArg(0).Swizzle("y")}, nonZero).Add(IAdd, add).Add(EndLoop);
    }
  }
  program.Add(StoreRaw, {view.Mask("x"), TempArg(0).Swizzle("x"), TempArg(0).Swizzle("y")}).Add(Ret);
  return {.program = program.Words()};
}

// Compile time and memory grow with the number of blocks, not with its square.
void CompileBranchy(benchmark::State& state, BlockKind kind) {
  std::deque<Shader> shaders;
  shaders.emplace_back(BranchyShader(kind, u32(state.range(0))));
  CompileShaders(state, shaders);
}
BENCHMARK_CAPTURE(CompileBranchy, ifs, BlockKind::If)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(CompileBranchy, loops, BlockKind::Loop)->Arg(10'000)->Arg(40'000)->Unit(benchmark::kMillisecond);

// Each shader once, though several jobs may share it.
void CompileMeasuredJobs(benchmark::State& state) {
  std::set<host::Bytes> dxbcs;
  for (const char* name : kMeasuredJobs) {
    for (const auto& [stage, dxbc] : host::ReadJob(test::TestFile(std::string("jobs/") + name + ".json")).shaders) {
      dxbcs.insert(dxbc);
    }
  }
  CompileAll(state, {dxbcs.begin(), dxbcs.end()});
  state.counters["shaders"] = double(dxbcs.size());
}
BENCHMARK(CompileMeasuredJobs)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qor
