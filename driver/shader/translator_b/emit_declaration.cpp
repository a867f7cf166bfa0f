// Declarations: what they tell the translation, and the QORIL declarations that they become.
#include "driver/shader/translator_b/emitters.h"

namespace qor::translator {
namespace {

namespace opcode_token = dxbc::opcode_token;
using dxbc::SystemValue;

// Handles each declaration in two steps: Declare notes what the rest of the translation has to
// know, such as bindings, usages and the inputs of a vertex fetch, and EmitDeclaration writes the
// QORIL records. Declare has to see a binding first, because the emitters read the dimension,
// format and range that it stored in the context. Small tables turn DXBC codes into QORIL ones,
// and values that cannot be expressed are refused through the context. The immediate constant
// buffer goes its own way, as raw tokens from EmitCustomData.
constexpr u32 kConstantBytes = 16;

// The position in the table is the DXBC code: 5 gives Float and 10 gives Format6, while the gap
// from 7 to 9 gives Unknown. The first trailing token holds a code for each channel, so it must be
// present.
il::ReturnFormat ReturnFormatOf(DxbcConversionContext& context, const DxbcInst& inst, u32 channel) {
  using enum il::ReturnFormat;
  constexpr il::ReturnFormat kCodes[] = {Unknown, Unorm,   Snorm,   Sint,    Uint,   Float,
                                         Mixed,   Unknown, Unknown, Unknown, Format6};
  return context.LookUp(kCodes, dxbc::ReturnTypeOf(channel).Get(inst.trailing[0]));
}

// Of the declaration of an input or output.
SystemValue SystemValueOf(const DxbcInst& inst) {
  // A declaration without a trailing token names no system value; UsageOf then takes the table's
  // first entry, Generic.
  return inst.trailing.empty() ? SystemValue::Undefined : SystemValue(Bits<0, 16>(inst.trailing[0]));
}

il::Usage UsageOf(DxbcConversionContext& context, const DxbcInst& inst) {
  using enum il::Usage;
  // Indexed by the DXBC system value. Several names fall together: 11 to 14 and 17 to 19 are all
  // EdgeTessFactor, so the usage no longer says which edge is meant.
  constexpr il::Usage kCodes[] = {
      Generic,        Position,       ClipDistance,     CullDistance,     RenderTargetIndex, ViewportIndex,
      VertexId,       PrimitiveId,    InstanceId,       IsFrontFace,      SampleIndex,       EdgeTessFactor,
      EdgeTessFactor, EdgeTessFactor, EdgeTessFactor,   InsideTessFactor, InsideTessFactor,  EdgeTessFactor,
      EdgeTessFactor, EdgeTessFactor, InsideTessFactor, DetailTessFactor, DensityTessFactor, Position,
  };
  return context.LookUp(kCodes, ToUnderlying(SystemValueOf(inst)));
}

il::OutputTopology OutputTopologyOf(DxbcConversionContext& context, const DxbcInst& inst) {
  using enum il::OutputTopology;
  // DXBC leaves gaps between the strips: 1 is a point list, 3 a line strip and 5 a triangle strip,
  // with Undefined in between.
  constexpr il::OutputTopology kCodes[] = {Undefined,     PointList, Undefined, LineStrip, Undefined,
                                           TriangleStrip, Undefined, Undefined, Undefined, Undefined,
                                           Undefined,     Undefined, Undefined, Undefined};
  return context.LookUp(kCodes, inst.Get(opcode_token::kDeclaredValue));
}

il::InputPrimitive InputPrimitiveOf(DxbcConversionContext& context, const DxbcInst& inst) {
  using enum il::InputPrimitive;
  constexpr il::InputPrimitive kCodes[] = {Undefined, Point,     Line,    Triangle,
                                           Undefined, Undefined, LineAdj, TriangleAdj};
  // The patches follow these, by rising size.
  const u32 value = inst.Get(opcode_token::kDeclaredValue);
  // The table has 8 entries, so 8 becomes Patch1, 10 becomes Patch3 and 39 becomes Patch32.
  const u32 patch = ToUnderlying(Patch1) + value - u32(std::size(kCodes));
  // The first test is needed because the unsigned subtraction above is meant only for values past
  // the table. A value beyond the largest patch, such as 40, goes on to the lookup, which has no
  // entry for it.
  if (value >= std::size(kCodes) && patch <= ToUnderlying(Patch32)) return il::InputPrimitive(patch);
  return context.LookUp(kCodes, value);
}

// DXBC lists the undefined value of a tessellator mode first, QORIL last.
template <typename Mode>
u32 TessellatorCode(DxbcConversionContext& context, u32 value) {
  // With Undefined last, its code equals the number of real modes. If it were 4, DXBC's 1 to 4
  // would become 0 to 3, 0 would become 4, and 5 would be refused. The refusal does not leave the
  // function, so a value is returned all the same.
  if (value > ToUnderlying(Mode::Undefined)) context.RefuseFault("a mode of %u, which names nothing", value);
  return value == 0 ? ToUnderlying(Mode::Undefined) : value - 1;
}

// Builds the whole binding locally and stores it at the end. Fields that a declaration does not
// set keep their defaults, and declaring the same binding again replaces all of them.
void DeclareBinding(DxbcConversionContext& context, const DxbcInst& inst, OperandType type, il::UavKind kind) {
  if (inst[0].type != type) return context.RefuseFault("it declares an operand of another class");
  const DxbcOperand& declared = inst[0];
  // With ranges, the operand's second and third indices are the first and last register, as in 4
  // and 7 for four registers. Without them the binding is one register, which is both first and
  // last.
  const bool ranges = context.version.HasRanges();
  Binding binding{.range = context.FindBindingRange(declared, inst.space),
                  .declared = true,
                  .first = ranges ? declared.index[1].immediate : declared.Register(),
                  .last = ranges ? declared.index[2].immediate : declared.Register(),
                  .uavKind = kind};
  // Only typed resources and views carry a dimension and a format. The binding keeps the format of
  // the first channel alone; EmitResource reads all the channels again from the token.
  if (inst.opcode == DxbcOp::DclResource || inst.opcode == DxbcOp::DclUavTyped) {
    binding.dimension = context.DimensionCode(dxbc::Dimension(inst.Get(opcode_token::kDimension)));
    binding.format = ReturnFormatOf(context, inst, 0);
  }
  // For structured buffers, the first trailing word is the size of a structure in bytes.
  if (kind == il::UavKind::Structured) binding.stride = inst.trailing[0];
  binding.coherent = type == OperandType::Uav && inst.Get(opcode_token::kGloballyCoherent);
  binding.orderPreservingCounter =
      inst.opcode == DxbcOp::DclUavStructured && inst.Get(opcode_token::kOrderPreservingCounter);
  context.BindingOf(inst[0]) = binding;
}

// Thread numbers and other inputs that are not input registers are skipped. The use of a primitive
// ID is noted before the test for a vertex fetch, since it counts without one too.
void DeclareInput(DxbcConversionContext& context, const DxbcInst& inst) {
  if (inst[0].type != OperandType::Input) return;
  if (SystemValueOf(inst) == SystemValue::PrimitiveId) context.NoteUsage(ShaderUsage::PrimitiveIdInput);
  if (!context.vertexFetch) return;
  // A plain input is an attribute to fetch, while a system-generated one is handed over with its
  // system value.
  if (inst.opcode == DxbcOp::DclInput) context.vertexFetch->AddInput(context, inst[0]);
  if (inst.opcode == DxbcOp::DclInputSgv) context.vertexFetch->AddSystemValue(inst[0], SystemValueOf(inst));
}

void EmitResource(DxbcConversionContext& context, const DxbcInst& inst) {
  using namespace il::dcl_resource;
  u32 formats = 0;
  for (u32 channel = 0; channel < il::kChannels; ++channel) {
    // The qualified name is the field for this channel in the word, and the inner call is the
    // table lookup above. The fields of all the channels are joined into one word.
    formats |= il::dcl_resource::ReturnFormatOf(channel)(ReturnFormatOf(context, inst, channel));
  }
  const u32 control = kId(GetBindingId(context, inst[0])) | kDimension(context.BindingOf(inst[0]).dimension);
  context.Write(IlInst(IlOp::DclResource).Control(control).Word(formats));
}

// Unlike a resource, a typed view has a single format, and both it and the dimension go into the
// word after the control bits.
void EmitTypedView(DxbcConversionContext& context, const DxbcInst& inst) {
  using namespace il::dcl_uav;
  const Binding& view = context.BindingOf(inst[0]);
  context.Write(IlInst(IlOp::DclUavTyped)
                    .Control(kId(GetBindingId(context, inst[0])))
                    .Word(kFormat(view.format) | kDimension(view.dimension)));
}

void EmitConstantBuffer(DxbcConversionContext& context, const DxbcInst& inst) {
  const u32 id = GetBindingId(context, inst[0]);
  // Finding the ID can fail, and the range is dereferenced further down, so nothing is written
  // after a refusal.
  if (!context.Ok()) return;
  if (context.input.constantBuffers == ConstantBufferMode::StructuredLoads) {
    // In this mode the buffer is declared as a structured resource whose structures are single
    // constants of four 32-bit values. With a stride of 16 bytes, the constant at byte 32 is
    // structure 2.
    return context.Write(IlInst(IlOp::DclResourceStructured).Control(context.ControlValue(id)).Word(kConstantBytes));
  }
  IlRegister buffer{RegType::ConstantBuffer, {.number = id, .offset = inst[0].index[1].immediate}};
  if (context.AllowsExtendedShaderModel()) {
    const RegisterRangeRecord& range = *context.BindingOf(inst[0]).range;
    const bool hasRanges = context.version.HasRanges();
    // The count comes from the range that the binding was matched to, not from the registers in
    // the declaration: a range from 2 to 5 gives 4.
    const u32 count = hasRanges ? range.last - range.first + 1 : 1;
    const u32 size = hasRanges ? inst.trailing[0] : inst[0].index[2].immediate;
    // The second token repeats the first's second-dimension bit, which the stream's reader ignores there.
    buffer = {RegType::BoundConstantBuffer,
              {.number = id, .offset = count},
              IlDimension{.number = id, .offset = size, .marksSecond = true}};
  }
  context.Write(IlInst(IlOp::DclConstantBuffer).Src(buffer));
}

void EmitSampler(DxbcConversionContext& context, const DxbcInst& inst) {
  const Binding& sampler = context.BindingOf(inst[0]);
  // Any other sampler needs no record here; what Declare stored about it is enough for this step.
  if (!sampler.IsStaticSampler()) return;
  // The descriptor's words become a literal first, because the declaration names that literal as
  // its source.
  const IlRegister descriptor = context.DefineLiteral(sampler.range->samplerWords);
  context.Write(IlOp::DclStaticSampler, MakeRegister(RegType::StaticSampler, inst[0].Register()), {descriptor});
}

void EmitIndexRange(DxbcConversionContext& context, const DxbcInst& inst) {
  // The last index is the register; one before it counts the vertices of an array.
  const u32 first = inst[0].index[inst[0].dimensions == 2 ? 1 : 0].immediate;
  const u32 count = inst.trailing[0];
  // The sum is made in 64 bits, since in 32 bits a large first register could wrap around and pass
  // the test. A sum equal to the limit is allowed, as the last register is one below it.
  if (count == 0 || u64{first} + count > context.kRegisterLimit) {
    return context.RefuseFault("a range of %u registers from %u, where Direct3D numbers them below %u", count, first,
                               context.kRegisterLimit);
  }
  const RegType type = RegisterTypeOf(inst[0].type);
  // Both ends belong to the range: 4 registers from 3 are written as 3 and 6. A count of zero
  // would put the end before the start, which is why it is refused above.
  context.Write(IlInst(IlOp::DclIndexRange).Src(MakeRegister(type, first)).Src(MakeRegister(type, first + count - 1)));
}

// Adding a class here also keeps its inputs away from the checks of usage and interpolation in
// EmitInput.
bool NeedsNoDeclaration(OperandType type) {
  using enum OperandType;
  return type == ThreadId || type == ThreadGroupId || type == ThreadIdInGroup || type == FlatThreadIdInGroup ||
         type == CycleCounter;
}

void EmitInput(DxbcConversionContext& context, const DxbcInst& inst, bool interpolated) {
  // Without a fetch of its own, a vertex shader reads its attributes from input registers like any other stage.
  const bool fetched = context.vertexFetch && inst.opcode == DxbcOp::DclInput && inst[0].type == OperandType::Input;
  // Only plain inputs are left to the fetch; system values in input registers are still declared
  // when there is one.
  if (fetched || NeedsNoDeclaration(inst[0].type)) return;
  // The interpolation field is read only for the pixel shader's declarations; for other inputs the
  // mode is 0.
  const u32 interpolation = interpolated ? inst.Get(opcode_token::kInterpolation) : 0;
  // The mode is checked before it is packed, because the QORIL field takes nothing above its
  // maximum.
  if (interpolation > il::io::kInterpolation.Max())
    return context.RefuseFault("the interpolation mode %u", interpolation);
  context.Write(IlInst(IlOp::DclInput, TranslateMaskedRegister(context, inst[0]), {})
                    .Control(il::io::kUsage(UsageOf(context, inst)) | il::io::kInterpolation(interpolation)));
}

// The register is taken as it is, so a 16-bit output is marked by a flag and not converted here.
void EmitOutput(DxbcConversionContext& context, const DxbcInst& inst) {
  context.Write(IlInst(IlOp::DclOutput, TranslateRawDst(context, inst[0]), {})
                    .Control(il::io::kUsage(UsageOf(context, inst)) | il::io::kHalf(inst[0].IsHalf())));
}

void EmitIndexableTemp(DxbcConversionContext& context, const DxbcInst& inst) {
  // The first trailing word is the array's number and the second its length: array 1 with 8
  // registers has number 1 and offset 8.
  const IlRegister array{RegType::IndexableTemp, {.number = inst.trailing[0], .offset = inst.trailing[1]}};
  context.Write(IlInst(IlOp::DclIndexableTemp).Src(array));
}

void EmitGlobalFlags(DxbcConversionContext& context, const DxbcInst& inst) {
  using namespace il::global;
  // Just these four flags are carried over. Another flag in the DXBC token is dropped without a
  // refusal, so support for one has to be added here.
  context.Write(IlInst(IlOp::DclGlobalFlags)
                    .Control(kRefactoringAllowed(inst.Get(opcode_token::kRefactoringAllowed)) |
                             kEarlyDepthStencil(inst.Get(opcode_token::kEarlyDepthStencil)) |
                             kRawAndStructuredBuffers(inst.Get(opcode_token::kRawAndStructuredBuffers)) |
                             kDoubles(inst.Get(opcode_token::kDoubles))));
}

}  // namespace

// Writes no records. Declarations that tell the translation nothing end in the default case, which
// is why it does not assert as EmitDeclaration does.
void Declare(DxbcConversionContext& context, const DxbcInst& inst) {
  using enum dxbc::Opcode;
  using il::UavKind;
  switch (inst.opcode) {
    case DclResource: return DeclareBinding(context, inst, OperandType::Resource, UavKind::Typed);
    case DclResourceRaw: return DeclareBinding(context, inst, OperandType::Resource, UavKind::Raw);
    case DclResourceStructured: return DeclareBinding(context, inst, OperandType::Resource, UavKind::Structured);
    case DclUavTyped: return DeclareBinding(context, inst, OperandType::Uav, UavKind::Typed);
    case DclUavRaw: return DeclareBinding(context, inst, OperandType::Uav, UavKind::Raw);
    case DclUavStructured: return DeclareBinding(context, inst, OperandType::Uav, UavKind::Structured);
    case DclConstantBuffer: return DeclareBinding(context, inst, OperandType::ConstantBuffer, {});
    case DclSampler: return DeclareBinding(context, inst, OperandType::Sampler, {});
    case DclInput:
    case DclInputSgv:
    case DclInputSiv:
    case DclInputPsSgv:
    // DclInputPs is not listed, as it has no system value to note and the vertex fetch takes only
    // DclInput and DclInputSgv.
    case DclInputPsSiv: return DeclareInput(context, inst);
    case DclOutputSiv:
      if (SystemValueOf(inst) == SystemValue::ViewportIndex) context.NoteUsage(ShaderUsage::ViewportIndexOutput);
      return;
    case DclIndexRange:
      // The fetch has to know when the shader may index its inputs, because a register can then be
      // read without being named.
      if (context.vertexFetch && inst[0].type == OperandType::Input) context.vertexFetch->AllowIndexing();
      return;
    case DclIndexableTemp:
      if (context.vertexFetch) context.vertexFetch->ReserveArray(inst.trailing[0]);
      return;
    default: return;
  }
}

void EmitDeclaration(DxbcConversionContext& context, const DxbcInst& inst) {
  using enum dxbc::Opcode;
  // The control argument may be an enum or a number and is cast to 32 bits here; the words, if
  // any, follow it unchanged.
  const auto write = [&](IlOp opcode, auto control, std::span<const u32> words = {}) {
    context.Write(IlInst(opcode).Control(context.ControlValue(u32(control))).Words(words));
  };
  // Trailing words are copied as they stand, so a structured buffer's stride is the same word that
  // DeclareBinding stored.
  const auto writeBuffer = [&](IlOp opcode) { write(opcode, GetBindingId(context, inst[0]), inst.trailing); };
  // An array and not a plain number, so that the counts of control points can be passed as a span
  // of words.
  const std::array value{inst.Get(opcode_token::kDeclaredValue)};
  const u32 tessMode = inst.Get(opcode_token::kTessMode);

  switch (inst.opcode) {
    case DclResource: return EmitResource(context, inst);
    case DclResourceRaw: return writeBuffer(IlOp::DclResourceRaw);
    case DclResourceStructured: return writeBuffer(IlOp::DclResourceStructured);
    case DclUavTyped: return EmitTypedView(context, inst);
    case DclUavRaw: return writeBuffer(IlOp::DclUavRaw);
    case DclUavStructured: return writeBuffer(IlOp::DclUavStructured);
    case DclConstantBuffer: return EmitConstantBuffer(context, inst);
    case DclSampler: return EmitSampler(context, inst);
    case DclTgsmRaw: return write(IlOp::DclSharedRaw, inst[0].Register(), inst.trailing);
    case DclTgsmStructured: return write(IlOp::DclSharedStructured, inst[0].Register(), inst.trailing);
    // The control bits hold the number of words that follow: a group of 8 by 8 by 1 gives 3, then
    // 8, 8 and 1.
    case DclThreadGroup: return write(IlOp::DclThreadGroup, inst.trailing.size(), inst.trailing);

    case DclInput:
    case DclInputSgv:
    case DclInputSiv: return EmitInput(context, inst, false);
    case DclInputPs:
    case DclInputPsSgv:
    case DclInputPsSiv: return EmitInput(context, inst, true);
    case DclOutput:
    case DclOutputSgv:
    case DclOutputSiv: return EmitOutput(context, inst);
    case DclIndexRange: return EmitIndexRange(context, inst);
    case DclIndexableTemp: return EmitIndexableTemp(context, inst);
    case DclGlobalFlags: return EmitGlobalFlags(context, inst);

    case DclInputPrimitive: return write(IlOp::DclInputPrimitive, InputPrimitiveOf(context, inst));
    case DclOutputTopology: return write(IlOp::DclOutputTopology, OutputTopologyOf(context, inst));
    case DclMaxOut: return write(IlOp::DclMaxOutputVertices, inst.trailing[0]);
    case DclGsInstances: return write(IlOp::DclGsInstances, inst.trailing[0]);
    case DclStream: return write(IlOp::DclStream, inst[0].Register());

    // Both counts of control points travel in a word after the record's first token, with the
    // control bits left at 0, whereas the geometry shader's counts above go into the control bits.
    case DclInputControlPointCount: return write(IlOp::DclInputControlPoints, 0, value);
    case DclOutputControlPointCount: return write(IlOp::DclOutputControlPoints, 0, value);
    case DclHsMaxTessFactor: return write(IlOp::DclMaxTessFactor, 0, inst.trailing);
    case DclTessellatorDomain:
      return write(IlOp::DclTessDomain, TessellatorCode<il::TessDomain>(context, inst.Get(opcode_token::kTessDomain)));
    case DclTessellatorPartitioning:
      // Partitioning and output primitive are read from the same field of the token; the opcode
      // decides which enum it belongs to.
      return write(IlOp::DclTessPartitioning, TessellatorCode<il::TessPartitioning>(context, tessMode));
    case DclTessellatorOutputPrimitive:
      return write(IlOp::DclTessOutputPrimitive, TessellatorCode<il::TessOutputPrimitive>(context, tessMode));

    case DclTemps:
    case DclHsForkPhaseInstanceCount:
    case DclHsJoinPhaseInstanceCount: return;  // temporaries need no declaration, and a phase's marker has its count
    default: assert(!"not a declaration");
  }
}

// Of all classes of custom data, only the immediate constant buffer matters to the program.
void EmitCustomData(DxbcConversionContext& context, const DxbcInst& inst) {
  if (inst.Get(opcode_token::kCustomDataClass) != opcode_token::kImmConstantBufferClass) return;
  // Shares its opcode with the ordinary constant buffers of EmitConstantBuffer, which do not set
  // this flag; here it marks the form with data.
  const u32 token = ToUnderlying(IlOp::DclConstantBuffer) | il::InstToken::kHasFlags(true);
  // The length is in 32-bit words, not rows: 3 rows of four values give 12. It must match the data
  // written next, or a reader would lose its place in the stream.
  context.WriteTokens(std::array{token, u32(inst.trailing.size())});
  context.WriteTokens(inst.trailing);
}

}  // namespace qor::translator
