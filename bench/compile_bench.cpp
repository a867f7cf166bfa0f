// DXBC to machine code on a reused compiler, as `qorc` does it.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <deque>
#include <set>

#include "host/jobs/job.h"
#include "platform/posix/testing.h"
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
  explicit Shader(std::span<const u8> dxbc)
      : container(dxbc::ParseContainer(dxbc).value()), bindings(container.program, container.inputs) {}

  dxbc::Container container;
  qorc::InventedBindings bindings;
};

void CompileAll(benchmark::State& state, const std::vector<host::Bytes>& dxbcs) {
  const std::deque<Shader> shaders(dxbcs.begin(), dxbcs.end());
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

void Compile(benchmark::State& state, const char* file) { CompileAll(state, {host::ReadFile(test::TestFile(file))}); }
BENCHMARK_CAPTURE(Compile, lit_sphere, "jobs/lit_sphere.ps.dxbc")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Compile, sha256, "jobs/sha256.cs.dxbc")->Unit(benchmark::kMillisecond);
// The same program, with ten times as many rounds of its loop unrolled.
BENCHMARK_CAPTURE(Compile, growth_1x, "../bench/shaders/growth_12.cs.dxbc")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Compile, growth_10x, "../bench/shaders/growth_120.cs.dxbc")->Unit(benchmark::kMillisecond);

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
