// A packed instruction reads both halves of a source from one register. Where the IR names two places, this builds
// that register.
#include "common/bits.h"
#include "compiler/core/compiler.h"
#include "compiler/machine/ir/perm_selector.h"
#include "compiler/machine/legalize/operand_visitor.h"

namespace qor::sc {
namespace {

using enum MachineOp;

// A byte, or a half that starts at an odd byte, is no half that a packed instruction can select.
bool IsSelectableHalf(const SCMachineSrcSlot& half) {
  // Constants pass at any size, since the joining steps take their low 16 bits.
  return half.operand->IsImmediate() || (half.size >= 2 && half.offset % 2 == 0);
}

// Brings each source pair of one packed instruction into one register, or leaves it as an inline
// constant. New instructions go in front of the packed one, and Read then points its slots at
// them. One object serves the whole instruction, because the bus budget and the last float pack
// carry over between pairs.
class PairJoiner {
 public:
  PairJoiner(SCMachineInstValu& inst, SCMachineInstVisitor& legalizer, SCSubDwordExpander& fields)
      : inst_(inst), legalizer_(legalizer), fields_(fields), b_(MachineBuilder::Before(&inst)) {}

  // The order of the cases matters: absolute values come off first, and the cases that compare
  // registers rely on halves that are constants or start at an even byte.
  void Join(u32 first) {
    first_ = first;
    low_ = inst_.GetSrcSlot(first);
    high_ = inst_.GetSrcSlot(first + 1);
    const SrcExtension extension = inst_.ClassifySrcWidth(first);
    if (inst_.GetSrcAbs(first) || inst_.GetSrcAbs(first + 1)) {
      PackWithModifiers();
    } else if (low_.size == 1 && high_.size == 1 && extension != SrcExtension::None &&
               extension == inst_.ClassifySrcWidth(first + 1)) {
      WidenBytes(extension);
    } else if (!IsSelectableHalf(low_) || !IsSelectableHalf(high_)) {
      ExtractHalves();
      // The slots have changed, so the pair is read again. Both halves are selectable now, so this
      // goes one level deep.
      Join(first);
    } else if (low_.operand == high_.operand && low_.offset / 4 == high_.offset / 4) {
      LimitScalarRegisters();
    } else if (low_.operand->IsImmediate() && high_.operand->IsImmediate()) {
      JoinConstants();
    } else if (low_.operand->IsImmediate() || high_.operand->IsImmediate()) {
      JoinConstantAndRegister();
    } else if (AreBothSgprs() && !inst_.GetSrcNeg(first) && !inst_.GetSrcNeg(first + 1)) {
      PackScalars();
    } else {
      inst_.Info().dstType == DataType::Float ? PackFloats() : PermuteIntegers();
    }
  }

 private:
  bool AreBothSgprs() const { return low_.operand->IsSgpr() && high_.operand->IsSgpr(); }
  // True for the first caller and false afterwards. Where a VGPR needs no bus, callers test for a
  // scalar register first so as not to spend it.
  bool TakeBus() { return std::exchange(isBusFree_, false); }

  void Read(const SCMachineInst* joined, u32 lowOffset = 0, u32 highOffset = 2) {
    inst_.SetSrcPart(first_, joined->GetDst(), lowOffset, 2);
    inst_.SetSrcPart(first_ + 1, joined->GetDst(), highOffset, 2);
  }

  // The copy holds one dword, so the offset shrinks with it: a half at byte 6 is at byte 2 of the
  // copy.
  SCMachineSrcSlot CopyToVgpr(const SCMachineSrcSlot& half) {
    return {b_.Emit(VMovB32, ContainingDword(half))->GetDst(), half.size, u16(half.offset % 4)};
  }

  // The packed forms have no absolute value.
  void PackWithModifiers() {
    Read(b_.Emit(VPackB32F16, Src(&inst_, first_), Src(&inst_, first_ + 1)));
    // The pack has applied the modifiers already. A negation left on the slots would take effect
    // twice.
    for (const u32 index : {first_, first_ + 1}) {
      inst_.SetSrcAbs(index, false);
      inst_.SetSrcNeg(index, false);
    }
  }

  // Signed bytes go to the top of their halves, from where a shift extends them.
  void WidenBytes(SrcExtension extension) {
    const u32 low = perm::kSrc1 + low_.offset % 4, high = perm::kSrc0 + high_.offset % 4;
    const bool isSigned = extension == SrcExtension::Sign;
    // For a low byte 0x80 and a high byte 0x01, the signed selector builds 0x01008000, which the
    // shift turns into 0x0001FF80. The unsigned one builds 0x00010080 at once.
    const u32 selector = isSigned ? perm::Selector(perm::kZero, low, perm::kZero, high)
                                  : perm::Selector(low, perm::kZero, high, perm::kZero);
    SCMachineInst* const spread = b_.Emit(VPermB32, ContainingDword(high_), ContainingDword(low_), selector);
    // Two scalar sources and a constant selector can be more than a vector instruction may read,
    // so the permute gets its own visit.
    spread->Accept(legalizer_);
    Read(isSigned ? b_.Emit(VPkAshrrevI16, 8, 8, Part(spread, 0, 2), Part(spread, 2, 2)) : spread);
  }

  // Each into the low half of a register of its own, extended as its slot says.
  void ExtractHalves() {
    for (const u32 index : {first_, first_ + 1}) {
      if (IsSelectableHalf(inst_.GetSrcSlot(index))) continue;
      const SrcExtension extension = SubDwordModeOf(inst_, index);
      fields_.Expand(inst_, index, extension == SrcExtension::None ? SrcExtension::Zero : extension);
      inst_.SetSrcPart(index, inst_.GetSrc(index), 0, 2);
    }
  }

  void LimitScalarRegisters() {
    // A VGPR needs no bus, and the first scalar register may stay. A later one is copied, with
    // both halves at their places within the dword.
    if (!low_.operand->IsSgpr() || TakeBus()) return;
    Read(b_.Emit(VMovB32, ContainingDword(low_)), low_.offset % 4, high_.offset % 4);
  }

  void JoinConstants() {
    const u16 low = u16(low_.operand->value), high = u16(high_.operand->value);
    const bool mayUseBus = TakeBus();
    // Equal float halves with an inline encoding need no register. Others become one dword: 0x3C00
    // below 0x4000 gives 0x40003C00.
    if (low == high && inst_.Info().srcType == DataType::Float && inst_.Compiler().Isa().IsInlineConstant16(low)) {
      inst_.SetSrcImm16(first_, low);
      inst_.SetSrcImm16(first_ + 1, high);
    } else {
      Read(MarkAsLegalizationCopy(b_.Emit(mayUseBus ? SMovB32 : VMovB32, u32{high} << 16 | low)));
    }
  }

  // One shift or mask clears the other half of the register, and the constant goes wherever that is.
  void JoinConstantAndRegister() {
    const bool isLowConstant = low_.operand->IsImmediate();
    const u32 constant = u16((isLowConstant ? low_ : high_).operand->value);
    const SCMachineSrcSlot half = isLowConstant ? high_ : low_;
    const MachineSrc dword = ContainingDword(half);
    const bool staysScalar = half.operand->IsSgpr() && TakeBus();

    SCMachineInst* joined = nullptr;
    u32 registerOffset = half.offset % 4;
    // A nonzero constant goes into bits 0 to 15, so a register half that lies there is shifted up,
    // which clears the bottom too. With a constant of zero, the mask alone suffices: the cleared
    // half is the constant.
    if (constant != 0 && !IsUpperHalf(half)) {
      joined = staysScalar ? b_.Emit(SLshlB32, dword, 16) : b_.Emit(VLshlrevB32, 16, dword);
      registerOffset = 2;
    } else {
      // A scalar half is masked by the scalar ALU, so that no vector instruction has to read the
      // mask literal and a scalar register together.
      joined = b_.Emit(half.operand->IsVgpr() ? VAndB32 : SAndB32, LowMask(16) << 8 * registerOffset, dword);
      if (!staysScalar && joined->IsScalar()) joined = b_.Emit(VMovB32, joined);
    }
    if (constant != 0) joined = b_.Emit(staysScalar ? SOrB32 : VOrB32, constant, joined);
    // With a constant 5 as the low half and a register half from bits 0 to 15, registerOffset is
    // 2: low reads byte 0 and high byte 2. With the roles exchanged, low reads byte 2 and high
    // byte 0.
    const u32 lowOffset = isLowConstant ? 2 - registerOffset : registerOffset;
    Read(joined, lowOffset, 2 - lowOffset);
  }

  void PackScalars() {
    const MachineSrc low = ContainingDword(low_), high = ContainingDword(high_);
    // SPackLhB32B16 joins the bottom of its first source to the top of its second. This pair lies
    // the other way round, so the sources are exchanged and the halves read crosswise.
    if (IsUpperHalf(low_) && !IsUpperHalf(high_)) return Read(b_.Emit(SPackLhB32B16, high, low), 2, 0);
    Read(b_.Emit(IsUpperHalf(low_) ? SPackHhB32B16 : IsUpperHalf(high_) ? SPackLhB32B16 : SPackLlB32B16, low, high));
  }

  // The negations stay with the packed instruction, which applies them to each half.
  void PackFloats() {
    // Two scalar halves come here when one is negated. Copying one leaves the pack a single scalar
    // register to read.
    if (AreBothSgprs()) low_ = CopyToVgpr(low_);
    // A pair with the same two halves as the last pack shares its register, as when a value is
    // multiplied by itself.
    if (!lastPack_ || lastPack_->GetSrcSlot(0) != low_ || lastPack_->GetSrcSlot(1) != high_) {
      lastPack_ = b_.Emit(VPackB32F16, low_, high_);
    }
    Read(lastPack_);
  }

  void PermuteIntegers() {
    // One scalar half is enough to occupy the permute's bus, and the selector then has to be in a
    // VGPR.
    const bool isBusUnused = low_.operand->IsVgpr() && high_.operand->IsVgpr();
    if (AreBothSgprs()) {
      if (IsUpperHalf(low_)) {
        high_ = CopyToVgpr(high_);
      } else {
        low_ = CopyToVgpr(low_);
      }
    }
    auto* const selector = b_.Emit(isBusUnused ? SMovB32 : VMovB32, perm::JoinHalves(low_.offset, high_.offset));
    Read(b_.Emit(VPermB32, ContainingDword(high_), ContainingDword(low_), selector));
  }

  SCMachineInstValu& inst_;
  SCMachineInstVisitor& legalizer_;
  SCSubDwordExpander& fields_;
  MachineBuilder b_;
  bool isBusFree_ = true;
  SCMachineInst* lastPack_ = nullptr;

  // The pair in hand.
  u32 first_ = 0;
  SCMachineSrcSlot low_, high_;
};

}  // namespace

void SCOperandLegalizeVisitor::VisitVop3p(SCMachineInstVop3p& inst) {
  PairJoiner joiner(inst, *this, fields_);
  // Six slots give pairs at 0, 2 and 4. A last slot without a partner is left alone.
  for (u32 first = 0; first + 1 < inst.GetNumSrcSlots(); first += 2) joiner.Join(first);
}

}  // namespace qor::sc
