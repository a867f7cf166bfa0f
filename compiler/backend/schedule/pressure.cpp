// The registers live while a schedule is built: a value lives from its definition to its last read.
#include "compiler/backend/schedule/schedule_graph.h"
#include "compiler/cfg/machine/cfg.h"
#include "compiler/cfg/machine/function_interface.h"

namespace qor::sc {
namespace {

bool IsVectorValue(OperandKind kind) { return kind == OperandKind::Vgpr || kind == OperandKind::VirtualVgpr; }

void CountUses(SCCfg& cfg) {
  for (SCMachineBlock* block : cfg.Blocks()) {
    for (SCMachineInst* inst : block->Insts()) {
      for (const SCMachineSrcSlot& slot : inst->Srcs()) {
        if (!slot.operand || !IsCountedRegisterKind(slot.operand->kind)) continue;
        // A register that no instruction of the program writes is live throughout, and not counted.
        if (SCValueUseCount* count = slot.operand->def ? UseCountOf(slot.operand) : nullptr) {
          ++count->baseUses;
          ++count->uses;
        }
      }
    }
  }
}

}  // namespace

void CreateUseCounts(SCCfg& cfg, SCArena& arena) {
  for (SCMachineBlock* block : cfg.Blocks()) {
    block->passData = nullptr;
    for (SCMachineInst* inst : block->Insts()) {
      inst->passData = nullptr;
      for (SCMachineOperand* dst : inst->Dsts()) {
        if (dst) dst->passData = arena.New<SCValueUseCount>();
      }
    }
  }
  CountUses(cfg);
}

void ResetUseCounts(SCCfg& cfg) {
  for (SCMachineBlock* block : cfg.Blocks()) {
    for (SCMachineInst* inst : block->Insts()) {
      for (SCMachineOperand* dst : inst->Dsts()) {
        if (SCValueUseCount* count = UseCountOf(dst)) *count = {};
      }
    }
  }
  CountUses(cfg);
}

void SCBlockScheduler::UpdatePressure(i32& sgprCount, i32& vgprCount, const SCMachineInst& inst) {
  i32 scalarAdded = 0, vectorAdded = 0, scalarFreed = 0, vectorFreed = 0;
  for (const SCMachineOperand* dst : inst.Dsts()) {
    SCValueUseCount* count = UseCountOf(dst);
    if (!dst || !count || !IsCountedRegisterKind(dst->kind)) continue;
    const i32 dwords = i32(dst->Dwords());
    const bool vector = IsVectorValue(dst->kind);
    if (count->uses != 0) {
      count->live = true;
      (vector ? vectorAdded : scalarAdded) += dwords;
    }
    if (vector && inst.IsLoad()) {
      if (inst.IsDs()) {
        params->dsOutstanding += dwords;
      } else if (inst.IsMemory()) {
        params->vmemOutstanding += dwords;
      }
    } else if (!vector && inst.IsScalarMemory() && inst.IsLoad()) {
      params->smemOutstanding += dwords;
    }
  }
  if (inst.Is(MachineOp::Call)) {
    if (const SCMachineOperand* callee = inst.GetSrc(1); callee && callee->kind == OperandKind::FunctionRef) {
      scalarAdded += i32(callee->function->schedScalarRegs);
      vectorAdded += i32(callee->function->schedVectorRegs);
    }
  }
  const auto lower = [](i32& counter, i32 dwords) { counter = std::max(0, counter - dwords); };
  for (const SCMachineSrcSlot& slot : inst.Srcs()) {
    const SCMachineOperand* operand = slot.operand;
    SCValueUseCount* count = operand && IsCountedRegisterKind(operand->kind) ? UseCountOf(operand) : nullptr;
    if (!count || !operand->def) continue;
    if (count->uses != 0) --count->uses;
    const SCMachineInst& writer = *operand->def;
    const auto dsts = writer.Dsts();
    if (std::find(dsts.begin(), dsts.end(), operand) == dsts.end()) continue;
    const bool released = count->uses == 0 || (inst.IsPhi() && count->live);
    if (!released) continue;
    const i32 dwords = i32(operand->Dwords());
    const bool vector = IsVectorValue(operand->kind);
    if (count->live && !count->freed) {
      count->freed = true;
      (vector ? vectorFreed : scalarFreed) += dwords;
    }
    if (count->uses != 0) continue;
    if (vector && writer.IsLoad()) {
      if (writer.IsDs()) {
        lower(params->dsOutstanding, dwords);
      } else if (writer.IsMemory()) {
        lower(params->vmemOutstanding, dwords);
      }
    } else if (!vector && writer.IsScalarMemory() && writer.IsLoad()) {
      lower(params->smemOutstanding, dwords);
    }
  }
  sgprCount += scalarAdded - scalarFreed;
  vgprCount += vectorAdded - vectorFreed;
}

}  // namespace qor::sc
