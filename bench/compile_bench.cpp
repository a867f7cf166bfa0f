// DXBC to machine code on a reused compiler, as `qorc` does it.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <deque>

#include "host/jobs/job.h"
#include "platform/posix/testing.h"
#include "tests/support/test_files.h"
#include "tools/qorc/offline_compiler.h"

namespace qor {
namespace {

constexpr u32 kGeneration = 14;

struct Shader {
  explicit Shader(const std::filesystem::path& path)
      : container(dxbc::ParseContainer(host::ReadFile(path)).value()), bindings(container.program, container.inputs) {}

  dxbc::Container container;
  qorc::InventedBindings bindings;
};

void CompileAll(benchmark::State& state, const std::vector<std::filesystem::path>& paths) {
  const std::deque<Shader> shaders(paths.begin(), paths.end());
  qorc::OfflineCompiler compiler(kGeneration, true);
  const auto compile = [&](const Shader& shader) {
    TranslatedIl il;
    return TranslateDxbcToIl(shader.bindings.InputFor(shader.container.program), il) == TranslateResult::Ok &&
           compiler.Compile(il.tokens, shader.bindings);
  };

  platform::testing::ReleaseKeptHeapBlocks();
  if (!std::ranges::all_of(shaders, compile)) return state.SkipWithError("a shader was refused");
  for (auto _ : state) std::ranges::for_each(shaders, compile);

  // All chunks of the arenas have been freed, and the heap has kept as many as were in use at once.
  state.counters["arena_bytes"] = double(platform::testing::ReleaseKeptHeapBlocks());
}

void Compile(benchmark::State& state, const char* file) { CompileAll(state, {test::TestFile(file)}); }
BENCHMARK_CAPTURE(Compile, lit_sphere, "jobs/lit_sphere.ps.dxbc")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Compile, sha256, "jobs/sha256.cs.dxbc")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Compile, growth_1x, "../bench/shaders/growth_12.cs.dxbc")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Compile, growth_10x, "../bench/shaders/growth_120.cs.dxbc")->Unit(benchmark::kMillisecond);

// The jobs on edge values are left out: they are large, and nothing like real shaders.
void CompileEveryJob(benchmark::State& state) {
  std::vector<std::filesystem::path> paths = test::TestFiles("jobs", ".dxbc");
  std::erase_if(paths, [](const auto& path) { return path.filename().string().starts_with("edges_"); });
  CompileAll(state, paths);
}
BENCHMARK(CompileEveryJob)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qor
