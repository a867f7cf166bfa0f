// The declarations of a stage's inputs, and of the ranges of registers that are indexed.
#include "compiler/il/resources/declarations/declarations.h"
#include "compiler/il/stages/translators.h"
#include "compiler/ir/symbols/system_values.h"

namespace qor::sc {
namespace {

using Context = SCIlTranslationContext;

// Registers 0 to 255 are valid. This also keeps each number within the 16 bits of a channel's
// index.
constexpr u32 kIoRegisterLimit = 256;
constexpr u8 kDeclared = 1;  // As the mode of a channel.

// ---- Pixel shaders

SCIlSymbol* PixelInputSymbol(Context& context, RegType type, i32 number) {
  SCIlSymbol* const symbol = context.Symbol(type, number);
  // A symbol without an input declaration is not a pixel input. Callers use GetInputDecl without a
  // check because of this test.
  if (!symbol->GetInputDecl()) context.compiler.Fail(SCError::InvalidInputRegister);
  return symbol;
}

SCIlSymbol* DeclaredPixelInput(Context& context) {
  const il::Operand& operand = *context.inst.destination;
  return PixelInputSymbol(context, MapIlRegisterType(context, operand.Type()), IoRegisterOf(context, operand));
}

// Replaces index, usage and mode of the given channels and leaves the others, so several
// declarations can share one register.
void DeclareChannels(SCIlSymbol* input, ChannelSet channels, ChannelUsage usage, i32 index) {
  for (const u32 channel : channels) input->GetInputDecl()->Io().channels[channel] = {u16(index), usage, kDeclared};
}

// The declaration that says how the input is interpolated: inside a section, a copy that holds for that section.
IoPayload& DeclarationInSection(Context& context, SCIlSymbol* input) {
  const IoRanges& io = context.unit.io;
  if (io.section < 0) return input->GetInputDecl()->Io();
  // The copy takes over what the original holds at this moment, so channels and flags must be set
  // before the call. Changes made through the returned reference then stay within the section,
  // whose block OpenPixelSection has stored.
  return context.AppendTo(io.sectionBlocks[io.section], input->GetInputDecl()->Clone())->Io();
}

InterpolationFlags FlagsOf(il::Interpolation mode) {
  using enum il::Interpolation;
  // Every mode but the two centroid ones counts as at the center, Constant included. LinearSample
  // therefore sets both atCenter and atSample, and NoPerspectiveCentroid sets only noPerspective.
  return {.atCenter = mode != LinearCentroid && mode != NoPerspectiveCentroid,
          .atSample = mode == LinearSample || mode == NoPerspectiveSample,
          .constant = mode == Constant,
          .noPerspective = mode == NoPerspective || mode == NoPerspectiveCentroid || mode == NoPerspectiveSample};
}

void SetPositionAdjustment(IoPayload& io, il::InstToken token) {
  io.offsetsPosition = token.Has(il::io::kOffsetsPosition);
  io.invertsPosition = token.Has(il::io::kInvertsPosition);
  io.centersPosition = token.Has(il::io::kCentersPosition);
}

void DeclarePixelInput(Context& context, ChannelUsage usage) {
  const il::InstToken token = context.inst.token;
  const il::Operand& operand = *context.inst.destination;
  const RegType type = MapIlRegisterType(context, operand.Type());
  const i32 number = IoRegisterOf(context, operand);
  // Done before the type is checked, so the range of parameters grows even if the register turns
  // out not to be an input and the function ends early.
  context.unit.io.params.Include(number);
  context.unit.io.mode = IoDeclMode::Generic;
  if (!InfoOf(type).Has(RegTypeFlag::Input) || InfoOf(type).symbolClass != SymbolClass::Input) return;

  // Must be asked before PixelInputSymbol, which creates the symbol.
  const bool isNew = !context.unit.symbols.Find(type, number);
  const InterpolationFlags interpolation = FlagsOf(il::Interpolation(token.Get(il::io::kInterpolation)));
  SCIlSymbol* const input = PixelInputSymbol(context, type, number);
  input->GetInputDecl()->Io().isHalf = token.Has(il::io::kHalf);
  DeclareChannels(input, WriteMaskOf(operand), usage, number);
  // The first declaration sets the mode of all four channels, so that undeclared ones have one
  // too; later declarations touch only their own. If xy is declared linear and then zw constant, x
  // and y stay linear.
  for (const u32 channel : isNew ? kAllChannels : WriteMaskOf(operand))
    input->input.interpolation[channel] = interpolation;

  // Comes after DeclareChannels and isHalf so that a section's copy includes them. The
  // interpolation below is then set for this section alone.
  IoPayload& io = DeclarationInSection(context, input);
  io.interpolation = interpolation;
  // An input starts out paired with itself.
  io.pairedIndex = io.index;
  if (usage == ChannelUsage::Position) SetPositionAdjustment(io, token);
}

// For DeclarePixelValue, whose token gives a mode for each channel but no usage, so the usage
// follows from the type of register.
ChannelUsage UsageOfRegister(RegType type) {
  switch (type) {
    case RegType::Ap: return ChannelUsage::Ap;
    case RegType::PointSize: return ChannelUsage::PointSize;
    case RegType::Position: return ChannelUsage::Position;
    case RegType::InFog: return ChannelUsage::Fog;
    case RegType::InColor0: return ChannelUsage::Color0;
    case RegType::InColor1: return ChannelUsage::Color1;
    case RegType::Face: return ChannelUsage::Face;
    case RegType::Sprite:
    case RegType::WindowPosition: return ChannelUsage::WindowPosition;
    case RegType::PrimitiveCoord: return ChannelUsage::PrimitiveCoord;
    case RegType::PrimitiveType: return ChannelUsage::PrimitiveType;
    case RegType::Timer: return ChannelUsage::LineStipple;
    default: return ChannelUsage::Generic;
  }
}

// An if of its own runs for the pixels of the section. Input 0 tells a pixel's section.
void OpenPixelSection(Context& context, u32 section) {
  IoRanges& io = context.unit.io;
  SCIlSymbol* const sectionOfPixel = PixelInputSymbol(context, RegType::StageIo, 0);
  // Only the first section finds this negative, because DeclareSection stores the number after
  // this call. Input 0 is thus declared once.
  if (io.section < 0) {
    // Constant, because a section number must reach the pixel as it is; an interpolated one could
    // fail the comparison below.
    sectionOfPixel->GetInputDecl()->Io().interpolation = {.constant = true};
    DeclareChannels(sectionOfPixel, kAllChannels, ChannelUsage::Section, 0);
  }
  context.OpenIf(context.NewCompare(Relation::Eq, {sectionOfPixel, kXXXX}, IntLiteral(section)));
  // Taken between OpenIf and CloseIf, while the current block is the one inside the if.
  // DeclarationInSection later appends to it, although the if is already closed.
  io.sectionBlocks[section] = context.currentBlock;
  context.CloseIf();
}

// The earlier targets report one stream and none of it active, so a program of several streams would get no copy
// program and no ring scale, and lose every vertex. On them a program that declares the first stream alone is one of
// a single stream, the form whose ring and copy program they have.
void DeclareGeometryStream(Context& context, u32 stream) {
  if (!context.compiler.UsesClassicTarget()) {
    context.unit.flags.Set(UnitFlag::UsesStreams);
  } else if (stream != 0) {
    context.compiler.Fail(SCError::Unsupported, "an output stream other than the first on the earlier generations");
  }
}

// ---- Other stages

void NoteSpecialInput(Context& context) {
  const il::Operand& operand = *context.inst.destination;
  const ChannelSet channels = WriteMaskOf(operand);
  context.stage.specialInputRegister = i32(operand.second.number);
  // Of several channels the last one counts; an empty mask means x.
  context.stage.specialInputChannel = channels.Empty() ? kX : channels.Last();
}

// An indexed access can reach any register in the range, so in a vertex shader each gets a symbol,
// even one that no instruction names directly.
void CreateSymbols(Context& context, RegType type, RegisterRange range) {
  if (context.Stage() != SCStage::Vertex) return;
  for (i32 number = range.low; number <= range.high; ++number) context.Symbol(type, number);
}

}  // namespace

i32 IoRegisterOf(Context& context, const il::Operand& operand) {
  // Compared while still unsigned, so a huge number cannot become negative in the cast and slip
  // through.
  if (operand.first.number >= kIoRegisterLimit) context.compiler.Fail(SCError::InvalidInputRegister);
  return i32(operand.first.number);
}

// The code is the position in the table, so entries must not be moved: 1 gives PointSize and 20
// gives SampleIndex. Some codes within the table mean just Generic.
ChannelUsage DeclaredUsage(Context& context) {
  using enum ChannelUsage;
  // clang-format off
  static constexpr ChannelUsage kUsages[] = {
      /*  0 */ Position, PointSize, Color, BackColor, Fog, Coverage, Generic, ClipDistance, CullDistance, PrimitiveId,
      /* 10 */ Generic, Generic, FrontFace, Generic, Generic, Generic, Generic, RenderTargetIndex, ViewportIndex, Generic,
      /* 20 */ SampleIndex, Generic, Generic, Generic, Generic, Section, FrontFace, Usage48, Usage67, Usage27,
  };
  // clang-format on
  const u32 code = context.inst.token.Get(il::io::kUsage);
  // The table has 30 entries, so codes from 30 on fail the compile.
  if (code >= std::size(kUsages)) context.compiler.Fail(SCError::InvalidShader, "a usage is unknown");
  return kUsages[code];
}

u32 UsageFlagsOf(const il::Instruction& inst) {
  constexpr u32 kEveryChannel = 0xFF;
  // The control word is read only if the token says that it is there.
  return inst.token.Has(il::InstToken::kHasFlags) ? inst.controls[0] : kEveryChannel;
}

void NoteParamByUsage(Context& context, i32 number) {
  IoRanges& io = context.unit.io;
  io.params.Include(number);
  io.indexedType = RegType::StageIo;
  // The mode belongs to the whole program and the latest declaration decides it: DeclarePixelInput
  // sets Generic and DeclarePixelValue ByRegisterType.
  io.mode = IoDeclMode::ByUsage;
}

void DeclareInputRegister(Context& context, SCBlock* block, il::Usage usage) {
  // In a geometry shader nothing is defined for the register here.
  if (context.Stage() == SCStage::Geometry) return;
  const il::Operand& operand = *context.inst.destination;
  const i32 number = IoRegisterOf(context, operand);
  SCIlSymbol* const input = context.Symbol(MapIlRegisterType(context, operand.Type()), number);
  // The instructions below write to the register, so it has to be one that can be a destination.
  if (!input->IsTemp()) context.compiler.Fail(SCError::InvalidInputRegister);

  if (usage != il::Usage::VertexId && usage != il::Usage::InstanceId) {
    // An ordinary input is defined by an instruction of its own, which carries the register number
    // to fetch.
    SCInst* const fetch = context.NewInst(IrOp::RegisterInput, input);
    fetch->Clear(InstFlag::Slotless);
    fetch->RegisterInput().number = u32(number);
    context.AppendTo(block, fetch);
    return;
  }

  // The two ids may share a register.
  const InputLocation location = usage == il::Usage::VertexId
                                     ? context.StageTarget().LocateVertexId()
                                     : context.StageTarget().LocateSystemValue(RegType::GsInstanceId, 0);
  // The ids come in hardware registers, possibly in a channel other than the one declared, so the
  // swizzle picks it out.
  const SCIlSource id(GetHardwareInput(context.unit, location.reg)->GetDstSymbol(), location.swizzle);
  // Writes only the declared channels, so the other id can live in the rest of the same register.
  context.AppendTo(block, context.NewInst(IrOp::Mov, {input, WriteMaskOf(operand)}, {id}));
}

void DeclareVertexInput(Context& context) {
  context.unit.io.vertexInputs.Include(IoRegisterOf(context, *context.inst.destination));
  // Only DclInput has a usage in its token. Other opcodes that lead here count as Generic and so
  // always become a fetch, never one of the ids.
  const auto usage = context.inst.Op() == il::Opcode::DclInput ? il::Usage(context.inst.token.Get(il::io::kUsage))
                                                               : il::Usage::Generic;
  DeclareInputRegister(context, context.unit.Entry(), usage);
}

void DeclareInput(Context& context) {
  // Decoded before the stage is looked at, so an unknown usage fails the compile in every stage.
  const ChannelUsage usage = DeclaredUsage(context);
  // The earlier chips note the read where the value is located.
  if (usage == ChannelUsage::PrimitiveId && context.compiler.UsesScalarVectorBackend()) {
    context.Target().state.readsPrimitiveId = true;
  }
  if (context.Stage() == SCStage::Pixel) return DeclarePixelInput(context, usage);
  if (context.Stage() == SCStage::Vertex) return DeclareVertexInput(context);
  // In the remaining stages only the instance id leaves a trace: the register and channel where it
  // is expected.
  if (il::Usage(context.inst.token.Get(il::io::kUsage)) == il::Usage::InstanceId) NoteSpecialInput(context);
}

void DeclareIndexRange(Context& context) {
  const il::RegType code = context.inst.sources[0].Type();
  using enum il::RegType;
  // These are indexed by nature and need no range.
  if (code == InputControlPoint || code == OutputControlPoint || code == PatchConstant) return;

  IoRanges& io = context.unit.io;
  const RegType type = MapIlRegisterType(context, code);
  const bool isVertexInput = type == RegType::In || type == RegType::VertexInput;
  if (!isVertexInput && type != RegType::InTexCoord && type != RegType::StageIo) return;

  // In a pixel shader every indexed input is a parameter, whatever its register type; elsewhere
  // the type decides.
  const bool isParam = !isVertexInput || context.Stage() == SCStage::Pixel;
  RegisterRange& range = isParam ? io.indexedParams : io.indexedVertexInputs;
  // The sources are ends of the range and each widens it, so their order does not matter: 5 and 2
  // give 2 to 5. A second declaration widens the same range further.
  for (const il::Operand& end : context.inst.Sources()) range.Include(IoRegisterOf(context, end));
  // Marks the range as one that the program has declared.
  io.flags.Set(isParam ? IoRangeFlag::ParamRangeFixed : IoRangeFlag::VertexRangeFixed);
  if (isParam) io.indexedType = type;
  CreateSymbols(context, type, range);
}

void DeclareSection(Context& context) {
  const u32 section = context.inst.token.Control();
  // Guards the arrays with one element for each stream, such as sectionBlocks, for pixel sections
  // as well.
  if (section >= kMaxStreams) context.compiler.Fail(SCError::InvalidStream);
  if (context.Stage() == SCStage::Pixel) {
    if (context.compiler.UsesClassicTarget()) {
      context.compiler.Fail(SCError::Unsupported, "pixel sections have no form on the earlier generations");
    }
    OpenPixelSection(context, section);
  } else if (context.Stage() == SCStage::Geometry) {
    // Outputs declared before the first stream would belong to none, so streams have to come
    // first. Once one is open, more may follow.
    if (context.resources.hasOutputs && context.unit.io.section < 0) context.compiler.Fail(SCError::InvalidStream);
    DeclareGeometryStream(context, section);
  } else {
    context.FailUnsupported();
  }
  // Set last, because the code above tells the first section by a number that is still negative.
  // From here on, declarations apply to this section until the next one.
  context.unit.io.section = i32(section);
}

void DeclarePixelValue(Context& context) {
  if (context.Stage() != SCStage::Pixel) return;
  const il::InstToken token = context.inst.token;
  SCIlSymbol* const input = DeclaredPixelInput(context);
  IoPayload& io = input->GetInputDecl()->Io();
  for (const u32 channel : kAllChannels) {
    // All four channels are overwritten, even where the mode is zero, unlike in DeclarePixelUsage.
    // The index is the register's own number.
    io.channels[channel] = {u16(input->Number()), UsageOfRegister(input->Type()),
                            u8(token.Get(il::dcl_value::ModeOf(channel)))};
  }
  io.interpolation.atCenter = token.Has(il::dcl_value::kAtCenter);
  SetPositionAdjustment(io, token);
  // A window position may accompany either form of declaration, so it leaves the mode alone.
  if (input->Type() != RegType::WindowPosition) context.unit.io.mode = IoDeclMode::ByRegisterType;
}

void DeclarePixelUsage(Context& context) {
  using namespace il::dcl_usage;
  const u32 flags = UsageFlagsOf(context.inst);
  SCIlSymbol* const input = DeclaredPixelInput(context);
  NoteParamByUsage(context, input->Number());

  IoPayload& io = input->GetInputDecl()->Io();
  // Replaces all interpolation flags, so those of the latest declaration hold for the whole
  // register. The center is the default and the centroid bit turns it off.
  io.interpolation = {.atCenter = !kCentroid.Get(flags),
                      .constant = kConstant.Get(flags) != 0,
                      .noPerspective = kNoPerspective.Get(flags) != 0};
  for (const u32 channel : kAllChannels) {
    const u8 mode = u8(ModeOf(channel).Get(flags));
    // A mode of zero leaves the channel as it was. Two declarations can thus give xy and zw of one
    // register different usages and indices.
    if (mode != 0) io.channels[channel] = {u16(context.inst.token.Get(kIndex)), DeclaredUsage(context), mode};
  }
}

void DeclareUninterpolatedInput(Context& context) {
  SCIlSymbol* const input = DeclaredPixelInput(context);
  context.unit.io.params.Include(input->Number());
  context.unit.io.mode = IoDeclMode::Generic;
  // Set on both the symbol and its declaration, and before DeclarationInSection, so that a
  // section's copy has it too.
  input->input.isReadAtVertices = input->GetInputDecl()->Io().readsVertices = true;
  DeclareChannels(input, WriteMaskOf(*context.inst.destination), DeclaredUsage(context), input->Number());
  // Called for its effect: inside a section it appends the copy, and elsewhere it changes nothing.
  DeclarationInSection(context, input);
}

// An input behind the declared ones stands for the barycentrics, and the destination gets a copy of it.
void DeclareBarycentrics(Context& context) {
  // In the order of the opcodes from DclBaryLinearCentroid to DclBaryPullModel, since the opcode's
  // distance from the first is the index.
  static constexpr InterpolationFlags kKinds[] = {
      {.noPerspective = true},
      {.atCenter = true, .noPerspective = true},
      {.atCenter = true, .atSample = true, .noPerspective = true},
      {},
      {.atCenter = true},
      {.atCenter = true, .atSample = true},
      {.pullModel = true},
  };
  const il::Operand& operand = *context.inst.destination;
  const i32 number = IoRegisterOf(context, operand);
  RegisterRange& params = context.unit.io.params;
  // Takes the next free number: after inputs 0 to 3 this becomes 4, which the next line reads back
  // as the new upper end. An input declared later under that number would share the symbol, so the
  // declared inputs should come first.
  params.Include(params.high + 1);
  SCIlSymbol* const input = PixelInputSymbol(context, RegType::StageIo, params.high);
  input->input.isPassThrough = true;
  // The index recorded is the number of the destination, not that of the new input.
  DeclareChannels(input, WriteMaskOf(operand), ChannelUsage::Generic, number);

  IoPayload& io = DeclarationInSection(context, input);
  io.interpolation = kKinds[ToUnderlying(context.inst.Op()) - ToUnderlying(il::Opcode::DclBaryLinearCentroid)];
  // The pull model counts as perspective too, since its entry leaves noPerspective unset.
  io.isPerspectiveBarycentric = !io.interpolation.noPerspective;
  // The program reads the destination register, so the new input is copied there, in the channels
  // that the operand writes.
  context.Emit(IrOp::MovBarycentric, DecodeDstOperand(context), {input});
}

}  // namespace qor::sc
