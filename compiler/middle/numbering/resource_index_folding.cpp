// Constant-register reads through an index register, selects on a known condition, reads of the constant table at a
// known position, and resources chosen by a known index, as the numbering finds their indices constant.
#include "compiler/middle/numbering/resource_index_folding.h"

#include "compiler/ir/evaluate.h"
#include "compiler/ir/opcode_groups.h"
#include "compiler/ir/unit/block.h"
#include "compiler/ir/unit/shader_unit.h"
#include "compiler/middle/numbering/value_numbering.h"
#include "compiler/target/target.h"

namespace qor::sc {
namespace {

using enum IrOp;

constexpr u32 kSignBit = 1u << 31;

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

// A resource or sampler index that the numbering knows: a constant of at least 0, read without modifiers.
std::optional<i32> KnownIndex(SCValueNumbering& numbering, const SCInst* inst, i32 k) {
  if (k < 0) return std::nullopt;
  const auto [reader, source] = inst->FindIndexValueSrc(u32(k));
  const std::optional<u32> index = UniformSrcConstant(numbering, reader, source);
  if (!index || i32(*index) < 0) return std::nullopt;
  return i32(*index);
}

std::optional<u32> UniformConstant(SCValueNumbering& numbering, SCInst* def, u32 channel) {
  const ValueNumber value = numbering.ValuesOf(def).numbers[channel];
  return IsConstant(value) ? std::optional(numbering.Table().BitsOf(value)) : std::nullopt;
}

// The channel of the coordinates that a sample at level zero reads its level from once the resource is in its
// payload: one that the coordinates' definition holds zero in (either sign), or else one it leaves to a zero given as
// its previous value. A definition that writes every channel with something else, or that leaves its other channels to
// a previous value of its own already, has no such channel.
struct ZeroLevelChannel {
  SCInst* coordinates;
  u32 channel;
  bool writesZero;  // Made by a move of zero that becomes the coordinates' previous value.
};

// The literal that a channel of a value holds, followed through the previous values that keep the channels an
// instruction does not write and through plain moves; what a walk has not numbered is known no further.
std::optional<u32> LiteralChannelValue(const SCInst* def, u32 channel) {
  while (def && channel < kNumChannels) {
    if (!def->WrittenChannels().Has(channel)) {
      def = def->GetExtraSrcDef();
      continue;
    }
    if (def->IsLiteral()) {
      return def->IsDeclChannelSet(channel) ? std::optional(def->Literal().components[channel].value) : std::nullopt;
    }
    if (!def->Is(Mov) || !def->IsPlainMove() || def->HasExtraState()) return std::nullopt;
    if (const std::optional<LiteralComponent> literal = def->GetSrcLiteral(1, ChannelSet::Of(channel))) {
      return literal->value;
    }
    channel = def->GetSwizzle(1)[channel];
    def = def->GetSrcDef(1);
  }
  return std::nullopt;
}

std::optional<ZeroLevelChannel> FindZeroLevelChannel(SCValueNumbering& numbering, SCInst* sample, bool walked) {
  SCInst* const coordinates = sample->GetSrcDef(1);
  if (!coordinates) return std::nullopt;
  const ChannelSet written = coordinates->WrittenChannels();
  for (const u32 channel : walked ? written : kAllChannels) {
    const std::optional<u32> bits =
        walked ? UniformConstant(numbering, coordinates, channel) : LiteralChannelValue(coordinates, channel);
    if (bits && (*bits & ~kSignBit) == 0) return ZeroLevelChannel{coordinates, channel, false};
  }
  // Channels left to the undefined value may as well hold the zero; once the walk has run, they are left alone.
  const SCInst* const previous = coordinates->GetExtraSrcDef();
  const bool keepsUndefined = !walked && previous && previous->Has(OpTrait::WritesAllChannels);
  if (written == kAllChannels || (coordinates->HasExtraSrc() && !keepsUndefined) || coordinates->IsPhi() ||
      !coordinates->IsFlaggedTypeDst()) {
    return std::nullopt;
  }
  return ZeroLevelChannel{coordinates, (~written).First(), true};
}

void GiveZeroLevel(SCValueNumbering& numbering, SCInst* sample, const ZeroLevelChannel& level) {
  if (level.writesZero) {
    SCShaderUnit& unit = numbering.Unit();
    // The zero is the channel's earlier value in the coordinates' own register.
    SCInst* const zero = SCCreateInst(unit, Mov);
    zero->SetOperandReg(0, level.coordinates->DstType(), level.coordinates->Dst().regNum);
    zero->mask = ChannelSet::Of(level.channel);
    zero->numSrcs = 1;
    zero->SetSrcLiteral(1, IntLiteral(0));
    level.coordinates->Block()->InsertBefore(level.coordinates, zero);
    level.coordinates->AddExtraSrc(zero);
    if (!unit.KeepsUses()) zero->CountUse();
    level.coordinates->SetOperandReg(level.coordinates->numSrcs, zero->DstType(), zero->Dst().regNum);
    level.coordinates->SetSwizzle(level.coordinates->numSrcs, Swizzle::IdentityOn(ChannelSet::Of(level.channel)));
    numbering.ValuesOf(zero);
  }
  Swizzle swizzle = sample->GetSwizzle(1);
  swizzle.Set(kW, level.channel);
  sample->SetSwizzle(1, swizzle);
}

// The access's resource (and sampler) given by known indices goes into its payload: the resource number and the
// sampler number grow by the indices, the index sources go, and the opcode becomes the direct form. The number then
// names a slot of the static resource table, which learns the resource's dimension from the access.
void FoldConstantResourceIndex(SCValueNumbering& numbering, SCInst* inst, bool walked) {
  if (inst->HasExtraSrc() || inst->HasSurplusSrcs()) return;
  // Descriptors read from the index sources, and views of the unordered-access table (size queries of views among
  // them), are no slots of the static resource table.
  if (inst->flags.HasAny(InstFlag::DescriptorInOperand | InstFlag::DescriptorFromDef) || inst->GetResourceSlot() >= 0) {
    return;
  }
  const IrOp direct = GetStaticIndexOpcode(inst->Opcode());
  const std::optional<i32> resource = KnownIndex(numbering, inst, inst->GetResourceSrcIndex());
  const bool isSample = InOpcodeGroupB(*inst);
  const std::optional<i32> sampler =
      isSample ? KnownIndex(numbering, inst, inst->GetSamplerSrcIndex()) : std::optional<i32>(0);
  if (direct == None || !resource || !sampler) return;

  SCShaderUnit& unit = numbering.Unit();
  const bool isImage = inst->Has(OpTrait::TexResource);
  const i64 slot = i64{isImage ? inst->Image().resource : inst->Buffer().resource} + *resource;
  // A slot past those that can be declared is left to the indexed access.
  if (slot < 0 || slot >= i64{SCTarget::kNumResourceSlots}) return;
  std::optional<ZeroLevelChannel> level;
  if (inst->Is(SampleLzIndexed) && inst->GetSwizzle(1)[kW] == Swizzle::kUnused) {
    level = FindZeroLevelChannel(numbering, inst, walked);
    if (!level) return;
  }

  if (*sampler != 0 && isImage && inst->Image().samplerState) {
    SCSamplerState* const state = unit.Arena().New<SCSamplerState>(*inst->Image().samplerState);
    state->sampler += u32(*sampler);
    inst->Image().samplerState = state;
  }
  if (isImage) {
    inst->Image().resource = i32(slot);
    unit.resourceSlots[u32(slot)].dimension = inst->Image().dimension;
  } else {
    inst->Buffer().resource = i32(slot);
  }
  for (const i32 k : {inst->GetSamplerSrcIndex(), inst->GetResourceSrcIndex()}) {
    if (k >= 0 && inst->GetSrcDef(u32(k))) inst->ReleaseSrc(u32(k));
  }
  inst->ChangeOpcode(direct);
  if (level) GiveZeroLevel(numbering, inst, *level);
}

// The index sources of the access read literals, which a numbering of its own holds without any walk.
bool ReadsLiteralIndices(const SCInst* inst) {
  const auto readsLiteral = [inst](i32 k) {
    if (k <= 0 || u32(k) > inst->numSrcs) return false;
    const auto [reader, source] = inst->FindIndexValueSrc(u32(k));
    const SCInst* const def = reader->GetSrcDef(source);
    return def && def->IsLiteral();
  };
  if (!readsLiteral(inst->GetResourceSrcIndex())) return false;
  return !InOpcodeGroupB(*inst) || readsLiteral(inst->GetSamplerSrcIndex());
}

}  // namespace

// The earlier generations load the index registers with the indices that an access takes. Where an index is a
// literal, the access reads the literal itself, and the loads go with their last use.
void ReadLiteralIndicesThroughIndexRegisters(SCInst* inst) {
  for (const i32 k : {inst->GetResourceSrcIndex(), inst->GetSamplerSrcIndex()}) {
    if (k <= 0 || u32(k) > inst->numSrcs) continue;
    const auto [reader, source] = inst->FindIndexValueSrc(u32(k));
    SCInst* const value = reader->GetSrcDef(source);
    if (reader == inst || !value || !value->IsLiteral()) continue;
    const Swizzle swizzle = reader->GetSwizzle(source);
    inst->SetSrcDef(u32(k), value);
    inst->SetSwizzle(u32(k), swizzle);
  }
}

void ReadLiteralResourceIndices(SCShaderUnit& unit) {
  for (SCBlock* const block : unit.Blocks()) {
    for (SCInst* const inst : block->Insts()) {
      if (inst->IsLive()) ReadLiteralIndicesThroughIndexRegisters(inst);
    }
  }
}

bool FoldLiteralResourceIndex(SCShaderUnit& unit, SCInst* inst) {
  if (ReadsLiteralIndices(inst)) {
    SCValueNumbering numbering(unit);
    FoldConstantResourceIndex(numbering, inst, false);
  }
  return !InOpcodeGroupC(*inst) && !InOpcodeGroupB(*inst);
}

void FoldLiteralResourceIndices(SCShaderUnit& unit) {
  for (SCBlock* const block : unit.Blocks()) {
    for (SCInst* const inst : block->Insts()) {
      if (!inst->IsLive()) continue;
      ReadLiteralIndicesThroughIndexRegisters(inst);
      if (InOpcodeGroupC(*inst) || InOpcodeGroupB(*inst)) FoldLiteralResourceIndex(unit, inst);
    }
  }
}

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
    if (inst->numSrcs > 0 && KnownIndex(numbering, inst, i32(inst->numSrcs))) {
      numbering.Unit().Compiler().Fail(SCError::Unsupported, "the target's resolution of an indexed evaluation");
    }
    return;
  }
  if (inst->Is(Select, ISelectGt, ISelectGe)) return FoldConstantSelect(numbering, inst);
  if (inst->Is(LoadIndexedConstant) && inst->IsPlainMove() && !inst->HasExtraSrc()) {
    return FoldConstantTableRead(numbering, inst);
  }
  if (InOpcodeGroupC(*inst) || InOpcodeGroupB(*inst)) FoldConstantResourceIndex(numbering, inst, true);
}

}  // namespace qor::sc
