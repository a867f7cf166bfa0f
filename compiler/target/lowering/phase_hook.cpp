// The order in which a translated unit is fitted to its stage.
#include "compiler/target/lowering/steps.h"

namespace qor::sc {
namespace {

// False where the outputs are no vertex of the hardware's vertex stage, whose 16-bit halves could pair.
bool PackVertexOutputs(SCShaderUnit& unit) {
  const SCTarget& target = unit.Target();
  const bool hasPrimitiveId = unit.Stage() == SCStage::Domain || target.RunsAsHardwareVertexStage();
  if (target.IsPrimitiveIdUsed() && hasPrimitiveId) ExportPrimitiveId(unit);
  if (!target.RunsAsHardwareVertexStage()) return false;
  PackMiscVector(unit);
  return true;
}

void PairHalfOutputs(SCShaderUnit& unit) {
  if (!unit.Compiler().IsOptionEnabled(Option::NoD16InterfacePacking)) PackOutputPairs(unit);
}

void LowerVertexOutputs(SCShaderUnit& unit) {
  if (unit.Target().RunsAsLocalStage()) return WriteVertexOutputsToLds(unit);
  if (PackVertexOutputs(unit)) PairHalfOutputs(unit);
}

// The guard of the null-wave workaround takes in the outputs' writes, the primitive's identity among them; the halves
// pair after it.
void LowerDomainShader(SCShaderUnit& unit) {
  if (unit.Target().GetTessRingMode() == TessRingMode::Dynamic) SplitByPatchLocation(unit);
  const bool pairsHalves = PackVertexOutputs(unit);
  if (unit.Compiler().IsOptionEnabled(Option::NullWaveWorkaround)) GuardProgramWithMemoryTest(unit);
  if (pairsHalves) PairHalfOutputs(unit);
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
