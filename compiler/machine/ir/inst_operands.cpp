// Reading and writing the destinations and sources of a machine instruction.
#include "common/bits.h"
#include "compiler/core/compiler.h"
#include "compiler/machine/cfg/cfg.h"
#include "compiler/machine/cfg/function_interface.h"
#include "compiler/machine/isa/isa_generation.h"

namespace qor::sc {
namespace {

// Stored in the register field of a symbol source; SetDstSymbol stores 0 there.
constexpr i32 kIdentitySwizzle = 0x03020100;
constexpr u32 kSymbolSize = 16;
constexpr u32 kUsualSrcCount = 4;

// Such an operand is shared by everything that names the register, so it must be neither changed
// in place nor claimed by one instruction.
bool IsInterned(const SCMachineOperand& operand) { return operand.def && operand.def->Is(MachineOp::ScOpndTable); }

u32 NarrowImmediate(const SCMachineOperand& immediate, u32 offset, u32 size, SrcExtension extension) {
  // The offset is in bytes. For 0x1122334455667788 and offset 4 the shift is 32 bits and the
  // result 0x11223344.
  if (immediate.size == 8) return Low32(immediate.value >> 8 * (offset % 8));
  return ApplySubDwordSelect(immediate.Imm32(), extension, offset, size);
}

// Drops one bit and moves the higher ones down, as the sources behind a removed one move down.
// Mask 0b1101 without bit 1 keeps 0b1 below and shifts 0b11 into place above it, giving 0b111.
// Sources from kNumModifiedSrcs on have no bit, so the mask stays.
u8 WithoutBit(u8 mask, u32 index) {
  if (index >= SCMachineInstValu::kNumModifiedSrcs) return mask;
  return u8((mask & LowMask(index)) | (mask >> (index + 1)) << index);
}

SCStackObject* StackObjectOf(const SCMachineOperand* operand, const SCCompiler& compiler) {
  if (!operand || operand->kind != OperandKind::StackObject) return nullptr;
  const auto& objects = compiler.Cfg().stackObjects;
  // The cast also handles the -1 that marks a missing object: it becomes the largest unsigned
  // number, fails the bound and gives null.
  return u32(operand->reg) < objects.size() ? objects[u32(operand->reg)] : nullptr;
}

}  // namespace

// One destination is held inline. The first access to a higher index moves it into a vector, and
// from then on dst_ is no longer looked at. A reference returned earlier for index 0 then names
// the old place, so it must not be kept across another call.
SCMachineOperand*& SCMachineInst::DstEntry(u32 index) {
  if (!moreDsts_) {
    if (index == 0) return dst_;
    moreDsts_ = Arena().New<SCArenaVector<SCMachineOperand*>>(Arena());
    moreDsts_->push_back(dst_);
  }
  return moreDsts_->At(index);
}

SCMachineOperand* SCMachineInst::SetDst(u32 index, OperandKind kind, i32 reg, u32 size) {
  SCMachineOperand*& dst = DstEntry(index);
  // An operand already in place is changed rather than replaced, so instructions that hold it as a
  // source see the new register. A shared table operand is replaced instead, since changing it
  // would alter unrelated readers.
  if (!dst || IsInterned(*dst)) dst = Arena().New<SCMachineOperand>();
  dst->kind = kind;
  dst->reg = reg;
  dst->size = u16(size);
  dst->def = this;
  return dst;
}

SCMachineOperand* SCMachineInst::SetDstDefaultSize(u32 index, OperandKind kind, i32 reg) {
  return SetDst(index, kind, reg, GetDstSize(index));
}

// A size of 0 asks for the default size of the destination.
SCMachineOperand* SCMachineInst::SetNewDst(u32 index, OperandKind kind, u32 size) {
  return SetDst(index, kind, NewVirtualRegister(Compiler(), kind), size ? size : GetDstSize(index));
}

// Moves an operand here from the instruction that defined it, so that it keeps a single definer.
// Table operands skip this and go on belonging to their table.
void SCMachineInst::SetDstOperand(u32 index, SCMachineOperand* operand) {
  if (!IsInterned(*operand)) {
    if (SCMachineInst* const previous = operand->def) {
      const auto dsts = previous->Dsts();
      const auto found = std::find(dsts.begin(), dsts.end(), operand);
      // The old entry is cleared before the new one is written. If the operand is already at this
      // index of this instruction, the other order would erase what was just stored.
      if (found != dsts.end()) previous->DstEntry(u32(found - dsts.begin())) = nullptr;
    }
    operand->def = this;
  }
  DstEntry(index) = operand;
}

void SCMachineInst::SetDstSymbol(u32 index, SCIlSymbol* symbol) {
  SetDst(index, OperandKind::SymbolRef, 0, kSymbolSize)->symbol = symbol;
}

void SCMachineInst::TruncateDsts(u32 count) {
  if (count >= GetNumDsts()) return;
  if (moreDsts_) {
    // Never grows the list. Without the vector there is just the inline destination, so a count
    // below the present number means 0.
    moreDsts_->resize(count);
  } else {
    dst_ = nullptr;
  }
}

// Points the slot at the operand itself, at its full size, dropping any offset and narrower size
// set before. VALU modifier bits of this index are not touched.
void SCMachineInst::SetSrcShared(u32 index, SCMachineOperand* operand) {
  srcs_.reserve(kUsualSrcCount);
  srcs_.At(index) = {operand, operand ? operand->size : u16{0}};
}

// The operand belongs to this slot alone and has no defining instruction, so callers may fill in
// its value freely.
SCMachineOperand* SCMachineInst::SetFreshSrc(u32 index, OperandKind kind, i32 reg, u32 size) {
  SCMachineOperand* const operand = Arena().New<SCMachineOperand>(kind, u16(size), reg);
  SetSrcShared(index, operand);
  return operand;
}

void SCMachineInst::SetSrc(u32 index, SCMachineOperand* operand) {
  // Operands of the kinds held per slot are duplicated, so that editing one use does not affect
  // another. The rest are shared, which lets a change to a definition reach its readers.
  if (operand && operand->IsCopiedPerSlot()) {
    SetFreshSrc(index, operand->kind, operand->reg, operand->size)->value = operand->value;
  } else {
    SetSrcShared(index, operand);
  }
}

void SCMachineInst::SetSrcPart(u32 index, SCMachineOperand* operand, u32 offset, u32 size, SrcExtension extension) {
  const bool isImmediate = operand && operand->IsImmediate();
  // A part of an immediate is computed now and stored as a new 32-bit immediate, so no offset or
  // extension is left for the slot to express.
  if (isImmediate && size < operand->size) {
    SetSrcImm32(index, NarrowImmediate(*operand, offset, size, extension));
    return;
  }
  // This must come before the size and offset are written, because it resets the slot to the whole
  // operand.
  SetSrc(index, operand);
  srcs_[index].size = u16(size);
  srcs_[index].offset = u16(offset);
  if (IsValu() && !isImmediate) AsValu()->UpdateSrcWidthMask(index, extension);
}

void SCMachineInst::CopySrcFrom(u32 index, u32 otherIndex, const SCMachineInst* other) {
  // The slot is taken by value, so it stays valid when other is this same instruction and its
  // source list changes below.
  const SCMachineSrcSlot slot = other->GetSrcSlot(otherIndex);
  // Negation, absolute value and extension exist on VALU instructions only. If either side is
  // something else, just the operand and the part it reads are copied.
  if (!IsValu() || !other->IsValu()) {
    SetSrcPart(index, slot.operand, slot.offset, slot.size);
    return;
  }
  SetSrcPart(index, slot.operand, slot.offset, slot.size, other->ClassifySrcWidth(otherIndex));
  AsValu()->SetSrcNeg(index, other->AsValu()->GetSrcNeg(otherIndex));
  AsValu()->SetSrcAbs(index, other->AsValu()->GetSrcAbs(otherIndex));
}

void SCMachineInst::ReplaceSrcOperand(u32 index, SCMachineOperand* operand) {
  const SCMachineSrcSlot slot = GetSrcSlot(index);
  SrcExtension extension = SrcExtension::None;
  if (!IsValu()) {
    // A scalar reader of a narrow part gets the remaining bits as zero: for 0x12345678 with a slot
    // of 2 bytes at offset 2 the new immediate is 0x1234.
    if (operand->IsImmediate() && operand->size == 4 && slot.size < 4) extension = SrcExtension::Zero;
  } else if (index < GetNumFixedSrcs()) {
    // The extension is read while the slot still describes the old operand. For an immediate the
    // answer is forced, so that the part is extended explicitly.
    extension = ClassifySrcWidth(index, operand->IsImmediate());
  }
  SetSrcPart(index, operand, slot.offset, slot.size, extension);
  // Any extension was applied when the immediate was narrowed, so the bit must not remain to apply
  // it again.
  if (IsValu() && operand->IsImmediate()) AsValu()->SetSrcSext(index, false);
}

void SCMachineInst::SetSrcImmediate(u32 index, u64 value, u32 size) {
  SetFreshSrc(index, OperandKind::Immediate, 0, size)->value = value;
}

void SCMachineInst::SetSrcBlock(u32 index, SCMachineBlock* block) {
  // A missing block is recorded as number -1 with a null pointer.
  SetFreshSrc(index, OperandKind::BlockRef, block ? i32(block->Id()) : -1, 4)->block = block;
}

void SCMachineInst::SetSrcFunction(u32 index, SCFunctionInterface* function) {
  SetFreshSrc(index, OperandKind::FunctionRef, function ? i32(function->number) : -1, 4)->function = function;
}

void SCMachineInst::SetSrcStackObject(u32 index, const SCStackObject* object) {
  SetFreshSrc(index, OperandKind::StackObject, object ? i32(object->index) : -1, object ? u32(object->size) : 0);
}

void SCMachineInst::SetSrcSymbol(u32 index, SCIlSymbol* symbol) {
  SetFreshSrc(index, OperandKind::SymbolRef, kIdentitySwizzle, kSymbolSize)->symbol = symbol;
}

void SCMachineInst::RemoveSrc(u32 index) {
  if (index >= srcs_.size()) return;
  srcs_.EraseAt(index);
  if (SCMachineInstValu* const valu = AsValu()) {
    // Later sources have moved down by one, and their modifier bits must follow, or they would
    // apply to the wrong source.
    for (u8* mask : {&valu->negMask, &valu->absMask, &valu->sextMask}) *mask = WithoutBit(*mask, index);
  }
}

SCStackObject* SCMachineInst::GetDstStackObject(u32 index) const { return StackObjectOf(GetDst(index), Compiler()); }
SCStackObject* SCMachineInst::GetSrcStackObject(u32 index) const { return StackObjectOf(GetSrc(index), Compiler()); }

// A slot narrower than a dword, or past the last.
SrcExtension SCMachineInst::ClassifyNarrowSrcWidth(u32 index, bool force) const {
  const SCMachineSrcSlot slot = GetSrcSlot(index);
  const u32 expected = GetSrcSize(index);
  if (expected > 4) return SrcExtension::None;
  // A slot of 2 bytes where 4 are expected is zero-extended. When 2 are expected and the slot has
  // 2, offset 2 still gives Zero because the part is not at the start of a dword, while offset 0
  // gives None unless forced.
  if (slot.size < expected) return SrcExtension::Zero;
  if (expected == 4) return SrcExtension::None;
  return force || slot.offset % 4 != 0 ? SrcExtension::Zero : SrcExtension::None;
}

namespace {

constexpr i32 kLowestInlineInteger = -16;
constexpr i32 kHighestInlineInteger = 64;
constexpr bool IsInlineInteger(i32 value) { return value >= kLowestInlineInteger && value <= kHighestInlineInteger; }

}  // namespace

bool NeedsLiteral(const SCMachineOperand& operand, const SCCompiler& compiler, bool isFloat) {
  if (!operand.IsImmediate()) return false;
  const SCIsaGeneration& isa = compiler.Isa();
  // Only a 16-bit float immediate is tested against the half-precision constants; a 16-bit integer
  // one goes through the 32-bit test below.
  if (operand.size == 2 && isFloat) return !isa.IsInlineConstant16(u16(operand.value));
  return operand.size == 8 ? !isa.IsInlineConstant64(operand.value) : !isa.IsInlineConstant32(operand.Imm32());
}

bool SCMachineInst::SrcNeedsLiteral(u32 index) const {
  const SCMachineOperand* const src = GetSrc(index);
  if (!src) return false;
  const bool isFloat = Info().srcType == DataType::Float;
  // A 16-bit integer source reads the float inline constants as their half-precision bits, not as the low half of the
  // dword: only the integer ones, which every width reads alike, stay inline.
  if (src->IsImmediate() && src->size == 4 && GetSrcSize(index) == 2 && !isFloat) {
    // 64 stays inline and 65 needs a literal, as does 0x3F800000, the bits of 1.0. The signed cast
    // makes 0xFFFFFFF0 count as -16, which is inline.
    return !IsInlineInteger(i32(src->Imm32()));
  }
  return NeedsLiteral(*src, Compiler(), isFloat);
}

bool SCMachineInst::AnyDstWritesExec() const {
  const auto dsts = Dsts();
  return std::any_of(dsts.begin(), dsts.end(), [](auto* dst) { return dst && dst->kind == OperandKind::Exec; });
}

bool SCMachineInst::ReadsExec() const {
  // The two branches on EXEC being zero or not are named one by one, because they read it without
  // a source operand.
  if (Info().Has(MachineOpTrait::ReadsExec) || Is(MachineOp::SCbranchExecz, MachineOp::SCbranchExecnz)) return true;
  if (IsKill() && WritesExec()) return true;  // Narrows EXEC to the pixels left alive.
  return std::any_of(srcs_.begin(), srcs_.end(),
                     [](auto& slot) { return slot.operand && slot.operand->kind == OperandKind::Exec; });
}

bool SCMachineInst::WritesVcc() const {
  // An opcode with an implicit mask result writes VCC unless one of its destinations holds the
  // mask explicitly, so the operands alone do not tell.
  if (Info().Has(MachineOpTrait::ImplicitMaskDst) && GetLaneMaskDstIndex() < 0) return true;
  const auto dsts = Dsts();
  return std::any_of(dsts.begin(), dsts.end(), [](auto* dst) { return dst && dst->kind == OperandKind::Vcc; });
}

bool SCMachineInst::ReadsVcc() const {
  return std::any_of(srcs_.begin(), srcs_.end(),
                     [](auto& slot) { return slot.operand && slot.operand->kind == OperandKind::Vcc; });
}

// Walks back in block order, not along control flow, passing over phis and empty blocks. The
// result can still be null or a phi when the walk has to stop, so callers must check it.
SCMachineInst* SCMachineInst::GetPrevNonPhi() const {
  SCMachineInst* candidate = Prev();
  const SCMachineBlock* block = block_;
  while (!candidate || candidate->IsPhi()) {
    // The walk does not leave a region through its header, nor go past the first block.
    if (!block->Prev() || (block->region && block->region->header == block)) break;
    block = block->Prev();
    candidate = block->GetLastInst();
  }
  return candidate;
}

}  // namespace qor::sc
