// Samples, gathers and texel loads: the coordinates are brought into the hardware's form, one instruction accesses the
// image, and the workarounds that are switched on correct its result.
#include "compiler/il/resources/binding.h"
#include "compiler/il/resources/images/cube_coordinates.h"
#include "compiler/il/resources/images/sample_opcodes.h"
#include "compiler/il/resources/translators.h"

namespace qor::sc {
namespace {

using Op = il::Opcode;
using Context = SCIlTranslationContext;
using enum ResourceDimension;
namespace texture = il::texture;

// Turns one sampling instruction into a middle-IR access. TranslateSampleInst looks up the row of
// the opcode and runs a SampleTranslator that lives for this one instruction. Its constructor
// settles the sampler state and the resource record; Run then decodes the sources, reshapes the
// coordinates, builds and appends the access, and corrects the result. The steps share one
// temporary for the coordinates, which each rewrites in place, so their order is part of the
// result. Whatever prepares the access must be emitted before Run appends it.
constexpr u32 kResultScaleReference = 22;
constexpr float kSlicesPerCube = 8;
// The larger of the two sizes of a chip's sampler table.
constexpr u32 kWideSamplerTable = 32;

// A range test on the enumerators, so it holds only while the old opcodes stay next to each other,
// from SampleOld to Op97, with no other opcode among them.
bool IsOldForm(Op opcode) { return opcode >= Op::SampleOld && opcode <= Op::Op97; }
bool IsTexelLoad(Op opcode) { return opcode == Op::Ld || opcode == Op::LdFetch || opcode == Op::LdOld; }
bool HasSampler(Op opcode) { return opcode != Op::Ld && opcode != Op::LdFetch; }

void SetTexelOffsets(SCSamplerState& state, u32 offsets) {
  for (u32 axis = 0; axis < state.texelOffsets.size(); ++axis) {
    state.texelOffsets[axis] = u16(texture::OffsetOf(axis).Get(offsets));
  }
}

// The old instructions can override what the sampler says about filtering.
void DecodeOldState(SCSamplerState& state, il::InstToken token, const SCIlImageControls& controls) {
  using namespace il::old_texture;
  // The override fields are not in the order of filterOverrides: fields 2 and 3 go to entries 5
  // and 6, and fields 4 and 5 to entries 2 and 3. Entry 4 is not written here.
  constexpr u32 kOverrideOfField[] = {0, 1, 5, 6, 2, 3};
  constexpr u16 kFromSampler = 3;
  if (token.Has(il::InstToken::kHasFlags)) {
    for (u32 field = 0; field < std::size(kOverrideOfField); ++field) {
      // Codes 1 and 2 are stored as 0 and 1; any other code becomes 3, which leaves the choice to
      // the sampler.
      const u32 code = FilterOverride(field).Get(controls.flags);
      state.filterOverrides[kOverrideOfField[field]] = code == 1 || code == 2 ? u16(code - 1) : kFromSampler;
    }
    state.anisotropicBias = u16(kAnisotropicBias.Get(controls.flags));
  }
  SetTexelOffsets(state, controls.secondFlags);
  if (token.Op() == Op::LdOld) state.texelOffsets[kZ] = 0;
  state.projectsNothing = !token.Has(kProjects);
  // With an explicit lod, ChooseOpcode turns SampleBOld into SampleLOld.
  state.computesLod = !token.Has(kExplicitLod);
}

// Serves a single instruction: it keeps references to the context and the row, so it must not
// outlive them, and Run is meant to be called once. The source members hold values only after
// DecodeSources, and of the optional ones only those that the row lists.
class SampleTranslator {
 public:
  SampleTranslator(Context& context, const SCSampleOp& row) : context_(context), row_(row), controls_(context.inst) {
    state_.sampler = controls_.sampler;
    state_.hasLodBias = InfoOf(row.plain).Has(OpTrait::LodBias);
    if (IsOldForm(row.opcode)) {
      DecodeOldState(state_, context.inst.token, controls_);
      // The flag word of the old forms has the layout of il::old_texture. Once DecodeOldState has
      // read it, it is cleared, so that later reads through texture:: fields do not mistake old
      // bits for new ones.
      controls_.flags = 0;
    } else {
      SetTexelOffsets(state_, controls_.offsets);
      state_.gathersAtLod = controls_.Has(texture::kGatherAtLod);
      state_.hasLastFlag = controls_.Has(texture::kLastFlag);
    }

    // This is the translator's own copy, so the coordinate mode can be overridden here and in
    // AlignGather without changing the unit's record. A bound access has no fixed slot to look up
    // and brings its dimension along in the controls.
    record_ = controls_.isBound ? SCResourceSlotRecord{.dimension = controls_.dimension}
                                : GetSlotRecord(context.unit, controls_.resource);
    if (controls_.Has(texture::kCoordinates))
      record_.coordinates = CoordinateMode(texture::kCoordinates.Get(controls_.flags));
  }

  void Run() {
    if (IsMissing()) return TranslateUndeclaredResource(context_);
    RecordUse();
    DecodeSources();
    ShapeCoordinates();
    // The result goes to a temporary first, because the corrections read and rewrite it; the
    // destination is written once, by the move at the end.
    SCIlSymbol* const result = context_.NewTemp();
    const bool readsBuffer = row_.opcode == Op::Ld && record_.dimension == Buffer;
    SCInst* const access = readsBuffer ? NewBufferLoad(result) : NewImageAccess(result);
    BindResource(access);
    context_.Append(access);
    if (controls_.Has(texture::kWantsStatus) || controls_.Has(texture::kWantsLodStatus))
      ReadBackStatus(context_, access);
    EmitMoveToIlDst(context_, CorrectResult(result));
  }

 private:
  bool Takes(SampleSource source) const { return row_.sources.Has(source); }
  bool IsGather() const { return InfoOf(row_.plain).Has(OpTrait::Gather); }
  SCIlDest Coordinate(u32 channel) const { return {coordinates_, ChannelMask::Of(channel)}; }

  bool IsMissing() const {
    if (controls_.isBound) return false;
    const u32 resource = controls_.resource;
    // The range test comes first because it keeps the word index inside the bitmap. Resource 37,
    // for example, is looked up in word 1, bit 5.
    const bool isUnbound = resource < SCRegisterUsage::kNumRecordedResources &&
                           (context_.compiler.Input().unboundResources[resource / 32] >> resource % 32 & 1);
    return isUnbound || (context_.Has(Option::AllowUndeclaredResources) && record_.kind == ResourceKind::Undeclared);
  }

  // A bound access may reach any resource and any sampler of the stage's table: the chip's table on the scalar/vector
  // road, which holds 16 or 32; the earlier generations, which describe none, have 16.
  void RecordUse() const {
    SCRegisterUsage& usage = context_.compiler.Result().usage;
    if (controls_.isBound) {
      const bool wideTable = context_.compiler.UsesScalarVectorBackend() &&
                             context_.compiler.Chip().samplerTable.entryCount == kWideSamplerTable;
      usage.samplers |= wideTable ? UINT32_MAX : UINT16_MAX;
      std::fill_n(usage.written.words.begin(), SCRegisterUsage::kNumRecordedResources / 32, UINT32_MAX);
      return;
    }
    // Gathers are recorded in a second range of the same bit set, which starts after the bits of
    // the ordinary resources.
    if (IsGather()) usage.written.Set(SCRegisterUsage::kNumRecordedResources + controls_.resource);
    // The remainder keeps the shift below the width of the word, where it is defined: sampler 35
    // sets bit 3.
    if (HasSampler(row_.opcode)) usage.samplers |= 1u << controls_.sampler % 32;
  }

  // ---- Sources

  void DecodeSources() {
    // The counter moves on only when a source is present, so the order of the statements below is
    // the order of the operands. A bound SampleCL has its coordinates in operand 0, reference in
    // 1, lod in 2, resource index in 3 and sampler index in 4.
    u32 next = 0;
    const auto decode = [&] { return WithoutModifiers(context_, DecodeSrcOperand(context_, next++)); };
    // The move gives the translator a copy of its own; rewriting the operand directly would change
    // a register that the program may read again.
    coordinates_ = context_.Compute(IrOp::Mov, kAllChannels, {DecodeSrcOperand(context_, next++)});
    if (Takes(SampleSource::Reference)) reference_ = decode().Channel(kX);
    if (Takes(SampleSource::Lod)) lod_ = decode().Channel(row_.opcode == Op::SampleBOld ? kW : kX);
    // A braced list evaluates its elements from left to right, so the first gradient takes the
    // lower operand number. Plain function arguments would not promise this.
    if (Takes(SampleSource::Gradients)) gradients_ = {decode(), decode()};
    if (Takes(SampleSource::Offset)) offset_ = decode();
    if (!controls_.isBound) return;
    resourceIndex_ = decode();
    samplerIndex_ = decode();
  }

  void ShapeCoordinates() {
    const ResourceDimension dimension = record_.dimension;
    if (dimension == Cube || dimension == CubePlusW || dimension == CubeArray) ShapeCubeCoordinates();

    const i32 layer = LayerChannelOf(dimension);
    // A negative channel means that the dimension has no layer. Texel loads and lod queries keep
    // the layer as it was given.
    if (layer < 0 || IsTexelLoad(row_.opcode) || row_.opcode == Op::Lod) return;
    // Rounds to the nearest integer with ties to even, so 2.5 gives layer 2 and 3.5 gives layer 4.
    // The workaround below then passes layer 4 on as 4.5.
    context_.Emit(IrOp::RoundEven, Coordinate(u32(layer)), {coordinates_});
    if (context_.Has(Option::TexarrayWorkaround)) {
      context_.Emit(IrOp::FAdd, Coordinate(u32(layer)), {coordinates_, FloatLiteral(0.5f)});
    }
  }

  void ShapeCubeCoordinates() {
    // Only the plain gradient samples project their gradients onto the face.
    const bool projectsGradients =
        (row_.opcode == Op::SampleD || row_.opcode == Op::SampleCD || row_.opcode == Op::SampleDOld) &&
        context_.Has(Option::CubeMapGradients);
    // The span is empty when the gradients are not to be projected, so the expansion then works on
    // the coordinates alone.
    ExpandCubeCoordinates(context_, coordinates_,
                          std::span(gradients_).first(projectsGradients ? gradients_.size() : 0));
    if (!controls_.isBound) context_.StageTarget().MarkSlotUsed(controls_.resource);
    if (record_.dimension != CubeArray) return;
    // The index of the cube comes in w and is folded into z after the expansion: cube 2 with 3 in
    // z gives 2 * 8 + 3 = 19.
    const SCIlSource cube = context_.ComputeScalar(IrOp::RoundEven, {{coordinates_, kWWWW}});
    context_.Emit(IrOp::FMadLegacy, Coordinate(kZ), {cube, FloatLiteral(kSlicesPerCube), coordinates_});
  }

  // ---- The instruction

  IrOp ChooseOpcode() const {
    // This test comes first, so neither the old lod form nor the added layer applies to a bound
    // access.
    if (controls_.isBound) return row_.indexed;
    if (row_.opcode == Op::SampleBOld && !state_.computesLod) return IrOp::SampleLOld;
    const bool addsLayer = record_.dimension == Cube && context_.Has(Option::CubemapToCubemaparray);
    // Rows without a form for the extra layer, such as Gather4C, fall back to the plain opcode
    // even when the option is on.
    return addsLayer && row_.withLayer != IrOp::None ? row_.withLayer : row_.plain;
  }

  SCInst* NewBufferLoad(SCIlSymbol* result) const {
    SCInst* const load =
        context_.NewInst(controls_.isBound ? IrOp::BufferLoadIndexed : IrOp::BufferLoad, result, {coordinates_});
    load->Buffer().resource = i32(controls_.resource);
    return load;
  }

  SCInst* NewImageAccess(SCIlSymbol* result) {
    const IrOp opcode = ChooseOpcode();
    // Must run before CoordinateRule is asked, since it may switch the coordinates to
    // unnormalized. It gets the chosen opcode, not the row's, because its old rule applies to
    // IrOp::Gather alone.
    if (IsGather()) AlignGather(opcode);
    SCInst* const access = context_.NewInst(opcode, {result, row_.opcode == Op::Lod ? kChannelsXY : kAllChannels});
    // May emit moves into the coordinates. They land ahead of the access, which Run appends only
    // after this method has returned.
    BindValues(access);

    ImagePayload& image = access->Image();
    image.resource = i32(controls_.resource);
    if (controls_.isBound) image.dimension = record_.dimension;
    image.unnormalized = CoordinateRule();
    *image.samplerState = state_;
    image.gatherChannel = IsGather() ? texture::kGatherChannel.Get(controls_.flags) : 0;
    image.isVariant = controls_.Has(texture::kLodClampInW);
    image.returnsLodStatus = controls_.Has(texture::kWantsLodStatus);
    image.hasHalfAddress = controls_.Has(texture::kHalfAddress);
    return access;
  }

  u32 CoordinateRule() const {
    constexpr u32 kNormalized = 0, kUnnormalized = 1, kAsSamplerSays = 2;
    // Texel loads count as unnormalized whatever the record says. For the others the record
    // decides, and a mode that is neither of the two leaves the decision to the sampler.
    if (IsTexelLoad(row_.opcode) || record_.coordinates == CoordinateMode::Unnormalized) return kUnnormalized;
    return record_.coordinates == CoordinateMode::Normalized ? kNormalized : kAsSamplerSays;
  }

  void BindValues(SCInst* access) const {
    u32 k = 0;
    // The counter is raised before use, so the first source becomes operand 1.
    const auto add = [&](const SCIlSource& source) { source.BindTo(access, ++k); };
    // The layer of a row of texels is in y, and the instruction takes it from z.
    add({coordinates_, record_.dimension == Tex1DArray ? Swizzle(kX, kY, kY, kW) : Swizzle::Identity()});
    // With separate operands the lod goes before the reference, the reverse of the order in which
    // DecodeSources reads them.
    if (access->Has(OpTrait::SeparateOperands)) {
      if (Takes(SampleSource::Lod)) add(lod_);
      if (Takes(SampleSource::Reference)) add(reference_);
    } else {
      // Without separate operands the values are packed into the coordinates. A lone lod or a lone
      // reference goes to w; SampleCL has both, so its lod takes w and its reference moves to z.
      if (Takes(SampleSource::Lod)) context_.Emit(IrOp::Mov, Coordinate(kW), {lod_});
      if (Takes(SampleSource::Reference))
        context_.Emit(IrOp::Mov, Coordinate(Takes(SampleSource::Lod) ? kZ : kW), {reference_});
    }
    // The algorithm copies the lambda, but the copy still refers to the same counter, so the
    // offset that follows gets the next operand number.
    if (Takes(SampleSource::Gradients)) std::for_each(gradients_.begin(), gradients_.end(), add);
    if (Takes(SampleSource::Offset)) add(offset_);
    if (access->Has(OpTrait::ExtraCoordinate)) add(IntLiteral(0));
  }

  void BindResource(SCInst* access) const {
    access->SetReturnsStatus(controls_.Has(texture::kWantsStatus));
    access->SetHalfData(controls_.Has(texture::kHalfResult) && row_.opcode != Op::Lod);
    if (!controls_.isBound) return;
    SetResourceIndexSrcs(context_, access, resourceIndex_, samplerIndex_);
    SetDescriptorFlags(access, controls_);
  }

  // ---- Workarounds

  // A further instruction on the same resource, such as a query of its size. After the access, the earlier
  // generations' index register 0 still holds the resource that it chose, and the query reads it from there; the
  // scalar/vector generations write no index register, and the query takes the index as the access did.
  SCIlSymbol* Query(IrOp plain, IrOp indexed, const SCIlSource& source, bool followsAccess = false) const {
    SCIlSymbol* const answer = context_.NewTemp();
    SCInst* const query = context_.NewInst(controls_.isBound ? indexed : plain, answer, {source});
    query->Image().resource = i32(controls_.resource);
    query->Image().samplerState->sampler = controls_.sampler;
    query->Image().dimension = record_.dimension;
    if (controls_.isBound) {
      if (followsAccess && !context_.compiler.UsesScalarVectorBackend()) {
        constexpr i32 kResourceIndexRegister = 0;
        SCIlSource(context_.Symbol(RegType::ResourceIndex, kResourceIndexRegister), kXXXX)
            .BindTo(query, u32(query->GetResourceSrcIndex()));
      } else {
        SetResourceIndexSrcs(context_, query, resourceIndex_, samplerIndex_);
      }
      SetDescriptorFlags(query, controls_);
    }
    context_.Append(query);
    return answer;
  }

  SCIlSymbol* QuerySize(const SCIlSource& level, bool followsAccess = false) const {
    return Query(IrOp::ResInfo, IrOp::ResInfoIndexed, level, followsAccess);
  }

  // The width and the height, as floats.
  SCIlSymbol* QueryExtent(const SCIlSource& level) const {
    SCIlSymbol* const size = QuerySize(level);
    // Converts in place and only x and y; the other channels keep what the query returned.
    for (const u32 channel : kChannelsXY) context_.Emit(IrOp::IToF, {size, ChannelMask::Of(channel)}, {size});
    return size;
  }

  void AlignGather(IrOp opcode) {
    const SCIlDest place{coordinates_, kChannelsXY};
    // The old rule has the texel under the coordinates first, whichever part of it they are in.
    if (opcode == IrOp::Gather && context_.Has(Option::Fetch4UseDx9Rule)) {
      // The None is never used: ChooseOpcode returns IrOp::Gather only for an access that is not
      // bound. The extent is that of the level which the lod query finds.
      SCIlSymbol* const extent = QueryExtent({Query(IrOp::GetLodOld, IrOp::None, coordinates_), kXXXX});
      // Scales to texels and adds half of one: 0.25 across a width of 8 becomes 2.5. The
      // coordinates are then in texels, so the mode must change with them, and for an integer
      // format the step below takes the half off again, giving 2.0.
      context_.Emit(IrOp::FMadLegacy, place, {coordinates_, extent, FloatLiteral(0.5f)});
      record_.coordinates = CoordinateMode::Unnormalized;
    }

    // The hardware does not filter integers, so it leaves out the half texel that finds the four around the place.
    const auto format = il::ReturnFormat(record_.returnKind);
    const ResourceDimension dimension = record_.dimension;
    if (format != il::ReturnFormat::Sint && format != il::ReturnFormat::Uint) return;
    if (dimension != Tex2D && dimension != Tex2DArray && dimension != Cube && dimension != CubeArray) return;
    if (record_.coordinates == CoordinateMode::Unnormalized) {
      context_.Emit(IrOp::FAdd, place, {coordinates_, FloatLiteral(-0.5f)});
    } else if (record_.coordinates == CoordinateMode::Normalized) {
      SCIlSymbol* const texel = QueryExtent(IntLiteral(0));
      for (const u32 channel : kChannelsXY) context_.Emit(IrOp::Rcp, {texel, ChannelMask::Of(channel)}, {texel});
      // Half a texel in normalized terms: for a width of 8 the reciprocal is 0.125, so x moves by
      // -0.0625.
      context_.Emit(IrOp::FMadLegacy, place, {texel, FloatLiteral(-0.5f), coordinates_});
    }
  }

  // A layer beyond the last reads as zero. An array view of a single image reports no layers.
  void CheckSampleIndex(SCIlSymbol* result, u32 channel) const {
    // On images that are not multisampled, w of the coordinates names the level whose size is
    // asked for.
    const SCIlSource level =
        IsMultisampled(record_.dimension) ? SCIlSource(IntLiteral(0)) : SCIlSource(coordinates_, kWWWW);
    const SCIlSource reported(QuerySize(level, true), Swizzle::Replicate(channel));
    // Select yields its second source when the first is zero and its third otherwise. A count of 0
    // thus becomes 1, while a count of 6 stays 6.
    const SCIlSource layers = context_.ComputeScalar(IrOp::Select, {reported, IntLiteral(1), reported});
    // The comparison is unsigned, so a negative layer counts as beyond too. With 6 layers, 5
    // passes and 6 does not.
    const SCIlSource isBeyond =
        context_.ComputeScalar(IrOp::UGe, {{coordinates_, Swizzle::Replicate(channel)}, layers});
    context_.Emit(IrOp::Select, result, {isBeyond, result, FloatLiteral(0)});
  }

  SCIlSource CorrectResult(SCIlSymbol* result) const {
    if (row_.opcode == Op::Lod) {
      // The driver would have to supply the sampler's bias and limits, and has no buffer for them on these generations.
      if (context_.Has(Option::GetlodWorkaround)) context_.FailUnsupported();
      // The lod query writes only x and y, so z and w need a value before the whole result is
      // moved out.
      context_.Emit(IrOp::Mov, {result, kChannelsZW}, {FloatLiteral(0)});
    }
    if (record_.scalesResult) {
      context_.Emit(IrOp::FMulLegacy, result, {result, ReferenceLiteral(kResultScaleReference, controls_.resource)});
    }
    const i32 layer = LayerChannelOf(record_.dimension);
    if (row_.opcode == Op::Ld && layer >= 0 && context_.Has(Option::ArraySampleFixup))
      CheckSampleIndex(result, u32(layer));

    const bool hasOldOrder =
        IsGather() && context_.Has(Option::Fetch4UseDx9Rule) && !context_.Has(Option::Fetch4NoOutputSwizzle);
    // The reordering is a swizzle on the returned source, so it takes effect in the final move: a
    // result (a, b, c, d) is delivered as (c, a, b, d).
    return {result, hasOldOrder ? Swizzle(kZ, kX, kY, kW) : Swizzle::Identity()};
  }

  Context& context_;
  const SCSampleOp& row_;
  SCIlImageControls controls_;
  SCResourceSlotRecord record_;
  SCSamplerState state_;

  SCIlSymbol* coordinates_ = nullptr;  // A copy, which is rewritten in place.
  SCIlSource reference_, lod_, offset_, resourceIndex_, samplerIndex_;
  std::array<SCIlSource, 2> gradients_;
};

}  // namespace

void TranslateSampleInst(Context& context) {
  const SCSampleOp* const row = FindSampleOp(context.inst.Op());
  // The next line dereferences the row, so this relies on FailUnsupported not returning.
  if (!row) context.FailUnsupported();
  SampleTranslator(context, *row).Run();
}

}  // namespace qor::sc
