// Buffer accesses split in two, or turned into flat ones.
#include "compiler/machine/lower/buffer_split.h"

#include "compiler/core/compiler.h"
#include "compiler/machine/cfg/cfg.h"
#include "compiler/machine/ir/builder.h"
#include "compiler/machine/ir/source_positions.h"

namespace qor::sc {
namespace {

using enum MachineOp;

constexpr u32 kFirstPartBytes = 8;

// Returns the address 8 bytes on, in the layout that AdvanceBufferAddress then declares: a 64-bit
// address, an offset alone, or an index followed by an offset.
MachineSrc EmitAdvancedAddress(MachineBuilder b, const SCMachineInstBuffer& inst) {
  const MachineSrc address = Src(&inst, memory_src::kAddress);
  const MachineReg pair = MachineReg::NewVgpr(8);
  if (inst.addr64) {
    // The carry has to reach the high dword: a low dword of 0xFFFFFFFC becomes 4 and adds 1 above.
    auto* const low = b.EmitWithCarry(VAddCoU32, Lo(address), kFirstPartBytes);
    return b.EmitTo(pair, Merge, low, b.Emit(VAddcCoU32, Hi(address), 0, Carry(low)));
  }
  // Without offen the address has no offset dword, so the 8 itself becomes one. With idxen the
  // index comes first, which puts an existing offset in dword 1.
  MachineSrc offset = kFirstPartBytes;
  if (inst.offen) offset = b.Emit(VAddU32, Dword(address, inst.idxen ? 1 : 0), kFirstPartBytes);
  return inst.idxen ? b.EmitTo(pair, Merge, Lo(address), offset) : offset;
}

void AdvanceBufferAddress(SCMachineInstBuffer& inst) {
  if (SCMachineInstBuffer::IsLegalOffset(inst.offset + kFirstPartBytes)) {
    inst.offset += kFirstPartBytes;
    return;
  }
  // Reached when the instruction's own offset field cannot take 8 more; that field then stays as
  // it is. The address is built before offen is set, because EmitAdvancedAddress reads offen to
  // tell whether an offset dword already exists.
  EmitAdvancedAddress(MachineBuilder::Before(&inst), inst).StoreIn(&inst, memory_src::kAddress);
  inst.offen |= !inst.addr64;
}

// A copy of the instruction accesses the first two dwords, and the instruction itself the third.
SCMachineInst* InsertFirstPart(SCMachineInst& inst, MachineOp opcode) {
  SCMachineInst* const first = MachineBuilder::Before(&inst).Insert(inst.Clone());
  first->SetOpcode(opcode);
  first->SetKept(inst.IsKept());
  // The instruction stays in the graph's table of kept inputs, and its new first half has to be
  // listed beside it.
  if (SCCfg& cfg = inst.Block()->Cfg(); cfg.HoldsOperand(&inst)) cfg.AddOperand(first);
  return first;
}

// The typed formats map to plain dword accesses, which holds just for natural formats;
// FlatCounterpartOf refuses the rest before it searches here.
constexpr std::pair<MachineOp, MachineOp> kFlatCounterparts[] = {
    {BufferAtomicCmpswap, FlatAtomicCmpswap}, {BufferAtomicCmpswapX2, FlatAtomicCmpswapX2},
    {BufferAtomicF32, FlatAtomicF32},         {BufferAtomicF64, FlatAtomicF64},
    {BufferAtomicI32, FlatAtomicI32},         {BufferAtomicI64, FlatAtomicI64},
    {BufferAtomicU32, FlatAtomicU32},         {BufferAtomicU64, FlatAtomicU64},
    {BufferLoadDword, FlatLoadDword},         {TbufferLoadFormatX, FlatLoadDword},
    {BufferLoadDwordx2, FlatLoadDwordx2},     {TbufferLoadFormatXy, FlatLoadDwordx2},
    {BufferLoadDwordx3, FlatLoadDwordx3},     {TbufferLoadFormatXyz, FlatLoadDwordx3},
    {BufferLoadDwordx4, FlatLoadDwordx4},     {TbufferLoadFormatXyzw, FlatLoadDwordx4},
    {BufferLoadSbyte, FlatLoadSbyte},         {BufferLoadSshort, FlatLoadSshort},
    {BufferLoadUbyte, FlatLoadUbyte},         {BufferLoadUshort, FlatLoadUshort},
    {BufferStoreByte, FlatStoreByte},         {BufferStoreShort, FlatStoreShort},
    {BufferStoreDword, FlatStoreDword},       {TbufferStoreFormatX, FlatStoreDword},
    {BufferStoreDwordx2, FlatStoreDwordx2},   {TbufferStoreFormatXy, FlatStoreDwordx2},
    {BufferStoreDwordx3, FlatStoreDwordx3},   {TbufferStoreFormatXyz, FlatStoreDwordx3},
    {BufferStoreDwordx4, FlatStoreDwordx4},   {TbufferStoreFormatXyzw, FlatStoreDwordx4},
};

MachineOp FlatCounterpartOf(const SCMachineInstBuffer& inst) {
  if (const auto* typed = inst.As<SCMachineInstTbuffer>();
      typed && (typed->dataFormat != BufferDataFormat::Natural || typed->numberFormat != BufferNumberFormat::Natural)) {
    return None;
  }
  for (const auto& [buffer, flat] : kFlatCounterparts) {
    if (inst.Is(buffer)) return flat;
  }
  return None;
}

SCMachineInst* EmitDescriptorField(MachineBuilder& b, const SCMachineInstBuffer& inst, u32 dword, u32 width) {
  constexpr u32 kBufferDescriptorBytes = 16;
  auto& read = b.Emit(DescriptorBfeU32, Src(&inst, inst.GetResourceSrcIndex()))->Cast<SCMachineInstDescriptorBfe>();
  read.descriptorSize = kBufferDescriptorBytes;
  read.dwordIndex = dword;
  read.bitWidth = width;
  return &read;
}

// The descriptor's base address and both offsets, in SGPRs.
SCMachineInst* EmitScalarAddress(MachineBuilder& b, const SCMachineInstBuffer& inst) {
  // The base address has 48 bits: dword 0 and the low 16 bits of dword 1, whose upper half holds
  // other fields.
  constexpr u32 kBaseLowDword = 0, kBaseHighDword = 1, kBaseHighBits = 16;
  auto* const baseLow = EmitDescriptorField(b, inst, kBaseLowDword, 32);
  auto* const baseHigh = EmitDescriptorField(b, inst, kBaseHighDword, kBaseHighBits);
  SCMachineInst* const base = b.EmitTo(MachineReg::NewSgpr(8), Merge, baseLow, baseHigh);
  const u64 offset = inst.offset;
  if (inst.IsSrcImmediate(memory_src::kOffset)) {
    // Both constants are summed in 64 bits right here, so 16 and 32 cost one addition of 48, and a
    // sum of zero costs none.
    const u64 total = offset + inst.GetSrc(memory_src::kOffset)->Imm32();
    return total == 0 ? base : b.Emit(SAddU64, base, b.Emit(SMovB64, total));
  }
  SCMachineInst* scalarOffset = b.EmitTo(MachineReg::NewSgpr(8), Merge, Src(&inst, memory_src::kOffset), 0);
  if (offset != 0) scalarOffset = b.Emit(SAddU64, offset, scalarOffset);
  return b.Emit(SAddU64, base, scalarOffset);
}

}  // namespace

// Decides on the opcode before it emits anything, so a false result leaves the block unchanged.
// The address source is added as one 64-bit value without a look at addr64, offen or idxen, so the
// caller must pass an access whose address has that shape.
bool ConvertBufferToFlat(SCMachineInstBuffer& inst) {
  const MachineOp opcode = FlatCounterpartOf(inst);
  if (opcode == None) return false;
  MachineBuilder b = MachineBuilder::Before(&inst);
  auto* const scalarAddress = EmitScalarAddress(b, inst);
  auto* const address = b.EmitTo(MachineReg::NewVgpr(8), VAddCoU64, Src(&inst, memory_src::kAddress), scalarAddress);

  auto& flat = SCMachineInst::CreateByOpcode(inst.Compiler(), opcode)->Cast<SCMachineInstFlat>();
  for (u32 i = 1; i < inst.GetNumDsts(); ++i) flat.SetDstOperand(i, inst.GetDst(i));
  flat.glc = inst.glc;
  flat.slc = inst.slc;
  flat.tfe = inst.tfe;
  flat.scope = inst.scope;
  flat.ordering = inst.ordering;
  flat.atomicOp = inst.atomicOp;
  MachineSrc(address).StoreIn(&flat, memory_src::kAddress);
  MachineSrc(0).StoreIn(&flat, memory_src::kOffset);
  if (inst.IsStore() || inst.IsAtomic()) Src(&inst, memory_src::kData).StoreIn(&flat, memory_src::kData);
  // Memory tokens keep the access in its place among the others. Each is appended behind the slots
  // filled so far, so address, offset and data must be stored first.
  for (u32 i = 0; i < inst.GetNumSrcSlots(); ++i) {
    if (inst.GetSrc(i) && inst.GetSrc(i)->IsMemoryToken()) Src(&inst, i).StoreIn(&flat, flat.GetNumSrcSlots());
  }
  b.Replace(&inst, &flat);
  // The graph's table of kept inputs names the access that now stands in the block.
  if (SCCfg& cfg = inst.Block()->Cfg(); cfg.HoldsOperand(&inst)) {
    cfg.RemoveOperand(&inst);
    cfg.AddOperand(&flat);
  }
  return true;
}

void SplitBufferLoadX3(SCMachineInstBuffer& inst) {
  // Cloned while the instruction still has its old address, so a load at offset 16 reads bytes 16
  // to 23 here and bytes 24 to 27 in the second part.
  SCMachineInst* const first = InsertFirstPart(inst, BufferLoadDwordx2);
  // Takes the 12-byte destination before the instruction gets a 4-byte one below. The sources are
  // appended in memory order, 8 bytes and then 4.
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

  // The second store follows the first in the order of memory. A store that yields no token keeps the one it
  // follows, which orders both halves after the same access.
  SCMachineOperand* const firstToken = first->GetDst();
  // Only the first token source is exchanged; further ones stay, and a store without any gets
  // none.
  for (u32 i = 0; firstToken && i < inst.GetNumSrcSlots(); ++i) {
    if (!inst.GetSrc(i) || !inst.GetSrc(i)->IsMemoryToken()) continue;
    inst.SetSrc(i, firstToken);
    break;
  }
  AdvanceBufferAddress(inst);
}

}  // namespace qor::sc
