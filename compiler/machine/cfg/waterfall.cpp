// Waterfall loops, and the loads of descriptors that an instruction only points to.
#include "compiler/machine/cfg/waterfall.h"

#include "compiler/core/compiler.h"
#include "compiler/machine/cfg/region_builders.h"

namespace qor::sc {

using enum MachineOp;

// Works dword by dword, since v_readfirstlane_b32 fills one SGPR at a time. A single dword needs
// no Merge. The source is rewired last, because the reads are built from the operand it held
// before.
SCMachineInst* ReadVgprIntoSgprs(SCMachineInst* inst, u32 index, MachineBuilder where,
                                 SCArenaVector<SCMachineInst*>* made) {
  if (made) made->clear();
  const auto note = [&](SCMachineInst* part) {
    if (made) made->push_back(part);
    return part;
  };
  // A lane is read a whole dword at a time: a source that reads part of one reads the same part of the copy.
  const SCMachineSrcSlot source = inst->GetSrcSlot(index);
  // A 2-byte source at offset 6 gives firstByte 4 and (6 + 2 - 4 + 3) / 4 = 1 dword; 8 bytes at
  // offset 2 touch three dwords, from byte 0.
  const u32 firstByte = source.offset / 4 * 4;
  const u32 dwords = (source.offset + source.size - firstByte + 3) / 4;
  const SCMachineSrcSlot whole{source.operand, u16(4 * dwords), u16(firstByte)};
  SCMachineInst* value = nullptr;
  if (dwords < 2) {
    value = note(where.Emit(VReadfirstlaneB32, Dword(whole, 0)));
  } else {
    value = SCMachineInst::CreateByOpcode(inst->Compiler(), Merge);
    value->SetNewDst(0, OperandKind::VirtualSgpr, 4 * dwords);
    for (u32 i = 0; i < dwords; ++i) value->SetSrc(i, note(where.Emit(VReadfirstlaneB32, Dword(whole, i)))->GetDst());
    // Inserted only now, so that the merge follows the reads it takes, in the block and in `made`.
    note(where.Insert(value));
  }
  const bool isPart = source.offset != firstByte || source.size != 4 * dwords;
  if (isPart) {
    const SrcExtension extension = inst->IsValu() ? inst->ClassifySrcWidth(index) : SrcExtension::None;
    inst->SetSrcPart(index, value->GetDst(), source.offset - firstByte, source.size, extension);
  } else {
    inst->SetSrc(index, value->GetDst());
  }
  return value;
}

SCMachineInst* BuildWideEqualityMask(MachineBuilder where, MachineSrc a, MachineSrc b, u32 dwords) {
  SCMachineInst* equal = nullptr;
  // Three dwords give a 64-bit compare of bytes 0 to 7 and a 32-bit one of bytes 8 to 11, joined
  // by s_and_b64.
  for (u32 i = 0; i < dwords; i += 2) {
    const bool isPair = i + 1 < dwords;
    const u32 size = isPair ? 8 : 4;
    SCMachineInst* const part =
        where.Compare(isPair ? VCmpU64 : VCmpU32, SCCompareCond::Eq, Part(a, 4 * i, size), Part(b, 4 * i, size));
    equal = equal ? where.EmitMask(SAndB64, equal, part) : part;
  }
  return equal;
}

// loop { first = the value of the first lane; if (value == first) { inst(first); break; } }
bool BuildWaterfallLoop(SCMachineInst* inst, u32 index) {
  if (!inst->IsSrcVgpr(index)) return false;
  SCLoopRegion* const loop = CreateLoopBefore(inst);
  SCMachineBlock* const body = loop->header->succs[0];
  SCMachineBlock* const test = CreateBreakIfInLoop(loop, body)->header;
  // Not earlier: CreateLoopBefore splits the block at this instruction.
  inst->Unlink();
  // The then arm leaves the loop, so the lanes that matched run the instruction once and sit out
  // the next round. Lanes with 5, 5, 9, 5 take two rounds.
  test->succs[0]->Append(inst);

  // Taken before ReadVgprIntoSgprs rewires the source, as the comparison needs the value of each
  // lane.
  const SCMachineSrcSlot perLane = inst->GetSrcSlot(index);
  const MachineBuilder b = MachineBuilder::AtEnd(body);
  SCMachineInst* const first = ReadVgprIntoSgprs(inst, index, b);
  MachineBuilder::AtEnd(test).Emit(IfThBit1, BuildWideEqualityMask(b, first, perLane, perLane.Dwords()))->SetKept();
  return true;
}

bool LoadIndirectDescriptor(SCMachineInst* inst, u32 index, u32 descriptorBytes) {
  const u32 dwords = inst->GetSrcSlot(index).Dwords();
  if (4 * dwords == descriptorBytes) return false;
  // A scalar load takes its address from SGPRs. This reads the first lane's value without a loop;
  // the source keeps its size, so `dwords` still holds.
  if (inst->IsSrcVgpr(index)) ReadVgprIntoSgprs(inst, index);

  const auto load = [&](MachineSrc base, MachineSrc offset) {
    const MachineReg descriptor = MachineReg::NewSgpr(descriptorBytes);
    inst->SetSrc(index, MachineBuilder::Before(inst).EmitTo(descriptor, SLoadDwordx, base, offset, 0)->GetDst());
  };
  if (dwords == 2) {
    load(Src(inst, index), 0);
  } else if (dwords == 1) {
    // The offset counts from the base that belongs to this source, that of the resource or of the
    // sampler; for another source the base is source 0.
    const i32 table = i32(index) == inst->GetResourceSrcIndex()  ? inst->GetResourceBaseSrcIndex()
                      : i32(index) == inst->GetSamplerSrcIndex() ? inst->GetSamplerBaseSrcIndex()
                                                                 : 0;
    load(Src(inst, u32(table)), Src(inst, index));
  } else {
    // Neither an address nor an offset, and not the descriptor either: the hardware would read past it.
    inst->Compiler().Fail(SCError::Internal, "a descriptor of " + std::to_string(4 * dwords) + " bytes where " +
                                                 std::to_string(descriptorBytes) + " are needed");
  }
  return true;
}

}  // namespace qor::sc
