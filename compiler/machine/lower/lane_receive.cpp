// The lowering of v_receivelane_b32. Its default for inactive lanes was chosen by the early pass.
#include "compiler/machine/lower/lane_receive.h"

#include "compiler/core/compiler.h"
#include "compiler/machine/cfg/block.h"
#include "compiler/machine/cfg/cfg.h"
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

// The sequence that takes the receive's place is placed where it was, but keeps no line of the source: it answers to
// the receive only through its debug records.
void ReplaceWithoutOrigin(MachineBuilder& b, SCMachineInst& inst, SCMachineInst* last) {
  const MachineOrigin origin = last->origin;
  b.Replace(&inst, last)->origin = origin;
}

}  // namespace

void ExpandLaneReceive(SCMachineInstVreceivelane& inst) {
  MachineBuilder b = MachineBuilder::Before(&inst);
  const MachineSrc value = Src(&inst, kValueSrc);
  if (IsUniform(inst.GetSrcKind(kValueSrc))) {
    ReplaceWithoutOrigin(b, inst, b.Emit(VMovB32, value));
    return;
  }
  if (inst.Compiler().Isa().HasOpcode(DsBpermuteB32)) {
    constexpr u32 kLaneToByteShift = 2;
    auto* const address = b.Emit(VLshlrevB32, kLaneToByteShift, Src(&inst, kLaneSrc));
    ReplaceWithoutOrigin(b, inst, b.Emit(DsBpermuteB32, address, value));
    return;
  }
  // Only an index in a physical SGPR, a lane mask or an immediate is plainly uniform: any other may differ among the
  // lanes. The value stays live through the loop, whose iterations each write the result in some lanes; the note that
  // keeps it so is one of the graph's kept inputs.
  const OperandKind laneKind = inst.GetSrcKind(kLaneSrc);
  if (laneKind != OperandKind::Sgpr && laneKind != OperandKind::LaneMask && laneKind != OperandKind::Immediate) {
    SCMachineInst* const note = MachineBuilder::After(&inst).EmitVoid(Note, value);
    note->SetKept();
    inst.Block()->Cfg().AddOperand(note);
    if (BuildWaterfallLoop(&inst, kLaneSrc)) b = MachineBuilder::Before(&inst);
  }
  auto* const read = b.Emit(VReadlaneB32, value, Src(&inst, kLaneSrc));
  SCMachineInst* const move = b.Emit(VMovB32, read);
  move->flags.Set(MachineInstFlag::CrossLane);
  ReplaceWithoutOrigin(b, inst, move);
}

}  // namespace qor::sc
