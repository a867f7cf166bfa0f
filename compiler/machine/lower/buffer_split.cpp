// A copy of the instruction accesses the first two dwords, and the instruction itself the third.
#include "compiler/machine/lower/buffer_split.h"

#include "compiler/machine/ir/builder.h"
#include "compiler/machine/ir/source_positions.h"

namespace qor::sc {
namespace {

using enum MachineOp;

constexpr u32 kFirstPartBytes = 8;

MachineSrc EmitAdvancedAddress(MachineBuilder b, const SCMachineInstBuffer& inst) {
  const MachineSrc address = Src(&inst, memory_src::kAddress);
  const MachineReg pair = MachineReg::NewVgpr(8);
  if (inst.addr64) {
    auto* const low = b.EmitWithCarry(VAddCoU32, Lo(address), kFirstPartBytes);
    return b.EmitTo(pair, Merge, low, b.Emit(VAddcCoU32, Hi(address), 0, Carry(low)));
  }
  MachineSrc offset = kFirstPartBytes;
  if (inst.offen) offset = b.Emit(VAddU32, Dword(address, inst.idxen ? 1 : 0), kFirstPartBytes);
  return inst.idxen ? b.EmitTo(pair, Merge, Lo(address), offset) : offset;
}

void AdvanceBufferAddress(SCMachineInstBuffer& inst) {
  if (SCMachineInstBuffer::IsLegalOffset(inst.offset + kFirstPartBytes)) {
    inst.offset += kFirstPartBytes;
    return;
  }
  EmitAdvancedAddress(MachineBuilder::Before(&inst), inst).StoreIn(&inst, memory_src::kAddress);
  inst.offen |= !inst.addr64;
}

SCMachineInst* InsertFirstPart(SCMachineInst& inst, MachineOp opcode) {
  SCMachineInst* const first = MachineBuilder::Before(&inst).Insert(inst.Clone());
  first->SetOpcode(opcode);
  first->SetKept(inst.IsKept());
  return first;
}

}  // namespace

void SplitBufferLoadX3(SCMachineInstBuffer& inst) {
  SCMachineInst* const first = InsertFirstPart(inst, BufferLoadDwordx2);
  SCMachineInst* const merge = MachineBuilder::After(&inst).EmitTo(inst.GetDst(), Merge);
  inst.SetOpcode(BufferLoadDword);
  merge->AppendSrc(first->SetNewDst(0, OperandKind::VirtualVgpr, kFirstPartBytes));
  merge->AppendSrc(inst.SetNewDst(0, OperandKind::VirtualVgpr, 4));
  AdvanceBufferAddress(inst);
}

void SplitBufferStoreX3(SCMachineInstBuffer& inst) {
  const MachineSrc data = Src(&inst, memory_src::kData);
  SCMachineInst* const first = InsertFirstPart(inst, BufferStoreDwordx2);
  Part(data, 0, kFirstPartBytes).StoreIn(first, memory_src::kData);
  inst.SetOpcode(BufferStoreDword);
  Part(data, kFirstPartBytes, 4).StoreIn(&inst, memory_src::kData);

  // The second store follows the first in the order of memory.
  for (u32 i = 0; i < inst.GetNumSrcSlots(); ++i) {
    if (!inst.GetSrc(i) || !inst.GetSrc(i)->IsMemoryToken()) continue;
    inst.SetSrc(i, first->GetDst());
    break;
  }
  AdvanceBufferAddress(inst);
}

}  // namespace qor::sc
