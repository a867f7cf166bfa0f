// Writes to an output register that an index chooses. The readers of the outputs add those that a write may hit.
#include "compiler/select/ops/routines.h"
#include "compiler/select/values.h"

namespace qor::sc {
namespace {

void EmitRelativeMove(SCSelector& s, const SCInst* inst, u32 channel, MachineSrc index) {
  SCMachineInst* const move = CreateFor(s, inst, MachineOp::VMovreldB32, channel);
  BuildSrc(s, inst, 1, move, 0, channel);
  index.StoreIn(move, 1);
  s.Append(move);
}

}  // namespace

void SelectIndexedWrite(SCSelector& s, SCInst* inst) {
  for (const u32 c : inst->WrittenChannels()) EmitRelativeMove(s, inst, c, ReadSrc(s, inst, 2, c));
}

void SelectLoopIndexedWrite(SCSelector& s, SCInst* inst) {
  const SCLoopRegion* const loop = s.curBlock->InnermostLoop();
  if (!loop || !loop->loopIndexInst) s.compiler.Fail(SCError::InvalidAddressing);
  SCMachineInst* const index = s.AtEnd().Emit(MachineOp::SLshlB32, loop->loopIndexInst, Log2(kNumChannels));
  for (const u32 c : inst->WrittenChannels()) EmitRelativeMove(s, inst, c, index);
}

}  // namespace qor::sc
