// The declarations of a stage's outputs.
#include "compiler/il/resources/declarations/declarations.h"
#include "compiler/il/stages/translators.h"

namespace qor::sc {
namespace {

using Context = SCIlTranslationContext;

// Everything the declaring instruction says about one output, decoded once. The destination is
// dereferenced unchecked, so the instruction must have one.
struct Output {
  explicit Output(Context& context)
      : number(IoRegisterOf(context, *context.inst.destination)),
        channels(WriteMaskOf(*context.inst.destination)),
        semantic(il::Usage(context.inst.token.Get(il::io::kUsage))),
        usage(DeclaredUsage(context)),
        isHalf(context.inst.token.Has(il::io::kHalf)) {}

  i32 number;
  ChannelSet channels;
  il::Usage semantic;
  ChannelUsage usage;
  bool isHalf;
};

// From here on, the register of a position or a point size names the symbol of that type.
SCIlSymbol* OutputSymbol(Context& context, const Output& output) {
  SCIlSymbolTable& symbols = context.unit.symbols;
  if (context.Stage() != SCStage::Pixel) {
    // Pixel shaders leave both of these registers as they were.
    if (output.usage == ChannelUsage::Position) symbols.positionRegister = output.number;
    if (output.usage == ChannelUsage::PointSize) symbols.pointSizeRegister = output.number;
  }
  SCIlSymbol* const symbol =
      context.Symbol(MapIlRegisterType(context, context.inst.destination->Type()), output.number);
  // Callers dereference GetDefInst() without a test of their own and rely on this check.
  if (!symbol->GetDefInst()) context.compiler.Fail(SCError::InvalidShader, "not an output");
  return symbol;
}

// ---- Vertex and domain shaders

// Which of the two exports of distances takes the register.
i32 ClipExportOf(Context& context, i32 number) {
  // A negative entry is free, and entries are claimed in order of declaration. From two free
  // entries, register 5 takes export 0 and register 7 takes export 1; register 5 declared again
  // gets 0 again, and a third register fails.
  std::array<i32, 2>& registers = context.unit.symbols.clipRegisters;
  for (const i32 index : {0, 1}) {
    // A fresh claim falls through to the comparison below, which then returns its index.
    if (registers[index] < 0) registers[index] = number;
    if (registers[index] == number) return index;
  }
  context.compiler.Fail(SCError::InvalidShader, "too many clip distances");
}

// The export that sends the output to the rasterizer too; null if it is a mere parameter.
SCInst* RasterizerExport(Context& context, SCIlSymbol* symbol, const Output& output) {
  switch (output.usage) {
    case ChannelUsage::ClipDistance:
    case ChannelUsage::CullDistance:
      // Clip and cull distances draw on the same two exports, so a register that holds both kinds
      // uses up only one.
      return symbol->GetRemappedInput(RegType::ClipDistance, ClipExportOf(context, output.number));
    case ChannelUsage::RenderTargetIndex: return symbol->GetRemappedInput(RegType::RenderTargetIndex, 0);
    case ChannelUsage::ViewportIndex: return symbol->GetRemappedInput(RegType::ViewportIndex, 0);
    default: return nullptr;
  }
}

// Each register has a memory of its own in the ring to the geometry stage.
void RedirectToRing(Context& context, SCIlSymbol* symbol, i32 number) {
  SCInst* const write = symbol->GetDefInst();
  // An earlier declaration of the same register has already moved this write.
  if (write->DstType() == RegType::Memory) return;
  SCIlSymbol* const ring = context.Symbol(RegType::Memory, number);
  write->SetOperandSymbol(0, ring);
  ring->AddDef(write);
  // If the move left the symbol without a definition, the write is put back, so that a further
  // declaration of the register still finds it in OutputSymbol.
  if (symbol->Defs().empty()) symbol->AddDef(write);
}

void DeclareVertexOutput(Context& context, const Output& output) {
  SCShaderUnit& unit = context.unit;
  // Declarations may come in any order, and several may share a register, hence the maximum.
  unit.outputs.highestRegister = std::max(unit.outputs.highestRegister, output.number);
  unit.io.params.Include(output.number);
  unit.io.indexedType = RegType::StageIo;
  unit.io.mode = IoDeclMode::Generic;

  SCIlSymbol* const symbol = OutputSymbol(context, output);
  SCInst* const write = symbol->GetDefInst();
  const ChannelSemantic semantic{u16(output.number), output.usage};
  write->Io().index = u32(output.number);
  // Only the first declaration of a register fills in the semantic, and it does so for all
  // channels. When zw is declared after xy, the mask grows to xyzw but the semantics stay. The
  // test has to precede the widening of the mask below.
  if (write->WrittenChannels().Empty()) write->Io().channels.fill(semantic);
  if (symbol->Type() == RegType::StageIo) write->Io().isHalf = output.isHalf;
  write->mask.Add(output.channels);

  if (SCInst* const copy = RasterizerExport(context, symbol, output)) {
    // Unlike the write above, the copy is labelled channel by channel: with a clip distance in xy
    // and a cull distance in zw of one register, each pair keeps its own usage.
    for (const u32 channel : output.channels) copy->Io().channels[channel] = semantic;
    copy->mask.Add(output.channels);
  }
  if (context.StageTarget().RunsAsExportStage()) RedirectToRing(context, symbol, output.number);
}

// ---- Geometry shaders

void DeclareGeometryOutput(Context& context, const Output& output) {
  // This stage does not go through OutputSymbol, so the position register is noted here.
  if (output.usage == ChannelUsage::Position) context.unit.symbols.positionRegister = output.number;
  context.StageTarget().DeclareGeometryOutput(context.unit.io.section, output.semantic, u32(output.number),
                                              output.channels, output.isHalf);
}

// ---- Hull shaders

// One phase writes the patch constants along with the control points.
void BeginMergedPhases(Context& context) {
  TessellationState& tessellation = context.unit.tessellation;
  if (context.Has(Option::HullNoPassThrough)) tessellation.passesControlPointsThrough = false;
  // Uses the flag as the option above leaves it: with 4 output control points, 1 thread when they
  // pass through, otherwise 4.
  tessellation.threadsPerPatch = tessellation.passesControlPointsThrough ? 1 : tessellation.outputControlPoints;
  context.stage.hasMergedPhases = true;
  // Reached for every patch constant declared; the setup is skipped once the address exists.
  if (!context.stage.tessFactorAddress) SetupPatchConstantPhase(context);
}

// Edge, detail and density factors share the outer declaration. Null means that the output is no
// tessellation factor.
TessFactorDecl* FactorsOf(TessellationState& tessellation, il::Usage semantic) {
  switch (semantic) {
    case il::Usage::EdgeTessFactor:
    case il::Usage::DetailTessFactor:
    case il::Usage::DensityTessFactor: return &tessellation.outerFactors;
    case il::Usage::InsideTessFactor: return &tessellation.innerFactors;
    default: return nullptr;
  }
}

void DeclareHullOutput(Context& context, const Output& output) {
  TessellationState& tessellation = context.unit.tessellation;
  // Registers count from 0, so an output in register 3 needs 4 of them.
  const u32 count = u32(output.number) + 1;
  if (context.inst.destination->Type() == il::RegType::PatchConstant) {
    BeginMergedPhases(context);
  } else if (context.stage.phase != HullPhase::Fork && context.stage.phase != HullPhase::Join) {
    tessellation.outputRegisters = std::max(tessellation.outputRegisters, count);
    // A declared control point output means that the shader writes its control points itself. Such
    // an output takes no part in the patch constants below.
    tessellation.passesControlPointsThrough = false;
    return;
  }

  tessellation.patchConstRegisters = std::max(tessellation.patchConstRegisters, count);
  if (TessFactorDecl* const factors = FactorsOf(tessellation, output.semantic)) {
    factors->registers.Include(output.number);
    // A negative channel is not yet known. The first factor with a non-empty mask settles it: for
    // edge factors in x of registers 0, 1 and 2, the channel stays 0 while the range grows to
    // cover all three.
    if (factors->channel < 0 && !output.channels.Empty()) factors->channel = i32(output.channels.First());
  }
}

}  // namespace

void DeclareOutput(Context& context) {
  const Output output(context);
  context.resources.hasOutputs = true;
  switch (context.Stage()) {
    case SCStage::Vertex:
    case SCStage::Domain: return DeclareVertexOutput(context, output);
    case SCStage::Geometry: return DeclareGeometryOutput(context, output);
    case SCStage::Hull: return DeclareHullOutput(context, output);
    // A pixel output needs only its precision noted, on the definition that its symbol already
    // has.
    case SCStage::Pixel: OutputSymbol(context, output)->GetDefInst()->Io().isHalf = output.isHalf; return;
    case SCStage::Compute:
    case SCStage::Unknown: return;
  }
}

void DeclareVertexUsage(Context& context) {
  const Output output(context);
  NoteParamByUsage(context, output.number);
  IoPayload& io = OutputSymbol(context, output)->GetDefInst()->Io();
  for (const u32 channel : kAllChannels) {
    // A channel with mode 0 keeps the semantic it had. The others take their index from the token,
    // not from the register number as in DeclareVertexOutput.
    if (il::dcl_usage::ModeOf(channel).Get(UsageFlagsOf(context.inst)) == 0) continue;
    io.channels[channel] = {u16(context.inst.token.Get(il::dcl_usage::kIndex)), output.usage};
  }
}

}  // namespace qor::sc
