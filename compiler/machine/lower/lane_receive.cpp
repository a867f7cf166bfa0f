// The lowering of v_receivelane_b32. Its default for inactive lanes was chosen by the early pass.
#include "compiler/machine/lower/lane_receive.h"

#include "compiler/core/compiler.h"
#include "compiler/machine/cfg/waterfall.h"
#include "compiler/machine/ir/builder.h"
#include "compiler/machine/isa/isa_generation.h"

namespace qor::sc {
namespace {

using enum MachineOp;

constexpr u32 kValueSrc = 0, kLaneSrc = 1;

bool IsUniform(OperandKind kind) {
  using enum OperandKind;
  return kind == Sgpr || kind == VirtualSgpr || kind == LaneMask || kind == Immediate;
}

}  // namespace

void ExpandLaneReceive(SCMachineInstVreceivelane& inst) {
  MachineBuilder b = MachineBuilder::Before(&inst);
  const MachineSrc value = Src(&inst, kValueSrc);
  if (IsUniform(inst.GetSrcKind(kValueSrc))) {
    b.Replace(&inst, b.Emit(VMovB32, value));
    return;
  }
  if (inst.Compiler().Isa().HasOpcode(DsBpermuteB32)) {
    constexpr u32 kLaneToByteShift = 2;
    auto* const address = b.Emit(VLshlrevB32, kLaneToByteShift, Src(&inst, kLaneSrc));
    b.Replace(&inst, b.Emit(DsBpermuteB32, address, value));
    return;
  }
  // An index that is not plainly uniform may differ among the lanes. The value stays live through the loop, whose
  // iterations each write the result in some lanes; only an index in VGPRs gets the loop.
  const OperandKind laneKind = inst.GetSrcKind(kLaneSrc);
  if (laneKind != OperandKind::Sgpr && laneKind != OperandKind::LaneMask && laneKind != OperandKind::Immediate) {
    MachineBuilder::After(&inst).EmitVoid(Note, value)->SetKept();
    if (BuildWaterfallLoop(&inst, kLaneSrc)) b = MachineBuilder::Before(&inst);
  }
  auto* const read = b.Emit(VReadlaneB32, value, Src(&inst, kLaneSrc));
  SCMachineInst* const move = b.Emit(VMovB32, read);
  move->flags.Set(MachineInstFlag::CrossLane);
  b.Replace(&inst, move);
}

}  // namespace qor::sc
