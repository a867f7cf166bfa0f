// Texel loads, samples, gathers and resource queries. The resource and sampler are named in the instruction token;
// a resource's swizzle is applied afterwards, by a move from a temporary.
#include "common/il/controls.h"
#include "driver/shader/translator_a/dxbc_to_il.h"

namespace qor::translator_a {
namespace {

using Token = il::OperandToken;
namespace texture = il::texture;
namespace query = il::query;

// The group settles which operands TranslateSampleOp reads and in what order. A load has no
// sampler, a multisample load has the sample index after the resource, SampleWithOperand has one
// more value after the sampler, and GatherWithOffsets has an offset operand between address and
// resource.
enum class Group : u8 { Load, LoadMultisample, Sample, SampleWithOperand, GatherWithOffsets };

// The defaults describe a plain sample: destination, address, resource, sampler. FormOf names just
// what differs from that. Its designated initializers must follow the order of the fields here.
struct SampleForm {
  Group group = Group::Sample;
  // A second destination, for the access status, follows the first one.
  bool feedback = false;
  // A lowest level of detail comes as the last operand.
  bool clamp = false;
  bool gather = false;
  bool compare = false;    // a reference value after the sampler
  bool gradients = false;  // a second gradient
  bool scalar = false;     // the result is one value, whatever the resource's swizzle
  // Sets a flag in the shader info and has no part in reading operands; the level or the gradients
  // are read because of the group and `gradients`.
  bool explicitLod = false;
};

// An opcode without a case gets the plain sample form, so a new opcode with further operands needs
// its own case, or its operands are read as the wrong ones.
SampleForm FormOf(DxbcOp opcode) {
  using enum DxbcOp;
  switch (opcode) {
    case Ld: return {.group = Group::Load};
    case LdS: return {.group = Group::Load, .feedback = true};
    case LdMs: return {.group = Group::LoadMultisample};
    case LdMsS: return {.group = Group::LoadMultisample, .feedback = true};
    case Gather4: return {.gather = true};
    case Gather4S: return {.feedback = true, .gather = true};
    case Gather4C: return {.gather = true, .compare = true};
    case Gather4CS: return {.feedback = true, .gather = true, .compare = true};
    case SampleClS: return {.feedback = true, .clamp = true};
    // The reference value of these is the extra operand of SampleWithOperand. `compare` stays
    // false because it would make the translator read one more operand; the gathers use it, as
    // their group has no extra operand.
    case SampleC:
    case SampleCLz: return {.group = Group::SampleWithOperand, .scalar = true};
    case SampleL: return {.group = Group::SampleWithOperand, .explicitLod = true};
    case SampleD: return {.group = Group::SampleWithOperand, .gradients = true, .explicitLod = true};
    case SampleB: return {.group = Group::SampleWithOperand};
    case SampleLS: return {.group = Group::SampleWithOperand, .feedback = true, .explicitLod = true};
    case SampleCLzS: return {.group = Group::SampleWithOperand, .feedback = true, .scalar = true};
    case SampleBClS: return {.group = Group::SampleWithOperand, .feedback = true, .clamp = true};
    // The longest operand list: destination 0, status 1, address 2, resource 3, sampler 4, x
    // gradient 5, y gradient 6, clamp 7.
    case SampleDClS:
      return {
          .group = Group::SampleWithOperand, .feedback = true, .clamp = true, .gradients = true, .explicitLod = true};
    case SampleCClS: return {.group = Group::SampleWithOperand, .feedback = true, .clamp = true, .scalar = true};
    case Gather4Po: return {.group = Group::GatherWithOffsets, .gather = true};
    case Gather4PoS: return {.group = Group::GatherWithOffsets, .feedback = true, .gather = true};
    case Gather4PoC: return {.group = Group::GatherWithOffsets, .gather = true, .compare = true};
    // Operands here are destination 0, status 1, address 2, offset 3, resource 4, sampler 5,
    // reference 6.
    case Gather4PoCS: return {.group = Group::GatherWithOffsets, .feedback = true, .gather = true, .compare = true};
    default: return {};
  }
}

// These bits share the second flags word with the component a gather selects, 0 to 3, which lies
// in the low bits below them.
constexpr u32 kExtraFeedback = 0x20;
constexpr u32 kExtraClamp = 0x40;
constexpr u32 kQueryFlagsUav = 0x10;

// The flags word of a question about a resource, or 0 for none.
u32 QueryFlags(bool isUav, bool nonUniform) { return (isUav ? kQueryFlagsUav : 0) | query::kNonUniform(nonUniform); }

// Samplers are tracked as bits of a mask, so a number is checked against this before it becomes a
// shift count.
constexpr u32 kSamplers = 16;

// The components of a size that resinfo's reciprocal form inverts: the sizes, not the mip count or array length.
std::span<const u32> SizeComponents(dxbc::Dimension dimension) {
  // The arrays are static because the returned span points into them after the function has
  // returned.
  static constexpr u32 kXyz[] = {2, 1, 0}, kXy[] = {1, 0}, kX[] = {0};
  using D = dxbc::Dimension;
  switch (dimension) {
    case D::Texture3D: return kXyz;
    case D::Texture2D:
    case D::Texture2DMs:
    case D::Cube:
    case D::Texture2DArray:
    case D::Texture2DMsArray:
    // Array length comes after the sizes and is left alone: a 256 by 128 array of 6 layers turns
    // (256, 128, 6, mips) into (1/256, 1/128, 6, mips).
    case D::CubeArray: return kXy;
    case D::Texture1D:
    case D::Texture1DArray: return kX;
    // An empty span makes the caller's loop emit no reciprocal at all.
    default: return {};
  }
}

}  // namespace

// Tokens go out in the order of the calls, so everything that emits code of its own (index loads,
// widening, packing the clamp) comes before the instruction's token. The move to the real
// destination, the patch record and the status follow it.
void DxbcToIlTranslator::TranslateSampleOp() {
  const SampleForm form = FormOf(inst_->opcode);
  const bool isLoad = form.group == Group::Load || form.group == Group::LoadMultisample;
  // `next` advances just for operands the form has, so the order of these reads is the operand
  // order of the instruction and can't be rearranged.
  u32 next = 0;
  Operand destination = Read(next++);
  // Read even if it turns out to be null, since it takes up an operand position either way.
  const std::optional<Operand> feedback = form.feedback ? std::optional(Read(next++)) : std::nullopt;
  Operand address = Read(next++);
  std::optional<Operand> offset, sampler, fourth, yGradient, clamp, reference, sampleIndex;
  if (form.group == Group::GatherWithOffsets) offset = Read(next++);
  Operand resource = Read(next++);
  if (form.group == Group::LoadMultisample) sampleIndex = Read(next++);
  if (!isLoad) sampler = Read(next++);
  // Depending on the opcode this is the level of detail, the bias, the reference value or the x
  // gradient.
  if (form.group == Group::SampleWithOperand) fourth = Read(next++);
  if (form.gradients) yGradient = Read(next++);
  if (form.compare) reference = Read(next++);
  if (form.clamp) clamp = Read(next++);

  // One computed register puts the whole instruction in the bound form, where resource and sampler
  // both come through index operands. For that reason both are materialized below, even if one has
  // a fixed number.
  const bool indexed = resource.IsIndexed() || (sampler && sampler->IsIndexed());
  // A resource named by its register is read also where a computed sampler leaves its number out of the token.
  const bool named = !resource.IsIndexed();
  // With t5 and a computed sampler the token gets resource 0, but the use of components is still
  // noted for t5.
  const u32 namedRegister = named ? resource.Number() : 0;
  if (indexed) {
    MaterializeRelativeIndex(resource, 0);
    if (sampler) MaterializeRelativeIndex(*sampler, 0);
  }
  const u32 t = indexed ? 0 : resource.Number(), s = indexed || !sampler ? 0 : sampler->Number();
  // Must come before the shader info is updated: namedRegister indexes an array there and s is a
  // shift count. A computed register passes as 0.
  if (namedRegister >= kResourceRegisters || s >= kSamplers) {
    return Refuse("t%u and s%u, where the registers are below %u and %u", namedRegister, s, kResourceRegisters,
                  kSamplers);
  }
  if (form.explicitLod) info_->flags.Set(ShaderInfoFlag::ExplicitLod);

  // Textures take and give 32-bit values: 16-bit coordinates are widened, and a 16-bit destination takes the result
  // narrowed.
  for (std::optional<Operand>* coordinate : {&fourth, &yGradient, &reference, &clamp}) {
    if (*coordinate && (*coordinate)->IsHalf()) *coordinate = ConvertedToTemp(**coordinate, IlOp::F16ToF32);
  }
  if (address.IsHalf()) address = ConvertedToTemp(address, IlOp::F16ToF32);
  // A scalar result has no components to rearrange, so the swizzle is ignored for it.
  const bool swizzles = !resource.HasIdentitySwizzle() && !form.scalar;
  const bool throughTemp = swizzles || options_.recordSampleSites || destination.IsHalf();
  // The temporary receives all four components unsaturated. Swizzle, saturation and narrowing are
  // then done by the move at the end.
  const u32 resultTemp = throughTemp ? FreshTemp() : 0;
  if (named) {
    // Notes which components of the resource are used, not which ones of the destination. Writing
    // xy through the swizzle zwxy sets bits 2 and 3, so 0xC is added.
    for (const u32 c : SetBits(WrittenMask(destination))) {
      info_->resourceComponents[namedRegister] |= 1u << (resource.selects ? resource.swizzle[c] : c);
    }
  }
  // An indexed sampler is counted as s0.
  if (!isLoad) info_->samplerMask |= 1u << s;

  u32 extra = form.feedback ? kExtraFeedback : 0;
  // The component to gather is given by the sampler operand's selection. For x this adds 0, so
  // without feedback or clamp the second flags word is left out.
  if (form.gather && sampler->selects) extra |= sampler->swizzle[0];
  // The clamp has no operand of its own in the IL instruction: it travels in the address's w. The
  // address is therefore rebuilt in a temporary, xyz first and then w. A null clamp leaves the
  // address and the flags as they are.
  if (clamp && !clamp->IsNull()) {
    extra |= kExtraClamp;
    const u32 packed = FreshTemp();
    EmitPreciseAny();
    Emit(IlOp::Mov);
    EmitTempDst(packed, WriteMaskOf(il::kMaskX | il::kMaskY | il::kMaskZ));
    EmitSrc(address);
    EmitPreciseAny();
    Emit(IlOp::Mov);
    EmitTempDst(packed, WriteMaskOf(il::kMaskW));
    EmitSrc(*clamp);
    address = TempOperand(packed, 0xF);
  }
  // The indices that may differ from lane to lane.
  const u32 varying = texture::kResourceNonUniform(resource.IsIndexed() && resource.nonUniform) |
                      texture::kSamplerNonUniform(sampler && sampler->IsIndexed() && sampler->nonUniform);
  // The bound form has two index operands. A load has no sampler to fill the second, so a literal
  // zero goes there.
  const u32 zero = isLoad && indexed ? DeclareLiteral(0) : 0;
  u32 instStart = Position();
  // Emitting operands can insert loads from the debug array; the difference from this count tells
  // how many were added.
  const u32 loadsBefore = debugIndexLoads_;
  const auto emitDestination = [&] {
    if (throughTemp) return EmitTempDst(resultTemp);
    EmitDst(destination, saturate_);
  };
  const auto emitIndices = [&] {
    if (!indexed) return;
    EmitIndexTempSrc(resource, 0);
    if (sampler) return EmitIndexTempSrc(*sampler, 0);
    EmitLiteralSrc(zero);
  };
  // The optional words follow the token in a fixed order: flags, second flags, dimension, offsets.
  // Bits in the token announce them, so each bit and its word must be emitted under the same
  // condition.
  const auto emitToken = [&](IlOp opcode, u32 resourceNumber, bool offsets) {
    EmitPrecise();
    Emit(u32(opcode) | texture::kResource(resourceNumber) | texture::kSampler(s) | texture::kBound(indexed) |
         texture::kHasOffsets(offsets) | il::InstToken::kHasFlags(varying != 0) |
         il::InstToken::kHasSecondFlags(extra != 0));
    if (varying != 0) Emit(varying);
    if (extra != 0) Emit(extra);
    if (indexed) Emit(MapResourceDimension(sampleDimension_));
    if (offsets) Emit(offsetWord_);
  };

  u32 destinationStart = 0;
  if (isLoad) {
    // A plain load takes the temporary that a multisample load packs its address into as well, unused, so that both
    // number the temporaries after them alike.
    if (!sampleIndex) FreshTemp();
    const std::optional<u32> loadAddress =
        sampleIndex ? std::optional(TranslateMultisampleAddress(address, *sampleIndex, destination, resource, zero))
                    : std::nullopt;
    // The address helper can emit a good deal of code; after a failure nothing more is added.
    if (!Ok()) return;
    // With the flag set, the load itself is dropped, and with it the move, the site record and the
    // status below. Clearing the flag limits this to one load.
    if (replaceFirstMsaaLoad_) {
      replaceFirstMsaaLoad_ = false;
      return;
    }
    emitToken(*opcodes_.GetIlOpcode(inst_->opcode), t, hasOffsets_);
    // Taken after the token and its optional words, so it marks the destination operand itself.
    destinationStart = Position();
    emitDestination();
    loadAddress ? EmitTempSrc(*loadAddress) : EmitSrc(address);
    emitIndices();
  } else {
    // These gathers take their offsets from a register, so the constant offset word is held back.
    emitToken(*opcodes_.GetIlOpcode(inst_->opcode), t, hasOffsets_ && form.group != Group::GatherWithOffsets);
    destinationStart = Position();
    emitDestination();
    EmitSrc(address);
    if (fourth) EmitSrc(*fourth);
    if (yGradient) EmitSrc(*yGradient);
    if (reference) EmitSrc(*reference);
    // Although it was read before the resource, the offset goes out after the reference value.
    if (offset) EmitSrc(*offset);
    emitIndices();
  }
  // The end is taken after any inserted loads and needs no correction, unlike the two starts,
  // which were noted earlier.
  const u32 instEnd = Position();
  // Loads of indexing temporaries from the debug array go before the instruction, which they move.
  const u32 moved = (debugIndexLoads_ - loadsBefore) * kDebugIndexLoadTokens;
  instStart += moved;
  destinationStart += moved;

  if (throughTemp) {
    EmitPrecise();
    Emit(destination.IsHalf() ? IlOp::F32ToF16 : IlOp::Mov);
    EmitDst(destination, saturate_);
    // The resource's swizzle becomes the source swizzle of the move, so the destination's mask
    // picks from components already rearranged.
    EmitTempSrc(resultTemp, swizzles ? PackSwizzle(resource.swizzle) : kIdentitySwizzle);
  }
  // Positions count tokens and the record wants bytes. A sample with start 50, destination 52 and
  // end 56 gives offset 200, length 24 and destination offset 8, the last counted from the
  // instruction.
  if (options_.recordSampleSites) {
    // A load's site gives no instruction and no sampler, only where its destination lies in the stream.
    AddPatchRecord(isLoad ? IlPatchRecord{.kind = PatchKind::SampleSite, .destinationOffset = 4 * destinationStart}
                          : IlPatchRecord{.kind = PatchKind::SampleSite,
                                          .offset = 4 * instStart,
                                          .length = 4 * (instEnd - instStart),
                                          .sampler = s,
                                          .destinationOffset = 4 * (destinationStart - instStart)});
  }
  // AccessStatus has a destination and no source to say which access it means, so it has to follow
  // this access before another one is emitted.
  if (feedback && !feedback->IsNull()) {
    Operand status = *feedback;
    EmitPrecise();
    Emit(IlOp::AccessStatus);
    EmitDst(status);
  }
}

// Puts the address and the sample of a multisample load into one temporary. With the fragment mask read, the sample
// becomes the fragment that holds it: four bits a sample, in the mask's x.
u32 DxbcToIlTranslator::TranslateMultisampleAddress(const Operand& address, const Operand& sample, Operand& destination,
                                                    const Operand& resource, u32 zero) {
  // A computed register counts as t0 here, also in the comparison with the resource limit below.
  const bool indexed = resource.IsIndexed();
  const u32 t = indexed ? 0 : resource.Number();
  const u32 packed = FreshTemp();
  EmitPreciseAny();
  Emit(IlOp::Mov);
  EmitTempDst(packed, WriteMaskOf(il::kMaskX | il::kMaskY | il::kMaskZ));
  EmitSrc(address);
  const bool ownMask = options_.msaaLoadMode == 2 && (IsPixel() || IsCompute()) && t < options_.msaaLoadResourceLimit;
  // Mode 1 always goes through the fragment mask. Mode 2 does so in pixel and compute shaders for
  // registers below the limit; otherwise, and in the other modes, the sample number goes into w
  // unchanged.
  if (options_.msaaLoadMode != 1 && !ownMask) {
    EmitPreciseAny();
    Emit(IlOp::Mov);
    EmitTempDst(packed, WriteMaskOf(il::kMaskW));
    EmitSrc(sample);
    return packed;
  }
  const u32 fragments = FreshTemp();
  constexpr u32 kBitsPerSampleLog2 = 2, kFragmentBits = 15;
  // x holds the shift that turns a sample number into a bit position, y the mask for one four-bit
  // entry.
  const u32 constants = DeclareLiteral(kBitsPerSampleLog2, kFragmentBits, 0, 0);
  // Mode 2 finds the mask at a fixed distance from the texture's register, mode 1 at the register
  // itself.
  const u32 maskResource = t + (options_.msaaLoadMode == 2 ? kFragmentMaskResource : 0);
  const u32 varying = texture::kResourceNonUniform(indexed && resource.nonUniform);
  EmitPreciseAny();
  // The optional words must keep the same order as in TranslateSampleOp's token; there is no
  // second flags word here.
  Emit(u32(IlOp::LdFetch) | texture::kResource(maskResource) | texture::kBound(indexed) |
       texture::kHasOffsets(hasOffsets_) | il::InstToken::kHasFlags(varying != 0));
  if (varying != 0) Emit(varying);
  if (indexed) Emit(MapResourceDimension(sampleDimension_));
  if (hasOffsets_) Emit(offsetWord_);
  EmitTempDst(fragments);
  EmitTempSrc(packed);
  if (indexed) {
    EmitIndexTempSrc(resource, 0);
    EmitLiteralSrc(zero);
  }
  // Instead of a fragment number this writes zero or 1.0 to the load's destination, judged by the
  // mask's x alone. The caller then leaves out the load, so the returned temporary goes unused.
  if (replaceFirstMsaaLoad_) {
    // The sample is covered when its fragment is not the unused one.
    const u32 uncovered = DeclareLiteral(0), covered = DeclareLiteral(FloatBits(1.0f));
    Emit(IlOp::IfZero);
    EmitTempSrc(fragments, ReplicateComponent(0));
    Emit(IlOp::Mov);
    EmitDst(destination);
    EmitLiteralSrc(uncovered);
    Emit(IlOp::Else);
    Emit(IlOp::Mov);
    EmitDst(destination);
    EmitLiteralSrc(covered);
    Emit(IlOp::EndIf);
    return packed;
  }
  EmitPreciseAny();
  // With the mask 0x1100 and sample 2, w becomes 2 << 2 = 8, x becomes 0x1100 >> 8 = 0x11, and
  // 0x11 & 15 gives fragment 1. The shift amount goes to w because x still holds the mask.
  Emit(IlOp::IShl);
  EmitTempDst(fragments, WriteMaskOf(il::kMaskW));
  EmitSrc(sample);
  EmitLiteralSrc(constants, ReplicateComponent(0));
  EmitPreciseAny();
  Emit(IlOp::IShr);
  EmitTempDst(fragments, WriteMaskOf(il::kMaskX));
  EmitTempSrc(fragments, ReplicateComponent(0));
  EmitTempSrc(fragments, ReplicateComponent(3));
  EmitPreciseAny();
  // Removes the entries of higher samples, and any sign bits the arithmetic shift brought in.
  Emit(IlOp::And);
  EmitTempDst(packed, WriteMaskOf(il::kMaskW));
  EmitTempSrc(fragments, ReplicateComponent(0));
  EmitLiteralSrc(constants, ReplicateComponent(1));
  return packed;
}

// Replaces one component of the target by its reciprocal, in place. Component 1 writes mask 0b0010
// and reads yyyy. The target must be readable, and it is copied twice so that the caller's operand
// keeps its mask.
void DxbcToIlTranslator::EmitComponentOp(const Operand& target, u32 component) {
  Operand destination = target;
  destination.components = dxbc::ComponentCount::Four;
  destination.selects = false;
  destination.mask = 1u << component;
  Operand source = target;
  source.components = dxbc::ComponentCount::Four;
  source.selects = true;
  source.swizzle.fill(u8(component));
  // The source is made from a destination operand, so modifiers are cleared to read the plain
  // value.
  source.negate = source.abs = false;
  constexpr u32 kReciprocal = 2;
  EmitPrecise();
  Emit(IlOp::Op81, kReciprocal);
  EmitDst(destination);
  EmitSrc(source);
}

// The result says whether the register is computed, not whether it was accepted. A refusal shows
// in Ok(), and a computed register gives number 0.
bool DxbcToIlTranslator::PrepareQueriedResource(Operand& resource, u32& number) {
  const bool indexed = resource.IsIndexed();
  if (indexed) MaterializeRelativeIndex(resource, 0);
  number = indexed ? 0 : resource.Number();
  if (number >= kResourceRegisters) Refuse("register %u, where the registers are below %u", number, kResourceRegisters);
  return indexed;
}

void DxbcToIlTranslator::TranslateResInfo() {
  using Result = dxbc::ResInfoResult;
  Operand destination = Read(0);
  const Operand mip = Read(1);
  Operand resource = Read(2);
  const auto result = Result(inst_->Get(dxbc::opcode_token::kQueryResult));
  const bool isUav = resource.type == OperandType::Uav;
  u32 number = 0;
  const bool indexed = PrepareQueriedResource(resource, number);
  const u32 zero = indexed ? DeclareLiteral(0) : 0;
  // Has to come before the number is used to look up the declared dimension.
  if (!Ok()) return;
  const bool swizzles = !resource.HasIdentitySwizzle();
  // The reciprocals read back what the query wrote, which an output register doesn't allow, so
  // that case needs a temporary. A swizzle needs one for its move.
  const bool viaTemp = (destination.type == OperandType::Output && result == Result::RcpFloat) || swizzles;
  const std::optional<u32> temp = viaTemp ? std::optional(FreshTemp()) : std::nullopt;

  EmitPrecise();
  const u32 flags = QueryFlags(isUav, indexed && resource.nonUniform);
  Emit(u32(IlOp::ResInfo) | query::kResource(number) | query::kUnsignedSize(result == Result::Uint) |
       query::kBound(indexed) | il::InstToken::kHasFlags(flags != 0));
  if (flags != 0) Emit(flags);
  if (indexed) Emit(MapResourceDimension(sampleDimension_));
  const Operand target = temp ? TempOperand(*temp, 0xF) : destination;
  Operand written = target;
  EmitDst(written, !temp && saturate_);
  EmitSrc(mip);
  if (indexed) {
    EmitIndexTempSrc(resource, 0);
    EmitLiteralSrc(zero);
  }
  if (result == Result::RcpFloat) {
    // A computed register has no single declaration to look up, so its dimension comes from the
    // instruction.
    const dxbc::Dimension dimension = indexed ? sampleDimension_
                                      : isUav ? uavDimensions_[number]
                                              : resourceDimensions_[number];
    // Done before the swizzling move, while the components are still in the resource's own order.
    for (const u32 c : SizeComponents(dimension)) EmitComponentOp(target, c);
  }
  if (!temp) return;
  EmitPrecise();
  Emit(IlOp::Mov);
  EmitDst(destination, saturate_);
  EmitTempSrc(*temp, swizzles ? PackSwizzle(resource.swizzle) : kIdentitySwizzle);
}

void DxbcToIlTranslator::TranslateBufInfo() {
  Operand destination = Read(0);
  Operand resource = Read(1);
  const bool isUav = resource.type == OperandType::Uav;
  u32 number = 0;
  const bool indexed = PrepareQueriedResource(resource, number);
  const u32 zero = indexed ? DeclareLiteral(0) : 0;
  EmitPrecise();
  const u32 flags = QueryFlags(isUav, indexed && resource.nonUniform);
  Emit(u32(IlOp::BufInfo) | il::buffer::kResource(number) | il::buffer::kBound(indexed) |
       il::InstToken::kHasFlags(flags != 0));
  if (flags != 0) Emit(flags);
  EmitDst(destination, saturate_);
  // The bound form ends with the index and a literal zero as in the other queries, but has no
  // dimension word.
  if (!indexed) return;
  EmitIndexTempSrc(resource, 0);
  EmitLiteralSrc(zero);
}

void DxbcToIlTranslator::TranslateSampleQuery() {
  const bool isPos = inst_->opcode == DxbcOp::SamplePos;
  info_->flags.Set(isPos ? ShaderInfoFlag::SamplePos : ShaderInfoFlag::SampleInfo);
  Operand destination = Read(0);
  Operand resource = Read(1);
  const std::optional<Operand> sample = isPos ? std::optional(Read(2)) : std::nullopt;
  const bool rasterizer = resource.type == OperandType::Rasterizer;
  u32 number = 0;
  // The rasterizer has no register, so the check is skipped for it and the number stays 0.
  const bool indexed = !rasterizer && PrepareQueriedResource(resource, number);
  const u32 zero = indexed ? DeclareLiteral(0) : 0;
  const bool swizzles = !resource.HasIdentitySwizzle();
  const std::optional<u32> temp = swizzles ? std::optional(FreshTemp()) : std::nullopt;
  // The result type is looked at for the sample count alone; a position has no unsigned form.
  const bool unsignedCount =
      !isPos && inst_->Get(dxbc::opcode_token::kQueryResult) == u32(dxbc::SampleInfoResult::Uint);

  const u32 flags = QueryFlags(false, indexed && resource.nonUniform);
  EmitPrecise();
  Emit(u32(isPos ? IlOp::SamplePos : IlOp::SampleInfo) | query::kResource(rasterizer || indexed ? 0 : number) |
       query::kRasterizer(rasterizer) | query::kUnsignedCount(unsignedCount) | query::kSampleBound(indexed) |
       il::InstToken::kHasFlags(flags != 0));
  if (flags != 0) Emit(flags);
  if (indexed) Emit(MapResourceDimension(sampleDimension_));
  temp ? EmitTempDst(*temp) : EmitDst(destination, saturate_);
  // The sample number, present for a position, must precede the index operands.
  if (sample) EmitSrc(*sample);
  if (indexed) {
    EmitIndexTempSrc(resource, 0);
    EmitLiteralSrc(zero);
  }
  if (!temp) return;
  EmitPrecise();
  Emit(IlOp::Mov);
  EmitDst(destination, saturate_);
  EmitTempSrc(*temp, PackSwizzle(resource.swizzle));
}

// The lowest bit of a feedback access's status is set when the access met memory that is not mapped.
void DxbcToIlTranslator::TranslateCheckAccessMapped() {
  Operand destination = Read(0);
  const Operand status = Read(1);
  // The test isolates the lowest bit and compares it with 0, because the result is true for mapped
  // memory. Status 6 gives 6 & 1 = 0 and so all ones; status 1 gives 1 and so 0.
  const u32 clear = DeclareLiteral(0), unmappedBit = DeclareLiteral(1);
  const u32 temp = FreshTemp();
  EmitPreciseAny();
  Emit(IlOp::And);
  EmitTempDst(temp, WriteMaskOf(il::kMaskX));
  EmitSrc(status);
  EmitLiteralSrc(unmappedBit);
  EmitPrecise();
  Emit(IlOp::IEq);
  EmitDst(destination);
  EmitTempSrc(temp, ReplicateComponent(0));
  EmitLiteralSrc(clear);
}

}  // namespace qor::translator_a
