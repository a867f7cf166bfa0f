// The inputs and outputs that the earlier generations' stages declare, their parameters and their exports.
#include "compiler/grouped/target/classic_target.h"
#include "compiler/ir/inst.h"
#include "compiler/ir/symbols/symbol.h"
#include "compiler/ir/unit/block.h"
#include "compiler/ir/unit/shader_unit.h"

namespace qor::sc {
namespace {

// The channel modes of a declaration that choose its default value.
constexpr u8 kModeZero = 5;
constexpr u8 kModeOne = 6;

// The four modes must match as a whole. {5, 5, 5, 6} gives ZerosThenOne, while a mix outside the
// three listed patterns, such as {6, 5, 5, 6}, falls through to Zeros, just as {5, 5, 5, 5} does.
DefaultInput PatternOf(const std::array<u8, kNumChannels>& modes) {
  using Modes = std::array<u8, kNumChannels>;
  if (modes == Modes{kModeZero, kModeZero, kModeZero, kModeOne}) return DefaultInput::ZerosThenOne;
  if (modes == Modes{kModeOne, kModeOne, kModeOne, kModeZero}) return DefaultInput::OnesThenZero;
  if (modes == Modes{kModeOne, kModeOne, kModeOne, kModeOne}) return DefaultInput::Ones;
  return DefaultInput::Zeros;
}

// A channel in the mask selects itself and one outside it gets kUnselected, so a mask of channels
// 0 and 2 gives {0, kUnselected, 2, kUnselected}.
std::array<u8, kNumChannels> SelectorsOf(ChannelSet mask) {
  std::array<u8, kNumChannels> selectors;
  for (u32 channel = 0; channel < kNumChannels; ++channel) {
    selectors[channel] = mask.Has(channel) ? u8(channel) : SCClassicIoDeclaration::kUnselected;
  }
  return selectors;
}

// The mode bits of an export are those of its interpolation flags.
bool ModeBit0(const SCInst& inst) { return inst.Io().interpolation.atCenter; }
bool ModeBit1(const SCInst& inst) { return inst.Io().interpolation.atSample; }

}  // namespace

void SCTargetClassic::AddIoDeclaration(const SCClassicDeclarationRequest& request) {
  // The test has to precede the append, since a full list has no room for another entry.
  if (state.outputs.IsFull()) compiler_.Fail(SCError::InvalidShader, "too many outputs");
  // A fog output is the x of every position.
  const bool isScalar = request.kind == il::Usage::Fog;
  // The empty braces give a fog output four zero selectors, whatever its mask; the mask itself is
  // still stored as requested.
  state.outputs.Append({.kind = request.kind,
                        .id = request.id,
                        .reg = request.reg,
                        .regByte = u8(request.index),
                        .mask = request.mask,
                        .selectors = isScalar ? std::array<u8, kNumChannels>{} : SelectorsOf(request.mask)});
}

// The stage decides which list takes the request and whether it counts towards maxOutputIndex.
void SCTargetClassic::AddOutputDeclaration(const SCClassicDeclarationRequest& request) {
  switch (compiler_.Stage()) {
    // In the pixel stage the request lands in state.inputs and leaves maxOutputIndex alone.
    case SCStage::Pixel: AddInputDeclaration(request); return;
    case SCStage::Geometry:
    case SCStage::Compute: AddIoDeclaration(request); break;
    default:
      AddIoDeclaration(request);
      // Stages without a case of their own still record the declaration, but they raise the
      // maximum just in these two modes.
      if (!IsVertexStateModeA() && !IsDomainStateModeA()) return;
      break;
  }
  // The maximum never falls, so the order of declarations does not matter: indices 3 and then 1
  // leave it at 3.
  state.maxOutputIndex = std::max(state.maxOutputIndex, i32(request.index));
}

// A program of these targets has one stream, declared or not (the translation refuses any other).
void SCTargetClassic::DeclareGeometryOutput(i32 /*section*/, il::Usage semantic, u32 reg, ChannelSet channels,
                                            bool /*isHalf*/) {
  // The register serves as index, id and reg alike, so the maximum output index follows the
  // register number.
  AddOutputDeclaration({.index = reg, .kind = semantic, .id = reg, .mask = channels, .reg = reg});
}

// The first declaration in list order that matches in kind and register and shares a channel with
// the write decides the result. With channels 1 to 3 declared and 0 and 2 written, the answer is
// channel 2. The stream takes no part in the match.
std::optional<u32> SCTargetClassic::FindDeclaredOutputChannel(il::Usage semantic, u32 /*stream*/, u32 reg,
                                                              ChannelSet written) const {
  for (const SCClassicIoDeclaration& output : state.outputs) {
    if (output.kind == semantic && output.reg == reg && output.mask.HasAny(written)) {
      // HasAny has just shown that the two sets overlap, so First is not asked of an empty set.
      return (output.mask & written).First();
    }
  }
  return std::nullopt;
}

void SCTargetClassic::AddInputDeclaration(const SCClassicDeclarationRequest& request) {
  if (state.inputs.IsFull()) compiler_.Fail(SCError::InvalidShader, "too many inputs");
  // Unlike an output, an input also keeps its flags and the default pattern drawn from its modes.
  // Note that flagNot holds the inverse of the request's notFlag.
  state.inputs.Append({.kind = request.kind,
                       .id = request.id,
                       .reg = request.reg,
                       .regByte = u8(request.index),
                       .mask = request.mask,
                       .selectors = SelectorsOf(request.mask),
                       .flagNot = !request.notFlag,
                       .flagB = request.flagB,
                       .flagC = request.flagC,
                       .flagD = request.flagD,
                       .pattern = PatternOf(request.modes)});
}

// The mask is derived from the channel bytes: a byte of 1 leaves its channel out and any other
// value, 0 included, puts it in. {0, 1, 0, 1} thus gives channels 0 and 2.
void SCTargetClassic::AddInputDeclarationSimple(u32 extra, u32 id, u32 reg, std::array<u8, kNumChannels> channelBytes) {
  if (state.inputs.IsFull()) compiler_.Fail(SCError::InvalidShader, "too many inputs");
  constexpr u8 kUnusedChannel = 1;
  ChannelSet mask;
  for (u32 channel = 0; channel < kNumChannels; ++channel) mask.Set(channel, channelBytes[channel] != kUnusedChannel);
  // The kind is fixed to Generic, and the flags and pattern, not being named here, keep their
  // defaults.
  state.inputs.Append({.kind = il::Usage::Generic,
                       .id = id,
                       .reg = reg,
                       .regByte = u8(reg),
                       .mask = mask,
                       .selectors = SelectorsOf(mask),
                       .extra = extra});
}

// A second instruction with the same index replaces the first in the table that AssignParamIndices
// later hands to RenumberParamWrites.
u32 SCTargetClassic::SetParamInst(SCInst* inst) {
  const u32 index = inst->Io().index;
  // The index is unsigned, so this one comparison keeps the store below inside the table.
  if (index >= state.paramInsts.size()) compiler_.Fail(SCError::InvalidShader, "a parameter past the eighth");
  state.paramInsts[index] = inst;
  return index;
}

// The parameter numbered 0 becomes the unit's colour output.
void SCTargetClassic::AssignParamIndices() {
  if (!UsesParamIndices()) return;
  // When the renumbering returns null, the unit's colour output stays as it was.
  if (SCInst* const first = RenumberParamWrites(state.paramInsts)) compiler_.Unit().outputs.color = first;
}

// Each written channel is classified by its own usage, so one instruction can fill several
// entries, all with the same mapped register. Inside the switch, continue moves on to the next
// channel and skips the register maximum at the end of the loop, while break reaches it.
void SCTargetClassic::RecordExportSemantics(const SCInst& inst) {
  const i32 reg = SCShaderUnit::MapDestRegister(&inst);
  // The whole entry is overwritten, so the latest export of a usage wins.
  const auto record = [reg](SCClassicExport& entry) { entry = {.used = true, .reg = u32(reg)}; };
  for (const u32 channel : inst.WrittenChannels()) {
    switch (inst.Io().channels[channel].usage) {
      // Fog, the primitive usages and Ap leave by continue, so their registers do not raise
      // maxExportRegister.
      case ChannelUsage::Fog: state.exportRegister4 = reg; continue;
      case ChannelUsage::PrimitiveCoord:
      case ChannelUsage::PrimitiveType: record(state.exportE); continue;
      case ChannelUsage::Ap: record(state.exportD); continue;
      case ChannelUsage::Face:
      case ChannelUsage::FrontFace:
        record(state.exportC);
        state.exportCComponent = channel;
        break;
      case ChannelUsage::SampleIndex: record(state.exportB); break;
      case ChannelUsage::Position:
      case ChannelUsage::WindowPosition:
        record(state.exportA);
        // exportAMode is touched just when atSample is clear, and it is then the inverse of
        // atCenter; otherwise exportAltMode is set and exportAMode keeps its earlier value.
        if (!ModeBit1(inst)) {
          state.exportAMode = !ModeBit0(inst);
        } else {
          state.exportAltMode = true;
        }
        if (inst.mask.Computed().Has(kZ)) state.exportAComp2 = true;
        break;
      default: break;
    }
    state.maxExportRegister = std::max(state.maxExportRegister, reg);
  }
}

// The exit's exports of the render-target and viewport index, or of the point size, go with the vertex; where the
// parameters are indexed, every parameter export writes its slot.
// Where the parameters are indexed, the exit's parameter writes name their slots: the colours, the last fog write and
// the others, each list holding at most 32 writes.
void SCTargetClassic::ScanExitExports(SCShaderUnit& unit) {
  constexpr u32 kExportListLength = 32;
  SCArenaVector<SCInst*> colours(compiler_.PassArena());
  SCArenaVector<SCInst*> others(compiler_.PassArena());
  SCInst* fog = nullptr;
  for (SCInst* const write : unit.Exit()->Insts()) {
    if (!write->IsLive() || !write->IsOutputWrite()) continue;
    for (const u32 channel : write->WrittenChannels()) {
      const ChannelUsage usage = write->Io().channels[channel].usage;
      if (usage != ChannelUsage::RenderTargetIndex && usage != ChannelUsage::ViewportIndex &&
          usage != ChannelUsage::PointSize) {
        continue;
      }
      // A point size sets this flag alone, while the two index usages also set one of their own.
      // Nothing here clears the flags, so they accumulate over the exit's writes.
      state.exitExportSeen = true;
      state.usage12Input |= usage == ChannelUsage::RenderTargetIndex;
      state.usage13Input |= usage == ChannelUsage::ViewportIndex;
      break;
    }
    // Position and point size writes join neither list, so they keep their destination when the
    // parameters are indexed.
    switch (write->DstType()) {
      case RegType::Position:
      case RegType::PointSize: break;
      case RegType::InFog: fog = write; break;
      case RegType::InColor0:
      case RegType::InColor1:
        if (colours.size() < kExportListLength) colours.push_back(write);
        break;
      default:
        if (others.size() < kExportListLength) others.push_back(write);
        break;
    }
  }
  // The flags recorded above hold for units without indexed parameters too; just the rewriting
  // below depends on the indexing.
  if (!unit.io.flags.HasAny(IoRangeFlag::ParamsIndexedByLoop | IoRangeFlag::ParamsIndexed)) return;
  if (fog) colours.push_back(fog);
  for (const SCArenaVector<SCInst*>* const list : {&colours, &others}) {
    // The destination changes type after the scan is over, because the switch above sorts the
    // writes by their original DstType.
    for (SCInst* const write : *list) write->SetOperandReg(0, RegType::Slot, i32(write->Io().index));
  }
}

}  // namespace qor::sc
