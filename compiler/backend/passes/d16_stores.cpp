// The d16 forms of formatted buffer stores. A component is a half from a v_cvt_f32_f16, or the constant 0; two halves
// share a dword, the first in its low half, put together by v_perm_b32 from wherever in their dwords they are.
#include "compiler/backend/passes/d16_stores.h"

#include "compiler/machine/cfg/cfg.h"
#include "compiler/machine/ir/builder.h"
#include "compiler/machine/ir/perm_selector.h"

namespace qor::sc {
namespace {

using enum MachineOp;

constexpr u32 kDataSrc = 2;

struct D16Store {
  MachineOp store;
  u32 components;
  MachineOp d16;
};

// clang-format off
constexpr D16Store kD16Stores[] = {
    {BufferStoreFormatX,     1, BufferStoreFormatD16X},
    {BufferStoreFormatXy,    2, BufferStoreFormatD16Xy},
    {BufferStoreFormatXyz,   3, BufferStoreFormatD16Xyz},
    {BufferStoreFormatXyzw,  4, BufferStoreFormatD16Xyzw},
    {TbufferStoreFormatX,    1, TbufferStoreFormatD16X},
    {TbufferStoreFormatXy,   2, TbufferStoreFormatD16Xy},
    {TbufferStoreFormatXyz,  3, TbufferStoreFormatD16Xyz},
    {TbufferStoreFormatXyzw, 4, TbufferStoreFormatD16Xyzw},
};
// clang-format on

const D16Store* FindD16Store(MachineOp opcode) {
  for (const D16Store& row : kD16Stores) {
    if (row.store == opcode) return &row;
  }
  return nullptr;
}

// The widening gives back the half unchanged: no modifier, and the half is one of its dword.
bool IsPlainWidening(const SCMachineInst* inst) {
  if (!inst || !inst->Is(VCvtF32F16)) return false;
  const SCMachineInstValu& cvt = *inst->AsValu();
  if (cvt.HasOutputModifiers() || cvt.GetSrcNeg(0) || cvt.GetSrcAbs(0)) return false;
  const SCMachineSrcSlot half = inst->GetSrcSlot(0);
  return inst->IsSrcImmediate(0) || (inst->IsSrcVgpr(0) && half.offset % 2 == 0 && half.offset % 4 + half.size <= 4);
}

// A half, as the dword that holds it and its byte offset there.
struct Half {
  MachineSrc dword;
  u32 offset;
};

Half HalfOf(const SCMachineInst* widening) {
  if (widening->IsSrcImmediate(0)) return {u32(widening->GetSrc(0)->value & 0xFFFF), 0};
  const SCMachineSrcSlot slot = widening->GetSrcSlot(0);
  return {ContainingDword(slot), slot.offset % 4u};
}

bool IsZero(const SCMachineOperand* operand) { return operand && operand->IsImmediate() && operand->value == 0; }

bool IsComponent(const SCMachineInst* merge, u32 index) {
  const SCMachineSrcSlot slot = merge->GetSrcSlot(index);
  if (IsZero(slot.operand)) return true;
  return slot.operand && slot.offset == 0 && slot.size == 4 && IsPlainWidening(slot.operand->def);
}

Half ComponentHalf(const SCMachineInst* merge, u32 index) {
  if (index >= merge->GetNumSrcSlots() || IsZero(merge->GetSrc(index))) return {0u, 0};
  return HalfOf(merge->GetSrc(index)->def);
}

// The half of source 1 below that of source 0, or below zero when there is no second half.
SCMachineInst* EmitPack(MachineBuilder& b, Half low, const Half* high) {
  if (!high) {
    const u32 selector =
        perm::Selector(perm::kSrc1 + low.offset, perm::kSrc1 + low.offset + 1, perm::kZero, perm::kZero);
    return b.Emit(VPermB32, 0u, low.dword, selector);
  }
  return b.Emit(VPermB32, high->dword, low.dword, perm::JoinHalves(low.offset, high->offset));
}

void ConvertFromMerge(SCMachineInst* store, SCMachineInst* merge, u32 count) {
  SCMachineInst* packed = nullptr;
  if (count > 2) {
    MachineBuilder b = MachineBuilder::After(merge);
    b.origin = store->origin;
    packed = b.EmitTo(MachineReg::NewVgpr(8), Merge);
  }
  for (u32 first = 0; first < count; first += 2) {
    MachineBuilder b = MachineBuilder::After(merge);
    b.origin = store->origin;
    const Half low = ComponentHalf(merge, first);
    const Half high = ComponentHalf(merge, first + 1);
    SCMachineInst* const pair = EmitPack(b, low, first + 1 < count ? &high : nullptr);
    if (!packed) {
      store->SetSrc(kDataSrc, pair->GetDst());
    } else {
      MachineSrc(pair).StoreIn(packed, first / 2);
    }
  }
  if (packed) store->SetSrc(kDataSrc, packed->GetDst());
}

void TryConvert(SCMachineInst* store) {
  const D16Store* const row = FindD16Store(store->Opcode());
  const SCMachineSrcSlot data = store->GetSrcSlot(kDataSrc);
  if (!row || !data.operand || !data.operand->IsRegisterOrToken() || data.offset != 0) return;
  SCMachineInst* const def = data.operand->def;
  if (!def) return;
  if (!def->Is(Merge)) {
    if (row->components != 1 || !IsPlainWidening(def)) return;
    store->SetOpcode(row->d16);
    const Half half = HalfOf(def);
    if (half.offset == 0) return half.dword.StoreIn(store, kDataSrc);
    MachineBuilder b = MachineBuilder::Before(store);
    b.origin = store->origin;
    store->SetSrc(kDataSrc, EmitPack(b, half, nullptr)->GetDst());
    return;
  }
  if (def->GetNumSrcSlots() < row->components) return;
  for (u32 i = 0; i < row->components; ++i) {
    if (!IsComponent(def, i)) return;
  }
  store->SetOpcode(row->d16);
  ConvertFromMerge(store, def, row->components);
}

}  // namespace

void FormD16Stores(SCCfg& cfg) {
  for (SCMachineBlock* block : cfg.Blocks()) {
    for (SCMachineInst* inst : block->Insts()) {
      if (inst->IsBuffer() && inst->IsStore() && !inst->IsLoad()) TryConvert(inst);
    }
  }
}

}  // namespace qor::sc
