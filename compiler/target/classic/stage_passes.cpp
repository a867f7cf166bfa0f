// What the earlier generations' target does to a whole unit: the registers of its entry copies and declarations, and
// the register types that the oldest chips refuse.
#include "compiler/cfg/block.h"
#include "compiler/cfg/shader_unit.h"
#include "compiler/ir/inst.h"
#include "compiler/middle/dead_insts.h"
#include "compiler/target/classic/classic_target.h"

namespace qor::sc {
namespace {

// Registers reached through an index keep the registers of every declaration.
bool ReadsIndexedInputs(const SCShaderUnit& unit) {
  for (const SCBlock* const block : unit.Blocks()) {
    for (const SCInst* const inst : block->Insts()) {
      if (inst->IsLive() && (inst->DstType() == RegType::InputLoopIndexed || inst->DstType() == RegType::InputIndexed))
        return true;
    }
  }
  return false;
}

}  // namespace

// The oldest chips have no window position under the option.
void SCTargetClassic::CheckOpcodeSupported(RegType type) const {
  const bool isOldest = Family() == 1 || Family() == 2;
  if (type == RegType::WindowPosition && isOldest && compiler_.IsOptionEnabled(Option::ErrorOnDoubleMemexp)) {
    compiler_.Fail(SCError::UnsupportedOpcode, "no window position on this chip");
  }
}

void SCTargetClassic::AssignEntryCopyRegisters(SCShaderUnit& unit) const { AssignRegisterInputs(unit, kFixedValueC); }

// A pixel shader's declarations give up the registers they were given, for the allocator to place them.
void SCTargetClassic::ReleaseEntryDeclarations(SCShaderUnit& unit) const {
  if (ReadsIndexedInputs(unit)) return;
  bool released = false;
  for (SCInst* const inst : unit.Entry()->Insts()) {
    if (!inst->IsLive() || !inst->Is(IrOp::PixelInput) || !inst->Has(InstFlag::TargetDstReg)) continue;
    const u32 reg = u32(inst->Dst().regNum);
    if (reg < unit.freeRegisters.size() && !(unit.freeRegisters.Test(reg) && unit.availableRegisters.Test(reg))) {
      unit.freeRegisters.Set(reg);
      unit.availableRegisters.Set(reg);
    }
    if (inst->Has(InstFlag::Root)) unit.RemoveRoot(inst);
    inst->Clear(InstFlag::TargetDstReg);
    released = true;
  }
  if (released) EliminateDeadInsts(unit);
}

}  // namespace qor::sc
