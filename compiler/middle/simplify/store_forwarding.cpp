// Each write to a memory takes the memory's earlier state as a source, so a load can look back along the writes.
#include "compiler/middle/simplify/simplifiers.h"
#include "compiler/middle/simplify/source_queries.h"
#include "compiler/middle/ssa/reaching_defs.h"

namespace qor::sc {
namespace {

// Keeps the search from being quadratic in a long run of stores.
constexpr u32 kMaxStoresPassed = 64;

// The operands of a load and of the store that matches it.
struct MemoryForm {
  IrOp load;
  IrOp store;
  RegType memory;
  u32 stateSrc;     // Of the load.
  u32 addressSrc;   // Of the load.
  u32 valueSrc;     // Of the store.
  u32 elementSize;  // In the unit of the address.
};

constexpr MemoryForm kArray{IrOp::LoadArray, IrOp::StoreArray, RegType::Array, 1, 2, 1, 1};
constexpr MemoryForm kLds{IrOp::LdsRead, IrOp::LdsWrite, RegType::Lds, 2, 1, 2, sizeof(u32)};

u32 FixedOffsetOf(const SCInst* access) {
  return access->Memory().offsetType == RegType::LoadStoreOffset ? access->Memory().offset : 0;
}

class StoreForwarder {
 public:
  StoreForwarder(SCSimplifyContext& context, const MemoryForm& form)
      : context_(context), load_(context.Inst()), form_(form), address_(context.SrcValue(form.addressSrc, kX)) {}

  // Anything but a plain store ends the search: a merge, a barrier, an atomic or a call. The declaration ends it
  // too, with what the element holds before anything is written to it.
  void Run() {
    if (address_ == kNoValue) return;
    const SCInst* store = load_->GetSrcDef(form_.stateSrc);
    for (u32 i = 0; i < kMaxStoresPassed && IsPlainStore(store); ++i, store = store->GetExtraSrcDef()) {
      if (store->memoryLocation == address_) {
        if (TakeChannelsFrom(store)) return;
      } else if (!IsElsewhere(store->memoryLocation)) {
        return;
      }
    }
    if (IsUnwrittenPrivateArray(store)) TakeDefaultValue();
  }

 private:
  void TakeDefaultValue() {
    context_.ReplaceByDef(GetDefaultValueDef(context_.Unit()), Swizzle::IdentityOn(load_->mask.Computed()));
  }

  // Another thread of the group may have written an element of a data share that this one never wrote.
  bool IsUnwrittenPrivateArray(const SCInst* inst) const {
    return inst && form_.memory == RegType::Array && inst->Is(IrOp::SymbolDef) && inst->DstType() == RegType::Array &&
           inst->numSrcs == 0;
  }

  bool IsPlainStore(const SCInst* inst) const {
    return inst && inst->Is(form_.store) && inst->DstType() == form_.memory && !inst->HasExtraState() &&
           !inst->mask.HasConstantChannel() && FixedOffsetOf(inst) == FixedOffsetOf(load_) &&
           inst->Block()->functionEntry == load_->Block()->functionEntry;
  }

  bool IsElsewhere(ValueNumber other) const {
    if (!IsConstant(address_) || !IsConstant(other)) return false;
    const u32 a = context_.Table().BitsOf(address_), b = context_.Table().BitsOf(other);
    return std::max(a, b) - std::min(a, b) >= form_.elementSize;
  }

  // The channels that the store supplies become the load's previous value. Whether nothing is left to load.
  bool TakeChannelsFrom(const SCInst* store) {
    const bool isScalar = form_.memory == RegType::Lds;
    const ChannelSet wanted = load_->mask.Computed();
    const ChannelSet supplied = isScalar ? wanted : wanted & store->mask.Computed();
    if (supplied.Empty()) return false;

    SCInstOperand value = store->Operand(form_.valueSrc);
    value.swizzle = (isScalar ? Swizzle::Replicate(value.swizzle[kX]) : value.swizzle).RestrictedTo(supplied);
    if (supplied == wanted) {
      context_.ReplaceWith(IrOp::Mov, {value});
      return true;
    }
    load_->AddExtraSrc(context_.Emit(IrOp::Mov, supplied, {value}, load_->GetExtraSrcDef()));
    load_->mask.Remove(supplied);
    return false;
  }

  SCSimplifyContext& context_;
  SCInst* load_;
  const MemoryForm& form_;
  ValueNumber address_;
};

// Out of line: nearly every instruction is turned away before it, and then needs no frame for it.
[[gnu::noinline]] void ForwardStores(SCSimplifyContext& context, const MemoryForm& form) {
  StoreForwarder(context, form).Run();
}

}  // namespace

void ForwardStoresToLoad(SCSimplifyContext& context) {
  const SCInst* const load = context.Inst();
  if (!load->Is(kArray.load, kLds.load) || !load->IsFlaggedTypeDst() || load->HasExtraState()) return;
  if (load->GetResultSwizzle().IsIdentity()) ForwardStores(context, load->Is(kLds.load) ? kLds : kArray);
}

}  // namespace qor::sc
