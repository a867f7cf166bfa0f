// The hardware shader descriptor of the earlier generations: register counts, the packed control words of each stage,
// its input and output tables, and the client's state copied through.
#include <cmath>

#include "compiler/grouped/allocation/register_maps.h"
#include "compiler/grouped/target/classic_target.h"
#include "compiler/ir/inst.h"
#include "compiler/ir/unit/shader_unit.h"

namespace qor::sc {
namespace {

constexpr u32 kRegistersPerGranule = 8;  // The descriptor counts temporaries in eights.

// Bits of the export-control word of the vertex-like and geometry stages.
constexpr u32 kExportEsX = 1u << 16;  // The point-size export takes x plainly.
constexpr u32 kExportEsY = 1u << 17;
constexpr u32 kExportRenderTargetIndex = 1u << 18;
constexpr u32 kExportViewportIndex = 1u << 19;
constexpr u32 kExportExitSeen = 1u << 21;
constexpr u32 kExportLowMask = 1u << 22;   // Either output mask has one of its low four bits.
constexpr u32 kExportHighMask = 1u << 23;  // Or of the high four of its low byte.
constexpr u32 kExportExitMode = 1u << 24;

// Bits of the pixel stage's words.
constexpr u32 kExportASet = 1u << 8;
constexpr u32 kExportAMode = 1u << 9;
constexpr u32 kExportAltMode = 1u << 30;
constexpr u32 kInputFlagA = 1u << 31;
constexpr u32 kInputFlagB = 1u << 29;
constexpr u32 kInputFlagC = 1u << 28;
constexpr u32 kNoFlaggedInputs = 1u << 26;
constexpr u32 kSomeFlaggedInputs = 1u << 27;
constexpr u32 kExportDSet = 1u << 0;
constexpr u32 kExportCSet = 1u << 8;
constexpr u32 kExportBSet = 1u << 24;
constexpr u32 kUnitExportsDepth = 1u << 0;
constexpr u32 kUnitExportsStencil = 1u << 1;
constexpr u32 kUnitAlways = 1u << 4;
constexpr u32 kUnitStageFlag = 1u << 6;
constexpr u32 kUnitExportsSampleMask = 1u << 8 | 1u << 12;
constexpr u32 kInputControlBits = 0x1F;

// Bits of client word 2597, which sets the vertex mode where word 26 does not.
constexpr u32 kClientVertexModeA = 1u << 1;
constexpr u32 kClientVertexModeB = 1u << 2;  // Wins over A.
constexpr u32 kClientVertexExtra = 1u << 3;

// The geometry mode's own bits of the record's word.
constexpr u32 kGeometryModeBits = 0x3F;

constexpr u32 Field(u32 value, u32 shift, u32 width) { return (value & ((1u << width) - 1)) << shift; }

// Word 25 picks two passes of the vertex-like and geometry stages.
u32 PassesOf(u32 word25) { return word25 == 2 ? 2 : 1; }

i32 Largest(const std::array<i32, 3>& counts) { return std::max({counts[0], counts[1], counts[2]}); }

std::array<i32, 3> InGranules(const std::array<i32, 3>& counts) {
  return {counts[0] / i32(kRegistersPerGranule), counts[1] / i32(kRegistersPerGranule),
          counts[2] / i32(kRegistersPerGranule)};
}

bool WritesPlainly(const SCInst* inst, u32 channel) { return inst && inst->mask.Computed().Has(channel); }

}  // namespace

void SCTargetClassic::FillStageDescriptor(SCClassicStageResult& result) {
  SCShaderUnit& unit = compiler_.Unit();
  PrepareDescriptor(result, unit);
  u32 paramGranules = 0;
  if (state.granuleCount != 0) {
    // The granule comes from the wave size, and only waves of 16, 32 and 64 threads have one.
    if (granules.param == 0) compiler_.Fail(SCError::InvalidShader, "parameter granules of an unknown wave size");
    paramGranules = DivRoundUp(state.granuleCount, granules.param);
  }
  const u8 gprCount = u8(FindHighestUsedInRange(unit, 0) + 1);
  switch (compiler_.Stage()) {
    case SCStage::Vertex: FillVertexDescriptor(result.vertex, unit, gprCount, u8(paramGranules)); break;
    case SCStage::Pixel: FillPixelDescriptor(result.pixel, unit, gprCount, u8(paramGranules)); break;
    case SCStage::Geometry: FillGeometryDescriptor(result.geometry, unit, gprCount, u8(paramGranules)); break;
    case SCStage::Compute: FillComputeDescriptor(result.compute, unit, gprCount, u8(paramGranules)); break;
    default: break;
  }
}

// The geometry stage's copy program goes to the place of the record's second program.
void* SCTargetClassic::AllocateStageCodeBuffer(SCClassicStageResult& result, u32 size, bool mainProgram) const {
  const bool isCopyProgram = compiler_.Stage() == SCStage::Geometry && !mainProgram;
  return compiler_.AllocOutputBuffer(size, isCopyProgram ? result.geometry.secondCodeBuffer : result.common.codeBuffer);
}

void SCTargetClassic::PrepareDescriptor(SCClassicStageResult& result, SCShaderUnit& unit) {
  SCClassicResultCommon& common = result.common;
  const ClassicUnitState& classic = unit.classic;
  const i32 maxTemps = Largest(state.regCountsA);
  state.inputFlagA = state.inputFlagB = state.inputFlagC = false;
  state.numFlaggedInputs = 0;
  if (state.exitExportSeen && Family() >= 5) {
    const bool masksEmpty = state.outputMaskLow == 0 && state.outputMaskHigh == 0;
    if (!compiler_.IsOptionEnabled(Option::MiscSideBusWorkaround) || masksEmpty) state.exitExportMode = true;
  }

  float total = 0, weighted = 0;
  for (u32 k = 0; k < classic.fetchCounts.size(); ++k) {
    total += float(classic.fetchCounts[k]);
    weighted += float(k + 1) * float(classic.fetchCounts[k]);
  }
  common.meanFetchWidth = total > 0 ? weighted / total : 0;
  common.fetchWord = classic.fetchWord;
  common.latencyEstimate = EstimateLatency(common);
  if (state.forceLastExport) common.lastExportForced = true;

  switch (compiler_.Stage()) {
    case SCStage::Vertex:
    case SCStage::Hull:
    case SCStage::Domain: {
      result.form = SCClassicResultForm::VertexLike;
      common.maxTempCount = maxTemps;
      common.outputWord = GetNumOutputs() * 16;
      common.paramSlots = state.nextParamSlot;
      common.tempCountsDiv8 = InGranules(state.regCountsA);
      common.stageWordA = state.codegenCounter;
      common.stageWordB = PassesOf(Word(SCClientStateWord::Word25));
      SCClassicVertexResult& vertex = result.vertex;
      if (compiler_.Stage() != SCStage::Hull) {
        const u32 mode = Word(compiler_.Stage() == SCStage::Vertex ? SCClientStateWord::VertexStateMode
                                                                   : SCClientStateWord::DomainStateMode);
        vertex.vertexMode = mode == 0 ? 0 : mode == 2 ? 1 : 3;
      }
      vertex.commonFlag = state.readsVertexId;
      vertex.stageFeature = state.usesStageFeature;
      break;
    }
    case SCStage::Pixel: {
      result.form = SCClassicResultForm::Pixel;
      common.maxTempCount = maxTemps;
      SCClassicPixelResult& pixel = result.pixel;
      pixel.paramCountPlus1 = classic.paramCountWord + 1;
      pixel.pixelWordCopy = common.leadingPixelWord;
      pixel.slotMask = slotUseMask_;
      common.paramSlots = state.nextParamSlot;
      pixel.pixelUnitWord = classic.pixelUnitWord;
      common.tempCountsDiv8 = InGranules(state.regCountsA);
      const StageOutputs& outputs = unit.outputs;
      const bool hasSpecial = outputs.depth || outputs.sampleMask || outputs.stencil;
      state.inputControl = (classic.lastParamIndex * 2 + 2) | u32(hasSpecial);
      for (SCInst*& param : state.paramInsts) {
        if (param && !param->IsLive()) param = nullptr;
      }
      break;
    }
    case SCStage::Geometry:
      result.form = SCClassicResultForm::Geometry;
      common.maxTempCount = maxTemps;
      result.geometry.maxTempCountB = Largest(state.regCountsB);
      common.stageWordB = state.codegenCounter;
      common.tempCountsDiv8 = InGranules(state.regCountsA);
      result.geometry.tempCountsBDiv8 = InGranules(state.regCountsB);
      common.stageWordC = PassesOf(Word(SCClientStateWord::Word25));
      common.outputWord = GetNumOutputs() * 4;
      common.stageWordA = unit.geometry.maxOutputVertices;
      common.paramSlots = state.nextParamSlot;
      result.geometry.stageFeature = state.usesStageFeature;
      break;
    case SCStage::Compute:
      result.form = SCClassicResultForm::Compute;
      common.maxTempCount = maxTemps;
      common.paramSlots = state.nextParamSlot;
      common.tempCountsDiv8 = InGranules(state.regCountsA);
      break;
    default: break;
  }
  CopyDeclarationsToResult(result);
}

// Where the fetches are wide and the work per fetch is moderate, waves wait on memory: the estimate says how much.
float SCTargetClassic::EstimateLatency(const SCClassicResultCommon& common) const {
  const TuningParameters p = GetTuningParameters();
  const float fetchBase = float(p.a), wideShare = p.b;
  if (common.meanFetchWidth / fetchBase <= wideShare) return 0;
  const i32 a = common.countA, b = common.countB;
  const float c = float(common.fetchWord);
  if (a < i32(p.c) || b < i32(p.d)) return 0;
  const float ratio = float(b) / float(a) / float(p.g);
  const float spread = std::fabs(1 - ratio);
  const float selected = 1 - ratio < 0 ? p.f : p.e;
  const float cap = std::min(c * p.i + float(p.h), 16.0f);
  if (!(selected > spread && float(b) / c > cap)) return 0;
  return (common.meanFetchWidth - fetchBase * wideShare) / (fetchBase - fetchBase * wideShare) *
         ((selected - spread) / selected);
}

u32 SCTargetClassic::ExportControlWord() const {
  const u32 low = state.outputMaskLow, high = state.outputMaskHigh;
  u32 word = high * 256 | low;
  if ((low | high) & 0xF) word |= kExportLowMask;
  if ((low | high) & 0xF0) word |= kExportHighMask;
  return word;
}

u32 SCTargetClassic::ExitExportBits() const {
  u32 word = 0;
  if (state.exitExportSeen) word |= kExportExitSeen;
  if (state.exitExportMode) word |= kExportExitMode;
  if (state.usage12Input) word |= kExportRenderTargetIndex;
  if (state.usage13Input) word |= kExportViewportIndex;
  return word;
}

void SCTargetClassic::CopyStateRows(SCClassicStateRows& rows) const {
  rows.count = std::min(GetNumStateRows(), kClassicStateRows);
  for (u32 i = 0; i < rows.count; ++i) {
    rows.rows[i] = {GetStateRowKey(i), {GetStateRowValue(i, 0), GetStateRowValue(i, 1), GetStateRowValue(i, 2)}};
  }
  for (u32 k = 0; k < rows.arrayWords.size(); ++k) rows.arrayWords[k] = GetStateArrayWord(k);
}

void SCTargetClassic::FillVertexDescriptor(SCClassicVertexResult& vertex, const SCShaderUnit& unit, u8 gprCount,
                                           u8 granules) {
  vertex.gprCount = gprCount;
  vertex.paramGranules = granules;
  if (RunsAsHardwareVertexStage()) vertex.exportControl = ExportControlWord();
  vertex.exportControl |= ExitExportBits();
  // The point size leaves in x of its export, and the edge flag in y.
  const SCInst* const esExport = unit.outputs.pointSize;
  if (WritesPlainly(esExport, kX)) vertex.exportControl |= kExportEsX;
  if (WritesPlainly(esExport, kY)) vertex.exportControl |= kExportEsY;
  if (Word(SCClientStateWord::VertexStateMode) == 0) {
    const u32 word = Word(SCClientStateWord::Word2597);
    vertex.clientWord2597 = word;
    if (word & kClientVertexModeA) vertex.vertexMode = 1;
    if (word & kClientVertexModeB) vertex.vertexMode = 2;
    if (word & kClientVertexExtra) vertex.vertexExtra = true;
  }
  vertex.clientFlag28 = HasStateFlag28();
  CopyStateRows(vertex.state);
  vertex.stageWords = state.stageWords;
}

void SCTargetClassic::FillPixelDescriptor(SCClassicPixelResult& pixel, const SCShaderUnit& unit, u8 gprCount,
                                          u8 granules) {
  pixel.gprCount = gprCount;
  pixel.paramGranules = granules;
  pixel.inputControlBits = state.inputControl & kInputControlBits;

  u32 a = Field(u32(state.maxExportRegister + 1), 0, 6);
  if (state.inputFlagA) a |= kInputFlagA;
  if (state.inputFlagB) a |= kInputFlagB;
  if (state.inputFlagC) a |= kInputFlagC;
  if (state.numFlaggedInputs == 0) {
    a |= kNoFlaggedInputs;
  } else if (state.numFlaggedInputs < pixel.inputs.count) {
    a |= kSomeFlaggedInputs;
  }
  if (state.exportA.used) {
    a |= kExportASet | Field(state.exportA.reg, 10, 5);
    if (state.exportAMode) a |= kExportAMode;
    if (state.exportAltMode) a |= kExportAltMode;
    pixel.exportWordC |= u32(state.exportAComp2);
  }
  if (state.exportE.used) {
    const u32 v = GetStateWord23();
    a |= Field(v < 4 ? 1u << v : 0, 15, 4) | Field(state.exportE.reg, 19, 7);
  }
  pixel.exportWordA = a;

  u32 b = 0;
  if (state.exportC.used) b |= kExportCSet | Field(state.exportC.reg, 12, 5) | Field(state.exportCComponent, 9, 2);
  if (state.exportD.used) b |= kExportDSet | Field(state.exportD.reg, 1, 7);
  // Where the client asks for the fog register, it gets a register of its own when the shader writes no fog.
  if (Word(SCClientStateWord::Word21) != 0) {
    if (state.exportRegister4 >= 0) {
      b |= Field(u32(state.exportRegister4), 17, 7);
    } else {
      b |= Field(pixel.gprCount++, 17, 7);
    }
  }
  if (state.exportB.used) b |= kExportBSet | Field(state.exportB.reg, 25, 5);
  pixel.exportWordB = b;
  pixel.exportFlag = state.exportB.used || state.exportAltMode || state.inputFlagA;

  const ClassicUnitState& classic = unit.classic;
  u32 flags = kUnitAlways;
  if (unit.outputs.depth) flags |= kUnitExportsDepth;
  if (unit.outputs.stencil) flags |= kUnitExportsStencil;
  if (unit.outputs.sampleMask) flags |= kUnitExportsSampleMask;
  if (state.stageFlagA & 1) flags |= kUnitStageFlag;
  pixel.pixelUnitFlags = flags;
  FillParamMasks(pixel, classic.lastParamIndex + 1);
  pixel.stageWords = state.stageWords;
}

// Generations 5 and 6 name each parameter that exists, with a nibble of channels and a bit; 1 to 4 count them.
void SCTargetClassic::FillParamMasks(SCClassicPixelResult& pixel, u32 count) const {
  if (UsesParamIndices()) {
    pixel.paramNibbleMask = pixel.paramBitMask = 0;
    for (u32 k = 0; k < state.paramInsts.size(); ++k) {
      if (!state.paramInsts[k]) continue;
      pixel.paramNibbleMask |= 0xFu << 4 * k;
      pixel.paramBitMask |= 1u << k;
    }
    return;
  }
  pixel.paramBitMask = u32((u64{1} << count % 32) - 1);
  if (count <= state.paramInsts.size()) pixel.paramNibbleMask = u32((u64{1} << 4 * count) - 1);
}

void SCTargetClassic::FillGeometryDescriptor(SCClassicGeometryResult& geometry, const SCShaderUnit& unit, u8 gprCount,
                                             u8 granules) {
  geometry.gprCount = gprCount;
  geometry.paramGranules = granules;
  geometry.exportCountByte = u8(state.exportCount);
  geometry.exportControl = ExportControlWord() | ExitExportBits();
  switch (unit.classic.geometryMode) {
    case 0:
    case 3: geometry.geometryMode = geometry.geometryMode & ~kGeometryModeBits; break;
    case 1:
    case 2: geometry.geometryMode = (geometry.geometryMode & ~kGeometryModeBits) | unit.classic.geometryMode; break;
    default: break;
  }
  geometry.gsControlA = state.gsWordA | Field(state.gsFeatureBits, 16, 11);
  geometry.gsControlB = state.gsWordB;
  geometry.clientFlag28 = HasStateFlag28();
  CopyStateRows(geometry.state);
  geometry.stageWords = state.stageWords;
}

// Threads of a group that share memory take a part of the group's registers for each wave.
void SCTargetClassic::FillComputeDescriptor(SCClassicComputeResult& compute, const SCShaderUnit& unit, u8 gprCount,
                                            u8 granules) {
  const ComputeState& group = unit.compute;
  const ClassicUnitState& classic = unit.classic;
  const u32 threads = group.Shape().Product();
  if (threads == 0) compiler_.Fail(SCError::InvalidShader, "a thread group of no threads");
  compute.gprCount = gprCount;
  compute.paramGranules = granules;
  compute.stageWords = state.stageWords;
  compute.csWordA = group.preallocatedRegisters;
  compute.csWordB = group.preallocatedRegisters;
  if (group.ldsBytes != 0) compute.csWordB += classic.csWordD / ((threads + GetWaveSize() - 1) / GetWaveSize());
  // The word tells the hardware which form of the thread's identities the program reads.
  switch (group.threadIdMode) {
    case ThreadIdMode::PaddedFlat: compute.csMode = kFastComputeSetup; break;
    case ThreadIdMode::Flat: compute.csMode = kSlowComputeSetup; break;
    default: compute.csMode = compiler_.IsOptionEnabled(Option::CsSlowSetup) ? kSlowComputeSetup : kFastComputeSetup;
  }
  compute.csThreads = threads;
  compute.csWordC = classic.csWordC;
  compute.csWordD = classic.csWordD;
  compute.csFlagA = group.ldsDwordsPerThread != 0 || group.ldsBytes != 0;
  compute.csFlagB = classic.csLocalFlag == kComputeLocalFlag;
}

// The result's input tables hold on entry what the client gives each input slot: the declaration takes its kind and
// id from there, and keeps its own id as its register byte.
void SCTargetClassic::RemapInputs(std::span<const SCClassicVertexInputEntry> clientEntries) {
  for (SCClassicIoDeclaration& input : std::span(state.inputs.entries).first(std::min(state.inputs.count, 32u))) {
    if (input.id >= clientEntries.size()) compiler_.Fail(SCError::InvalidShader, "an input past the client's table");
    const SCClassicVertexInputEntry& entry = clientEntries[input.id];
    input.kind = il::Usage(entry.kind);
    input.regByte = u8(input.id);
    input.id = u32(i32(entry.id));
  }
}

void SCTargetClassic::CopyDeclarationsToResult(SCClassicStageResult& result) {
  const auto copyOutputs = [this](SCFixedTable<SCClassicOutputEntry, 48>& table) {
    table.count = 0;
    for (const SCClassicIoDeclaration& output : state.outputs) {
      SCClassicOutputEntry& entry = table.entries[table.count++];
      entry = {.kind = u8(output.kind), .id = u8(output.id), .regByte = output.regByte, .selectors = {}};
      for (u32 c = 0; c < kNumChannels; ++c) entry.selectors[c] = output.selectors[c];
    }
  };
  const u32 firstInputs = std::min(state.inputs.count, 32u);
  switch (compiler_.Stage()) {
    case SCStage::Vertex:
    case SCStage::Hull:
    case SCStage::Domain: {
      auto& inputs = result.vertex.inputs;
      RemapInputs(inputs.entries);
      inputs.count = 0;
      for (const SCClassicIoDeclaration& input : std::span(state.inputs.entries).first(firstInputs)) {
        inputs.entries[inputs.count++] = {u8(input.kind), i8(input.id), u8(input.reg), input.regByte, u8(input.extra)};
      }
      copyOutputs(result.vertex.outputs);
      break;
    }
    case SCStage::Pixel: CopyPixelInputs(result.pixel); break;
    case SCStage::Geometry: copyOutputs(result.geometry.outputs); break;
    case SCStage::Compute: {
      auto& inputs = result.compute.inputs;
      std::array<SCClassicVertexInputEntry, 32> client{};
      for (u32 k = 0; k < client.size(); ++k) client[k] = {inputs.entries[k].kind, inputs.entries[k].id, 0, 0, 0};
      RemapInputs(client);
      inputs.count = 0;
      for (const SCClassicIoDeclaration& input : std::span(state.inputs.entries).first(firstInputs)) {
        inputs.entries[inputs.count++] = {u8(input.kind), i8(input.id), u8(input.reg)};
      }
      break;
    }
    default: break;
  }
}

// Colours are interpolated whatever their declaration says.
void SCTargetClassic::CopyPixelInputs(SCClassicPixelResult& pixel) {
  pixel.inputs.count = 0;
  for (const SCClassicIoDeclaration& input : std::span(state.inputs.entries).first(std::min(state.inputs.count, 48u))) {
    const bool isColor = input.kind == il::Usage::Color || input.kind == il::Usage::BackColor;
    const bool interpolated = input.flagC || isColor;
    SCClassicPixelInputEntry& entry = pixel.inputs.entries[pixel.inputs.count++];
    entry = {.kind = u8(input.kind),
             .id = u8(input.id),
             .regByte = input.regByte,
             .pattern = u8(input.pattern),
             .interpolated = interpolated,
             .flagNot = input.flagNot,
             .flagB = input.flagB,
             .flagD = input.flagD,
             .selectors = {}};
    for (u32 c = 0; c < kNumChannels; ++c) entry.selectors[c] = input.selectors[c];
    const bool countsForFlags = !input.flagC || isColor;
    state.inputFlagB |= input.flagB && countsForFlags;
    state.inputFlagC |= !input.flagB && countsForFlags;
    state.inputFlagA |= input.flagD;
    if (input.flagNot) ++state.numFlaggedInputs;
  }
  if (state.exportE.used) {
    const u32 v = GetStateWord23();
    (v >= 2 ? state.inputFlagB : state.inputFlagC) = true;
    if (v == 1 || v == 3) ++state.numFlaggedInputs;
  }
}

}  // namespace qor::sc
