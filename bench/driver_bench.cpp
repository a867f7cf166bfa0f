// What an application pays for devices, pipelines and draws, through the function tables.
#include <benchmark/benchmark.h>

#include "bench/allocation_count.h"
#include "host/jobs/job_pipeline.h"
#include "host/runtime/commands.h"
#include "tests/support/driver_fixture.h"
#include "tests/support/test_files.h"

namespace qor {
namespace {

using ddi::CommandListFuncs;

// The threads of a benchmark share it.
test::Driver& SharedDriver() {
  static test::Driver driver;
  return driver;
}

const host::Job& LitSphere() {
  static const host::Job job = host::ReadJob(test::TestFile("jobs/lit_sphere.json"));
  return job;
}

// The time of the kernel stand-in and of the software GPU is included.
void OpenAdapterAndDevice(benchmark::State& state) {
  test::Driver& driver = SharedDriver();
  for (auto _ : state) {
    host::Adapter adapter(driver.library, driver.kernel);
    const host::Device device(adapter);
  }
}
BENCHMARK(OpenAdapterAndDevice)->Unit(benchmark::kMillisecond);

void CreatePipeline(benchmark::State& state) {
  host::Device& device = SharedDriver().device;
  const host::RootSignature rootSignature = host::CreateRootSignature(device, LitSphere());
  for (auto _ : state) host::CreatePipeline(device, rootSignature, LitSphere());
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(CreatePipeline)->Unit(benchmark::kMillisecond)->UseRealTime()->Threads(1)->Threads(8);

void LoadPipelineFromBlob(benchmark::State& state) {
  host::Device& device = SharedDriver().device;
  const host::RootSignature rootSignature = host::CreateRootSignature(device, LitSphere());
  const std::vector<u8> blob = host::CreatePipeline(device, rootSignature, LitSphere()).Serialize();
  for (auto _ : state) host::Pipeline(device, blob);
}
BENCHMARK(LoadPipelineFromBlob)->Unit(benchmark::kMillisecond);

// Each iteration is one draw. The list is reset now and then, so that it reuses its memory as it would every frame;
// it has been filled once before the clock starts.
void RecordDrawWithNewRootConstant(benchmark::State& state) {
  constexpr u32 kDrawsPerList = 10000;
  host::Job job = host::ReadJob(test::TestFile("jobs/triangle.json"));
  job.bindings = {
      {{'b', 0}, {host::Binding::Kind::Constants, host::Binding::Via::RootConstants, host::Bytes(sizeof(u32))}}};

  host::Device& device = SharedDriver().device;
  const host::RootSignature rootSignature = host::CreateRootSignature(device, job);
  const host::Pipeline pipeline = host::CreatePipeline(device, rootSignature, job);
  host::CommandList list(device);
  const auto record = [&] {
    list.Call(&CommandListFuncs::setGraphicsRootSignature, rootSignature);
    list.Call(&CommandListFuncs::setPipelineState, pipeline);
    list.Call(&CommandListFuncs::setTopology, ddi::Topology::TriangleList);
    for (u32 draw = 0; draw < kDrawsPerList; ++draw) {
      list.Call(&CommandListFuncs::setGraphicsRootConstant, 0, draw + 1, 0);
      list.Call(&CommandListFuncs::drawInstanced, 3, 1, 0, 0);
    }
    list.Close();
    list.Reset();
  };

  record();
  const size_t allocationsBefore = bench::AllocationsSoFar();
  while (state.KeepRunningBatch(kDrawsPerList)) record();
  state.counters["allocations"] =
      benchmark::Counter(double(bench::AllocationsSoFar() - allocationsBefore), benchmark::Counter::kAvgIterations);
}
BENCHMARK(RecordDrawWithNewRootConstant);

}  // namespace
}  // namespace qor
