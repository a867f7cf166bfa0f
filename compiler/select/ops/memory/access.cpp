// What the routines for memory instructions share.
#include "compiler/select/ops/memory/access.h"

#include "compiler/machine/ir/perm_selector.h"
#include "compiler/select/ops/memory/images.h"

namespace qor::sc {
namespace {

using enum MachineOp;

// By BufferAccess: with 32-bit and with 16-bit data.
// clang-format off
constexpr MachineOp kBufferOpcodes[][2][kNumChannels] = {
    {{BufferLoadDword, BufferLoadDwordx2, BufferLoadDwordx3, BufferLoadDwordx4},
     {BufferLoadDword, BufferLoadDwordx2, BufferLoadDwordx3, BufferLoadDwordx4}},
    {{BufferStoreDword, BufferStoreDwordx2, BufferStoreDwordx3, BufferStoreDwordx4},
     {BufferStoreDword, BufferStoreDwordx2, BufferStoreDwordx3, BufferStoreDwordx4}},
    {{BufferLoadFormatX, BufferLoadFormatXy, BufferLoadFormatXyz, BufferLoadFormatXyzw},
     {BufferLoadFormatD16X, BufferLoadFormatD16Xy, BufferLoadFormatD16Xyz, BufferLoadFormatD16Xyzw}},
    {{BufferStoreFormatX, BufferStoreFormatXy, BufferStoreFormatXyz, BufferStoreFormatXyzw},
     {BufferStoreFormatD16X, BufferStoreFormatD16Xy, BufferStoreFormatD16Xyz, BufferStoreFormatD16Xyzw}},
    {{TbufferLoadFormatX, TbufferLoadFormatXy, TbufferLoadFormatXyz, TbufferLoadFormatXyzw},
     {TbufferLoadFormatD16X, TbufferLoadFormatD16Xy, TbufferLoadFormatD16Xyz, TbufferLoadFormatD16Xyzw}},
    {{TbufferStoreFormatX, TbufferStoreFormatXy, TbufferStoreFormatXyz, TbufferStoreFormatXyzw},
     {TbufferStoreFormatD16X, TbufferStoreFormatD16Xy, TbufferStoreFormatD16Xyz, TbufferStoreFormatD16Xyzw}},
};
// clang-format on

}  // namespace

SCMachineOperand* TokenOf(const SCSelector& s, const SCInst* inst, u32 k) {
  SCInst* const def = inst->GetSrcDef(k);
  SCMachineOperand* const operand =
      def && IsStateType(def->DstType()) ? LocateComponent(s, {def, kX}).operand : nullptr;
  return operand && operand->IsMemoryToken() ? operand : nullptr;
}

MachineOp GetBufferOpcode(BufferAccess access, u32 count, bool isHalf) {
  assert(count >= 1 && count <= kNumChannels);
  return kBufferOpcodes[ToUnderlying(access)][isHalf][count - 1];
}

SCMachineInstBuffer& SetBufferAddress(SCMachineInst* mi, BufferAddress form, MachineSrc address,
                                      MachineSrc scalarOffset) {
  auto& access = mi->Cast<SCMachineInstBuffer>();
  access.idxen = form == BufferAddress::Index || form == BufferAddress::IndexAndOffset;
  access.offen = form == BufferAddress::Offset || form == BufferAddress::IndexAndOffset;
  access.addr64 = form == BufferAddress::Pointer;
  SetSrcs(mi, {address, scalarOffset});
  return access;
}

SCMachineInstBuffer& SetElementAddress(SCSelector& s, const SCInst* inst, u32 k, SCMachineInst* mi, bool hasIndex) {
  RegisterTuple address(s);
  if (hasIndex) address.AddChannels(inst, k, kChannelsX);
  const MachineSrc offset = ReadSrc(s, inst, k, hasIndex ? kY : kX);
  const std::optional<u32> known = FindConstant(offset);
  if (!known || *known > SCMachineInstBuffer::kMaxOffset - kVectorBytes) {
    address.Add(offset);
    return SetBufferAddress(mi, hasIndex ? BufferAddress::IndexAndOffset : BufferAddress::Offset, address.Join());
  }
  mi->Cast<SCMachineInstBuffer>().offset += *known;
  return hasIndex ? SetBufferAddress(mi, BufferAddress::Index, address[0])
                  : SetBufferAddress(mi, BufferAddress::None, 0);
}

// The generations that count a view's records check only the index of an access that has one, and an application may
// view a buffer with a stride narrower than the shader's structures, so that the last record's offsets run past the
// view. Where the bytes that the access moves end past the descriptor's stride, the index goes past every record
// (index | ~0), and the view drops the access: reads give 0 and writes are lost. The offset is first held to what
// the stride field can express, so that adding the access's own bytes cannot wrap. An access of no structure of
// the shader's takes the descriptor's stride as it is: a vertex's attributes may lie past it. An access at a fixed
// offset inside the shader's structure is measured against the whole structure, so that a view narrower than the
// structure drops every such access through it: the accesses of one index then share one bounded index, where a
// bound for each field's end would keep one live for each.
void KeepInsideTheRecord(SCSelector& s, const SCInst* inst, SCMachineInstBuffer& access, u32 bytes) {
  if (!access.idxen || s.isa.UsesLargeRecordCounts() || StrideOf(s, inst) == 0 || ReadsRootView(s, inst)) return;
  constexpr u32 kStrideLimit = buffer_word1::kStride.Max() + 1;
  MachineBuilder b = s.AtEnd();
  const SCMachineInst* const stride =
      EmitFieldOfDescriptor(s, &access, kBufferDescriptorBytes, descriptor_field::kBufferStride);
  const MachineSrc address = Src(&access, 0);
  const MachineSrc index = access.offen ? Dword(address, 0) : address;
  MachineSrc end = access.offen ? access.offset + bytes : std::max(access.offset + bytes, StrideOf(s, inst));
  if (!access.offen && stride->GetDst()->IsSgpr()) {
    // The stride and the end are the same in every lane: the difference's sign is the mask of the index.
    SCMachineInst* const past = b.Emit(SAshrI32, b.Emit(SSubI32, stride, end), 31);
    return MachineSrc(b.Emit(VOrB32, index, past)).StoreIn(&access, 0);
  }
  if (access.offen) end = b.Emit(VAddU32, b.Emit(VMinU32, Dword(address, 1), kStrideLimit), end);
  SCMachineInst* const isPast = b.Compare(VCmpU32, SCCompareCond::Lt, stride, end);
  SCMachineInst* const bounded = b.Emit(VCndmaskB32, isPast, index, ~0u);
  if (!access.offen) return MachineSrc(bounded).StoreIn(&access, 0);
  MachineSrc(b.EmitTo(MachineReg::NewVgpr(8), Merge, bounded, Dword(address, 1))).StoreIn(&access, 0);
}

void SetBufferDescriptor(SCMachineInst* mi, MachineSrc descriptor) {
  SetSrcs(mi, {descriptor, 0}, u32(mi->GetResourceSrcIndex()));
}

void SetConstantOffset(SCMachineInstBuffer& access, u32 byteOffset) {
  if (access.IsLegalOffset(i32(byteOffset))) {
    access.offset = byteOffset;
  } else {
    access.SetSrcImm32(1, byteOffset);
  }
}

SCMachineOperand* FindMemoryToken(const SCSelector& s, const SCInst* inst) {
  for (const u32 k : inst->Srcs()) {
    if (SCMachineOperand* const token = TokenOf(s, inst, k)) return token;
  }
  return nullptr;
}

void AppendMemoryTokens(const SCSelector& s, const SCInst* inst, SCMachineInst* mi) {
  const SCMachineOperand* previous = nullptr;
  for (const u32 k : inst->Srcs()) {
    SCMachineOperand* const token = TokenOf(s, inst, k);
    if (!token || token == previous) continue;
    mi->AppendSrc(token);
    previous = token;
  }
}

SCMachineOperand* GetInitialLdsToken(SCSelector& s) {
  SCMachineInst*& token = s.shared.initialLds;
  if (!token) token = s.AtEntry().EmitTo(MachineReg::Of(OperandKind::LdsToken), InitOpnd);
  return token->GetDst();
}

void CopyRegisterAccesses(const SCSelector& s, const SCInst* inst, const SCMachineInst* mi, u32 channel) {
  for (SCRegisterAccess access : s.unit.inputAccesses.AccessesOf(inst->Id())) {
    if (channel != kWholeResult) access.componentMask = 1u << channel;
    s.builder.registerAccesses.Insert(mi->Id(), access);
  }
}

SCMachineInst* EmitPackLowHalves(MachineBuilder b, MachineSrc low, MachineSrc high) {
  return b.Emit(VPermB32, high, low, perm::JoinHalves(0, 0));
}

MachineSrc PackHalves(SCSelector& s, const RegisterTuple& values) {
  RegisterTuple pairs(s);
  for (u32 i = 0; i < values.size(); i += 2) {
    pairs.Add(i + 1 < values.size() ? EmitPackLowHalves(s.AtEnd(), values[i], values[i + 1]) : values[i]);
  }
  return pairs.Join();
}

MachineSrc JoinStoreData(SCSelector& s, const RegisterTuple& values, bool isHalf) {
  return isHalf && s.isa.PacksMemory16BitData() ? PackHalves(s, values) : values.Join();
}

void UnpackHalfResult(SCSelector& s, SCMachineInst* load, bool hasStatus) {
  if (!s.isa.PacksMemory16BitData()) return;
  SCMachineOperand* const result = load->GetDst();
  const u32 count = result->Dwords() - hasStatus;
  const u32 packedCount = DivRoundUp(count, 2);

  SCMachineInst* const unpacked = s.Create(result->Dwords() == 1 ? VBfeU32 : Merge);
  unpacked->SetDstOperand(0, result);
  load->SetNewDst(0, OperandKind::VirtualVgpr, 4 * (packedCount + hasStatus));
  if (unpacked->Is(VBfeU32)) {
    SetSrcs(unpacked, {load, 0, 16});
  } else {
    for (u32 i = 0; i < count; ++i) {
      unpacked->AppendSrc(s.AtEnd().Emit(VBfeU32, Dword(load, i / 2), 16 * (i % 2), 16)->GetDst());
    }
    if (hasStatus) Dword(load, packedCount).StoreIn(unpacked, count);
  }
  s.Append(unpacked);
}

}  // namespace qor::sc
