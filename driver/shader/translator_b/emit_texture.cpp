// Texel loads, samples and gathers.
//
// An access takes one of four forms. Plain: resource and sampler are ids in the instruction token. Bound: the ids are
// root-signature slots, and two more sources tell the registers within those ranges. Static: as bound, but the two
// sources are registers set up beforehand. Dynamic: no ids, and the two sources are the computed register numbers.
#include <optional>

#include "common/one_of.h"
#include "driver/shader/translator_b/emitters.h"

namespace qor::translator {
namespace {

namespace texture = il::texture;

// What operands an opcode has. They come in the order: destination, status, address, offset, resource, sampler,
// values, clamp.
enum Trait : u32 {
  kStatus = 0x01,
  kOffsetOperand = 0x02,
  kNoSampler = 0x04,
  kReference = 0x08,    // the value is what a comparison is made with
  kSampleIndex = 0x10,  // the value is a sample index
  kClamp = 0x20,
  kGather = 0x40,
};

struct TextureForm {
  DxbcOp dxbc;
  IlOp opcode;
  u32 offsetAxes;  // how many immediate texel offsets count
  u32 traits = 0;

  bool Has(Trait trait) const { return (traits & trait) != 0; }
};

constexpr TextureForm kForms[] = {
    {DxbcOp::Sample, IlOp::Sample, 3},
    {DxbcOp::SampleL, IlOp::SampleL, 3},
    {DxbcOp::SampleB, IlOp::SampleB, 3},
    {DxbcOp::SampleD, IlOp::SampleD, 3},
    {DxbcOp::SampleC, IlOp::SampleC, 3, kReference},
    {DxbcOp::SampleCLz, IlOp::SampleCLz, 3, kReference},
    {DxbcOp::Lod, IlOp::Lod, 0},
    {DxbcOp::Ld, IlOp::Ld, 3, kNoSampler},
    {DxbcOp::LdMs, IlOp::Ld, 2, kNoSampler | kSampleIndex},
    {DxbcOp::Gather4, IlOp::Gather4, 3, kGather},
    {DxbcOp::Gather4C, IlOp::Gather4C, 2, kGather | kReference},
    {DxbcOp::Gather4Po, IlOp::Gather4Po, 0, kGather | kOffsetOperand},
    {DxbcOp::Gather4PoC, IlOp::Gather4PoC, 0, kGather | kOffsetOperand | kReference},
    {DxbcOp::SampleClS, IlOp::Sample, 3, kStatus | kClamp},
    {DxbcOp::SampleLS, IlOp::SampleL, 3, kStatus},
    {DxbcOp::SampleBClS, IlOp::SampleB, 3, kStatus | kClamp},
    {DxbcOp::SampleDClS, IlOp::SampleD, 3, kStatus | kClamp},
    {DxbcOp::SampleCClS, IlOp::SampleC, 3, kStatus | kClamp | kReference},
    {DxbcOp::SampleCLzS, IlOp::SampleCLz, 3, kStatus | kReference},
    {DxbcOp::LdS, IlOp::Ld, 3, kStatus | kNoSampler},
    {DxbcOp::LdMsS, IlOp::Ld, 2, kStatus | kNoSampler | kSampleIndex},
    {DxbcOp::Gather4S, IlOp::Gather4, 3, kStatus | kGather},
    {DxbcOp::Gather4CS, IlOp::Gather4C, 2, kStatus | kGather | kReference},
    {DxbcOp::Gather4PoS, IlOp::Gather4Po, 0, kStatus | kGather | kOffsetOperand},
    {DxbcOp::Gather4PoCS, IlOp::Gather4PoC, 0, kStatus | kGather | kOffsetOperand | kReference},
};

// A null status or clamp counts as absent.
struct TextureOperands {
  const DxbcOperand* status;
  const DxbcOperand* address;
  const DxbcOperand* offset;
  const DxbcOperand* resource;
  const DxbcOperand* sampler;
  std::span<const DxbcOperand> values;
  const DxbcOperand* clamp;
};

TextureOperands SortOperands(const DxbcInst& inst, const TextureForm& form) {
  const DxbcOperand* next = &inst[1];
  const auto take = [&](bool present) { return present ? next++ : nullptr; };
  const auto unlessNull = [](const DxbcOperand* operand) { return operand && operand->IsNull() ? nullptr : operand; };
  const DxbcOperand* valuesEnd = inst.operands.data() + inst.operandCount - (form.Has(kClamp) ? 1 : 0);
  return {.status = unlessNull(take(form.Has(kStatus))),
          .address = take(true),
          .offset = take(form.Has(kOffsetOperand)),
          .resource = take(true),
          .sampler = take(!form.Has(kNoSampler)),
          .values = {next, valuesEnd},
          .clamp = unlessNull(form.Has(kClamp) ? valuesEnd : nullptr)};
}

// How an access names its resource and its sampler.
struct TextureBinding {
  u32 resourceId = 0;
  u32 samplerId = 0;
  bool plain = false;
  u32 flags = 0;
  il::Dimension dimension = il::Dimension::Undefined;
  IlSrcOperand resource, sampler;
};

IlRegister EmitStaticSamplerResource(DxbcConversionContext& context, const DxbcOperand& resource, u32 id) {
  const u32 position = ElementIndexPosition(context);
  const DxbcIndex& element = resource.index[position];
  IlRegister idAndElement;
  // An operand without that index takes the computed form, with an element of 0.
  if (element.relative || resource.dimensions <= position) {
    const IlSrcOperand index = MakeElementIndexOperand(context, resource);
    const IlRegister literal = context.DefineLiteral({id});
    idAndElement = context.NewTemp();
    context.Write(IlOp::Mov, idAndElement.Masked(kMaskX), {literal});
    context.Write(IlOp::Mov, idAndElement.Masked(kMaskY), {index});
  } else {
    idAndElement = context.DefineLiteral({id, element.immediate});
  }
  const IlRegister bound = MakeRegister(RegType::StaticResource, id);
  context.Write(IlInst(IlOp::BindStaticResource, bound, {idAndElement})
                    .Control(il::static_resource::kNonUniform(resource.nonUniform)));
  return bound;
}

// The accesses that name the dimension that the instruction gives, not their declaration's, when an index chooses the
// resource among bindings: plain loads, and the samples that take neither a reference, a level nor gradients.
bool NamesDimensionOfInstruction(DxbcOp opcode) {
  using enum DxbcOp;
  return IsOneOf(opcode, Ld, LdS, Sample, Lod, Gather4, Gather4S, SampleClS);
}

TextureBinding Bind(DxbcConversionContext& context, const DxbcInst& inst, const TextureForm& form,
                    const DxbcOperand& resource, const DxbcOperand* sampler) {
  // A gather also takes an immediate for its sampler: it names sampler 0 and picks no channel.
  const bool immediateSampler = sampler && form.Has(kGather) && sampler->type == OperandType::Immediate32;
  if (resource.type != OperandType::Resource ||
      (sampler && sampler->type != OperandType::Sampler && !immediateSampler)) {
    context.RefuseFault("its resource or sampler operand is of another class");
  }
  const bool computedResource = resource.index[0].relative != nullptr;
  const Binding* const samplerBinding = sampler ? context.FindBinding(*sampler) : nullptr;
  const bool staticSampler = samplerBinding && samplerBinding->IsStaticSampler();
  // Without bindings to name, a computed resource or sampler leaves only the instruction to tell the dimension. The
  // accesses that have no form of their own for that are set up for a static sampler instead, which no table holds.
  const bool dynamic = !context.AllowsExtendedShaderModel() &&
                       (computedResource || (sampler && sampler->index[0].relative)) &&
                       (!staticSampler || NamesDimensionOfInstruction(inst.opcode));
  const bool dimensionOfInstruction = dynamic || (computedResource && NamesDimensionOfInstruction(inst.opcode));
  TextureBinding binding;
  binding.dimension =
      dimensionOfInstruction ? context.DimensionCode(inst.dimension) : context.BindingOf(resource).dimension;

  if (dynamic) {
    binding.resource = MaterializeIndex(context, resource.index[0]);
    binding.sampler = MaterializeIndex(context, sampler ? sampler->index[0] : DxbcIndex{});
    return binding;
  }

  // A multisampled load names its resource by the register's own part of the index also when an index chooses it,
  // and so does a static sampler's set-up where the model has no ranges.
  if (staticSampler && computedResource && !context.AllowsExtendedShaderModel()) {
    binding.resourceId = resource.Register();
  } else if (sampler || !computedResource || form.Has(kSampleIndex)) {
    binding.resourceId = GetBindingId(context, resource);
  }
  if (sampler) binding.samplerId = immediateSampler ? sampler->Register() : GetBindingId(context, *sampler);
  if (staticSampler) {
    binding.flags = texture::kStaticSampler(true);
    binding.resource = EmitStaticSamplerResource(context, resource, binding.resourceId);
    binding.sampler = MakeRegister(RegType::StaticSampler, binding.samplerId);
  } else if (context.AllowsExtendedShaderModel()) {
    binding.flags =
        texture::kResourceNonUniform(resource.nonUniform) | texture::kSamplerNonUniform(sampler && sampler->nonUniform);
    binding.resource = MakeElementIndexOperand(context, resource);
    // A load names its resource in the place of the sampler too, with an index of its own.
    binding.sampler = MakeElementIndexOperand(context, sampler ? *sampler : resource);
  } else {
    // A plain load still says whether its resource is the same in every lane; a plain sample does not.
    binding.plain = true;
    binding.flags = texture::kResourceNonUniform(!sampler && resource.nonUniform);
  }
  return binding;
}

// A sample index or a clamp of the level of detail travels in the address's w. The moves of a sample index are
// precise in the channels they write, those of a clamp in all four; the packed address of a sample index is read
// through an explicit identity selection, that of a clamp without one.
IlSrcOperand TranslateAddress(DxbcConversionContext& context, const DxbcInst& inst, const DxbcOperand& address,
                              const DxbcOperand* extra, bool extraIsSampleIndex) {
  constexpr u32 kMaskXyz = kMaskX | kMaskY | kMaskZ;
  const IlSrcOperand coordinates = TranslateSrcOperand(context, address);
  if (!extra) return coordinates;
  const IlSrcOperand w = TranslateSrcOperand(context, *extra);
  const IlRegister packed = context.NewTemp();
  const auto precise = [&](u32 written) { return inst.PreciseIn(extraIsSampleIndex ? written : kMaskAll); };
  context.Write(IlOp::Mov, packed.Masked(kMaskXyz), {coordinates}, precise(kMaskXyz));
  context.Write(IlOp::Mov, packed.Masked(kMaskW), {w}, precise(kMaskW));
  if (extraIsSampleIndex) return IlSrcOperand(packed).Swizzled(Select::X, Select::Y, Select::Z, Select::W);
  return packed;
}

void AddControls(IlInst& record, const DxbcInst& inst, const TextureForm& form, const TextureOperands& operands,
                 const TextureBinding& binding) {
  u32 offsets = 0;
  for (u32 axis = 0; axis < form.offsetAxes; ++axis) offsets |= texture::OffsetOf(axis)(2 * inst.texelOffsets[axis]);
  const bool longSamplerId = binding.samplerId > texture::kSampler.Max();

  record.Control(texture::kResource(binding.resourceId) | texture::kSampler(binding.samplerId) |
                 texture::kBound(!binding.plain) | texture::kHasOffsets(offsets != 0));
  record.Flags(binding.flags | texture::kWantsStatus(operands.status != nullptr) |
               texture::kLodClampInW(operands.clamp != nullptr) | texture::kHasSamplerNumber(longSamplerId));
  if (form.Has(kGather) && operands.sampler->type != OperandType::Immediate32)
    record.Flags(texture::kGatherChannel(operands.sampler->swizzle[0]));
  if (!binding.plain) record.Word(ToUnderlying(binding.dimension));
  if (offsets != 0) record.Word(offsets);
  if (longSamplerId) record.Word(binding.samplerId);
}

}  // namespace

void EmitAccessStatus(DxbcConversionContext& context, const DxbcInst& inst, const DxbcOperand& status) {
  if (!status.IsNull()) context.Write(IlOp::AccessStatus, TranslateDstOperand(context, status), {}, inst.preciseMask);
}

void EmitTextureAccess(DxbcConversionContext& context, const DxbcInst& inst) {
  const TextureForm& form = *std::ranges::find(kForms, inst.opcode, &TextureForm::dxbc);
  const TextureOperands operands = SortOperands(inst, form);
  const IlDstOperand destination = TranslateDstOperand(context, inst[0]);
  // The status is translated with the destination: what its index needs comes before the access.
  const std::optional<IlDstOperand> status =
      operands.status ? std::optional(TranslateDstOperand(context, *operands.status)) : std::nullopt;
  const bool hasSampleIndex = form.Has(kSampleIndex);
  const IlSrcOperand address = TranslateAddress(context, inst, *operands.address,
                                                hasSampleIndex ? &operands.values[0] : operands.clamp, hasSampleIndex);
  // The offset and the values, widened where they are halves, come before the set-up of the resource.
  const IlSrcOperand offset = operands.offset ? TranslateSrcOperand(context, *operands.offset) : IlSrcOperand{};
  std::array<IlSrcOperand, DxbcInst::kMaxOperands> values;
  const std::span<const DxbcOperand> valueOperands = operands.values.subspan(hasSampleIndex ? 1 : 0);
  for (size_t i = 0; i < valueOperands.size(); ++i) values[i] = TranslateSrcOperand(context, valueOperands[i]);
  // A comparison gives one value, so there is nothing to swizzle. The temporary that takes the texels comes before
  // those of the resource's set-up.
  const bool direct = form.Has(kReference) && !form.Has(kGather);
  const IlDstOperand texels = direct ? destination : IlDstOperand(context.NewTemp());
  const TextureBinding binding = Bind(context, inst, form, *operands.resource, operands.sampler);
  // The address of a cube array leaves no channel free for a clamp.
  if (operands.clamp && binding.dimension == il::Dimension::CubeArray) {
    return context.RefuseFault("a clamp of the level of detail on a cube array, which is not supported");
  }

  IlInst record(form.opcode);
  AddControls(record, inst, form, operands, binding);
  record.Precise(direct ? inst.preciseMask : inst.PreciseIn(kMaskAll)).Dst(texels).Src(address);
  for (const IlSrcOperand& value : std::span(values).first(valueOperands.size())) record.Src(value);
  if (operands.offset) record.Src(offset);
  if (!binding.plain) record.Src(binding.resource).Src(binding.sampler);
  context.Write(record);

  if (status) context.Write(IlOp::AccessStatus, *status, {}, inst.preciseMask);
  if (direct) return;
  context.Write(IlOp::Mov, destination, {IlSrcOperand(texels.reg).Swizzled(operands.resource->swizzle)},
                inst.preciseMask);
}

}  // namespace qor::translator
