// Whether an instruction has the attributes that the instruction of a rewrite pattern asks for.
#include "common/bits.h"
#include "compiler/core/compiler.h"
#include "compiler/machine/ir/inst.h"
#include "compiler/machine/ir/match_wildcards.h"
#include "compiler/machine/isa/isa_generation.h"

namespace qor::sc {
namespace {

using A = MatchAttribute;

// An instruction that accepts either treatment of denormals fits a pattern that asks for one.
bool AreDenormModesCompatible(DenormMode pattern, DenormMode mode) {
  using enum DenormMode;
  // The test is one-sided: only the mode of the instruction may be loose. An instruction with
  // FlushDstAnySrc fits a pattern with Flush, but one with Flush does not fit a pattern with
  // FlushDstAnySrc, because it reaches the default case.
  if (pattern == mode) return true;
  switch (mode) {
    // Even the loosest mode does not fit a pattern whose mode is unset; only an instruction that
    // is unset too does, through the equality above.
    case Any: return pattern != Unset;
    case FlushDstAnySrc: return pattern == Flush || pattern == FlushDstKeepSrc;
    case KeepDstAnySrc: return pattern == Keep || pattern == KeepDstFlushSrc;
    case AnyDstFlushSrc: return pattern == Flush || pattern == KeepDstFlushSrc;
    case AnyDstKeepSrc: return pattern == Keep || pattern == FlushDstKeepSrc;
    default: return false;
  }
}

// Each comparison of a field holds trivially for an instruction whose class lacks the field.
class AttributeMatcher {
 public:
  // Only references are kept, so the instruction, the pattern and the wildcards must outlive the
  // matcher. The callers below use it within a single expression.
  AttributeMatcher(const SCMachineInst& inst, const SCMachineInst& pattern, const SCMatchWildcards& wildcards)
      : inst_(inst), pattern_(pattern), wildcards_(wildcards) {}

  // The Needed flag is compared only when the opcode of the instruction has a float result; for
  // other results a difference is ignored.
  bool FlagsMatch() const {
    return SameFlag(MachineInstFlag::Essential) && SameFlag(MachineInstFlag::Flag4) &&
           (inst_.Info().dstType != DataType::Float || SameFlag(MachineInstFlag::Needed));
  }

  // The pattern may have more sources or destinations than the instruction, but not fewer. An
  // operand table fits no pattern.
  bool BaseMatches() const {
    return !inst_.Is(MachineOp::ScOpndTable) && FlagsMatch() && inst_.GetNumSrcSlots() <= pattern_.GetNumSrcSlots() &&
           inst_.GetNumDsts() <= pattern_.GetNumDsts();
  }

  // The cheap common test comes first, then one group is chosen by the kind of the instruction
  // alone. A pattern of another kind is not turned away here; it fails in the field comparisons,
  // where it lacks the class, unless wildcards let those pass.
  bool Matches() const {
    if (!BaseMatches()) return false;
    if (inst_.IsValu()) return ValuMatches();
    if (inst_.IsImage()) return ImageMatches();
    if (inst_.As<SCMachineInstMemory>()) return MemoryMatches();
    return OtherMatches();
  }

 private:
  // The order of the three tests matters. An instruction without the class passes, then a wildcard
  // passes whatever the pattern is, and only then must the pattern have the class and an equal
  // value. So a buffer load against a pattern that is no buffer fails on its offset unless that
  // attribute is a wildcard.
  template <typename T, typename Field>
  bool Same(Field T::*field, A attribute) const {
    const T* const inst = inst_.As<T>();
    const T* const pattern = pattern_.As<T>();
    return !inst || wildcards_.Allows(attribute) || (pattern && inst->*field == pattern->*field);
  }

  // The flags in the wildcards are those that may differ between the two.
  bool SameFlag(MachineInstFlag flag) const {
    return inst_.Has(flag) == pattern_.Has(flag) || wildcards_.flags.Has(flag);
  }

  bool SameCondition() const {
    return wildcards_.Allows(A::Condition) || inst_.GetCondition() == pattern_.GetCondition();
  }

  template <typename T>
  bool DenormModesMatch() const {
    const T* const inst = inst_.As<T>();
    const T* const pattern = pattern_.As<T>();
    if (!inst || wildcards_.Allows(A::DenormMode)) return true;
    const SCIsaGeneration& isa = inst_.Compiler().Isa();
    // The mode is compared only for opcodes that depend on it on this hardware generation. For the
    // rest two different modes still match.
    const bool matters = isa.IsFloatModeOpcode(inst_.Opcode());
    if (!pattern) return false;
    // An instruction is most often matched against a template of its own opcode.
    if (pattern_.Opcode() != inst_.Opcode() && matters != isa.IsFloatModeOpcode(pattern_.Opcode())) return false;
    // Here both opcodes depend on the mode, or neither does: equal opcodes give equal answers, and
    // differing answers were rejected above. One lookup therefore serves for both when the opcodes
    // are the same.
    return !matters || AreDenormModesCompatible(pattern->denormMode, inst->denormMode);
  }

  bool ValuMatches() const {
    using Valu = SCMachineInstValu;
    using CrossLane = SCMachineInstValuCrossLane;
    // The fields of the narrower classes can be listed beside the general ones, because Same
    // passes them for an ordinary VALU instruction.
    return Same(&Valu::omod, A::OutputModifier) && DenormModesMatch<Valu>() && Same(&Valu::roundMode, A::RoundMode) &&
           Same(&Valu::clamp, A::Clamp) && Same(&Valu::precise, A::Precise) &&
           Same(&Valu::halfResultMode, A::HalfResultMode) && SameCondition() &&
           Same(&CrossLane::innerOpcode, A::InnerOpcode) && Same(&CrossLane::crossLaneKind, A::CrossLaneKind) &&
           Same(&CrossLane::crossLaneDirection, A::CrossLaneDirection) && Same(&CrossLane::bounded, A::Bounded) &&
           Same(&SCMachineInstVreceivelane::mode, A::ChecksActiveLanes) &&
           Same(&SCMachineInstVintrp::highHalf, A::HighHalf);
  }

  bool ImageMatches() const {
    using Image = SCMachineInstImage;
    // A wildcard is tied to the attribute and not to the class. Clamp covers withClamp here and
    // the clamp field of a VALU instruction, and AtomicOp, Glc and Slc likewise serve both image
    // and memory instructions.
    return Same(&Image::dim, A::ImageDim) && Same(&Image::borderColorKind, A::BorderColor) &&
           Same(&Image::atomicOp, A::AtomicOp) && Same(&Image::unorm, A::Unorm) && Same(&Image::glc, A::Glc) &&
           Same(&Image::slc, A::Slc) && Same(&Image::tfe, A::Tfe) && Same(&Image::lwe, A::Lwe) &&
           Same(&Image::d16, A::HalfData) && Same(&Image::a16, A::HalfAddress) && Same(&Image::withClamp, A::Clamp) &&
           Same(&Image::withBias, A::WithBias) && Same(&Image::withOffset, A::WithOffset) &&
           Same(&Image::withCompare, A::WithCompare) && Same(&Image::sampleInfoFlag, A::SampleInfoFlag);
  }

  bool MemoryMatches() const {
    using Memory = SCMachineInstMemory;
    using Flat = SCMachineInstFlatAddress;
    // The DS and buffer parts both run for each memory instruction, and each passes when the
    // instruction is of another class.
    return Same(&Memory::scope, A::Scope) && Same(&Memory::ordering, A::Ordering) &&
           Same(&Memory::atomicOp, A::AtomicOp) && Same(&SCMachineInstFence::barrier, A::Barrier) &&
           Same(&Flat::glc, A::Glc) && Same(&Flat::slc, A::Slc) && Same(&Flat::offset, A::Offset) &&
           Same(&SCMachineInstFlat::tfe, A::Tfe) && DsMatches() && BufferMatches();
  }

  bool DsMatches() const {
    using Ds = SCMachineInstDs;
    const Ds* const ds = inst_.As<Ds>();
    // This exit is needed before HasTwoOffsets can be asked through the pointer.
    if (!ds) return true;
    // With two offsets each has an attribute of its own, so one can be a wildcard while the other
    // must match. With a single offset only offset0 is compared, under DsOffset, and a difference
    // in offset1 goes unnoticed.
    return Same(&Ds::gds, A::Gds) && Same(&SCMachineInstDsGws::gwsOffset, A::GwsOffset) &&
           (ds->HasTwoOffsets() ? Same(&Ds::offset0, A::DsOffset0) && Same(&Ds::offset1, A::DsOffset1)
                                : Same(&Ds::offset0, A::DsOffset));
  }

  bool BufferMatches() const {
    using Buffer = SCMachineInstBuffer;
    return Same(&Buffer::offset, A::Offset) && Same(&Buffer::glc, A::Glc) && Same(&Buffer::slc, A::Slc) &&
           Same(&Buffer::idxen, A::Idxen) && Same(&Buffer::offen, A::Offen) && Same(&Buffer::addr64, A::Addr64) &&
           Same(&Buffer::tfe, A::Tfe) && Same(&SCMachineInstBufferLoad::toLds, A::ToLds) &&
           Same(&SCMachineInstTbuffer::dataFormat, A::DataFormat) &&
           Same(&SCMachineInstTbuffer::numberFormat, A::NumberFormat);
  }

  bool ExportMatches() const {
    const auto* const inst = inst_.As<SCMachineInstExport>();
    const auto* const pattern = pattern_.As<SCMachineInstExport>();
    // An export does not fit a pattern that is no export, whatever the wildcards. An instruction
    // that is no export passes.
    if (!inst || !pattern) return !inst;
    // Only channels enabled on one side alone are looked at. With masks 0b1111 and 0b0111 the
    // difference is 0b1000, so channel 3 must be a wildcard. Equal masks skip the loop.
    for (u32 channel : SetBits(inst->channelMask ^ pattern->channelMask)) {
      if (!wildcards_.Allows(channel, MatchSrcAttribute::ExportChannel)) return false;
    }
    return Same(&SCMachineInstExport::halfData, A::HalfData) && Same(&SCMachineInstExport::format, A::ExportFormat);
  }

  bool OtherMatches() const {
    using Bfe = SCMachineInstDescriptorBfe;
    // This group takes what is neither VALU, image nor memory, so it mixes unrelated classes, and
    // for one instruction most comparisons pass trivially.
    return SameCondition() && DenormModesMatch<SCMachineInstControl>() && ExportMatches() &&
           Same(&SCMachineInstInitValue::inputKind, A::InputKind) &&
           Same(&SCMachineInstInitValue::inputSlot, A::InputSlot) && Same(&SCMachineInstNote::noteKind, A::NoteKind) &&
           Same(&SCMachineInstSopp::message, A::Message) && Same(&SCMachineInstSopp::stream, A::Stream) &&
           Same(&SCMachineInstSmemLoad::fromBufferLoad, A::FromBufferLoad) &&
           Same(&Bfe::descriptorSize, A::DescriptorSize) && Same(&Bfe::dwordIndex, A::DwordIndex) &&
           Same(&Bfe::bitOffset, A::BitOffset) && Same(&Bfe::bitWidth, A::BitWidth);
  }

  const SCMachineInst& inst_;
  const SCMachineInst& pattern_;
  const SCMatchWildcards& wildcards_;
};

}  // namespace

// Attributes only: operands are not compared, nor is equality of the opcodes required. The pattern
// must not be null.
bool SCMachineInst::MatchesPattern(const SCMachineInst* pattern, const SCMatchWildcards& wildcards) const {
  return AttributeMatcher(*this, *pattern, wildcards).Matches();
}

bool SCMachineInst::MatchesPatternFlags(const SCMachineInst* pattern, const SCMatchWildcards& wildcards) const {
  return AttributeMatcher(*this, *pattern, wildcards).FlagsMatch();
}

bool SCMachineInst::SrcModifiersMatch(u32 index, const SCMachineInst* other, u32 otherIndex,
                                      const SCMatchWildcards& wildcards) const {
  // If neither side is VALU there are no modifiers to differ. If only the other is, the roles are
  // swapped, and the nested call runs on a VALU instruction, so it cannot swap again.
  if (!IsValu()) return !other->IsValu() || other->SrcModifiersMatch(otherIndex, this, index, wildcards);
  const SCMachineInstValu* const theirs = other->AsValu();
  const auto same = [&](auto ours, auto wanted, MatchSrcAttribute attribute) {
    return ours == wanted || wildcards.Allows(otherIndex, attribute);
  };
  // A side that is not VALU counts as having no negation, no absolute value and no extension. A
  // VALU source with none of these therefore matches a scalar one.
  return same(AsValu()->GetSrcNeg(index), theirs && theirs->GetSrcNeg(otherIndex), MatchSrcAttribute::Neg) &&
         same(AsValu()->GetSrcAbs(index), theirs && theirs->GetSrcAbs(otherIndex), MatchSrcAttribute::Abs) &&
         same(ClassifySrcWidth(index), theirs ? theirs->ClassifySrcWidth(otherIndex) : SrcExtension::None,
              MatchSrcAttribute::Extension);
}

// The destination-select width stays at a dword on a constructed instruction, so a result of eight bytes is never
// plain.
bool SCMachineInst::HasPlainDst() const {
  // Instructions outside VALU have no destination select and count as plain. For VALU the whole
  // sextMask must be clear, so a sign-extended source also rules it out, and the first destination
  // must exist, with a size equal to the select width.
  const SCMachineInstValu* const valu = AsValu();
  return !valu || (valu->dstOffset == 0 && valu->sextMask == 0 && GetDst() && valu->dstWidth == GetDst()->size);
}

// With anyWidth the select width need not equal the size of the destination, as long as the result
// is not partial. The offset and sign-extension rules hold either way, and an instruction outside
// VALU passes in both cases.
bool SCMachineInst::MatchesCounterpart(bool anyWidth) const {
  const SCMachineInstValu* const valu = AsValu();
  if (!anyWidth || !valu) return HasPlainDst();
  return valu->dstOffset == 0 && valu->sextMask == 0 && !valu->HasPartialDst();
}

}  // namespace qor::sc
