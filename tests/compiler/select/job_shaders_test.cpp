// Every shader of the jobs becomes sound machine IR.
#include <gtest/gtest.h>

#include <fstream>

#include "compiler/core/debug_info_map.h"
#include "compiler/ir/unit/block.h"
#include "compiler/ir/unit/shader_unit.h"
#include "compiler/machine/cfg/cfg.h"
#include "compiler/machine/ir/printer.h"
#include "compiler/machine/ir/verifier.h"
#include "compiler/target/target.h"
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

// The chip record points into the layout, which must outlive the compile.
void Describe(const qorc::InventedBindings& bindings, Placement placement, HwlZuDescriptorLayout& layout,
              test::TestCompiler& compiler, LayoutMode mode = LayoutMode::Ranges) {
  ddi::RootParameter table;
  ASSERT_EQ(layout.Build(bindings.Describe(table), placement.stage, mode), Status::Ok);
  layout.Describe(compiler.chip);
  compiler.chip.hardwareStage = placement.hardwareStage;
}

void Select(std::span<const u32> program, const qorc::InventedBindings& bindings, u32 generation, Placement placement) {
  test::TestCompiler compiler(generation, il::ShaderTypeOf(program[1]));
  HwlZuDescriptorLayout layout;
  Describe(bindings, placement, layout, compiler);
  // Between them, the generations cover both levels and the rings both in memory and in LDS. The driver's layout has
  // no place for what a geometry shader needs to find its ring in LDS.
  if (generation % 2 != 0) compiler.UseLevel0();
  compiler.chip.flags.Set(SCChipFlag::OffchipTessellation, generation >= 15);
  compiler.chip.flags.Set(SCChipFlag::GeometryRingInLds,
                          generation >= 15 && placement.stage != PipelineStage::Geometry);
  ASSERT_EQ(compiler.RunThrough(program, "SelectInstructions"), SCError::None) << compiler->LastFailure();
  EXPECT_EQ(VerifyMachineIr(compiler->Cfg(), MachineIrForm::Ssa), "");
}

// A job's shader in QORIL, with the bindings that qorc invents for it.
struct JobShader {
  explicit JobShader(const std::filesystem::path& path)
      : bytes(ReadBytes(path)),
        container(dxbc::ParseContainer(bytes).value()),
        bindings(container.program, container.inputs) {
    EXPECT_EQ(TranslateDxbcToIl(bindings.InputFor(container.program), il), TranslateResult::Ok);
  }
  static std::vector<u8> ReadBytes(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
  }

  std::vector<u8> bytes;
  dxbc::Container container;
  qorc::InventedBindings bindings;
  TranslatedIl il;
};

TEST(JobShaders, AreSelectedOnEveryGeneration) {
  for (const std::filesystem::path& path : test::TestFiles("jobs", ".dxbc")) {
    const JobShader shader(path);
    const TranslatedIl& il = shader.il;
    const qorc::InventedBindings& bindings = shader.bindings;

    for (u32 generation = 13; generation <= 16; ++generation) {
      SCOPED_TRACE(path.filename().string() + " on generation " + std::to_string(generation));
      for (const Placement placement : PlacementsOf(il::ShaderTypeOf(il.tokens[1]))) {
        Select(il.tokens, bindings, generation, placement);
      }
    }
  }
}

// Selection hands the records of the middle IR to the machine IR, whose passes carry them to the encoder: each value
// that a source register's channel ends in has a place in the code.
TEST(JobShaders, TheirSourceRegistersAreFoundInTheEncodedCode) {
  const JobShader shader(test::TestFile("jobs/add_one.cs.dxbc"));
  for (const bool atLevel0 : {false, true}) {
    test::TestCompiler compiler(14, SCStage::Compute, SCChipFlag::DebugInfo);
    HwlZuDescriptorLayout layout;
    Describe(shader.bindings, {PipelineStage::Compute, SCHardwareStage::Compute}, layout, compiler);
    if (atLevel0) compiler.UseLevel0();
    ASSERT_EQ(compiler.RunThrough(shader.il.tokens, "EncodeProgram"), SCError::None) << compiler->LastFailure();
    const std::span<const SCDebugLocation> locations = compiler->Cfg().DebugInfo().SortedLocations();
    ASSERT_FALSE(locations.empty()) << atLevel0;
    for (const SCDebugLocation& location : locations) {
      EXPECT_EQ(location.record.kind, SCDebugRecord::Kind::Channel);
      EXPECT_LT(location.record.channel, 4u);
      EXPECT_TRUE(location.operandKind == u32(OperandKind::Vgpr) || location.operandKind == u32(OperandKind::Sgpr))
          << location.operandKind;
      EXPECT_EQ(location.rangeEnd, SCDebugLocation::kOpenEnd);
    }
  }
}

// The client may ask for the search of what the outputs need to run on the machine IR in place of the middle IR, where
// it serves the stages that make vertices or hull outputs: a position and all that it reads carry the mark. In the
// other stages nothing searches, and nothing is marked.
TEST(JobShaders, MarkWhatTheirOutputsNeedOnMachineIrWhereTheOptionAsks) {
  struct Case {
    const char* file;
    Placement placement;
    bool marks;
  };
  const Case kCases[] = {
      {"fullscreen.vs.dxbc", {PipelineStage::Vertex, SCHardwareStage::Vertex}, true},
      {"tessellation.ds.dxbc", {PipelineStage::Domain, SCHardwareStage::Vertex}, true},
      {"geometry.ps.dxbc", {PipelineStage::Pixel, SCHardwareStage::Pixel}, false},
      {"add_one.cs.dxbc", {PipelineStage::Compute, SCHardwareStage::Compute}, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.file);
    const JobShader shader(test::TestFile(std::string("jobs/") + c.file));
    test::TestCompiler compiler(14, il::ShaderTypeOf(shader.il.tokens[1]));
    HwlZuDescriptorLayout layout;
    Describe(shader.bindings, c.placement, layout, compiler);
    compiler.Enable(Option::MarkNeededOnMachineIr);
    ASSERT_EQ(compiler.RunThrough(shader.il.tokens, "MarkNeededInstructions"), SCError::None)
        << compiler->LastFailure();
    u32 marked = 0;
    u32 positions = 0;
    for (const SCMachineBlock* block : compiler->Cfg().Blocks()) {
      for (const SCMachineInst* inst : block->Insts()) {
        marked += inst->Has(MachineInstFlag::Needed);
        if (inst->GetDstKind() != OperandKind::PositionExport) continue;
        ++positions;
        EXPECT_TRUE(inst->Has(MachineInstFlag::Needed)) << PrintMachineInst(inst);
        for (const SCMachineSrcSlot& slot : inst->Srcs()) {
          const SCMachineInst* const def = slot.operand ? slot.operand->def : nullptr;
          if (def) {
            EXPECT_TRUE(def->Has(MachineInstFlag::Needed)) << PrintMachineInst(def);
          }
        }
      }
    }
    EXPECT_EQ(positions > 0, c.marks);
    EXPECT_EQ(marked > 0, c.marks);
  }
}

// Without ranges, an access finds its descriptors in the driver's tables of resources and samplers, at its slot or
// through the descriptor that the program declares. Under a range layout there are no such tables: the selection finds
// each descriptor through the access's own range and index (the job of texture arrays passes so), and the lowering
// reads neither table, not even at a fixed slot.
TEST(JobShaders, ReadTheDriversTablesOfDescriptorsOnlyWithoutRanges) {
  const JobShader shader(test::TestFile("jobs/texture_arrays.cs.dxbc"));
  for (const LayoutMode mode : {LayoutMode::Expanded, LayoutMode::Ranges}) {
    SCOPED_TRACE(mode == LayoutMode::Ranges ? "ranges" : "expanded");
    test::TestCompiler compiler(14, SCStage::Compute);
    HwlZuDescriptorLayout layout;
    Describe(shader.bindings, {PipelineStage::Compute, SCHardwareStage::Compute}, layout, compiler, mode);
    ASSERT_EQ(compiler.RunThrough(shader.il.tokens, "RunPhaseHook"), SCError::None) << compiler->LastFailure();

    // A read of a table, or a descriptor that the program declares being bound to the table that holds it.
    u32 tableReads = 0;
    for (const SCBlock* const block : compiler->Unit().Blocks()) {
      for (const SCInst* const inst : block->Insts()) {
        if (!inst->IsLive()) continue;
        for (u32 k = 1; k <= inst->numSrcs; ++k) {
          const SCInstOperand& source = inst->Operand(k);
          const bool isTable =
              source.regType == RegType::ConstBuffer && (u32(source.regNum) == SCTarget::kResourceTableBuffer ||
                                                         u32(source.regNum) == SCTarget::kSamplerTableBuffer);
          tableReads += isTable;
        }
      }
    }
    EXPECT_EQ(tableReads > 0, mode == LayoutMode::Expanded);
  }
}

}  // namespace
}  // namespace qor::sc
