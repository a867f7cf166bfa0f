// What the class and the opcode of a machine instruction say about it.
#include "compiler/core/compiler.h"
#include "compiler/machine/ir/inst.h"
#include "compiler/machine/isa/isa_generation.h"

namespace qor::sc {
namespace {

using enum MachineClass;
using Op = MachineOp;

// GetNumFixedSrcs takes this many off the slot count of a cross-lane instruction.
constexpr u32 kCrossLaneControlSrcs = 3;
// These three costs replace the cost column of the opcode table for memory classes, where a row
// that sets nothing costs 1.
constexpr u32 kDataShareCost = 5;
constexpr u32 kScalarMemoryCost = 50;
constexpr u32 kVectorMemoryCost = 100;

bool IsAnyOf(MachineClass machineClass, auto... classes) { return ((machineClass == classes) || ...); }

// Counts nonzero entries wherever they stand. A row with sizes 4, 4, 0, 4 gives 3, so the result
// is a count and not the index of the last sized source.
u32 CountSizedSrcs(const SCMachineOpcodeInfo& info) {
  return u32(std::count_if(std::begin(info.srcSizes), std::end(info.srcSizes), [](u8 size) { return size != 0; }));
}

u32 CountSoppSrcs(const SCMachineInstSopp& inst) {
  if (inst.Is(Op::SWaitcnt)) return 3;
  // The conditional binds more loosely than the || before it, so both the wakeup and a Kind7
  // message give 0, and the remaining opcodes give 1.
  return inst.Is(Op::SWakeup) || (inst.Is(Op::SSendmsg) && inst.message == MessageKind::Kind7) ? 0 : 1;
}

}  // namespace

// The answer follows from the class, and from the opcode where a class mixes shapes. Classes
// without a case, such as the image ones, give 0, which therefore does not mean that the
// instruction has no source slots.
u32 SCMachineInst::GetNumFixedSrcs() const {
  // clang-format off
  switch (class_) {
    case VmovWide: case Sop1: case SopJump: case Sopk: case SoppBranch: case SoppCondBranch: case Label:
      return 1;
    case Vop2: case Vreadlane: case Vwritelane: case Vop3Binary: case Vopc: case Sop2: case DsRead: case DsWriteSrc2:
    case FlatLoad: case GlobalLoad: case ScratchLoad:
      return 2;
    case Vop2Carry: case Vcndmask: case Vmadak: case Vop3: case Vop3Sdst: case SmemLoad: case DsAtomic: case DsWrite:
    case BufferLoad: case TbufferLoad: case FlatStore: case FlatAtomic: case GlobalStore: case GlobalAtomic:
    case ScratchStore:
      return 3;
    case VdivFmas: case Vreceivelane: case SmemStore: case BufferStore: case BufferAtomic: case TbufferStore:
    case Export:
      return 4;
    // The opcode fixes no count here, so whatever slots the instruction has are counted.
    case Pseudo: case Note: case StackAlloc: case Reloc:
      return GetNumSrcSlots();
    // clang-format on
    case Vop1: return Is(Op::VMovreldB32, Op::VMovrelsdB32, Op::VMovrelsB32) ? 2 : 1;
    case Vop3p: return CountSizedSrcs(Info());
    case Vintrp: return Is(Op::VInterpP2F32) ? 3 : CountSizedSrcs(Info());
    // Five slots give 2. The max comes first because the subtraction is unsigned: two slots would
    // wrap around to a huge count, and now give 0.
    case ValuCrossLane: return std::max(GetNumSrcSlots(), kCrossLaneControlSrcs) - kCrossLaneControlSrcs;
    case Sopc: return Is(Op::SCmpselI32, Op::SCmpselU32) ? 4 : 2;
    case Sopp: return CountSoppSrcs(Cast<SCMachineInstSopp>());
    case DsGws: return Is(Op::DsGwsSemaP, Op::DsGwsSemaV) ? 2 : 3;
    case Control: return Is(Op::IfThBit0, Op::IfThBit1, Op::IfWvVccnz, Op::IfWvVccz, Op::Ret, Op::Tabjmp) ? 1 : 2;
    default: return 0;
  }
}

// The exceptions are tested before the table is read. A 0 means that no size is prescribed, as it
// does in srcSizes, and descriptors get it.
u32 SCMachineInst::GetSrcSize(u32 index) const {
  if (const SCMachineInstValu* valu = AsValu()) {
    if (i32(index) == valu->PreservedSrcIndex()) return 4;
  } else if (i32(index) == GetResourceSrcIndex() || i32(index) == GetSamplerSrcIndex()) {
    return 0;
  } else if (const auto* buffer = As<SCMachineInstBuffer>(); buffer && index == 0) {
    // The address source grows with the parts in use: 4 bytes for an index or an offset alone, 8
    // for both, 0 for neither. With addr64 it is 8 whatever the other two flags say.
    return buffer->addr64 ? 8 : 4 * (buffer->idxen + buffer->offen);
  }
  // The table has sizes for eight sources, so the bound must be tested before the read. Sources
  // from index 8 on count as 4 bytes.
  return index < SCMachineOpcodeInfo::kNumSizedSrcs ? Info().srcSizes[index] : 4;
}

// A lane mask takes 8 bytes whatever the table says about the main result. If GetLaneMaskDstIndex
// names no destination, destination 1 still counts as the mask when the opcode has
// ImplicitMaskDst.
u32 SCMachineInst::GetDstSize(u32 index) const {
  const i32 maskIndex = GetLaneMaskDstIndex();
  const bool isMask =
      maskIndex < 0 ? index == 1 && Info().Has(MachineOpTrait::ImplicitMaskDst) : i32(index) == maskIndex;
  return isMask ? 8 : Info().dstSize;
}

// Classes with a mask at a known position answer by index alone. The others need a Mask source
// type in the table, an index within the fixed sources and a size of 8 bytes.
bool SCMachineInst::IsSrcLaneMask(u32 index) const {
  switch (class_) {
    case Vcndmask: return index == 0;
    case Vop2Carry: return index == 2;
    case VdivFmas:
    case Vreceivelane: return index == 3;
    case Fence: return index == 0 && IsKill();
    case Sop1:
    case SopJump:
    // A scalar instruction has no type that tells a mask from other 64-bit data, so an 8-byte
    // source counts as a mask.
    case Sop2: return GetSrcSize(index) == 8;
    case Sopp: {
      const MessageKind message = Cast<SCMachineInstSopp>().message;
      // This source lies beyond the single one that CountSoppSrcs reports for such a message, so a
      // loop over the fixed sources does not reach it.
      return index == 2 && Is(Op::SSendmsg) && (message == MessageKind::GsEmit || message == MessageKind::GsEmitCut);
    }
    default: return Info().srcType == DataType::Mask && index < GetNumFixedSrcs() && GetSrcSize(index) == 8;
  }
}

// As with the sources, an 8-byte result of Sop1, SopJump or Sop2 counts as a mask even if its
// table type is not Mask.
bool SCMachineInst::IsDstLaneMask() const {
  return Info().dstSize == 8 && (Info().dstType == DataType::Mask || IsAnyOf(class_, Sop1, SopJump, Sop2));
}

bool SCMachineInst::IsDstI64() const {
  return Info().dstSize == 8 && (Info().dstType == DataType::Uint || Info().dstType == DataType::Int);
}

// Memory classes are settled first, so the table cost is not consulted for them. Plain copies come
// out as 0 and everything else as the table says.
u32 SCMachineInst::GetCost() const {
  if (IsVectorMemory()) return kVectorMemoryCost;
  if (IsScalarMemory()) return kScalarMemoryCost;
  if (IsDs()) return kDataShareCost;
  // AsValu is dereferenced only after the opcode has proved to be a vector move. This test is
  // looser than IsPlainCopy: it looks at neither source modifiers nor operand sizes, and it
  // accepts a Merge of one source into one destination.
  const bool isPlainCopy = Is(Op::SMovB32, Op::SMovB64) ||
                           (Is(Op::VMovB16, Op::VMovB32, Op::VMovB64) && !AsValu()->HasOutputModifiers()) ||
                           (Is(Op::Merge) && GetNumDsts() == 1 && GetNumSrcSlots() == 1);
  return isPlainCopy ? 0 : Info().cost;
}

// False also stands for an instruction that has no condition, so callers cannot tell the two
// apart. SetCondition fails for such an instruction instead of ignoring the call.
SCCompareCond SCMachineInst::GetCondition() const {
  switch (class_) {
    case Vopc: return Cast<SCMachineInstVopc>().condition;
    case Sopc: return Cast<SCMachineInstSopc>().condition;
    case Control: return Cast<SCMachineInstControl>().condition;
    default: return SCCompareCond::False;
  }
}

void SCMachineInst::SetCondition(SCCompareCond condition) {
  switch (class_) {
    case Vopc: Cast<SCMachineInstVopc>().condition = condition; break;
    case Sopc: Cast<SCMachineInstSopc>().condition = condition; break;
    case Control: Cast<SCMachineInstControl>().condition = condition; break;
    default: Compiler().Fail(SCError::Internal, std::string(Info().name) + " has no condition to set");
  }
}

i32 SCMachineInst::GetDstRegister(u32 index) const {
  // Without moreDsts_ the single destination answers, and the index plays no part.
  const SCMachineOperand* const dst = moreDsts_ ? GetDst(index) : dst_;
  if (!dst) Compiler().Fail(SCError::Internal, std::string(Info().name) + " has no destination to read");
  return dst->reg;
}

// The resource is the last fixed source of a buffer access: index 2 of the three of a load, index
// 3 of the four of a store or atomic. The opcodes with theirs at 0 must be tested first, before
// the class test can turn them away with -1.
i32 SCMachineInst::GetResourceSrcIndex() const {
  if (Is(Op::SBufferLoadDwordx, Op::SBufferStoreDwordx, Op::DescriptorBfeU32)) return 0;
  if ((!IsBuffer() && !IsImage()) || class_ == BufferInvalidate) return -1;
  return IsStore() || IsAtomic() ? 3 : 2;
}

i32 SCMachineInst::GetSamplerSrcIndex() const { return IsAnyOf(class_, ImageSample, ImageGather) ? 3 : -1; }

// The slot right after the last descriptor. A buffer load gives 2 + 1 = 3, a buffer store 4, and
// an image sample, whose sampler is at 3, also 4. Scalar memory gives -1 even where it has a
// resource index.
i32 SCMachineInst::GetResourceBaseSrcIndex() const {
  const i32 lastDescriptor = std::max(GetResourceSrcIndex(), GetSamplerSrcIndex());
  return lastDescriptor < 0 || IsScalarMemory() ? -1 : lastDescriptor + 1;
}

// Follows the resource base directly, so an image sample has it at 5.
i32 SCMachineInst::GetSamplerBaseSrcIndex() const {
  return GetSamplerSrcIndex() < 0 ? -1 : GetResourceBaseSrcIndex() + 1;
}

// The 16-bit move counts whatever its type in the table. Packed results count too, because the
// element size is tested: 4 packed bytes make two elements of 2.
bool SCMachineInst::HasHalfFloatResult() const {
  return Compiler().Isa().Keeps16BitResults() &&
         (Is(Op::VMovB16) || (Info().dstType == DataType::Float && Info().DstElementSize() == 2));
}

bool SCMachineInst::IsPseudo() const {
  // InClasses takes a run of MachineClass from its first to its last argument, so moving a class
  // within that enum can change this answer and those of IsScalar and IsVop3Only.
  return InClasses(Control, StackAlloc) || IsAnyOf(class_, DescriptorBfe, OperandTable);
}

bool SCMachineInst::IsScalar() const {
  // These classes have no register file of their own, so the destination decides. One without a
  // destination is not scalar, while a lane mask destination counts as an SGPR.
  if (IsAnyOf(class_, Pseudo, Note, DescriptorBfe)) return !Is(Op::LaneActive) && GetDst() && GetDst()->IsSgpr();
  return InClasses(SmemLoad, Sopp) || IsAnyOf(class_, StackAlloc, Reloc);
}

bool SCMachineInst::IsShift() const {
  return Is(Op::VLshlB32, Op::VLshrB32, Op::VAshrI32, Op::VLshlB64, Op::VLshrB64, Op::VAshrI64, Op::SLshlB32,
            Op::SLshrB32, Op::SAshrI32, Op::SLshlB64, Op::SLshrB64, Op::SAshrI64);
}

bool SCMachineInst::IsVop3Only() const { return class_ == VmovWide || InClasses(Vop3, Vop3Sdst); }

bool SCMachineInst::SupportsSubDwordSelect() const {
  return IsAnyOf(class_, Vop1, Vop2, Vreadlane, Vwritelane, Vmadak, Vopc) && !Info().Has(MachineOpTrait::NoSubDword);
}

bool SCMachineInst::IsBarrierFence() const { return class_ == Fence && Cast<SCMachineInstFence>().barrier; }

bool SCMachineInst::IsBranch() const { return IsAnyOf(class_, Control, SopJump, SoppBranch, SoppCondBranch); }

bool SCMachineInst::IsControlTransfer() const { return IsBarrierFence() || IsBlockBranch(); }

// Narrower than IsBranch, which accepts the whole Control class. A Ret, for example, is a branch
// but not a block branch.
bool SCMachineInst::IsBlockBranch() const {
  if (class_ == Control) return !Is(Op::Call, Op::Hcall, Op::Ret, Op::Tabjmp, Op::ReadArray, Op::WriteArray);
  return Is(Op::SBranch) || IsConditionalBranch();
}

bool SCMachineInstDs::HasTwoOffsets() const {
  return Is(Op::DsRead2B32, Op::DsRead2B64, Op::DsRead2st64B32, Op::DsRead2st64B64, Op::DsWrite2B32, Op::DsWrite2B64,
            Op::DsWrite2st64B32, Op::DsWrite2st64B64, Op::DsWrxchg2RtnB32, Op::DsWrxchg2RtnB64, Op::DsWrxchg2st64RtnB32,
            Op::DsWrxchg2st64RtnB64, Op::DsOrderedCount);
}

// Counts data sources only, not the address. A compare-and-store has two, the value to compare and
// the value to store.
u32 SCMachineInstDs::CountDataSrcs() const {
  using enum MachineOp;
  // Loads must leave before the default case: DsRead2B32 has two offsets and would otherwise be
  // given two data sources.
  if (IsLoad() || Class() == MachineClass::DsWriteSrc2) return 0;
  switch (Opcode()) {
      // clang-format off
    case DsAppend: case DsConsume: case DsSwizzleB32: case DsOrderedCount:
    case DsAtomicSrc2F32: case DsAtomicSrc2F64: case DsAtomicSrc2I32: case DsAtomicSrc2I64:
    case DsAtomicSrc2U32: case DsAtomicSrc2U64:
      return 0;
    case DsCmpstB32: case DsCmpstB64: case DsCmpstF32: case DsCmpstF64:
    case DsCmpstRtnB32: case DsCmpstRtnB64: case DsCmpstRtnF32: case DsCmpstRtnF64:
    case DsMskorB32: case DsMskorB64: case DsMskorRtnB32: case DsMskorRtnB64: case DsWrapRtnB32:
      return 2;
    // clang-format on
    default: return HasTwoOffsets() ? 2 : 1;
  }
}

// The exchanges of two elements count their offsets in elements, as the other two-address forms do.
u32 GetDsOffsetScaleLog2(const SCMachineInst& inst) {
  using enum MachineOp;
  switch (inst.Opcode()) {
    case DsRead2st64B32:
    case DsWrite2st64B32:
    // The step is 64 elements of 4 bytes, 256 bytes or 1 << 8. With 8-byte elements it is 512
    // bytes, hence the 9 below.
    case DsWrxchg2st64RtnB32: return 8;
    case DsRead2st64B64:
    case DsWrite2st64B64:
    case DsWrxchg2st64RtnB64: return 9;
    case DsRead2B32:
    case DsReadB32:
    case DsWrite2B32:
    case DsWriteB32:
    case DsWrxchg2RtnB32: return 2;
    case DsRead2B64:
    case DsReadB64:
    case DsWrite2B64:
    case DsWriteB64:
    case DsWrxchg2RtnB64: return 3;
    case DsReadI16:
    case DsReadU16:
    case DsWriteB16: return 1;
    default: return 0;
  }
}

bool SCMachineInstFlatAddress::IsLegalOffset(i32 candidate) const {
  const SCIsaGeneration& isa = Compiler().Isa();
  if (As<SCMachineInstFlat>()) return isa.IsLegalFlatOffset(candidate);
  // Whatever is neither flat nor global is held to the scratch limits.
  return As<SCMachineInstGlobal>() ? isa.IsLegalGlobalOffset(candidate) : isa.IsLegalScratchOffset(candidate);
}

// Does nothing for an instruction that is neither a buffer nor a flat-address access, and checks
// no range. IsLegalOffset covers the same two kinds and refuses the rest, so ask it first. A
// negative offset keeps its bits: -8 is stored as 0xfffffff8.
void SCMachineInstMemory::SetOffset(i32 candidate) {
  if (auto* const buffer = As<SCMachineInstBuffer>()) buffer->offset = u32(candidate);
  if (auto* const flat = As<SCMachineInstFlatAddress>()) flat->offset = u32(candidate);
}

bool SCMachineInstMemory::IsLegalOffset(i32 candidate) const {
  if (As<SCMachineInstBuffer>()) return SCMachineInstBuffer::IsLegalOffset(candidate);
  if (const auto* const flat = As<SCMachineInstFlatAddress>()) return flat->IsLegalOffset(candidate);
  return false;
}

bool SCMachineInstMemory::GetFormFlag() const {
  // A buffer load is a buffer too, so it must be tested before the general buffer case, which
  // would hide toLds.
  if (const auto* const load = As<SCMachineInstBufferLoad>()) return load->toLds;
  if (As<SCMachineInstBuffer>()) return false;
  if (const auto* const ds = As<SCMachineInstDs>()) return ds->HasTwoOffsets();
  if (const auto* const fence = As<SCMachineInstFence>()) return fence->groupScope;
  Compiler().Fail(SCError::Internal, std::string(Info().name) + " has no form flag");
}

// 1 for a fence that is a barrier. Other fences and other classes share 0.
u8 SCMachineInst::GetFenceKind() const { return class_ == Fence ? u8{Cast<SCMachineInstFence>().barrier} : u8{0}; }

bool SCMachineInst::IsPlainCopy() const {
  // Only these moves are plain copies, and none of them is a store.
  if (!Is(Op::SMovB32, Op::SMovB64, Op::VMovB32)) return false;
  // The pointer tests must precede the reads of the slot and the destination below.
  if (GetNumSrcSlots() != 1 || GetNumDsts() != 1 || !GetDst() || !GetSrc(0)) return false;
  const SCMachineSrcSlot slot = GetSrcSlot(0);
  // The source must be read from byte 0 and its operand must be as large as the destination.
  // Taking the low 4 bytes of an 8-byte register is an extraction, not a copy.
  if (slot.offset != 0 || GetDst()->size != slot.operand->size) return false;
  // Scalar moves leave here, before the cast to a vector instruction, which would not fit them.
  if (Is(Op::SMovB32, Op::SMovB64)) return true;
  const SCMachineInstValu& valu = Cast<SCMachineInstValu>();
  // A negated, absolute, widened or output-modified source changes the value, so such a move
  // cannot be replaced by its source.
  return !valu.HasOutputModifiers() && !valu.GetSrcNeg(0) && !valu.GetSrcAbs(0) &&
         ClassifySrcWidth(0) == SrcExtension::None;
}

}  // namespace qor::sc
