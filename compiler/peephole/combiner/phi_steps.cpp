// Phis that can give only one value. Sources that come from blocks the walk has not found executable do not count.
#include "compiler/core/compiler.h"
#include "compiler/machine/cfg/region.h"
#include "compiler/machine/isa/isa_generation.h"
#include "compiler/peephole/combiner/combiner.h"

namespace qor::sc {
namespace {

using enum MachineOp;

// The move that copies a whole value of the destination's file and size.
MachineOp CopyOpcodeFor(const SCMachineOperand& dst) {
  if (dst.size > 8) return MachineOp::None;
  if (dst.IsVgpr()) return dst.size == 8 ? VMovB64 : dst.size == 2 ? VMovB16 : VMovB32;
  if (dst.IsSgpr()) return dst.size == 8 ? SMovB64 : SMovB32;
  return MachineOp::None;
}

// Whether two sources read the same bytes of known constants, each eight bytes of them known.
bool ReadsSameKnownBytes(const SCMachineSrcSlot& a, const SCMachineSrcSlot& b) {
  if (a.size != b.size) return false;
  for (u32 at = 0; at < a.size; at += sizeof(u64)) {
    const u32 width = std::min<u32>(sizeof(u64), a.size - at);
    const u64 mask = width == sizeof(u64) ? ~u64{0} : (u64{1} << 8 * width) - 1;
    const auto part = [&](const SCMachineSrcSlot& slot) {
      return KnownSlotValue({slot.operand, u16(width), u16(slot.offset + at)});
    };
    const std::optional<u64> x = part(a), y = part(b);
    if (!x || !y || ((*x ^ *y) & mask) != 0) return false;
  }
  return true;
}

}  // namespace

bool SCPeepholeCombiner::SimplifyPhi(SCMachineInst* inst) {
  if (!IsValidMode() || !inst->IsPhi()) return false;
  SCMachineOperand* const dst = inst->GetDst(0);
  SCMachineBlock* const block = inst->Block();
  if (!dst) return false;

  // A phi whose value is a constant is a move of the constant.
  const SCValueKey* const key = GetDstValueKey(inst);
  if (IsVirtualRegister(dst) && key && IsConstantNumber(key->number)) {
    const ConstantRecord& constant = ConstantOf(key->number);
    if ((constant.size == dst->size || (dst->size == 4 && constant.size < 4)) &&
        ReplaceByConstant(inst, constant.value)) {
      return true;
    }
  }

  if (block->region && block->region->IsFunction() && block->region->header == block) return false;
  const OperandKind kind = dst->kind;
  if (!IsVirtualRegister(dst) && kind != OperandKind::Vgpr && kind != OperandKind::LiveMask && !dst->IsMemoryToken()) {
    return false;
  }

  const u32 count = std::min(inst->GetNumSrcSlots(), block->preds.size());
  u32 first = 0;
  while (first < count && !IsBlockExecutable(block->preds[first])) ++first;
  if (first == count) return false;
  bool allReachable = first == 0;
  bool allRegisters = true;
  const SCMachineSrcSlot firstSlot = inst->GetSrcSlot(first);
  SCMachineOperand* const value = firstSlot.operand;
  if (!value) return false;

  // The value info holds what the first source reads, which need not be the start of its operand.
  if (const std::optional<u64> bits = KnownSlotValue(firstSlot); key && key->number < 0 && bits) {
    SCValueInfo* const info = ValueInfoForWrite(dst);
    info->SetConstant64(*bits);
    info->size = dst->size;
    info->isConstant = true;
  }

  const bool constantValue = IsKnownConstant(value) && IsRenameableOperand(value);
  // An immediate holds its value wherever it is read; so does the first source where the phi joins only it and itself.
  bool isOneOperand = true;
  for (u32 i = first; i < inst->GetNumSrcSlots(); ++i) {
    if (i >= block->preds.size() || !IsBlockExecutable(block->preds[i])) {
      allReachable = false;
      continue;
    }
    const SCMachineSrcSlot slot = inst->GetSrcSlot(i);
    if (!slot.operand) return false;
    if (IsReferenceOperand(slot.operand)) allRegisters = false;
    if (constantValue) {
      if (!IsKnownConstant(slot.operand) || !IsRenameableOperand(slot.operand) ||
          !ReadsSameKnownBytes(slot, firstSlot)) {
        return false;
      }
      isOneOperand &= value->IsImmediate() || slot.operand == value || slot.operand == dst;
      continue;
    }
    if (slot.operand != value && slot.operand != dst) return false;
    if (slot.offset == firstSlot.offset ? slot.size != firstSlot.size
                                        : !(slot.operand == dst && slot.size == firstSlot.size)) {
      return false;
    }
  }

  // Registers of different arms that hold one constant: none of them need reach the phi, but the constant does.
  if (!isOneOperand) {
    const std::optional<u64> bits = KnownSlotValue(firstSlot);
    return bits && dst->size == firstSlot.size && ReplaceByConstant(inst, *bits);
  }

  const bool forwards = (!allRegisters || allReachable) &&
                        (IsVirtualRegister(dst) ||
                         (value->kind == OperandKind::Vgpr && kind == OperandKind::Vgpr && value->reg == dst->reg) ||
                         (kind == OperandKind::LiveMask && value->kind == OperandKind::LiveMask) ||
                         (kind == OperandKind::Vgpr && IsRenameableOperand(value)) || dst->IsMemoryToken());
  if (forwards) {
    Forward(dst, value, firstSlot.offset, firstSlot.size);
    return true;
  }
  if (kind == OperandKind::Vgpr && block->IsLoopHeader()) return false;
  if (kind != OperandKind::Vgpr && !IsVirtualRegister(dst)) return false;

  // A value that only the executable edges bring: a copy of it, placed where the phi was.
  const MachineOp opcode = CopyOpcodeFor(*dst);
  if (opcode == MachineOp::None || dst->size != firstSlot.size || value->IsImmediate()) return false;
  SCMachineInst* const move = SCMachineInst::CreateByOpcode(compiler_, opcode);
  move->CopySrcFrom(0, first, inst);
  ReplaceInPlace(inst, move);
  return true;
}

bool SCPeepholeCombiner::ReplaceByConstant(SCMachineInst* phi, u64 value) {
  const SCMachineOperand& dst = *phi->GetDst(0);
  const MachineOp opcode = CopyOpcodeFor(dst);
  if (opcode == MachineOp::None || !compiler_.Isa().HasOpcode(opcode)) return false;
  SCMachineInst* const move = SCMachineInst::CreateByOpcode(compiler_, opcode);
  move->SetSrcImmediate(0, value, dst.size);
  ReplaceInPlace(phi, move);
  return true;
}

}  // namespace qor::sc
