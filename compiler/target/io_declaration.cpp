// The tables of a stage's inputs and outputs, and the registers of a pixel shader's inputs.
#include "compiler/target/io_declaration.h"

#include "compiler/ir/unit/shader_unit.h"
#include "compiler/target/target.h"

namespace qor::sc {
namespace {

// The declarations of these types get their registers last, in this order; 0 is everything else.
constexpr u32 kNumInputRanks = 5;
// A type that returns kNumInputRanks or more would match no pass in PixelInputsInRegisterOrder and
// its declaration would be left out, so a new rank means raising that constant too. Types with the
// same rank keep their order in the entry block.
u32 RankOf(RegType type) {
  switch (type) {
    case RegType::InFog: return 1;
    case RegType::PrimitiveCoord:
    case RegType::PrimitiveType: return 2;
    case RegType::Ap: return 3;
    case RegType::LineStipple: return 4;
    default: return 0;
  }
}

// A channel counts as declared when the instruction writes it and its mode is not 0; a written
// channel of mode 0 is dropped.
ChannelSet DeclaredChannels(const SCInst* input) {
  ChannelSet channels;
  for (const u32 channel : input->WrittenChannels()) channels.Set(channel, input->Io().channels[channel].mode != 0);
  return channels;
}

// With no declared channel there is no first one to ask, so the index of the whole register stands
// in.
u32 FirstDeclaredIndex(const SCInst* input) {
  const ChannelSet channels = DeclaredChannels(input);
  return channels.Empty() ? input->Io().index : input->Io().channels[channels.First()].index;
}

// The mode of a channel is 1 for a default of zero, and 2 for one. The defaults are those of all four channels.
DefaultInput DefaultOf(const IoPayload& io) {
  ChannelSet zeros, ones;
  for (const u32 channel : kAllChannels) {
    zeros.Set(channel, io.channels[channel].mode == 1);
    ones.Set(channel, io.channels[channel].mode == 2);
  }
  // One channel with a mode other than 1 or 2 is enough to give Zeros for the whole register.
  if ((zeros | ones) != kAllChannels) return DefaultInput::Zeros;
  // Past the test above each channel is in exactly one set, so zeros in x, y and z imply a one in
  // w. Modes 1, 1, 1, 2 give ZerosThenOne and 2, 2, 2, 1 give OnesThenZero, while a mix such as 1,
  // 2, 1, 2 ends as Zeros.
  if (zeros == kChannelsXYZ) return DefaultInput::ZerosThenOne;
  return ones == kAllChannels   ? DefaultInput::Ones
         : ones == kChannelsXYZ ? DefaultInput::OnesThenZero
                                : DefaultInput::Zeros;
}

// The two old colour registers, front and back, are colours 0 to 3.
u32 SemanticIndexOf(const IoPayload& io, ChannelSemantic channel) {
  if (channel.usage == ChannelUsage::Color0 || channel.usage == ChannelUsage::Color1) {
    // The comparison adds 0 or 1: index 1 gives 3 in InColor1 and 2 in another register.
    return 2 * channel.index + (io.declaredType == RegType::InColor1);
  }
  // A pair of halves carries two numbers in one: a packedSemantic of 5 with index 3 gives 0x50003.
  // The index has to fit in the low 16 bits, or it would run into the upper number.
  return io.isHalf && io.isPaired ? io.packedSemantic << 16 | channel.index : channel.index;
}

// One declaration for each semantic in the register, each with the defaults of the whole register.
void DeclareParameter(SCTarget& target, const SCInst* input) {
  // The register is read from the destination operand, so the input must have its final number
  // before this is called. An input without declared channels adds no entry.
  const IoPayload& io = input->Io();
  for (const InputSemantic& semantic : InputSemanticsOf(input)) {
    target.AddInputDeclaration({.semantic = SemanticOf(semantic.first.usage),
                                .semanticIndex = semantic.index,
                                .reg = u32(input->Dst().regNum),
                                .channels = semantic.channels,
                                .interpolation = io.interpolation,
                                .defaultInput = DefaultOf(io),
                                .isHalf = io.isHalf,
                                .isPaired = io.isPaired,
                                .extra = FirstDeclaredIndex(input)});
  }
}

}  // namespace

SCArenaVector<SCInst*> PixelInputsInRegisterOrder(SCShaderUnit& unit, SCArenaVector<SCInst*>& barycentrics) {
  SCArenaVector<SCInst*> inputs(unit.Compiler().PassArena()), ordered(unit.Compiler().PassArena());
  for (SCInst* const inst : unit.Entry()->Insts()) {
    if (inst->Is(IrOp::PixelInput))
      (inst->Io().declaredType == RegType::Barycentric ? barycentrics : inputs).push_back(inst);
  }
  // One pass over the list for each rank keeps the sort stable: fog, A, line stipple, B comes out
  // as A, B, fog, line stipple.
  for (u32 rank = 0; rank < kNumInputRanks; ++rank) {
    for (SCInst* const input : inputs) {
      if (RankOf(input->Io().declaredType) == rank) ordered.push_back(input);
    }
  }
  return ordered;
}

void GiveFreeRegister(SCShaderUnit& unit, SCInst* input, u32 limit) {
  u32 number = 0;
  while (number < limit && !(unit.freeRegisters.Test(number) && unit.availableRegisters.Test(number))) ++number;
  // The scan stops at `limit` only when no register below it passed both tests, so a limit of 0
  // ends here at once.
  if (number == limit) unit.Compiler().Fail(SCError::InputRegisterLimit);
  unit.ClaimInputRegister(number);
  input->SetOperandReg(0, RegType::Temp, i32(number));
  // Together with the Temp type set above, this flag is what makes AssignDeclarationRegisters
  // leave a register as it is.
  input->Set(InstFlag::TargetDstReg);
}

void NoteInputRegister(SCShaderUnit& unit, const SCInst* input) {
  if (!unit.io.NoteInputRegister(input->Dst().regNum)) {
    unit.Compiler().Fail(SCError::OutOfRegisters, "an input past every register");
  }
}

InputSemantics InputSemanticsOf(const SCInst* input) {
  const IoPayload& io = input->Io();
  const bool isPair = io.isHalf && io.isPaired;
  InputSemantics semantics{};
  // Each round takes the lowest remaining channel and all that match it. That channel matches
  // itself, so the set shrinks every time and the table needs at most one entry per channel. If x
  // and z have index 1 and y has index 2, all of one usage, the groups are xz and then y.
  for (ChannelSet remaining = DeclaredChannels(input); !remaining.Empty();) {
    const ChannelSemantic first = io.channels[remaining.First()];
    ChannelSet group;
    for (const u32 channel : remaining) {
      group.Set(channel,
                io.channels[channel].usage == first.usage && (isPair || io.channels[channel].index == first.index));
    }
    remaining -= group;
    // In a pair of halves the indices within a group may differ, and the one of its lowest channel
    // counts.
    semantics.Append({.channels = group, .first = first, .index = SemanticIndexOf(io, first)});
  }
  return semantics;
}

namespace {

// The semantic under which a channel usage links to the stage before or after it, for the usages 0 to 90.
constexpr u32 kNumLinkedUsages = 91;
constexpr std::array<il::Usage, kNumLinkedUsages> kSemanticOfUsage = [] {
  using enum ChannelUsage;
  using il::Usage;
  struct Row {
    ChannelUsage usage;
    Usage semantic;
  };
  constexpr Row kRows[] = {
      {Position, Usage::Position},
      {Usage11, Usage::Position},
      {Usage38, Usage::Position},
      {PointSize, Usage::PointSize},
      {Usage37, Usage::PointSize},
      {Color, Usage::Color},
      {Color0, Usage::Color},
      {Color1, Usage::Color},
      {BackColor, Usage::BackColor},
      {Fog, Usage::Fog},
      {Usage40, Usage::Fog},
      {Coverage, Usage::Coverage},
      {RenderTargetIndex, Usage::RenderTargetIndex},
      {ViewportIndex, Usage::ViewportIndex},
      {ClipDistance, Usage::ClipDistance},
      {Usage42, Usage::ClipDistance},
      {CullDistance, Usage::CullDistance},
      {Usage43, Usage::CullDistance},
      {PrimitiveId, Usage::PrimitiveId},
      {Usage45, Usage::PrimitiveId},
      {FrontFace, Usage::IsFrontFace},
      {SampleIndex, Usage::SampleIndex},
      {Usage48, Usage::SampleIndex},
      {Section, Usage::Section},
      {Usage31, Usage::EdgeTessFactor},
      {Usage44, Usage::VertexId},
      {Usage46, Usage::VertexId},
      {Usage47, Usage::Usage19},
      {Usage83, Usage::InsideTessFactor},
  };
  std::array<Usage, kNumLinkedUsages> table{};
  // The fill comes before the rows, so that a usage without a row ends as Generic instead of the
  // enumerator of value 0.
  table.fill(Usage::Generic);
  // The table is built at compile time, so a row whose usage is 91 or more stops the build.
  for (const Row& row : kRows) table[ToUnderlying(row.usage)] = row.semantic;
  return table;
}();

}  // namespace

// A usage past the table has no semantic of its own either.
il::Usage SemanticOf(ChannelUsage usage) {
  const u32 code = ToUnderlying(usage);
  return code < kNumLinkedUsages ? kSemanticOfUsage[code] : il::Usage::Generic;
}

void SCTarget::AddInputDeclaration(const SCIoDeclaration& declaration) {
  if (state.inputs.IsFull()) compiler_.Fail(SCError::InvalidShader, "too many inputs");
  state.inputs.Append(declaration);
}

// In a pixel shader the declaration joins the input table and counts against that table's limit.
// The result is the highest register noted so far, not this declaration's own: after registers 3
// and 1 it is still at least 3. Stages outside the second test leave it unchanged.
i32 SCTarget::AddOutputDeclaration(const SCIoDeclaration& declaration) {
  const SCStage stage = compiler_.Stage();
  if (stage == SCStage::Pixel) {
    AddInputDeclaration(declaration);
  } else {
    if (state.outputs.IsFull()) compiler_.Fail(SCError::InvalidShader, "too many outputs");
    state.outputs.Append(declaration);
  }
  if (stage == SCStage::Pixel || stage == SCStage::Geometry || stage == SCStage::Compute || RunsAsExportStage()) {
    state.maxOutputIndex = std::max(state.maxOutputIndex, i32(declaration.reg));
  }
  return state.maxOutputIndex;
}

u32 SCTarget::SetParamInst(SCInst* write) {
  const u32 index = write->Io().index;
  // The index is a slot in colorWrites, so it is checked before the store. A second write with the
  // same index replaces the first.
  if (index >= kMaxColorTargets) compiler_.Fail(SCError::InvalidShader, "too many colour targets");
  state.colorWrites[index] = write;
  return index;
}

void SCTarget::AssignParamIndices() {
  if (compiler_.IsOptionEnabled(Option::NoRemapColourTargets)) return;
  // This works on the table that SetParamInst fills, so the writes must be recorded before. A null
  // result leaves the unit's colour output as it was.
  if (SCInst* const first = RenumberParamWrites(state.colorWrites)) compiler_.Unit().outputs.color = first;
}

void SCTarget::AssignDeclarationRegisters() {
  SCShaderUnit& unit = compiler_.Unit();
  SCArenaVector<SCInst*> barycentrics(compiler_.PassArena());
  const SCArenaVector<SCInst*> inputs = PixelInputsInRegisterOrder(unit, barycentrics);
  // Barycentrics claim their registers first, and GiveFreeRegister then hands out what they left.
  AssignBarycentricRegisters(barycentrics);

  u32 nextParameter = 0;
  for (SCInst* const input : inputs) {
    if (input->IsSpecialDecl()) {
      // Parameters are numbered without gaps in the order of `inputs`, apart from the temporaries:
      // an input that takes a Temp register uses up no parameter number.
      const u32 parameter = nextParameter++;
      if (parameter >= kMaxPixelInputs) compiler_.Fail(SCError::InvalidShader, "too many pixel inputs");
      // This must precede DeclareParameter, which copies the number into the declaration.
      input->SetOperandReg(0, RegType::LdsParam, i32(parameter));
      DeclareParameter(*this, input);
    } else if (!input->Has(InstFlag::TargetDstReg) || input->DstType() != RegType::Temp) {
      // Only an input that is both flagged and already in a Temp register skips this and keeps its
      // number.
      GiveFreeRegister(unit, input, kMaxTempRegisters);
    }
    // Parameter numbers and Temp numbers both go into the same summary; the barycentrics, held in
    // their own list, are not noted here.
    NoteInputRegister(unit, input);
  }
}

}  // namespace qor::sc
