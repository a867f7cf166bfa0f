// Ties each export to the collector of its kind, which knows how many there are.
#include "compiler/cfg/binding/binding.h"
#include "compiler/ir/unit/shader_unit.h"

namespace qor::sc {
namespace {

// Whatever this rejects counts toward the parameter collector, so a type missing from the list
// falls there without an error.
bool IsPositionExport(const SCInst* write) {
  using enum RegType;
  const RegType type = write->DstType();
  return type == Position || type == PointSize || type == ClipDistance || type == CullDistance || type == EdgeFlag;
}

SCInst* AddCollector(SCShaderUnit& unit, IrOp op, RegType type) {
  SCInst* const collector = SCCreateInst(unit, op);
  collector->SetOperandReg(0, type, 0);
  // At the head of the exit block, the collector's definition precedes the exports there that take
  // it as a source.
  unit.Exit()->InsertAfterPhis(collector);
  return collector;
}

}  // namespace

void BuildExportCollectors(SCShaderUnit& unit) {
  unit.NotifyTargetOfStage();
  SCCompiler& compiler = unit.Compiler();
  if (!compiler.UsesScalarVectorBackend() && compiler.Attempt().liftRegisterLimits) unit.ArrayDeclaredRegisters();

  StageOutputs& outputs = unit.outputs;
  // A pixel shader's color collector sits in the same paramCollector field, so the loop below
  // needs no case for the stage.
  const IrOp paramOp = unit.Stage() == SCStage::Pixel ? IrOp::ColorCollector : IrOp::ParamCollector;
  outputs.paramCollector = AddCollector(unit, paramOp, RegType::ParamCollector);
  outputs.positionCollector = AddCollector(unit, IrOp::PositionCollector, RegType::PositionCollector);
  for (SCInst* const write : unit.Exit()->Insts()) {
    if (!write->IsOutputWrite()) continue;
    SCInst* const collector = IsPositionExport(write) ? outputs.positionCollector : outputs.paramCollector;
    // Read before the next line links this export, so the count is its zero-based index: three
    // position exports give 0, 1, then 2, and 2 remains. Without exports of its kind, a collector
    // gets no value here.
    collector->Collector().lastExport = collector->GetUseCount();
    write->SetSrcDefCounted(write->InsertSrcBeforeExtra(nullptr), collector);
  }
  unit.flags.Set(UnitFlag::ExportCollectorsBuilt);
}

}  // namespace qor::sc
