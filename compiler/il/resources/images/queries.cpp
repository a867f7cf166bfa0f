// What a shader can ask about a resource: its size, and the number and the positions of its samples.
#include "compiler/il/resources/binding.h"
#include "compiler/il/resources/images/sample_positions.h"
#include "compiler/il/resources/translators.h"
#include "compiler/il/translate/unsigned_divide.h"

namespace qor::sc {
namespace {

using Context = SCIlTranslationContext;
using enum ResourceDimension;
namespace query = il::query;

// The resource of the current query.
class QueriedResource {
 public:
  explicit QueriedResource(Context& context)
      : context_(context), controls_(context.inst), isUav_(controls_.Has(query::kIsUav)) {
    const SCArenaVector<SCResourceRecord>& uavs = context.unit.uavs;
    isNumberDeclared_ = isUav_ ? Number() < uavs.size() && uavs[Number()].kind != ResourceKind::Undeclared
                               : GetSlotRecord(context.unit, Number()).kind != ResourceKind::Undeclared;
    if (!isUav_) {
      const SCResourceSlotRecord record = GetSlotRecord(context.unit, Number());
      declared_ = {.dimension = record.dimension, .kind = record.kind, .stride = record.stride};
    } else if (Number() < uavs.size()) {
      declared_ = uavs[Number()];
    }
    if (IsBound()) {
      declared_.dimension = controls_.dimension;
      index_ = DecodeSrcOperand(context, context.inst.sourceCount - 2);
    }
    // Only the scalar/vector generations give a view that brings its own descriptor a record of its own.
    if (isUav_ && context.inst.Op() == il::Opcode::BufInfo && controls_.Has(il::texture::kOwnDescriptor) &&
        context.compiler.UsesScalarVectorBackend()) {
      controls_.resource = NewUavRecord(context.unit);
    }
    // A size query of an image marks where its descriptor comes from on every generation; the other queries only on
    // the scalar/vector ones.
    marksDescriptor_ = context.inst.Op() == il::Opcode::ResInfo || context.compiler.UsesScalarVectorBackend();
  }

  u32 Number() const { return controls_.resource; }
  bool IsBound() const { return controls_.isBound; }
  bool IsUav() const { return isUav_; }
  SCIlSource Index() const { return index_.Channel(kX); }
  // Of a bound resource: where its descriptor lies, in x and y.
  SCIlSource DescriptorAddress() const { return WithoutModifiers(context_, index_).Swizzled({kX, kY, kY, kY}); }
  bool HasOwnDescriptor() const { return IsBound() && controls_.Has(il::texture::kOwnDescriptor); }
  // A bound resource is one of a range that the program declares under the number that the query names.
  bool IsDeclared() const { return isNumberDeclared_; }
  // A bound resource is of the kind and stride of its range, and of the dimension that the query names.
  const UavDescription& Declared() const { return declared_; }

  SCInst* Ask(IrOp plain, IrOp indexed, const SCIlDest& dst, Context::Sources srcs = {}) const {
    SCInst* const inst = context_.NewInst(IsBound() ? indexed : plain, dst, srcs);
    const bool isImage = inst->Has(OpTrait::TexResource);
    (isImage ? inst->Image().resource : inst->Buffer().resource) = i32(Number());
    if (isUav_) inst->SetResourceSlot(i32(Number()));
    // Every form names the dimension, as the program declares it or, through a range, as the query names it.
    if (isImage) inst->Image().dimension = declared_.dimension;
    if (IsBound()) {
      SetResourceIndexSrcs(context_, inst, index_);
      if (marksDescriptor_) SetDescriptorFlags(inst, controls_);
    }
    return context_.Append(inst);
  }

 private:
  Context& context_;
  SCIlImageControls controls_;
  bool isUav_;
  bool isNumberDeclared_ = false;
  bool marksDescriptor_ = false;
  UavDescription declared_;
  SCIlSource index_;
};

// ---- The size of an image

// The extents, the number of layers, and in w the number of levels. The image answers in the channels that it writes
// and the others are zero; the z of a 1D image or array is passed on as the image gives it, and every other channel
// that it writes becomes a float.
struct SizeChannels {
  ChannelSet written;
  ChannelSet converted;
};

SizeChannels SizeChannelsOf(ResourceDimension dimension) {
  switch (dimension) {
    case Tex1D: return {ChannelSet::Of(kX, kZ, kW), ChannelSet::Of(kX, kW)};
    case Tex2D:
    case Tex2DMsaa: return {ChannelSet::Of(kX, kY, kW), ChannelSet::Of(kX, kY, kW)};
    case Tex1DArray: return {kAllChannels, ChannelSet::Of(kX, kY, kW)};
    default: return {kAllChannels, kAllChannels};
  }
}

// An array view of a single image reports no layers: it has one, at the levels that exist.
void FixLayerCount(Context& context, SCIlSymbol* size, u32 channel, const SCIlSource& level) {
  const SCIlSource layers(size, Swizzle::Replicate(channel));
  const SCIlSource atLeastOne = context.ComputeScalar(IrOp::Select, {layers, IntLiteral(1), layers});
  const SCIlSource hasLevel = context.ComputeScalar(IrOp::UGt, {{size, kWWWW}, level});
  context.Emit(IrOp::Select, {size, ChannelMask::Of(channel)}, {hasLevel, IntLiteral(0), atLeastOne});
}

// A cube array counts its faces as layers. The earlier generations work the quotient out from a reciprocal, as they
// do for the elements of a structured buffer.
void CountCubes(Context& context, SCIlSymbol* size) {
  constexpr u32 kCubeFaces = 6;
  const SCIlDest layers{size, ChannelMask::Of(kZ)};
  if (context.compiler.UsesClassicTarget()) {
    return ExpandUnsignedDivide(context.unit, context.currentBlock, layers, {size, Swizzle::Replicate(kZ)},
                                IntLiteral(kCubeFaces), DivideResult::Quotient);
  }
  context.Emit(IrOp::UDiv, layers, {size, IntLiteral(kCubeFaces)});
}

void TranslateResourceInfoInst(Context& context) {
  const QueriedResource resource(context);
  if (!resource.IsDeclared()) return TranslateUndeclaredResource(context);

  const ResourceDimension dimension = resource.Declared().dimension;
  const SizeChannels channels = SizeChannelsOf(dimension);
  const SCIlSource level = context.ComputeScalar(IrOp::Mov, {DecodeSrcOperand(context, 0)});
  SCIlSymbol* const size = context.NewTemp();
  resource.Ask(IrOp::ResInfo, IrOp::ResInfoIndexed, {size, channels.written}, {level});
  if (channels.written != kAllChannels) context.Emit(IrOp::Mov, {size, ~channels.written}, {IntLiteral(0)});

  if (dimension == CubeArray) CountCubes(context, size);
  if (const i32 layer = LayerChannelOf(dimension);
      layer >= 0 && context.Has(Option::ArraySampleFixup) && !resource.IsUav()) {
    FixLayerCount(context, size, u32(layer), level);
  }
  if (context.inst.token.Get(query::kSizeForm) != 1) {
    for (const u32 channel : channels.converted) context.Emit(IrOp::IToF, {size, ChannelMask::Of(channel)}, {size});
  }
  EmitMoveToIlDst(context, size);
}

// ---- The size of a buffer

SCIlSource ReadField(Context& context, const QueriedResource& resource, DescriptorField field) {
  SCIlSymbol* const value = context.NewTemp();
  BufferPayload& payload = resource.Ask(IrOp::BufferInfo, IrOp::BufferInfoIndexed, {value, kChannelsX})->Buffer();
  payload.field = field;
  return {value, kXXXX};
}

// The size of a typed element is a power of two, or 12 bytes.
SCIlSource CountTypedElements(Context& context, const SCIlSource& bytes, const SCIlSource& stride) {
  const SCIlSource threeDwords = IntLiteral(3 * sizeof(u32));
  const SCIlSource divided = context.ComputeScalar(IrOp::UDiv, {bytes, threeDwords});
  const SCIlSource isPowerOfTwo = context.ComputeScalar(IrOp::ISub, {stride, threeDwords});
  const SCIlSource shifted =
      context.ComputeScalar(IrOp::UShr, {bytes, context.ComputeScalar(IrOp::FirstBitLow, {stride})});
  return context.ComputeScalar(IrOp::Select, {isPowerOfTwo, divided, shifted});
}

// A raw buffer has no stride, and its size stays in bytes.
SCIlSource CountElements(Context& context, const QueriedResource& resource, const SCIlSource& bytes) {
  if (resource.IsBound()) {
    const SCIlSource stride = ReadField(context, resource, descriptor_field::kBufferStride);
    return context.ComputeScalar(IrOp::Select, {stride, bytes, context.ComputeScalar(IrOp::UDiv, {bytes, stride})});
  }
  switch (resource.Declared().kind) {
    case ResourceKind::Structured:
      return context.ComputeScalar(IrOp::UDiv, {bytes, IntLiteral(resource.Declared().stride * sizeof(u32))});
    case ResourceKind::Typed:
      return CountTypedElements(context, bytes, ReadField(context, resource, descriptor_field::kBufferStride));
    default: return bytes;
  }
}

// The earlier generations count a raw or a structured buffer in dwords, and a typed one in elements. A view chosen
// at run time is of the kind that its range declares.
SCIlSource CountClassicElements(Context& context, const QueriedResource& resource, const SCIlSource& records) {
  const u32 strideDwords = resource.Declared().stride;
  constexpr u32 kBytesPerDwordLog2 = 2;
  switch (resource.Declared().kind) {
    case ResourceKind::Raw: return context.ComputeScalar(IrOp::Shl, {records, IntLiteral(kBytesPerDwordLog2)});
    case ResourceKind::Structured: {
      SCIlSymbol* const elements = context.NewTemp();
      ExpandUnsignedDivide(context.unit, context.currentBlock, {elements, kChannelsX}, records,
                           IntLiteral(strideDwords), DivideResult::Quotient);
      return {elements, kXXXX};
    }
    default: return records;
  }
}

void TranslateResourceSizeInst(Context& context) {
  const QueriedResource resource(context);
  const SCIlSource records = ReadField(context, resource, descriptor_field::kBufferRecordCount);
  if (context.compiler.UsesClassicTarget())
    return EmitMoveToIlDst(context, CountClassicElements(context, resource, records));
  EmitMoveToIlDst(context, context.Target().BuffersCountBytes() ? CountElements(context, resource, records) : records);
}

// ---- Samples

// An entry of the sample-information buffer holds its pattern's count of samples in x and the entry of the pattern's
// first position in y, or in z on the earlier generations.
u32 FirstPositionChannel(const Context& context) { return context.compiler.UsesClassicTarget() ? kZ : kY; }

// The channels of a load of a driver buffer at a computed element: on the scalar/vector generations a write mask, and
// on the earlier ones, whose fetch writes every channel, the channel that each takes, or zero.
Swizzle LoadedChannels(const Context& context, ChannelSet channels) {
  Swizzle loaded;
  const bool fetches = context.compiler.UsesClassicTarget();
  for (u32 channel = 0; channel < kNumChannels; ++channel) {
    const bool isRead = channels.Has(channel);
    loaded.Set(channel, fetches ? (isRead ? channel : Swizzle::kZero)
                                : u32(isRead ? ChannelWrite::Computed : ChannelWrite::Unwritten));
  }
  return loaded;
}

// Its first position, in its channel, and, with `readsCount`, its count of samples in x.
SCIlSymbol* LoadSampleInfo(Context& context, const SCIlSource& entry, bool readsCount) {
  SCIlSymbol* const info = context.NewTemp();
  ChannelSet channels = ChannelSet::Of(FirstPositionChannel(context));
  if (readsCount) channels.Set(kX);
  context.EmitCbLoadAt(info, entry, context.StageTarget().GetSampleInfoConstBuffer(),
                       LoadedChannels(context, channels));
  return info;
}

// The earlier generations' query answers the count in w.
SCIlSource ReadSampleField(Context& context, const QueriedResource& resource, bool wantsPattern) {
  SCIlSymbol* const value = context.NewTemp();
  ImagePayload& query = resource.Ask(IrOp::SampleInfo, IrOp::SampleInfoIndexed, {value, kChannelsX})->Image();
  query.readsOtherField = wantsPattern;
  if (context.compiler.UsesClassicTarget()) query.resultSwizzle = Swizzle(kW, Swizzle::kZero, kZ, Swizzle::kZero);
  return {value, kXXXX};
}

// The descriptor names the pattern, unless the driver keeps an entry for each resource. The driver lays each
// pattern's positions 16 to a row of the sample-position buffer: the first position is the entry of the row's first.
SCIlSource FirstPositionOf(Context& context, const QueriedResource& resource) {
  if (context.StageTarget().UsesDescriptorOperands()) {
    constexpr u32 kPositionsPerPatternRowLog2 = 4;
    return context.ComputeScalar(IrOp::Shl,
                                 {ReadSampleField(context, resource, true), IntLiteral(kPositionsPerPatternRowLog2)});
  }
  // A descriptor of the resource's own is read from its address, and its y stands for the entry's. The earlier
  // generations read the entry of the resource's number.
  if (resource.HasOwnDescriptor() && context.compiler.UsesScalarVectorBackend()) {
    constexpr u32 kImageDescriptorRead = 0;
    SCIlSymbol* const descriptor = context.NewTemp();
    SCInst* const load = context.NewInst(IrOp::LoadConstant, {descriptor, ChannelSet::Of(kY)},
                                         {resource.DescriptorAddress(), IntLiteral(kImageDescriptorRead)});
    load->Set(InstFlag::DescriptorInOperand);
    context.Append(load);
    return {descriptor, kYYYY};
  }
  SCIlSource entry = IntLiteral(resource.Number());
  if (resource.IsBound() && !resource.HasOwnDescriptor()) {
    entry = context.ComputeScalar(IrOp::IAdd, {resource.Index(), entry});
  }
  return {LoadSampleInfo(context, entry, false), Swizzle::Replicate(FirstPositionChannel(context))};
}

// Empty for a resource that is not multisampled, or of whose samples the program declares nothing. The rasterizer's
// samples need no declaration: a program may ask them with no resource at all.
std::optional<SCSamplePattern> QuerySamples(Context& context) {
  if (context.inst.token.Has(query::kRasterizer)) return LoadRasterizerSamples(context);
  const QueriedResource resource(context);
  if (!resource.IsDeclared()) return std::nullopt;
  if (!IsMultisampled(resource.Declared().dimension)) return std::nullopt;
  if (resource.IsBound()) {
    context.unit.resourceSlots[SCTarget::kNumResourceSlots].dimension = resource.Declared().dimension;
  }
  SCSamplePattern pattern{.count = ReadSampleField(context, resource, false)};
  if (context.inst.Op() == il::Opcode::SamplePos) pattern.firstPosition = FirstPositionOf(context, resource);
  return pattern;
}

void TranslateSampleQuery(Context& context) {
  const std::optional<SCSamplePattern> pattern = QuerySamples(context);
  if (!pattern) return TranslateUndeclaredResource(context);
  if (context.inst.Op() == il::Opcode::SamplePos) {
    return EmitMoveToIlDst(context, LoadSamplePosition(context, *pattern, DecodeSrcOperand(context, 0)));
  }

  const IrOp convert = context.inst.token.Has(query::kUnsignedCount) ? IrOp::Mov : IrOp::IToF;
  SCIlSymbol* const count = context.Compute(convert, kChannelsX, {pattern->count});
  context.Emit(IrOp::Mov, {count, ~kChannelsX}, {IntLiteral(0)});
  EmitMoveToIlDst(context, count);
}

}  // namespace

SCSamplePattern LoadRasterizerSamples(Context& context) {
  SCIlSymbol* const info = LoadSampleInfo(context, IntLiteral(context.StageTarget().GetSampleInfoVector()), true);
  return {{info, kXXXX}, {info, Swizzle::Replicate(FirstPositionChannel(context))}};
}

// The table starts with the centre of the pixel.
SCIlSymbol* LoadSamplePosition(Context& context, const SCSamplePattern& pattern, const SCIlSource& sample) {
  const SCIlSource number = WithoutModifiers(context, sample).Channel(kX);
  const SCIlSource exists = context.ComputeScalar(IrOp::UGt, {pattern.count, number});
  const SCIlSource inTable = context.ComputeScalar(IrOp::IAdd, {pattern.firstPosition, number});
  const SCIlSource entry = context.ComputeScalar(IrOp::Select, {exists, IntLiteral(0), inTable});

  // The earlier generations' fetch writes the zeros of z and w itself.
  SCIlSymbol* const position = context.NewTemp();
  context.EmitCbLoadAt(position, entry, context.StageTarget().GetSamplePositionConstBuffer(),
                       LoadedChannels(context, kChannelsXY));
  if (!context.compiler.UsesClassicTarget()) context.Emit(IrOp::Mov, {position, kChannelsZW}, {IntLiteral(0)});
  return position;
}

void TranslateResourceQuery(Context& context) {
  switch (context.inst.Op()) {
    case il::Opcode::ResInfo: return TranslateResourceInfoInst(context);
    case il::Opcode::BufInfo: return TranslateResourceSizeInst(context);
    default: return TranslateSampleQuery(context);
  }
}

}  // namespace qor::sc
