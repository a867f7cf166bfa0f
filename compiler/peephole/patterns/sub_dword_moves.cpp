// An extract of a byte or half-dword at its own boundary, a mask of the low byte or half, a right shift by 16 or 24 and
// a 16-bit move are moves whose source reads that part of the register directly.
//
// Where the generation cannot select sub-dword parts of a vector source in place, such a read is lowered to an
// extract of its own: worth it only when it does not leave both a and a second extract behind.
#include "compiler/core/compiler.h"
#include "compiler/machine/isa/isa_generation.h"
#include "compiler/peephole/patterns/bits.h"
#include "compiler/peephole/patterns/tables.h"
#include "compiler/peephole/predicates.h"

namespace qor::sc {
namespace {

constexpr u32 kByteBits = 8;
constexpr u32 kHalfBits = 16;
constexpr u32 kByteMask = 0xFF;
constexpr u32 kHalfMask = 0xFFFF;

const SCMachineInst& Root(const Match& m) { return *m.Inst(m.Pattern().root); }

bool PassesUseTest(const Match& m) {
  if (m.Compiler().Isa().HasSubDwordFeature(SubDwordFeature::VgprSelects)) return true;
  return m.Uses().HasMoreUses(m.Value("a"), 1) || !m.Uses().HasMoreUses(Root(m).GetDst(), 1);
}

bool IsAlignedPartExtract(Match& m) {
  const u32 offset = Mod32(m.U64("o")), width = m.U32("w");
  const bool aligned =
      (width == kByteBits && offset % kByteBits == 0) || (width == kHalfBits && offset % kHalfBits == 0);
  return aligned && PassesUseTest(m);
}
void ReadExtractedPart(Match& m) {
  SCMachineInst& move = PatReplacement(m, 0);
  SCMachineSrcSlot& slot = move.MutableSrcSlot(0);
  slot.offset = u16(slot.offset + Mod32(m.U64("o")) / kByteBits);
  slot.size = u16(m.U32("w") / kByteBits);
  const bool isSigned = Root(m).Is(MachineOp::VBfeI32);
  move.AsValu()->UpdateSrcWidthMask(0, isSigned ? SrcExtension::Sign : SrcExtension::Zero);
}

// The and of a register with a mask of its low byte or half. Matched exchanged, the mask would be the register.
bool MasksLowPart(const SCMachineInst& root) {
  const SCMachineOperand* const value = root.GetSrc(0);
  const SCMachineOperand* const mask = root.GetSrc(1);
  if (!value || value->IsImmediate() || !mask || !mask->IsImmediate()) return false;
  return u32(mask->value) == kByteMask || u32(mask->value) == kHalfMask;
}
bool IsLowPartMask(Match& m) { return MasksLowPart(Root(m)) && PassesUseTest(m); }
void ReadMaskedPart(Match& m) {
  SCMachineInst& move = PatReplacement(m, 0);
  move.MutableSrcSlot(0).size = u16(m.U32("m") == kByteMask ? 1 : 2);
  move.AsValu()->UpdateSrcWidthMask(0, SrcExtension::Zero);
}

// The top 4 - s / 8 bytes, extended as the shift extends them; the amount exactly 16 or 24, not modulo 32.
bool ShiftsByPart(const SCMachineInst& root) {
  const SCMachineOperand* const amount = root.GetSrc(1);
  return amount && amount->IsImmediate() &&
         (u32(amount->value) == kHalfBits || u32(amount->value) == kHalfBits + kByteBits);
}
bool IsPartShift(Match& m) { return ShiftsByPart(Root(m)) && PassesUseTest(m); }
void ReadShiftedPart(Match& m) {
  const u32 bytes = m.U32("s") / kByteBits;
  SCMachineInst& move = PatReplacement(m, 0);
  SCMachineSrcSlot& slot = move.MutableSrcSlot(0);
  slot.offset = u16(slot.offset + bytes);
  slot.size = u16(sizeof(u32) - bytes);
  const bool isSigned = Root(m).Is(MachineOp::VAshrI32);
  move.AsValu()->UpdateSrcWidthMask(0, isSigned ? SrcExtension::Sign : SrcExtension::Zero);
}

void ReadLowHalf(Match& m) {
  SCMachineInst& move = PatReplacement(m, 0);
  move.MutableSrcSlot(0).size = 2;
  move.AsValu()->SetSrcSext(0, false);
}

// clang-format off
constexpr SCPatternRule kRules[] = {
    {282, "SCPattern282",
     "r = v_bfe_i32|v_bfe_u32!(a:vgpr, #o, #w) => r = v_mov_b32(a) with iteration=2",
     IsAlignedPartExtract, ReadExtractedPart, "o=8 w=8"},
    {283, "SCPattern283",
     "r = v_and_b32!(a:vgpr, #m) => r = v_mov_b32(a) with iteration=2",
     IsLowPartMask, ReadMaskedPart, "m=0xFFFF", MasksLowPart},
    {284, "SCPattern284",
     "r = v_ashr_i32|v_lshr_b32!(a:vgpr, #s) => r = v_mov_b32(a) with iteration=2",
     IsPartShift, ReadShiftedPart, "s=24", ShiftsByPart},
    {285, "SCPattern285", "r = v_mov_b16(a:vgpr) => r = v_mov_b32(a) with iteration=2", nullptr, ReadLowHalf},
};
// clang-format on

}  // namespace

std::span<const SCPatternRule> SubDwordMoveRules() { return kRules; }

}  // namespace qor::sc
