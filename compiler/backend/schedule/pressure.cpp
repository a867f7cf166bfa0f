// The registers live while a schedule is built: a value lives from its definition to its last read.
#include "compiler/backend/schedule/schedule_graph.h"
#include "compiler/core/compiler.h"
#include "compiler/machine/cfg/cfg.h"
#include "compiler/machine/cfg/function_interface.h"

namespace qor::sc {
namespace {

// Any other kind yields false and is charged to the scalar file, so callers filter with
// IsCountedRegisterKind first.
bool IsVectorValue(OperandKind kind) { return kind == OperandKind::Vgpr || kind == OperandKind::VirtualVgpr; }

// Adds one use per source slot, so an instruction that names a register in two slots counts twice.
// It only increments, so the records must be zero beforehand.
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

// Every written operand gets its record before any read is counted, because a read can come
// earlier in block order than its definition, as with a phi in a loop.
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

// Reuses the records that CreateUseCounts allocated: each is zeroed, its live and freed marks
// included, before the reads are counted again.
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

// `vector` tells which register file holds the result; a load whose result file does not match its
// kind of access gets None.
LoadQueue QueueOfLoad(const SCMachineInst& inst, bool vector) {
  if (!inst.IsLoad()) return LoadQueue::None;
  if (vector) return inst.IsDs() ? LoadQueue::Ds : inst.IsMemory() ? LoadQueue::VectorMemory : LoadQueue::None;
  return inst.IsScalarMemory() ? LoadQueue::ScalarMemory : LoadQueue::None;
}

SCPressureFacts SCPressureFacts::Of(const SCMachineInst& inst, SCArena& arena) {
  // Room for every operand, the writes first; what the counts do not follow is left out.
  Value* const values = arena.Alloc<Value>(inst.Dsts().size() + inst.Srcs().size());
  Value* const writes = values;
  u32 writeCount = 0, readCount = 0;
  for (const SCMachineOperand* dst : inst.Dsts()) {
    SCValueUseCount* count = UseCountOf(dst);
    if (!dst || !count || !IsCountedRegisterKind(dst->kind)) continue;
    const bool vector = IsVectorValue(dst->kind);
    writes[writeCount++] = {count, i32(dst->Dwords()), vector, true, true, QueueOfLoad(inst, vector)};
  }
  // Reads start right after the writes actually kept, so skipped destinations leave no gap.
  Value* const reads = writes + writeCount;
  for (const SCMachineSrcSlot& slot : inst.Srcs()) {
    const SCMachineOperand* operand = slot.operand;
    SCValueUseCount* count = operand && IsCountedRegisterKind(operand->kind) ? UseCountOf(operand) : nullptr;
    if (!count || !operand->def) continue;
    const SCMachineInst& writer = *operand->def;
    const auto dsts = writer.Dsts();
    const bool vector = IsVectorValue(operand->kind);
    const bool isWritten = std::find(dsts.begin(), dsts.end(), operand) != dsts.end();
    const bool inBlock = isWritten && writer.Block() == inst.Block();
    // One entry per slot, matching CountUses. The queue is that of the writer, since this read may
    // end the wait for that load's result.
    reads[readCount++] = {count, i32(operand->Dwords()), vector, isWritten, inBlock, QueueOfLoad(writer, vector)};
  }
  SCPressureFacts facts{
      .values = values, .writeCount = u16(writeCount), .readCount = u16(readCount), .isPhi = inst.IsPhi()};
  if (inst.Is(MachineOp::Call)) {
    if (const SCMachineOperand* callee = inst.GetSrc(1); callee && callee->kind == OperandKind::FunctionRef) {
      facts.callee = callee->function;
    }
  }
  return facts;
}

// Applies one instruction to the running counts, consuming one use per read entry. Only the net
// change reaches the counts: writing a used 2-dword scalar while last reading a live 4-dword one
// changes sgprCount by -2.
void SCBlockScheduler::UpdatePressure(i32& sgprCount, i32& vgprCount, const SCPressureFacts& facts) {
  const auto outstanding = [this](LoadQueue queue) -> i32* {
    switch (queue) {
      case LoadQueue::None: return nullptr;
      case LoadQueue::Ds: return &params->dsOutstanding;
      case LoadQueue::VectorMemory: return &params->vmemOutstanding;
      case LoadQueue::ScalarMemory: return &params->smemOutstanding;
    }
    return nullptr;
  };
  i32 scalarAdded = 0, vectorAdded = 0, scalarFreed = 0, vectorFreed = 0;
  for (const SCPressureFacts::Value& value : facts.Writes()) {
    SCValueUseCount* count = value.count;
    // A result without remaining readers takes no register here, yet a load of it still adds to
    // its queue's outstanding dwords below.
    if (count->uses != 0) {
      count->live = true;
      (value.vector ? vectorAdded : scalarAdded) += value.dwords;
    }
    if (i32* counter = outstanding(value.queue)) *counter += value.dwords;
  }
  // The callee's registers are added and not taken back in this function.
  if (facts.callee) {
    scalarAdded += i32(facts.callee->schedScalarRegs);
    vectorAdded += i32(facts.callee->schedVectorRegs);
  }
  for (const SCPressureFacts::Value& value : facts.Reads()) {
    SCValueUseCount* count = value.count;
    if (count->uses != 0) --count->uses;
    if (!value.isWritten) continue;
    // A phi releases a live input at once, even while other reads remain; any other reader must be
    // the last. With two uses, the first read leaves one and frees nothing, the second frees the
    // register.
    const bool released = count->uses == 0 || (facts.isPhi && count->live);
    if (!released) continue;
    // The freed mark keeps a later last read from subtracting a value that a phi already released;
    // a value not marked live was never added.
    if (count->live && !count->freed) {
      count->freed = true;
      (value.vector ? vectorFreed : scalarFreed) += value.dwords;
    }
    // An early release by a phi stops here: outstanding dwords drop only once no uses remain, and
    // are clamped at zero.
    if (count->uses != 0) continue;
    if (i32* counter = outstanding(value.queue)) *counter = std::max(0, *counter - value.dwords);
  }
  sgprCount += scalarAdded - scalarFreed;
  vgprCount += vectorAdded - vectorFreed;
}

// Builds the facts anew in the pass arena on each call.
void SCBlockScheduler::UpdatePressure(i32& sgprCount, i32& vgprCount, const SCMachineInst& inst) {
  UpdatePressure(sgprCount, vgprCount, SCPressureFacts::Of(inst, compiler_.PassArena()));
}

}  // namespace qor::sc
