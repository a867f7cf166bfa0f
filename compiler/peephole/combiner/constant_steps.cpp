// Rewrites that make and use known constants: loads of the shader's constant data at a known index, merges of known
// parts, and instructions whose sources are all known.
#include "compiler/core/compiler.h"
#include "compiler/machine/ir/user_data_id.h"
#include "compiler/machine/isa/evaluate/evaluator.h"
#include "compiler/machine/isa/isa_generation.h"
#include "compiler/machine/result/result_builder.h"
#include "compiler/peephole/combiner/combiner.h"

namespace qor::sc {
namespace {

using enum MachineOp;

constexpr u32 kConstantDataStride = 16;  // One vector of four dwords for each index.
constexpr u32 kMaxKnownDwords = 4;

// What the value info of the sources says, for the evaluator.
class KnownConstants final : public SCConstantReader {
 public:
  std::optional<SCConstantBits> ConstantOf(const SCMachineOperand& operand) const override {
    const SCOperandAnnotation* const annotation = AnnotationOf(&operand);
    if (!annotation || !annotation->info || !annotation->info->isConstant) return std::nullopt;
    return SCConstantBits{annotation->info->constant};
  }
};

// A nonzero value below the smallest normal one, of a float of `bytes` bytes.
bool IsDenormal(u64 bits, u32 bytes) {
  switch (bytes) {
    case 2: return (bits & 0x7C00) == 0 && (bits & 0x3FF) != 0;
    case 4: return (bits & 0x7F800000) == 0 && (bits & 0x7FFFFF) != 0;
    case 8: return (bits & 0x7FF0000000000000) == 0 && (bits & 0xFFFFFFFFFFFFF) != 0;
    default: return false;
  }
}

// Any element of a value of `bytes` bytes, each of `elementBytes`, is denormal: the halves of a packed result are read
// one by one.
bool HasDenormalElement(u64 bits, u32 elementBytes, u32 bytes) {
  constexpr u32 kValueBytes = 8;
  for (u32 at = 0; at < std::min(bytes, kValueBytes); at += elementBytes) {
    if (IsDenormal(bits >> 8 * at, elementBytes)) return true;
  }
  return false;
}

// The byte mask of a slot, one bit a byte, while the slot lies within the first 64 bytes of its register.
std::optional<u64> SlotBytes(const SCMachineSrcSlot& slot) {
  constexpr u32 kMaskBytes = 64;
  if (slot.offset + slot.size > kMaskBytes) return std::nullopt;
  return (slot.size == kMaskBytes ? ~u64{0} : (u64{1} << slot.size) - 1) << slot.offset;
}

}  // namespace

namespace {

// What becomes of denormal floats depends on modes that are not final yet, and on the opcode: such values are left to
// the hardware.
bool HasDenormalFloats(const SCMachineInst& inst, u64 result) {
  const SCMachineOpcodeInfo& info = inst.Info();
  if (info.srcType == DataType::Float) {
    for (u32 i = 0; i < std::min<u32>(inst.GetNumSrcSlots(), SCMachineOpcodeInfo::kNumSizedSrcs); ++i) {
      const SCMachineOperand* const src = inst.GetSrc(i);
      if (src && IsKnownConstant(src) && IsDenormal(GetKnownConstant(src), info.srcSizes[i])) return true;
    }
  }
  return info.dstType == DataType::Float && HasDenormalElement(result, info.DstElementSize(), info.dstSize);
}

}  // namespace

std::optional<SCPeepholeCombiner::Evaluation> SCPeepholeCombiner::Evaluate(const SCMachineInst* inst) {
  const KnownConstants constants;
  if (!evaluator_->FoldConstantInstruction(*inst, &constants)) return std::nullopt;
  const SCEvalResult& result = evaluator_->Result();
  if (HasDenormalFloats(*inst, result.value)) return std::nullopt;
  return Evaluation{result.value, result.condition};
}

// The descriptor is one that s_load_dwordx loads as the constant data's, or the one that the shader receives for it in
// its input registers.
bool SCPeepholeCombiner::IsConstantDataDescriptor(const SCMachineInst* load) const {
  const SCShaderResultBuilder& builder = compiler_.Builder();
  const i32 resource = load->GetResourceSrcIndex();
  if (!builder.constantData || resource < 0) return false;
  const SCMachineOperand* const descriptor = load->GetSrc(u32(resource));
  if (!descriptor || descriptor->IsImmediate()) return false;
  const SCMachineInst* const definer = descriptor->def;
  if (!definer) return false;
  if (definer->Is(SLoadDwordx)) return definer->Cast<SCMachineInstSmemLoad>().constantDataDescriptor;
  const auto* const input = definer->Is(InitOpnd) ? definer->As<SCMachineInstInitValue>() : nullptr;
  return input && input->inputKind == ToUnderlying(UserDataId::ConstantBuffer) &&
         input->inputSlot == compiler_.Isa().GetConstantDataInputIndex();
}

// A load of the constant data at a known index gives known dwords. The load stays; its readers take the constants.
bool SCPeepholeCombiner::FoldConstantBufferLoad(SCMachineInst* inst) {
  if (!IsValidMode() || !inst->IsBuffer() || !inst->IsLoad() || !IsConstantDataDescriptor(inst)) return false;
  const auto& buffer = inst->Cast<SCMachineInstBuffer>();
  if (!buffer.idxen || buffer.offen || buffer.addr64 || buffer.tfe || buffer.stride != kConstantDataStride)
    return false;
  if (const auto* typed = inst->As<SCMachineInstTbuffer>();
      typed && (typed->dataFormat != BufferDataFormat::Natural || typed->numberFormat != BufferNumberFormat::Natural)) {
    return false;
  }
  const std::optional<u64> index = KnownSlotValue(inst->GetSrcSlot(0));
  const SCMachineOperand* const scalarOffset = inst->GetSrc(1);
  if (!index || (scalarOffset && !(scalarOffset->IsImmediate() && scalarOffset->value == 0))) return false;
  SCMachineOperand* const dst = inst->GetDst(0);
  if (!dst || dst->size % 4 != 0 || dst->size / 4 == 0 || dst->size / 4 > kMaxKnownDwords) return false;

  // The shader decides the index: one that lies outside the data keeps its load.
  const u64 first = u64(buffer.offset / 4) + kConstantDataStride / 4 * u64(u32(*index));
  const u32 dwords = dst->size / 4;
  if (buffer.offset % 4 != 0 || first + dwords > compiler_.Builder().constantDataDwords) return false;

  const u32* const data = static_cast<const u32*>(compiler_.Builder().constantData);
  SCValueInfo* const info = ValueInfoForWrite(dst);
  *info = {};
  for (u32 k = 0; k < dwords; ++k) info->constant[k] = data[first + k];
  info->size = dst->size;
  info->isConstant = true;
  return true;
}

bool SCPeepholeCombiner::SimplifyMerge(SCMachineInst* inst) {
  if (!IsValidMode() || inst->GetNumDsts() != 1 || !IsVirtualRegister(inst->GetDst(0)) || inst->GetNumSrcSlots() == 0 ||
      !inst->GetSrc(0)) {
    return false;
  }

  // The consecutive parts of one register, from its first byte on, are that register.
  SCMachineOperand* const whole = inst->GetSrc(0);
  if (IsVirtualRegister(whole)) {
    u64 covered = 0;
    u32 size = 0;
    for (const SCMachineSrcSlot& slot : inst->Srcs()) {
      if (slot.operand != whole || slot.size < 4) return false;
      const std::optional<u64> bytes = SlotBytes(slot);
      if (!bytes || (*bytes & covered) != 0 || *bytes < covered) return false;
      covered |= *bytes;
      size += slot.size;
    }
    if ((covered & 1) == 0 || (covered & (covered + 1)) != 0) return false;
    Forward(inst->GetDst(0), whole, 0, size);
    return true;
  }

  // Two known dwords are one known 64-bit value.
  SCMachineOperand* const dst = inst->GetDst(0);
  if (!AllSrcsKnownConstant(inst) || dst->size > 8 || inst->GetNumSrcSlots() != 2 || inst->GetSrcSlot(0).size != 4 ||
      inst->GetSrcSlot(1).size != 4 || !inst->GetSrc(1)) {
    return false;
  }
  // A known register may be read from any of its dwords.
  const std::optional<u64> low = KnownSlotValue(inst->GetSrcSlot(0));
  const std::optional<u64> high = KnownSlotValue(inst->GetSrcSlot(1));
  if (!low || !high) return false;
  SCValueInfo* const info = ValueInfoForWrite(dst);
  *info = {};
  info->SetConstant64(u64(u32(*high)) << 32 | u32(*low));
  info->size = dst->size;
  info->isConstant = true;
  return true;
}

// An instruction of known sources is its result: readers take it as an immediate, or as a known constant where the
// instruction must stay.
bool SCPeepholeCombiner::EvaluateConstants(SCMachineInst* inst) {
  const u32 dstCount = inst->GetNumDsts();
  const bool hasMask = dstCount == 2 && inst->GetDst(1) &&
                       (inst->GetDstKind(1) == OperandKind::Vcc || inst->GetDstKind(1) == OperandKind::LaneMask);
  if (!(dstCount == 1 || hasMask) || !inst->GetDst(0)) return false;
  for (SCMachineOperand* dst : inst->Dsts()) {
    if (SCOperandAnnotation* annotation = AnnotationOf(dst); annotation && annotation->info) *annotation->info = {};
  }

  const u32 srcCount = inst->GetNumSrcSlots();
  // A fourth source is the lane mask of an operation on masks.
  constexpr u32 kMaskSrc = 3;
  const bool maskSrc3 = srcCount == 4 && inst->Info().srcType == DataType::Mask && kMaskSrc < inst->GetNumFixedSrcs() &&
                        inst->GetSrcSize(kMaskSrc) == 8;
  if (inst->Is(VMbcntHiU32B32, VMbcntLoU32B32) || inst->Has(MachineInstFlag::MaskFromValue) || !inst->IsAlu() ||
      !AllSrcsKnownConstant(inst) || !(srcCount <= 3 || maskSrc3)) {
    return false;
  }
  const std::optional<Evaluation> evaluation = Evaluate(inst);
  if (!evaluation) return false;
  const u64 mask = evaluation->condition ? ~u64{0} : 0;
  SCMachineOperand* const dst = inst->GetDst(0);
  const bool isMaskResult = dst->size == 8 && inst->IsCompare();
  const u64 result = isMaskResult ? mask : dst->size == 8 ? evaluation->value : u64(u32(evaluation->value));

  const SCMachineInstValu* const valu = inst->AsValu();
  const bool extended = !valu || inst->IsVop3Only() || valu->NeedsVop3();
  if (!IsOptimisticMode() && IsRenameableOperand(dst) && extended) {
    dst->size == 8 ? inst->SetSrcImm64(0, result) : inst->SetSrcImm32(0, u32(result));
    SCMachineOperand* maskDst = nullptr;
    if (hasMask) {
      inst->SetSrcImm64(1, mask);
      maskDst = inst->GetDst(1);
    }
    Forward(dst, inst->GetSrc(0), 0, dst->size);
    if (maskDst) Forward(maskDst, inst->GetSrc(1), 0, maskDst->size);
    return false;
  }

  SCValueInfo* const info = ValueInfoForWrite(dst);
  info->SetConstant64(result);
  info->size = dst->size;
  info->isConstant = true;
  if (hasMask) {
    SCValueInfo* const maskInfo = ValueInfoForWrite(inst->GetDst(1));
    maskInfo->SetConstant64(mask);
    maskInfo->size = inst->GetDst(1)->size;
    maskInfo->isConstant = true;
  }
  return false;
}

}  // namespace qor::sc
