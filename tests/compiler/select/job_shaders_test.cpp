// Every shader of the jobs becomes sound machine IR.
#include <gtest/gtest.h>

#include <fstream>

#include "compiler/machine/ir/verifier.h"
#include "driver/d3d12/pipeline/layout/stage_layout.h"
#include "tests/support/test_compiler.h"
#include "tests/support/test_files.h"
#include "tools/qorc/invented_bindings.h"

namespace qor::sc {
namespace {

struct Placement {
  PipelineStage stage;
  SCHardwareStage hardwareStage;
};

// Each place in a pipeline that the shader can have.
std::vector<Placement> PlacementsOf(SCStage stage) {
  using Hw = SCHardwareStage;
  using enum PipelineStage;
  switch (stage) {
    case SCStage::Vertex: return {{Vertex, Hw::Vertex}, {Vertex, Hw::Export}, {Vertex, Hw::Local}};
    case SCStage::Hull: return {{Hull, Hw::Hull}};
    case SCStage::Domain: return {{Domain, Hw::Vertex}, {Domain, Hw::Export}};
    case SCStage::Geometry: return {{Geometry, Hw::Geometry}};
    case SCStage::Pixel: return {{Pixel, Hw::Pixel}};
    case SCStage::Compute: return {{Compute, Hw::Compute}};
    default: return {};
  }
}

void Select(std::span<const u32> program, const qorc::InventedBindings& bindings, u32 generation, Placement placement) {
  ddi::RootParameter table;
  HwlZuDescriptorLayout layout;
  ASSERT_EQ(layout.Build(bindings.Describe(table), placement.stage, LayoutMode::Ranges), Status::Ok);

  test::TestCompiler compiler(generation, il::ShaderTypeOf(program[1]));
  layout.Describe(compiler.chip);
  compiler.chip.hardwareStage = placement.hardwareStage;
  // Between them, the generations cover both levels and the rings both in memory and in LDS. The driver's layout has
  // no place for what a geometry shader needs to find its ring in LDS.
  if (generation % 2 != 0) compiler.UseLevel0();
  compiler.chip.flags.Set(SCChipFlag::OffchipTessellation, generation >= 15);
  compiler.chip.flags.Set(SCChipFlag::GeometryRingInLds,
                          generation >= 15 && placement.stage != PipelineStage::Geometry);
  ASSERT_EQ(compiler.RunThrough(program, "SelectInstructions"), SCError::None) << compiler->LastFailure();
  EXPECT_EQ(VerifyMachineIr(compiler->Cfg(), MachineIrForm::Ssa), "");
}

TEST(JobShaders, AreSelectedOnEveryGeneration) {
  for (const std::filesystem::path& path : test::TestFiles("jobs", ".dxbc")) {
    std::ifstream file(path, std::ios::binary);
    const std::vector<u8> bytes(std::istreambuf_iterator<char>(file), {});
    const dxbc::Container container = dxbc::ParseContainer(bytes).value();
    const qorc::InventedBindings bindings(container.program, container.inputs);
    TranslatedIl il;
    ASSERT_EQ(TranslateDxbcToIl(bindings.InputFor(container.program), il), TranslateResult::Ok);

    for (u32 generation = 13; generation <= 16; ++generation) {
      SCOPED_TRACE(path.filename().string() + " on generation " + std::to_string(generation));
      for (const Placement placement : PlacementsOf(il::ShaderTypeOf(il.tokens[1]))) {
        Select(il.tokens, bindings, generation, placement);
      }
    }
  }
}

}  // namespace
}  // namespace qor::sc
