// How an instruction names its resource, and what all accesses to resources have in common.
#include "compiler/il/resources/binding.h"

#include "common/word_reader.h"
#include "compiler/il/resources/translators.h"

namespace qor::sc {

namespace texture = il::texture;

u32 NewUavRecord(SCShaderUnit& unit) {
  const u32 number = std::max(unit.uavs.size(), kBoundViewRecord + 1);
  unit.uavs.At(number) = {};
  return number;
}

SCResourceSlotRecord GetSlotRecord(const SCShaderUnit& unit, u32 resource) {
  return resource < SCTarget::kNumResourceSlots ? unit.resourceSlots[resource] : SCResourceSlotRecord();
}

SCIlImageControls::SCIlImageControls(const il::Instruction& inst) {
  const il::InstToken token = inst.token;
  const il::ControlForm form = il::GetInfo(inst.Op()).form;
  const bool isTexture = form == il::ControlForm::Texture, isOld = form == il::ControlForm::Plain;
  isBound = !isOld && token.Has(form == il::ControlForm::SampleQuery ? il::query::kSampleBound : texture::kBound);

  WordReader words(inst.controls);
  const auto wordIf = [&](bool isPresent, u32 otherwise = 0) { return isPresent ? words.Next() : otherwise; };
  flags = wordIf(token.Has(il::InstToken::kHasFlags));
  secondFlags = wordIf(token.Has(il::InstToken::kHasSecondFlags));
  dimension = ResourceDimension(wordIf(isBound && inst.Op() != il::Opcode::BufInfo));
  offsets = wordIf(isTexture && token.Has(texture::kHasOffsets));
  resource = wordIf(!isOld && Has(texture::kHasResourceNumber), token.Get(texture::kResource));
  sampler = wordIf(isTexture && Has(texture::kHasSamplerNumber), isOld ? resource : token.Get(texture::kSampler));
  // The older interfaces' translator names a gather's channel, a status and a clamp in the second flags word, at the
  // bits that the flags word gives them.
  if (isTexture) {
    flags |=
        secondFlags & (texture::kGatherChannel.Mask() | texture::kWantsStatus.Mask() | texture::kLodClampInW.Mask());
  }
}

// An index is in x; the address of a descriptor goes on in y. The earlier generations choose the resource and the
// sampler through the index registers, which the instruction then reads.
void SetResourceIndexSrcs(SCIlTranslationContext& context, SCInst* inst, const SCIlSource& resource,
                          const SCIlSource& sampler) {
  constexpr u32 kResourceIndexRegister = 0, kSamplerIndexRegister = 1;
  const auto bind = [&](i32 k, const SCIlSource& index, u32 indexRegister) {
    if (k < 0) return;
    const SCIlSource value = WithoutModifiers(context, index);
    const IndexRegisterWrite write = WriteIndexRegister(context.compiler, value.Channel(kX), indexRegister);
    if (!write.indexLoad) return value.Swizzled({kX, kY, kY, kY}).BindTo(inst, u32(k));
    if (write.addressLoad) context.Append(write.addressLoad);
    context.Append(write.indexLoad);
    SCIlSource(write.indexLoad->GetDstSymbol(), kXXXX).BindTo(inst, u32(k));
  };
  bind(inst->GetResourceSrcIndex(), resource, kResourceIndexRegister);
  bind(inst->GetSamplerSrcIndex(), sampler, kSamplerIndexRegister);
}

void SetDescriptorFlags(SCInst* inst, const SCIlImageControls& controls) {
  inst->Set(InstFlag::DescriptorInOperand, controls.Has(texture::kOwnDescriptor));
  inst->Set(InstFlag::DescriptorFromDef, controls.Has(texture::kStaticSampler));
  inst->Set(InstFlag::NonUniformResource, controls.Has(texture::kResourceNonUniform));
  inst->Set(InstFlag::NonUniformSampler, controls.Has(texture::kSamplerNonUniform));
}

void ReadBackStatus(SCIlTranslationContext& context, const SCInst* access) {
  if (!access->Block() || access->WrittenChannels().Empty()) return;
  const SCIlSource result(access->GetDstSymbol(), Swizzle::Replicate(access->WrittenChannels().Last()));
  SCInst* const status = context.Emit(IrOp::SecondaryResult, context.Symbol(RegType::AccessStatus), {result});
  status->SecondaryResult().isIntegerIndex = true;
}

void TranslateUndeclaredResource(SCIlTranslationContext& context) { EmitMoveToIlDst(context, FloatLiteral(0)); }

}  // namespace qor::sc
