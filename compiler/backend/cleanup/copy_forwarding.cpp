// The walk from a source back through the copies that define it.
#include "compiler/backend/cleanup/copy_forwarding.h"

#include "compiler/machine/cfg/region.h"

namespace qor::sc {
namespace {

using enum MachineOp;

bool HoldsLaneMask(OperandKind kind) {
  using enum OperandKind;
  return kind == Exec || kind == Vcc || kind == LaneMask || kind == LiveMask;
}

bool IsSameValue(const SCMachineSrcSlot& a, const SCMachineSrcSlot& b) {
  if (a.offset != b.offset) return false;
  return a.operand == b.operand ||
         (a.operand->IsImmediate() && b.operand->IsImmediate() && a.operand->value == b.operand->value);
}

bool TakesModifiers(const SCMachineInst& inst, u32 index) {
  return inst.IsValu() && index < std::min(inst.GetNumFixedSrcs(), SCMachineInstValu::kNumModifiedSrcs) &&
         !inst.Is(VReadfirstlaneB32, VReadOtherB32, VWritelaneB32, VMadakF32, VMadmkF32);
}

// Whether negating the source flips the top bit of `size` bytes.
bool HasSignModifiers(const SCMachineInst& inst, u32 index, u32 size) {
  if (inst.GetSrcSize(index) != size) return false;
  if (inst.Is(VMovB32, VMovB64, VCndmaskB32)) return !inst.IsSrcLaneMask(index);
  const bool isIntegerSrc = index == 1 && (inst.Is(VLdexpF16, VLdexpF32, VLdexpF64, VTrigPreopF64) ||
                                           inst.GetCondition() == SCCompareCond::Class);
  return inst.Info().srcType == DataType::Float && !isIntegerSrc && !inst.IsInterp();
}

class CopyWalk {
 public:
  CopyWalk(SCMachineInst& reader, u32 index)
      : reader_(reader), index_(index), read_(reader.GetSrcSlot(index)), canFold_(TakesModifiers(reader, index)) {
    if (const SCMachineInstValu* valu = reader.AsValu()) {
      neg_ = valu->GetSrcNeg(index);
      abs_ = valu->GetSrcAbs(index);
      extension_ = valu->ClassifySrcWidth(index);
    }
  }

  // Goes back over one copy, or changes nothing and answers false.
  bool Step() {
    const SCMachineOperand* const value = read_.operand;
    const SCMachineInst* const def = value ? value->def : nullptr;
    if (!def) return false;
    if (value->IsMemoryToken() || value->kind == OperandKind::LiveMask) return def->IsPhi() && PassPhi(*def);
    if (!value->IsVirtual() || value->IsM0() || (def->IsCrossLane() && !def->IsScalar())) return false;
    switch (def->Opcode()) {
      case SMovB32: return PassMove(*def);
      case SMovB64:
        return (reader_.IsScalar() || !HoldsLaneMask(value->kind) || HoldsLaneMask(def->GetSrcKind(0))) &&
               PassMove(*def);
      case VReadfirstlaneB32: return (def->IsSrcSgpr(0) || def->IsSrcImmediate(0)) && PassMove(*def);
      case Merge: return PassMerge(*def);
      case Phi: return PassPhi(*def);
      case VMovB32:
      case VMovB64: return PassVectorMove(*def->AsValu());
      default: return false;
    }
  }

  void Rewrite() {
    if (read_.operand->IsImmediate() && read_.size < 4) {
      const u32 dword = u32(read_.operand->value >> 32 * (read_.offset / 4));
      const SrcExtension extension = extension_ == SrcExtension::Sign ? extension_ : SrcExtension::Zero;
      reader_.SetSrcImm32(index_, ApplySubDwordSelect(dword, extension, read_.offset, read_.size));
      // A merge takes the size of each part from its slot.
      if (reader_.Is(Merge, Phi)) reader_.SetSrcImmediate(index_, reader_.GetSrc(index_)->value, read_.size);
    } else {
      reader_.SetSrcPart(index_, read_.operand, read_.offset, read_.size, extension_);
    }
    if (SCMachineInstValu* const valu = reader_.AsValu()) {
      valu->SetSrcNeg(index_, neg_);
      valu->SetSrcAbs(index_, abs_);
      if (read_.operand->IsImmediate()) valu->SetSrcSext(index_, false);
      if (neg_ || abs_) valu->FoldImmediateSourceModifiers(index_);
    }
  }

 private:
  SCMachineBlock* ReadingBlock() const {
    SCMachineBlock* const pred = reader_.IsPhi() ? reader_.Block()->GetPred(index_) : nullptr;
    return pred ? pred : reader_.Block();
  }

  // Lanes leave a loop in different iterations. A VGPR keeps the value that each left with, an SGPR only the last.
  bool ReadsAfterLoopOf(const SCMachineInst& def) const {
    SCLoopRegion* const loop = def.Block()->InnermostLoop();
    return loop && !loop->Contains(ReadingBlock());
  }

  bool MayRead(const SCMachineInst& copy, const SCMachineOperand* source) const {
    if (!source) return false;
    if (source->IsImmediate() || source->IsMemoryToken()) return true;
    if (source->kind == OperandKind::LiveMask && copy.IsPhi()) return true;
    if (source->IsVgpr()) return read_.operand->IsVgpr() || reader_.IsPhi();
    if (source->IsSgpr()) return !read_.operand->IsVgpr() || !source->def || !ReadsAfterLoopOf(*source->def);
    // The special registers are overwritten behind the back of SSA form.
    return source->kind == OperandKind::Exec && !reader_.IsPhi() && reader_.Block() == copy.Block();
  }

  // The bytes from `start` of the copy's result are those of `slot`.
  bool Follow(const SCMachineInst& copy, const SCMachineSrcSlot& slot, u32 start = 0) {
    if (read_.offset < start || !MayRead(copy, slot.operand)) return false;
    if (read_.offset - start + read_.size > slot.size) return false;
    read_.operand = slot.operand;
    read_.offset = u16(read_.offset - start + slot.offset);
    return true;
  }

  bool PassMove(const SCMachineInst& move) {
    const SCMachineOperand* const source = move.GetSrc(0);
    if (reader_.IsPhi() && source && source->def && source->def->GetDst() != source) return false;
    return Follow(move, move.GetSrcSlot(0));
  }

  bool PassMerge(const SCMachineInst& merge) {
    if (merge.GetNumDsts() != 1) return false;
    u32 start = 0;
    for (const SCMachineSrcSlot& part : merge.Srcs()) {
      if (start + part.size >= read_.offset + read_.size) return Follow(merge, part, start);
      start += part.size;
    }
    return false;
  }

  bool PassPhi(const SCMachineInst& phi) {
    const i32 source = FindTrivialPhiSource(&phi);
    return source >= 0 && &phi != &reader_ && Follow(phi, phi.GetSrcSlot(u32(source)));
  }

  bool PassVectorMove(const SCMachineInstValu& move) {
    if (move.GetNumDsts() != 1 || move.GetNumSrcSlots() != 1) return false;
    if (move.HasOutputModifiers() || move.HasPartialDst()) return false;

    const bool readsSignBit = read_.offset + read_.size == move.GetDst()->size;
    const bool negates = readsSignBit && move.GetSrcNeg(0);
    const bool clearsSign = readsSignBit && move.GetSrcAbs(0);
    if ((negates || clearsSign) && !(canFold_ && HasSignModifiers(reader_, index_, read_.size))) return false;
    if (!Follow(move, move.GetSrcSlot(0)) && !FollowExtension(move)) return false;
    if (!abs_) {
      neg_ ^= negates;
      abs_ = clearsSign;
    }
    return true;
  }

  // The read covers bytes that the move makes by extending its source, which the reader then does itself.
  bool FollowExtension(const SCMachineInstValu& move) {
    const SCMachineSrcSlot slot = move.GetSrcSlot(0);
    const SrcExtension extension = move.ClassifySrcWidth(0);
    if (!canFold_ || extension == SrcExtension::None || read_.offset != 0 || !MayRead(move, slot.operand)) return false;
    if (extension == SrcExtension::Sign && read_.size < 4 && extension_ != SrcExtension::Sign) return false;
    read_ = slot;
    extension_ = extension;
    return true;
  }

  SCMachineInst& reader_;
  const u32 index_;
  SCMachineSrcSlot read_;
  const bool canFold_;
  bool neg_ = false;
  bool abs_ = false;
  SrcExtension extension_ = SrcExtension::None;
};

}  // namespace

i32 FindTrivialPhiSource(const SCMachineInst* phi) {
  i32 candidate = -1;
  for (u32 i = 0; i < phi->GetNumSrcSlots(); ++i) {
    const SCMachineSrcSlot slot = phi->GetSrcSlot(i);
    if (!slot.operand || (slot.operand == phi->GetDst() && slot.offset == 0)) continue;
    if (candidate < 0) candidate = i32(i);
    if (!IsSameValue(slot, phi->GetSrcSlot(u32(candidate)))) return -1;
  }
  return candidate;
}

bool ForwardCopiesIntoSource(SCMachineInst* inst, u32 index) {
  CopyWalk walk(*inst, index);
  if (!walk.Step()) return false;
  while (walk.Step()) {
  }
  walk.Rewrite();
  return true;
}

}  // namespace qor::sc
