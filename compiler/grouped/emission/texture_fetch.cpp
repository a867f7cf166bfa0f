// Texture fetches: the main fetch word of a sample, load or gather, and the words before it that set the gradients,
// the texel offsets or the cube-array index. The main word is left pending for the caller to commit; the words before
// it go into the open fetch clause one by one.
#include "compiler/core/compiler.h"
#include "compiler/grouped/emission/code_generator.h"
#include "compiler/grouped/target/classic_target.h"
#include "compiler/ir/inst.h"
#include "compiler/ir/opcode_groups.h"
#include "compiler/ir/opcode_ranges.h"
#include "compiler/ir/resource.h"
#include "compiler/ir/unit/shader_unit.h"

namespace qor::sc {
namespace {

using grouped::ChannelSelect;

// The operations with a texel-offsets operand, which these encodings would set by a word of its own.
bool TakesOffsetsWord(IrOp op) {
  return InAnyRange(op, {{IrOp::SampleOffset, IrOp::SampleCBOffset},
                         IrOp::GatherOffset,
                         IrOp::GatherCOffsetPacked,
                         {IrOp::SampleOffsetIndexed, IrOp::SampleCBOffsetIndexed},
                         IrOp::GatherOffsetIndexed,
                         IrOp::GatherCOffsetPackedIndexed,
                         {IrOp::GatherCOffset, IrOp::GatherCLzOffsetIndexed},
                         {IrOp::GatherBOffset, IrOp::GatherBOffsetIndexed},
                         IrOp::GatherBOffsetPacked,
                         IrOp::GatherLOffset,
                         IrOp::GatherCLzOffsetPacked,
                         IrOp::GatherBOffsetPackedIndexed,
                         IrOp::GatherLOffsetIndexed,
                         IrOp::GatherCLzOffsetPackedIndexed});
}

// The descriptor's count of sources, or the instruction's own where the descriptor leaves it open.
u32 SourceCountOf(const SCInst& inst) {
  const i32 sources = inst.Info().numSrcs;
  return sources < 0 ? inst.GetNumFixedSrcs() : u32(sources);
}

// The offsets are the last of the access's own sources: the resource and sampler indices of an access that chooses
// both by index come after them.
u32 OffsetsOperandOf(const SCInst& inst) {
  constexpr u32 kIndexSources = 2;
  return SourceCountOf(inst) - (inst.Has(OpTrait::IndexedSampler) ? kIndexSources : 0);
}

bool IsCubeArrayFetch(IrOp op) { return InAnyRange(op, {{IrOp::SampleExtra, IrOp::SampleCBExtra}, IrOp::GatherExtra}); }

// Gathers: their offsets and result swizzle follow the gather rules.
bool IsGather(IrOp op) {
  return InAnyRange(op, {{IrOp::Gather, IrOp::GatherCOffsetPacked},
                         {IrOp::GatherIndexed, IrOp::GatherCOffsetPackedIndexed},
                         {IrOp::GatherC, IrOp::GatherBOffsetIndexed},
                         {IrOp::GatherBPacked, IrOp::GatherCLzOffsetPackedIndexed}});
}

// The compare fetches, whose one result the swizzle replicates.
bool ReturnsOneCompare(IrOp op) {
  return InAnyRange(op, {IrOp::SampleCPacked,
                         {IrOp::SampleC, IrOp::SampleCBIndexed},
                         IrOp::SampleCLzPacked,
                         {IrOp::SampleCLPacked, IrOp::SampleCBPacked},
                         {IrOp::SampleCOffset, IrOp::SampleCBOffset},
                         {IrOp::SampleCExtra, IrOp::SampleCBExtra},
                         {IrOp::SampleCPackedIndexed, IrOp::SampleCBPackedIndexed},
                         {IrOp::SampleCOffsetIndexed, IrOp::SampleCBOffsetIndexed}});
}

// The fetches whose third coordinate is real even on a one- or two-dimensional resource: the compares at level zero
// and the biased compares, which carry their reference value there.
bool KeepsThirdCoordinate(IrOp op) {
  return InAnyRange(op, {IrOp::SampleCLPacked,
                         IrOp::SampleCBPacked,
                         IrOp::SampleCLOffset,
                         IrOp::SampleCBOffset,
                         IrOp::SampleCLExtra,
                         IrOp::SampleCBExtra,
                         IrOp::SampleCLPackedIndexed,
                         IrOp::SampleCBPackedIndexed,
                         IrOp::SampleCLOffsetIndexed,
                         IrOp::SampleCBOffsetIndexed,
                         IrOp::SampleCL,
                         IrOp::SampleCLIndexed,
                         {IrOp::SampleCB, IrOp::SampleCBIndexed}});
}

bool IsArrayDimension(ResourceDimension dimension) {
  return dimension == ResourceDimension::Tex1DArray || dimension == ResourceDimension::Tex2DArray ||
         dimension == ResourceDimension::Tex2DMsaaArray;
}

bool IsFlatDimension(ResourceDimension dimension) {
  return dimension == ResourceDimension::Tex1D || dimension == ResourceDimension::Tex2D ||
         dimension == ResourceDimension::Tex2DMsaa;
}

constexpr u32 kUnnormalized = 1;

constexpr WordField kTexDstSel[] = {WordField::TexDstSelX, WordField::TexDstSelY, WordField::TexDstSelZ,
                                    WordField::TexDstSelW};
constexpr WordField kTexSrcSel[] = {WordField::TexSrcSelX, WordField::TexSrcSelY, WordField::TexSrcSelZ,
                                    WordField::TexSrcSelW};
constexpr WordField kTexCoordType[] = {WordField::TexCoordTypeX, WordField::TexCoordTypeY, WordField::TexCoordTypeZ,
                                       WordField::TexCoordTypeW};
constexpr WordField kTexOffset[] = {WordField::TexOffsetX, WordField::TexOffsetY, WordField::TexOffsetZ};

}  // namespace

void SCCodeGeneratorClassic::StartFetchWord() {
  MakeRoomForFetch();
  fetchPending_ = true;
  pendingFetchWord_ = {};
  fields_.Set(pendingFetchWord_, WordField::FetchFiller, grouped::kFetchFiller);
}

void SCCodeGeneratorClassic::CommitFetchWord() {
  clauseKind = ClauseKind::Fetch;
  CloseGroup();
}

u32 SCCodeGeneratorClassic::NeedGradients(const SCInst& inst) const {
  constexpr u32 kSetGradients = 2;
  if (!inst.Has(OpTrait::ExplicitGradients)) return 0;
  const SCInst* const previous = inst.Prev();
  if (lastClauseInst_ < 0 || !previous || previous->IsMarker() || previous->Opcode() != inst.Opcode()) {
    return kSetGradients;
  }
  for (u32 k : {2u, 3u}) {
    if (previous->GetSrcDef(k) != inst.GetSrcDef(k)) return kSetGradients;
  }
  const SCSamplerState* const record = inst.Image().samplerState;
  const SCSamplerState* const previousRecord = previous->Image().samplerState;
  if (previousRecord && previous->Image().resource != inst.Image().resource) return kSetGradients;
  if (!record || (previousRecord && previousRecord->sampler == record->sampler)) return 0;
  return kSetGradients;
}

namespace {

// A texture instruction names a view by its slot in its image record, a buffer instruction in its buffer record.
bool ReadsViewAtSlot(const SCInst& inst) {
  if (inst.Has(OpTrait::TexResource)) return inst.Image().isUav;
  return inst.Has(OpTrait::BufResource) && inst.Buffer().isUav;
}

}  // namespace

u32 SCCodeGeneratorClassic::UsedResourceBit(const SCInst& inst) const {
  constexpr u32 kNoResourceBit = 31;  // The mask has 32 bits: a resource number sets the bit of its remainder.
  if (inst.Has(OpTrait::ViewLoad) || inst.Has(OpTrait::UavWrite) || inst.Has(OpTrait::ReadWriteLoad)) {
    // A view access sets the bit of its coordinate mode, which only an image record holds.
    if (!inst.Has(OpTrait::TexResource)) compiler_.Fail(SCError::Internal, "a view access without a coordinate mode");
    return (inst.Image().unnormalized & 0xFFFF) % 32;
  }
  if (!inst.Has(OpTrait::TexResource) && !inst.Has(OpTrait::BufResource)) return kNoResourceBit;
  if (!ReadsViewAtSlot(inst)) return kNoResourceBit;
  const i32 index = inst.Has(OpTrait::TexResource) ? inst.Image().resource : inst.Buffer().resource;
  return u32(index) % 32;
}

void SCCodeGeneratorClassic::SetTextureResource(const SCInst& inst) {
  const SCSamplerState* const record = inst.Image().samplerState;
  if (!record) return;  // resource 0, sampler 0
  if (inst.Image().resource < 0) compiler_.Fail(SCError::Unsupported, "a texture fetch from an indexed resource");
  u32 resource = u32(inst.Image().resource);
  // A query of a view's size or samples reads the view's descriptor at its slot, where a texture's reads the texture.
  if (inst.Is(IrOp::ResInfo, IrOp::ResInfoIndexed, IrOp::SampleInfo, IrOp::SampleInfoIndexed) &&
      ReadsViewAtSlot(inst)) {
    stats_.usedResourceMask |= 1u << UsedResourceBit(inst);
    resource = ResourceSlotOf(inst);
  }
  if (!fields_.Fits(WordField::TexResourceId, resource)) {
    compiler_.Fail(SCError::Unsupported, "a fetch from a resource past the fetch word's resource numbers");
  }
  fields_.Set(pendingFetchWord_, WordField::TexResourceId, resource);
  fields_.Set(pendingFetchWord_, WordField::TexSamplerId, record->sampler);
  MarkResourceUsed(resource);
}

void SCCodeGeneratorClassic::SetCoordinateTypes(const SCInst& inst, bool allUnnormalised) {
  const bool unnormalized = allUnnormalised || inst.Image().unnormalized == kUnnormalized;
  for (u32 c = 0; c < kNumChannels; ++c) {
    const bool array = c == 2 && IsArrayDimension(inst.GetResourceDimension());
    fields_.Set(pendingFetchWord_, kTexCoordType[c], !unnormalized && !array);
  }
}

// A fetch reads a register as the ALU that wrote it names it, and a shared register, relatively, at its number.
i32 SCCodeGeneratorClassic::FetchSourceRegisterOf(const SCInst& def) {
  return def.IsFlaggedTypeDst() ? AluRegisterOf(def) : def.Dst().regNum;
}

// A word before the main one that reads operand `operand`: a gradient, the texel offsets or the cube-array index.
void SCCodeGeneratorClassic::BuildAuxiliaryFetch(const SCInst& inst, u32 operand, std::optional<u32> code,
                                                 bool wholeQuad) {
  StartFetchWord();
  if (code) fields_.Set(pendingFetchWord_, WordField::FetchInst, *code);
  fields_.Set(pendingFetchWord_, WordField::TexWholeQuad, wholeQuad);
  SetTextureResource(inst);
  for (WordField select : kTexDstSel) fields_.Set(pendingFetchWord_, select, u32(ChannelSelect::Masked));
  const SCInst* const def = inst.GetSrcDef(operand);
  const i32 reg = def && (def->IsFlaggedTypeDst() || def->IsSharedRegDst()) ? FetchSourceRegisterOf(*def) : 0;
  NoteRegister(reg);
  fields_.Set(pendingFetchWord_, WordField::TexSrcReg, u32(reg));
  fields_.Set(pendingFetchWord_, WordField::TexSrcRel, def && IndexOperandOf(inst, operand, def).indexed);
  for (u32 c = 0; c < kNumChannels; ++c)
    fields_.Set(pendingFetchWord_, kTexSrcSel[c], SourceSelectorOf(inst, operand, c));
}

void SCCodeGeneratorClassic::BuildGradientFetch(const SCInst& inst, u32 operand) {
  const IrOp op = operand == 2 ? IrOp::Op117 : IrOp::Op118;
  BuildAuxiliaryFetch(inst, operand, HwOpcodeOf(op), compiler_.IsOptionEnabled(Option::SetGradientsWholeQuad));
  SetCoordinateTypes(inst, false);
}

// The word carries no code of its own: its code field stays 0, which the offset samples read as the offsets word.
void SCCodeGeneratorClassic::BuildOffsetFetch(const SCInst& inst, u32 operand) {
  static_assert(u32(grouped::FetchCode::TextureOffsets) == 0);
  BuildAuxiliaryFetch(inst, operand, std::nullopt, anyBlockFlag_);
  SetCoordinateTypes(inst, false);
}

void SCCodeGeneratorClassic::BuildCubeIndexFetch(const SCInst& inst, u32 operand) {
  BuildAuxiliaryFetch(inst, operand, u32(grouped::FetchCode::CubeIndex), anyBlockFlag_);
  SetCoordinateTypes(inst, true);
}

void SCCodeGeneratorClassic::AdjustTextureSwizzle(SCInst& inst) {
  const IrOp op = inst.Opcode();
  Swizzle adjust = Swizzle::Identity();
  // The workaround swizzles the fetches of the resources that the stage flags for it, a set that nothing here keeps.
  if (compiler_.IsOptionEnabled(Option::Fetch4Workaround) && inst.Has(OpTrait::TexResource) &&
      !inst.Has(OpTrait::QuadDerivative) && op != IrOp::Gather && op != IrOp::GatherExtra) {
    compiler_.Fail(SCError::Unsupported, "the four-texel fetch workaround needs the stage's resource flags");
  }
  if (IsGather(op)) {
    adjust = compiler_.ClassicTarget().GetTextureSwizzle(pendingFetchWord_,
                                                         compiler_.IsOptionEnabled(Option::Fetch4UseDx9Rule));
  }
  if (ReturnsOneCompare(op) && !compiler_.IsOptionEnabled(Option::SampleCompareFullMask)) adjust = kXXXX;
  inst.Image().resultSwizzle = ComposeSwizzle(adjust, inst.Image().resultSwizzle);
}

void SCCodeGeneratorClassic::SelectTextureFetch(SCInst& inst) {
  const IrOp op = inst.Opcode();
  // The samples at an explicit level mark the stage's texture flag.
  if (InOpcodeGroupD(inst)) stats_.textureFlag = true;
  if (NeedGradients(inst) > 0) {
    BuildGradientFetch(inst, 2);
    CommitFetchWord();
    BuildGradientFetch(inst, 3);
    CommitFetchWord();
  }
  if (TakesOffsetsWord(op)) {
    BuildOffsetFetch(inst, OffsetsOperandOf(inst));
    CommitFetchWord();
  }
  if (IsCubeArrayFetch(op)) {
    BuildCubeIndexFetch(inst, SourceCountOf(inst));
    CommitFetchWord();
  }

  StartFetchWord();
  // An access whose resource an index chooses reaches here only with that index known to be 0 (EmitInst): it is the
  // access that names its resource.
  const IrOp direct = GetStaticIndexOpcode(inst.Opcode());
  fields_.Set(pendingFetchWord_, WordField::FetchInst, HwOpcodeOf(direct == IrOp::None ? inst.Opcode() : direct));
  if (inst.Has(InstFlag::Collected)) noPixelStageFlag_ = true;
  fields_.Set(pendingFetchWord_, WordField::TexWholeQuad, anyBlockFlag_);
  SetTextureResource(inst);

  std::array<u32, 3> offsets{};
  if (const SCSamplerState* record = inst.Image().samplerState) {
    for (u32 c = 0; c < offsets.size(); ++c) offsets[c] = record->texelOffsets[c];
  }
  // A gather under the rule of the older interface reads its four texels one texel on.
  if (IsGather(op) && compiler_.IsOptionEnabled(Option::Fetch4UseDx9Rule)) offsets = {1, 1, 1};
  const ResourceDimension dimension = inst.GetResourceDimension();
  if (IsArrayDimension(dimension) || IsFlatDimension(dimension)) offsets[2] = 0;
  for (u32 c = 0; c < offsets.size(); ++c) fields_.Set(pendingFetchWord_, kTexOffset[c], offsets[c]);

  // The coordinates' register: through partial writes back to the one that wrote a channel the fetch reads.
  ChannelSet used;
  for (u32 c = 0; c < kNumChannels; ++c) {
    if (const u32 select = inst.GetSwizzle(1)[c]; select < kNumChannels) used.Set(select);
  }
  const SCInst* coordinates = inst.GetSrcDef(1);
  while (coordinates && coordinates->HasExtraSrc() && (coordinates->WrittenChannels() & used).Empty()) {
    coordinates = coordinates->GetExtraSrcDef();
  }
  if (!coordinates || !(coordinates->IsFlaggedTypeDst() || coordinates->IsSharedRegDst())) {
    compiler_.Fail(SCError::Unsupported, "a texture fetch whose coordinates are in no register");
  }
  const i32 source = FetchSourceRegisterOf(*coordinates);
  NoteRegister(source);
  fields_.Set(pendingFetchWord_, WordField::TexSrcReg, u32(source));
  fields_.Set(pendingFetchWord_, WordField::TexSrcRel, IndexOperandOf(inst, 1, coordinates).indexed);
  for (u32 c = 0; c < kNumChannels; ++c) fields_.Set(pendingFetchWord_, kTexSrcSel[c], SourceSelectorOf(inst, 1, c));
  if (inst.Is(IrOp::FragmentMaskLoad, IrOp::FragmentMaskLoadIndexed)) {
    fields_.Set(pendingFetchWord_, WordField::TexSrcSelW, u32(ChannelSelect::Zero));
  }
  // A one- or two-dimensional fetch has no third coordinate.
  if (IsFlatDimension(dimension) && inst.Has(OpTrait::TexResource) && !inst.Has(OpTrait::QuadDerivative) &&
      !KeepsThirdCoordinate(op)) {
    fields_.Set(pendingFetchWord_, WordField::TexSrcSelZ, u32(ChannelSelect::Zero));
  }

  const i32 dest = DestRegisterOf(inst);
  if (dest < 0) compiler_.Fail(SCError::Internal, "a texture fetch without a destination register");
  fields_.Set(pendingFetchWord_, WordField::TexDstReg, u32(dest));
  fields_.Set(pendingFetchWord_, WordField::TexDstRel, IndexOperandOf(inst, 0).indexed);
  AdjustTextureSwizzle(inst);
  for (u32 c = 0; c < kNumChannels; ++c) fields_.Set(pendingFetchWord_, kTexDstSel[c], ChannelSelectOf(inst, c));
  SetCoordinateTypes(inst, false);
  clauseKind = ClauseKind::Fetch;
}

}  // namespace qor::sc
