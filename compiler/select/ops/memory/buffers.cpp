// Loads from shader resource views of buffers, and queries of a buffer's descriptor.
#include "compiler/ir/opcode_groups.h"
#include "compiler/select/ops/memory/access.h"
#include "compiler/select/ops/memory/images.h"
#include "compiler/select/ops/routines.h"

namespace qor::sc {
namespace {

// Turns loads from buffers and queries of their descriptors into machine instructions.
// SelectBufferInst dispatches on the opcode, after noting the declared buffer for the loads that
// need it. Both load paths create the instruction with its opcode and destination first, then give
// it an address and descriptor sources, and append it last. Half data is unpacked after the
// append, since the unpacking works on the load's result.
SCMachineInst* CreateLoad(SCSelector& s, const SCInst* inst, BufferAccess access, u32 count) {
  SCMachineInst* const load = s.Create(GetBufferOpcode(access, count, inst->HasHalfData()));
  load->Cast<SCMachineInstBuffer>().tfe = inst->ReturnsStatus();
  load->flags.Set(MachineInstFlag::Vskip, InOpcodeGroupC(*inst));
  CopyInstAttributes(inst, load);
  BuildDst(s, inst, load);
  return load;
}

void FinishLoad(SCSelector& s, const SCInst* inst, SCMachineInst* load) {
  BuildDescriptorSrcs(s, inst, load);
  s.Append(load);
  if (inst->HasHalfData()) UnpackHalfResult(s, load, inst->ReturnsStatus());
}

void SelectFormattedLoad(SCSelector& s, const SCInst* inst) {
  // The count runs from x to the last written channel, so a load that writes only z still fetches
  // three.
  SCMachineInst* const load = CreateLoad(s, inst, BufferAccess::FormattedLoad, inst->WrittenChannels().Last() + 1);
  SetBufferAddress(load, BufferAddress::Index, ReadChannels(s, inst, 1, kChannelsX));
  FinishLoad(s, inst, load);
}

// Raw and structured buffers, among them the vertex buffers, whose format the instruction gives.
void SelectTypedLoad(SCSelector& s, const SCInst* inst) {
  const ChannelSet written = inst->WrittenChannels();
  // Channels before the first written one are skipped unless the mask must stay aligned: a write
  // of yz gives first 1 and count 2, or first 0 and count 3 when aligned.
  const u32 first = IsDstMaskAligned(inst) ? kX : written.First();
  const u32 count = written.Last() - first + 1;
  SCMachineInst* const load = CreateLoad(s, inst, BufferAccess::TypedLoad, count);
  SetMemoryFormat(inst, load, count);

  const bool isStructured = inst->Is(IrOp::StructuredLoad, IrOp::StructuredLoadIndexed);
  SCMachineInstBuffer& access = SetElementAddress(s, inst, 1, load, isStructured);
  // Added to the offset that the address already has; with 4-byte elements and z as the first
  // channel, it grows by 8.
  access.offset += first * GetFormatElementSize(inst);
  access.stride = StrideOf(s, inst);
  BuildDescriptorSrcs(s, inst, load);
  // Must follow the changes to offset and stride, and precede the append. Three 4-byte channels
  // make a 12-byte access.
  if (isStructured) KeepInsideTheRecord(s, inst, access, count * GetFormatElementSize(inst));
  s.Append(load);
  if (inst->HasHalfData()) UnpackHalfResult(s, load, inst->ReturnsStatus());
}

// The answer is a copy of the field in a register of its kind, one source to each of its dwords.
void SelectBufferInfo(SCSelector& s, const SCInst* inst) {
  const BufferPayload& query = inst->Buffer();
  SCMachineOperand* const field = EmitDescriptorField(s, inst, kBufferDescriptorBytes, query.field)->GetDst();
  // Rounds up, so a field smaller than a dword still gets one source.
  const u32 dwords = (field->size + 3) / 4;
  SCMachineInst* const copy = s.AtEnd().EmitTo(
      field->IsVgpr() ? MachineReg::NewVgpr(field->size) : MachineReg::NewSgpr(field->size), MachineOp::Merge);
  for (u32 i = 0; i < dwords; ++i) copy->SetSrc(i, field);
  s.SetResultOperand(inst, copy->GetDst());
}

// A formatted or typed load records its buffer where a declaration gave the buffer its dimension.
void RecordDeclaredBuffer(SCSelector& s, const SCInst* inst) {
  const u32 number = u32(inst->GetResourceNumber());
  // A negative number wraps to a huge one as unsigned and fails the size test, which must come
  // before the indexing.
  if (inst->GetResourceSlot() < 0 && number < s.unit.resourceSlots.size() &&
      s.unit.resourceSlots[number].dimension != ResourceDimension::Unknown) {
    RecordResourceUse(s, number);
  }
}

}  // namespace

void SelectBufferInst(SCSelector& s, SCInst* inst) {
  // The typed and formatted loads take the first or last written channel, so an empty mask must
  // not reach them.
  if (inst->WrittenChannels().Empty()) return;
  using enum IrOp;
  if (inst->Is(BufferLoad, BufferLoadIndexed, RawLoad, RawLoadIndexed, StructuredLoad, StructuredLoadIndexed)) {
    RecordDeclaredBuffer(s, inst);
  }
  switch (inst->Opcode()) {
    case LoadVertexInput: return SelectGeometryInputRead(s, inst);
    case LoadIndexedConstant: return SelectLoadIndexedConstant(s, inst);
    case BufferInfo:
    case BufferInfoIndexed: return SelectBufferInfo(s, inst);
    case BufferLoad:
    case BufferLoadIndexed: return SelectFormattedLoad(s, inst);
    default: return SelectTypedLoad(s, inst);
  }
}

}  // namespace qor::sc
