// Rewrites that replace an instruction by cheaper ones, from what the value info of its sources says.
#include "common/bits.h"
#include "compiler/core/bit_vector.h"
#include "compiler/core/compiler.h"
#include "compiler/machine/cfg/dominators.h"
#include "compiler/machine/isa/isa_generation.h"
#include "compiler/machine/result/result_builder.h"
#include "compiler/peephole/combiner/code_motion.h"
#include "compiler/peephole/combiner/combiner.h"

namespace qor::sc {
namespace {

using enum MachineOp;

constexpr u32 kMaxDsOffset = 0xFFFF;
constexpr u32 kLowestUnsafeDsAddress = 0xFFFF0000;  // From here on, address + offset could wrap around.

bool IsVectorAdd(const SCMachineInst* inst) { return inst && inst->Is(VAddCoU32, VAddI32, VAddU32); }

bool ModifiersNeedLongForm(const SCMachineInst* inst) {
  const SCMachineInstValu* const valu = inst->AsValu();
  return valu && (valu->NeedsVop3ForModifiers() || valu->HasOutputModifiers());
}

// The lanes that reach `block` are exactly those that took the header's edge to `arm`: the arm is entered from the
// header alone, dominates the block, and no lane leaves the arm, nor ends, before it has passed the block.
bool EveryLaneOfArmReaches(const SCMachineBlock* header, SCMachineBlock* arm, const SCMachineBlock* block,
                           const SCDomTreeQuery& dominators, SCArena& arena) {
  if (arm->preds.size() != 1 || arm->GetPred(0) != header || !dominators.Dominates(arm, block)) return false;
  SCBitVector seen(arena, arm->Cfg().BlockCount());
  SCArenaVector<SCMachineBlock*> pending(arena);
  pending.push_back(arm);
  seen.Set(arm->Id());
  while (!pending.empty()) {
    SCMachineBlock* const current = pending.back();
    pending.pop_back();
    if (current == block) continue;
    if (current->succs.empty()) return false;
    for (SCMachineBlock* const succ : current->succs) {
      if (succ == arm || !dominators.Dominates(arm, succ)) return false;
      if (seen.Test(succ->Id())) continue;
      seen.Set(succ->Id());
      pending.push_back(succ);
    }
  }
  return true;
}

// The index of a source of an add whose value, as the add reads it, is known, or -1.
i32 ConstantAddend(const SCMachineInst* add) {
  if (KnownSrcValue(add, 0)) return 0;
  return KnownSrcValue(add, 1) ? 1 : -1;
}

// Leading zero bits of a non-negative value, minus the leading one bits of a negative one.
i32 SignificanceOf(u32 value) {
  if (value == 0) return 0;
  return i32(value) > 0 ? std::countl_zero(value) : -std::countl_one(value);
}

// Of the 32-bit value that a source reads: the part of the operand that its slot holds, widened as the instruction
// widens it. A part of a ranged value read without a sign is no larger than the value, and has as many leading zeros at
// least; read with a sign, it has them where the part's top bit lies among the value's leading zeros.
std::optional<i32> SignificanceOf(const SCMachineInst* inst, u32 index) {
  const SCMachineSrcSlot slot = inst->GetSrcSlot(index);
  if (!slot.operand) return std::nullopt;
  if (const std::optional<u32> known = KnownSrcValue(inst, index)) return SignificanceOf(*known);
  const SrcExtension extension = inst->ClassifySrcWidth(index);
  const u32 readBits = 8 * std::min<u32>(slot.size, 4);
  const SCOperandAnnotation* const annotation = slot.operand->IsImmediate() ? nullptr : AnnotationOf(slot.operand);
  if (!annotation || !annotation->info || !annotation->info->hasRange || annotation->info->isConstant) {
    return std::nullopt;
  }
  const i32 leadingZeros = annotation->info->leadingZeros;
  const i32 partTop = i32(8 * slot.offset + readBits);  // One past the value's bit that is the part's top bit.
  if (extension == SrcExtension::Sign && partTop <= 32 - leadingZeros) return std::nullopt;
  return std::max(leadingZeros, 32 - i32(readBits));
}

// Both sources are n-bit two's complement values and at least one is negative.
bool FitSigned(i32 b0, i32 b1, i32 n) {
  return (b0 <= -n && b1 <= -n) || (b0 >= n && b1 <= -n) || (b0 <= -n && b1 >= n);
}

bool IsPositiveZeroHalf(const SCMachineOperand* operand) {
  return operand && operand->IsImmediate() && (operand->value & 0xFFFF) == 0;
}

}  // namespace

// (x + k) << c = (x << c) + (k << c), and (x + k) * c = x * c + k * c.
bool SCPeepholeCombiner::DistributeOverConstantAdd(SCMachineInst* inst) {
  if (!IsValidMode() || inst->GetNumSrcSlots() != 2 || !inst->IsValu() || ModifiersNeedLongForm(inst) ||
      inst->ClassifySrcWidth(0) != SrcExtension::None || inst->ClassifySrcWidth(1) != SrcExtension::None) {
    return false;
  }
  const u32 sumIndex = inst->Is(VLshlrevB32) ? 1 : 0;
  const u32 factorIndex = 1 - sumIndex;
  const SCMachineSrcSlot sum = inst->GetSrcSlot(sumIndex);
  const std::optional<u32> knownFactor = KnownSrcValue(inst, factorIndex);
  if (!knownFactor || IsReferenceOperand(sum.operand) || sum.offset != 0 || sum.size != sum.operand->size) {
    return false;
  }
  SCMachineInst* const add = sum.operand->def;
  if (!IsVectorAdd(add) || !add->IsLinked() || ModifiersNeedLongForm(add) || add->GetDst(0) != sum.operand) {
    return false;
  }
  const i32 addendIndex = ConstantAddend(add);
  if (addendIndex < 0) return false;
  const u32 factor = *knownFactor;
  if (i32(factor) < 0) return false;
  const u32 addend = *KnownSrcValue(add, u32(addendIndex));

  SCMachineInst* const scaled = SCMachineInst::CreateByOpcode(compiler_, inst->Opcode());
  scaled->origin = inst->origin;
  scaled->SetNewDst(0, OperandKind::VirtualVgpr, 4);
  scaled->CopySrcFrom(sumIndex, 1 - u32(addendIndex), add);
  scaled->SetSrcImm32(factorIndex, factor);
  InitAnnotations(scaled);
  inst->Block()->InsertAfter(inst, scaled);

  const u32 scaledAddend = inst->Is(VMulLoI32, VMulLoU32) ? addend * factor : addend << (factor & 31);
  SCMachineInst* const sumOfScaled = SCMachineInst::CreateByOpcode(compiler_, VAddU32);
  sumOfScaled->SetSrc(0, scaled->GetDst(0));
  sumOfScaled->SetSrcImm32(1, scaledAddend);
  scaled->Block()->InsertAfter(scaled, sumOfScaled);
  sumOfScaled->origin = inst->origin;
  sumOfScaled->SetDstOperand(0, inst->GetDst(0));
  InitAnnotations(sumOfScaled);
  sumOfScaled->SetKept(inst->IsKept());
  inst->SetKept(false);
  inst->Unlink();
  return true;
}

// A 32-bit multiply of sources that fit in 24 or 16 bits is a narrow multiply.
bool SCPeepholeCombiner::NarrowMultiply(SCMachineInst* inst) {
  if (!IsValidMode() || inst->AsValu()->clamp) return false;
  const std::optional<i32> first = SignificanceOf(inst, 0);
  const std::optional<i32> second = SignificanceOf(inst, 1);
  if (!first || !second) return false;
  const i32 b0 = *first, b1 = *second;
  const bool sixteenBit = compiler_.Isa().HasOpcode(VMulU32U16) && !secondRun_;
  const bool fitUnsigned16 = sixteenBit && b0 >= 16 && b1 >= 16;

  MachineOp narrow = MachineOp::None;
  switch (inst->Opcode()) {
    case VMulHiU32:
      if (b0 >= 8 && b1 >= 8) narrow = VMulHiU32U24;
      break;
    case VMulHiI32:
      if (FitSigned(b0, b1, 9)) narrow = VMulHiI32I24;
      break;
    case VMulI32I24:
      if (b0 >= 9 && b1 >= 9) narrow = fitUnsigned16 ? VMulU32U16 : VMulU32U24;
      break;
    default:
      if (b0 >= 8 && b1 >= 8) {
        narrow = fitUnsigned16 ? VMulU32U16 : VMulU32U24;
      } else if (FitSigned(b0, b1, 9)) {
        narrow = sixteenBit && FitSigned(b0, b1, 17) ? VMulI32I16 : VMulI32I24;
      }
  }
  if (narrow == MachineOp::None) return false;
  SCMachineInst* const replacement = SCMachineInst::CreateByOpcode(compiler_, narrow);
  for (u32 i = 0; i < inst->GetNumSrcSlots(); ++i) replacement->CopySrcFrom(i, i, inst);
  ReplaceInPlace(inst, replacement);
  return true;
}

// Constants added to an LDS address move into the offset field, where nothing can wrap around.
bool SCPeepholeCombiner::FoldLdsAddressOffset(SCMachineInst* inst) {
  if (!IsValidMode() || !inst->IsDs() || inst->Is(DsSwizzleB32) || inst->IsGws()) return false;
  auto& ds = inst->Cast<SCMachineInstDs>();
  if (ds.HasTwoOffsets() || !inst->GetSrc(0)) return false;

  const SCMachineOperand* const address = inst->GetSrc(0);
  if (const std::optional<u32> knownAddress = KnownSrcValue(inst, 0)) {
    const u64 offset = u64(ds.offset0) + *knownAddress;
    if (offset > kMaxDsOffset) return false;
    inst->SetSrcImm32(0, 0);
    ds.offset0 = u32(offset);
    MarkChangedInPlace();
    return true;
  }

  SCMachineInst* add = address->def;
  if (!IsVectorAdd(add) || inst->GetSrcSlot(0).offset != 0) return false;
  u32 offset = ds.offset0;
  const SCMachineInst* folded = nullptr;
  u32 foldedVariable = 0;
  while (true) {
    const i32 constantIndex = ConstantAddend(add);
    if (constantIndex < 0 || ModifiersNeedLongForm(add)) break;
    const u32 variableIndex = 1 - u32(constantIndex);
    const SCMachineOperand* const variable = add->GetSrc(variableIndex);
    if (!variable) break;
    std::optional<u32> largest;
    if (IsKnownConstant(variable)) {
      largest = KnownSrcValue(add, variableIndex);
    } else if (const SCOperandAnnotation* annotation = AnnotationOf(variable);
               annotation && annotation->info && annotation->info->hasRange) {
      largest = annotation->info->upper;
    }
    if (!largest) break;
    // In 32 bits, as the adds compute: a negative addend takes its part off the offset.
    const u32 total = *KnownSrcValue(add, u32(constantIndex)) + offset;
    if (total > kMaxDsOffset || *largest >= kLowestUnsafeDsAddress) break;
    offset = total;
    folded = add;
    foldedVariable = variableIndex;
    if (variable->IsImmediate() || !IsVectorAdd(variable->def) || add->GetSrcSlot(variableIndex).offset != 0) break;
    add = variable->def;
  }
  if (!folded) return false;
  inst->CopySrcFrom(0, foldedVariable, folded);
  ds.offset0 = offset;
  MarkChangedInPlace();
  return true;
}

// A kill that always fires, and that every lane of one arm of an if passes, kills the lanes that take that arm.
bool SCPeepholeCombiner::SimplifyKillUnderIf(SCMachineInst* inst) {
  if (!secondRun_ || !IsValidMode() || !CodeMotion().DominatorQuery()) return false;
  SCMachineBlock* const block = inst->Block();
  if (!block->region) return false;
  SCMachineBlock* const header = block->region->header;
  SCRegion* const ifRegion = header ? header->region : nullptr;
  if (!ifRegion || !ifRegion->IsIf() || ifRegion->header != header) return false;
  const SCMachineInst* const branch = header->GetBranch();
  if (!branch || !branch->Is(IfThBit0, IfThBit1) || !branch->GetSrc(0) || branch->IsSrcImmediate(0)) return false;
  const SCMachineOperand* const value = inst->GetSrc(0);
  if (!IsKnownConstant(value)) return false;
  const bool nonZero = GetKnownConstant(value) != 0;
  if (inst->Is(Killz) == nonZero) return false;  // It never fires.

  const SCDomTreeQuery& dominators = *CodeMotion().DominatorQuery();
  const auto onArm = [&](SCMachineBlock* arm) {
    return arm && EveryLaneOfArmReaches(header, arm, block, dominators, arena_);
  };
  MachineOp kill = MachineOp::None;
  const bool onTrueBit = branch->Is(IfThBit1);
  if (onArm(header->GetSucc(0))) {
    kill = onTrueBit ? Killnz : Killz;
  } else if (onArm(header->GetSucc(1))) {
    kill = onTrueBit ? Killz : Killnz;
  } else {
    return false;  // On the header, at the join, or where only some lanes of an arm pass: the kill stays.
  }
  inst->SetOpcode(kill);
  inst->SetSrc(0, branch->GetSrc(0));
  MarkChangedInPlace();
  return true;
}

// 0 * b + c = 0 + c and a * b + 0 = a * b, where float results need not be exact.
bool SCPeepholeCombiner::SimplifyMadF16WithZero(SCMachineInst* inst) {
  if (compiler_.Builder().RequiresExactFloat(inst)) return false;
  MachineOp opcode = VAddF16;
  std::array<u32, 2> srcs{};
  if (IsPositiveZeroHalf(inst->GetSrc(0))) {
    srcs = {0, 2};
  } else if (IsPositiveZeroHalf(inst->GetSrc(1))) {
    srcs = {1, 2};
  } else if (IsPositiveZeroHalf(inst->GetSrc(2))) {
    opcode = VMulF16;
    srcs = {0, 1};
  } else {
    return false;
  }
  SCMachineInst* const replacement = SCMachineInst::CreateByOpcode(compiler_, opcode);
  replacement->AsValu()->CopyModesFrom(*inst->AsValu());
  for (u32 i = 0; i < srcs.size(); ++i) replacement->CopySrcFrom(i, srcs[i], inst);
  ReplaceInPlace(inst, replacement);
  return true;
}

}  // namespace qor::sc
