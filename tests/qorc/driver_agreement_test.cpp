// qorc compiles each shader of the jobs to the code that the driver, on a device of the same chip, makes of it.
#include <gmock/gmock.h>

#include "driver/d3d12/device/ddi12_device.h"
#include "driver/d3d12/device/hwl_device.h"
#include "driver/d3d12/handles.h"
#include "host/jobs/job_pipeline.h"
#include "tests/qorc/compiled_code.h"
#include "tests/support/driver_fixture.h"
#include "tests/support/dxbc_samples.h"
#include "tests/support/test_files.h"
#include "tools/qorc/offline_compiler.h"

namespace qor::qorc {
namespace {

// The driver's side takes the configuration that the device gave its own compile client, and compiles as that client
// does; the pipeline's part of the request (stage and layout) is made alike on both sides.
TEST(DriverAgreement, QorcCompilesEveryJobShaderAsTheDriverDoes) {
  const std::vector<std::filesystem::path> paths = test::TestFiles("jobs", ".dxbc");
  u32 chips = 0;
  for (u32 generation = OfflineCompiler::kFirstGeneration; generation <= OfflineCompiler::kLastGeneration;
       ++generation) {
    const ChipId chip = OfflineCompiler::ChipOf(generation);
    const std::string name = std::to_string(ToUnderlying(chip.family)) + ':' + std::to_string(chip.revision);
    const host::ChipProfile* const profile = host::FindChipProfile(name);
    if (!profile) continue;  // a chip that only qorc compiles for
    ++chips;
    test::Driver driver(*profile);
    OfflineCompiler driverSide(DeviceOf(driver.device.Handle()).Gpu(0).CompileClient().Config());
    OfflineCompiler qorcSide(generation, sc::SCOptimizationLevel::O2);
    for (const std::filesystem::path& path : paths) {
      SCOPED_TRACE(path.filename().string() + " on " + name);
      const dxbc::Container container = test::LoadDxbc(path);
      const InventedBindings bindings(container.program, container.inputs);
      TranslatorInput input = bindings.InputFor(container.program);
      input.options.Set(TranslatorOption::MinPrecision, generation >= OfflineCompiler::kFirstGenerationWith16Bits);
      TranslatedIl il;
      ASSERT_EQ(TranslateDxbcToIl(input, il), TranslateResult::Ok);
      EXPECT_EQ(CodeOf(qorcSide, il, bindings), CodeOf(driverSide, il, bindings));
    }
  }
  EXPECT_EQ(chips, 3u);
}

// A vertex shader that reads no vertex attributes keeps no user-data slot for the vertex buffers in either tool, so
// that the slots after it are those that the driver gives the job's pipeline.
TEST(DriverAgreement, QorcAllowsAnInputLayoutWhereTheJobHasOne) {
  constexpr auto kInputLayout = ddi::RootSignatureFlag::AllowInputLayout;
  for (const std::filesystem::path& path : test::TestFiles("jobs", ".json")) {
    const host::Job job = host::ReadJob(path);
    const auto vertex = job.shaders.find("vs");
    if (vertex == job.shaders.end()) continue;
    SCOPED_TRACE(path.filename().string());
    const std::optional<dxbc::Container> container = dxbc::ParseContainer(vertex->second);
    ASSERT_TRUE(container);
    const InventedBindings bindings(container->program, container->inputs);
    ddi::RootParameter table;
    EXPECT_EQ(bindings.Describe(table).flags.Has(kInputLayout), host::RootSignatureFlagsOf(job).Has(kInputLayout));
  }
}

}  // namespace
}  // namespace qor::qorc
