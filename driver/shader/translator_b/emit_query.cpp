// Questions about a resource: its size, and the count and positions of its samples.
#include "driver/shader/translator_b/emitters.h"

namespace qor::translator {
namespace {

namespace query = il::query;

// Without bindings to name, a resource or view that an index chooses is named by the computed register itself.
bool IsComputed(const DxbcConversionContext& context, const DxbcOperand& resource) {
  return !context.AllowsExtendedShaderModel() && resource.RegisterClass() && resource.index[0].relative;
}

// The id of a queried resource or view. An operand of another class has no binding, and is named by its register; a
// computed one has no id.
u32 QueriedId(DxbcConversionContext& context, const DxbcOperand& resource) {
  if (IsComputed(context, resource)) return 0;
  return resource.RegisterClass() ? GetBindingId(context, resource) : resource.Register();
}

// The instruction token and the flags of a question about the size of a resource or view. A computed resource is
// passed as bound.
IlInst StartSizeQuery(DxbcConversionContext& context, const DxbcInst& inst, IlOp opcode, const DxbcOperand& resource,
                      bool marksBound) {
  IlInst record(opcode);
  record.Precise(inst.PreciseIn(kMaskAll));
  record.Control(query::kResource(QueriedId(context, resource)) |
                 query::kBound(marksBound || IsComputed(context, resource)));
  record.Flags(query::kIsUav(resource.type == OperandType::Uav) | query::kNonUniform(resource.nonUniform));
  return record;
}

// The index fills the places of both resource and sampler. A computed resource passes its register and an element of
// 0.
void AddResourceSources(DxbcConversionContext& context, IlInst& record, const DxbcOperand& resource) {
  if (IsComputed(context, resource)) {
    record.Src(MaterializeIndex(context, resource.index[0])).Src(context.DefineLiteral({}));
    return;
  }
  const IlSrcOperand index = MakeElementIndexOperand(context, resource);
  record.Src(index).Src(index);
}

// How many channels of a size are lengths, and not counts of slices or levels.
u32 LengthChannels(il::Dimension dimension) {
  using enum il::Dimension;
  if (dimension == Undefined || dimension == Buffer) return 0;
  if (dimension == Texture1D || dimension == Texture1DArray) return 1;
  return dimension == Texture3D ? 3 : 2;
}

// The dimension declared for the register of a resource, or else for the view of that number.
il::Dimension DeclaredDimension(const DxbcConversionContext& context, const DxbcOperand& resource) {
  DxbcOperand declared = resource;
  if (declared.type != OperandType::Resource) declared.type = OperandType::Uav;
  const Binding* const binding = context.FindBinding(declared);
  return binding ? binding->dimension : il::Dimension::Undefined;
}

void EmitResInfo(DxbcConversionContext& context, const DxbcInst& inst) {
  const DxbcOperand& resource = inst[2];
  const auto result = dxbc::ResInfoResult(inst.Get(dxbc::opcode_token::kQueryResult));
  const bool bound = context.AllowsExtendedShaderModel();
  const IlDstOperand destination = TranslateDstOperand(context, inst[0]);
  const IlSrcOperand mip = TranslateSrcOperand(context, inst[1]);
  // A computed resource takes the dimension that the instruction gives.
  const bool computed = IsComputed(context, resource);
  const il::Dimension declared =
      computed ? context.DimensionCode(inst.dimension) : DeclaredDimension(context, resource);
  const IlRegister size = context.NewTemp();

  // The bound form names the resource's dimension; one of no known dimension is named by its number alone, as the
  // reader takes the resource sources only with the bound bit. A computed resource has only the sources to name it.
  const bool named = computed || (bound && declared != il::Dimension::Undefined);
  IlInst record = StartSizeQuery(context, inst, IlOp::ResInfo, resource, named);
  record.Control(query::kUnsignedSize(result == dxbc::ResInfoResult::Uint));
  if (named) record.Word(ToUnderlying(declared));
  record.Dst(size).Src(mip);
  if (named) AddResourceSources(context, record, resource);
  context.Write(record);

  // Only a resource or a view has lengths to invert.
  const bool isView = resource.type == OperandType::Resource || resource.type == OperandType::Uav;
  if (result == dxbc::ResInfoResult::RcpFloat && isView) {
    for (u32 channel = LengthChannels(declared); channel-- > 0;) {
      context.Write(IlOp::Rcp, size.Masked(1 << channel), {size}, inst.PreciseIn(1 << channel));
    }
  }
  context.Write(IlOp::Mov, destination, {IlSrcOperand(size).Swizzled(resource.swizzle)}, inst.preciseMask);
}

void EmitBufInfo(DxbcConversionContext& context, const DxbcInst& inst) {
  IlInst record = StartSizeQuery(context, inst, IlOp::BufInfo, inst[1], context.AllowsExtendedShaderModel());
  record.Control(query::kUnsignedSize(true)).Dst(TranslateDstOperand(context, inst[0]));
  if (context.AllowsExtendedShaderModel() || IsComputed(context, inst[1])) AddResourceSources(context, record, inst[1]);
  context.Write(record);
}

void EmitSamplePosInfo(DxbcConversionContext& context, const DxbcInst& inst) {
  const DxbcOperand& resource = inst[1];
  const bool wantsPosition = inst.opcode == DxbcOp::SamplePos;
  const auto result = dxbc::SampleInfoResult(inst.Get(dxbc::opcode_token::kQueryResult));
  const bool rasterizer = resource.type == OperandType::Rasterizer;
  const bool computed = !rasterizer && resource.index[0].relative;
  const bool bound = !rasterizer && !computed && context.AllowsExtendedShaderModel();
  if (wantsPosition) context.NoteUsage(ShaderUsage::SamplePosition);
  // The rasterizer's count and pattern lead to its positions.
  if (!wantsPosition || rasterizer) context.NoteUsage(ShaderUsage::SampleInfo);
  const IlRegister answer = context.NewTemp();
  const IlDstOperand destination = TranslateDstOperand(context, inst[0]);

  IlInst record(wantsPosition ? IlOp::SamplePos : IlOp::SampleInfo);
  record.Precise(inst.PreciseIn(kMaskAll)).Flags(query::kNonUniform(bound && resource.nonUniform));
  record.Control(query::kRasterizer(rasterizer) | query::kSampleBound(bound || computed) |
                 query::kUnsignedCount(!wantsPosition && result == dxbc::SampleInfoResult::Uint));
  if (!rasterizer && !computed) record.Control(query::kResource(GetBindingId(context, resource)));
  if (bound) record.Word(ToUnderlying(context.BindingOf(resource).dimension));
  if (computed) record.Word(ToUnderlying(context.DimensionCode(inst.dimension)));
  record.Dst(answer);
  if (wantsPosition) record.Src(TranslateSrcOperand(context, inst[2]));
  if (bound) AddResourceSources(context, record, resource);
  if (computed) record.Src(MaterializeIndex(context, resource.index[0])).Src(context.DefineLiteral({}));
  context.Write(record);
  context.Write(IlOp::Mov, destination, {IlSrcOperand(answer).Swizzled(resource.swizzle)}, inst.preciseMask);
}

}  // namespace

void EmitQuery(DxbcConversionContext& context, const DxbcInst& inst) {
  if (inst.opcode == DxbcOp::ResInfo) return EmitResInfo(context, inst);
  if (inst.opcode == DxbcOp::BufInfo) return EmitBufInfo(context, inst);
  EmitSamplePosInfo(context, inst);
}

}  // namespace qor::translator
