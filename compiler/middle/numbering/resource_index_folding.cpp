// Constant-register reads through an index register, selects on a known condition, reads of the constant table at a
// known position, and resources chosen by a known index, as the numbering finds their indices constant.
#include "compiler/middle/numbering/resource_index_folding.h"

#include "compiler/cfg/shader_unit.h"
#include "compiler/ir/evaluate.h"
#include "compiler/ir/opcode_groups.h"
#include "compiler/middle/numbering/value_numbering.h"
#include "compiler/target/target.h"

namespace qor::sc {
namespace {

using enum IrOp;

// ---- Constant registers through an index register

// The constant register that the index register reaches, when its index is known. One out of range reads the first.
std::optional<i32> FindConstantRegister(SCValueNumbering& numbering, const SCInst* index) {
  SCInst* const value = index->GetSrcDef(1);
  if (!value || value->HasExtraSrc()) return std::nullopt;
  const std::optional<u32> constant = GetUniformConstant(numbering, value, index->GetSwizzle(1).ChannelsRead());
  if (!constant) return std::nullopt;
  const SecondaryResultPayload form = index->SecondaryResult();
  const IrOp conversion = form.isIntegerIndex ? Mov : form.roundsIndex ? FToIRound : FToIFloor;
  const i64 number = i64{i32(*Evaluate(conversion, *constant))} + i64{index->indexBase};
  return number >= 0 && number < SCTarget::kMaxFloatConstants ? i32(number) : 0;
}

// The last declaration in the entry block of the constant register that writes a channel the source reads.
SCInst* FindConstantDeclaration(const SCShaderUnit& unit, i32 number, ChannelSet channels) {
  for (SCInst* const inst : unit.Entry()->InstsReversed()) {
    const bool declares = inst->IsLive() && inst->DstType() == RegType::FloatConst && inst->Dst().regNum == number;
    if (declares && !(inst->WrittenChannels() & channels).Empty()) return inst;
  }
  return nullptr;
}

SCInst* DeclareConstantRegister(SCValueNumbering& numbering, i32 number) {
  SCShaderUnit& unit = numbering.Unit();
  SCInst* const decl = SCCreateInst(unit, Literal);
  decl->Dst().regType = RegType::FloatConst;
  decl->Dst().regNum = number;
  decl->mask = kAllChannels;
  unit.Entry()->AppendInst(decl);
  numbering.ValuesOf(decl);
  return decl;
}

void FoldConstantBufferIndex(SCValueNumbering& numbering, SCInst* inst) {
  for (const u32 k : inst->Srcs()) {
    SCInst* const index = inst->GetSrcDef(k);
    if (!index || !index->Is(SecondaryResult) || index->DstType() != RegType::ConstIndexed) continue;
    const std::optional<i32> number = FindConstantRegister(numbering, index);
    if (!number) continue;

    const ChannelSet read = inst->GetSrcRegChannelsRead(k);
    SCInst* decl = FindConstantDeclaration(numbering.Unit(), *number, read);
    if (!decl) decl = DeclareConstantRegister(numbering, *number);
    inst->SetSrcDefCounted(k, decl);
    inst->Operand(k).regType = RegType::FloatConst;
    inst->Operand(k).regNum = *number;
    if (!numbering.Unit().KeepsUses()) index->UncountUse();
    index->DeleteIfUnused();
    const ChannelSet used = inst->GetSrcChannelUsage(k);
    Swizzle swizzle = inst->GetSwizzle(k);
    for (const u32 position : ~used) swizzle.Set(position, Swizzle::kUnused);
    inst->SetSwizzle(k, swizzle);
  }
}

// ---- Selects and table reads

// The condition's value, read through its swizzle; a modifier would change it, so such a source is left.
std::optional<u32> UniformSrcConstant(SCValueNumbering& numbering, const SCInst* inst, u32 k) {
  SCInst* const def = inst->GetSrcDef(k);
  if (!def || inst->HasSrcModifier(k)) return std::nullopt;
  return GetUniformConstant(numbering, def, inst->GetSrcRegChannelsRead(k));
}

void FoldConstantSelect(SCValueNumbering& numbering, SCInst* inst) {
  const std::optional<u32> condition = UniformSrcConstant(numbering, inst, 1);
  if (!condition) return;
  inst->ReduceToMoveOfSrc(inst->EvaluateCompare(*condition, 0) ? 2 : 3);
}

// Past the end of the table, and before its start, the constants are zero.
void FoldConstantTableRead(SCValueNumbering& numbering, SCInst* inst) {
  const std::optional<u32> position = UniformSrcConstant(numbering, inst, 1);
  const SCInst* const table = inst->numSrcs >= 2 ? inst->GetSrcDef(2) : nullptr;
  if (!position || !table || !table->Is(ConstantData)) return;

  const ConstantDataPayload data = table->ConstantData();
  LiteralVector values{};
  for (const u32 channel : kAllChannels) {
    const i64 entry = i64{i32(*position)} * kNumChannels + channel;
    values[channel] = IntLiteral(entry >= 0 && entry < i64{data.count} ? data.values[entry] : 0);
  }
  const ChannelSet written = inst->WrittenChannels();
  inst->SetOpcodeTrimSrcs(Mov);
  inst->ResetOperand(1);
  inst->SetSwizzle(1, Swizzle::Identity());
  inst->SetSrcLiteral(1, values);
  numbering.ValuesOf(inst->GetSrcDef(1));
  Swizzle swizzle = inst->GetSwizzle(1);
  for (const u32 position : ~written) swizzle.Set(position, Swizzle::kUnused);
  inst->SetSwizzle(1, swizzle);
}

// ---- Resources chosen by an index

// Whether the last source, and for the samples also the one before it, hold non-negative constants.
bool HasConstantResourceIndices(SCValueNumbering& numbering, const SCInst* inst) {
  const u32 count = InOpcodeGroupB(*inst) ? 2 : 1;
  if (inst->numSrcs < count) return false;
  for (u32 k = inst->numSrcs; k > inst->numSrcs - count; --k) {
    SCInst* const def = inst->GetSrcDef(k);
    if (!def || def->WrittenChannels().Empty()) return false;
    const ValueNumber value = numbering.ValuesOf(def).numbers[def->WrittenChannels().First()];
    if (!IsConstant(value) || i32(numbering.Table().BitsOf(value)) < 0) return false;
  }
  return true;
}

// The direct forms of the indexed resource instructions, and the static resource table that they would enter, are
// not built: a resource whose index is known fails the compile rather than stay indexed on a target without them.
void FoldConstantResourceIndex(SCValueNumbering& numbering, SCInst* inst) {
  if (inst->HasExtraSrc() || inst->HasSurplusSrcs()) return;
  const bool isQuery = inst->Is(ResInfo, ResInfoIndexed, SampleInfo, SampleInfoIndexed);
  if (isQuery && inst->GetResourceSlot() >= 0) return;
  if (!HasConstantResourceIndices(numbering, inst)) return;
  numbering.Unit().Compiler().Fail(SCError::Unsupported, "the direct form of a resource with a constant index");
}

}  // namespace

std::optional<u32> GetUniformConstant(SCValueNumbering& numbering, SCInst* def, ChannelSet channels) {
  const SCChannelValues& values = numbering.ValuesOf(def);
  std::optional<ValueNumber> uniform;
  for (const u32 channel : channels) {
    const ValueNumber value = values.numbers[channel];
    if (!IsConstant(value) || (uniform && *uniform != value)) return std::nullopt;
    uniform = value;
  }
  return uniform ? std::optional(numbering.Table().BitsOf(*uniform)) : std::nullopt;
}

void FoldResourceIndexConstants(SCValueNumbering& numbering, SCInst* inst) {
  if (!inst->IsLive()) return;
  FoldConstantBufferIndex(numbering, inst);
  if (inst->Is(EvalCentroid, EvalAtOffset)) {
    // Their index sources are the target's to resolve, and no target here takes them.
    if (HasConstantResourceIndices(numbering, inst)) {
      numbering.Unit().Compiler().Fail(SCError::Unsupported, "the target's resolution of an indexed evaluation");
    }
    return;
  }
  if (inst->Is(Select, ISelectGt, ISelectGe)) return FoldConstantSelect(numbering, inst);
  if (inst->Is(LoadIndexedConstant) && inst->IsPlainMove() && !inst->HasExtraSrc()) {
    return FoldConstantTableRead(numbering, inst);
  }
  if (InOpcodeGroupC(*inst) || InOpcodeGroupB(*inst)) FoldConstantResourceIndex(numbering, inst);
}

}  // namespace qor::sc
