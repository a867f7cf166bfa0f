// Small questions about instructions and operands that the combiner, code motion and the dominator walk share.
#include <cstring>

#include "common/bits.h"
#include "compiler/core/compiler.h"
#include "compiler/machine/cfg/region.h"
#include "compiler/peephole/combiner/combiner.h"

namespace qor::sc {
namespace {

using enum MachineOp;

bool IsMemoryToken(OperandKind kind) { return kind >= OperandKind::LdsToken && kind <= OperandKind::Token27; }

bool IsScalarDst(const SCMachineOperand* dst) {
  return !dst || dst->kind == OperandKind::Sgpr || dst->kind == OperandKind::VirtualSgpr ||
         dst->kind == OperandKind::LaneMask;
}

bool IsCopyOfWholeDefinition(const SCMachineInst* inst) {
  const SCMachineOperand* const src = inst->GetSrc(0);
  return src && src->def && src->def->GetDst(0) == src;
}

}  // namespace

bool IsRenameableOperand(const SCMachineOperand* operand) {
  using enum OperandKind;
  if (!operand) return false;
  switch (operand->kind) {
    case VirtualVgpr:
    case VirtualSgpr:
    case LaneMask:
    case StackObject:
    case Immediate:
    case BlockRef:
    case FunctionRef: return true;
    default: return operand->def && operand->def->Is(SysInput, InitOpnd);
  }
}

bool HasMemTokenDst(const SCMachineInst* inst) { return IsMemoryToken(inst->GetDstKind(0)); }

bool HasFixedRegisterSrc(const SCMachineInst* inst) {
  return std::ranges::any_of(
      inst->Srcs(), [](const SCMachineSrcSlot& slot) { return slot.operand && !IsRenameableOperand(slot.operand); });
}

bool IsBufferStoreWithToken(const SCMachineInst* inst) {
  return inst->IsBuffer() && inst->IsStore() && inst->GetDstKind(0) == OperandKind::UavToken;
}

bool IsResourceLoad(const SCMachineInst* inst) {
  return inst->Is(SLoadDwordx) || (inst->IsLoad() && (inst->IsImage() || inst->IsBuffer()));
}

bool IsForwardTarget(const SCMachineInst* inst) {
  const SCForwardRecord* const record = inst->GetDst(0) ? ForwardRecordOf(inst->GetDst(0)) : nullptr;
  return record && record->isTarget;
}

bool HasLaneFlags(const SCMachineInst* inst) {
  return inst->flags.HasAny(MachineInstFlag::CrossLane | MachineInstFlag::MaskFromValue) && !inst->IsScalar();
}

i32 FindLastMemTokenSrc(const SCMachineInst* inst) {
  for (i32 i = i32(inst->GetNumSrcSlots()) - 1; i >= 0; --i) {
    if (IsMemoryToken(inst->GetSrcKind(u32(i)))) return i;
  }
  return -1;
}

bool IsStoreAfterInTokenChain(const SCMachineInst* earlier, const SCMachineInst* inst) {
  const bool sameFamily = (earlier->IsBuffer() && inst->IsBuffer()) || (earlier->IsImage() && inst->IsImage());
  if (!sameFamily || !earlier->IsStore() || !inst->IsStore()) return false;
  const i32 token = FindLastMemTokenSrc(inst);
  return token >= 0 && inst->GetSrcDef(u32(token)) == earlier;
}

u64 GetKnownConstant(const SCMachineOperand* operand) {
  return operand->IsImmediate() ? operand->value : AnnotationOf(operand)->info->Constant64();
}

std::optional<u64> KnownSlotValue(const SCMachineSrcSlot& slot) {
  const SCMachineOperand* const operand = slot.operand;
  if (!IsKnownConstant(operand)) return std::nullopt;
  // An immediate holds eight bytes, a value info record sixteen; a read that ends past them is not known.
  std::array<std::byte, sizeof(SCValueInfo::constant)> known{};
  u32 knownBytes = sizeof(u64);
  if (operand->IsImmediate()) {
    std::memcpy(known.data(), &operand->value, sizeof(u64));
  } else {
    const SCValueInfo& info = *AnnotationOf(operand)->info;
    std::memcpy(known.data(), info.constant.data(), sizeof(info.constant));
    knownBytes = sizeof(info.constant);
  }
  // The slot reads its bytes and none above them.
  const u32 width = std::min<u32>(slot.size, sizeof(u64));
  if (slot.offset + width > knownBytes) return std::nullopt;
  u64 value = 0;
  std::memcpy(&value, known.data() + slot.offset, width);
  return value;
}

std::optional<u32> KnownSrcValue(const SCMachineInst* inst, u32 index) {
  const SCMachineSrcSlot slot = inst->GetSrcSlot(index);
  const std::optional<u64> known = KnownSlotValue(slot);
  if (!known) return std::nullopt;
  u32 bits = u32(*known);
  const u32 readBits = 8 * std::min<u32>(slot.size, 4);
  if (readBits < 32) {
    bits &= (u32{1} << readBits) - 1;
    if (inst->ClassifySrcWidth(index) == SrcExtension::Sign) bits = u32(SignExtend(bits, readBits));
  }
  return bits;
}

bool AllSrcsKnownConstant(const SCMachineInst* inst) {
  for (u32 i = 0; i < inst->GetNumSrcSlots(); ++i) {
    const SCMachineOperand* const src = inst->GetSrc(i);
    if (!src) continue;
    if (!IsKnownConstant(src)) return false;
    if (src->kind == OperandKind::LaneMask && !(inst->Is(VCndmaskB32) && i == 0)) return false;
  }
  return true;
}

u32 CountKeySrcs(const SCMachineInst* inst) {
  const u32 fixed = inst->IsStore() ? inst->GetNumFixedSrcs() : 0;
  if (fixed == 0) return inst->GetNumSrcSlots();
  // The memory that a store leaves is that which it found with one more write: two alike stores made after different
  // writes leave different memory, and a load after the later one must not take the value of a load after the earlier.
  return std::max(std::min(fixed, inst->GetNumSrcSlots()), u32(FindLastMemTokenSrc(inst) + 1));
}

namespace {

// One not yet placed is asked of the graph that the compiler works on.
bool IsFinalInst(const SCMachineInst* inst) {
  const SCCfg* const cfg = inst->Block() ? &inst->Block()->Cfg() : inst->Compiler().shader.cfg;
  return cfg && cfg->finalInst == inst;
}

}  // namespace

bool MustKeepInst(const SCMachineInst* inst) {
  if (inst->IsDs()) {
    if (!inst->Is(DsSwizzleB32) || inst->Cast<SCMachineInstDs>().offset0 == 0) return true;
  }
  if (inst->flags.HasAny(MachineInstFlag::Essential | MachineInstFlag::Needed) || HasLaneFlags(inst)) return true;
  // An atomic whose result nothing reads still makes its write. A swizzle, in the class of the data-share atomics,
  // writes nothing.
  if (IsFinalInst(inst) || (inst->IsAtomic() && !inst->Is(DsSwizzleB32)) || inst->IsBranch()) return true;
  // The inputs that the graph keeps, among them the scratch descriptor, stay where the entry's set-up finds them. What
  // stays through its memory token, a kill and an interpolation are no such inputs: the graph may hold them because
  // they stay whatever their uses, and they go where their own placement takes them.
  const bool exempt = IsBufferStoreWithToken(inst) || inst->IsKill() || inst->IsInterp();
  if (!exempt && inst->Block() && inst->Block()->Cfg().HoldsOperand(inst)) return true;

  if (!HasVirtualRegDst(inst) && !exempt) return true;
  // The sources are walked only when the cheaper tests leave it open: the combiner asks this on every visit.
  if (!exempt && !(inst->IsBuffer() && inst->IsLoad()) && HasFixedRegisterSrc(inst)) {
    return true;
  }
  // An instruction out of every block lies in no region and in no whole-quad block.
  const SCMachineBlock* const block = inst->Block();
  if (inst->Is(Fence) || (block && block->region && block->region->IsSwitch())) return true;
  if (block && block->flags.Has(MachineBlockFlag::WholeQuad) && !std::ranges::all_of(inst->Dsts(), IsScalarDst)) {
    return true;
  }
  if (inst->Is(Call, InitArgs, InitRetAddr, Phi, RetValues)) return true;
  if (inst->Is(SMovB32) && !IsCopyOfWholeDefinition(inst)) return true;
  if (inst->GetDst(0) && inst->GetDst(0)->IsExportTarget()) return true;
  return inst->IsImage() && inst->IsAtomic();
}

}  // namespace qor::sc
