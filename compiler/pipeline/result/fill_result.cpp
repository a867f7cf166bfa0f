// The fields of the result record that all stages have, and those of each stage.
#include "compiler/pipeline/result/fill_result.h"

#include "compiler/core/compiler.h"
#include "compiler/core/sort.h"
#include "compiler/machine/cfg/cfg.h"
#include "compiler/machine/encode/export_variants.h"
#include "compiler/machine/isa/isa_generation.h"
#include "compiler/machine/result/result_builder.h"
#include "compiler/pipeline/result/copy_shader.h"
#include "compiler/pipeline/result/vertex_outputs.h"
#include "compiler/target/target.h"

namespace qor::sc {
namespace {

// Turns what the compiler gathered in its builder into the result record that the client reads.
// FillResult first writes the common fields, then calls the one filler that suits the stage. The
// order matters, because the stage fillers build their resource words from the scratch size and
// user register count that the common step settles. A geometry shader also has its copy shader
// generated at the end, and a pixel shader has its colour exports rewritten for the formats of its
// targets.
constexpr u32 kScratchAlignment = 4;
constexpr u32 kFlatScratchGuardDwords = 4;

// Stages are linked by walking both sides' tables in this order.
constexpr auto kBySemantic = [](const auto& a, const auto& b) {
  return std::pair(a.semantic, a.semanticIndex) < std::pair(b.semantic, b.semanticIndex);
};

// The argument is an index, so one is added: register 3 means four registers of channels, and -1
// gives 0 dwords.
u32 VertexDwords(i32 highestRegister) { return kNumChannels * (highestRegister + 1); }

// Holds nothing but references and lives for one call of FillResult. It also changes the builder:
// FillUserData sorts the mapping entries and raises the user register count, and PatchColorExports
// overwrites code words.
class ResultWriter {
 public:
  explicit ResultWriter(SCCompiler& compiler)
      : compiler_(compiler), chip_(compiler.Chip()), builder_(compiler.Builder()), result_(compiler.Result()) {}

  void FillCommon();
  void FillVertex();
  void FillHull();
  void FillGeometry();
  void FillPixel();
  void FillCompute();

 private:
  void FillUserData();
  void FillScratch();
  void FillVertexInputs();
  void FillStreamVertexSizes();
  void FillPixelInputs();
  void PatchColorExports();

  // Valid only after FillScratch and FillUserData, which set the two values it reads.
  StageResources Resources() const { return {result_.scratchDwords > 0, builder_.userRegisterCount}; }
  // Rounds up, so a partly used granule is still allocated: with granules of 512 bytes, 513 bytes
  // need 2.
  u32 LdsGranules() const { return DivRoundUp(builder_.sharedMemoryBytes, 1u << compiler_.Isa().GetLdsGranuleLog2()); }
  bool TessellatesOffChip() const { return compiler_.Target().GetTessRingMode() != TessRingMode::Lds; }

  SCCompiler& compiler_;
  const SCChipInfo& chip_;
  SCShaderResultBuilder& builder_;
  SCShaderResult& result_;
};

void ResultWriter::FillCommon() {
  // The record points at the builder's words, so the colour exports that PatchColorExports
  // rewrites later are seen through this pointer as well.
  result_.code = builder_.code.data();
  result_.codeSize = u32(builder_.code.size_bytes());
  result_.codePrefixBytes = 0;

  result_.statistics.vgprs = result_.vgprCount = builder_.vgprCount;
  result_.statistics.sgprs = result_.sgprCount = builder_.sgprCount;
  result_.reservedVgprCount = chip_.reservedVgprCount;
  result_.reservedSgprCount = chip_.reservedSgprCount;
  result_.codeVgprCount = builder_.codeVgprCount;
  result_.codeSgprCount = builder_.codeSgprCount;

  result_.floatMode = builder_.floatMode;
  result_.clampsNanToZero = true;
  result_.ieeeMode = builder_.ieeeMode;
  result_.clampsF16Overflow = compiler_.IsOptionEnabled(Option::ClampF16Overflow);
  result_.declaresPrimitiveId = compiler_.Target().state.readsPrimitiveId;
  result_.usesPrimitiveId = builder_.usesPrimitiveId;
  result_.readsIndexedInputs = builder_.readsIndexedInputs;
  result_.sharedMemoryBytes = builder_.sharedMemoryBytes;

  result_.usage.views = builder_.usedViews;
  result_.usage.uavs = builder_.usedUavs;
  for (u32 i = 0; i < builder_.usedUavs.words.size(); ++i) {
    // A UAV that is used but not written counts as read-only: used bits 0111 and written bits 0010
    // leave 0101.
    result_.usage.readOnlyUavs.words[i] = builder_.usedUavs.words[i] & ~builder_.writtenUavs.words[i];
  }
  if (compiler_.IsDispatchDrawVertexShader()) result_.dispatchDraw = builder_.vertex.dispatchDraw;
  FillScratch();
  FillUserData();
}

void ResultWriter::FillScratch() {
  // The guard needs both the option and code that sets up flat scratch.
  const bool hasGuard =
      compiler_.IsOptionEnabled(Option::FlatScratchBoundsWorkaround) && compiler_.Cfg().flatScratchInit;
  // The guard is added before rounding. An end of 5 gives 8 dwords without the guard and 12 with
  // it. With the guard, even an end of 0 gives 4, so Resources then reports scratch as used.
  result_.scratchDwords = AlignUp(builder_.ScratchEnd() + (hasGuard ? kFlatScratchGuardDwords : 0), kScratchAlignment);
  result_.dynamicStack = builder_.dynamicStack;
  // Register 0 is a possible offset register, so the flag, not the number, tells whether there is
  // one.
  result_.hasScratchWaveOffset = builder_.scratchOffsetReg.has_value();
  result_.scratchWaveOffsetSgpr = u16(builder_.scratchOffsetReg.value_or(0));
  if (!compiler_.WantsDebugInfo() || builder_.scratchSegments.empty()) return;

  SCDebugSection& section = result_.scratchOffsets;
  // The section holds one u32 for each scratch segment, in the order of the segments.
  section = {.name = "scratch_offset", .size = u32(sizeof(u32)) * builder_.scratchSegments.size()};
  section.data = compiler_.AllocDebugBuffer(section.size, &section.data);
  if (!section.data) return;
  std::ranges::transform(builder_.scratchSegments, static_cast<u32*>(section.data), &SCScratchSegment::offset);
}

// There are two cases. If the CFG reports preset input registers, their entries already stand in
// the layout's array and just the register count is worked out. Otherwise the array is filled here
// from the builder's mapping entries, in order of offset.
void ResultWriter::FillUserData() {
  const SCUserDataLayout& layout = chip_.userData;
  result_.layoutFlags = chip_.layoutFlags;
  result_.registerEntries = layout.registerEntries;
  result_.registerEntryCount = compiler_.Cfg().presetInputSgprCount;
  result_.tableEntries = layout.tableEntries;
  result_.tableEntryCount = compiler_.Cfg().tableEntryCount;

  const auto load = [&](const SCUserRegEntry& entry) {
    // The count is the end of the furthest entry, not a sum of sizes, because user data is loaded
    // from register 0 upwards. Entries at 0 with size 4 and at 8 with size 2 give 10.
    builder_.userRegisterCount = std::max(builder_.userRegisterCount, entry.offset + entry.size);
  };
  if (result_.registerEntryCount > 0) {
    std::for_each_n(layout.registerEntries, result_.registerEntryCount, load);
    return;
  }
  SCStableSort(compiler_.PassArena(), builder_.mappingEntries, [](const SCMappingEntry& a, const SCMappingEntry& b) {
    return std::pair(a.entry.offset, u32{a.entry.size}) < std::pair(b.entry.offset, u32{b.entry.size});
  });
  for (const auto& [entry, isReferenced] : builder_.mappingEntries) {
    // An entry that the code never references still counts here, since its registers are loaded
    // all the same. It is merely left out of the table.
    load(entry);
    if (!isReferenced) continue;
    // Here the layout's count is the capacity of its array, so the check must come before the
    // write.
    if (result_.registerEntryCount == layout.registerEntryCount) compiler_.Fail(SCError::UserDataOverflow);
    layout.registerEntries[result_.registerEntryCount++] = entry;
  }
}

// A declaration names an input slot, and the client has left that slot's semantic in the record. The fetch fills the
// registers up to the last declared channel, since the shader reads channel c at the input's register + c.
void ResultWriter::FillVertexInputs() {
  auto& inputs = result_.vertex.inputs;
  // The client's semantics and the finished table share this storage, so the slots are taken aside
  // before anything is appended. If slot 1 is declared first and slot 0 second, the first Append
  // lands on entry 0, whose semantic is still needed.
  const auto slots = inputs.entries;
  inputs.count = 0;
  for (const SCIoDeclaration& input : builder_.inputs) {
    // The second test guards the index into the slots below.
    if (inputs.IsFull() || input.semanticIndex >= slots.size()) {
      compiler_.Fail(SCError::InvalidShader, "too many inputs");
    }
    // With channels x and z declared, the mask is 0101 and the last channel is 2, so three
    // components are fetched, y among them.
    inputs.Append({.semantic = slots[input.semanticIndex].semantic,
                   .semanticIndex = slots[input.semanticIndex].semanticIndex,
                   .componentMask = u8(input.channels.Bits()),
                   .registerIndex = u8(input.reg),
                   .componentCountMinus1 = u8(input.lastChannel)});
  }
}

// Serves each stage that FillResult does not name, domain shaders included. What follows the
// shader decides the fields: a local stage reports its output count, an export stage its ring
// stride, and a hardware vertex stage its export words. The local test comes first and wins.
void ResultWriter::FillVertex() {
  const SCVertexStageInfo& info = builder_.vertex;
  SCVertexResult& vertex = result_.vertex;
  const bool isDomain = compiler_.Stage() == SCStage::Domain;
  const bool isLocal = compiler_.Target().RunsAsLocalStage();
  const bool isExport = chip_.hardwareStage == SCHardwareStage::Export;
  const bool streamsOut = chip_.flags.Has(SCChipFlag::StreamOutput);

  vertex.readsPrimitiveId = info.readsPrimitiveId;
  vertex.highestInputVgpr = info.highestInputVgpr;
  vertex.outputDwords = VertexDwords(builder_.highestOutputRegister);
  vertex.positionExportWord = MakeVsExportCountWord(CountPositionExports(info.outputs));
  if (isLocal) {
    vertex.localOutputCount = info.localOutputCount;
  } else if (isExport) {
    vertex.exportRingStride = info.exportRingStride;
  } else {
    vertex.outputControlWord = MakeVsStageWord(info.outputs);
    // The maximum keeps the unsigned subtraction from wrapping when nothing is exported: 0 and 1
    // exports both give 0, and 5 give 4. With parameters in memory the argument is fixed at 1.
    vertex.parameterExportWord = MakeVsParamExportWord(
        chip_.flags.Has(SCChipFlag::ParametersInMemory) ? 1 : std::max(info.parameterExports, 1u) - 1);
  }
  if (streamsOut) {
    // Everything goes to stream 0 here, which is why the mask is 1 and the buffer mask below comes
    // from streamOutBuffers[0].
    vertex.streamOutWord = MakeStreamOutWord({.streamMask = 1, .rasterizedStream = RasterizedStreamField(builder_)});
  }
  result_.resourceWord2 = MakeVsResourceWord2({.common = Resources(),
                                               .offChipTessellation = isDomain && TessellatesOffChip(),
                                               .streamOut = streamsOut,
                                               .streamOutBufferMask = info.streamOutBuffers[0],
                                               .dispatchDraw = builder_.loadsOrderedCount});

  FillVertexInputs();
  // A dispatch-draw vertex shader gets no output table here; FillCommon has already copied its
  // dispatchDraw data.
  if (!compiler_.IsDispatchDrawVertexShader()) {
    WriteOutputTable(compiler_, builder_.outputs, chip_.flags.Has(SCChipFlag::ParametersInMemory), vertex);
    SCStableSort(compiler_.PassArena(), std::span(vertex.outputs.begin(), vertex.outputs.end()), kBySemantic);
  }
  if (isDomain) {
    builder_.registerAccesses.WriteUsage(vertex.patchInputs);
    builder_.registerAccesses.WriteUsage(SCAccessType::InputControlPoint, vertex.controlPointInputs);
  }
}

void ResultWriter::FillHull() {
  // Indexed by the value of the domain, so the order must match that enum. An entry of 4 makes 16
  // bytes of factors.
  constexpr u32 kFactorsByDomain[] = {2, 4, 6, 0};
  const SCHullStageInfo& info = builder_.hull;
  SCHullResult& hull = result_.hull;
  result_.resourceWord2 = MakeHsResourceWord2(Resources(), TessellatesOffChip(), builder_.loadsHullGroupInfo);
  hull.inputControlPoints = info.inputControlPoints;
  hull.outputControlPoints = info.outputControlPoints;
  hull.outputControlPointSize = info.outputControlPointSize;
  hull.patchConstantCount = info.patchConstantCount;
  hull.threadsPerPatch = info.threadsPerPatch;
  hull.factorBytes = sizeof(float) * kFactorsByDomain[ToUnderlying(info.domain)];
  hull.domain = info.domain;
  hull.partitioning = info.partitioning;
  hull.outputTopology = info.outputTopology;
  hull.maxTessFactor = info.maxTessFactor;
  hull.firstFactorIndex = info.firstFactorIndex;
  builder_.registerAccesses.WriteUsage(SCAccessType::OutputControlPoint, hull.outputs);
  builder_.registerAccesses.WriteUsage(SCAccessType::InputControlPoint, hull.inputs);
}

// Only the streams that something reads get a size.
void ResultWriter::FillStreamVertexSizes() {
  const SCGeometryStageInfo& info = builder_.geometry;
  u32 streams = RasterizedStreams(compiler_);
  // A shader that does not use streams puts everything in stream 0, hence the mask of 1.
  if (chip_.flags.Has(SCChipFlag::StreamOutput)) streams |= info.usesStreams ? info.activeStreams : 1;
  // Cleared first, so that a stream which nothing reads keeps size 0.
  result_.geometry.streamVertexSizes = {};
  for (const u32 stream : SetBits(streams)) {
    // Without streams the per-stream registers do not apply, and the highest output register of
    // the whole shader sets the size.
    result_.geometry.streamVertexSizes[stream] =
        VertexDwords(info.usesStreams ? info.streams[stream].highestRegister : i32(builder_.highestOutputRegister));
  }
}

void ResultWriter::FillGeometry() {
  const SCGeometryStageInfo& info = builder_.geometry;
  SCGeometryResult& geometry = result_.geometry;
  std::array<u32, kMaxStreams> primitives;
  std::ranges::transform(info.streams, primitives.begin(), &SCGeometryStreamInfo::outputPrimitive);
  bool primitivesDiffer = false;
  // Inactive streams do not count towards the difference, though their primitives are still passed
  // to the stream word.
  for (const u32 stream : SetBits(info.activeStreams)) primitivesDiffer |= primitives[stream] != primitives[0];

  result_.resourceWord2 = MakeGsResourceWord2(Resources());
  geometry.outputPrimitiveWord = MakeGsStreamWord(primitives, primitivesDiffer);
  geometry.instanceCountWord = MakeGsWord(i32(info.instanceCount));
  geometry.maxOutputVertices = info.maxOutputVertices;
  geometry.ringSize = info.ringSize;
  geometry.hasMatchingExportChain = info.hasMatchingExportChain;
  FillStreamVertexSizes();
  builder_.registerAccesses.WriteUsage(SCAccessType::InputVertex, geometry.inputs);
  // Runs last, once the fields of the geometry shader itself are in the record.
  GenerateCopyShader(compiler_);
}

void ResultWriter::FillPixelInputs() {
  auto& inputs = result_.pixel.inputs;
  inputs.count = 0;
  for (const SCIoDeclaration& input : builder_.inputs) {
    if (inputs.IsFull()) compiler_.Fail(SCError::InvalidShader, "too many inputs");
    // Colours are marked flat below whatever interpolation they declare.
    const bool isColor = input.semantic == il::Usage::Color || input.semantic == il::Usage::BackColor;
    inputs.Append({.semantic = ToUnderlying(input.semantic),
                   .semanticIndex = u8(input.semanticIndex),
                   .componentMask = u8(input.channels.Bits()),
                   .registerIndex = u8(input.reg),
                   .defaultValue = ToUnderlying(input.defaultInput),
                   .isFlat = input.interpolation.constant || isColor,
                   .flagA = input.interpolation.noPerspective,
                   .is16Bit = input.isHalf,
                   .isPacked = input.isPaired,
                   .highSemanticIndex = HighSemanticIndex(input),
                   .extra = u8(input.extra)});
  }
  // Sorting is harmless to the code, since each entry carries its own register index.
  SCStableSort(compiler_.PassArena(), std::span(inputs.begin(), inputs.end()), kBySemantic);
}

// Each patch holds ready-made words for every export format, and the variant for the target's
// format is copied over the code at the patch's offset. All variants in a table have the same
// length, so no code moves and no branch or other patch offset changes.
void ResultWriter::PatchColorExports() {
  for (const SCExportPatchTable& table : result_.pixel.ExportPatchesInUse()) {
    for (u32 target = 0; target < kMaxColorTargets; ++target) {
      const SCExportPatch& patch = table.targets[target];
      if (patch.codeOffset == SCExportPatch::kNoExport) continue;
      const auto& variant = patch.variants[ToUnderlying(ClientExportFormat(compiler_, target))];
      // A variant that begins with a no-op marks a format that has no encoding. Copying it would
      // silently drop the export, so the compile fails instead.
      if (variant[0] == SCIsaGeneration::kNopWord) {
        compiler_.Fail(SCError::NoEncoding, "a colour cannot be converted to its target's export format");
      }
      std::copy_n(variant.begin(), table.dwordsPerVariant, &builder_.code[patch.codeOffset]);
    }
  }
}

void ResultWriter::FillPixel() {
  const SCPixelStageInfo& info = builder_.pixel;
  SCPixelResult& pixel = result_.pixel;
  // Checking the largest format covers every target. It must come before the formats are cast and
  // passed to ChannelsOf below, and before PatchColorExports picks variants by format.
  if (ToUnderlying(std::ranges::max(chip_.exportFormats)) >= kNumExportFormats) {
    compiler_.Fail(SCError::InvalidShader, "unknown export format");
  }
  // Targets that the shader does not write keep 0 channels in the export mask.
  std::array<u32, kMaxColorTargets> channels{};
  for (const u32 target : SetBits(info.colorTargets)) {
    channels[target] = ChannelsOf(ExportFormat(chip_.exportFormats[target]));
  }
  u32 inputCount = info.highestInterpolatedInput + 1;
  // With parameters in memory at most one input is reported: a highest input of 5 gives 6, cut to
  // 1, while a count of 0 stays 0.
  if (chip_.flags.Has(SCChipFlag::ParametersInMemory)) inputCount = std::min(inputCount, 1u);
  // A copy, as the builder's info is const here. The option must be set before both the control
  // word and the depth format are derived from it.
  PsControl control = info.control;
  control.retestsDepth = compiler_.IsOptionEnabled(Option::AllowReZ);

  result_.resourceWord2 = MakePsResourceWord2(Resources(), builder_.loadsOrderedCount, LdsGranules());
  pixel.inputEnableWord = info.enabledInputs;
  pixel.inputControlWord = MakePsInputWord(info.generatesParams, false, info.fogInput, inputCount);
  pixel.shaderControlWord = MakePsControlWord(control);
  pixel.depthExportFormat = MakePsExportFormatCode(ToUnderlying(DepthExportFormat(control)));
  pixel.colorExportMask = MakeColorExportFormatWord(channels);
  pixel.positionLocation = ToUnderlying(info.positionLocation);
  pixel.runsPerSample = info.runsPerSample;
  pixel.exportMode = info.exportMode;
  PatchColorExports();
  FillPixelInputs();
}

void ResultWriter::FillCompute() {
  const SCComputeStageInfo& info = builder_.compute;
  result_.resourceWord2 = MakeCsResourceWord2({.common = Resources(),
                                               .loadsGroupIdX = info.readsGroupId[0],
                                               .loadsGroupIdY = info.readsGroupId[1],
                                               .loadsGroupIdZ = info.readsGroupId[2],
                                               .loadsGroupSize = builder_.loadsOrderedCount,
                                               .lastThreadIdComponent = info.lastThreadIdComponent,
                                               .ldsGranules = LdsGranules()});
  result_.compute = {.ldsDwordsPerThread = info.ldsDwordsPerThread, .groupSize = info.groupSize};
}

}  // namespace

void FillResult(SCCompiler& compiler) {
  ResultWriter writer(compiler);
  // Must precede the switch, because Resources would otherwise give the stage fillers a scratch
  // size and register count that are not final.
  writer.FillCommon();
  switch (compiler.Stage()) {
    case SCStage::Hull: return writer.FillHull();
    case SCStage::Geometry: return writer.FillGeometry();
    case SCStage::Pixel: return writer.FillPixel();
    case SCStage::Compute: return writer.FillCompute();
    default: return writer.FillVertex();
  }
}

}  // namespace qor::sc
