// The order in which a translated unit is fitted to its stage.
#include "compiler/target/lowering/steps.h"

namespace qor::sc {
namespace {

void LowerVertexOutputs(SCShaderUnit& unit) {
  const SCTarget& target = unit.Target();
  if (target.RunsAsLocalStage()) return WriteVertexOutputsToLds(unit);

  const bool hasPrimitiveId = unit.Stage() == SCStage::Domain || target.RunsAsHardwareVertexStage();
  if (target.IsPrimitiveIdUsed() && hasPrimitiveId) ExportPrimitiveId(unit);
  if (!target.RunsAsHardwareVertexStage()) return;
  PackMiscVector(unit);
  if (!unit.Compiler().IsOptionEnabled(Option::NoD16InterfacePacking)) PackOutputPairs(unit);
}

void LowerDomainShader(SCShaderUnit& unit) {
  if (unit.Target().GetTessRingMode() == TessRingMode::Dynamic) SplitByPatchLocation(unit);
  if (unit.Compiler().IsOptionEnabled(Option::NullWaveWorkaround)) GuardProgramWithMemoryTest(unit);
  LowerVertexOutputs(unit);
}

void LowerPixelShader(SCShaderUnit& unit) {
  LowerPixelSystemInputs(unit);
  MergePixelOutputs(unit);
  if (!unit.Compiler().IsOptionEnabled(Option::NoD16InterfacePacking)) PairInputDeclarations(unit);
}

void LowerGeometryShader(SCShaderUnit& unit) {
  unit.Target().SelectOutputStream();
  if (unit.Has(UnitFlag::UsesStreams)) {
    unit.Target().EmitStreamOutputDeclarations();
    AssignEmitStreams(unit);
  }
  LowerStreamEmits(unit);
}

}  // namespace

void SCTarget::RunPhaseHook() {
  SCShaderUnit& unit = compiler_.Unit();
  switch (unit.Stage()) {
    case SCStage::Vertex: LowerVertexOutputs(unit); break;
    case SCStage::Domain: LowerDomainShader(unit); break;
    case SCStage::Geometry: LowerGeometryShader(unit); break;
    case SCStage::Pixel: LowerPixelShader(unit); break;
    default: break;
  }
  BindKillOrder(unit);
  unit.PromoteArrays();
  BindDescriptors(unit);
  unit.ApplyResourceValueList();
}

}  // namespace qor::sc
